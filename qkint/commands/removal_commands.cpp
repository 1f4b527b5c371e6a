/*
 * Carries out commands that open, select, clear, pack or remove columns, datasheets, files and
 * user functions. CommandScan walks the command text and hands its keywords to one of two parsers:
 * one collects a string of names, the other a parsed column list. DataSheetRemovalCommand then
 * works name by name, or appends instructions to the unit being compiled. ColumnRemovalCommand
 * turns its list into sheet and column references and works on those. The fn_ handlers at the end
 * enter through RunRemoval, which turns the 1 or 0 of the commands into 1 or -1.
 */
#include "commands/removal_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/block_commands.h"
#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/code_unit.h"
#include "engine/column_lists.h"
#include "engine/column_utilities.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "engine/user_functions.h"
#include "numerics/column_walks.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// Both parsers switch on these indexes. Any other index reaches their default case: a bare word in
// the name family, error 73 in the column family.
enum { kDataSheetKeyword = 0, kGroupKeyword = 1 };

// CONSTANT_STRING with the name, then the instruction, into the unit
// being compiled.
bool AppendNameInstruction(const std::string& name, Instruction instruction) {
  // False when no unit is being compiled or the unit has no code. The chain stops at the first
  // push that fails, and the callers turn false into 0.
  CodeUnit* unit = CompilingUnit(CurrentContext());
  return unit && unit->code && PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::CONSTANT_STRING)) &&
         PushCodeSTRING(unit->code, name.c_str()) && PushCodeINDEX(unit->code, static_cast<uint16_t>(instruction));
}

// The name family's cases: the pending name, braced or one bare word.
class NameParser : public CommandParser {
 public:
  NameParser(int line, int column, char letter) : line(line), column(column), letter_(letter) {}
  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheetKeyword:
        // Functions are not held in a sheet, so the datasheet keyword is refused with 73 for this
        // letter.
        if (letter_ == kRemoveFunctions) return scan.Error(73, scan.Word());
        return scan.TakeValue(&pending);
      case kGroupKeyword:
        // When nothing is taken but the scan has not stopped, pending and the position stay as
        // they were. braced is still set, so a bare word beside the group is still refused.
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
        // Only one name can be given without braces: in "A B" the word A is kept and B draws error
        // 73.
        if (bareWord) return scan.Error(73, scan.Word());
        bareWord = true;
        pending = scan.Word();
        return true;
    }
  }
  void Finish(CommandScan& scan) override {
    // This has to wait for the end of the text, because the bare word and the group can come in
    // either order.
    if (bareWord && braced) scan.ErrorAt(73, "", line, column);
  }

  std::string pending;
  bool braced = false;
  bool bareWord = false;
  int line;  // the command's position for later messages, or the group's
  int column;

 private:
  char letter_;
};

// A path of the current directory, "\" read as "/": exactly that file goes.
int DeleteNamedFile(const char* name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  // Any failure of std::remove, a file that does not exist included, becomes -28, which the caller
  // reports.
  return std::remove(path.c_str()) == 0 ? 0 : -28;
}

int RemoveNamedFunctions(const char* name) {
  std::vector<CodeUnit*> found;
  // A name that matches no function counts as done. A failed removal ends the loop, also with 0,
  // so neither case draws a message from DataSheetRemovalCommand.
  if (!FindUserFunction(name, &found)) return 0;
  for (CodeUnit* unit : found)
    if (!RemoveUserFunction(&unit)) break;
  return 0;
}

// One name's work by letter: 0 or the code to report.
int WorkOnName(const char* name, char letter) {
  switch (letter) {
    case kRemoveDataSheets:
    case kClearDataSheets: {
      int sheet = FindDataSheetByName(name);
      // A negative result is itself the code to report, so it is passed up unchanged.
      if (sheet < 0) return sheet;
      return letter == kRemoveDataSheets ? RemoveDataSheet(sheet, 0) : DsClearDataSheet(sheet);
    }
    case kDeleteFiles: return DeleteNamedFile(name);
    case kRemoveFunctions: return RemoveNamedFunctions(name);
    default: return 0;
  }
}

}  // namespace

