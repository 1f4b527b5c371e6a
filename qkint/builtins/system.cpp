#include "builtins/system.h"

#include <cctype>
#include <string>

#include "builtins/column_output.h"
#include "engine/command_scan.h"
#include "engine/compiler.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/statement_text.h"
#include "engine/strings.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "qkutl.h"

namespace {

constexpr size_t kShowTextLimit = 127;

const char* const kOnOff[] = {"on", "off", nullptr};

// 1 for on, 0 for off, -1 after 73.
int OnOrOff(const char* name, char* text) {
  char* word = CutFirstWord(text);
  int found = FindKeyword(word, kOnOff);
  if (found >= 0) return found == 0 ? 1 : 0;
  InterpContext* context = CurrentContext();
  std::string prefix = std::string("Command: ") + name + ", Subcommand: " + word;
  if (!context) {
    UtlReportMessage(73, prefix);
    return -1;
  }
  SetMessagePrefix(context, prefix);
  UtlReportMessage(73, context->messagePrefix, context->line, context->tokenColumn);
  return -1;
}

}  // namespace

int SetCaseSenOption(char* text) {
  int on = OnOrOff("CaseSen", text);
  if (on >= 0) SetExactNameCompares(on == 1);
  return on >= 0;
}

int SetConvertLTOFOption(char* text) {
  int on = OnOrOff("ConvertLTOF", text);
  InterpContext* context = CurrentContext();
  if (on >= 0 && context) context->convertLTOF = static_cast<int16_t>(on);
  return on >= 0;
}

int SetIntegerDivideOption(char* text) {
  int on = OnOrOff("IntegerDivide", text);
  InterpContext* context = CurrentContext();
  if (on >= 0 && context) context->floatDivision = static_cast<int16_t>(on == 1 ? 0 : 1);
  return on >= 0;
}

int SetLinesOption(char* text) {
  int on = OnOrOff("LINES", text);
  InterpContext* context = CurrentContext();
  if (on >= 0 && context) {
    context->lineNumbers = static_cast<int16_t>(on);
    if (on == 0) context->line = -1;
  }
  return on >= 0;
}

void ShowCommand(const char* text) {
  std::string key(text ? text : "");
  if (key.size() > kShowTextLimit) key.resize(kShowTextLimit);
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
    // The data sheets' listing follows here once data sheets can be listed.
    ShowUserFunctions(false);
    ShowScalars(unit, false);
  } else {
    ShowScalars(unit, false);
  }
}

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
    if (char* entry = offset >= 0 ? GlobalEntry(static_cast<uint16_t>(offset)) : nullptr) {
      if (GlobalEntryLetter(entry) == 's') {
        UtlFree(GlobalEntryText(entry));
        SetGlobalEntryText(entry, nullptr);
      }
      entry[0] = 0;
    }
    UtlFree(name);
  }
  DELETECHARPMAT(names);
  return 1;
}

int ShowUserFunctions(bool showAddress) {
  InterpContext* context = CurrentContext();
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

void PrintFloatField(int width, int precision, float value) {
  if (IsMissingFloat(value))
    InterpPrintf("%*s", width, "M");
  else
    InterpPrintf("%*.*G", width, precision, static_cast<double>(value));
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
  PopArgs(1);
  return 1;
}

int16_t fn_SHOWc() {
  const char* text = GetSTRINGArg(1);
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
  if (copy.find_first_not_of(' ') == std::string::npos) return 1;
  CodeUnit* unit = CurrentUnit();
  if (!unit) return 1;
  char resultType = 0;
  CompileAndRunText(copy.c_str(), unit, 4, unit->typeCheck, false, &resultType);
  return 1;
}
