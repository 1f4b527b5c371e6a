/*
 * Turns text into floats, and follows text that names a variable or a data sheet cell to the value
 * behind it. ParseFLOATValue tries the allowed keywords, then a number, then
 * EvaluateValueReference, which in turn parses a bracketed row with ParseFLOATValue; the two pass
 * a depth along that ends the chain. A reference yields a long, a float or a copied text, and
 * whoever receives the text must free it. FormatReferenceValue and ParseNumberList build on these
 * to print one value and to read a list.
 */
#include "engine/value_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/data_sheets.h"
#include "engine/lexer.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/token.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

inline constexpr size_t kReferenceTextLimit = 60;

const char* SkipBlanks(const char* text) {
  while (*text == ' ') ++text;
  return text;
}

// A scalar of letter f, l or s at the address GetScalarValueAddress gives.
int TakeScalar(char type, const void* address, ReferenceValue* value, int* error) {
  switch (type) {
    case 'l':
      value->kind = 1;
      // The address must not be null for a long or a float; only the text case allows that and
      // reads it as an empty text.
      std::memcpy(&value->longValue, address, sizeof value->longValue);
      return 1;
    case 'f':
      value->kind = 2;
      std::memcpy(&value->floatValue, address, sizeof value->floatValue);
      return 1;
    case 's':
      if (!(value->text = CopyText(address ? static_cast<const char*>(address) : ""))) {
        *error = 45504;
        return 0;
      }
      value->kind = 3;
      return 1;
    default:
      return 0;
  }
}

int TakeGlobal(uint16_t offset, ReferenceValue* value, int* error) {
  // GetScalarValueAddress works on records, so a temporary one with just the kind and the offset
  // is made for the global.
  VariableRecord global{};
  global.kindFlags = kVarGlobal;
  global.poolOffset = offset;
  char type = 0;
  void* address = nullptr;
  return GetScalarValueAddress(&global, &type, &address) ? TakeScalar(type, address, value, error) : 0;
}

// The cell at a 1-based row that lies within the column.
int TakeCell(const COL* column, int32_t row, ReferenceValue* value, int* error) {
  size_t cell = column->type == 'S' ? kDsTextCellSize : sizeof(float);
  auto perBlock = static_cast<int32_t>(DsGetMaxBlockBytes() / cell);
  // The zero-based row splits into a block and a place in it: with 1000 cells per block, row 1001
  // gives block 1, place 0.
  int32_t block = (row - 1) / perBlock;
  const auto* values = static_cast<const char*>(DsLockBlockForReading(column, block));
  if (!values) return 0;
  const char* at = values + size_t((row - 1) % perBlock) * cell;
  int result = 1;
  if (column->type == 'S') {
    // strnlen stops at the cell's width, so a text that fills its cell without a terminator is not
    // read past the end. The copy must be made before the block is unlocked.
    value->text = CopyText(std::string_view(at, strnlen(at, kDsTextCellSize)));
    value->kind = 3;
    if (!value->text) {
      *error = 45504;
      result = 0;
    }
  } else {
    value->kind = 2;
    std::memcpy(&value->floatValue, at, sizeof(float));
  }
  DsUnlockBlock(column, block);
  return result;
}

// A column reference that names no variable: a column of a data sheet.
COL* ColumnOfReference(CodeUnit* unit, const Token& token) {
  int32_t sheet;
  if (!(token.referenceFlags & kRefHasSheet)) {
    sheet = GetCurrentDataSheet();
  } else if (token.referenceFlags & kRefLocalSheet) {
    // A local sheet is an index into the unit's scope bindings, from 0 to count - 1; the binding
    // holds the actual sheet number.
    if (!unit || !unit->scopeBindings || token.localSheet < 0 || token.localSheet >= unit->scopeBindings->count)
      return nullptr;
    sheet = CoreTableAt<ScopeBinding>(unit->scopeBindings, uint32_t(token.localSheet))->sheet;
  } else {
    sheet = FindDataSheetByName(token.sheetName.c_str());
  }
  if (sheet <= 0) return nullptr;
  int32_t column = token.referenceFlags & kRefColumnNumbered ? token.columnNumber
                                                             : DsFindColumnByName(sheet, token.columnName.c_str());
  return column > 0 ? DsGetColumn(sheet, column) : nullptr;
}

