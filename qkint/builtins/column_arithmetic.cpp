// The arithmetic operators on float columns. Each handler is one driver call
// with its element routine. A pair walk reads the right operand through the
// source block pointer (argument 1) and the left one through the second
// (argument 2); a scalar form reads its column through the source pointer
// and the scalar from the state's float (or long) value. Plus, minus, times
// and the plain division work in float, which gives the bits of the double
// computation rounded to a float, so their loops vectorise; the powers go
// through double.
#include "builtins/column_arithmetic.h"

#include <cmath>

#include "builtins/element_drivers.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/column_args.h"
#include "engine/core_table.h"
#include "engine/opcode_handlers.h"
#include "engine/opcodes.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int kDivisionByZero = 10265;
constexpr int kSingularity = 10258;
constexpr int kOverflow = 10259;
constexpr int kCannotPush = 550;
constexpr int32_t kLastFactorial = 34;

// ---------------------------------------------------------------- row operations
// (left, right) of a row, as computed (the row routines store a NaN as
// missing); the in-place forms take (target cell, operand).
float Add(float a, float b) { return a + b; }
float Subtract(float a, float b) { return a - b; }
float Multiply(float a, float b) { return a * b; }
float Divide(float a, float b) { return a / b; }
float Power(float a, float b) { return StoredFloat(std::pow(double{a}, double{b})); }
// The long scalar is the whole 32-bit power.
float PowerByLong(float a, float) { return PowFLOATLONG(a, S.longValue); }
float Remainder(float a, float b) { return RemainderOfFloats(a, b); }
float RemainderLongRight(float a, float) { return RemainderByLong(a, S.longValue); }
float RemainderLongLeft(float, float b) { return RemainderOfLong(S.longValue, b); }
// The compound assignments keep their operand order: b + t and b × t.
float AddToTarget(float t, float b) { return b + t; }
float MultiplyTarget(float t, float b) { return b * t; }

// ---------------------------------------------------------------- element routines
// Without a branch, so that a loop that tests every divisor vectorises.
bool ZeroOrUnordered(float divisor) { return (divisor == 0.0f) | (divisor != divisor); }

// Division with the zero test (a step of 0 repeats a scalar operand). The
// quotients of a block come in one pass, which vectorises; only a block that
// has a zero or unordered divisor is gone over again, row by row, for its
// messages and missing values.
template <int LeftStep, int RightStep>
void SafeDivisionRows(const float* left, const float* right) {
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  uint32_t refused = 0;
  uint32_t sawNaN = 0;
  for (int32_t k = 0; k < n; ++k) {
    float cell = left[k * LeftStep] / right[k * RightStep];
    sawNaN |= cell != cell;
    refused |= ZeroOrUnordered(right[k * RightStep]);
    out[k] = cell;
  }
  StoreBlockCells(out, n, sawNaN);
  for (int32_t k = 0; refused && k < n; ++k)
    if (ZeroOrUnordered(right[k * RightStep])) out[k] = SafeDivide(left[k * LeftStep], right[k * RightStep]);
  S.resultBlock += n;
}

void DividePairRows() {
  SafeDivisionRows<1, 1>(S.secondBlock, S.sourceBlock);
  S.sourceBlock += S.valuesInBlock;
  S.secondBlock += S.valuesInBlock;
}

void DivideColumnByScalarRows() {
  const float divisor = S.floatValue;
  SafeDivisionRows<1, 0>(S.sourceBlock, &divisor);
  S.sourceBlock += S.valuesInBlock;
}

void DivideScalarByColumnRows() {
  const float dividend = S.floatValue;
  SafeDivisionRows<0, 1>(&dividend, S.sourceBlock);
  S.sourceBlock += S.valuesInBlock;
}

// The target is the second column, the operand the source.
template <RowOperation Op>
void TargetPairRows() {
  float* target = S.secondBlock;
  const float* operand = S.sourceBlock;
  const int32_t n = S.valuesInBlock;
  uint32_t sawNaN = 0;
  for (int32_t k = 0; k < n; ++k) {
    float cell = Op(target[k], operand[k]);
    sawNaN |= cell != cell;
    target[k] = cell;
  }
  StoreBlockCells(target, n, sawNaN);
  S.sourceBlock += n;
  S.secondBlock += n;
}

