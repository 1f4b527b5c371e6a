// OLDLOTUS: a range of an old-format worksheet read cell by cell, in the
// order the cells lie in the file, into a new data sheet. A date cell makes
// three columns (year, month, day) in a date column.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/import.h"
#include "commands/text_readers.h"
#include "engine/context.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkutl.h"
#include "worksheet_file.h"

namespace {

// Writes a range's fields in order into the record buffer, a block of
// records at a time.
class CellWriter {
 public:
  // Positions count worksheet columns, not record fields: a date column is one position but three
  // words of the record. For every position the caller writes the value its letter asks for and
  // then calls EndField. The letters are not copied and must outlive the writer.
  CellWriter(ImportFrame* frame, const char* letters, int32_t columns, int32_t rows)
      : frame_(frame), letters_(letters), columns_(columns), rows_(rows) {}

  // The field of the next position.
  char Letter() const { return letters_[field_]; }
  // With 3 columns, record 2 and field 1 give position 2 * 3 + 1 = 7. The product is taken in 64
  // bits because rows times columns may exceed 32.
  int64_t Position() const { return static_cast<int64_t>(record_) * columns_ + field_; }
  bool Done() const { return record_ >= rows_; }

  void Float(float value) { Put(&value, sizeof value); }
  void Missing(int n = 1) {
    for (int i = 0; i < n; ++i) {
      float missing;
      UtlMissingFloat(&missing);
      Float(missing);
    }
  }
  // A text takes its full cell in the record however short it is, so the fields after it keep
  // their offsets.
  void Text(std::string_view text) {
    PutRecordText(cursor(), text);
    at_ += kDsTextCellSize / 4;
  }
  // The empty value of the next position's column.
  void Empty() {
    if (Letter() == 's') Text("");
    else Missing(Letter() == 'd' ? 3 : 1);
  }
  // Ends the position just written: 0, or -1 when a block could not be
  // written.
  int EndField() {
    // The buffer is written when it is full and also after the last row, so a range filled to its
    // end needs no closing Flush.
    if (++field_ < columns_) return 0;
    field_ = 0;
    at_ = 0;
    ++record_;
    if (++held_ == frame_->perBuffer || Done()) return Flush();
    return 0;
  }
  int Flush() {
    // The count is cleared before writing, so the next record starts at the front of the buffer
    // whatever the result.
    const int32_t n = held_;
    held_ = 0;
    return WriteImportRecords(frame_, n);
  }

 private:
  // held_ counts the records now in the buffer, while record_ counts all rows so far; only held_
  // may be used to find the place in the buffer.
  uint32_t* cursor() {
    return frame_->records + static_cast<size_t>(held_) * static_cast<size_t>(frame_->recordUnits) + at_;
  }
  void Put(const void* value, size_t size) {
    // Copies the bits of the value into the word. One word is counted whatever the size, so only
    // 4-byte values may be put this way.
    std::memcpy(cursor(), value, size);
    at_ += 1;
  }

