// The old-format worksheet record reader, and the LOTUS back end's grid
// through the library's entry points. Files are built here record by record.
#include "worksheet_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "stattran.h"

namespace {

// Two bytes, low byte first: 1030, which is 0x0406, becomes 06 04, and -7 becomes F9 FF.
std::string Word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A record is its opcode, the length of its data and the data; the length leaves out the four
// bytes before the data.
std::string Record(int opcode, const std::string& data) { return Word(opcode) + Word(int(data.size())) + data; }

// Every cell record starts with the same five bytes: one byte 0xFF, then the column and the row.
// The column comes first in the file although the row comes first in the arguments here.
std::string Cell(int opcode, int row, int column, const std::string& body) {
  return Record(opcode, "\xFF" + Word(column) + Word(row) + body);
}

// The apostrophe before the text belongs to the file format and is not part of the value: "'abc"
// is read back as "abc".
std::string Label(int row, int column, const std::string& text) { return Cell(15, row, column, "'" + text + '\0'); }

std::string Number(int row, int column, double v) {
  std::string bytes(8, '\0');
  // The double's bytes are copied as they lie in memory, so the files are right on a little-endian
  // machine.
  std::memcpy(bytes.data(), &v, 8);
  return Cell(14, row, column, bytes);
}

std::string Integer(int row, int column, int v) { return Cell(13, row, column, Word(v)); }

// The stored result comes first, then the length of the formula's code and the code itself.
std::string Formula(int row, int column, double v, const std::string& code) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &v, 8);
  return Cell(16, row, column, bytes + Word(int(code.size())) + code);
}

std::string Date(int row, int column, int y, int m, int d) {
  // The stored result is 0, so an expected 19941231 can only come from the code, which carries 94,
  // 12 and 31 as words.
  return Formula(row, column, 0, "\x05" + Word(y) + "\x05" + Word(m) + "\x05" + Word(d) + "\x36\x03");
}

std::string Bof(int version = 1030) { return Record(0, Word(version)); }
const std::string kEof = Record(1, "");

std::string Sheet(const std::vector<std::string>& cells) {
  std::string bytes = Bof();
  for (const std::string& c : cells) bytes += c;
  return bytes + kEof;
}

