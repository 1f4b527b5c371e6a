/*
 * Reverses columns for two functions and splits one column into several for the UNSTACKCOL
 * command. Both rest on ExtractRows, which copies a run of rows, forwards or backwards, into a new
 * column block by block. The command first scans its text, then resolves the source column, and
 * UnstackColumn turns the Lengths list into blocks, finds a place for each and stores the
 * extracted rows there. UnstackColumnByNumber reaches the same work from plain numbers by building
 * the lists itself.
 */
#include "commands/unstack.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/column_lists.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/sheet_lookup.h"
#include "qkint.h"
#include "qkutl.h"

// ---------------------------------------------------------------- rows of a column

namespace {

// Copies count cells of size bytes; backwards the destination runs from
// its last cell down, so the rows come out in reverse order.
void CopyCells(unsigned char* to, const unsigned char* from, int32_t count, uint32_t size, bool backwards) {
  if (!backwards) {
    std::memcpy(to, from, static_cast<size_t>(count) * size);
  } else if (size == sizeof(float)) {
    // Backwards, to points at the last cell to fill: source cells 0, 1, 2 go to target 0, -1, -2.
    // Float cells move as 32-bit integers, so their bit patterns arrive unchanged.
    const auto* source = reinterpret_cast<const uint32_t*>(from);
    auto* target = reinterpret_cast<uint32_t*>(to);
    for (int32_t i = 0; i < count; ++i) target[-i] = source[i];
  } else {
    for (int32_t i = 0; i < count; ++i) std::memcpy(to - static_cast<ptrdiff_t>(i) * size, from + static_cast<size_t>(i) * size, size);
  }
}

}  // namespace

// Returns a new column the caller must release, with last below first asking for reverse order.
// Null with status 0 means there are no such rows; null with another status is a failure. Rows
// past the end are dropped: from a column of 10, rows 8 to 12 give 8, 9, 10, and 12 to 8 gives 10,
// 9, 8.
COL* ExtractRows(const COL* column, int32_t first, int32_t last, int* status) {
  *status = 0;
  if (!column) return nullptr;
  bool backwards = last < first;
  if (backwards) std::swap(first, last);
  if (first < 1 || first > column->length) return nullptr;
  last = std::min(last, column->length);
  const int32_t n = last - first + 1;
  // The new column's cells are not filled in yet, so the loop below has to write all n of them.
  COL* made = DsNewUnfilledColumn(n, column->type);
  if (!made) {
    *status = 20046;
    return nullptr;
  }
  const uint32_t size = DsElementSize(column->type);
  int32_t from = 0, fromAt = 0, fromPer = 0, to = 0, toAt = 0, toPer = 0;
  DsRowToBlock(first, size, &from, &fromAt, &fromPer);
  // Forwards the copy fills from the first cell on, backwards from the last.
  DsRowToBlock(backwards ? n : 1, size, &to, &toAt, &toPer);
  int32_t left = n;
  while (left > 0) {
    const auto* source = static_cast<const unsigned char*>(DsLockBlockForReading(column, from));
    // The target is locked only once the source is, so a failure here has at most the source to
    // unlock before the half-made column is freed.
    auto* target = source ? static_cast<unsigned char*>(DsLockBlock(made, to)) : nullptr;
    if (!target) {
      if (source) DsUnlockBlock(column, from);
      DsFreeColumn(&made);
      *status = 75;
      return nullptr;
    }
    // A run ends at whichever comes first: the rows left, the end of the source block or the edge
    // of the target block. Backwards the room is toAt + 1, the cells from toAt down to 0. With 4
    // cells to a block and 5 rows reversed from row 1, the runs are 1, 3 and 1.
    int32_t run = std::min({left, fromPer - fromAt, backwards ? toAt + 1 : toPer - toAt});
    CopyCells(target + static_cast<size_t>(toAt) * size, source + static_cast<size_t>(fromAt) * size, run, size,
              backwards);
    DsUnlockBlock(made, to);
    DsUnlockBlock(column, from);
    left -= run;
    if ((fromAt += run) == fromPer) {
      ++from;
      fromAt = 0;
    }
    // The position moves inside the conditions, and backwards lets only one of the two moves
    // happen. Going down, crossing cell 0 leads to the last cell of the block before.
    if (!backwards && (toAt += run) == toPer) {
      ++to;
      toAt = 0;
    } else if (backwards && (toAt -= run) < 0) {
      --to;
      toAt = toPer - 1;
    }
  }
  return made;
}

