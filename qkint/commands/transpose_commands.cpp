/*
 * Parses and carries out the two transposition commands. The scan yields a row list and a column
 * list, which TransposeColRowCommand turns into column references and row ranges before one of two
 * functions pairs sources with destinations. Each pair then goes through an array holding one
 * column or one row, and source and destination must be different sheets. Failures travel upwards
 * as message numbers and are reported once at the top, where -1 stands for a failure already
 * reported. Work stops at the first failure, and what was written before it stays.
 */
#include "commands/transpose_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "builtins/row_blocks.h"
#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/column_lists.h"
#include "engine/column_utilities.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/range_lists.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

enum TransposeKeyword { kDataSheet = 0, kGroup, kFrom, kTo };

// Longer columns are refused with 181 rather than cut.
constexpr int32_t kMostRowValues = 16384;  // a row a column can become
constexpr int32_t kMostSpan = 32767;       // rows a row transposition reads

// Handles the keywords in the order they are written. sheet_ and name_ hold the latest DataSheet
// and apply to the group that follows, so a second DataSheet changes only the destination.
class TransposeParser : public CommandParser {
 public:
  TransposeParser(TransposeParse* parse, char letter) : parse_(parse), letter_(letter), sheet_(GetCurrentDataSheet()) {}

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: {
        if (!TakeSheetName(scan, &name_, &sheet_)) return false;
        // The destination may be made when its group is read.
        if (sheet_ < 0 && groups_ == 0) return scan.Error(sheet_, name_);
        return true;
      }
      case kGroup: return Group(scan);
      case kFrom:
      case kTo: return true;
      default: return scan.Error(73, scan.Word());
    }
  }

  // Reports one missing list at most, the rows before the columns.
  void Finish(CommandScan& scan) override {
    if (!parse_->rows) scan.CommandError(228);
    else if (!parse_->columns) scan.CommandError(194);
  }

 private:
  // Reads the first group as the source and the second as the destination; a third is error 180.
  bool Group(CommandScan& scan) {
    std::string text;
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    if (groups_ == 2) {
      scan.MarkFailed();
      return scan.Error(180);
    }
    ++groups_;
    if (groups_ == 2 && !MakeNamedSheet(scan, name_, &sheet_)) return false;
    // For 'C' the first group is columns and the second rows; for 'R' it is the other way round.
    // In the second group of an 'R' command both comparisons are false, so they are equal and the
    // list is columns.
    bool columns = (groups_ == 1) == (letter_ == 'C');
    int error = 0;
    COLLIST* list = columns ? ParseColListReport(text.c_str(), scan.Line(), scan.Column(), &error,
                                                 static_cast<int16_t>(sheet_))
                            : ParseRowList(text.c_str(), scan.Line(), scan.Column(), &error,
                                           static_cast<int16_t>(sheet_));
    COLLIST*& slot = columns ? parse_->columns : parse_->rows;
    DeleteCOLLIST(slot);
    slot = list;
    // The scan goes on after a bad list so that later mistakes are reported too, but the command
    // is marked as failed.
    if (error || !list) scan.MarkFailed();
    return true;
  }

  TransposeParse* parse_;
  char letter_;
  int sheet_;
  std::string name_;
  int groups_ = 0;
};

// One row with its own sheet, since the ranges of a list may lie in different sheets.
struct SheetRow {
  int16_t sheet;
  int32_t row;
};

// Every row of the ranges in order.
std::vector<SheetRow> RowsOf(ColRowRangeList* ranges) {
  // The list carries its own cursor, so it is set back to the first range before the walk; a walk
  // already under way on the same list would be lost.
  std::vector<SheetRow> rows;
  if (!ranges || ranges->count == 0) return rows;
  ranges->current = 0;
  ranges->backwards = 0;
  SheetRow at{ranges->sheets[0], ranges->firstRows[0]};
  do rows.push_back(at);
  while (NextRowInRanges(ranges, &at.row, &at.sheet));
  return rows;
}

// Only float and text columns can be transposed; a missing column and one of another type both
// give 177.
int TypeOfColumn(int32_t sheet, int32_t column, char* type) {
  if (!DsColumnExists(sheet, column) || DsGetColumnType(sheet, column, type) != 0) return 177;
  return *type == 'F' || *type == 'S' ? 0 : 177;
}

}  // namespace

int ParseTransposeCommand(const char* text, int line, int column, char letter, TransposeParse* parse) {
  CommandScan scan(kTransposeCommands, text, line, column);
  TransposeParser parser(parse, letter);
  if (scan.Run(parser)) return 1;
  // On failure both lists are freed here, so the caller has nothing to release.
  FreeTransposeParse(parse);
  return 0;
}

void FreeTransposeParse(TransposeParse* parse) {
  DeleteCOLLIST(parse->rows);
  DeleteCOLLIST(parse->columns);
  parse->rows = parse->columns = nullptr;
}

