#pragma once
// Whether a frame is worth drawing: nobody sees a window that is hidden
// (it or a window it lies in is unmapped, minimised), wholly covered, on a
// monitor that is powered off, or in a locked session.  The shells report
// each of these as a ShellEvent; the core draws only while none holds.
// Ticks go on regardless, so the motion keeps its place in time.

#include "app/shell_event.h"

namespace app {

class Sight {
 public:
  enum class Change { Same, Lost, Regained };

  // Applies one of the sight events (Hidden ... Unlocked; any other event
  // changes nothing).  Says whether drawing stopped or may start again;
  // an event that repeats the state is Same.
  Change apply(ShellEvent::Type type);
  bool worthDrawing() const { return unseen_ == 0; }
  // Why nothing is drawn ("hidden", "covered", "monitor off", "locked"; the
  // first that holds in that order), or nullptr while frames are drawn.
  const char* reason() const;

 private:
  unsigned unseen_ = 0;  // one bit per reason
};

}  // namespace app
