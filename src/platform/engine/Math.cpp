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

static float wrap360(double a) {
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  float f = static_cast<float>(a);
  return f >= 360.0f ? 0.0f : f;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): R = Ry * Rx * Rz. Worked in double: near a vertical pitch yaw and roll
  // become ill-conditioned, and float would turn them by a visible fraction of a degree.
  double qx = x, qy = y, qz = z, qw = w;
  const double len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (len == 0) return {};
  qx /= len, qy /= len, qz /= len, qw /= len;
  const double toDeg = 180.0 / 3.14159265358979323846;
  const double sinX = std::clamp(2.0 * (qw * qx - qy * qz), -1.0, 1.0);
  const double m02 = 2.0 * (qx * qz + qw * qy), m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  const double cosX = std::sqrt(m02 * m02 + m22 * m22);
  double ey, ez;
  if (cosX < 1e-7) {
    // Straight up or down: yaw and roll turn about the same axis; give it all to the yaw.
    ey = std::atan2(-2.0 * (qx * qz - qw * qy), 1.0 - 2.0 * (qy * qy + qz * qz));
    ez = 0;
  } else {
    ey = std::atan2(m02, m22);
    ez = std::atan2(2.0 * (qx * qy + qw * qz), 1.0 - 2.0 * (qx * qx + qz * qz));
  }
  return {wrap360(std::atan2(sinX, cosX) * toDeg), wrap360(ey * toDeg), wrap360(ez * toDeg)};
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
  // From the vector and scalar parts of the difference: unlike an arc cosine of its w, this keeps
  // small angles exact and needs no unit length.
  const Quat d = a.inverse() * b;
  const double v = std::sqrt(double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z);
  return static_cast<float>(2.0 * std::atan2(v, std::fabs(double{d.w})) * 180.0 / 3.14159265358979323846);
}

}  // namespace engine
