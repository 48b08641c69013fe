#pragma once
// Seeded textures made in code: wood planks, tiles, carpet, concrete, checker. The same
// description gives the same pixels on every machine (integer hashing, no library randomness),
// and every pattern tiles seamlessly, so floors can repeat it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Texture.h"

namespace render {

enum class TexturePattern { Wood, Tiles, Carpet, Concrete, Checker };

struct ProceduralTexture {
  TexturePattern pattern = TexturePattern::Checker;
  std::uint32_t seed = 0;
  int size = 256;  // pixels, square
  // Base colour and second colour (gaps, grout, the other squares); empty or one entry: the
  // pattern's own for the missing ones.
  std::vector<engine::Color> colors;

  // An RGBA32 image, uploaded. Fails with an engine error on a size outside 8 … 4096.
  std::unique_ptr<Texture2D> generate() const;
  friend bool operator==(const ProceduralTexture&, const ProceduralTexture&) = default;
};

// "wood", "tiles", "carpet", "concrete", "checker"; throws an engine error on other names.
TexturePattern texturePatternNamed(const std::string& name);

}  // namespace render
