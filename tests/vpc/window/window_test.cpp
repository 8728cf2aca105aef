// The window host under a virtual X display (Xvfb, started here), with SDL's dummy sound
// driver and with no usable sound driver at all: the window opens in both cases, shows the
// machine's picture inside its overscan border, passes keys to the BIOS buffer, and closing it
// ends the run with 0. Its title says when it runs without sound; a scale too large for the
// screen, counting the window's frame, is cut down to one that fits. A display that cannot
// show the window is named as such, and a display lost mid-run ends the run with its files
// complete and one line.
#include <SDL.h>
#include <gtest/gtest.h>
// Xlib after GoogleTest, whose names its macros would take.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Bool
#undef None
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/vpc/host/run_files.h"
#include "tests/vpc/host/test_files.h"
#include "tests/vpc/window/x_server.h"
#include "vpc/host/window.h"
#include "vpc/host/x11_display.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace vpc::host {
namespace {

// The 1024x768 true-colour display of the whole test program.
class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    // A server whose display cannot be reached (a number taken by another run at the same
    // moment) is replaced by a new one.
    for (int tries = 0; tries < 5; ++tries) {
      server_ = std::make_unique<XServer>("1024x768x24");
      if (server_->display().empty()) break;
      server_->use();
      if (reachable()) {
        display_ = server_->display();
        return;
      }
    }
    server_.reset();
  }
  static bool reachable() {
    const bool ok = SDL_VideoInit("x11") == 0;
    SDL_VideoQuit();
    return ok;
  }
  void TearDown() override { server_.reset(); }
  static const std::string& display() { return display_; }
  // Makes it the display that SDL opens again.
  static void use() {
    setenv("DISPLAY", display_.c_str(), 1);
  }

 private:
  std::unique_ptr<XServer> server_;
  static inline std::string display_;
};

[[maybe_unused]] const auto* const g_display = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

SDL_Window* find_window() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

// The window host at --scale `scale` on the display SDL opens, with SDL's dummy sound driver,
// and what it said about the window's size.
struct TestWindow {
  explicit TestWindow(int scale) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    opts.scale = scale;
    std::string why;
    host = open_window_host(opts, "window test", why, fit_note);
    EXPECT_NE(host, nullptr) << why;
  }
  HostOptions opts;
  std::string fit_note;
  std::unique_ptr<Host> host;  // after the options it refers to
};

std::pair<int, int> window_size(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return {w, h};
}

void push_key(SDL_Scancode sc) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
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
    push_key(SDL_SCANCODE_ESCAPE);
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
  TestWindow t(5);
  auto& host = t.host;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(t.fit_note, "--scale 5 does not fit the screen's usable 1024x768; the window is 960x720 (--scale 3)");
  SDL_Window* window = find_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window_size(window), std::pair(960, 720));
  Machine m;
  host->start(m);
  m.spend(30 * kNsPerMs);
  EXPECT_EQ(host->finish(m, 0), "");
}

// What the window host reads of the display under its window: the test display's name and its
// 24-bit true-colour screen, which is enough for the window.
TEST(Window, ReadsTheScreenUnderTheWindow) {
  if (VirtualDisplay::display().empty()) GTEST_SKIP() << "Xvfb is not available";
  TestWindow t(1);
  ASSERT_NE(t.host, nullptr);
  SDL_Window* window = find_window();
  ASSERT_NE(window, nullptr);
  const X11Screen screen = x11_screen(window);
  EXPECT_TRUE(screen.on_x11);
  EXPECT_EQ(std::string(screen.name), VirtualDisplay::display());
  EXPECT_EQ(screen.depth, 24);
  EXPECT_EQ(screen.visual_class, TrueColor);
  EXPECT_EQ(screen.channel_bits, 8);
  EXPECT_TRUE(screen.eight_bit_visual);
  EXPECT_EQ(x11_colour_shortfall(screen), "");
}

