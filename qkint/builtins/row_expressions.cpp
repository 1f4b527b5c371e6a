/*
 * Turns a row selection, written as a row list or as "if (condition)", into a float column, or
 * applies one to a sheet as row edits. GENERATEROWEXPRSELVEC tells the two forms apart by parsing
 * the text, then either evaluates the condition and ORs it into the caller's vector, or marks the
 * listed ranges with 1.0. InsertDeleteSelectedRows starts instead from a mask already on the
 * argument stack and gathers its row numbers before one edit of the sheet. The OR walk receives
 * its two columns through the shared element-loop state, so both must be set before it starts.
 */
#include "builtins/row_expressions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/column_args.h"
#include "engine/column_lists.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/element_loop.h"
#include "engine/file_runner.h"
#include "engine/opcode_handlers.h"
#include "engine/range_lists.h"
#include "engine/strings.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int kNoParenthesis = 76;
constexpr int kInternal = 75;
constexpr int kNoMemory = 45504;
constexpr int kUserBreak = 20273;
constexpr int kNotAFloatColumn = 173;

// The missing value is recognised by its bit pattern, not by a float compare. Negative zero equals
// 0.0 and so does not select.
bool Selects(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return value != 0.0f && bits != kUtlMissingBits;
}

bool UnitIsRunning() {
  CodeUnit* unit = CurrentUnit();
  return unit && unit->inUse;
}

// The sheet's columns that hold values; null when memory is short.
ColumnList* SheetColumnList(int32_t sheet) {
  int32_t count = DsGetColumnCount(sheet);
  if (count < 0) return nullptr;
  // A sheet with no columns still gets a list, with room for one, so that null keeps meaning
  // failure.
  ColumnList* list = DsNewColumnList(count > 0 ? count : 1);
  for (int32_t c = 1; list && c <= count; ++c)
    if (COL* column = DsGetColumn(sheet, c); column && DsAppendToColumnList(list, column) != 0)
      DsFreeColumnList(&list);
  return list;
}

// The source block is both input and output. Whatever it held, each cell ends as exactly 1.0 or
// 0.0, so a missing value in both columns becomes 0.0.
void OrRows() {
  float* out = S.sourceBlock;
  const float* mask = S.secondBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) out[k] = Selects(out[k]) || Selects(mask[k]) ? 1.0f : 0.0f;
}

// The rows of the mask that are selected, ascending, read from its last
// block to its first; false after a break or a bad block (reported).
bool SelectedRows(COL* mask, std::vector<int32_t>* rows) {
  const int32_t blocks = DsGetBlockCount(mask);
  const uint32_t per = DsGetMaxBlockBytes() / sizeof(float);
  // The break is polled between blocks, while no block of the mask is locked.
  for (int32_t b = blocks - 1; b >= 0; --b) {
    if (UtlPollUserBreak()) {
      UtlReportMessage(kUserBreak, "", kUtlNoPosition, kUtlNoPosition);
      return false;
    }
    const auto* values = static_cast<const float*>(DsLockBlockForReading(mask, b));
    if (!values) {
      UtlReportMessage(kInternal, "data corrupted", GetCurrentLine(), kUtlNoPosition);
      return false;
    }
    // Rows are 1-based and blocks 0-based: if a block held 1024 floats, cell 2 of block 1 would be
    // row 1024 + 2 + 1 = 1027.
    const int32_t base = static_cast<int32_t>(b * per);
    for (int32_t k = DsGetBlockLength(mask, b) - 1; k >= 0; --k)
      if (Selects(values[k])) rows->push_back(base + k + 1);
    DsUnlockBlock(mask, b);
  }
  // Both loops run downward, so the rows were collected in descending order.
  std::reverse(rows->begin(), rows->end());
  return true;
}

// Notes the current sheet and makes it current again when it goes.
class CurrentSheetKeeper {
 public:
  CurrentSheetKeeper() : noted_(FetchCurrentDataSheet()) {}
  // Runs on every way out of the owner's scope, and switches only when a sheet was noted and
  // another is current now.
  ~CurrentSheetKeeper() {
    if (noted_ > 0 && FetchCurrentDataSheet() != noted_) SetCurrentDataSheet(noted_);
  }
  int32_t Noted() const { return noted_; }
  CurrentSheetKeeper(const CurrentSheetKeeper&) = delete;
  CurrentSheetKeeper& operator=(const CurrentSheetKeeper&) = delete;

 private:
  int32_t noted_;
};

