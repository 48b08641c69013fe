#pragma once
// Where GL draws: an offscreen target (colour, a depth image, or both) read back into CPU
// memory, or the framebuffer of a window's context. Both work on the current context.
//
// The depth image holds, per pixel, the distance along the camera's view axis in world units
// of the nearest opaque surface; pixels where nothing was drawn read +infinity.
#include <span>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Texture.h"

namespace render {

class FrameTarget {
 public:
  virtual ~FrameTarget() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool hasColor() const = 0;
  virtual bool hasDepthImage() const = 0;
  // Binds the target for drawing over its whole size, writing the outputs asked for where the
  // target has them.
  virtual void bind(bool color, bool depthImage) = 0;
};

// Float distances, bottom row first (or top row first when drawn with the rows flipped).
struct DepthImage {
  int width = 0, height = 0;
  std::vector<float> values;
  float at(int x, int y) const {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

class OffscreenTarget : public FrameTarget {
 public:
  enum class Contents { Color, ColorAndDepth, Depth };

  OffscreenTarget(int width, int height, Contents contents = Contents::ColorAndDepth);

  int width() const override { return m_width; }
  int height() const override { return m_height; }
  bool hasColor() const override { return m_contents != Contents::Depth; }
  bool hasDepthImage() const override { return m_contents != Contents::Color; }
  void bind(bool color, bool depthImage) override;

  // RGBA, width x height pixels in the order drawn (bottom row first unless the rows were
  // flipped); `out` must hold them all.
  void readColor(std::span<Color32> out);
  // Into an RGBA32 image of the target's size, uploaded.
  void readColor(Texture2D& image);
  void readDepth(std::span<float> out);
  void readDepth(DepthImage& image);

  // The colour texture, for drawing the target's picture elsewhere.
  GLuint colorTexture() const { return m_color.get(); }

 private:
  void requireSize(std::size_t have, const char* what) const;
  void bindForReading(GLenum attachment);

  int m_width, m_height;
  Contents m_contents;
  gl::Framebuffer m_framebuffer;
  gl::Texture m_color;
  gl::Texture m_depthImage;
  gl::Renderbuffer m_depthBuffer;
  GLenum m_depthReadFormat = GL_RGBA;
  std::vector<float> m_depthRgba;  // when the driver reads float targets only as RGBA
};

// Framebuffer 0 of the current context: a window's back buffer. Colour only.
class DefaultFramebuffer : public FrameTarget {
 public:
  DefaultFramebuffer(int width, int height) : m_width(width), m_height(height) {}
  void resize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  int width() const override { return m_width; }
  int height() const override { return m_height; }
  bool hasColor() const override { return true; }
  bool hasDepthImage() const override { return false; }
  void bind(bool color, bool depthImage) override;
  // The back buffer as drawn so far (before the swap), RGBA bottom row first, into an RGBA32
  // image of this size, uploaded: screenshots of the window.
  void readColor(Texture2D& image);

 private:
  int m_width, m_height;
};

}  // namespace render
