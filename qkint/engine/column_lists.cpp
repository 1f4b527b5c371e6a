/*
 * Turns column and row specifications written as text into lists of columns. The scan cuts the
 * text into raw items, a range becoming a start item directly followed by its end. Resolving then
 * fills in the sheet, kind and number of these items in place, and building walks them to add
 * column references, making columns where the mode permits. A range is read by looking at the item
 * at i + 1, so the order of items must hold from scan to build. Whoever receives a COLLIST owns it
 * and the text copies in it, even when an error comes with it.
 */
#include "engine/column_lists.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/column_hooks.h"
#include "engine/column_utilities.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/value_text.h"
#include "engine/variables.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// The index of a match is added to kItemEnd to get the item's kind, so END and ALL must stand in
// the same order as kItemEnd and kItemAll.
constexpr const char* kSpecificationKeywords[] = {"END", "ALL", nullptr};
constexpr int32_t kLastColumnNumber = 32767;
// An item's sheet text and column text hold at most 40 bytes each; the
// column text takes values of at most 39.
constexpr size_t kItemPartLimit = 40;
constexpr size_t kItemValueSize = 40;

char* CopyOrNull(const char* text) { return text ? CopyText(text) : nullptr; }

void ReportNoMemory(std::string_view text = {}, int line = kUtlNoPosition, int column = kUtlNoPosition) {
  UtlReportMessage(20046, text, line, column);
}

bool UnitIsRunning() {
  CodeUnit* unit = CurrentUnit();
  return unit && unit->inUse;
}

// Resizes one array of the list to n elements; false when it cannot.
template <class T>
bool ResizeArray(T** array, int32_t n) {
  // The resize works on a copy of the pointer, and the list's own pointer is replaced after
  // success.
  void* block = *array;
  if (UtlReallocByRef(&block, static_cast<uint32_t>(size_t(n) * sizeof(T)))) return false;
  *array = static_cast<T*>(block);
  return true;
}

// The pointers are cleared as well, so that a later pass over the same elements does not free the
// texts twice.
void FreeItemTexts(COLLIST* list, int32_t from) {
  for (int32_t i = from; i < list->count; ++i) {
    UtlFree(list->sheetTexts[i]);
    UtlFree(list->texts[i]);
    list->sheetTexts[i] = list->texts[i] = nullptr;
  }
}

// The sheet text and column text of one item, its column indirection
// resolved. False after a message, with *error set.
bool SplitSheetColumn(const char* text, int line, int column, std::string* sheetText, bool* hasSheet,
                      std::string* columnText, int* error) {
  int scanError = 0;
  int message = 0;
  // The backslashes come out as tokens of their own, so the number of tokens and the places of the
  // backslashes tell which form was written.
  CHARPMAT* parts = SCANSTRING(nullptr, text, kSheetColumnPartSets, 10, &scanError, &message);
  auto refuse = [&](int number, std::string_view shown) {
    DELETECHARPMAT(parts);
    UtlReportMessage(number, shown, line, column);
    *error = 1;
    return false;
  };
  if (!parts) {
    if (scanError == kScanNoMemory) {
      *error = 1;
      return false;
    }
    return refuse(120, text ? text : "");
  }
  // row[i][0] and row[i][1] point at the first and last character of a token; when they are equal
  // the token is one character long.
  auto isBackslash = [&](int32_t i) { return parts->row[i][0] == parts->row[i][1] && *parts->row[i][0] == '\\'; };
  int32_t sheetAt = -1;
  int32_t columnAt = -1;
  // Accepted are a column alone, a column after one backslash, sheet\column, and \\sheet\column.
  // The last gives five tokens, with the sheet at 2 and the column at 4. Other shapes leave
  // columnAt at -1 and are refused with 120.
  switch (parts->rows) {
    case 1: columnAt = 0; break;
    case 2: if (isBackslash(0)) columnAt = 1; break;
    case 3: if (isBackslash(1)) sheetAt = 0, columnAt = 2; break;
    case 5: if (isBackslash(0) && isBackslash(1) && isBackslash(3)) sheetAt = 2, columnAt = 4; break;
    default: break;
  }
  if (columnAt < 0) return refuse(120, text);
  *hasSheet = sheetAt >= 0;
  for (int32_t at : {sheetAt, columnAt}) {
    if (at < 0) continue;
    char* token = GetScanToken(at, parts, nullptr);
    if (!token) {
      ReportNoMemory({}, line, column);
      DELETECHARPMAT(parts);
      *error = 1;
      return false;
    }
    (at == sheetAt ? *sheetText : *columnText) = CutToCharacter(token, kItemPartLimit);
    UtlFree(token);
  }
  DELETECHARPMAT(parts);
  // refuse captures parts by reference and is used again below, so without this it would delete
  // the matrix a second time.
  parts = nullptr;

  // "*name" names a variable whose value stands for the column, repeatedly;
  // a chain that comes back to a name or runs on too long is refused.
  std::string written = *columnText;
  // Names already followed. If A holds "*B" and B holds "*A", the text "*A" becomes "*B", then
  // "*A" again, and the third round finds A in the list and refuses with 75, showing the text as
  // written.
  std::vector<std::string> seen;
  while (!columnText->empty() && (*columnText)[0] == '*') {
    std::string value;
    int readError = 0;
    if (!FormatReferenceValue(&value, kItemValueSize, columnText->c_str(), &readError)) {
      // No value but no error number either: the text keeps its star and goes on as it stands.
      if (readError == 0) break;
      return refuse(readError, written);
    }
    std::string name = columnText->substr(1);
    bool again = false;
    for (const std::string& earlier : seen) again = again || NameCompare(earlier.c_str(), name.c_str()) == 0;
    if (again || seen.size() == size_t(kIndirectionDepth)) return refuse(75, written);
    seen.push_back(std::move(name));
    *columnText = std::move(value);
  }
  return true;
}

