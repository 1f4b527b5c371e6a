/*
 * Five column commands are carried out here, all by one path. A handler passes its kind to
 * ColumnCommand, which parses the text into two column lists, turns them into references and calls
 * the worker for that kind. Copying, moving, appending and exchanging share PairwiseColumnDriver,
 * which first fixes the order of the pairs and sets aside sources that would be overwritten before
 * their turn. Stacking crosses the two lists instead of pairing them. Workers return 1 or 0 and
 * report the reason for a failure themselves, and the parsed lists stay with ColumnCommand until
 * it frees them.
 */
#include "commands/column_commands.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/column_lists.h"
#include "engine/column_utilities.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// Keyword compares the index it gets from the scan with these values, so their order is not free.
enum ColumnKeyword { kDataSheet = 0, kGroup, kFrom, kTo, kAnd, kOrder, kBy, kShiftLeft };

// Fills a ColumnCommandParse during one scan. Position decides the role of a group: the first
// becomes the source, the second the destination, whichever keywords stand between them. A sheet
// named before the first group stays in force for the destination too, unless another one is
// named.
class ColumnParser : public CommandParser {
 public:
  explicit ColumnParser(ColumnCommandParse* parse) : parse_(parse), sheet_(GetCurrentDataSheet()) {}

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return SheetName(scan);
      case kGroup: return Group(scan);
      case kFrom:
      case kTo:
      case kAnd:
      case kBy: return true;
      case kShiftLeft: {
        std::string value;
        if (!scan.TakeValue(&value)) return false;
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::toupper(c); });
        // Any value that contains NO in either case turns the shift off; every other value turns
        // it on.
        parse_->shiftLeft = value.find("NO") == std::string::npos;
        return true;
      }
      // The keyword is recognised but refused with the same code as an unknown one.
      case kOrder: return scan.Error(73);
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    if (groups_ < 2) scan.CommandError(110, scan.Text());
  }

 private:
  // Before the first group the source's sheet, after it the destination's,
  // which may be made later: its look-up failure is not reported then.
  bool SheetName(CommandScan& scan) {
    if (!TakeSheetName(scan, &name_, &sheet_)) return false;
    if (sheet_ < 0 && groups_ == 0) return scan.Error(sheet_, name_);
    return true;
  }

  bool Group(CommandScan& scan) {
    std::string text;
    // A take that yields nothing ends the group only if the scan has stopped; otherwise the text,
    // as it is, still counts as a group and goes to the list parser.
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    if (groups_ == 2) return scan.Error(91);
    ++groups_;
    // Without its sheet the destination cannot be read.
    if (groups_ == 2 && !MakeNamedSheet(scan, name_, &sheet_)) return false;
    int error = 0;
    // The list is stored before the error is looked at, so that FreeColumnCommandParse releases it
    // when the scan fails.
    COLLIST* list = ParseColListReport(text.c_str(), scan.Line(), scan.Column(), &error, static_cast<int16_t>(sheet_));
    (groups_ == 1 ? parse_->source : parse_->destination) = list;
    if (error) scan.MarkFailed();
    return true;
  }

  ColumnCommandParse* parse_;
  int sheet_;         // the sheet in force
  std::string name_;  // the last "DataSheet" value
  int groups_ = 0;
};

// One pair as it will be made: the place it reads (the source, or the copy
// of it that was taken before the first pair) and the source itself.
struct Pair {
  // The place read starts out equal to the source and changes only in TakeEarlySources. The
  // source's own place is kept beside it because DropEmptiedSources must know the real column, not
  // its copy.
  int32_t sheet;
  int32_t column;
  int32_t toSheet;
  int32_t toColumn;
  int copy;
  int32_t readSheet;
  int32_t readColumn;
  int pending;  // a code met while taking its source's copy
};

// The sheet fills the upper 32 bits and the column the lower. The unsigned cast keeps a negative
// column from spreading its sign bits over the sheet.
int64_t PlaceKey(int32_t sheet, int32_t column) { return int64_t{sheet} << 32 | uint32_t(column); }