// The condition's column over the sheet made current, one use the caller's.
COL* EvaluateCondition(const char* condition) {
  // With no unit in use the text is evaluated as a run of its own. Otherwise it is compiled into
  // the running unit, and its additions there must be taken back.
  if (!UnitIsRunning()) {
    // The run starts on the sheet made current here, not on the data set's.
    InterpContext* context = CurrentContext();
    if (!context) return nullptr;
    // The previous value is put back whether or not the evaluation yields a column.
    int16_t taken = context->sheetTaken;
    context->sheetTaken = 1;
    CodeUnit* unit = nullptr;
    COL* column = EvalExpressionString(condition, &unit);
    context->sheetTaken = taken;
    return column;
  }
  // Declared before the run, so its destructor comes last: after PopArgs and after the returned
  // copy is made.
  RowExpressionScope scope;
  if (RunRowExpression(condition) != 1) return nullptr;
  int32_t length = 0;
  COL* column = GetCOLArg(1, &length, true, false);
  PopArgs(1);
  // The argument's temporary lets go of its use when the statement ends.
  return column ? DsCopyColumn(column) : nullptr;
}

}  // namespace

const char* ParseRowExpression(const char* text, int16_t* error) {
  if (error) *error = 0;
  if (!text) return nullptr;
  text += std::strspn(text, " ");
  // "if" alone passes this test and fails the next with error 76, as does "iffy"; "1:5" returns
  // null here with the error left at 0.
  if (!*text || std::strlen(text) < 2 || NameCompareN(text, "if", 2) != 0) return nullptr;
  const char* open = text + 2;
  open += std::strspn(open, " ");
  if (*open == '(') return open;
  if (error) *error = kNoParenthesis;
  return nullptr;
}

int RunRowExpression(const char* text) {
  CodeUnit* unit = CurrentUnit();
  if (!unit) return 0;
  // The depth before the run shows what the text itself pushed. Anything other than one float
  // column is popped again, leaving the caller's own arguments in place.
  const uint32_t before = GetArgCount();
  // Compiled as one argument: without type checking an operator's result
  // type is known only when it runs, so the float column is checked then.
  std::string types;
  if (CompileAndRunText(text, unit, 1, unit->typeCheck, false, nullptr, &types) != 1) return 0;
  const uint32_t after = GetArgCount();
  if (after == before + 1 && GetArgType(1) == 'F') return 1;
  if (after > before) PopArgs(after - before);
  UtlReportMessage(kNotAFloatColumn, "");
  return 0;
}

RowExpressionScope::RowExpressionScope() : unit_(CurrentUnit()) {
  if (!unit_) return;
  variables_ = unit_->variables ? unit_->variables->count : 0;
  temporaries_ = unit_->stringTemporaries ? unit_->stringTemporaries->count : 0;
  names_ = unit_->namePool ? unit_->namePool->count : 0;
  declared_ = unit_->declaredCount;
}

RowExpressionScope::~RowExpressionScope() {
  if (!unit_) return;
  if (CORE_TABLE* table = unit_->variables; table && table->count > variables_) {
    // Values go from the newest record down to the mark, before the count is lowered: with 12
    // records and a mark of 10, records 11 and 10 are released.
    for (uint32_t i = table->count; i-- > variables_;) ReleaseVariableValue(UnitVariable(unit_, i));
    table->count = variables_;
  }
  if (unit_->stringTemporaries && unit_->stringTemporaries->count > temporaries_)
    unit_->stringTemporaries->count = temporaries_;
  if (unit_->namePool && unit_->namePool->count > names_) unit_->namePool->count = names_;
  unit_->declaredCount = declared_;
}

COL* TakeRowMask(const ColumnList* list) {
  uint16_t index = 0;
  if (!GetArgRecord(1, &index)) return nullptr;
  ColumnRefTarget target;
  std::string text;
  if (GetColumnRefOfVar(CurrentUnit(), index, &target, &text, false) != 1) return nullptr;
  COL* column = target.sheet == kObjectSheet ? target.object : DsGetColumn(target.sheet, target.column);
  if (!column) return nullptr;
  // Only a column on the list needs a copy; one from the object sheet, or any column when no list
  // is given, stays on the stack as it is.
  if (target.sheet == kObjectSheet || !list) return column;
  bool listed = false;
  for (int16_t i = 0; i < list->count && !listed; ++i) listed = list->columns[i] == column;
  if (!listed) return column;
  COL* copy = DsCopyColumn(column);
  if (!copy) {
    UtlReportMessage(20046, "", GetCurrentLine(), kUtlNoPosition);
    return nullptr;
  }
  // Popping first puts the copy in the same stack position. If the push then fails, the argument
  // is already gone.
  PopArgs(1);
  int pushed = PushCOLResult(column->type, copy);
  DsReleaseObject(&copy);
  return pushed ? column : nullptr;
}

