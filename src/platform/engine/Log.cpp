/*
 * Keeps each entry's text and kind at the same index of two vectors, which the queries scan.
 */
#include "platform/engine/Log.h"

#include <algorithm>

namespace engine {

void Log::add(LogKind kind, std::string text) {
  // The echo runs before anything is stored, so when it throws the entry is dropped and the two
  // vectors stay equally long.
  if (m_echo) m_echo(text);
  m_lines.push_back(std::move(text));
  m_kinds.push_back(kind);
}

void Log::failure(std::string_view where, const std::exception_ptr& error) {
  std::string what = "unknown exception";
  if (error) {
    try {
      // Rethrowing gives access to the message; a null pointer or a foreign exception type keeps
      // the default text.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  this->error(std::string(where) + ": " + what);
}

std::vector<std::string> Log::lines(LogKind kind) const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (m_kinds[i] == kind) out.push_back(m_lines[i]);
  return out;
}

std::size_t Log::count(LogKind kind) const {
  return static_cast<std::size_t>(std::count(m_kinds.begin(), m_kinds.end(), kind));
}

bool Log::contains(std::string_view text) const {
  return std::any_of(m_lines.begin(), m_lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::size_t Log::count(std::string_view line) const {
  return static_cast<std::size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

}  // namespace engine
