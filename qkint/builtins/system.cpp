/*
 * Sets interpreter options from directive text, prints listings of functions, scalars and data
 * sheets, and holds opcode handlers for printing, column look-ups and running a text. An option
 * setter passes its text to OnOrOff and touches the option when that gives 0 or 1, since -1 means
 * the message is already out. ShowCommand picks a listing by keyword, and ShowDataSheets walks the
 * context's two data sets and has ShowDataSheet print one block per sheet. Handlers that remove
 * their arguments read or copy them first. Listings go out through InterpPrintf, errors through
 * UtlReportMessage.
 */
#include "builtins/system.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "builtins/column_output.h"
#include "engine/command_scan.h"
#include "engine/compiler.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/statement_text.h"
#include "engine/strings.h"
#include "engine/sheet_lookup.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

constexpr size_t kShowTextLimit = 127;

// OnOrOff turns index 0 into 1 and the other index into 0, so "on" must stay first. The null ends
// the list for FindKeyword.
const char* const kOnOff[] = {"on", "off", nullptr};

// 1 for on, 0 for off, -1 after 73.
int OnOrOff(const char* name, char* text) {
  char* word = CutFirstWord(text);
  int found = FindKeyword(word, kOnOff);
  if (found >= 0) return found == 0 ? 1 : 0;
  InterpContext* context = CurrentContext();
  std::string prefix = std::string("Command: ") + name + ", Subcommand: " + word;
  // Without a context there is no line, column or stored prefix to report with, so the text goes
  // out alone.
  if (!context) {
    UtlReportMessage(73, prefix);
    return -1;
  }
  // The prefix must be set before the report, which reads it back from the context.
  SetMessagePrefix(context, prefix);
  UtlReportMessage(73, context->messagePrefix, context->line, context->tokenColumn);
  return -1;
}

}  // namespace

// OnOrOff matches under the compare in force, so the setting affects its own next use: once exact
// compares are on, "OFF" is refused with 73 and "off" is needed to turn them off.
int SetCaseSenOption(char* text) {
  int on = OnOrOff("CaseSen", text);
  if (on >= 0) SetExactNameCompares(on == 1);
  return on >= 0;
}

int SetConvertLTOFOption(char* text) {
  int on = OnOrOff("ConvertLTOF", text);
  InterpContext* context = CurrentContext();
  // With no context there is nowhere to store the value, and the word alone decides the result.
  if (on >= 0 && context) context->convertLTOF = static_cast<int16_t>(on);
  return on >= 0;
}

int SetIntegerDivideOption(char* text) {
  int on = OnOrOff("IntegerDivide", text);
  InterpContext* context = CurrentContext();
  // The context holds the opposite sense: "on" stores 0 in floatDivision, "off" stores 1.
  if (on >= 0 && context) context->floatDivision = static_cast<int16_t>(on == 1 ? 0 : 1);
  return on >= 0;
}

int SetLinesOption(char* text) {
  int on = OnOrOff("LINES", text);
  InterpContext* context = CurrentContext();
  if (on >= 0 && context) {
    context->lineNumbers = static_cast<int16_t>(on);
    // Messages are reported with context->line, so a number left from before would go on naming an
    // old line.
    if (on == 0) context->line = -1;
  }
  return on >= 0;
}

// The order of the tests decides, not the order in the text: "locglob" lists the globals because
// GLOB is tried before LOC. The keywords match anywhere in a word, so "functions" finds FUNC.
void ShowCommand(const char* text) {
  std::string key(text ? text : "");
  if (key.size() > kShowTextLimit) key.resize(kShowTextLimit);
  // toupper is undefined for negative values, which a plain char above 127 may be, hence the cast.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const CodeUnit* unit = CurrentUnit();
  auto has = [&key](const char* part) { return key.find(part) != std::string::npos; };
  if (has("FUNC")) {
    ShowUserFunctions(false);
  } else if (has("DEB")) {
    ShowScalars(unit, true);
  } else if (has("GLOB")) {
    ShowGlobalScalars();
  } else if (has("LOC")) {
    ShowLocalScalars(unit);
  } else if (has("ALL")) {
    ShowUserFunctions(false);
    ShowScalars(unit, false);
    // A null text selects mode 0, the listing with the current cell.
    ShowDataSheets(nullptr);
  } else {
    ShowScalars(unit, false);
  }
}

