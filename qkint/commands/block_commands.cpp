#include "commands/block_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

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
#include "builtins/row_expressions.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

enum BlockKeyword { kDataSheet = 0, kColumns, kRows, kFrom, kTo, kAt, kStartColumn, kStartRow, kOverwrite };

constexpr int kNoMemory = 20046;
constexpr int kBadLock = 75;

bool Selected(float value) { return value != 0.0f; }  // a missing value selects

// The sheet made current while a condition is evaluated, the old one after.
class SheetInForce {
 public:
  explicit SheetInForce(int32_t sheet) : old_(FetchCurrentDataSheet()) {
    if (sheet > 0 && sheet != old_) SetCurrentDataSheet(sheet);
  }
  ~SheetInForce() {
    if (old_ > 0 && FetchCurrentDataSheet() != old_) SetCurrentDataSheet(old_);
  }
  SheetInForce(const SheetInForce&) = delete;
  SheetInForce& operator=(const SheetInForce&) = delete;

 private:
  int32_t old_;
};

class BlockParser : public CommandParser {
 public:
  BlockParser(BlockKind kind, BlockCommandParse* parse) : kind_(kind), parse_(parse) {
    sheet_ = parse->sourceSheet = parse->destinationSheet = GetCurrentDataSheet();
  }

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return SheetName(scan);
      case kColumns: return Columns(scan);
      case kRows: return Rows(scan);
      case kStartColumn: return StartColumn(scan);
      case kStartRow: return StartRow(scan);
      case kOverwrite: parse_->overwrite = overwriteGiven_ = true; return true;
      case kTo: toDestination_ = true; return true;
      case kFrom:
      case kAt: return true;
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    if (scan.Failed()) return;  // one message for a failed scan
    const bool shifts = kind_ == BlockKind::kDelete || kind_ == BlockKind::kInsert;
    if (shifts && (overwriteGiven_ || startRowGiven_ || startColumns_)) return scan.CommandError(73);
    if (!shifts) {
      if (!startRowGiven_) return scan.CommandError(122);
      if (!startColumns_) return scan.CommandError(109);
      if (startColumns_->count != 1) return scan.CommandError(108);
      parse_->startColumn = startColumns_->columns[0];
    }
    if (parse_->expression == 100 && (!parse_->ranges || parse_->ranges->count == 0)) return scan.CommandError(172);
    if (!parse_->source || parse_->source->count == 0) return scan.CommandError(194);
  }

  ~BlockParser() override { DsFreeColumnRefList(startColumns_); }

 private:
  bool SheetName(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    char* name = CopyText(value);
    if (!name) return scan.Error(kNoMemory);
    int error = 0;
    int found = GetDataSheetByName(&name, &error);
    UtlFree(name);
    if (!sheetTaken_ && !toDestination_) {
      sheetTaken_ = true;
      parse_->sourceSheet = found;
    } else {
      if (found < 0) found = CreateCurrentDataSheet(value.c_str());
      if (found < 0) {
        sheet_ = found;
        return scan.Error(found, value);
      }
      parse_->destinationSheet = found;
    }
    sheet_ = found;
    return true;
  }

  bool Columns(CommandScan& scan) {
    std::string text;
    if (!scan.TakeList(&text)) return false;
    DsFreeColumnRefList(parse_->source);
    int mode = kind_ == BlockKind::kTranspose ? kColumnsSkipMissing : kColumnsMayBeMade;
    parse_->source =
        ColumnListFromString(text.c_str(), scan.Line(), scan.Column(), mode, false, static_cast<int16_t>(sheet_), true);
    if (!parse_->source) scan.MarkFailed();
    return true;
  }

  bool Rows(CommandScan& scan) {
    std::string text;
    if (!scan.TakeList(&text)) return false;
    int16_t error = 0;
    const char* condition = ParseRowExpression(text.c_str(), &error);
    if (error) return scan.Error(error);
    if (condition) {
      if (kind_ == BlockKind::kTranspose) return scan.Error(126);
      std::string expression = condition;
      toDestination_ = true;
      DsReleaseObject(&parse_->mask);
      parse_->expression = 0;
      SheetInForce inForce(sheet_);
      RowExpressionScope scope;
      if (RunRowExpression(expression.c_str()) == 1) {
        int32_t length = 0;
        COL* column = GetCOLArg(1, &length, false, false);
        // A use of its own: the commands may write the columns it came from.
        parse_->mask = column ? DsCopyColumn(column) : nullptr;
        PopArgs(1);
        if (parse_->mask) parse_->expression = 1;
        else if (column) return scan.Error(kNoMemory);
      }
      if (parse_->expression == 0) scan.MarkFailed();
      return true;
    }
    int status = 0;
    COLLIST* list = ParseRowList(text.c_str(), scan.Line(), scan.Column(), &status, static_cast<int16_t>(sheet_));
    FreeColRowRangeList(parse_->ranges);
    parse_->ranges = list && status != 1 ? MakeColRowRangeList(list, 0, 1) : nullptr;
    DeleteCOLLIST(list);
    if (!parse_->ranges) scan.MarkFailed();
    return true;
  }

  bool StartColumn(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    DsFreeColumnRefList(startColumns_);
    startColumns_ = ColumnListFromString(value.c_str(), scan.Line(), scan.Column(), kColumnsMayBeMade, true,
                                         static_cast<int16_t>(sheet_), true);
    if (!startColumns_) return scan.Error(45504, value);
    return true;
  }

  bool StartRow(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    startRowGiven_ = true;
    RowItem item;
    ParseSingleRow(&item, static_cast<int16_t>(sheet_), value.c_str(), scan.Line(), scan.Column());
    if (item.kind == 2) parse_->startRow = item.row;
    else if (item.kind == 11) parse_->startRow = 0;
    else scan.MarkFailed();
    return true;
  }

  BlockKind kind_;
  BlockCommandParse* parse_;
  int32_t sheet_;  // the sheet in force
  bool sheetTaken_ = false;
  bool toDestination_ = false;
  bool overwriteGiven_ = false;
  bool startRowGiven_ = false;
  ColumnRefList* startColumns_ = nullptr;
};

