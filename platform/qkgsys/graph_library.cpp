// What the graph library gives the plug-ins besides the bases: column
// lookups and column labels, the legacy value conversions, and the
// counted start-up and shut-down.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>

#include "qkdsys.h"
#include "qkgsys.h"
#include "qkutl.h"

namespace {

// Converts legacy parameter texts, finds worksheet columns with their labels, and counts library
// starts. The conversions read a text as a 16-bit integer and write that number in the target
// attribute's form. Label reading resolves the sheet and column first and then takes the cells row
// by row. Only the first start and the last shutdown reach the graph system.
int g_grStarts = 0;

}  // namespace

// The text as the legacy parameter's 16-bit integer (its own texts too,
// when the catalogue gives it a 16-bit type).
bool QkGrReadLegacyInteger(uint16_t legacyId, const std::string& text, int16_t* value) {
  const CmdAttributeRow* row = CmdFindAttribute(legacyId);
  CQkAttrValue legacy(row && row->type == CmdValueType::Int16 ? legacyId : uint16_t{0}, int16_t{0});
  // A text that cannot be read leaves the caller's value unchanged.
  if (!legacy.ReadText(text)) return false;
  *value = legacy.Short();
  return true;
}

// The integer in the target attribute's own form; an attribute that is
// not a 16-bit value takes the number as it stands.
std::string QkGrWriteTargetText(uint16_t attributeId, int16_t value) {
  const CmdAttributeRow* row = CmdFindAttribute(attributeId);
  if (!row || row->type != CmdValueType::Int16) return std::to_string(value);
  CQkAttrValue target(attributeId, value);
  return target.WriteText();
}

namespace {

// On a result of 0 the text stays as it was, since it is replaced only after a successful read.
int16_t ConvertThroughTarget(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  int16_t value = 0;
  if (!text || !QkGrReadLegacyInteger(legacyId, *text, &value)) return 0;
  *text = QkGrWriteTargetText(attributeId, value);
  return 1;
}

}  // namespace

// Returns 0 when found, 1 for an unknown sheet and 2 for an unknown column. The outputs are
// written only on 0, and only the first word of the column text counts.
int GsysResolveColumn(const char* sheetName, const char* columnText, int16_t* sheet, int16_t* column) {
  int number = sheetName ? CmdFindDataSheet(sheetName) : 0;
  if (!number) return 1;
  std::istringstream words(columnText ? columnText : "");
  std::string first;
  if (!(words >> first)) return 2;
  int found = 0;
  // A backslash before a number selects by position, so "\3" means column 3, while other words are
  // looked up as names. A lone backslash is also treated as a name.
  if (first.size() > 1 && first[0] == '\\') {
    found = std::atoi(first.c_str() + 1);
    if (found <= 0 || !DsColumnExists(number, found)) found = 0;
  } else {
    found = DsFindColumnByName(number, first.c_str());
  }
  if (found <= 0) return 2;
  if (sheet) *sheet = static_cast<int16_t>(number);
  if (column) *column = static_cast<int16_t>(found);
  return 0;
}

// Callers see null both for a count of zero or less and when memory runs out; the exception does
// not leave this function.
float* QkAllocFloatArray(int32_t count) {
  if (count <= 0) return nullptr;
  try {
    return static_cast<float*>(UtlTaskAlloc(sizeof(float) * static_cast<size_t>(count)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int QkReadColumnLabels(std::vector<std::string>* labels, const char* first, const char* second, int) {
  int16_t sheet = 0, column = 0;
  if (!labels || GsysResolveColumn(first, second, &sheet, &column) != 0) return 0;
  const COL* col = DsGetColumn(sheet, column);
  // Cleared only after the column is resolved, so a failed lookup keeps the caller's old labels.
  labels->clear();
  int32_t rows = col ? col->length : 0;
  // Rows count from 1, and each adds a label even if it is empty, so labels[row - 1] belongs to
  // row.
  for (int32_t row = 1; row <= rows; ++row) {
    // Zeroed for each row, so a missing or unreadable number gives an empty label.
    char text[kDsTextCellSize + 1] = {};
    float value = 0;
    if (col->type == 'S') {
      DsGetTextValue(sheet, column, row, text);
    } else if (DsGetFloatValue(sheet, column, row, &value) == 0 && !GsysIsMissingValue(value)) {
      std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    }
    labels->emplace_back(text);
  }
  return 1;
}

int16_t QkGrConvertLegacyA(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  return ConvertThroughTarget(legacyId, attributeId, text);
}

// Differs from the other conversions in one case: -1 becomes "Transparent" when the target is
// written as a color. For other targets -1 is written like any other number.
int16_t QkGrConvertLegacyB(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  int16_t value = 0;
  if (!text || !QkGrReadLegacyInteger(legacyId, *text, &value)) return 0;
  const CmdAttributeRow* row = CmdFindAttribute(attributeId);
  *text = value == -1 && row && row->form == CmdTextForm::Color ? "Transparent" : QkGrWriteTargetText(attributeId, value);
  return 1;
}

int16_t QkGrConvertLegacyC(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  return ConvertThroughTarget(legacyId, attributeId, text);
}

int QkGrStartup() {
  if (++g_grStarts == 1) GsysStartup();
  return 1;
}

// A shutdown without a matching start returns 0 and leaves the count at zero.
int QkGrShutdown() {
  if (g_grStarts == 0) return 0;
  if (--g_grStarts == 0) GsysShutdown();
  return 1;
}
