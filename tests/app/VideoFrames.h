#pragma once
// Reads a video back as the tests check it: its codec, size and a hash of each decoded frame.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace videotest {

struct DecodedVideo {
  std::string codec;  // FFmpeg's name, "h264"
  int width = 0, height = 0;
  double framesPerSecond = 0;
  std::vector<std::uint64_t> frameHashes{};    // of the decoded planes, one per frame
  std::vector<std::uint8_t> firstFrameLuma{};  // width x height, top row first
};

// Throws std::runtime_error when the file cannot be opened or decoded.
DecodedVideo decodeVideo(const std::filesystem::path& path);

}  // namespace videotest