int DataSheetRemovalCommand(const char* text, int line, int column, char letter) {
  InterpContext* context = CurrentContext();
  // Emptied first so that messages from the scan do not carry the name left by an earlier command.
  // The loop below sets it again for each name.
  if (context) SetMessagePrefix(context, "");
  NameParser parsed(line, column, letter);
  if (!CommandScan(kNameRemovalCommands, text, line, column).Run(parsed)) return 0;

  if (letter == kCurrentDataSheet) {
    // The sheet becomes current while compiling too, so that later
    // statements compile against it; a sheet still to come is no error yet.
    int sheet = FindDataSheetByName(parsed.pending.c_str());
    if (sheet > 0) SetCurrentDataSheet(sheet);
    // Appended whether or not the sheet was found above. The whole pending text is one name here
    // and is not split as it is below.
    return AppendNameInstruction(parsed.pending, Instruction::SET_CURRENTDS) ? 1 : 0;
  }

  int error = 0;
  static constexpr ScanSets kNameSets{" ,\n", "", "", "", "", 0};
  CHARPMAT* names = ScanStringReport(nullptr, parsed.pending.c_str(), kNameSets, 10, &error, parsed.line, parsed.column);
  if (!names) return 0;
  int result = 1;
  // The loop ends at the first failure and what was done before it stays done. With {A B C} and an
  // unknown B, A is removed, B is reported and C is not touched.
  for (int32_t i = 0; i < names->rows && result; ++i) {
    char* name = GetScanToken(i, names, nullptr);
    if (!name) {
      result = 0;
      break;
    }
    if (context) SetMessagePrefix(context, name);
    if (letter == kOpenDataSheets) {
      // Only the instruction is appended here; for this letter no sheet is looked up or made while
      // the names are worked through.
      if (!AppendNameInstruction(name, Instruction::CREATE_DATASHEET)) result = 0;
    } else if (int code = WorkOnName(name, letter)) {
      UtlReportMessage(code, context ? std::string_view(context->messagePrefix) : std::string_view(name), parsed.line,
                       parsed.column);
      result = 0;
    }
    // The name must live until the report is made, because without a context the message text is a
    // view into it.
    UtlFree(name);
  }
  DELETECHARPMAT(names);
  return result;
}

// ---------------------------------------------------------------- the column family

namespace {

constexpr char kColumnText[] = "DeleteCol";

// Holds the sheet and the one column list of the command. It owns the list, so copying is ruled
// out: two copies would delete the same list. A group is parsed at once against the sheet known at
// that moment, so a datasheet keyword affects only groups that follow it.
class ColumnGroupParser : public CommandParser {
 public:
  ColumnGroupParser() : sheet(GetCurrentDataSheet()) {}
  ~ColumnGroupParser() override { DeleteCOLLIST(list); }
  ColumnGroupParser(const ColumnGroupParser&) = delete;
  ColumnGroupParser& operator=(const ColumnGroupParser&) = delete;

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheetKeyword: {
        std::string value;
        if (!scan.TakeValue(&value)) return false;
        // The lookup takes the address of the name pointer, so it gets a heap copy, freed
        // afterwards through the same variable.
        char* name = CopyText(value);
        if (!name) return scan.Error(20046, kColumnText);
        int error = 0;
        sheet = GetDataSheetByName(&name, &error);
        UtlFree(name);
        return true;
      }
      case kGroupKeyword: {
        std::string group;
        if (!scan.TakeNext(&group) && scan.Stopped()) return false;
        given = true;
        // The group's position stays the current one after the command.
        if (InterpContext* context = CurrentContext()) {
          context->line = scan.Line();
          context->column = scan.Column();
        }
        // A later group replaces an earlier one, whose list would otherwise leak.
        DeleteCOLLIST(list);
        int error = 0;
        list = ParseColListReport(group.c_str(), scan.Line(), scan.Column(), &error, static_cast<int16_t>(sheet));
        if (error || !list) scan.MarkFailed();
        return true;
      }
      default: return scan.Error(73, scan.Word());
    }
  }
  void Finish(CommandScan& scan) override {
    // given is set even for a group that failed to parse, so a bad group does not also draw 110
    // for a missing one.
    if (!given) scan.CommandError(110, kColumnText);
  }

  int32_t sheet;
  bool given = false;
  COLLIST* list = nullptr;
};

