#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/FileSystem.h"

namespace engine {

// What kind of device the game believes it runs on.
enum class PlatformKind { LinuxPlayer, Android, IPhonePlayer, Editor };

struct WholeFileResult {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  std::string error;  // set when !ok
};

// The game's folders and its whole-file request. Every file access goes through one FileSystem,
// the real disk unless a test puts another in its place.
class Files {
 public:
  // Larger than any model, picture or data file the game reads: a file past it is refused before
  // it fills the memory.
  static constexpr std::size_t kWholeFileLimit = std::size_t{512} << 20;

  Files(std::filesystem::path streamingAssets, std::filesystem::path persistentData, PlatformKind platform)
      : m_streamingAssets(std::move(streamingAssets)),
        m_persistentData(std::move(persistentData)),
        m_platform(platform) {}

  // The shipped assets folder.
  std::string streamingAssetsPath() const { return m_streamingAssets.string(); }
  // Where progress and recordings are written; created on first use. Throws FileError, with the
  // system's reason, when it cannot be created.
  std::string persistentDataPath() const;
  // The same folder, not created: for work that creates it when and where it runs.
  const std::filesystem::path& persistentDataFolder() const { return m_persistentData; }
  void setPersistentDataPath(std::filesystem::path p) { m_persistentData = std::move(p); }
  PlatformKind platform() const { return m_platform; }

  // Reads a whole file named by a "file://" address (or a plain path); never throws. A failure
  // leaves the bytes empty and says what went wrong with which file.
  WholeFileResult requestWholeFile(const std::string& address) const;

  FileSystem& fileSystem() const { return *m_fileSystem; }
  // `fileSystem` must outlive this object's use of it.
  void useFileSystem(FileSystem& fileSystem) { m_fileSystem = &fileSystem; }

  // WRECKROOM_DATA_DIR, else $XDG_DATA_HOME/wreckroom, else ~/.local/share/wreckroom.
  static std::filesystem::path defaultPersistentDataPath();

 private:
  std::filesystem::path m_streamingAssets;
  std::filesystem::path m_persistentData;
  PlatformKind m_platform;
  FileSystem* m_fileSystem = &diskFileSystem();
};

}  // namespace engine
