/*
 * Creates framebuffers to draw into and copies their pixels back to CPU memory. An offscreen
 * target keeps colour at attachment 0 and distances at attachment 1, beside a depth buffer used
 * for depth testing; bind chooses which of the two a pass writes. The read-back overloads taking
 * images prepare or check the storage and then read into a span. The GL context must be current
 * for all of this, and bindings are left changed, so call bind before drawing to a target again.
 */
#include "platform/render/FrameTarget.h"

#include <string>

#include "platform/engine/Error.h"

namespace render {

namespace {

// The storage is immutable with a single level, so another size needs a new texture. Nearest
// filtering matters for the float format, which OpenGL ES cannot filter linearly without an
// extension. The new texture stays bound to the active unit.
gl::Texture makeAttachment(GLenum internalFormat, int width, int height) {
  gl::Texture texture = gl::makeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexStorage2D(GL_TEXTURE_2D, 1, internalFormat, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// Reads a target of width x height into `image` with `read` and uploads it.
template <class Read>
void readColorInto(Texture2D& image, int width, int height, Read read) {
  // The readers write width x height pixels of four bytes straight into the image's memory, so
  // size and format must match first. The window's reader has no size check of its own and depends
  // on this one.
  if (image.width() != width || image.height() != height || image.format() != TextureFormat::RGBA32) {
    throw engine::EngineError("read-back of colour into an image that is not RGBA32 of the target's size");
  }
  const std::span<std::uint8_t> bytes = image.rawTextureData();
  read(std::span<Color32>(reinterpret_cast<Color32*>(bytes.data()), bytes.size() / sizeof(Color32)));
  image.apply();
}

}  // namespace

OffscreenTarget::OffscreenTarget(int width, int height, Contents contents)
    : m_width(width), m_height(height), m_contents(contents) {
  // Comes before any GL object is made, as the calls below act on the current context.
  gl::requireCurrentContext();
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw engine::EngineError("invalid target size " + std::to_string(width) + " x " + std::to_string(height));
  }
  m_framebuffer = gl::makeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer.get());
  if (hasColor()) {
    m_color = makeAttachment(GL_RGBA8, width, height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color.get(), 0);
  }
  // Distances stay at attachment 1 even when there is no colour, so the same shader output serves
  // every kind of target.
  if (hasDepthImage()) {
    m_depthImage = makeAttachment(GL_R32F, width, height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, m_depthImage.get(), 0);
  }
  // Made for all contents, since depth testing needs it; it is never read back, and distances come
  // from the float texture instead.
  m_depthBuffer = gl::makeRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer.get());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer.get());
  // OpenGL ES can draw into R32F only with an extension, so a driver lacking it is caught here
  // rather than at the first draw.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    throw engine::EngineError("the offscreen target cannot be drawn into (status " + std::to_string(status) + ")");
  }
  if (hasDepthImage()) {
    // Float targets read back as RGBA always; as RED only where the driver says so.
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    // The driver answers for the framebuffer and read buffer selected now, which is why
    // glReadBuffer comes first. Both format and type must match for the single-channel path.
    GLint format = GL_RGBA, type = GL_FLOAT;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    m_depthReadFormat = (format == GL_RED && type == GL_FLOAT) ? GL_RED : GL_RGBA;
  }
  gl::check("creating an offscreen target");
}

void OffscreenTarget::bind(bool color, bool depthImage) {
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer.get());
  // An entry's position is the shader output's location, so an unwanted output becomes GL_NONE and
  // its writes are dropped; the other entry does not move up.
  const GLenum buffers[2] = {color && hasColor() ? GLenum{GL_COLOR_ATTACHMENT0} : GLenum{GL_NONE},
                             depthImage && hasDepthImage() ? GLenum{GL_COLOR_ATTACHMENT1} : GLenum{GL_NONE}};
  glDrawBuffers(2, buffers);
  // The viewport belongs to the context, not the framebuffer, so it has to be set at each bind.
  glViewport(0, 0, m_width, m_height);
}

void OffscreenTarget::requireSize(std::size_t have, const char* what) const {
  // Widened before multiplying. A larger buffer is accepted, and the pixels beyond the target's
  // size are left untouched.
  const auto need = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  if (have < need) {
    throw engine::EngineError(std::string("read-back of ") + what + ": room for " + std::to_string(have) +
                              " pixels, the target has " + std::to_string(need));
  }
}

void OffscreenTarget::bindForReading(GLenum attachment) {
  // Only the read binding changes, so a different framebuffer bound for drawing stays bound.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer.get());
  glReadBuffer(attachment);
  // Pixels here take 4 or 16 bytes, so rows aligned to 4 have no padding. An alignment of 8 left
  // by other code would pad a 3-pixel RGBA row from 12 to 16 bytes and shift the rows after it.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

void OffscreenTarget::readColor(std::span<Color32> out) {
  if (!hasColor()) throw engine::EngineError("read-back of colour from a target without colour");
  requireSize(out.size(), "colour");
  bindForReading(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  gl::check("reading back colour");
}

void OffscreenTarget::readColor(Texture2D& image) {
  // The lambda passes a span, so this picks the span overload and does not call itself.
  readColorInto(image, m_width, m_height, [this](std::span<Color32> pixels) { readColor(pixels); });
}

void OffscreenTarget::readDepth(std::span<float> out) {
  if (!hasDepthImage()) throw engine::EngineError("read-back of depth from a target without a depth image");
  requireSize(out.size(), "depth");
  bindForReading(GL_COLOR_ATTACHMENT1);
  if (m_depthReadFormat == GL_RED) {
    glReadPixels(0, 0, m_width, m_height, GL_RED, GL_FLOAT, out.data());
  } else {
    // Kept as a member so that repeated read-backs of the same target reuse the memory.
    m_depthRgba.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_FLOAT, m_depthRgba.data());
    // The distance is the first of each four floats: pixel 2 comes from element 8.
    for (std::size_t i = 0; i * 4 < m_depthRgba.size(); ++i) out[i] = m_depthRgba[i * 4];
  }
  gl::check("reading back depth");
}

void OffscreenTarget::readDepth(DepthImage& image) {
  image.width = m_width;
  image.height = m_height;
  // Sized exactly, so the room check in the span overload passes; an image used again at the same
  // size does not reallocate.
  image.values.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
  readDepth(std::span<float>(image.values));
}

// Both flags are ignored, as a window has only its colour to write. The size is the one last given
// by the constructor or resize, so it must follow the window's.
void DefaultFramebuffer::bind(bool, bool) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, m_width, m_height);
}

void DefaultFramebuffer::readColor(Texture2D& image) {
  readColorInto(image, m_width, m_height, [this](std::span<Color32> pixels) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl::check("reading back the window");
  });
}

}  // namespace render
