#include "platform/engine/Log.h"

#include <algorithm>
#include <exception>

namespace engine {

void Log::write(std::string line) {
  if (m_echo) m_echo(line);
  m_lines.push_back(std::move(line));
}

void Log::exception(std::string_view where, const std::exception& e) {
  write(std::string(where) + ": " + e.what());
}

bool Log::contains(std::string_view text) const {
  return std::any_of(m_lines.begin(), m_lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::size_t Log::count(std::string_view line) const {
  return static_cast<std::size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

}  // namespace engine
