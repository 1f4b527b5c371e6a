// How the forms take their arguments: scalar forms read and remove them and
// push one float; a column with scalars keeps the scalars in the parameter
// cells and walks the column through ApplyDistFnToCOLArg (a column written
// after its scalar is first moved over the scalar's entry, so that it is
// argument 1); two columns go through ApplyKernelToCOLPair and three through
// ApplyFnToThreeCOLArgs, the per-value routine getting the cells in the
// order the call writes them.
#include "builtins/special_functions.h"

#include <algorithm>
#include <cmath>

#include "builtins/element_drivers.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/opcode_handlers.h"
#include "engine/values.h"
#include "numerics/column_drivers.h"
#include "numerics/distributions.h"
#include "qkutl.h"

// Computes Bessel, gamma, beta and distribution functions for scalars and float columns. A column
// handler puts what stays fixed during a walk into these cells or the element-loop state, takes
// the scalars off the argument stack and hands a routine to a driver. The routine has no parameter
// for the fixed values and reads them back from the shared state, so they must be written before
// the driver starts and left alone until it returns. Scalar handlers call the same per-value
// functions directly, so both kinds of form treat missing values and range errors by the same
// rules.
SpecialFunctionCells g_specialCells = {0.0, 0.0, 1e-10, 0, 1};

namespace {

ElementLoopState& S = g_elementLoop;
SpecialFunctionCells& P = g_specialCells;

constexpr int kIllegalArgument = 227;
constexpr double kDefaultTolerance = 1e-10;

bool Missing(float value) { return IsMissingFloat(value); }

// A float taken toward zero as a 32-bit integer, saturating beyond it; a
// NaN gives 0.
int32_t TowardZero(float value) {
  // A NaN fails both comparisons below and would reach the cast, which is undefined for it, so it
  // is sorted out first.
  if (!(value == value)) return 0;
  // 2147483648 is 2^31, exact as a float; the next float below it is 2147483520, so what passes
  // both bounds fits the cast. 2.7 gives 2 and -2.7 gives -2.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The fraction goes before the order and kind tests see the value: an order of -0.5 becomes 0 and
// is accepted, a kind of 2.9 becomes 2.
int16_t Narrow16(float value) { return static_cast<int16_t>(TowardZero(value)); }

// A routine's code reported at the current line, and a missing result.
float Reported(int16_t code) {
  // The message does not stop a walk: the row gets the missing value and the loop goes on with the
  // next one.
  UtlReportMessage(code, "");
  return MissingFloat();
}

// ---------------------------------------------------------------- adaptors
float NormalLower(float x) { return Missing(x) ? x : StoredFloat(NormalTailArea(x, 0)); }
float NormalUpper(float x) { return Missing(x) ? x : StoredFloat(NormalTailArea(x, 1)); }
float StudentTTail(float t, float df) {
  // The degrees of freedom are cut to an integer here, so 4.9 counts as 4; StudentTInv hands its
  // df on uncut.
  return Missing(t) || Missing(df) ? MissingFloat() : StoredFloat(StudentTUpperTail(t, TowardZero(df)));
}
float StudentTInv(float p, float df) { return Missing(p) || Missing(df) ? MissingFloat() : StudentTInverse(p, df); }

// ---------------------------------------------------------------- walks
using PairValueFn = float (*)(float first, float second);
using TripleValueFn = float (*)(float first, float second, float third);

// Argument 2 (written first) is the source's partner: the second block.
template <PairValueFn Fn>
void PairValueRows() {
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) S.resultBlock[k] = Fn(S.secondBlock[k], S.sourceBlock[k]);
  // The pointers are left just past this block, so that a following call goes on where this one
  // stopped.
  S.sourceBlock += n;
  S.secondBlock += n;
  S.resultBlock += n;
}

// The per-value function is a template argument because the driver takes a routine without
// parameters; each function thus gets a walk of its own.
template <TripleValueFn Fn>
void TripleValueRows() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k)
    S.resultBlock[k] = Fn(S.thirdBlock[k], S.secondBlock[k], S.sourceBlock[k]);
}

// Stands in for the real function when the tolerance is missing. The usual driver still runs, so
// the result is built as a column in the same way, with missing cells.
float MissingOfTwo(float, float) { return MissingFloat(); }
float MissingOfThree(float, float, float) { return MissingFloat(); }

template <PairValueFn Fn>
int16_t ValuePairForm() {
  return ApplyKernelToCOLPair('F', PairValueRows<Fn>);
}

