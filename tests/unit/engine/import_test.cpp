/*
 * Checks the import of data files from the smallest step up to the whole command: field values,
 * column types and names rows, the record buffer, and then complete imports started from scripts
 * or direct calls. The early tests run tables of inputs against single parsing functions. The
 * later ones use a fixture that gives each test a new data directory; they write small files
 * there, import them, and compare the sheet, dumped as one string, and the reported messages with
 * what is expected. Failing allocations, sheets that cannot be made and user breaks are provoked
 * through hooks that have to be disarmed again. The last part fills records from the same lines in
 * two ways and demands equal results.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/import.h"
#include "commands/text_readers.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"
#include "script_run.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- fields and values

TEST(ImportValues, FloatFieldsAreWholeNumbersOrMissing) {
  struct Case {
    const char* field;
    float value;  // NAN: missing
  };
  // Decimal numbers pass with a sign, an exponent after e or E, and blanks on either side. Too
  // small a value becomes 0 (1e-50), while too large a one is missing: 1e39 is above the float
  // maximum of about 3.4e38. Words like nan and inf and hexadecimal are missing too, although
  // strtod would read them.
  const Case cases[] = {
      {" 1.5", 1.5f}, {"1.5  ", 1.5f},   {"\t-2\t", -2.f}, {"5.", 5.f},     {"1E+05", 100000.f},
      {"0", 0.f},     {"+7", 7.f},       {"-.5", -0.5f},   {"1e-50", 0.f},  {"nan", NAN},
      {"infinity", NAN}, {"inf", NAN},   {"0x10", NAN},    {"1,5", NAN},    {"1d3", NAN},
      {"-", NAN},     {"e5", NAN},       {".", NAN},       {"1e", NAN},     {"1e39", NAN},
      {"", NAN},      {"1.5x", NAN},     {"1 5", NAN},     {"\"3\"", NAN},  {"++1", NAN},
  };
  for (const Case& c : cases) {
    float value = 0;
    ParseFloatField(&value, c.field);
    // Missing is one exact bit pattern, so it is compared as bits. Comparing as floats could not
    // work here, because a NaN is unequal even to itself.
    if (std::isnan(c.value))
      EXPECT_EQ(UtlFloatBits(value), kUtlMissingBits) << c.field;
    else
      EXPECT_EQ(value, c.value) << c.field;
  }
  // Every digit counts, however long the field.
  float value = 0;
  // These 34 digits make about 1.2345679e33, still inside the float range. Dropping digits past
  // some length would be wrong by powers of ten, and the ratio is compared because a float keeps
  // only about seven digits.
  ParseFloatField(&value, "1234567890123456789012345678901234");
  EXPECT_NEAR(value / 1.2345679e33f, 1.0, 1e-6);
}

TEST(ImportValues, ColumnValuesAreNumbersOrSpreadsheetLetters) {
  struct Case {
    const char* text;
    int column;
    int letters;
  };
  // Letters count in base 26 with A as 1, so IV is 9 * 26 + 22 = 256. Empty or blank text is
  // column 0 and no error, digits may be followed by other text (5x is 5), and -294 marks what
  // cannot be a column, including numbers above 32767.
  const Case cases[] = {
      {"AA", 27, 1}, {"IV", 256, 1}, {"z", 26, 1},   {"A", 1, 1},    {" 12", 12, 0},  {"5x", 5, 0},
      {"", 0, 0},    {"  ", 0, 0},   {"0", -294, 0}, {"-3", -294, 0}, {"ABC", -294, 0}, {"A1", -294, 0},
      {"32767", 32767, 0}, {"32768", -294, 0}, {"99999999999", -294, 0},
  };
  for (const Case& c : cases) {
    int letters = 0;
    EXPECT_EQ(ParseImportColumn(c.text, &letters), c.column) << c.text;
    EXPECT_EQ(letters, c.letters) << c.text;
  }
}

TEST(ImportValues, DatesHaveEightDigitsInRange) {
  struct Case {
    const char* text;
    int result, year = 0, month = 0, day = 0;
  };
  // A month or day of 00 is accepted and returned as 0. Characters after the eighth are ignored,
  // so 209912319 reads as 31 December 2099, but a blank or letter among the first eight is
  // refused, as is a year past 2099.
  const Case cases[] = {
      {"19941231", 0, 1994, 12, 31}, {"19940000", 0, 1994, 0, 0}, {"209912319", 0, 2099, 12, 31},
      {"21000101", -1}, {"19941301", -1}, {"19941232", -1}, {"1994", -1},
      {"", -1},         {"1994123x", -1}, {"1994 231", -1},
  };
  for (const Case& c : cases) {
    int year = -1, month = -1, day = -1;
    EXPECT_EQ(ParseDateYYYYMMDD(c.text, &year, &month, &day), c.result) << c.text;
    // The three outputs are compared for accepted dates only; for a refused one nothing is asked
    // of them.
    if (c.result == 0) {
      EXPECT_EQ((std::vector<int>{year, month, day}), (std::vector<int>{c.year, c.month, c.day}));
    }
  }
  int year = 0, month = 0, day = 0;
  EXPECT_EQ(ParseDateYYYYMMDD(nullptr, &year, &month, &day), -1);
}

TEST(ImportValues, FileTypesMapToTranslatorCodes) {
  // The answer -1 stands for any type without a translator code. Type 12 lies between two types
  // that have one, so its neighbours are checked with it: 11 gives 16 and 13 gives 17, with no
  // code spent on 12.
  EXPECT_EQ(ImportTypeToTranslatorCode(0), -1);
  EXPECT_EQ(ImportTypeToTranslatorCode(1), -1);
  EXPECT_EQ(ImportTypeToTranslatorCode(2), 0);  // LOTUS goes to the library
  EXPECT_EQ(ImportTypeToTranslatorCode(11), 16);
  EXPECT_EQ(ImportTypeToTranslatorCode(12), -1);  // OLDLOTUS has its own reader
  EXPECT_EQ(ImportTypeToTranslatorCode(13), 17);
  EXPECT_EQ(ImportTypeToTranslatorCode(14), -1);
  EXPECT_EQ(ImportTypeToTranslatorCode(-1), -1);
}

// ---------------------------------------------------------------- formats and types

TEST(ImportTypes, ConversionsGiveLetterSizeAndWidth) {
  struct Case {
    const char* format;
    int found;
    char letter, size;
    int32_t width;
    const char* rest;
  };
  // The position ends just past the conversion, so that a caller can go on from there; without a
  // percent sign it stays put, as for abc. A precision is read over and not returned, and a width
  // keeps its first eight digits. An unknown letter counts as not found although the position has
  // moved and the width is set: %5z leaves 5 and an empty rest.
  const Case cases[] = {
      {"%5f%3s", 1, 'f', 0, 5, "%3s"},    {"x %10.3lf y", 1, 'f', 'l', 10, " y"},
      {"%123456789s", 1, 's', 0, 12345678, ""}, {"%*", 1, '*', 0, 0, ""},
      {"%hd", 1, 'd', 'h', 0, ""},        {"%3.9e", 1, 'e', 0, 3, ""},
      {"abc", 0, 0, 0, 0, "abc"},         {"%5z", 0, 0, 0, 5, ""},
  };
  for (const Case& c : cases) {
    const char* position = c.format;
    // The outputs start with values that no row expects, so a row passes only if the function
    // writes all three of them, even when it finds nothing.
    char letter = '?', size = '?';
    int32_t width = -1;
    EXPECT_EQ(ParseFormatConversion(&position, &letter, &size, &width), c.found) << c.format;
    EXPECT_EQ(letter, c.letter) << c.format;
    EXPECT_EQ(size, c.size) << c.format;
    EXPECT_EQ(width, c.width) << c.format;
    EXPECT_STREQ(position, c.rest) << c.format;
  }
}

// The length comes from the count, so the letters need no terminating zero.
std::string Letters(const ColumnTypeList* list) { return list ? std::string(list->types, size_t(list->count)) : "-"; }

std::vector<int> Widths(const ColumnTypeList* list) {
  return list ? std::vector<int>(list->widths, list->widths + list->count) : std::vector<int>{};
}

TEST(ImportTypes, TypeListsComeFromTheFormatTheFlagOrTheRow) {
  TextFields row;
  // Read from the row itself, these five fields are FSFSF: a lone dot passes as a number, and the
  // quotes make the 2 a text.
  ASSERT_EQ(SplitTextLine("1.5 abc . \"2\" 1e3", MakeDelimiterSet(nullptr), true, &row), 0);
  struct Case {
    int32_t fields;
    const char* format;
    int32_t start, end;
    bool allText;
    const char* letters;  // "-": no list
    int status;
  };
  // F is a number, S a text and * a skipped column. Columns outside start to end become *, and an
  // end of 0 means up to the last column. One conversion serves all columns, as %d does for four,
  // but two conversions for three columns give 186. With a field count of 0 the format decides how
  // many columns there are, and allText turns F into S but leaves * alone.
  const Case cases[] = {
      {5, nullptr, 1, 0, false, "FSFSF", 0},
      {6, nullptr, 2, 4, false, "*SFS**", 0},  // the sixth field is past the row: float
      {5, nullptr, 1, 0, true, "SSSSS", 0},
      {0, "%f %10s %*", 1, 0, false, "FS*", 0},
      {3, "%f %10s %*", 1, 0, true, "SS*", 0},
      {4, "%d", 2, 3, false, "*SS*", 0},
      {3, "%f %s", 1, 0, false, "-", 186},
      {3, "no conversion", 1, 0, false, "-", 192},
      {3, "%", 1, 0, false, "-", 192},
      {0, nullptr, 1, 0, false, "-", 10307},
      {2, "%40000s", 1, 0, false, "-", 208},
  };
  for (const Case& c : cases) {
    int status = 0;
    ColumnTypeList* list = BuildTextColumnTypes(c.fields, c.format, c.start, c.end, &status, c.allText, &row);
    EXPECT_EQ(Letters(list), c.letters) << c.letters << " " << (c.format ? c.format : "");
    EXPECT_EQ(status, c.status) << c.letters;
    // The list is null in the rows that expect a failure, so the free function has to accept null.
    FreeColumnTypeList(list);
  }
  int status = 0;
  ColumnTypeList* list = BuildTextColumnTypes(0, "%5f%3s%1*", 1, 0, &status, false, nullptr);
  EXPECT_EQ(Widths(list), (std::vector<int>{5, 3, 1}));
  // The skipped third field still takes its character of the line, so the sum is 5 + 3 + 1 = 9.
  EXPECT_EQ(SumColumnWidths(list), 9);
  FreeColumnTypeList(list);
  list = BuildTextColumnTypes(2, nullptr, 1, 0, &status, true, nullptr);
  EXPECT_EQ(Widths(list), (std::vector<int>{12, 12}));  // the default text width
  FreeColumnTypeList(list);
  FreeTextFields(&row);
}

TEST(ImportTypes, ANamesRowIsTextAboveSomethingElse) {
  // Builds on a new list having a count of 0 and room for all the letters; the count grows as the
  // letters are stored. The caller frees the list.
  auto types = [](const char* letters) {
    ColumnTypeList* list = NewColumnTypeList(int32_t(std::strlen(letters)));
    for (const char* l = letters; *l; ++l) list->types[list->count++] = *l;
    return list;
  };
  struct Case {
    const char* candidate;
    const char* next;  // null: no next row
    bool single;
    int names;
  };
  // With a next row, one text above a number is enough, as in SF over FFF. Without a next row, the
  // columns that are not skipped must all be text, there must be at least one of them, and single
  // must be false.
  const Case cases[] = {
      {"SSS", "FFF", false, 1}, {"FFF", "FFF", false, 0}, {"SSS", "SSS", false, 0}, {"SF", "FFF", false, 1},
      {"FS", "FS", false, 0},   {"SS", nullptr, false, 1}, {"SS", nullptr, true, 0}, {"SF", nullptr, false, 0},
      {"*S", nullptr, false, 1}, {"**", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    ColumnTypeList* candidate = types(c.candidate);
    ColumnTypeList* next = c.next ? types(c.next) : nullptr;
    EXPECT_EQ(FirstRowHasNames(candidate, next, c.single), c.names) << c.candidate << " " << (c.next ? c.next : "");
    FreeColumnTypeList(candidate);
    FreeColumnTypeList(next);
  }
  EXPECT_EQ(FirstRowHasNames(nullptr, nullptr, false), 0);
}

// ---------------------------------------------------------------- the record buffer

TEST(ImportBuffer, RecordsFitTheRowsTheCapAndAlwaysOne) {
  struct Case {
    std::string types;
    int32_t most, rows;
    std::vector<int32_t> offsets;  // the first ones
    int32_t last;                  // the last offset
    int32_t units, records;
    uint32_t bytes;
    int status;  // of a null result
  };
  // A number takes one 4-byte unit and a text eight, so FSF has offsets 0, 1 and 9 and 10 units;
  // ten rows need 10 * 10 * 4 = 400 bytes. With 0 rows the buffer gets 16384 bytes, and many rows
  // are capped at 64512. A record larger than the cap still gets room for one: 2100 texts take
  // 67200 bytes. More types than offsets, or no types, give 75.
  const Case cases[] = {
      {"FSF", 3, 10, {0, 1, 9}, 9, 10, 10, 400, 0},
      {"F", 1, 0, {0}, 0, 1, 4096, 16384, 0},
      {"F", 1, 100000, {0}, 0, 1, 16128, 64512, 0},
      {std::string(2100, 'S'), 2100, 2, {0, 8, 16}, 2099 * 8, 16800, 1, 67200, 0},
      {"FF", 1, 10, {}, 0, 0, 0, 0, 75},
      {"", 1, 10, {}, 0, 0, 0, 0, 75},
  };
  for (const Case& c : cases) {
    // The array has exactly as many entries as the function may fill. In the good rows that equals
    // the number of types, so back() is the offset of the last column.
    std::vector<int32_t> offsets(size_t(std::max(c.most, 1)), -1);
    int32_t units = 0, records = 0;
    uint32_t bytes = 0;
    int status = 0;
    uint32_t* buffer =
        AllocImportBuffer(c.types.c_str(), offsets.data(), c.most, c.rows, &units, &records, &bytes, &status);
    if (c.status) {
      EXPECT_EQ(buffer, nullptr) << c.types;
      EXPECT_EQ(status, c.status) << c.types;
      continue;
    }
    ASSERT_NE(buffer, nullptr) << c.types;
    EXPECT_EQ(std::vector<int32_t>(offsets.begin(), offsets.begin() + int(c.offsets.size())), c.offsets);
    EXPECT_EQ(offsets.back(), c.last) << c.types;
    EXPECT_EQ(units, c.units) << c.types;
    EXPECT_EQ(records, c.records) << c.types;
    EXPECT_EQ(bytes, c.bytes) << c.types;
    EXPECT_EQ(status, 0);
    // The buffer belongs to the caller and goes back through UtlFree.
    UtlFree(buffer);
  }
}

TEST(ImportBuffer, ABufferThatCannotBeHadShrinks) {
  int32_t offsets[1];
  int32_t units = 0, records = 0;
  uint32_t bytes = 0;
  int status = 0;
  UtlFailAllocationAt(2);  // the reserve is had, the whole buffer not
  uint32_t* buffer = AllocImportBuffer("F", offsets, 1, 10000, &units, &records, &bytes, &status);
  ASSERT_NE(buffer, nullptr);
  // Ten thousand records of 4 bytes need 40000 bytes. One step of 1024 less leaves 38976, which is
  // 9744 records.
  EXPECT_EQ(bytes, 40000u - 1024u);
  EXPECT_EQ(records, 9744);
  UtlFree(buffer);
  UtlFailAllocationAt(1);  // no reserve
  EXPECT_EQ(AllocImportBuffer("F", offsets, 1, 10, &units, &records, &bytes, &status), nullptr);
  // With the next hundred requests failing no retry can help, so the call has to end with null
  // instead of trying on. The hook is set back to 0 afterwards so that later allocations are not
  // hit.
  UtlFailNextAllocations(100);
  EXPECT_EQ(AllocImportBuffer("F", offsets, 1, 10, &units, &records, &bytes, &status), nullptr);
  UtlFailNextAllocations(0);
  // Lack of memory leaves the status at 0, so a caller must look at the pointer and not only at
  // the status.
  EXPECT_EQ(status, 0);
}

// ---------------------------------------------------------------- whole imports

// Scripts importing from a data directory of their own.
class Imports : public ScriptRun {
 protected:
  void SetUp() override {
    ScriptRun::SetUp();
    char pattern[] = "/tmp/qkint_import_XXXXXX";
    // mkdtemp writes the final name over the X characters, which is why the pattern is a local
    // array and not a pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ProjSetDirectory(kProjDataDir, dir_.c_str());
  }
  void TearDown() override {
    // The hooks are disarmed first: a test that ended early at an ASSERT may have left one set,
    // and it would then strike during the cleanup or in the next test.
    UtlFailAllocationAt(0);
    DsFailAfter(DsFault::kNewDataSheet, -1);
    ProjSetDirectory(kProjDataDir, nullptr);
    fs::remove_all(dir_);
    ScriptRun::TearDown();
  }
  // Binary mode keeps the bytes exactly as given, which the worksheet files need. The stream is a
  // temporary, so the file is closed and complete when the statement ends.
  void Write(const char* name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
  // The sheets of the main data set.
  static int SheetCount() {
    int count = 0;
    // The comma operator raises the count and then yields 0, so that the callback returns 0 and
    // not the count.
    DsForEachSheet(1, [](int32_t, void* data) { return ++*static_cast<int*>(data), 0; }, &count);
    return count;
  }
  // Each column of the named sheet: "name=v,v" with texts as they are and M
  // for missing, "#n" for an unnamed column n.
  static std::string Layout(const char* sheetName) {
    int sheet = DsFindSheetByName(1, sheetName);
    if (sheet < 0) return "no sheet";
    std::string layout;
    for (int32_t c = 1; c <= DsGetColumnCount(sheet); ++c) {
      char name[kDsNameSize] = "";
      DsGetColumnName(sheet, c, name);
      layout += (layout.empty() ? "" : " ") + (name[0] ? std::string(name) : "#" + std::to_string(c)) + "=";
      const COL* column = DsGetColumn(sheet, c);
      // A column pointer may be null; the layout then shows just the name and the equals sign.
      for (int32_t row = 0; column && row < column->length; ++row) {
        // Cells lie in blocks, 32 bytes for a text and 4 for a number, so the row is split into a
        // block and a place in it. If a block held 4096 bytes, it would have 128 texts, and row
        // 130 would be cell 2 of block 1.
        const int32_t per = int32_t(DsGetMaxBlockBytes() / (column->type == 'S' ? 32 : 4));
        const auto* block = static_cast<const char*>(DsLockBlockForReading(column, row / per));
        const char* cell = block + (row % per) * (column->type == 'S' ? 32 : 4);
        std::string value;
        if (column->type == 'S') {
          value = cell;
        } else {
          float f;
          // Copying the bytes avoids reading a float through a char pointer, which the aliasing
          // rules do not allow.
          std::memcpy(&f, cell, 4);
          char text[32];
          std::snprintf(text, sizeof text, "%g", double(f));
          value = UtlIsMissing(f) ? "M" : text;
        }
        // The comma goes before every row but the first, so empty texts stay visible: two of them
        // show as a single comma.
        layout += (row ? "," : "") + value;
      }
    }
    return layout;
  }
  std::vector<int> Numbers() const {
    std::vector<int> numbers;
    for (const Report& r : Reports()) numbers.push_back(r.number);
    return numbers;
  }

  fs::path dir_;
};

TEST_F(Imports, CommandErrorsAreReportedWhereTheyStand) {
  Write("a.txt", "a b c\n1 2 3\n");
  struct Case {
    const char* text;
    int result;
    std::vector<Report> reports;
  };
  // A report is a number, line, column and argument, with columns counted from 1. An error in a
  // value points at the value: CSV begins in column 29, and x and -1 begin in column 46. An error
  // about the command as a whole stands at column 1 and repeats the text.
  const Case cases[] = {
      {"FileName a.txt FileType = ASCII DataSheet = S", 1,
       {{64, 1, 1, ""}, {115, 1, 1, "FileName a.txt FileType = ASCII DataSheet = S"}}},
      {"FileName = a.txt FileType = ASCII ColNames = x DataSheet = S", 1, {{74, 1, 46, ""}}},
      {"FileName = a.txt FileType = CSV DataSheet = S", 1,
       {{99, 1, 29, "CSV"}, {184, 1, 1, "FileName = a.txt FileType = CSV DataSheet = S"}}},
      {"FileName = a.txt FileType = ASCII StartRow = -1 DataSheet = S", 1, {{100, 1, 46, "-1"}}},
      {"FileName = a.txt DataSheet = S", 1, {{184, 1, 1, "FileName = a.txt DataSheet = S"}}},
      {"FileName = a.txt FileType = ASCII", 1, {{176, 1, 1, "FileName = a.txt FileType = ASCII"}}},
      {"FileName = a.txt FileType = ASCII {", 0, {{59, 1, 1, "FileName = a.txt FileType = ASCII {"}}},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(ImportCommand(c.text, 1, 1), c.result) << c.text;
    EXPECT_EQ(Reports(), c.reports) << c.text;
  }
  // A later value replaces an earlier one, "to" stands anywhere, and END
  // and NONE follow the name compare.
  Clear();
  // On success the command returns the number of the sheet it filled.
  EXPECT_EQ(ImportCommand("to FileName = x.txt FileName = a.txt to FileType = ascii NameRow = none "
                          "EndRow = end DataSheet = S to",
                          1, 1),
            DsFindSheetByName(1, "S"));
  EXPECT_EQ(Reports(), std::vector<Report>{});
  // With no names row the first line is data. Its letters make all three columns text, so the
  // digits of the second line are stored as text as well.
  EXPECT_EQ(Layout("S"), "#1=a,1 #2=b,2 #3=c,3");
}

TEST_F(Imports, ARecordOfMoreTextFieldsThanTheBufferHoldsStillReads) {
  std::string line;
  // Each of the 2100 fields takes 32 bytes in the record, 67200 in all, which is above the 64512
  // bytes that normally cap the buffer.
  for (int k = 0; k < 2100; ++k) line += (k ? " t" : "t") + std::to_string(k % 10);
  Write("wide.txt", line + "\n" + line + "\n");
  EXPECT_EQ(Run("Import FileName = wide.txt FileType = ASCII NameRow = NONE DataSheet = W;"), 1);
  EXPECT_EQ(Reports(), std::vector<Report>{});
  int sheet = DsFindSheetByName(1, "W");
  ASSERT_GT(sheet, 0);
  ASSERT_EQ(DsGetColumnCount(sheet), 2100);
  const COL* last = DsGetColumn(sheet, 2100);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->length, 2);
  // The second row begins 32 bytes into the block. Column 2100 was written with k = 2099, so its
  // text is t9.
  EXPECT_STREQ(static_cast<const char*>(DsLockBlockForReading(last, 0)) + 32, "t9");
}

TEST_F(Imports, ATargetThatCannotBeMadeLeavesNoReaderSheet) {
  Write("a.txt", "a b\n1 2\n");
  int before = SheetCount();
  DsFailAfter(DsFault::kNewDataSheet, 1);  // the reader's sheet is made, the target not
  // The last two arguments are the line and column that the report carries, here 3 and 5.
  EXPECT_EQ(ImportDataFile(0, "a.txt", "New", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 3, 5), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{-350, 3, 5, ""}}));
  // The sheet made for the reader before the failure must be gone again.
  EXPECT_EQ(SheetCount(), before);
}

TEST_F(Imports, EveryAllocationThatFailsIsReportedAndLeavesNothing) {
  Write("a.txt", "a b c\n1 x 3\n4 y 6\n");
  Write("f.dat", "  1.5abc\n  2.5def\n");
  // The second import writes over the first one's first two columns.
  const std::pair<const char*, const char*> imports[] = {
      {"FileName = a.txt FileType = ASCII DataSheet = S", "a=1,4 b=x,y c=3,6"},
      {"FileName = f.dat FileType = FASCII Format = {%5f%3s%1*} DataSheet = S", "#1=1.5,2.5 #2=abc,def c=3,6"},
  };
  int before = SheetCount();
  for (auto [text, layout] : imports) {
    bool succeeded = false;
    // The failure moves one allocation further in each round until the import finishes without
    // reaching it, so each allocation on the way has failed once. The limit of 400 only stops a
    // loop that never succeeds, which the check after it reports.
    for (int k = 1; k < 400 && !succeeded; ++k) {
      Clear();
      UtlFailAllocationAt(k);
      ImportCommand(text, 1, 1);
      bool failed = !Numbers().empty();
      // Disarmed before the sheet is inspected, so that a failure not yet used up cannot hit the
      // checks.
      UtlFailAllocationAt(0);
      // The sheet S is the fixture's: an import either filled it or said why not.
      succeeded = !failed;
      if (succeeded) {
        EXPECT_EQ(Layout("S"), layout) << k;
      }
      EXPECT_EQ(SheetCount(), before) << text << " " << k;
    }
    EXPECT_TRUE(succeeded) << text;
  }
}

TEST_F(Imports, AUserBreakStopsTheImport) {
  Write("a.txt", "a b\n1 2\n");
  UtlRequestUserBreak();
  // A break does not count as a failed import: the result is 1, not -1, and the one trace is
  // message 20273.
  EXPECT_EQ(ImportDataFile(0, "a.txt", "S", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 1, 1), 1);
  EXPECT_EQ(Numbers(), std::vector<int>{20273});
}

TEST_F(Imports, FixedFieldsStopAtTheirRecord) {
  // Preview over a record of 9: one 12-character text field, three asked for.
  Write("p.dat", "abcdefgh\nijklmnop\n");
  EXPECT_EQ(Run("Import FileName = p.dat FileType = FASCII Preview EndCol = 3 DataSheet = P;"), 1);
  EXPECT_EQ(Reports(), std::vector<Report>{});
  // The 12-character field is cut at the end of its record, which leaves eight letters, and the
  // two fields after it are empty texts.
  EXPECT_EQ(Layout("P"), "#1=abcdefgh,ijklmnop #2=, #3=,");
  // Fields past a record cut short by the end of the file are empty.
  Write("c.dat", "  1.5abc\n  2.5d");
  EXPECT_EQ(Run("Import FileName = c.dat FileType = FASCII Format = {%5f%3s%1*} DataSheet = C;"), 1);
  // The last record ends early: %5f takes the first five characters, and one letter is left for
  // %3s.
  EXPECT_EQ(Layout("C"), "#1=1.5,2.5 #2=abc,d");
}

// An old-format worksheet of NUMBER cells, (row, column, value) each.
std::string Worksheet(std::initializer_list<std::tuple<int, int, double>> cells) {
  // Writes the low byte first. Values up to 65535 fit, which the tests with far-out cells make use
  // of.
  auto word = [](std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  std::string bytes;
  // Each record is a type word, a length word and then that many bytes; the opening record has
  // type 0 and two bytes of content.
  word(bytes, 0), word(bytes, 2), word(bytes, 1030);
  for (auto [row, column, value] : cells) {
    // The 13 bytes are one format byte, two for the column, two for the row and eight for the
    // value. The column comes before the row, the reverse of the tuple.
    word(bytes, 14), word(bytes, 13);
    bytes += '\xFF';
    word(bytes, column), word(bytes, row);
    char raw[8];
    // The double is copied in the byte order of the machine, so the file comes out right on a
    // little-endian one.
    std::memcpy(raw, &value, 8);
    bytes.append(raw, 8);
  }
  word(bytes, 1), word(bytes, 0);
  return bytes;
}

TEST_F(Imports, AFileThatIsNoWorksheetIsRefused) {
  Write("w.wk1", "x");
  EXPECT_EQ(ImportDataFile(12, "w.wk1", "S", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 2, 3), -1);
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].number, 218);
  // The reader gives its reason first, and the import then adds -350 at the position it was called
  // with.
  EXPECT_EQ(Reports()[1], (Report{-350, 2, 3, ""}));
  Clear();
  // Type 14 is refused for its number, so there is a single report and no -350 after it.
  EXPECT_EQ(ImportDataFile(14, "w.wk1", "S", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 2, 3), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{75, 2, 3, "illegal import type"}}));
}

TEST_F(Imports, OldWorksheetsFillTheRangeAndItsGaps) {
  // Rows and columns count from 0 in the file and from 1 in the sheet. The third row has no cell
  // at all and still becomes a row of missing values.
  Write("w.wk1", Worksheet({{0, 0, 1}, {0, 2, 3}, {1, 1, 5}, {3, 0, 7}, {3, 3, 9}}));
  EXPECT_GE(ImportDataFile(12, "w.wk1", "S", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 1, 1), 1);
  EXPECT_EQ(Reports(), std::vector<Report>{});
  EXPECT_EQ(Layout("S"), "#1=1,M,M,7 #2=M,5,M,M #3=3,M,M,M #4=M,M,M,9");
  // A range inside: columns 2-3 of rows 2-4.
  EXPECT_GE(ImportDataFile(12, "w.wk1", "T", -1, nullptr, nullptr, 2, 3, -1, 2, 4, nullptr, 0, 1, 0, 1, 1), 1);
  EXPECT_EQ(Layout("T"), "#1=5,M,M #2=M,M,M");
  // A start row past the last cell: no rows, no sheet, nothing said.
  Clear();
  EXPECT_EQ(ImportDataFile(12, "w.wk1", "U", -1, nullptr, nullptr, 1, 0, -1, 9, 0, nullptr, 0, 1, 0, 1, 1), -1);
  // The import's own -350 is the only message; the reader adds no reason before it.
  EXPECT_EQ(Numbers(), std::vector<int>{-350});
}

TEST_F(Imports, CellsOutsideTheLargestSheetAreReadErrors) {
  // Else a cell far out would make a range of millions of empty values.
  for (auto [row, column] : {std::pair{0, 256}, std::pair{8192, 0}, std::pair{65535, 65535}}) {
    Write("w.wk1", Worksheet({{0, 0, 1}, {row, column, 2}}));
    Clear();
    EXPECT_EQ(ImportDataFile(12, "w.wk1", "S", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 1, 1), -1);
    EXPECT_EQ(Numbers(), (std::vector<int>{208, -350})) << row << " " << column;
    Clear();
    // The same file read through the translator library is refused as well, but with 75 in place
    // of 208.
    EXPECT_EQ(ImportDataFile(2, "w.wk1", "S", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 1, 1), -1);
    EXPECT_EQ(Numbers(), (std::vector<int>{75, -350})) << row << " " << column;
  }
  // The last row and column are inside.
  Write("w.wk1", Worksheet({{8191, 255, 2}}));
  // Starting at row 8192 leaves a single row. The blank after the M in the next check shows that
  // no second row follows.
  EXPECT_GE(ImportDataFile(12, "w.wk1", "S", -1, nullptr, nullptr, 1, 0, -1, 8192, 0, nullptr, 0, 1, 0, 1, 1), 1);
  EXPECT_EQ(Layout("S").substr(0, 5), "#1=M ");
}

TEST_F(Imports, AUserBreakStopsAWorksheetRead) {
  Write("w.wk1", Worksheet({{0, 0, 1}, {1, 0, 2}}));
  UtlRequestUserBreak();
  ImportDataFile(12, "w.wk1", "S", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 1, 1);
  EXPECT_EQ(Numbers().front(), 20273);
}

// The progress hook runs while an import is under way: a translated import
// started from it finds the library busy.
std::vector<int> g_nested;
// The hook has no parameter for passing results back, so they go into a global. The inner import
// must be refused before it shows this caption, or the hook would call itself again.
void ImportAgain(const char* caption, bool show) {
  if (!show || std::strncmp(caption, "Importing file", 14) != 0) return;
  g_nested.push_back(ImportDataFile(2, "inner.wk1", "Inner", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0,
                                    4, 6));
}

TEST_F(Imports, OneTranslatedImportRunsAtATime) {
  Write("outer.wk1", Worksheet({{0, 0, 1}}));
  Write("inner.wk1", Worksheet({{0, 0, 2}}));
  g_nested.clear();
  UtlProgressHook saved = UtlSetProgressHook(ImportAgain);
  const int outer = ImportDataFile(2, "outer.wk1", "Outer", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 2, 3);
  // The old hook returns before any check, so that the import at the end of the test runs without
  // a nested one.
  UtlSetProgressHook(saved);
  EXPECT_GE(outer, 1);
  EXPECT_EQ(g_nested, std::vector<int>{-1});
  ASSERT_GE(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].number, 346);
  // Column 6 was passed by the inner call and 3 by the outer, so this report belongs to the
  // refused import.
  EXPECT_EQ(Reports()[0].column, 6);
  EXPECT_NE(Reports()[0].argument.find("Only one data file may be imported at a time, so "), std::string::npos);
  EXPECT_NE(Reports()[0].argument.find("inner.wk1 cannot be imported until the other importing task has been "
                                       "completed.\n"),
            std::string::npos);
  EXPECT_EQ(Layout("Outer"), "#1=1");
  // The flag is cleared at the end: the next import runs.
  Clear();
  EXPECT_GE(ImportDataFile(2, "inner.wk1", "Inner", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0, 1, 0, 4, 6), 1);
  EXPECT_EQ(Reports(), std::vector<Report>{});
  EXPECT_EQ(Layout("Inner"), "#1=2");
}

}  // namespace

namespace {

// A record as the split gives it and as the one-pass reading gives it; a
// record that failed is not used.
struct Filled {
  int status;
  std::vector<uint32_t> words;
  bool operator==(const Filled& other) const {
    return status == other.status && (status != 0 || words == other.words);
  }
};

// googletest finds this function by argument-dependent lookup and prints both records with it when
// a comparison fails.
void PrintTo(const Filled& filled, std::ostream* out) {
  *out << "status " << filled.status << ":";
  for (uint32_t word : filled.words) *out << " " << std::hex << word << std::dec;
}

// The caller owns the list and frees it.
ColumnTypeList* TypesOf(const char* letters) {
  ColumnTypeList* list = NewColumnTypeList(int32_t(std::strlen(letters)));
  for (const char* l = letters; *l; ++l) list->types[list->count++] = *l;
  return list;
}

Filled BySplit(std::string_view line, const DelimiterSet& set, bool merge, const ColumnTypeList* types) {
  // Eight words for each column are room enough even if all are texts. The fill pattern shows
  // stray writes: a word touched by one way of filling and not by the other makes the records
  // differ.
  Filled filled{0, std::vector<uint32_t>(size_t(types->count) * 8, 0xABABABABu)};
  TextFields fields;
  filled.status = SplitTextLine(line, set, merge, &fields);
  if (filled.status == 0) FillDelimitedRecord(types, fields, filled.words.data());
  // The fields are freed after a failed split too.
  FreeTextFields(&fields);
  return filled;
}

Filled InOnePass(std::string_view line, const DelimiterSet& set, bool merge, const ColumnTypeList* types) {
  Filled filled{0, std::vector<uint32_t>(size_t(types->count) * 8, 0xABABABABu)};
  filled.status = FillDelimitedLine(line, set, merge, types, filled.words.data());
  return filled;
}

TEST(ImportRecords, OnePassFillsAsTheSplitDoes) {
  const char* lines[] = {
      "1,2,3",          "1,,3",          " 1.5 , -2e3 ,x", "\"1\",2",      "\"a, b\",\"c\",4",
      "1 2\t3",         "1.5x 7",        "+7 -.5 .",       "inf nan 1e39", "1e 5e 1e-",
      "a\"b c\"d 1",    "1,2,\"open",    "\"open, 1",      ",,,",          "  ",
      "12 34 56 78 90", "1\"2\" 3",      "- + ++1 +-1",    "0x10 1,5 1d3", "3, \"x\"",
  };
  const char* sets[] = {nullptr, ",", ";\\t", " "};
  // The lists are both shorter and longer than the lines, and some skip columns, so surplus
  // fields, absent fields and skipped ones are all compared. Twenty lines, four sets, two merge
  // modes and seven lists make 1120 comparisons.
  const char* typeLists[] = {"FFF", "SSS", "F*SF", "*F", "FSFSFS", "S", "FFFFFF"};
  for (const char* line : lines)
    for (const char* delimiters : sets) {
      DelimiterSet set = MakeDelimiterSet(delimiters);
      for (bool merge : {true, false})
        for (const char* letters : typeLists) {
          ColumnTypeList* types = TypesOf(letters);
          EXPECT_EQ(InOnePass(line, set, merge, types), BySplit(line, set, merge, types))
              << "[" << line << "] " << (delimiters ? delimiters : "default") << " merge " << merge << " " << letters;
          FreeColumnTypeList(types);
        }
    }
  // inNumbers is set when a delimiter could also be part of a number, such as the dot or the minus
  // sign; one such character in the set is enough.
  EXPECT_TRUE(MakeDelimiterSet(".").inNumbers);
  EXPECT_TRUE(MakeDelimiterSet(";-").inNumbers);
  EXPECT_FALSE(MakeDelimiterSet(nullptr).inNumbers);
}

}  // namespace
