// The SORT command: columns of a data sheet sorted in place by key
// columns, or copied into another sheet (or from a start column on) and
// sorted there.
//
//   Sort [DataSheet = source] Columns = {list} [to DataSheet = target]
//        [StartColumn = {column}] [AscendingBy = {keys}] [DescendingBy = {keys}]
//        [Ascending | Descending]
#include <string>
#include <utility>
#include <vector>

#include "commands/column_commands.h"
#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/column_lists.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "numerics/column_sort.h"
#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// The values are the positions of the words in kSortKeywords, so both must keep the same order.
enum SortKeyword {
  kDataSheet = 0,
  kColumns,
  kFrom,
  kTo,
  kAscendingBy,
  kDescendingBy,
  kStartColumn,
  kAscending,
  kDescending,
};
constexpr const char* kSortKeywords[] = {"DataSheet",   "Columns",    "from",      "to",         "AscendingBy",
                                         "DescendingBy", "StartColumn", "Ascending", "Descending", nullptr};
constexpr CommandFamily kSortCommands{kSortKeywords, kBlockCommandSets, 10, 25};

constexpr int kNoColumnsPart = 108;
constexpr int kNotOneColumn = 108;
constexpr int kNothingToSort = 194;

// A list of references, freed with its holder.
class RefList {
 public:
  RefList() = default;
  ~RefList() { DsFreeColumnRefList(list_); }
  RefList(const RefList&) = delete;
  RefList& operator=(const RefList&) = delete;
  // The moved-from holder is left null; otherwise moving a key list into the request's vector
  // would free it twice.
  RefList(RefList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
  void Reset(ColumnRefList* list) {
    DsFreeColumnRefList(list_);
    list_ = list;
  }
  ColumnRefList* get() const { return list_; }

 private:
  ColumnRefList* list_ = nullptr;
};

// What the command text asked for.
struct SortRequest {
  int source = -1;
  int target = -1;  // -1: the source itself
  RefList columns;
  bool columnsGiven = false;
  struct Keys {
    RefList list;
    // 'a' or 'd', applied to every column of the list.
    char direction;
  };
  std::vector<Keys> keys;
  int32_t startColumn = 0;  // 0: none
  bool descending = false;
};

class SortParser : public CommandParser {
 public:
  explicit SortParser(SortRequest* request) : request_(request) {
    // The current sheet serves as source, and as the sheet that lists are read against, until a
    // DataSheet part names another.
    request_->source = GetCurrentDataSheet();
    named_ = request_->source;
  }

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return SheetName(scan);
      case kColumns: return Columns(scan);
      case kFrom: return true;
      case kTo:
        afterTo_ = true;
        return true;
      case kAscendingBy:
      case kDescendingBy: return Keys(scan, index == kDescendingBy ? 'd' : 'a');
      case kStartColumn: return StartColumn(scan);
      case kAscending:
      case kDescending:
        // Has an effect only when no key list is given; of several such words the last one wins.
        request_->descending = index == kDescending;
        return true;
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    // A Columns part that was given but kept no column passes here and is reported later as
    // nothing to sort.
    if (!request_->columnsGiven) scan.CommandError(kNoColumnsPart);
  }

 private:
  // Before "to" (and the first time) the source; after it, or the second
  // time, the target, made when it does not exist.
  bool SheetName(CommandScan& scan) {
    std::string name;
    if (!scan.TakeValue(&name)) return false;
    const bool target = afterTo_ || sourceNamed_;
    // The lookup receives the address of its text pointer, so it works on a copy; name stays
    // intact for making the sheet and for the message.
    char* text = CopyText(name);
    if (!text) return scan.Error(kCodeNoMemory);
    int error = 0;
    int sheet = GetDataSheetByName(&text, &error);
    UtlFree(text);
    if (sheet < 0 && target) sheet = CreateCurrentDataSheet(name.c_str());
    // A negative result, from the lookup or from making the sheet, doubles as the message number.
    if (sheet < 0) return scan.Error(sheet, name);
    (target ? request_->target : request_->source) = sheet;
    if (!target) sourceNamed_ = true;
    // This makes the order of the parts matter: a Columns list written after the target's name is
    // read against the target, not the source.
    named_ = sheet;
    return true;
  }