namespace {

// Asks ExtractRows for the rows from the last to the first. The argument is popped only after its
// values have been copied, and this function's own hold on the result is released once it has been
// pushed.
int16_t ReverseColumn(char type) {
  int32_t length = 0;
  COL* column = GetCOLArg(1, &length, false, true);
  if (!column) return -1;
  int status = 0;
  COL* reversed = ExtractRows(column, column->length, 1, &status);
  if (!reversed) {
    if (status) ReportWorkError(status);
    return -1;
  }
  PopArgs(1);
  int pushed = PushCOLResult(type, reversed);
  DsReleaseObject(&reversed);
  return pushed ? 1 : -1;
}

}  // namespace

int16_t fn_REVERSEF() { return ReverseColumn('F'); }
int16_t fn_REVERSES() { return ReverseColumn('S'); }

// ---------------------------------------------------------------- UNSTACKCOL

namespace {

enum UnstackKeyword { kDataSheet = 0, kGroup, kColumn, kLengths, kFrom, kTo };

// What the scan gathers. Both sheets start as the current one, and the two lists are freed by
// UnstackColCommand whether or not the scan succeeds.
struct UnstackParse {
  int sheet = -1;            // the source sheet
  int destinationSheet = -1;
  // Kept as text with its line and column, since it is resolved only after the scan; errors in it
  // can then still point at the right place.
  std::string column;        // the Column specification as written
  bool haveColumn = false;
  int columnLine = 0;
  int columnColumn = 0;
  COLLIST* destination = nullptr;
  COLLIST* lengths = nullptr;
};

class UnstackParser : public CommandParser {
 public:
  explicit UnstackParser(UnstackParse* parse) : parse_(parse) {}

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return SheetName(scan);
      case kGroup: return Group(scan);
      case kColumn:
        if (!scan.TakeValue(&parse_->column)) return false;
        parse_->haveColumn = true;
        parse_->columnLine = scan.Line();
        parse_->columnColumn = scan.Column();
        return true;
      case kLengths: {
        std::string text;
        if (!scan.TakeList(&text)) return false;
        int error = 0;
        // A repeated Lengths replaces the earlier one. Its rows are read against the source sheet
        // known at this point, so a DataSheet written later does not affect them.
        DeleteCOLLIST(parse_->lengths);
        parse_->lengths =
            ParseRowList(text.c_str(), scan.Line(), scan.Column(), &error, static_cast<int16_t>(parse_->sheet));
        if (error || !parse_->lengths) scan.MarkFailed();
        return true;
      }
      case kFrom:
      case kTo: return true;
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    // Missing Lengths are reported only when nothing else has failed, as a Lengths list that could
    // not be read is also null here and has already marked the scan.
    if (!parse_->haveColumn) scan.CommandError(109);
    else if (!parse_->lengths && !scan.Failed()) scan.CommandError(306);
  }

 private:
  // The first DataSheet names the source sheet (and the destination's), a
  // later one the destination only, which need not exist yet.
  bool SheetName(CommandScan& scan) {
    int sheet = -1;
    if (!TakeSheetName(scan, &name_, &sheet)) return false;
    if (sheets_++ == 0) {
      if (sheet < 0) return scan.Error(sheet, name_);
      parse_->sheet = sheet;
    }
    // This may be negative for a sheet that does not exist yet; Group has it made before the
    // destination list is read.
    parse_->destinationSheet = sheet;
    return true;
  }

  bool Group(CommandScan& scan) {
    std::string text;
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    if (!MakeNamedSheet(scan, name_, &parse_->destinationSheet)) return false;
    int error = 0;
    DeleteCOLLIST(parse_->destination);
    parse_->destination = ParseColListReport(text.c_str(), scan.Line(), scan.Column(), &error,
                                             static_cast<int16_t>(parse_->destinationSheet));
    if (error) scan.MarkFailed();
    return true;
  }

  UnstackParse* parse_;
  std::string name_;
  int sheets_ = 0;
};

// One block: a sheet and rows, or (first == last) a length after the
// previous block.
struct Block {
  int16_t sheet;
  int32_t first;
  int32_t last;
};

