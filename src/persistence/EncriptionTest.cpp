/*
 * Sends one fixed record through SaveUtility's write and read when the component starts, with the
 * log as its only result.
 */
#include "persistence/EncriptionTest.h"

#include <filesystem>

#include "persistence/SaveUtility.h"
#include "persistence/TestRecords.h"

namespace persistence {

void EncriptionTest::start() {
  const testData record{"Hallo Welt", 3, true};
  engine::Files& files = runtime().files();
  const std::string path = (std::filesystem::path(files.persistentDataPath()) / saveFile).string();
  log().write("Path: " + path);
  log().write("data " + std::string(testData::typeName));
  SaveUtility::SerializeEncriptWriteToFile(path, record, files.fileSystem());
  // A missing file ends the test with a log line, so the read below runs only once the file was
  // found.
  if (!SaveUtility::doesFileExist(path, files.fileSystem())) {
    log().write("File: '" + path + "' does not exists");
    return;
  }
  const testData back = SaveUtility::ReadDecryptDeserialize<testData>(path, files.fileSystem());
  log().write(back.booli ? "its True!" : "its False!");
}

}  // namespace persistence
