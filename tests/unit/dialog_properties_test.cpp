// The Properties dialog model over the real stores: the opening steps and
// their interplay, the click handling, the link and the failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "settings/memory_key_store.h"

#include "dialog/properties_dialog.h"
#include "unit/settings_test_keys.h"

using dialog::ControlId;
using dialog::PropertiesDialog;
using settings::Settings;
using testkeys::Backend;
using testkeys::RecordingStore;

namespace {

struct FakeHost : dialog::DialogHost {
  void openAddress(const std::string& address) override { addresses.push_back(address); }
  void showError(const std::string& message) override { errors.push_back(message); }
  std::vector<std::string> addresses;
  std::vector<std::string> errors;
};

// The caption of the checked button of a radio group ("" when none is).
std::string shown(const PropertiesDialog& d, int group) {
  std::string caption;
  for (const auto& c : d.controls())
    if (c.kind == dialog::ControlKind::RadioButton && c.radioGroup == group && c.checked) caption += c.caption;
  return caption;
}

// The four values in the key, 0 for a missing one, and whether any is missing.
struct KeyValues {
  Settings values;
  bool allFour;
};
KeyValues keyValues(testkeys::TestKey& key) {
  const auto get = [&](const char* name) { return key.dword(name); };
  const auto r = get("Resolutions"), c = get("Clock"), o = get("Rot"), s = get("Star");
  return {{r.value_or(0), c.value_or(0), o.value_or(0), s.value_or(0)}, r && c && o && s};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::vector<std::string> kFour = {"Resolutions", "Clock", "Rot", "Star"};

std::vector<std::string> times(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), kFour.begin(), kFour.end());
  return out;
}

struct Opening {
  const char* label;
  std::vector<std::pair<const char*, std::uint32_t>> stored;
  const char* textClock;  // "Clock" stored as this text instead
  bool uncreatable;
  // What the dialog shows and holds afterwards.
  const char* speed;
  const char* direction;
  bool clock, star;
  int left, top;
  const char* label2;
  Settings copy;
  int saves;          // during the opening, each of all four values
  Settings keyAfter;  // when saves > 0 or values were stored
  std::vector<std::string> errors;
};

const Opening kOpenings[] = {
    {"NoKey", {}, nullptr, false, "3", "Balance", true, false, 0, 0, "0", {3, 1, 0, 0}, 2, {3, 1, 0, 0}, {}},
    {"Speed3Rot1",
     {{"Resolutions", 3}, {"Rot", 1}},
     nullptr, false, "3", "Rotate", true, false, 0, 0, "0", {3, 1, 1, 0}, 3, {3, 1, 1, 0}, {}},
    {"Clock1Star1",
     {{"Clock", 1}, {"Star", 1}},
     nullptr, false, "3", "Balance", true, true, 0, 0, "1", {3, 1, 0, 1}, 3, {3, 1, 0, 1}, {}},
    {"NothingToChange",
     {{"Resolutions", 1}, {"Clock", 0}, {"Rot", 0}, {"Star", 0}},
     nullptr, false, "1", "Balance", false, false, 0, 0, "0", {1, 0, 0, 0}, 0, {1, 0, 0, 0}, {}},
    {"Speed7KeptWhileNothingChanges",
     {{"Resolutions", 7}, {"Clock", 0}, {"Rot", 0}, {"Star", 0}},
     nullptr, false, "1", "Balance", false, false, 0, 0, "0", {7, 0, 0, 0}, 0, {7, 0, 0, 0}, {}},
    {"Speed7StoredUnchangedByTheClockBox",
     {{"Resolutions", 7}},
     nullptr, false, "1", "Balance", true, false, 0, 0, "0", {7, 1, 0, 0}, 1, {7, 1, 0, 0}, {}},
    // Step 3's handling reads "Balance" and stores rot 0; rot 2 then checks
    // nothing, and neither box is checked by clock 3 or star 2.
    {"OutOfRangeValues",
     {{"Resolutions", 2}, {"Clock", 3}, {"Rot", 2}, {"Star", 2}},
     nullptr, false, "2", "Balance", false, false, 0, 0, "2", {2, 3, 0, 2}, 1, {2, 3, 0, 2}, {}},
    {"LoadError",
     {{"Resolutions", 5}, {"Rot", 1}},
     "abc", false, "5", "Rotate", true, false, 0, 0, "0", {5, 1, 1, 0}, 3, {5, 1, 1, 0},
     {"Invalid data type for 'Clock'"}},
    // The defaults load silently; the first store fails and skips the rest,
    // the speed button keeping its new state.
    {"KeyCannotBeCreated", {}, nullptr, true, "3", "Balance", false, false, 4, 221, "0", {3, 1, 0, 0}, 0,
     {0, 0, 0, 0}, {"Failed to set data for 'Resolutions'"}},
};

