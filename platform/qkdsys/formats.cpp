// Default display formats of new columns, and values written as a column
// shows them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "dsys_internal.h"
#include "qkutl.h"

namespace {

DsDisplayFormat g_floatDefault{'F', 'R', 12, 'D', 2};
DsDisplayFormat g_textDefault{'S', 'L', 12, 'C', 0};
int16_t g_columnCount = 10;

}  // namespace

int DsGetDefaultFormat(char type, DsDisplayFormat* format, int16_t* columnCount) {
  if (format) *format = type == 'S' ? g_textDefault : g_floatDefault;
  if (columnCount) *columnCount = g_columnCount;
  return 0;
}

// The type is checked before anything is written, so a refused call changes nothing, the column
// count included. Sheets hold defaults of their own, which this does not touch.
int DsSetDefaultFormat(const DsDisplayFormat& format, int16_t columnCount) {
  if (!DsIsColumnType(format.type)) return kDsBadType;
  DsDisplayFormat& to = format.type == 'S' ? g_textDefault : g_floatDefault;
  // The cast makes a char of -1 compare as 255, so char and uint8_t settings share one test.
  auto keep = [](auto value, auto* setting) {
    if (static_cast<uint8_t>(value) != kDsKeepSetting) *setting = value;
  };
  keep(format.justification, &to.justification);
  keep(format.width, &to.width);
  keep(format.format, &to.format);
  keep(format.precision, &to.precision);
  if (columnCount > 0) g_columnCount = columnCount;
  return 0;
}

namespace {

// The digits of a fixed text without its sign, commas between thousands of
// the whole part: "1234.50" gives "1,234.50".
std::string GroupThousands(std::string_view digits) {
  const size_t whole = std::min(digits.find('.'), digits.size());
  std::string out;
  out.reserve(digits.size() + whole / 3);
  for (size_t i = 0; i < whole; ++i) {
    // A comma goes in where the digits left are a multiple of three: in "1234567" before the 2
    // (six left) and the 5 (three left). The test i > 0 keeps a comma from leading "123456".
    if (i > 0 && (whole - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  out.append(digits.substr(whole));
  return out;
}

// to_chars into the buffer, terminated; false when it does not fit.
bool WriteNumber(char* buffer, uint32_t size, double value, std::chars_format form, int precision) {
  // One byte is held back for the terminator, which to_chars does not write; size must be at least
  // 1.
  auto [end, ec] = std::to_chars(buffer, buffer + size - 1, value, form, precision);
  if (ec != std::errc()) return false;
  *end = '\0';
  for (char* c = buffer; c < end; ++c)
    if (*c == 'e') *c = 'E';
  return true;
}

bool CopyText(char* buffer, uint32_t size, std::string_view text) {
  if (text.size() >= size) return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

}  // namespace

int DsFormatValue(float value, int precision, char formatType, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return kDsInternal;
  buffer[0] = '\0';
  // Statistics programs write a missing number so, and imports read it back.
  if (UtlFloatBits(value) == kUtlMissingBits) return CopyText(buffer, size, ".") ? 0 : kDsBadArgument;
  // Unsigned, so that kDsKeepSetting can match its case label where char is signed.
  const auto type = static_cast<unsigned char>(formatType);
  switch (type) {
    case 'D':
    case 'S':
    case '$':
    case 'F':
    case 'M':
    case 'C':
    case kDsKeepSetting: break;
    default: return kDsBadArgument;
  }
  // The missing value is itself a NaN and has already returned, whatever the format letter or
  // precision; other NaNs are refused here.
  if (precision < 0 || std::isnan(value)) return kDsBadArgument;
  if (std::isinf(value)) return CopyText(buffer, size, value < 0 ? "-Inf" : "Inf") ? 0 : kDsBadArgument;
  const double number = value;
  bool done = false;
  switch (type) {
    case 'D': done = WriteNumber(buffer, size, number, std::chars_format::fixed, precision); break;
    case 'S': done = WriteNumber(buffer, size, number, std::chars_format::scientific, precision); break;
    // Here precision counts significant digits, not decimals: 1234.5 at 3 gives "1.23E+03".
    case 'M': done = WriteNumber(buffer, size, number, std::chars_format::general, std::max(precision, 1)); break;
    case '$':
    case 'F': {
      // The largest float has 39 whole digits, which leaves room for over 350 decimals; a longer
      // result fails in WriteNumber and leaves done false.
      char fixed[400];
      if (!WriteNumber(fixed, sizeof fixed, number, std::chars_format::fixed, precision)) break;
      const bool negative = fixed[0] == '-';
      // The sign is skipped because it would be counted as a digit: "-123" would become "-,123".
      const std::string grouped = GroupThousands(fixed + (negative ? 1 : 0));
      std::string text;
      // At precision 2, -1234.5 becomes "-$1,234.50" for '$' and "(1,234.50)" for 'F'.
      if (type == '$') text = std::string(negative ? "-$" : "$") + grouped;
      else text = negative ? "(" + grouped + ")" : grouped;
      done = CopyText(buffer, size, text);
      break;
    }
    default: done = WriteNumber(buffer, size, number, std::chars_format::general, 7); break;  // 'C' and As Is
  }
  // A conversion that did not fit may have left part of a number behind.
  if (!done) buffer[0] = '\0';
  return done ? 0 : kDsBadArgument;
}
