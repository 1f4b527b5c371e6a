// The float forms of bracket indexing and indexed assignment, their element
// helpers and the drivers they share with the text forms.
//
// Which rows report: reading an element (c[i], c[d]) and assigning one
// (c[i] = v, c[d] = v) report an element number the column does not take
// (162); the compound forms and the increments of an index column skip such
// a row silently. A scalar-index form whose element is refused pushes the
// missing value, never a value left from before.
#include "builtins/brackets.h"

#include <cmath>
#include <string>

#include "builtins/column_arithmetic.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_args.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/values.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int kElementOutOfRange = 162;
constexpr int kNoMemory = 20046;

// ---------------------------------------------------------------- update functions
// (cell, value): the cell changed in place; the data system stores a NaN
// that results as missing.
void AddToCell(float* t, float v) { *t = v + *t; }
void SubtractFromCell(float* t, float v) { *t = *t - v; }
void MultiplyCell(float* t, float v) { *t = v * *t; }
void DivideCell(float* t, float v) { *t = *t / v; }
void RemainderCell(float* t, float v) { *t = RemainderOfFloats(*t, v); }
void PowerCell(float* t, float v) { *t = StoredFloat(std::pow(double{*t}, double{v})); }
// The long value, back from its float: truncated, saturated at 32 bits.
void PowLONGCell(float* t, float v) {
  int32_t n = v >= 2147483647.0f ? INT32_MAX : !(v > -2147483648.0f) ? INT32_MIN : static_cast<int32_t>(v);
  *t = PowFLOATLONG(*t, n);
}
void IncrementCell(float* t, float) { *t = *t + 1.0f; }
void DecrementCell(float* t, float) { *t = *t - 1.0f; }

// ---------------------------------------------------------------- per-row routines
// Index column rows: the index cell is rounded to an element number.

// result row := source[index]; a refused element leaves 0.0, as a new
// column holds.
void GatherFloatRows() {
  const float* index = S.sourceBlock;
  float* out = S.resultBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    float value = 0.0f;
    GetCOLElement(S.second, ElementNumberOf(index[k]), &value);
    out[k] = value;
  }
  S.sourceBlock += S.valuesInBlock;
  S.resultBlock += S.valuesInBlock;
}

// target[index row] := value row (value column the source, index the second).
void AssignFromColumnRows() {
  const float* value = S.sourceBlock;
  const float* index = S.secondBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) SetCOLElement(S.target, ElementNumberOf(index[k]), value[k]);
  S.sourceBlock += S.valuesInBlock;
  S.secondBlock += S.valuesInBlock;
}

// target[index row] := the scalar (index column the source).
void AssignScalarRows() {
  const float* index = S.sourceBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k) SetCOLElement(S.target, ElementNumberOf(index[k]), S.floatValue);
  S.sourceBlock += S.valuesInBlock;
}

template <DsFloatUpdate Update>
void UpdateFromColumnRows() {
  const float* value = S.sourceBlock;
  const float* index = S.secondBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k)
    DsUpdateVectorFloat(S.target, ElementNumberOf(index[k]), value[k], &S.elementResult, Update);
  S.sourceBlock += S.valuesInBlock;
  S.secondBlock += S.valuesInBlock;
}

template <DsFloatUpdate Update>
void UpdateByScalarRows() {
  const float* index = S.sourceBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k)
    DsUpdateVectorFloat(S.target, ElementNumberOf(index[k]), S.floatValue, &S.elementResult, Update);
  S.sourceBlock += S.valuesInBlock;
}

// ---------------------------------------------------------------- drivers
int16_t Failed() { return -1; }

// The new value of the element, or missing when it was refused.
int16_t PopArgsPushElement(uint32_t n, int answer) {
  float value = answer == 0 ? S.elementResult : MissingFloat();
  return PopArgsPushFLOATResult(n, value) ? 1 : -1;
}

// c[i] op= v with a long index; the value a float or a long.
int16_t ApplyScalarIndexedUpdate(DsFloatUpdate update, bool longValue) {
  COL* target = GetCOLArg(3, &S.arg3Length, true, true);
  if (!target) return Failed();
  float value = longValue ? static_cast<float>(GetLONGArg(1)) : GetFLOATArg(1);
  int32_t index = GetLONGArg(2);
  int answer = UpdateCOLElement(target, index, value, &S.elementResult, update);
  return PopArgsPushElement(3, answer);
}

