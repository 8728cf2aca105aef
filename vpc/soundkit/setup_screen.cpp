// The set-up screen: a small menu drawn on the machine's text screen (output: the machine's
// audio bus or no sound; mixing rate), driven by keys read through INT 16h, so it works with
// the window's keys and with a headless run's scripted keys alike; the host's terminal only
// gets the one line with the outcome. It asks when the machine setting "setup" is "ask", or
// when it is not given and the run is interactive (setting "interactive": a window, or
// scripted keys); otherwise it keeps the configuration and says so in one line.
//
// Keys: Up/Down choose a line; Right, Space or Tab change it forwards, Left backwards; Enter
// starts with the choice; Esc or Q cancels and keeps the configuration as it was.
#include <iterator>
#include <string>
#include <string_view>

#include "vpc/machine/machine.h"
#include "vpc/machine/vga_window.h"
#include "vpc/soundkit/kit.h"

namespace vpc::soundkit {

namespace {

constexpr int kRates[] = {48000, 44100, 32000, 22050};

constexpr int kCols = 80, kRows = 25;
constexpr std::uint32_t kText = 0x18000;  // B8000h, page 0
constexpr std::uint8_t kBackground = 0x17;  // grey on blue
constexpr std::uint8_t kFrame = 0x1F;       // white on blue
constexpr std::uint8_t kTitle = 0x1E;       // yellow on blue
constexpr std::uint8_t kChosen = 0x30;      // black on cyan
constexpr std::uint8_t kHelp = 0x70;        // black on grey
constexpr int kTop = 8, kBottom = 16, kLeft = 18, kRight = 61;
constexpr int kLineRow[2] = {11, 13};

std::string output_name(const Config& c) {
  return c.sound ? "Virtual PC audio bus" : "No sound";
}

std::string describe(const Config& c) {
  return output_name(c) + ", " + std::to_string(c.rate) + " Hz";
}

void put(int row, int col, std::string_view text, std::uint8_t attr) {
  for (const char ch : text) {
    if (col >= kCols) break;
    const std::uint32_t at = kText + static_cast<std::uint32_t>((row * kCols + col) * 2);
    vga_write16(at, static_cast<std::uint16_t>(attr << 8 | static_cast<std::uint8_t>(ch)));
    ++col;
  }
}

void fill_row(int row, int col, int n, char ch, std::uint8_t attr) {
  put(row, col, std::string(static_cast<std::size_t>(n), ch), attr);
}

void draw_frame() {
  for (int r = 0; r < kRows; ++r) fill_row(r, 0, kCols, ' ', kBackground);
  const int inner = kRight - kLeft - 1;
  put(kTop, kLeft, "\xC9" + std::string(static_cast<std::size_t>(inner), '\xCD') + "\xBB", kFrame);
  for (int r = kTop + 1; r < kBottom; ++r) {
    put(r, kLeft, "\xBA", kFrame);
    put(r, kRight, "\xBA", kFrame);
  }
  put(kBottom, kLeft, "\xC8" + std::string(static_cast<std::size_t>(inner), '\xCD') + "\xBC", kFrame);
  const std::string_view title = " Sound set-up ";
  put(kTop, kLeft + 1 + (inner - static_cast<int>(title.size())) / 2, title, kTitle);
  const std::string_view help = " \x18\x19 choose a line   \x1B\x1A Space change it   Enter start   Esc cancel";
  fill_row(kRows - 1, 0, kCols, ' ', kHelp);
  put(kRows - 1, (kCols - static_cast<int>(help.size())) / 2, help, kHelp);
}

void draw_lines(const Config& c, int chosen) {
  const std::string lines[2] = {"Output:       " + output_name(c),
                                "Mixing rate:  " + std::to_string(c.rate) + " Hz"};
  const int inner = kRight - kLeft - 1;
  for (int i = 0; i < 2; ++i) {
    std::string text = "  " + lines[i];
    text.resize(static_cast<std::size_t>(inner - 2), ' ');
    put(kLineRow[i], kLeft + 2, text, i == chosen ? kChosen : kFrame);
  }
}

void step_rate(Config& c, int dir) {
  const int n = static_cast<int>(std::size(kRates));
  int i = 0;
  while (i < n && kRates[i] != c.rate) ++i;
  c.rate = kRates[((i == n ? 0 : i) + dir + n) % n];
}

std::uint16_t read_key(Machine& m) {
  Regs r;
  r.set_ah(0x00);
  m.int86(0x16, r);
  return r.ax();
}

void set_video_mode(Machine& m, std::uint8_t mode) {
  Regs r;
  r.set_ax(mode);
  m.int86(0x10, r);
}

}  // namespace

int run_setup_screen(Machine& m, Config& config) {
  const MachineConfig& cfg = m.config();
  const std::string setup = cfg.setting("setup");
  const bool ask = setup == "ask" || (setup.empty() && cfg.setting("interactive") == "1");
  if (!ask) {
    m.console(1, "Sound set-up: " + describe(config) + " (taken without asking)\n");
    return 1;
  }
  // The screen is drawn in text mode 3 with the cursor hidden; it is left blank, cursor home.
  set_video_mode(m, 0x03);
  m.out8(0x3D4, 0x0A);
  m.out8(0x3D5, 0x20);
  Config choice = config;
  int line = 0;
  draw_frame();
  int result = -1;
  while (result < 0) {
    draw_lines(choice, line);
    const std::uint16_t key = read_key(m);
    const auto ascii = static_cast<std::uint8_t>(key);
    const auto scan = static_cast<std::uint8_t>(key >> 8);
    if (ascii == '\r') {
      result = 1;
    } else if (ascii == 27 || ascii == 'q' || ascii == 'Q') {
      result = 0;
    } else if (ascii == 0 && (scan == 0x48 || scan == 0x50)) {
      line ^= 1;
    } else if (ascii == ' ' || ascii == '\t' || (ascii == 0 && (scan == 0x4D || scan == 0x4B))) {
      const int dir = ascii == 0 && scan == 0x4B ? -1 : 1;
      if (line == 0) choice.sound = !choice.sound;
      else step_rate(choice, dir);
    }
  }
  set_video_mode(m, 0x03);
  if (result == 1) {
    config = choice;
    m.console(1, "Sound set-up: " + describe(config) + "\n");
  } else {
    m.console(1, "Sound set-up cancelled: " + describe(config) + "\n");
  }
  return result;
}

}  // namespace vpc::soundkit