// A number of digits, or -1 beyond limit.
int64_t DigitsValue(const char* text, int64_t limit) {
  // from_chars is content with leading digits, so ResolveRowText checks beforehand that the whole
  // text is digits. A number too large for int64_t sets ec and gives -1 as well.
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
  return ec == std::errc() && value <= limit ? value : -1;
}

// These three test the plain kinds, which ResolveItems keeps in startKind before RangeStartKind
// turns them into range kinds.
bool IsNumberKind(int kind) { return kind == kItemNumber || kind == kItemNumberMissing; }
bool IsNameKind(int kind) { return kind == kItemName || kind == kItemNameMissing; }
bool IsSetKind(int kind) { return kind == kItemAll || kind == kItemPattern; }

// The sheet of item i: that of its sheet text (a failure is the item's
// message), else the start's for a range's end, else the default.
int16_t ItemSheet(const COLLIST* list, int32_t i, int16_t sheet, int16_t startSheet, int* message,
                  std::string* messageText) {
  if (!list->sheetTexts[i]) return list->kinds[i] == kItemRangeEnd ? startSheet : sheet;
  // GetDataSheetByName receives the address of the pointer, so it gets a copy instead of the
  // list's own text, and whatever name points to afterwards is used for the message and freed.
  char* name = CopyText(list->sheetTexts[i]);
  if (!name) {
    *message = 45504;
    return kDsNoCurrentSheet;
  }
  int error = 0;
  int found = GetDataSheetByName(&name, &error);
  if (found < 0) {
    *message = found;
    *messageText = name;
  }
  UtlFree(name);
  return static_cast<int16_t>(found);
}

// The raw items of a specification, or null with *error set. Items are
// resolved only when there is one and the scan succeeded or gave more than
// one.
COLLIST* ScanToResolve(const char* text, int line, int column, int* error, bool* resolve) {
  int scanError = 0;
  COLLIST* list = ScanColRowList(text, line, column, &scanError);
  // An error together with a list means that a malformed range was left out. Resolving the
  // remaining items can still bring out their messages, while *error stays set for the caller.
  if (scanError) *error = 1;
  *resolve = list && list->count > 0 && (!scanError || list->count > 1);
  return list;
}

// The column a name of a range item stands for in its sheet; 0 when none.
int32_t NamedColumn(int16_t sheet, const char* name) {
  int found = DsFindColumnByName(sheet, name);
  return found > 0 ? found : 0;
}

int32_t LastColumn(int32_t sheet) {
  int16_t last = 0;
  return DsGetLastColumn(sheet, &last) == 0 ? last : 0;
}

// What an item's column or row text stands for.
struct ResolvedItem {
  // These defaults stay when the text cannot be resolved, and ResolveItems writes them into the
  // list. The number also stays -1 for END, ALL, patterns and missing names.
  int kind = kItemUnparsed;
  int32_t number = -1;
  int message = 0;
};

// A column text in its sheet: a pattern, a number, END or ALL, or a name
// looked up in the sheet (bySheet) or among the running unit's columns.
ResolvedItem ResolveColumnText(const char* text, int16_t* sheet, bool bySheet) {
  ResolvedItem item;
  int nameKind = 0;
  // A text the name check refuses is not looked at further, so its message is the one shown.
  if ((item.message = CheckColumnNameText(text, &nameKind)) != 0) return item;
  if (nameKind == 1) {
    item.kind = kItemPattern;
  } else if (nameKind == 2) {
    // Both 0 and 32768 end in message 57: the first is not above 0, the second is over the limit
    // and comes back as -1.
    int64_t n = DigitsValue(text, kLastColumnNumber);
    if (n <= 0) {
      item.message = 57;
    } else {
      item.number = static_cast<int32_t>(n);
      // A missing column keeps its number, so that BuildColumnList can still add it when columns
      // may be made.
      item.kind = DsColumnExists(*sheet, item.number) ? kItemNumber : kItemNumberMissing;
    }
  } else if (int keyword = FindKeyword(text, kSpecificationKeywords); keyword >= 0) {
    item.kind = kItemEnd + keyword;
  } else if (bySheet) {
    int found = DsFindColumnByName(*sheet, text);
    item.kind = found > 0 ? kItemName : kItemNameMissing;
    if (found > 0) item.number = found;
  } else {
    int16_t column = -1;
    // The sheet is passed by value and also as the output, so the item moves to the sheet where
    // the column was found, which for a parameter can differ from the one asked for.
    int found = ResolveScriptColumnName(CurrentUnit(), *sheet, text, sheet, &column);
    item.kind = found == 1 ? kItemName : kItemNameMissing;
    if (found == 1) item.number = column;
  }
  return item;
}

