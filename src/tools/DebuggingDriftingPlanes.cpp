/*
 * Compares the camera's position with the one kept from the previous frame and counts a drift when
 * the step reaches a threshold. The start method finds the three scene objects and converts the
 * threshold to world units; update reports abnormal tracking before it measures, so those lines
 * appear whether or not the camera jumped.
 */
#include "tools/DebuggingDriftingPlanes.h"

#include <cmath>
#include <string>

#include "core/NumberText.h"

namespace wreckroom {

namespace {

std::string name(auto value) { return std::string(ar::nameOf(value)); }

void setText(const engine::Ref<ui::Text>& label, std::string text) {
  if (label) label->text = std::move(text);
}

}  // namespace

void DebuggingDriftingPlanes::start() {
  ARCamera = runtime().findObjectOfType<render::Camera>();
  ARSessionOrigin = runtime().findObjectOfType<ar::ArSessionOrigin>();
  ARSession = runtime().findObjectOfType<ar::ArSession>();
  if (!ARCamera || !ARSessionOrigin || !ARSession) {
    warning("needs a camera, an AR session origin and an AR session in the scene; it watches nothing");
    return;
  }
  // Positions are in world units: at an origin scale of 10, 0.2 metres becomes 2. The field is
  // multiplied in place, so a second run would scale it twice.
  distanceToRegisterADrift *= ARSessionOrigin->scale();
  log().write("STarting");
}

void DebuggingDriftingPlanes::update() {
  if (!ARCamera || !ARSessionOrigin || !ARSession) return;
  const ar::ArTrackingMode mode = ARSession->currentTrackingMode();
  const ar::ArNotTrackingReason reason = ARSession->notTrackingReason();
  const ar::ArSessionState state = ARSession->state();
  if (mode != ar::ArTrackingMode::PositionAndRotation) log().write("Attention! - currentTrackingMode: " + name(mode));
  if (reason != ar::ArNotTrackingReason::None) log().write("Attention! NotTrackingReason: " + name(reason));
  if (state != ar::ArSessionState::SessionTracking) log().write("Attention! - ARSession.state: " + name(state));

  const engine::Vec3 now = ARCamera->transform().position();
  const engine::Vec3 move = now - lastCameraPosition;
  const float d = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
  // Stored before the early return below, so that each move is measured from the previous frame
  // and not from the last drift.
  lastCameraPosition = now;
  setText(cameraMoveDistance, generalText(d));
  // Written as a negated test so that a NaN distance returns here too instead of counting.
  if (!(d >= distanceToRegisterADrift)) return;
  numberOfDrifts += 1;
  setText(displayText, std::to_string(numberOfDrifts));
  log().write("currentTrackingMode: " + name(mode) + ", NotTrackingReason: " + name(reason) +
              ", ARSession.state: " + name(state));
  log().write("AR Drift Registered, Camera Jump: " + generalText(d) +
              ", current number of Drifts: " + std::to_string(numberOfDrifts));
}

}  // namespace wreckroom