// The blocks of the Lengths list, or false after a message.
bool MakeBlocks(const COLLIST* lengths, int16_t sheet, int32_t length, std::vector<Block>* blocks) {
  ColRowRangeList* ranges = ColRowRangeListFromCOLLIST(lengths, 0);
  if (!ranges) return false;
  // A single positive number is a block length repeated over the whole column, rounded up: 10 rows
  // by 4 give (10 + 3) / 4 = 3 blocks, the last of them short. In a longer list each number makes
  // one block.
  bool oneLength = ranges->count == 1 && ranges->firstRows[0] == ranges->lastRows[0] && ranges->firstRows[0] > 0;
  if (oneLength) {
    int32_t n = ranges->firstRows[0];
    for (int32_t k = 0; k < (length + n - 1) / n; ++k) blocks->push_back({sheet, n, n});
  } else {
    for (int32_t r = 0; r < ranges->count; ++r)
      blocks->push_back({ranges->sheets[r], ranges->firstRows[r], ranges->lastRows[r]});
  }
  FreeColRowRangeList(ranges);
  return true;
}

// The destination places, one per block, or false after a message.
bool MakeDestinations(const COLLIST* list, size_t blocks, std::vector<std::pair<int32_t, int32_t>>* places,
                      int* error) {
  ColumnRefList* refs = BuildExistingColumnList(list, kColumnsMayBeMade, true);
  if (!refs) {
    *error = 20046;
    return false;
  }
  bool done = true;
  if (refs->count == 1) {
    int32_t sheet = refs->sheets[0];
    int32_t column = refs->columns[0];
    // A name takes the first block itself; a number or END is where the new
    // columns go in, moving what stands there to the right.
    bool named = list->count == 1 && (list->kinds[0] == kItemName || list->kinds[0] == kItemNameMissing);
    // For three blocks and column 5 given by number, new columns go in at 5, 6 and 7 and the old
    // column 5 ends up at 8. Given by name, column 5 takes the first block and only 6 and 7 are
    // inserted.
    size_t k = 0;
    if (named) {
      places->push_back({sheet, column});
      k = 1;
    }
    for (; k < blocks && done; ++k) {
      int32_t at = column + static_cast<int32_t>(k);
      if (int code = DsInsertEmptyColumn(sheet, at)) {
        *error = code;
        done = false;
      } else {
        places->push_back({sheet, at});
      }
    }
  } else if (static_cast<size_t>(refs->count) != blocks) {
    *error = 304;
    done = false;
  } else {
    for (int16_t i = 0; i < refs->count; ++i) places->push_back({refs->sheets[i], refs->columns[i]});
  }
  DsFreeColumnRefList(refs);
  return done;
}

}  // namespace

// Returns 1 when every block was stored and 0 after a message. Blocks are stored one by one, so a
// failure or a user break leaves the earlier ones in place, along with any columns already
// inserted.
int UnstackColumn(const ColumnRefList* source, const COLLIST* destination, const COLLIST* lengths,
                  const char* messageText, int line, int column) {
  const char* text = messageText ? messageText : "";
  auto fail = [&](int number) {
    UtlReportMessage(number, text, line, column);
    return 0;
  };
  COL* held = source && source->count == 1 ? DsGetColumn(source->sheets[0], source->columns[0]) : nullptr;
  if (!held || held->length < 1) return fail(108);
  const int16_t sheet = source->sheets[0];
  std::vector<Block> blocks;
  if (!MakeBlocks(lengths, sheet, held->length, &blocks)) return 0;
  // The source's values are held through a use of their own, so inserted
  // columns that move it, or a destination that is the source, leave them.
  COL* values = DsCopyColumn(held);
  if (!values) return fail(20046);
  std::vector<std::pair<int32_t, int32_t>> places;
  int error = 0;
  int result = 1;
  if (!MakeDestinations(destination, blocks.size(), &places, &error)) result = error ? fail(error) : 0;
  bool warned = false;
  int32_t next = 1;
  for (size_t k = 0; result && k < blocks.size(); ++k) {
    if (UtlPollUserBreak()) {
      result = fail(20273);
      break;
    }
    const Block& block = blocks[k];
    // Rows given for another sheet than the source's, or numbers below 1, end the work with 303.
    if (block.sheet != sheet || block.first < 1 || block.last < 1) {
      result = fail(303);
      break;
    }
    // A length continues from next, and explicit rows move next as well. Lengths of 4 take rows 1
    // to 4, then 5 to 8; rows 3 to 5 followed by a length of 2 take 3 to 5, then 6 and 7.
    int32_t first = block.first == block.last ? next : block.first;
    int32_t last = block.first == block.last ? next + block.first - 1 : block.last;
    // Running past the end is only a warning, given once per command; ExtractRows cuts the block
    // to the rows there are.
    if (std::max(first, last) > values->length && !warned) {
      UtlReportMessage(10305, text, line, column);
      warned = true;
    }
    int status = 0;
    COL* rows = ExtractRows(values, first, last, &status);
    if (status) {
      result = fail(status);
      break;
    }
    auto [toSheet, toColumn] = places[k];
    // A missing column is created with the source's type even when the block has no rows. In that
    // case nothing is stored, and a column that already exists keeps what it holds.
    int code = DsColumnExists(toSheet, toColumn) ? 0 : DsCreateColumn(toSheet, toColumn, values->type);
    if (code == 0 && rows) code = DsStoreColumn(toSheet, toColumn, rows);
    DsReleaseObject(&rows);
    if (code) {
      result = fail(code);
      break;
    }
    // The larger end counts, so the next length follows the whole block even when its rows were
    // given in reverse.
    next = std::max(first, last) + 1;
  }
  DsReleaseObject(&values);
  return result;
}

