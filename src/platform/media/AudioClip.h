#pragma once
// A sound as a shared asset by name: a WAV file under the assets folder, read on first use.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/SharedAsset.h"
#include "platform/media/Wav.h"

namespace media {

class AudioClip : public engine::SharedAsset {
 public:
  std::string file;  // path under the assets folder; empty: "audio/<asset name>.wav"

  // The samples once loaded, else null.
  const std::shared_ptr<const Pcm>& samples() const { return m_samples; }
  // Seconds; 0 until loaded (a sound source loads its clip when it is created with one, or when
  // it first plays it).
  float length() const { return m_samples ? m_samples->seconds() : 0.0f; }
  std::filesystem::path filePath(const std::filesystem::path& assetsDir) const;

  // Reads the file unless loaded. A file that could not be read is not tried again: every call
  // throws engine::EngineError with the first message.
  const std::shared_ptr<const Pcm>& load(const std::filesystem::path& assetsDir);

 private:
  std::shared_ptr<const Pcm> m_samples;
  std::string m_loadError;
};

}  // namespace media
