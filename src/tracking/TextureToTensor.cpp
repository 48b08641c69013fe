/*
 * Turns a picture into a model's input tensor in two stages. Resize draws the source into a render
 * texture of the requested size, using a matrix for turn and mirroring and a vector for the crop;
 * a ToTensor overload then reads that texture back and writes it top row first, converting the
 * bytes to the tensor's type. The textures and the material are kept between calls, and a texture
 * is replaced when its size no longer fits, so a returned reference lasts only until such a change
 * or Dispose.
 */
#include "tracking/TextureToTensor.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace wreckroom {

namespace {

// Set once, when the class is first used. ("_VertTransform" and "_UVRect" would be reserved
// identifiers in C++, so the C++ names carry an "ID" suffix instead.)
struct ClassValues {
  int VertTransformID;
  int UVRectID;
  render::Matrix4x4 PUSH_MATRIX;
  render::Matrix4x4 POP_MATRIX;
};

const ClassValues& classValues() {
  static const ClassValues values = [] {
    // Registration has to come before Resize looks the shader up by name. A function-local static
    // runs this once, however many converters are made.
    registerResizeShader();
    return ClassValues{render::Shader::propertyToID("_VertTransform"), render::Shader::propertyToID("_UVRect"),
                       render::Matrix4x4::translate({0.5f, 0.5f, 0}), render::Matrix4x4::translate({-0.5f, -0.5f, 0})};
  }();
  return values;
}

}  // namespace

TextureToTensor::TextureToTensor() { classValues(); }

TextureToTensor::~TextureToTensor() { Dispose(); }

// The options are taken by value, so the flip forced below for live cameras does not reach the
// caller's copy.
render::RenderTexture& TextureToTensor::Resize(const render::Texture& texture, ResizeOptions options) {
  const ClassValues& cv = classValues();
  if (!resizeTexture || resizeTexture->width() != options.width || resizeTexture->height() != options.height) {
    TryDispose(resizeTexture);
    resizeTexture = std::make_unique<render::RenderTexture>(options.width, options.height);
  }
  if (!transfromMat) transfromMat = std::make_unique<render::Material>(render::Shader::find(kResizeShaderName));

  float rotation = options.rotationDegree;
  if (texture.isLiveCamera()) {
    // A reported angle of 90 adds nothing to the requested turn, while an angle of 0 takes 90
    // degrees off it.
    rotation += texture.videoRotationAngle() - 90;
    options.flipX = true;
  }
  transfromMat->setMatrix(cv.VertTransformID, GetVertTransform(rotation, options.flipX, options.flipY));

  render::Vec4 st;
  if (options.isZooming) {
    st = GetTextureST(0, 0, options.zoomFactor, options.zoomedXposition, options.zoomedYposition);
  } else {
    // The two aspects are width over height, so a 640 x 480 picture for a 300 x 300 input passes
    // about 1.33 and 1.
    st = GetTextureST(static_cast<float>(texture.width()) / static_cast<float>(texture.height()),
                      static_cast<float>(options.width) / static_cast<float>(options.height), options.aspectMode);
  }
  transfromMat->setVector(cv.UVRectID, st);

  render::blit(texture, *resizeTexture, *transfromMat, 0);
  return *resizeTexture;
}

