// Keys typed into a running program's window as a keyboard types them: pressed and released
// through the X server's test extension on a virtual display, with the shift keys held around
// them. What reaches the BIOS buffer (the log's `key` lines) is what a PC with a 101/102-key
// keyboard stores, and a headless run given the same keys by name with --keys stores the same.
#include <gtest/gtest.h>
// Xlib after GoogleTest, whose names its macros would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/vpc/window/x_server.h"
#undef Bool
#undef None

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/vpc/host/test_files.h"

namespace vpc::host {
namespace {

namespace fs = std::filesystem;

struct Typed {
  const char* name;             // the key's name for --keys
  std::vector<KeySym> held;     // held down around the key, in order
  KeySym key;
  const char* stored;           // the word the buffer gets
};

// Ctrl+Break empties the buffer, which then holds the fifteen keys that follow it.
const std::vector<Typed> kTyped = {
    {"ctrl+break", {XK_Control_L}, XK_Pause, "0000"},
    {"delete", {}, XK_Delete, "53E0"},
    {"home", {}, XK_Home, "47E0"},
    {"insert", {}, XK_Insert, "52E0"},
    {"pgdn", {}, XK_Next, "51E0"},
    {"f11", {}, XK_F11, "8500"},
    {"f12", {}, XK_F12, "8600"},
    {"ctrl+c", {XK_Control_L}, XK_c, "2E03"},
    {"alt+x", {XK_Alt_L}, XK_x, "2D00"},
    {"shift+tab", {XK_Shift_L}, XK_Tab, "0F00"},
    {"shift+f1", {XK_Shift_L}, XK_F1, "5400"},
    {"kpenter", {}, XK_KP_Enter, "E00D"},
    {"kp7", {}, XK_KP_7, "4737"},  // with Num Lock on, pressed before it
    {"shift+kp7", {XK_Shift_L}, XK_KP_7, "4700"},
    {"A", {XK_Shift_L}, XK_a, "1E41"},
    {"ctrl+break", {XK_Control_L}, XK_Pause, "0000"},
    {"ctrl+prtsc", {XK_Control_L}, XK_Print, "7200"},
    {"alt+kp6", {XK_Alt_L}, XK_KP_6, "0006"},  // stored when Alt is let go
};

void tap(Display* d, KeySym sym, bool down) {
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, 0);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

void type(Display* d, const Typed& t) {
  for (KeySym h : t.held) tap(d, h, true);
  tap(d, t.key, true);
  tap(d, t.key, false);
  for (auto it = t.held.rbegin(); it != t.held.rend(); ++it) tap(d, *it, false);
}

// The first mapped top-level window on the display, or 0.
Window program_window(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 100) found = children[i];
    }
    if (children) XFree(children);
  }
  return found;
}

std::vector<std::string> key_lines(const std::string& log) {
  std::vector<std::string> keys;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && line.compare(tab + 1, 4, "key\t") == 0) keys.push_back(line.substr(tab + 5));
  }
  return keys;
}

std::string program() { return std::string(SHOWS_BINARY_DIR) + "/xmshow"; }

