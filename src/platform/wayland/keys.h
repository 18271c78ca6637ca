#pragma once
// Which key presses end the saver, read through the compositor's keymap
// with xkbcommon: those that produce a character (Esc, Enter, Space,
// letters, digits), as XLookupString decides on X11.  Modifiers, arrows and
// function keys produce none.

#include <xkbcommon/xkbcommon.h>

namespace wayland {

// Whether the key's symbol stands for a character.
bool producesCharacter(xkb_keysym_t sym);

// The same for a key pressed in state (keycode as xkbcommon counts, the
// evdev code + 8).
bool keyProducesCharacter(xkb_state* state, xkb_keycode_t key);

}  // namespace wayland
