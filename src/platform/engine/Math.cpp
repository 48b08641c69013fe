#include "platform/engine/Math.h"

#include <algorithm>

namespace engine {

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.normalized();
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(Vec3 d) {
  // Turn about Z first, then X, then Y, all about the fixed world axes.
  return angleAxis(d.y, Vec3::up()) * angleAxis(d.x, Vec3::right()) * angleAxis(d.z, Vec3::forward());
}

static float wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): R = Ry * Rx * Rz.
  Quat q = normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRadToDeg;
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRadToDeg;
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRadToDeg;
  }
  return {wrap360(ex), wrap360(ey), wrap360(ez)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.sqrLength() == 0) return identity();
  Vec3 r = cross(up, f);
  if (r.sqrLength() < 1e-10f) r = cross(Vec3{0, 0, -1}, f);  // forward parallel to up
  r = r.normalized();
  Vec3 u = cross(f, r);
  // Rotation matrix with columns r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float angleBetween(Quat a, Quat b) {
  Quat d = a.inverse() * b;
  float w = std::clamp(std::fabs(d.normalized().w), 0.0f, 1.0f);
  return 2.0f * std::acos(w) * kRadToDeg;
}

}  // namespace engine
