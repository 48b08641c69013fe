#pragma once
// How a surface of a mesh looks: a colour times a texture (none, procedural, a PNG file or a
// picture made in code), lit by the scene's directional light and ambient or unlit, opaque or
// blended.
#include <filesystem>
#include <memory>
#include <variant>

#include "platform/engine/Math.h"
#include "platform/render/ProceduralTexture.h"
#include "platform/render/Texture.h"

namespace render {

// No texture (plain colour), a procedural one, a PNG file, or a picture made in code (drawn as
// its last `apply` left it).
using TextureSource =
    std::variant<std::monostate, ProceduralTexture, std::filesystem::path, std::shared_ptr<const Texture2D>>;

struct SurfaceMaterial {
  engine::Color color{1, 1, 1, 1};
  TextureSource texture;
  engine::Vec2 tiling{1, 1};  // texture repeats over the mesh's texture coordinates
  bool lit = true;
  // Blended over what is behind it, drawn after every opaque surface, farthest first; also
  // when the colour's alpha is below 1. Blended surfaces leave the depth image alone.
  bool transparent = false;

  bool isBlended() const { return transparent || color.a < 1; }
  friend bool operator==(const SurfaceMaterial&, const SurfaceMaterial&) = default;
};

}  // namespace render
