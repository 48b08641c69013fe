#pragma once
// CPU images of the AR platform: the latest camera picture and the latest environment depth,
// handed out until released, and converted into a caller's buffer. Images are stored top row
// first, in the sensor's landscape orientation, as a phone's camera delivers them.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace ar {

// A conversion that cannot be done, an image used after release, and the like.
class ArImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ArImageFormat {
  RGBA32,        // camera pictures: 8 bits per channel
  DepthFloat32,  // environment depth: metres along the camera's view axis, 0 where unknown
};

// What an image can be converted into.
enum class ArTextureFormat {
  RGBA32,  // 4 bytes a pixel
  RFloat,  // one 32-bit float a pixel
};

// The texture format that holds an image of `format` without loss.
ArTextureFormat textureFormatFor(ArImageFormat format);
int bytesPerPixel(ArTextureFormat format);
const char* nameOf(ArImageFormat format);
const char* nameOf(ArTextureFormat format);

// MirrorX reverses each row; MirrorY reverses the order of the rows (the image's top row comes
// last, which is what a texture stored bottom row first needs to show it upright).
enum class ArTransformation { None, MirrorX, MirrorY };

struct ArRectInt {
  int x = 0, y = 0, width = 0, height = 0;  // in image pixels; (x, y) is the top-left corner
};

struct ArConversionParams {
  ArRectInt inputRect;
  int outputWidth = 0, outputHeight = 0;  // the input rectangle is resampled to this size
  ArTextureFormat outputFormat = ArTextureFormat::RGBA32;
  ArTransformation transformation = ArTransformation::None;
};

// Pixels of one image; shared by the handles that hold it.
struct ArImagePixels {
  int width = 0, height = 0;
  ArImageFormat format = ArImageFormat::RGBA32;
  double timestamp = 0;
  std::vector<std::uint8_t> bytes;  // top row first, rows packed
};

class ArCpuImage {
 public:
  ArCpuImage() = default;
  explicit ArCpuImage(std::shared_ptr<const ArImagePixels> pixels) : m_pixels(std::move(pixels)) {}
  ArCpuImage(ArCpuImage&&) noexcept = default;
  ArCpuImage& operator=(ArCpuImage&&) noexcept = default;
  ArCpuImage(const ArCpuImage&) = delete;
  ArCpuImage& operator=(const ArCpuImage&) = delete;

  // Holds an image (acquired and not yet released).
  bool valid() const { return m_pixels != nullptr; }
  int width() const;
  int height() const;
  ArImageFormat format() const;
  double timestamp() const;

  // The whole image at its own size in its matching texture format, with `transformation`.
  ArConversionParams wholeImage(ArTransformation transformation) const;
  // Bytes the conversion writes.
  static std::size_t outputSize(const ArConversionParams& params);
  // Writes the converted pixels into `out` (rows packed, first output row first). Throws
  // ArImageError when the image is released, the rectangle is not inside the image, the output
  // size is empty, the format does not fit the image, or `out` is too small.
  void convert(const ArConversionParams& params, std::span<std::uint8_t> out) const;

  // Gives the image back; the handle is invalid afterwards. Releasing twice does nothing.
  void release() { m_pixels.reset(); }

 private:
  const ArImagePixels& pixels() const;
  std::shared_ptr<const ArImagePixels> m_pixels;
};

}  // namespace ar
