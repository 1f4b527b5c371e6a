// Names, text cells and the number parser.
#include <bit>
#include <charconv>
#include <cstring>

#include "dsys_internal.h"

namespace {

DsNameCompareFn g_compare = DsDefaultNameCompare;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int DsDefaultNameCompare(const char* first, const char* second) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int{c}; };
  const auto* a = reinterpret_cast<const unsigned char*>(first ? first : "");
  const auto* b = reinterpret_cast<const unsigned char*>(second ? second : "");
  for (;; ++a, ++b) {
    int x = fold(*a);
    int y = fold(*b);
    if (x != y || x == 0) return x - y;
  }
}

DsNameCompareFn DsSetNameCompare(DsNameCompareFn compare) {
  DsNameCompareFn previous = g_compare;
  g_compare = compare ? compare : DsDefaultNameCompare;
  return previous;
}

int DsCompareNames(const char* first, const char* second) { return g_compare(first, second); }

size_t DsTextCutLength(const char* text) {
  constexpr size_t kMax = kDsTextCellSize - 1;
  size_t full = strnlen(text, kMax + 1);
  if (full <= kMax) return full;
  // text[kMax] is the first byte left out. When it continues a character
  // that began before it, that whole character goes. A byte that continues
  // nothing (the text is not UTF-8 there) is cut where it is.
  size_t start = kMax;
  for (int back = 0; back < 3 && start > 0 && IsContinuationByte(text[start]); ++back) --start;
  auto lead = static_cast<unsigned char>(text[start]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return start < kMax && !IsContinuationByte(text[start]) && start + length > kMax ? start : kMax;
}

void DsPutTextCell(unsigned char* cell, const char* text) {
  size_t length = text ? DsTextCutLength(text) : 0;
  if (length) std::memcpy(cell, text, length);
  std::memset(cell + length, 0, kDsTextCellSize - length);
}

double DsParseNumber(const char* text) {
  const double missing = std::bit_cast<double>(~uint64_t{0});
  if (!text) return missing;
  const char* begin = text;
  const char* end = text + std::strlen(text);
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  bool negative = false;
  if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  // Digits or a point must come first: no words such as "inf" or "nan".
  if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.')) return missing;
  double value = 0;
  auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  if (error != std::errc() || stop != end) return missing;
  return negative ? -value : value;
}
