// Text comparisons, joins and the bracket forms of text columns. The column
// forms work on the 32-byte cells in place in their blocks; a float result
// column is walked at one block per eight text blocks (element_drivers.h).
#include "builtins/string_operators.h"

#include <cstring>
#include <string>

#include "builtins/brackets.h"
#include "builtins/element_args.h"
#include "builtins/element_drivers.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// Compares, joins, reads and writes text columns and single texts. A column handler picks a row
// routine, often a template instance for its relation or operand order, and hands it to a driver;
// the routine finds its block pointers, row count and scalar text in this shared state and moves
// the pointers on by what it used. Bracket forms go through the data sheet functions row by row,
// since their index may name elements in a different order. Forms with single texts bypass the
// drivers and work on the argument stack, reading their arguments before removing them.
ElementLoopState& S = g_elementLoop;

constexpr int kNoMemory = 20046;
// The block pointers are float pointers, so a 32-byte cell is 32 / 4 = 8 steps; a float or an
// index is 1.
constexpr int32_t kFloatsPerCell = kDsTextCellSize / 4;  // a text cell's width in block pointer steps

const char* TextOrEmpty(const char* text) { return text ? text : ""; }

// ---------------------------------------------------------------- comparisons
using Relation = bool (*)(int order);
// The relations look at the sign of strcmp's result alone, as its size carries no meaning.
bool AtLeast(int order) { return order >= 0; }
bool AtMost(int order) { return order <= 0; }
bool Above(int order) { return order > 0; }
bool Below(int order) { return order < 0; }
bool Same(int order) { return order == 0; }
bool Differs(int order) { return order != 0; }

// strcmp orders by unsigned bytes.
int Order(const char* a, const char* b) { return std::strcmp(a, b); }

// Column comparisons store floats, whereas CompareTexts pushes a long 1 or 0.
float Truth(bool holds) { return holds ? 1.0f : 0.0f; }

// Left cells are the second column (argument 2), right cells the source.
template <Relation R>
void ComparePairRows() {
  auto right = TextCells(S.sourceBlock);
  auto left = TextCells(S.secondBlock);
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  // The operands keep their written order: for "a" < "b" strcmp is negative, Below holds and the
  // cell becomes 1.
  for (int32_t k = 0; k < n; ++k) out[k] = Truth(R(Order(left[k], right[k])));
  // For 100 rows the text pointers move 800 floats and the result pointer 100; mixing up the two
  // widths would misplace the following block.
  S.sourceBlock += n * kFloatsPerCell;
  S.secondBlock += n * kFloatsPerCell;
  S.resultBlock += n;
}

// ColumnIsLeft keeps the operands in written order. Equality would not mind a swap, but the four
// ordering relations would be turned round.
template <Relation R, bool ColumnIsLeft>
void CompareScalarRows() {
  auto cells = TextCells(S.sourceBlock);
  const char* text = S.stringValue;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) out[k] = Truth(R(ColumnIsLeft ? Order(cells[k], text) : Order(text, cells[k])));
  S.sourceBlock += n * kFloatsPerCell;
  S.resultBlock += n;
}

template <Relation R>
int16_t ComparePair() {
  return ApplyKernelToCOLPair('F', ComparePairRows<R>);
}
template <Relation R>
int16_t CompareColumnThenText() {
  // The true for the driver and the true for the row routine say the same thing, that the column
  // is written first, and must be changed together.
  return ApplyKernelToCOLAndScalar('F', 's', true, CompareScalarRows<R, true>);
}
template <Relation R>
int16_t CompareTextThenColumn() {
  return ApplyKernelToCOLAndScalar('F', 's', false, CompareScalarRows<R, false>);
}
template <Relation R>
int16_t CompareTexts() {
  const char* left = TextOrEmpty(GetSTRINGArg(2));
  const char* right = TextOrEmpty(GetSTRINGArg(1));
  // The comparison is finished before the call removes the arguments that the two pointers came
  // from.
  return PopArgsPushLONGResult(2, R(Order(left, right)) ? 1 : 0) ? 1 : -1;
}

// ---------------------------------------------------------------- joins
void JoinPairRows() {
  auto right = TextCells(S.sourceBlock);
  auto left = TextCells(S.secondBlock);
  auto out = TextCells(S.resultBlock);
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) {
    // The left text must be copied first, because the append needs a terminated text in the cell.
    // The joined text has to fit a 32-byte cell, which leaves 31 bytes beside the NUL.
    CopyToTextCell(out[k], left[k]);
    CatNAME31(out[k], right[k]);
  }
  S.sourceBlock += n * kFloatsPerCell;
  S.secondBlock += n * kFloatsPerCell;
  S.resultBlock += n * kFloatsPerCell;
}

