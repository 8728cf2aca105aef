// The window host under a virtual X display (Xvfb, started here), with SDL's dummy sound
// driver and with no usable sound driver at all: the window opens in both cases, shows the
// machine's picture, passes keys to the BIOS buffer, and closing it ends the run with 0. Its
// title says when it runs without sound; a scale too large for the screen is cut down to one
// that fits.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vpc/host/window.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

// The display and sound libraries keep allocations to the end of the process.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace vpc::host {
namespace {

// An Xvfb server for the test program's lifetime, on a display number it picks itself; it does
// not reset when the first window's connection closes, so the next window finds it ready.
class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    // A server whose display cannot be reached (a number taken by another run at the same
    // moment) is replaced by a new one.
    for (int tries = 0; tries < 5 && display_.empty(); ++tries) {
      start();
      if (display_.empty() || reachable()) break;
      stop();
      display_.clear();
    }
  }
  void start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
    close(fds[0]);
    if (n <= 0) return;
    display_ = ":" + std::string(buf, static_cast<std::size_t>(n - (buf[n - 1] == '\n')));
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  static bool reachable() {
    const bool ok = SDL_VideoInit("x11") == 0;
    SDL_VideoQuit();
    return ok;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  void TearDown() override { stop(); }
  static const std::string& display() { return display_; }

 private:
  pid_t pid_ = -1;
  static inline std::string display_;
};

[[maybe_unused]] const auto* const g_display = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

SDL_Window* find_window() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

void push_key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

void push_text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

TEST(Window, ShowsFramesTakesKeysAndClosesWithOrWithoutSound) {
  if (VirtualDisplay::display().empty()) GTEST_SKIP() << "Xvfb is not available";
  const struct {
    const char* driver;
    bool sound;
  } cases[] = {{"dummy", true}, {"no-such-driver", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    HostOptions opts;
    opts.scale = 1;
    std::string why, fit_note;
    auto host = open_window_host(opts, "window test", why, fit_note);
    ASSERT_NE(host, nullptr) << why;
    EXPECT_EQ(why.empty(), c.sound) << why;
    EXPECT_EQ(fit_note, "");
    if (!c.sound) {
      EXPECT_EQ(why.rfind("no audio device", 0), 0u) << why;
    }
    Machine m;
    host->start(m);

    // Mode 13h in colour 4 (red): the window shows it once its time is heard.
    Regs r;
    r.set_ax(0x13);
    int86(0x10, r);
    vga_fill(0, 4, 320 * 200);
    m.spend(400 * kNsPerMs);
    SDL_Window* window = find_window();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), c.sound ? "window test" : "window test (no sound)");
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);
    std::uint8_t px[3] = {};
    SDL_Rect centre{160, 120, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &centre, SDL_PIXELFORMAT_RGB24, px, 3), 0) << SDL_GetError();
    EXPECT_EQ(px[0], 0xAA);
    EXPECT_EQ(px[1], 0x00);
    EXPECT_EQ(px[2], 0x00);

    // Keys: Esc and a typed character reach the BIOS buffer as a PC keyboard makes them.
    push_key(SDLK_ESCAPE);
    push_text("a");
    m.spend(30 * kNsPerMs);
    EXPECT_EQ(m.keyboard.pop(), std::optional<std::uint16_t>(0x011B));
    EXPECT_EQ(m.keyboard.pop(), std::optional<std::uint16_t>(0x1E61));

    // Closing the window ends the run with status 0.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int status = -1;
    try {
      m.spend(30 * kNsPerMs);
    } catch (const HostStop& s) {
      status = s.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host->finish(m, status), "");
  }
}

// On the 1024x768 screen, --scale 5 (1600x1200) becomes the largest that fits, 3 (960x720), and
// the note says so; 720x400 text shrunk into the 320x240 of --scale 1 keeps its thin strokes.
TEST(Window, TakesTheLargestScaleThatFitsTheScreen) {
  if (VirtualDisplay::display().empty()) GTEST_SKIP() << "Xvfb is not available";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostOptions opts;
  opts.scale = 5;
  std::string why, fit_note;
  auto host = open_window_host(opts, "window test", why, fit_note);
  ASSERT_NE(host, nullptr) << why;
  EXPECT_EQ(fit_note, "--scale 5 does not fit the screen's usable 1024x768; the window is 960x720 (--scale 3)");
  SDL_Window* window = find_window();
  ASSERT_NE(window, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  Machine m;
  host->start(m);
  m.spend(30 * kNsPerMs);
  EXPECT_EQ(host->finish(m, 0), "");
}

}  // namespace
}  // namespace vpc::host
