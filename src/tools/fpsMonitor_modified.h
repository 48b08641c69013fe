#pragma once
// The frame-rate monitor: shows the frame rate on a label ("fps: 59.94"), either the mean over
// the whole run or one sample a second, can pin the application to 60 frames a second, and, when
// recording, keeps one row a second (frames, running time, frame rate, two decimals each) in a
// table that a control writes out as a CSV file (DataSaveManager).
#include <optional>

#include "platform/ui/Ui.h"
#include "tools/DataSaveManager.h"

namespace wreckroom {

class fpsMonitor_modified : public DataSaveManager {
 public:
  engine::Ref<ui::Text> fpsDisplay;  // scene data
  bool showOverallMean = false;      // scene data
  bool isRecording = false;          // scene data
  bool runAppIn60FPS = false;        // scene data
  double frameCount = 0;
  double dt = 0;  // seconds since the last sample, carry-over included
  double fps = 0;
  const double updateRate = 1;  // samples a second
  double time = 0;              // the running total of the second column
  const int rowEntryCount = 3;
  // The table written to the file, shared by every monitor: the last one to start recording
  // replaces it.
  static inline std::optional<CsvRows> Data;

  // Bound to controls.
  void saveFrameRateToFile();
  void resetFrameRate();

 protected:
  void start() override;
  void update() override;

 private:
  void pinTo60();
  void startRecording();
  void show();
};

// A number in fixed point with two decimals, "60.00".
std::string twoDecimals(double value);

}  // namespace wreckroom