// ---------------------------------------------------------------- cells

uint32_t CellBytes(char type) { return type == 'S' ? kDsTextCellSize : 4; }

// One place's column, privately the command's: the sheet's values held
// through a copy that shares them until written, stored back at the end.
class WorkColumn {
 public:
  WorkColumn(int32_t sheet, int32_t column) : sheet_(sheet), column_(column) {
    if (COL* held = DsGetColumn(sheet, column)) col_ = DsCopyColumn(held);
    else existed_ = false;
  }
  ~WorkColumn() { DsReleaseObject(&col_); }
  WorkColumn(const WorkColumn&) = delete;
  WorkColumn& operator=(const WorkColumn&) = delete;

  bool HadValues() const { return existed_; }
  COL* Get() const { return col_; }
  // Starts a new column of the type and length (the missing value or the
  // empty text); false when memory is short.
  bool MakeNew(char type, int32_t length) {
    DsReleaseObject(&col_);
    col_ = DsNewVector(length, type);
    return col_ != nullptr;
  }
  bool Valid() const { return col_ != nullptr || !existed_; }
  int Store() { return col_ ? DsStoreColumn(sheet_, column_, col_) : 0; }

 private:
  int32_t sheet_;
  int32_t column_;
  COL* col_ = nullptr;
  bool existed_ = true;
};

char PlaceType(int32_t sheet, int32_t column) {
  char type = 0;
  return DsGetColumnType(sheet, column, &type) == 0 ? type : 0;
}

// The rows a range names in a column of that length: bounds below 1 stand
// for the length, reversed bounds are swapped.
void NormaliseRange(int32_t length, int32_t* first, int32_t* last) {
  if (*first < 1) *first = length;
  if (*last < 1) *last = length;
  if (*first > *last) std::swap(*first, *last);
}

// Rows deleted (count < 0) or inserted (count > 0) before a 0-based row,
// sorted by row, rows numbered as the column stands before the edit.
struct RowEdit {
  int64_t row;
  int64_t count;
};

// The column rebuilt in one pass with the edits; null when memory is short
// or a block cannot be read (75 in *code).
COL* EditedColumn(const COL* column, const std::vector<RowEdit>& edits, int* code) {
  std::vector<unsigned char> cells;
  if (!ReadColumnCells(column, &cells)) {
    *code = kBadLock;
    return nullptr;
  }
  const uint32_t size = CellBytes(column->type);
  const unsigned char fill = column->type == 'F' ? 0xFF : 0x00;
  std::vector<unsigned char> out;
  out.reserve(cells.size());
  int64_t at = 0;
  const int64_t length = column->length;
  for (const RowEdit& edit : edits) {
    int64_t row = std::min(edit.row, length);
    if (row > at) out.insert(out.end(), cells.begin() + at * size, cells.begin() + row * size), at = row;
    if (edit.count > 0) out.insert(out.end(), size_t(edit.count) * size, fill);
    else at = std::min(length, at - edit.count);
  }
  if (at < length) out.insert(out.end(), cells.begin() + at * size, cells.end());
  int64_t count = int64_t(out.size() / size);
  COL* made = count <= INT32_MAX ? ColumnFromCells(column->type, out.data(), int32_t(count)) : nullptr;
  if (!made) *code = kNoMemory;
  return made;
}