// The column as argument 1 in place of the scalar written after it.
void MoveColumnOverScalar() {
  uint16_t index = 0;
  CallFrame* frame = CurrentCallFrame();
  // Without a frame or a record for the column the stack stays as it is, scalar included.
  if (!frame || !GetArgRecord(1, &index)) return;
  // For CDFCHIC(3, df) the entries 3, df become df, df here and df alone after the removal. Entry
  // 2 is lost, so the caller must have read the scalar before.
  SetArgIndexFromTop(frame->argStack, 2, index);
  PopArgs(1);
}

// The forms (column, scalar) and (scalar, column) of a routine of two
// values: the scalar in the saved cell of its kind, then the column walked.
template <FloatElementFn Fn>
int16_t ColumnThenScalar(double* cell) {
  *cell = GetFLOATArg(1);
  // With the scalar gone the column is argument 1, the one the driver walks.
  PopArgs(1);
  return ApplyDistFnToCOLArg('F', Fn);
}
template <FloatElementFn Fn>
int16_t ScalarThenColumn(double* cell) {
  *cell = GetFLOATArg(2);
  // Must come after the scalar is read, since its entry is overwritten.
  MoveColumnOverScalar();
  return ApplyDistFnToCOLArg('F', Fn);
}

// Gives the handler's status, 1 or -1. Callers read their arguments inside the call expression, so
// the reads are finished before the removal.
int16_t PushValue(uint32_t arguments, float value) { return PopArgsPushFLOATResult(arguments, value) ? 1 : -1; }

// The cell was filled from a float, and a finite float goes to double and back unchanged, so the
// column routines see the scalar exactly as it was given.
float SavedFloat(double cell) { return static_cast<float>(cell); }

// ---------------------------------------------------------------- column routines of the mixed forms
float ChiSqOfX(float x) { return ChiSqTailOfValues(x, SavedFloat(P.savedScalar)); }
// The roles are swapped against ChiSqOfX: the cell holds x and the column supplies the degrees of
// freedom.
float ChiSqOfDf(float df) { return ChiSqTailOfValues(SavedFloat(P.savedScalar), df); }
float StudentTOfT(float t) { return StudentTTail(t, SavedFloat(P.savedScalar)); }
float StudentTOfDf(float df) { return StudentTTail(SavedFloat(P.savedScalar), df); }
float StudentTInvOfP(float p) { return StudentTInv(p, S.floatValue); }
float StudentTInvOfDf(float df) { return StudentTInv(S.floatValue, df); }
float FOfX(float x) { return FTailOfValues(x, SavedFloat(P.savedScalar), SavedFloat(P.secondSavedScalar)); }

// ---------------------------------------------------------------- Bessel
void BesselRows() {
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) {
    const float x = S.sourceBlock[k];
    // The missing test comes first, so a missing row costs no Bessel call and gives no message.
    S.resultBlock[k] = Missing(x) ? x : BesselValue(x, P.besselOrder, P.besselKind);
  }
  S.sourceBlock += n;
  S.resultBlock += n;
}

// Used when the order or kind is missing. The source is not read, but its pointer still moves in
// step with the result.
void MissingRows() {
  std::fill_n(S.resultBlock, S.valuesInBlock, MissingFloat());
  S.sourceBlock += S.valuesInBlock;
  S.resultBlock += S.valuesInBlock;
}

// True means refused and already reported, so a caller only has to give up.
bool OrderRefused(int16_t order) {
  if (order >= 0) return false;
  UtlReportMessage(kIllegalArgument, "illegal order, bessel");
  return true;
}

bool KindRefused(int16_t kind) {
  if (kind == 1 || kind == 2) return false;
  UtlReportMessage(kIllegalArgument, "illegal kind, bessel");
  return true;
}

// Expects the scalars to be removed and the column to be argument 1. Missing is tested before
// narrowing, because the 16-bit integers cannot carry it. Order and kind should have been checked
// by then, or BesselValue would report them again for each row.
int16_t BesselColumn(float order, float kind) {
  if (Missing(order) || Missing(kind)) return ApplyKernelToCOL('F', MissingRows);
  P.besselOrder = Narrow16(order);
  P.besselKind = Narrow16(kind);
  return ApplyKernelToCOL('F', BesselRows);
}

float BesselOfValues(float x, float order, float kind) {
  if (Missing(x) || Missing(order) || Missing(kind)) return MissingFloat();
  return BesselValue(x, Narrow16(order), Narrow16(kind));
}

// ---------------------------------------------------------------- incomplete gamma and beta
// The two-value forms with the tolerance cell as it stands.
int16_t IncGammaColumns() { return ValuePairForm<IncGammaOfValues>(); }
int16_t IncGammaScalars() {
  return PushValue(2, IncGammaOfValues(GetFLOATArg(2), GetFLOATArg(1)));
}

