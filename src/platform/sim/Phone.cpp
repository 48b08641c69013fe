/*
 * Works out where the phone is at a given time: a base pose, either interpolated between path keys
 * or set directly, with tremor multiplied on. An empty path is the sign that the directly set pose
 * applies, so setPose and moveBy clear it. Queries change nothing and may ask for times in any
 * order.
 */
#include "platform/sim/Phone.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/sim/Random.h"

namespace sim {

namespace {

Quat slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(angle) approaches zero and the division below would lose
  // precision, so a normalized linear blend takes over.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
  }
  const float angle = std::acos(d), s = std::sin(angle);
  const float wa = std::sin((1 - t) * angle) / s, wb = std::sin(t * angle) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

// Sum of three sines of seeded frequency (1.5-7 Hz) and phase, amplitude about ±1.
double wobble(Random& rng, double time) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double f = 1.5 + 5.5 * rng.unit(), phase = 2 * 3.141592653589793 * rng.unit();
    sum += std::sin(2 * 3.141592653589793 * f * time + phase) / 3;
  }
  return sum;
}

}  // namespace

PhonePath::PhonePath(std::vector<PoseKey> keys) : m_keys(std::move(keys)) {
  // The negated comparison rejects equal times too, which would make `at` divide by zero.
  for (std::size_t i = 1; i < m_keys.size(); ++i)
    if (!(m_keys[i].time > m_keys[i - 1].time)) throw std::invalid_argument("phone path keys must come in time order");
}

PhonePath& PhonePath::then(double time, const Pose& pose) {
  if (!m_keys.empty() && !(time > m_keys.back().time))
    throw std::invalid_argument("phone path keys must come in time order");
  m_keys.push_back({time, pose});
  return *this;
}

Pose PhonePath::at(double time) const {
  if (m_keys.empty()) return {};
  if (time <= m_keys.front().time) return m_keys.front().pose;
  if (time >= m_keys.back().time) return m_keys.back().pose;
  // The returns above leave a time strictly between the first and last key, so `next` has a key
  // before it and is not the end.
  const auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                     [](double t, const PoseKey& k) { return t < k.time; });
  const PoseKey& b = *next;
  const PoseKey& a = *(next - 1);
  const auto t = static_cast<float>((time - a.time) / (b.time - a.time));
  return {lerp(a.pose.position, b.pose.position, t), slerp(a.pose.rotation, b.pose.rotation, t)};
}

Pose Tremor::offsetAt(double time) const {
  if (position == 0 && rotation == 0) return {};
  // Starting afresh from the seed gives the same frequencies and phases on every call; only `time`
  // changes, which makes the wobble smooth.
  Random rng(seed);
  const Vec3 move{static_cast<float>(wobble(rng, time)), static_cast<float>(wobble(rng, time)),
                  static_cast<float>(wobble(rng, time))};
  const Vec3 turn{static_cast<float>(wobble(rng, time)), static_cast<float>(wobble(rng, time)),
                  static_cast<float>(wobble(rng, time))};
  return {move * position, Quat::euler(turn * rotation)};
}

void Phone::setPose(const Pose& sensorPose) {
  m_path = {};
  m_pose = sensorPose;
}

void Phone::moveBy(Vec3 sensorTranslation, Vec3 sensorTurnDegrees) {
  // m_pose does not change while a path is followed, so the move starts from the last set pose and
  // not from the point the path had reached.
  m_pose = m_pose * Pose{sensorTranslation, Quat::euler(sensorTurnDegrees)};
  m_path = {};
}

void Phone::followPath(PhonePath path) { m_path = std::move(path); }

Pose Phone::heldPose(double time) const { return m_path.empty() ? m_pose : m_path.at(time); }

Pose Phone::poseAt(double time) const { return heldPose(time) * m_tremor.offsetAt(time); }

}  // namespace sim
