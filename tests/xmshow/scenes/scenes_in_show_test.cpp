// The polygon scenes in the whole show, run in-process: a frame in the middle of each of their
// sections is a drawn picture (neither black nor one colour) with the logo at the top right in
// its red.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>
#include <set>
#include <vector>

#include "vpc/host/headless.h"
#include "vpc/machine/machine.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/show/entry.h"
#include "xmshow/show/show.h"

namespace {

// Keeps a frame shown about a second (70 refreshes) after the music reaches each watched
// position: the first from then on that no palette flash covers (a flash sets a whole DAC range
// to one level of 50 or more, which no scene palette does).
class MidSectionFrames : public vpc::FrameSink {
 public:
  MidSectionFrames(const vpc::Vga& vga, const std::vector<std::uint32_t>& positions) : vga_(vga) {
    for (const std::uint32_t p : positions) seen_[p] = 0;
  }
  bool wants(std::uint64_t) override {
    const auto it = seen_.find(xmshow::show_state.music_position);
    return it != seen_.end() && ++it->second >= kDelay && !frames.contains(it->first);
  }
  void frame(const vpc::Frame& f) override {
    if (!flash_showing()) frames[xmshow::show_state.music_position] = f;
  }
  std::map<std::uint32_t, vpc::Frame> frames;

 private:
  bool flash_showing() const {
    const auto& dac = vga_.dac();
    for (const auto& [first, count] : {std::pair{0, 64}, std::pair{64, 64}, std::pair{128, 128}}) {
      const std::uint8_t level = dac[first * 3];
      bool uniform = level >= 50;
      for (int i = first * 3; uniform && i < (first + count) * 3; ++i) uniform = dac[i] == level;
      if (uniform) return true;
    }
    return false;
  }
  static constexpr int kDelay = 70;
  const vpc::Vga& vga_;
  std::map<std::uint32_t, int> seen_;
};

struct Watched {
  int section;
  std::uint32_t position;
};
// Envmap 11-14, wobble 15-18, landscape 29-32, water 33-36, two objects 47-54, finale 73-78.
const Watched kWatched[] = {{13, 13}, {14, 17}, {21, 30}, {22, 35}, {27, 51}, {35, 76}};

// The RGB display's sections: the distortion backgrounds with the mark and each caption
// (sections 3-11), the RGB picture (12), the morph (16), 2, 4, 6 and 8 flares (17-20), the two
// still pictures (23, 28), the ring (24), and the closing fade-in (36, in mode 13h).
const Watched kRgbWatched[] = {{3, 2},   {4, 3},   {6, 4},   {8, 5},   {10, 6},  {12, 9},  {16, 22},
                               {17, 25}, {18, 26}, {19, 27}, {20, 28}, {23, 37}, {24, 41}, {28, 55},
                               {36, 79}};

const std::map<std::uint32_t, vpc::Frame>& show_frames() {
  static const std::map<std::uint32_t, vpc::Frame> frames = [] {
    std::vector<std::uint32_t> positions;
    for (const Watched& w : kWatched) positions.push_back(w.position);
    for (const Watched& w : kRgbWatched) positions.push_back(w.position);
    vpc::MachineConfig cfg;
    cfg.data_dir = std::string(SHOWS_BINARY_DIR) + "/data/xmshow";
    cfg.settings["headless"] = "1";
    vpc::host::HostOptions opts;
    opts.headless = true;
    vpc::host::HeadlessHost host(opts);
    vpc::Machine m(cfg);
    MidSectionFrames sink(m.vga, positions);
    xmshow::reset_program_data();
    host.start(m);
    m.vga.set_frame_sink(&sink);
    int status = 0;
    try {
      status = xmshow::main();
    } catch (const vpc::Terminate& t) {
      status = t.status;
    }
    host.finish(m, status);
    EXPECT_EQ(status, 0);
    return sink.frames;
  }();
  return frames;
}

TEST(ScenesInShow, EachSectionDrawsAPictureWithTheLogoInItsPlace) {
  const auto& frames = show_frames();
  for (const Watched& w : kWatched) {
    SCOPED_TRACE("section " + std::to_string(w.section));
    const auto it = frames.find(w.position);
    ASSERT_NE(it, frames.end()) << "no frame at position " << w.position;
    const vpc::Frame& f = it->second;
    ASSERT_GE(f.width, 320);
    ASSERT_GE(f.height, 200);
    const int sx = f.width / 320, sy = f.height / 200;
    const auto pixel = [&](int x, int y) {
      const std::size_t at = (static_cast<std::size_t>(y * sy) * f.width + x * sx) * 3;
      return std::array<int, 3>{f.rgb[at], f.rgb[at + 1], f.rgb[at + 2]};
    };
    std::set<std::array<int, 3>> colours;
    int dark = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const auto p = pixel(x, y);
        colours.insert(p);
        dark += p[0] + p[1] + p[2] < 24;
      }
    EXPECT_GT(colours.size(), 24u) << "a drawn picture has many colours";
    EXPECT_LT(dark, 320 * 200 / 2) << "most of the screen is drawn";
    // The logo: every set pixel of the mark at columns 260-319, rows 0-39, in one strong red.
    int marked = 0;
    for (int r = 0; r < xmshow::kLogoHeight; ++r)
      for (int c = 0; c < xmshow::kLogoWidth; ++c) {
        if (xmshow::logo_mask[r * xmshow::kLogoWidth + c] == 0) continue;
        const auto p = pixel(260 + c, r);
        ++marked;
        ASSERT_GE(p[0], 150) << c << "," << r;
        ASSERT_LE(p[1], 20) << c << "," << r;
        ASSERT_LE(p[2], 20) << c << "," << r;
      }
    EXPECT_EQ(marked, 420);
  }
}

TEST(ScenesInShow, EachRgbSectionDrawsSomethingNeitherBlackNorOneColour) {
  const auto& frames = show_frames();
  for (const Watched& w : kRgbWatched) {
    SCOPED_TRACE("section " + std::to_string(w.section));
    const auto it = frames.find(w.position);
    ASSERT_NE(it, frames.end()) << "no frame at position " << w.position;
    const vpc::Frame& f = it->second;
    EXPECT_EQ(f.height, w.section == 36 ? 200 : 400);
    std::set<std::array<int, 3>> colours;
    int lit = 0;
    for (std::size_t at = 0; at + 2 < f.rgb.size(); at += 3) {
      colours.insert({f.rgb[at], f.rgb[at + 1], f.rgb[at + 2]});
      lit += f.rgb[at] + f.rgb[at + 1] + f.rgb[at + 2] >= 48;
    }
    EXPECT_GT(colours.size(), 24u);
    // The ring on black covers the least: a twentieth of the screen.
    EXPECT_GT(lit, f.width * f.height / 20);
  }
}

}  // namespace
