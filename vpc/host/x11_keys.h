// The X server's facts of a key event, read from the raw X event that SDL hands on as an
// SDL_SYSWMEVENT just before the key's own SDL_KEYDOWN or SDL_KEYUP (window_keys.h).
#pragma once
#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

#include "vpc/host/window_keys.h"

namespace vpc::host {

struct X11KeyEvent {
  bool press = false;
  KeyPressFacts at;     // as the key was pressed or let go
  KeyPressFacts after;  // the shift keys and Num Lock once the event has taken effect
};

// The facts of the key event in `msg`; nullopt when it is not an X key event of a real key.
// Asks the display (Xlib's keyboard description, fetched once and kept up to date by Xlib).
std::optional<X11KeyEvent> x11_key_event(const SDL_SysWMmsg& msg);

}  // namespace vpc::host
