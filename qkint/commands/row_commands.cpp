/*
 * Copies, moves, exchanges, deletes and inserts datasheet rows that are given as a row list or
 * picked by a condition. The parsers evaluate a condition while the text is still being scanned
 * and keep the result as a mask column, which MaskRows turns into row numbers. Copying and
 * exchanging work on a list of row pairs that RowPairDriver carries out, and a move is a copy
 * followed by the deletion of source rows that were not written to. Groups are parsed against the
 * sheet in force at that point, so the order of keywords in the command matters.
 */
#include "commands/row_commands.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builtins/row_expressions.h"
#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/column_lists.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/range_lists.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

enum RowKeyword { kDataSheet = 0, kGroup, kFrom, kTo, kAnd, kRow };
enum RowEditKeyword { kAt = 0, kEditDataSheet, kEditGroup };

constexpr int kNoMemory = 20046;
constexpr char kEditText[] = "DeleteRow/InsertRow";

// The sheet made current while a condition is evaluated, the old one after.
class SheetInForce {
 public:
  // A sheet of 0 or less, or one that is already current, changes nothing.
  explicit SheetInForce(int32_t sheet) : old_(FetchCurrentDataSheet()) {
    if (sheet > 0 && sheet != old_) SetCurrentDataSheet(sheet);
  }
  ~SheetInForce() {
    // Compares with the sheet that is current now, not with the one set above, so a change made by
    // the evaluation itself is undone as well.
    if (old_ > 0 && FetchCurrentDataSheet() != old_) SetCurrentDataSheet(old_);
  }
  SheetInForce(const SheetInForce&) = delete;
  SheetInForce& operator=(const SheetInForce&) = delete;

 private:
  int32_t old_;
};

// Evaluates the condition with the sheet current and keeps a use of its
// column: 1 with *mask, 0 when the evaluation failed (reported).
int EvaluateMask(const char* condition, int32_t sheet, COL** mask) {
  // Both objects last until the function returns, so they are undone, in reverse order, on the
  // early return too.
  SheetInForce inForce(sheet);
  RowExpressionScope scope;
  if (RunRowExpression(condition) != 1) return 0;
  int32_t length = 0;
  // The result is the top argument. It has to be copied before PopArgs drops it, and the caller
  // then releases the copy.
  COL* column = GetCOLArg(1, &length, false, false);
  *mask = column ? DsCopyColumn(column) : nullptr;
  PopArgs(1);
  if (!*mask) UtlReportMessage(kNoMemory, "", GetCurrentLine(), kUtlNoPosition);
  return *mask ? 1 : 0;
}

// The rows the mask selects (not 0.0), ascending.
bool MaskRows(const COL* mask, std::vector<int32_t>* rows) {
  for (int32_t b = 0; b < DsGetBlockCount(mask); ++b) {
    const auto* values = static_cast<const float*>(DsLockBlockForReading(mask, b));
    if (!values) {
      UtlReportMessage(75, "data corrupted", GetCurrentLine(), kUtlNoPosition);
      return false;
    }
    // Block and cell indexes count from 0, rows from 1. If a block held 1000 floats, cell 4 of
    // block 2 would be row 2000 + 4 + 1 = 2005. This relies on the blocks before it being full.
    const int32_t base = b * int32_t(DsGetMaxBlockBytes() / sizeof(float));
    for (int32_t k = 0; k < DsGetBlockLength(mask, b); ++k)
      if (values[k] != 0.0f) rows->push_back(base + k + 1);
    DsUnlockBlock(mask, b);
  }
  return true;
}

// What the parser leaves for RowCommand. With expression at 1 the mask, the two sheets and
// startRow are used; otherwise the two lists, whose ranges carry their own sheets. It owns the
// lists and the mask and frees them however RowCommand returns.
struct RowParse {
  COLLIST* source = nullptr;
  COLLIST* destination = nullptr;
  int32_t sourceSheet = 0;
  int32_t destinationSheet = 0;
  int32_t startRow = 0;
  int expression = 100;  // 100 none, 1 evaluated, 0 failed
  COL* mask = nullptr;

  ~RowParse() {
    DeleteCOLLIST(source);
    DeleteCOLLIST(destination);
    DsReleaseObject(&mask);
  }
};

