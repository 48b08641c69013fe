/*
 * Plays one main clip and any number of one-shots as voices of the runtime's Audio. No end of a
 * voice is reported back, so update() counts the played seconds itself and forgets a voice once
 * its length is reached. The volume and pitch last sent are kept, so that later changes can be
 * noticed and passed on.
 */
#include "platform/media/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/media/Audio.h"

namespace media {

Audio& AudioSource::audio() const { return runtime().system<Audio>(); }

float AudioSource::clampedVolume() const { return std::clamp(volume, 0.0f, 1.0f); }
float AudioSource::clampedPitch() const { return std::clamp(pitch, 0.1f, 3.0f); }

void AudioSource::awake() {
  // Read the file now, so that a missing one is reported when the scene loads.
  if (clip) audio().samplesOf(*clip);
}

void AudioSource::onEnable() {
  if (playOnAwake) Play();
}

bool AudioSource::playable(const char* what) {
  if (isActiveAndEnabled()) return true;
  log().write("AudioSource on '" + object().name() + "': cannot " + what + " while disabled or inactive");
  return false;
}

void AudioSource::Play() {
  if (!clip || !playable("play")) return;
  Audio& a = audio();
  // Harmless when nothing was playing, as Audio ignores voice 0.
  a.stop(m_main.voice);
  m_sentVolume = clampedVolume();
  m_sentPitch = clampedPitch();
  // `loop` may be changed during playback; update() has to follow what the voice was started with.
  m_mainLoops = loop;
  m_time = 0;
  const VoiceId id = a.play(*clip, object().name(), {m_sentVolume, m_sentPitch, loop}, false);
  // The length is read after play(), which loads the clip if needed; before that it would be 0. An
  // id of 0 leaves the source not playing.
  m_main = {id, clip->length(), 1};
}

void AudioSource::PlayOneShot(AudioClip* sound, float volumeScale) {
  if (!sound || !playable("play a one-shot")) return;
  // Brings the sent values up to date first, because the new voice starts from them and later
  // changes are measured against them.
  sendChanges();
  // Only negative scales are cut off: a scale of 2 at volume 0.5 starts the voice at 1.
  const float scale = std::max(volumeScale, 0.0f);
  const VoiceId id = audio().play(*sound, object().name(), {m_sentVolume * scale, m_sentPitch, false}, true);
  if (id) m_oneShots.push_back({{id, sound->length(), scale}, 0.0f});
}

void AudioSource::Stop() {
  if (!m_main.voice && m_oneShots.empty()) return;
  Audio& a = audio();
  a.stop(m_main.voice);
  for (auto& [v, played] : m_oneShots) a.stop(v.voice);
  m_main = {};
  m_oneShots.clear();
  m_time = 0;
}

bool AudioSource::isPlaying() const { return m_main.voice != 0 || !m_oneShots.empty(); }

void AudioSource::sendChanges() {
  const float v = clampedVolume(), p = clampedPitch();
  if (v == m_sentVolume && p == m_sentPitch) return;
  Audio& a = audio();
  auto send = [&](const Voice& voice) {
    // The voice's own scale is applied again, so a one-shot at 0.5 goes to 0.4 when the source's
    // volume becomes 0.8.
    if (v != m_sentVolume) a.setVolume(voice.voice, v * voice.volumeScale);
    if (p != m_sentPitch) a.setPitch(voice.voice, p);
  };
  if (m_main.voice) send(m_main);
  for (auto& [voice, played] : m_oneShots) send(voice);
  m_sentVolume = v;
  m_sentPitch = p;
}

void AudioSource::update() {
  if (!isPlaying()) return;
  sendChanges();
  // Sounds that have played their length are over; the backend lets them finish on its own.
  const float advance = time().deltaTime() * m_sentPitch;
  if (m_main.voice) {
    m_time += advance;
    if (m_time >= m_main.length) {
      if (m_mainLoops) {
        // Keeps the overshoot: 2.1 s into a clip of 2 s becomes 0.1 s.
        m_time = std::fmod(m_time, m_main.length);
      } else {
        m_main = {};
        m_time = 0;
      }
    }
  }
  std::erase_if(m_oneShots, [&](auto& entry) {
    entry.second += advance;
    return entry.second >= entry.first.length;
  });
}

}  // namespace media
