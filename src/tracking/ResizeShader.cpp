// The resize shader of the detector's image conversion.
//
// For each target pixel with texture coordinates uv (pixel centres), the picture is sampled at
//   src = (_VertTransform * uv) * _UVRect.xy + _UVRect.zw,
// bilinearly, clamped to the edge; where src leaves the picture the pixel is padding, opaque
// black. The matrix works on the coordinates the target samples with (not on the quad's
// corners): with a turn of 90 degrees, target (u, v) shows picture (1 - v, u), so a landscape
// camera picture whose top faces the screen's right edge in portrait comes out upright as
// the portrait screen shows it.
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/render/Sampling.h"
#include "platform/render/Shader.h"
#include "tracking/TextureToTensor.h"

namespace wreckroom {

namespace {

using Sampler = render::BilinearSampler;

constexpr render::Color32 kPadding{0, 0, 0, 255};

// Where one target pixel samples along one picture axis, and whether that is inside the picture.
struct AxisTap {
  Sampler::Tap tap;
  bool inside = false;
};

AxisTap axisTap(float coord, int size) { return {Sampler::tap(coord, size), coord >= 0 && coord <= 1}; }

// The target's row or column k of `count` has its pixel centre at (k + 0.5) / count.
float centre(int k, float inverseCount) { return (static_cast<float>(k) + 0.5f) * inverseCount; }

void resizePass(int vertTransformID, int uvRectID, const render::Texture& source, const render::PassTarget& target,
                const render::Material& material) {
  const render::Matrix4x4 m = material.getMatrix(vertTransformID);
  const render::Vec4 st = material.getVector(uvRectID);
  // src = A * uv + b, with the matrix's z column unused (uv has z = 0).
  const float a00 = m(0, 0) * st.x, a01 = m(0, 1) * st.x, b0 = m(0, 3) * st.x + st.z;
  const float a10 = m(1, 0) * st.y, a11 = m(1, 1) * st.y, b1 = m(1, 3) * st.y + st.w;

  const Sampler sampler(source);
  const float invW = 1.0f / static_cast<float>(target.width);
  const float invH = 1.0f / static_cast<float>(target.height);
  render::Color32* out = target.pixels.data();
  const int endRow = target.firstRow + target.rows();

  // With no turn, or a quarter turn, each picture axis follows one target axis: the taps along
  // a target row are worked out once per draw band instead of once per pixel. Terms that move
  // the sample by less than 1/512 texel over the whole target are left out.
  const float nearX = 1.0f / (512.0f * static_cast<float>(sampler.width()));
  const float nearY = 1.0f / (512.0f * static_cast<float>(sampler.height()));
  const bool straight = std::abs(a01) < nearX && std::abs(a10) < nearY;
  const bool quarter = std::abs(a00) < nearX && std::abs(a11) < nearY;
  if (straight || quarter) {
    thread_local std::vector<AxisTap> across;
    across.resize(static_cast<std::size_t>(target.width));
    for (int i = 0; i < target.width; ++i) {
      const float u = centre(i, invW);
      across[static_cast<std::size_t>(i)] =
          straight ? axisTap(a00 * u + b0, sampler.width()) : axisTap(a10 * u + b1, sampler.height());
    }
    if (straight) {
      for (int j = target.firstRow; j < endRow; ++j) {
        const AxisTap along = axisTap(a11 * centre(j, invH) + b1, sampler.height());
        for (const AxisTap& a : across) *out++ = along.inside && a.inside ? sampler.sample(a.tap, along.tap) : kPadding;
      }
      return;
    }
    // A quarter turn: a target row runs down a picture column. Column by column of the target,
    // the pass's rows read neighbouring texels of the same two picture rows, front to back,
    // which keeps the picture's reads in the cache.
    thread_local std::vector<AxisTap> down;
    down.resize(static_cast<std::size_t>(endRow - target.firstRow));
    for (int j = target.firstRow; j < endRow; ++j)
      down[static_cast<std::size_t>(j - target.firstRow)] = axisTap(a01 * centre(j, invH) + b0, sampler.width());
    const auto width = static_cast<std::size_t>(target.width);
    for (std::size_t i = 0; i < width; ++i) {
      // A copy: the pixel stores are byte stores, which could alias the tap in memory and would
      // have it read again, and its rows' addresses worked out again, for every pixel.
      const AxisTap a = across[i];
      render::Color32* column = out + i;
      for (const AxisTap& along : down) {
        *column = along.inside && a.inside ? sampler.sample(along.tap, a.tap) : kPadding;
        column += width;
      }
    }
    return;
  }

  for (int j = target.firstRow; j < endRow; ++j) {
    const float v = centre(j, invH);
    for (int i = 0; i < target.width; ++i, ++out) {
      const float u = centre(i, invW);
      const float su = a00 * u + a01 * v + b0;
      const float sv = a10 * u + a11 * v + b1;
      const bool inside = su >= 0 && su <= 1 && sv >= 0 && sv <= 1;
      *out = inside ? sampler.sample(su, sv) : kPadding;
    }
  }
}

}  // namespace

void registerResizeShader() {
  const int vertTransformID = render::Shader::propertyToID("_VertTransform");
  const int uvRectID = render::Shader::propertyToID("_UVRect");
  render::Shader::add(kResizeShaderName,
                      {[vertTransformID, uvRectID](const render::Texture& source, const render::PassTarget& target,
                                                   const render::Material& material) {
                        resizePass(vertTransformID, uvRectID, source, target, material);
                      }});
}

}  // namespace wreckroom
