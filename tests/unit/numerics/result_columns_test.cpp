/*
 * Checks how result columns get their names and how they reach a sheet. A name is built in place
 * from a base and a suffix; the writers then use it to create a column or to refill the one that
 * already has it. Floats, a ready-made column and a list of labels each have their own writer, and
 * they differ in how they treat blanks and carets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "statistics/result_columns.h"
#include "statistics_support.h"

namespace {

struct NameCase {
  std::string base;
  const char* suffix;
  std::string name;  // what base becomes
  int16_t result;
};

TEST(ResultNames, AreTheBaseAndTheSuffixWithin31Characters) {
  // These strings must outlive the cases, since NameCase keeps only a pointer to the suffix.
  const std::string b28(28, 'b'), b31(31, 'c'), b32(32, 'd'), s40(40, 's');
  // The suffix is kept and the base gives way: 28 characters plus the 7 of _STDERR exceed 31, so
  // 24 of the base remain. A leading digit gets an underscore, which counts towards the limit too.
  // A suffix longer than 31 pushes the base out altogether and is itself cut. A base of 32
  // characters is refused with 75 and left as it was.
  const std::vector<NameCase> cases = {
      {"Height", "_COEFS", "Height_COEFS", 0},
      {"2ndRun", "_COEFS", "_2ndRun_COEFS", 0},
      {b28, "_STDERR", std::string(24, 'b') + "_STDERR", 0},
      {b31, "", b31, 0},
      {"9" + std::string(30, 'n'), "_X", "_9" + std::string(27, 'n') + "_X", 0},
      {b32, "_COEFS", b32, 75},
      {"y", s40.c_str(), std::string(31, 's'), 0},
  };
  MessageCapture messages;
  for (const NameCase& c : cases) {
    messages.Clear();
    // Exactly the 33 bytes callers give, so that a write past them shows.
    auto buffer = std::make_unique<char[]>(kResultNameSize + (c.base.size() >= 32 ? c.base.size() - 31 : 0));
    std::strcpy(buffer.get(), c.base.c_str());
    EXPECT_EQ(MakeResultColName(c.suffix, buffer.get()), c.result) << c.base;
    EXPECT_EQ(std::string(buffer.get()), c.name) << c.base;
    // A refused name must be reported exactly once, and a shortened one not at all.
    EXPECT_EQ(messages.Count(), c.result ? 1u : 0u) << c.base;
  }
}

using ResultColumns = StatisticsScripts;

TEST_F(ResultColumns, BlanksAndCaretsGoFromWrittenNamesButStayInStoredOnes) {
  const float values[2] = {1.0f, 2.0f};
  char base[kResultNameSize] = "x^2 data";
  int16_t column = 0;
  int16_t code = 0;
  EXPECT_GT(WriteFloatsAsResultColumn(sheet_, &column, 'F', base, "_SUMMARY", values, 2, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ColumnNumber("x_2_data_SUMMARY"), column);

  COL* held = DsNewColumn(3, 'F');
  // The base is filled in again because the writer takes a modifiable buffer and may have left
  // another name in it.
  std::strcpy(base, "x^2 data");
  column = 0;
  const int32_t stored = StoreResultColumn(sheet_, &column, base, "_SUMMARY", &held, &code);
  EXPECT_GT(stored, 0);
  EXPECT_EQ(code, 0);
  // The sheet has taken the column over, so the caller's pointer is cleared and there is nothing
  // left to free.
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(ColumnNumber("x^2 data_SUMMARY"), stored);
  EXPECT_EQ(DsGetColumnLength(sheet_, stored), 3);
}

TEST_F(ResultColumns, ANameAlreadyThereIsWrittenInPlace) {
  Floats("y_COEFS", {7, 7, 7});
  const int before = ColumnNumber("y_COEFS");
  const float values[2] = {1.0f, 2.0f};
  char base[kResultNameSize] = "y";
  int16_t column = 0;
  int16_t code = 0;
  EXPECT_EQ(WriteFloatsAsResultColumn(sheet_, &column, 'F', base, "_COEFS", values, 2, &code), before);
  // The old column had three values; its length must follow the new data, with no 7 left at the
  // end.
  EXPECT_EQ(Values("y_COEFS"), (std::vector<double>{1, 2}));
}

TEST_F(ResultColumns, LabelColumnsAreShownRightJustifiedAsCharacters) {
  const char* const labels[] = {"Min", "Max"};
  int16_t column = 0;
  // There is no base here: the suffix alone becomes the column name. The last argument is the
  // display width.
  ASSERT_EQ(WriteLabelColumn(labels, 2, &column, "_STATS", sheet_, 12), 1);
  EXPECT_EQ(Texts("_STATS"), (std::vector<std::string>{"Min", "Max"}));
  DsDisplayFormat format{};
  ASSERT_EQ(DsGetColumnFormat(sheet_, column, &format), 0);
  EXPECT_EQ(format.width, 12);
  EXPECT_EQ(format.justification, 'R');
  EXPECT_EQ(format.format, 'C');
}

}  // namespace