// Without names the whole table is freed and a new one made, with -1 when that fails. With names,
// matching entries are blanked in place, so the offsets of the other entries stay as they are.
int RemoveGlobalScalars(char* text) {
  if (!text || !*text) {
    FreeGlobalScalars();
    return NewGlobalScalars() ? 1 : -1;
  }
  int error = 0;
  CHARPMAT* names = ScanStringReport(nullptr, text, kColumnCommandSets, 10, &error, GetCurrentLine(), kUtlNoPosition);
  for (int32_t i = 0; names && i < names->rows; ++i) {
    int flag = 0;
    char* name = GetScanToken(i, names, &flag);
    if (!name) continue;
    // Names that are no global scalars are passed over.
    int offset = FindGlobalScalar(name);
    // The sign is tested before the cast, because -1 as a 16-bit offset would become 65535 and
    // point at some other place.
    if (char* entry = offset >= 0 ? GlobalEntry(static_cast<uint16_t>(offset)) : nullptr) {
      // An entry of letter 's' owns its text. It is freed and the pointer cleared before the entry
      // is blanked, so that nothing can free it twice.
      if (GlobalEntryLetter(entry) == 's') {
        UtlFree(GlobalEntryText(entry));
        SetGlobalEntryText(entry, nullptr);
      }
      entry[0] = 0;
    }
    // The token belongs to this loop, whether or not it named a global.
    UtlFree(name);
  }
  DELETECHARPMAT(names);
  return 1;
}

int ShowUserFunctions(bool showAddress) {
  InterpContext* context = CurrentContext();
  // A context with its own function table hides the global one; the two are not merged.
  UtlKeyedTable* table = context && context->userFunctions ? context->userFunctions : GlobalUserFunctionTable();
  uint32_t count = 0;
  if (int status = UtlGetEntryCount(table, &count)) {
    UtlReportMessage(status, "");
    return 0;
  }
  if (count == 0) {
    InterpPrintf("\n---------------No User Functions----------------\n");
    return 1;
  }
  InterpPrintf("\n---------------User Functions----------------\n");
  // The callback captures nothing, so showAddress travels as a pointer to this call's parameter,
  // which outlives the walk. A nonzero status from the walk is reported below.
  int status = UtlForEachEntry(
      table,
      [](void* entry, void* data) {
        ShowUserFunction(static_cast<const CodeUnit*>(entry), *static_cast<bool*>(data));
        return 0;
      },
      &showAddress);
  if (status != 0) {
    UtlReportMessage(status, "");
    return 0;
  }
  return 1;
}

void ShowUserFunction(const CodeUnit* unit, bool showAddress) {
  if (!unit) {
    InterpPrintf("NULL user function.\n");
    return;
  }
  InterpPrintf("\n---------------------- User Function ------------------------\n");
  InterpPrintf("Name: %s, ", unit->name.c_str());
  if (showAddress) InterpPrintf("Addr: %p ", static_cast<const void*>(unit));
  InterpPrintf("Output: %c, ", unit->resultLetter);
  InterpPrintf("Inputs: %s, ", unit->parameterLetters.c_str());
  InterpPrintf("Prototype?: %s, ", unit->prototype ? "Yes" : "No");
  InterpPrintf("Size: %u bytes", SizeOfCodeUnit(unit));
  InterpPrintf("\n");
}

// The missing value has to be tested first, or it would print as a number. With width 10 and
// precision 7, 2.5 comes out as seven blanks and "2.5".
void PrintFloatField(int width, int precision, float value) {
  if (IsMissingFloat(value))
    InterpPrintf("%*s", width, "M");
  else
    InterpPrintf("%*.*G", width, precision, static_cast<double>(value));
}

// ---------------------------------------------------------------- data-sheet listings

namespace {

const char* const kVec[] = {"vec", nullptr};
constexpr char kRule[] =
    "------------------------------------------------------------------------------\n";  // 78

// Carries the mode and the current sheet through the untyped pointer of DsForEachSheet; it lives
// on the stack of ShowDataSheets for both walks.
struct Listing {
  int mode;
  int32_t current;
};

int ShowSheetOfWalk(int32_t sheet, void* data) {
  const auto* listing = static_cast<const Listing*>(data);
  ShowDataSheet(sheet, listing->mode, listing->current);
  return 0;
}

}  // namespace

int ShowDataSheets(char* text) {
  // Any word but "vec" falls back to mode 0 without a message.
  int mode = text && FindKeyword(CutFirstWord(text), kVec) == 0 ? 1 : 0;
  InterpContext* context = CurrentContext();
  if (!context) return 1;
  // The current sheet is fetched once, so both walks mark "*" against the same number.
  Listing listing{mode, FetchCurrentDataSheet()};
  DsForEachSheet(context->dataSet, ShowSheetOfWalk, &listing);
  DsForEachSheet(context->secondDataSet, ShowSheetOfWalk, &listing);
  return 1;
}

