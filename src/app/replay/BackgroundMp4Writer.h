#pragma once
// An Mp4Writer fed from a thread of its own: the game goes on while the last picture is encoded.
// Pictures are copied and encoded in the order given, so the file is the one Mp4Writer would
// write. At most two pictures wait; a third write waits for the encoder.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "app/replay/Mp4Writer.h"

namespace replay {

class BackgroundMp4Writer {
 public:
  // Opens the file as Mp4Writer does, on the calling thread (its errors are thrown here).
  BackgroundMp4Writer(const std::filesystem::path& path, const VideoSettings& settings);
  // Finishes the file when finish() was not called; errors then are swallowed.
  ~BackgroundMp4Writer();
  BackgroundMp4Writer(const BackgroundMp4Writer&) = delete;
  BackgroundMp4Writer& operator=(const BackgroundMp4Writer&) = delete;

  // Queues a copy of `picture`. An encoding error of an earlier picture is thrown here (as
  // VideoError) or by finish().
  void write(const render::Texture2D& picture);
  // Encodes what waits, flushes and closes the file; throws the first error met.
  void finish();

  // Pictures given so far.
  std::int64_t framesWritten() const { return m_given; }

 private:
  void encodeWaiting();
  void rethrowError();

  Mp4Writer m_writer;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::unique_ptr<render::Texture2D>> m_waiting;
  std::unique_ptr<render::Texture2D> m_spare;  // a done picture's buffer, reused
  std::exception_ptr m_error;
  bool m_closing = false;
  bool m_finished = false;
  std::int64_t m_given = 0;
  std::thread m_encoder;  // last: starts when everything it uses is made
};

}  // namespace replay
