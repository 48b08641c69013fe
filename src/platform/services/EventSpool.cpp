/*
 * Keeps lines of text in numbered files, used as a queue: append adds at the end of the
 * highest-numbered file, oldest reads from the front of the lowest, and remove drops what was
 * read. The folder itself is the only record of the queue, so each operation lists and parses the
 * file names anew. A caller takes a batch with oldest, delivers it, then passes the same batch to
 * remove; until then the lines stay on disk and oldest returns them again.
 */
#include "platform/services/EventSpool.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace services {

namespace {

constexpr std::string_view kPrefix = "events-";
constexpr std::string_view kSuffix = ".jsonl";

// The number in "events-<digits>.jsonl"; none for any other name.
std::optional<unsigned long long> numberOf(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
    return std::nullopt;
  const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Eighteen digits always fit an unsigned long long, so stoull below cannot go out of range.
  if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoull(std::string(digits));
}

std::string nameOf(unsigned long long number) {
  char digits[24];
  // Eight digits is a minimum width: 42 becomes 00000042, and larger numbers simply grow longer.
  std::snprintf(digits, sizeof digits, "%08llu", number);
  return std::string(kPrefix) + digits + std::string(kSuffix);
}

}  // namespace

EventSpool::EventSpool(engine::FileSystem& fileSystem, std::filesystem::path folder, std::size_t maxFileBytes)
    : m_fileSystem(fileSystem), m_folder(std::move(folder)), m_maxFileBytes(maxFileBytes) {}

std::vector<std::string> EventSpool::fileNames() {
  std::vector<std::pair<unsigned long long, std::string>> numbered;
  for (std::string& name : m_fileSystem.fileNames(m_folder))
    if (const auto number = numberOf(name)) numbered.emplace_back(*number, std::move(name));
  // Ordering goes by number, not by text: as text, 100000000 would come before 99999999.
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> names;
  for (auto& [number, name] : numbered) names.push_back(std::move(name));
  return names;
}

std::vector<std::string> EventSpool::linesOf(const std::string& fileName) {
  // append puts a line into an empty file whatever the size limit says, so a file can be larger
  // than m_maxFileBytes; the read limit leaves room for one long line.
  const std::string content = m_fileSystem.readFile(m_folder / fileName, m_maxFileBytes + kMaxLineBytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    if (end > start) lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void EventSpool::write(unsigned long long number, const std::string& content) {
  m_fileSystem.replaceFile(m_folder / nameOf(number), content);
}

// Loads the newest file, adds lines in memory and writes a file out when it is full or the lines
// run out. A line counts as kept only after the write holding it has returned.
void EventSpool::append(std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::size_t kept = 0;  // lines at the front of `lines` that are on disk
  try {
    m_fileSystem.createFolders(m_folder);
    const std::vector<std::string> names = fileNames();
    unsigned long long number = names.empty() ? 1 : *numberOf(names.back());
    std::string content =
        names.empty() ? std::string() : m_fileSystem.readFile(m_folder / names.back(), m_maxFileBytes + kMaxLineBytes);
    // Without this, a last line lacking its break would run together with the first new one.
    if (!content.empty() && content.back() != '\n') content += '\n';
    std::size_t added = 0;  // lines in `content` that are not on disk yet
    for (const std::string& line : lines) {
      // The 1 is for the line break. With a limit of 100, 90 bytes of content and a line of 15
      // make 106, so a new file is started.
      if (!content.empty() && content.size() + line.size() + 1 > m_maxFileBytes) {
        // With nothing added, the file on disk already holds this content and needs no rewrite.
        if (added > 0) write(number, content);
        kept += std::exchange(added, 0);
        ++number;
        content.clear();
      }
      content += line;
      content += '\n';
      ++added;
    }
    write(number, content);
    kept += added;
  } catch (...) {
    // Lines already on disk are dropped before the error goes on, so a retry with the same vector
    // does not store them twice.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept));
    throw;
  }
  lines.clear();
}

std::optional<EventSpool::Batch> EventSpool::oldest(std::size_t maxLines) {
  for (const std::string& name : fileNames()) {
    std::vector<std::string> lines = linesOf(name);
    if (lines.empty()) {  // nothing left to send in it
      m_fileSystem.removeFile(m_folder / name);
      continue;
    }
    if (lines.size() > maxLines) lines.resize(maxLines);
    return Batch{name, std::move(lines)};
  }
  return std::nullopt;
}

void EventSpool::remove(const Batch& batch) {
  const std::vector<std::string> lines = linesOf(batch.fileName);
  // Lines are matched by count from the front, not by text. That holds because append only adds at
  // the end, and it means a batch must be removed just once: with 5 lines and a batch of 3, the
  // last 2 stay.
  const std::size_t sent = std::min(batch.lines.size(), lines.size());
  if (sent == lines.size()) {
    m_fileSystem.removeFile(m_folder / batch.fileName);
    return;
  }
  std::string rest;
  for (std::size_t i = sent; i < lines.size(); ++i) rest += lines[i] + '\n';
  m_fileSystem.replaceFile(m_folder / batch.fileName, rest);
}

}  // namespace services
