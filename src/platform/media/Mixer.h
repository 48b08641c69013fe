#pragma once
// Sums the playing voices into one mono stream at the output's rate. Safe to call from an audio
// thread while the game thread starts and stops voices.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "platform/media/Wav.h"

namespace media {

using VoiceId = std::uint64_t;

struct VoiceSettings {
  float volume = 1;  // 0..1
  float pitch = 1;   // playback speed; also raises or lowers the tone
  bool loop = false;
};

class Mixer {
 public:
  explicit Mixer(int outputRate) : m_outputRate(outputRate) {}

  int outputRate() const { return m_outputRate; }
  void start(VoiceId id, std::shared_ptr<const Pcm> samples, VoiceSettings settings);
  void stop(VoiceId id);
  void setVolume(VoiceId id, float volume);
  void setPitch(VoiceId id, float pitch);
  std::size_t voiceCount() const;

  // Fills `out` with the next samples of the mix, clipped to -1..1; voices that reach their end
  // without looping drop out.
  void mix(std::span<float> out);

 private:
  struct Voice {
    std::shared_ptr<const Pcm> samples;
    VoiceSettings settings;
    double position = 0;  // in samples of the clip
  };
  double stepOf(const Voice& v) const;

  int m_outputRate;
  mutable std::mutex m_mutex;
  std::map<VoiceId, Voice> m_voices;
};

}  // namespace media
