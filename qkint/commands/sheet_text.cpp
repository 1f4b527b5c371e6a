/*
 * Writes chosen columns and rows of data sheets to a text file, either as justified fields that
 * wrap at a line length or as delimited fields. PrintExportCommand scans the options, fills in
 * what was left out and calls WriteDataSheetTextAt, which checks the columns, opens the file and
 * takes each cell from an OutputColumn through one text buffer to a TextOutput. A null delimiter
 * selects the justified layout all the way down. Write failures stay as state in the TextOutput,
 * which must be flushed before its stream is closed.
 */
#include "commands/sheet_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builtins/row_expressions.h"
#include "commands/command_framework.h"
#include "engine/column_lists.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/range_lists.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

constexpr const char* kPrintKeywords[] = {"datasheet",  "columns",     "rows",   "to", "LineLength",
                                          "columnNames", "quotes", "delimiter", nullptr};
constexpr CommandFamily kPrintCommands{kPrintKeywords, kColumnCommandSets, 10, 25};
// The values are positions in kPrintKeywords, so the two lists must keep the same order.
enum PrintKeyword { kDataSheet = 0, kColumns, kRows, kTo, kLineLength, kColumnNames, kQuotes, kDelimiter };

// DsFormatValue's buffer.
constexpr uint32_t kNumberTextSize = 80;
constexpr size_t kFlushBytes = 1 << 16;

// One listed column as the writer reads it: its type, format and length
// taken once, its values a block at a time.
class OutputColumn {
 public:
  OutputColumn(int32_t sheet, int32_t column) {
    status_ = DsGetColumnType(sheet, column, &type_);
    if (status_ == 0) status_ = DsGetColumnFormat(sheet, column, &format_);
    if (status_ == 0) {
      length_ = DsGetColumnLength(sheet, column);
      col_ = DsGetColumn(sheet, column);
      // With length 0 each row gives an empty field, and Format never calls Cell with a null col_.
      if (!col_) length_ = 0;
    }
  }
  ~OutputColumn() { Unlock(); }
  // The object holds a block lock; a copy would release the same lock a second time.
  OutputColumn(const OutputColumn&) = delete;
  OutputColumn& operator=(const OutputColumn&) = delete;

  int Status() const { return status_; }
  int Width() const { return format_.width; }
  char Justification() const { return format_.justification; }

  // The cell's field into out (kCellTextSize bytes): its width in *width,
  // its length in bytes in *bytes.
  int Format(int32_t row, const char* delimiter, bool quotes, char* out, int* width, size_t* bytes) {
    // With a delimiter the field is the text itself, made in place.
    char justified[kCellTextSize];
    char* text = delimiter ? out : justified;
    text[0] = '\0';
    size_t length = 0;
    // A row past the end of this column is no error: the text stays empty, so columns of different
    // lengths can share the same lines.
    if (row >= 1 && row <= length_ && (type_ == 'F' || type_ == 'S')) {
      const unsigned char* cell = Cell(row);
      if (!cell) {
        out[0] = '\0';
        *width = 0;
        *bytes = 0;
        return kDsInternal;
      }
      if (type_ == 'F') {
        float value;
        std::memcpy(&value, cell, sizeof value);
        // A value the format cannot show leaves the field empty.
        DsFormatValue(value, format_.precision, format_.format, text, kNumberTextSize);
        length = std::strlen(text);
      } else {
        // A text that fills the whole cell need not have a terminator, so the count stops at the
        // cell size.
        const size_t n = strnlen(reinterpret_cast<const char*>(cell), kDsTextCellSize);
        char* at = text;
        if (quotes) *at++ = '"';
        std::memcpy(at, cell, n);
        at += n;
        if (quotes) *at++ = '"';
        *at = '\0';
        length = size_t(at - text);
      }
    }
    // Here the width is the byte count, not the character count; TextOutput::Field ignores it when
    // there is a delimiter.
    if (delimiter) {
      *width = int(length);
      *bytes = length;
      return 0;
    }
    // JustifyText leaves out untouched for a justification other than L, R or C; the field is then
    // empty instead of holding old bytes.
    out[0] = '\0';
    JustifyText(format_.justification, format_.width, out, text);
    *bytes = std::strlen(out);
    *width = CountTextCharacters(out, *bytes);
    return 0;
  }

