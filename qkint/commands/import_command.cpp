// The IMPORT command: its options read from the command text, the file
// read by the reader of its type into a sheet of the reader's own, and that
// sheet copied into the target sheet.
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "commands/command_framework.h"
#include "commands/import.h"
#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

// Keyword() switches on a word's place in this table through ImportKeyword, so table and enum must
// keep the same order; a new word needs an entry in both and a case in the switch.
constexpr const char* kImportKeywords[] = {"FileName", "FileType",   "to",         "DataSheet",
                                           "TargetStartCol", "StartCol", "EndCol",     "NameRow",
                                           "StartRow", "EndRow",     "ColNames",   "Format",
                                           "Delimiters", "Preview",  "SeparateDelimiters", "TrimMissings",
                                           nullptr};
enum ImportKeyword {
  kFileName,
  kFileType,
  kTo,
  kDataSheet,
  kTargetStartCol,
  kStartCol,
  kEndCol,
  kNameRow,
  kStartRow,
  kEndRow,
  kColNames,
  kFormat,
  kDelimiters,
  kPreview,
  kSeparateDelimiters,
  kTrimMissings,
};
constexpr CommandFamily kImportCommands{kImportKeywords, kImportCommandSets, 10, 40};

// Indexed by file type, in step with kImportFileTypes: EXCEL is type 4 and gives 7. Type 2 (LOTUS)
// has code 0, so a caller must test for a code below 0, not for zero.
constexpr int kTranslatorCodes[] = {-1, -1, 0, 6, 7, 9, 10, 11, 12, 13, 14, 16, -1, 17};

// The defaults are what ImportDataFile receives when a keyword is absent. The optional texts keep
// "not given", passed on as null, apart from "given but empty".
struct ImportOptions {
  int16_t fileType = -1;
  std::optional<std::string> fileName;
  std::optional<std::string> sheetName;
  int16_t targetStartColumn = -1;  // -1 not given, 0 END
  std::optional<std::string> columnNames;
  std::optional<std::string> format;
  int16_t startColumn = 1;
  int16_t endColumn = 0;  // 0: the last field
  int32_t nameRow = -1;   // -1 not given, 0 NONE
  int32_t startRow = 1;
  int32_t endRow = 0;  // 0: the end of the file
  std::optional<std::string> delimiters;
  int16_t preview = 0;
  int16_t merge = 1;
  int16_t trim = 0;
};

// The pointer is the option's own storage, so the ImportOptions must outlive the call it is passed
// to.
const char* OrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The text's leading decimal integer: blanks and one sign before it, 0
// without digits, held to 32 bits.
int32_t LeadingInteger(const std::string& text) {
  // "  -12abc" gives -12: reading stops at the first character that is not a digit.
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  int64_t value = 0;
  // The cap is 2147483648, one above INT32_MAX, so that the negative limit can still be reached; a
  // positive value is lowered to INT32_MAX afterwards. Capping at every digit also keeps value *
  // 10 well inside 64 bits.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
  return static_cast<int32_t>(value);
}

