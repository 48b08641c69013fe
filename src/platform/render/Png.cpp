#include "platform/render/Png.h"

#include <png.h>

#include <cstring>
#include <string>

#include "platform/engine/Error.h"

namespace render {

namespace {

// For libpng's whole-image reader and writer a negative row stride means the buffer starts with
// the bottom row.
png_int_32 bottomUpStride(const Texture2D& image) {
  return -static_cast<png_int_32>(image.width() * bytesPerPixel(image.format()));
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, png_image& png) {
  std::string message = std::string(what) + " " + path.string() + ": " + png.message;
  png_image_free(&png);
  throw engine::EngineError(message);
}

}  // namespace

std::unique_ptr<Texture2D> loadPng(const std::filesystem::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) fail("cannot read PNG file", path, png);
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (png.width == 0 || png.height == 0 || png.width > 1u << 15 || png.height > 1u << 15) {
    png_image_free(&png);
    throw engine::EngineError("cannot read PNG file " + path.string() + ": unsupported size");
  }
  auto image = std::make_unique<Texture2D>(static_cast<int>(png.width), static_cast<int>(png.height),
                                           alpha ? TextureFormat::RGBA32 : TextureFormat::RGB24);
  const std::span<std::uint8_t> bytes = image->rawTextureData();
  if (!png_image_finish_read(&png, nullptr, bytes.data(), bottomUpStride(*image), nullptr)) {
    fail("cannot read PNG file", path, png);
  }
  image->apply();
  return image;
}

void savePng(const Texture2D& image, const std::filesystem::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width());
  png.height = static_cast<png_uint_32>(image.height());
  png.format = image.format() == TextureFormat::RGBA32 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rawTextureData().data(), bottomUpStride(image), nullptr)) {
    fail("cannot write PNG file", path, png);
  }
}

}  // namespace render
