/*
 * Finds the folder for saved data and turns an address into a file read through the current
 * FileSystem, handing a FileError back as text in the result.
 */
#include "platform/engine/Files.h"

#include <cstdlib>

namespace engine {

std::string Files::persistentDataPath() const {
  m_fileSystem->createFolders(m_persistentData);
  return m_persistentData.string();
}

WholeFileResult Files::requestWholeFile(const std::string& address) const {
  WholeFileResult r;
  std::string path = address;
  constexpr std::string_view scheme = "file://";
  if (path.rfind(scheme, 0) == 0) path.erase(0, scheme.size());
  else if (path.find("://") != std::string::npos) {
    r.error = "unsupported address: " + address;
    return r;
  }
  try {
    const std::string bytes = m_fileSystem->readFile(path, kWholeFileLimit);
    r.bytes.assign(bytes.begin(), bytes.end());
    r.ok = true;
  } catch (const FileError& e) {
    r.error = e.what();
  }
  return r;
}

std::filesystem::path Files::defaultPersistentDataPath() {
  // A variable that is set but empty counts as unset.
  if (const char* d = std::getenv("WRECKROOM_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "wreckroom";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "wreckroom";
}

}  // namespace engine
