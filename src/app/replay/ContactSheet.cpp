/*
 * Shrinks pictures as they are added and lays them out as one grid image on request. add()
 * averages blocks of RGBA pixels into small RGB pictures, compose() copies these into equal cells
 * on a plain ground, and save() writes the result as a PNG. The small pictures are kept, so a
 * sheet can be composed at any time and added to afterwards.
 */
#include "app/replay/ContactSheet.h"

#include <algorithm>
#include <stdexcept>

#include "platform/render/Png.h"

namespace replay {

namespace {

constexpr std::uint8_t kGround[3] = {24, 24, 28};

}  // namespace

ContactSheet::ContactSheet(int shrink) : m_shrink(std::max(1, shrink)) {}

void ContactSheet::add(const render::Texture2D& picture) {
  if (picture.format() != render::TextureFormat::RGBA32)
    throw std::invalid_argument("a contact sheet takes RGBA pictures");
  // Whole blocks only: at a shrink of 2, a picture 101 wide gives 50 small pixels and its last
  // column is left out.
  const int w = std::max(1, picture.width() / m_shrink), h = std::max(1, picture.height() / m_shrink);
  auto small = std::make_unique<render::Texture2D>(w, h, render::TextureFormat::RGB24);
  const std::uint8_t* from = picture.rawTextureData().data();
  std::uint8_t* to = small->rawTextureData().data();
  const int n = m_shrink * m_shrink;
  // Each small pixel is the mean of the block it stands for.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < m_shrink; ++dy)
        for (int dx = 0; dx < m_shrink; ++dx) {
          const std::uint8_t* p =
              from + (static_cast<std::size_t>(y * m_shrink + dy) * static_cast<std::size_t>(picture.width()) +
                      static_cast<std::size_t>(x * m_shrink + dx)) *
                         4;
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      std::uint8_t* q =
          to + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
      // Alpha is not read, and the division rounds down: four reds of 10, 10, 11 and 12 sum to 43
      // and give 10.
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(sum[c] / n);
    }
  m_moments.push_back(std::move(small));
}

std::unique_ptr<render::Texture2D> ContactSheet::compose() const {
  if (m_moments.empty()) return nullptr;
  int cellW = 0, cellH = 0;
  for (const auto& m : m_moments) cellW = std::max(cellW, m->width()), cellH = std::max(cellH, m->height());
  // Rows are rounded up and a short single row narrows the sheet: 3 pictures take 3 columns and 1
  // row, 5 take 4 columns and 2 rows.
  const int count = size(), columns = std::min(kColumns, count), rows = (count + kColumns - 1) / kColumns;
  const int W = columns * cellW + (columns + 1) * kGap, H = rows * cellH + (rows + 1) * kGap;
  auto sheet = std::make_unique<render::Texture2D>(W, H, render::TextureFormat::RGB24);
  std::uint8_t* out = sheet->rawTextureData().data();
  for (std::size_t i = 0; i < static_cast<std::size_t>(W) * static_cast<std::size_t>(H); ++i)
    std::copy(kGround, kGround + 3, out + i * 3);
  for (int i = 0; i < count; ++i) {
    const render::Texture2D& m = *m_moments[static_cast<std::size_t>(i)];
    // Rows count from the top of the sheet; CPU images from the bottom.
    const int left = kGap + (i % kColumns) * (cellW + kGap);
    const int top = kGap + (i / kColumns) * (cellH + kGap);
    // The lowest row of the picture, counted from the sheet's bottom. With two rows of cells 60
    // high, H is 2 * 60 + 3 * 8 = 144; the first row has top 8, so its pictures fill rows 76 to
    // 135 and 8 rows of ground stay above. A picture smaller than its cell sits at the cell's top
    // left.
    const int bottom = H - top - m.height();
    const std::uint8_t* from = m.rawTextureData().data();
    for (int y = 0; y < m.height(); ++y)
      std::copy_n(
          from + static_cast<std::size_t>(y) * static_cast<std::size_t>(m.width()) * 3,
          static_cast<std::size_t>(m.width()) * 3,
          out + (static_cast<std::size_t>(bottom + y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(left)) *
                    3);
  }
  return sheet;
}

void ContactSheet::save(const std::filesystem::path& path) const {
  const auto sheet = compose();
  if (!sheet) throw std::runtime_error("no moments for the contact sheet " + path.string());
  render::savePng(*sheet, path);
}

}  // namespace replay
