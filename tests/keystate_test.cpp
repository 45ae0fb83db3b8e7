// Key state: GetAsyncKeyState's meaning over Qt key events, and which Qt
// key event is which virtual key.
#include <gtest/gtest.h>

#include "app/ControlRoles.h"
#include "app/KeyState.h"

namespace {

using namespace Form1;

// Key state outlives a single test, so it is cleared before each one; a press left unqueried by
// one test would otherwise show up in the next.
class KeyStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetAllKeys(); }
};

// The first query returns both bits and uses up the pressed bit, so the second returns KeyDownNow
// alone. The release then leaves nothing to report.
TEST_F(KeyStateTest, HeldKeyIsDownAtEveryQuery) {
  KeyPressed(VK_UP);
  EXPECT_EQ(AsyncKeyState(VK_UP), KeyDownNow | KeyPressedSinceQuery);
  EXPECT_EQ(AsyncKeyState(VK_UP), KeyDownNow);
  KeyReleased(VK_UP);
  EXPECT_EQ(AsyncKeyState(VK_UP), 0);
}

// A press and release that both fall between two queries must not be lost: the pressed bit
// outlives the release and is reported once.
TEST_F(KeyStateTest, TapBetweenQueriesReportsOnce) {
  KeyPressed(VK_NEXT);
  KeyReleased(VK_NEXT);
  EXPECT_EQ(AsyncKeyState(VK_NEXT), KeyPressedSinceQuery);
  EXPECT_EQ(AsyncKeyState(VK_NEXT), 0);
}

TEST_F(KeyStateTest, QueryClearsOnlyItsOwnKey) {
  KeyPressed(VK_UP);
  KeyReleased(VK_UP);
  KeyPressed(VK_DOWN);
  KeyReleased(VK_DOWN);
  EXPECT_NE(AsyncKeyState(VK_UP), 0);
  EXPECT_NE(AsyncKeyState(VK_DOWN), 0);
}

// Releasing everything clears only the down bits. VK_LEFT, not yet queried, still reports its
// press once, while VK_RSHIFT had its press used up by the query before the release and reports 0.
TEST_F(KeyStateTest, ReleaseAllKeepsUnqueriedPresses) {
  KeyPressed(VK_LEFT);
  KeyPressed(VK_RSHIFT);
  (void)AsyncKeyState(VK_RSHIFT);
  ReleaseAllKeys();
  EXPECT_EQ(AsyncKeyState(VK_LEFT), KeyPressedSinceQuery);
  EXPECT_EQ(AsyncKeyState(VK_LEFT), 0);
  EXPECT_EQ(AsyncKeyState(VK_RSHIFT), 0);
}

// Codes outside the tracked range, negative ones included, must be dropped on press and read as 0.
TEST_F(KeyStateTest, UntrackedCodesAreIgnored) {
  KeyPressed(0);
  KeyPressed(-5);
  KeyPressed(4096);
  EXPECT_EQ(AsyncKeyState(0), 0);
  EXPECT_EQ(AsyncKeyState(4096), 0);
}

TEST(VirtualKeyFor, MapsTheSteeringKeys) {
  constexpr auto Keypad = Qt::KeypadModifier;
  struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 keysym, keycode;
    int vk;
  };
  // An expected vk of 0 means the key has no virtual key here. Qt::Key_Up gives VK_UP when plain
  // but VK_NUMPAD8 with the keypad modifier, whereas Qt::Key_PageUp gives VK_PRIOR either way.
  const Row rows[] = {
      {Qt::Key_Up, {}, 0xff52, 111, VK_UP},
      {Qt::Key_Down, {}, 0, 0, VK_DOWN},
      {Qt::Key_Left, {}, 0, 0, VK_LEFT},
      {Qt::Key_Right, Qt::ShiftModifier, 0, 0, VK_RIGHT},
      {Qt::Key_PageUp, {}, 0, 0, VK_PRIOR},
      {Qt::Key_PageDown, {}, 0, 0, VK_NEXT},
      {Qt::Key_PageUp, Keypad, 0xff9a, 81, VK_PRIOR},
      // Keypad with NumLock on: digits.
      {Qt::Key_8, Keypad, 0xffb8, 80, VK_NUMPAD8},
      {Qt::Key_2, Keypad, 0xffb2, 88, VK_NUMPAD2},
      {Qt::Key_4, Keypad, 0xffb4, 83, VK_NUMPAD4},
      {Qt::Key_6, Keypad, 0xffb6, 85, VK_NUMPAD6},
      // Keypad with NumLock off: arrows, still the keypad keys.
      {Qt::Key_Up, Keypad, 0xff97, 80, VK_NUMPAD8},
      {Qt::Key_Down, Keypad, 0xff99, 88, VK_NUMPAD2},
      {Qt::Key_Left, Keypad, 0xff96, 83, VK_NUMPAD4},
      {Qt::Key_Right, Keypad, 0xff98, 85, VK_NUMPAD6},
      // The digit row is not the keypad.
      {Qt::Key_8, {}, 0x38, 17, 0},
      // Shift sides by keysym, else by keycode; unknown side is never the fast one.
      {Qt::Key_Shift, Qt::ShiftModifier, 0xffe2, 62, VK_RSHIFT},
      {Qt::Key_Shift, Qt::ShiftModifier, 0xffe1, 50, VK_LSHIFT},
      {Qt::Key_Shift, Qt::ShiftModifier, 0, 62, VK_RSHIFT},
      {Qt::Key_Shift, Qt::ShiftModifier, 0, 50, VK_LSHIFT},
      {Qt::Key_Shift, Qt::ShiftModifier, 0, 0, VK_LSHIFT},
      {Qt::Key_A, {}, 0x61, 38, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(VirtualKeyFor(row.key, row.modifiers, row.keysym, row.keycode), row.vk)
        << "Qt key 0x" << std::hex << row.key << " keysym 0x" << row.keysym;
  }
}

}  // namespace
