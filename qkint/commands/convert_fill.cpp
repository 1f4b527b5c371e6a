/*
 * Runs a conversion or a fill over a list of columns by calling opcode handlers directly.
 * ConvertFillCommand scans the text into a ConvertParse, then ConvertColumns or FillColumns
 * compiles and runs the argument text once and keeps the stack indexes of its values. For each
 * column the stack is emptied and those values are pushed again before the opcode picked by the
 * type signature runs. Results replace a column or are appended to it. Failures come back as a
 * code, reported once at the end, or through failedOpcode, which lets the loop reach further
 * columns.
 */
#include "commands/convert_fill.h"

#include <string>
#include <vector>

#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_args.h"
#include "engine/column_lists.h"
#include "engine/code_unit.h"
#include "engine/column_utilities.h"
#include "engine/compiler.h"
#include "engine/core_table.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/opcodes.h"
#include "engine/resolve.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/word_tables.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// These are indexes into kConvertKeywords, so the two must keep the same order.
enum ConvertKeyword { kDataSheet = 0, kGroup, kArgs, kWith, kUsing };

// Operation indexes of the fill table.
enum FillWord { kAddSeq = 0, kMissings, kRandNormal, kRandUniform };

// The list is owned here, but nothing frees it automatically: ConvertFillCommand deletes it after
// the work.
struct ConvertParse {
  const WordTableRecord* table = nullptr;
  int sheet = -1;
  COLLIST* list = nullptr;
  bool haveGroup = false;
  int operations = 0;
  int word = -1;
  std::string args;
};

class ConvertParser : public CommandParser {
 public:
  ConvertParser(ConvertParse* parse, bool fill) : parse_(parse), fill_(fill) {}

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return SheetName(scan);
      case kGroup: {
        std::string text;
        // At the end of the text TakeNext also gives false, but without stopping the scan; the
        // list is then parsed from an empty text.
        if (!scan.TakeNext(&text) && scan.Stopped()) return false;
        parse_->haveGroup = true;
        int error = 0;
        // A later group replaces an earlier one. Its columns are read against the sheet known at
        // this point, so a DataSheet setting has to come before the group to affect it.
        DeleteCOLLIST(parse_->list);
        parse_->list = ParseColListReport(text.c_str(), scan.Line(), scan.Column(), &error,
                                          static_cast<int16_t>(parse_->sheet));
        // The list parser does not report through the scan, so the failure has to be marked by
        // hand. Returning true keeps the scan going with the tokens after the group.
        if (error || !parse_->list) scan.MarkFailed();
        return true;
      }
      case kArgs: return scan.TakeList(&parse_->args);
      case kWith:
      case kUsing: return true;
      default: {
        // Counted before the look-up, so an unknown word gives 73 but not also 96 for a missing
        // operation.
        ++parse_->operations;
        int word = FindWordInTable(scan.Word().c_str(), parse_->table);
        if (word < 0) return scan.Error(73, scan.Word());
        parse_->word = word;
        return true;
      }
    }
  }

  void Finish(CommandScan& scan) override {
    const char* prefix = fill_ ? "FillNumCol" : "Convert";
    SetMessagePrefix(CurrentContext(), prefix);
    if (!parse_->haveGroup) scan.CommandError(110, prefix);
    if (parse_->operations == 0) scan.CommandError(96, prefix);
    if (parse_->operations > 1) scan.CommandError(193, prefix);
  }

 private:
  bool SheetName(CommandScan& scan) {
    std::string value;
    int sheet = -1;
    if (!TakeSheetName(scan, &value, &sheet)) return false;
    // Only a fill makes a sheet that was not found; a conversion reports the look-up code.
    if (sheet < 0 && fill_) sheet = CreateCurrentDataSheet(value.c_str());
    if (sheet < 0) return scan.Error(sheet, value);
    parse_->sheet = sheet;
    return true;
  }

  ConvertParse* parse_;
  bool fill_;
};

const char* Prefix() {
  InterpContext* context = CurrentContext();
  return context ? context->messagePrefix.c_str() : "";
}

