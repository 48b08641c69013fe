#pragma once
// Text set with FreeType: font files by name ("DejaVuSans" is DejaVuSans.ttf, looked for in
// the given folders, then in the system's DejaVu folder), glyphs rendered once per size into
// atlas pictures, and lines laid out in a rectangle.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/ui/Ui.h"

namespace ui {

// One glyph to draw: where (the layout's units, y up), and which part of which atlas picture.
// Atlas pictures are white with the glyphs' coverage in alpha.
struct GlyphQuad {
  Rect box;
  engine::Vec2 uvMin, uvMax;
  std::shared_ptr<const render::Texture2D> atlas;
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;
  float width = 0, height = 0;  // of the set block of lines
};

class Fonts {
 public:
  explicit Fonts(std::vector<std::filesystem::path> searchFolders = {});
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Sets `text` (UTF-8; line feeds break lines) at `size` units a line's em in `rect`,
  // aligned as asked; glyphs are rendered at `pixels` pixels and scaled to `size`. Fails with
  // an engine error when the font cannot be found or read.
  TextLayout layout(const std::string& font, float size, int pixels, const std::string& text, Rect rect,
                    TextAnchor alignment, bool wrap);

 private:
  struct Face;
  Face& face(const std::string& name, int pixels);

  struct Library;
  std::unique_ptr<Library> m_library;
  std::vector<std::filesystem::path> m_folders;
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> m_faces;
};

}  // namespace ui