  ColumnRefList* List(CommandScan& scan, const std::string& text, int mode, int sheet) {
    return ColumnListFromString(text.c_str(), scan.Line(), scan.Column(), mode, false, static_cast<int16_t>(sheet),
                                true);
  }

  // Only columns that exist and hold values are sorted.
  bool Columns(CommandScan& scan) {
    std::string text;
    if (!scan.TakeList(&text)) return false;
    RefList found;
    found.Reset(List(scan, text, kColumnsSkipMissing, named_));
    // Sized for every column found, so the filtered list cannot outgrow it. Both lists are checked
    // together below, which is why a null found counts as 0 here.
    ColumnRefList* kept = DsNewColumnRefList(found.get() ? found.get()->count : 0);
    if (!found.get() || !kept) {
      DsFreeColumnRefList(kept);
      return scan.Error(kCodeNoMemory);
    }
    for (int16_t i = 0; i < found.get()->count; ++i)
      if (DsColumnHasValues(found.get()->sheets[i], found.get()->columns[i]))
        DsAddColumnRef(kept, found.get()->sheets[i], found.get()->columns[i]);
    request_->columns.Reset(kept);
    request_->columnsGiven = true;
    return true;
  }

  bool Keys(CommandScan& scan, char direction) {
    std::string text;
    if (!scan.TakeList(&text)) return false;
    SortRequest::Keys keys{RefList{}, direction};
    // Keys are read against the source even after a target has been named, unlike the Columns and
    // StartColumn lists, which follow named_.
    keys.list.Reset(List(scan, text, kColumnsReportMissing, request_->source));
    if (!keys.list.get()) return scan.Error(kCodeNoMemory);
    // Lists are kept in the order written, which becomes the order of the keys: AscendingBy = {2}
    // followed by DescendingBy = {3} gives keys 2, 3 with directions "ad".
    request_->keys.push_back(std::move(keys));
    return true;
  }

  bool StartColumn(CommandScan& scan) {
    std::string text;
    if (!scan.TakeList(&text)) return false;
    RefList column;
    column.Reset(List(scan, text, kColumnsMayBeMade, named_));
    if (!column.get()) return scan.Error(45504);
    if (column.get()->count != 1) return scan.Error(kNotOneColumn, text);
    request_->startColumn = column.get()->columns[0];
    // A start column on another sheet also selects that sheet as target, but only while no target
    // has been named; a target named later replaces it.
    if (request_->target < 0 && column.get()->sheets[0] != request_->source) request_->target = column.get()->sheets[0];
    return true;
  }

  SortRequest* request_;
  int named_;  // the sheet named last, which the Columns and StartColumn lists read
  bool afterTo_ = false;
  bool sourceNamed_ = false;
};

// Column handles of places or keys, in a list freed with its holder.
class Handles {
 public:
  ~Handles() { DsFreeColumnList(&list_); }
  bool Make(int32_t capacity) { return (list_ = DsNewColumnList(capacity)) != nullptr; }
  bool Add(COL* column) { return DsAppendToColumnList(list_, column) == 0; }
  ColumnList* get() const { return list_; }

 private:
  ColumnList* list_ = nullptr;
};

// The places' columns sorted by the keys into new columns, which then take
// the places, the last first. 0 or a message number.
int SortSheetColumns(const ColumnRefList* places, const ColumnList* keys, const std::string& directions) {
  Handles data, sorted;
  if (!data.Make(places->count) || !sorted.Make(places->count)) return kCodeNoMemory;
  int code = 0;
  for (int16_t i = 0; i < places->count && code == 0; ++i) {
    COL* column = DsGetColumn(places->sheets[i], places->columns[i]);
    // Each new column has the length and type of the one it will replace, and sits at the same
    // index in sorted as the old one in data and the place in places.
    COL* made = column ? DsNewUnfilledColumn(column->length, column->type) : nullptr;
    if (!column || !data.Add(column) || !made || !sorted.Add(made)) {
      // A new column that did not get into sorted is freed here; those already in it are released
      // by the last loop.
      DsFreeColumn(&made);
      code = column ? kCodeNoMemory : kCodeLengthsDiffer;
    }
  }
  // The old columns are only replaced after this succeeds, so a column can be both a key and
  // sorted, and a failure up to here leaves the places as they were.
  if (code == 0) code = SortCOLsByKeys(data.get(), sorted.get(), keys, directions.c_str());
  // Runs after a failure as well, because every column in sorted must be released; only the
  // storing is skipped once code is set.
  for (int16_t i = sorted.get()->count - 1; i >= 0; --i) {
    COL* made = sorted.get()->columns[i];
    if (code == 0) code = DsStoreColumn(places->sheets[i], places->columns[i], made);
    DsReleaseObject(&made);  // the sheet holds its own use
  }
  return code;
}