template <class T, class Convert>
void TextureToTensor::copyToTensor(render::RenderTexture& texture, ImageTensor<T>& inputs, Convert convert) {
  const int w = texture.width();
  const int h = texture.height();
  // Only a tensor that is too small is refused. In a larger one the picture fills the first rows
  // and columns and the first three channels, and the remaining elements keep their old values.
  if (inputs.height < h || inputs.width < w || inputs.channels < 3) {
    throw std::invalid_argument("tensor [" + std::to_string(inputs.height) + ", " + std::to_string(inputs.width) +
                                ", " + std::to_string(inputs.channels) + "] is too small for a " + std::to_string(w) +
                                " x " + std::to_string(h) + " picture");
  }
  // The read-back image's own bytes, RGB bottom row first, go straight into the tensor: nothing
  // draws the read-back image, so it is not uploaded on the way.
  const std::uint8_t* pixel = readBack(texture).rawTextureData().data();
  const auto channels = static_cast<std::size_t>(inputs.channels);
  const auto rowBytes = static_cast<std::size_t>(w) * 3;
  for (int y = 0; y < h; ++y, pixel += rowBytes) {
    // Image rows run bottom to top and tensor rows top to bottom: with h = 300, image row 0 goes
    // to tensor row 299. The step uses the tensor's own width, which may exceed the picture's.
    T* out =
        inputs.data.data() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(inputs.width) * channels;
    // This shortcut skips convert, so it holds only while the conversion to a one-byte type keeps
    // the bits unchanged, as the int8 overload's does.
    if constexpr (sizeof(T) == 1) {
      if (channels == 3) {
        // Bytes as they are: the tensor's row is the image's row.
        std::memcpy(out, pixel, rowBytes);
        continue;
      }
    }
    const std::uint8_t* in = pixel;
    for (int x = 0; x < w; ++x, in += 3, out += channels) {
      out[0] = convert(in[0]);
      out[1] = convert(in[1]);
      out[2] = convert(in[2]);
    }
  }
}

void TextureToTensor::ToTensor(render::RenderTexture& texture, ImageTensor<std::int8_t>& inputs) {
  // The cast keeps the bit pattern, so 200 is stored as -56; SSD::Invoke relies on this when it
  // casts back to unsigned and shifts the range.
  copyToTensor(texture, inputs, [](std::uint8_t b) { return static_cast<std::int8_t>(b); });
}

void TextureToTensor::ToTensor(render::RenderTexture& texture, ImageTensor<float>& inputs) {
  copyToTensor(texture, inputs, [](std::uint8_t b) { return static_cast<float>(b) / 255.0f; });
}

void TextureToTensor::ToTensor(render::RenderTexture& texture, ImageTensor<float>& inputs, float offset, float scale) {
  // The offset is taken off before scaling: with offset 128 and scale 0.0078125, byte 0 becomes -1
  // and byte 128 becomes 0.
  copyToTensor(texture, inputs, [offset, scale](std::uint8_t b) { return (static_cast<float>(b) - offset) * scale; });
}

render::Texture2D& TextureToTensor::readBack(render::RenderTexture& texture) {
  if (!fetchTexture || !IsSameSize(*fetchTexture, texture)) {
    fetchTexture = std::make_unique<render::Texture2D>(texture.width(), texture.height(), render::TextureFormat::RGB24,
                                                       false, false);
  }
  // Pixels are read from the active render target, so the texture is made active for the read and
  // the previous target is put back for whoever was drawing.
  render::RenderTexture* previous = render::RenderTexture::active();
  render::RenderTexture::setActive(&texture);
  fetchTexture->readPixels({0, 0, texture.width(), texture.height()}, 0, 0);
  render::RenderTexture::setActive(previous);
  return *fetchTexture;
}

// The returned vector is a member that the next call overwrites; a caller that needs the pixels
// longer must copy them.
const std::vector<render::Color32>& TextureToTensor::FetchPixels(render::RenderTexture& texture) {
  render::Texture2D& image = readBack(texture);
  image.apply();
  image.getPixels32(fetchedPixels);
  return fetchedPixels;
}

render::Matrix4x4 TextureToTensor::GetVertTransform(float rotation, bool invertX, bool invertY) {
  const ClassValues& cv = classValues();
  const engine::Vec3 scale{invertX ? -1.0f : 1.0f, invertY ? -1.0f : 1.0f, 1.0f};
  const engine::Quat q = engine::Quat::euler(0, 0, rotation);
  const render::Matrix4x4 trs = render::Matrix4x4::TRS({0, 0, 0}, q, scale);
  // Read right to left: the centre moves to the origin, the flip and then the turn are applied,
  // and the centre moves back. With 90 degrees and no flip, (0, 0) goes to (-0.5, -0.5), then
  // (0.5, -0.5), then (1, 0).
  return cv.PUSH_MATRIX * trs * cv.POP_MATRIX;
}