// The target is the walked column itself.
template <RowOperation Op>
void TargetScalarRows() {
  float* target = S.sourceBlock;
  const float operand = S.floatValue;
  const int32_t n = S.valuesInBlock;
  uint32_t sawNaN = 0;
  for (int32_t k = 0; k < n; ++k) {
    float cell = Op(target[k], operand);
    sawNaN |= cell != cell;
    target[k] = cell;
  }
  StoreBlockCells(target, n, sawNaN);
  S.sourceBlock += n;
}

// A value whose eight exponent bits are all set (missing, infinities, NaNs).
bool AllExponentBits(float value) { return (FloatBits(value) & 0x7F800000u) == 0x7F800000u; }

void NegateRows() {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) out[k] = AllExponentBits(in[k]) ? in[k] : -in[k];
  S.sourceBlock += n;
  S.resultBlock += n;
}

template <int Step>
void StepRows() {
  float* cells = S.sourceBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k)
    if (!IsMissingFloat(cells[k])) cells[k] = StoredCell(cells[k] + static_cast<float>(Step));
  S.sourceBlock += n;
}

float FactorialOfCell(float value) {
  if (std::isnan(value)) return MissingFloat();
  if (value <= -1.0f) return Factorial(-1);
  if (value >= static_cast<float>(kLastFactorial + 1)) return Factorial(kLastFactorial + 1);
  return Factorial(static_cast<int32_t>(value));
}

void FactorialRows() {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) out[k] = IsMissingFloat(in[k]) ? in[k] : FactorialOfCell(in[k]);
  S.sourceBlock += n;
  S.resultBlock += n;
}

// ---------------------------------------------------------------- handler bodies
template <RowOperation Op>
int16_t AssignPair() {
  return ApplyKernelToCOLPairInPlace('F', true, TargetPairRows<Op>);
}
template <RowOperation Op, char Scalar>
int16_t AssignScalar() {
  return ForEachBlockOfCOLArgWithScalar('F', Scalar, true, true, TargetScalarRows<Op>) == 1 ? 1 : -1;
}
int16_t WalkInPlace(int mode, ElementRoutine routine) { return ForEachBlockOfCOLArg('F', mode, routine) == 1 ? 1 : -1; }

// Scalar ^=: the result is kept in a temporary before it is stored into the
// variable of argument 2; the two arguments go and the temporary is pushed.
int16_t PowerAssignScalar(char type, float floatValue, int32_t longValue) {
  CodeUnit* unit = CurrentUnit();
  CallFrame* frame = CurrentCallFrame();
  if (!unit || !frame || !unit->variables) return -1;
  uint16_t index = unit->variables->count;
  const void* value = type == 'f' ? static_cast<const void*>(&floatValue) : &longValue;
  if (!NewScalarTemp(type, value)) return -1;  // the table has reported it
  if (type == 'f')
    SetFLOATArg(2, floatValue);
  else
    SetLONGArg(2, longValue);
  PopArgs(2);
  return PushArgIndex(frame->argStack, index) ? 1 : -1;
}

double RoundHalfAway(double value) { return value > 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5); }

bool FitsLong(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

// The remainder of two whole numbers, the divisor not 0.
float WholeRemainder(double dividend, double divisor) {
  double remainder = FitsLong(dividend) && FitsLong(divisor)
                         ? LongRemainder(static_cast<int32_t>(dividend), static_cast<int32_t>(divisor))
                         : std::fmod(dividend, divisor);
  return remainder == 0 ? 0.0f : static_cast<float>(remainder);
}

int RunPairOperator(OpcodeHandler handler, COL* a, COL* b, COL** out) {
  *out = nullptr;
  const uint32_t before = GetArgCount();
  bool pushed = a && b && PushCOLResult(a->type, a) && PushCOLResult(b->type, b);
  if (!pushed || handler() != 1) {
    PopArgs(GetArgCount() - before);
    return kCannotPush;
  }
  *out = GetOBJECTArg(1);
  PopArgs(1);
  return 0;
}

void MultiplySecondBySource() { TargetPairRows<Multiply>(); }

}  // namespace

// ---------------------------------------------------------------- helpers

float SafeDivide(float a, float b) {
  if (b < 0.0f || b > 0.0f) return a / b;
  UtlReportMessage(kDivisionByZero, "");
  return MissingFloat();
}