// The places StartColumn, StartColumn + 1, ... of the target, with the
// sources copied onto them.
int CopyToTarget(const SortRequest& request, RefList* places) {
  const int target = request.target >= 0 ? request.target : request.source;
  // Without a StartColumn the copies begin at column 1: three sources go to 1, 2 and 3, and with
  // StartColumn 4 to 4, 5 and 6.
  const int32_t first = request.startColumn >= 1 ? request.startColumn : 1;
  const ColumnRefList* sources = request.columns.get();
  places->Reset(DsNewColumnRefList(sources->count));
  if (!places->get()) return kCodeNoMemory;
  for (int16_t i = 0; i < sources->count; ++i)
    if (DsAddColumnRef(places->get(), target, first + i)) return kCodeNoMemory;
  // The pairing reports its own failure.
  return CopyColumnsPairwise(sources, places->get(), 0) ? 0 : -1;
}

// Parses the text, copies the columns if another place was asked for, collects the keys and sorts.
// Returns 0 on success and 1 on failure. The copying has to come before the keys are fetched,
// since the copies may themselves be the keys.
int SortColumnsCommand(const char* text, int line, int column) {
  InterpContext* context = CurrentContext();
  if (context) SetMessagePrefix(context, "");
  SortRequest request;
  SortParser parser(&request);
  if (!CommandScan(kSortCommands, text, line, column).Run(parser)) return 1;
  auto fail = [&](int code) {
    // -1 marks a failure that has already been reported, so it adds no second message; other
    // negative codes are message numbers like the positive ones.
    if (code > 0 || code < -1) UtlReportMessage(code, "", line, column);
    return 1;
  };
  if (request.columns.get()->count == 0) return fail(kNothingToSort);
  if (UserBreakReported()) return 1;
  // Declared at this level because places may point into it until the sort is done.
  RefList copies;
  const ColumnRefList* places = request.columns.get();
  // A StartColumn alone copies within the source sheet. A target equal to the source, with no
  // StartColumn, still sorts in place.
  if (request.startColumn > 0 || (request.target >= 0 && request.target != request.source)) {
    if (int code = CopyToTarget(request, &copies)) return fail(code);
    places = copies.get();
  }
  Handles keys;
  std::string directions;
  // Without key lists the sorted columns are their own keys, in the order listed. After a copy
  // places means the copies, so the originals take no part.
  const bool ownKeys = request.keys.empty();
  int32_t count = ownKeys ? places->count : 0;
  for (const SortRequest::Keys& k : request.keys) count += k.list.get()->count;
  if (!keys.Make(count)) return fail(kCodeNoMemory);
  auto addKeys = [&](const ColumnRefList* list, char direction) -> int {
    for (int16_t i = 0; i < list->count; ++i) {
      COL* key = DsGetColumn(list->sheets[i], list->columns[i]);
      if (!key) return kCodeLengthsDiffer;
      if (!keys.Add(key)) return kCodeNoMemory;
      // One letter for each key added, so that the letter at position i belongs to key i. A list
      // of three descending columns adds "ddd".
      directions.push_back(direction);
    }
    return 0;
  };
  int code = 0;
  if (ownKeys) code = addKeys(places, request.descending ? 'd' : 'a');
  // Further lists are skipped after the first failure, which keeps its code for the report.
  for (const SortRequest::Keys& k : request.keys)
    if (code == 0) code = addKeys(k.list.get(), k.direction);
  if (code == 0) code = SortSheetColumns(places, keys.get(), directions);
  return code ? fail(code) : 0;
}

}  // namespace

int16_t fn_SORTc() {
  const char* text = GetSTRINGArg(1);
  // The command runs on its own copy of the text, independent of the argument's storage; a null
  // argument is treated as an empty command.
  const std::string copy = text ? text : "";
  // The command's 0 for success becomes 1 here, and its 1 for failure becomes -1.
  return SortColumnsCommand(copy.c_str(), GetCurrentLine(), GetLONGArg(2)) == 0 ? 1 : -1;
}
