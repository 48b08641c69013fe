#pragma once
// A small seeded generator (SplitMix64) whose sequence is the same on every platform and
// standard library, so rooms, tremor and flicks repeat exactly for a given seed.
#include <cstdint>

namespace sim {

class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  float uniform(float lo, float hi) { return lo + static_cast<float>(unit()) * (hi - lo); }

 private:
  std::uint64_t m_state;
};

// Mixes two values into one seed.
inline std::uint64_t mixSeed(std::uint64_t a, std::uint64_t b) {
  Random r(a * 0x100000001B3ull ^ b);
  return r.next();
}

}  // namespace sim