// The argument text compiled and run in the running unit: its values stay
// on the stack and their type letters are appended to the signature.
// 1, or 0 (the compile has reported why).
int CompileArguments(const std::string& text, std::string* signature, std::vector<uint16_t>* saved) {
  CodeUnit* unit = CurrentUnit();
  if (!unit) return 0;
  size_t before = signature->size();
  if (CompileAndRunText(text.c_str(), unit, 1, unit->typeCheck, false, nullptr, signature) != 1) return 0;
  // Their stack entries, deepest first, to be pushed again for each column.
  // Untyped expressions (TypeCheck off) have their type now that they ran.
  auto count = static_cast<uint32_t>(signature->size() - before);
  // Argument 1 is the top of the stack, so counting down from count visits the values in the order
  // they were pushed. With before = 1 and two values, n = 2 belongs to letter 1 and n = 1 to
  // letter 2.
  for (uint32_t n = count; n >= 1; --n) {
    uint16_t index = 0;
    if (!GetArgRecord(n, &index)) return 0;
    saved->push_back(index);
    char& letter = (*signature)[before + count - n];
    if (letter == 'U') letter = GetArgType(n);
  }
  return 1;
}

// The temporaries one column's call made (its column argument, the
// handler's results) go when the column is done, so that one command does
// any number of columns.
class ColumnTemporaries {
 public:
  // The mark must be taken after CompileArguments has run: entries that existed by then lie below
  // it and survive each Release.
  ColumnTemporaries() : unit_(CurrentUnit()), mark_(unit_ && unit_->variables ? unit_->variables->count : 0) {}
  void Release() {
    CORE_TABLE* table = unit_ ? unit_->variables : nullptr;
    if (!table) return;
    // Runs from the newest entry down to the mark: with count 7 and mark 5 it releases entries 6
    // and 5.
    for (uint32_t i = table->count; i-- > mark_;) ReleaseVariableValue(CoreTableAt<VariableRecord>(table, i));
    if (table->count > mark_) table->count = mark_;
  }

 private:
  CodeUnit* unit_;
  uint32_t mark_;
};

int PushSaved(const std::vector<uint16_t>& saved) {
  CallFrame* frame = CurrentCallFrame();
  if (!frame || !frame->argStack) return 0;
  // Pushing in saved order, deepest first, restores the layout for which the signature was built.
  for (uint16_t index : saved)
    if (!PushArgIndex(frame->argStack, index)) return 0;
  return 1;
}

int ConvertColumns(const ConvertParse& parse, int* failedOpcode) {
  ClearArgStack();
  ColumnRefList* refs = BuildExistingColumnList(parse.list, kColumnsMayBeMade, false);
  if (!refs) return 20046;
  const std::string word = WordName(parse.table, parse.word);
  std::vector<std::pair<int32_t, int32_t>> columns;
  bool formatted = false;
  for (int16_t i = 0; i < refs->count; ++i) {
    int32_t sheet = refs->sheets[i], column = refs->columns[i];
    // Columns with values are collected for the opcode; the others are dealt with here and never
    // reach it.
    if (DsColumnHasValues(sheet, column)) {
      columns.push_back({sheet, column});
      continue;
    }
    // An empty column only changes how it will show.
    char type = 0;
    DsGetColumnType(sheet, column, &type);
    bool toText = NameCompare(word.c_str(), "ftos") == 0 && type == 'F';
    bool toNumber = NameCompare(word.c_str(), "stof") == 0 && type == 'S';
    if (toText || toNumber) {
      DsSetColumnFormat(sheet, column, kDsKeepSetting, kDsKeepSetting, toText ? 'C' : 'D', kDsKeepSetting);
      formatted = true;
    }
  }
  DsFreeColumnRefList(refs);
  // With no values anywhere, a changed format counts as success; otherwise there was nothing to
  // convert and the result is 250.
  if (columns.empty()) return formatted ? 0 : 250;
  // The slot of the column's argument goes first, below the arguments.
  std::string signature = "F";
  std::vector<uint16_t> saved;
  int code = 0;
  // The placeholder takes the place of the column argument while the arguments are compiled above
  // it; the first column's PopArgs removes it.
  if (!PushLONGResult(0)) code = 20046;
  else if (!CompileArguments(parse.args, &signature, &saved)) code = -1;
  int remembered = 0;
  ColumnTemporaries temporaries;
  // Release sits in the loop's step, so a continue passes through it too.
  for (size_t k = 0; code == 0 && k < columns.size(); ++k, temporaries.Release()) {
    auto [sheet, column] = columns[k];
    char name[kDsNameSize] = {};
    char type = 0;
    if ((code = DsGetColumnName(sheet, column, name)) != 0 || (code = DsGetColumnType(sheet, column, &type)) != 0)
      break;
    // Only the first letter changes between columns: with one argument of type F, a text column is
    // matched as "SF" and a number column as "FF".
    signature[0] = type;
    int opcode = -1;
    if (!MatchOpcodeSignature(parse.table, parse.word, signature.c_str(), &opcode)) {
      // A column with no matching signature does not end the loop. The others are still converted,
      // and 141 is returned at the end unless a later code takes its place.
      remembered = 141;
      continue;
    }
    // Clears whatever the previous round left, so that the stack holds exactly the column and the
    // saved arguments.
    PopArgs(GetArgCount());
    if (!PushCOLResult(type, DsGetColumn(sheet, column)) || !PushSaved(saved)) {
      code = 20046;
      break;
    }
    if (!RunOpcodeChecked(opcode)) {
      *failedOpcode = 1;
      // RunOpcodeChecked has already reset a stop raised by the handler; if the run still counts
      // as stopped, no further column is tried.
      if (IsRunStopped()) break;
      continue;
    }
    code = StoreResultAsColumn(1, sheet, column);
    if (GetRunStopCount() != 0) break;
  }
  ClearArgStack();
  return code ? code : remembered;
}

