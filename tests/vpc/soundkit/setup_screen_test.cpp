// The set-up screen: when it asks and when it takes the defaults, what it draws on the text
// screen, and the keys of its menu, read through INT 16h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vpc/soundkit/fixture.h"

namespace soundkit_test {
namespace {

// Each key is the word INT 16h returns: scan code in the high byte, ASCII in the low byte (for
// example Enter is scan 1Ch, ASCII 0Dh), and the arrows carry ASCII 0.
constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kSpace = 0x3920, kUp = 0x4800, kDown = 0x5000,
                        kLeft = 0x4B00, kRight = 0x4D00, kQ = 0x1071, kX = 0x2D78;

// Row `row` of the text screen: characters (plane 0), trailing blanks dropped.
std::string screen_row(vpc::Machine& m, int row) {
  std::string line;
  // In text mode each cell takes two bytes, character then attribute; the character sits in plane
  // 0 and the attribute in plane 1 at the same offset, so row 11, column 30 is at offset (11 * 80
  // + 30) * 2 = 1820.
  for (int c = 0; c < 80; ++c) line += static_cast<char>(m.vga.plane_byte(0, static_cast<std::uint32_t>((row * 80 + c) * 2)));
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row comes
  // back as "".
  return line.substr(0, line.find_last_not_of(' ') + 1);
}
std::uint8_t attr_at(vpc::Machine& m, int row, int col) {
  return m.vga.plane_byte(1, static_cast<std::uint32_t>((row * 80 + col) * 2));
}

// The "setup" setting decides first: "auto" never asks, even in a window, and "ask" asks even
// headless; when it is empty, the screen asks only with "interactive" set.
TEST(SoundKitSetUp, AsksOnlyWhenToldOrInteractive) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
    bool asks;
  };
  const Case cases[] = {
      {"--setup auto in a window", {{"setup", "auto"}, {"interactive", "1"}}, false},
      {"headless without keys", {{"setup", ""}}, false},
      {"window or key script", {{"setup", ""}, {"interactive", "1"}}, true},
      {"--setup ask headless", {{"setup", "ask"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir dir;
    Rig rig(dir.path(), c.settings);
    // Space on the output line switches to No sound and Enter accepts, which is why a screen that
    // asks reports No sound; a screen that does not ask leaves both keys in the buffer.
    rig.m->keyboard.push(kSpace);  // a screen that asks takes these
    rig.m->keyboard.push(kEnter);
    ASSERT_EQ(vpc::sound_set_defaults(), 0);
    EXPECT_EQ(vpc::sound_setup_screen(), 1);
    EXPECT_EQ(rig.out, c.asks ? "Sound set-up: No sound, 48000 Hz\n"
                              : "Sound set-up: Virtual PC audio bus, 48000 Hz (taken without asking)\n");
    EXPECT_EQ(rig.m->keyboard.size(), c.asks ? 0u : 2u);
  }
}

TEST(SoundKitSetUp, MenuKeysChooseOutputAndRateOrCancel) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    int result;
    bool sound;
    int rate;
  };
  // From these cases, Space and Right step the selected line forward, so the rates run 48000,
  // 44100, 32000 and on to 22050 last, and Left from 48000 wraps to 22050.
  const Case cases[] = {
      {"Enter", {kEnter}, 1, true, 48000},
      {"Space on the output line", {kSpace, kEnter}, 1, false, 48000},
      {"Right on the rate line", {kDown, kRight, kEnter}, 1, true, 44100},
      {"Left on the rate line wraps", {kDown, kLeft, kEnter}, 1, true, 22050},
      {"both lines, other keys ignored", {kX, kDown, kSpace, kSpace, kUp, kRight, kEnter}, 1, false, 32000},
      {"Q cancels", {kSpace, kDown, kRight, kQ}, 0, true, 48000},
      {"Esc cancels", {kDown, kRight, kEsc}, 0, true, 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir dir;
    Rig rig(dir.path(), {{"setup", "ask"}});
    for (const std::uint16_t k : c.keys) rig.m->keyboard.push(k);
    ASSERT_EQ(vpc::sound_set_defaults(), 0);
    EXPECT_EQ(vpc::sound_setup_screen(), c.result);
    const vpc::soundkit::Config& config = vpc::soundkit::Kit::of(*rig.m).config;
    EXPECT_EQ(config.sound, c.sound);
    EXPECT_EQ(config.rate, c.rate);
    // The only newline is the last character: the terminal gets exactly one line.
    EXPECT_EQ(rig.out.find('\n'), rig.out.size() - 1) << "one line on the terminal: " << rig.out;
    // The screen is left blank in text mode.
    EXPECT_EQ(screen_row(*rig.m, 11), "");
    // The BIOS data area byte at 449h holds the current video mode, and mode 3 is 80x25 colour
    // text.
    EXPECT_EQ(rig.m->mem.read8(0x449), 3);
    // The device record names the output chosen.
    ASSERT_EQ(vpc::sound_init(), 0);
    // card_type counts from 1, so it is one past its index into card_names.
    EXPECT_STREQ(vpc::sound_device.card_names[vpc::sound_device.card_type - 1],
                 c.sound ? "Virtual PC audio bus, 16-bit stereo" : "No sound");
    EXPECT_EQ(vpc::sound_close(), 0);
  }
}

// While it waits for keys the menu is on the text screen: a double frame with its title, the
// two lines with the chosen one highlighted, the key help on the bottom row, no cursor.
struct Snapshot {
  vpc::Machine* m;
  std::vector<std::string> rows;
  std::vector<std::uint8_t> attrs;  // output line, rate line, help row
  std::uint8_t cursor_start = 0;
};

TEST(SoundKitSetUp, DrawsItsMenuOnTheTextScreenWhileWaiting) {
  DataDir dir;
  Rig rig(dir.path(), {{"setup", "ask"}});
  Snapshot shot{rig.m.get(), {}, {}, 0};
  // A lambda without captures converts to the plain function pointer that sched.at takes, and the
  // context comes back as its void* argument.
  auto take = [](void* ctx) {
    auto& s = *static_cast<Snapshot*>(ctx);
    for (int r = 0; r < 25; ++r) s.rows.push_back(screen_row(*s.m, r));
    s.attrs = {attr_at(*s.m, 11, 30), attr_at(*s.m, 13, 30), attr_at(*s.m, 24, 0)};
    s.cursor_start = s.m->vga.crtc(0x0A);
  };
  const vpc::ns_t t0 = rig.m->now();
  // The keys arrive in virtual time while the screen waits, so the snapshot at 30 ms sees Down and
  // Right applied and Enter still to come.
  rig.m->sched.at(t0 + 10 * vpc::kNsPerMs, [](void* ctx) { static_cast<vpc::Machine*>(ctx)->keyboard.push(kDown); }, rig.m.get());
  rig.m->sched.at(t0 + 20 * vpc::kNsPerMs, [](void* ctx) { static_cast<vpc::Machine*>(ctx)->keyboard.push(kRight); }, rig.m.get());
  rig.m->sched.at(t0 + 30 * vpc::kNsPerMs, take, &shot);
  rig.m->sched.at(t0 + 40 * vpc::kNsPerMs, [](void* ctx) { static_cast<vpc::Machine*>(ctx)->keyboard.push(kEnter); }, rig.m.get());
  ASSERT_EQ(vpc::sound_set_defaults(), 0);
  EXPECT_EQ(vpc::sound_setup_screen(), 1);
  EXPECT_GE(rig.m->now(), t0 + 40 * vpc::kNsPerMs);
  ASSERT_EQ(shot.rows.size(), 25u);
  // The top edge is 1 + 14 + 14 + 14 + 1 = 44 columns, the same width as a boxed line of 42
  // characters between two sides, so starting at column 18 the frame covers columns 18 to 61.
  const std::string border = std::string(1, '\xC9') + std::string(14, '\xCD') + " Sound set-up " + std::string(14, '\xCD') + '\xBB';
  EXPECT_EQ(shot.rows[8], std::string(18, ' ') + border);
  auto boxed = [](std::string text) {
    text.resize(42, ' ');
    return std::string(18, ' ') + '\xBA' + text + '\xBA';
  };
  EXPECT_EQ(shot.rows[11], boxed("   Output:       Virtual PC audio bus"));
  EXPECT_EQ(shot.rows[13], boxed("   Mixing rate:  44100 Hz"));
  EXPECT_EQ(shot.rows[16], std::string(18, ' ') + '\xC8' + std::string(42, '\xCD') + '\xBC');
  EXPECT_NE(shot.rows[24].find("Enter start"), std::string::npos) << shot.rows[24];
  // The rate line, selected after Down, has a different attribute from the output line.
  EXPECT_EQ(shot.attrs, (std::vector<std::uint8_t>{0x1F, 0x30, 0x70}));
  // Bit 5 of CRTC register 0Ah turns the cursor off.
  EXPECT_TRUE(shot.cursor_start & 0x20);
  EXPECT_EQ(rig.out, "Sound set-up: Virtual PC audio bus, 44100 Hz\n");
}

}  // namespace
}  // namespace soundkit_test
