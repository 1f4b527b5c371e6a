// The scalar operators and mathematical functions the executor computes
// itself, written once over an operand access: operands by position (2 the
// left, 1 the right), replaced by the result. Internal to the executor.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/arguments.h"
#include "engine/opcodes.h"
#include "engine/plain_scalars.h"
#include "engine/values.h"
#include "qkutl.h"

namespace scalar_forms {

// Finds an opcode's number by its name in kOpcodeList, so the case labels below follow the table
// when opcodes are added or moved. It runs only while compiling. A name the table lacks reaches
// the throw, which is not allowed in a constant expression, so a misspelt label stops the build.
consteval int Opcode(std::string_view name) {
  for (int k = 0; k < kOpcodeCount; ++k)
    if (std::string_view(kOpcodeList[k].name) == name) return k;
  throw "no opcode of that name";
}
// The argument is turned into a string, so OP(POWff) becomes Opcode("POWff"). The macro is
// undefined at the end of the header to keep so short a name out of the files that include it.
#define OP(name) Opcode(#name)

inline void ReportDivisionByZero() { UtlReportMessage(10265, ""); }

// Missing is below every number and equal to itself; other NaNs order with
// nothing. -1, 0, 1, or 2 for unordered.
inline int OrderFloats(float left, float right) {
  // Missing must be dealt with before the ordinary comparisons. Missing against 5 gives -1, 5
  // against missing gives 1, and two missing values give 0. Another NaN fails all three
  // comparisons and gives 2.
  bool leftMissing = IsMissingFloat(left);
  bool rightMissing = IsMissingFloat(right);
  if (leftMissing || rightMissing) return leftMissing == rightMissing ? 0 : leftMissing ? -1 : 1;
  if (left < right) return -1;
  if (left > right) return 1;
  return left == right ? 0 : 2;
}

// Agrees with OrderFloats giving 0: missing equals missing and no number. Any other NaN is unequal
// even to itself, so the NEQ forms, which negate this, are true for it.
inline bool FloatEqualsMissingAware(float left, float right) {
  bool leftMissing = IsMissingFloat(left);
  bool rightMissing = IsMissingFloat(right);
  if (leftMissing || rightMissing) return leftMissing && rightMissing;
  return left == right;
}

// 0.0 and missing count as false.
inline bool FloatTruth(float value) { return value != 0.0f && !IsMissingFloat(value); }

// Compares instead of subtracting, because the difference of two distant longs, such as
// -2147483648 and 1, does not fit in 32 bits.
inline int OrderLongs(int32_t left, int32_t right) { return left < right ? -1 : left > right ? 1 : 0; }

// The compound assignments of floats and longs by their store mode.
inline double Combine(int mode, double left, double right) {
  // The default is division, so a mode with no case here would divide too. kStoreSet must be
  // handled by the caller, as AssignLongFromFloat does.
  switch (mode) {
    case kStoreAdd: return left + right;
    case kStoreSubtract: return left - right;
    case kStoreMultiply: return left * right;
    default: return left / right;
  }
}

// A destination that takes the store in place: a value or global of that
// letter already, with nothing to bind, convert or refuse.
inline bool InPlace(const ScalarRef& ref, char letter) { return ref.cell && ref.letter == letter && ref.record->type == letter; }

// What the variable store does to a value or global of the letter: a value
// counts as assigned from now on.
template <class T>
T StoreCell(const ScalarRef& ref, int mode, T value, T (*apply)(T*, int, T)) {
  // Only a value loses the uninitialised flag; the flags of a global are left as they are.
  if (VariableKind(*ref.record) == kVarValue) ref.record->kindFlags &= static_cast<uint8_t>(~kVarFlagUninitialised);
  T cell;
  // The cell is copied to a typed local and back, so it need not be aligned or declared as T. What
  // apply returns is kept apart from what it leaves in the cell, so a mode may give one number and
  // store another.
  std::memcpy(&cell, ref.cell, sizeof cell);
  T result = apply(&cell, mode, value);
  std::memcpy(ref.cell, &cell, sizeof cell);
  return result;
}

// The operands as plain scalars with cells (refs[n] is argument n, a
// destination one that takes the store in place), the result written to a
// value of the caller's: nothing touches the stack or the tables.
class ValueOperands {
 public:
  // Both pointers are kept, not copied, so the array and the result must outlive this object. The
  // forms ask for positions 1 and 2, so a binary form needs an array of at least three entries,
  // with entry 0 unread.
  ValueOperands(const ScalarRef* refs, PlainValue* out, bool floatDivision)
      : refs_(refs), out_(out), floatDivision_(floatDivision) {}
  float F(uint32_t n) { return PlainFloat(refs_[n]); }
  int32_t L(uint32_t n) { return PlainLong(refs_[n]); }
  // The ignored number is how many operands the result replaces. It matters to an access that has
  // a stack to pop; here the result simply goes to the caller's value.
  void Float(uint32_t, double value) { *out_ = PlainValue{FloatBits(StoredFloat(value)), kTypeFloat}; }
  void Long(uint32_t, int32_t value) { *out_ = PlainValue{static_cast<uint32_t>(value), kTypeLong}; }
  // StoreCell copies the cell without checking its letter, so the destination must already have
  // passed InPlace for f here and for l in StoreLong.
  float StoreFloat(int mode, uint32_t n, float value) { return StoreCell(refs_[n], mode, value, StoreFLOATOp); }
  int32_t StoreLong(int mode, uint32_t n, int32_t value) { return StoreCell(refs_[n], mode, value, StoreLONGOp); }
  bool FloatDivision() { return floatDivision_; }

