// Reads text back from pictures of the text screen: a PNG frame, or the window's pixels, is
// cut into 9x16 cells and each cell matched against the font's glyphs.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vpc/devices/vga/font.h"

namespace vpc::host::testing {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

inline Picture read_png(const std::string& path) {
  Picture p;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
  img.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) return {};
  p.width = static_cast<int>(img.width);
  p.height = static_cast<int>(img.height);
  return p;
}

// The characters of text row `row` of a 720x400 picture, '?' for a cell that matches no
// glyph, trailing blanks dropped. A dot counts as set when it differs from the cell's ninth
// column (the background for every character but the line-drawing ones).
inline std::string text_row(const Picture& p, int row) {
  std::string line;
  if (p.width != 720 || p.height != 400) return "<not a text screen>";
  for (int col = 0; col < 80; ++col) {
    std::uint8_t cell[16];
    for (int y = 0; y < 16; ++y) {
      const std::uint8_t* bg = &p.rgb[(static_cast<std::size_t>(row * 16 + y) * 720 + col * 9 + 8) * 3];
      std::uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(row * 16 + y) * 720 + col * 9 + x) * 3];
        if (px[0] != bg[0] || px[1] != bg[1] || px[2] != bg[2]) bits |= static_cast<std::uint8_t>(0x80 >> x);
      }
      cell[y] = bits;
    }
    char found = '?';
    for (int c = 0x20; c < 0x7F && found == '?'; ++c) {
      bool same = true;
      for (int y = 0; y < 16 && same; ++y) same = cell[y] == kCp437Font8x16[static_cast<std::size_t>(c * 16 + y)];
      if (same) found = static_cast<char>(c);
    }
    line += found;
  }
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

}  // namespace vpc::host::testing
