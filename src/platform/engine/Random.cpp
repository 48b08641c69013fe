#include "platform/engine/Random.h"

#include <utility>

namespace engine {

int Random::range(int min, int max) {
  if (max <= min) return min;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = m_engine.max() - (m_engine.max() % span + 1) % span;
  std::uint64_t draw = m_engine();
  while (draw > limit) draw = m_engine();
  return static_cast<int>(min + static_cast<std::int64_t>(draw % span));
}

float Random::range(float min, float max) {
  if (max < min) std::swap(min, max);
  // 24 random bits over 2^24 - 1 reach both ends exactly.
  const auto bits = static_cast<float>(m_engine() >> 40);
  const float t = bits / 16777215.0f;
  const float v = min + (max - min) * t;
  return v > max ? max : v;
}

}  // namespace engine