std::array<std::uint8_t, 3> pixel(SDL_Renderer* renderer, int x, int y) {
  std::array<std::uint8_t, 3> px{};
  const SDL_Rect at{x, y, 1, 1};
  EXPECT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGB24, px.data(), 3), 0) << SDL_GetError();
  return px;
}

// Sets mode 13h, fills the picture with colour 4 (red) and makes the overscan colour 1 (blue).
void show_red_inside_blue_border() {
  Regs r;
  r.set_ax(0x13);
  int86(0x10, r);
  vga_fill(0, 4, 320 * 200);
  inp(0x3DA);
  outp(0x3C0, 0x31);
  outp(0x3C0, 1);
}

// Mode 13h in red (colour 4) with the overscan in blue (colour 1), in the 640x480 window of
// --scale 2: the raster of 328x414 (4 pixels each side, 7 scan lines above and below the 400)
// fills the window to its edges, the border 640 * 4 / 328 = 7.8 pixels wide at the sides and
// 480 * 7 / 414 = 8.1 high above and below.
TEST(Window, ShowsThePictureInsideTheOverscanBorder) {
  if (VirtualDisplay::display().empty()) GTEST_SKIP() << "Xvfb is not available";
  TestWindow t(2);
  auto& host = t.host;
  ASSERT_NE(host, nullptr);
  Machine m;
  host->start(m);
  show_red_inside_blue_border();
  m.spend(400 * kNsPerMs);
  SDL_Renderer* renderer = SDL_GetRenderer(find_window());
  ASSERT_NE(renderer, nullptr);
  const std::array<std::uint8_t, 3> blue{0, 0, 0xAA}, red{0xAA, 0, 0};
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 0}, {320, 479}, {0, 240}, {639, 240}})
    EXPECT_EQ(pixel(renderer, x, y), blue) << x << "," << y;
  EXPECT_EQ(pixel(renderer, 320, 240), red);
  // The border's width and height, from the window's middle row and column.
  int left = 0, top = 0, right = 0, bottom = 0;
  while (left < 320 && pixel(renderer, left, 240) == blue) ++left;
  while (right < 320 && pixel(renderer, 639 - right, 240) == blue) ++right;
  while (top < 240 && pixel(renderer, 320, top) == blue) ++top;
  while (bottom < 240 && pixel(renderer, 320, 479 - bottom) == blue) ++bottom;
  for (const int side : {left, right}) {
    EXPECT_GE(side, 7);
    EXPECT_LE(side, 8);
  }
  for (const int edge : {top, bottom}) {
    EXPECT_GE(edge, 8);
    EXPECT_LE(edge, 9);
  }
  EXPECT_EQ(pixel(renderer, left, 240), red);
  EXPECT_EQ(pixel(renderer, 320, top), red);
  EXPECT_EQ(host->finish(m, 0), "");
}

