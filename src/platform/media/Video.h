#pragma once
// Video players. A video is a sequence of PNG frames in a folder under the assets, shown at a
// frame rate; a clip without frames is only its length, and plays as a clock over it. Playback
// runs in game time; the current frame's image is decoded when it is asked for.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SharedAsset.h"
#include "platform/render/Texture.h"

namespace media {

class VideoClip : public engine::SharedAsset {
 public:
  float length = 0;      // seconds, for a clip without frames; 0: plays until stopped
  float frameRate = 30;  // frames per second
  std::string frames;    // folder under the assets folder; empty: no frames

  // The frame files, in the order of their names; listed on first use. A folder that cannot be
  // read throws engine::EngineError naming it, once: from then on the clip has no frames.
  const std::vector<std::filesystem::path>& framePaths(const std::filesystem::path& assetsDir);
  // With frames: their count over the frame rate; else `length`.
  float duration(const std::filesystem::path& assetsDir);

 private:
  std::optional<std::vector<std::filesystem::path>> m_framePaths;
};

class VideoPlayer : public engine::Component {
 public:
  VideoClip* clip = nullptr;  // scene data; setClip when playing
  bool isLooping = false;

  // A new clip stops the old one and starts from its beginning.
  void setClip(VideoClip* c);
  // Resumes where it was paused; nothing without a clip.
  void Play();
  void Pause() { m_playing = false; }
  // Back to the start.
  void Stop();
  bool isPlaying() const { return m_playing; }
  float playbackTime() const { return m_time; }
  // The clip's length in seconds (0 without a clip).
  float length() const;

  // Number of the frame at the playback time; 0 without frames.
  int frame() const;
  int frameCount() const;
  // The image of the current frame, decoded now unless it is the one decoded last; null for a
  // clip without frames. A frame that cannot be read throws engine::EngineError naming the file.
  const render::Texture2D* currentImage();

 protected:
  void update() override;
  void onDisable() override { Stop(); }

 private:
  // The frame list, or empty; a folder that cannot be read is logged once and plays frameless.
  const std::vector<std::filesystem::path>& framesOf(VideoClip& c) const;

  bool m_playing = false;
  float m_time = 0;
  std::unique_ptr<render::Texture2D> m_image;
  std::filesystem::path m_imagePath;
};

}  // namespace media
