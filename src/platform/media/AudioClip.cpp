/*
 * Locates a clip's WAV file and reads it at most once, keeping either the samples or the error
 * text for later calls.
 */
#include "platform/media/AudioClip.h"

#include "platform/engine/Error.h"

namespace media {

std::filesystem::path AudioClip::filePath(const std::filesystem::path& assetsDir) const {
  return assetsDir / (file.empty() ? "audio/" + assetName() + ".wav" : file);
}

const std::shared_ptr<const Pcm>& AudioClip::load(const std::filesystem::path& assetsDir) {
  if (m_samples) return m_samples;
  // The stored message also marks a failed load: once it is set, the file is skipped and the same
  // text is thrown again.
  if (m_loadError.empty()) {
    try {
      m_samples = std::make_shared<const Pcm>(loadWav(filePath(assetsDir)));
      return m_samples;
    } catch (const engine::EngineError& e) {
      m_loadError = e.what();
    }
  }
  throw engine::EngineError(m_loadError);
}

}  // namespace media
