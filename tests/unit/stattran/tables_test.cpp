// dBASE, Excel and Paradox files through the data-translation library, the
// dBASE table reader itself, and worksheet cells made into records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "dbase_table.h"
#include "stattran.h"
#include "stattran/open_file.h"
#include "worksheet_grid.h"

namespace {

// The open file's variables as "name:type" (type 1, 2, 4; "*" after a
// made-up name).
std::string Dictionary(int variables) {
  // Reads only the dictionary, so it can be called before any record is read; the caller passes
  // the count that ST_READDICT gave.
  std::string text;
  for (int i = 0; i < variables; ++i) {
    char name[64];
    ST_COPYVARNAME(i, name, sizeof name);
    text += (i ? " " : "") + std::string(name) + (ST_VARNAMEMADEUP(i) ? "*" : "") + ":" +
            std::to_string(ST_GETVARTYPE(i));
  }
  return text;
}

struct FileCase {
  int code;
  const char* dir;
  const char* file;
  const char* dictionary;
  // Expected rows in the form Records gives them; their number is also the expected case count.
  std::vector<std::string> records;
};

class ReadsTable : public testing::TestWithParam<FileCase> {};

TEST_P(ReadsTable, GivesItsVariablesAndLiveRecords) {
  const FileCase& c = GetParam();
  Opened f(c.code, Fixture(c.file, c.dir));
  ASSERT_EQ(f.result, 0);
  const int n = ST_READDICT();
  ASSERT_GT(n, 0);
  ST_SELECTALLVARS();
  ASSERT_EQ(ST_INITREADONLY(), 0);
  EXPECT_EQ(Dictionary(n), c.dictionary);
  // The count is asked for before any record is read, and must agree with the records that follow:
  // p_del.dbf has to report one and then deliver one.
  EXPECT_EQ(ST_GETNCASES(), static_cast<int32_t>(c.records.size()));
  EXPECT_EQ(Records(n), c.records);
}

// The second row of p.dbf shows how empty values differ by type: the number and the date are
// missing, while the last variable gives 0.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadsTable,
    testing::Values(
        FileCase{ST_DBASE, "dbase_fields.dir", "p.dbf", "NAME:2 AGE:1 BORN:4 OK:1", {"Ann|-12.5|1994-12-31|1", "Bob|M|M|0"}},
        FileCase{ST_DBASE, "dbase_deleted.dir", "p_del.dbf", "NAME:2 AGE:1 BORN:4 OK:1", {"Ann|-12.5|1994-12-31|1"}},
        FileCase{ST_DBASE, "dbase_memo.dir", "m.dbf", "NAME:2 N:1", {"Ann|7", "Bob|8"}},
        FileCase{ST_PARADOX, "paradox_table.dir", "x.db", "x:1 name:2 when:4 n:1 ok:1",
                 {"1.5|abc|1994-12-31|3|1", "2|de|M|M|0"}}));

TEST(Tables, FilesNotOfTheirTypeAreRefused) {
  EXPECT_EQ(Opened(ST_DBASE, Fixture("bad.dbf", "dbase_bad_record_length.dir")).result, ST_WRONGTYPE);
  // A readable file of another kind is a wrong type, while the missing files below cannot be
  // opened; callers can tell the two apart.
  EXPECT_EQ(Opened(ST_DBASE, Fixture("s.sav")).result, ST_WRONGTYPE);
  EXPECT_EQ(Opened(ST_EXCEL, Fixture("p.dbf", "dbase_fields.dir")).result, ST_WRONGTYPE);
  EXPECT_EQ(Opened(ST_PARADOX, Fixture("p.dbf", "dbase_fields.dir")).result, ST_WRONGTYPE);
  EXPECT_EQ(Opened(ST_EXCEL, Fixture("nosuch.xls")).result, ST_CANNOTOPEN);
  EXPECT_EQ(Opened(ST_DBASE, Fixture("nosuch.dbf")).result, ST_CANNOTOPEN);
}

// ---------------------------------------------------------------- Excel

struct SheetCase {
  const char* file;
  // In the cases below, 2 takes the names from nameRow, 1 says there are none, and 0 lets the
  // library decide from the cells.
  int nameMode;
  // Rows and columns count from 0, and -1 as the last row or column sets no limit.
  int32_t nameRow, firstRow, firstColumn, lastRow, lastColumn;
  // 0 when names were found, 1 when the letters had to be made up.
  int names;  // ST_GETWKSNAMESTAT
  const char* dictionary;
  std::vector<std::string> records;
};

