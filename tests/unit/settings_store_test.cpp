// LoadSettings and SaveSettings over each real store of this host.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "unit/settings_test_keys.h"

using settings::Settings;
using settings::SettingsError;
using testkeys::Backend;
using testkeys::RecordingStore;

namespace {

const std::vector<std::string> kAllFour = {"Resolutions", "Clock", "Rot", "Star"};
const std::vector<std::string> kAllFourSorted = {"Clock", "Resolutions", "Rot", "Star"};

class SettingsStore : public testing::TestWithParam<Backend> {
 protected:
  std::unique_ptr<testkeys::TestKey> key = GetParam().make();
};

std::string backendName(const testing::TestParamInfo<Backend>& info) { return info.param.name; }

TEST_P(SettingsStore, NoKeyGivesTheDefaultsAndLeavesAnEmptyKey) {
  Settings s{9, 9, 9, 9};
  ASSERT_FALSE(key->keyExists());
  settings::LoadSettings(key->store(), s);
  EXPECT_EQ(s, (Settings{3, 1, 0, 0}));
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
  key->putDword("Clock", 0xFFFFFFFF);
  key->putDword("Rot", 2);
  Settings s;
  settings::LoadSettings(key->store(), s);
  EXPECT_EQ(s, (Settings{9, -1, 2, 0}));
  settings::SaveSettings(key->store(), s);
  EXPECT_EQ(key->dword("Resolutions"), 9);
  EXPECT_EQ(key->dword("Clock"), -1);
  EXPECT_EQ(key->dword("Rot"), 2);
  EXPECT_EQ(key->dword("Star"), 0);
}

TEST_P(SettingsStore, SaveWritesAllFourInOrderAndLoadReadsThemBack) {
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
  EXPECT_EQ(recorder.closes, 2);
}

// A value of another type stops the load there: the fields before it hold
// what was read, those after it keep what the record held.
struct WrongType {
  const char* label;
  const char* name;
  bool text;  // a string, else binary
  std::string textData;
  std::vector<std::uint8_t> binaryData;
  const char* message;
  Settings after;  // from {7, 8, 9, 10} with the four stored values 5, 0, 1, 1
};

const WrongType kWrongTypes[] = {
    {"ShortTextClock", "Clock", true, "abc", {}, "Invalid data type for 'Clock'", {5, 8, 9, 10}},
    {"LongTextClock", "Clock", true, "a longer text", {}, "Failed to get data for 'Clock'", {5, 8, 9, 10}},
    {"FourBytesResolutions", "Resolutions", false, "", {1, 0, 0, 0}, "Invalid data type for 'Resolutions'",
     {7, 8, 9, 10}},
    {"TwoBytesRot", "Rot", false, "", {1, 2}, "Invalid data type for 'Rot'", {5, 0, 9, 10}},
    {"FiveBytesStar", "Star", false, "", {1, 0, 0, 0, 0}, "Failed to get data for 'Star'", {5, 0, 1, 10}},
    {"EmptyTextStar", "Star", true, "", {}, "Invalid data type for 'Star'", {5, 0, 1, 10}},
};

TEST_P(SettingsStore, AValueOfAnotherTypeStopsTheLoadThere) {
  for (const auto& c : kWrongTypes) {
    SCOPED_TRACE(c.label);
    auto k = GetParam().make();
    const std::uint32_t stored[] = {5, 0, 1, 1};
    for (int i = 0; i < 4; ++i) k->putDword(kAllFour[i], stored[i]);
    if (c.text)
      k->putString(c.name, c.textData);
    else
      k->putBinary(c.name, c.binaryData);
    RecordingStore recorder(k->store());
    Settings s{7, 8, 9, 10};
    try {
      settings::LoadSettings(recorder, s);
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(s, c.after);
    EXPECT_EQ(recorder.closes, 1);
    EXPECT_TRUE(recorder.writes.empty());
  }
}

TEST_P(SettingsStore, AKeyThatCannotBeCreatedGivesDefaultsAndFailsTheSave) {
  key->makeUncreatable();
  RecordingStore recorder(key->store());
  Settings s{7, 8, 9, 10};
  settings::LoadSettings(recorder, s);
  EXPECT_EQ(s, (Settings{3, 1, 0, 0}));
  try {
    settings::SaveSettings(recorder, Settings{1, 0, 0, 0});
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'Resolutions'");
  }
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_FALSE(key->keyExists());
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsStore, testing::ValuesIn(testkeys::backends()), backendName);

}  // namespace