// Fills a RowParse from the command text. sheet_ is the sheet against which the next group or row
// is parsed; it starts as the current sheet and follows the datasheet keywords. Checks that need
// the whole text wait for Finish.
class RowParser : public CommandParser {
 public:
  RowParser(char letter, RowParse* parse) : letter_(letter), parse_(parse) {
    sheet_ = parse->sourceSheet = parse->destinationSheet = GetCurrentDataSheet();
  }

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return SheetName(scan);
      case kGroup: return Group(scan);
      // Has no value of its own; it makes the next datasheet keyword name the destination.
      case kTo: toDestination_ = true; return true;
      case kFrom:
      case kAnd: return true;
      case kRow: {
        std::string value;
        if (!scan.TakeValue(&value)) return false;
        rowGiven_ = true;
        // The outcome is judged in Finish by the kind of row_, and only when a condition was
        // evaluated.
        ParseSingleRow(&row_, static_cast<int16_t>(sheet_), value.c_str(), scan.Line(), scan.Column());
        return true;
      }
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    // Both sides must be given: two groups, or one group and a row. A single group counts 1 and
    // draws 123.
    if (groups_ + (rowGiven_ ? 1 : 0) < 2) return scan.CommandError(123);
    // The number of rows a condition picks is not known beforehand, so its destination must be a
    // start row, not a second group.
    if (parse_->expression != 100 && !rowGiven_) return scan.CommandError(122);
    if (parse_->expression != 1) return;
    // Kind 2 carries the row number itself. Kind 11 means the row after the last: a sheet of 20
    // rows gives 21, and a negative row count gives 1.
    if (row_.kind == 2) {
      parse_->startRow = row_.row;
    } else if (row_.kind == 11) {
      int32_t rows = DsGetSheetRowCount(row_.sheet);
      parse_->startRow = rows < 0 ? 1 : rows + 1;
    } else {
      return scan.MarkFailed();
    }
    // A sheet given with the row itself wins over the last one named by keyword.
    parse_->destinationSheet = row_.sheet > 0 ? row_.sheet : sheet_;
  }

 private:
  bool SheetName(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    char* name = CopyText(value);
    if (!name) return scan.Error(kNoMemory);
    int error = 0;
    int found = GetDataSheetByName(&name, &error);
    UtlFree(name);
    // The first datasheet keyword names the source unless the destination side has already begun.
    // A second one names the destination even without kTo before it.
    if (!sourceTaken_ && !toDestination_) {
      sourceTaken_ = true;
      parse_->sourceSheet = found;
    } else {
      // Only a destination that is not found is created.
      if (found < 0) found = CreateCurrentDataSheet(value.c_str());
      if (found < 0) {
        sheet_ = found;
        scan.MarkFailed();
        return scan.Error(found, value);
      }
      parse_->destinationSheet = found;
    }
    sheet_ = found;
    return true;
  }

  bool Group(CommandScan& scan) {
    std::string text;
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    // A third group is refused before it is counted or parsed.
    if (groups_ == 2) return scan.Error(125);
    ++groups_;
    int status = 0;
    if (groups_ == 1) {
      int16_t error = 0;
      // A null result without an error means that the text is an ordinary row list. Only the first
      // group may be a condition; the second is read as a row list.
      const char* condition = ParseRowExpression(text.c_str(), &error);
      if (error) return scan.Error(error);
      if (condition) {
        if (letter_ == kExchangeRows) return scan.Error(126);
        // Once a condition has been read the source side is complete, so the next datasheet
        // keyword names the destination.
        toDestination_ = true;
        // Evaluated at once, on the sheet in force here; a datasheet keyword further on does not
        // affect it. The condition is copied first, so the evaluation works on a text of its own.
        parse_->expression = EvaluateMask(std::string(condition).c_str(), sheet_, &parse_->mask);
        if (!parse_->expression) scan.MarkFailed();
        return true;
      }
      parse_->source = ParseRowList(text.c_str(), scan.Line(), scan.Column(), &status, static_cast<int16_t>(sheet_));
    } else {
      parse_->destination =
          ParseRowList(text.c_str(), scan.Line(), scan.Column(), &status, static_cast<int16_t>(sheet_));
    }
    // A null list without status 1 passes here; RowCommand tests for it before using the lists.
    if (status == 1) scan.MarkFailed();
    return true;
  }

  char letter_;
  RowParse* parse_;
  int32_t sheet_;
  bool sourceTaken_ = false;
  bool toDestination_ = false;
  bool rowGiven_ = false;
  RowItem row_;
  int groups_ = 0;
};

