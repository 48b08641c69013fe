/*
 * Selects one clip by its index in the list and drives it through a single ClipPlayback on each
 * update, with -1 meaning stopped.
 */
#include "platform/media/Animation.h"

#include "platform/engine/Time.h"

namespace media {

bool Animation::Play(const std::string& clipName) {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == clipName) {
      m_current = static_cast<int>(i);
      m_playback.start();
      return true;
    }
  return false;
}

void Animation::Stop() { m_current = -1; }

std::string Animation::playingClip() const {
  return isPlaying() && m_current < static_cast<int>(clips.size()) ? clips[static_cast<std::size_t>(m_current)].name
                                                                   : std::string();
}

void Animation::update() {
  if (m_current < 0) return;
  if (m_current >= static_cast<int>(clips.size())) {  // the list was changed under it
    Stop();
    return;
  }
  // An event fired inside advance may call Play or Stop, so the index is kept to stop only the
  // clip that ended.
  const int playing = m_current;
  if (m_playback.advance(clips[static_cast<std::size_t>(playing)], time().deltaTime(), *this) && m_current == playing)
    Stop();
}

}  // namespace media
