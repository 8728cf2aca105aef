// What the window host asks of the X display under its SDL window: the display's name, whether
// its screen has the colours the window needs, and a lost connection noted for the run to end
// by its own path. Xlib's default on a lost connection prints two lines and ends the process
// with status 1, leaving the run's files as they were at the last virtual second.
#pragma once
#include <string>

struct SDL_Window;

namespace vpc::host {

// True when the window is on an X display (rather than another of SDL's video drivers).
bool on_x11(SDL_Window* window);

// The X display's name (":0"), or "" when the window is not on X.
std::string x11_display_name(SDL_Window* window);

// Why the window's X screen cannot show the window ("its screen has 8-bit colour ..."), or ""
// when its colours are enough or the window is not on X.
std::string x11_colour_shortfall(SDL_Window* window);

// From now on a lost connection to the window's X display does not end the process: the
// failing Xlib call returns, every later one does nothing, and x11_display_lost() turns true.
// Does nothing when the window is not on X.
void x11_survive_lost_display(SDL_Window* window);
bool x11_display_lost();

}  // namespace vpc::host
