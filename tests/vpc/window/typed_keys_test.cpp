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

// Ctrl+Break first: it empties the buffer, which then holds all fifteen keys that follow.
const std::vector<Typed> kTyped = {
    {"ctrl+break", {XK_Control_L}, XK_Pause, "0"},
    {"delete", {}, XK_Delete, "53E0"},
    {"home", {}, XK_Home, "47E0"},
    {"insert", {}, XK_Insert, "52E0"},
    {"pgdn", {}, XK_Next, "51E0"},
    {"f11", {}, XK_F11, "8500"},
    {"f12", {}, XK_F12, "8600"},
    {"ctrl+c", {XK_Control_L}, XK_c, "2E03"},
    {"alt+x", {XK_Alt_L}, XK_x, "2D00"},
    {"shift+tab", {XK_Shift_L}, XK_Tab, "F00"},
    {"shift+f1", {XK_Shift_L}, XK_F1, "5400"},
    {"kpenter", {}, XK_KP_Enter, "E00D"},
    {"kp7", {}, XK_KP_7, "4737"},  // with Num Lock on, pressed before it
    {"shift+kp7", {XK_Shift_L}, XK_KP_7, "4700"},
    {"A", {XK_Shift_L}, XK_a, "1E41"},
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

TEST(TypedKeys, KeysPressedThroughTheXServerReachTheBufferAsOnAPc) {
  XServer server("1024x768x24");
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not available";
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) << "no XTEST on the server";

  const fs::path dir = testing::temp_dir("typed_keys");
  const std::string log = (dir / "window.log").string();
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    freopen("/dev/null", "w", stdout);
    freopen((dir / "err").c_str(), "w", stderr);
    execl(program().c_str(), "xmshow", "--setup", "auto", "--scale", "1", "--seconds", "120", "--log", log.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Window w = 0;
  for (int waited = 0; waited < 15000 && !(w = program_window(d)); waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(w, 0u) << "the program's window did not appear";
  // No window manager: the keyboard goes where the focus is set. The program is given a
  // moment to take the focus in before the first key.
  Window focus = 0;
  int revert = 0;
  for (int tries = 0; tries < 50 && focus != w; ++tries) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XGetInputFocus(d, &focus, &revert);
  }
  ASSERT_EQ(focus, w) << "the program's window did not take the focus";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
  // Closed as a window manager closes it, once the keys have gone: the run ends with 0.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &close);
  XCloseDisplay(d);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << testing::slurp(dir / "err");
  EXPECT_EQ(WEXITSTATUS(status), 0) << testing::slurp(dir / "err");

  std::vector<std::string> want;
  std::string script;
  for (const Typed& t : kTyped) {
    want.push_back(t.stored);
    char at[16];
    std::snprintf(at, sizeof at, "%.1f:", 0.1 * static_cast<double>(want.size()));
    script += (script.empty() ? "" : ",") + std::string(at) + t.name;
  }
  std::vector<std::string> window_want = {"41"};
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

}  // namespace
}  // namespace vpc::host
