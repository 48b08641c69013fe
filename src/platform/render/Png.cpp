/*
 * Reads and writes PNG files through libpng's simplified png_image interface. loadPng gathers a
 * file's bytes up to a limit and hands them to decodePng, which checks signature, header and pixel
 * count in that order before it allocates the picture. Both save functions go through writePng and
 * differ in sample format, flags and row order. Errors met once a png_image is in use go through
 * fail, which releases libpng's state before throwing.
 */
#include "platform/render/Png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/Error.h"

namespace render {

namespace {

// For libpng's whole-image reader and writer a negative row stride means the buffer starts with
// the bottom row.
png_int_32 bottomUpStride(const Texture2D& image) {
  // The stride counts components, which are single bytes in the 8-bit formats, so bytes per row
  // will do: an RGBA32 image 10 pixels wide gives -40. Rows must be packed without padding.
  return -static_cast<png_int_32>(image.width() * bytesPerPixel(image.format()));
}

[[noreturn]] void fail(const std::string& message, png_image& png) {
  // The throw leaves the caller at once, so libpng's state has to be released first.
  png_image_free(&png);
  throw engine::EngineError(message);
}

// libpng's words for running out of bytes, in its header and in its picture data.
bool endsEarly(const char* message) {
  return std::strstr(message, "beyond end of data") || std::strstr(message, "Not enough image data") ||
         std::strstr(message, "Read Error");
}

std::string pixelCount(png_uint_32 width, png_uint_32 height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

std::unique_ptr<Texture2D> decodePng(std::span<const std::uint8_t> bytes, const std::string& name) {
  const std::string file = "PNG file " + name;
  if (bytes.empty()) throw engine::EngineError(file + " is empty (0 bytes)");
  // The length test comes first so that png_sig_cmp has 8 bytes to look at.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
    throw engine::EngineError(name + " is not a PNG file: it does not begin with the PNG signature");
  png_image png;
  // libpng expects the struct zeroed, with its version set, before the first call on it.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    fail(endsEarly(png.message)
             ? file + " is cut off: its " + std::to_string(bytes.size()) + " bytes end before the picture data begins"
             : file + " has a damaged header: " + png.message,
         png);
  }
  if (png.width == 0 || png.height == 0) fail(file + " has no pixels (" + pixelCount(png.width, png.height) + ")", png);
  // Widened to 64 bits before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass. A
  // picture of 8192 x 4096 is exactly the limit and is accepted.
  if (std::uint64_t{png.width} * png.height > kMaxPngPixels) {
    fail(file + " is " + pixelCount(png.width, png.height) + "; pictures of up to " + std::to_string(kMaxPngPixels) +
             " pixels are read",
         png);
  }
  // Taken before the next line overwrites the format. Setting the format asks libpng to convert
  // whatever the file holds, such as palette or grey, to 8-bit RGB or RGBA.
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  auto image = std::make_unique<Texture2D>(static_cast<int>(png.width), static_cast<int>(png.height),
                                           alpha ? TextureFormat::RGBA32 : TextureFormat::RGB24);
  const std::span<std::uint8_t> pixels = image->rawTextureData();
  // No background colour is needed because alpha is kept where the file has it, and no colour map
  // because neither format uses one.
  if (!png_image_finish_read(&png, nullptr, pixels.data(), bottomUpStride(*image), nullptr)) {
    fail(endsEarly(png.message) ? file + " is cut off: its " + std::to_string(bytes.size()) +
                                      " bytes end before the picture's " + pixelCount(png.width, png.height) + " do"
                                : file + " has damaged picture data: " + png.message,
         png);
  }
  image->apply();
  return image;
}

std::unique_ptr<Texture2D> loadPng(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) throw engine::EngineError("PNG file " + name + " does not exist");
  if (std::filesystem::is_directory(status)) throw engine::EngineError(name + " is a folder, not a PNG file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw engine::EngineError("cannot open PNG file " + name + ": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  char chunk[1 << 16];
  // The last read usually comes up short and fails, yet gcount still tells how many bytes arrived.
  // A file of 100,000 bytes gives 65,536, then 34,464, then 0, which ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    // Checked after each chunk, so the buffer passes the limit by one chunk at most.
    if (bytes.size() > kMaxPngFileBytes)
      throw engine::EngineError("PNG file " + name + " is larger than " + std::to_string(kMaxPngFileBytes) +
                                " bytes, the most that is read");
  }
  // Reaching the end of the file sets only the eof and fail bits; the bad bit means a real read
  // error.
  if (in.bad()) throw engine::EngineError("cannot read PNG file " + name + ": " + std::strerror(errno));
  return decodePng(bytes, name);
}

namespace {

// Writes pixels of a libpng format whose rows lie `stride` components apart (negative: the buffer
// starts with the bottom row).
void writePng(const std::filesystem::path& path, int width, int height, png_uint_32 format, png_uint_32 flags,
              const void* pixels, png_int_32 stride) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  png.flags = flags;
  if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, stride, nullptr))
    fail("cannot write PNG file " + path.string() + ": " + png.message, png);
}

}  // namespace

void savePng(const Texture2D& image, const std::filesystem::path& path, PngCompression compression) {
  writePng(path, image.width(), image.height(),
           image.format() == TextureFormat::RGBA32 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB,
           compression == PngCompression::Fast ? PNG_IMAGE_FLAG_FAST : 0, image.rawTextureData().data(),
           bottomUpStride(image));
}

void saveGrey16Png(std::span<const std::uint16_t> values, int width, int height, const std::filesystem::path& path) {
  // The sign tests run before the casts, as a negative int would turn into a huge size_t. Surplus
  // values are allowed and ignored.
  if (width <= 0 || height <= 0 || values.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw engine::EngineError(
        "cannot write PNG file " + path.string() + ": " + std::to_string(values.size()) + " values for " +
        pixelCount(static_cast<png_uint_32>(std::max(width, 0)), static_cast<png_uint_32>(std::max(height, 0))));
  // 16-bit "linear" samples are written without any conversion.
  writePng(path, width, height, PNG_FORMAT_LINEAR_Y, 0, values.data(), width);
}

}  // namespace render
