/*
 * Builds the table as one string and the file name from the local clock, then hands both to the
 * file system in a single replacing write. A file error becomes a log line and a false result.
 */
#include "tools/DataSaveManager.h"

#include <chrono>
#include <cstdio>

#include "platform/engine/FileSystem.h"

namespace wreckroom {

std::string csvFileName(const std::string& name, const std::tm& localTime) {
  // Hours 0 and 12 both give 12 and hour 15 gives 3, so 03:00:00 and 15:00:00 on one day share a
  // file name.
  const int hour12 = localTime.tm_hour % 12 == 0 ? 12 : localTime.tm_hour % 12;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%02d-%02d_%02d:%02d:%02d.csv", localTime.tm_mday % 100,
                (localTime.tm_mon + 1) % 100, hour12, localTime.tm_min % 100, localTime.tm_sec % 100);
  return name + stamp;
}

// Cells go in unquoted, so they must hold no comma or line break of their own.
std::string csvText(const CsvRows& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      text += row[i];
    }
    text += '\n';
  }
  text += '\n';
  return text;
}

bool DataSaveManager::Save(const CsvRows& rowsCSV) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  const std::string path = runtime().files().persistentDataPath() + "/" + csvFileName(savedDataName, local);
  try {
    runtime().files().fileSystem().replaceFile(path, csvText(rowsCSV));
  } catch (const engine::FileError& e) {
    log().error(typeName() + ": the table was not saved: " + e.what());
    return false;
  }
  log().write(typeName() + ": saved " + path);
  return true;
}

}  // namespace wreckroom