// 10295 with the column's label; false when the label could not be made
// (its reason is reported), which the message then goes without.
bool ReportNotAFloatColumn(int32_t sheet, int32_t column) {
  std::string label;
  bool made = GetColumnLabel(sheet, column, &label) != 0;
  UtlReportMessage(10295, made ? label : "", GetCurrentLine(), kUtlNoPosition);
  return made;
}

int FillColumns(const ConvertParse& parse, int* failedOpcode) {
  ClearArgStack();
  ColumnRefList* refs = BuildExistingColumnList(parse.list, kColumnsMayBeMade, true);
  if (!refs) return 20046;
  int code = 0;
  std::string signature;
  std::vector<uint16_t> saved;
  int opcode = -1;
  int32_t n = 0;
  if (refs->count == 0) code = 194;
  else if (parse.args.empty()) code = 212;
  else if (!CompileArguments(parse.args, &signature, &saved)) code = -1;
  else if (!MatchOpcodeSignature(parse.table, parse.word, signature.c_str(), &opcode)) code = 141;
  // Arguments are numbered from the top, so the number of values is also the position of the first
  // one written, which holds the count.
  const auto first = static_cast<uint32_t>(saved.size());
  int32_t rows = 0;
  if (code == 0) {
    n = GetLONGArg(first);
    // A negative count means filling up to the row count of the first column's sheet. It is read
    // once before the loop, so the filling itself cannot move the target.
    if (n < 0) {
      rows = DsGetSheetRowCount(refs->sheets[0]);
      if (rows < 1) {
        char name[40] = {};
        DsSheetNameByNumber(refs->sheets[0], name);
        // The final message is built with the prefix, which now carries the sheet's name instead
        // of the command's.
        SetMessagePrefix(CurrentContext(), name);
        code = 558;
      }
    }
  }
  ColumnTemporaries temporaries;
  for (int16_t i = 0; code == 0 && i < refs->count; ++i, temporaries.Release()) {
    int32_t sheet = refs->sheets[i], column = refs->columns[i];
    char type = 0;
    if ((code = DsGetColumnType(sheet, column, &type)) != 0) {
      SetMessagePrefix(CurrentContext(), std::to_string(column));
      break;
    }
    PopArgs(GetArgCount());
    if (!PushSaved(saved)) {
      code = 20046;
      break;
    }
    COL* values = DsGetColumn(sheet, column);
    if (values) {
      if (n < 0) {
        // With 10 rows, a column of 7 values needs 3 more and one of 10 is skipped. One of 12
        // gives 75, which can happen because the list may name columns of a sheet other than the
        // one measured.
        int32_t add = rows - values->length;
        if (add == 0) continue;
        if (add < 0) {
          code = 75;
          break;
        }
        // Every column gets the same saved entries pushed again, so a count written for one column
        // must be overwritten for the next.
        SetLONGArg(first, add);
      }
      int32_t count = n < 0 ? rows - values->length : n;
      // Appending missing values to a column that has values needs no generator: numbers get
      // missing values, texts get empty ones, and other types are left alone.
      if (parse.word == kMissings) {
        if (type == 'F') code = DsAppendMissing(sheet, column, count);
        else if (type == 'S') code = DsAppendEmptyTexts(sheet, column, count);
        continue;
      }
      if (type != 'F') {
        // A column that holds values of another kind ends the fill.
        if (ReportNotAFloatColumn(sheet, column)) break;
        continue;
      }
      if (!RunOpcodeChecked(opcode)) {
        *failedOpcode = 1;
        break;
      }
      int32_t length = 0;
      COL* generated = GetCOLArg(1, &length, false, false);
      if (!generated) {
        code = 158;
        break;
      }
      // The sheet gets a column of its own with the new values after its
      // old ones; other holders keep what they hold.
      COL* own = DsCopyColumn(values);
      if (!own) code = 20046;
      else if ((code = DsConcatColumns(own, generated)) == 0) code = DsStoreColumn(sheet, column, own);
      DsReleaseObject(&own);
      PopArgs(1);
    } else {
      // A column without values needs the full row count, not the shortfall written for an earlier
      // column.
      if (n < 0) SetLONGArg(first, rows);
      if (type != 'F') {
        if (!ReportNotAFloatColumn(sheet, column)) break;
        continue;
      }
      // Here a failed generator only skips the column, while a failure on a column with values
      // ends the fill.
      if (!RunOpcodeChecked(opcode)) {
        *failedOpcode = 1;
        continue;
      }
      code = StoreResultAsColumn(1, sheet, column);
      if (code == 0 && GetRunStopCount() > 0) break;
    }
  }
  DsFreeColumnRefList(refs);
  ClearArgStack();
  return code;
}

}  // namespace

