/*
 * Turns a camera component's fields and its object's pose into a CameraView, and answers
 * screen-point questions through that value. The helpers build a new view at each call from the
 * current transform and screen size, so a changed field or pose takes effect at once. Two static
 * searches pick cameras from the runtime and pass over inactive or disabled ones.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/render/RenderPipeline.h"

namespace render {

using engine::Vec3;

CameraIntrinsics Camera::intrinsicsFor(int width, int height) const {
  // Width and height must be positive as well, because scaledTo divides by them.
  if (intrinsics.fx > 0 && intrinsics.width > 0 && intrinsics.height > 0) return intrinsics.scaledTo(width, height);
  // A focal length of 12 over a sensor height of 24 gives 2 * atan(1), so 90 degrees replace
  // fieldOfView.
  const float fov =
      focalLength > 0 ? CameraIntrinsics::verticalFovFromFocalLength(focalLength, sensorHeight) : fieldOfView;
  return CameraIntrinsics::fromVerticalFov(fov, width, height);
}

CameraView Camera::view(int width, int height) const {
  return {transform().position(), transform().rotation(), intrinsicsFor(width, height), nearClipPlane, farClipPlane};
}

CameraView Camera::view() const {
  const engine::Screen& screen = runtime().screen();
  return view(screen.width, screen.height);
}

Ray Camera::screenPointToRay(Vec3 screenPoint) const {
  const CameraView v = view();
  const Ray through = v.pixelToRay({screenPoint.x, screenPoint.y});
  // Starts on the near plane, as a ray of the drawn picture does.
  const float alongAxis = engine::dot(through.direction, v.rotation * Vec3::forward());
  // The direction has unit length, so an oblique ray needs more than nearClipPlane to reach the
  // plane: 60 degrees off the axis the cosine is 0.5, and a near distance of 1 becomes 2.
  return {through.at(nearClipPlane / alongAxis), through.direction};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const CameraView v = view();
  const Vec3 p = v.toView(world);
  const CameraIntrinsics& k = v.intrinsics;
  // Nothing is refused behind the camera: z comes back negative and x, y are mirrored about the
  // principal point, so check z before using them.
  return {k.fx * p.x / p.z + k.cx, k.fy * p.y / p.z + k.cy, p.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screenPoint) const {
  return view().pixelToWorld({screenPoint.x, screenPoint.y}, screenPoint.z);
}

std::vector<Camera*> Camera::allCameras(engine::Runtime& runtime) {
  std::vector<Camera*> cameras;
  for (Camera* c : runtime.findObjectsOfType<Camera>())
    if (c->isActiveAndEnabled()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

Camera* Camera::main(engine::Runtime& runtime) {
  Camera* first = nullptr;
  for (Camera* c : runtime.findObjectsOfType<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    // A tagged camera ends the search at once; an untagged one is only remembered as the fallback.
    if (c->object().compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::onEnable() { runtime().system<RenderPipeline>(); }

}  // namespace render
