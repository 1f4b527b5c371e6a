/*
 * Turns computed arrays, matrix columns, texts and ready-made column objects into named columns of
 * a data sheet. Where the caller gives no column number, the name is looked up in the sheet, a
 * column is appended if none has it, and the values are then stored there. Texts are first laid
 * out as 32-byte cells; matrix columns are narrowed to floats and join the float path. A failure
 * comes back as -1 or 0, with a code that tells whether its message is still to be shown.
 */
#include "statistics/result_columns.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"
#include "numerics/double_matrix.h"
#include "numerics/num_frame.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

constexpr int kMaxNameLength = kResultNameSize - 2;  // 31

using TextCell = char[32];

// The byte length at most limit that does not split a UTF-8 character.
size_t CutLength(const char* text, size_t limit) {
  size_t length = std::strlen(text);
  // A text that fits is taken whole. Otherwise text[limit] is the first byte left out: while it is
  // a continuation byte (10xxxxxx), its character began earlier and the cut moves back to that
  // start. A two-byte character at the front with limit 1 gives length 0.
  if (length <= limit) return length;
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return limit;
}

void CopyCell(TextCell cell, const char* text) {
  // Clearing the whole cell first supplies the ending NUL, as at most 31 bytes are copied over it.
  std::memset(cell, 0, sizeof(TextCell));
  std::memcpy(cell, text, CutLength(text, sizeof(TextCell) - 1));
}

// The parsed value is narrowed to float because the missing test is made on a float; whatever does
// not parse as missing counts as a number.
bool ReadsAsNumber(const char* name) { return !UtlIsMissing(static_cast<float>(DsParseNumber(name))); }

// Text cell `row` (from 1) of a text column; "" when it cannot be read.
std::string TextCellOf(const COL* column, int32_t row) {
  int32_t block = 0, position = 0, perBlock = 0;
  if (!column || column->type != 'S' || row < 1 || row > column->length ||
      DsRowToBlock(row, kDsTextCellSize, &block, &position, &perBlock) != 0)
    return {};
  const auto* cells = static_cast<const char*>(DsLockBlockForReading(column, block));
  // The text is copied while the block is locked, up to its NUL; the returned string does not
  // depend on the cell afterwards.
  std::string text = cells ? std::string(cells + size_t(position) * kDsTextCellSize) : std::string();
  DsUnlockBlock(column, block);
  return text;
}

bool ColumnOfTexts(const std::vector<std::string>& texts, std::vector<char>* cells) {
  // One contiguous buffer, 32 bytes a text: three texts take 96 bytes, and text i starts at byte
  // 32 * i.
  cells->assign(texts.size() * sizeof(TextCell), '\0');
  for (size_t i = 0; i < texts.size(); ++i) CopyCell(reinterpret_cast<TextCell*>(cells->data())[i], texts[i].c_str());
  return true;
}

int32_t WriteNamedTexts(int32_t sheet, int16_t* column, const char* name, const std::vector<std::string>& texts,
                        int16_t* code) {
  std::vector<char> cells;
  ColumnOfTexts(texts, &cells);
  return WriteTextsAsNamedColumn(sheet, column, name, reinterpret_cast<const TextCell*>(cells.data()),
                                 int32_t(texts.size()), code);
}

}  // namespace

void ReportStatisticsCode(int16_t code, int line, int column) {
  if (code != 0 && code != kCodeReported) UtlReportMessage(code, "", line, column);
}

// Works in place: base must hold the bare name on entry and have room for kResultNameSize bytes.
// Calling it twice on one buffer would add the suffix twice.
int16_t MakeResultColName(const char* suffix, char* base) {
  const size_t length = std::strlen(base);
  // At most 31 bytes are accepted, because a leading digit adds one more below: 32 bytes and the
  // NUL just fill the 33-byte buffer.
  if (length >= kResultNameSize - 1) {
    UtlReportMessage(kCodeInternal, "", kUtlNoPosition, kUtlNoPosition);
    return kCodeInternal;
  }
  // A leading digit gets '_' in front: "1998" with "_STAT" becomes "_1998_STAT". The move takes
  // length + 1 bytes so that the NUL goes along.
  if (base[0] >= '0' && base[0] <= '9') {
    std::memmove(base + 1, base, length + 1);
    base[0] = '_';
  }
  // The name keeps the whole suffix while it fits; the base gives way first,
  // down to nothing, then the suffix is cut too.
  const size_t suffixLength = CutLength(suffix, kMaxNameLength);
  // With the six-byte suffix "_COEFS", 31 - 6 = 25 bytes are left for the base, so a plain
  // 30-letter name loses its last five letters.
  const size_t baseLength = CutLength(base, kMaxNameLength - suffixLength);
  std::memcpy(base + baseLength, suffix, suffixLength);
  base[baseLength + suffixLength] = '\0';
  return 0;
}

