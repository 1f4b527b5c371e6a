// UPPERCASE and LOWERCASE (the 26 ASCII letters only), STOF, FTOS and
// REPLACE on text columns. A column result is cut to 31 bytes a cell, a
// scalar FTOS result to 255.
#include "builtins/string_functions.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "builtins/element_args.h"
#include "builtins/element_drivers.h"
#include "builtins/string_operators.h"
#include "engine/arguments.h"
#include "engine/opcode_handlers.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int32_t kFloatsPerCell = kDsTextCellSize / 4;
constexpr size_t kScalarTextSize = 256;  // a scalar FTOS text: 255 bytes and the NUL
constexpr int32_t kDefaultDecimals = 6;
// A float is a whole multiple of 2^-149, so its exact decimal expansion ends
// within 149 places; the digits past them are zeros.
constexpr int32_t kExactDecimals = 149;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// White space of the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ---------------------------------------------------------------- case
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <char (*Change)(char)>
void ChangeCaseRows() {
  auto in = TextCells(S.sourceBlock);
  auto out = TextCells(S.resultBlock);
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) {
    CopyToSTRINGCell(out[k], in[k]);
    for (char* c = out[k]; *c; ++c) *c = Change(*c);
  }
  S.sourceBlock += n * kFloatsPerCell;
  S.resultBlock += n * kFloatsPerCell;
}

template <char (*Change)(char)>
int16_t ChangeCaseOfText() {
  const char* text = GetSTRINGArg(1);
  std::string changed = text ? text : "";
  for (char& c : changed) c = Change(c);
  return PopArgsPushSTRINGResult(1, changed.c_str()) ? 1 : -1;
}

// ---------------------------------------------------------------- conversions
void ParseRows() {
  auto in = TextCells(S.sourceBlock);
  float* out = S.resultBlock;
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) out[k] = ParseFLOATText(in[k]);
  S.sourceBlock += n * kFloatsPerCell;
  S.resultBlock += n;
}

// The count of decimals is the state's long value.
void FormatRows() {
  const float* in = S.sourceBlock;
  auto out = TextCells(S.resultBlock);
  const int32_t n = S.valuesInBlock;
  for (int32_t k = 0; k < n; ++k) FormatFLOAT(in[k], S.longValue, out[k], kDsTextCellSize);
  S.sourceBlock += n;
  S.resultBlock += n * kFloatsPerCell;
}

int16_t FormatColumn(int32_t decimals) {
  S.longValue = decimals;
  return ConvertCOLByKernel('S', FormatRows);
}

int16_t PushFormatted(float value, int32_t decimals) {
  char text[kScalarTextSize];
  FormatFLOAT(value, decimals, text, sizeof text);
  return PushSTRINGResult(text) ? 1 : -1;
}

// ---------------------------------------------------------------- REPLACE
// Slot 0 the new text, slot 1 the old text or the flag, slot 2 the column's
// cell, slot 3 the result cell.
const char* SlotText(const ElementArgSlot& slot) { return static_cast<const char*>(slot.value); }

void ReplaceEqualCell(ElementArgs* args) {
  const char* cell = SlotText(args->slots[2]);
  bool same = std::strcmp(SlotText(args->slots[1]), cell) == 0;
  CopyToSTRINGCell(static_cast<char*>(args->slots[3].value), same ? SlotText(args->slots[0]) : cell);
}

// A flag is set when it is not 0 and not a missing value, infinity or NaN
// (all eight exponent bits set).
void ReplaceFlaggedCell(ElementArgs* args) {
  const ElementArgSlot& flag = args->slots[1];
  bool set = false;
  if (flag.type == 'l') {
    set = *static_cast<const int32_t*>(flag.value) != 0;
  } else {
    float value = *static_cast<const float*>(flag.value);
    set = value != 0.0f && (FloatBits(value) & 0x7F800000u) != 0x7F800000u;
  }
  CopyToSTRINGCell(static_cast<char*>(args->slots[3].value), set ? SlotText(args->slots[0]) : SlotText(args->slots[2]));
}

}  // namespace

float ParseFLOATText(const char* text) {
  if (!text) return MissingFloat();
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* number = p;
  int digits = 0;
  for (; IsDigit(*p); ++p) ++digits;
  if (*p == '.')
    for (++p; IsDigit(*p); ++p) ++digits;
  if (digits == 0) return MissingFloat();
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!IsDigit(*p)) return MissingFloat();
    while (IsDigit(*p)) ++p;
  }
  if (*p != '\0') return MissingFloat();
  // The number is checked above, so the parse takes all of it; beyond the
  // double range it gives an infinity or 0.
  double value = 0;
  fast_float::from_chars(number, p, value);
  return static_cast<float>(negative ? -value : value);
}

size_t FormatFLOAT(float value, int32_t decimals, char* out, size_t size) {
  if (size == 0) return 0;
  if (IsMissingFloat(value)) {
    out[0] = '\0';
    return 0;
  }
  if (decimals < 0) decimals = kDefaultDecimals;
  const int32_t exact = std::min(decimals, kExactDecimals);
  char digits[200];  // sign, 39 whole digits, the point and 149 decimals at most
  auto written = std::to_chars(digits, digits + sizeof digits, double{value}, std::chars_format::fixed, exact);
  size_t length = written.ec == std::errc() ? static_cast<size_t>(written.ptr - digits) : 0;
  size_t zeros = std::isfinite(value) ? static_cast<size_t>(decimals - exact) : 0;
  size_t kept = std::min(length, size - 1);
  std::memcpy(out, digits, kept);
  size_t padded = std::min(kept + zeros, size - 1);
  std::memset(out + kept, '0', padded - kept);
  out[padded] = '\0';
  return padded;
}

int16_t fn_UPPERCASES() { return ApplyKernelToCOL('S', ChangeCaseRows<Upper>); }
int16_t fn_UPPERCASEs() { return ChangeCaseOfText<Upper>(); }
int16_t fn_LOWERCASES() { return ApplyKernelToCOL('S', ChangeCaseRows<Lower>); }
int16_t fn_LOWERCASEs() { return ChangeCaseOfText<Lower>(); }

int16_t fn_STOFS() { return ConvertCOLByKernel('F', ParseRows); }
int16_t fn_STOFs() { return PopArgsPushFLOATResult(1, ParseFLOATText(GetSTRINGArg(1))) ? 1 : -1; }

int16_t fn_FTOSF() { return FormatColumn(0); }

int16_t fn_FTOSFf() {
  int32_t decimals = FloatToLong(GetFLOATArg(1));
  PopArgs(1);
  return FormatColumn(decimals);
}

int16_t fn_FTOSf() {
  float value = GetFLOATArg(1);
  PopArgs(1);
  return PushFormatted(value, 0);
}

int16_t fn_FTOSff() {
  int32_t decimals = FloatToLong(GetFLOATArg(1));
  float value = GetFLOATArg(2);
  PopArgs(2);
  return PushFormatted(value, decimals);
}

int16_t fn_REPLACESss() { return ApplyElementFnToArgsNewCOL('S', 3, ReplaceEqualCell); }
int16_t fn_REPLACESFs() { return ApplyElementFnToArgsNewCOL('S', 3, ReplaceFlaggedCell); }
