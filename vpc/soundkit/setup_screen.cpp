// The set-up screen: a small menu on the host's terminal (output: the machine's audio bus or no
// sound; mixing rate), driven by single keys. It only asks when the machine setting "setup" is
// "ask", the run is not headless (setting "headless") and stdin is a terminal; otherwise it
// keeps the configuration and says so in one line.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "vpc/core/machine.h"
#include "vpc/soundkit/kit.h"

namespace vpc::soundkit {

namespace {

constexpr int kRates[] = {48000, 44100, 32000, 22050};

std::string output_name(const Config& c) {
  return c.sound ? "Virtual PC audio bus" : "No sound";
}

std::string describe(const Config& c) {
  return output_name(c) + ", " + std::to_string(c.rate) + " Hz";
}

// Puts the terminal into single-key mode for its lifetime.
class RawTerminal {
 public:
  RawTerminal() {
    ok_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!ok_) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawTerminal() {
    if (ok_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  termios saved_{};
  bool ok_ = false;
};

enum class Key { kUp, kDown, kChange, kBack, kConfirm, kCancel, kOther };

int read_byte(int timeout_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return -1;
  unsigned char c = 0;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

Key read_key() {
  const int c = read_byte(-1);
  if (c < 0) return Key::kCancel;  // end of input
  if (c == '\r' || c == '\n') return Key::kConfirm;
  if (c == 'q' || c == 'Q') return Key::kCancel;
  if (c == ' ' || c == '\t') return Key::kChange;
  if (c != 27) return Key::kOther;
  // Esc alone cancels; Esc [ A..D are the arrow keys.
  const int c2 = read_byte(50);
  if (c2 < 0) return Key::kCancel;
  if (c2 != '[' && c2 != 'O') return Key::kOther;
  switch (read_byte(50)) {
    case 'A': return Key::kUp;
    case 'B': return Key::kDown;
    case 'C': return Key::kChange;
    case 'D': return Key::kBack;
    default: return Key::kOther;
  }
}

void show_menu(Machine& m, const Config& c, int line) {
  std::string text = "\nSound set-up\n";
  text += line == 0 ? "> " : "  ";
  text += "Output:      " + output_name(c) + "\n";
  text += line == 1 ? "> " : "  ";
  text += "Mixing rate: " + std::to_string(c.rate) + " Hz\n";
  text += "Up/Down: choose a line  Left/Right/Space: change it  Enter: start  Esc: cancel\n";
  m.console(1, text);
}

void step_rate(Config& c, int dir) {
  const int n = static_cast<int>(std::size(kRates));
  int i = 0;
  while (i < n && kRates[i] != c.rate) ++i;
  c.rate = kRates[((i == n ? 0 : i) + dir + n) % n];
}

}  // namespace

int run_setup_screen(Machine& m, Config& config) {
  const MachineConfig& cfg = m.config();
  const bool ask = cfg.setting("setup", "ask") == "ask" && cfg.setting("headless") != "1" &&
                   isatty(STDIN_FILENO);
  if (!ask) {
    m.console(1, "Sound set-up: " + describe(config) + " (taken without asking)\n");
    return 1;
  }
  Config choice = config;
  int line = 0;
  RawTerminal raw;
  for (;;) {
    show_menu(m, choice, line);
    const Key key = read_key();
    switch (key) {
      case Key::kUp:
      case Key::kDown: line ^= 1; break;
      case Key::kChange:
      case Key::kBack:
        if (line == 0) choice.sound = !choice.sound;
        else step_rate(choice, key == Key::kBack ? -1 : 1);
        break;
      case Key::kConfirm:
        config = choice;
        m.console(1, "Sound set-up: " + describe(config) + "\n");
        return 1;
      case Key::kCancel:
        m.console(1, "Sound set-up cancelled: " + describe(config) + "\n");
        return 0;
      case Key::kOther: break;
    }
  }
}

}  // namespace vpc::soundkit
