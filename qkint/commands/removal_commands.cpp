#include "commands/removal_commands.h"

#include <string>

#include "commands/command_framework.h"
#include "engine/code_unit.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

enum { kDataSheetKeyword = 0, kGroupKeyword = 1 };

// CONSTANT_STRING with the name, then the instruction, into the unit
// being compiled.
bool AppendNameInstruction(const std::string& name, Instruction instruction) {
  CodeUnit* unit = CompilingUnit(CurrentContext());
  return unit && unit->code && PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::CONSTANT_STRING)) &&
         PushCodeSTRING(unit->code, name.c_str()) && PushCodeINDEX(unit->code, static_cast<uint16_t>(instruction));
}

// The name family's cases: the pending name, braced or one bare word.
class NameParser : public CommandParser {
 public:
  NameParser(int line, int column) : line(line), column(column) {}
  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheetKeyword: return scan.TakeValue(&pending);
      case kGroupKeyword:
        if (std::string group; scan.TakeNext(&group)) {
          pending = group;
          line = scan.Line();
          column = scan.Column();
        } else if (scan.Stopped()) {
          return false;
        }
        braced = true;
        return true;
      default:
        if (bareWord) return scan.Error(73, scan.Word());
        bareWord = true;
        pending = scan.Word();
        return true;
    }
  }
  void Finish(CommandScan& scan) override {
    if (bareWord && braced) scan.ErrorAt(73, "", line, column);
  }

  std::string pending;
  bool braced = false;
  bool bareWord = false;
  int line;  // the command's position for later messages, or the group's
  int column;
};

}  // namespace

int DataSheetRemovalCommand(const char* text, int line, int column, char letter) {
  InterpContext* context = CurrentContext();
  if (context) SetMessagePrefix(context, "");
  NameParser parsed(line, column);
  if (!CommandScan(kNameRemovalCommands, text, line, column).Run(parsed)) return 0;

  if (letter == kCurrentDataSheet) {
    // The sheet becomes current while compiling too, so that later
    // statements compile against it; a sheet still to come is no error yet.
    int sheet = FindDataSheetByName(parsed.pending.c_str());
    if (sheet > 0) SetCurrentDataSheet(sheet);
    return AppendNameInstruction(parsed.pending, Instruction::SET_CURRENTDS) ? 1 : 0;
  }

  int error = 0;
  static constexpr ScanSets kNameSets{" ,\n", "", "", "", "", 0};
  CHARPMAT* names = ScanStringReport(nullptr, parsed.pending.c_str(), kNameSets, 10, &error, parsed.line, parsed.column);
  if (!names) return 0;
  int result = 1;
  for (int32_t i = 0; i < names->rows && result; ++i) {
    char* name = GetScanToken(i, names, nullptr);
    if (!name) {
      result = 0;
      break;
    }
    if (context) SetMessagePrefix(context, name);
    if (letter != kOpenDataSheets || !AppendNameInstruction(name, Instruction::CREATE_DATASHEET)) result = 0;
    UtlFree(name);
  }
  DELETECHARPMAT(names);
  return result;
}
