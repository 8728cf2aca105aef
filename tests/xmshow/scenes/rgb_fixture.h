// A machine with the show's DOS blocks (the RGB planes in blocks 3-5) and readers of the RGB
// display's video memory and planes, for the RGB scenes' tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "vpc/machine/machine.h"
#include "xmshow/scenes/rgb_display.h"
#include "xmshow/show/dos_blocks.h"

namespace rgb_test {

class RgbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.log.enable(true);
    xmshow::reset_block_tables();
    xmshow::alloc_dos_blocks();
  }
  void TearDown() override { xmshow::reset_block_tables(); }

  // The byte of video plane x mod 4 that holds pixel x of scan line `line` on `page`.
  std::uint8_t screen(std::uint16_t page, int line, int x) const {
    return machine.vga.plane_byte(x & 3, static_cast<std::uint32_t>(page + 80 * line + x / 4));
  }
  std::uint8_t& plane(int channel, int x, int row) {
    return xmshow::rgb_plane(channel)[static_cast<std::size_t>(320 * row + x)];
  }
  void fill_planes(std::uint8_t value) {
    for (int c = 0; c < 3; ++c)
      for (std::uint8_t& b : xmshow::rgb_plane(c)) b = value;
  }

  vpc::Machine machine;
};

}  // namespace rgb_test
