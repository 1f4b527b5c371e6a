// Default display formats of new columns, and values written as a column
// shows them.
#include <charconv>
#include <cmath>
#include <cstring>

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

int DsSetDefaultFormat(const DsDisplayFormat& format, int16_t columnCount) {
  if (!DsIsColumnType(format.type)) return kDsBadType;
  DsDisplayFormat& to = format.type == 'S' ? g_textDefault : g_floatDefault;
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

int DsFormatValue(float value, int precision, char formatType, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return kDsInternal;
  buffer[0] = '\0';
  // Statistics programs write a missing number so, and imports read it back.
  if (UtlFloatBits(value) == kUtlMissingBits) {
    if (size < 2) return kDsBadArgument;
    std::memcpy(buffer, ".", 2);
    return 0;
  }
  if (formatType != 'D' || precision < 0) return kDsBadArgument;
  auto [end, ec] = std::isfinite(value)
                       ? std::to_chars(buffer, buffer + size - 1, double{value}, std::chars_format::fixed, precision)
                       : std::to_chars_result{buffer, std::errc::invalid_argument};
  if (ec != std::errc()) {
    buffer[0] = '\0';
    return kDsBadArgument;
  }
  *end = '\0';
  return 0;
}
