#pragma once
// PNG files as CPU images. Images are bottom row first; the file is top row first.
#include <filesystem>
#include <memory>

#include "platform/render/Texture.h"

namespace render {

// RGBA32 when the file has alpha, RGB24 otherwise; uploaded. Fails with an engine error naming
// the file when it cannot be read.
std::unique_ptr<Texture2D> loadPng(const std::filesystem::path& path);

// Writes the CPU pixels of `image`.
void savePng(const Texture2D& image, const std::filesystem::path& path);

}  // namespace render