class ReadsWorkbook : public testing::TestWithParam<SheetCase> {};

TEST_P(ReadsWorkbook, GivesTheFirstWorksheetsRange) {
  const SheetCase& c = GetParam();
  Opened f(ST_EXCEL, Fixture(c.file, "excel_names.dir"));
  ASSERT_EQ(f.result, 0);
  // The range and the name row must be set between opening and the dictionary read, because names,
  // types and the first data row all follow from them.
  ST_SETWKSRANGE(c.firstRow, c.firstColumn, c.lastRow, c.lastColumn);
  ST_SETWKSNAMEROW(c.nameMode, c.nameRow);
  const int n = ST_READDICT();
  ASSERT_GT(n, 0);
  ST_INITREADONLY();
  EXPECT_EQ(ST_GETWKSNAMESTAT(), c.names);
  EXPECT_EQ(Dictionary(n), c.dictionary);
  EXPECT_EQ(Records(n), c.records);
}

// The first two cases reach the same table by different ways: one names row 0 and starts the data
// at row 1, the other starts at row 0 and relies on the library to recognise the names and begin
// the data below them.
INSTANTIATE_TEST_SUITE_P(
    Modes, ReadsWorkbook,
    testing::Values(
        SheetCase{"e.xls", 2, 0, 1, 0, -1, -1, 0, "x:1 name:2 when:4", {"1.5|abc|1994-12-31", "2|de|1995-1-2"}},
        SheetCase{"e.xls", 0, 0, 0, 0, -1, -1, 0, "x:1 name:2 when:4", {"1.5|abc|1994-12-31", "2|de|1995-1-2"}},
        // No names: the header row is data, and the first column is typed by its text.
        SheetCase{"e.xls", 1, 0, 0, 0, -1, -1, 1, "A*:2 B*:2 C*:2",
                  {"x|name|when", "1.5|abc|1994-12-31", "2|de|1995-1-2"}},
        // Variables count from column A whatever the first column, so that
        // the caller picks its range by index.
        SheetCase{"e.xls", 2, 0, 2, 1, 2, 2, 0, "x:1 name:2 when:4", {"2|de|1995-1-2"}},
        // Names looked for in the range's first row, which holds data.
        SheetCase{"e.xls", 0, 1, 1, 0, -1, -1, 1, "A*:1 B*:2 C*:4", {"1.5|abc|1994-12-31", "2|de|1995-1-2"}}));

// ---------------------------------------------------------------- worksheet cells

stattran::GridCell Cell(int32_t row, int32_t column, double number) {
  // The type is left at its default, which the worksheet tests rely on being a number.
  stattran::GridCell c;
  c.row = row;
  c.column = column;
  c.number = number;
  return c;
}

stattran::GridCell Text(int32_t row, int32_t column, const char* text) {
  stattran::GridCell c = Cell(row, column, 0);
  c.type = ST_TEXT;
  c.text = text;
  return c;
}

TEST(Worksheet, CellsInAnyOrderMakeColumnsTypedByTheirFirstDataRow) {
  stattran::Grid grid;
  // Column B is empty; column C starts with a text and then holds a number,
  // which keeps its own type; row 3 is empty; the later of two cells stands.
  grid.cells = {Cell(4, 0, 5), Text(1, 2, "t"), Cell(1, 0, 1), Text(0, 2, "c"), Text(0, 0, "a"),
                Cell(2, 2, 9), Cell(4, 2, 7), Cell(4, 2, 8)};
  stattran::SheetOptions options;
  // Row 0 holds only texts and row 1 has a number under "a", so the library takes row 0 as names.
  options.nameMode = 0;
  stattran::Table table;
  stattran::ArrangeWorksheet(grid, options, &table);
  ASSERT_EQ(table.columns.size(), 3u);
  EXPECT_TRUE(table.namesFound);
  EXPECT_EQ(table.columns[0].name, "a");
  EXPECT_EQ(table.columns[1].name, "B");
  EXPECT_TRUE(table.columns[1].madeUp);
  EXPECT_EQ(table.columns[0].type, ST_NUMBER);
  // With no cell to type it by, column B falls back to number.
  EXPECT_EQ(table.columns[1].type, ST_NUMBER);
  EXPECT_EQ(table.columns[2].type, ST_TEXT);
  // Data rows are sheet rows 1 to 4, so index 0 in the vectors below is sheet row 1; the empty row
  // 3 is kept as a record of missing values.
  ASSERT_EQ(table.rows, 4);
  // Column A has cells in sheet rows 1 and 4 only, hence present, missing, missing, present.
  EXPECT_EQ(table.columns[0].missing, (std::vector<uint8_t>{0, 1, 1, 0}));
  EXPECT_EQ(table.columns[1].missing, (std::vector<uint8_t>{1, 1, 1, 1}));
  // Sheet row 3 has no cell here and shows the column's own type, text; the numbers in rows 2 and
  // 4 keep theirs.
  EXPECT_EQ(table.columns[2].valueTypes, (std::vector<uint8_t>{ST_TEXT, ST_NUMBER, ST_TEXT, ST_NUMBER}));
  EXPECT_EQ(table.columns[2].numbers[3], 8);
}