 private:
  // The row's cell, from the block in hand or the one it lies in.
  const unsigned char* Cell(int32_t row) {
    const int32_t size = type_ == 'S' ? kDsTextCellSize : 4;
    // Rows read in sequence mostly stay within one block, so the lock is kept between calls and
    // changes only when the row falls outside first_ to first_ + rows_ - 1.
    if (!cells_ || row < first_ || row >= first_ + rows_) {
      Unlock();
      int32_t block = 0, position = 0;
      if (DsLocateRow(col_, row, &block, &position) != 0) return nullptr;
      cells_ = static_cast<const unsigned char*>(DsLockBlockForReading(col_, block));
      // After a failed lock cells_ is null, so Unlock releases nothing and the next call tries
      // again.
      if (!cells_) return nullptr;
      block_ = block;
      // The position counts from 0 within the block: if row 130 lies at position 4, first_ becomes
      // 126 and the offset below is 4 again.
      first_ = row - position;
      rows_ = DsGetBlockLength(col_, block);
    }
    return cells_ + size_t(row - first_) * size;
  }
  void Unlock() {
    if (cells_) DsUnlockBlock(col_, block_);
    // Cleared so that a second call, such as the destructor's, does not unlock the block again.
    cells_ = nullptr;
  }

  char type_ = 0;
  DsDisplayFormat format_{};
  int32_t length_ = 0;
  const COL* col_ = nullptr;
  int status_ = 0;
  int32_t block_ = -1;
  int32_t first_ = 0;
  int32_t rows_ = 0;
  const unsigned char* cells_ = nullptr;
};

// The file's text, gathered and written a large piece at a time; fields
// wrap to a new line where the line length says.
class TextOutput {
 public:
  TextOutput(std::FILE* file, int32_t lineLength, const char* delimiter)
      : file_(file), lineLength_(lineLength), delimiter_(delimiter), delimiterBytes_(delimiter ? std::strlen(delimiter) : 0) {
    // Room for the 65536 bytes that trigger a write and for the field that crosses that mark.
    buffer_.reserve(kFlushBytes + 2 * kCellTextSize);
  }

  void Field(const char* text, size_t bytes, int width) {
    if (!delimiter_) {
      // With line length 80 and fields 12 wide, six fields make 72 and the seventh would make 84,
      // so it starts a new line. The test for running_ > 0 prevents an empty line before a field
      // that is too wide by itself.
      if (running_ > 0 && running_ + width > lineLength_) EndLine();
      running_ += width;
    }
    buffer_.append(text, bytes);
    // The delimiter follows each field, the last one of a line too: two values give "1,2,".
    if (delimiter_) buffer_.append(delimiter_, delimiterBytes_);
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  void EndLine() {
    buffer_ += '\n';
    running_ = 0;
  }
  // False once a write came up short.
  bool Flush() {
    // A failure sticks: later text is dropped without another write. Field ignores this result, so
    // the writing loop asks Failed() instead.
    if (!buffer_.empty() && !failed_) failed_ = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size();
    buffer_.clear();
    return !failed_;
  }
  bool Failed() const { return failed_; }

 private:
  // Not owned: the function that opened the stream closes it, after the last Flush, since there is
  // no destructor to write what is left in the buffer.
  std::FILE* file_;
  int32_t lineLength_;
  const char* delimiter_;
  size_t delimiterBytes_;
  std::string buffer_;
  int64_t running_ = 0;
  bool failed_ = false;
};

int DelimiterWidth(const char* delimiter) {
  if (!delimiter) return 0;
  int width = CountTextCharacters(delimiter, std::strlen(delimiter));
  // A tab counts as 8 columns, 1 as a character and 7 more here.
  for (const char* c = delimiter; *c; ++c) width += *c == '\t' ? 7 : 0;
  return width;
}

// ---------------------------------------------------------------- the command's text

struct PrintParse {
  int sheet = -1;
  std::string sheetName;  // as the datasheet option wrote it
  // Both lists are owned here and freed by the destructor, so early returns need no clean-up. Null
  // after a good scan means that the option was not given, and PrintExportCommand then builds the
  // default.
  ColumnRefList* columns = nullptr;
  ColRowRangeList* rows = nullptr;
  std::string file;
  int32_t lineLength = 80;
  bool names = false;
  bool quotes = true;
  bool haveDelimiter = false;
  std::string delimiter;

