/*
 * Plays the mixer's voices on the default SDL device. On SDL's audio thread each callback has the
 * mixer write one mono block, which is then copied to every channel of the device. Starting and
 * stopping a voice only passes it on to the mixer, where the game's calls and the audio thread
 * meet.
 */
#include "platform/media/SdlAudioOutput.h"

#include <SDL.h>

#include <string>

#include "platform/engine/Error.h"

namespace media {

SdlAudioOutput::Device SdlAudioOutput::open(SdlAudioOutput* self) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw engine::EngineError(std::string("SDL audio could not start: ") + SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = self;
  SDL_AudioSpec have{};
  // Only rate and channel count may differ from the request; SDL converts the sample format
  // itself, so the callback can count on floats.
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (id == 0) {
    // Released here because the destructor does not run when the constructor throws. The message
    // is built first, while SDL's error text is still the one for the failed open.
    std::string message = std::string("no audio output device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw engine::EngineError(message);
  }
  return {id, have.freq, have.channels, have.samples};
}

// The device stays paused until the mixer and its buffer exist.
SdlAudioOutput::SdlAudioOutput() : m_device(open(this)), m_mixer(m_device.rate) {
  m_mono.resize(static_cast<std::size_t>(m_device.bufferFrames));
  SDL_PauseAudioDevice(m_device.id, 0);
}

SdlAudioOutput::~SdlAudioOutput() {
  // Must come before the members go, since the callback uses the mixer and the mono buffer.
  SDL_CloseAudioDevice(m_device.id);  // waits for a callback that is running
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::start(VoiceId id, const PlayedSound& sound, std::shared_ptr<const Pcm> samples) {
  m_mixer.start(id, std::move(samples), {sound.volume, sound.pitch, sound.loop});
}

void SdlAudioOutput::stop(VoiceId id, float) { m_mixer.stop(id); }

void SdlAudioOutput::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  // 8192 bytes for two channels are 8192 / 4 / 2 = 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(float)) / out->m_device.channels;
  out->fill(reinterpret_cast<float*>(stream), frames);
}

void SdlAudioOutput::fill(float* out, int frames) {
  if (m_mono.size() < static_cast<std::size_t>(frames)) m_mono.resize(static_cast<std::size_t>(frames));
  const std::span<float> mono(m_mono.data(), static_cast<std::size_t>(frames));
  m_mixer.mix(mono);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < m_device.channels; ++c) out[i * m_device.channels + c] = mono[static_cast<std::size_t>(i)];
  m_framesMixed += static_cast<std::uint64_t>(frames);
}

}  // namespace media
