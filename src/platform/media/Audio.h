#pragma once
// Where the sounds of the sound sources go. The runtime's `Audio` system hands every voice to a
// backend: the recorder (headless runs, tests) keeps a list of what played; the SDL output
// (a window, platform/media/SdlAudioOutput.h) mixes the voices into the sound card.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/media/AudioClip.h"
#include "platform/media/Mixer.h"

namespace media {

// One sound as it was started.
struct PlayedSound {
  std::string clip;    // the clip's asset name
  std::string source;  // name of the sound source's scene object
  float time = 0;      // game time at the start
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
  std::optional<float> stoppedAt;  // game time of an explicit stop
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void start(VoiceId id, const PlayedSound& sound, std::shared_ptr<const Pcm> samples) = 0;
  virtual void stop(VoiceId id, float time) = 0;
  virtual void setVolume(VoiceId id, float volume) = 0;
  virtual void setPitch(VoiceId id, float pitch) = 0;
};

// Keeps every started sound, in order; nothing is heard.
class SoundRecorder : public AudioBackend {
 public:
  const std::vector<PlayedSound>& sounds() const { return m_sounds; }

  void start(VoiceId id, const PlayedSound& sound, std::shared_ptr<const Pcm> samples) override;
  void stop(VoiceId id, float time) override;
  void setVolume(VoiceId, float) override {}
  void setPitch(VoiceId, float) override {}

 private:
  std::vector<PlayedSound> m_sounds;
  std::map<VoiceId, std::size_t> m_index;
};

// The runtime's audio: `runtime.system<media::Audio>()`. Starts with the recorder.
class Audio : public engine::System {
 public:
  explicit Audio(engine::Runtime& runtime);

  // Voices already started stay with the old backend: set it before anything plays.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *m_backend; }
  // The recorder when it is the backend, else null.
  const SoundRecorder* recorder() const { return dynamic_cast<const SoundRecorder*>(m_backend.get()); }

  // The clip's samples, loaded on first use; null when the file cannot be read (logged once).
  std::shared_ptr<const Pcm> samplesOf(AudioClip& clip);
  // Starts a voice of `clip` for the source on `sourceObject`; 0 when there is nothing to play.
  VoiceId play(AudioClip& clip, const std::string& sourceObject, VoiceSettings settings, bool oneShot);
  void stop(VoiceId id);
  void setVolume(VoiceId id, float volume) { m_backend->setVolume(id, volume); }
  void setPitch(VoiceId id, float pitch) { m_backend->setPitch(id, pitch); }

 private:
  engine::Runtime& m_runtime;
  std::unique_ptr<AudioBackend> m_backend;
  VoiceId m_lastVoice = 0;
  std::set<const AudioClip*> m_reported;  // clips whose load failure is logged
};

}  // namespace media
