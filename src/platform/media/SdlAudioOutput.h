#pragma once
// Sound through SDL2: the voices are mixed into the audio device's callback on SDL's audio
// thread. For the windowed game: `runtime.system<media::Audio>().setBackend(
// std::make_unique<media::SdlAudioOutput>())`. SDL_AUDIODRIVER chooses the driver ("dummy" and
// "disk" work without a sound card).
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/media/Audio.h"

namespace media {

class SdlAudioOutput : public AudioBackend {
 public:
  // Opens and starts the default output device; throws engine::EngineError with SDL's message
  // when there is none.
  SdlAudioOutput();
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  void start(VoiceId id, const PlayedSound& sound, std::shared_ptr<const Pcm> samples) override;
  void stop(VoiceId id, float time) override;
  void setVolume(VoiceId id, float volume) override { m_mixer.setVolume(id, volume); }
  void setPitch(VoiceId id, float pitch) override { m_mixer.setPitch(id, pitch); }

  int sampleRate() const { return m_mixer.outputRate(); }
  int channels() const { return m_device.channels; }
  // Sample frames handed to the device so far.
  std::uint64_t framesMixed() const { return m_framesMixed.load(); }

 private:
  struct Device {
    std::uint32_t id = 0;
    int rate = 0;
    int channels = 0;
    int bufferFrames = 0;
  };
  static Device open(SdlAudioOutput* self);
  static void callback(void* self, std::uint8_t* stream, int bytes);
  void fill(float* out, int frames);

  Device m_device;  // opened first: the mixer is made for its rate
  Mixer m_mixer;
  std::vector<float> m_mono;  // the audio thread's buffer
  std::atomic<std::uint64_t> m_framesMixed{0};
};

}  // namespace media