// Handling a keyword only fills options; no file or sheet is touched until ImportCommand has seen
// the whole text parsed without error.
class ImportParser : public CommandParser {
 public:
  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kFileName: return Text(scan, &options.fileName);
      case kFileType: {
        std::string value;
        if (!scan.TakeValue(&value)) return false;
        // The position found is stored as the file type itself, so kImportFileTypes, the
        // kImport... constants and kTranslatorCodes have to stay aligned.
        int type = FindKeyword(value.c_str(), kImportFileTypes);
        if (type < 0) return scan.Error(99, value);
        options.fileType = static_cast<int16_t>(type);
        return true;
      }
      // A connecting word without a value: it is accepted and changes nothing.
      case kTo: return true;
      case kDataSheet: return Text(scan, &options.sheetName);
      case kTargetStartCol: return Column(scan, &options.targetStartColumn, true);
      case kStartCol: return Column(scan, &options.startColumn, false);
      case kEndCol: return Column(scan, &options.endColumn, true);
      case kNameRow: return Row(scan, &options.nameRow, "NONE");
      case kStartRow: {
        std::string value;
        if (!scan.TakeValue(&value)) return false;
        // Text without digits counts as 0 and is accepted; a negative row is refused with message
        // 100.
        int32_t row = LeadingInteger(value);
        if (row < 0) return scan.Error(100, value);
        options.startRow = row;
        return true;
      }
      case kEndRow: return Row(scan, &options.endRow, "END");
      case kColNames: return List(scan, &options.columnNames, true);
      case kFormat: return List(scan, &options.format, true);
      case kDelimiters: return List(scan, &options.delimiters, false);
      case kPreview: options.preview = 1; return true;
      case kSeparateDelimiters: options.merge = 0; return true;
      case kTrimMissings: options.trim = 1; return true;
      default: return scan.Error(73, scan.Word());
    }
  }

  // The three required options are tested in this order and the first one lacking is reported.
  // fileType is still -1 when no FileType was given.
  void Finish(CommandScan& scan) override {
    if (!options.fileName)
      scan.CommandError(115, scan.Text());
    else if (options.fileType < 0)
      scan.CommandError(184, scan.Text());
    else if (!options.sheetName)
      scan.CommandError(176, scan.Text());
  }

  ImportOptions options;

 private:
  static bool Text(CommandScan& scan, std::optional<std::string>* field) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    *field = std::move(value);
    return true;
  }
  static bool List(CommandScan& scan, std::optional<std::string>* field, bool raw) {
    std::string inside;
    if (!scan.TakeList(&inside, raw)) return false;
    *field = std::move(inside);
    return true;
  }
  // A column value, "END" giving 0 where allowed; a bad one leaves the
  // option as it was.
  static bool Column(CommandScan& scan, int16_t* field, bool end) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    if (end && NameCompare(value.c_str(), "END") == 0) {
      *field = 0;
      return true;
    }
    // ParseImportColumn needs somewhere to note that letters were used; the command makes no use
    // of it.
    int letters = 0;
    int column = ParseImportColumn(value.c_str(), &letters);
    if (column >= 1) *field = static_cast<int16_t>(column);
    // A negative column is itself the message number (-294). An empty value gives 0, which is no
    // error and leaves the default in place.
    return column >= 0 || scan.Error(column, value);
  }
  // The given word (NONE or END) is stored as 0, and so is text without digits.
  static bool Row(CommandScan& scan, int32_t* field, const char* word) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    *field = NameCompare(value.c_str(), word) == 0 ? 0 : LeadingInteger(value);
    return true;
  }
};

}  // namespace

int ImportTypeToTranslatorCode(int index) {
  // The range test also catches -1, the type of a command that named none.
  return index >= 0 && index < int(std::size(kTranslatorCodes)) ? kTranslatorCodes[index] : -1;
}

// Digits are tried first, so "12x" is column 12. Letters count in base 26 with A as 1: "AB" is 1 *
// 26 + 2 = 28 and "IV" is 9 * 26 + 22 = 256. *lettersUsed is written only when letters gave the
// result, so the caller must set it beforehand.
int ParseImportColumn(const char* text, int* lettersUsed) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  if (!*text) return 0;
  int64_t number = 0;
  // Held at 65536, which cannot overflow however many digits follow and is still above INT16_MAX,
  // so the next line refuses it.
  for (const char* d = text; *d >= '0' && *d <= '9'; ++d) number = std::min<int64_t>(number * 10 + (*d - '0'), 1 << 16);
  if (number > 0) return number <= INT16_MAX ? static_cast<int>(number) : -294;
  // "0" gets this far as well, because its number is not above 0, and is then refused as a
  // character that is not a letter.
  if (std::strlen(text) > 2) return -294;
  int column = 0;
  for (const char* c = text; *c; ++c) {
    char letter = (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
    if (letter < 'A' || letter > 'Z') return -294;
    column = column * 26 + (letter - 'A' + 1);
  }
  *lettersUsed = 1;
  return column;
}

// The parser owns the option texts and lives until this function returns, so the pointers handed
// to ImportDataFile stay good for the whole import.
int16_t ImportCommand(const char* text, int line, int column) {
  ImportParser parser;
  CommandScan scan(kImportCommands, text, line, column);
  if (!scan.Run(parser)) return scan.Failed() ? 1 : 0;
  const ImportOptions& o = parser.options;
  return ImportDataFile(o.fileType, OrNull(o.fileName), OrNull(o.sheetName), o.targetStartColumn,
                        OrNull(o.columnNames), OrNull(o.format), o.startColumn, o.endColumn, o.nameRow, o.startRow,
                        o.endRow, OrNull(o.delimiters), o.preview, o.merge, o.trim, line, column);
}

namespace {

// Kept per thread, so imports on different threads do not see each other's column.
thread_local int g_importColumn = kUtlNoPosition;

// The command's column for as long as its import runs.
class CommandColumn {
 public:
  // The former value is saved rather than reset to "no position", so an import started inside
  // another gives the outer one its column back.
  explicit CommandColumn(int column) : saved_(g_importColumn) { g_importColumn = column; }
  ~CommandColumn() { g_importColumn = saved_; }
  CommandColumn(const CommandColumn&) = delete;
  CommandColumn& operator=(const CommandColumn&) = delete;