  PrintParse() = default;
  PrintParse(const PrintParse&) = delete;
  PrintParse& operator=(const PrintParse&) = delete;
  ~PrintParse() {
    DsFreeColumnRefList(columns);
    FreeColRowRangeList(rows);
  }
};

// Y or N by the first letter; false after 10348.
bool YesNo(CommandScan& scan, bool* flag) {
  std::string value;
  if (!scan.TakeValue(&value)) return false;
  const char first = value.empty() ? '\0' : value[0];
  if (first == 'Y' || first == 'y') *flag = true;
  else if (first == 'N' || first == 'n') *flag = false;
  else return scan.Error(10348, value);
  return true;
}

class PrintParser : public CommandParser {
 public:
  explicit PrintParser(PrintParse* parse) : parse_(parse) {}

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return SheetName(scan);
      case kColumns: return Columns(scan);
      case kRows: return Rows(scan);
      case kTo: return FileName(scan);
      case kLineLength: return LineLength(scan);
      case kColumnNames: return YesNo(scan, &parse_->names);
      case kQuotes: return YesNo(scan, &parse_->quotes);
      case kDelimiter:
        if (!scan.TakeValue(&parse_->delimiter)) return false;
        parse_->haveDelimiter = true;
        return true;
      default: return scan.Error(73, scan.Word());
    }
  }

 private:
  bool SheetName(CommandScan& scan) {
    std::string value;
    int sheet = -1;
    if (!TakeSheetName(scan, &value, &sheet)) return false;
    if (sheet < 0) {
      // Nothing can be written from a sheet that is not there.
      scan.MarkFailed();
      return scan.Error(sheet, value);
    }
    parse_->sheet = sheet;
    parse_->sheetName = value;
    return true;
  }

  bool Columns(CommandScan& scan) {
    std::string text;
    if (!scan.TakeList(&text)) return false;
    DsFreeColumnRefList(parse_->columns);
    // Names are resolved at once against the sheet held at this moment; a sheet set later does not
    // change a list already made.
    parse_->columns = ColumnListFromString(text.c_str(), scan.Line(), scan.Column(), kColumnsReportMissing, false,
                                           static_cast<int16_t>(parse_->sheet), true);
    if (!parse_->columns) scan.MarkFailed();
    return true;
  }

  bool Rows(CommandScan& scan) {
    std::string text;
    if (!scan.TakeList(&text)) return false;
    int16_t error = 0;
    const char* condition = ParseRowExpression(text.c_str(), &error);
    if (error) return scan.Error(error);
    // The text is tried as a condition first, because only row lists are accepted here; a
    // condition is refused with 126.
    if (condition) return scan.Error(126);
    int status = 0;
    COLLIST* list =
        ParseRowList(text.c_str(), scan.Line(), scan.Column(), &status, static_cast<int16_t>(parse_->sheet));
    FreeColRowRangeList(parse_->rows);
    // Only the ranges made from the list are kept. The list itself is deleted whether or not they
    // could be made, and status 1 counts as failure even when a list came back.
    parse_->rows = list && status != 1 ? MakeColRowRangeList(list, 0, 1) : nullptr;
    DeleteCOLLIST(list);
    if (!parse_->rows) scan.MarkFailed();
    return true;
  }

  bool FileName(CommandScan& scan) {
    // When the scan has stopped, false goes back without adding message 115.
    if (!scan.TakeNext(&parse_->file) || parse_->file.empty()) return scan.Stopped() ? false : scan.Error(115);
    return true;
  }

  bool LineLength(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    int32_t n = 0;
    // from_chars does not accept a leading plus sign, so it is skipped. Text that is no number, or
    // one too large, leaves n at 0 and is refused below with 234.
    const char* start = value.data() + (value.starts_with('+') ? 1 : 0);
    std::from_chars(start, value.data() + value.size(), n);
    if (n < 1) return scan.Error(234, value);
    parse_->lineLength = n;
    return true;
  }

  PrintParse* parse_;
};

bool Blank(const char* text) {
  for (const char* c = text ? text : ""; *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
  return true;
}

int16_t RunPrintExport(char mode) {
  return RunCommandHandler(
      [mode](const char* text, int line, int column) { return PrintExportCommand(text, line, column, mode); });
}

}  // namespace