// A row text: END or ALL, or a row number above 0.
ResolvedItem ResolveRowText(const char* text) {
  // Row numbers are not checked against the length of a column here. 0 and 2147483648 are both
  // refused with 171.
  ResolvedItem item;
  if (int keyword = FindKeyword(text, kSpecificationKeywords); keyword >= 0) {
    item.kind = kItemEnd + keyword;
  } else if (int64_t n = IsAllDigits(text) ? DigitsValue(text, INT32_MAX) : -1; n > 0) {
    item.kind = kItemNumber;
    item.number = static_cast<int32_t>(n);
  } else {
    item.message = 171;
  }
  return item;
}

}  // namespace

// ---------------------------------------------------------------- lists

COLLIST* NewCOLLIST(int32_t capacity) {
  if (capacity < 1) capacity = 1;
  // The zeroed block starts with null arrays and a count of 0, which lets DeleteCOLLIST take a
  // list whose arrays were only partly made.
  auto* list = static_cast<COLLIST*>(UtlAllocZeroed(sizeof(COLLIST)));
  bool made = list && ResizeArray(&list->sheets, capacity) && ResizeArray(&list->sheetTexts, capacity) &&
              ResizeArray(&list->numbers, capacity) && ResizeArray(&list->kinds, capacity) &&
              ResizeArray(&list->texts, capacity);
  if (!made) {
    DeleteCOLLIST(list);
    ReportNoMemory();
    return nullptr;
  }
  list->capacity = capacity;
  return list;
}

int ResizeCOLLIST(COLLIST* list, int32_t capacity) {
  if (capacity < 1) capacity = 1;
  // The texts beyond the new capacity have to be freed before the arrays shrink, because their
  // pointers are lost with the cut.
  if (list->count > capacity) {
    FreeItemTexts(list, capacity);
    list->count = capacity;
  }
  bool resized = ResizeArray(&list->sheets, capacity) && ResizeArray(&list->sheetTexts, capacity) &&
                 ResizeArray(&list->numbers, capacity) && ResizeArray(&list->kinds, capacity) &&
                 ResizeArray(&list->texts, capacity);
  if (!resized) {
    ReportNoMemory();
    return 1;
  }
  // Set once the five arrays have their new size, since SetCOLLISTItem relies on this one bound
  // for them together.
  list->capacity = capacity;
  return 0;
}

int SetCOLLISTItem(COLLIST* list, int32_t index, int16_t sheet, const char* sheetText, int32_t number, int8_t kind,
                   const char* text) {
  // index may replace an item or be equal to count to append one. A gap gives 1 and a full list
  // gives 2; making room is left to AddCOLLISTItem.
  if (index > list->count) return 1;
  if (index >= list->capacity) return 2;
  // Both copies are made before the old texts go, so running out of memory leaves the item as it
  // was, and a caller may pass a text that the item itself holds.
  char* sheetCopy = CopyOrNull(sheetText);
  char* textCopy = CopyOrNull(text);
  if ((sheetText && !sheetCopy) || (text && !textCopy)) {
    UtlFree(sheetCopy);
    UtlFree(textCopy);
    ReportNoMemory();
    return 20046;
  }
  // An appended slot has no texts of its own yet, so its pointers must not be freed.
  if (index == list->count) {
    ++list->count;
  } else {
    UtlFree(list->sheetTexts[index]);
    UtlFree(list->texts[index]);
  }
  list->sheets[index] = sheet;
  list->sheetTexts[index] = sheetCopy;
  list->numbers[index] = number;
  list->kinds[index] = kind;
  list->texts[index] = textCopy;
  return 0;
}

int AddCOLLISTItem(COLLIST* list, int16_t sheet, const char* sheetText, int32_t number, int8_t kind,
                   const char* text) {
  // Grows by five elements at a time. After that the index is in bounds, so what can still fail
  // below is the memory for the texts.
  if (list->count >= list->capacity && ResizeCOLLIST(list, list->capacity + 5)) return 20046;
  return SetCOLLISTItem(list, list->count, sheet, sheetText, number, kind, text) ? 20046 : 0;
}