 private:
  const ScalarRef* refs_;
  PlainValue* out_;
  bool floatDivision_;
};

// Operands must supply F, L, Float, Long, StoreFloat, StoreLong and FloatDivision. They are bound
// at compile time, without virtual calls, so the same forms serve any access to the operands.
template <class Operands>
class InlineForms {
 public:
  explicit InlineForms(Operands& operands) : a_(operands) {}
  void Run(int opcode);

 private:
  float F(uint32_t n) { return a_.F(n); }
  int32_t L(uint32_t n) { return a_.L(n); }
  void Float(uint32_t operands, double value) { a_.Float(operands, value); }
  void Long(uint32_t operands, int32_t value) { a_.Long(operands, value); }
  // A truth value is the long 1 or 0, even when the operands compared were floats.
  void Truth(uint32_t operands, bool value) { a_.Long(operands, value ? 1 : 0); }
  // What the store gives replaces both operands, so an assignment can itself be an operand of a
  // larger expression.
  void AssignFloat(int mode) { Float(2, a_.StoreFloat(mode, 2, F(1))); }
  void AssignLong(int mode) { Long(2, a_.StoreLong(mode, 2, L(1))); }
  // lf: computed here on the left as a float, the truncated result stored.
  void AssignLongFromFloat(int mode) {
    // With 7 in the long and *= 1.5, Combine gives 10.5 and 10 is stored; converting 1.5 to a long
    // first would have lost the fraction. A plain set does not read the old value.
    int32_t value = FloatToLong(mode == kStoreSet ? F(1) : Combine(mode, F(2), F(1)));
    Long(2, a_.StoreLong(kStoreSet, 2, value));
  }
  // The single operand is both source and destination. The mode alone tells the step, so the value
  // passed is only a filler.
  void StepFloat(int mode) { Float(1, a_.StoreFloat(mode, 1, 0.0f)); }
  void StepLong(int mode) { Long(1, a_.StoreLong(mode, 1, 0)); }
  // 7 / 2 gives the float 3.5 under float division, else the long quotient. A zero divisor is
  // reported, but a missing value of the expected type is still written, so the step leaves a
  // result either way.
  void DivideLongs(int32_t left, int32_t right) {
    bool floatDivision = a_.FloatDivision();
    if (right == 0) {
      ReportDivisionByZero();
      if (floatDivision)
        Float(2, MissingFloat());
      else
        Long(2, kMissingLong);
    } else if (floatDivision) {
      Float(2, static_cast<double>(left) / right);
    } else {
      Long(2, LongQuotient(left, right));
    }
  }

