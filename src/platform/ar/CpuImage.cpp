/*
 * Gives access to a shared image buffer and copies a rectangle of it, scaled and optionally
 * mirrored, into memory the caller owns. Reads go through pixels(), which throws when no buffer is
 * held. A caller typically takes parameters from wholeImage, sizes its buffer with outputSize and
 * passes both to convert, which moves whole pixels and leaves their values alone.
 */
#include "platform/ar/CpuImage.h"

#include <cstring>
#include <string>

namespace ar {

ArTextureFormat textureFormatFor(ArImageFormat format) {
  return format == ArImageFormat::DepthFloat32 ? ArTextureFormat::RFloat : ArTextureFormat::RGBA32;
}

// Both formats take 4 bytes: four 8-bit channels or one 32-bit float.
int bytesPerPixel(ArTextureFormat) { return 4; }

const char* nameOf(ArImageFormat format) { return format == ArImageFormat::DepthFloat32 ? "DepthFloat32" : "RGBA32"; }

const char* nameOf(ArTextureFormat format) { return format == ArTextureFormat::RFloat ? "RFloat" : "RGBA32"; }

const ArImagePixels& ArCpuImage::pixels() const {
  if (!m_pixels) throw ArImageError("the CPU image was released or never acquired");
  return *m_pixels;
}

int ArCpuImage::width() const { return pixels().width; }
int ArCpuImage::height() const { return pixels().height; }
ArImageFormat ArCpuImage::format() const { return pixels().format; }
double ArCpuImage::timestamp() const { return pixels().timestamp; }

ArConversionParams ArCpuImage::wholeImage(ArTransformation transformation) const {
  const ArImagePixels& p = pixels();
  return {{0, 0, p.width, p.height}, p.width, p.height, textureFormatFor(p.format), transformation};
}

// An empty output gives 0 instead of an error; convert is the one that rejects it. Widening before
// multiplying keeps large sizes from overflowing int.
std::size_t ArCpuImage::outputSize(const ArConversionParams& params) {
  if (params.outputWidth <= 0 || params.outputHeight <= 0) return 0;
  return static_cast<std::size_t>(params.outputWidth) * static_cast<std::size_t>(params.outputHeight) *
         static_cast<std::size_t>(bytesPerPixel(params.outputFormat));
}

// All checks come before the first write, so a call that throws leaves the output buffer
// untouched.
void ArCpuImage::convert(const ArConversionParams& params, std::span<std::uint8_t> out) const {
  const ArImagePixels& p = pixels();
  const ArRectInt& r = params.inputRect;
  const auto text = [](int v) { return std::to_string(v); };
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > p.width || r.y + r.height > p.height)
    throw ArImageError("the input rectangle at (" + text(r.x) + ", " + text(r.y) + ") of " + text(r.width) + " x " +
                       text(r.height) + " is not inside the " + text(p.width) + " x " + text(p.height) + " image");
  if (params.outputWidth <= 0 || params.outputHeight <= 0)
    throw ArImageError("the output size " + text(params.outputWidth) + " x " + text(params.outputHeight) + " is empty");
  if (params.outputFormat != textureFormatFor(p.format))
    throw ArImageError(std::string("a ") + nameOf(p.format) + " image cannot be converted to " +
                       nameOf(params.outputFormat));
  const std::size_t needed = outputSize(params);
  if (out.size() < needed)
    throw ArImageError("the output buffer holds " + std::to_string(out.size()) + " bytes; " + text(params.outputWidth) +
                       " x " + text(params.outputHeight) + " " + nameOf(params.outputFormat) + " needs " +
                       std::to_string(needed));

  const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel(params.outputFormat));
  const std::size_t inStride = static_cast<std::size_t>(p.width) * bpp;
  const std::size_t outStride = static_cast<std::size_t>(params.outputWidth) * bpp;
  const bool mirrorX = params.transformation == ArTransformation::MirrorX;
  const bool mirrorY = params.transformation == ArTransformation::MirrorY;
  // Nearest pixel: output pixel i samples the input at the centre of its share of the rectangle.
  const bool sameColumns = !mirrorX && params.outputWidth == r.width;
  // The column table is worked out once and serves every row; it stays empty when rows can be
  // copied in one piece.
  std::vector<int> columns(sameColumns ? 0 : static_cast<std::size_t>(params.outputWidth));
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const int i = static_cast<int>(k);
    const int c = mirrorX ? params.outputWidth - 1 - i : i;
    // Shrinking 4 columns to 2 picks columns 1 and 3; stretching 2 to 4 picks 0, 0, 1, 1. As 2c +
    // 1 is below twice the output width, the result stays inside the rectangle.
    columns[k] = r.x + static_cast<int>((2LL * c + 1) * r.width / (2LL * params.outputWidth));
  }
  for (int j = 0; j < params.outputHeight; ++j) {
    // With three output rows and MirrorY, row 0 is sampled as row 2.
    const int row = mirrorY ? params.outputHeight - 1 - j : j;
    const int sourceRow = r.y + static_cast<int>((2LL * row + 1) * r.height / (2LL * params.outputHeight));
    const std::uint8_t* in = p.bytes.data() + static_cast<std::size_t>(sourceRow) * inStride;
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(j) * outStride;
    // Vertical scaling and MirrorY change only which source row is read, so they can still use the
    // whole-row copy.
    if (sameColumns) {
      std::memcpy(dst, in + static_cast<std::size_t>(r.x) * bpp, outStride);
      continue;
    }
    for (std::size_t k = 0; k < columns.size(); ++k)
      std::memcpy(dst + k * bpp, in + static_cast<std::size_t>(columns[k]) * bpp, bpp);
  }
}

}  // namespace ar
