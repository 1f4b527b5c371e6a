// Single elements of columns by number: the numbers a column takes, the
// type it must have, copies that keep their values, and the update
// callbacks. Blocks of 32 bytes hold eight floats or one text.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <string>

#include "dsys_fixture.h"

namespace {

class Elements : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    ASSERT_EQ(DsSetBlockBytes(32), 0);
  }
};

void Add(float* cell, float value) { *cell += value; }
void MakeNaN(float* cell, float) { *cell = std::bit_cast<float>(0x7FC00000u); }
void Append(char* cell, const char* text) { std::strcat(cell, text); }

TEST_F(Elements, AColumnTakesElementNumbersOneToItsLengthOnly) {
  COL* floats = DsNewVector(20, 'F');
  COL* texts = DsNewVector(3, 'S');
  for (int32_t n = 1; n <= 20; ++n) EXPECT_EQ(DsSetVectorFloat(floats, n, float(n) / 2), 0);
  float value = 0;
  char text[kDsTextCellSize] = "unset";
  for (int32_t n : {0, -1, 21, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(DsGetVectorFloat(floats, n, &value), kDsBadElement);
    EXPECT_EQ(DsSetVectorFloat(floats, n, 1), kDsBadElement);
    EXPECT_EQ(DsUpdateVectorFloat(floats, n, 1, &value, Add), kDsBadElement);
    EXPECT_EQ(DsGetVectorString(texts, n > 3 ? n - 17 : n, text), kDsBadElement);
    EXPECT_EQ(DsSetVectorString(texts, n > 3 ? n - 17 : n, "x"), kDsBadElement);
  }
  EXPECT_EQ(floats->length, 20);
  EXPECT_STREQ(text, "unset");
  // Every block is reached by its number.
  for (int32_t n = 1; n <= 20; ++n) {
    ASSERT_EQ(DsGetVectorFloat(floats, n, &value), 0);
    EXPECT_EQ(value, float(n) / 2);
  }
  EXPECT_EQ(DsGetVectorFloat(texts, 1, &value), kDsTypeMismatch);
  EXPECT_EQ(DsSetVectorString(floats, 1, "x"), kDsTypeMismatch);
  EXPECT_EQ(DsGetVectorFloat(nullptr, 1, &value), kDsInternal);
  EXPECT_EQ(DsUpdateVectorFloat(floats, 1, 1, nullptr, nullptr), kDsInternal);
  DsFreeColumn(&floats);
  DsFreeColumn(&texts);
}

TEST_F(Elements, AWriteToACopyLeavesTheOriginalAndStoresForeignNaNsAsMissing) {
  COL* original = DsNewVector(10, 'F');
  COL* copy = DsCopyColumn(original);
  EXPECT_EQ(DsSetVectorFloat(copy, 9, 4.0f), 0);
  float result = 0;
  EXPECT_EQ(DsUpdateVectorFloat(copy, 9, 1.5f, &result, Add), 0);
  EXPECT_EQ(result, 5.5f);
  EXPECT_EQ(BitsAt(copy, 8), std::bit_cast<uint32_t>(5.5f));
  EXPECT_EQ(BitsAt(original, 8), 0xFFFFFFFFu);
  // A NaN that is no pattern of ours is kept as missing; Auto stays Auto.
  EXPECT_EQ(DsSetVectorFloat(copy, 1, std::bit_cast<float>(0x7FC00000u)), 0);
  EXPECT_EQ(BitsAt(copy, 0), 0xFFFFFFFFu);
  EXPECT_EQ(DsSetVectorFloat(copy, 2, std::bit_cast<float>(0xFFFFFFFDu)), 0);
  EXPECT_EQ(BitsAt(copy, 1), 0xFFFFFFFDu);
  EXPECT_EQ(DsUpdateVectorFloat(copy, 3, 0, &result, MakeNaN), 0);
  EXPECT_EQ(std::bit_cast<uint32_t>(result), 0xFFFFFFFFu);
  // A private block that cannot be made: nothing changes.
  COL* third = DsCopyColumn(copy);
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsSetVectorFloat(third, 9, 0), kDsOutOfMemory);
  UtlFailNextAllocations(0);
  EXPECT_EQ(BitsAt(third, 8), std::bit_cast<uint32_t>(5.5f));
  for (COL* column : {original, copy, third}) DsFreeColumn(&column);
}

TEST_F(Elements, TextElementsAreCutAsStoredTextsAndUpdatedThroughACopy) {
  COL* texts = DsNewVector(2, 'S');
  COL* copy = DsCopyColumn(texts);
  EXPECT_EQ(DsSetVectorString(texts, 2, "abcdefghijklmnopqrstuvwxyz0123\xC3\xA9"), 0);
  char text[kDsTextCellSize];
  EXPECT_EQ(DsGetVectorString(texts, 2, text), 0);
  EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(DsSetVectorString(texts, 1, nullptr), 0);
  EXPECT_EQ(TextAt(texts, 0), "");
  // The update may fill its copy to 32 bytes; the cell keeps 31, cut on a
  // character boundary.
  EXPECT_EQ(DsUpdateVectorString(texts, 2, "\xC3\xA9", text, Append), 0);
  EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(DsUpdateVectorString(texts, 1, nullptr, nullptr, Append), 0);
  EXPECT_EQ(DsUpdateVectorString(texts, 1, "ab", text, Append), 0);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(TextAt(copy, 0), "");
  EXPECT_EQ(TextAt(copy, 1), "");
  DsFreeColumn(&texts);
  DsFreeColumn(&copy);
}

}  // namespace
