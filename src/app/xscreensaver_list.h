#pragma once
// XScreenSaver's list of hacks, as its `programs` resource holds it in a
// user's ~/.xscreensaver and in its app-defaults file.  XScreenSaver lists
// only what that resource names, so the saver is added to (or removed from)
// the user's list by editing the file's text: one entry in, or out, and
// every other byte as it was.  No file access here; see
// xscreensaver_list_command.h for that.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::xscreensaver {

// One entry of the list: "-  GL: "Name"  command args".
struct Hack {
  bool enabled = true;
  std::string visual;   // "GL", or empty
  std::string name;     // the quoted display name, usually empty
  std::string command;  // "quenvold --root"
  bool operator==(const Hack&) const = default;
};

// The entry this program adds: XScreenSaver runs it by name from its hack
// folder or the PATH, in a GL visual, drawing into its window.
Hack ourHack();
// Whether an entry runs this program (by name or by a path ending in it).
bool isOurs(const Hack& hack);

// One entry as a line of the list, laid out with tabs as XScreenSaver's
// settings program writes it: "  GL: \t\t\t\tquenvold --root\t\t\t    \\n\\\n".
std::string formatHackLine(const Hack& hack);

// A resource file read as XScreenSaver reads one: lines joined where a
// backslash ends one, `!` and `#` start comments, other lines are
// "name: value".  The entries of its programs resource (named "programs",
// "*programs" or "xscreensaver.programs"), in order.
struct ProgramsList {
  bool present = false;
  std::vector<Hack> hacks;
};
// Empty with a reason when the text is no such file (a NUL byte, a carriage
// return, a line that is neither a comment nor a resource) or names the list
// more than once.
std::optional<ProgramsList> readProgramsList(std::string_view text, std::string& problem);

// The whole file a user without ~/.xscreensaver gets: the given list (the
// app-defaults one) with this program's entry at its end.  Everything else
// keeps XScreenSaver's defaults.
std::string newUserFile(const std::vector<Hack>& defaults);

// An edit of a user's file.
struct ListEdit {
  enum class Outcome {
    Changed,       // text is the new file
    Unchanged,     // the list already is as asked
    NotUnderstood  // problem says why; the file must stay as it is
  };
  Outcome outcome = Outcome::NotUnderstood;
  std::string text;
  std::string problem;
  bool listedButOff = false;  // Unchanged on adding: the entry is there, turned off
  std::size_t position = 0;   // Changed on adding: the entry's number in the list, from 1
  std::size_t count = 0;      // the number of entries after the edit
};

// Adds this program's entry after the last entry of the file's list.  A
// file without a list gets one at its end, made of `defaults` and the
// entry; without defaults that is NotUnderstood.
ListEdit addToList(std::string_view userFile, const std::vector<Hack>* defaults);
// Removes every entry that runs this program.
ListEdit removeFromList(std::string_view userFile);

}  // namespace app::xscreensaver
