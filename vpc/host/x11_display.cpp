#include "vpc/host/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>

#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace vpc::host {

namespace {

std::atomic<bool> g_lost{false};
char g_lost_name[sizeof X11Screen::name] = "";
// Where a connection lost during the window's opening, or during a guarded call of the running
// window, goes back to; null at other times.
std::jmp_buf* g_guard = nullptr;

// The program's window (its X id), whether another client has destroyed it, and the first
// protocol error that was not about that: what it was and on which display.
std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_window_gone{false};
std::atomic<bool> g_failed{false};
char g_error[256] = "";
char g_error_name[sizeof X11Screen::name] = "";

// The display's name into `to`, cut short to fit and always ended.
void copy_name(Display* d, char (&to)[sizeof X11Screen::name]) {
  const char* name = DisplayString(d);
  std::strncpy(to, name ? name : "", sizeof to - 1);
  to[sizeof to - 1] = '\0';
}

// Xlib calls the error handler, and then the display's exit handler, from inside the call that
// found the connection broken. While the window opens, the handler goes back to the start of the
// opening: SDL's half-made video is abandoned, and the run ends at its first step. Inside a
// guarded call of the running window it goes back to the start of that call in the same way:
// SDL would otherwise go on with the garbage a broken connection leaves (an event never read).
// Elsewhere it only takes note, and the window host ends the run once the SDL call that failed
// has returned; the exit handler set on the window's display lets that call return instead of
// ending the process.
int note_io_error(Display* d) {
  if (!g_lost.load()) {
    copy_name(d, g_lost_name);
    g_lost.store(true);
  }
  if (std::jmp_buf* guard = g_guard) {
    g_guard = nullptr;
    std::longjmp(*guard, 1);
  }
  return 0;
}
void keep_running(Display*, void*) {}

// The name of the extension whose requests have the major opcode `major` on `d`, among those
// Xlib has set up on that connection (an extension's request is only made after that), or null.
const char* extension_name(Display* d, int major) {
  for (const _XExtension* e = d->ext_procs; e; e = e->next)
    if (e->codes.major_opcode == major) return e->name;
  return nullptr;
}

// "BadPixmap (invalid Pixmap parameter) for X_FreePixmap": the error's text and the request's
// name as Xlib's error database has them, an extension's request without one by its extension
// and minor opcode. Only local tables are read: no request goes to the display.
void describe(Display* d, const XErrorEvent& e, char (&out)[sizeof g_error]) {
  char what[96] = "";
  XGetErrorText(d, e.error_code, what, sizeof what);
  char key[80];
  char request[96] = "";
  const char* extension = e.request_code >= 128 ? extension_name(d, e.request_code) : nullptr;
  if (e.request_code < 128)
    std::snprintf(key, sizeof key, "%d", e.request_code);
  else
    std::snprintf(key, sizeof key, "%s.%d", extension ? extension : "", e.minor_code);
  if (e.request_code < 128 || extension) XGetErrorDatabaseText(d, "XRequest", key, "", request, sizeof request);
  if (!*request) {
    if (extension)
      std::snprintf(request, sizeof request, "%s request %d", extension, e.minor_code);
    else
      std::snprintf(request, sizeof request, "request %d.%d", e.request_code, e.minor_code);
  }
  std::snprintf(out, sizeof out, "%s for %s", what, request);
}

// Xlib calls the error handler from inside the call that read the error off the connection,
// which it then goes on with: the handler only takes note (it may make no request of the
// display, nor leave the call), and the window host ends the run at its next step.
int note_protocol_error(Display* d, XErrorEvent* e) {
  const X11Error error{e->error_code, e->request_code, e->minor_code, e->resourceid};
  if (x11_error_is_window_gone(error, g_window.load(), g_window_gone.load())) {
    g_window_gone.store(true);
    return 0;
  }
  if (!g_failed.load()) {
    describe(d, *e, g_error);
    copy_name(d, g_error_name);
    g_failed.store(true);
  }
  return 0;
}

Display* x11_display(SDL_Window* window) {
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// The id of a true-colour visual of 8 bits a channel on the default screen of `d`, of `depth`
// bits; 0 when there is none.
VisualID eight_bit_visual(Display* d, int depth) {
  XVisualInfo want{};
  want.screen = DefaultScreen(d);
  want.depth = depth;
  want.c_class = TrueColor;
  want.red_mask = 0xFF0000;
  want.green_mask = 0xFF00;
  want.blue_mask = 0xFF;
  int n = 0;
  XVisualInfo* found = XGetVisualInfo(
      d, VisualScreenMask | VisualDepthMask | VisualClassMask | VisualRedMaskMask | VisualGreenMaskMask | VisualBlueMaskMask,
      &want, &n);
  const VisualID id = found && n > 0 ? found[0].visualid : 0;
  if (found) XFree(found);
  return id;
}

VisualID eight_bit_visual(Display* d) {
  const VisualID id = eight_bit_visual(d, 24);
  return id ? id : eight_bit_visual(d, 32);
}

}  // namespace

X11Screen x11_screen(SDL_Window* window) {
  X11Screen screen;
  Display* d = x11_display(window);
  if (!d) return screen;
  screen.on_x11 = true;
  copy_name(d, screen.name);
  const int number = DefaultScreen(d);
  screen.depth = DefaultDepth(d, number);
  screen.visual_class = DefaultVisual(d, number)->c_class;
  screen.channel_bits = std::popcount(DefaultVisual(d, number)->red_mask);
  screen.eight_bit_visual = eight_bit_visual(d) != 0;
  return screen;
}

std::string x11_colour_shortfall(const X11Screen& screen) {
  if (!screen.on_x11) return "";
  const int c_class = screen.visual_class;
  const bool true_colour = c_class == TrueColor || c_class == DirectColor;
  if (true_colour && screen.channel_bits > 8 && !screen.eight_bit_visual)
    return "its screen has " + std::to_string(screen.depth) + "-bit colour of " + std::to_string(screen.channel_bits) +
           " bits a channel and no visual of 8 bits a channel beside it, which the window needs";
  if (screen.depth >= 15 && true_colour) return "";
  return "its screen has " + std::to_string(screen.depth) + "-bit colour" +
         (c_class == PseudoColor || c_class == StaticColor || c_class == GrayScale || c_class == StaticGray
              ? " from a palette"
              : "") +
         ", and the window needs true colour of 15 bits or more";
}

bool x11_visual_for_deep_colour(SDL_Window* window, char (&id)[24]) {
  Display* d = x11_display(window);
  if (!d) return false;
  const Visual* own = DefaultVisual(d, DefaultScreen(d));
  if ((own->c_class != TrueColor && own->c_class != DirectColor) || std::popcount(own->red_mask) <= 8) return false;
  const VisualID visual = eight_bit_visual(d);
  if (!visual) return false;
  std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(visual));
  return true;
}