// The rows deleted from the place's column, all at once: 0 or a code.
int DeleteRowSet(int32_t sheet, int32_t column, const std::vector<int32_t>& rows) {
  COL* col = DsGetColumn(sheet, column);
  if (!col || rows.empty()) return 0;
  std::vector<RowEdit> edits;
  for (int32_t row : rows) {
    if (!edits.empty() && edits.back().row - edits.back().count == row - 1) --edits.back().count;
    else edits.push_back({row - 1, -1});
  }
  int code = 0;
  COL* made = EditedColumn(col, edits, &code);
  if (!made) return code;
  code = DsReplaceColumn(sheet, column, made);
  if (code) DsFreeColumn(&made);
  return code;
}

// What a copy did to a destination place, so that a move can find its
// source rows there afterwards.
struct PlaceEdit {
  int32_t sheet;
  int32_t column;
  int32_t row;    // first row written
  int32_t count;  // rows inserted (inserted) or written over
  bool inserted;
};

// The source rows as they stand after the copies: moved down past an
// insertion at or before them, and never a row that received values.
std::vector<int32_t> RowsAfterCopy(int32_t sheet, int32_t column, std::vector<int32_t> rows,
                                   const std::vector<PlaceEdit>& edits) {
  for (const PlaceEdit& edit : edits) {
    if (edit.sheet != sheet || edit.column != column) continue;
    std::vector<int32_t> kept;
    for (int32_t row : rows) {
      if (edit.inserted && row >= edit.row) row += edit.count;
      if (row >= edit.row && row < edit.row + edit.count) continue;
      kept.push_back(row);
    }
    rows.swap(kept);
  }
  return rows;
}

// The selected rows of the mask up to the length, ascending.
std::vector<int32_t> MaskRows(const std::vector<float>& mask, int32_t length) {
  std::vector<int32_t> rows;
  const int32_t n = std::min<int32_t>(length, int32_t(mask.size()));
  for (int32_t i = 0; i < n; ++i)
    if (Selected(mask[size_t(i)])) rows.push_back(i + 1);
  return rows;
}

bool ReadMask(const COL* mask, std::vector<float>* values) {
  std::vector<unsigned char> cells;
  if (!mask || mask->type != 'F' || !ReadColumnCells(mask, &cells)) return false;
  values->resize(cells.size() / 4);
  if (!cells.empty()) std::memcpy(values->data(), cells.data(), cells.size());
  return true;
}

// The sources' columns held before the first write, so that every copy
// reads them as they stood.
class HeldSources {
 public:
  explicit HeldSources(const ColumnRefList* refs) {
    for (int16_t i = 0; i < refs->count; ++i) {
      COL* column = DsGetColumn(refs->sheets[i], refs->columns[i]);
      COL* copy = column ? DsCopyColumn(column) : nullptr;
      if (column && !copy) failed_ = true;
      held_.push_back(copy);
    }
  }
  ~HeldSources() {
    for (COL*& column : held_) DsReleaseObject(&column);
  }
  HeldSources(const HeldSources&) = delete;
  HeldSources& operator=(const HeldSources&) = delete;
  bool Failed() const { return failed_; }
  COL* At(int i) const { return held_[size_t(i)]; }

 private:
  std::vector<COL*> held_;
  bool failed_ = false;
};

// The first row of a copy into the place: the start row, else after its
// last row.
int32_t FirstRow(int32_t startRow, const WorkColumn& work) {
  if (startRow >= 1) return startRow;
  return work.Get() ? work.Get()->length + 1 : 1;
}

// Copies by row ranges into the destinations, noting what each copy did.
int CopyRanges(const ColumnRefList* refs, ColRowRangeList* ranges, int32_t sheet, int32_t startColumn,
               int32_t startRow, int overwrite, std::vector<PlaceEdit>* edits) {
  if (int code = PrepareBlockTargets(refs, sheet, startColumn)) {
    ReportWorkError(code);
    return 0;
  }
  HeldSources held(refs);
  if (held.Failed()) {
    ReportWorkError(kNoMemory);
    return 0;
  }
  const int32_t n = overwrite ? 0 : CountRowsInRanges(ranges);
  for (int16_t i = 0; i < refs->count; ++i) {
    COL* source = held.At(i);
    if (!source) continue;
    const int32_t place = startColumn + i;
    WorkColumn work(sheet, place);
    if (!work.Valid()) {
      ReportWorkError(kNoMemory);
      return 0;
    }
    int32_t r = FirstRow(startRow, work);
    if (!work.Get() && !work.MakeNew(source->type, 0)) {
      ReportWorkError(kNoMemory);
      return 0;
    }
    const bool inserted = !overwrite && work.HadValues();
    // Past the end nothing moves: the copies lengthen the column, and what
    // they leave short of the room made is missing.
    const bool appended = inserted && r > work.Get()->length;
    if (appended && int64_t{r} - 1 + n > INT32_MAX) {
      ReportWorkError(kDsBadArgument);
      return 0;
    }
    if (inserted && !appended) {
      if (int code = DsShiftRows(work.Get(), r, n)) {
        ReportWorkError(code);
        return 0;
      }
    }
    const int32_t start = r;
    for (int32_t k = 0; k < ranges->count; ++k) {
      if (UserBreakReported()) return 0;
      int32_t first = ranges->firstRows[k];
      int32_t last = ranges->lastRows[k] < 0 ? source->length : ranges->lastRows[k];
      int code = 0;
      if (first <= last) {
        code = DsCopyRowsInto(work.Get(), source, first, last, &r);
      } else {
        for (int32_t row = first; row >= last && code == 0; --row) code = DsCopyRowsInto(work.Get(), source, row, row, &r);
      }
      if (code) {
        ReportWorkError(code);
        return 0;
      }
    }
    if (appended && n > 0 && work.Get()->length < start - 1 + n)
      if (int code = DsSetColumnLength(work.Get(), start - 1 + n, 1)) {
        ReportWorkError(code);
        return 0;
      }
    if (int code = work.Store()) {
      ReportWorkError(code);
      return 0;
    }
    if (edits) edits->push_back({sheet, place, start, inserted ? n : r - start, inserted});
  }
  return 1;
}