bool IsSelfPair(const Pair& pair) { return pair.sheet == pair.toSheet && pair.column == pair.toColumn; }

// Sources that an earlier pair writes before they are read are copied to an
// invisible sheet first (a use of each column, no values), and read there.
// 0, or the code when the sheet cannot be made.
int TakeEarlySources(std::vector<Pair>& pairs, int* held) {
  std::unordered_set<int64_t> written;
  std::vector<size_t> late;
  for (size_t i = 0; i < pairs.size(); ++i) {
    // Looked up before this pair's own target is added, so only earlier pairs count. With columns
    // 1,2 going to 2,1 the order is 2 to 1, then 1 to 2; column 1 is written first, so the second
    // pair is late.
    if (written.count(PlaceKey(pairs[i].sheet, pairs[i].column))) late.push_back(i);
    if (!IsSelfPair(pairs[i])) written.insert(PlaceKey(pairs[i].toSheet, pairs[i].toColumn));
  }
  if (late.empty()) return 0;
  *held = NewInvisibleSheet();
  if (*held < 0) return *held;
  int32_t column = 0;
  for (size_t i : late) {
    Pair& pair = pairs[i];
    // A failure is kept in the pair instead of returned: the pairs before it are still made, and
    // the driver reports the code when it reaches this one.
    pair.pending = DsCopyColumnTo(pair.sheet, pair.column, *held, ++column);
    pair.readSheet = *held;
    pair.readColumn = column;
  }
  return 0;
}

// The pairs of the two lists in the order they are made, or false for
// lists that do not pair.
bool MakePairs(const ColumnRefList* source, const ColumnRefList* destination, int copy, std::vector<Pair>* pairs) {
  int32_t s = source->count;
  int32_t d = destination->count;
  // Lists pair when they are equally long or when one of them has a single column. Three sources
  // with two destinations are refused.
  if (!(s == d || (s > 1 && d == 1) || (s == 1 && d > 1))) return false;
  // The direction lets overlapping runs pass without extra copies. Columns 1-3 going to 2-4 start
  // with 3 to 4, so each source is read before it is written; a destination that begins further
  // left goes first to last. Sheets are not compared, and TakeEarlySources catches what this order
  // does not.
  bool forward = destination->columns[0] < source->columns[0];
  int32_t n = std::max(s, d);
  pairs->reserve(size_t(n));
  for (int32_t j = 0; j < n; ++j) {
    int32_t k = forward ? j : n - 1 - j;
    int32_t from = s == 1 ? 0 : k;
    int32_t to = d == 1 ? 0 : k;
    // A single destination stands for a run: sources 5,7,9 sent to column 2 land in 2, 3 and 4. A
    // single source must last until its final pair, so moving it to three places is made as copy,
    // copy, move.
    Pair pair{source->sheets[from],
              source->columns[from],
              destination->sheets[to],
              destination->columns[to] + (d == 1 ? k : 0),
              s == 1 && d > 1 && j < n - 1 ? 1 : copy,
              source->sheets[from],
              source->columns[from],
              0};
    pairs->push_back(pair);
  }
  return true;
}

// The source places that received no column of the pairing go, from the
// last to the first.
void DropEmptiedSources(const std::vector<Pair>& pairs) {
  std::unordered_set<int64_t> filled;
  // All targets are gathered before any source is judged, since a source may be the target of
  // another pair. Moving 1,2 to 2,3 drops only column 1.
  for (const Pair& pair : pairs) filled.insert(PlaceKey(pair.toSheet, pair.toColumn));
  ColumnRefList* drop = DsNewColumnRefList(int32_t(pairs.size()));
  if (!drop) {
    ReportWorkError(20046);
    return;
  }
  for (const Pair& pair : pairs)
    if (!filled.count(PlaceKey(pair.sheet, pair.column))) DsAddColumnRef(drop, pair.sheet, pair.column);
  DropColumnsInList(drop);
  DsFreeColumnRefList(drop);
}

