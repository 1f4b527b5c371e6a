/*
 * Checks project settings kept as text under a number, read back as text or as a whole number, and
 * set from a "number=value" option. Settings last beyond a single test, so each test removes those
 * it made.
 */
#include <gtest/gtest.h>

#include "qkproj.h"

namespace {

TEST(ProjectSettings, AbsentUntilSetAndRemovedByAnEmptyValue) {
  EXPECT_EQ(ProjGetSetting(4160), nullptr);
  int32_t value = 99;
  EXPECT_EQ(ProjGetSettingNumber(4160, &value), 0);
  // An absent setting leaves the caller's value alone.
  EXPECT_EQ(value, 99);
  ProjSetSetting(4160, "1");
  EXPECT_STREQ(ProjGetSetting(4160), "1");
  ProjSetSetting(4160, "");
  EXPECT_EQ(ProjGetSetting(4160), nullptr);
}

TEST(ProjectSettings, NumbersAreWholeAndFit32Bits) {
  struct Case {
    const char* text;
    int present;
    int32_t value;
  };
  // 2147483648 is one more than an int32_t can hold, so it is refused, not wrapped. A leading
  // blank is refused too.
  const Case cases[] = {{"1", 1, 1},           {"-5", 1, -5},  {"2147483647", 1, 2147483647},
                        {"2147483648", 0, 0},  {"1.5", 0, 0},  {"one", 0, 0},
                        {" 1", 0, 0}};
  for (const Case& c : cases) {
    ProjSetSetting(7, c.text);
    int32_t value = 0;
    EXPECT_EQ(ProjGetSettingNumber(7, &value), c.present) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  ProjSetSetting(7, nullptr);
}

TEST(ProjectSettings, TheOptionTextIsNumberEqualsValue) {
  struct Case {
    const char* text;
    int accepted;
  };
  // The number must be above zero and must not overflow, while the value may contain blanks.
  const Case cases[] = {{"4160=1", 1}, {"12=a b", 1}, {"=1", 0},  {"x=1", 0},
                        {"0=1", 0},    {"-1=2", 0},   {"5", 0},   {"99999999999=1", 0}};
  for (const Case& c : cases) EXPECT_EQ(ProjSetSettingFromText(c.text), c.accepted) << c.text;
  EXPECT_STREQ(ProjGetSetting(12), "a b");
  EXPECT_EQ(ProjSetSettingFromText("12="), 1);  // an empty value removes it
  EXPECT_EQ(ProjGetSetting(12), nullptr);
  ProjSetSetting(4160, nullptr);
}

}  // namespace