  ImportFrame* frame_;
  const char* letters_;
  int32_t columns_, rows_;
  int32_t record_ = 0, field_ = 0, held_ = 0;
  int32_t at_ = 0;  // words of the current record written
};

std::string NumberText(double value) {
  // Infinities and NaN become an empty text.
  if (!std::isfinite(value)) return {};
  char text[64];
  // %g keeps six significant digits: 1234567 becomes "1.23457e+06".
  std::snprintf(text, sizeof text, "%-g", value);
  return text;
}

// The column's letter decides how much is written, never the cell's kind: one float for 'f', one
// text for 's', three floats for 'd'. A cell that does not suit its column is converted or becomes
// missing, so the record stays aligned.
void StoreCell(CellWriter& out, const WorksheetCell& cell) {
  int year = 0, month = 0, day = 0;
  const bool dateKind = cell.kind == 't';
  const bool dateValid = dateKind && ParseDateYYYYMMDD(cell.text.c_str(), &year, &month, &day) == 0;
  const bool textKind = cell.kind == 's' || cell.kind == 'g';
  switch (out.Letter()) {
    case 'f':
      if (cell.kind == 'i') {
        out.Float(static_cast<float>(cell.integer));
      } else if (dateKind) {
        if (dateValid) out.Float(static_cast<float>((year * 100.0 + month) * 100.0 + day));
        else out.Missing();
      } else if (textKind) {
        out.Missing();
      } else {
        const float f = static_cast<float>(cell.number);
        // Tested after narrowing, so that a number too large for a float becomes missing as well.
        if (std::isfinite(f)) out.Float(f);
        else out.Missing();
      }
      break;
    case 's':
      // In a text column a valid date reads month\day\year, so 20240315 becomes "3\15\2024", and
      // an invalid one "M\M\M".
      if (cell.kind == 'i') out.Text(std::to_string(cell.integer));
      else if (dateKind) out.Text(dateValid ? fmt::format("{}\\{}\\{}", month, day, year) : "M\\M\\M");
      else if (textKind) out.Text(cell.text);
      else out.Text(NumberText(cell.number));
      break;
    default:
      // Anything but a valid date, plain numbers and texts included, leaves year, month and day
      // all missing.
      if (dateValid) {
        out.Float(static_cast<float>(year));
        out.Float(static_cast<float>(month));
        out.Float(static_cast<float>(day));
      } else {
        out.Missing(3);
      }
  }
}

// A name-text entry, quoted so that a comma in a label stays in its name.
std::string NameEntry(std::string_view name) {
  // Quotes inside the label are dropped, as they would end the entry early: 5" pipe becomes "5
  // pipe" in quotes. NameOf later takes the outer pair off again.
  std::string entry = "\"";
  for (char c : name)
    if (c != '"') entry += c;
  return entry + "\"";
}

// The types come from the cells of the first data row alone; a column with no cell there stays
// 'f'. Texts further down such a column are then stored as missing. The caller frees the letters
// with UtlFree.
char* ScanLotusColumnTypes(WorksheetFile* file, int32_t startRow, int32_t startColumn, int32_t endColumn, int* status,
                           int16_t preview) {
  const int32_t n = std::max(endColumn - startColumn + 1, 0);
  auto* letters = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(n) + 1));
  if (!letters) {
    *status = 20046;
    return nullptr;
  }
  std::memset(letters, preview ? 's' : 'f', static_cast<size_t>(n));
  letters[n] = '\0';
  // A preview shows every column as text, so no cell has to be examined.
  if (preview || n == 0) return letters;
  auto fail = [&](int code) {
    *status = code;
    UtlFree(letters);
    return nullptr;
  };
  int r = SeekWorksheetCell(file, startRow, startColumn, status);
  for (;;) {
    // No cell at or after the start means there is nothing to import, which is error 153; other
    // non-zero results are passed on as they are.
    if (r == -1) return fail(153);
    if (r) return fail(r);
    const int row = WorksheetCellRow(file), column = WorksheetCellColumn(file);
    // Cells come in file order, so the first one in another row or right of the range ends the
    // scan.
    if (row != startRow || column > endColumn) break;
    WorksheetCell cell;
    DecodeWorksheetCell(file, &cell);
    switch (cell.kind) {
      case 'd': case 'f': case 'i': letters[column - startColumn] = 'f'; break;
      case 's': case 'g': letters[column - startColumn] = 's'; break;
      case 't': letters[column - startColumn] = 'd'; break;
      default: return fail(208);
    }
    if (column == endColumn) break;
    r = NextWorksheetCell(file);
  }
  return letters;
}

