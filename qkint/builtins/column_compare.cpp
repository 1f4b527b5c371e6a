// Comparison and logical operators on float columns: one driver call per
// handler with an element routine over a relation of (left, right). A long
// scalar is compared through its float conversion. The relations test for a
// NaN themselves, so no code depends on how the processor orders one; the
// routines make no call per row and vectorise.
#include "builtins/column_compare.h"

#include <cstdint>

#include "builtins/element_drivers.h"
#include "engine/opcode_handlers.h"
#include "engine/values.h"

namespace {

// The one routine written out here, NotRows, takes no parameters; its block pointers and row count
// reach it through this shared state.
ElementLoopState& S = g_elementLoop;

// Only a NaN differs from itself, so this needs no library call; a build that lets the compiler
// assume there are no NaNs would break it.
bool Unordered(float value) { return value != value; }
// Ranks a NaN below every number, minus infinity included, and level with another NaN. With b a
// NaN the answer is true whatever a is; with only a a NaN, a >= b is false.
bool AtLeast(float a, float b) { return Unordered(b) || a >= b; }
// The exact negation of AtLeast(b, a), so the two must change together: a number is above a NaN,
// and a NaN is above nothing.
bool Above(float a, float b) { return !Unordered(a) && (Unordered(b) || a > b); }
// Two NaNs match whatever their bits; a NaN and a number do not, and 0.0 matches -0.0.
bool Same(float a, float b) { return (Unordered(a) && Unordered(b)) || a == b; }
// 0.0, -0.0 and every NaN are false.
bool IsTrue(float value) { return value < 0.0f || value > 0.0f; }
float Truth(bool holds) { return holds ? 1.0f : 0.0f; }

float GreaterOrEqual(float a, float b) { return Truth(AtLeast(a, b)); }
// Operands swapped rather than a new relation: NaN <= 5 becomes AtLeast(5, NaN), which gives 1.
float LessOrEqual(float a, float b) { return Truth(AtLeast(b, a)); }
float Greater(float a, float b) { return Truth(Above(a, b)); }
float Less(float a, float b) { return Truth(Above(b, a)); }
float Equal(float a, float b) { return Truth(Same(a, b)); }
// Unlike the plain C++ operator, two NaNs give 0 here.
float NotEqual(float a, float b) { return Truth(!Same(a, b)); }
// A NaN operand counts as false, so the result is 0 or 1 and never missing.
float Both(float a, float b) { return Truth(IsTrue(a) && IsTrue(b)); }
float Either(float a, float b) { return Truth(IsTrue(a) || IsTrue(b)); }

// A value whose eight exponent bits are all set is copied as it is.
void NotRows() {
  const float* in = S.sourceBlock;
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) {
    float value = in[k];
    bool special = (FloatBits(value) & 0x7F800000u) == 0x7F800000u;
    // 0.0 and -0.0 give 1, 2.5 gives 0; a NaN or an infinity stays itself, although AND and OR
    // take a NaN as false and an infinity as true.
    out[k] = special ? value : Truth(value == 0.0f);
  }
  // Both pointers move past the finished rows, so that the next block continues where this one
  // ended.
  S.sourceBlock += n;
  S.resultBlock += n;
}

}  // namespace

float CompareGE(float a, float b) { return GreaterOrEqual(a, b); }
float CompareGT(float a, float b) { return Greater(a, b); }
float CompareEQ(float a, float b) { return Equal(a, b); }

int16_t fn_GEQFF() { return PairForm<GreaterOrEqual>(); }
int16_t fn_GEQFf() { return ColumnThenScalarForm<GreaterOrEqual, 'f'>(); }
int16_t fn_GEQFl() { return ColumnThenScalarForm<GreaterOrEqual, 'l'>(); }
int16_t fn_GEQfF() { return ScalarThenColumnForm<GreaterOrEqual, 'f'>(); }
int16_t fn_GEQlF() { return ScalarThenColumnForm<GreaterOrEqual, 'l'>(); }

int16_t fn_LEQFF() { return PairForm<LessOrEqual>(); }
int16_t fn_LEQFf() { return ColumnThenScalarForm<LessOrEqual, 'f'>(); }
int16_t fn_LEQFl() { return ColumnThenScalarForm<LessOrEqual, 'l'>(); }
int16_t fn_LEQfF() { return ScalarThenColumnForm<LessOrEqual, 'f'>(); }
int16_t fn_LEQlF() { return ScalarThenColumnForm<LessOrEqual, 'l'>(); }

int16_t fn_GTFF() { return PairForm<Greater>(); }
int16_t fn_GTFf() { return ColumnThenScalarForm<Greater, 'f'>(); }
int16_t fn_GTFl() { return ColumnThenScalarForm<Greater, 'l'>(); }
int16_t fn_GTfF() { return ScalarThenColumnForm<Greater, 'f'>(); }
int16_t fn_GTlF() { return ScalarThenColumnForm<Greater, 'l'>(); }

int16_t fn_LTFF() { return PairForm<Less>(); }
int16_t fn_LTFf() { return ColumnThenScalarForm<Less, 'f'>(); }
int16_t fn_LTFl() { return ColumnThenScalarForm<Less, 'l'>(); }
int16_t fn_LTfF() { return ScalarThenColumnForm<Less, 'f'>(); }
int16_t fn_LTlF() { return ScalarThenColumnForm<Less, 'l'>(); }

int16_t fn_EQFF() { return PairForm<Equal>(); }
int16_t fn_EQFf() { return ColumnThenScalarForm<Equal, 'f'>(); }
// The conversion can merge neighbouring longs: 16777217 becomes 16777216.0f and so equals a cell
// of 16777216.
int16_t fn_EQFl() { return ColumnThenScalarForm<Equal, 'l'>(); }
int16_t fn_EQfF() { return ScalarThenColumnForm<Equal, 'f'>(); }
int16_t fn_EQlF() { return ScalarThenColumnForm<Equal, 'l'>(); }

int16_t fn_NEQFF() { return PairForm<NotEqual>(); }
int16_t fn_NEQFf() { return ColumnThenScalarForm<NotEqual, 'f'>(); }
int16_t fn_NEQFl() { return ColumnThenScalarForm<NotEqual, 'l'>(); }
int16_t fn_NEQfF() { return ScalarThenColumnForm<NotEqual, 'f'>(); }
int16_t fn_NEQlF() { return ScalarThenColumnForm<NotEqual, 'l'>(); }

int16_t fn_ANDFF() { return PairForm<Both>(); }
int16_t fn_ANDFf() { return ColumnThenScalarForm<Both, 'f'>(); }
// A nonzero long never converts to 0.0f, so its truth survives the conversion.
int16_t fn_ANDFl() { return ColumnThenScalarForm<Both, 'l'>(); }
int16_t fn_ANDfF() { return ScalarThenColumnForm<Both, 'f'>(); }
int16_t fn_ANDlF() { return ScalarThenColumnForm<Both, 'l'>(); }

int16_t fn_ORFF() { return PairForm<Either>(); }
int16_t fn_ORFf() { return ColumnThenScalarForm<Either, 'f'>(); }
int16_t fn_ORFl() { return ColumnThenScalarForm<Either, 'l'>(); }
int16_t fn_ORfF() { return ScalarThenColumnForm<Either, 'f'>(); }
int16_t fn_ORlF() { return ScalarThenColumnForm<Either, 'l'>(); }

int16_t fn_NOTF() { return ApplyKernelToCOL('F', NotRows); }