int RowTypeString(int32_t sheet, std::string* types) {
  types->clear();
  if (!DsSheetExists(sheet)) return kDsNoSuchSheet;
  int16_t last = 0;
  if (DsGetLastColumn(sheet, &last) != 0 || last < 1) return 175;
  for (int32_t c = 1; c <= last; ++c) {
    char type = 0;
    if (int code = TypeOfColumn(sheet, c, &type)) return code;
    types->push_back(type);
  }
  // Equal letters shrink to one: "FFF" becomes "F" while "FSF" stays. TransposeRowRange relies on
  // this, taking a length of 1 to mean that the whole row fits in one column.
  if (types->find_first_not_of((*types)[0]) == std::string::npos) types->resize(1);
  return 0;
}

// Packs the cells end to end, each as wide as its letter says. The array must have room for n
// cells, and types must hold either one letter for them all or at least n letters.
int PutRowInArray(int32_t sheet, int32_t row, int32_t n, const char* types, void* array) {
  auto* next = static_cast<unsigned char*>(array);
  bool oneLetter = std::strlen(types) == 1;
  for (int32_t c = 1; c <= n; ++c) {
    char letter = oneLetter ? types[0] : types[c - 1];
    int code = 0;
    if (letter == 'F') {
      float value = 0;
      code = DsGetFloatValue(sheet, c, row, &value);
      std::memcpy(next, &value, sizeof value);
      next += sizeof value;
    } else if (letter == 'S') {
      code = DsGetTextValue(sheet, c, row, reinterpret_cast<char*>(next));
      next += kDsTextCellSize;
    } else {
      UtlReportMessage(177, "PutRowInArray", GetCurrentLine(), kUtlNoPosition);
      return 0;
    }
    if (code) return 0;
  }
  return 1;
}

// Reads the whole column into an array and writes it as one row, from column 1 of the destination
// on.
int TransposeColumnToRow(int32_t sheet, int32_t column, int32_t toSheet, int32_t row) {
  if (sheet == toSheet) return 251;
  if (!DsColumnExists(sheet, column)) return -1;
  char type = 0;
  if (int code = TypeOfColumn(sheet, column, &type)) return code;
  COL* values = DsGetColumn(sheet, column);
  int32_t length = values ? values->length : 0;
  if (length > kMostRowValues) return 181;
  const char types[2] = {type, '\0'};
  // Asks how many of the row's values the destination's columns can take. Anything less than the
  // full length is refused before a cell is written: 229 for none, 182 for some.
  int32_t n = DsCountImportColumns(toSheet, types, length);
  if (n == 0) return 229;
  if (n != length) return 182;
  std::vector<unsigned char> array(static_cast<size_t>(n) * DsElementSize(type));
  // The walk reports why it stopped.
  if (!ReadCOLToArray(values, type, array.data())) return -1;
  return WriteArrayToRow(toSheet, row, n, types, array.data()) ? 0 : -1;
}

int TransposeColumnsToRows(const ColumnRefList* source, ColRowRangeList* destination) {
  int status = DsCheckColumnRefs(source);
  if (status == 0) return 157;
  if (status < 0) return status;
  const int32_t s = source->count;
  const int32_t r = CountRowsInRanges(destination);
  int code = 0;
  // A single destination row is only the starting point: three columns sent to row 5 fill rows 7,
  // 6 and 5, in that order. Any other number of rows has to match the columns one to one, unless a
  // single column is repeated into every row.
  if (r == 1) {
    const int32_t d = destination->firstRows[0];
    for (int32_t k = s - 1; k >= 0 && code == 0; --k)
      code = TransposeColumnToRow(source->sheets[k], source->columns[k], destination->sheets[0], d + k);
  } else if (s == r) {
    std::vector<SheetRow> rows = RowsOf(destination);
    for (int32_t k = s - 1; k >= 0 && code == 0; --k)
      code = TransposeColumnToRow(source->sheets[k], source->columns[k], rows[k].sheet, rows[k].row);
  } else if (s == 1 && r > 1) {
    for (const SheetRow& to : RowsOf(destination))
      if (code == 0) code = TransposeColumnToRow(source->sheets[0], source->columns[0], to.sheet, to.row);
  } else {
    code = 170;
  }
  return code;
}