int InsertDeleteSelectedRows(int32_t sheet, char mode) {
  ColumnList* list = SheetColumnList(sheet);
  if (!list) return 0;
  COL* mask = TakeRowMask(list);
  DsFreeColumnList(&list);
  if (!mask) return 0;
  // All row numbers are fixed before the edit, so the mask may itself be a column of the sheet
  // being changed.
  std::vector<int32_t> rows;
  if (!SelectedRows(mask, &rows)) return 0;
  PopArgs(1);
  if (int code = DsInsertDeleteRowList(sheet, rows.data(), static_cast<int32_t>(rows.size()), mode == 'D' ? -1 : 1)) {
    UtlReportMessage(code, "", GetCurrentLine(), kUtlNoPosition);
    return 0;
  }
  return 1;
}

int MarkRangesInVector(COL* vector, const ColRowRangeList* ranges) {
  if (!vector || !ranges || vector->length == 0) {
    UtlReportMessage(kInternal, "", kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
  const uint32_t per = DsGetMaxBlockBytes() / sizeof(float);
  for (int32_t r = 0; r < ranges->count; ++r) {
    if (UtlPollUserBreak()) return 1;
    int32_t first = ranges->firstRows[r];
    // A negative last row means the vector's end. With length 10, the range 8 to -1 becomes 8 to
    // 10, while 12 to -1 becomes 10 to 12 after the swap and is refused below.
    int32_t last = ranges->lastRows[r] < 0 ? vector->length : ranges->lastRows[r];
    if (first > last) std::swap(first, last);
    if (first < 1 || last > vector->length) {
      UtlReportMessage(kDsBadRow, "");
      return 0;
    }
    for (int32_t row = first; row <= last;) {
      const int32_t block = static_cast<int32_t>((row - 1) / per);
      auto* cells = static_cast<float*>(DsLockBlock(vector, block));
      if (!cells) {
        UtlReportMessage(kInternal, "data corrupted", GetCurrentLine(), kUtlNoPosition);
        return 0;
      }
      // Each pass stays within one locked block. If a block held 1024 floats, rows 1000 to 1030
      // would take cells 999 to 1023 of block 0, then cells 0 to 5 of block 1.
      const int32_t end = std::min<int32_t>(last, static_cast<int32_t>((block + 1) * per));
      for (; row <= end; ++row) cells[(row - 1) % per] = 1.0f;
      DsUnlockBlock(vector, block);
    }
  }
  return 1;
}

int OrColumnsInto(COL* vector, COL* mask) {
  S.source = vector;
  S.second = mask;
  return ForEachBlockOfCOLPair(OrRows);
}

// The result is the caller's vector when one is given, otherwise a column the caller must release.
// Without a vector, a condition returns its values as computed, not reduced to 0.0 and 1.0, and n
// does not set its length.
COL* GENERATEROWEXPRSELVEC(int32_t n, COL* vector, int16_t sheet, const char* text) {
  CurrentSheetKeeper keeper;
  if (!vector && n == 0) {
    UtlReportMessage(kInternal, "", kUtlNoPosition, kUtlNoPosition);
    return nullptr;
  }
  int16_t error = 0;
  const char* condition = ParseRowExpression(text, &error);
  if (error) {
    UtlReportMessage(error, "");
    return nullptr;
  }
  if (sheet < 1) sheet = static_cast<int16_t>(keeper.Noted());
  if (condition) {
    // The condition reads the current sheet, so the wanted one is made current; keeper switches
    // back on return.
    if (sheet != FetchCurrentDataSheet()) SetCurrentDataSheet(sheet);
    COL* column = EvaluateCondition(condition);
    if (!column || !vector) return column;
    int ored = OrColumnsInto(vector, column);
    DsReleaseObject(&column);
    return ored ? vector : nullptr;
  }
  int status = 0;
  COLLIST* list = ParseRowList(text, GetCurrentLine(), GetCurrentColumn(), &status, sheet);
  ColRowRangeList* ranges = status == 1 || !list ? nullptr : MakeColRowRangeList(list, 0, 0);
  COL* target = nullptr;
  if (ranges) {
    // Marking writes only the selected rows, so the other cells of a given vector keep their
    // values.
    target = vector ? vector : NewSequenceCOL(n, 0.0f, 0.0f);
    if (!target) UtlReportMessage(kNoMemory, "");
    if (target && !MarkRangesInVector(target, ranges)) {
      // Only a column made here is released on failure; the caller's vector remains the caller's,
      // with any ranges marked before the failure.
      if (target != vector) DsReleaseObject(&target);
      target = nullptr;
    }
  }
  FreeColRowRangeList(ranges);
  DeleteCOLLIST(list);
  return target;
}

int16_t fn__ZTEST_() { return 1; }
