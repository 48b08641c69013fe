#pragma once
// Writes a table of text rows as a time-stamped CSV file in the persistent data folder:
// "<savedDataName>_dd-MM_hh:mm:ss.csv" (local time, 12-hour clock without a mark), rows joined
// with "," and ended by "\n", one more "\n" after the last. The file is replaced atomically, so a
// second write within the same second replaces the first. A write that fails is logged as an
// error naming the file; nothing else changes.
#include <ctime>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace wreckroom {

using CsvRows = std::vector<std::vector<std::string>>;

// "<name>_dd-MM_hh:mm:ss.csv" for that local time.
std::string csvFileName(const std::string& name, const std::tm& localTime);
// The rows joined, each line ended by "\n", then one more "\n".
std::string csvText(const CsvRows& rows);

class DataSaveManager : public engine::Component {
 public:
  std::string savedDataName = "savedData";

  // True when the file was written.
  bool Save(const CsvRows& rowsCSV);
};

}  // namespace wreckroom