int ReturnZero(int32_t, int32_t, void*) { return 0; }

}  // namespace

// ---------------------------------------------------------------- parsing

int ParseColumnCommand(const char* text, int line, int column, ColumnCommandParse* parse) {
  *parse = ColumnCommandParse{};
  InterpContext* context = CurrentContext();
  if (context) SetMessagePrefix(context, "");
  ColumnParser parser(parse);
  // Only a successful parse leaves lists for the caller to free; after a failure they are already
  // gone.
  if (CommandScan(kColumnCommands, text, line, column).Run(parser)) return 1;
  FreeColumnCommandParse(parse);
  return 0;
}

void FreeColumnCommandParse(ColumnCommandParse* parse) {
  DeleteCOLLIST(parse->source);
  DeleteCOLLIST(parse->destination);
  parse->source = parse->destination = nullptr;
}

// ---------------------------------------------------------------- pair operations

int CopyOrMoveColumn(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, int copy) {
  return copy ? DsCopyColumnTo(sheet, column, toSheet, toColumn) : DsMoveColumnTo(sheet, column, toSheet, toColumn);
}

// The copy flag is there only to fit PairOperation; appending ignores it.
int AppendColumnTo(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, int /*copy*/) {
  return DsAppendColumnValues(sheet, column, toSheet, toColumn, 1);
}

// Two empty lists count as success with nothing done, while one empty list is a pairing error. The
// first failing pair ends the run, and pairs already made are not undone.
int PairwiseColumnDriver(const ColumnRefList* source, const ColumnRefList* destination, int copy, int drop,
                         PairOperation operation) {
  int32_t s = source ? source->count : 0;
  int32_t d = destination ? destination->count : 0;
  if (s == 0 && d == 0) return 1;
  std::vector<Pair> pairs;
  if (s == 0 || d == 0 || !MakePairs(source, destination, copy, &pairs)) {
    ReportWorkError(190);
    return 0;
  }
  int held = 0;
  if (int code = TakeEarlySources(pairs, &held)) {
    ReportWorkError(code);
    return 0;
  }
  // Equal lists are polled for a user break before each pair. When one column faces several, the
  // only poll comes before the first pair, so a break does not stop that run halfway.
  bool pollEach = s == d;
  int result = pollEach || !UserBreakReported() ? 1 : 0;
  for (size_t i = 0; i < pairs.size() && result; ++i) {
    const Pair& pair = pairs[i];
    if (pollEach && UserBreakReported()) {
      result = 0;
    } else if (int code = pair.pending ? pair.pending
                                       : operation(pair.readSheet, pair.readColumn, pair.toSheet, pair.toColumn,
                                                   pair.copy)) {
      ReportWorkError(code);
      result = 0;
    }
  }
  // The held sheet goes after success and failure alike. Sources are dropped only after every pair
  // succeeded, because a stopped run may have left some unmoved.
  if (held > 0) RemoveDataSheet(held, 0);
  if (result && drop) DropEmptiedSources(pairs);
  return result;
}

int CopyColumnsPairwise(const ColumnRefList* source, const ColumnRefList* destination, int drop) {
  return PairwiseColumnDriver(source, destination, 1, drop, CopyOrMoveColumn);
}

// Each destination receives all sources in list order, so two sources and three destinations make
// six appends. The list lengths need not match.
int StackColumns(const ColumnRefList* source, const ColumnRefList* destination) {
  for (int16_t to = 0; to < destination->count; ++to) {
    for (int16_t from = 0; from < source->count; ++from) {
      if (UserBreakReported()) return 0;
      if (int code = AppendColumnTo(source->sheets[from], source->columns[from], destination->sheets[to],
                                    destination->columns[to], 1)) {
        ReportWorkError(code);
        return 0;
      }
    }
  }
  return 1;
}

