#pragma once
// Turns a picture into the input tensor of an image model: `Resize` draws it through the resize
// shader into a render target of the model's input size (turned, mirrored, cropped or padded),
// `ToTensor` reads that target back and copies its pixels into the tensor, top row first, in one pass.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/RenderMath.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "tracking/ImageTensor.h"
#include "tracking/ResizeOptions.h"

namespace wreckroom {

// The name under which the resize shader is registered.
inline constexpr const char* kResizeShaderName = "Hidden/TFLite/Resize";

class TextureToTensor {
 public:
  TextureToTensor();
  ~TextureToTensor();
  TextureToTensor(const TextureToTensor&) = delete;
  TextureToTensor& operator=(const TextureToTensor&) = delete;

  // `options` is this call's own copy: the turn of a live camera texture changes only it.
  render::RenderTexture& Resize(const render::Texture& texture, ResizeOptions options);

  // Bytes as int8, bytes ÷ 255, or (byte − offset) × scale. `inputs` must be at least
  // [height, width, 3] of the target.
  void ToTensor(render::RenderTexture& texture, ImageTensor<std::int8_t>& inputs);
  void ToTensor(render::RenderTexture& texture, ImageTensor<float>& inputs);
  void ToTensor(render::RenderTexture& texture, ImageTensor<float>& inputs, float offset, float scale);

  // The target's pixels as RGBA, bottom row first; the array is reused by the next call.
  const std::vector<render::Color32>& FetchPixels(render::RenderTexture& texture);

  static render::Matrix4x4 GetVertTransform(float rotation, bool invertX, bool invertY);
  // (scale x, scale y, offset x, offset y).
  static render::Vec4 GetTextureST(float srcAspect, float dstAspect, AspectMode mode);
  static render::Vec4 GetTextureST(float srcAspect, float dstAspect, float zoomFactor, float xPosFactor,
                                   float yPosFactor);
  static render::Rect GetUVRect(float srcAspect, float dstAspect, AspectMode mode);
  static float respectBoundaries(float input);
  static bool IsSameSize(const render::Texture& a, const render::Texture& b);

  void Dispose();

  // The resize material and the read-back image; none before first use.
  render::Material* material() const { return transfromMat.get(); }
  render::Texture2D* texture() const { return fetchTexture.get(); }

 private:
  template <class T, class Convert>
  void copyToTensor(render::RenderTexture& texture, ImageTensor<T>& inputs, Convert convert);
  // Reads the target into the read-back image's bytes (made or re-made for its size).
  render::Texture2D& readBack(render::RenderTexture& texture);

  static void TryDispose(std::unique_ptr<render::RenderTexture>& target);
  template <class Resource>
  static void TryDispose(std::unique_ptr<Resource>& resource) {
    resource.reset();
  }

  std::unique_ptr<render::RenderTexture> resizeTexture;
  std::unique_ptr<render::Material> transfromMat;
  std::unique_ptr<render::Texture2D> fetchTexture;
  std::vector<render::Color32> fetchedPixels;
};

// Registers the resize shader; done by the first TextureToTensor.
void registerResizeShader();

}  // namespace wreckroom
