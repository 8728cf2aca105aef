#include "vpc/host/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vpc::host {

namespace {

// The shift keys and Num Lock of an X modifier state.
KeyPressFacts facts_of(Display* d, unsigned state) {
  const auto held = [&](unsigned mask) { return mask != 0 && (state & mask) == mask; };
  const unsigned alt = XkbKeysymToModifiers(d, XK_Alt_L) | XkbKeysymToModifiers(d, XK_Alt_R);
  const unsigned altgr = XkbKeysymToModifiers(d, XK_ISO_Level3_Shift) | XkbKeysymToModifiers(d, XK_Mode_switch);
  KeyPressFacts facts;
  facts.shifts.shift = held(ShiftMask);
  facts.shifts.ctrl = held(ControlMask);
  const bool alt_held = (state & alt) != 0;
  facts.altgr = !alt_held && (state & altgr & ~alt) != 0;
  facts.shifts.alt = alt_held || facts.altgr;
  facts.shifts.num_lock = held(XkbKeysymToModifiers(d, XK_Num_Lock));
  return facts;
}

}  // namespace

std::optional<X11KeyEvent> x11_key_event(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = msg.msg.x11.event;
  // An input method hands back what it composed as a key press of keycode 0.
  if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.keycode == 0) return std::nullopt;
  const XKeyEvent& k = event.xkey;
  Display* d = k.display;
  const auto keycode = static_cast<KeyCode>(k.keycode);
  X11KeyEvent e;
  e.press = event.type == KeyPress;
  // The event's state is the server's at the moment of the event: the shift keys as they were
  // held and the locks as the keyboard's lights showed them then, whatever came before or after
  // in the queue.
  e.at = facts_of(d, k.state);
  // What the press types against what the key types without AltGr, with and without Shift.
  KeySym typed = NoSymbol;
  unsigned consumed = 0;
  XkbLookupKeySym(d, keycode, k.state, &consumed, &typed);
  const int group = XkbGroupForCoreState(k.state);
  const KeySym plain = XkbKeycodeToKeysym(d, keycode, group, 0);
  const KeySym shifted = XkbKeycodeToKeysym(d, keycode, group, 1);
  e.at.own_character = typed != NoSymbol && (typed == plain || typed == shifted);
  // The state the event leaves: a shift key sets or clears its modifier, a lock key's press
  // toggles it.
  unsigned after = k.state;
  const KeySym base = XkbKeycodeToKeysym(d, keycode, 0, 0);
  const unsigned mods = base == NoSymbol ? 0 : XkbKeysymToModifiers(d, base);
  if (base == XK_Num_Lock || base == XK_Caps_Lock || base == XK_Scroll_Lock) {
    if (e.press) after ^= mods;
  } else {
    after = e.press ? after | mods : after & ~mods;
  }
  e.after = facts_of(d, after);
  return e;
}

}  // namespace vpc::host