// Copies the selected rows into the destinations, noting what each did.
int CopyMasked(const ColumnRefList* refs, const COL* mask, int32_t sheet, int32_t startColumn, int32_t startRow,
               int overwrite, std::vector<PlaceEdit>* edits) {
  if (int code = PrepareBlockTargets(refs, sheet, startColumn)) {
    ReportWorkError(code);
    return 0;
  }
  std::vector<float> selection;
  if (!ReadMask(mask, &selection)) {
    ReportWorkError(kBadLock);
    return 0;
  }
  HeldSources held(refs);
  if (held.Failed()) {
    ReportWorkError(kNoMemory);
    return 0;
  }
  int32_t k = 0;
  for (float value : selection) k += Selected(value) ? 1 : 0;
  for (int16_t i = 0; i < refs->count; ++i) {
    COL* source = held.At(i);
    if (!source) continue;
    if (source->type != 'F' && source->type != 'S') {
      ReportWorkError(kBadLock);
      return 0;
    }
    const int32_t place = startColumn + i;
    WorkColumn work(sheet, place);
    if (!work.Valid()) {
      ReportWorkError(kNoMemory);
      return 0;
    }
    const int32_t r = FirstRow(startRow, work);
    int code = 0;
    if (work.Get() && overwrite) {
      if (int64_t{r} + k - 1 > work.Get()->length) code = DsSetColumnLength(work.Get(), r + k - 1, 1);
    } else if (work.Get()) {
      code = DsShiftRows(work.Get(), r, k);
    } else if (!work.MakeNew(source->type, r + k - 1)) {
      code = kNoMemory;
    }
    if (code == 0 && k > 0 && !CopyRowsUnderMask(work.Get(), r, source, selection)) code = kBadLock;
    if (code == 0) code = work.Store();
    if (code) {
      ReportWorkError(code);
      return 0;
    }
    if (edits) edits->push_back({sheet, place, r, k, !overwrite && work.HadValues()});
  }
  return 1;
}

// Deletes the moved rows from each source place where they stand now.
int DeleteMovedRows(const ColumnRefList* refs, const std::vector<std::vector<int32_t>>& rows,
                    const std::vector<PlaceEdit>& edits) {
  for (int16_t i = 0; i < refs->count; ++i) {
    if (UserBreakReported()) return 0;
    std::vector<int32_t> now = RowsAfterCopy(refs->sheets[i], refs->columns[i], rows[size_t(i)], edits);
    if (int code = DeleteRowSet(refs->sheets[i], refs->columns[i], now)) {
      ReportWorkError(code);
      return 0;
    }
  }
  return 1;
}

// The source rows of each reference as the command starts.
std::vector<std::vector<int32_t>> SourceRowsOfRanges(const ColumnRefList* refs, const ColRowRangeList* ranges) {
  std::vector<std::vector<int32_t>> all;
  for (int16_t i = 0; i < refs->count; ++i) {
    std::vector<int32_t> rows;
    const int32_t length = DsGetColumnLength(refs->sheets[i], refs->columns[i]);
    for (int32_t k = 0; k < ranges->count; ++k) {
      int32_t first = ranges->firstRows[k];
      int32_t last = ranges->lastRows[k] < 0 ? length : ranges->lastRows[k];
      if (first > last) std::swap(first, last);
      for (int32_t row = std::max(first, 1); row <= std::min(last, length); ++row) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    all.push_back(std::move(rows));
  }
  return all;
}

int16_t RunBlockCommand(BlockKind kind) {
  const char* text = GetSTRINGArg(1);
  std::string copy = text ? text : "";
  int column = GetLONGArg(2);
  return BlockCommand(copy.c_str(), GetCurrentLine(), column, kind) ? 1 : -1;
}

}  // namespace

