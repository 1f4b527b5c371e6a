#include <gtest/gtest.h>

#include "win/win.h"

namespace {

int16_t CapsOnly(int key) { return key == VK_CAPITAL ? 1 : 0; }

TEST(KeyState, TheHookAnswersForEveryLockKey) {
  WinKeyStateHook previous = WinSetKeyStateHook(CapsOnly);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);
  EXPECT_EQ(GetKeyState(VK_SCROLL) & 1, 0);
  EXPECT_EQ(WinSetKeyStateHook(previous), CapsOnly);
}

// The tests run without an X server: every lock reads off, as does a key
// that is no lock.
TEST(KeyState, WithoutTheWindowSystemEveryLockIsOff) {
  for (int key : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, 0x41}) EXPECT_EQ(GetKeyState(key), 0) << key;
}

}  // namespace
