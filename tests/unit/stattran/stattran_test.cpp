/*
 * Tests the data-translation library's entry points on statistics files. A full run opens a file
 * by type code, reads the dictionary, whose result is the number of variables, selects the
 * variables, prepares for reading and then takes the records one by one. The open file is state
 * inside the library, so each opening here is held by a scoped object that closes it. The other
 * tests cover cut files, mismatched types, short name buffers and date splitting.
 */
#include "stattran.h"

#include <gtest/gtest.h>

#include "stattran/open_file.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Case {
  int code;
  const char* file;
  const char* dir;
};

class ReadsFixture : public testing::TestWithParam<Case> {};

TEST_P(ReadsFixture, GivesVariablesTypesAndRecords) {
  Opened f(GetParam().code, Fixture(GetParam().file, GetParam().dir));
  ASSERT_EQ(f.result, 0);
  ASSERT_EQ(ST_READDICT(), 3);
  ST_SELECTALLVARS();
  ASSERT_EQ(ST_INITREADONLY(), 0);
  EXPECT_EQ(ST_GETVARTYPE(0), ST_NUMBER);
  EXPECT_EQ(ST_GETVARTYPE(1), ST_DATE);
  EXPECT_EQ(ST_GETVARTYPE(2), ST_TEXT);
  EXPECT_EQ(ST_GETNCASES(), 3);
  EXPECT_EQ(ST_GETWKSSTARTROW(), -1);
  char name[8];
  EXPECT_EQ(ST_COPYVARNAME(2, name, sizeof name), 4);
  EXPECT_STREQ(name, "name");
  EXPECT_EQ(ST_VARNAMEMADEUP(2), 0);
  EXPECT_EQ(Records(3), (std::vector<std::string>{"1.5|1994-12-31|Ann", "1e+30|1995-1-2|Bob", "-2|M|Cy"}));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadsFixture, testing::Values(Case{ST_SPSS, "s.sav", nullptr}, Case{ST_STATA, "s.dta", nullptr},
                                         // PSPP's portable file, whose character table repeats '0' and
                                         // other characters.
                                         Case{ST_SPSS, "s.por", "spss_por.dir"}));

// The portable fixture cut short in its header, its character table, its
// variables and its records: refused, never read past its end.
TEST(Stattran, CutPortableFilesAreRefused) {
  std::string bytes;
  {
    std::FILE* in = std::fopen(Fixture("s.por", "spss_por.dir").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
    std::fclose(in);
  }
  const std::string path = testing::TempDir() + "/cut.por";
  for (size_t cut : {100, 300, 480, 560, 660}) {
    ASSERT_LT(cut, bytes.size());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, cut, out);
    std::fclose(out);
    Opened f(ST_SPSS, path);
    // A cut file may be refused at opening, with a code left unchecked, or by the dictionary read,
    // which must then give -1 even when only records are lost. The file is closed at the end of
    // each pass, before the next cut is written to the same path.
    if (f.result == 0) EXPECT_EQ(ST_READDICT(), -1) << cut;
  }
  std::remove(path.c_str());
}

TEST(Stattran, CopyVarNameStopsAtTheBufferAndGivesTheFullLength) {
  Opened f(ST_SPSS, Fixture("s.sav"));
  ASSERT_EQ(ST_READDICT(), 3);
  // Filled without a zero, so the terminator in "na" must come from the call: three bytes hold two
  // characters and the zero, while the result is still the full length, 4.
  char name[3] = {'#', '#', '#'};
  EXPECT_EQ(ST_COPYVARNAME(2, name, sizeof name), 4);
  EXPECT_STREQ(name, "na");
  EXPECT_EQ(ST_COPYVARNAME(3, name, sizeof name), -1);
}

TEST(Stattran, PicksTheParserByTheFirstBytesNotTheName) {
  EXPECT_EQ(Opened(ST_SPSS, Fixture("s.dta")).result, ST_WRONGTYPE);
  EXPECT_EQ(Opened(ST_STATA, Fixture("s.sav")).result, ST_WRONGTYPE);
  EXPECT_EQ(Opened(ST_SAS, Fixture("s.sav")).result, ST_WRONGTYPE);
  EXPECT_EQ(Opened(ST_SPSS, Fixture("nosuch.sav")).result, ST_CANNOTOPEN);
}

TEST(Stattran, TypesWithoutABackEndAreUnsupported) {
  for (int code : {ST_GAUSS, ST_SYSTAT, ST_KORVEL}) {
    EXPECT_FALSE(ST_TYPESUPPORTED(code)) << code;
    // The file itself is there and readable, so the refusal comes from the type code.
    EXPECT_EQ(Opened(code, Fixture("s.sav")).result, ST_UNSUPPORTED) << code;
  }
}

TEST(Stattran, DatesSplitProlepticGregorian) {
  struct {
    int32_t days;
    int y, m, d;
  } cases[] = {{0, 1960, 1, 1}, {12783, 1994, 12, 31}, {-1, 1959, 12, 31}, {-137775, 1582, 10, 14}, {14669, 2000, 2, 29}};
  // Day 0 is 1960-01-01 and earlier days are negative. Day -137775 is 1582-10-14, a date the
  // historical change of calendar skipped, which shows that Gregorian rules run back without a
  // break.
  for (auto c : cases) {
    int m = 0, d = 0, y = 0;
    EXPECT_EQ(ST_IDATETOMDY(&c.days, &m, &d, &y), 0);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
  }
}

}  // namespace