// The tolerance of the forms that give one, removed: false when it is
// missing, so that every result is.
bool TakeTolerance() {
  const float tolerance = GetFLOATArg(1);
  PopArgs(1);
  // The cell is written even when the tolerance is missing; the callers then choose a path that
  // does not read it.
  P.tolerance = tolerance;
  return !Missing(tolerance);
}

}  // namespace

float BesselValue(float x, int16_t order, int16_t kind) {
  if (OrderRefused(order)) return MissingFloat();
  const double v = x;
  // Orders 0 and 1 have library functions of their own; the general jn serves from 2 upwards.
  if (kind == 1) return StoredFloat(order == 0 ? j0(v) : order == 1 ? j1(v) : jn(order, v));
  if (kind == 2) return StoredFloat(order == 0 ? y0(v) : order == 1 ? y1(v) : yn(order, v));
  // Called for its message alone: kinds 1 and 2 have returned above, so it is known to refuse.
  KindRefused(kind);
  return MissingFloat();
}

float ChiSqTailOfValues(float x, float df) {
  if (Missing(x) || Missing(df)) return MissingFloat();
  int16_t code = 0;
  const double tail = ChiSqUpperTail(x, df, &code);
  // A code other than 0 means the routine refused its arguments; the tail it returned is then
  // dropped.
  return code != 0 ? Reported(code) : StoredFloat(tail);
}

float FTailOfValues(float x, float df1, float df2) {
  if (Missing(x) || Missing(df1) || Missing(df2)) return MissingFloat();
  return StoredFloat(FUpperTail(x, TowardZero(df1), TowardZero(df2)));
}

float GammaOfValue(float x) {
  if (Missing(x)) return x;
  int16_t code = 0;
  const double gamma = GammaFn(x, &code);
  return code != 0 ? Reported(code) : StoredFloat(gamma);
}

float LogGammaOfValue(float x) {
  if (Missing(x)) return x;
  // Written as a test for x > 0, so that zero, negative numbers and a NaN that is not the missing
  // value end in the report below.
  if (x > 0.0f) return StoredFloat(LogGamma(x));
  return Reported(kNumArgumentOutOfRange);
}

float IncGammaOfValues(float a, float x) {
  if (Missing(a) || Missing(x)) return MissingFloat();
  // The bounds differ: a may be 0, but x must be above 0.
  if (a < 0.0f || x <= 0.0f) return Reported(kNumArgumentOutOfRange);
  // A negative tolerance would never end the series.
  return StoredFloat(IncGammaSeries(a, x, std::max(P.tolerance, 0.0)));
}

float IncBetaOfValues(float x, float a, float b) {
  if (Missing(x) || Missing(a) || Missing(b)) return MissingFloat();
  return StoredFloat(IncBetaOfArgs(x, a, b));
}

// ---------------------------------------------------------------- BESSEL
int16_t fn_BESSELF() { return BesselColumn(0.0f, 1.0f); }

int16_t fn_BESSELFf() {
  const float order = GetFLOATArg(1);
  PopArgs(1);
  // Checked once ahead of the walk, so a bad order gives one message and no result column. A
  // missing order passes on to become a column of missing values.
  if (!Missing(order) && OrderRefused(Narrow16(order))) return -1;
  return BesselColumn(order, 1.0f);
}

int16_t fn_BESSELFff() {
  const float kind = GetFLOATArg(1);
  const float order = GetFLOATArg(2);
  PopArgs(2);
  if (!Missing(kind) && !Missing(order)) {
    // Kept in a variable so that the order is tested as well: a call with both wrong gets both
    // messages, the kind's first.
    const bool badKind = KindRefused(Narrow16(kind));
    if (OrderRefused(Narrow16(order)) || badKind) return -1;
  }
  return BesselColumn(order, kind);
}

int16_t fn_BESSELf() { return PushValue(1, BesselOfValues(GetFLOATArg(1), 0.0f, 1.0f)); }
// Unlike the column forms, a refused order here still pushes a missing value and returns success.
int16_t fn_BESSELff() { return PushValue(2, BesselOfValues(GetFLOATArg(2), GetFLOATArg(1), 1.0f)); }
int16_t fn_BESSELfff() { return PushValue(3, BesselOfValues(GetFLOATArg(3), GetFLOATArg(2), GetFLOATArg(1))); }

// ---------------------------------------------------------------- distributions
int16_t fn_CDFCHICFf() { return ColumnThenScalar<ChiSqOfX>(&P.savedScalar); }
int16_t fn_CDFCHICFF() { return ValuePairForm<ChiSqTailOfValues>(); }
int16_t fn_CDFCHICfF() { return ScalarThenColumn<ChiSqOfDf>(&P.savedScalar); }
int16_t fn_CDFCHICff() { return PushValue(2, ChiSqTailOfValues(GetFLOATArg(2), GetFLOATArg(1))); }

