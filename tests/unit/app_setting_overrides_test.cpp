// Settings given on the command line: read in place of the stored ones,
// never written back.
#include <gtest/gtest.h>

#include "app/setting_overrides.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

using settings::kSettingsKey;

TEST(OverridingKeyStore, GivenValuesReplaceStoredOnesOthersComeFromTheStore) {
  settings::MemoryKeyStore stored;
  stored.setInt(kSettingsKey, "Resolutions", 2);
  stored.setInt(kSettingsKey, "Clock", 1);
  stored.setInt(kSettingsKey, "Rot", 1);
  stored.setInt(kSettingsKey, "Star", 1);
  // The clock is given as 0 over a stored 1, which shows that a given zero counts as given and is
  // not taken for an absent setting.
  app::OverridingKeyStore store(stored, {.speed = 5, .clock = 0});
  settings::Settings s;
  settings::LoadSettings(store, s);
  // Speed 5 and clock 0 come from the overrides, the last two from the store.
  EXPECT_EQ(s, (settings::Settings{5, 0, 1, 1}));
  EXPECT_EQ(stored.closes, 1);

  // Saving through the overriding store has to fail loudly and reach nothing beneath it: no write
  // is recorded and the stored speed stays 2, not the 5 in use.
  EXPECT_THROW(settings::SaveSettings(store, s), settings::SettingsError);
  EXPECT_TRUE(stored.writes.empty());
  EXPECT_EQ(stored.keys[kSettingsKey]["Resolutions"].value, 2);
}

TEST(OverridingKeyStore, AStoreThatCannotOpenStillGetsTheGivenValues) {
  settings::MemoryKeyStore stored;
  stored.failOpen = true;
  app::OverridingKeyStore store(stored, {.rot = 1});
  settings::Settings s;
  settings::LoadSettings(store, s);
  EXPECT_EQ(s, (settings::Settings{3, 1, 1, 0}));  // the defaults but the one given
  // A key that did not open must not be closed, unlike the single close after the successful load
  // above.
  EXPECT_EQ(stored.closes, 0);
}

TEST(OverridingKeyStore, WithNothingGivenItReadsTheStoreAsItIs) {
  settings::MemoryKeyStore stored;
  stored.keys[kSettingsKey]["Clock"] = {settings::StoredValue::Type::Other, 0, 5};
  app::OverridingKeyStore store(stored, {});
  settings::Settings s;
  EXPECT_THROW(settings::LoadSettings(store, s), settings::SettingsError);  // its message, as before
}
