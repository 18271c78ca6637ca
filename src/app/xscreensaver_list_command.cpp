/*
 * Carries out an add or a remove on the user's list file and reports the result in words and an
 * exit code. Control enters at changeList, which needs the paths that forCurrentUser collects, and
 * goes on to add or remove. Both read the whole file, let the text functions work out the new text
 * in memory, and replace the file last, so every earlier failure returns with the file untouched.
 * Messages about success go to `out`, failures and the install note to `err`.
 */
#include "app/xscreensaver_list_command.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/xscreensaver_list.h"
#include "settings/file_ops.h"

namespace app::xscreensaver {

namespace {

namespace fileops = settings::fileops;

// What a user adds by hand when the file is beyond this program.
std::string byHand() {
  // The formatted line already ends in a line break, so the one added after it leaves a blank line
  // below the entry.
  std::string line = formatHackLine(ourHack());
  return "add this line to its programs list by hand:\n\n" + line + "\n";
}

// XScreenSaver's own list from the first app-defaults file there is; empty
// with the reason when none can be read.
std::optional<std::vector<Hack>> defaultList(const ListFiles& files, std::string& reason) {
  // Only a missing file moves the search on. The first file that exists decides: if it cannot be
  // read, cannot be parsed or holds no entries, the search ends with that reason and later paths
  // are not tried.
  for (const std::filesystem::path& file : files.appDefaults) {
    std::string text, why;
    const fileops::ReadResult read = fileops::readWholeFile(file, text, why);
    if (read == fileops::ReadResult::Missing) continue;
    if (read == fileops::ReadResult::Failed) {
      reason = file.string() + " cannot be read (" + why + ")";
      return std::nullopt;
    }
    const std::optional<ProgramsList> list = readProgramsList(text, why);
    if (!list || !list->present || list->hacks.empty()) {
      // `why` is filled by readProgramsList only when it returns nothing; a file that parsed but
      // lists nothing gets its own wording.
      reason = file.string() + (list ? " names no programs" : " " + why);
      return std::nullopt;
    }
    return list->hacks;
  }
  reason = "XScreenSaver's defaults are not there (";
  for (std::size_t i = 0; i < files.appDefaults.size(); ++i)
    reason += (i ? ", " : "") + files.appDefaults[i].string();
  reason += "): is XScreenSaver installed?";
  return std::nullopt;
}

bool hackFound(const ListFiles& files) {
  for (const std::filesystem::path& folder : files.hackFolders) {
    std::error_code ec;
    // The error_code overload keeps a folder that is missing or cannot be searched from throwing;
    // it just counts as not holding the program.
    if (std::filesystem::is_regular_file(folder / "quenvold", ec)) return true;
  }
  return false;
}

int add(const ListFiles& files, std::ostream& out, std::ostream& err) {
  const std::string path = files.userFile.string();
  const std::string cannot = "Cannot add Quenvold to XScreenSaver's list: ";
  std::string text, reason;
  const fileops::ReadResult read = fileops::readWholeFile(files.userFile, text, reason);
  if (read == fileops::ReadResult::Failed) {
    err << cannot << path << " cannot be read (" << reason << "). It is left as it is; " << byHand();
    return 1;
  }
  std::string defaultsProblem;
  // Looked up before it is known whether it is needed. A failure here is fatal only when the user
  // has no file; otherwise addToList gets a null pointer, which matters only if the file has no
  // list of its own.
  const std::optional<std::vector<Hack>> defaults = defaultList(files, defaultsProblem);
  // `done` is put together along with the new text but printed only after the file has been
  // replaced, so success is not claimed early.
  std::string newText, done;
  if (read == fileops::ReadResult::Missing) {
    if (!defaults) {
      err << cannot << "there is no " << path << " yet, and " << defaultsProblem << "\n";
      return 1;
    }
    newText = newUserFile(*defaults);
    // newUserFile puts the new entry after the defaults, so its number is their count plus one:
    // with 200 defaults it is number 201.
    done = "Added Quenvold to XScreenSaver's list: wrote " + path + " with XScreenSaver's " +
           std::to_string(defaults->size()) + " hacks and Quenvold, number " + std::to_string(defaults->size() + 1) +
           ".\n";
  } else {
    const ListEdit edit = addToList(text, defaults ? &*defaults : nullptr);
    if (edit.outcome == ListEdit::Outcome::NotUnderstood) {
      err << cannot << path << " " << edit.problem << ". It is left as it is; " << byHand();
      return 1;
    }
    // Returns before the write, so a repeated add leaves the file alone. An entry that is turned
    // off also counts as present and is not turned on here, only pointed out.
    if (edit.outcome == ListEdit::Outcome::Unchanged) {
      out << "Quenvold is in XScreenSaver's list already (" << path << "); nothing changed.\n";
      if (edit.listedButOff) out << "It is turned off there: tick it in xscreensaver-settings.\n";
      return 0;
    }
    newText = edit.text;
    done = "Added Quenvold to XScreenSaver's list in " + path + ", number " + std::to_string(edit.position) +
           " of " + std::to_string(edit.count) + "; nothing else in the file changed.\n";
  }
  if (!fileops::replaceAtomically(files.userFile, newText, reason)) {
    err << cannot << path << " cannot be written (" << reason << "). It is left as it is.\n";
    return 1;
  }
  out << done << "Pick \"Quenvold\" in xscreensaver-settings; a running xscreensaver reads the file again by "
                 "itself.\n";
  // Only a note: the list has been changed as asked by now, so the exit code stays 0 even when the
  // program is not found.
  if (!hackFound(files))
    err << "Note: XScreenSaver runs it as \"quenvold\" from its hack folder or the PATH, where there is none "
           "yet: install the package first.\n";
  return 0;
}

int remove(const ListFiles& files, std::ostream& out, std::ostream& err) {
  const std::string path = files.userFile.string();
  const std::string cannot = "Cannot remove Quenvold from XScreenSaver's list: ";
  std::string text, reason;
  const fileops::ReadResult read = fileops::readWholeFile(files.userFile, text, reason);
  // No user file means there is nothing to remove, so this counts as success, and no file is
  // created. In add, the same result leads to a new file.
  if (read == fileops::ReadResult::Missing) {
    out << "There is no " << path << ": XScreenSaver uses its own list, which does not hold Quenvold; "
        << "nothing changed.\n";
    return 0;
  }
  if (read == fileops::ReadResult::Failed) {
    err << cannot << path << " cannot be read (" << reason << "). It is left as it is.\n";
    return 1;
  }
  const ListEdit edit = removeFromList(text);
  if (edit.outcome == ListEdit::Outcome::NotUnderstood) {
    err << cannot << path << " " << edit.problem
        << ". It is left as it is; remove the line that runs quenvold from its programs list by hand.\n";
    return 1;
  }
  if (edit.outcome == ListEdit::Outcome::Unchanged) {
    out << "Quenvold is not in XScreenSaver's list (" << path << "); nothing changed.\n";
    return 0;
  }
  if (!fileops::replaceAtomically(files.userFile, edit.text, reason)) {
    err << cannot << path << " cannot be written (" << reason << "). It is left as it is.\n";
    return 1;
  }
  out << "Removed Quenvold from XScreenSaver's list in " << path << "; nothing else in the file changed.\n";
  return 0;
}

}  // namespace

ListFiles ListFiles::forCurrentUser() {
  ListFiles files;
  const char* home = std::getenv("HOME");
  // An unset and an empty HOME both leave userFile empty, which changeList turns into an error
  // before any file is touched.
  if (home && *home) files.userFile = std::filesystem::path(home) / ".xscreensaver";
  // Debian's (an alternative of its XScreenSaver packages), then where
  // other systems and a build from source put it.
  for (const char* file : {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver",
                           "/usr/lib/X11/app-defaults/XScreenSaver",
                           "/usr/local/share/X11/app-defaults/XScreenSaver"})
    files.appDefaults.emplace_back(file);
  for (const char* folder : {"/usr/libexec/xscreensaver", "/usr/lib/xscreensaver", "/usr/local/libexec/xscreensaver"})
    files.hackFolders.emplace_back(folder);
  // A string_view must not be built from a null pointer, so an unset PATH becomes empty text.
  const std::string_view path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Splits at colons and skips empty parts. For "/usr/bin::/bin" (14 characters) the parts start
  // at 0, 9 and 10: the first gives /usr/bin, the second is empty, and the third finds no colon,
  // so min ends it at 14. start then becomes 15 and the loop stops.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    if (end > start) files.hackFolders.emplace_back(std::string(path.substr(start, end - start)));
    start = end + 1;
  }
  return files;
}

int changeList(ListChange change, const ListFiles& files, std::ostream& out, std::ostream& err) {
  if (files.userFile.empty()) {
    err << "HOME is not set: there is no ~/.xscreensaver to change.\n";
    return 1;
  }
  return change == ListChange::Add ? add(files, out, err) : remove(files, out, err);
}

}  // namespace app::xscreensaver