class TempFile {
 public:
  // mkstemp makes a new file with a unique name, so tests running side by side do not share one.
  // The descriptor is closed at once because the readers open the file by its path; the file is
  // removed with the object.
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/worksheet_testXXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fd);
    }
  }
  ~TempFile() { unlink(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

struct OpenCase {
  const char* what;
  std::string bytes;
  int status;
};

TEST(WorksheetFile, OpenChecksTheBofRecord) {
  // A lone BOF record gives 208 rather than 0, so opening also reads what comes after it. A file
  // that does not start with an accepted BOF gives 218, and an empty one counts among these.
  const OpenCase cases[] = {
      {"a text file", "x,y\n1,2\n", 218},
      {"another version", Bof(1029) + kEof, 218},
      {"a BOF of the wrong length", Record(0, Word(1030) + "x") + kEof, 218},
      {"an empty file", "", 218},
      {"a BOF cut off from what follows", Bof(), 208},
      {"a worksheet", Sheet({}), 0},
      {"an old release's worksheet", Bof(1028) + kEof, 0},
  };
  for (const OpenCase& c : cases) {
    TempFile file(c.bytes);
    // Starts at a value no case expects, so a success must write its 0.
    int status = -99;
    WorksheetFile* f = OpenWorksheetFile(file.path(), nullptr, &status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(f != nullptr, c.status == 0) << c.what;
    // Runs for the refused files too: closing a null pointer must give 0.
    EXPECT_EQ(CloseWorksheetFile(f), 0);
  }
  int status = 0;
  EXPECT_EQ(OpenWorksheetFile("", nullptr, &status), nullptr);
  EXPECT_EQ(status, 217);
  EXPECT_EQ(OpenWorksheetFile("/nonexistent/l.wk1", nullptr, &status), nullptr);
  EXPECT_EQ(status, -24);
}

// Walks every cell: "row,column:kind:value" per cell, then the end status.
std::string Walk(const std::string& bytes) {
  TempFile file(bytes);
  int status = 0;
  WorksheetFile* f = OpenWorksheetFile(file.path(), nullptr, &status);
  if (!f) return "open " + std::to_string(status);
  std::string out;
  int r;
  // 0 means a cell is ready to decode; -1 is the regular end, and other values are errors. The
  // final value goes into the text, so a test sees both the cells read before a stop and its
  // cause.
  while ((r = NextWorksheetCell(f)) == 0) {
    const int row = WorksheetCellRow(f), column = WorksheetCellColumn(f);
    WorksheetCell cell;
    DecodeWorksheetCell(f, &cell);
    char value[96];
    // Only kind 'i' is read from the integer, and 'd' and 'f' from the number; the other kinds are
    // printed from the text, dates included.
    if (cell.kind == 'i') std::snprintf(value, sizeof value, "%d", cell.integer);
    else if (cell.kind == 'd' || cell.kind == 'f') std::snprintf(value, sizeof value, "%g", cell.number);
    else std::snprintf(value, sizeof value, "%s", cell.text.c_str());
    out += std::to_string(row) + "," + std::to_string(column) + ":" + cell.kind + ":" + value + " ";
  }
  CloseWorksheetFile(f);
  return out + "end " + std::to_string(r);
}

TEST(WorksheetFile, DecodesEachKindOfCell) {
  // The formula at (1, 1) is followed by a record with its text result, and the two must come out
  // as one cell of kind 'g'. The 0x99 record is passed over, and a label that is not UTF-8 is
  // converted.
  const std::string bytes = Sheet({
      Integer(0, 0, -7), Number(0, 1, 1.5), Label(0, 2, "abc"), Date(0, 3, 94, 12, 31),
      Formula(1, 0, 2.25, "\x01\x03"), Formula(1, 1, 0, "\x01\x03") + Cell(51, 1, 1, std::string("txt") + '\0'),
      Record(0x99, "other record"), Label(1, 2, "caf\xE9"), Label(1, 3, "\xC3\xA9t\xC3\xA9"),
  });
  EXPECT_EQ(Walk(bytes),
            "0,0:i:-7 0,1:d:1.5 0,2:s:abc 0,3:t:19941231 1,0:f:2.25 1,1:g:txt 1,2:s:caf\xC3\xA9 "
            "1,3:s:\xC3\xA9t\xC3\xA9 end -1");
}

TEST(WorksheetFile, TextsEndWithTheirRecord) {
  // Neither text has its zero: each must stop at its own record's end, not
  // run into the record after it.
  const std::string label = Record(15, "\xFF" + Word(0) + Word(0) + "'abc");
  const std::string string = Record(51, "\xFF" + Word(1) + Word(0) + "xyz");
  const std::string bytes = Sheet({label, Formula(0, 1, 0, "\x01\x03") + string, Record(0x99, "LEAK")});
  EXPECT_EQ(Walk(bytes), "0,0:s:abc 0,1:g:xyz end -1");
}

TEST(WorksheetFile, StopsAtCellsOutOfRowOrderAndBadRecords) {
  // Cells must come by row and then by column; the one that breaks the order is not delivered, and
  // 216 takes its place.
  EXPECT_EQ(Walk(Sheet({Number(1, 0, 1), Number(0, 1, 2)})), "1,0:d:1 end 216");
  EXPECT_EQ(Walk(Sheet({Number(0, 2, 1), Number(0, 1, 2)})), "0,2:d:1 end 216");
  // Two cells at one place are in order.
  EXPECT_EQ(Walk(Sheet({Number(0, 1, 1), Number(0, 1, 2)})), "0,1:d:1 0,1:d:2 end -1");
  // The size limit holds for skipped records as well: one byte over the record area fails, while a
  // record that fills it exactly passes.
  EXPECT_EQ(Walk(Sheet({Record(0x99, std::string(kWorksheetRecordArea + 1, 'x'))})), "end 208");
  EXPECT_EQ(Walk(Sheet({Record(0x99, std::string(kWorksheetRecordArea, 'x'))})), "end -1");
  // Cut short inside a record, and with no EOF record.
  EXPECT_EQ(Walk(Bof() + Number(0, 0, 1).substr(0, 10)), "end 208");
  // Without the EOF record the last cell is not delivered either: the error comes in its place.
  EXPECT_EQ(Walk(Bof() + Number(0, 0, 1)), "end 208");
  // An EOF record whose length is missing still ends the file.
  EXPECT_EQ(Walk(Bof() + Number(0, 0, 1) + Word(1)), "0,0:d:1 end -1");
  // A cell record too short for its place.
  EXPECT_EQ(Walk(Sheet({Record(14, "\xFF\x01")})), "end 208");
}

TEST(WorksheetFile, SeeksAndFindsTheLastRowAndColumn) {
  const std::string bytes = Sheet({Number(0, 0, 1), Number(0, 4, 2), Number(2, 1, 3), Number(5, 2, 4)});
  TempFile file(bytes);
  int status = 0;
  WorksheetFile* f = OpenWorksheetFile(file.path(), nullptr, &status);
  ASSERT_NE(f, nullptr);
  // Seeking stops at the first cell at or after the place in reading order: (0, 1) finds (0, 4),
  // and (1, 0) finds (2, 1).
  EXPECT_EQ(SeekWorksheetCell(f, 0, 1, &status), 0);
  EXPECT_EQ(WorksheetCellColumn(f), 4);
  EXPECT_EQ(SeekWorksheetCell(f, 1, 0, &status), 0);
  EXPECT_EQ(WorksheetCellRow(f), 2);
  EXPECT_EQ(SeekWorksheetCell(f, 6, 0, &status), -1);
  // The seek before this ran to the end, so the search cannot depend on where the reader stands.
  EXPECT_EQ(FindLastWorksheetRow(f, 0, &status), 5);
  EXPECT_EQ(FindLastWorksheetRow(f, 6, &status), 5);  // none from there: the row before
  EXPECT_EQ(FindLastWorksheetColumn(f, 0, 2, 0, &status), 4);
  // Rows 1 to 5 hold cells in columns 1 and 2 only; the 4 found above lies in row 0, outside the
  // range.
  EXPECT_EQ(FindLastWorksheetColumn(f, 1, 5, 0, &status), 2);
  EXPECT_EQ(FindLastWorksheetColumn(f, 1, 5, 3, &status), 2);  // none from column 3: the one before
  // Running past the last cell is an answer, not an error, so the status stays 0.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CloseWorksheetFile(f), 0);
}

// The LOTUS back end, through the entry points.
std::vector<std::string> Translate(const std::string& bytes, int mode, int32_t nameRow, int32_t firstRow = 0,
                                   int32_t lastColumn = -1, bool* found = nullptr) {
  TempFile file(bytes);
  std::vector<std::string> out;
  if (ST_OPENINPUTFILE(ST_LOTUS, file.path()) != 0) return {"not opened"};
  ST_SETWKSRANGE(firstRow, 0, -1, lastColumn);
  ST_SETWKSNAMEROW(mode, nameRow);
  const int n = ST_READDICT();
  // Asked after the dictionary read, which is where the library decides about names.
  if (found) *found = ST_GETWKSNAMESTAT() == 0;
  std::string names;
  char name[64];
  for (int i = 0; i < n; ++i) {
    ST_COPYVARNAME(i, name, sizeof name);
    names += std::string(i ? "," : "") + name + (ST_VARNAMEMADEUP(i) ? "?" : "") + ":" +
             std::to_string(ST_GETVARTYPE(i));
  }
  // The first element is the dictionary line and the records follow it, so a test can compare
  // either part.
  out.push_back(names);
  ST_INITREADONLY();
  while (ST_READRECORD() == 0) {
    std::string row;
    for (int i = 0; i < n; ++i) {
      const void* data = nullptr;
      int type = 0;
      char cell[64] = "M";
      if (ST_GETVARDATA(i, &data, &type) == 0) {
        int m = 0, d = 0, y = 0;
        if (type == ST_NUMBER) std::snprintf(cell, sizeof cell, "%g", *static_cast<const double*>(data));
        // The apostrophe marks a text, so that the text "2" and the number 2 would look different
        // in a row.
        if (type == ST_TEXT) std::snprintf(cell, sizeof cell, "'%s", static_cast<const char*>(data));
        if (type == ST_DATE && ST_IDATETOMDY(data, &m, &d, &y) == 0) std::snprintf(cell, sizeof cell, "%d-%d-%d", y, m, d);
      }
      row += (i ? "|" : "") + std::string(cell);
    }
    out.push_back(row);
  }
  ST_CLOSEFILES();
  return out;
}

TEST(LotusBackEnd, ReadsCellsInAnyOrderIntoTheRange) {
  // Column by column, with a gap at (1, 1) and a value that is no text in
  // a text column.
  const std::string bytes = Sheet({Label(0, 0, "x"), Number(1, 0, 1.5), Number(2, 0, 2), Label(0, 1, "t"),
                                   Label(2, 1, "u"), Label(0, 2, "when"), Date(1, 2, 94, 12, 31), Number(2, 2, 4)});
  using Rows = std::vector<std::string>;
  // Each type comes from row 1, the first data row: "t" has no cell there and becomes a number,
  // yet its later "u" stays a text. In the same way the 4 under a date stays a number.
  EXPECT_EQ(Translate(bytes, 2, 0, 1), (Rows{"x:1,t:1,when:4", "1.5|M|1994-12-31", "2|'u|4"}));
  // No name row: letters, made up; the first row is data.
  EXPECT_EQ(Translate(bytes, 1, 0, 0, 1), (Rows{"A?:2,B?:2", "'x|'t", "1.5|M", "2|'u"}));
  // Let the library decide: a text over a number is a row of names.
  bool found = false;
  EXPECT_EQ(Translate(bytes, 0, 0, 0, -1, &found)[0], "x:1,t:1,when:4");
  EXPECT_TRUE(found);
  // Starting at row 1, the first row holds numbers and cannot be names, so letters are made up and
  // that row is data.
  EXPECT_EQ(Translate(bytes, 0, 0, 1, -1, &found)[0], "A?:1,B?:1,C?:4");
  EXPECT_FALSE(found);
}

TEST(LotusBackEnd, RefusesFilesOfOtherFormats) {
  TempFile text("x,y\n");
  EXPECT_EQ(ST_OPENINPUTFILE(ST_LOTUS, text.path()), ST_WRONGTYPE);
  ST_CLOSEFILES();
  EXPECT_EQ(ST_OPENINPUTFILE(ST_LOTUS, "/nonexistent/l.wk1"), ST_CANNOTOPEN);
  ST_CLOSEFILES();
  // A worksheet that breaks off is a read error.
  TempFile cut(Bof() + Number(0, 0, 1).substr(0, 9));
  ASSERT_EQ(ST_OPENINPUTFILE(ST_LOTUS, cut.path()), 0);
  EXPECT_LT(ST_READDICT(), 0);
  ST_CLOSEFILES();
}

}  // namespace
