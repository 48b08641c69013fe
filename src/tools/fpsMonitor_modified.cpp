/*
 * Counts frames and their time and divides one by the other, over the whole run or once per
 * sample. While recording, each sample adds a row to the shared table, which saveFrameRateToFile
 * passes to Save.
 */
#include "tools/fpsMonitor_modified.h"

#include <cstdio>

namespace wreckroom {

std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

void fpsMonitor_modified::start() {
  if (runAppIn60FPS) pinTo60();
  if (isRecording) startRecording();
  if (!fpsDisplay) warning("no fpsDisplay: the frame rate is not shown");
}

void fpsMonitor_modified::pinTo60() {
  runtime().screen().vSyncCount = 0;
  runtime().screen().targetFrameRate = 60;
}

void fpsMonitor_modified::startRecording() { Data = CsvRows{{"Frame Count", "time", "FPS"}}; }

void fpsMonitor_modified::show() {
  if (fpsDisplay) fpsDisplay->text = "fps: " + twoDecimals(fps);
}

void fpsMonitor_modified::update() {
  if (runAppIn60FPS) pinTo60();
  frameCount += 1;
  // The member `time` hides the component's time(), hence the qualified call.
  dt += this->Component::time().deltaTime();
  // The mean needs the counts since the start or last reset, so this branch returns before they
  // are cleared and adds no rows.
  if (showOverallMean) {
    fps = frameCount / dt;
    show();
    return;
  }
  const double samplePeriod = 1 / updateRate;
  if (!(dt > samplePeriod)) return;
  // For example, 60 frames in 1.01 s give 59.41, and 0.01 s is carried over.
  fps = frameCount / dt;
  time += dt;
  if (isRecording && Data) Data->push_back({twoDecimals(frameCount), twoDecimals(time), twoDecimals(fps)});
  frameCount = 0;
  // What is above one second counts again in the next sample's time.
  dt -= samplePeriod;
  show();
}

void fpsMonitor_modified::resetFrameRate() {
  frameCount = 0;
  dt = 0;
  if (isRecording) startRecording();
}

void fpsMonitor_modified::saveFrameRateToFile() {
  if (!isRecording || !Data) {
    log().write(typeName() + ": not recording, so there is no table to save");
    return;
  }
  Save(*Data);
}

}  // namespace wreckroom