// One cell as read before the writes.
struct HeldCell {
  char type = 0;  // 0: the source cell does not exist
  float value = 0;
  char text[kDsTextCellSize] = "";
};

// A missing column, a row outside 1 to the column's length or a failed read leaves the type at 0.
// WriteCell then writes nothing, so copying row 5 of a column with 3 rows leaves the destination
// cell as it was.
HeldCell ReadCell(int32_t sheet, int32_t column, int32_t row) {
  HeldCell cell;
  const COL* col = DsGetColumn(sheet, column);
  if (!col || row < 1 || row > col->length) return cell;
  if (col->type == 'F' && DsGetVectorFloat(col, row, &cell.value) == 0) cell.type = 'F';
  else if (col->type == 'S' && DsGetVectorString(col, row, cell.text) == 0) cell.type = 'S';
  return cell;
}

int WriteCell(const HeldCell& cell, int32_t sheet, int32_t column, int32_t row) {
  if (!cell.type) return 0;
  auto write = [&] {
    return cell.type == 'F' ? DsSetCellFloat(sheet, column, row, cell.value)
                            : DsSetCellString(sheet, column, row, cell.text);
  };
  // The write is tried before any column is made. A text cell aimed at an empty 'F' column first
  // gives a type mismatch; the length is 0, so the column is made as 'S' and the write is tried
  // once more. A column that holds values is never retyped.
  int code = write();
  // A place without a column, or one without values, takes the source's type.
  if (code == kDsNoSuchColumn || (code == kDsTypeMismatch && DsGetColumnLength(sheet, column) == 0)) {
    code = DsCreateColumn(sheet, column, cell.type);
    if (code == 0) code = write();
  }
  // Negative codes and kDsTypeMismatch are the failures, and RowPairDriver tests for the same two.
  // Any other code is returned without a message.
  if (code < 0 || code == kDsTypeMismatch) ReportWorkError(code);
  return code;
}

// One source row and the row it goes to. The order of pairs is the order of writing, so when two
// copies share a destination cell the later value stays.
struct RowPair {
  int16_t sheet;
  int32_t row;
  int16_t toSheet;
  int32_t toRow;
};

struct RangeRows {
  int16_t sheet;
  int32_t row;
};

std::vector<RangeRows> RowsOfRanges(const ColRowRangeList* ranges) {
  std::vector<RangeRows> rows;
  for (int32_t k = 0; k < ranges->count; ++k) {
    // A last row below 1 marks a single row. Ranges may run downwards: 5 to 3 gives 5, 4, 3. The
    // end is tested after the push, so both ends are included.
    int32_t first = ranges->firstRows[k];
    int32_t last = ranges->lastRows[k] < 1 ? first : ranges->lastRows[k];
    const int32_t step = first <= last ? 1 : -1;
    for (int32_t row = first;; row += step) {
      rows.push_back({ranges->sheets[k], row});
      if (row == last) break;
    }
  }
  return rows;
}

// The pairs of the two lists, or false (170 reported) for lists that do
// not pair.
bool MakeRowPairs(const ColRowRangeList* source, const ColRowRangeList* destination, std::vector<RowPair>* pairs) {
  std::vector<RangeRows> from = RowsOfRanges(source), to = RowsOfRanges(destination);
  const size_t s = from.size(), d = to.size();
  // A single destination row is where a run starts: three rows sent to row 10 land in 10, 11 and
  // 12. A single source row is repeated into each destination row. Lists of equal length pair by
  // position, so rows 1, 2 to rows 7, 4 give 1 to 7 and 2 to 4. Three rows to two are refused.
  if (d == 1) {
    for (size_t i = 0; i < s; ++i)
      pairs->push_back({from[i].sheet, from[i].row, to[0].sheet, to[0].row + int32_t(i)});
  } else if (s == 1) {
    for (const RangeRows& row : to) pairs->push_back({from[0].sheet, from[0].row, row.sheet, row.row});
  } else if (s == d) {
    for (size_t i = 0; i < s; ++i) pairs->push_back({from[i].sheet, from[i].row, to[i].sheet, to[i].row});
  } else {
    ReportWorkError(170);
    return false;
  }
  return true;
}

