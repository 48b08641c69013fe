#pragma once
// Pictures of the software renderer. Every texture has a GPU-side copy that draws sample and
// write: RGBA, 8 bits per channel, bottom row first. A CPU image also keeps its own pixel bytes
// in its format, bottom row first; `apply` uploads them. An RGBA image shares one buffer between
// both sides, as a phone's unified memory does: its bytes are what draws sample, and `apply`
// only tells the GL copies that they changed (the camera pictures are 1.2 MB a frame).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace render {

class Material;

enum class TextureFormat { RGBA32, RGB24 };

int bytesPerPixel(TextureFormat format);

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(Color32, Color32) = default;
};

struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;
};

class Texture {
 public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return m_width; }
  int height() const { return m_height; }
  TextureFormat format() const { return m_format; }

  // The AR camera's live texture; its video is turned by `videoRotationAngle` degrees.
  bool isLiveCamera() const { return m_liveCamera; }
  float videoRotationAngle() const { return m_videoRotationAngle; }
  void setLiveCamera(bool live, float videoRotationAngle = 0);

  // What draws sample; empty while a render target is not created.
  std::span<const Color32> gpuPixels() const { return m_gpu; }

 protected:
  Texture(int width, int height, TextureFormat format);

  std::vector<Color32> m_gpu;

 private:
  int m_width;
  int m_height;
  TextureFormat m_format;
  bool m_liveCamera = false;
  float m_videoRotationAngle = 0;
};

// A render target, RGBA 8 bits per channel, without depth buffer. Drawing into it or reading it
// back creates it when it has been released.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height);
  ~RenderTexture() override;

  void create();
  void release();
  bool isCreated() const { return !m_gpu.empty(); }

  // The target that read-backs read from; none at start.
  static RenderTexture* active();
  static void setActive(RenderTexture* target);

 private:
  friend void blit(const Texture&, RenderTexture&, const Material&, int);
};

// A CPU image of a size and format.
class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false,
            bool linear = false);

  bool mipChain() const { return m_mipChain; }
  bool linear() const { return m_linear; }

  // The CPU pixel bytes in the image's format, bottom row first, each row left to right.
  std::span<std::uint8_t> rawTextureData();
  std::span<const std::uint8_t> rawTextureData() const;

  // Copies `source` of the active render target into the CPU pixels at (destX, destY).
  void readPixels(RectInt source, int destX, int destY);
  // Uploads the CPU pixels; formats without alpha upload an alpha of 255. RGBA images have
  // nothing to copy.
  void apply();
  // Counts the uploads: GL copies of the picture are renewed when it changes.
  std::uint64_t revision() const { return m_revision; }
  // The CPU pixels as RGBA (alpha 255 for formats without alpha), bottom row first; `out` is
  // resized to width × height and reused by callers that read every frame.
  void getPixels32(std::vector<Color32>& out) const;

 private:
  bool sharesGpuPixels() const { return format() == TextureFormat::RGBA32; }

  std::vector<std::uint8_t> m_cpu;  // empty when the image shares the GPU-side pixels
  std::uint64_t m_revision = 0;
  bool m_mipChain;
  bool m_linear;
};

}  // namespace render
