#pragma once
// `quenvold --add-to-xscreensaver` and `--remove-from-xscreensaver`: the
// user's ~/.xscreensaver read, its programs list edited (xscreensaver_list.h)
// and the file replaced atomically, keeping its mode; or, when the user has
// no such file yet, one written from XScreenSaver's own list.  A file that
// cannot be read or made sense of is left as it is, and the message says
// what to add by hand.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace app::xscreensaver {

enum class ListChange { Add, Remove };

struct ListFiles {
  std::filesystem::path userFile;  // ~/.xscreensaver
  // XScreenSaver's app-defaults file, the first of these that exists.
  std::vector<std::filesystem::path> appDefaults;
  // Where XScreenSaver finds a hack by name: its hack folders and the PATH.
  std::vector<std::filesystem::path> hackFolders;

  // $HOME/.xscreensaver, the app-defaults of Debian and of other systems,
  // the hack folders and the PATH's folders.  Empty userFile without HOME.
  static ListFiles forCurrentUser();
};

// Does the change; says what it did on `out` and what failed on `err`.
// 0 when the list is as asked (also when it was already), 1 when it is not.
int changeList(ListChange change, const ListFiles& files, std::ostream& out, std::ostream& err);

}  // namespace app::xscreensaver