// The width of each pair's copy: 0 reports 175 with the source sheet's
// name and fails; a negative one leaves the pair out.
bool PairWidths(const std::vector<RowPair>& pairs, std::vector<int32_t>* widths) {
  // Remembers the width for each pair of sheets, so that many rows between the same two sheets ask
  // for it once.
  std::map<std::pair<int16_t, int16_t>, int32_t> known;
  for (const RowPair& pair : pairs) {
    auto key = std::make_pair(pair.sheet, pair.toSheet);
    auto found = known.find(key);
    int32_t n = found != known.end() ? found->second : (known[key] = DsRowCopyWidth(pair.sheet, pair.toSheet));
    if (n == 0) {
      char name[40] = "";
      DsSheetNameByNumber(pair.sheet, name);
      ReportWorkError(175, name);
      return false;
    }
    // Negative widths are stored too, which keeps widths and pairs in step; the column loops,
    // counting from 1, then do nothing for that pair.
    widths->push_back(n);
  }
  return true;
}

// Copies or exchanges by the pairs; every source cell is read before the
// first copy writes. 1 when the pairing completed.
int RowPairDriver(const std::vector<RowPair>& pairs, char letter) {
  std::vector<int32_t> widths;
  if (!PairWidths(pairs, &widths)) return 0;
  // Exchanges are made pair by pair without reading ahead, so a row that occurs in two pairs is
  // seen by the second as the first left it. A stop or failure leaves the earlier exchanges in
  // place.
  if (letter == kExchangeRows) {
    for (size_t p = 0; p < pairs.size(); ++p) {
      if (UserBreakReported()) return 0;
      for (int32_t c = 1; c <= widths[p]; ++c)
        if (ExchangeCells(pairs[p].sheet, c, pairs[p].row, pairs[p].toSheet, c, pairs[p].toRow) != 0) return 0;
    }
    return 1;
  }
  // Reading ahead makes overlapping copies work. For rows 1, 2 to rows 2, 3, copying directly
  // would overwrite row 2 with row 1 and then carry that value on to row 3.
  std::vector<HeldCell> cells;
  for (size_t p = 0; p < pairs.size(); ++p)
    for (int32_t c = 1; c <= widths[p]; ++c) cells.push_back(ReadCell(pairs[p].sheet, c, pairs[p].row));
  size_t next = 0;
  // next runs through the held cells, so these loops must visit pairs and columns in the same
  // order as the reading loop above.
  for (size_t p = 0; p < pairs.size(); ++p) {
    if (p % 1024 == 0 && UserBreakReported()) return 0;
    for (int32_t c = 1; c <= widths[p]; ++c) {
      int code = WriteCell(cells[next++], pairs[p].toSheet, c, pairs[p].toRow);
      if (code < 0 || code == kDsTypeMismatch) return 0;
    }
  }
  return 1;
}

// Deletes the source rows that received no copied value, sheet by sheet.
int DeleteMovedRows(const std::vector<RowPair>& pairs) {
  // The sets drop repeated rows and keep them ascending. Moving rows 1, 2 to rows 2, 3 of one
  // sheet gives rows {1, 2} and written {2, 3}, so only row 1 is deleted. A sheet that received
  // nothing has an empty written set and loses all its source rows.
  std::map<int16_t, std::set<int32_t>> rows, written;
  for (const RowPair& pair : pairs) {
    rows[pair.sheet].insert(pair.row);
    written[pair.toSheet].insert(pair.toRow);
  }
  for (auto& [sheet, set] : rows) {
    std::vector<int32_t> list;
    for (int32_t row : set)
      if (!written[sheet].count(row)) list.push_back(row);
    if (int code = DsInsertDeleteRowList(sheet, list.data(), int32_t(list.size()), -1)) {
      ReportWorkError(code);
      return 0;
    }
  }
  return 1;
}

