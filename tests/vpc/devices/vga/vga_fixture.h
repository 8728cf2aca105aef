// A machine for VGA tests, with a frame sink that keeps the frames it is given.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace vpc::test {

class KeepFrames : public FrameSink {
 public:
  bool wants(std::uint64_t) override { return want; }
  void frame(const Frame& f) override { frames.push_back(f); }
  bool want = true;
  std::vector<Frame> frames;
};

struct VgaTest : ::testing::Test {
  Machine m;
  KeepFrames sink;
  VgaTest() { m.vga.set_frame_sink(&sink); }
  ~VgaTest() override { m.vga.set_frame_sink(nullptr); }

  void set_mode(std::uint8_t mode) {
    Regs r;
    r.set_ax(mode);
    int86(0x10, r);
  }
  // Runs through the next frame (the one whose retrace start comes after now) to the end of
  // its active display and returns the picture captured there.
  const Frame& next_frame() {
    const std::uint64_t first = m.vga.retrace_count();
    while (sink.frames.empty() || sink.frames.back().number < first) idle();
    return sink.frames.back();
  }
  void set_dac(int entry, int r, int g, int b) {
    outp(0x3C8, static_cast<std::uint8_t>(entry));
    outp(0x3C9, static_cast<std::uint8_t>(r));
    outp(0x3C9, static_cast<std::uint8_t>(g));
    outp(0x3C9, static_cast<std::uint8_t>(b));
  }
  static std::array<std::uint8_t, 3> pixel(const Frame& f, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * f.width + x) * 3;
    return {f.rgb[i], f.rgb[i + 1], f.rgb[i + 2]};
  }
  static std::array<std::uint8_t, 3> rgb8(int r, int g, int b) {
    auto c = [](int v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    return {c(r), c(g), c(b)};
  }
};

}  // namespace vpc::test
