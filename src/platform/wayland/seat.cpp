/*
 * Turns the events of one wl_seat into the three callbacks its owner sets. Capability events
 * create and release the keyboard and pointer; the keyboard's keymap event builds the xkb state,
 * modifier events keep it current, and a key press is looked up in it. Every listener gets the
 * Seat's address as its data, so the object must outlive the proxies it listens to while events
 * are still dispatched.
 */
#include "platform/wayland/seat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/wayland/keys.h"

namespace wayland {

namespace {

Seat& self(void* data) { return *static_cast<Seat*>(data); }

}  // namespace

struct Seat::Listeners {
  static void capabilities(void* data, wl_seat*, std::uint32_t caps) { self(data).follow(caps); }
  static void name(void*, wl_seat*, const char*) {}

  // The descriptor belongs to the client once received, so every path closes it. The old keymap
  // and state stay in use unless the new text compiles.
  static void keymap(void* data, wl_keyboard*, std::uint32_t format, int32_t fd, std::uint32_t size) {
    Seat& s = self(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
      close(fd);
      return;
    }
    // A private mapping is needed because newer seat versions do not allow a shared one. It stays
    // valid after the descriptor is closed.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    // Some senders count a closing NUL in size, others (wtype) do not.
    xkb_keymap* map = xkb_keymap_new_from_buffer(s.xkb_, static_cast<const char*>(text),
                                                 strnlen(static_cast<const char*>(text), size),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!map) return;
    if (s.state_) xkb_state_unref(s.state_);
    if (s.keymap_) xkb_keymap_unref(s.keymap_);
    s.keymap_ = map;
    // The new state starts with no modifiers held; the next modifiers event fills them in.
    s.state_ = xkb_state_new(map);
  }
  static void enter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
    if (self(data).keyboardEntered) self(data).keyboardEntered();
  }
  static void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  // Only presses count, so the release of a key held down earlier does nothing. Until a keymap has
  // arrived state_ is null, and no key counts as a character.
  static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    Seat& s = self(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // xkbcommon counts keys as X does: the evdev code + 8.
    if (keyProducesCharacter(s.state_, key + 8) && s.characterKey) s.characterKey();
  }
  static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                        std::uint32_t locked, std::uint32_t group) {
    // The event carries one effective layout group, so it goes in the last argument, the locked
    // layout, and the depressed and latched layouts stay 0.
    if (self(data).state_) xkb_state_update_mask(self(data).state_, depressed, latched, locked, 0, 0, group);
  }
  static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

  // This has to be repeated on each enter: the cursor image is undefined after one, and the
  // request needs that enter's serial.
  static void pointerEnter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
    // No pointer shape over the saver's surfaces.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  }
  static void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
  static void motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
  static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                     std::uint32_t state) {
    if (button == BTN_LEFT && state == WL_POINTER_BUTTON_STATE_PRESSED && self(data).leftClick) self(data).leftClick();
  }
  static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void frame(void*, wl_pointer*) {}
  static void axisSource(void*, wl_pointer*, std::uint32_t) {}
  static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void axisDiscrete(void*, wl_pointer*, std::uint32_t, int32_t) {}
  static void axisValue120(void*, wl_pointer*, std::uint32_t, int32_t) {}

  // The entries are matched by position, so they must keep the protocol's event order. Ignored
  // events still need a handler, as libwayland aborts when it dispatches to a null one.
  static constexpr wl_seat_listener seat = {capabilities, name};
  static constexpr wl_keyboard_listener keyboard = {keymap, enter, leave, key, modifiers, repeatInfo};
  static constexpr wl_pointer_listener pointer = {pointerEnter, pointerLeave, motion,   button,      axis,
                                                  frame,        axisSource,   axisStop, axisDiscrete, axisValue120};
};

// With a null seat no listener is added, so the object stays idle and its callbacks are not
// called.
Seat::Seat(wl_seat* seat, std::uint32_t version) : seat_(seat), version_(version) {
  xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (seat_) wl_seat_add_listener(seat_, &Listeners::seat, this);
}

// After abandon() no request is sent on the device proxies, but the xkb objects are plain local
// memory and are released either way. The wl_seat itself is not destroyed here.
Seat::~Seat() {
  if (!abandoned_) {
    releaseKeyboard();
    releasePointer();
  }
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkb_) xkb_context_unref(xkb_);
}

// Compares what the seat offers with what is held, so a repeated event changes nothing. For
// example, going from keyboard and pointer (3) to pointer alone (1) releases the keyboard and
// leaves the pointer as it is.
void Seat::follow(std::uint32_t caps) {
  const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD, pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  if (keyboard && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &Listeners::keyboard, this);
  } else if (!keyboard && keyboard_) {
    releaseKeyboard();
  }
  if (pointer && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &Listeners::pointer, this);
  } else if (!pointer && pointer_) {
    releasePointer();
  }
}

// The release request tells the compositor the device is no longer used, but older seat versions
// lack it, and there only the local proxy goes. The pointer is nulled so that follow() can make a
// new keyboard later.
void Seat::releaseKeyboard() {
  if (!keyboard_) return;
  if (version_ >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard_);
  else wl_keyboard_destroy(keyboard_);
  keyboard_ = nullptr;
}

void Seat::releasePointer() {
  if (!pointer_) return;
  if (version_ >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer_);
  else wl_pointer_destroy(pointer_);
  pointer_ = nullptr;
}

}  // namespace wayland
