#pragma once
// The phone in the player's hand: its camera's sensor pose over time, from a path of timed
// keyframes (scripts and tests) or from input (set pose, move by), plus hand tremor.
#include <cstdint>
#include <vector>

#include "platform/sim/Camera.h"
#include "platform/sim/Pose.h"

namespace sim {

struct PoseKey {
  double time = 0;  // seconds of room time
  Pose pose;        // sensor pose, room frame
};

// Timed keyframes; positions move linearly and rotations turn along the shortest arc between
// neighbouring keys. Before the first key the phone holds it, after the last one likewise.
class PhonePath {
 public:
  PhonePath() = default;
  // Keys must come in increasing time order.
  explicit PhonePath(std::vector<PoseKey> keys);
  PhonePath& then(double time, const Pose& pose);

  bool empty() const { return m_keys.empty(); }
  Pose at(double time) const;

 private:
  std::vector<PoseKey> m_keys;
};

// A steady hand still shakes a little: a smooth seeded wobble of about a millimetre and a
// tenth of a degree at a few hertz. The same seed gives the same wobble.
struct Tremor {
  float position = 0.0008f;  // metres, amplitude per axis
  float rotation = 0.12f;    // degrees, amplitude per axis
  std::uint64_t seed = 1;

  static Tremor none() { return {0, 0, 0}; }
  // The wobble at a moment, to be applied in the sensor frame.
  Pose offsetAt(double time) const;
};

class Phone {
 public:
  Phone() = default;

  // Input: the phone stays where it is put until moved again (the path is dropped).
  void setPose(const Pose& sensorPose);
  // Moves from the pose last set, along the sensor's own axes, and turns about them (degrees,
  // as Euler angles); the path is dropped.
  void moveBy(Vec3 sensorTranslation, Vec3 sensorTurnDegrees = {});
  // Scripts: the phone follows the path from now on.
  void followPath(PhonePath path);
  void setTremor(const Tremor& tremor) { m_tremor = tremor; }

  // Where the hand holds the phone at `time`, without tremor.
  Pose heldPose(double time) const;
  // The camera's sensor pose at `time`: the held pose with tremor.
  Pose poseAt(double time) const;

 private:
  PhonePath m_path;
  Pose m_pose;
  Tremor m_tremor;
};

}  // namespace sim
