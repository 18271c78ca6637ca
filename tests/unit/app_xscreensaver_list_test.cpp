// XScreenSaver's programs list: the saver's entry goes in as one line laid
// out as XScreenSaver's settings lay theirs, and out again, with every other
// byte of the user's file kept; a file it cannot follow is never changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/xscreensaver_list.h"

namespace xs = app::xscreensaver;
using Outcome = xs::ListEdit::Outcome;

namespace {

// The tabs place the columns. "  GL: " is 6 wide and four tabs bring the command to column 32.
// "quenvold --root" ends at column 47, four more tabs lead to 72, and four spaces put the
// separator at 76.
const std::string kOurs = "  GL: \t\t\t\tquenvold --root\t\t\t\t    \\n\\\n";

TEST(XScreenSaverList, LinesAreLaidOutAsXScreenSaverSettingsWriteThem) {
  // Lines copied from a file written by xscreensaver-settings 6.06.
  const struct {
    // The fields are, in order, whether the entry is on, its visual such as GL, its display name,
    // and the command. An entry that is off is written with a leading "-".
    xs::Hack hack;
    std::string line;
  } cases[] = {
      {{true, "", "", "maze --root"}, "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"},
      {{true, "GL", "", "superquadrics --root"}, "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"},
      {{false, "", "", "noseguy --root"}, "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"},
      {{false, "GL", "", "dnalogo --root"}, "- GL: \t\t\t\tdnalogo --root\t\t\t\t    \\n\\\n"},
      {{true, "", "", "rorschach --root"}, "\t\t\t\trorschach --root\t\t\t    \\n\\\n"},  // ends on a tab stop
      {xs::ourHack(), kOurs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(xs::formatHackLine(c.hack), c.line);
  }
}

TEST(XScreenSaverList, EntriesAreOurs) {
  // Only the program's name decides: a folder in front and options behind are ignored, but the
  // name must match as a whole. In the last row the word appears as an argument of another
  // program, which does not count.
  const struct {
    std::string command;
    bool ours;
  } cases[] = {
      {"quenvold --root", true},
      {"/usr/libexec/xscreensaver/quenvold --root -speed 5", true},
      {"quenvold", true},
      {"quenvoldx --root", false},
      {"xquenvold --root", false},
      {"maze --root quenvold", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(xs::isOurs({true, "GL", "", c.command}), c.ours);
  }
}

// The shape of XScreenSaver's app-defaults file.
const char kAppDefaults[] =
    "! /* (xrdb prevention kludge: whole file)\n"
    "#error Do not run app-defaults files through xrdb!\n"
    "*mode:\t\t\trandom\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\t\"DNA Logo\" dnalogo --root\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\n"
    "\n"
    "*hacks.dnalogo.name:        DNA Logo\n";

// These are the five entries of kAppDefaults as the reader should return them: the "-" has become
// false, the visual has lost its colon, and the quoted "DNA Logo" has become the name. The two
// must be changed together.
const std::vector<xs::Hack> kDefaults = {
    {true, "", "", "maze --root"},
    {true, "GL", "", "superquadrics --root"},
    {false, "", "", "noseguy --root"},
    {false, "GL", "DNA Logo", "dnalogo --root"},
    {true, "GL", "", "squirtorus --root"},
};

TEST(XScreenSaverList, ReadsTheAppDefaultsList) {
  std::string problem;
  const auto list = xs::readProgramsList(kAppDefaults, problem);
  ASSERT_TRUE(list) << problem;
  // An empty list and a file without a list both give no entries; present tells them apart.
  EXPECT_TRUE(list->present);
  EXPECT_EQ(list->hacks, kDefaults);
}

TEST(XScreenSaverList, ANewUsersFileIsTheDefaultListWithTheSaverAtItsEnd) {
  const std::string file = xs::newUserFile(kDefaults);
  EXPECT_EQ(file.rfind("# XScreenSaver Preferences File\n", 0), 0u);
  EXPECT_NE(file.find("\nprograms:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"), std::string::npos);
  // The saver's line ends in a continuation, so the file needs one more empty line to close the
  // list. The extra 1 in the offset is that line's newline.
  EXPECT_EQ(file.substr(file.size() - kOurs.size() - 1), kOurs + "\n");
  std::string problem;
  // Reading the file back checks that what is written can also be followed by the reader, which a
  // comparison of text alone would not show.
  const auto list = xs::readProgramsList(file, problem);
  ASSERT_TRUE(list) << problem;
  std::vector<xs::Hack> expected = kDefaults;
  expected.push_back(xs::ourHack());
  EXPECT_EQ(list->hacks, expected);
}

// A user's file before and after adding.  Removing again gives the first
// file back byte for byte where `roundTrip` says so.
struct AddCase {
  const char* what;
  std::string before;
  std::string after;
  // The position counts from 1 and includes the saver itself, so adding to an empty list gives 1.
  std::size_t position;
  // It is false where adding writes more than the saver's own entry, namely a separator that was
  // missing or XScreenSaver's whole list. Removing takes out the saver but does not bring back the
  // old bytes.
  bool roundTrip;
};

// In the third row the list ends at the separator after rocks, with no continuation. Adding puts a
// backslash there, and the new line goes without one, so "lock: False" stays a setting of its own.
// The last row gets the five default entries and then the saver, hence position 6. The rows copy
// kOurs while they are initialised, so kOurs must stay defined above them in this file.
const AddCase kAddCases[] = {
    {"as xscreensaver-settings writes it: a line of its own after the last",
     "# XScreenSaver Preferences File\n"
     "timeout:\t0:10:00\n"
     "\n"
     "programs:\t\t\t\t\t\t\t\t      \\\n"
     "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
     "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
     "\n"
     "\n"
     "pointerHysteresis:  10\n",
     "# XScreenSaver Preferences File\n"
     "timeout:\t0:10:00\n"
     "\n"
     "programs:\t\t\t\t\t\t\t\t      \\\n"
     "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
     "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n" +
         kOurs +
         "\n"
         "\n"
         "pointerHysteresis:  10\n",
     3, true},
    {"one entry on the key's line, the file ending inside the list",
     "mode: one\nselected: 0\nprograms: GL: /opt/x/hack --root -fps \\n\\\n",
     "mode: one\nselected: 0\nprograms: GL: /opt/x/hack --root -fps \\n\\\n" + kOurs, 2, true},
    {"the last entry's \\n ends the list: the line is joined to the new one",
     "programs: \\\n  maze --root \\n\\\n  rocks --root \\n\nlock: False\n",
     "programs: \\\n  maze --root \\n\\\n  rocks --root \\n\\\n  GL: \t\t\t\tquenvold --root\t\t\t\t    \\n\n"
     "lock: False\n",
     3, true},
    {"the last entry without \\n gets one", "programs: \\\n  maze --root \\n\\\n  rocks --root\nlock: False",
     "programs: \\\n  maze --root \\n\\\n  rocks --root \\n\\\n  GL: \t\t\t\tquenvold --root\nlock: False", 3, false},
    {"an empty list", "programs:\\\n\n", "programs:\\\n" + kOurs + "\n", 1, true},
    {"comments and odd spacing around the list stay",
     "! mine\n# also mine\n*programs:   \\\n   xmatrix -root\t\\n\\\n\\\n\n  ! end\n",
     "! mine\n# also mine\n*programs:   \\\n   xmatrix -root\t\\n\\\n" + kOurs + "\\\n\n  ! end\n", 2, true},
    {"no list of its own: XScreenSaver's list and the saver at its end", "timeout: 0:05:00\nlock: True",
     "timeout: 0:05:00\nlock: True\n\nprograms:\t\t\t\t\t\t\t\t      \\\n"
     "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
     "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
     "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
     "- GL: \"DNA Logo\" \t\tdnalogo --root\t\t\t\t    \\n\\\n"
     "  GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\\\n" +
         kOurs + "\n",
     6, false},
};

TEST(XScreenSaverList, AddingPutsOneLineIntoTheListAndKeepsEveryOtherByte) {
  for (const AddCase& c : kAddCases) {
    SCOPED_TRACE(c.what);
    // The default list is offered in each case, but it is used only for the last one, whose file
    // has no list. The other rows show that it does not leak into a user's own list.
    const xs::ListEdit added = xs::addToList(c.before, &kDefaults);
    ASSERT_EQ(added.outcome, Outcome::Changed) << added.problem;
    EXPECT_EQ(added.text, c.after);
    EXPECT_EQ(added.position, c.position);

    // Adding a second time must find the entry just written and leave the file alone, otherwise
    // repeated calls would pile up copies.
    const xs::ListEdit again = xs::addToList(added.text, &kDefaults);
    EXPECT_EQ(again.outcome, Outcome::Unchanged);
    EXPECT_FALSE(again.listedButOff);

    const xs::ListEdit removed = xs::removeFromList(added.text);
    ASSERT_EQ(removed.outcome, Outcome::Changed) << removed.problem;
    if (c.roundTrip) {
      EXPECT_EQ(removed.text, c.before);
    }
    std::string problem;
    const auto before = xs::readProgramsList(c.before, problem);
    const auto after = xs::readProgramsList(removed.text, problem);
    ASSERT_TRUE(before && after);
    // A file that had no list keeps the default list that was written for it, so after removal its
    // entries are compared with the defaults and not with the empty list from before.
    EXPECT_EQ(after->hacks, before->present ? before->hacks : kDefaults);
    EXPECT_EQ(xs::removeFromList(removed.text).outcome, Outcome::Unchanged);
  }
}

TEST(XScreenSaverList, AnEntryTurnedOffCountsAsListed) {
  // The entry is off and has a full path, yet it is recognised as the saver's. Adding does not
  // turn it back on or write a second line, which respects the user's choice; listedButOff lets
  // the caller say so.
  const xs::ListEdit edit =
      xs::addToList("programs: \\\n  maze --root \\n\\\n- GL: /usr/libexec/xscreensaver/quenvold --root \\n\\\n\n",
                    &kDefaults);
  EXPECT_EQ(edit.outcome, Outcome::Unchanged);
  EXPECT_TRUE(edit.listedButOff);
}

TEST(XScreenSaverList, RemovingTakesEveryEntryOfTheSaverAndNothingElse) {
  // In the second row the key's line keeps "programs:" and a continuation, so maze stays in the
  // list. In the third, the blank before the removed entry and the one after its separator both
  // remain, which gives two spaces. In the fourth, the separator and continuation before the entry
  // go too, because maze is now the last.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"its own lines, with a path and options",
       "programs: \\\n  maze --root \\n\\\n  GL: /usr/libexec/xscreensaver/quenvold --root -speed 5 \\n\\\n"
       "  rocks --root \\n\\\n- GL: quenvold --root -clock \\n\\\n\nmode: one\n",
       "programs: \\\n  maze --root \\n\\\n  rocks --root \\n\\\n\nmode: one\n"},
      {"on the key's line", "programs: GL: quenvold --root \\n\\\n  maze --root \\n\\\n\n",
       "programs: \\\n  maze --root \\n\\\n\n"},
      {"two on one line", "programs: maze -root \\n quenvold -root \\n rocks -root\n",
       "programs: maze -root \\n  rocks -root\n"},
      {"the last, without \\n", "programs: maze -root \\n\\\n  quenvold -root\n", "programs: maze -root \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const xs::ListEdit edit = xs::removeFromList(c.before);
    ASSERT_EQ(edit.outcome, Outcome::Changed) << edit.problem;
    EXPECT_EQ(edit.text, c.after);
  }
  // Nothing to remove is not an error, whether the file has no list at all or only a program whose
  // name merely begins like the saver's, as in the next check.
  EXPECT_EQ(xs::removeFromList("timeout: 0:05:00\n").outcome, Outcome::Unchanged);
  EXPECT_EQ(xs::removeFromList("programs: maze -root \\n quenvoldx -root\n").outcome, Outcome::Unchanged);
}

TEST(XScreenSaverList, AFileItCannotFollowIsNeverChanged) {
  // The first row gives the length 22 itself, 21 characters and the NUL, because a string built
  // from a plain literal would stop before the NUL and hide it. problemNames is a piece of text
  // the message must contain, so that the user learns where to look.
  const struct {
    const char* what;
    std::string file;
    const char* problemNames;
  } cases[] = {
      {"a NUL byte", std::string("programs: maze -root\n\0", 22), "NUL"},
      {"DOS line ends", "programs: maze -root \\n\\\r\n\r\n", "carriage returns"},
      {"a line that is no resource", "mode: one\nthis is no setting\nprograms: maze -root\n", "line 2"},
      {"two lists", "programs: maze -root\nmode: one\n*programs: rocks -root\n", "lines 1 and 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Adding and removing have to refuse the same files, so both results go through the same
    // checks.
    for (const xs::ListEdit& edit : {xs::addToList(c.file, &kDefaults), xs::removeFromList(c.file)}) {
      EXPECT_EQ(edit.outcome, Outcome::NotUnderstood);
      EXPECT_NE(edit.problem.find(c.problemNames), std::string::npos) << edit.problem;
      // The text stays empty on refusal, so there is no half-edited version that a caller could
      // write to the file.
      EXPECT_TRUE(edit.text.empty());
    }
  }
  // The file itself is readable here. Without a list in it and without XScreenSaver's own, a new
  // list would hold only the saver and hide the others, so adding is refused.
  const xs::ListEdit noDefaults = xs::addToList("timeout: 0:05:00\n", nullptr);
  EXPECT_EQ(noDefaults.outcome, Outcome::NotUnderstood);
  EXPECT_NE(noDefaults.problem.find("XScreenSaver's own list"), std::string::npos);
}

}  // namespace
