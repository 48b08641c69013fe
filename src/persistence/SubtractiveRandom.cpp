#include "persistence/SubtractiveRandom.h"

#include <limits>

namespace persistence {

namespace {
constexpr std::int32_t kBig = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kSeed = 161803398;

// The generator's arithmetic wraps around at 32 bits: large seeds leave a negative value in
// the table, and the sequence for them depends on that wrap.
std::int32_t minus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
}  // namespace

SubtractiveRandom::SubtractiveRandom(std::int32_t seed) {
  // |INT32_MIN| does not fit; that one seed maps to the largest value instead.
  const std::int32_t magnitude =
      seed == std::numeric_limits<std::int32_t>::min() ? kBig : (seed < 0 ? -seed : seed);
  std::int32_t mj = kSeed - magnitude;
  m_state[55] = mj;
  std::int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    const int ii = (21 * i) % 55;
    m_state[ii] = mk;
    mk = minus(mj, mk);
    if (mk < 0) mk += kBig;
    mj = m_state[ii];
  }
  for (int round = 1; round < 5; ++round) {
    for (int i = 1; i < 56; ++i) {
      m_state[i] = minus(m_state[i], m_state[1 + (i + 30) % 55]);
      if (m_state[i] < 0) m_state[i] += kBig;
    }
  }
}

std::int32_t SubtractiveRandom::next() {
  if (++m_next >= 56) m_next = 1;
  if (++m_nextP >= 56) m_nextP = 1;
  std::int32_t value = minus(m_state[m_next], m_state[m_nextP]);
  if (value == kBig) --value;
  if (value < 0) value += kBig;
  m_state[m_next] = value;
  return value;
}

void SubtractiveRandom::nextBytes(std::span<std::uint8_t> out) {
  for (auto& b : out) b = static_cast<std::uint8_t>(next() & 0xFF);
}

}  // namespace persistence
