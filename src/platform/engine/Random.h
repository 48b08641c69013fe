#pragma once
// The runtime's random source (runtime.random()), for the draws game code makes: which sound a
// hit plays, where a wiggle goes. The runtime seeds it from a fresh random source; tests and
// replays seed it again. Nothing here fails.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed) : m_engine(seed) {}
  void seed(std::uint64_t s) { m_engine.seed(s); }

  // Uniform whole number in [min, max); min when max <= min.
  int range(int min, int max);
  // Uniform in [min, max], both bounds included; the bounds swap when max < min.
  float range(float min, float max);

 private:
  std::mt19937_64 m_engine;
};

}  // namespace engine
