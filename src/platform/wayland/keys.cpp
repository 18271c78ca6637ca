/*
 * Tells whether a keysym, or a key under the current modifiers and layout, yields text; one
 * matching keysym among a key's several is enough.
 */
#include "platform/wayland/keys.h"

namespace wayland {

bool producesCharacter(xkb_keysym_t sym) { return sym != XKB_KEY_NoSymbol && xkb_keysym_to_utf32(sym) != 0; }

bool keyProducesCharacter(xkb_state* state, xkb_keycode_t key) {
  if (!state) return false;
  const xkb_keysym_t* syms = nullptr;
  const int n = xkb_state_key_get_syms(state, key, &syms);
  for (int i = 0; i < n; ++i)
    if (producesCharacter(syms[i])) return true;
  return false;
}

}  // namespace wayland
