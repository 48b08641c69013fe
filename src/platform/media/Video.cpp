/*
 * Lists a clip's PNG frames, keeps a playback clock in game time and turns that clock into a frame
 * number and an image. The clip caches its file list, and the player goes through `framesOf`,
 * which turns an unreadable folder into a log line and an empty list.
 */
#include "platform/media/Video.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Error.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Png.h"

namespace media {

// ---- clip ----

const std::vector<std::filesystem::path>& VideoClip::framePaths(const std::filesystem::path& assetsDir) {
  if (m_framePaths) return *m_framePaths;
  std::vector<std::filesystem::path> paths;
  if (!frames.empty()) {
    const std::filesystem::path folder = assetsDir / frames;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".png") paths.push_back(it->path());
    if (ec) {
      // Stores an empty list before throwing, so the next call returns it and does not throw
      // again.
      m_framePaths.emplace();
      throw engine::EngineError("video clip '" + assetName() + "': " + folder.string() + ": " + ec.message());
    }
    // Names sort as text: frame10.png comes before frame2.png unless the numbers have leading
    // zeros.
    std::sort(paths.begin(), paths.end());
  }
  return *(m_framePaths = std::move(paths));
}

float VideoClip::duration(const std::filesystem::path& assetsDir) {
  const auto& paths = framePaths(assetsDir);
  // 90 frames at 30 per second last 3 seconds.
  return paths.empty() || frameRate <= 0 ? length : static_cast<float>(paths.size()) / frameRate;
}

// ---- player ----

const std::vector<std::filesystem::path>& VideoPlayer::framesOf(VideoClip& c) const {
  try {
    return c.framePaths(runtime().assetsDir());
  } catch (const engine::EngineError& e) {
    log().write(std::string(e.what()) + "; it plays without frames");
    return c.framePaths(runtime().assetsDir());  // empty from now on
  }
}

void VideoPlayer::setClip(VideoClip* c) {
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

float VideoPlayer::length() const {
  if (!clip) return 0;
  // Called for its effect: a folder error is logged and cached here, before `duration` would throw
  // it.
  framesOf(*clip);
  return clip->duration(runtime().assetsDir());
}

int VideoPlayer::frameCount() const { return clip ? static_cast<int>(framesOf(*clip).size()) : 0; }

int VideoPlayer::frame() const {
  const int count = frameCount();
  if (count == 0 || clip->frameRate <= 0) return 0;
  // At 0.5 seconds and 30 frames per second this is frame 15; the clamp keeps the index inside the
  // list.
  return std::clamp(static_cast<int>(std::floor(m_time * clip->frameRate)), 0, count - 1);
}

const render::Texture2D* VideoPlayer::currentImage() {
  if (frameCount() == 0) return nullptr;
  const std::filesystem::path& path = framesOf(*clip)[static_cast<std::size_t>(frame())];
  if (!m_image || path != m_imagePath) {
    // Dropped first, so a failed load leaves no old image and the next call tries again.
    m_image.reset();
    m_image = render::loadPng(path);
    m_imagePath = path;
  }
  return m_image.get();
}

void VideoPlayer::update() {
  if (!m_playing || !clip) return;
  m_time += time().deltaTime();
  const float len = length();
  if (len <= 0 || m_time < len) return;
  if (isLooping)
    m_time = std::fmod(m_time, len);
  else
    Stop();
}

}  // namespace media