int AppendCOLLIST(COLLIST* destination, const COLLIST* source) {
  if (!destination || !source) {
    UtlReportMessage(75, "AppendCOLLIST: null COLLISTS");
    return 75;
  }
  // The texts are copied, so both lists stay independently owned. A failure midway leaves the
  // items added so far in the destination.
  for (int32_t i = 0; i < source->count; ++i) {
    if (AddCOLLISTItem(destination, source->sheets[i], source->sheetTexts[i], source->numbers[i], source->kinds[i],
                       source->texts[i]))
      return 20046;
  }
  return 0;
}

void DeleteCOLLIST(COLLIST* list) {
  if (!list) return;
  // A list that NewCOLLIST could not finish may lack either text array, and then it has no items
  // to free.
  if (list->sheetTexts && list->texts) FreeItemTexts(list, 0);
  UtlFree(list->sheets);
  UtlFree(list->sheetTexts);
  UtlFree(list->numbers);
  UtlFree(list->kinds);
  UtlFree(list->texts);
  UtlFree(list);
}

// ---------------------------------------------------------------- scanning

RangeSplit SplitRangeText(const char* token, std::string* left, std::string* right) {
  // Splits at the one ".." outside quotes: "1 .. 5" gives "1" and "5". A single dot, three dots or
  // a second pair outside quotes is kBad. left and right are written for kRange alone.
  const char* start = token;
  while (*start == ' ') ++start;
  const char* pair = nullptr;
  for (const char* q = start; *q; ++q) {
    // Dots between quotes belong to a name and are jumped over. An unclosed quote ends the search,
    // and a pair found before it still counts.
    if (*q == '"') {
      const char* close = std::strchr(q + 1, '"');
      if (!close) break;
      q = close;
    } else if (*q == '.') {
      if (q[1] != '.' || pair) return RangeSplit::kBad;
      // Leaves q on the second dot, so that the loop's own step goes past the pair and a third dot
      // is seen as a new one.
      pair = q++;
    }
  }
  if (!pair) return RangeSplit::kNone;
  auto trimmed = [](const char* from, const char* to) {
    while (from < to && *from == ' ') ++from;
    while (to > from && to[-1] == ' ') --to;
    return std::string(from, to);
  };
  *left = trimmed(start, pair);
  *right = trimmed(pair + 2, pair + std::strlen(pair));
  return RangeSplit::kRange;
}

COLLIST* ParseSheetColumnSpec(const char* text, int line, int column, int* error) {
  std::string sheetText;
  std::string columnText;
  bool hasSheet = false;
  if (!SplitSheetColumn(text, line, column, &sheetText, &hasSheet, &columnText, error)) return nullptr;
  COLLIST* item = NewCOLLIST(1);
  // The item stays unresolved, with no sheet or number known. *error is written on failure alone,
  // so the caller has to clear it beforehand.
  if (!item || AddCOLLISTItem(item, kSheetNotKnown, hasSheet ? sheetText.c_str() : nullptr, -1, kItemUnparsed,
                              columnText.c_str())) {
    DeleteCOLLIST(item);
    *error = 1;
    return nullptr;
  }
  return item;
}

COLLIST* ScanColRowList(const char* text, int line, int column, int* error) {
  int scanError = 0;
  // The split into lines serves the messages: LINECOLVALUES uses it to turn a token's place in the
  // text into a line and column.
  CHARPMAT* lines = ScanStringReport(nullptr, text, kLineSplitSets, 10, &scanError, line, column);
  CHARPMAT* tokens = lines ? ScanStringReport(nullptr, text, kSpecificationSets, 50, &scanError, line, column) : nullptr;
  // Room for one item per token and some more, since a range takes two; the surplus is given back
  // at the end.
  COLLIST* list = tokens ? NewCOLLIST(tokens->rows + 128) : nullptr;
  auto fail = [&]() -> COLLIST* {
    DELETECHARPMAT(lines);
    DELETECHARPMAT(tokens);
    DeleteCOLLIST(list);
    *error = 1;
    return nullptr;
  };
  if (!list) return fail();

  // The last character must lie after the first before first[1] is read, or a one-character token
  // would be judged by its neighbour's text.
  auto beginsRange = [&](int32_t i) {
    const char* first = tokens->row[i][0];
    return tokens->row[i][1] > first && first[0] == '.' && first[1] == '.';
  };
  for (int32_t i = 0; i < tokens->rows; ++i) {
    int itemLine = line;
    int itemColumn = LINECOLVALUES(lines, tokens->row[i][0], text, column, &itemLine);
    std::string item;
    // Blanks around ".." do not split a range: such a token joins its neighbours.
    for (;;) {
      char* token = GetScanToken(i, tokens, nullptr);
      if (!token) {
        ReportNoMemory("ScanColRowList", line, column);
        return fail();
      }
      item += token;
      UtlFree(token);
      // For "1 .. 5" split into three tokens, "1" is joined by ".." because that begins a range,
      // and "1.." by "5" because it ends in one. i moves along, so the outer loop does not visit
      // the joined tokens again.
      if (i + 1 >= tokens->rows || !(item.ends_with("..") || beginsRange(i + 1))) break;
      ++i;
    }

    std::string left;
    std::string right;
    RangeSplit split = SplitRangeText(item.c_str(), &left, &right);
    if (split == RangeSplit::kBad) {
      // A malformed range is reported and left out, and the scan goes on to the remaining tokens.
      // *error still tells the caller that the list is incomplete.
      UtlReportMessage(50, item, itemLine, itemColumn);
      *error = 1;
      continue;
    }
    struct Part {
      const std::string* text;
      int8_t kind;
    };
    std::vector<Part> parts;
    if (split == RangeSplit::kNone)
      parts = {{&item, kItemUnparsed}};
    else
      parts = {{&left, kItemRangeStart}, {&right, kItemRangeEnd}};
    // The two parts of a range are added one after the other; ResolveItems and BuildColumnList
    // rely on finding the end right behind its start.
    for (const Part& part : parts) {
      std::string sheetText;
      std::string columnText;
      bool hasSheet = false;
      int itemError = 0;
      if (!SplitSheetColumn(part.text->c_str(), itemLine, itemColumn, &sheetText, &hasSheet, &columnText, &itemError))
        return fail();
      if (AddCOLLISTItem(list, kSheetNotKnown, hasSheet ? sheetText.c_str() : nullptr, -1, part.kind,
                         columnText.c_str())) {
        ReportNoMemory("ScanColRowList", line, column);
        return fail();
      }
    }
  }
  DELETECHARPMAT(lines);
  DELETECHARPMAT(tokens);
  ResizeCOLLIST(list, list->count);
  return list;
}

