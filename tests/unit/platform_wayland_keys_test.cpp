// Which keys end the saver, read through an xkbcommon keymap as the
// compositor hands it over.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <memory>

#include "platform/wayland/keys.h"

namespace {

// Asks keyProducesCharacter about single keys against a real xkbcommon state, built in SetUp from
// a context and then a keymap. The US layout is named outright, so the results do not hang on the
// layout of the machine running the tests. Each test gets a fresh state with no modifier held, and
// closes() converts the evdev code before asking.
struct KeymapFixture : ::testing::Test {
  void SetUp() override {
    context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    ASSERT_TRUE(context);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    // A failed assertion in SetUp keeps the test body from running, so no test goes on with a null
    // state.
    ASSERT_TRUE(keymap) << "no xkb keymap data (the xkb-data package)";
    state.reset(xkb_state_new(keymap.get()));
  }
  // xkbcommon counts keys as X does: the evdev code + 8.
  bool closes(int evdevCode) { return wayland::keyProducesCharacter(state.get(), xkb_keycode_t(evdevCode + 8)); }

  // One deleter with an overload per type serves all three pointers below, which are released in
  // reverse order: state, keymap, context.
  struct Unref {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
  };
  std::unique_ptr<xkb_context, Unref> context;
  std::unique_ptr<xkb_keymap, Unref> keymap;
  std::unique_ptr<xkb_state, Unref> state;
};

}  // namespace

TEST_F(KeymapFixture, KeysThatProduceACharacterEndTheSaverAndTheOthersDoNot) {
  struct Case {
    int code;
    bool closes;
    const char* name;
  };
  // Esc, Enter, Tab and Backspace count because xkbcommon gives a control character for them.
  const Case cases[] = {
      {KEY_ESC, true, "Esc"},          {KEY_ENTER, true, "Enter"},       {KEY_SPACE, true, "Space"},
      {KEY_A, true, "a"},              {KEY_Z, true, "z"},               {KEY_1, true, "1"},
      {KEY_KPPLUS, true, "keypad +"},    {KEY_TAB, true, "Tab"},           {KEY_BACKSPACE, true, "Backspace"},
      {KEY_LEFTSHIFT, false, "Shift"}, {KEY_RIGHTCTRL, false, "Ctrl"},   {KEY_LEFTALT, false, "Alt"},
      {KEY_LEFTMETA, false, "Super"},  {KEY_CAPSLOCK, false, "Caps Lock"}, {KEY_LEFT, false, "Left"},
      {KEY_UP, false, "Up"},           {KEY_F1, false, "F1"},            {KEY_F12, false, "F12"},
      {KEY_PAGEDOWN, false, "Page Down"}, {KEY_HOME, false, "Home"},
      // Without Num Lock the keypad's 5 is KP_Begin, which produces none.
      {KEY_KP5, false, "keypad 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(closes(c.code), c.closes) << c.name;
}

TEST_F(KeymapFixture, ALetterWithShiftHeldStillEndsIt) {
  // This call goes to xkbcommon directly, not through closes(), so it has to add the 8 itself.
  xkb_state_update_key(state.get(), KEY_LEFTSHIFT + 8, XKB_KEY_DOWN);
  EXPECT_TRUE(closes(KEY_A));
  EXPECT_FALSE(closes(KEY_F5));
}

// A null state must give false even for a letter key, which would end the saver once a keymap is
// there.
TEST(WaylandKeys, WithoutAKeymapNoKeyEndsIt) { EXPECT_FALSE(wayland::keyProducesCharacter(nullptr, KEY_A + 8)); }
