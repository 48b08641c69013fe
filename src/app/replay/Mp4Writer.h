#pragma once
// An H.264 video in an MP4 file, written frame by frame from the game view's pictures (RGBA,
// bottom row first). Everything that would differ between two runs of the same frames (the
// muxer's and encoder's version tags, timestamps of the wall clock) is left out, so equal frames
// give equal files.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace render {
class Texture2D;
}

namespace replay {

class VideoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VideoSettings {
  int width = 0, height = 0;  // even: the encoder halves the colour planes
  int framesPerSecond = 10;
  int threads = 2;
};

class Mp4Writer {
 public:
  // Creates `path` (its folder must exist). Throws VideoError naming the file when the size is
  // odd or empty, no H.264 encoder is available, or the file cannot be made.
  Mp4Writer(const std::filesystem::path& path, const VideoSettings& settings);
  // Finishes the file when finish() was not called; errors then are swallowed.
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // `picture` must be RGBA32 of the video's size. Throws VideoError otherwise or when encoding fails.
  void write(const render::Texture2D& picture);
  // Flushes the encoder and closes the file; throws VideoError when that fails.
  void finish();

  std::int64_t framesWritten() const { return m_frames; }

 private:
  struct Codec;
  std::unique_ptr<Codec> m_codec;
  std::filesystem::path m_path;
  std::int64_t m_frames = 0;
  bool m_finished = false;
};

}  // namespace replay