// What a variable record of the running unit leads to: a scalar, or the
// column of a column variable.
int TakeVariable(CodeUnit* unit, VariableRecord* record, COL** column, ReferenceValue* value, int* error) {
  // The result is 1 with the value filled in, 2 with *column set so that the caller can pick the
  // row, or 0 when the record leads nowhere.
  if (VariableKind(*record) == kVarNamed) {
    // A named operand stands for the global scalar of its name first.
    const char* name = GetOperandName(unit, record);
    int offset = name ? FindGlobalScalar(name) : -1;
    return offset >= 0 ? TakeGlobal(static_cast<uint16_t>(offset), value, error) : 0;
  }
  char type = 0;
  void* address = nullptr;
  if (GetScalarValueAddress(record, &type, &address)) return TakeScalar(type, address, value, error);
  if (record->type != 'F' && record->type != 'S') return 0;
  ColumnRefTarget target;
  if (ResolveColumnRef(unit, record, &target, false, false) != 1) return 0;
  *column = target.object ? target.object : DsGetColumn(target.sheet, target.column);
  return *column ? 2 : 0;
}

}  // namespace

// ---------------------------------------------------------------- numbers

float ParseFLOATValue(const char* text, bool references, int keywords, int depth, int* error) {
  const char* p = SkipBlanks(text);
  if (*p == '*') ++p;
  if (*p == '@') ++p;
  // Keywords come before references, so with its flag on the word Auto never reaches a variable of
  // that name.
  if ((keywords & kValueAuto) && NameCompare(p, "Auto") == 0) return UtlAutoValue();
  if ((keywords & kValueData) && NameCompare(p, "Data") == 0) return UtlDataValue();
  auto value = static_cast<float>(DsParseNumber(p));
  // The missing value here means that the text was no number. The depth test ends chains such as a
  // text variable that holds its own name, which would otherwise recurse without end.
  if (!IsMissingFloat(value) || depth > kReferenceDepth || !references) return value;
  ++depth;
  ReferenceValue reference;
  if (!EvaluateValueReference(p, depth, &reference, error)) return value;
  switch (reference.kind) {
    case 1: return static_cast<float>(reference.longValue);
    case 2: return reference.floatValue;
    default:
      // The text may itself be a number, a keyword or another reference, so it is parsed again one
      // level deeper and freed only afterwards.
      value = ParseFLOATValue(reference.text, references, keywords, depth, error);
      UtlFree(reference.text);
      return value;
  }
}

float StringToFLOAT(const char* text, int32_t flags, int* error) {
  return ParseFLOATValue(text, (flags & kValueReferences) != 0, flags & (kValueAuto | kValueData), 0, error);
}

// ---------------------------------------------------------------- references