// ++c[i] and c[i]++; a post form's pushed float goes back by one step.
int16_t ApplyScalarIndexedIncDec(DsFloatUpdate update, bool post) {
  COL* column = GetCOLArg(2, &S.arg2Length, true, true);
  if (!column) return Failed();
  int32_t index = GetLONGArg(1);
  int answer = UpdateCOLElement(column, index, S.floatValue, &S.elementResult, update);
  if (PopArgsPushElement(2, answer) != 1) return -1;
  if (post) SetFLOATArgMode(update == IncrementCell ? kStorePostDecrement : kStorePostIncrement, 1, 0.0f);
  return 1;
}

template <DsFloatUpdate Update>
void StepRows() {
  const float* index = S.sourceBlock;
  for (int32_t k = 0; k < S.valuesInBlock; ++k)
    DsUpdateVectorFloat(S.target, ElementNumberOf(index[k]), 0.0f, nullptr, Update);
  S.sourceBlock += S.valuesInBlock;
}

// ++c[d] pushes the changed column, c[d]++ a copy made before the change.
int16_t ApplyIndexedIncDecCOL(bool post, ElementRoutine routine) {
  COL* column = GetCOLArg(2, &S.arg2Length, true, true);
  if (!column) return Failed();
  COL* copy = nullptr;
  if (post && !(copy = DsCopyColumn(column))) return Failed();
  S.target = column;
  if (!ForEachBlockOfCOLArg('F', kWalkRead, routine)) {
    DsReleaseObject(&copy);
    return Failed();
  }
  PopArgs(1);
  int pushed = PushCOLResult('F', post ? copy : column);
  DsReleaseObject(&copy);  // the temporary holds its own use
  return pushed ? 1 : -1;
}

// c[i] = v with a long index: a column variable's element, or a data sheet's
// cell, which a row beyond the end lengthens.
int16_t AssignScalarIndexed(bool longValue) {
  int32_t index = GetLONGArg(2);
  float value = longValue ? static_cast<float>(GetLONGArg(1)) : GetFLOATArg(1);
  uint16_t variable = 0;
  if (!GetArgRecord(3, &variable)) return Failed();
  ColumnRefTarget where;
  std::string text;
  if (GetColumnRefOfVar(CurrentUnit(), variable, &where, &text, true) != 1) return Failed();
  if (where.sheet == kObjectSheet) {
    COL* target = GetCOLArg(3, &S.arg3Length, true, true);
    if (!target) return Failed();
    SetCOLElement(target, index, value);
  } else if (int answer = DsSetCellFloat(where.sheet, where.column, index, value)) {
    UtlReportMessage(answer, "");
  }
  return PopArgsPushFLOATResult(3, value) ? 1 : -1;
}

}  // namespace

void ReportElementAnswer(int answer, int32_t n) {
  if (answer == kDsBadElement) UtlReportMessage(kElementOutOfRange, "", GetCurrentLine(), n);
  if (answer == kDsOutOfMemory) UtlReportMessage(kNoMemory, "");
}

int GetCOLElement(const COL* column, int32_t n, float* value) {
  int answer = DsGetVectorFloat(column, n, value);
  if (answer) ReportElementAnswer(answer, n);
  return answer;
}

int SetCOLElement(COL* column, int32_t n, float value) {
  int answer = DsSetVectorFloat(column, n, value);
  if (answer) ReportElementAnswer(answer, n);
  return answer;
}

int UpdateCOLElement(COL* column, int32_t n, float value, float* result, DsFloatUpdate update) {
  int answer = DsUpdateVectorFloat(column, n, value, result, update);
  if (answer) ReportElementAnswer(answer, n);
  return answer;
}

int16_t GatherByIndexCOL(char resultType, ElementRoutine routine) {
  COL* index = GetCOLArg(1, &S.arg1Length, false, true);
  if (!index) return Failed();
  COL* source = GetCOLArg(2, &S.arg2Length, false, true);
  if (!source) return Failed();
  S.second = source;
  return ApplyKernelToFetchedCOL(index, resultType, 2, routine);
}

int16_t ApplyIndexedKernelCOLCOL(char type, ElementRoutine routine) {
  S.target = GetCOLArg(3, &S.arg3Length, true, true);
  if (!S.target) return Failed();
  COL* target = S.target;
  if (ApplyKernelToCOLPairInPlace(type, false, routine) != 1) return Failed();
  PopArgs(1);
  return PushCOLResult(type, target) ? 1 : -1;
}

int16_t ApplyIndexedKernelCOLScalar(char type, char scalarType, ElementRoutine routine) {
  S.target = GetCOLArg(3, &S.arg3Length, true, true);
  if (!S.target) return Failed();
  COL* target = S.target;
  if (!ForEachBlockOfCOLArgWithScalar(type, scalarType, false, false, routine)) return Failed();
  PopArgs(1);
  return PushCOLResult(type, target) ? 1 : -1;
}

