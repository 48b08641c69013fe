/*
 * Loads the highest playable level at creation and writes it back on each change. awake sets the
 * path first, because reading, writing and copying all use it, then reads the file or creates one.
 * `highestUnlockedLevel` is the working value and `unlocked` the record that passes through the
 * file, so updateSaveFile copies the first into the second before writing. A SaveError on either
 * path is logged, and play goes on with the value in memory.
 */
#include "persistence/UnlockManager.h"

#include <filesystem>

#include "persistence/SaveUtility.h"
#include "persistence/UnreadableFile.h"

namespace persistence {

void UnlockManager::awake() {
  unlocked = {};
  saveFile = (std::filesystem::path(runtime().files().persistentDataPath()) / saveFileName).string();
  log().write(saveFile);
  if (SaveUtility::doesFileExist(saveFile, fileSystem())) {
    readSaveFile();
  } else {
    initSaveFile();
  }
}

void UnlockManager::readSaveFile() {
  if (!SaveUtility::doesFileExist(saveFile, fileSystem())) {
    log().write("File: '" + saveFile + "' does not exist yet.");
    return;
  }
  // A failed read leaves `highestUnlockedLevel` at its initial 1 and writes nothing; the flag
  // makes the next updateSaveFile copy the file first.
  try {
    unlocked = SaveUtility::ReadDecryptDeserialize<unlockStates>(saveFile, fileSystem());
  } catch (const SaveError& e) {
    log().write("Save file '" + saveFile + "' could not be read: " + e.what() +
                "; progress starts at 1");
    m_unreadableFileToKeep = true;
    return;
  }
  highestUnlockedLevel = unlocked.highestUnlockedLevel;
}

void UnlockManager::initSaveFile() {
  highestUnlockedLevel = 1;
  updateSaveFile();
}

void UnlockManager::updateSaveFile() {
  unlocked.highestUnlockedLevel = highestUnlockedLevel;
  if (m_unreadableFileToKeep) keepUnreadableFile();
  try {
    SaveUtility::SerializeEncriptWriteToFile(saveFile, unlocked, fileSystem());
  } catch (const SaveError& e) {
    // The new value stays in effect for this run; the old file is still in place.
    log().write("Progress " + std::to_string(highestUnlockedLevel) + " could not be saved: " + e.what());
  }
}

void UnlockManager::keepUnreadableFile() {
  // Cleared before the attempt, so a later save cannot copy the new, readable file over the kept
  // one.
  m_unreadableFileToKeep = false;
  try {
    const std::filesystem::path kept = persistence::keepUnreadableFile(saveFile, fileSystem());
    log().write("Unreadable save file '" + saveFile + "' kept as '" + kept.string() + "'");
  } catch (const SaveError& e) {
    log().write("Unreadable save file '" + saveFile + "' could not be kept: " + e.what());
  }
}

engine::FileSystem& UnlockManager::fileSystem() { return runtime().files().fileSystem(); }

// With 4 as the highest level only 5 passes; 3 or 7 changes nothing and writes nothing, so winning
// an old level again cannot lower the progress.
void UnlockManager::makeNextLevelPlayable(int nextLevelNumber) {
  // Widened: a value read from the file may be the largest int.
  if (nextLevelNumber != std::int64_t{highestUnlockedLevel} + 1) return;
  highestUnlockedLevel = nextLevelNumber;
  updateSaveFile();
}

bool UnlockManager::isLevelUnlocked(int LevelNumber) const { return highestUnlockedLevel >= LevelNumber; }

void UnlockManager::resetProgress() {
  highestUnlockedLevel = 1;
  updateSaveFile();
}

void UnlockManager::printCurrentSafedInfo() {
  log().write("highestUnlockedLevel: " + std::to_string(highestUnlockedLevel) + "\n");
}

}  // namespace persistence