template <bool ColumnIsLeft>
void JoinScalarRows() {
  auto cells = TextCells(S.sourceBlock);
  auto out = TextCells(S.resultBlock);
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) {
    // Whichever operand was written first is copied and the other appended, so "x" + s and s + "x"
    // differ as they should.
    CopyToTextCell(out[k], ColumnIsLeft ? cells[k] : S.stringValue);
    CatNAME31(out[k], ColumnIsLeft ? S.stringValue : cells[k]);
  }
  S.sourceBlock += n * kFloatsPerCell;
  S.resultBlock += n * kFloatsPerCell;
}

// target cell (the second column) += source cell, in place.
void AppendPairRows() {
  auto right = TextCells(S.sourceBlock);
  auto target = TextCells(S.secondBlock);
  const int32_t n = S.valuesInBlock;
  // The target cells are changed where they lie, so there is no result block to fill or move.
  for (int32_t k = 0; k < n; ++k) CatNAME31(target[k], right[k]);
  S.sourceBlock += n * kFloatsPerCell;
  S.secondBlock += n * kFloatsPerCell;
}

// The source cells are also the target here: the column is the left side of the += itself.
void AppendScalarRows() {
  auto cells = TextCells(S.sourceBlock);
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) CatNAME31(cells[k], S.stringValue);
  S.sourceBlock += n * kFloatsPerCell;
}

// ---------------------------------------------------------------- bracket rows
// Value cells are the source (text), index cells the second column (float).
void AssignTextColumnRows() {
  auto value = TextCells(S.sourceBlock);
  const float* index = S.secondBlock;
  const int32_t n = S.valuesInBlock;
  // A refused row is reported by SetSTRINGElement and the loop goes on, so one bad index does not
  // stop the rows after it.
  for (int32_t k = 0; k < n; ++k) SetSTRINGElement(S.target, ElementNumberOf(index[k]), value[k]);
  // Text values and float indexes advance by different widths, 8 steps and 1 step a row.
  S.sourceBlock += n * kFloatsPerCell;
  S.secondBlock += n;
}

void AssignTextScalarRows() {
  const float* index = S.sourceBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) SetSTRINGElement(S.target, ElementNumberOf(index[k]), S.stringValue);
  S.sourceBlock += S.valuesInBlock;
}

// The compound form skips a refused row silently.
void AppendTextColumnRows() {
  auto value = TextCells(S.sourceBlock);
  const float* index = S.secondBlock;
  const int32_t n = S.valuesInBlock;
  // Calls the data sheet function directly, not UpdateSTRINGElement, which would report each
  // refusal. The text buffer takes the updated text, which is not used further here.
  for (int32_t k = 0; k < n; ++k)
    DsUpdateVectorString(S.target, ElementNumberOf(index[k]), value[k], S.textBuffer, AppendToSTRINGCell);
  S.sourceBlock += n * kFloatsPerCell;
  S.secondBlock += n;
}

void AppendTextScalarRows() {
  const float* index = S.sourceBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k)
    DsUpdateVectorString(S.target, ElementNumberOf(index[k]), S.stringValue, S.textBuffer, AppendToSTRINGCell);
  S.sourceBlock += S.valuesInBlock;
}

// s[d]: slot 0 the index (a float or a long column), slot 1 the result
// cell; the column indexed is the state's second column. A refused row stays
// empty, without a message.
void GatherTextElement(ElementArgs* args) {
  // A long index is used as it stands; a float one goes through ElementNumberOf first, as in the
  // other bracket rows.
  const ElementArgSlot& index = args->slots[0];
  int32_t n = index.type == 'l' ? *static_cast<const int32_t*>(index.value)
                                : ElementNumberOf(*static_cast<const float*>(index.value));
  // The indexed column comes from the shared state because it is no longer among the arguments
  // when this runs; fn_RHS_BRACKETSF stores it there.
  DsGetVectorString(S.second, n, static_cast<char*>(args->slots[1].value));
}

// s[i] += t with a long index; a refused element pushes the empty text.
int16_t ApplyScalarIndexedStringUpdate(DsStringUpdate update) {
  // The arguments are the column (3), the index (2) and the text (1). Without a column to write
  // to, the handler fails with the arguments still in place.
  COL* target = GetCOLArg(3, &S.arg3Length, true, true);
  if (!target) return -1;
  const char* text = GetSTRINGArg(1);
  int32_t index = GetLONGArg(2);
  // The update leaves the new element text in the state's buffer to be pushed. After a refusal the
  // buffer is emptied, so that no older text is pushed in its place.
  if (UpdateSTRINGElement(target, index, text, S.stringValue, update) != 0) S.stringValue[0] = '\0';
  return PopArgsPushSTRINGResult(3, S.stringValue) ? 1 : -1;
}

}  // namespace