// ---------------------------------------------------------------- handlers
int16_t fn_RHS_BRACKETFF() { return GatherByIndexCOL('F', GatherFloatRows); }

int16_t fn_RHS_BRACKETFl() {
  COL* column = GetCOLArg(2, &S.arg2Length, false, true);
  if (!column) return Failed();
  if (GetCOLElement(column, GetLONGArg(1), &S.floatValue) != 0) S.floatValue = MissingFloat();
  return PopArgsPushFLOATResult(2, S.floatValue) ? 1 : -1;
}

int16_t fn_BR_ASSIGNFFF() { return ApplyIndexedKernelCOLCOL('F', AssignFromColumnRows); }
int16_t fn_BR_ASSIGNFFf() { return ApplyIndexedKernelCOLScalar('F', 'f', AssignScalarRows); }
int16_t fn_BR_ASSIGNFFl() { return ApplyIndexedKernelCOLScalar('F', 'l', AssignScalarRows); }
int16_t fn_BR_ASSIGNFlf() { return AssignScalarIndexed(false); }
int16_t fn_BR_ASSIGNFll() { return AssignScalarIndexed(true); }

// The compound forms: an index column with a value column or a long scalar,
// a long index with a long value; and the float-scalar forms, which MOD has
// none of.
#define QK_BRACKET_UPDATES(name, update, longUpdate)                                                          \
  int16_t fn_##name##FFF() { return ApplyIndexedKernelCOLCOL('F', UpdateFromColumnRows<update>); }          \
  int16_t fn_##name##FFl() { return ApplyIndexedKernelCOLScalar('F', 'l', UpdateByScalarRows<longUpdate>); } \
  int16_t fn_##name##Fll() { return ApplyScalarIndexedUpdate(longUpdate, true); }
#define QK_BRACKET_FLOAT_UPDATES(name, update)                                                             \
  int16_t fn_##name##FFf() { return ApplyIndexedKernelCOLScalar('F', 'f', UpdateByScalarRows<update>); } \
  int16_t fn_##name##Flf() { return ApplyScalarIndexedUpdate(update, false); }

QK_BRACKET_UPDATES(BR_PLUS_ASN, AddToCell, AddToCell)
QK_BRACKET_FLOAT_UPDATES(BR_PLUS_ASN, AddToCell)
QK_BRACKET_UPDATES(BR_MINUS_ASN, SubtractFromCell, SubtractFromCell)
QK_BRACKET_FLOAT_UPDATES(BR_MINUS_ASN, SubtractFromCell)
QK_BRACKET_UPDATES(BR_MULT_ASN, MultiplyCell, MultiplyCell)
QK_BRACKET_FLOAT_UPDATES(BR_MULT_ASN, MultiplyCell)
QK_BRACKET_UPDATES(BR_DIV_ASN, DivideCell, DivideCell)
QK_BRACKET_FLOAT_UPDATES(BR_DIV_ASN, DivideCell)
QK_BRACKET_UPDATES(BR_MOD_ASN, RemainderCell, RemainderCell)
QK_BRACKET_UPDATES(BR_HAT_ASN, PowerCell, PowLONGCell)
QK_BRACKET_FLOAT_UPDATES(BR_HAT_ASN, PowerCell)
#undef QK_BRACKET_UPDATES
#undef QK_BRACKET_FLOAT_UPDATES

int16_t fn_BR_PRE_INCFF() { return ApplyIndexedIncDecCOL(false, StepRows<IncrementCell>); }
int16_t fn_BR_PRE_DECFF() { return ApplyIndexedIncDecCOL(false, StepRows<DecrementCell>); }
int16_t fn_BR_POST_INCFF() { return ApplyIndexedIncDecCOL(true, StepRows<IncrementCell>); }
int16_t fn_BR_POST_DECFF() { return ApplyIndexedIncDecCOL(true, StepRows<DecrementCell>); }
int16_t fn_BR_PRE_INCFl() { return ApplyScalarIndexedIncDec(IncrementCell, false); }
int16_t fn_BR_PRE_DECFl() { return ApplyScalarIndexedIncDec(DecrementCell, false); }
int16_t fn_BR_POST_INCFl() { return ApplyScalarIndexedIncDec(IncrementCell, true); }
int16_t fn_BR_POST_DECFl() { return ApplyScalarIndexedIncDec(DecrementCell, true); }
