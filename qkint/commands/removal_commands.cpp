#include "builtins/removal_commands.h"

#include <string>
#include <vector>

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

constexpr const char* kNameKeywords[] = {"datasheet", "{", nullptr};
enum { kDataSheetKeyword = 0, kGroupKeyword = 1 };

// CONSTANT_STRING with the name, then the instruction, into the unit
// being compiled.
bool AppendNameInstruction(const std::string& name, Instruction instruction) {
  CodeUnit* unit = CompilingUnit(CurrentContext());
  return unit && unit->code && PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::CONSTANT_STRING)) &&
         PushCodeSTRING(unit->code, name.c_str()) && PushCodeINDEX(unit->code, static_cast<uint16_t>(instruction));
}

// The scan of the name family: the pending name and what went wrong.
struct NameScan {
  std::string pending;
  bool braced = false;
  bool bareWord = false;
  bool failed = false;
  int startLine = 0;  // where the text starts
  int startColumn = 0;
  int line = 0;  // the command's position for later messages
  int column = 0;
};

void ReadNames(const char* text, const CHARPMAT* lines, const CHARPMAT* tokens, NameScan* scan) {
  auto isToken = [&](int32_t i, char c) {
    return i < tokens->rows && tokens->row[i][0] == tokens->row[i][1] && *tokens->row[i][0] == c;
  };
  // Token i as the pending name; false after 20046.
  auto takePending = [&](int32_t i) {
    char* value = GetScanToken(i, tokens, nullptr);
    if (!value) {
      UtlReportMessage(20046, "", scan->line, scan->column);
      scan->failed = true;
      return false;
    }
    scan->pending = value;
    UtlFree(value);
    return true;
  };
  int32_t n = tokens->rows;
  for (int32_t i = 0; i < n; ++i) {
    int line = scan->startLine;
    int column = LINECOLVALUES(lines, tokens->row[i][0], text, scan->startColumn, &line);
    char* token = GetScanToken(i, tokens, nullptr);
    if (!token) {
      UtlReportMessage(20046, "", line, column);
      scan->failed = true;
      return;
    }
    std::string word = token;
    UtlFree(token);
    int message = 0;
    switch (FindKeyword(word.c_str(), kNameKeywords)) {
      case kDataSheetKeyword:
        if (!isToken(i + 1, '=') || i + 2 >= n) {
          message = 64;
          word.clear();
          break;
        }
        i += 2;
        if (!takePending(i)) return;
        break;
      case kGroupKeyword:
        if (i + 1 < n) {
          ++i;
          scan->line = scan->startLine;
          scan->column = LINECOLVALUES(lines, tokens->row[i][0], text, scan->startColumn, &scan->line);
          if (!takePending(i)) return;
        }
        scan->braced = true;
        break;
      default:
        if (scan->bareWord) {
          message = 73;
          break;
        }
        scan->bareWord = true;
        scan->pending = word;
        break;
    }
    if (message == 0) continue;
    UtlReportMessage(message, word, line, column);
    scan->failed = true;
    // Go on at the next keyword of the list.
    while (i + 1 < n) {
      char* next = GetScanToken(i + 1, tokens, nullptr);
      bool keyword = next && FindKeyword(next, kNameKeywords) >= 0;
      UtlFree(next);
      if (keyword) break;
      ++i;
    }
  }
}

}  // namespace

int DataSheetRemovalCommand(const char* text, int line, int column, char letter) {
  InterpContext* context = CurrentContext();
  if (context) SetMessagePrefix(context, "");
  NameScan scan;
  scan.line = scan.startLine = line;
  scan.column = scan.startColumn = column;
  int error = 0;
  CHARPMAT* lines = ScanStringReport(nullptr, text, kLineSplitSets, 10, &error, line, column);
  CHARPMAT* tokens = lines ? ScanStringReport(nullptr, text, kColumnCommandSets, 10, &error, line, column) : nullptr;
  if (!tokens) {
    DELETECHARPMAT(lines);
    return 0;
  }
  ReadNames(text, lines, tokens, &scan);
  DELETECHARPMAT(lines);
  DELETECHARPMAT(tokens);
  if (scan.bareWord && scan.braced) {
    UtlReportMessage(73, "", scan.line, scan.column);
    scan.failed = true;
  }
  if (scan.failed) return 0;

  if (letter == kCurrentDataSheet) {
    // The sheet becomes current while compiling too, so that later
    // statements compile against it; a sheet still to come is no error yet.
    int sheet = FindDataSheetByName(scan.pending.c_str());
    if (sheet > 0) SetCurrentDataSheet(sheet);
    return AppendNameInstruction(scan.pending, Instruction::SET_CURRENTDS) ? 1 : 0;
  }

  static constexpr ScanSets kNameSets{" ,\n", "", "", "", "", 0};
  CHARPMAT* names = ScanStringReport(nullptr, scan.pending.c_str(), kNameSets, 10, &error, scan.line, scan.column);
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
