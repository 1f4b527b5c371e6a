// How sheets and columns are shown: display formats, descriptions and the
// current cell. A column's four stored format bytes (width, justification,
// format letter, precision) are all 0 until a format is set; its type's
// default stands for them meanwhile.
#include <cstring>

#include "dsys_internal.h"

namespace {

constexpr DsDisplayFormat kFloatDefault{'F', 'R', 10, 'D', 2};
constexpr DsDisplayFormat kTextDefault{'S', 'L', 10, 'C', 0};

const DsColumnEntry* ExistingSlot(int32_t sheet, int32_t column, int* code) {
  const DsSheet* found = DsFindSheet(sheet);
  if (!found) {
    *code = kDsNoSuchSheet;
    return nullptr;
  }
  if (column < 1 || column > found->count || !found->columns[column - 1].exists) {
    *code = kDsNoSuchColumn;
    return nullptr;
  }
  *code = 0;
  return &found->columns[column - 1];
}

}  // namespace

int DsGetSheetDefaultFormat(int32_t sheet, DsDisplayFormat* format) {
  if (!format) return kDsInternal;
  if (!DsFindSheet(sheet)) return kDsNoSuchSheet;
  *format = kFloatDefault;
  return 0;
}

int DsGetColumnFormat(int32_t sheet, int32_t column, DsDisplayFormat* format) {
  if (!format) return kDsInternal;
  int code = 0;
  const DsColumnEntry* slot = ExistingSlot(sheet, column, &code);
  if (!slot) return code;
  const uint8_t* stored = slot->format;
  if (stored[0] == 0 && stored[1] == 0 && stored[2] == 0 && stored[3] == 0) {
    *format = slot->type == 'S' ? kTextDefault : kFloatDefault;
  } else {
    *format = DsDisplayFormat{slot->type, static_cast<char>(stored[1]), stored[0], static_cast<char>(stored[2]),
                              stored[3]};
  }
  format->type = slot->type;
  return 0;
}

int DsGetColumnDescription(int32_t sheet, int32_t column, char* text, uint32_t size) {
  if (!text || size == 0) return kDsInternal;
  text[0] = '\0';
  int code = 0;
  return ExistingSlot(sheet, column, &code) ? 0 : code;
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

int32_t DsGetColumnLength(int32_t sheet, int32_t column) {
  int code = 0;
  const DsColumnEntry* slot = ExistingSlot(sheet, column, &code);
  return slot && slot->values ? slot->values->length : 0;
}

int DsSetColumnFormat(int32_t sheet, int32_t column, int width, int justification, int formatType, int precision) {
  DsDisplayFormat current{};
  int code = DsGetColumnFormat(sheet, column, &current);
  if (code) return code;
  // 255 (or -1, its signed form) keeps a setting as it is.
  auto kept = [](int value) { return value < 0 || value == 255; };
  uint8_t* stored = DsFindSheet(sheet)->columns[column - 1].format;
  stored[0] = kept(width) ? current.width : static_cast<uint8_t>(width);
  stored[1] = static_cast<uint8_t>(kept(justification) ? current.justification : justification);
  stored[2] = static_cast<uint8_t>(kept(formatType) ? current.format : formatType);
  stored[3] = kept(precision) ? current.precision : static_cast<uint8_t>(precision);
  return 0;
}