// ---------------------------------------------------------------- cells

bool ReadColumnCells(const COL* column, std::vector<unsigned char>* cells) {
  cells->clear();
  if (!column) return true;
  const uint32_t size = CellBytes(column->type);
  cells->resize(size_t(column->length) * size);
  size_t at = 0;
  for (int32_t b = 0; b < DsGetBlockCount(column); ++b) {
    const void* block = DsLockBlockForReading(column, b);
    if (!block) return false;
    const size_t bytes = size_t(DsGetBlockLength(column, b)) * size;
    std::memcpy(cells->data() + at, block, bytes);
    DsUnlockBlock(column, b);
    at += bytes;
  }
  return true;
}

COL* ColumnFromCells(char type, const unsigned char* cells, int32_t count) {
  COL* column = DsNewUnfilledColumn(count, type);
  if (column && !WriteColumnCells(column, 0, cells, count)) DsFreeColumn(&column);
  return column;
}

bool WriteColumnCells(COL* column, int32_t row, const unsigned char* cells, int32_t count) {
  const uint32_t size = CellBytes(column->type);
  while (count > 0) {
    int32_t block = 0, position = 0;
    if (DsLocateRow(column, row + 1, &block, &position) != 0) return false;
    auto* out = static_cast<unsigned char*>(DsLockBlock(column, block));
    if (!out) return false;
    const int32_t n = std::min(count, DsGetBlockLength(column, block) - position);
    std::memcpy(out + size_t(position) * size, cells, size_t(n) * size);
    DsUnlockBlock(column, block);
    cells += size_t(n) * size;
    row += n;
    count -= n;
  }
  return true;
}

bool CopyRowsUnderMask(COL* destination, int32_t row, const COL* source, const std::vector<float>& mask) {
  std::vector<unsigned char> cells;
  if (!ReadColumnCells(source, &cells)) return false;
  const uint32_t size = CellBytes(source->type);
  std::vector<unsigned char> picked;
  const size_t n = std::min(mask.size(), size_t(source->length));
  int32_t count = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!Selected(mask[i])) continue;
    ++count;
    // A selected row past the source's end leaves its cell as the new row holds it.
    if (i < n) picked.insert(picked.end(), cells.begin() + i * size, cells.begin() + (i + 1) * size);
    else picked.insert(picked.end(), size, source->type == 'F' ? 0xFF : 0x00);
  }
  return WriteColumnCells(destination, row - 1, picked.data(), count);
}

// ---------------------------------------------------------------- parsing

int ParseBlockCommand(const char* text, int line, int column, BlockKind kind, BlockCommandParse* parse) {
  *parse = BlockCommandParse{};
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, "");
  int result = 0;
  {
    BlockParser parser(kind, parse);
    result = CommandScan(kBlockCommands, text, line, column).Run(parser);
  }
  if (result) return 1;
  FreeBlockCommandParse(parse);
  return 0;
}

void FreeBlockCommandParse(BlockCommandParse* parse) {
  DsFreeColumnRefList(parse->source);
  FreeColRowRangeList(parse->ranges);
  DsReleaseObject(&parse->mask);
  parse->source = nullptr;
  parse->ranges = nullptr;
}

// ---------------------------------------------------------------- the work

int PrepareBlockTargets(const ColumnRefList* refs, int32_t sheet, int32_t startColumn) {
  bool copyNames = true;
  std::vector<std::string> names(size_t(refs->count));
  for (int16_t i = 0; i < refs->count; ++i) {
    const int32_t from = refs->sheets[i], column = refs->columns[i], place = startColumn + i;
    const char type = PlaceType(from, column);
    if (!type) continue;
    char name[kDsNameSize] = "";
    DsGetColumnName(from, column, name);
    names[size_t(i)] = name;
    if (name[0] && DsFindColumnByName(sheet, name) > 0) copyNames = false;
    if (!DsColumnExists(sheet, place)) {
      if (int code = DsCreateColumn(sheet, place, type)) return code;
      continue;
    }
    char held[kDsNameSize] = "";
    DsGetColumnName(sheet, place, held);
    if (held[0] || DsGetColumnLength(sheet, place) > 0) copyNames = false;
    if (PlaceType(sheet, place) != type) {
      if (DsGetColumnLength(sheet, place) > 0) return kDsTypeMismatch;
      if (int code = DsCreateColumn(sheet, place, type)) return code;
    }
  }
  if (!copyNames) return 0;
  for (int16_t i = 0; i < refs->count; ++i)
    if (!names[size_t(i)].empty())
      if (int code = DsNameColumn(sheet, startColumn + i, names[size_t(i)].c_str())) return code;
  return 0;
}