// Returns 1 for failure and 0 for success, the opposite of UnstackColumn.
int UnstackColCommand(const char* text, int line, int column) {
  InterpContext* context = CurrentContext();
  if (context) context->messagePrefix.clear();
  UnstackParse parse;
  parse.sheet = parse.destinationSheet = GetCurrentDataSheet();
  CommandScan scan(kUnstackCommands, text, line, column);
  UnstackParser parser(&parse);
  int failed = scan.Run(parser) ? 0 : 1;
  if (!failed) {
    // The source is read in the source sheet, whatever the destination.
    int stops = UtlGetStopCount();
    // The stop count taken before this call shows whether resolving the column already reported a
    // reason; 108 is added only when it did not.
    ColumnRefList* source = ColumnListFromString(parse.column.c_str(), parse.columnLine, parse.columnColumn,
                                                 kColumnsSkipMissing, false, static_cast<int16_t>(parse.sheet), true);
    if (!source && UtlGetStopCount() == stops) UtlReportMessage(108, "", line, column);
    if (!source || !UnstackColumn(source, parse.destination, parse.lengths, "", line, column)) failed = 1;
    DsFreeColumnRefList(source);
  }
  DeleteCOLLIST(parse.destination);
  DeleteCOLLIST(parse.lengths);
  return failed;
}

// Builds the one-item lists that the scan would have made and returns 0 on success, 1 on failure.
// The destination is entered as a number, never a name, so every block gets a newly inserted
// column starting at destinationColumn.
int UnstackColumnByNumber(int16_t sourceSheet, int16_t sourceColumn, int16_t destinationSheet,
                          int16_t destinationColumn, int32_t blockLength) {
  ColumnRefList* source = DsNewColumnRefList(1);
  COLLIST* destination = NewCOLLIST(1);
  COLLIST* lengths = NewCOLLIST(1);
  int failed = 1;
  if (source && destination && lengths && DsAddColumnRef(source, sourceSheet, sourceColumn) == 0 &&
      AddCOLLISTItem(destination, destinationSheet, nullptr, destinationColumn,
                     DsColumnExists(destinationSheet, destinationColumn) ? kItemNumber : kItemNumberMissing,
                     std::to_string(destinationColumn).c_str()) == 0 &&
      AddCOLLISTItem(lengths, sourceSheet, nullptr, blockLength, kItemNumber, std::to_string(blockLength).c_str()) ==
          0) {
    failed = UnstackColumn(source, destination, lengths, "", kUtlNoPosition, kUtlNoPosition) ? 0 : 1;
  } else {
    UtlReportMessage(20046, "", kUtlNoPosition, kUtlNoPosition);
  }
  DsFreeColumnRefList(source);
  DeleteCOLLIST(destination);
  DeleteCOLLIST(lengths);
  return failed;
}

// The result is turned round because the command gives 1 for failure, whereas the handler is
// handed 1 for success.
int16_t fn_UNSTACKCOLc() {
  return RunCommandHandler(
      [](const char* text, int line, int column) { return UnstackColCommand(text, line, column) ? 0 : 1; });
}
