#pragma once
// The game's own sounds, synthesised: clicks, the engine hum, crashes, wood breaking, explosions,
// zombie groans, impacts, a win jingle and four level-music loops. The same seed gives the same
// samples on every run.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/Wav.h"

namespace media::synth {

inline constexpr int kSampleRate = 22050;
inline constexpr std::uint32_t kDefaultSeed = 1;  // the seed of the committed sounds

struct Sound {
  std::string name;  // the clip's asset name and file stem
  Pcm pcm;
};

std::vector<Sound> makeAllSounds(std::uint32_t seed);

}  // namespace media::synth
