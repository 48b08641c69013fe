#include "platform/media/tools/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace media::synth {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRate = static_cast<float>(kSampleRate);

// A small generator of our own, so that the numbers never depend on a library's distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float uniform() { return static_cast<float>(next() >> 40) / 16777216.0f; }  // 0..1
  float between(float a, float b) { return a + (b - a) * uniform(); }
  float noise() { return 2 * uniform() - 1; }

 private:
  std::uint64_t m_state;
};

std::vector<float> silence(float seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0); }
float timeOf(std::size_t i) { return static_cast<float>(i) / kRate; }

// `seconds` of samples, each `sample(t)` at its time t in seconds, in order.
template <class F>
std::vector<float> synthesise(float seconds, F&& sample) {
  auto s = silence(seconds);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = sample(timeOf(i));
  return s;
}

class LowPass {
 public:
  explicit LowPass(float cutoff) { set(cutoff); }
  void set(float cutoff) { m_a = 1 - std::exp(-2 * kPi * cutoff / kRate); }
  float operator()(float x) { return m_y += m_a * (x - m_y); }

 private:
  float m_a = 0, m_y = 0;
};

// A two-pole band-pass around `centre`.
class BandPass {
 public:
  BandPass(float centre, float q) {
    const float w = 2 * kPi * centre / kRate;
    const float alpha = std::sin(w) / (2 * q);
    const float a0 = 1 + alpha;
    m_b0 = alpha / a0;
    m_a1 = -2 * std::cos(w) / a0;
    m_a2 = (1 - alpha) / a0;
  }
  float operator()(float x) {
    const float y = m_b0 * x - m_b0 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
  }

