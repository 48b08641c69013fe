/*
 * Reads, replaces, copies, lists and removes files through POSIX calls and std::filesystem. New
 * content never goes straight into the target: it is written to a new file beside it, flushed, and
 * renamed over it, so the target holds either its old bytes or all the new ones. Local objects own
 * the descriptors and the new file, so an exception on the way closes and removes them. A failure
 * that is passed on to the caller is a FileError with the system's error code.
 */
#include "platform/engine/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace engine {

FileError::FileError(const std::string& what, std::error_code code) : std::runtime_error(what), m_code(code) {}

FileError::FileError(std::string_view action, const std::filesystem::path& path, std::error_code code)
    : FileError(std::string(action) + " '" + path.string() + "': " + code.message(), code) {}

namespace {

// Call this right after the failing call, since a later one may overwrite errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

[[noreturn]] void fail(std::string_view action, const std::filesystem::path& path) {
  throw FileError(action, path, lastError());
}

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  // Closes now, so that a failing close is seen.
  int close() {
    const int rc = ::close(m_fd);
    // Forgets the descriptor even when closing failed: its number may already belong to another
    // file, which the destructor would then close.
    m_fd = -1;
    return rc;
  }

 private:
  int m_fd;
};

// A regular file opened for reading. Non-blocking, so a pipe or device at the path is refused
// instead of waited on.
class SourceFile {
 public:
  explicit SourceFile(const std::filesystem::path& path)
      : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (m_fd.get() < 0) fail("cannot open", path);
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0) fail("cannot read", path);
    // Opening a folder for reading succeeds, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) throw FileError("cannot read", path, std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(info.st_mode)) {
      throw FileError("'" + path.string() + "' is not a regular file (a pipe, device or socket)",
                      std::make_error_code(std::errc::invalid_argument));
    }
    // The size at opening only; the file may still grow or shrink while it is read.
    m_size = static_cast<std::uintmax_t>(info.st_size);
  }

  std::uintmax_t size() const { return m_size; }

  // Calls `take(chunk)` for each piece of the file, in order, to its end.
  template <class Take>
  void readAll(Take&& take) {
    char chunk[8192];
    for (;;) {
      const ssize_t n = ::read(m_fd.get(), chunk, sizeof chunk);
      // A signal interrupted the call before it read anything, so it is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot read", m_path);
      if (n == 0) return;
      take(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
  }

 private:
  std::filesystem::path m_path;
  Descriptor m_fd;
  std::uintmax_t m_size = 0;
};

// The new file beside the one it is to replace; removed again unless it replaced it.
class NewFile {
 public:
  // The members are initialised in the order they are declared: mkostemp needs the finished
  // pattern in m_path, and writes the name it chose back into it.
  explicit NewFile(const std::filesystem::path& target)
      : m_target(target), m_path(patternBeside(target)), m_fd(::mkostemp(m_path.data(), O_CLOEXEC)) {
    if (m_fd.get() < 0) fail("cannot create a new file beside", target);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    // Reached without a replacement when writing, flushing or renaming threw. If the constructor
    // itself throws, this does not run, and there is no file to remove.
    if (!m_replaced) ::unlink(m_path.c_str());
  }

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(m_fd.get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot write", m_path);
      // write may take fewer bytes than offered: if it takes 4096 of 8192, the loop goes round
      // again with the other 4096.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Flushes the new file, renames it over the target and flushes the folder, without which the
  // rename itself may not reach the disk.
  void replaceTarget() {
    // Flushed before the rename, or a crash could leave the target's name on a file whose bytes
    // never reached the disk.
    if (::fsync(m_fd.get()) != 0) fail("cannot flush", m_path);
    if (m_fd.close() != 0) fail("cannot close", m_path);
    if (::rename(m_path.c_str(), m_target.c_str()) != 0) fail("cannot replace", m_target);
    // From here on the new content is in place, so a failure below still throws but undoes
    // nothing; the messages say so.
    m_replaced = true;
    std::filesystem::path folder = m_target.parent_path();
    // A bare name such as "save.dat" has an empty parent path, which open would refuse.
    if (folder.empty()) folder = ".";
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) fail("file replaced, but cannot open its folder to flush it", folder);
    if (::fsync(dir.get()) != 0) fail("file replaced, but cannot flush its folder", folder);
  }

 private:
  static std::string patternBeside(const std::filesystem::path& target) {
    if (!target.has_filename()) {
      throw FileError("cannot write '" + target.string() + "': it names no file",
                      std::make_error_code(std::errc::invalid_argument));
    }
    // "a/save.dat" gives "a/save.dat.XXXXXX", whose X's mkostemp replaces. Staying in the same
    // folder keeps the rename within one file system, where it is atomic.
    return target.string() + ".XXXXXX";
  }

  std::filesystem::path m_target;
  std::string m_path;
  Descriptor m_fd;
  bool m_replaced = false;
};

[[noreturn]] void tooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
  throw FileError("cannot read '" + path.string() + "': it is longer than the " + std::to_string(maxBytes) +
                      " bytes this file may hold",
                  std::make_error_code(std::errc::file_too_large));
}

}  // namespace

bool DiskFileSystem::isFile(const std::filesystem::path& path) {
  std::error_code ec;
  // An error, such as a missing path, counts as false instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

std::string DiskFileSystem::readFile(const std::filesystem::path& path, std::size_t maxBytes) {
  SourceFile source(path);
  // Checked before reserving, so an oversized file costs no memory.
  if (source.size() > maxBytes) tooLarge(path, maxBytes);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(source.size()));
  source.readAll([&](std::string_view chunk) {
    // The subtraction cannot wrap, as bytes never grows past maxBytes. With a limit of 10000, a
    // first chunk of 8192 leaves 1808, and a second of 1809 throws.
    if (chunk.size() > maxBytes - bytes.size()) tooLarge(path, maxBytes);  // it grew while being read
    bytes.append(chunk);
  });
  return bytes;
}

void DiskFileSystem::replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  NewFile file(path);
  file.write(bytes);
  file.replaceTarget();
}

void DiskFileSystem::copyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Opened before the new file is made, so an unreadable source creates nothing beside the target.
  SourceFile source(from);
  NewFile file(to);
  source.readAll([&](std::string_view chunk) { file.write(chunk); });
  file.replaceTarget();
}

void DiskFileSystem::createFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Only the error code counts: create_directories also returns false when the folder already
  // exists.
  if (ec) throw FileError("cannot create the folder", folder, ec);
}

void DiskFileSystem::removeFile(const std::filesystem::path& path) {
  // A file that is already gone counts as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail("cannot remove", path);
}

std::vector<std::string> DiskFileSystem::fileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  // A missing folder gives an empty list; other errors skip the loop and throw below.
  if (ec == std::errc::no_such_file_or_directory) return names;
  for (const std::filesystem::directory_iterator end; !ec && entries != end; entries.increment(ec)) {
    // Kept apart from ec, so an entry whose type cannot be read is left out without ending the
    // listing.
    std::error_code typeError;
    if (entries->is_regular_file(typeError)) names.push_back(entries->path().filename().string());
  }
  if (ec) throw FileError("cannot read the folder", folder, ec);
  // Directory order is unspecified; sorting gives callers a repeatable one.
  std::sort(names.begin(), names.end());
  return names;
}

FileSystem& diskFileSystem() {
  // Built on the first call, then shared by all callers.
  static DiskFileSystem disk;
  return disk;
}

}  // namespace engine
