// Arbitrary bytes as a PNG picture: decoding must fail with an engine error that says what is
// wrong, or give a picture within the size limit whose pixels fill exactly its image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/engine/Error.h"
#include "platform/render/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto image = render::decodePng(std::span<const std::uint8_t>(data, size), "fuzz.png");
    const auto pixels = static_cast<std::uint64_t>(image->width()) * static_cast<std::uint64_t>(image->height());
    if (pixels == 0 || pixels > render::kMaxPngPixels) __builtin_trap();
    if (image->rawTextureData().size() != pixels * render::bytesPerPixel(image->format())) __builtin_trap();
    if (image->gpuPixels().size() != pixels) __builtin_trap();
  } catch (const engine::EngineError&) {
  }
  return 0;
}
