// Numeric built-ins of float columns. Most are one element routine under
// an elementwise driver; the routines take the cell alone and read any
// scalar from the element-loop state. A NaN that a computation makes is
// stored as missing; infinities stay.
#include "builtins/numeric_functions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "builtins/element_args.h"
#include "builtins/element_drivers.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/column_utilities.h"
#include "engine/opcode_handlers.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// Drivers and row routines meet only in this shared state. A row routine works on valuesInBlock
// cells at the block pointers and leaves those pointers past them; what must carry from one block
// to the next, such as a running sum or the previous cell, stays in the state too. A handler
// therefore sets such values before it starts its driver.
ElementLoopState& S = g_elementLoop;

constexpr int kIllegalArgument = 227;
constexpr int kNoMemory = 20046;
constexpr int kUserBreak = 20273;
constexpr uint32_t kExponentBits = 0x7F800000u;

bool ExponentMissing(float value) { return (FloatBits(value) & kExponentBits) == kExponentBits; }

// ---------------------------------------------------------------- cell routines
using CellFunction = float (*)(float);

// The routine is a template argument rather than a pointer held in the state, so each one gets its
// own row loop and takes nothing but the cell.
template <CellFunction Fn>
void CellRows() {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) out[k] = Fn(in[k]);
  S.sourceBlock += n;
  S.resultBlock += n;
}

template <CellFunction Fn>
int16_t CellForm() {
  return ApplyKernelToCOL('F', CellRows<Fn>);
}

// The routines of the forms (column, x): x is the state's float value.
using CellAndScalarFunction = float (*)(float, float);

template <CellAndScalarFunction Fn>
void CellAndScalarRows() {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  // The scalar is copied to a local once per block; a routine of this form sees it as its second
  // parameter.
  const float x = S.floatValue;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) out[k] = Fn(in[k], x);
  S.sourceBlock += n;
  S.resultBlock += n;
}

template <CellAndScalarFunction Fn>
int16_t CellAndScalarForm() {
  return ApplyKernelToCOLAndScalar('F', 'f', true, CellAndScalarRows<Fn>);
}

// ---------------------------------------------------------------- mathematical functions
// The library function in double precision, as ApplyDoubleFnToCOL applies
// it, known when compiling so that it is inlined into the row loop. It runs
// on a missing cell too (a NaN gives a NaN) and the cell is chosen after,
// which keeps the loop free of branches.
template <double (*Fn)(double)>
float MathCell(float value) {
  // The double result is narrowed before the NaN check, so exp of 100, too large for a float, is
  // stored as infinity, while the square root of -1 becomes missing.
  const uint32_t result = FloatBits(StoredCell(static_cast<float>(Fn(value))));
  // The mask is all ones for a missing cell and zero otherwise. With all ones the computed bits
  // are cleared and the missing pattern is taken whole; with zero the computed bits pass
  // unchanged.
  const uint32_t missing = IsMissingFloat(value) ? ~0u : 0u;
  return std::bit_cast<float>((result & ~missing) | (kUtlMissingBits & missing));
}

// The library names are overloaded for several types; these wrappers fix the double version and
// give MathCell a single function to take as its template argument.
double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Cos(double x) { return std::cos(x); }
double Cosh(double x) { return std::cosh(x); }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sin(double x) { return std::sin(x); }
double Sinh(double x) { return std::sinh(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }
double Tanh(double x) { return std::tanh(x); }
double Floor(double x) { return std::floor(x); }

// The source block holds x and the second block y, and both pointers must advance together. A
// missing cell on either side makes the row missing.
void Atan2Rows() {
  const float* x = S.sourceBlock;
  const float* y = S.secondBlock;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k)
    out[k] = IsMissingFloat(y[k]) || IsMissingFloat(x[k]) ? MissingFloat() : StoredFloat(std::atan2(y[k], x[k]));
  S.sourceBlock += n;
  S.secondBlock += n;
  S.resultBlock += n;
}

