#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// What kind of device the game believes it runs on.
enum class PlatformKind { LinuxPlayer, Android, IPhonePlayer, Editor };

struct WholeFileResult {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  std::string error;  // set when !ok
};

class Files {
 public:
  Files(std::filesystem::path streamingAssets, std::filesystem::path persistentData, PlatformKind platform)
      : m_streamingAssets(std::move(streamingAssets)), m_persistentData(std::move(persistentData)),
        m_platform(platform) {}

  // The shipped assets folder.
  std::string streamingAssetsPath() const { return m_streamingAssets.string(); }
  // Where progress and recordings are written; created on first use.
  std::string persistentDataPath() const;
  void setPersistentDataPath(std::filesystem::path p) { m_persistentData = std::move(p); }
  PlatformKind platform() const { return m_platform; }

  // Reads a whole file named by a "file://" address (or a plain path).
  WholeFileResult requestWholeFile(const std::string& address) const;

  // WRECKROOM_DATA_DIR, else $XDG_DATA_HOME/wreckroom, else ~/.local/share/wreckroom.
  static std::filesystem::path defaultPersistentDataPath();

 private:
  std::filesystem::path m_streamingAssets;
  std::filesystem::path m_persistentData;
  PlatformKind m_platform;
};

}  // namespace engine
