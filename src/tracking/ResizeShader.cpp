// The resize shader of the detector's image conversion.
//
// For each target pixel with texture coordinates uv (pixel centres), the picture is sampled at
//   src = (_VertTransform * uv) * _UVRect.xy + _UVRect.zw,
// bilinearly, clamped to the edge; where src leaves the picture the pixel is padding, opaque
// black. The matrix works on the coordinates the target samples with (not on the quad's
// corners): with a turn of 90 degrees, target (u, v) shows picture (1 - v, u), so a landscape
// camera picture whose top faces the screen's right edge in portrait comes out upright as
// the portrait screen shows it.
#include "platform/render/Sampling.h"
#include "platform/render/Shader.h"
#include "tracking/TextureToTensor.h"

namespace wreckroom {

namespace {

void resizePass(int vertTransformID, int uvRectID, const render::Texture& source, const render::PassTarget& target,
                const render::Material& material) {
  const render::Matrix4x4 m = material.getMatrix(vertTransformID);
  const render::Vec4 st = material.getVector(uvRectID);
  // src = A * uv + b, with the matrix's z column unused (uv has z = 0).
  const float a00 = m(0, 0) * st.x, a01 = m(0, 1) * st.x, b0 = m(0, 3) * st.x + st.z;
  const float a10 = m(1, 0) * st.y, a11 = m(1, 1) * st.y, b1 = m(1, 3) * st.y + st.w;

  const render::BilinearSampler sampler(source);
  const float invW = 1.0f / static_cast<float>(target.width);
  const float invH = 1.0f / static_cast<float>(target.height);
  render::Color32* out = target.pixels.data();
  for (int j = target.firstRow; j < target.firstRow + target.rows(); ++j) {
    const float v = (static_cast<float>(j) + 0.5f) * invH;
    for (int i = 0; i < target.width; ++i, ++out) {
      const float u = (static_cast<float>(i) + 0.5f) * invW;
      const float su = a00 * u + a01 * v + b0;
      const float sv = a10 * u + a11 * v + b1;
      const bool inside = su >= 0 && su <= 1 && sv >= 0 && sv <= 1;
      *out = inside ? sampler.sample(su, sv) : render::Color32{0, 0, 0, 255};
    }
  }
}

}  // namespace

void registerResizeShader() {
  const int vertTransformID = render::Shader::propertyToID("_VertTransform");
  const int uvRectID = render::Shader::propertyToID("_UVRect");
  render::Shader::add(kResizeShaderName, {[vertTransformID, uvRectID](const render::Texture& source,
                                                                      const render::PassTarget& target,
                                                                      const render::Material& material) {
                        resizePass(vertTransformID, uvRectID, source, target, material);
                      }});
}

}  // namespace wreckroom
