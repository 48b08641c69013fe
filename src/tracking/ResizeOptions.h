#pragma once
#include <cstdint>

namespace wreckroom {

// How the picture's aspect ratio is matched to the output's when not zooming.
enum class AspectMode : std::int32_t {
  None = 0,  // the whole picture stretched onto the output
  Fit = 1,   // the whole picture, the rest padded
  Fill = 2,  // the output filled, the picture cropped
  Zoom = 3,
};

// How a picture is turned, mirrored and cropped into a model's input.
struct ResizeOptions {
  std::int32_t width = 0;
  std::int32_t height = 0;
  float rotationDegree = 0;
  bool flipX = false;
  bool flipY = false;
  bool isZooming = false;
  float zoomFactor = 1;
  float zoomedXposition = 0.5f;
  float zoomedYposition = 0.5f;
  AspectMode aspectMode = AspectMode::None;

  friend bool operator==(const ResizeOptions&, const ResizeOptions&) = default;
};

}  // namespace wreckroom