// Builds one entry for each column of the result sheet, so a date column contributes three. A
// negative name row leaves the text empty except in a preview, which uses letters and sets
// *nameRow to 0 so that the caller sees that there are names.
void BuildLotusColumnNames(WorksheetFile* file, int32_t* nameRow, std::string* nameText, int32_t startColumn,
                           int32_t endColumn, int* status, const char* letters, int16_t preview, int32_t count) {
  nameText->clear();
  if (*nameRow < 0) {
    if (preview) {
      const InterpContext* context = CurrentContext();
      // Dividing by 3 allows for two letters and a comma per name within the line buffer.
      const int32_t most = context ? context->lineBufferSize / 3 : count;
      *nameText = MakeLetterColumnNames(std::min(count, most));
      *nameRow = 0;
    }
    return;
  }
  int r = SeekWorksheetCell(file, *nameRow, startColumn, status);
  if (r > 0) return;
  for (int32_t column = startColumn; column <= endColumn; ++column) {
    // The file is passed through once, forwards: cells left of the wanted column are skipped. When
    // the file ends r stays -1, and the remaining columns get their placeholders.
    while (r == 0 && WorksheetCellRow(file) == *nameRow && WorksheetCellColumn(file) < column)
      r = NextWorksheetCell(file);
    if (r > 0) {
      *status = r;
      return;
    }
    const bool date = letters[column - startColumn] == 'd';
    // "*" keeps the place of a column without a label; MakeImportDataSheet leaves such a column
    // unnamed.
    std::string entry = date ? "*,*,*" : "*";
    WorksheetCell cell;
    if (r == 0 && WorksheetCellRow(file) == *nameRow && WorksheetCellColumn(file) == column &&
        DecodeWorksheetCell(file, &cell) == 0 && cell.kind == 's') {
      std::string base = CutToCharacter(cell.text, kDsNameSize - 1);
      // Blanks after the first character become underscores. A date column headed "Sale Date"
      // gives Sale_Date_YR, Sale_Date_MO and Sale_Date_DY.
      for (size_t i = 1; i < base.size(); ++i)
        if (base[i] == ' ') base[i] = '_';
      entry = date ? NameEntry(base + "_YR") + "," + NameEntry(base + "_MO") + "," + NameEntry(base + "_DY")
                   : NameEntry(base);
    }
    if (column > startColumn) *nameText += ',';
    *nameText += entry;
  }
}

// The file holds only the cells that exist, so every gap between one cell and the next is filled
// with empty values, and the sheet gets a value at each position of the range.
void ReadLotusCells(WorksheetFile* file, ImportFrame* frame, int32_t startColumn, int32_t endColumn, int32_t startRow,
                    int32_t rows, const char* letters, int* status) {
  const int32_t columns = endColumn - startColumn + 1;
  CellWriter out(frame, letters, columns, rows);
  // The last position: 4 rows of 3 columns give 11.
  const int64_t last = static_cast<int64_t>(rows) * columns - 1;
  // Fills every position before target with empty values.
  auto fillTo = [&](int64_t target) {
    while (!out.Done() && out.Position() < target) {
      out.Empty();
      // Sets the status to -1, for a failure already reported, and returns false, since the
      // negation of -1 is false.
      if (out.EndField()) return !(*status = -1);
    }
    return true;
  };
  int r = SeekWorksheetCell(file, startRow, startColumn, status);
  while (!out.Done()) {
    if (UtlPollUserBreak()) {
      *status = 20273;
      return;
    }
    if (r > 0) {
      *status = r;
      return;
    }
    // The file ended before the range did: the remaining rows are filled so that they do not go
    // unwritten.
    if (r == -1) {
      fillTo(last + 1);
      return;
    }
    const int column = WorksheetCellColumn(file);
    if (column >= startColumn && column <= endColumn) {
      // With start row 1, start column 0 and 3 columns, the cell at row 3, column 2 has position
      // (3 - 1) * 3 + 2 = 8.
      const int64_t at = static_cast<int64_t>(WorksheetCellRow(file) - startRow) * columns + (column - startColumn);
      if (at > last) {
        fillTo(last + 1);
        return;
      }
      if (!fillTo(at)) return;
      // A second cell at a place already filled is passed over.
      if (at == out.Position()) {
        WorksheetCell cell;
        DecodeWorksheetCell(file, &cell);
        StoreCell(out, cell);
        if (out.EndField()) {
          *status = -1;
          return;
        }
      }
    }
    r = NextWorksheetCell(file);
  }
}

}  // namespace