// The colour (8 bits a channel) of the window's pixel at x, y as the X server holds it, read from
// the server through a connection of its own in the pixel format of the window's visual.
std::array<int, 3> server_pixel(Display* x, Window window, int at_x, int at_y) {
  XImage* image = XGetImage(x, window, at_x, at_y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return {-1, -1, -1};
  const unsigned long value = XGetPixel(image, 0, 0);
  std::array<int, 3> rgb{};
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  for (int i = 0; i < 3; ++i) {
    const int shift = std::countr_zero(masks[i]), bits = std::popcount(masks[i]);
    rgb[i] = static_cast<int>(((value & masks[i]) >> shift) * 255 / ((1ul << bits) - 1));
  }
  XDestroyImage(image);
  return rgb;
}

// The window on true-colour screens of 16, 24 and 30 bits (10 a channel, for which SDL has no
// pixel format: the window is made with the 8-bit visual the screen offers beside its own):
// the server maps one window, no other shows even for a moment, and holds the picture in it,
// red inside the blue overscan border.
TEST(Window, ShowsThePictureOnEveryTrueColourScreen) {
  for (const char* screen : {"1024x768x16", "1024x768x24", "1024x768x30"}) {
    SCOPED_TRACE(screen);
    XServer server(screen);
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    server.use();
    Display* x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);
    {
      TestWindow t(1);
      ASSERT_NE(t.host, nullptr);
      Machine m;
      t.host->start(m);
      show_red_inside_blue_border();
      m.spend(300 * kNsPerMs);
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      ASSERT_TRUE(SDL_GetWindowWMInfo(find_window(), &info));
      XSync(x, False);
      std::vector<Window> mapped;
      while (XPending(x) > 0) {
        XEvent e;
        XNextEvent(x, &e);
        if (e.type == MapNotify) mapped.push_back(e.xmap.window);
      }
      EXPECT_EQ(mapped, std::vector<Window>{info.info.x11.window});
      const auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        for (int i = 0; i < 3; ++i)
          if (std::abs(got[i] - want[i]) > 8) return false;
        return true;
      };
      const std::array<int, 3> red{0xAA, 0, 0}, blue{0, 0, 0xAA};
      const auto middle = server_pixel(x, info.info.x11.window, 160, 120);
      const auto corner = server_pixel(x, info.info.x11.window, 0, 0);
      EXPECT_TRUE(near(middle, red)) << middle[0] << "," << middle[1] << "," << middle[2];
      EXPECT_TRUE(near(corner, blue)) << corner[0] << "," << corner[1] << "," << corner[2];
      EXPECT_EQ(t.host->finish(m, 0), "");
    }
    XCloseDisplay(x);
    VirtualDisplay::use();
  }
}

// A display whose screen has 8-bit colour has no renderer for the window: the reason names the
// display and its colours, not a missing display.
TEST(Window, SaysWhyADisplayCannotShowTheWindow) {
  XServer eight_bit("1024x768x8");
  if (eight_bit.display().empty()) GTEST_SKIP() << "Xvfb is not available";
  eight_bit.use();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostOptions opts;
  std::string why, fit_note;
  auto host = open_window_host(opts, "window test", why, fit_note);
  VirtualDisplay::use();
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(why, "the window cannot be opened on the display " + eight_bit.display() +
                     ": its screen has 8-bit colour from a palette, and the window needs true colour of 15 bits or more");

  // A 30-bit screen with no visual of 8 bits a channel beside its own (without the Composite
  // extension, Xvfb offers none).
  XServer deep_only("1024x768x30", "-extension", "Composite");
  ASSERT_FALSE(deep_only.display().empty());
  deep_only.use();
  host = open_window_host(opts, "window test", why, fit_note);
  VirtualDisplay::use();
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(why, "the window cannot be opened on the display " + deep_only.display() +
                     ": its screen has 30-bit colour of 10 bits a channel and no visual of 8 bits a channel beside it, "
                     "which the window needs");
}

