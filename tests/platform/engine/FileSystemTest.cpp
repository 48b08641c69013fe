/*
 * Runs DiskFileSystem against the real disk. Each test gets an empty folder of its own, calls the
 * file system there and then looks at the result mostly through plain standard library calls, so
 * the outcome is not judged by the code that produced it. Failures come from real conditions, such
 * as a file size limit, a pipe or a folder where a file should be, and are caught as FileError to
 * check code and message. The size limit and the signal handling belong to the whole process, so a
 * test must restore them or change them in a child process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/engine/FileSystem.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// No file of this process may grow past `bytes` until the limit is restored: a write beyond it
// fails part-way, as on a full disk, or kills the process with SIGXFSZ unless that signal is
// ignored.
rlimit limitFileSizes(rlim_t bytes) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered. The hard limit keeps its old value, because an ordinary
  // process may not raise it again and restoring would then fail.
  const rlimit limit{bytes, old.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  return old;
}

// The process is killed by the system when a file grows past `bytes`, leaving no core file.
void dieAtFileSize(rlim_t bytes) {
  // Meant for a child process that is about to die: neither this limit nor the file size limit is
  // put back.
  const rlimit noCoreFile{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCoreFile);
  limitFileSizes(bytes);
}

// Gives each test an empty folder and the helpers to look into it. The folder is removed before
// and after, so a test sees just the files it made itself.
class DiskFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's folders.
    folder = fs::path(::testing::TempDir()) / ("wreckroom-files-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of the same name behind.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string contentOf(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy every byte, white space and zero bytes included. A file that
    // cannot be opened gives an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator has no fixed order, so the names are sorted before tests compare them.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The FileError of `operation`; fails the test when there is none.
  template <class F>
  std::optional<FileError> errorOf(F&& operation) {
    try {
      operation();
    } catch (const FileError& e) {
      return e;
    }
    // This failure does not stop the test, so callers assert the returned optional before they
    // look into it. Exceptions of other types pass through.
    ADD_FAILURE() << "no FileError";
    return std::nullopt;
  }

  DiskFileSystem disk;
  fs::path folder;
  fs::path file() const { return folder / "saveFile.dat"; }
};

TEST_F(DiskFiles, ReplaceWritesTheWholeFileAndLeavesNothingBeside) {
  disk.replaceFile(file(), "first, longer content");
  // The length is given because the text ends in a zero byte: six letters and the zero make 7,
  // while a plain literal would be cut at the zero.
  disk.replaceFile(file(), std::string("second\0", 7));
  EXPECT_EQ(contentOf(file()), std::string("second\0", 7));
  // The file is exactly 7 bytes long, so this also shows that a file as long as the limit is
  // accepted.
  EXPECT_EQ(disk.readFile(file(), 7), std::string("second\0", 7));
  EXPECT_TRUE(disk.isFile(file()));
  EXPECT_EQ(entries(), std::vector<std::string>{"saveFile.dat"});
  // Exactly read and write for the owner, with nothing for group or others.
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DiskFiles, AWriteThatFailsPartWayKeepsTheOldFile) {
  disk.replaceFile(file(), "old progress");
  ::signal(SIGXFSZ, SIG_IGN);
  // With the signal ignored, a write past 8 bytes returns an error instead of killing the process.
  // Both settings are restored before the first assertion, since a failed ASSERT leaves the
  // function at once.
  const rlimit unlimited = limitFileSizes(8);
  const std::optional<FileError> error = errorOf([&] { disk.replaceFile(file(), std::string(100, 'n')); });
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  ::signal(SIGXFSZ, SIG_DFL);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), std::errc::file_too_large);
  // The dot after the file name shows that the failed write went to a new file named after the
  // target, not to the target itself.
  EXPECT_NE(std::string(error->what()).find("cannot write '" + file().string() + "."), std::string::npos)
      << error->what();
  EXPECT_EQ(contentOf(file()), "old progress");
  EXPECT_EQ(entries(), std::vector<std::string>{"saveFile.dat"});  // the new file is removed again
}

TEST_F(DiskFiles, ACrashPartWayKeepsTheOldFile) {
  disk.replaceFile(file(), "old progress");
  // The statement runs in a child process, so the lowered limits end with it and the parent can go
  // on writing.
  EXPECT_EXIT(
      {
        dieAtFileSize(8);
        disk.replaceFile(file(), std::string(100, 'n'));
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(contentOf(file()), "old progress");
  // The crashed write's file stays beside it; the next replace goes through regardless.
  ASSERT_EQ(entries().size(), 2u);
  // The leftover's name extends the target's, so it sorts second. It holds the 8 bytes that fitted
  // under the limit.
  EXPECT_EQ(contentOf(folder / entries()[1]), std::string(8, 'n'));
  disk.replaceFile(file(), "new progress");
  EXPECT_EQ(contentOf(file()), "new progress");
}

TEST_F(DiskFiles, ReplaceFailuresNameTheFileAndLeaveNothingBehind) {
  fs::create_directory(folder / "a folder");
  struct Case {
    fs::path path;
    std::string message;
  };
  // The first case fails while making the new file, the second when that file is to take the
  // folder's place, and the last two before there is any name to write to.
  const Case cases[] = {
      {folder / "no such folder" / "f.dat", "cannot create a new file beside '" +
                                                (folder / "no such folder" / "f.dat").string() +
                                                "': No such file or directory"},
      {folder / "a folder", "cannot replace '" + (folder / "a folder").string() + "': Is a directory"},
      {folder / "", "it names no file"},
      {"", "it names no file"},
  };
  for (const Case& c : cases) {
    const std::optional<FileError> error = errorOf([&] { disk.replaceFile(c.path, "bytes"); });
    ASSERT_TRUE(error) << c.path;
    EXPECT_NE(std::string(error->what()).find(c.message), std::string::npos) << error->what();
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"a folder"});
}

TEST_F(DiskFiles, ReadRefusesWhatIsNoFileAndWhatIsTooLong) {
  disk.replaceFile(file(), "twelve bytes");
  EXPECT_EQ(disk.readFile(file(), 12), "twelve bytes");
  // Opening a pipe for reading normally blocks until a writer comes, and none ever does here: a
  // read that did not refuse it would hang the test.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::size_t maxBytes;
    bool isFile;
    std::errc code;
    std::string message;
  };
  // The last row sets the limit one byte below the 12 the file has, the counterpart of the
  // accepted read above.
  const Case cases[] = {
      {folder / "missing.dat", 100, false, std::errc::no_such_file_or_directory,
       "cannot open '" + (folder / "missing.dat").string() + "': No such file or directory"},
      {folder, 100, false, std::errc::is_a_directory, "cannot read '" + folder.string() + "': Is a directory"},
      {folder / "pipe", 100, false, std::errc::invalid_argument, "is not a regular file"},  // not waited on
      {file(), 11, true, std::errc::file_too_large, "longer than the 11 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk.isFile(c.path), c.isFile) << c.path;
    const std::optional<FileError> error = errorOf([&] { disk.readFile(c.path, c.maxBytes); });
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(error->code(), c.code) << error->what();
    EXPECT_NE(std::string(error->what()).find(c.message), std::string::npos) << error->what();
  }
  EXPECT_EQ(contentOf(file()), "twelve bytes");
}

TEST_F(DiskFiles, CopyReplacesTheTargetWithTheSourceBytes) {
  const std::string large(100000, 'x');  // more than one piece of reading
  disk.replaceFile(file(), large);
  disk.replaceFile(folder / "copy", "an older copy");
  disk.copyFile(file(), folder / "copy");
  EXPECT_EQ(contentOf(folder / "copy"), large);

  const std::optional<FileError> error = errorOf([&] { disk.copyFile(folder / "missing", folder / "copy"); });
  ASSERT_TRUE(error);
  EXPECT_NE(std::string(error->what()).find("missing"), std::string::npos) << error->what();
  // The failed copy must leave the earlier copy whole, so the source has to be opened before the
  // target is touched for good.
  EXPECT_EQ(contentOf(folder / "copy"), large);
  EXPECT_EQ(entries(), (std::vector<std::string>{"copy", "saveFile.dat"}));
}

TEST_F(DiskFiles, CreateFoldersMakesEveryMissingFolderOrSaysWhyNot) {
  disk.createFolders(folder / "a" / "b" / "c");
  disk.createFolders(folder / "a" / "b" / "c");  // already there
  EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "c"));

  disk.replaceFile(file(), "a file");
  // The parent of the wanted folder is a regular file, so no folder can be made below it.
  const std::optional<FileError> error = errorOf([&] { disk.createFolders(file() / "data"); });
  ASSERT_TRUE(error);
  // The system's wording is taken from the error's own code, so the test does not depend on which
  // code the platform reports.
  EXPECT_EQ(std::string(error->what()),
            "cannot create the folder '" + (file() / "data").string() + "': " + error->code().message());
}

TEST_F(DiskFiles, RemoveTakesAwayOneFileAndLeavesFoldersAlone) {
  disk.replaceFile(file(), "a file");
  disk.removeFile(file());
  disk.removeFile(file());  // already gone
  EXPECT_EQ(entries(), std::vector<std::string>{});

  // The folder is empty on purpose: a plain remove call would delete an empty folder just like a
  // file.
  fs::create_directories(folder / "data");
  const std::optional<FileError> error = errorOf([&] { disk.removeFile(folder / "data"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error->what()),
            "cannot remove '" + (folder / "data").string() + "': " + error->code().message());
  EXPECT_TRUE(fs::is_directory(folder / "data"));
}

TEST_F(DiskFiles, FileNamesListsTheRegularFilesSorted) {
  // A missing folder counts as an empty one, whereas a path that is a file, further down, is an
  // error.
  EXPECT_EQ(disk.fileNames(folder / "missing"), std::vector<std::string>{});
  // Created out of order, so that the expected list proves the sorting.
  for (const char* name : {"b.jsonl", "a.jsonl", "c"}) disk.replaceFile(folder / name, "x");
  fs::create_directories(folder / "a-folder");
  EXPECT_EQ(disk.fileNames(folder), (std::vector<std::string>{"a.jsonl", "b.jsonl", "c"}));

  const std::optional<FileError> error = errorOf([&] { disk.fileNames(folder / "c"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error->what()),
            "cannot read the folder '" + (folder / "c").string() + "': " + error->code().message());
}

}  // namespace
}  // namespace engine
