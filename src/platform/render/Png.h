#pragma once
// PNG files as CPU images. Images are bottom row first; the file is top row first.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/render/Texture.h"

namespace render {

// Pictures with more pixels than this are refused before anything is allocated for them.
inline constexpr std::uint64_t kMaxPngPixels = std::uint64_t{1} << 25;
// Files larger than this are not read.
inline constexpr std::uintmax_t kMaxPngFileBytes = std::uintmax_t{1} << 28;

// RGBA32 when the file has alpha, RGB24 otherwise; uploaded. Fails with an engine error that names
// the file and says what is wrong with it: missing or unreadable, empty, not a PNG file, cut off,
// damaged, or larger than the limits above.
std::unique_ptr<Texture2D> loadPng(const std::filesystem::path& path);

// The same for a file's bytes; `name` stands for the file in messages.
std::unique_ptr<Texture2D> decodePng(std::span<const std::uint8_t> bytes, const std::string& name);

// Small files, or files written several times as fast at some more bytes (camera frames: a sixth
// more), for pictures written by the thousand.
enum class PngCompression { Small, Fast };

// Writes the CPU pixels of `image`.
void savePng(const Texture2D& image, const std::filesystem::path& path,
             PngCompression compression = PngCompression::Small);

// Writes a 16-bit grey picture (depth in millimetres, say), `values` top row first as the file
// keeps them; they are stored as they are. Fails with an engine error when `values` holds fewer
// than width x height or the file cannot be written.
void saveGrey16Png(std::span<const std::uint16_t> values, int width, int height, const std::filesystem::path& path);

}  // namespace render