int16_t ColumnNameOrNumber(int32_t sheet, int32_t column, char* buffer) {
  char name[kDsNameSize] = "";
  int status = DsGetColumnName(sheet, column, name);
  // A failed lookup is treated like a column without a name, so the buffer is filled in both
  // cases: column 5 gives "_5". Callers that need just some name can therefore ignore the returned
  // status.
  if (status != 0) name[0] = '\0';
  if (name[0]) CopyStringBounded(kResultNameSize, buffer, name);
  else std::snprintf(buffer, kResultNameSize, "_%d", int(column));
  return static_cast<int16_t>(status);
}

int32_t ResultColumnByName(int32_t sheet, const char* name, char type, int16_t* code) {
  if (name[0]) {
    // A positive result is the column's number and a negative one an error code; 0 means no such
    // column and goes on to make one.
    int found = DsFindColumnByName(sheet, name);
    if (found > 0) return found;
    if (found < 0) {
      *code = static_cast<int16_t>(found);
      return -1;
    }
  }
  // Tested after the search, so an existing column of such a name is still found; the refusal
  // concerns new columns.
  if (ReadsAsNumber(name)) {
    *code = 55;
    return -1;
  }
  int made = DsAppendColumn(sheet, type);
  // made is either the new column's number or a negative code, so status covers both the append
  // and the naming.
  int status = made < 0 ? made : DsSetColumnName(sheet, made, name);
  if (status != 0) {
    *code = static_cast<int16_t>(status);
    return -1;
  }
  return made;
}

int32_t WriteFloatsAsResultColumn(int32_t sheet, int16_t* column, char type, char* base, const char* suffix,
                                  const void* values, int32_t n, int16_t* code) {
  if (MakeResultColName(suffix, base)) {
    *code = kCodeReported;
    return -1;
  }
  // Done before the lookup, so that a second run finds the column made by the first: "dose^2 a" is
  // both searched for and created as "dose_2_a". The caller's buffer keeps the changed name.
  for (char* c = base; *c; ++c)
    if (*c == ' ' || *c == '^') *c = '_';
  // A positive column number skips the lookup: the values go to that column and the built name is
  // not applied to it.
  if (*column <= 0) {
    int32_t found = ResultColumnByName(sheet, base, type, code);
    if (found < 0) return -1;
    *column = static_cast<int16_t>(found);
  }
  if (!WriteArrayToCol(static_cast<int16_t>(sheet), column, n, values, type)) {
    *code = kCodeReported;
    return -1;
  }
  return *column;
}

int32_t WriteFloatsForColumn(int32_t refSheet, int32_t refColumn, int32_t sheet, int16_t* column, char type,
                             char* base, const char* suffix, const void* values, int32_t n, int16_t* code) {
  // The status is dropped because base holds a usable name either way. It must have room for
  // kResultNameSize bytes.
  ColumnNameOrNumber(refSheet, refColumn, base);
  return WriteFloatsAsResultColumn(sheet, column, type, base, suffix, values, n, code);
}

int32_t WriteMatrixColumnAsResult(int32_t sheet, int16_t* column, char* base, const char* suffix,
                                  const DoubleMatrix* matrix, int32_t c, int16_t* code) {
  std::vector<float> values;
  try {
    values.resize(size_t(matrix->rows));
  } catch (const std::bad_alloc&) {
    *code = kCodeNoMemory;
    return -1;
  }
  // The conversion's failure is seen here only through *code, so it is tested before anything is
  // written.
  DoubleMatrixColumnToFloats(matrix, c, values.data(), code);
  if (*code) return -1;
  return WriteFloatsAsResultColumn(sheet, column, 'F', base, suffix, values.data(), matrix->rows, code);
}

int32_t StoreResultColumn(int32_t sheet, int16_t* column, char* base, const char* suffix, COL** held,
                          int16_t* code) {
  if (MakeResultColName(suffix, base)) {
    *code = kCodeReported;
    return -1;
  }
  if (*column <= 0) {
    // The type comes from the held column, so *held must be a live object on entry.
    int32_t found = ResultColumnByName(sheet, base, (*held)->type, code);
    if (found < 0) return -1;
    *column = static_cast<int16_t>(found);
  }
  // On this failure, as on those above, *held is left as it was and still belongs to the caller.
  if (int status = DsStoreColumn(sheet, *column, *held)) {
    *code = static_cast<int16_t>(status);
    return -1;
  }
  DsReleaseObject(held);  // the sheet holds its own use
  return *column;
}

int32_t WriteTextsAsNamedColumn(int32_t sheet, int16_t* column, const char* name, const char (*texts)[32],
                                int32_t n, int16_t* code) {
  if (*column <= 0) {
    int32_t found = ResultColumnByName(sheet, name, 'S', code);
    if (found < 0) return -1;
    *column = static_cast<int16_t>(found);
  }
  if (!WriteArrayToCol(static_cast<int16_t>(sheet), column, n, texts, 'S')) {
    *code = kCodeReported;
    return -1;
  }
  return *column;
}

