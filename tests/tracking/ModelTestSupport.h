#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace wreckroom::test {

inline const std::filesystem::path kSharedModel =
    std::filesystem::path(WR_SHARED_MODELS_DIR) / "ssd_mobilenet_quant_fish.tflite";
inline const std::filesystem::path kSharedLabels =
    std::filesystem::path(WR_SHARED_MODELS_DIR) / "ssd_mobilenet_quant_fish_labels.txt";

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace wreckroom::test
