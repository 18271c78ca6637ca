// The list commands on real files: a new user's file from XScreenSaver's
// defaults, a user's own file edited in place with its mode and its link
// kept, and a file that cannot be changed left exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/xscreensaver_list.h"
#include "app/xscreensaver_list_command.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
namespace xs = app::xscreensaver;

namespace {

// In these strings a backslash followed by n is XScreenSaver's separator between entries, and a
// backslash at the end of a line continues the value. The last entry has no such continuation,
// which ends the list after two entries, so a saver added to it becomes number 3.
const char kAppDefaults[] =
    "*mode:\t\t\trandom\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
    "\n";

// Each test works on real files below a folder of its own, with paths handed over in files_, so
// the user's real home folder is not touched.
class ListCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("xscreensaver-list-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The seed can repeat from one run to the next, and a run that was broken off leaves its
    // folder behind, so leftovers are cleared before the folders are made.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "hacks");
    files_.userFile = dir_ / "home" / ".xscreensaver";
    // The first path does not exist on purpose, so each test that reads the defaults also proves
    // that the search goes on to the second.
    files_.appDefaults = {dir_ / "missing" / "XScreenSaver", dir_ / "XScreenSaver"};
    files_.hackFolders = {dir_ / "hacks"};
    write(dir_ / "XScreenSaver", kAppDefaults);
    // An empty file is enough, because the saver only has to be found here and is not run.
    write(dir_ / "hacks" / "quenvold", "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void write(const fs::path& file, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read back at once. Binary mode keeps line ends as they are, which the byte
    // comparisons rely on.
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int change(xs::ListChange change) {
    // Both streams are emptied first, so the checks after a call see only that call's messages.
    out_.str("");
    err_.str("");
    return xs::changeList(change, files_, out_, err_);
  }

  fs::path dir_;
  xs::ListFiles files_;
  std::ostringstream out_, err_;
};

TEST_F(ListCommand, ANewUserGetsXScreenSaversListWithTheSaver) {
  ASSERT_EQ(change(xs::ListChange::Add), 0) << err_.str();
  std::string problem;
  const auto defaults = xs::readProgramsList(kAppDefaults, problem);
  EXPECT_EQ(read(files_.userFile), xs::newUserFile(defaults->hacks));
  // XScreenSaver's two default entries come first, so the saver is the third.
  EXPECT_NE(out_.str().find("number 3"), std::string::npos) << out_.str();
  EXPECT_EQ(err_.str(), "");

  ASSERT_EQ(change(xs::ListChange::Add), 0);
  EXPECT_NE(out_.str().find("already"), std::string::npos) << out_.str();
  EXPECT_EQ(read(files_.userFile), xs::newUserFile(defaults->hacks));
}

TEST_F(ListCommand, WithoutXScreenSaversListANewUsersFileIsNotWritten) {
  // This drops the only defaults file that exists and leaves the path that does not.
  files_.appDefaults.pop_back();
  EXPECT_EQ(change(xs::ListChange::Add), 1);
  EXPECT_NE(err_.str().find("is XScreenSaver installed?"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(files_.userFile));
  // Nothing to remove either, and nothing written.
  EXPECT_EQ(change(xs::ListChange::Remove), 0);
  EXPECT_FALSE(fs::exists(files_.userFile));
}

TEST_F(ListCommand, AUsersOwnFileGetsOneLineAndLosesItAgain) {
  const std::string own = "# mine\nmode: one\nselected: 1\nprograms: \\\n  maze --root \\n\\\n  rocks --root \\n\\\n\n";
  write(files_.userFile, own);
  ASSERT_EQ(change(xs::ListChange::Add), 0) << err_.str();
  // No default list is needed to work out the expected text, because the file has a list of its
  // own.
  EXPECT_EQ(read(files_.userFile), xs::addToList(own, nullptr).text);
  EXPECT_NE(out_.str().find("number 3 of 3"), std::string::npos) << out_.str();
  ASSERT_EQ(change(xs::ListChange::Remove), 0) << err_.str();
  EXPECT_EQ(read(files_.userFile), own);
  ASSERT_EQ(change(xs::ListChange::Remove), 0);
  EXPECT_NE(out_.str().find("not in XScreenSaver's list"), std::string::npos) << out_.str();
  EXPECT_EQ(read(files_.userFile), own);
}

TEST_F(ListCommand, AFileItCannotFollowStaysAsItWasAndTheMessageSaysWhatToAdd) {
  const std::string odd = "programs: maze --root\nthis is no setting\n";
  write(files_.userFile, odd);
  // The time stamp is kept because comparing the text alone would not notice a file that was
  // rewritten with the same bytes.
  const auto written = fs::last_write_time(files_.userFile);
  EXPECT_EQ(change(xs::ListChange::Add), 1);
  EXPECT_NE(err_.str().find("line 2"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("by hand:\n\n" + xs::formatHackLine(xs::ourHack())), std::string::npos) << err_.str();
  EXPECT_EQ(change(xs::ListChange::Remove), 1);
  EXPECT_EQ(read(files_.userFile), odd);
  EXPECT_EQ(fs::last_write_time(files_.userFile), written);
  EXPECT_EQ(fs::directory_iterator(dir_ / "home")->path(), files_.userFile);  // no temporary left
}

TEST_F(ListCommand, ASaverThatIsNotInstalledIsAddedWithANote) {
  // A missing saver is no error: the entry is added and the result is still 0, with the hint going
  // to the error stream.
  fs::remove(dir_ / "hacks" / "quenvold");
  ASSERT_EQ(change(xs::ListChange::Add), 0);
  EXPECT_NE(err_.str().find("install the package"), std::string::npos) << err_.str();
}

#ifndef _WIN32
TEST_F(ListCommand, TheFileKeepsItsModeAndALinkStaysALink) {
  const fs::path real = dir_ / "dotfiles-xscreensaver";
  const std::string own = "programs: \\\n  maze --root \\n\\\n\n";
  write(real, own);
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink(real, files_.userFile);
  // The change has to reach the file behind the link. Putting a new file in the link's place would
  // leave the real file as it was and turn the link into an ordinary file.
  ASSERT_EQ(change(xs::ListChange::Add), 0) << err_.str();
  EXPECT_TRUE(fs::is_symlink(files_.userFile));
  EXPECT_EQ(read(real), xs::addToList(own, nullptr).text);
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // st_mode also holds the file type, so it is masked down to the permission bits before the
  // comparison.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ListCommand, AFileThatCannotBeWrittenIsReported) {
  // A link into a folder that does not exist: even root cannot write there.
  fs::create_symlink(dir_ / "no-such-folder" / "xscreensaver", files_.userFile);
  EXPECT_EQ(change(xs::ListChange::Add), 1);
  EXPECT_NE(err_.str().find("cannot be written"), std::string::npos) << err_.str();
  // The missing folder must not be created to make the write succeed, and the dangling link is
  // left in place as well.
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
  EXPECT_TRUE(fs::is_symlink(files_.userFile));
}
#endif

}  // namespace