// ---------------------------------------------------------------- resolving

namespace {

// The kind of a resolved item that starts a range.
int RangeStartKind(int kind, bool rows) {
  switch (kind) {
    case kItemNumber: return kItemNumberStart;
    case kItemEnd: return kItemEndRangeStart;
    case kItemUnparsed: return kItemUnparsed;
    default: break;
  }
  // Just numbers and END can start a row range, so other kinds count as unresolved there. For
  // columns the missing ones keep kinds of their own, which BuildColumnList treats differently.
  if (rows) return kItemUnparsed;
  if (kind == kItemNumberMissing) return kItemNumberStartMissing;
  if (kind == kItemNameMissing) return kItemNameStartMissing;
  return kItemRangeStart;  // an existing name, ALL or a pattern
}

int RangeEndKind(int kind, bool rows) {
  switch (kind) {
    case kItemNumber: return kItemNumberEnd;
    case kItemEnd: return kItemEndRangeEnd;
    case kItemUnparsed: return kItemUnparsed;
    default: break;
  }
  if (rows) return kind;
  if (kind == kItemNumberMissing) return kItemNumberEndMissing;
  if (kind == kItemNameMissing) return kItemNameEndMissing;
  return kItemRangeEnd;
}

// Resolves the raw items of a column or row specification: each item's
// sheet and text, range starts and ends checked against each other.
void ResolveItems(COLLIST* list, bool rows, int line, int column, int* error, int16_t sheet, bool report,
                  int* message) {
  // Without a running unit there are no script variables to consult, so names are looked up in the
  // sheet. An item with a sheet text of its own is looked up there in either case.
  bool bySheet = !UnitIsRunning();
  // The sheet and kind of a range's start are carried to the next item, where the end inherits the
  // sheet and is checked against both.
  int16_t startSheet = kSheetNotKnown;
  int startKind = kItemUnparsed;
  for (int32_t i = 0; i < list->count; ++i) {
    int scanned = list->kinds[i];
    const char* text = list->texts[i] ? list->texts[i] : "";
    int itemMessage = 0;
    std::string messageText = text;
    int16_t itemSheet = ItemSheet(list, i, sheet, startSheet, &itemMessage, &messageText);
    ResolvedItem resolved;
    // With an unusable sheet the text is not looked up; the item keeps the defaults and is still
    // stored below.
    if (itemMessage == 0) {
      resolved = rows ? ResolveRowText(text) : ResolveColumnText(text, &itemSheet, bySheet || list->sheetTexts[i]);
      itemMessage = resolved.message;
    }
    int kind = resolved.kind;

    if (scanned == kItemRangeStart) {
      if (itemMessage == 0 && (i + 1 >= list->count || list->kinds[i + 1] != kItemRangeEnd)) {
        itemMessage = 75;
        messageText = rows ? "ParseRowList: mismatched sequence start." : "ParseColList: mismatched sequence start.";
      }
      // ALL passes ResolveRowText but cannot start a range of rows.
      if (itemMessage == 0 && rows && kind != kItemNumber && kind != kItemEnd) itemMessage = 171;
      startSheet = itemSheet;
      startKind = kind;
      kind = RangeStartKind(kind, rows);
    } else if (scanned == kItemRangeEnd) {
      if (itemMessage == 0) {
        // A number cannot be paired with a name, as in 3..Price, the two ends must lie in one
        // sheet, and neither may be ALL or a pattern. END is none of these kinds, so it goes with
        // a number as well as with a name.
        if ((IsNumberKind(startKind) && IsNameKind(kind)) || (IsNameKind(startKind) && IsNumberKind(kind)))
          itemMessage = 54;
        else if (itemSheet != startSheet)
          itemMessage = 52;
        else if (IsSetKind(startKind) || IsSetKind(kind))
          itemMessage = 53;
      }
      kind = RangeEndKind(kind, rows);
      startKind = kItemUnparsed;
    }
    list->sheets[i] = itemSheet;
    list->kinds[i] = static_cast<int8_t>(kind);
    list->numbers[i] = resolved.number;
    if (itemMessage != 0) {
      if (report) UtlReportMessage(itemMessage, messageText, line, column);
      // Negative codes, such as those of a failed sheet look-up, do not set *error. They reach the
      // caller through *message, and through the negative sheet number on which BuildColumnList
      // stops. With several failures *message holds the last.
      if (itemMessage > 0) *error = 1;
      if (message) *message = itemMessage;
    }
  }
}

}  // namespace