int ExchangeColumns(const ColumnRefList* source, const ColumnRefList* destination) {
  if (source->count != destination->count) {
    ReportWorkError(190, "ExchangeCol");
    return 0;
  }
  // The sheet that holds the sources meanwhile is invisible, so no sheet of
  // the user's is touched, and it goes on every path.
  int held = NewInvisibleSheet();
  if (held < 0) {
    ReportWorkError(20046, "ExchangeCol");
    return 0;
  }
  ColumnRefList* holding = DsRefsInSheet(held, source->count);
  int result = holding ? 1 : 0;
  if (!holding) ReportWorkError(20046, "ExchangeCol");
  auto pairing = [&](const ColumnRefList* from, const ColumnRefList* to, int copy) {
    // Each step relies on the one before. The second overwrites the sources, so it must not start
    // unless their copies are complete, and the third brings those copies to the destinations.
    if (result && GetRunStopCount() == 0) result = PairwiseColumnDriver(from, to, copy, 0, CopyOrMoveColumn);
  };
  pairing(source, holding, 1);
  pairing(destination, source, 0);
  pairing(holding, destination, 0);
  DsForEachColumn(source, ReturnZero, nullptr);
  DsForEachColumn(destination, ReturnZero, nullptr);
  RemoveDataSheet(held, 0);
  DsFreeColumnRefList(holding);
  return result && GetRunStopCount() == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the commands

int ColumnCommand(const char* text, int line, int column, ColumnCommandKind kind) {
  ColumnCommandParse parse;
  if (!ParseColumnCommand(text, line, column, &parse)) return 0;
  int result = 0;
  if (!UserBreakReported()) {
    bool exchange = kind == ColumnCommandKind::kExchange;
    int stops = UtlGetStopCount();
    // An exchange writes to both sides, so its source columns may be made as well; the other
    // commands skip missing sources. The destination list is built even if this one fails.
    ColumnRefList* source =
        BuildExistingColumnList(parse.source, exchange ? kColumnsMayBeMade : kColumnsSkipMissing, false);
    ColumnRefList* destination = BuildExistingColumnList(parse.destination, kColumnsMayBeMade, !exchange);
    // The builders give no list without a word only when memory is short.
    if ((!source || !destination) && UtlGetStopCount() == stops) {
      ReportWorkError(20046);
    } else if (source && destination && (source->count == 0 || destination->count == 0)) {
      ReportWorkError(250);
    } else if (source && destination) {
      switch (kind) {
        case ColumnCommandKind::kCopy: result = CopyColumnsPairwise(source, destination, 0); break;
        case ColumnCommandKind::kMove:
          result = PairwiseColumnDriver(source, destination, 0, parse.shiftLeft, CopyOrMoveColumn);
          break;
        case ColumnCommandKind::kAppend: result = PairwiseColumnDriver(source, destination, 1, 0, AppendColumnTo); break;
        case ColumnCommandKind::kStack: result = StackColumns(source, destination); break;
        case ColumnCommandKind::kExchange: result = ExchangeColumns(source, destination); break;
      }
    }
    DsFreeColumnRefList(source);
    DsFreeColumnRefList(destination);
  }
  FreeColumnCommandParse(&parse);
  return result;
}

namespace {

// Capturing the kind lets all five handlers share one callback of the form RunCommandHandler
// calls.
int16_t RunColumnCommand(ColumnCommandKind kind) {
  return RunCommandHandler([kind](const char* text, int line, int column) { return ColumnCommand(text, line, column, kind); });
}

}  // namespace

int16_t fn_COPYCOLc() { return RunColumnCommand(ColumnCommandKind::kCopy); }
int16_t fn_MOVECOLc() { return RunColumnCommand(ColumnCommandKind::kMove); }
int16_t fn_APPENDCOLc() { return RunColumnCommand(ColumnCommandKind::kAppend); }
int16_t fn_STACKCOLc() { return RunColumnCommand(ColumnCommandKind::kStack); }
int16_t fn_EXCHANGECOLc() { return RunColumnCommand(ColumnCommandKind::kExchange); }
