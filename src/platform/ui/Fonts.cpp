/*
 * Lays out UTF-8 text as textured quads, using glyphs that FreeType rasterises into atlas pages.
 * layout fetches the Face for a font and pixel size, measures and breaks the lines, places a quad
 * for each visible glyph, then uploads the pages that changed. Faces, glyphs and pages are kept
 * for later layouts, and the quads share ownership of their page.
 */
#include "platform/ui/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/engine/Error.h"

namespace ui {

namespace {

constexpr int kAtlasSize = 512;
constexpr int kMinPixels = 4, kMaxPixels = 200;
const std::filesystem::path kSystemFonts = "/usr/share/fonts/truetype/dejavu";

// Reads the sequence length from the lead byte, then adds six bits for each continuation byte. C3
// A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. A bad lead byte, a wrong continuation or a
// sequence cut off by the end of the text gives the replacement character U+FFFD.
std::vector<std::uint32_t> decodeUtf8(const std::string& text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    std::uint32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // A bad sequence skips one byte only, so C3 41 yields U+FFFD and then 'A' instead of losing
    // the letter.
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return out;
}

}  // namespace

// Must outlive each Face, because FT_Done_FreeType also discards the faces opened from it.
struct Fonts::Library {
  FT_Library ft = nullptr;
  Library() {
    if (FT_Init_FreeType(&ft)) throw engine::EngineError("cannot start FreeType");
  }
  ~Library() { FT_Done_FreeType(ft); }
};

// One font at one pixel size, with its own glyph cache and atlas pages.
struct Fonts::Face {
  struct Glyph {
    // Stays -1 for a glyph without a bitmap, such as a space, which only moves the pen.
    int page = -1;
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas
    int left = 0, top = 0;                    // bitmap offset from the pen, y up
    float advance = 0;
  };

  FT_Face face = nullptr;
  float ascender = 0, descender = 0, lineHeight = 0;  // pixels
  std::unordered_map<std::uint32_t, Glyph> glyphs;
  std::vector<std::shared_ptr<render::Texture2D>> pages;
  // One entry per page, set when its pixels have changed since the last upload.
  std::vector<bool> dirty;
  // The next free spot and the current shelf's height, on the last page only; earlier pages are
  // not filled further.
  int penX = 0, penY = 0, rowHeight = 0;

  ~Face() {
    if (face) FT_Done_Face(face);
  }

  // Rasterises a code point on first use. A failed load is cached as well, as a blank with no
  // advance, so it is not tried again. References stay valid as the cache grows, since
  // unordered_map does not move its elements.
  const Glyph& glyph(std::uint32_t codepoint) {
    if (auto it = glyphs.find(codepoint); it != glyphs.end()) return it->second;
    Glyph g;
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      // FreeType gives advances in 1/64 pixel: 640 is 10 pixels.
      g.advance = static_cast<float>(slot->advance.x) / 64.0f;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int>(bitmap.width);
      g.height = static_cast<int>(bitmap.rows);
      if (g.width > 0 && g.height > 0) place(g, bitmap);
    }
    return glyphs.emplace(codepoint, g).first->second;
  }

  // Shelf packing, one pixel apart; a new atlas when this one is full.
  void place(Glyph& g, const FT_Bitmap& bitmap) {
    // The extra 1 is the gap after the glyph. A glyph 10 wide still fits at penX 501 (501 + 10 + 1
    // = 512) but starts a new shelf at 502.
    if (penX + g.width + 1 > kAtlasSize) {
      penX = 0;
      penY += rowHeight + 1;
      rowHeight = 0;
    }
    if (pages.empty() || penY + g.height + 1 > kAtlasSize) {
      auto page = std::make_shared<render::Texture2D>(kAtlasSize, kAtlasSize);
      auto bytes = page->rawTextureData();
      // Colour is white over the whole page, so the copy below needs to write only alpha, the
      // glyph's coverage.
      for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = bytes[i + 1] = bytes[i + 2] = 255;
      pages.push_back(std::move(page));
      dirty.push_back(true);
      penX = penY = rowHeight = 0;
    }
    g.page = static_cast<int>(pages.size()) - 1;
    g.x = penX;
    g.y = penY;
    std::uint8_t* atlas = pages.back()->rawTextureData().data();
    for (int row = 0; row < g.height; ++row) {
      // The bitmap's first row is the glyph's top; the atlas is bottom row first.
      const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      // With y 0 and height 10, bitmap row 0 lands in atlas row 9. Source rows step by pitch,
      // which can differ from the width.
      std::uint8_t* dst = atlas + (static_cast<std::size_t>(g.y + g.height - 1 - row) * kAtlasSize + g.x) * 4;
      for (int x = 0; x < g.width; ++x) dst[x * 4 + 3] = src[x];
    }
    dirty[static_cast<std::size_t>(g.page)] = true;
    penX += g.width + 1;
    rowHeight = std::max(rowHeight, g.height);
  }

  void upload() {
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (dirty[i]) {
        pages[i]->apply();
        dirty[i] = false;
      }
  }
};

Fonts::Fonts(std::vector<std::filesystem::path> searchFolders)
    : m_library(std::make_unique<Library>()), m_folders(std::move(searchFolders)) {
  // Added last, so a font of the same name in the caller's folders wins.
  m_folders.push_back(kSystemFonts);
}

