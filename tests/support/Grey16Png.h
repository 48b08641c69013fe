#pragma once
// Reads a 16-bit grey PNG file with libpng's own reader, as other tools read it, for tests of
// what the project writes. Link PNG::PNG.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {

struct Grey16 {
  int width = 0, height = 0;
  std::vector<std::uint16_t> values;  // top row first, as in the file
};

inline Grey16 readGrey16Png(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + file.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Grey16 out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    throw std::runtime_error(file.string() + " is not a readable PNG file");
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  const bool grey16 = png_get_bit_depth(png, info) == 16 && png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY;
  if (grey16) {
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    png_bytepp rows = png_get_rows(png, info);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)  // samples are big-endian in the file
        out.values.push_back(static_cast<std::uint16_t>(rows[y][2 * x] << 8 | rows[y][2 * x + 1]));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  if (!grey16) throw std::runtime_error(file.string() + " is not a 16-bit grey picture");
  return out;
}

}  // namespace testsupport