int CountTextCharacters(const char* text, size_t bytes) {
  int n = 0;
  // Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx), so a
  // two-byte letter counts once.
  for (size_t i = 0; i < bytes; ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return n;
}

// Pads by characters, not bytes, so out needs the text's bytes plus the padding and a terminator.
// A text of 4 characters in width 9 has room 5: R puts 5 blanks before it, C puts 2 before and 3
// after, L puts 5 after.
void JustifyText(char justification, int width, char* out, const char* text) {
  if (justification != 'L' && justification != 'R' && justification != 'C') return;
  const size_t bytes = std::strlen(text);
  const int room = width - CountTextCharacters(text, bytes);
  // A text as wide as the field or wider is copied whole, never cut.
  if (room <= 0) {
    std::memmove(out, text, bytes + 1);
    return;
  }
  const int before = justification == 'R' ? room : justification == 'C' ? room / 2 : 0;
  // The text moves before the blanks are written, so out and text may be the same buffer.
  std::memmove(out + before, text, bytes);
  std::memset(out, ' ', size_t(before));
  std::memset(out + before + bytes, ' ', size_t(room - before));
  out[bytes + size_t(room)] = '\0';
}

int FormatCellText(int32_t sheet, int32_t column, int32_t row, const char* delimiter, char* out, int* width,
                   bool quotes, char /*mode*/) {
  // Made for a single cell: the column's details are fetched and its block locked and released on
  // each call, which is why the file writer keeps its OutputColumns instead.
  OutputColumn cell(sheet, column);
  if (int code = cell.Status()) {
    out[0] = '\0';
    *width = 0;
    return code;
  }
  size_t bytes = 0;
  return cell.Format(row, delimiter, quotes, out, width, &bytes);
}

int WriteDataSheetTextAt(const ColumnRefList* refs, ColRowRangeList* rows, const char* fileName, int32_t lineLength,
                         bool names, const char* delimiter, bool quotes, char /*mode*/, int line, int column) {
  const std::string file = fileName ? fileName : "";
  auto report = [&](int number) {
    UtlReportMessage(number, file, line, column);
    return number;
  };
  if (!refs || refs->count < 1 || DsGetColumnCount(refs->sheets[0]) <= 0) return report(175);
  // Added to each column's width for the check against the line length: width 78 with quotes and a
  // comma makes 81, which is refused at length 80.
  const int overhead = DelimiterWidth(delimiter) + (quotes ? 2 : 0);
  std::vector<std::unique_ptr<OutputColumn>> columns;
  columns.reserve(size_t(refs->count));
  for (int16_t i = 0; i < refs->count; ++i) {
    columns.push_back(std::make_unique<OutputColumn>(refs->sheets[i], refs->columns[i]));
    if (int code = columns.back()->Status()) return report(code);
  }
  // Everything is checked before the file is made: a refused command
  // leaves an old file as it was.
  for (const auto& c : columns)
    if (c->Width() + overhead > lineLength) return report(233);
  // Polled once, before fopen empties an old file; the row loop does not poll again.
  if (UtlPollUserBreak()) {
    UtlReportMessage(20273, "", kUtlNoPosition, kUtlNoPosition);
    return 20273;
  }
  std::FILE* stream = file.empty() ? nullptr : std::fopen(file.c_str(), "w");
  if (!stream) return report(kDsFileNotReadable);
  // The text is gathered here; a short write must show at once.
  std::setvbuf(stream, nullptr, _IONBF, 0);

  TextOutput out(stream, lineLength, delimiter);
  char text[kCellTextSize];
  int width = 0;
  size_t bytes = 0;
  int code = 0;
  if (names) {
    for (int16_t i = 0; i < refs->count; ++i) {
      char name[kDsNameSize] = {};
      DsGetColumnName(refs->sheets[i], refs->columns[i], name);
      std::string field = quotes ? "\"" + std::string(name) + "\"" : std::string(name);
      if (delimiter) {
        std::strcpy(text, field.c_str());
      } else {
        text[0] = '\0';
        // The name is justified like its column's values, but a longer name is not cut, so Field
        // is given its real width.
        JustifyText(columns[size_t(i)]->Justification(), columns[size_t(i)]->Width(), text, field.c_str());
      }
      const size_t bytes = std::strlen(text);
      out.Field(text, bytes, CountTextCharacters(text, bytes));
    }
    out.EndLine();
  }
  // Null rows are allowed and give a file with at most the line of names.
  for (int32_t r = 0; rows && r < rows->count && code == 0 && !out.Failed(); ++r) {
    const int32_t first = rows->firstRows[r];
    const int32_t last = rows->lastRows[r];
    const int32_t step = first <= last ? 1 : -1;
    // A range may run downwards: 5 to 3 writes rows 5, 4 and 3. The end test comes after the row
    // is written, so a range of one row works and row never steps past last.
    for (int32_t row = first;; row += step) {
      if (row >= 1) {
        for (auto& c : columns) {
          if ((code = c->Format(row, delimiter, quotes, text, &width, &bytes)) != 0) break;
          out.Field(text, bytes, width);
        }
        // The break above leaves only the column loop; this one leaves the range, and the outer
        // condition then ends the rest.
        if (code) break;
        out.EndLine();
      }
      if (row == last || out.Failed()) break;
    }
  }
  // Flush and fclose both run before any report, so the stream is closed on each path. A cell's
  // error is reported ahead of a write error, and that ahead of a failed close.
  const bool written = out.Flush();
  const bool closed = std::fclose(stream) == 0;
  if (code) return report(code);
  if (!written) return report(kDsWriteFailed);
  if (!closed) return report(209);
  return 0;
}

int WriteDataSheetText(const ColumnRefList* columns, ColRowRangeList* rows, const char* fileName, int32_t lineLength,
                       int16_t names, const char* delimiter, int16_t quotes, char mode) {
  // There is no command text here, so messages carry the current script line and no column.
  return WriteDataSheetTextAt(columns, rows, fileName, lineLength, names != 0, delimiter, quotes != 0, mode,
                              GetCurrentLine(), kUtlNoPosition);
}

int PrintExportCommand(const char* text, int line, int column, char mode) {
  if (mode != 'P' && mode != 'E') {
    UtlReportMessage(kDsBadArgument, "", line, column);
    return 0;
  }
  PrintParse parse;
  parse.sheet = GetCurrentDataSheet();
  // A command without options is valid and writes the whole current sheet with the defaults.
  if (!Blank(text)) {
    CommandScan scan(kPrintCommands, text, line, column);
    PrintParser parser(&parse);
    if (!scan.Run(parser)) return 0;
  }
  auto refuse = [&](int number) {
    UtlReportMessage(number, "", line, column);
    return 0;
  };

  std::string file = parse.file;
  if (file.empty()) {
    char name[40] = {};
    if (parse.sheetName.empty()) DsSheetNameByNumber(parse.sheet, name);
    file = (parse.sheetName.empty() ? std::string(name) : parse.sheetName) + ".TXT";
  }
  char path[kProjPathSize];
  if (!ProjBuildPath(path, file.c_str(), nullptr, nullptr)) return refuse(kDsFileNotReadable);

  const char* delimiter = nullptr;
  // Printing overrides the columnNames and quotes options and leaves the delimiter null, which
  // gives justified, wrapped fields. Exporting keeps the options and uses a comma when no
  // delimiter was given.
  if (mode == 'P') {
    parse.names = true;
    parse.quotes = false;
  } else {
    delimiter = parse.haveDelimiter ? parse.delimiter.c_str() : ",";
  }
  if (!parse.columns) {
    int16_t last = 0;
    int code = DsGetLastColumn(parse.sheet, &last);
    if (code == -1) return refuse(213);
    if (code != 0) return refuse(code);
    parse.columns = ColumnListFromString("1..END", line, column, kColumnsReportMissing, false,
                                         static_cast<int16_t>(parse.sheet), true);
    if (!parse.columns) return 0;
  }
  if (!parse.rows) {
    const int32_t count = DsGetSheetRowCount(parse.sheet);
    if (count < 0) return refuse(count);
    parse.rows = NewColRowRangeList(1);
    if (!parse.rows) return 0;
    // A sheet without rows gets no range, which is not an error.
    if (count > 0 && !AddColRowRange(parse.rows, static_cast<int16_t>(parse.sheet), 1, count)) return refuse(20046);
  }
  // delimiter may point into parse, which therefore has to live until this call returns.
  return WriteDataSheetTextAt(parse.columns, parse.rows, path, parse.lineLength, parse.names, delimiter, parse.quotes,
                              mode, line, column) == 0;
}

int16_t fn_PRINTDSc() { return RunPrintExport('P'); }
int16_t fn_EXPORTDSc() { return RunPrintExport('E'); }
