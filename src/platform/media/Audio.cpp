/*
 * Passes voices to a backend under ids that start at 1, so 0 can mean that nothing was started. A
 * clip's samples are fetched before an id is given out, and starts and stops are stamped with game
 * time.
 */
#include "platform/media/Audio.h"

namespace media {

void SoundRecorder::start(VoiceId id, const PlayedSound& sound, std::shared_ptr<const Pcm>) {
  // Taken before the push, so the size is the index the new entry will get.
  m_index[id] = m_sounds.size();
  m_sounds.push_back(sound);
}

void SoundRecorder::stop(VoiceId id, float time) {
  if (auto it = m_index.find(id); it != m_index.end()) {
    m_sounds[it->second].stoppedAt = time;
    // The sound stays in the list; forgetting its id keeps a second stop from overwriting the
    // first stop time.
    m_index.erase(it);
  }
}

Audio::Audio(engine::Runtime& runtime) : m_runtime(runtime), m_backend(std::make_unique<SoundRecorder>()) {}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
  // Null falls back to a recorder, so m_backend is never null.
  m_backend = backend ? std::move(backend) : std::make_unique<SoundRecorder>();
}

std::shared_ptr<const Pcm> Audio::samplesOf(AudioClip& clip) {
  if (clip.samples()) return clip.samples();
  try {
    return clip.load(m_runtime.assetsDir());
  } catch (const engine::EngineError& e) {
    // The insert succeeds only the first time for a clip, which limits the log to one line.
    if (m_reported.insert(&clip).second)
      m_runtime.log().write("Audio clip '" + clip.assetName() + "' could not be loaded: " + e.what());
    return nullptr;
  }
}

VoiceId Audio::play(AudioClip& clip, const std::string& sourceObject, VoiceSettings settings, bool oneShot) {
  std::shared_ptr<const Pcm> samples = samplesOf(clip);
  if (!samples || samples->samples.empty()) return 0;
  const VoiceId id = ++m_lastVoice;
  m_backend->start(id,
                   PlayedSound{clip.assetName(), sourceObject, m_runtime.time().time(), settings.volume, settings.pitch,
                               settings.loop, oneShot, std::nullopt},
                   std::move(samples));
  return id;
}

void Audio::stop(VoiceId id) {
  if (id) m_backend->stop(id, m_runtime.time().time());
}

}  // namespace media