int WriteLabelColumn(const char* const* texts, int32_t n, int16_t* column, const char* name, int32_t sheet,
                     int width) {
  std::vector<std::string> list(texts, texts + n);
  int16_t code = 0;
  // A given name wins over a given number: zeroing the number sends the write through the lookup
  // by name. Without a name the number is kept.
  if (name && name[0]) *column = 0;
  if (WriteNamedTexts(sheet, column, name ? name : "", list, &code) < 0) {
    if (code != kCodeReported) UtlReportMessage(code, name ? name : "", GetCurrentLine(), kUtlNoPosition);
    return 0;
  }
  if (int status = DsSetColumnFormat(sheet, *column, width, 'R', 'C', -1)) {
    UtlReportMessage(status, name ? name : "", GetCurrentLine(), kUtlNoPosition);
    return 0;
  }
  return 1;
}

int32_t WriteVariableNamesColumn(const ColumnRefList* list, int32_t sheet, int16_t* column, const char* name,
                                 bool skipLast, bool hasConstant, int16_t* code) {
  std::vector<std::string> names;
  if (hasConstant) names.emplace_back("CONSTANT");
  // skipLast leaves out the list's last item: four items with hasConstant give CONSTANT and three
  // names.
  const int32_t count = list->count - (skipLast ? 1 : 0);
  for (int32_t i = 0; i < count; ++i) {
    char text[kResultNameSize];
    // The number is the item's place in the list, counted from 0, so such an item in front is
    // "@X0".
    if (list->columns[i] == -100) std::snprintf(text, sizeof text, "@X%d", int(i));
    else ColumnNameOrNumber(list->sheets[i], list->columns[i], text);
    names.emplace_back(text);
  }
  return WriteNamedTexts(sheet, column, name, names, code);
}

int32_t WritePolyTermNamesColumn(const ColumnRefList* list, int32_t sheet, int32_t order, int16_t* column,
                                 bool hasConstant, const char* name, int16_t* code) {
  std::vector<std::string> names;
  if (hasConstant) names.emplace_back("CONSTANT");
  char x[kResultNameSize];
  ColumnNameOrNumber(list->sheets[0], list->columns[0], x);
  names.emplace_back(x);
  // For x and order 3 this adds x^^2 and x^^3; for order 1 the loop adds nothing and x stands
  // alone.
  for (int32_t power = 2; power <= order; ++power) names.push_back(std::string(x) + "^^" + std::to_string(power));
  return WriteNamedTexts(sheet, column, name, names, code);
}

int WriteRegressionSummaryLabels(const char* name, int32_t sheet) {
  static const char* const kLabels[kSummarySize] = {
      "Mean of Dep. Var.",     "Number of Obs",      "Number of Missing Obs",   "Total Sum of Squares",
      "Residual Sum of Squares", "Std. Dev. of Error", "R-squared",             "Adjusted R-squared",
      "Degrees of Freedom (df)", "Number of Ind Vars (K)", "F(K-1, df)",       "Prob. Value of F"};
  // Zero on entry, so the labels go to the column found or made by name; its number is not handed
  // back.
  int16_t column = 0;
  return WriteLabelColumn(kLabels, kSummarySize, &column, name, sheet, 25);
}

void WriteCorrelationColumns(const DoubleMatrix* matrix, int32_t sheet, const ColumnRefList* list,
                             int16_t namesColumn, const char* dependentName, bool hasConstant, int16_t* code) {
  COL* names = nullptr;
  if (namesColumn > 0) {
    // The regression's term names become the names of the matrix's variables:
    // the regressors, then the dependent.
    names = DsCopyColumn(DsGetColumn(sheet, namesColumn));
    int status = names ? 0 : kCodeNoMemory;
    if (!status && hasConstant) status = DsEditTextRows(names, 1, -1, "");
    if (!status) status = DsEditTextRows(names, names->length, 1, dependentName);
    int made = status ? -1 : DsAppendColumn(sheet, 'S');
    if (!status && made < 0) status = made;
    if (!status) status = DsReplaceColumn(sheet, made, names);
    // Each step above runs only while status is 0, so the first failure arrives here, and the copy
    // is released because the sheet has not taken it.
    if (status) {
      if (names) DsReleaseObject(&names);
      *code = static_cast<int16_t>(status);
      return;
    }
  } else {
    if (!list) {
      *code = kCodeInternal;
      return;
    }
    int16_t column = 0;
    if (WriteVariableNamesColumn(list, sheet, &column, "_VARIABLES", false, false, code) < 0) return;
    names = DsGetColumn(sheet, column);
  }
  // The sheet holds the names column; the writes below never replace it.
  for (int32_t i = 1; i <= matrix->rows; ++i) {
    if (UtlPollUserBreak()) {
      *code = kCodeUserBreak;
      return;
    }
    char base[kResultNameSize];
    // A row that cannot be read gives an empty base, which leaves the column named just "_CORR".
    CopyStringBounded(sizeof base, base, TextCellOf(names, i).c_str());
    int16_t column = 0;
    // Column i is named from row i of the names, so the names must stand in the matrix's variable
    // order. The row count serves as the column count, which needs a square matrix.
    if (WriteMatrixColumnAsResult(sheet, &column, base, "_CORR", matrix, i, code) < 0) return;
  }
}