int RunOpcodeChecked(int opcode) {
  // Comparing counts ignores stops raised before this call. The reset lets the caller go on, so
  // the caller must remember the failure itself.
  int before = GetRunStopCount();
  CallOpcodeHandler(opcode);
  if (GetRunStopCount() > before) {
    ResetRunStop();
    return 0;
  }
  return 1;
}

int StoreResultAsColumn(uint32_t n, int32_t sheet, int32_t column) {
  VariableRecord* record = GetArgRecord(n);
  // Only a temporary on the stack is accepted as a result; anything else gives 75, and a temporary
  // that holds no column gives 158.
  if (!record || record->scope != kScopeTemporary) return 75;
  if ((record->kindFlags & kVarKindMask) != kVarObject || !record->column) return 158;
  COL* result = record->column;
  if (!DsColumnExists(sheet, column) && DsCreateColumn(sheet, column, result->type) != 0) return -13;
  if (DsStoreColumn(sheet, column, result) != 0) return -13;
  // Popped only after the store, since the column was reached through this record. It removes the
  // top entry, which is the result when n is 1, and on an error the entry stays for the caller to
  // clear.
  PopArgs(1);
  return 0;
}

int ConvertFillCommand(const char* text, int line, int column, char letter) {
  bool fill = letter == 'F';
  ConvertParse parse;
  // The current sheet is the default for a command that names none.
  parse.sheet = GetCurrentDataSheet();
  GetWordTable(fill ? kWordsFill : kWordsConversion, &parse.table);
  CommandScan scan(kConvertCommands, text, line, column);
  ConvertParser parser(&parse, fill);
  // Without a word table no operation could be looked up, so the command fails before anything is
  // scanned.
  int result = parse.table ? scan.Run(parser) : 0;
  if (result) {
    int failedOpcode = 0;
    int code = fill ? FillColumns(parse, &failedOpcode) : ConvertColumns(parse, &failedOpcode);
    // Codes of -1 follow a message already reported.
    if (code > 0 || code < -1) UtlReportMessage(code, Prefix(), line, column);
    // The loop went on past a failed opcode; the command still failed.
    if (failedOpcode && !IsRunStopped()) SetRunState(1);
    result = code == 0 && !failedOpcode ? 1 : 0;
  }
  // Reached on failure too, since a failed scan may already have made a list.
  DeleteCOLLIST(parse.list);
  return result;
}

int16_t fn_CONVERTc() {
  return RunCommandHandler(
      [](const char* text, int line, int column) { return ConvertFillCommand(text, line, column, 'C'); });
}

int16_t fn_FILLNUMCOLc() {
  return RunCommandHandler(
      [](const char* text, int line, int column) { return ConvertFillCommand(text, line, column, 'F'); });
}
