/*
 * Runs the rename, save and load commands on whole data sheets. For each, a script handler passes
 * the command text to a worker, which scans it with a small parser that collects the values in a
 * parse struct; the sheet is renamed, or a file touched, only after the scan has succeeded. Saving
 * and loading share one parser and one way to build the path, and differ by a mode letter.
 * Renaming returns 0 for success where the file commands return 1.
 */
#include "commands/sheet_files.h"

#include <string>

#include "builtins/toolbox.h"
#include "commands/command_framework.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/sheet_lookup.h"
#include "qkdsys.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

constexpr const char* kRenameKeywords[] = {"oldname", "newname", nullptr};
constexpr CommandFamily kRenameCommands{kRenameKeywords, kColumnCommandSets, 10, 10};
constexpr const char* kFileKeywords[] = {"datasheet", nullptr};
constexpr CommandFamily kFileCommands{kFileKeywords, kColumnCommandSets, 10, 10};

constexpr int kNoFileName = 115;
constexpr int kNoSheetName = 176;

// ---------------------------------------------------------------- RENAMEDS

struct RenameParse {
  // Set to the current sheet before the scan; only an oldname option changes it.
  int sheet = -1;
  std::string oldName;  // as written
  std::string newName;
  bool newNameGiven = false;
};

class RenameParser : public CommandParser {
 public:
  explicit RenameParser(RenameParse* parse) : parse_(parse) {}

  bool Keyword(CommandScan& scan, int index) override {
    std::string value;
    switch (index) {
      case 0: {
        if (!scan.TakeValue(&value)) return false;
        const int sheet = FindDataSheetByName(value.c_str());
        if (sheet < 0) return Fail(scan, sheet, value);
        parse_->sheet = sheet;
        parse_->oldName = value;
        return true;
      }
      case 1: {
        // Set before the value is read, so Finish keeps error 98 for a command without the newname
        // keyword and adds nothing to a value that failed.
        parse_->newNameGiven = true;
        if (!scan.TakeValue(&value)) return false;
        InterpContext* context = CurrentContext();
        if (int code = DsCheckSheetName(value.c_str(), context ? context->dataSet : 0)) return Fail(scan, code, value);
        parse_->newName = value;
        return true;
      }
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    // Only newname is compulsory; without oldname the current sheet is renamed.
    if (!parse_->newNameGiven) scan.CommandError(98, scan.Text());
  }

 private:
  // Every error fails the command, a look-up code too.
  static bool Fail(CommandScan& scan, int code, const std::string& text) {
    scan.MarkFailed();
    return scan.Error(code, text);
  }

  RenameParse* parse_;
};

// ---------------------------------------------------------------- SAVEDS and LOADDS

struct FileParse {
  std::string file;
  std::string sheetName;
};

// Index 0 is the datasheet option; every other index is taken as a bare word, the file name.
class FileParser : public CommandParser {
 public:
  explicit FileParser(FileParse* parse) : parse_(parse) {}

  bool Keyword(CommandScan& scan, int index) override {
    if (index == 0) {
      if (scan.EqualsEndsText()) return scan.Error(kNoSheetName);
      return scan.TakeValue(&parse_->sheetName);
    }
    // One file name is allowed: in "data1 data2" the second word gets error 73.
    if (!parse_->file.empty()) return scan.Error(73, scan.Word());
    parse_->file = scan.Word();
    return true;
  }

  void Finish(CommandScan& scan) override {
    // A scan that has already failed gets no second message about the file name.
    if (parse_->file.empty() && !scan.Failed()) scan.CommandError(kNoFileName);
  }

 private:
  FileParse* parse_;
};

const char* GivenOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The sheet's file path with the extension, and the sheet's name; false
// after BuildDataSheetPath's message.
bool SheetPath(const FileParse& parse, const char* extension, std::string* name, std::string* path) {
  // A missing datasheet option goes in as null. The sheet name to use comes back in *name, so the
  // callers work with that and not with parse.sheetName.
  return BuildDataSheetPath(GivenOrNull(parse.sheetName), parse.file.c_str(), ProjGetDirectory(kProjDataDir),
                            extension, name, path) != 0;
}

int16_t RunFileCommand(char mode) {
  return RunCommandHandler(
      [mode](const char* text, int line, int column) { return LoadSaveDataSheetCommand(text, line, column, mode); });
}

}  // namespace

int RenameDataSheetCommand(const char* text, int line, int column) {
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, "RenameDS");
  RenameParse parse;
  parse.sheet = GetCurrentDataSheet();
  {
    CommandScan scan(kRenameCommands, text, line, column);
    RenameParser parser(&parse);
    if (!scan.Run(parser)) return 1;
  }
  // Without oldname the name is looked up only for the text of message 528; the rename itself goes
  // by sheet number.
  if (parse.oldName.empty()) {
    char name[40] = {};
    DsSheetNameByNumber(parse.sheet, name);
    parse.oldName = name;
  }
  // A sheet of the second data set belongs to a scope, not to a name.
  if (parse.sheet >= kDsFirstSecondSheet) {
    ReportWorkError(528, parse.oldName);
    return 1;
  }
  if (int code = DsRenameSheet(parse.sheet, parse.newName.c_str(), 1)) {
    ReportWorkError(code, parse.newName);
    return 1;
  }
  return 0;
}

int SaveDataSheetFile(const char* sheetName, const char* path, int /*reserved*/) {
  const int sheet = FindDataSheetByName(sheetName);
  // The look-up code passes straight out, so the caller reports it in the same way as a failed
  // save.
  if (sheet < 0) return sheet;
  return DsSaveSheetFile(sheet, path);
}

int LoadSaveDataSheetCommand(const char* text, int line, int column, char mode) {
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, "");
  FileParse parse;
  {
    CommandScan scan(kFileCommands, text, line, column);
    FileParser parser(&parse);
    if (!scan.Run(parser)) return 0;
  }
  std::string name, path;
  if (!SheetPath(parse, ".QVD", &name, &path)) return 0;
  if (mode == 'S') {
    const int code = SaveDataSheetFile(name.c_str(), path.c_str(), 0);
    if (code < 0) {
      // A failed write says which file and why.
      const std::string reason = code == kDsWriteFailed ? DsSaveErrorText() : "";
      ReportWorkError(code, reason.empty() ? name : reason);
    }
    return code == 0;
  }
  int sheet = LoadDataSheetFile(name.c_str(), path.c_str(), 1, -1);
  // Only kDsFileNotReadable leads to the .DSF try; another negative code from the .QVD file is
  // reported with the sheet name. The second SheetPath overwrites path, so when neither file can
  // be read the message names the .DSF file.
  if (sheet == kDsFileNotReadable) {
    if (!SheetPath(parse, ".DSF", &name, &path)) return 0;
    sheet = LoadDataSheetFile(name.c_str(), path.c_str(), 1, -1);
    if (sheet == kDsFileNotReadable) {
      ReportWorkError(sheet, path);
      return 0;
    }
  }
  if (sheet < 0) ReportWorkError(sheet, name);
  return sheet > 0;
}

// Turns the worker's 0 for success into 1, which the file commands return already.
int16_t fn_RENAMEDSc() {
  return RunCommandHandler([](const char* text, int line, int column) {
    return RenameDataSheetCommand(text, line, column) == 0 ? 1 : 0;
  });
}
int16_t fn_SAVEDSc() { return RunFileCommand('S'); }
int16_t fn_LOADDSc() { return RunFileCommand('L'); }
