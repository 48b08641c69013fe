#pragma once
// Knuth's subtractive generator in its seeded form. The save key is derived from its output
// and never stored, so the sequence for a seed is part of the save-file format: it must not
// change between builds.
#include <array>
#include <cstdint>
#include <span>

namespace persistence {

class SubtractiveRandom {
 public:
  explicit SubtractiveRandom(std::int32_t seed);

  // Next value, 0 <= value < 2^31 - 1.
  std::int32_t next();
  // Fills `out` with the low 8 bits of successive values.
  void nextBytes(std::span<std::uint8_t> out);

 private:
  std::array<std::int32_t, 56> m_state{};
  int m_next = 0;
  int m_nextP = 21;
};

}  // namespace persistence