// The selected rows of the source sheet copied to the destination rows from
// the start row on.
int CopyMaskedRows(const RowParse& parse, int32_t n, std::vector<RowPair>* pairs) {
  std::vector<int32_t> rows;
  if (!MaskRows(parse.mask, &rows)) return 0;
  // The picked rows are closed up at the destination: rows 2, 5, 9 with start row 4 go to rows 4,
  // 5, 6.
  int32_t to = parse.startRow;
  for (int32_t row : rows)
    pairs->push_back({int16_t(parse.sourceSheet), row, int16_t(parse.destinationSheet), to++});
  // With a width of 0 there is nothing to copy, and that counts as success. The driver would
  // report 175 instead.
  if (n == 0) return 1;
  return RowPairDriver(*pairs, kCopyRows);
}

// Reads the sheet and the rows for a deletion or insertion. It owns the row list and the mask;
// after a successful scan exactly one of them is set. A group is read against the sheet known at
// that point, so the datasheet keyword has to come before it.
class RowEditParser : public CommandParser {
 public:
  explicit RowEditParser(int32_t sheet) : sheet(sheet) {}
  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kAt: return true;
      case kEditDataSheet: {
        std::string value;
        if (!scan.TakeValue(&value)) return false;
        char* name = CopyText(value);
        if (!name) return scan.Error(kNoMemory, kEditText);
        int error = 0;
        sheet = GetDataSheetByName(&name, &error);
        UtlFree(name);
        if (sheet < 0) return scan.Error(sheet, value);
        return true;
      }
      case kEditGroup: {
        std::string text;
        if (!scan.TakeNext(&text) && scan.Stopped()) return false;
        given = true;
        int16_t error = 0;
        const char* condition = ParseRowExpression(text.c_str(), &error);
        if (error) return scan.Error(error);
        // A later group replaces an earlier one, so both earlier results go first. rows is set to
        // null by hand because DeleteCOLLIST gets only the pointer's value; on the condition path
        // the destructor would otherwise delete the list again.
        DsReleaseObject(&mask);
        DeleteCOLLIST(rows);
        rows = nullptr;
        if (condition) {
          if (!EvaluateMask(std::string(condition).c_str(), sheet, &mask)) scan.MarkFailed();
          return true;
        }
        int status = 0;
        rows = ParseRowList(text.c_str(), scan.Line(), scan.Column(), &status, static_cast<int16_t>(sheet));
        // A null list must fail here, because DeleteInsertRowCommand passes rows on without a test
        // of its own.
        if (status == 1 || !rows) scan.MarkFailed();
        return true;
      }
      default: return scan.Error(73, scan.Word());
    }
  }
  void Finish(CommandScan& scan) override {
    if (!given) scan.CommandError(123, kEditText);
  }
  ~RowEditParser() override {
    DeleteCOLLIST(rows);
    DsReleaseObject(&mask);
  }

  int32_t sheet;
  bool given = false;
  COLLIST* rows = nullptr;
  COL* mask = nullptr;
};

int16_t RunRowCommand(char letter) {
  const char* text = GetSTRINGArg(1);
  // The scan may evaluate a condition, which itself takes and pops arguments, so the text is
  // copied out of the argument first.
  std::string copy = text ? text : "";
  int column = GetLONGArg(2);
  return RowCommand(copy.c_str(), GetCurrentLine(), column, letter) ? 1 : -1;
}

int16_t RunRowEdit(char letter) {
  const char* text = GetSTRINGArg(1);
  std::string copy = text ? text : "";
  int column = GetLONGArg(2);
  return DeleteInsertRowCommand(copy.c_str(), GetCurrentLine(), column, letter) ? 1 : -1;
}

}  // namespace

int CopyCell(int32_t sheet, int32_t column, int32_t row, int32_t toSheet, int32_t toColumn, int32_t toRow) {
  return WriteCell(ReadCell(sheet, column, row), toSheet, toColumn, toRow);
}

