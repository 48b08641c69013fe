#pragma once
// A contact sheet: the key moments of a replay (the placed level, each push's start and end, the
// win panel) as small pictures in rows, in the order they came, written as one PNG file.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/render/Texture.h"

namespace replay {

class ContactSheet {
 public:
  static constexpr int kColumns = 4;
  static constexpr int kGap = 8;  // pixels between the pictures and around them

  // Pictures are shrunk by `shrink` (a whole number, 1 or more) on each side.
  explicit ContactSheet(int shrink = 2);

  // Keeps a shrunk copy of `picture` (RGBA32, bottom row first, as the game view gives it).
  void add(const render::Texture2D& picture);
  int size() const { return static_cast<int>(m_moments.size()); }

  // The sheet: kColumns pictures a row on a dark ground, first row at the top. Empty when nothing was added.
  std::unique_ptr<render::Texture2D> compose() const;
  // Writes compose() as a PNG file; throws when there is nothing to write or the file cannot be written.
  void save(const std::filesystem::path& path) const;

 private:
  int m_shrink;
  std::vector<std::unique_ptr<render::Texture2D>> m_moments;
};

}  // namespace replay