const double FactorialTable[35] = {
    1.0,  // 0!
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,  // 5!
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,  // 10!
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,  // 15!
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,  // 20!
    51090942171709440000.0,
    1124000727777607680000.0,
    25852016738884976640000.0,
    620448401733239439360000.0,
    15511210043330985984000000.0,  // 25!
    403291461126605635584000000.0,
    10888869450418352160768000000.0,
    304888344611713860501504000000.0,
    8841761993739701954543616000000.0,
    265252859812191058636308480000000.0,  // 30!
    8222838654177922817725562880000000.0,
    263130836933693530167218012160000000.0,
    8683317618811886495518194401280000000.0,
    295232799039604140847618609643520000000.0,  // 34!
};

float Factorial(int32_t n) {
  if (n < 0 || n > kLastFactorial) {
    UtlReportMessage(n < 0 ? kSingularity : kOverflow, "");
    return MissingFloat();
  }
  return static_cast<float>(FactorialTable[n]);
}

float RemainderOfFloats(float dividend, float divisor) {
  if (!std::isfinite(dividend) || !std::isfinite(divisor)) return MissingFloat();
  double whole = RoundHalfAway(divisor);
  return whole == 0 ? MissingFloat() : WholeRemainder(RoundHalfAway(dividend), whole);
}

float RemainderByLong(float dividend, int32_t divisor) {
  if (!std::isfinite(dividend) || divisor == 0) return MissingFloat();
  return WholeRemainder(RoundHalfAway(dividend), divisor);
}

float RemainderOfLong(int32_t dividend, float divisor) {
  if (!std::isfinite(divisor)) return MissingFloat();
  double whole = RoundHalfAway(divisor);
  return whole == 0 ? MissingFloat() : WholeRemainder(dividend, whole);
}

int SubtractCOLs(COL* a, COL* b, COL** out) { return RunPairOperator(fn_MINUSFF, a, b, out); }

int AddCOLs(COL* a, COL* b, COL** out) { return RunPairOperator(fn_PLUSFF, a, b, out); }

int MultiplyCOLsInPlace(COL* a, COL* b) {
  S.source = b;
  S.second = a;
  return ForEachBlockOfCOLPair(MultiplySecondBySource) == 1 ? 0 : kCannotPush;
}

// ---------------------------------------------------------------- handlers

int16_t fn_POWFF() { return PairForm<Power>(); }
int16_t fn_POWFf() { return ColumnThenScalarForm<Power, 'f'>(); }
int16_t fn_POWFl() { return ColumnThenScalarForm<PowerByLong, 'l'>(); }
int16_t fn_POWfF() { return ScalarThenColumnForm<Power, 'f'>(); }
int16_t fn_POWlF() { return ScalarThenColumnForm<Power, 'l'>(); }

int16_t fn_MULTFF() { return PairForm<Multiply>(); }
int16_t fn_MULTFf() { return ColumnThenScalarForm<Multiply, 'f'>(); }
int16_t fn_MULTFl() { return ColumnThenScalarForm<Multiply, 'l'>(); }
int16_t fn_MULTfF() { return ScalarThenColumnForm<Multiply, 'f'>(); }
int16_t fn_MULTlF() { return ScalarThenColumnForm<Multiply, 'l'>(); }

// Division by a float column or scalar tests the divisor; by a long it does not.
int16_t fn_DIVFF() { return ApplyKernelToCOLPair('F', DividePairRows); }
int16_t fn_DIVFf() { return ApplyKernelToCOLAndScalar('F', 'f', true, DivideColumnByScalarRows); }
int16_t fn_DIVFl() { return ColumnThenScalarForm<Divide, 'l'>(); }
int16_t fn_DIVfF() { return ApplyKernelToCOLAndScalar('F', 'f', false, DivideScalarByColumnRows); }
int16_t fn_DIVlF() { return ScalarThenColumnForm<Divide, 'l'>(); }

int16_t fn_MODFF() { return PairForm<Remainder>(); }
int16_t fn_MODFl() { return ColumnThenScalarForm<RemainderLongRight, 'l'>(); }
int16_t fn_MODlF() { return ScalarThenColumnForm<RemainderLongLeft, 'l'>(); }