// xmshow running in a window on an Xvfb of the test's own, with the keyboard's focus. No window
// manager: the keyboard goes where the focus is set, and the server sends each key to the window
// from the moment the focus is there, whether the program has taken the focus in yet or not.
class WindowRun {
 public:
  // Starts the server with the keyboard layout given (setxkbmap's arguments; "" for US).
  explicit WindowRun(const char* layout = "") : server_("1024x768x24") {
    if (server_.display().empty()) return;
    if (*layout) {
      const std::string cmd = "setxkbmap -display " + server_.display() + " " + layout + " 2>&1";
      layout_error_ = std::system(cmd.c_str()) != 0;
    }
    d_ = XOpenDisplay(server_.display().c_str());
  }
  ~WindowRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (d_) XCloseDisplay(d_);
  }
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  bool has_server() const { return !server_.display().empty(); }
  bool layout_error() const { return layout_error_; }
  Display* display() const { return d_; }

  // Starts xmshow in its window, logging to `log`, and gives the window the focus.
  void start(const fs::path& dir, const std::string& log) {
    dir_ = dir;
    std::fflush(nullptr);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("DISPLAY", server_.display().c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("LC_ALL", "C.UTF-8", 1);  // dead keys compose through the locale's input method
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      freopen("/dev/null", "w", stdout);
      freopen((dir / "err").c_str(), "w", stderr);
      execl(program().c_str(), "xmshow", "--setup", "auto", "--scale", "1", "--seconds", "120", "--log", log.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int waited = 0; waited < 30000 && !(w_ = program_window(d_)); waited += 20)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(w_, 0u) << "the program's window did not appear";
    Window focus = 0;
    int revert = 0;
    for (int tries = 0; tries < 500 && focus != w_; ++tries) {
      XSetInputFocus(d_, w_, RevertToPointerRoot, CurrentTime);
      XSync(d_, False);
      XGetInputFocus(d_, &focus, &revert);
      if (focus != w_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(focus, w_) << "the program's window did not take the focus";
  }

  // Closes the window as a window manager closes it, once the keys have gone, and waits for the
  // program: the run ends with 0.
  void close() {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = w_;
    close.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, w_, False, NoEventMask, &close);
    XFlush(d_);
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    ASSERT_TRUE(WIFEXITED(status)) << testing::slurp(dir_ / "err");
    EXPECT_EQ(WEXITSTATUS(status), 0) << testing::slurp(dir_ / "err");
  }

 private:
  XServer server_;
  bool layout_error_ = false;
  Display* d_ = nullptr;
  pid_t pid_ = -1;
  Window w_ = 0;
  fs::path dir_;
};

TEST(TypedKeys, KeysPressedThroughTheXServerReachTheBufferAsOnAPc) {
  WindowRun run;
  if (!run.has_server()) GTEST_SKIP() << "Xvfb is not available";
  Display* d = run.display();
  ASSERT_NE(d, nullptr);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) << "no XTEST on the server";

  const fs::path dir = testing::temp_dir("typed_keys");
  const std::string log = (dir / "window.log").string();
  run.start(dir, log);
  if (HasFatalFailure()) return;
  // The keys come at once, while the program may still be taking the focus in: each key is
  // stored with the Num Lock state the server pressed it with.
  // Alt+65 on the keypad, with Num Lock on: an A, stored when Alt is let go (the Ctrl+Break
  // that follows empties the buffer again).
  tap(d, XK_Num_Lock, true);
  tap(d, XK_Num_Lock, false);
  tap(d, XK_Alt_L, true);
  type(d, {"", {}, XK_KP_6, ""});
  type(d, {"", {}, XK_KP_5, ""});
  tap(d, XK_Alt_L, false);
  tap(d, XK_Num_Lock, true);
  tap(d, XK_Num_Lock, false);
  for (const Typed& t : kTyped) {
    if (t.key == XK_KP_7 && t.held.empty()) {
      tap(d, XK_Num_Lock, true);
      tap(d, XK_Num_Lock, false);
    }
    type(d, t);
  }
  run.close();
  if (HasFatalFailure()) return;

  std::vector<std::string> want;
  std::string script;
  for (const Typed& t : kTyped) {
    want.push_back(t.stored);
    char at[16];
    std::snprintf(at, sizeof at, "%.1f:", 0.1 * static_cast<double>(want.size()));
    script += (script.empty() ? "" : ",") + std::string(at) + t.name;
  }
  std::vector<std::string> window_want = {"0041"};
  window_want.insert(window_want.end(), want.begin(), want.end());
  EXPECT_EQ(key_lines(testing::slurp(log)), window_want);

  // The same keys by name in a headless run.
  const std::string headless_log = (dir / "headless.log").string();
  const int headless = testing::run_in(dir, "xmshow",
                                       "--headless --setup auto --seconds 3 --log '" + headless_log + "' --keys '" + script + "'",
                                       ">out 2>&1");
  EXPECT_EQ(headless, 0) << testing::slurp(dir / "out");
  EXPECT_EQ(key_lines(testing::slurp(headless_log)), want);
}

// Keys of the places of a 105-key keyboard, by the X server's keycodes (the Linux input codes
// plus 8), whatever the layout prints on them.
namespace place {
constexpr KeyCode k1 = 10, k2 = 11, k3 = 12, k4 = 13, k7 = 16, k9 = 18, k0 = 19, kMinus = 20, kQ = 24, kE = 26,
                  kLeftBracket = 34, kSemicolon = 47, kApostrophe = 48, kX = 53, kLeftShift = 50, kRightAlt = 108;
}  // namespace place

