#include "platform/engine/Files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

std::string Files::persistentDataPath() const {
  std::error_code ec;
  std::filesystem::create_directories(m_persistentData, ec);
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = "cannot open " + path;
    return r;
  }
  r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    r.bytes.clear();
    r.error = "read error in " + path;
    return r;
  }
  r.ok = true;
  return r;
}

std::filesystem::path Files::defaultPersistentDataPath() {
  if (const char* d = std::getenv("WRECKROOM_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "wreckroom";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "wreckroom";
}

}  // namespace engine