 private:
  int saved_;
};

}  // namespace

int ImportCommandColumn() { return g_importColumn; }

// The reader gets no sheet name and fills an unnamed sheet. The target is looked up or made only
// after reading has succeeded, so an import whose reader returns no sheet leaves an existing
// target as it was. The result is the sheet's number, or -1 after a failure.
int16_t ImportDataFile(int16_t fileType, const char* fileName, const char* sheetName, int16_t targetStartColumn,
                       const char* columnNames, const char* format, int16_t startColumn, int16_t endColumn,
                       int32_t nameRow, int32_t startRow, int32_t endRow, const char* delimiters, int16_t preview,
                       int16_t merge, int16_t trim, int line, int column) {
  InterpContext* context = CurrentContext();
  if (!context) return -1;
  CommandColumn commandColumn(column);
  // Adds the general failure message at the command's position after the more specific one has
  // been reported.
  auto failed = [&] {
    UtlReportMessage(kImportFailed, "", line, column);
    return int16_t{-1};
  };
  char path[kProjPathSize] = "";
  if (!ProjBuildPath(path, fileName ? fileName : "", ProjGetDirectory(kProjDataDir), nullptr)) {
    UtlReportMessage(-24, fileName ? fileName : "", GetCurrentLine(), kUtlNoPosition);
    return failed();
  }
  const uint16_t size = context->lineBufferSize;
  auto* work = static_cast<char*>(UtlAlloc(size));
  if (!work) {
    UtlReportMessage(20046, "", line, column);
    return -1;
  }
  // The context points at the work buffer only while a reader runs. Both ways out of the switch
  // clear the pointer before freeing the buffer, so it never refers to freed memory.
  context->importBuffer = work;
  int sheet = -1;
  switch (fileType) {
    case kImportAscii:
      sheet = ImportAsciiFile(path, nullptr, columnNames, format, startColumn, endColumn, nameRow, startRow, endRow,
                              delimiters, preview, work, size, merge);
      break;
    case kImportFascii:
      sheet = ImportFasciiFile(path, nullptr, columnNames, format, startRow, endRow, endColumn, preview);
      break;
    case kImportOldLotus:
      sheet = ImportLotusFile(path, nullptr, nameRow, startColumn, endColumn, static_cast<int16_t>(startRow),
                              static_cast<int16_t>(endRow), preview, work, size);
      break;
    default: {
      int code = ImportTypeToTranslatorCode(fileType);
      // This return bypasses the cleanup below the switch and has to release the buffer itself.
      if (code < 0) {
        context->importBuffer = nullptr;
        UtlFree(work);
        UtlReportMessage(75, "illegal import type", line, column);
        return -1;
      }
      sheet = ImportTranslatedFile(code, path, nullptr, nameRow, startColumn, endColumn, startRow, endRow, preview,
                                   work, size);
    }
  }
  context->importBuffer = nullptr;
  UtlFree(work);
  // A reader that stopped after making its sheet still returns the sheet's number, so the rows it
  // managed to write go on to the target.
  if (sheet < 0) return failed();

  // A column that cannot be trimmed is reported and the import continues with the next.
  if (trim) {
    for (int32_t c = 1, n = DsGetColumnCount(sheet); c <= n; ++c)
      if (COL* values = DsGetColumn(sheet, c))
        if (int code = DsTrimMissings(values)) ReportWorkError(code);
  }
  int target = sheet;
  if (sheetName && *sheetName) {
    target = FindDataSheetByName(sheetName);
    if (target < 0) target = CreateCurrentDataSheet(sheetName);
    if (target < 0) {
      RemoveDataSheet(sheet, 0);
      return failed();
    }
  }
  // Without a sheet name the reader's own sheet is the result and must not be removed.
  if (target == sheet) return static_cast<int16_t>(target);
  // targetStartColumn goes through unchanged, -1 for not given and 0 for END. The reader's sheet
  // is removed whether or not the copy succeeded.
  int copied = COPYDS(static_cast<int16_t>(sheet), static_cast<int16_t>(target), targetStartColumn);
  RemoveDataSheet(sheet, 0);
  return copied ? static_cast<int16_t>(target) : failed();
}

// Argument 1 is the command text, with null taken as empty, and argument 2 its column; the line is
// the one now running.
int16_t fn_IMPORTc() {
  const char* text = GetSTRINGArg(1);
  std::string copy = text ? text : "";
  int column = GetLONGArg(2);
  return ImportCommand(copy.c_str(), GetCurrentLine(), column);
}