// ---------------------------------------------------------------- angles and substitution
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// A missing cell is returned before any arithmetic, which keeps its exact bit pattern. The product
// is formed in double and rounded to float once, when stored.
float RadiansToDegrees(float value) {
  return IsMissingFloat(value) ? value : StoredFloat(double{value} * kDegreesPerRadian);
}
float DegreesToRadians(float value) {
  return IsMissingFloat(value) ? value : StoredFloat(double{value} * kRadiansPerDegree);
}

float MissingToReal(float value, float x) { return IsMissingFloat(value) ? x : value; }
float RealToMissing(float value, float x) {
  // An infinite cell is never matched, even when x is the same infinity. Since the comparison is
  // by value, x = 0 also turns -0 into missing.
  return !ExponentMissing(value) && value == x ? MissingFloat() : value;
}

float g_replacement = 0.0f;  // REPLACE's new value; the old one is the state's float value
// Both the old and the new value must be set before the driver starts, because this routine
// receives only the cell. A missing old value could never match here, so fn_REPLACEFff sends that
// case elsewhere.
float ReplaceEqual(float value) {
  return !ExponentMissing(value) && value == S.floatValue ? g_replacement : value;
}

// A long slot's value as a float.
float SlotFloat(const ElementArgSlot& slot) {
  return slot.type == 'l' ? static_cast<float>(*static_cast<const int32_t*>(slot.value))
                          : *static_cast<const float*>(slot.value);
}

// Slots: 0 the new value, 1 the flag, 2 the column's cell, 3 the result.
void ReplaceFlagged(ElementArgs* args) {
  const float flag = SlotFloat(args->slots[1]);
  // A flag that is 0, missing or infinite keeps the column's cell; any other takes the new value,
  // so 2.5 and -1 both replace.
  const bool keep = ExponentMissing(flag) || flag == 0.0f;
  *static_cast<float*>(args->slots[3].value) = SlotFloat(args->slots[keep ? 2 : 0]);
}

// ---------------------------------------------------------------- running sums and differences
void CumulativeSumRows() {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) {
    const float value = in[k];
    // A missing cell stays missing but neither adds to the total nor resets it: 1, missing, 2
    // gives 1, missing, 3.
    if (IsMissingFloat(value)) {
      out[k] = value;
      continue;
    }
    // The total outlives the block, so the next block goes on from it. Once infinity and minus
    // infinity have met, the total is NaN and every later cell is stored as missing.
    S.sum += value;
    out[k] = StoredFloat(S.sum);
  }
  S.sourceBlock += n;
  S.resultBlock += n;
}

// The previous cell is the state's float value; the source and the result
// may be one block.
void DifferenceRows() {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) {
    // The cell is read before its place is written, because the write may overwrite it; line by
    // line the original value, not the difference, becomes the next row's previous cell. With a
    // missing start, 3, 5, 9 gives missing, 2, 4.
    const float value = in[k];
    const float previous = S.floatValue;
    out[k] = IsMissingFloat(value) || IsMissingFloat(previous) ? MissingFloat()
                                                               : StoredFloat(double{value} - previous);
    S.floatValue = value;
  }
  S.sourceBlock += n;
  S.resultBlock += n;
}

// One more first difference of the column, in its own blocks; false after
// 20273 or 75.
bool DifferenceInPlace(COL* column) {
  ElementWalk walk;
  // Starting from missing again makes each pass add one missing row at the top: missing, 3, 5, 7
  // becomes missing, missing, 2, 2.
  S.floatValue = MissingFloat();
  S.blockCount = DsGetBlockCount(column);
  for (int32_t i = 0; i < S.blockCount; ++i) {
    // The break is polled while no block is locked, so this exit has nothing to unlock. Blocks
    // already done keep their new differences, which is why the caller must discard the column on
    // false.
    if (UtlPollUserBreak()) {
      UtlReportMessage(kUserBreak, "", kUtlNoPosition, kUtlNoPosition);
      return false;
    }
    auto* cells = static_cast<float*>(DsLockBlock(column, i));
    if (!cells) {
      UtlReportMessage(kDsInternal, "data corrupted");
      return false;
    }
    S.valuesInBlock = DsGetBlockLength(column, i);
    // Both pointers are set anew for each block, since DifferenceRows has moved them past the
    // previous one.
    S.sourceBlock = S.resultBlock = cells;
    DifferenceRows();
    DsUnlockBlock(column, i);
  }
  return true;
}

