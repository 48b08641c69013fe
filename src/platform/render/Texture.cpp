/*
 * Holds the pixel storage behind pictures and render targets, and converts between four-byte RGBA
 * pixels and the three-byte ones of RGB24 images. Pixels drawn into a target come back through
 * `readPixels`, which takes them from the one active target, set beforehand with `setActive`, and
 * packs them into the image's own format. For an RGB24 image, draws see that data only after
 * `apply` has expanded it, while an RGBA image shows it at once.
 */
#include "platform/render/Texture.h"

#include <bit>
#include <cstring>
#include <string>

#include "platform/engine/Error.h"

namespace render {

namespace {

// Not owned: whoever sets a target keeps it alive, and the target's destructor clears this pointer
// if it still refers to it.
RenderTexture* g_active = nullptr;

// Pixel bytes of a format to RGBA, and RGBA to a format's bytes; a copy when the format is RGBA.
// Three-byte pixels go four at a time as three 32-bit words (little-endian byte order). Each word
// is loaded and stored on its own: words gathered in an array go through the stack, and the wide
// copy that reads them back waits for the narrow stores (three quarters of the detector's
// read-back went that way).
static_assert(std::endian::native == std::endian::little);

// `memcpy` lets a word start at any byte address; reading through a cast pointer would break the
// alignment and aliasing rules.
std::uint32_t word(const std::uint8_t* bytes) {
  std::uint32_t w;
  std::memcpy(&w, bytes, sizeof w);
  return w;
}

void store(std::uint8_t* bytes, std::uint32_t w) { std::memcpy(bytes, &w, sizeof w); }

// `in` must hold `out.size()` pixels of `format`, since the size of `out` alone sets how much is
// read.
void expandToRgba(const std::uint8_t* in, TextureFormat format, std::span<Color32> out) {
  if (format == TextureFormat::RGBA32) {
    std::memcpy(out.data(), in, out.size_bytes());
    return;
  }
  constexpr std::uint32_t opaque = 0xFF000000u;
  std::size_t i = 0;
  auto* rgba = reinterpret_cast<std::uint8_t*>(out.data());
  // Twelve bytes hold R0 G0 B0 R1, G1 B1 R2 G2, B2 R3 G3 B3. The second pixel, for example, takes
  // R1 from the top of `w0` and G1 B1 from the bottom of `w1`. The neighbour's byte that lands in
  // the alpha place is overwritten by OR with 0xFF.
  for (; i + 4 <= out.size(); i += 4, in += 12, rgba += 16) {
    const std::uint32_t w0 = word(in), w1 = word(in + 4), w2 = word(in + 8);
    store(rgba, w0 | opaque);
    store(rgba + 4, (w0 >> 24) | (w1 << 8) | opaque);
    store(rgba + 8, (w1 >> 16) | (w2 << 16) | opaque);
    store(rgba + 12, (w2 >> 8) | opaque);
  }
  // The one to three pixels left when the count is no multiple of four: of 10 pixels, two blocks
  // take 8 and this loop takes 2.
  for (; i < out.size(); ++i, in += 3) out[i] = {in[0], in[1], in[2], 255};
}

void shrinkFromRgba(std::span<const Color32> in, TextureFormat format, std::uint8_t* out) {
  if (format == TextureFormat::RGBA32) {
    std::memcpy(out, in.data(), in.size_bytes());
    return;
  }
  std::size_t i = 0;
  const auto* rgba = reinterpret_cast<const std::uint8_t*>(in.data());
  for (; i + 4 <= in.size(); i += 4, out += 12, rgba += 16) {
    // Unlike in the expansion, the fourth byte is a real alpha of unknown value, so the masks and
    // shifts must drop it before the words are joined, or it would spill into the next pixel's
    // red.
    const std::uint32_t p0 = word(rgba), p1 = word(rgba + 4), p2 = word(rgba + 8), p3 = word(rgba + 12);
    store(out, (p0 & 0xFFFFFFu) | (p1 << 24));
    store(out + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
    store(out + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
  }
  for (; i < in.size(); ++i, out += 3) {
    out[0] = in[i].r;
    out[1] = in[i].g;
    out[2] = in[i].b;
  }
}

}  // namespace

int bytesPerPixel(TextureFormat format) { return format == TextureFormat::RGBA32 ? 4 : 3; }

Texture::Texture(int width, int height, TextureFormat format) : m_width(width), m_height(height), m_format(format) {
  // A zero-sized target could never count as created, because `isCreated` takes an empty buffer to
  // mean released.
  if (width <= 0 || height <= 0) {
    throw engine::EngineError("invalid texture size " + std::to_string(width) + " x " + std::to_string(height));
  }
}

void Texture::setLiveCamera(bool live, float videoRotationAngle) {
  m_liveCamera = live;
  m_videoRotationAngle = videoRotationAngle;
}

RenderTexture::RenderTexture(int width, int height) : Texture(width, height, TextureFormat::RGBA32) {}

RenderTexture::~RenderTexture() {
  if (g_active == this) g_active = nullptr;
}

// An existing target keeps its pixels; a new or released one starts as transparent black.
void RenderTexture::create() {
  if (!isCreated()) m_gpu.assign(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()), Color32{});
}

void RenderTexture::release() {
  m_gpu.clear();
  // `clear` alone would keep the memory reserved.
  m_gpu.shrink_to_fit();
}

RenderTexture* RenderTexture::active() { return g_active; }

void RenderTexture::setActive(RenderTexture* target) { g_active = target; }

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Texture(width, height, format), m_mipChain(mipChain), m_linear(linear) {
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (!sharesGpuPixels()) m_cpu.assign(pixels * static_cast<std::size_t>(bytesPerPixel(format)), 0);
  // Until the first `apply`, draws see an RGB24 image with alpha 0; the upload then sets it to
  // 255.
  m_gpu.assign(pixels, Color32{});
}

// Color32 is four bytes with no padding, so the shared buffer's bytes are the image's bytes.
std::span<std::uint8_t> Texture2D::rawTextureData() {
  if (!sharesGpuPixels()) return m_cpu;
  return {reinterpret_cast<std::uint8_t*>(m_gpu.data()), m_gpu.size() * sizeof(Color32)};
}

std::span<const std::uint8_t> Texture2D::rawTextureData() const {
  if (!sharesGpuPixels()) return m_cpu;
  return {reinterpret_cast<const std::uint8_t*>(m_gpu.data()), m_gpu.size() * sizeof(Color32)};
}

void Texture2D::readPixels(RectInt source, int destX, int destY) {
  RenderTexture* target = RenderTexture::active();
  if (!target) throw engine::EngineError("readPixels: no active render target");
  // An empty rectangle inside the bounds passes and copies nothing.
  const bool inSource = source.x >= 0 && source.y >= 0 && source.width >= 0 && source.height >= 0 &&
                        source.x + source.width <= target->width() && source.y + source.height <= target->height();
  const bool inDest = destX >= 0 && destY >= 0 && destX + source.width <= width() && destY + source.height <= height();
  if (!inSource || !inDest) throw engine::EngineError("readPixels: rectangle out of bounds");
  // A released target has no pixels to take a span of; after this it reads as transparent black.
  target->create();
  const std::span<const Color32> src = target->gpuPixels();
  const auto bpp = static_cast<std::size_t>(bytesPerPixel(format()));
  std::uint8_t* const bytes = rawTextureData().data();
  for (int row = 0; row < source.height; ++row) {
    // Rows are copied singly because the two widths may differ. With a target 640 wide, `source.x`
    // 10 and `source.y` 2, row 1 starts at pixel 3 * 640 + 10 = 1930.
    const auto in = src.subspan(static_cast<std::size_t>(source.y + row) * target->width() + source.x,
                                static_cast<std::size_t>(source.width));
    shrinkFromRgba(in, format(), bytes + (static_cast<std::size_t>(destY + row) * width() + destX) * bpp);
  }
}

void Texture2D::apply() {
  if (!sharesGpuPixels()) expandToRgba(m_cpu.data(), format(), m_gpu);
  // Also counted for RGBA images, where it is the only sign that the shared pixels changed.
  ++m_revision;
}

// Reads the CPU side, so it includes changes not yet applied.
void Texture2D::getPixels32(std::vector<Color32>& out) const {
  out.resize(m_gpu.size());
  expandToRgba(rawTextureData().data(), format(), out);
}

}  // namespace render
