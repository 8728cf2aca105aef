// The program's window destroyed by another X client (XDestroyWindow from the test's own
// connection, as `xdotool windowclose` does) ends the run as a closed window does: status 0,
// the WAV's header exact and the log ending `exit 0`, whether it comes as the window appears or
// in the middle of the run, and the requests SDL still makes of the window meanwhile are no
// errors of the display. Any other X protocol error ends the run as a lost display does: status
// 2, its files complete, and one line naming the error and the request.
#include <SDL.h>
#include <gtest/gtest.h>
// Xlib after GoogleTest, whose names its macros would take.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "tests/vpc/window/x_server.h"
#undef Bool
#undef None
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/vpc/host/run_files.h"
#include "tests/vpc/host/test_files.h"
#include "vpc/host/window.h"
#include "vpc/host/x11_display.h"
#include "vpc/pc.h"

namespace vpc::host {
namespace {

namespace fs = std::filesystem;

// Errors of the test's own requests on windows that other clients make and destroy meanwhile
// (a window manager's frames) are passed over.
int pass_over(Display*, XErrorEvent*) { return 0; }

// The window, mapped, whose _NET_WM_PID is `pid` (SDL sets it on its windows), among the
// children of `parent` and theirs (a window manager puts a frame around it); 0 when there is none.
Window window_of(Display* d, pid_t pid, Window parent, int depth = 2) {
  const Atom wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data) ==
            Success &&
        data && items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) found = children[i];
    }
    if (data) XFree(data);
    if (!found && depth > 1) found = window_of(d, pid, children[i], depth - 1);
  }
  if (children) XFree(children);
  return found;
}

Window window_of(Display* d, pid_t pid) {
  const auto before = XSetErrorHandler(pass_over);
  const Window w = window_of(d, pid, DefaultRootWindow(d));
  XSync(d, False);
  XSetErrorHandler(before);
  return w;
}

