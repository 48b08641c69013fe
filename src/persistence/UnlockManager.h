#pragma once
// The player's progress through the levels: the highest level number that may be played,
// kept in the encrypted progress file and written at once on every change.
#include <cstdint>
#include <string>

#include "persistence/UnlockStates.h"
#include "platform/engine/Engine.h"

namespace persistence {

class UnlockManager : public engine::Component {
 public:
  const std::string saveFileName{kProgressFileName};
  std::string saveFile;        // full path, set at creation
  unlockStates unlocked;       // the record last read from or written to the file
  std::int32_t highestUnlockedLevel = 1;

  // Opens the next level only when the won level was the highest playable one.
  void makeNextLevelPlayable(int nextLevelNumber);
  bool isLevelUnlocked(int LevelNumber) const;
  void resetProgress();
  void printCurrentSafedInfo();

 protected:
  void awake() override;

 private:
  void readSaveFile();
  void initSaveFile();
  void updateSaveFile();
  // A file this build cannot read may hold progress written under another key text: a copy
  // beside it survives the write that replaces it (UnreadableFile.h).
  void keepUnreadableFile();
  engine::FileSystem& fileSystem();

  // The file at creation could not be read; it is kept aside before the first write replaces it.
  bool m_unreadableFileToKeep = false;
};

}  // namespace persistence
