#pragma once
// GL copies of textures, made on first use and kept: procedural textures and PNG files for the
// run, pictures made in code while they live (renewed when their revision changes).
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/SurfaceMaterial.h"

namespace render {

enum class TextureUse {
  Surface,  // repeats, mipmapped: mesh surfaces seen at any distance
  Picture,  // clamped to the edge, no mipmaps: sprites, the camera picture
};

class GpuTextures {
 public:
  GpuTextures();

  // White, for surfaces without a texture.
  GLuint white() const { return m_white.get(); }
  // Fails with an engine error when a PNG file cannot be read (the first time; white after
  // that) or a procedural texture is invalid.
  GLuint get(const TextureSource& source, TextureUse use);
  GLuint get(const std::shared_ptr<const Texture2D>& picture, TextureUse use);
  // Lets go of the copies of pictures that no longer live.
  void prune();

 private:
  struct PictureCopy {
    std::weak_ptr<const Texture2D> picture;
    std::uint64_t revision = 0;
    gl::Texture texture;
  };
  GLuint upload(const Texture2D& image, TextureUse use, gl::Texture& into);

  gl::Texture m_white;
  std::vector<std::pair<std::pair<ProceduralTexture, TextureUse>, gl::Texture>> m_procedural;
  std::map<std::pair<std::filesystem::path, TextureUse>, gl::Texture> m_files;
  std::set<std::filesystem::path> m_unreadable;
  std::map<std::pair<const Texture2D*, TextureUse>, PictureCopy> m_pictures;
};

}  // namespace render