void MissingRows() {
  std::fill_n(S.resultBlock, S.valuesInBlock, MissingFloat());
  S.resultBlock += S.valuesInBlock;
}

// ---------------------------------------------------------------- whole-column tests
// 1 at the first value the test holds for, 0 when there is none, -1 after 75.
template <bool (*Test)(float)>
int FirstValueWhere(const COL* column) {
  const int32_t blocks = DsGetBlockCount(column);
  for (int32_t i = 0; i < blocks; ++i) {
    const auto* cells = static_cast<const float*>(DsLockBlockForReading(column, i));
    if (!cells) {
      UtlReportMessage(kDsInternal, "data corrupted");
      return -1;
    }
    const float* end = cells + DsGetBlockLength(column, i);
    // The answer is kept as a bool before the block is unlocked, so the cells are not touched
    // afterwards and a hit and a miss share one unlock.
    const bool found = std::find_if(cells, end, Test) != end;
    DsUnlockBlock(column, i);
    if (found) return 1;
  }
  return 0;
}

// NaN compares unequal to 0, so a missing cell does not count as zero, while -0 does. A column of
// nothing but missing values thus gives 1 for ALL and 0 for ANY.
bool IsZero(float value) { return value == 0.0f; }
bool IsTrue(float value) { return value != 0.0f && !ExponentMissing(value); }

// A test's answer pushed as a long in place of the column.
int16_t ColumnTest(int (*test)(const COL*)) {
  COL* column = GetCOLArg(1, nullptr, false, true);
  if (!column) return -1;
  // The test runs while the column is still on the stack; only a valid answer takes its place, and
  // a failed test leaves the argument there.
  int answer = test(column);
  if (answer < 0) return -1;
  return PopArgsPushLONGResult(1, answer) ? 1 : -1;
}

// Frees the unfinished result before the message and returns -1, so that a handler can return this
// call directly.
int16_t ReportFailure(int code, COL** result) {
  DsFreeColumn(result);
  UtlReportMessage(code, "");
  return -1;
}

int16_t ColumnLength() {
  int32_t length = 0;
  GetCOLArg(1, &length, false, false);
  return PopArgsPushLONGResult(1, length) ? 1 : -1;
}

}  // namespace

float CeilCell(float value) {
  // The comparison is negated so that a NaN, for which it is false, also leaves here. What remains
  // is below 8388608 in size and fits the 32-bit integer.
  if (!(std::fabs(value) < 0x1p23f)) return value;
  // For negative values truncation is already the ceiling: -2.7 gives -2 and 2.1 gives 3. The
  // integer step turns the -0 that -0.5 truncates to into +0.
  return static_cast<float>(static_cast<int32_t>(value > 0.0f ? std::ceil(value) : std::trunc(value)));
}

float RoundCell(float value) {
  if (!(std::fabs(value) < 0x1p23f)) return value;
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The sum is taken in double because in
  // float 0.49999997 + 0.5 would round up to 1 and give 1 instead of 0.
  const double shifted = value > 0.0f ? double{value} + 0.5 : double{value} - 0.5;
  return static_cast<float>(static_cast<int32_t>(std::trunc(shifted)));
}

float TruncCell(float value) {
  if (!(std::fabs(value) < 0x1p23f)) return value;
  // The conversion itself drops the fraction towards zero, so -1.9 gives -1; the guard above keeps
  // it within the integer's range.
  return static_cast<float>(static_cast<int32_t>(value));
}

