// The settings file in hostile places: held by another program, replaced by
// a pipe, a device, a folder or a huge file, reached through a symbolic
// link, written by hand with another mode, no version line or no section.
// The store must never block, never read without end, and never rewrite
// what it does not have to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>

#include "settings/file_key_store.h"
#include "settings/file_ops.h"
#include "settings/settings.h"
#include "unit/settings_test_keys.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using settings::Settings;
using settings::SettingsUnavailable;
using testkeys::FileTestKey;

namespace {

const Settings kDefaults{3, 1, 0, 0};
const std::string kSection = "[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n";
const std::string kVersion = "Windows Registry Editor Version 5.00\n";

// The message of a load that the store refuses; "" when it does not.
std::string refusal(settings::KeyStore& store, Settings& s) {
  try {
    settings::LoadSettings(store, s);
  } catch (const SettingsUnavailable& e) {
    return e.what();
  }
  return "";
}

TEST(FileHazards, AHeldLockIsWaitedForBrieflyThenNamedAndNothingIsWritten) {
  FileTestKey key;
  key.writeText(kVersion + "\n" + kSection + "\"Resolutions\"=dword:00000002\n");
  std::filesystem::path lockFile = key.file();
  lockFile += ".lock";
  // Another holder: locks are per open file, so this one keeps the store out.
  settings::fileops::ExclusiveLock::Outcome outcome;
  std::string reason;
  auto held = settings::fileops::ExclusiveLock::acquire(lockFile, std::chrono::seconds(10), outcome, reason);
  ASSERT_TRUE(held) << reason;

  Settings s{7, 8, 9, 10};
  const auto start = std::chrono::steady_clock::now();
  const std::string message = refusal(key.store(), s);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(message, "The settings file '" + key.file().string() + "' is in use by another program.");
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_GE(waited, std::chrono::milliseconds(1500));  // it did wait for the holder
  EXPECT_EQ(s, kDefaults);
  EXPECT_THROW(settings::SaveSettings(key.store(), Settings{1, 1, 1, 1}), SettingsUnavailable);
  EXPECT_EQ(key.dword("Resolutions"), 2);

  held.reset();
  settings::LoadSettings(key.store(), s);
  EXPECT_EQ(s, (Settings{2, 1, 0, 0}));
}

TEST(FileHazards, AFileOverOneMebibyteIsRefused) {
  FileTestKey key;
  std::string big = kVersion + "\n" + kSection;
  big += "; " + std::string(settings::fileops::kMaxFileSize, 'x') + "\n";
  key.writeText(big);
  Settings s{7, 8, 9, 10};
  const std::string message = refusal(key.store(), s);
  EXPECT_NE(message.find(key.file().string()), std::string::npos) << message;
  EXPECT_NE(message.find("larger than 1 MiB"), std::string::npos) << message;
  EXPECT_EQ(s, kDefaults);
  EXPECT_EQ(std::filesystem::file_size(key.file()), big.size());
}

// What loads and what a load leaves on disk, for files written by hand.
struct HandWritten {
  const char* label;
  std::string text;
  Settings loaded;
  std::string afterLoad;  // the file after the load
};

const HandWritten kHandWritten[] = {
    {"WithTheSection", kVersion + "\n" + kSection + "\"Star\"=dword:00000001\n", {3, 1, 0, 1},
     kVersion + "\n" + kSection + "\"Star\"=dword:00000001\n"},
    {"SectionWithoutVersionLine", kSection + "\"Rot\"=dword:00000001\n", {3, 1, 1, 0},
     kSection + "\"Rot\"=dword:00000001\n"},
    {"Empty", "", kDefaults, kVersion + "\n" + kSection},
    {"OnlyTheVersionLine", kVersion, kDefaults, kVersion + "\n" + kSection},
    {"AnotherKeyOnly", "[HKEY_CURRENT_USER\\Software\\Other]\n", kDefaults,
     kVersion + "\n[HKEY_CURRENT_USER\\Software\\Other]\n\n" + kSection},
};

TEST(FileHazards, ALoadWritesOnlyAMissingSectionAndNeverDropsTheVersionLine) {
  for (const auto& c : kHandWritten) {
    SCOPED_TRACE(c.label);
    FileTestKey key;
    key.writeText(c.text);
#ifndef _WIN32
    ASSERT_EQ(chmod(key.file().c_str(), 0644), 0);
    struct stat before {};
    ASSERT_EQ(stat(key.file().c_str(), &before), 0);
#endif
    Settings s{7, 8, 9, 10};
    settings::LoadSettings(key.store(), s);
    EXPECT_EQ(s, c.loaded);
    EXPECT_EQ(key.text(), c.afterLoad);
#ifndef _WIN32
    struct stat after {};
    ASSERT_EQ(stat(key.file().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    // Untouched, not rewritten with the same text.
    if (c.text == c.afterLoad) {
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
#endif
    // A save always leaves the version line first.
    settings::SaveSettings(key.store(), Settings{2, 0, 1, 1});
    EXPECT_EQ(key.text().rfind(kVersion, 0), 0u) << key.text();
    EXPECT_EQ(key.dword("Resolutions"), 2);
  }
}

#ifndef _WIN32

// Things that are not a regular file in the file's place: refused at once
// with a message naming the file, and left where they are.
struct NotAFile {
  const char* label;
  std::function<void(const std::filesystem::path&)> make;
  const char* says;
};

const NotAFile kNotAFile[] = {
    {"Fifo", [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "pipe"},
    {"LinkToDevZero", [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
     "device"},
    {"Folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }, "folder"},
};

TEST(FileHazards, OnlyARegularFileIsOpenedAndNothingWaits) {
  for (const auto& c : kNotAFile) {
    SCOPED_TRACE(c.label);
    FileTestKey key;
    std::filesystem::create_directories(key.file().parent_path());
    c.make(key.file());
    const auto typeBefore = std::filesystem::symlink_status(key.file()).type();
    Settings s{7, 8, 9, 10};
    const auto start = std::chrono::steady_clock::now();
    const std::string message = refusal(key.store(), s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(message.find("'" + key.file().string() + "'"), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(s, kDefaults);
    EXPECT_THROW(settings::SaveSettings(key.store(), Settings{1, 1, 1, 1}), SettingsUnavailable);
    EXPECT_EQ(std::filesystem::symlink_status(key.file()).type(), typeBefore);
  }
}

TEST(FileHazards, ALinkIsFollowedAndStaysALinkItsTargetKeepingItsMode) {
  FileTestKey key;
  const std::filesystem::path dotfiles = key.root() / "dotfiles";
  std::filesystem::create_directories(dotfiles);
  std::filesystem::create_directories(key.file().parent_path());
  const std::filesystem::path target = dotfiles / "quenvold.reg";
  std::ofstream(target) << kVersion << "\n" << kSection << "\"Resolutions\"=dword:00000004\n";
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  // A relative link, as dotfile managers make them.
  std::filesystem::create_symlink("../../dotfiles/quenvold.reg", key.file());

  Settings s;
  settings::LoadSettings(key.store(), s);
  EXPECT_EQ(s, (Settings{4, 1, 0, 0}));
  settings::SaveSettings(key.store(), Settings{5, 0, 1, 1});

  EXPECT_TRUE(std::filesystem::is_symlink(key.file()));
  EXPECT_EQ(std::filesystem::read_symlink(key.file()), "../../dotfiles/quenvold.reg");
  EXPECT_EQ(key.dword("Resolutions"), 5);  // read through the link
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // No temporary file left beside the target.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dotfiles)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"quenvold.reg"});

  // A link whose target does not exist yet: the target is made, the link stays.
  std::filesystem::remove(target);
  settings::SaveSettings(key.store(), Settings{1, 1, 1, 1});
  EXPECT_TRUE(std::filesystem::is_symlink(key.file()));
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Runs check as an ordinary user (permissions mean nothing to root, who
// runs the tests in CI); its result is the failure text, "" when it passed.
std::string asOrdinaryUser(const std::function<std::string()>& check) {
  if (geteuid() != 0) return check();
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string result = "cannot drop to an ordinary user";
    if (setgid(65534) == 0 && setuid(65534) == 0) result = check();
    (void)!write(fds[1], result.data(), result.size());
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

TEST(FileHazards, AnUnreadableFileOrAFolderThatCannotBeWrittenIsNamedWithTheReason) {
  FileTestKey key;
  key.writeText(kVersion + "\n" + kSection + "\"Clock\"=dword:00000000\n");
  const std::filesystem::path folder = key.file().parent_path();
  for (auto p = folder; p != key.root().parent_path(); p = p.parent_path()) chmod(p.c_str(), 0755);

  // A folder that cannot be written, a file with its section: the load
  // needs no write and reads the file; a save names the file and the reason.
  chmod(folder.c_str(), 0555);
  chmod(key.file().c_str(), 0644);
  EXPECT_EQ(asOrdinaryUser([&] {
              settings::FileKeyStore store(key.root());
              Settings s;
              settings::LoadSettings(store, s);
              if (s != Settings{3, 0, 0, 0}) return std::string("did not read the file");
              try {
                settings::SaveSettings(store, Settings{1, 1, 1, 1});
              } catch (const SettingsUnavailable& e) {
                const std::string m = e.what();
                if (m.find(key.file().string()) != std::string::npos && m.find("Permission denied") != std::string::npos)
                  return std::string();
                return "save said: " + m;
              }
              return std::string("the save did not fail");
            }),
            "");

  // The file cannot be read.
  chmod(folder.c_str(), 0777);
  chmod(key.file().c_str(), 0);
  EXPECT_EQ(asOrdinaryUser([&] {
              settings::FileKeyStore store(key.root());
              Settings s{7, 8, 9, 10};
              const std::string m = refusal(store, s);
              if (s != kDefaults) return std::string("not the defaults");
              if (m.find(key.file().string()) == std::string::npos || m.find("Permission denied") == std::string::npos)
                return "load said: " + m;
              return std::string();
            }),
            "");
  chmod(folder.c_str(), 0755);
  chmod(key.file().c_str(), 0600);
  EXPECT_EQ(key.dword("Clock"), 0);  // left as it was
}

#endif

}  // namespace

// The running saver only reads: whatever it finds, it makes no folder, no
// file and no lock, waits for nobody, and writes nothing.
TEST(FileHazards, TheRunningSaversStoreOnlyReads) {
  using Access = settings::FileKeyStore::Access;
  struct Case {
    const char* label;
    std::function<void(FileTestKey&)> prepare;
    Settings loads;
    const char* refusalHas;  // nullptr: no refusal
  };
  const Case cases[] = {
      {"NoFolderYet", [](FileTestKey&) {}, kDefaults, nullptr},
      {"AFile", [](FileTestKey& k) { k.writeText(kVersion + "\n" + kSection + "\"Rot\"=dword:00000001\n"); },
       Settings{3, 1, 1, 0}, nullptr},
      {"AFileWithoutTheSection", [](FileTestKey& k) { k.writeText(kVersion); }, kDefaults, nullptr},
      {"NoFileAndNoFolderCanBeMade", [](FileTestKey& k) { k.makeUncreatable(); }, kDefaults,
       "' does not exist, and cannot be made: '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FileTestKey key;
    c.prepare(key);
    const auto tree = [&] {
      std::vector<std::string> names;
      std::error_code ec;
      if (std::filesystem::exists(key.root()))
        for (const auto& e : std::filesystem::recursive_directory_iterator(key.root(), ec))
          names.push_back(e.path().string() + (e.is_regular_file() ? " " + std::to_string(e.file_size()) : ""));
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto before = tree();
    settings::FileKeyStore store(key.root(), Access::ReadOnly);
    Settings s{7, 8, 9, 10};
    const std::string message = refusal(store, s);
    if (c.refusalHas)
      EXPECT_NE(message.find(c.refusalHas), std::string::npos) << message;
    else
      EXPECT_EQ(message, "");
    EXPECT_EQ(s, c.loads);
    EXPECT_THROW(settings::SaveSettings(store, Settings{1, 1, 1, 1}), settings::SettingsError);
    EXPECT_EQ(tree(), before);
  }
}

TEST(FileHazards, TheRunningSaverReadsAFileAnotherProgramHolds) {
  FileTestKey key;
  key.writeText(kVersion + "\n" + kSection + "\"Resolutions\"=dword:00000005\n");
  std::filesystem::path lockFile = key.file();
  lockFile += ".lock";
  settings::fileops::ExclusiveLock::Outcome outcome;
  std::string reason;
  auto held = settings::fileops::ExclusiveLock::acquire(lockFile, std::chrono::seconds(10), outcome, reason);
  ASSERT_TRUE(held) << reason;
  settings::FileKeyStore store(key.root(), settings::FileKeyStore::Access::ReadOnly);
  Settings s;
  EXPECT_EQ(refusal(store, s), "");
  EXPECT_EQ(s, (Settings{5, 1, 0, 0}));
}

// What the running saver writes on standard error says what went wrong,
// where, and what it does instead.
TEST(FileHazards, AProblemTellsWhereAndWhatTheSaverDoesInstead) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> says;  // each line, with the file's path for %
  };
  const Case cases[] = {
      {"Malformed", "junk\n",
       {"The settings file '%' is malformed at line 1: expected a [key], a \"name\"=value line or a ; comment. "
        "The saver runs with the default settings."}},
      {"SpeedTooLong", kVersion + "\n" + kSection + "\"Resolutions\"=\"fast\"\n",
       {"The settings file '%': Failed to get data for 'Resolutions'. The saver uses the default instead: speed 3."}},
      {"ClockAndStarBad", kVersion + "\n" + kSection + "\"Clock\"=\"x\"\n\"Star\"=hex:01\n",
       {"The settings file '%': Invalid data type for 'Clock'. The saver uses the default instead: the clock shown.",
        "The settings file '%': Invalid data type for 'Star'. The saver uses the default instead: the star sphere "
        "hidden."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FileTestKey key;
    key.writeText(c.text);
    settings::FileKeyStore store(key.root(), settings::FileKeyStore::Access::ReadOnly);
    Settings s;
    std::string said;
    try {
      settings::LoadSettings(store, s);
    } catch (const settings::SettingsError& e) {
      said = settings::describeFallback(e, store);
    }
    std::string expected;
    for (std::string line : c.says) {
      for (std::size_t at; (at = line.find('%')) != std::string::npos;) line.replace(at, 1, key.file().string());
      expected += (expected.empty() ? "" : "\n") + line;
    }
    EXPECT_EQ(said, expected);
  }
}
