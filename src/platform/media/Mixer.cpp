/*
 * Holds the playing voices by id and adds them up into the output buffer on request. Every method
 * that touches the voices takes the same mutex, so a change made from another thread falls between
 * two mixes, not inside one.
 */
#include "platform/media/Mixer.h"

#include <algorithm>
#include <cmath>

namespace media {

void Mixer::start(VoiceId id, std::shared_ptr<const Pcm> samples, VoiceSettings settings) {
  // mix() reads samples without checking for an empty clip, so none may get in here.
  if (!samples || samples->samples.empty()) return;
  std::lock_guard lock(m_mutex);
  // Starting an id that is still playing replaces that voice from the beginning.
  m_voices[id] = Voice{std::move(samples), settings, 0};
}

void Mixer::stop(VoiceId id) {
  std::lock_guard lock(m_mutex);
  m_voices.erase(id);
}

void Mixer::setVolume(VoiceId id, float volume) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_voices.find(id); it != m_voices.end()) it->second.settings.volume = volume;
}

void Mixer::setPitch(VoiceId id, float pitch) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_voices.find(id); it != m_voices.end()) it->second.settings.pitch = pitch;
}

std::size_t Mixer::voiceCount() const {
  std::lock_guard lock(m_mutex);
  return m_voices.size();
}

double Mixer::stepOf(const Voice& v) const {
  // Clip samples per output sample: a clip at 22050 Hz on an output at 44100 Hz moves by 0.5 at
  // pitch 1, and by 1 at pitch 2.
  return static_cast<double>(v.settings.pitch) * v.samples->sampleRate / m_outputRate;
}

void Mixer::mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  std::lock_guard lock(m_mutex);
  for (auto it = m_voices.begin(); it != m_voices.end();) {
    Voice& v = it->second;
    const std::vector<float>& s = v.samples->samples;
    const double length = static_cast<double>(s.size());
    const double step = stepOf(v);
    bool ended = false;
    for (float& o : out) {
      // Linear interpolation between neighbours; a loop reads its start after its end.
      const auto i = static_cast<std::size_t>(v.position);
      const auto frac = static_cast<float>(v.position - static_cast<double>(i));
      // At the last sample a voice that does not loop has no neighbour and holds its value.
      const std::size_t next = i + 1 < s.size() ? i + 1 : (v.settings.loop ? 0 : i);
      o += v.settings.volume * (s[i] + (s[next] - s[i]) * frac);
      v.position += step;
      if (v.position >= length) {
        if (!v.settings.loop) {
          ended = true;
          break;
        }
        // The fraction is kept so that the loop stays in step: in a clip of 4 samples, 3.5 plus a
        // step of 0.75 is 4.25 and becomes 0.25. This also covers a step longer than the clip.
        v.position = std::fmod(v.position, length);
      }
    }
    it = ended ? m_voices.erase(it) : std::next(it);
  }
  // Clipped only after all voices are added, so 0.7 and 0.6 give 1, while 0.7, 0.6 and -0.5 still
  // give 0.8.
  for (float& o : out) o = std::clamp(o, -1.0f, 1.0f);
}

}  // namespace media