TEST(Worksheet, ARowAloneIsNamesOnlyWhenAllText) {
  struct Case {
    std::vector<stattran::GridCell> cells;
    bool names;
  };
  // Names need a first row of texts only and something other than text below. A number beside "a"
  // rules it out, and so does a text under a text; a number in the next row is enough even when it
  // stands in another column.
  const Case cases[] = {
      {{Text(0, 0, "a"), Text(0, 1, "b")}, true},
      {{Text(0, 0, "a"), Cell(0, 1, 2)}, false},
      {{Text(0, 0, "a"), Text(1, 0, "b")}, false},
      {{Text(0, 0, "a"), Cell(1, 1, 2)}, true},
  };
  for (const Case& c : cases) {
    stattran::Grid grid;
    grid.cells = c.cells;
    stattran::SheetOptions options;
    options.nameMode = 0;
    stattran::Table table;
    stattran::ArrangeWorksheet(grid, options, &table);
    EXPECT_EQ(table.namesFound, c.names) << c.cells.size();
  }
}

TEST(Worksheet, AnEmptySheetHasNoVariables) {
  stattran::Grid grid;
  stattran::Table table;
  stattran::ArrangeWorksheet(grid, stattran::SheetOptions(), &table);
  EXPECT_TRUE(table.columns.empty());
  EXPECT_EQ(table.rows, 0);
}

// ---------------------------------------------------------------- the dBASE table reader

