/*
 * Turns the window's keys and pointer into game input. Hand keeps the set of held keys, and
 * update() moves and turns a sensor by them, from which sensorPose() builds the pose. Finger sends
 * each press one of two ways until its release: to the engine's pointer, or into a flick that the
 * engine's input never sees.
 */
#include "platform/window/PlayerInput.h"

#include <algorithm>
#include <cmath>

namespace window {

namespace {

constexpr float kDegrees = engine::kRadToDeg;

unsigned bitOf(engine::Key key) { return 1u << static_cast<unsigned>(key); }

}  // namespace

// Flips y from down to up: in a window 975 high, y = 0.5 becomes 974.5.
engine::Vec2 screenPoint(engine::Vec2 windowPosition, int windowHeight) {
  return {windowPosition.x, static_cast<float>(windowHeight) - windowPosition.y};
}

Hand::Hand(const sim::Pose& sensorPose) : m_position(sensorPose.position) {
  // Heading 0 looks along +z and 90 along +x. The inner clamp keeps rounding just past 1 from
  // making asin return NaN.
  const engine::Vec3 f = sensorPose.forward();
  m_heading = std::atan2(f.x, f.z) * kDegrees;
  m_tilt = std::clamp(std::asin(std::clamp(f.y, -1.0f, 1.0f)) * kDegrees, -kSteepest, kSteepest);
}

// The new limits take effect at the next update(), which pulls the position inside them.
void Hand::keepWithin(float halfWidth, float halfDepth) {
  m_halfWidth = halfWidth;
  m_halfDepth = halfDepth;
}

void Hand::setKey(engine::Key key, bool held) {
  if (held) {
    m_keys |= bitOf(key);
  } else {
    m_keys &= ~bitOf(key);
  }
}

bool Hand::held(engine::Key key) const { return (m_keys & bitOf(key)) != 0; }

void Hand::update(float seconds) {
  // Gives -1, 0 or 1; opposite keys held together cancel out.
  const auto axis = [&](engine::Key minus, engine::Key plus) {
    return static_cast<float>(held(plus)) - static_cast<float>(held(minus));
  };
  m_heading += axis(engine::Key::Left, engine::Key::Right) * kTurnSpeed * seconds;
  m_tilt = std::clamp(m_tilt + axis(engine::Key::Down, engine::Key::Up) * kTurnSpeed * seconds, -kSteepest, kSteepest);
  const float h = m_heading / kDegrees;
  // Both directions are level, so the tilt changes neither the walking speed nor the height.
  const engine::Vec3 ahead{std::sin(h), 0, std::cos(h)}, right{std::cos(h), 0, -std::sin(h)};
  const float step = kMoveSpeed * seconds;
  m_position = m_position + ahead * (axis(engine::Key::S, engine::Key::W) * step) +
               right * (axis(engine::Key::A, engine::Key::D) * step);
  m_position.x = std::clamp(m_position.x, -m_halfWidth, m_halfWidth);
  m_position.y = std::clamp(m_position.y + axis(engine::Key::Q, engine::Key::E) * step, kLowest, kHighest);
  m_position.z = std::clamp(m_position.z, -m_halfDepth, m_halfDepth);
}

sim::Pose Hand::sensorPose(sim::Hold hold) const {
  const float h = m_heading / kDegrees, t = m_tilt / kDegrees;
  const engine::Vec3 view{std::sin(h) * std::cos(t), std::sin(t), std::cos(h) * std::cos(t)};
  return sim::lookAt(m_position, m_position + view, hold);
}

void Finger::press(engine::Vec2 at, bool onCar, engine::Input& input) {
  // A second press before the release is ignored, so the first one's mode and start point stand.
  if (m_mode != Mode::Up) return;
  if (onCar) {
    m_mode = Mode::Flicking;
    m_flickFrom = at;
    return;
  }
  m_mode = Mode::Touching;
  input.pressPointer(at);
}

void Finger::move(engine::Vec2 at, engine::Input& input) {
  if (m_mode != Mode::Flicking) input.movePointer(at);
}

std::optional<Finger::Flick> Finger::release(engine::Vec2 at, engine::Input& input) {
  const Mode was = m_mode;
  m_mode = Mode::Up;
  if (was == Mode::Flicking) return Flick{m_flickFrom, at};
  if (was == Mode::Touching) {
    // The pointer is moved first so that the release happens where the finger lifted.
    input.movePointer(at);
    input.releasePointer();
  }
  return std::nullopt;
}

}  // namespace window