// Takes rows and columns counted from 1 and works with them from 0, where -1 means not given. The
// range is settled first, then the column types, the names, the sheet and last the cells, as each
// step needs the one before. A negative result means no sheet was made; otherwise the sheet is
// returned even if reading stopped partway.
int ImportLotusFile(const char* path, const char* sheetName, int32_t nameRow, int16_t startColumn, int16_t endColumn,
                    int16_t startRow, int16_t endRow, int16_t preview, char* buffer, uint16_t size) {
  // With names in row 1 and data starting there too, the data begin one row lower, so the names
  // are not read as values.
  if (nameRow == 1 && startRow == 1) startRow = 2;
  int32_t names = nameRow > 0 ? nameRow - 1 : -1;
  int32_t first = std::max(startRow - 1, 0);
  int32_t firstColumn = std::max(startColumn - 1, 0);
  int32_t lastRow = endRow > 0 ? endRow - 1 : -1;
  int32_t lastColumn = endColumn > 0 ? endColumn - 1 : -1;

  InterpContext* context = CurrentContext();
  char* savedBuffer = context ? context->lineBuffer : nullptr;
  const uint16_t savedSize = context ? context->lineBufferSize : 0;
  // The caller's buffer stands in for the context's line buffer during the import; its size limits
  // the names of a preview. The saved pair is put back before returning.
  if (context && buffer) {
    context->lineBuffer = buffer;
    context->lineBufferSize = size;
  }
  SetReaderMessageText(path);
  int status = 0;
  int sheet = -1;
  bool captioned = false;
  char* letters = nullptr;
  char* typeText = nullptr;
  ColumnTypeList* types = nullptr;
  ImportFrame frame;
  WorksheetFile* file = OpenWorksheetFile(path, nullptr, &status);

  // Run as a lambda so that each early return still reaches the reporting and cleanup below.
  if (file) [&] {
    UtlSetProgressCaption(nullptr, "Importing Lotus file", 1);
    captioned = true;
    if (lastRow < 0 && (lastRow = FindLastWorksheetRow(file, first, &status)) < 0 && status) return;
    if (lastColumn < 0 && (lastColumn = FindLastWorksheetColumn(file, first, lastRow, firstColumn, &status)) < 0 &&
        status)
      return;
    const int32_t rows = lastRow - first + 1;
    // Also taken when no last row was found: lastRow is then -1 and rows is 0 or less. No status
    // is set, and the caller sees the sheet number -1.
    if (rows < 1) return;
    if (!(letters = ScanLotusColumnTypes(file, first, firstColumn, lastColumn, &status, preview))) return;
    if (!(types = LotusTypesToColumnTypes(letters))) {
      status = 20046;
      return;
    }
    // CellWriter writes a value for every letter. If the type list were shorter, its records would
    // be longer than the buffer's layout allows.
    if (!CoversLotusTypes(types, letters)) {
      status = 75;
      return;
    }
    std::string nameText;
    BuildLotusColumnNames(file, &names, &nameText, firstColumn, lastColumn, &status, letters, preview,
                          lastColumn - firstColumn + 1);
    if (status) return;
    const bool haveNames = names >= 0 && !nameText.empty();
    // Names and types both begin at the first imported column, hence the two false flags and the
    // range 1 to 0, meaning all. The row count is known, so the columns are made at full length
    // and the frame need not grow them.
    typeText = MakeImportDataSheet(sheetName, haveNames, false, false, types->count, rows, 1, 0, nameText.c_str(),
                                   nullptr, types, &sheet, &status);
    if (!typeText || status) return;
    if ((status = OpenImportFrame(&frame, sheet, typeText, rows))) return;
    ReadLotusCells(file, &frame, firstColumn, lastColumn, first, rows, letters, &status);
  }();

  // Reported while the message text is still the one set for this import.
  ReportReaderStatus(status);
  if (captioned) UtlSetProgressCaption(nullptr, "", 0);
  if (context && buffer) {
    context->lineBuffer = savedBuffer;
    context->lineBufferSize = savedSize;
  }
  CloseImportFrame(&frame);
  UtlFree(typeText);
  UtlFree(letters);
  FreeColumnTypeList(types);
  // A failure to close is reported on its own and does not change the result.
  if (file && CloseWorksheetFile(file) != 0) UtlReportMessage(209, "", GetCurrentLine(), kUtlNoPosition);
  return sheet;
}