class Dialog : public testing::TestWithParam<Backend> {};

std::string backendName(const testing::TestParamInfo<Backend>& info) { return info.param.name; }

TEST_P(Dialog, Opening) {
  for (const auto& c : kOpenings) {
    SCOPED_TRACE(c.label);
    // A file store that cannot make its folder refuses with a message of
    // its own instead (ARefusingStoreOpensOnTheDefaultsAndIsNeverWritten).
    if (c.uncreatable && std::string(GetParam().name) == "File") continue;
    auto key = GetParam().make();
    for (const auto& [name, value] : c.stored) key->putDword(name, value);
    if (c.textClock) key->putString("Clock", c.textClock);
    if (c.uncreatable) key->makeUncreatable();
    RecordingStore store(key->store());
    FakeHost host;
    PropertiesDialog d(store, host);
    d.create();

    EXPECT_EQ(shown(d, 1), c.speed);
    EXPECT_EQ(shown(d, 2), c.direction);
    EXPECT_EQ(d.control(ControlId::CheckBox1).checked, c.clock);
    EXPECT_EQ(d.control(ControlId::CheckBox2).checked, c.star);
    EXPECT_EQ(d.form().left, c.left);
    EXPECT_EQ(d.form().top, c.top);
    EXPECT_EQ(d.control(ControlId::Label2).caption, c.label2);
    EXPECT_FALSE(d.control(ControlId::Label2).visible);
    EXPECT_EQ(d.values(), c.copy);
    EXPECT_EQ(store.writes, times(c.saves));
    EXPECT_EQ(host.errors, c.errors);
    if (c.uncreatable) {
      EXPECT_FALSE(key->keyExists());
    } else {
      const KeyValues kv = keyValues(*key);
      EXPECT_EQ(kv.values, c.keyAfter);
      if (c.saves > 0) {
        EXPECT_TRUE(kv.allFour);
      }
    }
  }
}

// Opens over stored values, then runs the clicks; checks what the last
// click stored.
struct Clicks {
  const char* label;
  Settings stored;
  std::vector<ControlId> clicks;
  int saves;  // by the clicks, each of all four values
  Settings keyAfter;
};

const Clicks kClicks[] = {
    {"ClockBoxChangesOnlyClock", {4, 1, 1, 0}, {ControlId::CheckBox1}, 1, {4, 0, 1, 0}},
    {"StarBoxChangesOnlyStar", {2, 0, 1, 0}, {ControlId::CheckBox2}, 1, {2, 0, 1, 1}},
    {"CheckedSpeedButtonStoresNothing", {2, 1, 0, 0}, {ControlId::RadioButton2}, 0, {2, 1, 0, 0}},
    {"CheckedDirectionButtonStoresNothing", {2, 1, 1, 0}, {ControlId::RadioButton6}, 0, {2, 1, 1, 0}},
    {"SpeedButton", {2, 1, 1, 0}, {ControlId::RadioButton5}, 1, {5, 1, 1, 0}},
    {"DirectionButtons", {2, 1, 0, 1}, {ControlId::RadioButton6, ControlId::RadioButton7}, 2, {2, 1, 0, 1}},
    {"Speed7GoesOnARadioClick", {7, 0, 0, 0}, {ControlId::RadioButton6}, 1, {1, 0, 1, 0}},
    {"Speed7KeptByACheckBoxClick", {7, 0, 0, 0}, {ControlId::CheckBox2}, 1, {7, 0, 0, 1}},
    {"BoxOnAndOff", {3, 0, 0, 0}, {ControlId::CheckBox1, ControlId::CheckBox1}, 2, {3, 0, 0, 0}},
    {"LabelsAndGroupBoxesDoNothing", {3, 0, 0, 0}, {ControlId::Label3, ControlId::GroupBox1, ControlId::Label2}, 0,
     {3, 0, 0, 0}},
};

