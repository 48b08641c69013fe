/*
 * Turns texture sources into GL texture names and keeps the GL copies for later calls. A lookup
 * goes by source and use together, because filtering and wrapping belong to the GL texture: one
 * image used in two ways has two copies. On a miss the pixels are made or loaded and passed
 * through one upload routine. Lookups and uploads need a current context, and an upload leaves its
 * texture bound to GL_TEXTURE_2D.
 */
#include "platform/render/GpuTextures.h"

#include "platform/render/Png.h"

namespace render {

GpuTextures::GpuTextures() {
  Texture2D white(1, 1);
  std::fill(white.rawTextureData().begin(), white.rawTextureData().end(), std::uint8_t{255});
  white.apply();
  upload(white, TextureUse::Picture, m_white);
}

GLuint GpuTextures::upload(const Texture2D& image, TextureUse use, gl::Texture& into) {
  // An existing texture keeps its name and parameters, so a renewal replaces just the pixels and
  // callers holding the name see the new picture.
  const bool fresh = !into;
  if (fresh) into = gl::makeTexture();
  glBindTexture(GL_TEXTURE_2D, into.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Rows bottom first, as GL's texture rows are.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.gpuPixels().data());
  const bool surface = use == TextureUse::Surface;
  // glTexImage2D replaces level 0 alone, so the smaller levels are rebuilt at each upload.
  if (surface) glGenerateMipmap(GL_TEXTURE_2D);
  if (fresh) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, surface ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, surface ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, surface ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  }
  gl::check("uploading a texture");
  return into.get();
}

GLuint GpuTextures::get(const TextureSource& source, TextureUse use) {
  if (const auto* procedural = std::get_if<ProceduralTexture>(&source)) {
    for (auto& [key, texture] : m_procedural)
      if (key.first == *procedural && key.second == use) return texture.get();
    gl::Texture texture;
    upload(*procedural->generate(), use, texture);
    // Stored after the upload, so a throw leaves no half-made entry behind.
    m_procedural.emplace_back(std::make_pair(*procedural, use), std::move(texture));
    return m_procedural.back().second.get();
  }
  if (const auto* file = std::get_if<std::filesystem::path>(&source)) {
    if (m_unreadable.contains(*file)) return white();
    // This inserts an empty entry on the first request, which is why the failure path below erases
    // it again. The path is then marked unreadable for both uses.
    auto& texture = m_files[{*file, use}];
    if (!texture) {
      try {
        upload(*loadPng(*file), use, texture);
      } catch (...) {
        m_files.erase({*file, use});
        m_unreadable.insert(*file);
        throw;
      }
    }
    return texture.get();
  }
  if (const auto* picture = std::get_if<std::shared_ptr<const Texture2D>>(&source)) {
    return *picture ? get(*picture, use) : white();
  }
  return white();
}

GLuint GpuTextures::get(const std::shared_ptr<const Texture2D>& picture, TextureUse use) {
  // The key is a bare address, which a new picture may reuse, so the weak pointer decides whether
  // the entry still belongs to this one. The picture must not be null, as its revision is read
  // here.
  PictureCopy& copy = m_pictures[{picture.get(), use}];
  const bool same = !copy.picture.expired() && copy.picture.lock() == picture;
  if (!same || copy.revision != picture->revision() || !copy.texture) {
    if (!same) copy.texture.reset();  // another picture at a freed one's address
    copy.picture = picture;
    copy.revision = picture->revision();
    upload(*picture, use, copy.texture);
  }
  return copy.texture.get();
}

void GpuTextures::prune() {
  // Erasing an entry deletes its GL texture, so the context must be current here too.
  std::erase_if(m_pictures, [](const auto& entry) { return entry.second.picture.expired(); });
}

}  // namespace render