int CopyBlockRanges(const ColumnRefList* refs, ColRowRangeList* ranges, int16_t sheet, int16_t startColumn,
                    int32_t startRow, int16_t overwrite) {
  if (!refs || !ranges) return 0;
  return CopyRanges(refs, ranges, sheet, startColumn, startRow, overwrite, nullptr);
}

int CopyBlockMasked(const ColumnRefList* refs, const COL* mask, int32_t sheet, int32_t startColumn,
                    int32_t startRow, int overwrite) {
  return CopyMasked(refs, mask, sheet, startColumn, startRow, overwrite, nullptr);
}

int ShiftBlockRanges(const ColumnRefList* refs, ColRowRangeList* ranges, int direction) {
  for (int16_t i = 0; i < refs->count; ++i) {
    if (UtlPollUserBreak()) return 20273;
    COL* held = DsGetColumn(refs->sheets[i], refs->columns[i]);
    if (!held) continue;
    // The ranges from the last to the first; when each lies wholly before
    // the one done earlier, one pass over the column does them all.
    std::vector<RowEdit> edits;
    bool onePass = true;
    const int32_t length = held->length;
    for (int32_t k = ranges->count - 1; k >= 0; --k) {
      int32_t first = ranges->firstRows[k], last = ranges->lastRows[k];
      NormaliseRange(length, &first, &last);
      if (first < 1) continue;
      if (direction < 0) {
        if (first > length) continue;
        last = std::min(last, length);
      } else if (first > length) {
        onePass = false;
      }
      if (!edits.empty() && last >= edits.back().row + 1) onePass = false;
      edits.push_back({first - 1, direction * (int64_t{last} - first + 1)});
    }
    if (edits.empty()) continue;
    COL* made = nullptr;
    int code = 0;
    if (onePass) {
      std::reverse(edits.begin(), edits.end());
      made = EditedColumn(held, edits, &code);
    } else {
      made = DsCopyColumn(held);
      if (!made) code = kNoMemory;
      for (size_t e = 0; made && e < edits.size() && code == 0; ++e)
        code = DsShiftRows(made, int32_t(edits[e].row + 1), int32_t(edits[e].count));
    }
    if (made && code == 0) code = DsReplaceColumn(refs->sheets[i], refs->columns[i], made);
    if (code) {
      DsReleaseObject(&made);
      return code;
    }
  }
  return 0;
}

namespace {

// The output cursor of a masked walk: the block of the new column being
// written and the next cell in it. The column starts empty and grows a
// block at a time, its cells unfilled: every cell is written once, and
// Close cuts it to the cells written. A failure leaves its code in code.
struct OutputCursor {
  COL* column;
  uint32_t size;
  int32_t block = -1;
  unsigned char* cells = nullptr;
  int32_t position = 0;
  int32_t length = 0;
  int code = 0;

