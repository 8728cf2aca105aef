#include "vpc/host/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

namespace vpc::host {

namespace {

std::atomic<bool> g_lost{false};

// Xlib calls both handlers from inside the call that found the connection broken; neither may
// end the process, unwind through Xlib or call back into the run: they only take note, and the
// window host ends the run once the SDL call that failed has returned.
int note_io_error(Display*) { return 0; }
void note_lost(Display*, void*) { g_lost.store(true); }

Display* x11_display(SDL_Window* window) {
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

}  // namespace

bool on_x11(SDL_Window* window) { return x11_display(window) != nullptr; }

std::string x11_display_name(SDL_Window* window) {
  Display* d = x11_display(window);
  return d ? DisplayString(d) : "";
}

std::string x11_colour_shortfall(SDL_Window* window) {
  Display* d = x11_display(window);
  if (!d) return "";
  const int screen = DefaultScreen(d);
  const int depth = DefaultDepth(d, screen);
  const int c_class = DefaultVisual(d, screen)->c_class;
  if (depth >= 15 && (c_class == TrueColor || c_class == DirectColor)) return "";
  return "its screen has " + std::to_string(depth) + "-bit colour" +
         (c_class == PseudoColor || c_class == StaticColor || c_class == GrayScale || c_class == StaticGray
              ? " from a palette"
              : "") +
         ", and the window needs true colour of 15 bits or more";
}

void x11_survive_lost_display(SDL_Window* window) {
  Display* d = x11_display(window);
  if (!d) return;
  g_lost.store(false);
  XSetIOErrorHandler(note_io_error);
  XSetIOErrorExitHandler(d, note_lost, nullptr);
}

bool x11_display_lost() { return g_lost.load(); }

}  // namespace vpc::host