// Gives a newly allocated text that the caller must release with UtlFree, or null after reporting
// the failure. Null operands count as empty.
char* ConcatStrings(const char* left, const char* right) {
  left = TextOrEmpty(left);
  right = TextOrEmpty(right);
  size_t a = std::strlen(left);
  size_t b = std::strlen(right);
  // The bound keeps a + b + 1 within 32 bits, so the cast cannot wrap to a small size. Too long a
  // text and a failed allocation end in the same message.
  char* joined = a + b < UINT32_MAX ? static_cast<char*>(UtlAlloc(static_cast<uint32_t>(a + b + 1))) : nullptr;
  if (!joined) {
    UtlReportMessage(kNoMemory, "");
    return nullptr;
  }
  std::memcpy(joined, left, a);
  // One byte more than the length brings the right text's NUL along and so terminates the whole.
  std::memcpy(joined + a, right, b + 1);
  return joined;
}

void CopyToSTRINGCell(char* cell, const char* text) { CopyToTextCell(cell, TextOrEmpty(text)); }

// Also passed as the update function of the bracket += forms, so a single element and a whole
// column append by the same rule.
void AppendToSTRINGCell(char* cell, const char* text) { CatNAME31(cell, TextOrEmpty(text)); }

// Returns 0 on success. Another answer has already been reported with the element number, so
// callers only decide what to do without the text.
int GetSTRINGElement(const COL* column, int32_t n, char* text) {
  int answer = DsGetVectorString(column, n, text);
  if (answer) ReportElementAnswer(answer, n);
  return answer;
}

int SetSTRINGElement(COL* column, int32_t n, const char* text) {
  int answer = DsSetVectorString(column, n, text);
  if (answer) ReportElementAnswer(answer, n);
  return answer;
}

int UpdateSTRINGElement(COL* column, int32_t n, const char* text, char* result, DsStringUpdate update) {
  int answer = DsUpdateVectorString(column, n, text, result, update);
  if (answer) ReportElementAnswer(answer, n);
  return answer;
}

// ---------------------------------------------------------------- handlers
int16_t fn_EQSS() { return ComparePair<Same>(); }
// In these names the last two letters give the arguments as written: S a text column, s a single
// text.
int16_t fn_EQSs() { return CompareColumnThenText<Same>(); }
int16_t fn_EQsS() { return CompareTextThenColumn<Same>(); }
int16_t fn_EQss() { return CompareTexts<Same>(); }
int16_t fn_NEQSS() { return ComparePair<Differs>(); }
int16_t fn_NEQSs() { return CompareColumnThenText<Differs>(); }
int16_t fn_NEQsS() { return CompareTextThenColumn<Differs>(); }
int16_t fn_NEQss() { return CompareTexts<Differs>(); }
int16_t fn_GEQSS() { return ComparePair<AtLeast>(); }
int16_t fn_GEQSs() { return CompareColumnThenText<AtLeast>(); }
int16_t fn_GEQsS() { return CompareTextThenColumn<AtLeast>(); }
int16_t fn_GEQss() { return CompareTexts<AtLeast>(); }
int16_t fn_LEQSS() { return ComparePair<AtMost>(); }
int16_t fn_LEQSs() { return CompareColumnThenText<AtMost>(); }
int16_t fn_LEQsS() { return CompareTextThenColumn<AtMost>(); }
int16_t fn_LEQss() { return CompareTexts<AtMost>(); }
int16_t fn_GTSS() { return ComparePair<Above>(); }
int16_t fn_GTSs() { return CompareColumnThenText<Above>(); }
int16_t fn_GTsS() { return CompareTextThenColumn<Above>(); }
int16_t fn_GTss() { return CompareTexts<Above>(); }
int16_t fn_LTSS() { return ComparePair<Below>(); }
int16_t fn_LTSs() { return CompareColumnThenText<Below>(); }
int16_t fn_LTsS() { return CompareTextThenColumn<Below>(); }
int16_t fn_LTss() { return CompareTexts<Below>(); }

int16_t fn_PLUSSS() { return ApplyKernelToCOLPair('S', JoinPairRows); }
int16_t fn_PLUSSs() { return ApplyKernelToCOLAndScalar('S', 's', true, JoinScalarRows<true>); }
int16_t fn_PLUSsS() { return ApplyKernelToCOLAndScalar('S', 's', false, JoinScalarRows<false>); }