 private:
  float m_b0 = 0, m_a1 = 0, m_a2 = 0;
  float m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// Adds `voice(dt)` to the samples from `start` seconds on, for `length` seconds (or to the end),
// dt counted from `start`.
template <class F>
void mixIn(std::vector<float>& s, float start, float length, F&& voice) {
  const auto from = static_cast<std::size_t>(start * kRate);
  const auto count = static_cast<std::size_t>(length * kRate);
  for (std::size_t k = 0; k < count && from + k < s.size(); ++k) s[from + k] += voice(timeOf(k));
}

// Scales to a peak level and fades the last few milliseconds so that nothing clicks at the end.
Pcm finish(std::vector<float> s, float peak, bool loops = false) {
  float max = 0;
  for (float v : s) max = std::max(max, std::abs(v));
  if (max > 0)
    for (float& v : s) v *= peak / max;
  if (!loops) {
    const std::size_t fade = std::min<std::size_t>(s.size(), static_cast<std::size_t>(0.005f * kRate));
    for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  return Pcm{kSampleRate, std::move(s)};
}

Pcm click(Random& r) {
  return finish(synthesise(0.04f,
                           [&](float t) {
                             return std::sin(2 * kPi * 2200 * t) * std::exp(-t / 0.004f) +
                                    0.3f * r.noise() * std::exp(-t / 0.002f);
                           }),
                0.8f);
}

// A loop of one second: every partial makes whole cycles in it.
Pcm engineHum(Random& r) {
  std::array<float, 6> phase{};
  for (float& p : phase) p = r.between(0, 2 * kPi);
  auto s = synthesise(1.0f, [&](float t) {
    float v = 0;
    for (std::size_t k = 0; k < phase.size(); ++k)
      v += std::sin(2 * kPi * 55 * static_cast<float>(k + 1) * t + phase[k]) / static_cast<float>(k + 1);
    return v * (1 + 0.15f * std::sin(2 * kPi * 6 * t));
  });
  return finish(std::move(s), 0.6f, true);
}

Pcm crash(Random& r) {
  LowPass lp(3000);
  std::array<float, 5> partials{};
  for (float& f : partials) f = r.between(400, 3000);
  auto s = synthesise(0.6f, [&](float t) {
    float ring = 0;
    for (float f : partials) ring += std::sin(2 * kPi * f * t);
    const float attack = std::min(t / 0.002f, 1.0f);
    return attack * (lp(r.noise()) * std::exp(-t / 0.12f) + 0.06f * ring * std::exp(-t / 0.2f));
  });
  return finish(std::move(s), 0.85f);
}

Pcm woodBreak(Random& r) {
  auto s = silence(0.6f);
  for (int crack = 0; crack < 5; ++crack) {
    const float start = crack == 0 ? 0 : r.between(0.02f, 0.35f);
    const float level = r.between(0.5f, 1.0f);
    BandPass bp(r.between(1200, 2500), 3);
    mixIn(s, start, 0.1f, [&](float dt) { return level * bp(r.noise()) * std::exp(-dt / 0.015f); });
  }
  mixIn(s, 0, 0.6f, [](float t) { return 0.6f * std::sin(2 * kPi * 180 * t) * std::exp(-t / 0.05f); });
  return finish(std::move(s), 0.85f);
}

Pcm explosion(Random& r) {
  LowPass lp(2000);
  float boomPhase = 0;
  auto s = synthesise(1.4f, [&](float t) {
    lp.set(200 + 1800 * std::exp(-t / 0.3f));
    boomPhase += 2 * kPi * (30 + 30 * std::exp(-t / 0.2f)) / kRate;
    const float attack = std::min(t / 0.005f, 1.0f);
    const float v = attack * (lp(r.noise()) * 2.5f * std::exp(-t / 0.35f) + std::sin(boomPhase) * std::exp(-t / 0.25f));
    return std::tanh(1.5f * v);
  });
  return finish(std::move(s), 0.9f);
}

Pcm zombieGroan(Random& r, int voice) {
  const float base = 85 + 20 * static_cast<float>(voice) + r.between(0, 10);
  BandPass low(r.between(480, 560), 5), high(r.between(1050, 1250), 5);
  LowPass breath(900);
  float phase = 0;
  auto s = synthesise(0.9f, [&](float t) {
    const float f = base * (1 - 0.15f * t / 0.9f) * (1 + 0.03f * std::sin(2 * kPi * 5 * t));
    phase += f / kRate;
    phase -= std::floor(phase);
    const float saw = 2 * phase - 1;
    const float envelope = std::min(t / 0.15f, 1.0f) * std::min((0.9f - t) / 0.25f, 1.0f);
    return std::tanh(2 * envelope * (low(saw) + 0.6f * high(saw) + 0.05f * breath(r.noise())));
  });
  return finish(std::move(s), 0.8f);
}

Pcm impact(Random& r) {
  LowPass lp(800);
  float phase = 0;
  auto s = synthesise(0.3f, [&](float t) {
    phase += 2 * kPi * (45 + 45 * std::exp(-t / 0.05f)) / kRate;
    return std::sin(phase) * std::exp(-t / 0.08f) + 1.5f * lp(r.noise()) * std::exp(-t / 0.02f);
  });
  return finish(std::move(s), 0.85f);
}

Pcm splat(Random& r) {
  LowPass lp(1200);
  auto s = synthesise(
      0.35f, [&](float t) { return lp(r.noise()) * (0.6f + 0.4f * std::sin(2 * kPi * 25 * t)) * std::exp(-t / 0.1f); });
  return finish(std::move(s), 0.8f);
}

// A soft square: odd partials falling off with their square.
float softSquare(float phase) { return std::sin(phase) + std::sin(3 * phase) / 9 + std::sin(5 * phase) / 25; }

Pcm winJingle(Random&) {
  auto s = silence(1.3f);
  const std::array<float, 4> notes{523.25f, 659.25f, 783.99f, 1046.5f};  // C5 E5 G5 C6
  for (std::size_t n = 0; n < notes.size(); ++n) {
    const float hold = n + 1 == notes.size() ? 0.5f : 0.1f;  // the last note rings out
    mixIn(s, 0.12f * static_cast<float>(n), 1.3f, [&](float dt) {
      return softSquare(2 * kPi * notes[n] * dt) * std::min(dt / 0.005f, 1.0f) * std::exp(-dt / hold);
    });
  }
  return finish(std::move(s), 0.75f);
}

// One bar at 120 beats a minute in sixteenths; every note ends inside its step, so the loop
// joins without a click.
Pcm levelMusic(Random& r, int slot) {
  constexpr float kStep = 0.125f;
  constexpr int kSteps = 16;
  auto s = silence(kStep * kSteps);
  const std::array<float, 4> roots{110.0f, 130.81f, 98.0f, 146.83f};  // A2, C3, G2, D3
  const std::array<int, 6> scale{0, 3, 5, 7, 10, 12};                 // minor pentatonic and octave
  const float root = roots[static_cast<std::size_t>(slot)];
  auto semitones = [](float f, int n) { return f * std::pow(2.0f, static_cast<float>(n) / 12); };
  auto note = [&](int step, float length, auto&& voice) {
    mixIn(s, static_cast<float>(step) * kStep, length, [&](float dt) {
      const float release = std::min((length - dt) / 0.01f, 1.0f);
      return voice(dt) * std::min(dt / 0.004f, 1.0f) * release;
    });
  };
  const bool busy = slot == 1 || slot == 3;
  for (int step = 0; step < kSteps; step += 2) {  // bass in eighths
    const float f = semitones(root, scale[static_cast<std::size_t>(r.next() % 4)] - (step % 8 == 0 ? 0 : 12));
    note(step, 2 * kStep, [&](float dt) { return 0.5f * softSquare(2 * kPi * f * dt) * std::exp(-dt / 0.2f); });
  }
  for (int step = 0; step < kSteps; ++step) {  // lead in sixteenths, some left out
    if (r.uniform() > (busy ? 0.7f : 0.45f)) continue;
    const float f = semitones(root * 4, scale[static_cast<std::size_t>(r.next() % scale.size())]);
    note(step, kStep, [&](float dt) { return 0.2f * std::sin(2 * kPi * f * dt) * std::exp(-dt / 0.06f); });
  }
  for (int step = 0; step < kSteps; step += 4) {  // kick on the beats, snare on two and four
    note(step, 2 * kStep, [&](float dt) {
      return 0.8f * std::sin(2 * kPi * (50 + 80 * std::exp(-dt / 0.03f)) * dt) * std::exp(-dt / 0.12f);
    });
    if (step % 8 == 4) {
      BandPass bp(1800, 1.5f);
      note(step, kStep, [&](float dt) { return 0.5f * bp(r.noise()) * std::exp(-dt / 0.05f); });
    }
  }
  for (int step = busy ? 1 : 2; step < kSteps; step += busy ? 1 : 4) {  // hats
    LowPass body(4000);
    note(step, kStep / 2, [&](float dt) {
      const float n = r.noise();
      return 0.15f * (n - body(n)) * std::exp(-dt / 0.015f);
    });
  }
  return finish(std::move(s), 0.7f, true);
}

}  // namespace

std::vector<Sound> makeAllSounds(std::uint32_t seed) {
  // Each sound draws from its own generator, so adding one leaves the others as they were.
  std::uint64_t stream = 0;
  auto random = [&] { return Random(static_cast<std::uint64_t>(seed) * 0x100000001B3ull + ++stream); };
  std::vector<Sound> sounds;
  auto add = [&](std::string name, auto&& make) {
    Random r = random();
    sounds.push_back({std::move(name), make(r)});
  };
  add("Click", click);
  add("EngineHum", engineHum);
  add("Crash", crash);
  add("WoodBreak", woodBreak);
  add("Explosion", explosion);
  for (int i = 0; i < 3; ++i) add("ZombieGroan" + std::to_string(i), [i](Random& r) { return zombieGroan(r, i); });
  add("Impact", impact);
  add("Splat", splat);
  add("WinJingle", winJingle);
  for (int i = 0; i < 4; ++i) add("LevelMusic" + std::to_string(i), [i](Random& r) { return levelMusic(r, i); });
  return sounds;
}

}  // namespace media::synth
