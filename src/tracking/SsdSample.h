#pragma once
// The toy-car detector: runs the single-shot model on every camera picture the camera feed hands
// it, keeps the best-scoring box of any class as the car, shows it under the canvas with its
// score, keeps the box centre in screen pixels (`centerOfBB`) and raises `Position3DCalculated`
// at the end of every processed frame. Sits on "ObjectDetector"; the round flow controller
// switches that object on for a real car.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Texture.h"
#include "platform/ui/Ui.h"
#include "tracking/ResizeOptions.h"
#include "tracking/SSD.h"

namespace wreckroom {

struct On3DPositionCalculatedEventArgs {
  // The frame produced no detection at or above the score threshold.
  bool detectionMissed = false;
};

class SsdSample : public engine::Component {
 public:
  // Relative to the streaming assets folder.
  std::string fileName = "coco_ssd_mobilenet_quant.tflite";
  engine::TemplateRef framePrefab;  // the box element: a text anchored at the canvas centre, pivot top-left
  engine::Ref<ui::Canvas> Canvas;   // a screen-space canvas in pixel units
  float scoreThreshold = 0.5f;
  // The label map, one class name per line: a text file under the streaming assets folder.
  std::string labelMap;
  std::string playerCharacter = "BlueToyCar";  // selection does not consult it
  // Only odd-numbered frames are processed.
  bool isSavingPerformance = false;
  bool isBBvisible = true;

  std::unique_ptr<SSD> ssd;  // none when it could not be created
  std::array<engine::Ref<ui::Text>, 1> frames;
  std::vector<std::string> labels;
  // The camera picture's size on screen as displayed in the current orientation.
  engine::Vec2 camImg2ScreenRatio{0, 0};
  wreckroom::ResizeOptions resizeOptions;
  // Screen pixels, origin bottom-left; kept through missed frames.
  engine::Vec2 centerOfBB{0, 0};
  engine::Event<SsdSample&, const On3DPositionCalculatedEventArgs&> Position3DCalculated;
  bool detectionMissed = false;

  void Inference(const render::Texture2D* CameraImage);
  void ToggleBB() { isBBvisible = !isBBvisible; }
  std::string GetLabelName(std::int32_t id) const;

  // The first entry with a strictly higher score than all before it; the class is never looked at.
  static SSD::Result GetBestResult(const std::array<SSD::Result, 10>& results);
  void SetFrame(ui::Text& frame, const SSD::Result& result, engine::Vec2 size);

 protected:
  void start() override;
  void onDestroyed() override;

 private:
  // Rotation, flips and the on-screen size for the current orientation.
  void applyOrientation(const render::Texture2D& picture);
  bool m_reportedNoModel = false;
};

}  // namespace wreckroom
