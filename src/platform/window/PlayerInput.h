#pragma once
// What the player's hands do in the windowed game: one holds the phone (keys move and turn it),
// the other is the finger on the screen (the left mouse button), which also flicks the real toy
// car: a press on the car, a drag and a release throw it along the drag.
#include <limits>
#include <optional>

#include "platform/engine/Input.h"
#include "platform/engine/Math.h"
#include "platform/sim/Camera.h"
#include "platform/sim/Pose.h"

namespace window {

// A window position (pixels from the top-left, y down) as a screen point (from the bottom-left,
// y up) on a screen as high as the window.
engine::Vec2 screenPoint(engine::Vec2 windowPosition, int windowHeight);

// The hand holding the phone, in the room frame (metres): W/S move it along the view's heading,
// A/D sideways, Q/E down and up; Left/Right turn it, Up/Down tilt it. The room's tremor comes on
// top in the phone itself.
class Hand {
 public:
  static constexpr float kMoveSpeed = 0.6f;   // metres a second
  static constexpr float kTurnSpeed = 60.0f;  // degrees a second
  static constexpr float kLowest = 0.05f;     // the phone's height above the floor, metres
  static constexpr float kHighest = 2.2f;
  static constexpr float kSteepest = 85.0f;  // degrees below or above the horizon

  // Holding the phone's camera at `sensorPose`.
  explicit Hand(const sim::Pose& sensorPose);

  // Keeps the phone within |x| <= halfWidth and |z| <= halfDepth: inside the room's walls.
  void keepWithin(float halfWidth, float halfDepth);
  void setKey(engine::Key key, bool held);
  // Moves and turns by the keys held for `seconds`.
  void update(float seconds);
  // The camera's sensor pose, the phone held as `hold`.
  sim::Pose sensorPose(sim::Hold hold) const;

  engine::Vec3 position() const { return m_position; }
  float heading() const { return m_heading; }  // degrees from +Z toward +X
  float tilt() const { return m_tilt; }        // degrees above the horizon

 private:
  bool held(engine::Key key) const;

  engine::Vec3 m_position;
  float m_heading = 0, m_tilt = 0;
  float m_halfWidth = std::numeric_limits<float>::infinity(), m_halfDepth = m_halfWidth;
  unsigned m_keys = 0;  // a bit per engine::Key
};

// The left mouse button as the finger. A press on the toy car picks it up for a flick, which
// the game never sees; any other press, drag and release is a touch on the screen.
class Finger {
 public:
  struct Flick {
    engine::Vec2 from, to;  // screen points
  };

  void press(engine::Vec2 screenPoint, bool onCar, engine::Input& input);
  void move(engine::Vec2 screenPoint, engine::Input& input);
  // The flick when the press picked up the car.
  std::optional<Flick> release(engine::Vec2 screenPoint, engine::Input& input);

 private:
  enum class Mode { Up, Touching, Flicking } m_mode = Mode::Up;
  engine::Vec2 m_flickFrom;
};

}  // namespace window
