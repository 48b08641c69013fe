/*
 * Keeps the image's authored sprite and colour from creation, then in every late update either
 * shows the player's current frame file or puts those two values back.
 */
#include "ui/VideoScreen.h"

namespace wreckroom {

void VideoScreen::awake() {
  m_image = object().getComponent<ui::Image>();
  if (m_image) {
    m_plainSprite = m_image->sprite;
    m_plainColour = m_image->color;
  } else {
    warning("no image to show the video on");
  }
  if (!videoPlayer) warning("no video player");
}

void VideoScreen::lateUpdate() {
  if (!m_image || !videoPlayer) return;
  if (!videoPlayer->clip || videoPlayer->frameCount() == 0) {
    m_image->sprite = m_plainSprite;
    m_image->color = m_plainColour;
    return;
  }
  media::VideoClip& clip = *videoPlayer->clip;
  const auto& frames = clip.framePaths(runtime().assetsDir());
  const auto frame = static_cast<std::size_t>(videoPlayer->frame());
  // A frame number at or past the end of the list leaves the image as it was last set.
  if (frame >= frames.size()) return;
  m_image->sprite = clip.frames + "/" + frames[frame].filename().string();
  m_image->color = {1, 1, 1, 1};
}

}  // namespace wreckroom
