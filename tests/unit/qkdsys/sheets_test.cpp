/*
 * Checks the sheet, column and cell calls of the Ds functions by the codes they return and by what
 * reading back then shows. The DsTest fixture supplies two data sets, main_ and second_, and the
 * tests count on starting without sheets, as the expected numbers begin at 1 and at
 * kDsFirstSecondSheet. Sheets are made first, columns are added to them by number, and a write or
 * a store then gives a column its COL, whose useCount tells how many hold it. Later steps of a
 * test often build on the numbers and values left by earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsys_fixture.h"

namespace {

// ---------------------------------------------------------------- data sets and sheets

TEST_F(DsTest, SheetsAreNumberedPerDataSet) {
  EXPECT_EQ(NewSheet("A"), 1);
  EXPECT_EQ(NewSheet(), 2);
  // The two sets count apart: two sheets in main_ do not move the first number of second_.
  EXPECT_EQ(NewSheet(nullptr, second_), kDsFirstSecondSheet);
  EXPECT_EQ(NewSheet("_LTEMP", second_), kDsFirstSecondSheet + 1);
  EXPECT_EQ(NewSheet("_LTEMP", second_), kDsFirstSecondSheet + 2);  // one per call of a function

  char name[40];
  ASSERT_EQ(DsSheetNameByNumber(1, name), 0);
  EXPECT_STREQ(name, "A");
  ASSERT_EQ(DsSheetNameByNumber(2, name), 0);
  EXPECT_STREQ(name, "");

  EXPECT_EQ(DsRemoveDataSheet(1, 0), 0);
  EXPECT_EQ(DsRemoveDataSheet(1, 0), kDsNoSuchSheet);
  EXPECT_FALSE(DsSheetExists(1));
  EXPECT_TRUE(DsSheetExists(2));
  EXPECT_EQ(DsSheetNameByNumber(1, name), kDsNoSuchSheet);
  // A removed sheet's number is not handed out again at once.
  EXPECT_EQ(NewSheet(), 3);
}

TEST_F(DsTest, SheetsAreFoundByNameInTheirDataSet) {
  EXPECT_EQ(NewSheet("Alpha"), 1);
  EXPECT_EQ(NewSheet(), 2);
  EXPECT_EQ(NewSheet("Hidden", second_), kDsFirstSecondSheet);
  EXPECT_EQ(DsFindSheetByName(main_, "alpha"), 1);  // the name compare folds case
  EXPECT_EQ(DsFindSheetByName(main_, "Hidden"), kDsNoSuchSheet);
  EXPECT_EQ(DsFindSheetByName(second_, "Hidden"), kDsFirstSecondSheet);
  EXPECT_EQ(DsFindSheetByName(main_, ""), kDsNoSuchSheet);  // unnamed sheets have no name to find
  // An unknown set reads as a plain miss here, while DsForEachSheet answers the same handle with
  // kDsInternal.
  EXPECT_EQ(DsFindSheetByName(7, "Alpha"), kDsNoSuchSheet);
}

TEST_F(DsTest, OnlyKnownKindsAndHandlesAreDataSets) {
  uint16_t handle = 0;
  EXPECT_EQ(DsOpenDataSet(2, &handle), kDsInternal);
  EXPECT_EQ(DsCloseDataSet(main_), 0);
  EXPECT_EQ(DsCloseDataSet(0), kDsInternal);
  int16_t sheet = 0;
  EXPECT_EQ(DsNewDataSheet(0, "X", &sheet, -1), kDsInternal);
  EXPECT_EQ(DsForEachSheet(7, [](int32_t, void*) { return 0; }, nullptr), kDsInternal);
}

struct SheetNameCase {
  const char* name;
  // With 0 only the form of the name is checked: "DATA1" passes although "Data1" exists in the
  // main set.
  uint16_t dataSet;  // 0, or 1 / 2 for the main / second set
  int code;
};

// gtest prints a failing parameter through this overload. A null name is replaced because
// streaming a null char pointer is undefined.
void PrintTo(const SheetNameCase& c, std::ostream* os) {
  *os << '"' << (c.name ? c.name : "null") << "\" in set " << c.dataSet;
}

class SheetNames : public DsTest, public ::testing::WithParamInterface<SheetNameCase> {};

TEST_P(SheetNames, AreCheckedForFormAndUse) {
  // Both sheets exist before every case. A clash counts in the main set only: "data1" is refused
  // there, but "Hidden" passes in set 2 although a sheet there has that name.
  NewSheet("Data1");
  NewSheet("Hidden", second_);
  const SheetNameCase& c = GetParam();
  EXPECT_EQ(DsCheckSheetName(c.name, c.dataSet), c.code) << (c.name ? c.name : "null");
  int16_t sheet = -1;
  // Creation must give the same code as the check. Set 0 is skipped, since it is no handle to
  // create in.
  if (c.dataSet != 0) {
    EXPECT_EQ(DsNewDataSheet(c.dataSet, c.name, &sheet, -1), c.code);
  }
}

// The cases keep only char pointers, so these strings must live as long as the tests run; the
// c_str() of a temporary would dangle. 31 characters still pass, 32 are too long.
const std::string k31(31, 'n');
const std::string k32(32, 'n');
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetNames,
    ::testing::Values(SheetNameCase{"Data2", 1, 0}, SheetNameCase{"data1", 1, kDsSheetNameInUse},
                      SheetNameCase{"DATA1", 0, 0}, SheetNameCase{"Data1", 2, 0},
                      SheetNameCase{"Hidden", 2, 0}, SheetNameCase{"Hidden", 1, 0},
                      SheetNameCase{"", 0, kDsBadSheetName}, SheetNameCase{nullptr, 0, kDsBadSheetName},
                      SheetNameCase{k31.c_str(), 1, 0}, SheetNameCase{k32.c_str(), 1, kDsSheetNameTooLong}));

TEST_F(DsTest, CurrentSheetIsTheNewestThenTheLowest) {
  int16_t sheet = 0;
  EXPECT_EQ(DsGetCurrentDataSheet(main_, &sheet, 1), kDsNoCurrentSheet);
  NewSheet("A");
  NewSheet("B");
  int16_t c = NewSheet("C");
  ASSERT_EQ(DsGetCurrentDataSheet(main_, &sheet, 1), 0);
  EXPECT_EQ(sheet, c);
  // C is number 3. Once it is gone the current sheet becomes 1, not 2, the newest one left.
  ASSERT_EQ(DsRemoveDataSheet(c, 1), 0);
  ASSERT_EQ(DsGetCurrentDataSheet(main_, &sheet, 1), 0);
  EXPECT_EQ(sheet, 1);
  EXPECT_EQ(DsGetCurrentDataSheet(second_, &sheet, 1), kDsNoCurrentSheet);
}

TEST_F(DsTest, SheetWalkGoesInNumberOrderAndStopsWhenAsked) {
  NewSheet("A");
  NewSheet("B");
  NewSheet("C");
  NewSheet(nullptr, second_);
  ASSERT_EQ(DsRemoveDataSheet(2, 0), 0);
  NewSheet("D");  // number 4
  std::vector<int32_t> seen;
  // A lambda without captures converts to a plain function pointer, so the vector has to travel
  // through the void pointer. Returning 7 at sheet 3 ends the walk with that 7 before sheet 4 is
  // reached.
  auto collect = [](int32_t sheet, void* data) {
    static_cast<std::vector<int32_t>*>(data)->push_back(sheet);
    return sheet == 3 ? 7 : 0;
  };
  EXPECT_EQ(DsForEachSheet(main_, collect, &seen), 7);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 3}));
  seen.clear();
  EXPECT_EQ(DsForEachSheet(second_, collect, &seen), 0);
  EXPECT_EQ(seen, (std::vector<int32_t>{kDsFirstSecondSheet}));
}

// ---------------------------------------------------------------- names

TEST_F(DsTest, NameLookupFollowsTheInstalledCompare) {
  int16_t sheet = NewSheet("S");
  int c = DsAppendColumn(sheet, 'F');
  ASSERT_EQ(DsSetColumnName(sheet, c, "_PRED"), 0);
  EXPECT_EQ(DsFindColumnByName(sheet, "_pred"), c);
  int16_t other = 0;
  // One compare serves columns and sheets: the default fold makes "s" clash with "S", and under
  // strcmp below the same name passes.
  EXPECT_EQ(DsNewDataSheet(main_, "s", &other, -1), kDsSheetNameInUse);

  // Only EXPECTs follow until the compare is put back, so a failed check cannot leave strcmp
  // installed.
  DsNameCompareFn previous = DsSetNameCompare([](const char* a, const char* b) { return std::strcmp(a, b); });
  EXPECT_EQ(previous, &DsDefaultNameCompare);
  // A miss is 0, which no column has, as numbers begin at 1; a missing sheet gives an error code
  // instead.
  EXPECT_EQ(DsFindColumnByName(sheet, "_pred"), 0);
  EXPECT_EQ(DsFindColumnByName(sheet, "_PRED"), c);
  EXPECT_EQ(DsCheckSheetName("s", main_), 0);
  DsSetNameCompare(nullptr);
  EXPECT_EQ(DsFindColumnByName(sheet, "_pred"), c);
  EXPECT_EQ(DsFindColumnByName(sheet, ""), 0);
  EXPECT_EQ(DsFindColumnByName(99, "_pred"), kDsNoSuchSheet);
}

struct CompareCase {
  const char* first;
  const char* second;
  int sign;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << '"' << c.first << "\" vs \"" << c.second << '"'; }

class DefaultCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(DefaultCompare, FoldsOnlyAsciiLettersAndOrdersUnsigned) {
  const CompareCase& c = GetParam();
  int result = DsDefaultNameCompare(c.first, c.second);
  // Only the sign is promised, so the result is reduced to -1, 0 or 1: a result of 5 gives 1 - 0 =
  // 1.
  EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.first << " vs " << c.second;
}

// '[' and '{' differ only in bit 0x20, just as 'A' and 'a' do, so a fold that sets that bit
// without checking for a letter would make them equal. With signed bytes 0xC3 would be negative
// and sort before 'z'.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultCompare,
                         ::testing::Values(CompareCase{"_PRED", "_pred", 0}, CompareCase{"Abc", "aBC", 0},
                                           CompareCase{"abc", "abd", -1}, CompareCase{"ab", "abc", -1},
                                           CompareCase{"[", "{", -1},  // '[' is not a folded letter
                                           CompareCase{"\xC3\x89", "\xC3\xA9", -1},  // no folding beyond ASCII
                                           CompareCase{"z", "\xC3\xA9", -1},         // bytes are unsigned
                                           CompareCase{"", "", 0}));

// ---------------------------------------------------------------- columns of sheets

TEST_F(DsTest, ColumnSlotsKeepOrShiftNumbersAsEachOperationSays) {
  int16_t sheet = NewSheet("S");
  int16_t last = 0;
  EXPECT_EQ(DsGetLastColumn(sheet, &last), -1);
  EXPECT_EQ(DsGetColumnCount(sheet), 0);

  EXPECT_EQ(DsAppendColumn(sheet, 'F'), 1);
  // Slots 2 to 4 come into being without columns, so the count is 5 while only 1 and 5 exist.
  ASSERT_EQ(DsCreateColumn(sheet, 5, 'S'), 0);
  EXPECT_EQ(DsGetColumnCount(sheet), 5);
  EXPECT_FALSE(DsColumnExists(sheet, 3));
  EXPECT_EQ(DsAppendColumn(sheet, 'F'), 6);  // after the last existing column
  ASSERT_EQ(DsGetLastColumn(sheet, &last), 0);
  EXPECT_EQ(last, 6);
  ASSERT_EQ(DsSetColumnName(sheet, 6, "six"), 0);

  ASSERT_EQ(DsClearColumn(sheet, 5), 0);  // numbers stay
  EXPECT_FALSE(DsColumnExists(sheet, 5));
  EXPECT_EQ(DsFindColumnByName(sheet, "six"), 6);
  // Slot 2 is empty and can still be deleted; "six" moves from 6 to 5 and the count falls from 6
  // to 5.
  ASSERT_EQ(DsDeleteColumn(sheet, 2), 0);  // the columns after it move left
  EXPECT_EQ(DsFindColumnByName(sheet, "six"), 5);
  EXPECT_EQ(DsGetColumnCount(sheet), 5);
  ASSERT_EQ(DsRemoveColumn(sheet, 5), 0);  // the place stays, without a column
  EXPECT_FALSE(DsColumnExists(sheet, 5));
  EXPECT_EQ(DsGetColumnCount(sheet), 5);
  // The slot cleared at 5 moved to 4 and is still empty, so column 1 is the last one left.
  ASSERT_EQ(DsGetLastColumn(sheet, &last), 0);
  EXPECT_EQ(last, 1);

  ASSERT_EQ(DsSetColumnCount(sheet, 10), 0);
  EXPECT_EQ(DsGetColumnCount(sheet), 10);
  // Appending goes by the last existing column, 1, and not by the ten slots, so it gives 2.
  EXPECT_EQ(DsAppendColumn(sheet, 'S'), 2);
  ASSERT_EQ(DsSetColumnCount(sheet, 1), 0);  // column 2 goes with its slot
  EXPECT_FALSE(DsColumnExists(sheet, 2));
  EXPECT_TRUE(DsColumnExists(sheet, 1));

  EXPECT_EQ(DsCreateColumn(sheet, 0, 'F'), kDsBadColumnNumber);
  // 32768 is one above the largest int16_t, the type in which DsGetLastColumn hands out a number.
  EXPECT_EQ(DsCreateColumn(sheet, 32768, 'F'), kDsTooManyColumns);
  EXPECT_EQ(DsCreateColumn(sheet, 2, 'X'), kDsBadType);
  // The unknown type has a different code here than in DsCreateColumn.
  EXPECT_EQ(DsAppendColumn(sheet, 'X'), kDsBadArgument);
  EXPECT_EQ(DsDeleteColumn(sheet, 9), kDsNoSuchColumn);
  std::string tooLong(32, 'c');
  EXPECT_EQ(DsSetColumnName(sheet, 1, tooLong.c_str()), kDsColumnNameTooLong);
}

TEST_F(DsTest, CreatingAnExistingColumnKeepsItsValues) {
  int16_t sheet = NewSheet("S");
  ASSERT_EQ(DsSetCellFloat(sheet, DsAppendColumn(sheet, 'F'), 3, 1.5f), 0);
  COL* values = DsGetColumn(sheet, 1);
  // Creation over a column of the same type succeeds and leaves the very same COL. Another type is
  // refused while the column holds values.
  EXPECT_EQ(DsCreateColumn(sheet, 1, 'F'), 0);
  EXPECT_EQ(DsGetColumn(sheet, 1), values);
  EXPECT_EQ(DsCreateColumn(sheet, 1, 'S'), kDsTypeMismatch);
  char type = 0;
  ASSERT_EQ(DsGetColumnType(sheet, 1, &type), 0);
  EXPECT_EQ(type, 'F');

  ASSERT_EQ(DsAppendColumn(sheet, 'F'), 2);  // exists, holds no values yet
  EXPECT_EQ(DsGetColumn(sheet, 2), nullptr);
  // With no COL behind the column no values can be lost, so its type may change from 'F' to 'S'.
  EXPECT_EQ(DsCreateColumn(sheet, 2, 'S'), 0);
  ASSERT_EQ(DsGetColumnType(sheet, 2, &type), 0);
  EXPECT_EQ(type, 'S');
}

TEST_F(DsTest, StoreTakesItsUseBeforeDroppingTheOld) {
  int16_t sheet = NewSheet("S");
  int c = DsAppendColumn(sheet, 'F');
  COL* first = DsNewVector(4, 'F');
  ASSERT_EQ(DsStoreColumn(sheet, c, first), 0);
  // One use is the test's and one the sheet's.
  EXPECT_EQ(first->useCount, 2);
  DsReleaseObject(&first);  // the sheet alone holds it
  first = DsGetColumn(sheet, c);
  // With a single use, a store that dropped the old hold first would reach 0 and free the very
  // column being stored.
  EXPECT_EQ(first->useCount, 1);

  // The column already held there, stored again, must stay alive.
  ASSERT_EQ(DsStoreColumn(sheet, c, first), 0);
  EXPECT_EQ(DsGetColumn(sheet, c), first);
  EXPECT_EQ(first->useCount, 1);
  EXPECT_EQ(first->length, 4);

  // A refused store leaves the old column in place and the new one unheld.
  COL* text = DsNewVector(2, 'S');
  EXPECT_EQ(DsStoreColumn(sheet, c + 1, text), kDsNoSuchColumn);
  EXPECT_EQ(DsStoreColumn(99, c, text), kDsNoSuchSheet);
  EXPECT_EQ(DsStoreColumn(sheet, c, nullptr), kDsNoSuchColumn);
  EXPECT_EQ(text->useCount, 1);
  EXPECT_EQ(DsGetColumn(sheet, c), first);

  // Replacing: the type follows the values, the old column loses its use.
  first->useCount = 2;  // also held elsewhere
  // The extra use keeps first readable after the sheet lets go of it.
  ASSERT_EQ(DsStoreColumn(sheet, c, text), 0);
  EXPECT_EQ(first->useCount, 1);
  char type = 0;
  ASSERT_EQ(DsGetColumnType(sheet, c, &type), 0);
  EXPECT_EQ(type, 'S');
  // By now first has one use left and text has two, so releasing both frees first and leaves text
  // to the sheet.
  DsReleaseObject(&first);
  DsReleaseObject(&text);
}

TEST_F(DsTest, FaultHookFailsOneCallAfterTheGivenNumber) {
  int16_t sheet = NewSheet("S");
  int c = DsAppendColumn(sheet, 'F');
  COL* column = DsNewVector(3, 'F');
  // The number is how many calls pass before the one that fails: with 1 the first store works and
  // the second is refused.
  DsFailAfter(DsFault::kStoreColumn, 1);
  EXPECT_EQ(DsStoreColumn(sheet, c, column), 0);
  EXPECT_EQ(DsStoreColumn(sheet, c, column), kDsNoSuchColumn);
  EXPECT_EQ(DsGetColumn(sheet, c), column);  // the refused store changed nothing
  EXPECT_EQ(column->useCount, 2);
  EXPECT_EQ(DsStoreColumn(sheet, c, column), 0);  // one call failed, the next pass

  DsFailAfter(DsFault::kLockBlock, 0);
  // Both kinds of lock share one fault: the reading lock uses it up, and the lock after it
  // succeeds.
  EXPECT_EQ(DsLockBlockForReading(column, 0), nullptr);
  EXPECT_NE(DsLockBlock(column, 0), nullptr);
  DsFailAfter(DsFault::kLockBlock, 0);
  DsFailAfter(DsFault::kLockBlock, -1);  // disarmed before it fired
  EXPECT_NE(DsLockBlock(column, 0), nullptr);
  DsReleaseObject(&column);
}

// ---------------------------------------------------------------- cells

TEST_F(DsTest, CellWritesLengthenTheColumnWithMissingValues) {
  int16_t sheet = NewSheet("S");
  int f = DsAppendColumn(sheet, 'F');
  int s = DsAppendColumn(sheet, 'S');
  ASSERT_EQ(DsSetCellFloat(sheet, f, 3, 2.5f), 0);
  COL* floats = DsGetColumn(sheet, f);
  ASSERT_NE(floats, nullptr);
  EXPECT_EQ(floats->length, 3);
  // Rows count from 1 and BitsAt from 0, so row 3 is index 2. Bits are compared because a NaN
  // equals nothing, itself included.
  EXPECT_EQ(BitsAt(floats, 0), kUtlMissingBits);
  EXPECT_EQ(BitsAt(floats, 2), UtlFloatBits(2.5f));
  ASSERT_EQ(DsSetCellString(sheet, s, 2, "two"), 0);
  EXPECT_EQ(TextAt(DsGetColumn(sheet, s), 0), "");
  EXPECT_EQ(TextAt(DsGetColumn(sheet, s), 1), "two");

  EXPECT_EQ(DsSetCellFloat(sheet, s, 1, 1.0f), kDsTypeMismatch);
  EXPECT_EQ(DsSetCellString(sheet, f, 1, "x"), kDsTypeMismatch);
  EXPECT_EQ(DsSetCellFloat(sheet, f, 0, 1.0f), kDsBadRow);
  EXPECT_EQ(DsSetCellFloat(sheet, 7, 1, 1.0f), kDsNoSuchColumn);
  EXPECT_EQ(DsSetCellFloat(99, f, 1, 1.0f), kDsNoSuchSheet);
  // None of the refused writes may have lengthened the column.
  EXPECT_EQ(floats->length, 3);
}

TEST_F(DsTest, StoredNaNsBecomeMissingExceptAutoAndData) {
  int16_t sheet = NewSheet("S");
  int f = DsAppendColumn(sheet, 'F');
  // Auto and data have patterns of their own and keep their bits, as do infinity and negative
  // zero, while a plain NaN of either sign turns into the one missing pattern.
  const struct {
    float value;
    uint32_t stored;
  } cases[] = {{std::nanf(""), kUtlMissingBits},          {-std::nanf(""), kUtlMissingBits},
               {UtlMissingValue(), kUtlMissingBits},      {UtlAutoValue(), kUtlAutoBits},
               {UtlDataValue(), kUtlDataBits},            {INFINITY, UtlFloatBits(INFINITY)},
               {-0.0f, 0x80000000u}};
  int32_t row = 1;
  for (const auto& c : cases) ASSERT_EQ(DsSetCellFloat(sheet, f, row++, c.value), 0);
  // Reading counts from 0. The increment runs before the message is streamed, so a failure names
  // the cell by its number from 1.
  row = 0;
  for (const auto& c : cases) EXPECT_EQ(BitsAt(DsGetColumn(sheet, f), row++), c.stored) << row;
}

TEST_F(DsTest, TextCellsAreCutOnACharacterBoundary) {
  int16_t sheet = NewSheet("S");
  int s = DsAppendColumn(sheet, 'S');
  const std::string thirty(30, 'a');
  // A cell keeps at most 31 bytes. 30 letters and a 2-byte letter make 32, so that letter goes
  // whole; 29 and the same letter make 31 and fit, and only the "b" is lost. Continuation bytes
  // without a lead byte form no character, so nothing is gained by cutting before them.
  const struct {
    std::string text;
    std::string stored;
  } cases[] = {
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(40, 'a'), std::string(31, 'a')},
      {thirty + "\xC3\xA9", thirty},                        // a 2-byte letter across byte 31
      {std::string(29, 'a') + "\xC3\xA9" + "b", std::string(29, 'a') + "\xC3\xA9"},
      {std::string(28, 'a') + "\xE2\x82\xAC" + "x", std::string(28, 'a') + "\xE2\x82\xAC"},
      {std::string(29, 'a') + "\xE2\x82\xAC", std::string(29, 'a')},  // 3-byte sign across the end
      {std::string(27, 'a') + "\xF0\x9F\x98\x80" + "z", std::string(27, 'a') + "\xF0\x9F\x98\x80"},
      {std::string(31, 'a') + "\x80\x80\x80\x80", std::string(31, 'a')},
      {std::string(28, 'a') + "\x80\x80\x80\x80", std::string(28, 'a') + "\x80\x80\x80"},  // not UTF-8: cut at 31
      {"", ""},
  };
  int32_t row = 1;
  for (const auto& c : cases) ASSERT_EQ(DsSetCellString(sheet, s, row++, c.text.c_str()), 0);
  // The ten cases fill rows 1 to 10, so the null text goes to row 11, read back below at index 10.
  // It is stored as an empty text.
  ASSERT_EQ(DsSetCellString(sheet, s, row, nullptr), 0);
  row = 0;
  for (const auto& c : cases) EXPECT_EQ(TextAt(DsGetColumn(sheet, s), row++), c.stored) << c.text;
  EXPECT_EQ(TextAt(DsGetColumn(sheet, s), row), "");
}

TEST_F(DsTest, WritingASharedSheetColumnLeavesTheOtherHolder) {
  int16_t sheet = NewSheet("S");
  int f = DsAppendColumn(sheet, 'F');
  ASSERT_EQ(DsSetCellFloat(sheet, f, 1, 1.0f), 0);
  COL* variable = DsGetColumn(sheet, f);
  ++variable->useCount;  // a script variable holds it too

  // With two uses the write must go to a fresh copy, or the 2.0 would show up in variable too.
  ASSERT_EQ(DsSetCellFloat(sheet, f, 1, 2.0f), 0);
  COL* now = DsGetColumn(sheet, f);
  EXPECT_NE(now, variable);
  // The sheet's use moved from the old column to the copy, which leaves one on each.
  EXPECT_EQ(now->useCount, 1);
  EXPECT_EQ(variable->useCount, 1);
  EXPECT_EQ(BitsAt(variable, 0), UtlFloatBits(1.0f));
  EXPECT_EQ(BitsAt(now, 0), UtlFloatBits(2.0f));
  DsReleaseObject(&variable);
}

TEST_F(DsTest, ColumnOperationsOnAMissingSheetSayNoSuchSheet) {
  char buffer[kDsNameSize];
  int16_t column = 0;
  // The test makes no sheet, so 5 is unknown. These two calls return no code and answer with null
  // and 0 instead.
  EXPECT_EQ(DsGetColumn(5, 1), nullptr);
  EXPECT_EQ(DsColumnExists(5, 1), 0);
  for (int code : {DsGetColumnName(5, 1, buffer), DsSetColumnName(5, 1, "x"), DsGetColumnType(5, 1, buffer),
                   DsGetLastColumn(5, &column), DsGetColumnCount(5), DsSetColumnCount(5, 1), DsAppendColumn(5, 'F'),
                   DsCreateColumn(5, 1, 'F'), DsClearColumn(5, 1), DsDeleteColumn(5, 1), DsFindColumnByName(5, "x")})
    EXPECT_EQ(code, kDsNoSuchSheet);
}

}  // namespace