void ShowDataSheet(int32_t sheet, int mode, int32_t current) {
  char name[kDsNameSize + 8] = {};
  // Unnamed sheets are the interpreter's own working sheets.
  if (DsSheetNameByNumber(sheet, name) != 0 || !name[0]) return;
  std::string title = name;
  if (sheet == current) title += "*";
  // These values stay in the heading when the data system fills in nothing.
  DsDisplayFormat defaults{'F', 'R', 10, 'D', 2};
  DsGetSheetDefaultFormat(sheet, &defaults);
  int32_t count = DsGetColumnCount(sheet);
  if (count < 0) count = 0;
  int16_t last = 0;
  if (DsGetLastColumn(sheet, &last) != 0) last = 0;
  int open = 0, active = 0;
  // Column numbers run from 1 to last and may have gaps. If columns 1 and 4 exist and 4 alone has
  // values, last is 4, open is 2 and active is 1.
  for (int32_t j = 1; j <= last; ++j) {
    if (DsColumnExists(sheet, j)) ++open;
    if (DsColumnHasValues(sheet, j)) ++active;
  }
  if (mode == 1) {
    int binding = -1, scope = 0;
    // A sheet that the current unit's scopes do not hold is shown with scope 0.
    if (!FindScopedDataSheet(CurrentUnit(), sheet, &binding, &scope)) scope = 0;
    InterpPrintf("\nDataSheet(#%d): %s Scope: %u (%d cols, %d open, %d active)\n", static_cast<int>(sheet),
                 title.c_str(), static_cast<unsigned>(scope), static_cast<int>(count), open, active);
  } else {
    // Column 1 and row 1 are shown if the sheet supplies no current cell.
    int16_t column = 1;
    int32_t row = 1;
    DsGetCurrentColumn(sheet, &column);
    DsGetCurrentRow(sheet, &row);
    InterpPrintf("\nDataSheet: %s (%d columns, %d open, %d active) Current(Col, Row): (%d, %ld)\n", title.c_str(),
                 static_cast<int>(count), open, active, column, static_cast<long>(row));
  }
  InterpPrintf("%s", kRule);
  InterpPrintf("  Default Values for DataSheet: %c%7d%7d%7c%7c\n", DsTypeDisplayLetter(defaults.type),
               defaults.width, defaults.precision, defaults.justification, defaults.format);
  InterpPrintf("%s", kRule);
  // The headings must follow the row formats below: a vec row gives the name 8 characters and adds
  // use count and address, the other row gives it 16. From the length on, both rows are alike.
  InterpPrintf(mode == 1 ? "  #   Name Refs  Vec     Length  Type Width   Prec  Justif  Frmt  Desc\n"
                         : "  #            Name    Length  Type Width   Prec  Justif  Frmt  Desc\n");
  if (last == 0) InterpPrintf("No active columns.\n");
  for (int32_t j = 1; j <= last; ++j) {
    if (!DsColumnExists(sheet, j)) continue;
    char columnName[kDsNameSize] = {};
    DsGetColumnName(sheet, j, columnName);
    if (mode == 1) {
      const COL* values = DsGetColumn(sheet, j);
      InterpPrintf("%3d%8s", static_cast<int>(j), columnName);
      InterpPrintf("%3d%10p", values ? values->useCount : 0, static_cast<const void*>(values));
    } else {
      InterpPrintf("%3d%16s", static_cast<int>(j), columnName);
    }
    char type = 0;
    DsGetColumnType(sheet, j, &type);
    DsDisplayFormat format{};
    DsGetColumnFormat(sheet, j, &format);
    char description[128] = {};
    DsGetColumnDescription(sheet, j, description, sizeof description);
    InterpPrintf("%7ld%7c%7d%7d%7c%7c  %10s\n", static_cast<long>(DsGetColumnLength(sheet, j)),
                 DsTypeDisplayLetter(type), format.width, format.precision, format.justification, format.format,
                 description);
  }
  InterpPrintf("\n");
}

// ---------------------------------------------------------------- column and sheet names

int16_t fn_GETCOLNAMEl() {
  int16_t column = static_cast<int16_t>(GetLONGArg(1));
  // Removed before the look-up, so the error return leaves no argument behind either.
  PopArgs(1);
  char name[kDsNameSize] = {};
  if (DsGetColumnName(FetchCurrentDataSheet(), column, name) != 0) {
    UtlReportMessage(57, std::to_string(column));
    return -1;
  }
  return PushSTRINGResult(name) ? 1 : -1;
}

