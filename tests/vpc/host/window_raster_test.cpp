// The raster the window shows: the active picture inside the VGA's overscan, for every mode the
// machine shows, with a different overscan colour on every row.
#include "vpc/host/window_raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vpc::host {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// A frame whose pixel (x, y) is (x, y, 200) (modulo 256) and whose row y has the overscan
// colour (255, y, 7) (modulo 256): each position and each row's border can be told apart.
Frame numbered_frame(int w, int h) {
  Frame f;
  f.width = w;
  f.height = h;
  f.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &f.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 200;
    }
  for (int y = 0; y < h; ++y) f.border.push_back({255, static_cast<std::uint8_t>(y), 7});
  return f;
}

Rgb at(const Raster& r, int x, int y) {
  const std::uint8_t* p = &r.rgb[(static_cast<std::size_t>(y) * r.width + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST(WindowRaster, PictureInsideEachRowsOverscanAtTheModesTiming) {
  const struct {
    int width, height;    // the frame
    int side, lines;      // the border: pixels each side, scan lines above and below
    int row_lines;        // scan lines per row
  } cases[] = {
      {320, 200, 4, 7, 2},  // mode 13h: 8 dots of the 640-dot clock, each row scanned twice
      {320, 400, 4, 7, 1},  // the unchained 400-line mode
      {640, 480, 8, 8, 1},  // mode 12h
      {720, 400, 9, 7, 1},  // text: one 9-dot character clock at 720 dots
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Frame f = numbered_frame(c.width, c.height);
    Raster r;
    compose_raster(f, r);
    ASSERT_EQ(r.width, c.width + 2 * c.side);
    ASSERT_EQ(r.height, c.height * c.row_lines + 2 * c.lines);
    ASSERT_EQ(r.rgb.size(), static_cast<std::size_t>(r.width) * r.height * 3);
    // Above and below: whole lines in the first and the last row's colour.
    for (int y = 0; y < c.lines; ++y)
      for (int x = 0; x < r.width; ++x) {
        ASSERT_EQ(at(r, x, y), f.border.front()) << x << "," << y;
        ASSERT_EQ(at(r, x, r.height - 1 - y), f.border.back()) << x << "," << y;
      }
    // Every scan line of a row: its own colour at both sides, the row's pixels between.
    for (int y = c.lines; y < r.height - c.lines; ++y) {
      const int row = (y - c.lines) / c.row_lines;
      for (int x = 0; x < c.side; ++x) {
        ASSERT_EQ(at(r, x, y), f.border[row]) << x << "," << y;
        ASSERT_EQ(at(r, r.width - 1 - x, y), f.border[row]) << x << "," << y;
      }
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(at(r, c.side + x, y), (Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(row), 200}))
            << x << "," << y;
    }
  }
}

TEST(WindowRaster, AFrameWithoutBorderColoursHasABlackBorderAndAnEmptyOneNoRaster) {
  Frame f = numbered_frame(320, 200);
  f.border.clear();
  Raster r;
  compose_raster(f, r);
  ASSERT_EQ(r.width, 328);
  EXPECT_EQ(at(r, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(r, 0, 100), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(r, 4, 100), (Rgb{0, 46, 200}));
  compose_raster(Frame{}, r);
  EXPECT_EQ(r.width, 0);
  EXPECT_TRUE(r.rgb.empty());
}

}  // namespace
}  // namespace vpc::host
