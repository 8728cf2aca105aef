// What the window host asks of the X display under its SDL window: the display's name, whether
// its screen has the colours the window needs, and a lost connection noted for the run to end
// by its own path. Xlib's default on a lost connection prints two lines and ends the process
// with status 1, leaving the run's files as they were at the last virtual second.
#pragma once
#include <string>

struct SDL_Window;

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

}  // namespace vpc::host
