// The file store's own promises: the export syntax, every other line kept,
// malformed files left alone and reported, owner-only files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "settings/file_key_store.h"
#include "settings/settings.h"
#include "unit/settings_test_keys.h"

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using settings::Settings;
using settings::SettingsError;
using testkeys::FileTestKey;

namespace {

// Runs LoadSettings and SaveSettings over a file-backed key store and compares the loaded struct,
// the error text and the file's bytes with literal expectations. Most tests plant a file through
// FileTestKey::writeText, act through key.store() and read the result with text(), so the store
// does not confirm its own output. Tables of cases feed loops that make a fresh key for each row,
// and SCOPED_TRACE names the row in a failure. The end of the code depends on the platform: lookup
// of the configuration folder through the environment, or string sizes in the Windows registry.
std::string crlf(std::string text) {
  std::string out;
  for (char c : text) {
    // The input must use bare newlines: "a\n" becomes "a\r\n", but a text that already had CRLF
    // would end up with two carriage returns.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(FileStore, SaveReplacesOnlyItsOwnValuesAndKeepsEveryOtherLine) {
  FileTestKey key;
  key.writeText(crlf(
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "; chosen by hand\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n"
      "\"Clock\"=dword:00000005\n"
      "\n"
      "[hkey_current_user\\software\\quenvold\\screensaver1]\n"
      "\"Extra\"=\"keep \\\"me\\\"\"\n"
      "\"clock\"=dword:0\n"
      "\"Blob\"=hex:01,02,\\\n"
      "  03\n"
      "\"Resolutions\"=hex(4):04,00,\\\n"
      "  00,00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Later]\n"
      "@=\"default\"\n"));
  Settings s;
  settings::LoadSettings(key.store(), s);
  // Resolutions is the little-endian value 04,00,00,00 joined across a continuation line, and
  // Clock is the one-digit dword:0 of this section, not the 5 under Other. Rot and Star are absent
  // and give 0.
  EXPECT_EQ(s, (Settings{4, 0, 0, 0}));  // names and keys match without case

  settings::SaveSettings(key.store(), Settings{2, 1, 1, 0});
  // A saved value takes the place of its old line: "clock" is respelled "Clock", and the two-line
  // hex(4) value shrinks to one dword line. Rot and Star had no line, so they follow the section's
  // last value, ahead of the blank line before the next section.
  EXPECT_EQ(key.text(), crlf("Windows Registry Editor Version 5.00\n"
                             "\n"
                             "; chosen by hand\n"
                             "[HKEY_CURRENT_USER\\Software\\Other]\n"
                             "\"Clock\"=dword:00000005\n"
                             "\n"
                             "[hkey_current_user\\software\\quenvold\\screensaver1]\n"
                             "\"Extra\"=\"keep \\\"me\\\"\"\n"
                             "\"Clock\"=dword:00000001\n"
                             "\"Blob\"=hex:01,02,\\\n"
                             "  03\n"
                             "\"Resolutions\"=dword:00000002\n"
                             "\"Rot\"=dword:00000001\n"
                             "\"Star\"=dword:00000000\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Later]\n"
                             "@=\"default\"\n"));
}

TEST(FileStore, ANewFileIsAnExportWithTheKeyAndIsTheOwnersOnly) {
  FileTestKey key;
  settings::SaveSettings(key.store(), Settings{5, 0, 1, 0});
  EXPECT_EQ(key.text(),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n"
            "\"Resolutions\"=dword:00000005\n"
            "\"Clock\"=dword:00000000\n"
            "\"Rot\"=dword:00000001\n"
            "\"Star\"=dword:00000000\n");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(key.file().parent_path()))
    files.push_back(e.path().filename().string());
  // directory_iterator promises no order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  // The lock file stays; no temporary file is left behind.
  EXPECT_EQ(files, (std::vector<std::string>{"ScreenSaver1.reg", "ScreenSaver1.reg.lock"}));
#ifndef _WIN32
  // The keyword struct is needed because a function named stat exists beside the type and would
  // hide it.
  struct stat st {};
  ASSERT_EQ(stat(key.file().c_str(), &st), 0);
  // The mask drops the file-type bits. What remains must be read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

// Strings written as hex(type) are UTF-16 in a Version 5.00 file and single
// bytes in a REGEDIT4 file; the reported size is what the ANSI registry call
// gives, one byte a character.
struct HexString {
  const char* label;
  const char* version;
  // Everything after the equals sign of the Clock line, type prefix included.
  const char* data;
  const char* message;
};

// Four bytes is the dividing line. "abc" with its terminator counts as 4, which fits a 32-bit
// value, so only the type is wrong; "abcd" counts as 5 and the read itself fails. The UTF-16 "abc"
// takes 8 bytes in the file, so counting raw bytes would give the wrong message. The last two rows
// hold 8 and 5 bytes and fail for size, even though hex(4) is the right type.
const HexString kHexStrings[] = {
    {"Utf16Abc", "Windows Registry Editor Version 5.00", "hex(2):61,00,62,00,63,00,00,00",
     "Invalid data type for 'Clock'"},
    {"Utf16Abcd", "Windows Registry Editor Version 5.00", "hex(2):61,00,62,00,63,00,64,00,00,00",
     "Failed to get data for 'Clock'"},
    {"AnsiAbc", "REGEDIT4", "hex(7):61,62,63,00", "Invalid data type for 'Clock'"},
    {"AnsiAbcd", "REGEDIT4", "hex(1):61,62,63,64,00", "Failed to get data for 'Clock'"},
    {"Qword", "REGEDIT4", "hex(b):01,00,00,00,00,00,00,00", "Failed to get data for 'Clock'"},
    {"LongDword", "REGEDIT4", "hex(4):01,00,00,00,00", "Failed to get data for 'Clock'"},
};

TEST(FileStore, HexStringsReportTheSizeTheRegistryGives) {
  for (const auto& c : kHexStrings) {
    SCOPED_TRACE(c.label);
    FileTestKey key;
    // The version line comes from the row because it decides whether the string bytes are read as
    // UTF-16 or as single bytes.
    key.writeText(std::string(c.version) + "\n[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n" +
                  "\"Clock\"=" + c.data + "\n");
    Settings s;
    try {
      settings::LoadSettings(key.store(), s);
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

struct Malformed {
  const char* label;
  // A std::string and not a C string, since the Utf16 row contains a zero byte.
  std::string text;
  int line;
};

const std::string kHeader = "[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n";

// The Utf16 row passes its length, 4, explicitly; without it the string would stop at the zero
// byte.
const Malformed kMalformed[] = {
    {"BadDwordDigit", kHeader + "\"Resolutions\"=dword:0000000g\n", 2},
    {"TooManyDwordDigits", kHeader + "\"Resolutions\"=dword:000000001\n", 2},
    {"UnquotedName", "Windows Registry Editor Version 5.00\n\n" + kHeader + "\"Clock\"=dword:1\nRot=1\n", 5},
    {"ValueBeforeAnyKey", "\"Star\"=dword:00000001\n" + kHeader, 1},
    {"ContinuationAtTheEnd", kHeader + "\"Rot\"=hex:01,02,\\\n", 2},
    {"UnterminatedString", kHeader + "\"Clock\"=\"abc\n", 2},
    {"UnclosedKey", "[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1\n", 1},
    {"ThreeDigitByte", kHeader + "\"Rot\"=hex:1,234\n", 2},
    {"TrailingText", kHeader + "\"Rot\"=dword:00000001 x\n", 2},
    {"ValueDeletion", kHeader + "\"Rot\"=-\n", 2},
    {"SecondVersionLine", "REGEDIT4\n" + kHeader + "REGEDIT4\n", 3},
    {"Utf16", std::string("\xFF\xFE[\0", 4), 1},
};

TEST(FileStore, AMalformedFileIsReportedAndLeftAlone) {
  for (const auto& c : kMalformed) {
    SCOPED_TRACE(c.label);
    FileTestKey key;
    key.writeText(c.text);
    // None of these equals its default, so finding the defaults later proves that the failed load
    // assigned all four fields.
    Settings s{7, 8, 9, 10};
    try {
      settings::LoadSettings(key.store(), s);
      ADD_FAILURE() << "no error";
    } catch (const settings::SettingsUnavailable& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(key.file().string()), std::string::npos) << message;
      EXPECT_NE(message.find("line " + std::to_string(c.line) + ":"), std::string::npos) << message;
    }
    EXPECT_EQ(s, (Settings{3, 1, 0, 0}));  // the defaults, whole
    // A second store of the same process must get the lock: the failed open
    // released it.
    settings::FileKeyStore other(key.root());
    EXPECT_THROW(settings::SaveSettings(other, Settings{1, 1, 1, 1}), SettingsError);
    // Checked after both the failed load and the refused save, so neither may have touched the
    // file.
    EXPECT_EQ(key.text(), c.text);
  }
}

// Rows a person editing the file by hand can leave: what counts is what an
// import of the file would leave in the registry, and a save changes the
// line that counts.
TEST(FileStore, RepeatedSectionsAndNamesCountAsAnImportLeavesThem) {
  struct Case {
    const char* what;
    std::string text;
    Settings loaded;
    std::string saved;  // the file after saving {4, 0, 1, 0}
  };
  const std::string version = "Windows Registry Editor Version 5.00\n\n";
  // In the first case the load takes Resolutions 2 from the first section, and the second
  // section's Clock 1 overrides the earlier 0. The save then changes Clock and Star in the second
  // section, where they count, and leaves the overridden Clock line alone; Rot, which has no line,
  // joins the first section. In the second case only the later of the two Clock lines is
  // rewritten.
  const Case cases[] = {
      {"the key's section twice: both count, the later one last",
       version + kHeader + "\"Resolutions\"=dword:00000002\n\"Clock\"=dword:00000000\n\n" + kHeader +
           "\"Clock\"=dword:00000001\n\"Star\"=dword:00000001\n",
       Settings{2, 1, 0, 1},
       version + kHeader + "\"Resolutions\"=dword:00000004\n\"Clock\"=dword:00000000\n\"Rot\"=dword:00000001\n\n" +
           kHeader + "\"Clock\"=dword:00000000\n\"Star\"=dword:00000000\n"},
      {"a value name twice: the later line",
       version + kHeader + "\"Clock\"=dword:00000000\n\"Star\"=dword:00000001\n\"clock\"=dword:00000001\n",
       Settings{3, 1, 0, 1},
       version + kHeader +
           "\"Clock\"=dword:00000000\n\"Star\"=dword:00000000\n\"Clock\"=dword:00000000\n"
           "\"Resolutions\"=dword:00000004\n\"Rot\"=dword:00000001\n"},
      {"a UTF-8 byte-order mark stays where it was",
       "\xEF\xBB\xBF" + version + kHeader + "\"Clock\"=dword:00000000\n", Settings{3, 0, 0, 0},
       "\xEF\xBB\xBF" + version + kHeader +
           "\"Clock\"=dword:00000000\n\"Resolutions\"=dword:00000004\n\"Rot\"=dword:00000001\n"
           "\"Star\"=dword:00000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileTestKey key;
    key.writeText(c.text);
    Settings s;
    settings::LoadSettings(key.store(), s);
    EXPECT_EQ(s, c.loaded);
    settings::SaveSettings(key.store(), Settings{4, 0, 1, 0});
    EXPECT_EQ(key.text(), c.saved);
    settings::LoadSettings(key.store(), s);
    EXPECT_EQ(s, (Settings{4, 0, 1, 0}));  // the save is what the next load sees
  }
}

TEST(FileStore, WithNoFolderForTheUserLoadsGiveDefaultsAndSavesFail) {
  // An empty root path stands for a user without a configuration folder.
  settings::FileKeyStore store{std::filesystem::path()};
  Settings s{7, 8, 9, 10};
  settings::LoadSettings(store, s);
  EXPECT_EQ(s, (Settings{3, 1, 0, 0}));
  try {
    settings::SaveSettings(store, Settings{1, 1, 1, 1});
    ADD_FAILURE() << "saved";
  } catch (const SettingsError& e) {
    // Resolutions is named because it is the first value a save writes.
    EXPECT_STREQ(e.what(), "Failed to set data for 'Resolutions'");
  }
}

TEST(FileStore, KeyPathsStayInsideTheRoot) {
  FileTestKey key;
  settings::FileKeyStore store(key.root());
  // Parent and current-folder steps, an empty component, a forward slash and an empty path are
  // each refused, not normalized.
  for (const char* path : {"Software\\..\\..\\x", "Software\\\\x", "a/b", "", "Software\\."}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(store.openOrCreate(path));
  }
  // The same store then accepts a proper path, so the refusals were due to the paths and did not
  // leave it unusable.
  EXPECT_TRUE(store.openOrCreate("Software\\Quenvold\\ScreenSaver1"));
  store.close();
}

#ifndef _WIN32

// Sets an environment variable for one scope.
class EnvVar {
 public:
  // A null value unsets the variable. Only the pointer to the name is kept, so the name must
  // outlive the object, as the literals used here do.
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Nested objects are destroyed in reverse order, so each puts back what it found.
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable was not set, which differs from a variable set to an empty string.
  std::optional<std::string> old_;
};

TEST(UserKeyStore, LivesUnderXdgConfigHomeOrTheHomeConfigFolder) {
  FileTestKey key;
  {
    EnvVar xdg("XDG_CONFIG_HOME", key.root().c_str());
    auto store = settings::FileKeyStore::forCurrentUser();
    settings::SaveSettings(*store, Settings{4, 1, 0, 1});
  }
  // Read from the path FileTestKey worked out itself, which shows that the store used the folder
  // named by XDG_CONFIG_HOME.
  EXPECT_EQ(key.dword("Resolutions"), 4);
  EXPECT_EQ(key.dword("Star"), 1);

  EnvVar home("HOME", "/home/someone");
  // Unset, empty and relative values all fall back to the folder under HOME. The cast gives the
  // list one element type, which a bare nullptr would prevent.
  for (const char* xdg : {(const char*)nullptr, "", "relative/config"}) {
    EnvVar x("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(settings::FileKeyStore::userConfigRoot(), std::filesystem::path("/home/someone/.config"));
  }
}

// Without $HOME (a service, a stripped environment) the password
// database's home folder is the user's.
TEST(UserKeyStore, WithoutHomeTheAccountsHomeFolderIsUsed) {
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  ASSERT_NE(std::string(pw->pw_dir), "");
  // Copied out of the passwd record before the store is called, since a later getpwuid may
  // overwrite that record.
  const std::filesystem::path expected = std::filesystem::path(pw->pw_dir) / ".config";
  EnvVar xdg("XDG_CONFIG_HOME", nullptr);
  for (const char* home : {(const char*)nullptr, ""}) {
    EnvVar h("HOME", home);
    EXPECT_EQ(settings::FileKeyStore::userConfigRoot(), expected) << (home ? "empty" : "unset");
  }
}

#else

// The ANSI call's size for a UTF-16 string, checked against the registry
// itself: the file store's rule for hex(2) data mirrors it.
TEST(RegistryStore, UnicodeStringsReportTheirAnsiSize) {
  // With the terminator, "abc" is 4 ANSI bytes and "abcd" is 5, the same boundary as in
  // kHexStrings.
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"abc", "Invalid data type for 'Clock'"},
      {L"abcd", "Failed to get data for 'Clock'"},
  };
  for (const auto& [text, message] : cases) {
    testkeys::RegistryTestKey key;
    key.putDword("Resolutions", 1);
    // Written through the wide call as REG_EXPAND_SZ.
    ASSERT_TRUE(key.putWide("Clock", REG_EXPAND_SZ, text));
    Settings s;
    try {
      settings::LoadSettings(key.store(), s);
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

#endif

}  // namespace
