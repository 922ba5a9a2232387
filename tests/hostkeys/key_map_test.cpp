// The SDL host's key table: every key the form or a user relies on reaches the
// form as the Windows virtual-key code. Keys are named as SDL names them, so
// the values under test are the ones SDL really delivers.
#include "platform/ui/sdl/key_map.h"

#include <gtest/gtest.h>

#include <string>

namespace fw::ui {
namespace {

struct KeyCase {
  const char* sdlName;
  bool numLock;
  int vk;
};

constexpr KeyCase kKeys[] = {
    // Letters and digits: their upper-case character codes.
    KeyCase{"a", false, 'A'}, KeyCase{"Z", false, 'Z'}, KeyCase{"m", true, 'M'},
    KeyCase{"0", false, '0'}, KeyCase{"9", false, '9'},
    // Keys the form acts on: scrolling, paging, leaving a drag.
    KeyCase{"Up", false, 38}, KeyCase{"Down", false, 40}, KeyCase{"Left", false, 37},
    KeyCase{"Right", false, 39}, KeyCase{"PageUp", false, 33}, KeyCase{"PageDown", false, 34},
    KeyCase{"Home", false, 36}, KeyCase{"End", false, 35}, KeyCase{"Insert", false, 45},
    KeyCase{"Delete", false, 46}, KeyCase{"Escape", false, 27},
    // Control keys.
    KeyCase{"Return", false, 13}, KeyCase{"Keypad Enter", true, 13}, KeyCase{"Space", false, 32},
    KeyCase{"Tab", false, 9}, KeyCase{"Backspace", false, 8}, KeyCase{"Pause", false, 19},
    KeyCase{"CapsLock", false, 20},
    // Modifiers and system keys reach the window too, left and right alike.
    KeyCase{"Left Shift", false, 16}, KeyCase{"Right Shift", false, 16},
    KeyCase{"Left Ctrl", false, 17}, KeyCase{"Right Ctrl", false, 17},
    KeyCase{"Left Alt", false, 18}, KeyCase{"Right Alt", false, 18}, KeyCase{"Left GUI", false, 91},
    KeyCase{"Application", false, 93},
    // Function keys, including the system key F10 and the far end of the row.
    KeyCase{"F1", false, 112}, KeyCase{"F4", false, 115}, KeyCase{"F10", false, 121},
    KeyCase{"F12", false, 123}, KeyCase{"F13", false, 124}, KeyCase{"F24", false, 135},
    // The keypad: digits with Num Lock, the navigation block without it.
    KeyCase{"Keypad 0", true, 96}, KeyCase{"Keypad 5", true, 101}, KeyCase{"Keypad 9", true, 105},
    KeyCase{"Keypad .", true, 110}, KeyCase{"Keypad 8", false, 38}, KeyCase{"Keypad 2", false, 40},
    KeyCase{"Keypad 9", false, 33}, KeyCase{"Keypad 3", false, 34}, KeyCase{"Keypad 7", false, 36},
    KeyCase{"Keypad 1", false, 35}, KeyCase{"Keypad 0", false, 45}, KeyCase{"Keypad .", false, 46},
    KeyCase{"Keypad 5", false, 12}, KeyCase{"Keypad +", false, 107}, KeyCase{"Keypad -", true, 109},
    KeyCase{"Keypad *", false, 106}, KeyCase{"Keypad /", true, 111}, KeyCase{"Numlock", true, 144},
    // Punctuation at its US-layout codes.
    KeyCase{";", false, 186}, KeyCase{"=", false, 187}, KeyCase{",", false, 188},
    KeyCase{"-", false, 189}, KeyCase{".", false, 190}, KeyCase{"/", false, 191},
    KeyCase{"`", false, 192}, KeyCase{"[", false, 219}, KeyCase{"\\", false, 220},
    KeyCase{"]", false, 221}, KeyCase{"'", false, 222}};

TEST(KeyTable, MapsEveryKeyToItsVirtualKey) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(std::string("key \"") + c.sdlName + "\"" + (c.numLock ? " with Num Lock" : ""));
    const SdlKey key = SdlKeyNamed(c.sdlName);
    ASSERT_NE(key.scancode, 0) << "SDL does not know this key name";
    EXPECT_EQ(VirtualKeyFor(key.keycode, key.scancode, c.numLock), c.vk);
  }
}

TEST(KeyTableLayout, LettersFollowTheLayoutAndOtherKeysTheirPosition) {
  // On a French layout the key where US has Q types "a": Windows reports 'A'.
  const SdlKey q = SdlKeyNamed("Q");
  const SdlKey a = SdlKeyNamed("A");
  EXPECT_EQ(VirtualKeyFor(a.keycode, q.scancode, false), 'A');
  // The digit row of that layout types "&" on the 1 key: still '1'.
  const SdlKey one = SdlKeyNamed("1");
  EXPECT_EQ(VirtualKeyFor('&', one.scancode, false), '1');
  // A German "ö" on the semicolon key keeps the code of that key.
  const SdlKey semicolon = SdlKeyNamed(";");
  EXPECT_EQ(VirtualKeyFor(0xF6, semicolon.scancode, false), 186);
}

TEST(KeyTableLayout, KeysWithoutCodeGiveZero) {
  EXPECT_EQ(VirtualKeyFor(0, 0, false), 0);
  const SdlKey mute = SdlKeyNamed("Mute");
  ASSERT_NE(mute.scancode, 0);
  EXPECT_EQ(VirtualKeyFor(mute.keycode, mute.scancode, false), 0);
}

}  // namespace
}  // namespace fw::ui
