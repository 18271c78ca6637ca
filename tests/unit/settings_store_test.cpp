// LoadSettings and SaveSettings over each real store of this host.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "unit/settings_test_keys.h"

using settings::Settings;
using settings::SettingsError;
using testkeys::Backend;
using testkeys::RecordingStore;

namespace {

// Puts LoadSettings and SaveSettings through the same checks on each store that
// testkeys::backends() returns. The fixture makes a fresh TestKey for every test; values are
// planted and inspected through that key, while the calls under test go through its store. Where
// the order of writes or the number of closes matters, a RecordingStore is placed in between.
const std::vector<std::string> kAllFour = {"Resolutions", "Clock", "Rot", "Star"};
// The order TestKey::valueNames() returns; kAllFour is the order in which a save writes.
const std::vector<std::string> kAllFourSorted = {"Clock", "Resolutions", "Rot", "Star"};

class SettingsStore : public testing::TestWithParam<Backend> {
 protected:
  // GoogleTest builds a new fixture object for each test, so stored values do not carry over from
  // one to the next.
  std::unique_ptr<testkeys::TestKey> key = GetParam().make();
};

// The returned name becomes the suffix of the test's name, so it must be unique and made of
// characters GoogleTest accepts.
std::string backendName(const testing::TestParamInfo<Backend>& info) { return info.param.name; }

TEST_P(SettingsStore, NoKeyGivesTheDefaultsAndLeavesAnEmptyKey) {
  Settings s{9, 9, 9, 9};
  ASSERT_FALSE(key->keyExists());
  settings::LoadSettings(key->store(), s);
  EXPECT_EQ(s, (Settings{3, 1, 0, 0}));
  // The load itself creates the missing key, but puts no values in it.
  EXPECT_TRUE(key->keyExists());
  EXPECT_TRUE(key->valueNames().empty());
}

TEST_P(SettingsStore, MissingValuesTakeTheirDefaults) {
  key->putDword("Star", 1);
  Settings s;
  settings::LoadSettings(key->store(), s);
  EXPECT_EQ(s, (Settings{3, 1, 0, 1}));
  EXPECT_EQ(key->valueNames(), std::vector<std::string>{"Star"});  // a load writes nothing
}

TEST_P(SettingsStore, ValuesOutsideTheDialogsRangesPassUnchanged) {
  key->putDword("Resolutions", 9);
  // All 32 bits set come back as the signed value -1, and the save below must store the same bits
  // again.
  key->putDword("Clock", 0xFFFFFFFF);
  key->putDword("Rot", 2);
  Settings s;
  settings::LoadSettings(key->store(), s);
  EXPECT_EQ(s, (Settings{9, -1, 2, 0}));
  settings::SaveSettings(key->store(), s);
  EXPECT_EQ(key->dword("Resolutions"), 9);
  EXPECT_EQ(key->dword("Clock"), -1);
  EXPECT_EQ(key->dword("Rot"), 2);
  // Star was never put, so the save writes the default that the load filled in.
  EXPECT_EQ(key->dword("Star"), 0);
}

TEST_P(SettingsStore, SaveWritesAllFourInOrderAndLoadReadsThemBack) {
  // Clock already exists with another value, so the save has to overwrite one value and create
  // three.
  key->putDword("Clock", 1);
  RecordingStore recorder(key->store());
  settings::SaveSettings(recorder, Settings{2, 0, 1, 1});
  EXPECT_EQ(recorder.writes, kAllFour);
  EXPECT_EQ(recorder.closes, 1);
  EXPECT_EQ(key->valueNames(), kAllFourSorted);
  EXPECT_EQ(key->dword("Resolutions"), 2);
  EXPECT_EQ(key->dword("Clock"), 0);
  EXPECT_EQ(key->dword("Rot"), 1);
  EXPECT_EQ(key->dword("Star"), 1);
  Settings back;
  settings::LoadSettings(recorder, back);
  EXPECT_EQ(back, (Settings{2, 0, 1, 1}));
  // The count runs on from the save: one close for it and one for the load.
  EXPECT_EQ(recorder.closes, 2);
}

// The message of a load's SettingsError; "(no error)" when it loads cleanly.
std::string loadError(settings::KeyStore& store, Settings& s) {
  try {
    settings::LoadSettings(store, s);
  } catch (const SettingsError& e) {
    return e.what();
  }
  return "(no error)";
}

// A value of another type takes its default and is named in the message;
// the other values still load.
struct WrongType {
  const char* label;
  const char* name;
  // Selects which of the next two fields is stored; the other is ignored.
  bool text;  // a string, else binary
  std::string textData;
  std::vector<std::uint8_t> binaryData;
  const char* message;
  Settings after;  // from {7, 8, 9, 10} with the four stored values 5, 0, 1, 1
};

// The message depends on size. "abc" takes 4 bytes with its terminator and the empty string 1, so
// both fit 32 bits and only the type is wrong; "a longer text" takes 14 and five binary bytes are
// also too many, so the read fails. Four binary bytes fit but are still refused as a number.
const WrongType kWrongTypes[] = {
    {"ShortTextClock", "Clock", true, "abc", {}, "Invalid data type for 'Clock'", {5, 1, 1, 1}},
    {"LongTextClock", "Clock", true, "a longer text", {}, "Failed to get data for 'Clock'", {5, 1, 1, 1}},
    {"FourBytesResolutions", "Resolutions", false, "", {1, 0, 0, 0}, "Invalid data type for 'Resolutions'",
     {3, 0, 1, 1}},
    {"TwoBytesRot", "Rot", false, "", {1, 2}, "Invalid data type for 'Rot'", {5, 0, 0, 1}},
    {"FiveBytesStar", "Star", false, "", {1, 0, 0, 0, 0}, "Failed to get data for 'Star'", {5, 0, 1, 0}},
    {"EmptyTextStar", "Star", true, "", {}, "Invalid data type for 'Star'", {5, 0, 1, 0}},
};

TEST_P(SettingsStore, AValueOfAnotherTypeTakesItsDefaultAndTheRestLoad) {
  for (const auto& c : kWrongTypes) {
    SCOPED_TRACE(c.label);
    auto k = GetParam().make();
    // Each number differs from its default (3, 1, 0, 0), so a field that fell back can be told
    // from one that loaded.
    const std::uint32_t stored[] = {5, 0, 1, 1};
    for (int i = 0; i < 4; ++i) k->putDword(kAllFour[i], stored[i]);
    if (c.text)
      k->putString(c.name, c.textData);
    else
      k->putBinary(c.name, c.binaryData);
    RecordingStore recorder(k->store());
    Settings s{7, 8, 9, 10};
    EXPECT_EQ(loadError(recorder, s), c.message);
    EXPECT_EQ(s, c.after);
    // The key must be closed once even though the load ends in an exception.
    EXPECT_EQ(recorder.closes, 1);
    EXPECT_TRUE(recorder.writes.empty());
  }
}

TEST_P(SettingsStore, EveryBadValueIsNamedOnItsOwnLine) {
  auto k = GetParam().make();
  k->putString("Resolutions", "fast");
  k->putDword("Clock", 0);
  k->putBinary("Rot", {1, 2, 3, 4, 5});
  k->putDword("Star", 1);
  RecordingStore recorder(k->store());
  Settings s{7, 8, 9, 10};
  // "fast" needs 5 bytes with its terminator, so both bad values fail on size. The good Clock
  // between them adds no line.
  EXPECT_EQ(loadError(recorder, s), "Failed to get data for 'Resolutions'\nFailed to get data for 'Rot'");
  EXPECT_EQ(s, (Settings{3, 0, 0, 1}));
}

TEST_P(SettingsStore, AKeyThatCannotBeCreatedGivesDefaultsAndFailsTheSave) {
  key->makeUncreatable();
  RecordingStore recorder(key->store());
  Settings s{7, 8, 9, 10};
  // The registry says nothing on a load; the file store names its folder's
  // problem, since a file the user can repair is worth a word.
  const bool named = std::string(GetParam().name) == "File";
  // Stays empty if the load does not throw. Another kind of exception is not caught here and fails
  // the test.
  std::string loadMessage;
  try {
    settings::LoadSettings(recorder, s);
  } catch (const settings::SettingsUnavailable& e) {
    loadMessage = e.what();
  }
  // Compares two truth values: the folder message must appear for the file store and must be
  // absent for the registry.
  EXPECT_EQ(loadMessage.find("cannot be made: its folder cannot be created") != std::string::npos, named)
      << loadMessage;
  EXPECT_EQ(s, (Settings{3, 1, 0, 0}));
  try {
    settings::SaveSettings(recorder, Settings{1, 0, 0, 0});
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    // For the file store the save must repeat the load's message word for word.
    EXPECT_EQ(e.what(), named ? loadMessage : std::string("Failed to set data for 'Resolutions'"));
  }
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_FALSE(key->keyExists());
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsStore, testing::ValuesIn(testkeys::backends()), backendName);

}  // namespace