// Writes each row of the range as a column, the first row going to startColumn. Every column of
// the sheet must have the same type, else 179, because a row becomes a column of one type.
int TransposeRowRange(int32_t sheet, int32_t first, int32_t last, int32_t toSheet, int32_t startColumn) {
  if (sheet == toSheet) return 251;
  const int32_t rows = DsGetSheetRowCount(sheet);
  int32_t low = std::min(first, last), high = std::max(first, last);
  // Rows the sheet does not have, or more than a transposition reads, are
  // an error, not nothing done.
  if (rows < 0) return rows;
  if (low > rows) return 178;
  // Each end is cut separately so that a reversed range keeps its direction. Rows 10 to 2 of an
  // 8-row sheet become 8 to 2: step is -1 and span 6, so row 8 goes to startColumn and row 2 to
  // startColumn + 6.
  if (first > rows) first = rows;
  if (last > rows) last = rows;
  high = std::max(first, last);
  // The last row must lie within the rows common to the sheet's columns, as the array takes a
  // value from every column.
  if (high > DsGetSheetCommonRows(sheet) || high - low >= kMostSpan) return 178;
  std::string types;
  if (int code = RowTypeString(sheet, &types)) return code;
  if (types.size() != 1) return 179;
  int16_t lastColumn = 0;
  DsGetLastColumn(sheet, &lastColumn);
  std::vector<unsigned char> array(static_cast<size_t>(lastColumn) * DsElementSize(types[0]));
  const int32_t span = std::abs(last - first);
  const int32_t step = first <= last ? 1 : -1;
  for (int32_t k = span; k >= 0; --k) {
    int16_t column = static_cast<int16_t>(startColumn + k);
    if (!PutRowInArray(sheet, first + step * k, lastColumn, types.c_str(), array.data()) ||
        !WriteArrayToCol(static_cast<int16_t>(toSheet), &column, lastColumn, array.data(), types[0]))
      return 501;
  }
  return 0;
}

// Four pairings are accepted: one range to a starting column, several ranges side by side from one
// column, one row repeated into several columns, and one row for each column. Anything else is
// 170.
int TransposeRowsToColumns(ColRowRangeList* source, const ColumnRefList* destination) {
  const int32_t c = destination->count;
  const int32_t g = source->count;
  const int32_t r = CountRowsInRanges(source);
  int code = 0;
  if (c == 1 && g == 1) {
    code = TransposeRowRange(source->sheets[0], source->firstRows[0], source->lastRows[0], destination->sheets[0],
                             destination->columns[0]);
  } else if (c == 1 && r >= 1) {
    // Starting places are worked out in list order before anything is written, because the ranges
    // are then handled from the last to the first. Rows 1 to 3 and then 7 to 8, sent to column 4,
    // start at columns 4 and 7.
    std::vector<int32_t> starts(static_cast<size_t>(g));
    int32_t at = destination->columns[0];
    for (int32_t i = 0; i < g; ++i) {
      starts[i] = at;
      at += std::abs(source->lastRows[i] - source->firstRows[i]) + 1;
    }
    for (int32_t i = g - 1; i >= 0 && code == 0; --i)
      code = TransposeRowRange(source->sheets[i], source->firstRows[i], source->lastRows[i], destination->sheets[0],
                               starts[i]);
  } else if (r == 1 && c >= 1) {
    for (int32_t k = 0; k < c && code == 0; ++k)
      code = TransposeRowRange(source->sheets[0], source->firstRows[0], source->firstRows[0], destination->sheets[k],
                               destination->columns[k]);
  } else if (c == r) {
    std::vector<SheetRow> rows = RowsOf(source);
    for (int32_t k = 0; k < c && code == 0; ++k)
      code = TransposeRowRange(rows[k].sheet, rows[k].row, rows[k].row, destination->sheets[k],
                               destination->columns[k]);
  } else {
    code = 170;
  }
  return code;
}

int TransposeColRowCommand(const char* text, int line, int column, char letter) {
  TransposeParse parse;
  if (!ParseTransposeCommand(text, line, column, letter, &parse)) return 0;
  int result = 0;
  if (!UserBreakReported()) {
    bool columnsFirst = letter == 'C';
    // Source columns that do not exist are skipped, while destination columns may be made, so the
    // two directions build their lists differently.
    ColumnRefList* columns = columnsFirst ? BuildExistingColumnList(parse.columns, kColumnsSkipMissing, false)
                                          : BuildExistingColumnList(parse.columns, kColumnsMayBeMade, true);
    ColRowRangeList* ranges = ColRowRangeListFromCOLLIST(parse.rows, columnsFirst ? 1 : 0);
    int code = 0;
    // A range list that could not be made has said why.
    if (!columns) code = 20046;
    else if (!ranges) code = -1;
    else if (columns->count == 0) code = 194;
    else if (ranges->count == 0) code = 228;
    else code = columnsFirst ? TransposeColumnsToRows(columns, ranges) : TransposeRowsToColumns(ranges, columns);
    // Codes of -1 follow a message already reported.
    if (code > 0 || code < -1) ReportWorkError(code);
    result = code == 0 ? 1 : 0;
    DsFreeColumnRefList(columns);
    FreeColRowRangeList(ranges);
  }
  FreeTransposeParse(&parse);
  return result;
}

int16_t fn_TRANSPOSECOLc() {
  return RunCommandHandler([](const char* text, int line, int column) {
    return TransposeColRowCommand(text, line, column, 'C');
  });
}

int16_t fn_TRANSPOSEROWc() {
  return RunCommandHandler([](const char* text, int line, int column) {
    return TransposeColRowCommand(text, line, column, 'R');
  });
}