TEST(DBaseTable, NumbersStandWhenTheWholeTextReads) {
  struct Case {
    const char* text;
    double value;  // NAN: missing
  };
  // Blanks around the number are allowed, but anything left over makes the whole value missing:
  // "12  " is 12, "1 2" is nothing. "nan" and "1e999" are refused although C's own number parsing
  // would give a NaN and an infinity for them.
  const Case cases[] = {{"  -12.5", -12.5}, {"7", 7},       {"0", 0},       {".", NAN},    {"      ", NAN},
                        {"", NAN},          {"1.5x", NAN},  {"+3", 3},      {"1e3", 1000}, {"12  ", 12},
                        {"1 2", NAN},       {"nan", NAN},   {"1e999", NAN}, {"-", NAN},    {"*", NAN}};
  for (const Case& c : cases) {
    // A value is compared only when the call accepts the text; for a refused one the result alone
    // counts.
    double value = -1;
    const bool ok = ParseDBaseNumber(c.text, std::strlen(c.text), &value);
    EXPECT_EQ(ok, !std::isnan(c.value)) << c.text;
    if (ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // At most 30 characters are read.
  const std::string longer = std::string(30, '1') + "x";
  // The "x" is character 31 and so is never seen; within the limit it would refuse the number, as
  // it does in "1.5x".
  double value = 0;
  EXPECT_TRUE(ParseDBaseNumber(longer.c_str(), longer.size(), &value));
}

TEST(DBaseTable, TextsThatAreNotUtf8AreReadAsCp1252) {
  EXPECT_EQ(DBaseTextToUtf8("caf\xc3\xa9", 5), "caf\xc3\xa9");
  EXPECT_EQ(DBaseTextToUtf8("caf\xe9", 4), "caf\xc3\xa9");
  EXPECT_EQ(DBaseTextToUtf8("\x80 1", 3), "\xe2\x82\xac 1");
  // A lone 0xC3 begins a two-byte UTF-8 sequence that never ends, so the text is not UTF-8 and the
  // byte is read as the CP1252 letter.
  EXPECT_EQ(DBaseTextToUtf8("\xc3", 1), "\xc3\x83");
}

// A header of the given bytes written to a file, opened.
class DBaseHeaders : public testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  // Writes the bytes over any earlier file and gives 0 when the reader accepts them, otherwise the
  // status it left. The record count is copied out before closing, so a test can look at it
  // afterwards.
  int Open(const std::string& bytes) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    DBaseFile file;
    DBaseFile* opened = OpenDBaseFile(&file, path_.c_str(), "");
    records_ = file.records;
    if (opened) CloseDBaseFile(&file);
    return opened ? 0 : file.status;
  }
  // Version 3, the records, one C(4) field "A" and the terminator.
  static std::string Table(uint32_t records, uint16_t recordLength, char terminator = 0x0D) {
    // The file header and the one field descriptor take 32 bytes each, and the terminator makes
    // 65. The right record length is 5: the field's 4 characters and the deletion mark before
    // them.
    std::string h(32, '\0');
    h[0] = 3;
    // The count is stored low byte first in bytes 4 to 7.
    for (int k = 0; k < 4; ++k) h[4 + k] = static_cast<char>(records >> (8 * k));
    h[8] = 65;  // header length 65
    // Only the low byte is written, so record lengths must stay below 256.
    h[10] = static_cast<char>(recordLength);
    std::string d(32, '\0');
    d[0] = 'A';
    d[11] = 'C';
    d[16] = 4;
    return h + d + terminator;
  }
  // One file per test and process: the tests of this group run side by side.
  std::string path_ = testing::TempDir() + "dbase_header_" +
                      testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(getpid()) + ".dbf";
  uint32_t records_ = 0;
};

TEST_F(DBaseHeaders, EachFaultHasItsStatus) {
  EXPECT_EQ(Open(Table(0, 5)), 0);
  // The cuts fall in different parts: 20 bytes end inside the file header, 40 inside the field
  // descriptor, and 64 just before the terminator.
  EXPECT_EQ(Open(Table(0, 5).substr(0, 20)), kDBaseReadError);
  EXPECT_EQ(Open(Table(0, 5).substr(0, 40)), kDBaseReadError);
  std::string version4 = Table(0, 5);
  version4[0] = 4;
  EXPECT_EQ(Open(version4), kDBaseNotDBase3);
  // One byte more than the mark and the field add up to.
  EXPECT_EQ(Open(Table(0, 6)), kDBaseRecordLength);
  EXPECT_EQ(Open(Table(0, 5, 'x')), kDBaseNoTerminator);
  EXPECT_EQ(Open(Table(0, 5).substr(0, 64)), kDBaseReadError);
  DBaseFile file;
  // The status is set even though no file is returned, which is how a caller learns the reason.
  EXPECT_EQ(OpenDBaseFile(&file, "", ""), nullptr);
  EXPECT_EQ(file.status, kDBaseNoPath);
  EXPECT_EQ(OpenDBaseFile(&file, "/nonexistent/t.dbf", ""), nullptr);
  EXPECT_EQ(file.status, kDBaseCannotOpen);
}

TEST_F(DBaseHeaders, TheRecordCountIsHeldToWhatTheFileHolds) {
  // Nine bytes follow the header: one whole record of 5 and 4 left over, so the claimed four
  // billion become 1. The claim is also above the signed 32-bit range.
  EXPECT_EQ(Open(Table(4000000000u, 5) + " abcd xyz"), 0);
  EXPECT_EQ(records_, 1u);
  EXPECT_EQ(Open(Table(1, 5) + " abcd xyz"), 0);
  EXPECT_EQ(records_, 1u);
  // A header length past the end of the file leaves room for none.
  std::string past = Table(1000, 5) + " abcd";
  // The two bytes make a header length of 0x1000, 4096, in a file of 70 bytes.
  past[8] = 0;
  past[9] = 0x10;
  EXPECT_EQ(Open(past), 0);
  EXPECT_EQ(records_, 0u);
}

}  // namespace