int16_t fn_PLUSss() {
  char* joined = ConcatStrings(GetSTRINGArg(2), GetSTRINGArg(1));
  if (!joined) return -1;
  // The joined text is a block of its own, so it outlasts the removal of both arguments; it is
  // freed afterwards whether or not the push worked.
  int pushed = PopArgsPushSTRINGResult(2, joined);
  UtlFree(joined);
  return pushed ? 1 : -1;
}

int16_t fn_PLUS_ASNSS() { return ApplyKernelToCOLPairInPlace('S', true, AppendPairRows); }
int16_t fn_PLUS_ASNSs() { return ForEachBlockOfCOLArgWithScalar('S', 's', true, true, AppendScalarRows) ? 1 : -1; }

int16_t fn_PLUS_ASNss() {
  char* joined = ConcatStrings(GetSTRINGArg(2), GetSTRINGArg(1));
  if (!joined) return -1;
  // Must come before the removal, since the target is found by its argument position.
  int status = SetSTRINGArg(2, joined);
  PopArgs(2);
  // The new text is the value of the expression and is pushed only after a successful store;
  // otherwise the store's own status is returned.
  if (status == 1 && !PushSTRINGResult(joined)) status = -1;
  UtlFree(joined);
  return static_cast<int16_t>(status);
}

int16_t fn_RHS_BRACKETSF() {
  // Stored in the shared state before the stack is rearranged, as GatherTextElement reads the
  // column from there.
  S.second = GetCOLArg(2, &S.arg2Length, false, true);
  if (!S.second) return -1;
  uint16_t index = 0;
  CallFrame* frame = CurrentCallFrame();
  if (!GetArgRecord(1, &index) || !frame) return -1;
  // Both arguments go and the index alone is pushed back, so the driver sees one argument. Its
  // record number has to be fetched before this.
  PopArgs(2);
  if (!PushArgIndex(frame->argStack, index)) return -1;
  return ApplyElementFnToArgsNewCOL('S', 1, GatherTextElement);
}

int16_t fn_RHS_BRACKETSl() {
  COL* column = GetCOLArg(2, &S.arg2Length, false, true);
  if (!column) return -1;
  // A refused element is reported, but the handler still succeeds and pushes an empty text.
  if (GetSTRINGElement(column, GetLONGArg(1), S.stringValue) != 0) S.stringValue[0] = '\0';
  return PopArgsPushSTRINGResult(2, S.stringValue) ? 1 : -1;
}

int16_t fn_BR_ASSIGNSFS() { return ApplyIndexedKernelCOLCOL('S', AssignTextColumnRows); }
int16_t fn_BR_ASSIGNSFs() { return ApplyIndexedKernelCOLScalar('S', 's', AssignTextScalarRows); }

// s[i] = t: a column variable's element, or a data sheet's cell, which a row
// beyond the end lengthens; the text is pushed.
int16_t fn_BR_ASSIGNSls() {
  int32_t index = GetLONGArg(2);
  const char* text = GetSTRINGArg(1);
  uint16_t variable = 0;
  if (!GetArgRecord(3, &variable)) return -1;
  ColumnRefTarget where;
  std::string name;
  // Finds out whether the variable stands for a column object or for a column of a data sheet; the
  // two are written by different calls below.
  if (GetColumnRefOfVar(CurrentUnit(), variable, &where, &name, true) != 1) return -1;
  if (where.sheet == kObjectSheet) {
    COL* target = GetCOLArg(3, &S.arg3Length, true, true);
    if (!target) return -1;
    // A refusal is reported inside and does not end the handler: the assigned text is pushed as
    // the value either way.
    SetSTRINGElement(target, index, text);
  } else if (int answer = DsSetCellString(where.sheet, where.column, index, TextOrEmpty(text))) {
    // The sheet call reports nothing itself in this path, so its answer is passed on here, again
    // without stopping the push.
    UtlReportMessage(answer, "");
  }
  // The text lives in its variable, which the removal leaves in place.
  return PopArgsPushSTRINGResult(3, text) ? 1 : -1;
}

int16_t fn_BR_PLUS_ASNSFS() { return ApplyIndexedKernelCOLCOL('S', AppendTextColumnRows); }
int16_t fn_BR_PLUS_ASNSFs() { return ApplyIndexedKernelCOLScalar('S', 's', AppendTextScalarRows); }
// Unlike the two column forms above, the single-element form reports a refused index, through
// UpdateSTRINGElement.
int16_t fn_BR_PLUS_ASNSls() { return ApplyScalarIndexedStringUpdate(AppendToSTRINGCell); }
