#pragma once
// Sound samples and the WAV files they are kept in: RIFF, PCM 8 or 16 bit, or 32-bit float.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace media {

// Mono samples in -1..1 at a sample rate.
struct Pcm {
  int sampleRate = 22050;
  std::vector<float> samples;
  float seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

// Reads a whole WAV file; channels are mixed down to mono. Throws engine::EngineError saying
// what is wrong (not RIFF/WAVE, a chunk running past the end, an unsupported encoding).
Pcm readWav(std::span<const std::uint8_t> bytes);
// The same for a file; the message names the file.
Pcm loadWav(const std::filesystem::path& path);

// A mono WAV file of 8-bit (unsigned) or 16-bit PCM; samples outside -1..1 are clipped.
std::vector<std::uint8_t> writeWav(const Pcm& pcm, int bitsPerSample);

}  // namespace media