TEST_P(Dialog, Clicks) {
  for (const auto& c : kClicks) {
    SCOPED_TRACE(c.label);
    auto key = GetParam().make();
    key->putDword("Resolutions", std::uint32_t(c.stored.speed));
    key->putDword("Clock", std::uint32_t(c.stored.clock));
    key->putDword("Rot", std::uint32_t(c.stored.rot));
    key->putDword("Star", std::uint32_t(c.stored.star));
    RecordingStore store(key->store());
    FakeHost host;
    PropertiesDialog d(store, host);
    d.create();
    store.writes.clear();
    for (ControlId id : c.clicks) d.click(id);
    EXPECT_EQ(store.writes, times(c.saves));
    EXPECT_EQ(keyValues(*key).values, c.keyAfter);
    EXPECT_EQ(d.values(), c.keyAfter);
    EXPECT_TRUE(host.errors.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, Dialog, testing::ValuesIn(testkeys::backends()), backendName);

TEST(DialogModel, RadioGroupsKeepOneCheckedEachAndReportEveryChange) {
  testkeys::FileTestKey key;
  FakeHost host;
  PropertiesDialog d(key.store(), host);
  std::vector<std::optional<ControlId>> changes;
  d.onChange = [&](std::optional<ControlId> id) { changes.push_back(id); };
  // Before the opening: the described states.
  EXPECT_EQ(shown(d, 1), "1");
  EXPECT_EQ(shown(d, 2), "Balance");

  d.click(ControlId::RadioButton4);
  EXPECT_EQ(changes, (std::vector<std::optional<ControlId>>{ControlId::RadioButton1, ControlId::RadioButton4}));
  d.click(ControlId::RadioButton6);
  d.click(ControlId::RadioButton2);
  EXPECT_EQ(shown(d, 1), "2");
  EXPECT_EQ(shown(d, 2), "Rotate");
  EXPECT_EQ(d.values().speed, 2);
  EXPECT_EQ(d.values().rot, 1);
}

TEST(DialogModel, ASaveErrorOnAClickKeepsTheNewStateAndIsShownOnce) {
  settings::MemoryKeyStore store;
  store.failOpen = true;  // a key that can neither be opened nor created
  FakeHost host;
  PropertiesDialog d(store, host);
  d.create();
  // The opening's own save (speed 3 checked) is the first to fail, and
  // ends the opening.
  EXPECT_EQ(host.errors, std::vector<std::string>{"Failed to set data for 'Resolutions'"});
  d.click(ControlId::CheckBox2);
  EXPECT_TRUE(d.control(ControlId::CheckBox2).checked);
  EXPECT_EQ(d.values().star, 1);
  // The dialog goes on: the next click is handled too, and not told again.
  d.click(ControlId::RadioButton5);
  EXPECT_EQ(shown(d, 1), "5");
  EXPECT_EQ(host.errors.size(), 1u);
}

// A store whose file the load could not use opens on the defaults and is
// never written over by the opening.  At the user's first choice a
// malformed file is kept whole beside itself and a new one holds all four
// values; any other refusal is told once and nothing is written.
TEST(DialogModel, AStoreThatRefusedTheLoadLosesNoChoiceSilently) {
  const std::string malformed = "[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\nRot=1\n";
  struct Case {
    const char* label;
    std::function<void(testkeys::FileTestKey&)> spoil;
    const char* loadSays;
    const char* asideAs;  // the name the malformed file gets, or nullptr when nothing is set aside
    const char* clickSays;
  };
  const Case cases[] = {
      {"Malformed", [&](testkeys::FileTestKey& k) { k.writeText(malformed); }, "is malformed at line 2",
       ".malformed", "could not be read, so it was kept as"},
      {"MalformedWithAnEarlierOneAside",
       [&](testkeys::FileTestKey& k) {
         k.writeText(malformed);
         std::ofstream(k.file().string() + ".malformed") << "an earlier one";
       },
       "is malformed at line 2", ".malformed.2", "could not be read, so it was kept as"},
      {"FolderCannotBeMade", [](testkeys::FileTestKey& k) { k.makeUncreatable(); }, "its folder cannot be created",
       nullptr, "Your choices cannot be saved. "},
      {"AFolderInTheFilesPlace", [](testkeys::FileTestKey& k) { std::filesystem::create_directories(k.file()); },
       "it is a folder", nullptr, "Your choices cannot be saved. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testkeys::FileTestKey key;
    c.spoil(key);
    const bool hadFile = std::filesystem::is_regular_file(key.file());
    const std::string before = hadFile ? key.text() : "";
    const std::string earlierAside = std::filesystem::exists(key.file().string() + ".malformed")
                                         ? readFile(key.file().string() + ".malformed")
                                         : "";
    RecordingStore store(key.store());
    FakeHost host;
    PropertiesDialog d(store, host);
    d.create();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find(c.loadSays), std::string::npos) << host.errors[0];
    EXPECT_EQ(d.values(), (Settings{3, 1, 0, 0}));
    EXPECT_EQ(shown(d, 1), "3");
    EXPECT_TRUE(d.control(ControlId::CheckBox1).checked);
    EXPECT_TRUE(store.writes.empty());
    if (hadFile) {
      EXPECT_EQ(key.text(), before);
    }

    d.click(ControlId::RadioButton5);
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_NE(host.errors[1].find(c.clickSays), std::string::npos) << host.errors[1];
    d.click(ControlId::CheckBox2);
    EXPECT_EQ(shown(d, 1), "5");
    EXPECT_EQ(host.errors.size(), 2u) << "told once, not at every click";

    if (c.asideAs) {
      const std::string aside = key.file().string() + c.asideAs;
      EXPECT_NE(host.errors[1].find("'" + aside + "'"), std::string::npos) << host.errors[1];
      EXPECT_EQ(readFile(aside), before) << "kept aside byte for byte";
      if (!earlierAside.empty()) {
        EXPECT_EQ(readFile(key.file().string() + ".malformed"), earlierAside);
      }
      const KeyValues kv = keyValues(key);
      EXPECT_TRUE(kv.allFour);
      EXPECT_EQ(kv.values, (Settings{5, 1, 0, 1}));
    } else {
      EXPECT_TRUE(store.writes.empty());
      EXPECT_EQ(std::filesystem::is_regular_file(key.file()), hadFile);
    }
  }
}

TEST(DialogModel, TheLinkOpensTheMakersAddressAndLightsUpUnderTheMouse) {
  testkeys::FileTestKey key;
  RecordingStore store(key.store());
  FakeHost host;
  PropertiesDialog d(store, host);
  const auto& link = d.control(ControlId::LinkLabel1);
  EXPECT_EQ(link.caption, "http://www.quenvold.com/");
  EXPECT_EQ(link.font.colour, dialog::Colour::Navy);
  d.hoverLink(true);
  EXPECT_EQ(link.font.colour, dialog::Colour::Blue);
  EXPECT_TRUE(link.font.underline);
  d.hoverLink(false);
  EXPECT_EQ(link.font.colour, dialog::Colour::Navy);
  EXPECT_FALSE(link.font.underline);

  d.click(ControlId::LinkLabel1);
  EXPECT_EQ(host.addresses, std::vector<std::string>{"http://www.quenvold.com/"});
  EXPECT_TRUE(store.writes.empty());
}

}  // namespace
