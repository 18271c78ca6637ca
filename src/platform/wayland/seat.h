#pragma once
// The seat's keyboard and pointer, followed as the seat's capabilities
// come and go (wlroots replaces the keyboard when a virtual one appears).
// Keys are read through the compositor's keymap with xkbcommon; the
// pointer is hidden over every surface of the saver.

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>

namespace wayland {

class Seat {
 public:
  Seat(wl_seat* seat, std::uint32_t version);
  ~Seat();
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // A key press that produces a character; a left press.
  std::function<void()> characterKey;
  std::function<void()> leftClick;
  // The keyboard came to one of the saver's surfaces.
  std::function<void()> keyboardEntered;
  void abandon() { abandoned_ = true; }

 private:
  struct Listeners;
  void follow(std::uint32_t capabilities);
  void releaseKeyboard();
  void releasePointer();

  wl_seat* seat_;
  std::uint32_t version_;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  bool abandoned_ = false;
};

}  // namespace wayland
