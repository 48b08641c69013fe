#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The diagnostic log. Lines are kept so tests (and the headless run) can read them back.
class Log {
 public:
  void write(std::string line);
  // Formats the current exception as "<where>: <what>".
  void exception(std::string_view where, const std::exception& e);

  const std::vector<std::string>& lines() const { return m_lines; }
  bool contains(std::string_view text) const;  // some line contains `text`
  std::size_t count(std::string_view line) const;  // lines equal to `line`
  void clear() { m_lines.clear(); }

  // Called for every line as it is written (the app prints them).
  void setEcho(std::function<void(const std::string&)> echo) { m_echo = std::move(echo); }

 private:
  std::vector<std::string> m_lines;
  std::function<void(const std::string&)> m_echo;
};

}  // namespace engine