int16_t fn_PLUSFF() { return PairForm<Add>(); }
int16_t fn_PLUSFf() { return ColumnThenScalarForm<Add, 'f'>(); }
int16_t fn_PLUSFl() { return ColumnThenScalarForm<Add, 'l'>(); }
int16_t fn_PLUSfF() { return ScalarThenColumnForm<Add, 'f'>(); }
int16_t fn_PLUSlF() { return ScalarThenColumnForm<Add, 'l'>(); }

int16_t fn_MINUSFF() { return PairForm<Subtract>(); }
int16_t fn_MINUSFf() { return ColumnThenScalarForm<Subtract, 'f'>(); }
int16_t fn_MINUSFl() { return ColumnThenScalarForm<Subtract, 'l'>(); }
int16_t fn_MINUSfF() { return ScalarThenColumnForm<Subtract, 'f'>(); }
int16_t fn_MINUSlF() { return ScalarThenColumnForm<Subtract, 'l'>(); }

int16_t fn_PLUS_ASNFF() { return AssignPair<AddToTarget>(); }
int16_t fn_PLUS_ASNFf() { return AssignScalar<AddToTarget, 'f'>(); }
int16_t fn_PLUS_ASNFl() { return AssignScalar<AddToTarget, 'l'>(); }
int16_t fn_MINUS_ASNFF() { return AssignPair<Subtract>(); }
int16_t fn_MINUS_ASNFf() { return AssignScalar<Subtract, 'f'>(); }
int16_t fn_MINUS_ASNFl() { return AssignScalar<Subtract, 'l'>(); }
int16_t fn_MULT_ASNFF() { return AssignPair<MultiplyTarget>(); }
int16_t fn_MULT_ASNFf() { return AssignScalar<MultiplyTarget, 'f'>(); }
int16_t fn_MULT_ASNFl() { return AssignScalar<MultiplyTarget, 'l'>(); }
int16_t fn_DIV_ASNFF() { return AssignPair<Divide>(); }
int16_t fn_DIV_ASNFf() { return AssignScalar<Divide, 'f'>(); }
int16_t fn_DIV_ASNFl() { return AssignScalar<Divide, 'l'>(); }
int16_t fn_MOD_ASNFF() { return AssignPair<Remainder>(); }
int16_t fn_MOD_ASNFl() { return AssignScalar<RemainderLongRight, 'l'>(); }
int16_t fn_HAT_ASNFF() { return AssignPair<Power>(); }
int16_t fn_HAT_ASNFf() { return AssignScalar<Power, 'f'>(); }
int16_t fn_HAT_ASNFl() { return AssignScalar<PowerByLong, 'l'>(); }

int16_t fn_HAT_ASNff() { return PowerAssignScalar('f', StoredFloat(std::pow(double{GetFLOATArg(2)}, double{GetFLOATArg(1)})), 0); }
int16_t fn_HAT_ASNfl() { return PowerAssignScalar('f', StoredFloat(PowFLOATLONG(GetFLOATArg(2), GetLONGArg(1))), 0); }
int16_t fn_HAT_ASNlf() {
  return PowerAssignScalar('l', 0.0f, FloatToLong(std::pow(static_cast<double>(GetLONGArg(2)), double{GetFLOATArg(1)})));
}
int16_t fn_HAT_ASNll() {
  return PowerAssignScalar('l', 0.0f, FloatToLong(PowFLOATLONG(static_cast<float>(GetLONGArg(2)), GetLONGArg(1))));
}

// Unary plus leaves its column on the stack as the result.
int16_t fn_UPLUSF() { return 1; }
int16_t fn_NEGATEF() { return ApplyKernelToCOL('F', NegateRows); }
int16_t fn_PRE_INCF() { return WalkInPlace(kWalkInPlace, StepRows<1>); }
int16_t fn_PRE_DECF() { return WalkInPlace(kWalkInPlace, StepRows<-1>); }
int16_t fn_POST_INCF() { return WalkInPlace(kWalkCopyResult, StepRows<1>); }
int16_t fn_POST_DECF() { return WalkInPlace(kWalkCopyResult, StepRows<-1>); }
int16_t fn_FACTORIALF() { return ApplyKernelToCOL('F', FactorialRows); }
int16_t fn_FACTORIALl() { return PushFLOATResult(Factorial(PopLONGArg(1))) ? 1 : -1; }
