/*
 * Checks how texts are turned into floats, typed reference values and column vectors. SetUp fills
 * the running context with globals and a two-column sheet, which the cases then reach by plain
 * name, by a leading '*' or as sheet, column and row. Flags decide which words and references a
 * text may use. Value and error code are checked apart, because a text can fail to give a number
 * and still leave the error at 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler.h"
#include "engine/value_text.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

class ValueText : public RunningContext {
 protected:
  void SetUp() override {
    // The base SetUp runs first, since the lines below write to the context and sheet that the
    // base class supplies.
    RunningContext::SetUp();
    // "*link" takes two steps to a number: link holds "*half", and half holds "2.5". The global
    // loop holds its own name, so following it would never end without a depth limit.
    ASSERT_EQ(SetGlobalSTRING("half", "2.5"), 1);
    ASSERT_EQ(SetGlobalSTRING("link", "*half"), 1);
    ASSERT_EQ(SetGlobalLONG("n", 3), 1);
    ASSERT_EQ(SetGlobalFLOAT("x", 0.25f), 1);
    ASSERT_EQ(SetGlobalSTRING("loop", "loop"), 1);
    // Column a of S: 10, 20, 30; column t: "one", "two".
    ASSERT_EQ(DsAppendColumn(sheet_, 'F'), 1);
    ASSERT_EQ(DsSetColumnName(sheet_, 1, "a"), 0);
    for (int row = 1; row <= 3; ++row) ASSERT_EQ(DsSetCellFloat(sheet_, 1, row, 10.0f * row), 0);
    ASSERT_EQ(DsAppendColumn(sheet_, 'S'), 2);
    ASSERT_EQ(DsSetColumnName(sheet_, 2, "t"), 0);
    ASSERT_EQ(DsSetCellString(sheet_, 2, 1, "one"), 0);
    ASSERT_EQ(DsSetCellString(sheet_, 2, 2, "two"), 0);
  }
};

struct FloatCase {
  const char* text;
  int32_t flags;
  uint32_t bits;
};

TEST_F(ValueText, StringToFLOATReadsNumbersWordsAndReferences) {
  const uint32_t missing = kUtlMissingBits;
  const FloatCase cases[] = {
      {" *auto", kValueAuto, kUtlAutoBits},
      {"Auto", kValueData, missing},  // only the words the flags allow
      {"data", kValueData, kUtlDataBits},
      {"1.5", 0, UtlFloatBits(1.5f)},
      {" @-2e1 ", 0, UtlFloatBits(-20.0f)},
      {"half", 0, missing},  // references off
      {"half", kValueReferences, UtlFloatBits(2.5f)},
      {"*link", kValueReferences, UtlFloatBits(2.5f)},  // a string is converted in turn
      {"n", kValueReferences, UtlFloatBits(3.0f)},
      {"x", kValueReferences, UtlFloatBits(0.25f)},
      {"S\\a[2]", kValueReferences, UtlFloatBits(20.0f)},
      {"a[3]", kValueReferences, missing},  // a plain name is no column reference
      {"S\\a[4]", kValueReferences, missing},  // past the column's end
      {"nobody", kValueReferences, missing},
      {"loop", kValueReferences, missing},  // a text naming itself stops at the depth
  };
  for (const FloatCase& c : cases) {
    int error = 0;
    // Bits are compared instead of floats because missing, auto and data are defined as bit
    // patterns, and a value that is not finite need not equal itself.
    EXPECT_EQ(UtlFloatBits(StringToFLOAT(c.text, c.flags, &error)), c.bits) << c.text;
    EXPECT_EQ(error, 0) << c.text;
  }
  int error = 0;
  // Row 0 is an error, whereas row 4, equally outside the three rows, gives missing with the error
  // left at 0.
  EXPECT_TRUE(UtlIsMissing(StringToFLOAT("S\\a[0]", kValueReferences, &error)));
  EXPECT_EQ(error, 100);
}

TEST_F(ValueText, ReferencesGiveLongsFloatsAndTexts) {
  struct Case {
    const char* text;
    int kind;
    std::string shown;  // FormatReferenceValue
  };
  // Kinds are 1 for a long, 2 for a float and 3 for a text. The last case names its column by
  // number and takes the row from the global n, which is 3, so the cell holds 10 * 3 = 30.
  for (const Case& c : {Case{"*n", 1, "3"}, Case{"x", 2, "0.25"}, Case{" *half", 3, "2.5"},
                        Case{"S\\t[2]", 3, "two"}, Case{"S\\1[n]", 2, "30"}}) {
    ReferenceValue value;
    int error = 0;
    ASSERT_EQ(GetReferenceValue(c.text, &value, &error), 1) << c.text;
    EXPECT_EQ(value.kind, c.kind);
    // The text handed back belongs to the caller, so it is freed here, before FormatReferenceValue
    // reads the same reference on its own.
    UtlFree(value.text);
    std::string shown;
    EXPECT_EQ(FormatReferenceValue(&shown, 40, c.text, &error), 1);
    EXPECT_EQ(shown, c.shown);
  }
  ReferenceValue value;
  int error = 0;
  EXPECT_EQ(GetReferenceValue(std::string(61, 'n').c_str(), &value, &error), 0);  // texts of 60 at most
  // A float that is no finite number has no text.
  ASSERT_EQ(SetGlobalFLOAT("gone", UtlMissingValue()), 1);
  std::string shown;
  // The result of 0 is the only sign of this failure, so a caller that tests just the error would
  // miss it.
  EXPECT_EQ(FormatReferenceValue(&shown, 40, "*gone", &error), 0);
  EXPECT_EQ(error, 0);
}

TEST_F(ValueText, ParseNumberListMakesAColumnVector) {
  struct Case {
    const char* text;
    std::vector<float> values;
    int rows;  // -1 for null
    int error;
  };
  std::string thirty;
  std::vector<float> oneToThirty;
  for (int i = 1; i <= 30; ++i) {
    // Odd numbers are followed by a space and even ones by a comma and a space, which gives "1 2,
    // 3 4, " and so on. The text ends in a comma after 30, and that must not add a 31st value.
    thirty += std::to_string(i) + (i % 2 ? " " : ", ");
    oneToThirty.push_back(float(i));
  }
  // An empty list is no failure: it gives a matrix of 0 rows and 0 columns. A word that can't be
  // read gives null and error 92, and "auto" is such a word here because the flags passed are 0.
  const Case cases[] = {{"1, 2 ,3", {1, 2, 3}, 3, 0},
                        {"", {}, 0, 0},
                        {"1 x", {}, -1, 92},
                        {"1 auto", {}, -1, 92},
                        {thirty.c_str(), oneToThirty, 30, 0}};
  for (const Case& c : cases) {
    int error = 0;
    FLOATMAT* matrix = ParseNumberList(c.text, 0, &error);
    EXPECT_EQ(error, c.error) << c.text;
    if (c.rows < 0) {
      EXPECT_EQ(matrix, nullptr);
      continue;
    }
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->rows, c.rows);
    EXPECT_EQ(matrix->cols, c.rows ? 1 : 0);
    EXPECT_EQ(std::vector<float>(matrix->Values(), matrix->Values() + matrix->rows), c.values);
    FreeFLOATMAT(&matrix);
  }
  int error = 0;
  FLOATMAT* matrix = ParseNumberList("1 auto data", kValueAuto | kValueData, &error);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(UtlFloatBits(matrix->Values()[1]), kUtlAutoBits);
  EXPECT_EQ(UtlFloatBits(matrix->Values()[2]), kUtlDataBits);
  FreeFLOATMAT(&matrix);
}

}  // namespace