void ReportWithPrefix(int code) {
  InterpContext* context = CurrentContext();
  UtlReportMessage(code, context ? std::string_view(context->messagePrefix) : std::string_view(), GetCurrentLine(),
                   kUtlNoPosition);
}

// The valid rows of the column under the mask, as a new float column.
COL* PackedColumn(const COL* column, const COL* mask, int32_t k) {
  // k must equal the number of nonzero cells in the mask: the new column gets k rows and k cells
  // are written from kept. With k at 0 the empty column is the result.
  COL* packed = DsNewColumn(k, 'F');
  if (!packed || k == 0) return packed;
  std::vector<unsigned char> values, selection;
  if (!ReadColumnCells(column, &values) || !ReadColumnCells(mask, &selection)) {
    DsFreeColumn(&packed);
    return nullptr;
  }
  std::vector<unsigned char> kept;
  kept.reserve(size_t(k) * 4);
  // Cells are moved as raw groups of 4 bytes; just the mask value is turned into a float. Mask 1,
  // 0, 1 over 5, 6, 7 keeps bytes 0 to 3 and 8 to 11, giving 5, 7. The values must reach at least
  // as far as the mask.
  for (size_t i = 0; i * 4 < selection.size(); ++i) {
    float keep;
    std::memcpy(&keep, &selection[i * 4], 4);
    if (keep != 0.0f) kept.insert(kept.end(), values.begin() + i * 4, values.begin() + i * 4 + 4);
  }
  if (!WriteColumnCells(packed, 0, kept.data(), k)) DsFreeColumn(&packed);
  return packed;
}

}  // namespace

// One mask is made for all the columns, and mask and values both come from the cut copies, so
// storing one packed column cannot disturb the next. With lengths 5 and 3 both copies have 3 rows;
// if row 2 is missing in either, k is 2 and both columns keep rows 1 and 3.
int PackColumns(const ColumnRefList* refs) {
  ColumnList* held = DsColumnsOfRefs(refs);
  if (!held) {
    ReportWithPrefix(20046);
    return 0;
  }
  // Rows past the shortest listed column count as missing: the mask is made
  // over copies cut to its length.
  int32_t shortest = -1;
  // The start of -1 means no column seen yet, so an empty column still counts and brings the
  // shortest length to 0.
  for (int16_t i = 0; i < held->count; ++i)
    if (COL* column = held->columns[i]; column && (shortest < 0 || column->length < shortest)) shortest = column->length;
  ColumnList* cut = DsNewColumnList(held->count > 0 ? held->count : 1);
  for (int16_t i = 0; cut && i < held->count; ++i) {
    COL* copy = held->columns[i] ? DsCopyColumn(held->columns[i]) : nullptr;
    if (copy && copy->length > shortest) DsSetColumnLength(copy, shortest, 1);
    // A null copy is appended too: the loop that stores the results pairs cut and refs by
    // position, so no place may be skipped.
    DsAppendToColumnList(cut, copy);
  }
  // The copies belong to this function and are released one by one before their list. For held
  // just the list is freed. The tests of cut let this run when that list could not be made.
  auto freeCut = [&] {
    for (int16_t i = 0; cut && i < cut->count; ++i) DsReleaseObject(&cut->columns[i]);
    DsFreeColumnList(&cut);
    DsFreeColumnList(&held);
  };
  if (!cut) {
    freeCut();
    ReportWithPrefix(20046);
    return 0;
  }
  int32_t k = 0;
  int16_t code = 0;
  COL* mask = ValidRowMaskOfCOLs(cut, &k, &code);
  if (!mask) {
    freeCut();
    ReportWithPrefix(code ? code : 20046);
    return 0;
  }
  int result = 1;
  // Stops at the first failure; columns stored before it stay packed.
  for (int16_t i = 0; i < refs->count && result; ++i) {
    COL* packed = PackedColumn(cut->columns[i], mask, k);
    if (!packed) {
      ReportWithPrefix(45504);
      result = 0;
    } else if (int stored = DsStoreColumn(refs->sheets[i], refs->columns[i], packed)) {
      ReportWithPrefix(stored);
      result = 0;
    }
    DsReleaseObject(&packed);
  }
  DsFreeColumn(&mask);
  freeCut();
  return result;
}