COLLIST* ParseColList(const char* text, int line, int column, int* error, int16_t sheet, bool report,
                      int* message) {
  *error = 0;
  // Both outputs are cleared first, since the steps below write them on failure alone. A list can
  // come back together with *error 1, and the caller has to delete it then too.
  if (message) *message = 0;
  if (!text || !*text) {
    if (report) UtlReportMessage(194, "", line, column);
    *error = 1;
    return nullptr;
  }
  bool resolve = false;
  COLLIST* list = ScanToResolve(text, line, column, error, &resolve);
  if (resolve) ResolveItems(list, false, line, column, error, sheet, report, message);
  return list;
}

COLLIST* ParseColListReport(const char* text, int line, int column, int* error, int16_t sheet) {
  return ParseColList(text, line, column, error, sheet, true, nullptr);
}

COLLIST* ParseRowList(const char* text, int line, int column, int* error, int16_t sheet) {
  *error = 0;
  if (!text || !*text) {
    UtlReportMessage(228, "", line, column);
    *error = 1;
    return nullptr;
  }
  bool resolve = false;
  COLLIST* list = ScanToResolve(text, line, column, error, &resolve);
  if (resolve) ResolveItems(list, true, line, column, error, sheet, true, nullptr);
  return list;
}

int ParseSingleColumn(ColumnItem* item, const char* text, int16_t sheet, int line, int column) {
  int error = 0;
  COLLIST* list = ParseColListReport(text, line, column, &error, sheet);
  // The text is set even when parsing fails; the other fields are then left as the caller had
  // them. Items after the first are ignored.
  item->text = text ? text : "";
  if (list && error == 0 && list->count > 0) {
    int kind = list->kinds[0];
    int32_t number = list->numbers[0];
    item->sheet = list->sheets[0];
    item->column = static_cast<int16_t>(number);
    // Without a column number, END gives 6 and an unknown name 2. With one, an existing column 7
    // written as "7" gives 3, a missing one 4, and a name that was found 1.
    if (number <= 0)
      item->kind = kind == kItemEnd ? 6 : number == -1 ? 2 : 5;
    else
      item->kind = kind == kItemNumberMissing ? 4 : kind == kItemName ? 1 : kind == kItemNumber ? 3 : 5;
  }
  DeleteCOLLIST(list);
  return 0;
}

void ParseSingleRow(RowItem* item, int16_t sheet, const char* text, int line, int column) {
  int error = 0;
  COLLIST* list = ParseRowList(text, line, column, &error, sheet);
  if (!list || error != 0 || list->count == 0) {
    item->kind = 5;
  } else {
    item->sheet = list->sheets[0];
    item->row = list->numbers[0];
    int kind = list->kinds[0];
    // For END the row stored above is -1, so the kind has to be read before the row. ALL and range
    // starts are refused with 124.
    if (kind == kItemNumber || kind == kItemEnd) {
      item->kind = static_cast<int16_t>(kind);
    } else {
      item->kind = 5;
      UtlReportMessage(124, list->texts[0] ? list->texts[0] : "", line, column);
    }
  }
  DeleteCOLLIST(list);
}

// ---------------------------------------------------------------- building

