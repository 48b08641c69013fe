/*
 * Plays through the life of the progress value: loaded when the component is added, raised by
 * wins, written at each change and read again on the next start. `start` stands for one launch of
 * the game, and the folder and its file outlast it, so calling it twice shows what really reached
 * the disk. Value and file are checked separately, because a failed save must leave the new value
 * in memory and the old one on disk. The damaged files and failing disks check that the game keeps
 * running and logs the reason.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>

#include "SaveTestSupport.h"
#include "persistence/SaveUtility.h"
#include "persistence/UnlockManager.h"
#include "platform/engine/SceneData.h"
#include "support/GameRuntime.h"

namespace persistence {
namespace {

class UnlockManagerTest : public ::testing::Test {
 protected:
  // One start of the game scene: a fresh runtime on the real disk (or `disk`) and a fresh
  // component reading the file.
  UnlockManager& start(engine::FileSystem* disk = nullptr) {
    // Replaces the runtime of the previous start, so references obtained from that one must not be
    // used any more.
    runtime = testsupport::makeGameRuntime(WRECKROOM_TEST_ASSETS_DIR, data.path());
    // Must come before the component is added, because the component touches the disk as soon as
    // it is added, without waiting for a step.
    if (disk) runtime->files().useFileSystem(*disk);
    return runtime->createObject("Progress").addComponent<UnlockManager>();
  }
  // Reads through SaveUtility on the real disk, so it shows the stored value whatever the
  // component holds in memory.
  int onFile() const { return SaveUtility::ReadDecryptDeserialize<unlockStates>(file).highestUnlockedLevel; }
  void putOnFile(int level) { SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{level}); }

  TempFolder data;
  const std::filesystem::path file = data / "saveFile.dat";
  // Declared after `data` and therefore destroyed before it, while the folder still exists.
  std::unique_ptr<engine::Runtime> runtime;
};

TEST_F(UnlockManagerTest, FirstStartWritesProgressOne) {
  UnlockManager& progress = start();
  EXPECT_EQ(progress.saveFile, file.string());
  EXPECT_EQ(runtime->log().count(file.string()), 1u);
  EXPECT_EQ(progress.highestUnlockedLevel, 1);
  EXPECT_TRUE(progress.isLevelUnlocked(1));
  EXPECT_FALSE(progress.isLevelUnlocked(2));
  EXPECT_EQ(onFile(), 1);
}

TEST_F(UnlockManagerTest, WinsRaiseProgressOnlyFromTheHighestPlayableLevel) {
  UnlockManager& progress = start();
  // The argument is the level to unlock, not the one just won. It counts only if it is exactly one
  // above the current progress.
  progress.makeNextLevelPlayable(2);  // level 1 won at progress 1
  EXPECT_EQ(progress.highestUnlockedLevel, 2);
  EXPECT_EQ(onFile(), 2);

  const std::string written = readBytes(file);
  // At progress 2 only 3 would be accepted. Repeated, lower and skipping values are ignored
  // without a write.
  for (int next : {2, 1, 4, 0, INT_MIN}) progress.makeNextLevelPlayable(next);
  EXPECT_EQ(progress.highestUnlockedLevel, 2);
  EXPECT_EQ(readBytes(file), written);  // not rewritten: every write has a fresh IV

  for (int next = 3; next <= 31; ++next) progress.makeNextLevelPlayable(next);
  EXPECT_EQ(progress.highestUnlockedLevel, 31);  // no upper bound
  // This starts the game again, so the 31 comes from the file. `progress` belongs to the runtime
  // before it and is not used after this point.
  EXPECT_EQ(start().highestUnlockedLevel, 31);
}

TEST_F(UnlockManagerTest, ValuesFromTheFileAreTakenAsRead) {
  struct Case {
    int onFile;
    bool level1;
    bool level30;
  };
  // A level is unlocked if it is not above the stored value: 7 opens level 1 but not 30, 31 opens
  // both, and 0 or -5 opens neither. Odd values are neither corrected nor rejected on loading.
  for (const Case c : {Case{0, false, false}, Case{-5, false, false}, Case{7, true, false},
                       Case{31, true, true}, Case{INT_MAX, true, true}}) {
    putOnFile(c.onFile);
    UnlockManager& progress = start();
    EXPECT_EQ(progress.highestUnlockedLevel, c.onFile);
    EXPECT_EQ(progress.unlocked.highestUnlockedLevel, c.onFile);
    EXPECT_EQ(progress.isLevelUnlocked(1), c.level1) << c.onFile;
    EXPECT_EQ(progress.isLevelUnlocked(30), c.level30) << c.onFile;
    EXPECT_EQ(onFile(), c.onFile);  // reading writes nothing
  }
  // At the largest value there is no next level, and nothing wraps around.
  UnlockManager& progress = start();
  // The file still holds INT_MAX from the last case. If adding one wrapped around, the next level
  // would be INT_MIN and this call would be accepted.
  progress.makeNextLevelPlayable(INT_MIN);
  EXPECT_EQ(progress.highestUnlockedLevel, INT_MAX);
}

TEST_F(UnlockManagerTest, ResetWritesOneAndPrintLogsTheValue) {
  putOnFile(9);
  UnlockManager& progress = start();
  progress.printCurrentSafedInfo();
  // The logged text includes the line break at its end.
  EXPECT_EQ(runtime->log().count("highestUnlockedLevel: 9\n"), 1u);
  progress.resetProgress();
  EXPECT_EQ(progress.highestUnlockedLevel, 1);
  // The line above checks the value in memory; starting again checks that the reset was written
  // too.
  EXPECT_EQ(start().highestUnlockedLevel, 1);
}

TEST_F(UnlockManagerTest, UnreadableFileStartsAtOneAndIsKeptUntilTheNextChange) {
  putOnFile(6);
  const std::string good = readBytes(file);
  std::string foreign;
  {
    const ScopedSaveKey key("the key of another build");
    putOnFile(6);
    foreign = readBytes(file);
  }
  // The contents fail at different steps: an empty file, plain text, half a save file, a save
  // under another key, and a correctly encrypted text whose JSON breaks off.
  const std::string contents[] = {
      "", "not a save file", good.substr(0, good.size() / 2), foreign,
      SaveUtility::encodeFileText(SaveUtility::EncryptAES(u"{\"highestUnlockedLevel\":")),
  };
  for (const std::string& bad : contents) {
    // Removes the copy kept in the previous round, so that the one found below must come from this
    // round. Removing a missing file is not an error, so the first round passes as well.
    std::filesystem::remove(data / "saveFile.dat.unreadable");
    writeBytes(file, bad);
    UnlockManager& progress = start();
    EXPECT_EQ(progress.highestUnlockedLevel, 1);
    EXPECT_TRUE(runtime->log().contains("Save file '" + file.string() + "' could not be read: "));
    // Starting alone leaves the unreadable file in place; it is moved aside only when a new value
    // has to be written.
    EXPECT_EQ(readBytes(file), bad);

    progress.makeNextLevelPlayable(2);
    EXPECT_EQ(onFile(), 2);
    // What could not be read may be progress under another key text: it is kept beside.
    EXPECT_EQ(readBytes(data / "saveFile.dat.unreadable"), bad);
    // By now the file is readable, so this second save must not replace the kept copy with it.
    progress.makeNextLevelPlayable(3);
    EXPECT_EQ(readBytes(data / "saveFile.dat.unreadable"), bad);
  }
}

TEST_F(UnlockManagerTest, FailedWriteIsLoggedAndTheNewValueStaysForTheRun) {
  putOnFile(3);
  FailingDisk disk;
  UnlockManager& progress = start(&disk);
  // Set only after the start, so that loading works and just the next save fails.
  disk.replaceError = std::errc::no_space_on_device;
  progress.makeNextLevelPlayable(4);
  EXPECT_EQ(progress.highestUnlockedLevel, 4);
  EXPECT_TRUE(runtime->log().contains("Progress 4 could not be saved: cannot write '" + file.string() +
                                      "': No space left on device"));
  EXPECT_EQ(onFile(), 3);
  disk.replaceError.reset();
  // The value in memory is already 4, so 5 is the next level. The file goes from 3 straight to 5,
  // as one successful save makes up for the failed one.
  progress.makeNextLevelPlayable(5);
  EXPECT_EQ(onFile(), 5);
}

TEST_F(UnlockManagerTest, UnreadableFileThatCannotBeKeptIsLogged) {
  writeBytes(file, "not a save file");
  FailingDisk disk;
  // Only the copy fails; replacing the save file still works. Unlike `save reset`, which stops in
  // this situation, the component logs the failure and then writes over the unreadable file.
  disk.copyError = std::errc::no_space_on_device;
  UnlockManager& progress = start(&disk);
  progress.makeNextLevelPlayable(2);
  EXPECT_TRUE(runtime->log().contains("Unreadable save file '" + file.string() + "' could not be kept: cannot write '" +
                                      file.string() + ".unreadable': No space left on device"));
  EXPECT_EQ(onFile(), 2);  // the game goes on, as it does after any failed save
}

TEST_F(UnlockManagerTest, DataFolderThatCannotBeCreatedIsLoggedWithItsReason) {
  FailingDisk disk;
  disk.createFoldersError = std::errc::permission_denied;
  UnlockManager& progress = start(&disk);
  EXPECT_TRUE(runtime->log().contains("cannot create the folder '" + data.path().string() + "': Permission denied"))
      << ::testing::PrintToString(runtime->log().lines());
  EXPECT_EQ(progress.highestUnlockedLevel, 1);
  EXPECT_TRUE(progress.isLevelUnlocked(1));
  // A win still counts for the run; that it cannot be saved goes to the log.
  progress.makeNextLevelPlayable(2);
  EXPECT_EQ(progress.highestUnlockedLevel, 2);
  EXPECT_TRUE(runtime->log().contains("Progress 2 could not be saved: "));
  // With the folder refused, neither the start nor the win may leave anything on the disk.
  EXPECT_EQ(data.entries(), std::vector<std::string>{});
}

// The system kills the process when a file grows past `bytes`, leaving no core file.
void dieAtFileSize(rlim_t bytes) {
  // A zero limit for core files, because SIGXFSZ would otherwise dump one by default.
  const rlimit noCoreFile{0, 0};
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is lowered and the hard one stays as it was read. Growing a file past the
  // soft limit raises SIGXFSZ, whose default action ends the process.
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_CORE, &noCoreFile);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(UnlockManagerTest, KillDuringASaveKeepsTheOldProgress) {
  putOnFile(3);
  UnlockManager& progress = start();
  // The statement runs in a child process, so the limits and the raised value die with it, while
  // its traces on the disk stay. A save text for this record has 96 units, so ten bytes are
  // reached in the middle of the write.
  EXPECT_EXIT(
      {
        dieAtFileSize(10);  // half-way through the new file
        progress.makeNextLevelPlayable(4);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  // The old progress survives only if the new content is not written straight into the existing
  // file.
  EXPECT_EQ(start().highestUnlockedLevel, 3);
}

TEST_F(UnlockManagerTest, IsAvailableToSceneDataAndBoundCalls) {
  runtime = testsupport::makeGameRuntime(WRECKROOM_TEST_ASSETS_DIR, data.path());
  // Creates the component from its type name in scene text instead of in code, which works only if
  // the type is registered under that name.
  runtime->sceneData().buildFromText(R"([{"name": "Progress", "components": [{"type": "UnlockManager"}]}])", nullptr,
                                     "test");
  engine::PersistentCall call;
  call.componentType = "UnlockManager";
  call.method = "makeNextLevelPlayable";
  call.argument = std::int64_t{2};
  // The call finds its target by component type and method name, with no pointer to the object,
  // and must have the same effect as a direct call, including the write.
  call.invoke(*runtime);
  EXPECT_EQ(runtime->findObjectOfType<UnlockManager>()->highestUnlockedLevel, 2);
  EXPECT_EQ(onFile(), 2);
}

}  // namespace
}  // namespace persistence