// A 1024x740 usable area (a panel of 28 lines) holds the 960x720 of --scale 3, but not with a
// title bar of 24 lines: once the window manager tells the frame (here the test, as it would),
// the window becomes 640x480 and the program says so.
TEST(Window, CountsTheWindowsFrameInWhatMustFit) {
  if (VirtualDisplay::display().empty()) GTEST_SKIP() << "Xvfb is not available";
  Display* x = XOpenDisplay(VirtualDisplay::display().c_str());
  ASSERT_NE(x, nullptr);
  const Atom workarea = XInternAtom(x, "_NET_WORKAREA", False);
  const long area[4] = {0, 0, 1024, 740};
  XChangeProperty(x, DefaultRootWindow(x), workarea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  XSync(x, False);

  TestWindow t(3);
  auto& host = t.host;
  XDeleteProperty(x, DefaultRootWindow(x), workarea);
  XSync(x, False);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(t.fit_note, "");
  SDL_Window* window = find_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window_size(window), std::pair(960, 720));

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  const long extents[4] = {2, 2, 24, 2};  // left, right, top, bottom
  XChangeProperty(x, info.info.x11.window, XInternAtom(x, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
  XSync(x, False);
  Machine m;
  host->start(m);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 50 && window_size(window).first == 960; ++i) m.spend(20 * kNsPerMs);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(window_size(window), std::pair(640, 480));
  EXPECT_EQ(said,
            "window test: --scale 3 does not fit the screen's usable 1024x740 with the window's frame (4 px across, 26 px "
            "down); the window is 640x480 (--scale 2)\n");
  EXPECT_EQ(host->finish(m, 0), "");
  XCloseDisplay(x);
}

// When a window run's display goes away (its server ends): while the window opens, at a given
// wall-clock time into the run (in the middle of a present, as like as not), or between two
// slices of virtual time.
enum class Loss { WhileOpening, DuringRun, BetweenSlices };

struct LostDisplayCase {
  Loss when;
  int ms;  // wall-clock ms after the window's opening begins, or after the run starts; virtual
           // ms into the run between slices
};

// Statuses of a run's process besides the run's own.
constexpr int kNoWindow = 0;       // the display was gone before SDL reached it: a headless run
constexpr int kMissedLoss = 99;    // the run went on for 5 s after the display was lost
constexpr int kNoOutputs = 100;    // the test's own set-up failed

// The leak checker's switch for the allocations of this thread, in the sanitizer build; null
// in others.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

// A window run on a display of its own, writing its WAV, log, frames and standard error into
// `dir`, whose display goes away as `c` says; ends the process with the run's status.
[[noreturn]] void run_losing_the_display(const std::filesystem::path& dir, LostDisplayCase c) {
  alarm(60);  // a run that hangs fails the test instead of holding it up
  std::signal(SIGPIPE, SIG_IGN);  // as the programs have it (signals.h)
  if (!std::freopen((dir / "err").c_str(), "w", stderr)) std::_Exit(kNoOutputs);
  XServer lost("1024x768x24");
  if (lost.display().empty()) std::_Exit(kNoOutputs);
  lost.use();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostOptions opts;
  opts.scale = 3;
  opts.wav_path = (dir / "sound.wav").string();
  opts.log_path = (dir / "events.log").string();
  opts.frames_dir = (dir / "frames").string();
  std::thread killer;
  auto kill_later = [&] {
    killer = std::thread([&lost, ms = c.ms] {
      usleep(static_cast<useconds_t>(ms) * 1000);
      lost.stop();
    });
  };
  std::string why, fit_note;
  // An opening cut short abandons what SDL and Xlib had made of it so far (x11_open_guarded()),
  // by design: the leak checker passes over the opening's allocations when the display is lost
  // in it, and checks the rest of the run.
  if (c.when == Loss::WhileOpening) {
    if (__lsan_disable) __lsan_disable();
    kill_later();
  }
  auto host = open_window_host(opts, "window test", why, fit_note);
  if (c.when == Loss::WhileOpening && __lsan_enable) __lsan_enable();
  if (!host || !host->open_outputs().empty()) {
    if (!host) std::fprintf(stderr, "%s\n", why.c_str());
    if (killer.joinable()) killer.join();
    std::exit(host ? kNoOutputs : kNoWindow);
  }
  Machine m;
  host->start(m);
  Regs r;
  r.set_ax(0x13);
  int86(0x10, r);
  vga_fill(0, 4, 320 * 200);
  if (c.when == Loss::DuringRun) kill_later();
  int status = kMissedLoss;
  try {
    if (c.when == Loss::BetweenSlices) {
      m.spend(c.ms * kNsPerMs);
      lost.stop();
    }
    m.spend(5000 * kNsPerMs);
  } catch (const HostStop& s) {
    status = s.status;
  }
  if (killer.joinable()) killer.join();
  if (!host->finish(m, status == kMissedLoss ? 0 : status).empty()) std::exit(kNoOutputs);
  host.reset();
  std::exit(status);
}

// True when `said` is just the line of a run whose display was lost.
bool is_lost_display_line(const std::string& said) {
  unsigned display = 0;
  double at = 0;
  int end = 0;
  return std::sscanf(said.c_str(), "window test: the display :%u was lost at %lf s of virtual time; the run ends there%n",
                     &display, &at, &end) == 2 &&
         said.substr(static_cast<std::size_t>(end)) == "\n";
}

// The files of a run that ended with status 2 when its display was lost, as the program said
// (`said`): the WAV's header states what the file holds, the log ends with the exit event and
// the same reason, and frames.tsv lists exactly the PNG files there are.
void expect_complete_files(const std::filesystem::path& dir, const std::string& said) {
  const std::string events = testing::slurp(dir / "events.log");
  const std::string exit_line = "\texit\t2\t" + said.substr(said.find(": ") + 2);
  EXPECT_TRUE(events.ends_with(exit_line)) << events.substr(events.size() > 200 ? events.size() - 200 : 0);
  testing::expect_exact_wav(testing::slurp(dir / "sound.wav"));
  testing::expect_index_lists_the_frames_on_disk(dir / "frames");
}

// The display goes away at many instants of a window run: while the window opens, at wall-clock
// times spread over the run (landing in the middle of presents too), and between two slices.
// Six runs at a time, each on a server of its own, make a present under way at the loss likelier.
// Every run ends by its own path: status 2, one line of its own (not Xlib's text and status 1,
// nor a signal), and its WAV, log and frames complete; a display gone before SDL could reach it
// leaves a run without a window instead.
TEST(Window, ADisplayLostAtAnyInstantEndsTheRunWithItsFilesComplete) {
  if (VirtualDisplay::display().empty()) GTEST_SKIP() << "Xvfb is not available";
  std::vector<LostDisplayCase> cases;
  for (const int ms : {0, 1, 3, 6, 10, 20, 40}) cases.push_back({Loss::WhileOpening, ms});
  for (const int ms : {0, 2, 5, 9, 14, 20, 30, 45, 70, 100, 150, 220, 330, 500, 750, 1100}) cases.push_back({Loss::DuringRun, ms});
  cases.push_back({Loss::BetweenSlices, 300});
  const auto root = testing::temp_dir("lost_display");
  constexpr std::size_t kAtOnce = 6;
  for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
    std::vector<std::pair<std::size_t, pid_t>> runs;
    for (std::size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
      const auto dir = root / std::to_string(i);
      std::filesystem::create_directories(dir);
      std::fflush(nullptr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) run_losing_the_display(dir, cases[i]);
      runs.emplace_back(i, pid);
    }
    for (const auto& [i, pid] : runs) {
      const LostDisplayCase& c = cases[i];
      SCOPED_TRACE(std::string(c.when == Loss::WhileOpening ? "while the window opens, " :
                               c.when == Loss::DuringRun    ? "during the run, "
                                                            : "between slices, ") +
                   std::to_string(c.ms) + " ms");
      int wait_status = 0;
      if (waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status)) {
        ADD_FAILURE() << "the run ended by signal " << WTERMSIG(wait_status);
        continue;
      }
      const auto dir = root / std::to_string(i);
      const std::string said = testing::slurp(dir / "err");
      const int status = WEXITSTATUS(wait_status);
      if (status == kNoWindow && c.when == Loss::WhileOpening) {
        EXPECT_TRUE(said.starts_with("no display")) << said;
        continue;
      }
      if (status != 2) {
        ADD_FAILURE() << "the run ended with status " << status << ": " << said;
        continue;
      }
      EXPECT_TRUE(is_lost_display_line(said)) << said;
      expect_complete_files(dir, said);
      if (c.when == Loss::BetweenSlices) {
        EXPECT_TRUE(said.find("lost at 0.3") != std::string::npos) << said;
        const std::string sound = testing::slurp(dir / "sound.wav");
        EXPECT_GE(sound.size() - 44, 48000u * 4u * 3u / 10u);  // the 0.3 s that ran
      }
    }
  }
}

}  // namespace
}  // namespace vpc::host