int AddColRangeToList(int32_t sheet, int mode, int32_t first, int32_t last, ColumnRefList* list) {
  int32_t count;
  // Where columns may be made, the sheet is first widened to hold last. Otherwise the range is
  // limited to the last column the sheet has, and a failure to learn that adds nothing and still
  // counts as success.
  if (mode == kColumnsMayBeMade) {
    count = DsGetColumnCount(sheet);
    if (count < 0) {
      UtlReportMessage(count, "", GetCurrentLine(), kUtlNoPosition);
      return 0;
    }
    if (last > count) {
      if (int status = DsSetColumnCount(sheet, last)) {
        UtlReportMessage(status, "", GetCurrentLine(), kUtlNoPosition);
        return 0;
      }
      count = last;
    }
  } else {
    int16_t lastColumn = 0;
    if (DsGetLastColumn(sheet, &lastColumn) != 0) return 1;
    count = lastColumn;
  }
  if (first > count) {
    if (mode != kColumnsMayBeMade) return 1;
    first = count;
  }
  // Brings both ends into 1 to count. With 8 columns and none to be made, 3..20 becomes 3..8; an
  // end of 0 becomes 8 as well.
  if (first < 1) first = 1;
  if (last < 1 || last > count) last = count;
  if (count < 1) return 1;  // a sheet without columns has no range to add
  // A range may run downwards: 5..2 adds 5, 4, 3 and 2 in that order. The test for the end comes
  // after the adding, so a range of one column works too.
  int32_t step = last >= first ? 1 : -1;
  for (int32_t c = first;; c += step) {
    // Gaps inside the range are passed over unless columns may be made.
    if ((mode == kColumnsMayBeMade || DsColumnExists(sheet, c)) && DsAddColumnRef(list, sheet, c)) return 0;
    if (c == last) break;
  }
  return 1;
}

int AddMatchingColsToList(int32_t sheet, const char* pattern, ColumnRefList* list) {
  int32_t last = LastColumn(sheet);
  if (last < 1) last = 1;
  char name[kDsNameSize];
  // Columns whose name cannot be read are passed over. No match at all is no failure: the list
  // just stays as it was.
  for (int32_t c = 1; c <= last; ++c) {
    if (DsGetColumnName(sheet, c, name) == 0 && MatchColNamePattern(pattern, name)) DsAddColumnRef(list, sheet, c);
  }
  return 1;
}

int MatchColNamePattern(const char* pattern, const char* name) {
  // Where the last star resumes: the pattern after it, and the name
  // position it matches from next. Taking the shortest run first finds a
  // match whenever longest-first backtracking would.
  const char* star = nullptr;
  const char* resume = nullptr;
  // Steps over the continuation bytes of UTF-8, so that "?" and a star's run take whole
  // characters.
  auto nextCharacter = [](const char* at) {
    ++at;
    while ((static_cast<unsigned char>(*at) & 0xC0) == 0x80) ++at;
    return at;
  };
  const char* p = pattern;
  const char* n = name;
  // For "a*c" and "abcac" the star first tries the c at position 2, finds text left over when the
  // pattern ends, resumes at position 3 and then matches the last c.
  while (*n) {
    if (*p == '*') {
      star = ++p;
      resume = n;
    } else if (*p == '?') {
      ++p;
      n = nextCharacter(n);
    } else if (*p && *p == *n) {
      ++p;
      ++n;
    } else if (star) {
      p = star;
      n = resume = nextCharacter(resume);
    } else {
      return 0;
    }
  }
  while (*p == '*') ++p;
  // The name is used up, so what is left of the pattern may be nothing but stars: "ab*" matches
  // "ab", "ab?" does not.
  return *p == 0;
}