namespace {

// The column of the name in the sheet (a negative look-up code is reported
// with the name), or a null object of type U.
int16_t PushColumnOfSheet(int32_t sheet, const std::string& name) {
  // Stays null on the failing paths. A message is then followed by a 'U' object, so the statement
  // still finds a result on the stack; -1 means the push itself failed.
  COL* values = nullptr;
  if (sheet < 0) {
    UtlReportMessage(sheet, name);
  } else {
    // A name the sheet lacks is a column that does not exist.
    int column = DsFindColumnByName(sheet, name.c_str());
    // A negative result is the data system's own code and is reported as such; 0 means the name
    // was not found and becomes kDsNoSuchColumn.
    if (column <= 0) UtlReportMessage(column < 0 ? column : kDsNoSuchColumn, name);
    else values = DsGetColumn(sheet, column);
  }
  if (!values) return PushCOLResult('U', nullptr) ? 1 : -1;
  return PushCOLResult(values->type, values) ? 1 : -1;
}

// Returns a copy, which stays valid after PopArgs; a null text reads as empty.
std::string TextArg(uint32_t n) {
  const char* text = GetSTRINGArg(n);
  return text ? text : "";
}

}  // namespace

int16_t fn_GETCOLUMNs() {
  std::string name = TextArg(1);
  PopArgs(1);
  return PushColumnOfSheet(FetchCurrentDataSheet(), name);
}

int16_t fn_GETCOLUMNss() {
  std::string sheetName = TextArg(2);
  std::string name = TextArg(1);
  PopArgs(2);
  // A negative code from the sheet look-up is passed on as the sheet, and PushColumnOfSheet
  // reports it with the column's name.
  return PushColumnOfSheet(FindOrLoadDataSheet(sheetName.c_str()), name);
}

// ---------------------------------------------------------------- commands

namespace {

constexpr const char* kUnknownPrintObject = "Unknown or uninitialized print object.\n";

}  // namespace

int16_t fn_PRINTc() {
  uint16_t index = 0;
  if (!GetArgRecord(1, &index)) {
    InterpPrintf("%s", kUnknownPrintObject);
    return 1;
  }
  switch (char type = GetOpRefType(CurrentUnit(), index, false)) {
    case 'F':
    case 'S':
      // Each value on a line; the walk removes the column.
      return PrintColumnArg(type) ? 1 : -1;
    // Ten characters wide with 7 significant digits: pi prints as two blanks and 3.141593.
    case 'f': PrintFloatField(10, 7, GetFLOATArg(1)); break;
    case 'l': InterpPrintf("%ld", static_cast<long>(GetLONGArg(1))); break;
    case 's': {
      const char* text = GetSTRINGArg(1);
      InterpPrintf("%s", text ? text : "");
      break;
    }
    default:
      // The argument stays for the statement's end to clear.
      InterpPrintf("%s", kUnknownPrintObject);
      return 1;
  }
  // The scalar cases end here. The column case has returned already, since a second removal would
  // take an argument that is not its own.
  PopArgs(1);
  return 1;
}

int16_t fn_SHOWc() {
  const char* text = GetSTRINGArg(1);
  // CutFirstWord takes a writable text, so it gets a copy and the argument's record is left alone.
  std::string copy(text ? text : "");
  ShowCommand(CutFirstWord(copy.data()));
  return 1;
}

int16_t fn__TESTCOM1c() { return 1; }

int16_t fn_EXECUTESTRINGs() {
  const char* text = GetSTRINGArg(1);
  // The text's record is a temporary that the nested run may release.
  std::string copy(text ? text : "");
  PopArgs(1);
  // A text of nothing but spaces, or an empty one, holds no statement and is not compiled.
  if (copy.find_first_not_of(' ') == std::string::npos) return 1;
  CodeUnit* unit = CurrentUnit();
  if (!unit) return 1;
  char resultType = 0;
  // The nested text is compiled with the type checking of the unit that runs it.
  CompileAndRunText(copy.c_str(), unit, 4, unit->typeCheck, false, &resultType);
  return 1;
}

int16_t fn_DISPLAYc() {
  std::string copy = TextArg(1);
  ShowDataSheets(copy.data());
  return 1;
}

int16_t fn_HEAPCHECKc() {
  PopArgs(1);
  InterpPrintf("heapcheck is not implemented");
  return 1;
}

int16_t fn_SETDEBUGSTATEl() {
  // Keeps the low 16 bits: -1 is stored as 65535 and 65536 as 0.
  uint32_t state = static_cast<uint32_t>(GetLONGArg(1)) & 0xFFFFu;
  PopArgs(1);
  if (InterpContext* context = CurrentContext()) context->debugState = state;
  return 1;
}
