// How sheets and columns are shown: display formats, descriptions and the
// current cell. A column's four stored format bytes are width,
// justification, format letter and precision; a new column takes its
// sheet's default, and all four 0 (a file of a build that kept no format)
// shows that default.
#include <cstring>

#include "dsys_internal.h"

namespace {

// 255, or -1 its signed form, keeps a setting.
void Keep(int value, uint8_t* setting) {
  // Every negative value keeps the setting, not only -1, and 255 itself can never be stored from
  // here.
  if (value >= 0 && value != kDsKeepSetting) *setting = static_cast<uint8_t>(value);
}

// The parameter is unsigned because a plain char holding 255 may read as -1 and would then not
// equal kDsKeepSetting.
void KeepChar(uint8_t value, char* setting) {
  if (value != kDsKeepSetting) *setting = static_cast<char>(value);
}

void CopyBounded(const char* from, char* to, uint32_t size) {
  size_t length = std::strlen(from);
  if (length >= size) length = size - 1;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

}  // namespace

// slot->type must be set before the call, as it picks which of the two defaults is copied. The
// slot gets bytes of its own, so later changes to the sheet's default do not reach it.
void DsGiveDefaultFormat(const DsSheet* sheet, DsColumnEntry* slot) {
  const DsDisplayFormat& format = slot->type == 'S' ? sheet->textDefault : sheet->floatDefault;
  slot->format[0] = format.width;
  slot->format[1] = static_cast<uint8_t>(format.justification);
  slot->format[2] = static_cast<uint8_t>(format.format);
  slot->format[3] = format.precision;
}

int DsGetSheetDefaultFormat(int32_t sheet, DsDisplayFormat* format) {
  if (!format) return kDsInternal;
  const DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  *format = found->floatDefault;
  return 0;
}

// format.type only picks the default to change and is not stored. Columns whose four format bytes
// are all 0 show the new default at once; those with bytes of their own stay as they are.
int DsSetSheetDefaultFormat(int32_t sheet, const DsDisplayFormat& format) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  DsDisplayFormat& to = format.type == 'S' ? found->textDefault : found->floatDefault;
  KeepChar(static_cast<uint8_t>(format.justification), &to.justification);
  Keep(format.width, &to.width);
  KeepChar(static_cast<uint8_t>(format.format), &to.format);
  Keep(format.precision, &to.precision);
  return 0;
}

int DsSetColumnFormat(int32_t sheet, int32_t column, int width, int justification, int formatType, int precision) {
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  uint8_t* stored = slot->format;
  // A column of no format yet shows the default: changes start from it.
  if (stored[0] == 0 && stored[1] == 0 && stored[2] == 0 && stored[3] == 0) DsGiveDefaultFormat(DsFindSheet(sheet), slot);
  // Starting from a default of 12, 'R', 'D', 2, a call that gives only precision 4 stores 12, 'R',
  // 'D', 4. Without the copied default it would store 0, 0, 0, 4, which no longer counts as unset
  // and would show a width of 0.
  Keep(width, &stored[0]);
  Keep(justification, &stored[1]);
  Keep(formatType, &stored[2]);
  Keep(precision, &stored[3]);
  return 0;
}

int DsSetColumnDescription(int32_t sheet, int32_t column, const char* text) {
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  if (!text) text = "";
  // Cut on a character boundary, as stored texts are.
  size_t length = std::strlen(text);
  if (length >= kDsDescriptionSize) {
    // If the cut falls on the second byte of C3 A9, that byte matches 10xxxxxx, so length steps
    // back to C3 and the whole character is left out.
    length = kDsDescriptionSize - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(slot->description, text, length);
  slot->description[length] = '\0';
  return 0;
}

int DsGetColumnFormat(int32_t sheet, int32_t column, DsDisplayFormat* format) {
  if (!format) return kDsInternal;
  int code = 0;
  const DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  const uint8_t* stored = slot->format;
  if (stored[0] == 0 && stored[1] == 0 && stored[2] == 0 && stored[3] == 0) {
    const DsSheet* found = DsFindSheet(sheet);
    *format = slot->type == 'S' ? found->textDefault : found->floatDefault;
  } else {
    *format = DsDisplayFormat{slot->type, static_cast<char>(stored[1]), stored[0], static_cast<char>(stored[2]),
                              stored[3]};
  }
  // The column's own type is reported, whatever type the copied default carries.
  format->type = slot->type;
  return 0;
}

int DsGetColumnDescription(int32_t sheet, int32_t column, char* text, uint32_t size) {
  if (!text || size == 0) return kDsInternal;
  // Emptied first, so that a failed look-up still leaves a terminated string.
  text[0] = '\0';
  int code = 0;
  const DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  CopyBounded(slot->description, text, size);
  return 0;
}

int DsGetCurrentColumn(int32_t sheet, int16_t* column) {
  const DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (column) *column = found->currentColumn;
  return 0;
}

int DsGetCurrentRow(int32_t sheet, int32_t* row) {
  const DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (row) *row = found->currentRow;
  return 0;
}

char DsTypeDisplayLetter(char type) { return type; }

int DsColumnHasValues(int32_t sheet, int32_t column) { return DsGetColumnLength(sheet, column) > 0; }

// A missing sheet, a missing column and a column without values all give 0; the look-up's code is
// dropped, so callers cannot tell them apart.
int32_t DsGetColumnLength(int32_t sheet, int32_t column) {
  int code = 0;
  const DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  return slot && slot->values ? slot->values->length : 0;
}