  bool Next() {
    if (cells) DsUnlockBlock(column, block);
    cells = nullptr;
    if (++block == DsGetBlockCount(column)) {
      const int64_t grown = std::min<int64_t>(int64_t{column->length} + DsGetMaxBlockBytes() / size, INT32_MAX);
      if (column->length == INT32_MAX || DsSetColumnLengthUnfilled(column, int32_t(grown))) {
        code = kNoMemory;
        return false;
      }
    }
    cells = static_cast<unsigned char*>(DsLockBlock(column, block));
    position = 0;
    length = cells ? DsGetBlockLength(column, block) : 0;
    if (!cells) code = kBadLock;
    return cells != nullptr;
  }
  // Cells left in the current block, moving on to the next when it is full;
  // 0 when that block cannot be had.
  int32_t Room() {
    if (position == length && !Next()) return 0;
    return length - position;
  }
  template <uint32_t Size>
  bool Put(const unsigned char* cell) {
    if (Room() == 0) return false;
    std::memcpy(cells + size_t(position++) * Size, cell, Size);
    return true;
  }
  // n cells in a row, across blocks.
  bool PutRun(const unsigned char* from, int32_t n) {
    while (n > 0) {
      const int32_t room = Room();
      if (room == 0) return false;
      const int32_t run = std::min(n, room);
      std::memcpy(cells + size_t(position) * size, from, size_t(run) * size);
      position += run;
      from += size_t(run) * size;
      n -= run;
    }
    return true;
  }
  // The cells written stay; 0, or the code of a failure.
  int Close() {
    if (cells) DsUnlockBlock(column, block);
    cells = nullptr;
    if (code) return code;
    const int64_t written = block < 0 ? 0 : int64_t{block} * (DsGetMaxBlockBytes() / size) + position;
    return DsSetColumnLengthUnfilled(column, int32_t(written)) ? kNoMemory : 0;
  }
};

// Selected() on the value's bits: only +0.0 and -0.0 leave all bits but the
// sign clear. The kernels test it this way, as integers, without a branch.
inline uint32_t SelectedBit(const float* value) {
  uint32_t bits;
  std::memcpy(&bits, value, sizeof bits);
  return (bits << 1) != 0 ? 1 : 0;
}

// The kernels: a run of n mask values and n cells.
using MaskKernel = bool (*)(const float* mask, const unsigned char* cells, int32_t n, OutputCursor& out);

// Deleting selected rows: the others are kept. Size is the cell's bytes
// (4 for floats, kDsTextCellSize for texts). Each cell is written where the
// next kept one goes and the place taken only when the row is kept, so the
// loop does not branch on the mask.
template <uint32_t Size>
bool MaskKernelKeep(const float* mask, const unsigned char* cells, int32_t n, OutputCursor& out) {
  while (n > 0) {
    const int32_t run = std::min(n, out.Room());
    if (run == 0) return false;
    unsigned char* to = out.cells;
    int32_t at = out.position;
    for (int32_t i = 0; i < run; ++i) {
      std::memcpy(to + size_t(at) * Size, cells + size_t(i) * Size, Size);
      at += 1 - SelectedBit(mask + i);
    }
    out.position = at;
    mask += run;
    cells += size_t(run) * Size;
    n -= run;
  }
  return true;
}

// Inserting before selected rows: a gap (the missing value or the empty
// text), then the value. The gap is written at the next place and kept
// only when the row is selected, so the loop does not branch on the mask.
template <uint32_t Size>
bool MaskKernelGap(const float* mask, const unsigned char* cells, int32_t n, OutputCursor& out) {
  unsigned char gap[Size];
  std::memset(gap, Size == 4 ? 0xFF : 0x00, Size);
  while (n > 0) {
    const int32_t room = out.Room();
    if (room == 0) return false;
    if (room == 1) {  // the block's last cell: one row the plain way
      if (Selected(mask[0]) && !out.Put<Size>(gap)) return false;
      if (!out.Put<Size>(cells)) return false;
      ++mask, cells += Size, --n;
      continue;
    }
    // Each row writes at most two cells.
    const int32_t run = std::min(n, room / 2);
    unsigned char* to = out.cells;
    int32_t at = out.position;
    for (int32_t i = 0; i < run; ++i) {
      std::memcpy(to + size_t(at) * Size, gap, Size);
      at += SelectedBit(mask + i);
      std::memcpy(to + size_t(at++) * Size, cells + size_t(i) * Size, Size);
    }
    out.position = at;
    mask += run;
    cells += size_t(run) * Size;
    n -= run;
  }
  return true;
}

// Walks the mask and the column block by block, each run the smaller of the
// values left in the two current blocks, then the column's rows past the
// mask unchanged; Close then cuts the new column. 0, 20273, 75 or 20046.
int WalkMaskAndColumn(const COL* mask, const COL* column, MaskKernel kernel, OutputCursor& out) {
  const int32_t n = std::min(mask->length, column->length);
  const uint32_t size = CellBytes(column->type);
  int32_t maskBlock = -1, dataBlock = -1, maskLeft = 0, dataLeft = 0;
  const float* maskCells = nullptr;
  const unsigned char* dataCells = nullptr;
  int code = 0;
  auto nextData = [&] {
    if (dataCells) DsUnlockBlock(column, dataBlock);
    dataCells = static_cast<const unsigned char*>(DsLockBlockForReading(column, ++dataBlock));
    dataLeft = dataCells ? DsGetBlockLength(column, dataBlock) : 0;
    return dataCells != nullptr;
  };
  for (int32_t done = 0; done < n && code == 0;) {
    if (maskLeft == 0) {
      if (maskCells) DsUnlockBlock(mask, maskBlock);
      maskCells = static_cast<const float*>(DsLockBlockForReading(mask, ++maskBlock));
      maskLeft = maskCells ? DsGetBlockLength(mask, maskBlock) : 0;
      if (!maskCells) code = kBadLock;
    }
    if (code == 0 && dataLeft == 0 && !nextData()) code = kBadLock;
    if (code) break;
    if (UtlPollUserBreak()) {
      code = 20273;
      break;
    }
    const int32_t run = std::min({maskLeft, dataLeft, n - done});
    const float* m = maskCells + (DsGetBlockLength(mask, maskBlock) - maskLeft);
    const unsigned char* d = dataCells + size_t(DsGetBlockLength(column, dataBlock) - dataLeft) * size;
    if (!kernel(m, d, run, out)) code = out.code ? out.code : kBadLock;
    maskLeft -= run;
    dataLeft -= run;
    done += run;
  }
  // Rows the mask does not reach stay as they are.
  for (int32_t done = n; done < column->length && code == 0;) {
    if (dataLeft == 0 && !nextData()) {
      code = kBadLock;
      break;
    }
    const unsigned char* d = dataCells + size_t(DsGetBlockLength(column, dataBlock) - dataLeft) * size;
    if (!out.PutRun(d, dataLeft)) code = out.code ? out.code : kBadLock;
    done += dataLeft;
    dataLeft = 0;
  }
  if (maskCells) DsUnlockBlock(mask, maskBlock);
  if (dataCells) DsUnlockBlock(column, dataBlock);
  const int closed = out.Close();
  return code ? code : closed;
}

}  // namespace