int ExchangeCells(int32_t sheet, int32_t column, int32_t row, int32_t toSheet, int32_t toColumn, int32_t toRow) {
  HeldCell one = ReadCell(sheet, column, row);
  HeldCell other = ReadCell(toSheet, toColumn, toRow);
  // Both cells are read before either is written. If one of them does not exist, neither changes
  // and the result still counts as success.
  if (!one.type || !other.type) return 0;
  // Tested before the first write, so cells of different types are both left as they were.
  if (one.type != other.type) {
    ReportWorkError(kDsTypeMismatch);
    return kDsTypeMismatch;
  }
  if (int code = WriteCell(other, sheet, column, row)) return code;
  return WriteCell(one, toSheet, toColumn, toRow);
}

// Goes cell by cell, reading each one just before writing it, and stops at the first nonzero code
// with the earlier columns already copied.
int CopyRowAcross(int32_t sheet, int32_t row, int32_t toSheet, int32_t toRow, int32_t n) {
  for (int32_t c = 1; c <= n; ++c)
    if (int code = CopyCell(sheet, c, row, toSheet, c, toRow)) return code;
  return 0;
}

int RowCommand(const char* text, int line, int column, char letter) {
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, "");
  RowParse parse;
  {
    RowParser parser(letter, &parse);
    if (!CommandScan(kRowCommands, text, line, column).Run(parser)) return 0;
  }
  if (UserBreakReported()) return 0;
  std::vector<RowPair> pairs;
  int result = 0;
  // For a condition the row lists are not used: pairs are made from the mask and the start row.
  if (parse.expression == 1) {
    int32_t n = DsRowCopyWidth(parse.sourceSheet, parse.destinationSheet);
    result = CopyMaskedRows(parse, n, &pairs);
    // With a width of 0 nothing was copied, so a move must not delete the source rows.
    if (result && letter == kMoveRows && n != 0) result = DeleteMovedRows(pairs);
    return result;
  }
  ColRowRangeList* source = parse.source ? ColRowRangeListFromCOLLIST(parse.source, 0) : nullptr;
  ColRowRangeList* destination = parse.destination ? ColRowRangeListFromCOLLIST(parse.destination, 1) : nullptr;
  if (!source || !destination || source->count == 0 || destination->count == 0) {
    // Reported only if the run has no stop yet, so an earlier message is not followed by a second
    // one.
    if (GetRunStopCount() == 0) ReportWorkError(75, "Corrupted row list");
  } else if (MakeRowPairs(source, destination, &pairs)) {
    // A move is driven as a copy here; its rows are deleted only after the whole copy succeeded.
    result = RowPairDriver(pairs, letter == kExchangeRows ? kExchangeRows : kCopyRows);
    if (result && letter == kMoveRows) result = DeleteMovedRows(pairs);
  }
  // All branches above come down to here instead of returning, so both range lists are freed on
  // each of them.
  FreeColRowRangeList(source);
  FreeColRowRangeList(destination);
  return result;
}

int DeleteInsertRowCommand(const char* text, int line, int column, char letter) {
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, "");
  RowEditParser parser(GetCurrentDataSheet());
  if (!CommandScan(kRowEditCommands, text, line, column).Run(parser)) return 0;
  if (UserBreakReported()) return 0;
  if (parser.mask) {
    std::vector<int32_t> rows;
    if (!MaskRows(parser.mask, &rows)) return 0;
    // MaskRows supplies the rows in ascending order. The last argument is -1 to delete and 1 to
    // insert, and any letter other than kDeleteRows inserts.
    if (int code = DsInsertDeleteRowList(parser.sheet, rows.data(), int32_t(rows.size()), letter == kDeleteRows ? -1 : 1)) {
      ReportWorkError(code);
      return 0;
    }
    return 1;
  }
  ColRowRangeList* ranges = ColRowRangeListFromCOLLIST(parser.rows, 0);
  // If no range list could be made the result is 0; otherwise InsertDeleteRowRanges decides it.
  int result = ranges ? InsertDeleteRowRanges(ranges, letter) : 0;
  FreeColRowRangeList(ranges);
  return result;
}

int16_t fn_COPYROWc() { return RunRowCommand(kCopyRows); }
int16_t fn_MOVEROWc() { return RunRowCommand(kMoveRows); }
int16_t fn_EXCHANGEROWc() { return RunRowCommand(kExchangeRows); }
int16_t fn_DELETEROWc() { return RunRowEdit(kDeleteRows); }
int16_t fn_INSERTROWc() { return RunRowEdit(kInsertRows); }