bool x11_open_guarded(void (*open)(void* context), void* context) {
  g_lost.store(false);
  g_lost_name[0] = '\0';
  g_window.store(0);
  g_window_gone.store(false);
  g_failed.store(false);
  g_error[0] = '\0';
  XSetIOErrorHandler(note_io_error);
  // SDL's video puts in its own error handler as it opens, which ends in the one it found, and
  // puts that one back as it closes: the errors of the closing, a window already gone among
  // them, are taken in here too.
  XSetErrorHandler(note_protocol_error);
  return x11_guarded(open, context);
}

bool x11_guarded(void (*call)(void* context), void* context) {
  if (g_lost.load()) return false;
  std::jmp_buf guard;
  if (setjmp(guard) != 0) return false;
  g_guard = &guard;
  call(context);
  g_guard = nullptr;
  return true;
}

void x11_survive_lost_display(SDL_Window* window) {
  Display* d = x11_display(window);
  if (!d) return;
  XSetIOErrorHandler(note_io_error);
  XSetIOErrorExitHandler(d, keep_running, nullptr);
}

bool x11_display_lost() { return g_lost.load(); }

std::string x11_lost_display_name() { return g_lost_name; }

bool x11_error_is_window_gone(const X11Error& error, unsigned long window, bool gone) {
  if (window == 0) return false;
  return gone || (error.resource == window && (error.error_code == BadWindow || error.error_code == BadDrawable));
}

void x11_watch_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_window.store(info.info.x11.window);
  // In place of SDL's handler, which only passes an error on to Xlib's default after putting
  // back a changed display mode (the window changes none).
  XSetErrorHandler(note_protocol_error);
  // SDL's window-system events carry the X events: the window's DestroyNotify among them,
  // and each key event with the state it was pressed in (x11_keys.h).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool x11_window_event(const SDL_SysWMmsg* msg) {
  if (msg && msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& e = msg->msg.x11.event;
    if (e.type == DestroyNotify && g_window.load() != 0 && e.xdestroywindow.window == g_window.load())
      g_window_gone.store(true);
  }
  return g_window_gone.load();
}

bool x11_window_gone() { return g_window_gone.load(); }

void x11_before_destroying(SDL_Window* window) {
  if (!g_window_gone.load() || g_lost.load()) return;
  Display* d = x11_display(window);
  if (!d) return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = d;
  unmapped.xunmap.event = unmapped.xunmap.window = g_window.load();
  XPutBackEvent(d, &unmapped);
}

std::string x11_display_error() { return g_failed.load() ? g_error : ""; }

std::string x11_error_display_name() { return g_failed.load() ? g_error_name : ""; }

}  // namespace vpc::host