int AllOfCOL(const COL* column) {
  int zero = FirstValueWhere<IsZero>(column);
  // The failure must be passed on before the negation, which would turn -1 into 0, a valid answer.
  return zero < 0 ? -1 : !zero;
}

int AnyOfCOL(const COL* column) { return FirstValueWhere<IsTrue>(column); }

int16_t fn_ABSF() { return CellForm<MathCell<Abs>>(); }
int16_t fn_ACOSF() { return CellForm<MathCell<Acos>>(); }
int16_t fn_ASINF() { return CellForm<MathCell<Asin>>(); }
int16_t fn_ATANF() { return CellForm<MathCell<Atan>>(); }
int16_t fn_COSF() { return CellForm<MathCell<Cos>>(); }
int16_t fn_COSHF() { return CellForm<MathCell<Cosh>>(); }
int16_t fn_EXPF() { return CellForm<MathCell<Exp>>(); }
int16_t fn_LNF() { return CellForm<MathCell<Ln>>(); }
int16_t fn_LOGF() { return CellForm<MathCell<Log10>>(); }
int16_t fn_SINF() { return CellForm<MathCell<Sin>>(); }
int16_t fn_SINHF() { return CellForm<MathCell<Sinh>>(); }
int16_t fn_SQRTF() { return CellForm<MathCell<Sqrt>>(); }
int16_t fn_TANF() { return CellForm<MathCell<Tan>>(); }
int16_t fn_TANHF() { return CellForm<MathCell<Tanh>>(); }

int16_t fn_ATAN2FF() { return ApplyKernelToCOLPair('F', Atan2Rows); }
int16_t fn_ATAN2ff() {
  // y is argument 2 and x argument 1. No missing test is needed: a missing operand makes atan2
  // return NaN, which is stored as missing.
  const double y = GetFLOATArg(2);
  const double x = GetFLOATArg(1);
  return PopArgsPushFLOATResult(2, StoredFloat(std::atan2(y, x))) ? 1 : -1;
}

int16_t fn_CEILF() { return CellForm<CeilCell>(); }
int16_t fn_FLOORF() { return CellForm<MathCell<Floor>>(); }
int16_t fn_ROUNDF() { return CellForm<RoundCell>(); }
int16_t fn_TRUNCF() { return CellForm<TruncCell>(); }
int16_t fn_RADTODEGF() { return CellForm<RadiansToDegrees>(); }
int16_t fn_DEGTORADF() { return CellForm<DegreesToRadians>(); }

int16_t fn_MISSTOREALFf() { return CellAndScalarForm<MissingToReal>(); }
int16_t fn_REALTOMISSFf() { return CellAndScalarForm<RealToMissing>(); }

int16_t fn_REPLACEFff() {
  // Both scalars are read before they are popped; afterwards the column is argument 1, as the
  // one-column driver and the two forms below expect.
  const float old = GetFLOATArg(2);
  const float replacement = GetFLOATArg(1);
  PopArgs(2);
  const bool oldMissing = IsMissingFloat(old);
  const bool newMissing = IsMissingFloat(replacement);
  // Both missing: the column left on the stack is the result.
  if (oldMissing && newMissing) return 1;
  // The value still needed is pushed back over the column, which rebuilds the (column, x) stack of
  // the simpler built-in. These cases cannot use ReplaceEqual, whose comparison never matches a
  // missing cell.
  if (newMissing) return PushFLOATResult(old) ? fn_REALTOMISSFf() : -1;
  if (oldMissing) return PushFLOATResult(replacement) ? fn_MISSTOREALFf() : -1;
  S.floatValue = old;
  g_replacement = replacement;
  return CellForm<ReplaceEqual>();
}

int16_t fn_REPLACEFFf() { return ApplyElementFnToArgsNewCOL('F', 3, ReplaceFlagged); }

int16_t fn_CUMSUMF() {
  // The total must be cleared here, since the row routine only adds to it and would otherwise go
  // on from an earlier call.
  S.sum = 0.0;
  return ApplyKernelToCOL('F', CumulativeSumRows);
}