Fonts::~Fonts() = default;

// The first folder holding the file decides; if that file cannot be opened, later folders are not
// tried.
Fonts::Face& Fonts::face(const std::string& name, int pixels) {
  auto& slot = m_faces[{name, pixels}];
  if (slot) return *slot;
  std::filesystem::path file;
  for (const auto& folder : m_folders) {
    if (std::filesystem::exists(folder / (name + ".ttf"))) {
      file = folder / (name + ".ttf");
      break;
    }
  }
  auto face = std::make_unique<Face>();
  if (file.empty() || FT_New_Face(m_library->ft, file.c_str(), 0, &face->face) != 0) {
    // The lookup above has already inserted an empty entry, which is removed before throwing.
    m_faces.erase({name, pixels});
    throw engine::EngineError("font '" + name + "' not found or unreadable (looked for " + name +
                              ".ttf in the assets' fonts folder and " + kSystemFonts.string() + ")");
  }
  // Width 0 means the same as the height. The size must be set before the metrics are read, as
  // they depend on it.
  FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixels));
  const FT_Size_Metrics& m = face->face->size->metrics;
  face->ascender = static_cast<float>(m.ascender) / 64.0f;
  face->descender = static_cast<float>(m.descender) / 64.0f;
  face->lineHeight = static_cast<float>(m.height) / 64.0f;
  slot = std::move(face);
  return *slot;
}

TextLayout Fonts::layout(const std::string& font, float size, int pixels, const std::string& text, Rect rect,
                         TextAnchor alignment, bool wrap) {
  // Clamped before the scale is taken, so text keeps its requested size: size 100 at 400 pixels is
  // rasterised at 200 and scaled by 0.5.
  pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
  Face& f = face(font, pixels);
  const float scale = size / static_cast<float>(pixels);
  auto advance = [&](std::uint32_t cp) { return f.glyph(cp).advance * scale; };

  // Lines as ranges of code points.
  const std::vector<std::uint32_t> cps = decodeUtf8(text);
  struct Line {
    std::size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  std::size_t start = 0;
  // The <= gives empty text one line, and text ending in a newline a last empty line, both counted
  // in the height.
  while (start <= cps.size()) {
    std::size_t stop = start;
    while (stop < cps.size() && cps[stop] != '\n') ++stop;
    // Break [start, stop) between words where it outgrows the width.
    std::size_t begin = start;
    float width = 0, widthAtBreak = 0;
    std::size_t lastBreak = begin;
    for (std::size_t i = begin; i < stop; ++i) {
      if (cps[i] == ' ') {
        lastBreak = i;
        widthAtBreak = width;
      }
      width += advance(cps[i]);
      // With advances of 1 and width 4, "aa bb" overflows at the second b and is cut at the space,
      // giving a line of width 2. A word with no space before it on its line runs past the edge,
      // as there is nowhere to break.
      if (wrap && rect.width > 0 && width > rect.width && lastBreak > begin) {
        lines.push_back({begin, lastBreak, widthAtBreak});
        begin = lastBreak + 1;
        // The loop's ++i then lands on begin, so the characters moved to the new line are measured
        // again from zero.
        i = begin - 1;
        width = 0;
        lastBreak = begin;
      }
    }
    lines.push_back({begin, stop, width});
    start = stop + 1;
  }

  TextLayout out;
  const float lineHeight = f.lineHeight * scale, ascender = f.ascender * scale;
  out.height = lineHeight * static_cast<float>(lines.size());
  // Anchors count along rows of three from the top left: 5 gives column 2 and row 1, the middle
  // right.
  const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  // y points up, so top is the block's upper edge. A block 40 high centred in a rect from 0 to 100
  // has its top at 70.
  const float top = row == 0   ? rect.y + rect.height
                    : row == 1 ? rect.y + (rect.height + out.height) / 2
                               : rect.y + out.height;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    out.width = std::max(out.width, line.width);
    const float baseline = top - ascender - lineHeight * static_cast<float>(n);
    float pen = column == 0   ? rect.x
                : column == 1 ? rect.x + (rect.width - line.width) / 2
                              : rect.x + rect.width - line.width;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      // Already cached by the measuring pass, so no glyph is rasterised here.
      const Face::Glyph& g = f.glyph(cps[i]);
      if (g.page >= 0) {
        const auto page = static_cast<std::size_t>(g.page);
        const float inv = 1.0f / kAtlasSize;
        out.glyphs.push_back(
            {{pen + static_cast<float>(g.left) * scale, baseline + static_cast<float>(g.top - g.height) * scale,
              static_cast<float>(g.width) * scale, static_cast<float>(g.height) * scale},
             {static_cast<float>(g.x) * inv, static_cast<float>(g.y) * inv},
             {static_cast<float>(g.x + g.width) * inv, static_cast<float>(g.y + g.height) * inv},
             f.pages[page]});
      }
      pen += g.advance * scale;
    }
  }
  // Done once, after the new glyphs are in the atlas and before the caller receives quads that
  // refer to it.
  f.upload();
  return out;
}

}  // namespace ui