// The exit status of `pid` once it has ended, within `ms` of wall-clock time; -1 when it ended
// by a signal, or did not end in time (it is then killed).
int status_within(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::uintmax_t size_of(const fs::path& p) {
  std::error_code ec;
  const std::uintmax_t n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// A window manager (openbox) on the display `name`, for as long as this lives; running() is
// false where there is none to run. It is ready once it has claimed the display (its
// _NET_SUPPORTING_WM_CHECK window on the root).
class WindowManager {
 public:
  WindowManager(const std::string& name, Display* d) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", name.c_str(), 1);
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    for (int waited = 0; pid_ > 0 && waited < 20000; waited += 10) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* data = nullptr;
      const bool claimed = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                              &items, &left, &data) == Success &&
                           items == 1;
      if (data) XFree(data);
      if (claimed) {
        running_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// When the test destroys the program's window: as soon as it is mapped, or once the WAV holds
// this much sound (bytes after its header).
struct Destroyed {
  const char* program;
  const char* options;   // besides the outputs
  std::uintmax_t sound;  // 0: at once
};

// The program in a window on a display of the test's own, with SDL's dummy sound driver: its
// window, destroyed by another client, ends the run with status 0 and its files complete; on a
// bare display, and under a window manager, which frames the window and tells it its state (where
// SDL takes the window for shown again after it is gone).
void expect_destroyed_windows_end_their_runs(const XServer& server, Display* d, const char* desktop) {
  const std::vector<Destroyed> cases = {
      {"modshow", "--card gus", 0},
      {"modshow", "--card gus", 48000 * 4},  // a second of sound
      {"xmshow", "--setup auto", 0},
      {"xmshow", "--setup auto", 48000 * 4 * 3 / 2},
  };
  const fs::path root = testing::temp_dir(std::string("window_destroyed_") + desktop);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Destroyed& c = cases[i];
    SCOPED_TRACE(std::string(c.program) + (c.sound ? " mid-run, " : " as the window appears, ") + desktop);
    const fs::path dir = root / std::to_string(i);
    fs::create_directories(dir);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      server.use();
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (!freopen("/dev/null", "w", stdout) || !freopen((dir / "err").c_str(), "w", stderr)) _exit(127);
      const std::string cmd = "exec '" + std::string(SHOWS_BINARY_DIR) + "/" + c.program + "' " + c.options +
                              " --scale 1 --seconds 120 --log '" + (dir / "run.log").string() + "' --wav '" +
                              (dir / "run.wav").string() + "'";
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    Window w = 0;
    for (int waited = 0; waited < 20000 && !(w = window_of(d, pid)); waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (w == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "the program's window did not appear: " << testing::slurp(dir / "err");
      continue;
    }
    if (c.sound) {
      for (int waited = 0; waited < 30000 && size_of(dir / "run.wav") < 44 + c.sound; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_GE(size_of(dir / "run.wav"), 44 + c.sound) << "the run did not get going";
    }
    XDestroyWindow(d, w);
    XSync(d, False);
    const int status = status_within(pid, 30000);
    const std::string said = testing::slurp(dir / "err");
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
    const std::string log = testing::slurp(dir / "run.log");
    EXPECT_TRUE(log.ends_with("\texit\t0\n")) << log.substr(log.size() > 200 ? log.size() - 200 : 0);
    const std::string sound = testing::slurp(dir / "run.wav");
    testing::expect_exact_wav(sound);
    if (c.sound) {
      EXPECT_GE(sound.size(), 44 + c.sound);
    }
  }
}

TEST(WindowDestroyed, EndsTheRunAsAClosedWindowDoes) {
  XServer server("1024x768x24");
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not available";
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  expect_destroyed_windows_end_their_runs(server, d, "bare");
  {
    WindowManager openbox(server.display(), d);
    if (openbox.running())
      expect_destroyed_windows_end_their_runs(server, d, "openbox");
    else
      ADD_FAILURE() << "openbox, the window manager of this test, did not start";
  }
  XCloseDisplay(d);
}

// What SDL's requests on a window another client has destroyed run into, and nothing else, is
// the window being gone: errors naming it as a window or drawable that is not there, and once
// it is known gone, every error (SDL goes on with what the failed requests gave back).
TEST(WindowDestroyed, TellsTheWindowGoneFromOtherErrors) {
  constexpr unsigned long kWindow = 0x2a00007;
  struct Case {
    X11Error error;
    unsigned long window;  // the program's, 0 for none yet
    bool known_gone;
    bool gone;
  };
  const std::vector<Case> cases = {
      {{BadWindow, 131, 55, kWindow}, kWindow, false, true},      // the input extension's request on it
      {{BadDrawable, 130, 3, kWindow}, kWindow, false, true},     // MIT-SHM's image put into it
      {{BadDrawable, 72, 0, kWindow}, kWindow, false, true},      // X_PutImage, without shared memory
      {{BadWindow, 15, 0, kWindow}, kWindow, true, true},         // X_QueryTree, as a ConfigureNotify is taken in
      {{BadWindow, 40, 0, 0}, kWindow, true, true},               // X_TranslateCoords from the parent it gave back
      {{BadWindow, 40, 0, 0}, kWindow, false, false},             // the same while the window is there
      {{BadWindow, 131, 55, kWindow + 1}, kWindow, false, false},  // another window
      {{BadPixmap, 54, 0, kWindow + 1}, kWindow, false, false},
      {{BadMatch, 42, 0, kWindow}, kWindow, false, false},        // the window is there, the request is wrong
      {{BadValue, 2, 0, kWindow}, kWindow, false, false},         // a value that happens to equal its id
      {{BadAlloc, 53, 0, 0}, kWindow, false, false},
      {{BadWindow, 131, 55, 0}, 0, false, false},                 // no window watched
  };
  for (const Case& c : cases)
    EXPECT_EQ(x11_error_is_window_gone(c.error, c.window, c.known_gone), c.gone)
        << "error " << c.error.error_code << " of request " << c.error.request_code << " on 0x" << std::hex
        << c.error.resource << " for window 0x" << c.window << (c.known_gone ? ", known gone" : "");
}

// What a window run meets at 0.3 s of virtual time, in WindowHost's own code path.
enum class Meets {
  ItsDestruction,      // the X event (DestroyNotify) of its window's destruction, passed on by SDL
  AnotherDestruction,  // that of another window: nothing to do with the run
  FreedNoPixmap,       // a core request that fails: X_FreePixmap of an id that names nothing
  FakedNoKey,          // an extension's request that fails: XTEST's key of keycode 0
};

constexpr int kRanOn = 99;      // the run went on to its end at 1.3 s
constexpr int kNoOutputs = 100;  // the test's own set-up failed

// The leak checker's check, in the sanitizer build; null in others. A run's process ends
// without the test program's static objects being destroyed (those of the parent, a display
// server among them), so the check that the process's end would make is made before.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

SDL_Window* the_window() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

// A window run on a display of its own, writing its WAV, log and standard error into `dir`,
// that meets `what`; the run's status.
int run_meeting(const fs::path& dir, Meets what) {
  alarm(60);  // a run that hangs fails the test instead of holding it up
  if (!std::freopen((dir / "err").c_str(), "w", stderr)) return kNoOutputs;
  XServer server("1024x768x24");
  if (server.display().empty()) return kNoOutputs;
  server.use();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostOptions opts;
  opts.scale = 1;
  opts.wav_path = (dir / "sound.wav").string();
  opts.log_path = (dir / "events.log").string();
  std::string why, fit_note;
  auto host = open_window_host(opts, "window test", why, fit_note);
  if (!host || !host->open_outputs().empty()) return kNoOutputs;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(the_window(), &info)) return kNoOutputs;
  Display* d = info.info.x11.display;
  Machine m;
  host->start(m);
  int status = kRanOn;
  SDL_SysWMmsg msg{};
  try {
    m.spend(300 * kNsPerMs);
    switch (what) {
      case Meets::ItsDestruction:
      case Meets::AnotherDestruction: {
        SDL_VERSION(&msg.version);
        msg.subsystem = SDL_SYSWM_X11;
        XEvent& e = msg.msg.x11.event;
        e.type = DestroyNotify;
        e.xdestroywindow.event = e.xdestroywindow.window =
            what == Meets::ItsDestruction ? info.info.x11.window : DefaultRootWindow(d);
        SDL_Event event{};
        event.type = SDL_SYSWMEVENT;
        event.syswm.msg = &msg;
        SDL_PushEvent(&event);
        break;
      }
      case Meets::FreedNoPixmap:
        XFreePixmap(d, XAllocID(d));
        break;
      case Meets::FakedNoKey:
        XTestFakeKeyEvent(d, 0, True, 0);
        break;
    }
    XFlush(d);
    m.spend(1000 * kNsPerMs);
  } catch (const HostStop& s) {
    status = s.status;
  }
  if (!host->finish(m, status == kRanOn ? 0 : status).empty()) return kNoOutputs;
  return status;
}

// Each in a run of its own (its process and display): the status it ends with, and the line it
// says ("" for none).
TEST(WindowDestroyed, TheWindowsDestructionEndsTheRunWithZeroAnOtherXErrorWithTwo) {
  if (XServer("1024x768x24").display().empty()) GTEST_SKIP() << "Xvfb is not available";
  struct Case {
    Meets what;
    int status;
    const char* said;  // after "the display :N ", up to " at"
  };
  const std::vector<Case> cases = {
      {Meets::ItsDestruction, 0, ""},
      {Meets::AnotherDestruction, kRanOn, ""},
      {Meets::FreedNoPixmap, 2, "reported BadPixmap (invalid Pixmap parameter) for X_FreePixmap"},
      {Meets::FakedNoKey, 2, "reported BadValue (integer parameter out of range for operation) for X_XTestFakeInput"},
  };
  const fs::path root = testing::temp_dir("window_meets");
  std::vector<pid_t> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    fs::create_directories(root / std::to_string(i));
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int status = run_meeting(root / std::to_string(i), cases[i].what);
      if (__lsan_do_leak_check) __lsan_do_leak_check();
      std::fflush(nullptr);
      _exit(status);
    }
    runs.push_back(pid);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const fs::path dir = root / std::to_string(i);
    int raw = 0;
    ASSERT_EQ(waitpid(runs[i], &raw, 0), runs[i]);
    const std::string said = testing::slurp(dir / "err");
    ASSERT_TRUE(WIFEXITED(raw)) << "the run ended by signal " << WTERMSIG(raw) << ": " << said;
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << said;
    const std::string events = testing::slurp(dir / "events.log");
    testing::expect_exact_wav(testing::slurp(dir / "sound.wav"));
    if (!*c.said) {
      EXPECT_EQ(said, "");
      EXPECT_TRUE(events.ends_with("\texit\t0\n")) << events.substr(events.size() > 200 ? events.size() - 200 : 0);
      continue;
    }
    unsigned display = 0;
    int start = 0, end = 0;
    double at = 0;
    ASSERT_EQ(std::sscanf(said.c_str(), "window test: the display :%u %n", &display, &start), 1) << said;
    const std::string rest = said.substr(static_cast<std::size_t>(start));
    EXPECT_TRUE(rest.starts_with(std::string(c.said) + " at ")) << said;
    const std::string tail = rest.substr(std::min(rest.size(), std::string(c.said).size()));
    EXPECT_EQ(std::sscanf(tail.c_str(), " at %lf s of virtual time; the run ends there\n%n", &at, &end), 1) << said;
    EXPECT_EQ(static_cast<std::size_t>(end), tail.size()) << said;
    EXPECT_GE(at, 0.3) << said;
    EXPECT_LT(at, 0.5) << said;
    const std::string exit_line = "\texit\t2\t" + said.substr(said.find(": ") + 2);
    EXPECT_TRUE(events.ends_with(exit_line)) << events.substr(events.size() > 300 ? events.size() - 300 : 0);
  }
}

}  // namespace
}  // namespace vpc::host
