/*
 * Sorts text and float columns in place with SortCOL and whole rows of several columns with
 * SortCOLsByKeys, and checks the resulting order. Each test builds its input with TextColumn,
 * FloatColumn or ListOf, sorts it, reads the cells back with TextsOf or ValuesOf and compares them
 * with literals or fixture rows. The tests free their own lists and columns, because the teardown
 * of ColumnTest reports a column that is still alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "column_support.h"
#include "numerics_support.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

using Floats = std::vector<float>;
using Strings = std::vector<std::string>;

// Rows of a column are numbered from 1, so text i of the vector goes to row i + 1.
COL* TextColumn(const Strings& texts) {
  COL* column = DsNewColumn(int32_t(texts.size()), 'S');
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(DsSetVectorString(column, int32_t(i + 1), texts[i].c_str()), 0);
  return column;
}

Strings TextsOf(const COL* column) {
  Strings texts;
  char cell[kDsTextCellSize];
  for (int32_t i = 1; i <= column->length; ++i) {
    EXPECT_EQ(DsGetVectorString(column, i, cell), 0);
    texts.emplace_back(cell);
  }
  return texts;
}

// Comparing bit patterns demands that a missing value comes back with exactly its own bits,
// whatever == says about it; it also tells 0 from -0.
std::vector<uint32_t> Bits(const Floats& values) {
  std::vector<uint32_t> bits;
  for (float v : values) bits.push_back(UtlFloatBits(v));
  return bits;
}

class ColumnSort : public ColumnTest {
 protected:
  const float M = UtlMissingValue();
};

TEST_F(ColumnSort, TextsIgnoreTheirCase) {
  COL* column = TextColumn({"banana", "Apple", "cherry", "apple2"});
  EXPECT_EQ(SortCOL(column, "a"), 0);
  EXPECT_EQ(TextsOf(column), (Strings{"Apple", "apple2", "banana", "cherry"}));
  EXPECT_EQ(SortCOL(column, "d"), 0);
  EXPECT_EQ(TextsOf(column), (Strings{"cherry", "banana", "apple2", "Apple"}));
  DsFreeColumn(&column);
}

TEST_F(ColumnSort, TextsInPythonsOrder) {
  Strings words;
  std::ifstream in(std::string(NUMERICS_TEST_DATA) + "/sort_texts.txt");
  for (std::string line; std::getline(in, line);) words.push_back(line);
  Strings expected;
  // Each fixture row holds the zero-based line number of the word that belongs at this place, so
  // expected is words rearranged.
  for (const auto& row : ReadFixture("sort_texts.csv")) expected.push_back(words[size_t(row[0])]);
  ASSERT_GT(words.size(), 40u);
  COL* column = TextColumn(words);
  EXPECT_EQ(SortCOL(column, "x"), 0);  // any letter but d is ascending
  EXPECT_EQ(TextsOf(column), expected);
  DsFreeColumn(&column);
}

TEST_F(ColumnSort, FloatsPutTheMissingValueFirstAscendingAndLastDescending) {
  COL* column = FloatColumn({3, M, -1, 7, M, 0});
  EXPECT_EQ(SortCOL(column, "a"), 0);
  EXPECT_EQ(Bits(ValuesOf(column)), Bits({M, M, -1, 0, 3, 7}));
  EXPECT_EQ(SortCOL(column, "d"), 0);
  EXPECT_EQ(Bits(ValuesOf(column)), Bits({7, 3, 0, -1, M, M}));
  DsFreeColumn(&column);
}

TEST_F(ColumnSort, RowsFollowTwoKeysInPythonsOrder) {
  Floats k1, k2, rows, expected;
  for (const auto& row : ReadFixture("sort_keys.csv")) {
    // The fixture writes a missing first key as NaN; the column needs the missing value of the
    // library instead.
    k1.push_back(std::isnan(row[0]) ? M : float(row[0]));
    k2.push_back(float(row[1]));
    rows.push_back(float(row[2]));
    expected.push_back(float(row[3]));
  }
  COL* a = FloatColumn(k1);
  COL* b = FloatColumn(k2);
  COL* r = FloatColumn(rows);
  COL* out = DsNewColumn(r->length, 'F');
  ColumnList* data = ListOf({r});
  ColumnList* into = ListOf({out});
  ColumnList* keys = ListOf({a, b});
  // The order string has one letter per key: a ascending, then b descending among rows with equal
  // a.
  EXPECT_EQ(SortCOLsByKeys(data, into, keys, "ad"), 0);
  EXPECT_EQ(ValuesOf(out), expected);
  EXPECT_EQ(ValuesOf(r), rows) << "the data columns stay";
  EXPECT_EQ(ValuesOf(b), k2) << "a key that is not sorted stays";
  for (ColumnList** list : {&data, &into, &keys}) DsFreeColumnList(list);
  for (COL** c : {&a, &b, &r, &out}) DsFreeColumn(c);
}

TEST_F(ColumnSort, AKeyThatIsADataColumnSortsWithIt) {
  COL* a = FloatColumn({2, 1, 2, 1});
  COL* b = FloatColumn({4, 3, 1, 2});
  ColumnList* data = ListOf({a, b});
  // One list serves as data, output and keys, so writing the output must not disturb the keys
  // still being compared. The rows (2,4), (1,3), (2,1), (1,2) become (1,2), (1,3), (2,1), (2,4).
  EXPECT_EQ(SortCOLsByKeys(data, data, data, "aa"), 0);
  EXPECT_EQ(ValuesOf(a), (Floats{1, 1, 2, 2}));
  EXPECT_EQ(ValuesOf(b), (Floats{2, 3, 1, 4}));
  DsFreeColumnList(&data);
  DsFreeColumn(&a);
  DsFreeColumn(&b);
}

TEST_F(ColumnSort, ListsThatCannotBeSorted) {
  COL* a = FloatColumn({1, 2, 3});
  COL* b = FloatColumn({1, 2});
  COL* empty = DsNewColumn(0, 'F');
  ColumnList* three = ListOf({a});
  ColumnList* two = ListOf({b});
  ColumnList* none = ListOf({empty});
  ColumnList* both = ListOf({a, b});
  struct Case {
    const char* what;
    ColumnList *data, *out, *keys;
    int code;
  };
  // A null list gives 75; lists whose lengths do not fit together, or that have no rows, give 157.
  const std::vector<Case> cases = {
      {"no data list", nullptr, three, three, 75}, {"no keys", three, three, nullptr, 75},
      {"empty", none, none, none, 157},            {"a key too short", three, three, two, 157},
      {"data of two lengths", both, both, both, 157}, {"output too short", three, two, three, 157},
  };
  for (const Case& c : cases) EXPECT_EQ(SortCOLsByKeys(c.data, c.out, c.keys, "a"), c.code) << c.what;
  // The refused calls must leave the data as it was.
  EXPECT_EQ(ValuesOf(a), (Floats{1, 2, 3}));
  for (ColumnList** list : {&three, &two, &none, &both}) DsFreeColumnList(list);
  for (COL** c : {&a, &b, &empty}) DsFreeColumn(c);
}

TEST_F(ColumnSort, ABlockThatCannotBeReadEndsTheSortWithItsMessages) {
  MessageCapture messages;
  COL* a = FloatColumn({5, 4, 3, 2, 1, 9, 8, 7, 6, 0});
  DsFailAfter(DsFault::kLockBlock, 1);
  // Ten floats need two blocks here. The return value stays 0 although a lock fails, so the
  // messages are the only sign of the failure.
  EXPECT_EQ(SortCOL(a, "a"), 0);
  // The teardown of ColumnTest resets the allocation faults but makes no call for this one, so the
  // test puts it back itself.
  DsFailAfter(DsFault::kLockBlock, -1);
  // The block copy and the block read each say so.
  EXPECT_EQ(messages.Count(), 2u);
  for (const UtlMessage& m : messages.Messages()) {
    EXPECT_EQ(m.number, 75);
    EXPECT_EQ(m.argument, "data corrupted");
  }
  DsFreeColumn(&a);
}

}  // namespace