int EvaluateValueReference(const char* text, int depth, ReferenceValue* value, int* error) {
  *value = ReferenceValue{};
  if (!text || std::strlen(text) > kReferenceTextLimit) return 0;
  const char* p = SkipBlanks(text);
  if (*p == '*') ++p;
  std::string name = p;
  int32_t row = 1;
  if (size_t open = name.find('['); open != std::string::npos) {
    size_t close = name.find(']', open);
    // Without a closing bracket the index runs to the end of the text: "x[3" and "x[3]" both give
    // "3".
    std::string index = name.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    // The row may be a reference too, as in "x[n]", and counts against the same depth limit;
    // keywords are off.
    float number = ParseFLOATValue(index.c_str(), true, 0, depth, error);
    // The negated test also catches a NaN, for which every ordered comparison is false.
    if (!(number >= 1.0f)) {
      *error = 100;
      return 0;
    }
    if (number > 2147483648.0f) return 0;
    // The fraction is cut off, so 2.9 means row 2.
    row = FloatToLong(number);
    name.resize(open);
  }
  // Cuts the name at the first blank; min keeps the full length when find gives npos.
  name.resize(std::min(name.find(' '), name.size()));

  Token token;
  // The last backslash parts sheet from column. Without one the token is a plain symbol, the kind
  // for which FindVariable also tries the global scalars.
  if (size_t backslash = name.rfind('\\'); backslash != std::string::npos) {
    ScanColumnReference(CurrentContext(), name, backslash, &token);
  } else {
    token.kind = kTokUnknownSymbol;
    token.text = name;
  }
  CodeUnit* unit = CurrentUnit();
  COL* column = nullptr;
  if (FindVariable(unit, &token) == 1) {
    // With this flag variableIndex is a global's offset, not an index into the unit's records, so
    // the test must come before UnitVariable.
    if (token.flags & kTokFlagGlobalScalar) return TakeGlobal(token.variableIndex, value, error);
    VariableRecord* record = UnitVariable(unit, token.variableIndex);
    int taken = record ? TakeVariable(unit, record, &column, value, error) : 0;
    if (taken != 2) return taken;
  } else if (token.kind == kTokColumnRef) {
    column = ColumnOfReference(unit, token);
  }
  if (!column) return 0;
  if (row < 1) {
    *error = 100;
    return 0;
  }
  // A row past the end fails without an error number. TakeCell relies on this test and the one
  // above.
  if (row > column->length) return 0;
  return TakeCell(column, row, value, error);
}

int GetReferenceValue(const char* text, ReferenceValue* value, int* error) {
  return EvaluateValueReference(text, 0, value, error);
}

int FormatReferenceValue(std::string* out, size_t size, const char* text, int* error) {
  ReferenceValue value;
  if (!GetReferenceValue(text, &value, error)) return 0;
  switch (value.kind) {
    case 1:
      *out = fmt::format("{}", value.longValue);
      return 1;
    case 2:
      // An exponent of all ones marks an infinity or a NaN. A float carries no text, so nothing
      // needs freeing on this exit.
      if ((FloatBits(value.floatValue) & 0x7F800000u) == 0x7F800000u) return 0;
      *out = fmt::format("{:g}", static_cast<double>(value.floatValue));
      return 1;
    // The size counts a terminator, so 10 leaves 9 bytes; the test for 0 keeps the subtraction
    // from wrapping round to a huge length.
    default:
      *out = CutToCharacter(value.text, size > 0 ? size - 1 : 0);
      UtlFree(value.text);
      return 1;
  }
}

// ---------------------------------------------------------------- number lists

FLOATMAT* ParseNumberList(const char* text, int32_t flags, int* error) {
  if (!text || !*text) return NewFLOATMAT(0, 0);
  static constexpr ScanSets kNumberListSets{" ,", "", "", "", "", 0};
  int scanError = 0;
  int message = 0;
  CHARPMAT* tokens = SCANSTRING(nullptr, text, kNumberListSets, 25, &scanError, &message);
  if (!tokens) {
    *error = message != 0 ? message : 20046;
    return nullptr;
  }
  FLOATMAT* matrix = NewFLOATMAT(tokens->rows, 1);
  int failure = matrix ? 0 : 20046;
  for (int32_t i = 0; failure == 0 && i < tokens->rows; ++i) {
    char* token = GetScanToken(i, tokens, nullptr);
    if (!token) {
      failure = 20046;
      break;
    }
    // A fresh code for each token tells a reference that failed with its own number from a token
    // that is merely no number: with references off, "1,x" ends in 92. The first failure ends the
    // loop.
    int code = 0;
    float value = StringToFLOAT(token, flags, &code);
    UtlFree(token);
    if (code != 0)
      failure = code;
    else if (IsMissingFloat(value))
      failure = 92;
    else
      matrix->Values()[i] = value;
  }
  // The tokens are freed on success and failure alike, a partly filled matrix only on failure.
  DELETECHARPMAT(tokens);
  if (failure != 0) {
    FreeFLOATMAT(&matrix);
    *error = failure;
  }
  return matrix;
}