struct LayoutKey {
  const char* what;
  std::vector<KeyCode> held;  // held down around the key: Shift, or right Alt (AltGr on most layouts)
  std::vector<KeyCode> keys;  // pressed in turn (a dead key, then the key it composes with)
  const char* stored;         // the word the buffer gets: the character in code page 437
};

struct Layout {
  const char* layout;  // setxkbmap's arguments
  std::vector<LayoutKey> keys;
};

// The words a PC with that country's keyboard stores: the character the key types there in code
// page 437 (80h-FFh, and the glyphs of 01h-1Fh such as \u00A7, 15h), with the scan code of the key
// pressed; characters of a US keyboard as the US key that types them; ? for a character the code
// page lacks.
const std::vector<Layout> kLayouts = {
    {"fr",
     {{"\u00E9", {}, {place::k2}, "0382"},
      {"\u00E8", {}, {place::k7}, "088A"},
      {"\u00E7", {}, {place::k9}, "0A87"},
      {"\u00E0", {}, {place::k0}, "0B85"},
      {"& (Shift+7 on a US keyboard)", {}, {place::k1}, "0826"},
      {"a, at the US Q", {}, {place::kQ}, "1E61"},
      {"dead ^, then a: \u00E2", {}, {place::kLeftBracket, place::kQ}, "1083"},
      {"AltGr+3: #", {place::kRightAlt}, {place::k3}, "0423"},
      {"AltGr+E: the euro sign", {place::kRightAlt}, {place::kE}, "123F"}}},
    {"de",
     {{"\u00E4", {}, {place::kApostrophe}, "2884"},
      {"\u00F6", {}, {place::kSemicolon}, "2794"},
      {"\u00FC", {}, {place::kLeftBracket}, "1A81"},
      {"\u00DF", {}, {place::kMinus}, "0CE1"},
      {"Shift+3: \u00A7", {place::kLeftShift}, {place::k3}, "0415"},
      {"AltGr+Q: @", {place::kRightAlt}, {place::kQ}, "0340"}}},
    {"es",
     {{"\u00F1", {}, {place::kSemicolon}, "27A4"},
      {"AltGr+2: @", {place::kRightAlt}, {place::k2}, "0340"},
      {"AltGr+[: [", {place::kRightAlt}, {place::kLeftBracket}, "1A5B"}}},
    {"se",
     {{"\u00E5", {}, {place::kLeftBracket}, "1A86"},
      {"\u00E4", {}, {place::kApostrophe}, "2884"},
      {"AltGr+4: $", {place::kRightAlt}, {place::k4}, "0524"}}},
    {"ch", {{"AltGr+2: @", {place::kRightAlt}, {place::k2}, "0340"}}},
    {"be", {{"AltGr+2: @", {place::kRightAlt}, {place::k2}, "0340"}}},
    // The US layout's right Alt is Alt: Alt+X.
    {"us", {{"right Alt+X", {place::kRightAlt}, {place::kX}, "2D00"}}},
};

void tap_code(Display* d, KeyCode code, bool down) {
  XTestFakeKeyEvent(d, code, down ? True : False, 0);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

TEST(TypedKeys, EachLayoutStoresWhatAPcWithThatCountrysKeyboardStores) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.layout);
    WindowRun run(l.layout);
    if (!run.has_server()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_FALSE(run.layout_error()) << "setxkbmap " << l.layout << " failed";
    Display* d = run.display();
    ASSERT_NE(d, nullptr);
    const fs::path dir = testing::temp_dir(std::string("layout_") + l.layout);
    const std::string log = (dir / "window.log").string();
    run.start(dir, log);
    if (HasFatalFailure()) return;
    std::vector<std::string> want;
    for (const LayoutKey& k : l.keys) {
      for (KeyCode h : k.held) tap_code(d, h, true);
      for (KeyCode key : k.keys) {
        tap_code(d, key, true);
        tap_code(d, key, false);
      }
      for (auto it = k.held.rbegin(); it != k.held.rend(); ++it) tap_code(d, *it, false);
      want.push_back(k.stored);
    }
    run.close();
    if (HasFatalFailure()) return;
    std::vector<std::string> what;
    for (const LayoutKey& k : l.keys) what.push_back(k.what);
    EXPECT_EQ(key_lines(testing::slurp(log)), want) << ::testing::PrintToString(what);
  }
}

}  // namespace
}  // namespace vpc::host
