/*
 * Keeps one bit per reason that frames go unseen, so reasons can overlap and end in any order.
 * apply reports a change only when the set of reasons becomes empty or stops being so.
 */
#include "app/sight.h"

namespace app {

namespace {

enum Bit : unsigned { kHidden = 1, kCovered = 2, kMonitorOff = 4, kLocked = 8 };

}  // namespace

Sight::Change Sight::apply(ShellEvent::Type type) {
  using T = ShellEvent::Type;
  // Taken before the bits change, for the comparison at the end.
  const bool before = worthDrawing();
  switch (type) {
    case T::Hidden: unseen_ |= kHidden; break;
    case T::Shown: unseen_ &= ~unsigned(kHidden); break;
    case T::Covered: unseen_ |= kCovered; break;
    case T::Uncovered: unseen_ &= ~unsigned(kCovered); break;
    case T::MonitorOff: unseen_ |= kMonitorOff; break;
    case T::MonitorOn: unseen_ &= ~unsigned(kMonitorOff); break;
    case T::Locked: unseen_ |= kLocked; break;
    case T::Unlocked: unseen_ &= ~unsigned(kLocked); break;
    default: return Change::Same;
  }
  // Hidden gives Lost, Locked then gives Same, Shown still gives Same, and Unlocked gives
  // Regained.
  if (before == worthDrawing()) return Change::Same;
  return before ? Change::Lost : Change::Regained;
}

const char* Sight::reason() const {
  if (unseen_ & kHidden) return "hidden";
  if (unseen_ & kCovered) return "covered";
  if (unseen_ & kMonitorOff) return "monitor off";
  if (unseen_ & kLocked) return "locked";
  return nullptr;
}

}  // namespace app