int16_t fn_CDFTCFf() { return ColumnThenScalar<StudentTOfT>(&P.savedScalar); }
int16_t fn_CDFTCFF() { return ValuePairForm<StudentTTail>(); }
int16_t fn_CDFTCfF() { return ScalarThenColumn<StudentTOfDf>(&P.savedScalar); }
int16_t fn_CDFTCff() { return PushValue(2, StudentTTail(GetFLOATArg(2), GetFLOATArg(1))); }

// The saved float of the element-loop state holds CDFINVT's scalar.
int16_t fn_CDFINVTFf() {
  S.floatValue = GetFLOATArg(1);
  PopArgs(1);
  return ApplyDistFnToCOLArg('F', StudentTInvOfP);
}
int16_t fn_CDFINVTFF() { return ValuePairForm<StudentTInv>(); }
int16_t fn_CDFINVTfF() {
  // Read before the move below, which overwrites the scalar's entry.
  S.floatValue = GetFLOATArg(2);
  MoveColumnOverScalar();
  return ApplyDistFnToCOLArg('F', StudentTInvOfDf);
}
int16_t fn_CDFINVTff() { return PushValue(2, StudentTInv(GetFLOATArg(2), GetFLOATArg(1))); }

int16_t fn_CDFFCFff() {
  // The last argument written is argument 1, so df2 is read from 1 and df1 from 2; x, argument 3,
  // is the column left after the removal.
  P.secondSavedScalar = GetFLOATArg(1);
  P.savedScalar = GetFLOATArg(2);
  PopArgs(2);
  return ApplyDistFnToCOLArg('F', FOfX);
}
int16_t fn_CDFFCFFF() { return ApplyFnToThreeCOLArgs('F', TripleValueRows<FTailOfValues>); }
int16_t fn_CDFFCfff() { return PushValue(3, FTailOfValues(GetFLOATArg(3), GetFLOATArg(2), GetFLOATArg(1))); }

int16_t fn_CDFINVNF() { return ApplyDistFnToCOLArg('F', NormalInverse); }
int16_t fn_CDFINVNf() { return PushValue(1, NormalInverse(GetFLOATArg(1))); }
int16_t fn_CDFNF() { return ApplyDistFnToCOLArg('F', NormalLower); }
int16_t fn_CDFNf() { return PushValue(1, NormalLower(GetFLOATArg(1))); }
int16_t fn_CDFNCF() { return ApplyDistFnToCOLArg('F', NormalUpper); }
int16_t fn_CDFNCf() { return PushValue(1, NormalUpper(GetFLOATArg(1))); }

// ---------------------------------------------------------------- gamma functions
int16_t fn_GAMMAF() { return ApplyDistFnToCOLArg('F', GammaOfValue); }
int16_t fn_GAMMAf() { return PushValue(1, GammaOfValue(GetFLOATArg(1))); }
int16_t fn_LOGGAMMAF() { return ApplyDistFnToCOLArg('F', LogGammaOfValue); }
int16_t fn_LOGGAMMAf() { return PushValue(1, LogGammaOfValue(GetFLOATArg(1))); }

int16_t fn_INCGAMMAFF() {
  // Set anew each time, because an earlier call with its own tolerance, say 0.01, leaves that
  // value in the cell.
  P.tolerance = kDefaultTolerance;
  return IncGammaColumns();
}
// TakeTolerance has removed the third argument by the time either form runs, so the two columns
// are arguments 2 and 1 again.
int16_t fn_INCGAMMAFFf() { return TakeTolerance() ? IncGammaColumns() : ValuePairForm<MissingOfTwo>(); }
int16_t fn_INCGAMMAff() {
  P.tolerance = kDefaultTolerance;
  return IncGammaScalars();
}
int16_t fn_INCGAMMAfff() { return TakeTolerance() ? IncGammaScalars() : PushValue(2, MissingFloat()); }

int16_t fn_INCBETAFFF() { return ApplyFnToThreeCOLArgs('F', TripleValueRows<IncBetaOfValues>); }
int16_t fn_INCBETAFFFf() {
  // The choice is evaluated before the driver is entered, so the driver finds just the three
  // columns on the stack.
  return ApplyFnToThreeCOLArgs('F', TakeTolerance() ? TripleValueRows<IncBetaOfValues> : TripleValueRows<MissingOfThree>);
}
int16_t fn_INCBETAfff() {
  return PushValue(3, IncBetaOfValues(GetFLOATArg(3), GetFLOATArg(2), GetFLOATArg(1)));
}
// With the tolerance removed the stack looks as it does for the three-argument form, which can
// finish the call.
int16_t fn_INCBETAffff() { return TakeTolerance() ? fn_INCBETAfff() : PushValue(3, MissingFloat()); }