render::Vec4 TextureToTensor::GetTextureST(float srcAspect, float dstAspect, AspectMode mode) {
  const float r = dstAspect / srcAspect;
  const float t = srcAspect / dstAspect;
  // A NaN aspect makes the comparison false: the picture counts as no wider than the output.
  const bool wider = srcAspect > dstAspect;
  switch (mode) {
    case AspectMode::None:
      return {1, 1, 0, 0};
    case AspectMode::Fit:
      // The result is scale x, scale y, offset x, offset y. Source aspect 2 and output aspect 1
      // give t = 2 and {1, 2, 0, -0.5}: v runs from -0.5 to 1.5, and the shader pads what falls
      // outside 0 to 1.
      return wider ? render::Vec4{1, t, 0, (1 - t) * 0.5f} : render::Vec4{r, 1, (1 - r) * 0.5f, 0};
    case AspectMode::Fill:
      // With the same aspects r = 0.5, giving {0.5, 1, 0.25, 0}: the middle half of the picture's
      // width at full height.
      return wider ? render::Vec4{r, 1, (1 - r) * 0.5f, 0} : render::Vec4{1, t, 0, (1 - t) * 0.5f};
    case AspectMode::Zoom:
      // A wider picture is scaled by r on both axes, here the middle half of each; otherwise the
      // result equals that of Fill.
      return wider ? render::Vec4{r, r, (1 - r) * 0.5f, (1 - r) * 0.5f} : render::Vec4{1, t, 0, (1 - t) * 0.5f};
  }
  throw std::invalid_argument("Unknown aspect mode");
}

render::Vec4 TextureToTensor::GetTextureST(float /*srcAspect*/, float /*dstAspect*/, float zoomFactor, float xPosFactor,
                                           float yPosFactor) {
  const float x = (xPosFactor + 0.5f) * (xPosFactor + 0.5f) - 0.5f;
  const float y = (yPosFactor + 0.5f) * (yPosFactor + 0.5f) - 0.5f;
  // Position 0.5 gives 1 * 1 - 0.5 = 0.5, so zoom factor 0.5 yields offset 0.25, a centred window.
  // Position 0 is clamped to 0 and gives offset 0.5, the far end; position 1 is clamped to 1 and
  // gives offset 0.
  return {zoomFactor, zoomFactor, (1 - zoomFactor) * (1 - respectBoundaries(x)),
          (1 - zoomFactor) * (1 - respectBoundaries(y))};
}

render::Rect TextureToTensor::GetUVRect(float srcAspect, float dstAspect, AspectMode mode) {
  const render::Vec4 st = GetTextureST(srcAspect, dstAspect, mode);
  return {st.z, st.w, st.x, st.y};
}

float TextureToTensor::respectBoundaries(float input) {
  if (input > 1) return 1;
  // NaN fails both comparisons and comes out as 0.
  return input > 0 ? input : 0.0f;
}

bool TextureToTensor::IsSameSize(const render::Texture& a, const render::Texture& b) {
  return a.width() == b.width() && a.height() == b.height();
}

// Each pointer is left empty, so a second call, such as the destructor's, finds nothing to free,
// and a later Resize builds its objects anew.
void TextureToTensor::Dispose() {
  TryDispose(resizeTexture);
  TryDispose(transfromMat);
  TryDispose(fetchTexture);
}

void TextureToTensor::TryDispose(std::unique_ptr<render::RenderTexture>& target) {
  if (!target) return;
  target->release();
  target.reset();
}

}  // namespace wreckroom