ColumnRefList* BuildColumnList(const COLLIST* list, int mode, bool create, bool report, int* error) {
  *error = 0;
  ColumnRefList* refs = DsNewColumnRefList(10);
  if (!refs || !list) return refs;
  std::string failedText;
  for (int32_t i = 0; i < list->count && *error == 0; ++i) {
    int16_t sheet = list->sheets[i];
    int32_t number = list->numbers[i];
    const char* text = list->texts[i] ? list->texts[i] : "";
    // A sheet that could not be found was stored as a negative number, and the build ends here.
    if (sheet < 0) {
      *error = kDsNoCurrentSheet;
      failedText = list->sheetTexts[i] ? list->sheetTexts[i] : text;
      break;
    }
    // Looks ahead to the possible end of a range. The end item itself later falls to the default
    // case and adds nothing.
    bool hasEnd = i + 1 < list->count;
    int endKind = hasEnd ? list->kinds[i + 1] : int(kItemUnparsed);
    int32_t endNumber = hasEnd ? list->numbers[i + 1] : -1;
    int32_t lastColumn = LastColumn(sheet);
    int status = 0;
    auto add = [&](int32_t c) { return DsAddColumnRef(refs, sheet, c) ? 20046 : 0; };
    auto range = [&](int32_t first, int32_t last) { return AddColRangeToList(sheet, mode, first, last, refs) ? 0 : 20046; };
    // What a missing column means depends on the mode: passed over silently, an error that stops
    // the build, or a message after which the build goes on.
    auto missing = [&]() {
      if (mode == kColumnsSkipMissing) return 0;
      if (mode == kColumnsMissingIsError) return int(kDsNoSuchColumn);
      if (report) UtlReportMessage(kDsNoSuchColumn, text, GetCurrentLine(), GetCurrentColumn());
      return 0;
    };
    switch (list->kinds[i]) {
      case kItemName:
      case kItemNumber:
        status = add(number);
        break;
      case kItemNumberMissing:
        status = mode == kColumnsMayBeMade ? add(number) : missing();
        break;
      case kItemNameMissing:
        if (mode != kColumnsMayBeMade) {
          status = missing();
        } else if (!create) {
          status = kDsNoSuchColumn;
        } else {
          // The new column gets type 'F' and the item's text as its name. Without a column number,
          // status keeps what NewNamedColumn put there.
          int made = NewNamedColumn(sheet, text, 'F', &status);
          if (made > 0) status = add(made);
        }
        break;
      // With create, END means the column after the last, so a last column of 4 gives 5; without
      // it, 4.
      case kItemEnd:
        // An empty sheet's END is column 1, with create too.
        status = add(create ? lastColumn + 1 : (lastColumn > 0 ? lastColumn : 1));
        break;
      case kItemAll:
        status = create ? add(1) : range(1, lastColumn);
        break;
      case kItemPattern:
        AddMatchingColsToList(sheet, text, refs);
        break;
      // The start is a name that was found. Both ends are looked up again by name here, not taken
      // from the stored numbers.
      case kItemRangeStart:
        if (hasEnd)
          status = range(NamedColumn(sheet, text),
                         endKind == kItemEndRangeEnd ? lastColumn : NamedColumn(sheet, list->texts[i + 1]));
        break;
      case kItemNumberStart:
      case kItemNumberStartMissing:
        if (endKind == kItemNumberEnd || endKind == kItemNumberEndMissing)
          status = range(number, endNumber);
        else if (endKind == kItemEndRangeEnd)
          status = range(number, lastColumn);
        break;
      // A range from END runs downwards: with a last column of 6, END..3 adds 6, 5, 4 and 3.
      case kItemEndRangeStart:
        if (endKind == kItemNumberEnd || endKind == kItemNumberEndMissing)
          status = range(lastColumn, endNumber);
        else if (endKind == kItemEndRangeEnd)
          status = add(lastColumn);
        break;
      // A missing name has no position to start from, so this is an error in each mode, even where
      // single missing columns are skipped or made.
      case kItemNameStartMissing:
        status = kDsNoSuchColumn;
        break;
      default:
        break;
    }
    if (status != 0) {
      *error = status;
      failedText = text;
    }
  }
  // Once reported, the error is cleared, so a caller that asked for reports sees 0 and gets the
  // columns added before the failure.
  if (*error != 0 && report) {
    UtlReportMessage(*error, failedText, GetCurrentLine(), GetCurrentColumn());
    *error = 0;
  }
  return refs;
}

ColumnRefList* BuildExistingColumnList(const COLLIST* list, int mode, bool create) {
  int error = 0;
  return BuildColumnList(list, mode, create, true, &error);
}

ColumnRefList* ColumnListFromSpec(const char* text, int line, int column, int mode, bool create, bool emptyCheck,
                                  int16_t sheet, bool report, int* error) {
  *error = 0;
  // With emptyCheck an empty text is no error: the result is null and *error stays 0. Without it
  // ParseColList refuses the text with 194.
  if (emptyCheck && (!text || !*text)) return nullptr;
  int parseError = 0;
  int message = 0;
  COLLIST* list = ParseColList(text, line, column, &parseError, sheet, report, &message);
  ColumnRefList* refs = nullptr;
  if (list && parseError == 0)
    refs = BuildColumnList(list, mode, create, report, error);
  else
    *error = message != 0 ? message : 194;
  DeleteCOLLIST(list);
  return refs;
}

ColumnRefList* ColumnListFromString(const char* text, int line, int column, int mode, bool create, int16_t sheet,
                                    bool report) {
  // The error number is dropped, so a null result does not tell an empty text from one that could
  // not be parsed.
  int error = 0;
  return ColumnListFromSpec(text, line, column, mode, create, true, sheet, report, &error);
}

ColumnRefList* ColumnListOfSheet(const char* sheetName, const char* text, bool report, int* error) {
  *error = 0;
  // Checked here because ColumnListFromSpec, called with emptyCheck, would return null for an
  // empty text without setting an error.
  if (!text || !*text) {
    *error = 194;
    return nullptr;
  }
  int32_t sheet;
  if (sheetName && *sheetName) {
    char* name = CopyText(sheetName);
    if (!name) {
      *error = kDsOutOfMemory;
      return nullptr;
    }
    // The sheet named here also becomes the current one and stays so after the call, even if the
    // columns then fail to parse.
    sheet = GetDataSheetByName(&name, error);
    UtlFree(name);
    if (sheet < 0) return nullptr;
    SetCurrentDataSheet(sheet);
  } else {
    sheet = FetchCurrentDataSheet();
  }
  return ColumnListFromSpec(text, GetCurrentLine(), GetCurrentColumn(), kColumnsReportMissing, false, true,
                            static_cast<int16_t>(sheet), report, error);
}
