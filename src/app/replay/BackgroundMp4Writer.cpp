/*
 * Moves video encoding off the game's thread. write() copies a picture into a short queue, and
 * encodeWaiting(), on the writer's own thread, passes it to the Mp4Writer with the lock released.
 * One lock and one condition variable serve both sides for the queue, the spare buffer, the first
 * error and the closing flag. finish() joins the thread before it closes the Mp4Writer, so the two
 * never use it at once.
 */
#include "app/replay/BackgroundMp4Writer.h"

#include <algorithm>
#include <exception>

#include "platform/render/Texture.h"

namespace replay {

namespace {
constexpr std::size_t kMostWaiting = 2;
}

BackgroundMp4Writer::BackgroundMp4Writer(const std::filesystem::path& path, const VideoSettings& settings)
    : m_writer(path, settings), m_encoder([this] { encodeWaiting(); }) {}

BackgroundMp4Writer::~BackgroundMp4Writer() {
  try {
    finish();
  } catch (const std::exception&) {
    // An unfinished file is all that is left; the caller that cared called finish().
  }
}

void BackgroundMp4Writer::write(const render::Texture2D& picture) {
  std::unique_lock lock(m_lock);
  rethrowError();
  if (m_finished) throw VideoError("the video is already finished");
  m_changed.wait(lock, [&] { return m_waiting.size() < kMostWaiting || m_error; });
  rethrowError();
  std::unique_ptr<render::Texture2D> copy = std::move(m_spare);
  if (!copy || copy->width() != picture.width() || copy->height() != picture.height() ||
      copy->format() != picture.format())
    copy = std::make_unique<render::Texture2D>(picture.width(), picture.height(), picture.format());
  std::ranges::copy(picture.rawTextureData(), copy->rawTextureData().begin());
  m_waiting.push_back(std::move(copy));
  ++m_given;
  m_changed.notify_all();
}

void BackgroundMp4Writer::finish() {
  {
    std::lock_guard lock(m_lock);
    if (m_finished) return;
    m_finished = true;
    m_closing = true;
  }
  m_changed.notify_all();
  // Joined without the lock, which the encoder needs to empty the queue and leave.
  m_encoder.join();
  std::lock_guard lock(m_lock);
  rethrowError();
  m_writer.finish();
}

void BackgroundMp4Writer::encodeWaiting() {
  std::unique_lock lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [&] { return !m_waiting.empty() || m_closing; });
    if (m_waiting.empty()) return;
    // Only the pointer leaves the queue. Its empty slot stays until the picture is encoded, so the
    // limit of two counts the picture in work as well.
    std::unique_ptr<render::Texture2D> picture = std::move(m_waiting.front());
    lock.unlock();
    std::exception_ptr error;
    try {
      m_writer.write(*picture);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    m_waiting.pop_front();
    m_spare = std::move(picture);
    if (error && !m_error) m_error = error;
    m_changed.notify_all();
    // The thread ends at the first error; later calls of write() find m_error and rethrow it.
    if (m_error) {
      m_waiting.clear();
      return;
    }
  }
}

void BackgroundMp4Writer::rethrowError() {
  if (m_error) std::rethrow_exception(m_error);
}

}  // namespace replay
