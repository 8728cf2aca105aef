// The (position, row, tick) timeline of the player against libxmp in ProTracker mode, over the MOD
// files of Debian's tecnoballz-data and freedroid-data packages and over small fixtures.
//
// Expected differences (where this player and ProTracker part ways):
// - Lead-in: the player reads row 0 on its sixth tick; libxmp plays row 0 on its first frame.
//   The player's timeline is compared from its sixth tick on.
// - Pattern delay: libxmp counts the frames of a held row on past the speed; the player starts
//   the held row at tick 0 again. Ticks are compared modulo the speed.
// - Song end: the player always starts again at position 0; libxmp at the restart position.
//   Timelines are compared up to the first wrap or backward jump only.
// - F00: the player starts the song again at position 0, row 0 with speed 6 and tempo 125;
//   ProTracker stops. Shown by a fixture below.
// (A pattern delay together with a break on one row skips the break row in both: agreed.)
// - Files in other formats named .mod (area1-game2.mod of tecnoballz-data is an XM module):
//   libxmp plays them, the player refuses them.
#include <gtest/gtest.h>
#include <xmp.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/modshow/player/modfixture.h"

using modfixture::Mod;
using modfixture::Playing;

namespace {

struct Mismatch {
  long tick = -1;  // -1: none
  std::string what;
};

// Plays both until the first wrap, backward jump or libxmp's first loop, at most `limit` ticks.
Mismatch compare(const std::vector<std::uint8_t>& file, long limit, long* ticks = nullptr,
                 bool channels = false) {
  Playing r(file);
  if (r.fault != modshow::kModOk) return {0, "player refused the module"};
  xmp_context c = xmp_create_context();
  std::vector<std::uint8_t> copy = file;
  if (xmp_load_module_from_memory(c, copy.data(), static_cast<long>(copy.size())) != 0) {
    xmp_free_context(c);
    return {0, "libxmp refused the module"};
  }
  xmp_set_player(c, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
  xmp_start_player(c, 44100, 0);
  r.leadin();
  Mismatch m;
  int lastpos = 0;
  long n = 0;
  for (; n < limit; ++n) {
    if (xmp_play_frame(c) != 0) break;
    xmp_frame_info fi;
    xmp_get_frame_info(c, &fi);
    if (fi.loop_count > 0) break;
    r.p.playtick();
    if (r.p.playpos < lastpos) break;
    lastpos = r.p.playpos;
    const int xframe = fi.speed > 0 ? fi.frame % fi.speed : fi.frame;
    if (fi.pos != r.p.playpos || fi.row != r.p.playrow || xframe != r.p.ps.tick) {
      m.tick = n;
      m.what = "libxmp " + std::to_string(fi.pos) + "/" + std::to_string(fi.row) + "/" +
               std::to_string(xframe) + ", player " + std::to_string(r.p.playpos) + "/" +
               std::to_string(r.p.playrow) + "/" + std::to_string(r.p.ps.tick);
      break;
    }
    if (!channels) continue;
    for (std::uint32_t k = 0; k < r.p.ps.channels && k < XMP_MAX_CHANNELS; ++k) {
      const xmp_channel_info& ci = fi.channel_info[k];
      const modshow::chanrec& ch = r.p.chan[k];
      // libxmp computes finetuned periods by formula, ProTracker's table holds them rounded.
      const double xp = ci.period / 4096.0;
      // A one-shot sample that has played out: libxmp reports volume 0, the player keeps the
      // channel's volume (the device plays silence).
      const bool ended = ci.volume == 0 && ch.looplen <= 1;
      if (std::abs(xp - ch.outperiod) > 1.0 + xp / 400 || (ci.volume != ch.volume && !ended)) {
        m.tick = n;
        m.what = "at " + std::to_string(fi.pos) + "/" + std::to_string(fi.row) + "/" +
                 std::to_string(xframe) + " channel " + std::to_string(k) + ": libxmp period " +
                 std::to_string(ci.period / 4096.0) + " volume " + std::to_string(ci.volume) +
                 " sample " + std::to_string(ci.sample) + " pos " + std::to_string(ci.position) + ", player " + std::to_string(ch.outperiod) + " volume " +
                 std::to_string(ch.volume);
        break;
      }
    }
    if (m.tick >= 0) break;
  }
  if (ticks != nullptr) *ticks = n;
  xmp_end_player(c);
  xmp_release_module(c);
  xmp_free_context(c);
  return m;
}

}  // namespace

TEST(LibxmpTimeline, DebianGameModules) {
  const std::vector<std::string> dirs = {"/usr/share/games/tecnoballz/musics",
                                         "/usr/share/games/freedroid/sound"};
  std::vector<std::filesystem::path> files;
  for (const std::string& d : dirs) {
    if (!std::filesystem::is_directory(d)) continue;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      if (e.path().extension() == ".mod") files.push_back(e.path());
    }
  }
  if (files.empty()) {
    GTEST_SKIP() << "no MOD files found: install the Debian packages tecnoballz-data and "
                    "freedroid-data (add them to CI: .ci/run and ./test)";
  }
  std::sort(files.begin(), files.end());
  int compared = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    std::ifstream in(f, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (f.filename() == "area1-game2.mod") {
      // An XM module under a .mod name: refused, not compared.
      EXPECT_NE(Playing(bytes).fault, modshow::kModOk);
      continue;
    }
    long ticks = 0;
    const Mismatch m = compare(bytes, 200000, &ticks);
    EXPECT_EQ(m.tick, -1) << m.what;
    EXPECT_GT(ticks, 1000);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// Each channel's period and volume on every tick, against libxmp, for the effects that change
// them: the vibrato and tremolo waveforms and their retrigger bits, the combined slides 5xy and
// 6xy, porta, arpeggio, volume slides and the E commands on a looped sample at several speeds.
// Where the player and libxmp part ways by design, the case names the first tick (position/
// row/tick) that differs and why:
// - Ramp waveforms: the player's ramp starts at 0 on position 0 (ProTracker's); libxmp's starts
//   at its peak.
// - Tremolo: the player's changes accumulate in the channel's volume from tick to tick; libxmp
//   (and ProTracker) modulate around a volume that stays.
// - 1FF: the player's slide up works on all 16 bits and wraps; libxmp stops at period 113.
// - A delayed note (EDx) with a sample number: the player sets the sample's volume on the row's
//   first tick, libxmp when the note starts.
// - 400 on a new note with the vibrato position kept (E44): the player goes on with the last
//   speed and depth from the kept position; libxmp plays the note without vibrato.
TEST(LibxmpTimeline, ChannelPeriodsAndVolumesPerTick) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 6>> cells;  // row, channel, period, sample, effect, parameter
    int speed = 6;
    const char* differs_at = nullptr;  // the first tick that differs by design
  } cases[] = {
      {"vibrato, sine", {{0, 0, 428, 1, 0x4, 0x48}, {1, 0, 0, 0, 0x4, 0x00}, {2, 0, 0, 0, 0x4, 0x3C}}},
      {"vibrato, ramp down", {{0, 0, 0, 0, 0xE, 0x41}, {1, 0, 428, 1, 0x4, 0x68}, {2, 0, 0, 0, 0x4, 0x00}}, 6, "0/1/1"},
      {"vibrato, square", {{0, 0, 0, 0, 0xE, 0x42}, {1, 0, 428, 1, 0x4, 0x5A}, {3, 0, 0, 0, 0x4, 0x00}}},
      {"vibrato kept over a note", {{0, 0, 0, 0, 0xE, 0x44}, {1, 0, 428, 1, 0x4, 0x88}, {3, 0, 214, 1, 0x4, 0x00}}, 6, "0/3/1"},
      {"tremolo, sine", {{0, 0, 428, 1, 0xC, 0x20}, {1, 0, 0, 0, 0x7, 0x48}, {2, 0, 0, 0, 0x7, 0x00}}, 6, "0/1/3"},
      {"tremolo, ramp", {{0, 0, 0, 0, 0xE, 0x71}, {1, 0, 428, 1, 0xC, 0x20}, {2, 0, 0, 0, 0x7, 0x6A}, {3, 0, 0, 0, 0x7, 0x00}}, 6, "0/2/1"},
      {"tremolo, square", {{0, 0, 0, 0, 0xE, 0x72}, {1, 0, 428, 1, 0xC, 0x30}, {2, 0, 0, 0, 0x7, 0x48}, {3, 0, 0, 0, 0x7, 0x00}}, 6, "0/3/0"},
      {"porta and 5xy", {{0, 0, 428, 1, 0, 0}, {1, 0, 214, 0, 0x3, 0x08}, {2, 0, 0, 0, 0x5, 0x02}, {3, 0, 0, 0, 0x5, 0x30}}},
      {"vibrato and 6xy", {{0, 0, 428, 1, 0x4, 0x46}, {1, 0, 0, 0, 0x6, 0x04}, {2, 0, 0, 0, 0x6, 0x20}}},
      {"slides up and down", {{0, 0, 428, 1, 0x1, 0x10}, {1, 0, 0, 0, 0x2, 0x08}, {2, 0, 0, 0, 0x1, 0xFF}}, 6, "0/2/2"},
      {"arpeggio", {{0, 0, 428, 1, 0x0, 0x37}, {1, 0, 428, 1, 0x0, 0x4C}, {2, 0, 320, 1, 0, 0}}},
      {"volume slides", {{0, 0, 428, 1, 0xA, 0x0F}, {1, 0, 0, 0, 0xA, 0x40}, {2, 0, 0, 0, 0xE, 0xA8}, {3, 0, 0, 0, 0xE, 0xB3}}},
      {"fine slides", {{0, 0, 428, 1, 0xE, 0x15}, {1, 0, 0, 0, 0xE, 0x2A}}},
      {"note cut", {{0, 0, 428, 1, 0xE, 0xC3}, {1, 0, 214, 0, 0, 0}}},
      {"note delay with a sample", {{0, 0, 428, 1, 0xE, 0xC3}, {1, 0, 214, 1, 0xE, 0xD2}, {2, 0, 428, 1, 0, 0}}, 6, "0/1/0"},
      {"note delay", {{0, 0, 428, 1, 0, 0}, {1, 0, 214, 0, 0xE, 0xD2}, {2, 0, 428, 0, 0xE, 0xD4}}},
      {"retrigger", {{0, 0, 428, 1, 0xE, 0x92}, {1, 0, 0, 0, 0xE, 0x93}}},
      {"offset", {{0, 0, 428, 1, 0x9, 0x01}, {1, 0, 0, 0, 0x9, 0x02}}},
      {"vibrato at speed 3", {{0, 0, 428, 1, 0x4, 0x8F}, {1, 0, 0, 0, 0x4, 0x00}}, 3},
      {"tremolo at speed 12", {{0, 0, 428, 1, 0x7, 0x8F}, {1, 0, 0, 0, 0x7, 0x00}}, 12, "0/0/7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.samples[0] = modfixture::Sample{256, 0, 64, 0, 256};  // looped: it never ends
    if (c.speed != 6) m.fx(0, 0, 3, 0xF, c.speed);
    for (const auto& f : c.cells) m.note(0, f[0], f[1], f[2], f[3], f[4], f[5]);
    std::vector<std::uint8_t> file = m.bytes();
    file.resize(file.size() + 512, 0x20);
    long ticks = 0;
    const Mismatch x = compare(file, 6 * 12 * c.speed, &ticks, true);
    if (c.differs_at == nullptr) {
      EXPECT_EQ(x.tick, -1) << x.what;
    } else {
      EXPECT_EQ(x.what.rfind(std::string("at ") + c.differs_at + " ", 0), 0u) << x.what;
    }
  }
}

TEST(LibxmpTimeline, FixturesAgreeWithProTracker) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 5>> fx;  // pattern, row, channel, effect, parameter
  } cases[] = {
      {"break to row 5", {{0, 10, 0, 0xD, 0x05}}},
      {"jump then break", {{0, 3, 0, 0xB, 2}, {0, 3, 1, 0xD, 0x05}}},
      {"break then jump", {{0, 3, 0, 0xD, 0x05}, {0, 3, 1, 0xB, 2}}},
      {"speed 3, then 9", {{0, 0, 0, 0xF, 3}, {0, 8, 2, 0xF, 9}}},
      {"pattern loop", {{0, 1, 0, 0xE, 0x60}, {0, 3, 0, 0xE, 0x62}}},
      {"pattern delay", {{0, 2, 0, 0xE, 0xE3}, {1, 5, 3, 0xE, 0xE1}}},
      {"tempo only", {{0, 0, 0, 0xF, 0x40}, {1, 0, 0, 0xF, 0xC0}}},
      {"pattern delay with break", {{0, 4, 0, 0xE, 0xE1}, {0, 4, 1, 0xD, 0x10}}},
      {"pattern delay with jump", {{0, 4, 0, 0xE, 0xE2}, {0, 4, 1, 0xB, 0x02}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.orders = {0, 1, 2, 3};
    m.patterncount = 4;
    for (const auto& f : c.fx) m.fx(f[0], f[1], f[2], f[3], f[4]);
    const Mismatch x = compare(m.bytes(), 20000);
    EXPECT_EQ(x.tick, -1) << x.what;
  }
}

TEST(LibxmpTimeline, RestartCommandDiffers) {
  Mod m;
  m.orders = {0, 1, 2, 3};
  m.patterncount = 4;
  m.fx(0, 0, 0, 0xF, 0x03).fx(1, 4, 0, 0xF, 0x00);
  const Mismatch x = compare(m.bytes(), 20000);
  // Position 1 row 4 starts at tick 3 x 68; the player's row then lasts 6 ticks, not 3.
  EXPECT_EQ(x.tick, 3 * 68 + 3);
  EXPECT_EQ(x.what, "libxmp 1/5/0, player 1/4/3");
}