COL* ShiftColumnMasked(const COL* column, const COL* mask, int direction, int* code) {
  if ((direction != 1 && direction != -1) || !mask || mask->type != 'F') {
    *code = kBadLock;
    return nullptr;
  }
  // The walk lengthens the new column as it writes it.
  COL* made = DsNewUnfilledColumn(0, column->type);
  if (!made) {
    *code = kNoMemory;
    return nullptr;
  }
  OutputCursor out{made, CellBytes(column->type)};
  const bool text = column->type == 'S';
  MaskKernel kernel = direction < 0 ? (text ? MaskKernelKeep<kDsTextCellSize> : MaskKernelKeep<4>)
                                    : (text ? MaskKernelGap<kDsTextCellSize> : MaskKernelGap<4>);
  if ((*code = WalkMaskAndColumn(mask, column, kernel, out))) {
    DsFreeColumn(&made);
    return nullptr;
  }
  return made;
}

int ShiftBlockMasked(const ColumnRefList* refs, const COL* mask, int direction) {
  for (int16_t i = 0; i < refs->count; ++i) {
    if (UtlPollUserBreak()) return 20273;
    COL* held = DsGetColumn(refs->sheets[i], refs->columns[i]);
    if (!held) continue;
    int code = 0;
    COL* made = ShiftColumnMasked(held, mask, direction, &code);
    if (!made) return code;
    if ((code = DsReplaceColumn(refs->sheets[i], refs->columns[i], made))) {
      DsFreeColumn(&made);
      return code;
    }
  }
  return 0;
}

int BlockCommand(const char* text, int line, int column, BlockKind kind) {
  BlockCommandParse parse;
  if (!ParseBlockCommand(text, line, column, kind, &parse)) return 0;
  int result = 0;
  if (!UserBreakReported() && parse.expression != 0) {
    const bool masked = parse.expression == 1;
    const int32_t to = parse.destinationSheet;
    int code = 0;
    switch (kind) {
      case BlockKind::kCopy:
        result = masked ? CopyMasked(parse.source, parse.mask, to, parse.startColumn, parse.startRow, parse.overwrite,
                                     nullptr)
                        : CopyRanges(parse.source, parse.ranges, to, parse.startColumn, parse.startRow,
                                     parse.overwrite, nullptr);
        break;
      case BlockKind::kDelete:
      case BlockKind::kInsert: {
        int direction = kind == BlockKind::kDelete ? -1 : 1;
        code = masked ? ShiftBlockMasked(parse.source, parse.mask, direction)
                      : ShiftBlockRanges(parse.source, parse.ranges, direction);
        result = code == 0;
        break;
      }
      case BlockKind::kMove: {
        std::vector<std::vector<int32_t>> rows;
        if (masked) {
          std::vector<float> selection;
          if (!ReadMask(parse.mask, &selection)) {
            code = kBadLock;
            break;
          }
          for (int16_t i = 0; i < parse.source->count; ++i)
            rows.push_back(MaskRows(selection, DsGetColumnLength(parse.source->sheets[i], parse.source->columns[i])));
        } else {
          rows = SourceRowsOfRanges(parse.source, parse.ranges);
        }
        std::vector<PlaceEdit> edits;
        result = masked ? CopyMasked(parse.source, parse.mask, to, parse.startColumn, parse.startRow, parse.overwrite,
                                     &edits)
                        : CopyRanges(parse.source, parse.ranges, to, parse.startColumn, parse.startRow,
                                     parse.overwrite, &edits);
        if (result) result = DeleteMovedRows(parse.source, rows, edits);
        break;
      }
      case BlockKind::kTranspose:
        TransposeBlockData(parse.source, parse.ranges, static_cast<int16_t>(to), static_cast<int16_t>(parse.startColumn),
                           parse.startRow, parse.overwrite);
        result = 1;
        break;
    }
    if (code) {
      ReportWorkError(code);
      result = 0;
    }
  }
  FreeBlockCommandParse(&parse);
  return result;
}

int16_t fn_COPYBLOCKc() { return RunBlockCommand(BlockKind::kCopy); }
int16_t fn_DELETEBLOCKc() { return RunBlockCommand(BlockKind::kDelete); }
int16_t fn_INSERTBLOCKc() { return RunBlockCommand(BlockKind::kInsert); }
int16_t fn_MOVEBLOCKc() { return RunBlockCommand(BlockKind::kMove); }
int16_t fn_TRANSPOSEBLOCKc() { return RunBlockCommand(BlockKind::kTranspose); }
