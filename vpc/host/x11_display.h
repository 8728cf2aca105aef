// What the window host asks of the X display under its SDL window: the display's name, whether
// its screen has the colours the window needs, and a lost connection, a window destroyed by
// another client and the display's protocol errors noted for the run to end by its own path.
// Xlib's default on a lost connection or a protocol error prints its report and ends the
// process with status 1, leaving the run's files as they were at the last virtual second.
#pragma once
#include <string>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace vpc::host {

// What the window host needs to know of the X display under a window, read from the display in
// one go into plain data: the messages are made from it afterwards, so that nothing with a
// destructor is alive while Xlib may find the connection broken (see x11_open_guarded()).
struct X11Screen {
  bool on_x11 = false;   // the window is on an X display; the rest is left as it is when not
  char name[64] = "";    // the display's name (":0"), cut short to fit
  int depth = 0;         // bits per pixel of the default screen's visual
  int visual_class = 0;  // that visual's class (TrueColor, PseudoColor, ... of <X11/X.h>)
  int channel_bits = 0;  // that visual's bits of red (10 on a 30-bit screen)
  bool eight_bit_visual = false;  // the screen has a true-colour visual of 8 bits a channel too
};

// The display under `window`; on_x11 is false when there is no window or it is not on X.
X11Screen x11_screen(SDL_Window* window);

// Why `screen` cannot show the window ("its screen has 8-bit colour ..."), or "" when its
// colours are enough or it is not an X screen. Makes no call to the display.
std::string x11_colour_shortfall(const X11Screen& screen);

// SDL draws into true-colour visuals of up to 8 bits a channel. On a screen of deeper colour
// (30 bits, 10 a channel) X servers offer such a visual beside the screen's own, and a window
// made with it shows as on any true-colour screen. The id of that visual, of 24 bits or else
// of 32, in `id` ("0x21") and true, when the screen under `window` is deeper; false when it is
// not, or has no such visual. For SDL_HINT_VIDEO_X11_WINDOW_VISUALID.
bool x11_visual_for_deep_colour(SDL_Window* window, char (&id)[24]);

// Runs `open(context)`, the opening of SDL's video and the window, so that a connection to an
// X display lost meanwhile does not end the process: the Xlib call that finds it broken never
// returns into the opening, which is cut short there, and the result is false. SDL's video is
// then left half made: nothing of it may be called again, its closing included. True when the
// opening ran to its end (x11_display_lost() can still turn true later). `open` must hold no
// object with a destructor across its SDL and X calls, since they may not return.
bool x11_open_guarded(void (*open)(void* context), void* context);

// Runs `call(context)`, an SDL call of the running window that may reach its X display (taking
// in events, presenting), so that a connection lost meanwhile cuts the call short where Xlib
// finds it broken, instead of letting the call go on with what the broken connection gave it.
// False when it was cut short (x11_display_lost() is then true): SDL's video may not be called
// again. The same rule as for x11_open_guarded() holds for `call`.
bool x11_guarded(void (*call)(void* context), void* context);

// From now on a lost connection to the window's X display does not end the process: the
// failing Xlib call returns (or, inside x11_guarded(), goes back to its start), every later one
// does nothing, and x11_display_lost() turns true.
// Does nothing when the window is not on X.
void x11_survive_lost_display(SDL_Window* window);

// True once a connection to an X display broke, and the name of the display it was to (":0").
bool x11_display_lost();
std::string x11_lost_display_name();

// An X protocol error as the server reported it, in plain data.
struct X11Error {
  int error_code = 0;          // BadWindow, BadDrawable, ... or an extension's error
  int request_code = 0;        // the major opcode of the failed request
  int minor_code = 0;          // its minor opcode, for an extension's request
  unsigned long resource = 0;  // the id the error is about, where it names one
};

// True when `error` comes of the X window `window` being gone: it names that window, or the
// drawable it is, as a window or drawable that no longer exists; or the window is known to be
// gone already (`gone`). Once another client destroys the program's window, SDL's requests on
// it fail (its input extension's, the image put into it) until SDL has taken in the
// destruction, and so do requests made with what the failed ones gave back (a parent window of
// 0). Any other error is the display's own.
bool x11_error_is_window_gone(const X11Error& error, unsigned long window, bool gone);

// `window` is the program's window from now on: its DestroyNotify (x11_window_event()), or an
// X error that finds it gone (x11_error_is_window_gone()), makes x11_window_gone() true; the
// errors of SDL's requests from then on are taken as that too. Any other protocol error on the
// program's connections to X no longer ends the process through Xlib's default handler: the
// first one is noted (x11_display_error()) and the request that failed returns. Nothing is
// done when the window is not on X. The error handler is also set by x11_open_guarded(), before
// SDL's video opens, so that SDL puts it back when its video closes.
void x11_watch_window(SDL_Window* window);

// Takes in one of SDL's window-system events (SDL_SYSWMEVENT): the DestroyNotify of the
// program's window notes it as gone. True when the window is gone, by this event or before.
bool x11_window_event(const SDL_SysWMmsg* msg);

// True once the program's window was destroyed by another client (x11_watch_window()).
bool x11_window_gone();

// To be called before SDL destroys `window`, the program's: where it is gone, SDL's destroying
// of it, which hides a window it takes for shown and then waits for the X server to report it
// unmapped, finds that report waiting. A window that no longer exists is never unmapped again:
// the server's report of its end came before, and SDL may have taken it in and then taken the
// window for shown again (from a window manager's word on its state). Does nothing otherwise.
void x11_before_destroying(SDL_Window* window);

// The first X protocol error not about the window being gone since the window began opening,
// as one phrase ("BadPixmap (invalid Pixmap parameter) for X_FreePixmap"), or "" when there
// was none; and the name of the display that reported it.
std::string x11_display_error();
std::string x11_error_display_name();

}  // namespace vpc::host
