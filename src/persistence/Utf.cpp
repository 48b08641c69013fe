/*
 * Both conversions walk the input one code point at a time: they decode it, reject it if it is
 * malformed, then encode it in the other form. An error throws before anything is returned, so a
 * caller never gets a partly converted string.
 */
#include "persistence/Utf.h"

#include <cstdint>
#include <stdexcept>

namespace persistence {

namespace {

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

[[noreturn]] void badUtf8(std::size_t at) {
  throw std::invalid_argument("invalid UTF-8 at byte " + std::to_string(at));
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // Lead byte: how many continuation bytes follow, its payload, and the smallest value
    // the length may carry (anything below is an overlong form).
    std::size_t extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
      least = 0x10000;
    } else {
      badUtf8(i);
    }
    // Checks that the continuation bytes exist before the loop reads them. A two-byte lead as the
    // last byte leaves 1 <= 1 and is rejected; the subtraction cannot wrap because i is below the
    // size.
    if (text.size() - i <= extra) badUtf8(i);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) badUtf8(i + k);
      c = (c << 6) | (next & 0x3F);
    }
    // The bit patterns alone admit values that UTF-8 forbids: C0 80 decodes to 0, below the least
    // value 0x80, and F4 90 80 80 decodes to 0x110000, past the last code point.
    if (c < least || c > 0x10FFFF || isSurrogate(c)) badUtf8(i);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits 0x200 give
      // DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (isSurrogate(c)) {
      // The high half must come first, so a low surrogate met here is already unpaired. The length
      // test comes before the look at the next unit.
      const bool pair = c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                        text[i + 1] <= 0xDFFF;
      if (!pair) throw std::invalid_argument("lone surrogate at code unit " + std::to_string(i));
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low half is used up here; otherwise the loop would meet it again and reject it as
      // lone.
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace persistence