  Operands& a_;
};

// Inlined into each routine of one opcode, whose switch then folds to its case.
template <class Operands>
__attribute__((always_inline)) inline void InlineForms<Operands>::Run(int opcode) {
  switch (opcode) {
    case OP(POWff): case OP(POWlf): return Float(2, std::pow(double{F(2)}, double{F(1)}));
    case OP(POWfl): return Float(2, PowFLOATLONG(F(2), L(1)));
    case OP(POWll): return Long(2, FloatToLong(PowFLOATLONG(static_cast<float>(L(2)), L(1))));
    // Widening the left operand makes the whole product double. Two float factors then multiply
    // exactly, and the result is rounded once, when it is stored as a float.
    case OP(MULTff): case OP(MULTfl): case OP(MULTlf): return Float(2, double{F(2)} * F(1));
    case OP(MULTll): return Long(2, WrapMul(L(2), L(1)));
    case OP(DIVff): {
      float right = F(1);
      // A missing or other NaN divisor is reported just like zero, and negative zero also compares
      // equal to 0.0f.
      if (right == 0.0f || std::isnan(right)) {
        ReportDivisionByZero();
        return Float(2, MissingFloat());
      }
      return Float(2, double{F(2)} / right);
    }
    case OP(DIVfl): case OP(DIVlf): return Float(2, double{F(2)} / F(1));
    case OP(DIVll): return DivideLongs(L(2), L(1));
    case OP(MODll): {
      int32_t right = L(1);
      // Tested first because an integer remainder by zero is undefined. Unlike division, the
      // result here is 0, not missing.
      if (right == 0) {
        ReportDivisionByZero();
        return Long(2, 0);
      }
      return Long(2, LongRemainder(L(2), right));
    }
    case OP(PLUSff): case OP(PLUSfl): case OP(PLUSlf): return Float(2, double{F(2)} + F(1));
    // Signed overflow is undefined in C++, so long sums, differences and products go through the
    // Wrap helpers instead of the plain operators.
    case OP(PLUSll): return Long(2, WrapAdd(L(2), L(1)));
    case OP(MINUSff): case OP(MINUSfl): case OP(MINUSlf): return Float(2, double{F(2)} - F(1));
    case OP(MINUSll): return Long(2, WrapSub(L(2), L(1)));

    // The two accepted orders are named because unordered is 2: a test for o >= 0 would make a
    // comparison with NaN true.
    case OP(GEQff): case OP(GEQfl): case OP(GEQlf): { int o = OrderFloats(F(2), F(1)); return Truth(2, o == 0 || o == 1); }
    case OP(LEQff): case OP(LEQfl): case OP(LEQlf): { int o = OrderFloats(F(2), F(1)); return Truth(2, o == 0 || o == -1); }
    case OP(GTff): case OP(GTfl): case OP(GTlf): return Truth(2, OrderFloats(F(2), F(1)) == 1);
    case OP(LTff): case OP(LTfl): case OP(LTlf): return Truth(2, OrderFloats(F(2), F(1)) == -1);
    case OP(GEQll): return Truth(2, OrderLongs(L(2), L(1)) >= 0);
    case OP(LEQll): return Truth(2, OrderLongs(L(2), L(1)) <= 0);
    case OP(GTll): return Truth(2, OrderLongs(L(2), L(1)) > 0);
    case OP(LTll): return Truth(2, OrderLongs(L(2), L(1)) < 0);
    case OP(EQff): case OP(EQfl): case OP(EQlf): return Truth(2, FloatEqualsMissingAware(F(2), F(1)));
    case OP(NEQff): case OP(NEQfl): case OP(NEQlf): return Truth(2, !FloatEqualsMissingAware(F(2), F(1)));
    case OP(EQll): return Truth(2, L(2) == L(1));
    case OP(NEQll): return Truth(2, L(2) != L(1));

    // The left operand is examined first.
    case OP(ANDff): return Truth(2, FloatTruth(F(2)) && FloatTruth(F(1)));
    case OP(ANDfl): return Truth(2, FloatTruth(F(2)) && L(1) != 0);
    case OP(ANDlf): return Truth(2, L(2) != 0 && FloatTruth(F(1)));
    case OP(ANDll): return Truth(2, L(2) != 0 && L(1) != 0);
    case OP(ORff): return Truth(2, FloatTruth(F(2)) || FloatTruth(F(1)));
    case OP(ORfl): return Truth(2, FloatTruth(F(2)) || L(1) != 0);
    case OP(ORlf): return Truth(2, L(2) != 0 || FloatTruth(F(1)));
    case OP(ORll): return Truth(2, L(2) != 0 || L(1) != 0);

    // The first letter is the destination's and the second the source's, so ASSIGNfl stores a long
    // into a float and shares the float path.
    case OP(ASSIGNff): case OP(ASSIGNfl): return AssignFloat(kStoreSet);
    case OP(ASSIGNlf): return AssignLongFromFloat(kStoreSet);
    case OP(ASSIGNll): return AssignLong(kStoreSet);
    case OP(PLUS_ASNff): case OP(PLUS_ASNfl): return AssignFloat(kStoreAdd);
    case OP(MINUS_ASNff): case OP(MINUS_ASNfl): return AssignFloat(kStoreSubtract);
    case OP(MULT_ASNff): case OP(MULT_ASNfl): return AssignFloat(kStoreMultiply);
    case OP(DIV_ASNff): case OP(DIV_ASNfl): return AssignFloat(kStoreDivide);
    case OP(PLUS_ASNlf): return AssignLongFromFloat(kStoreAdd);
    case OP(MINUS_ASNlf): return AssignLongFromFloat(kStoreSubtract);
    case OP(MULT_ASNlf): return AssignLongFromFloat(kStoreMultiply);
    case OP(DIV_ASNlf): return AssignLongFromFloat(kStoreDivide);
    case OP(PLUS_ASNll): return AssignLong(kStoreAdd);
    case OP(MINUS_ASNll): return AssignLong(kStoreSubtract);
    case OP(MULT_ASNll): return AssignLong(kStoreMultiply);
    case OP(DIV_ASNll): return AssignLong(kStoreDivide);
    // Remainder exists only for two longs. It goes straight to the long store, since Combine has
    // no case for it.
    case OP(MOD_ASNll): return AssignLong(kStoreRemainder);

    case OP(UPLUSf): return Float(1, F(1));
    case OP(UPLUSl): return Long(1, L(1));
    case OP(NEGATEf): return Float(1, -double{F(1)});
    case OP(NEGATEl): return Long(1, WrapSub(0, L(1)));
    // The result keeps the operand's type: a float 1.0 or 0.0 here, a long for NOTl. Missing
    // counts as false, so its negation is 1.0.
    case OP(NOTf): return Float(1, FloatTruth(F(1)) ? 0.0 : 1.0);
    case OP(NOTl): return Truth(1, L(1) == 0);
    case OP(PRE_INCf): return StepFloat(kStorePreIncrement);
    case OP(PRE_INCl): return StepLong(kStorePreIncrement);
    case OP(PRE_DECf): return StepFloat(kStorePreDecrement);
    case OP(PRE_DECl): return StepLong(kStorePreDecrement);
    case OP(POST_INCf): return StepFloat(kStorePostIncrement);
    case OP(POST_INCl): return StepLong(kStorePostIncrement);
    case OP(POST_DECf): return StepFloat(kStorePostDecrement);
    case OP(POST_DECl): return StepLong(kStorePostDecrement);

    case OP(ABSf): return Float(1, std::fabs(double{F(1)}));
    // The most negative long has no positive counterpart, so it is negated with WrapSub and not
    // with a plain minus.
    case OP(ABSl): { int32_t value = L(1); return Long(1, value >= 0 ? value : WrapSub(0, value)); }
    // These functions compute in double and do not check their range: acos of 2 yields the
    // library's NaN, which is passed on to Float.
    case OP(ACOSf): return Float(1, std::acos(double{F(1)}));
    case OP(ASINf): return Float(1, std::asin(double{F(1)}));
    case OP(ATANf): return Float(1, std::atan(double{F(1)}));
    case OP(COSf): return Float(1, std::cos(double{F(1)}));
    case OP(COSHf): return Float(1, std::cosh(double{F(1)}));
    case OP(EXPf): return Float(1, std::exp(double{F(1)}));
    case OP(LNf): return Float(1, std::log(double{F(1)}));
    case OP(LOGf): return Float(1, std::log10(double{F(1)}));
    case OP(SINf): return Float(1, std::sin(double{F(1)}));
    case OP(SINHf): return Float(1, std::sinh(double{F(1)}));
    case OP(SQRTf): return Float(1, std::sqrt(double{F(1)}));
    case OP(TANf): return Float(1, std::tan(double{F(1)}));
    case OP(TANHf): return Float(1, std::tanh(double{F(1)}));
    // The four rounding forms take a float and give a long. For -1.5, CEILf gives -1, FLOORf -2,
    // ROUNDf -2 and TRUNCf -1.
    case OP(CEILf): return Long(1, FloatToLong(std::ceil(double{F(1)})));
    case OP(FLOORf): return Long(1, FloatToLong(std::floor(double{F(1)})));
    case OP(ROUNDf): return Long(1, FloatToLong(std::round(double{F(1)})));  // halves away from zero
    case OP(TRUNCf): return Long(1, FloatToLong(F(1)));
    default:
      // Every opcode marked INLINE has its case above.
      UtlReportMessage(75, "illegal function called");
      return;
  }
}

}  // namespace scalar_forms

#undef OP
