#pragma once
// The diagnostic log. Entries are kept with their kind so that tests and commands can tell errors
// from diagnostic lines without matching text; the texts themselves are written exactly as given.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogKind { Error, Warning, Info };

class Log {
 public:
  // An info line; warning and error lines. Writing fails only when the echo throws, which passes on.
  void write(std::string line) { add(LogKind::Info, std::move(line)); }
  void warning(std::string line) { add(LogKind::Warning, std::move(line)); }
  void error(std::string line) { add(LogKind::Error, std::move(line)); }
  // An error "<where>: <what>" for an exception; "<where>: unknown exception" for one that is not
  // a std::exception.
  void failure(std::string_view where, const std::exception_ptr& error);

  // Every entry's text, in order, and the kind of each.
  const std::vector<std::string>& lines() const { return m_lines; }
  const std::vector<LogKind>& kinds() const { return m_kinds; }
  // The texts of the entries of one kind, in order.
  std::vector<std::string> lines(LogKind kind) const;
  std::size_t count(LogKind kind) const;
  bool contains(std::string_view text) const;      // some entry contains `text`
  std::size_t count(std::string_view line) const;  // entries whose text equals `line`
  void clear() {
    m_lines.clear();
    m_kinds.clear();
  }

  // Called for every entry's text as it is written (the app prints them).
  void setEcho(std::function<void(const std::string&)> echo) { m_echo = std::move(echo); }

 private:
  void add(LogKind kind, std::string text);
  std::vector<std::string> m_lines;
  std::vector<LogKind> m_kinds;
  std::function<void(const std::string&)> m_echo;
};

}  // namespace engine
