#pragma once
// Model files for the runner's tests: writer-made detectors, written once per test program, and
// files written into a test's folder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "modelwriter/Calibration.h"

namespace wreckroom::test {

// A built-in model of the model writer ("small-ssd-uint8": 64 x 64 pictures, two classes).
inline const std::vector<std::uint8_t>& builtInModel(const std::string& name) {
  static std::map<std::string, std::vector<std::uint8_t>> cache;
  auto [entry, fresh] = cache.try_emplace(name);
  if (fresh) entry->second = wreckroom::modelwriter::demoModel(name);
  return entry->second;
}

inline std::string writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

inline std::string writeFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
  return file.string();
}

}  // namespace wreckroom::test
