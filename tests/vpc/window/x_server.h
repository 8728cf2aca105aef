// An Xvfb server of the window tests' own, started and stopped by the test.
#pragma once
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vpc::host {

// An Xvfb server with one screen of `screen` (such as "1024x768x24") on a display number of its
// own; it does not reset when a window's connection closes, so the next window finds it ready.
// The number is claimed through the server's lock file, /tmp/.X<N>-lock, which the X server
// takes before it touches any socket: test programs running at once (and xvfb-run, which locks
// the same way) never share a display or take away one another's sockets, as servers that
// pick their number by trying sockets can. A number already taken makes the server exit, and
// the next is tried; the numbers start from the process id, so that programs started together
// seldom try the same ones.
class XServer {
 public:
  // `option`, when given, is one more argument for Xvfb ("-extension").
  explicit XServer(const char* screen, const char* option = nullptr, const char* value = nullptr) {
    static int next = 0;
    for (int tries = 0; tries < 40 && display_.empty(); ++tries) {
      const int number = 200 + static_cast<int>(getpid() % 5000) * 8 + next++;
      if (!start(number, screen, option, value)) return;  // no Xvfb to run
    }
  }
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // Stops the server; only in the process that started it: a child forked by the test that
  // exits through exit() destroys its copy of the test's servers without ending them.
  void stop() {
    if (pid_ > 0 && owner_ == getpid()) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  // ":N", or "" when the server did not start.
  const std::string& display() const { return display_; }
  // Makes this the display that SDL opens.
  void use() const {
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }

 private:
  // Runs Xvfb on display `number` and waits until it accepts connections as the holder of
  // that number's lock (display_ set), or has exited (display_ left empty). False when Xvfb
  // cannot be run at all.
  bool start(int number, const char* screen, const char* option, const char* value) {
    const std::string name = ":" + std::to_string(number);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset", option, value,
             static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int waited_ms = 0; waited_ms < 20000; waited_ms += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
      }
      if (holds_lock(number)) {
        if (Display* d = XOpenDisplay(name.c_str())) {
          XCloseDisplay(d);
          display_ = name;
          return true;
        }
      }
      usleep(10000);
    }
    stop();
    return true;
  }
  // True when the lock file of display `number` names this server.
  bool holds_lock(int number) const {
    std::FILE* f = std::fopen(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), "r");
    if (!f) return false;
    long pid = 0;
    const bool ours = std::fscanf(f, "%ld", &pid) == 1 && pid == pid_;
    std::fclose(f);
    return ours;
  }

  pid_t pid_ = -1;
  pid_t owner_ = getpid();  // the process that started the server
  std::string display_;
};

}  // namespace vpc::host