int ColumnRemovalCommand(const char* text, int line, int column, char letter) {
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, "");
  ColumnGroupParser parsed;
  if (!CommandScan(kColumnRemovalCommands, text, line, column).Run(parsed)) return 0;
  if (UtlPollUserBreak()) {
    UtlReportMessage(20273, kColumnText, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
  const bool existingOnly = letter == kClearColumns || letter == kPackColumns;
  // Some calls below give back no result that is used, so a message they raise shows only as a
  // changed stop count. The final return compares against this value again.
  const int stops = UtlGetStopCount();
  ColumnRefList* refs =
      BuildExistingColumnList(parsed.list, existingOnly ? kColumnsSkipMissing : kColumnsMayBeMade, false);
  int result = refs && UtlGetStopCount() == stops ? 1 : 0;
  // Without a new stop nothing has been reported yet, so the failure gets its message here. With
  // one, a second message is avoided.
  if (!refs && UtlGetStopCount() == stops) ReportWorkError(20046, kColumnText);
  if (result) {
    switch (letter) {
      case kClearColumns:
        for (int16_t i = 0; i < refs->count && result; ++i) {
          // Asked before each column, so a break leaves the earlier columns cleared and the rest
          // as they were.
          if (UtlPollUserBreak()) {
            UtlReportMessage(20273, kColumnText, kUtlNoPosition, kUtlNoPosition);
            result = 0;
          } else if (int code = DsClearColumnValues(refs->sheets[i], refs->columns[i])) {
            ReportWorkError(code);
            result = 0;
          }
        }
        break;
      case kDeleteColumns: DropColumnsInList(refs); break;
      case kPackColumns: result = PackColumns(refs); break;
      case kRemoveColumns: DropUnboundColumnsInList(refs); break;
      default: break;
    }
  }
  DsFreeColumnRefList(refs);
  return result && UtlGetStopCount() == stops ? 1 : 0;
}

namespace {

// The flag must fit the letter, because the two families share letters: 'D' with columns set
// deletes columns, and without it removes datasheets. A null text argument is read as empty text.
int16_t RunRemoval(char letter, bool columns) {
  const char* text = GetSTRINGArg(1);
  std::string copy = text ? text : "";
  int column = GetLONGArg(2);
  int line = GetCurrentLine();
  int done = columns ? ColumnRemovalCommand(copy.c_str(), line, column, letter)
                     : DataSheetRemovalCommand(copy.c_str(), line, column, letter);
  return done ? 1 : -1;
}

}  // namespace

int16_t fn_DELETECOLc() { return RunRemoval(kDeleteColumns, true); }
int16_t fn_CLEARCOLc() { return RunRemoval(kClearColumns, true); }
int16_t fn_PACKCOLc() { return RunRemoval(kPackColumns, true); }
int16_t fn_REMOVECOLc() { return RunRemoval(kRemoveColumns, true); }
int16_t fn_REMOVEDSc() { return RunRemoval(kRemoveDataSheets, false); }
int16_t fn_DELETEDSc() { return RunRemoval(kRemoveDataSheets, false); }
int16_t fn_CLEARDSc() { return RunRemoval(kClearDataSheets, false); }
int16_t fn_DELETEFILEc() { return RunRemoval(kDeleteFiles, false); }
int16_t fn_REMOVEFUNCTIONc() { return RunRemoval(kRemoveFunctions, false); }