int16_t fn_DIFFF() {
  S.floatValue = MissingFloat();
  return ApplyKernelToCOL('F', DifferenceRows);
}

int16_t fn_DIFFFl() {
  // The order is cut to 16 bits before it is checked: 65537 counts as 1, and 40000 turns negative
  // and is refused.
  const auto order = static_cast<int16_t>(GetLONGArg(1));
  PopArgs(1);
  if (order < 1) {
    // The order is already off the stack; this removes the column as well.
    PopArgs(1);
    UtlReportMessage(kIllegalArgument, "diff");
    return -1;
  }
  if (fn_DIFFF() != 1) return -1;
  // The later passes work on the new column; after as many passes as it
  // has rows every cell is missing, and more change nothing.
  COL* result = GetCOLArg(1, nullptr, false, false);
  // The count includes the pass already made: order 5 on 3 rows gives 3, so two more run. An empty
  // column gives 0 and the loop is skipped.
  const int32_t passes = std::min<int32_t>(order, result->length);
  for (int32_t pass = 1; pass < passes; ++pass) {
    if (DifferenceInPlace(result)) continue;
    // The result on the stack may be only partly differenced, so it is removed rather than left as
    // an answer.
    PopArgs(1);
    return -1;
  }
  return 1;
}

int16_t fn_ALLFF() { return ColumnTest(AllOfCOL); }
int16_t fn_ANYFF() { return ColumnTest(AnyOfCOL); }
// A block that cannot be read gives -1 after its message.
int16_t fn_ANYMISSINGSF() {
  COL* column = GetCOLArg(1, nullptr, false, true);
  if (!column) return -1;
  return PopArgsPushLONGResult(1, COLHasMissing(column)) ? 1 : -1;
}

int16_t fn_FINDF() {
  COL* source = GetCOLArg(1, nullptr, false, true);
  if (!source) return -1;
  COL* result = DsNewColumn(0, 'F');
  if (!result) {
    UtlReportMessage(kNoMemory, "");
    return -1;
  }
  int32_t row = 0;
  const int32_t blocks = DsGetBlockCount(source);
  for (int32_t i = 0; i < blocks; ++i) {
    const auto* cells = static_cast<const float*>(DsLockBlockForReading(source, i));
    if (!cells) {
      DsFreeColumn(&result);
      UtlReportMessage(kDsInternal, "data corrupted");
      return -1;
    }
    const int32_t n = DsGetBlockLength(source, i);
    for (int32_t k = 0; k < n; ++k) {
      // Every cell is counted before it is tested, and the count runs on across blocks, so
      // positions start at 1: cells 0, 5, missing, 2 give 2 and 4.
      ++row;
      if (!IsTrue(cells[k])) continue;
      const int32_t found = result->length + 1;
      // The result grows by one row per hit, and the row must exist before its value is set.
      int code = DsSetColumnLength(result, found, 1);
      if (code == 0) code = DsSetVectorFloat(result, found, static_cast<float>(row));
      if (code == 0) continue;
      // The source block is still locked at this point and has to be released before the early
      // return.
      DsUnlockBlock(source, i);
      return ReportFailure(code, &result);
    }
    DsUnlockBlock(source, i);
  }
  // The source is popped only after its last block has been read; the handler then gives up its
  // own hold on the result whether or not the push succeeded.
  PopArgs(1);
  int pushed = PushCOLResult('F', result);
  DsReleaseObject(&result);
  return pushed ? 1 : -1;
}

int16_t fn_LENGTHF() { return ColumnLength(); }
int16_t fn_LENGTHS() { return ColumnLength(); }

int16_t fn_MISSINGSl() {
  const int32_t n = GetLONGArg(1);
  PopArgs(1);
  // Only a negative count is refused; 0 goes on to the driver as a request for an empty column.
  if (n < 0) {
    UtlReportMessage(kIllegalArgument, "missings");
    return -1;
  }
  return FillNewCOLByKernel(n, 'F', MissingRows);
}
