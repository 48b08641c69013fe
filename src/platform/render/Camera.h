#pragma once
// The camera component: intrinsics, clip planes and the pose of its scene object (looking
// along the object's +Z), with the screen-point helpers game code asks for. A camera draws
// the screen by default (the runtime's screen size); the helpers work in screen pixels with the
// origin at the bottom-left.
//
// Intrinsics, first that applies: explicit `intrinsics` (fx > 0; given for their width x
// height and scaled to the picture drawn), else a lens (`focalLength` over `sensorHeight`,
// millimetres), else the vertical `fieldOfView`.
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/CameraView.h"
#include "platform/render/Texture.h"

namespace render {

class Camera : public engine::Component {
 public:
  float fieldOfView = 60;   // vertical, degrees
  float focalLength = 0;    // millimetres; 0: not used
  float sensorHeight = 24;  // millimetres
  CameraIntrinsics intrinsics;
  float nearClipPlane = 1;
  float farClipPlane = 5000;
  float depth = 0;  // cameras render in increasing depth
  engine::Color backgroundColor{0, 0, 0, 1};

  CameraIntrinsics intrinsicsFor(int width, int height) const;
  // The camera as it stands now, drawing a picture of the given size / of the screen's size.
  CameraView view(int width, int height) const;
  CameraView view() const;

  // Screen points: x, y in pixels; z is the distance along the view axis.
  Ray screenPointToRay(engine::Vec3 screenPoint) const;
  engine::Vec3 worldToScreenPoint(engine::Vec3 world) const;
  engine::Vec3 screenToWorldPoint(engine::Vec3 screenPoint) const;

  // The first active, enabled camera tagged "MainCamera"; else the first active, enabled one;
  // none when there is no camera.
  static Camera* main(engine::Runtime& runtime);
  // Active, enabled cameras by increasing depth (creation order among equals).
  static std::vector<Camera*> allCameras(engine::Runtime& runtime);

 protected:
  void onEnable() override;
};

// The live camera picture drawn behind a camera's scene in the game view, shown upright on the
// screen as the display mapping says. The AR platform sets the picture and re-uploads it for
// every camera frame.
class CameraBackground : public engine::Component {
 public:
  // RGBA, bottom row first, upright as it stands in landscape right; none: no background.
  void setPicture(std::shared_ptr<const Texture2D> picture) { m_picture = std::move(picture); }
  const std::shared_ptr<const Texture2D>& picture() const { return m_picture; }

 private:
  std::shared_ptr<const Texture2D> m_picture;
};

}  // namespace render
