/*
 * Runs the playback clocks of the video player and of the animation component that plays clips by
 * name, both in game time.
 */
#include "platform/media/Media.h"

namespace media {

void VideoPlayer::setClip(VideoClip* c) {
  // Stops first, so the new clip waits at 0 until Play() is called.
  Stop();
  clip = c;
}

void VideoPlayer::Play() {
  if (clip) m_playing = true;
}

void VideoPlayer::Stop() {
  m_playing = false;
  m_time = 0;
}

void VideoPlayer::update() {
  if (!m_playing || !clip) return;
  m_time += time().deltaTime();
  // A length of 0 or less has no end here: the clock just goes on counting.
  if (clip->length <= 0 || m_time < clip->length) return;
  // Looping keeps the overshoot, so 5.2 s in a clip of 5 s goes on at 0.2 s.
  if (isLooping)
    m_time -= clip->length;
  else
    Stop();
}

bool Animation::Play(const std::string& clipName) {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == clipName) {
      m_current = static_cast<int>(i);
      m_time = 0;
      return true;
    }
  // An unknown name leaves the current clip playing.
  return false;
}

void Animation::Stop() {
  m_current = -1;
  m_time = 0;
}

std::string Animation::playingClip() const {
  return m_current >= 0 && m_current < static_cast<int>(clips.size()) ? clips[static_cast<std::size_t>(m_current)].name
                                                                      : std::string();
}

void Animation::update() {
  if (m_current < 0) return;
  m_time += time().deltaTime();
  // The index is checked first, because the list may have become shorter since Play() and the
  // length is read through it.
  if (m_current >= static_cast<int>(clips.size()) || m_time >= clips[static_cast<std::size_t>(m_current)].length)
    Stop();
}

}  // namespace media
