// What the data-sheet commands share: each family's keyword list, scan
// characters and matrix steps, and the one scan every command's parser runs
// on. The scan splits the text into lines and tokens, hands each token to
// the parser with its keyword's index, reads "keyword = value" and
// "keyword = {list}" for it, reports errors at the offending token, goes on
// at the next keyword after an error (or ends after 20046), lets the parser
// check what it read at the command's position, and frees what it made on
// every path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/command_scan.h"
#include "engine/strings.h"

// ---------------------------------------------------------------- families
struct CommandFamily {
  KeywordList keywords;
  ScanSets sets;
  int32_t lineStep;   // first capacity and growth step of the line list
  int32_t tokenStep;  // the same of the token list
};

// COPYBLOCK, DELETEBLOCK, INSERTBLOCK, MOVEBLOCK, TRANSPOSEBLOCK.
inline constexpr const char* kBlockKeywords[] = {"datasheet", "columns", "rows",     "from",      "to",
                                                 "at",        "startcolumn", "startrow", "overwrite", nullptr};
inline constexpr CommandFamily kBlockCommands{kBlockKeywords, kBlockCommandSets, 10, 25};
// COPYCOL, MOVECOL, APPENDCOL, STACKCOL, EXCHANGECOL.
inline constexpr const char* kColumnKeywords[] = {"DataSheet", "{",     "from", "to",        "and",
                                                  "Order",     "by",    "ShiftLeft", nullptr};
inline constexpr CommandFamily kColumnCommands{kColumnKeywords, kColumnCommandSets, 10, 25};
// COPYROW, MOVEROW, EXCHANGEROW.
inline constexpr const char* kRowKeywords[] = {"DataSheet", "{", "from", "to", "and", "Row", nullptr};
inline constexpr CommandFamily kRowCommands{kRowKeywords, kBlockCommandSets, 10, 25};
// DELETEROW, INSERTROW.
inline constexpr const char* kRowEditKeywords[] = {"at", "datasheet", "{", nullptr};
inline constexpr CommandFamily kRowEditCommands{kRowEditKeywords, kConvertCommandSets, 25, 25};
// DELETECOL, CLEARCOL, PACKCOL, REMOVECOL.
inline constexpr const char* kColumnRemovalKeywords[] = {"DataSheet", "{", nullptr};
inline constexpr CommandFamily kColumnRemovalCommands{kColumnRemovalKeywords, kColumnCommandSets, 25, 25};
// REMOVEDS, DELETEDS, CLEARDS, DELETEFILE, REMOVEFUNCTION, and the sheet
// statements OpenDS, CreateDS and CurrentDS.
inline constexpr const char* kNameRemovalKeywords[] = {"datasheet", "{", nullptr};
inline constexpr CommandFamily kNameRemovalCommands{kNameRemovalKeywords, kColumnCommandSets, 10, 10};
// CONVERT, FILLNUMCOL.
inline constexpr const char* kConvertKeywords[] = {"DataSheet", "{", "args", "with", "using", nullptr};
inline constexpr CommandFamily kConvertCommands{kConvertKeywords, kConvertCommandSets, 25, 25};
// FORMATCOL, DEFAULTFORMATDS.
inline constexpr const char* kFormatKeywords[] = {"DataSheet", "{",         "with",       "Justification", "Width",
                                                  "Precision", "FormatType", "NumCols",    nullptr};
inline constexpr CommandFamily kFormatCommands{kFormatKeywords, kColumnCommandSets, 25, 50};
// INSERTCOL, MODIFYCOLSPECS.
inline constexpr const char* kInsertKeywords[] = {"at",          "DataSheet",     "Column", "NewColName", "Description",
                                                  "Justification", "Width",       "Precision", "FormatType", nullptr};
inline constexpr CommandFamily kInsertCommands{kInsertKeywords, kColumnCommandSets, 25, 50};
// TRANSPOSECOL, TRANSPOSEROW.
inline constexpr const char* kTransposeKeywords[] = {"datasheet", "{", "from", "to", nullptr};
inline constexpr CommandFamily kTransposeCommands{kTransposeKeywords, kBlockCommandSets, 10, 25};
// UNSTACKCOL.
inline constexpr const char* kUnstackKeywords[] = {"DataSheet", "{", "Column", "Lengths", "From", "To", nullptr};
inline constexpr CommandFamily kUnstackCommands{kUnstackKeywords, kBlockCommandSets, 25, 25};

// ---------------------------------------------------------------- the scan
class CommandScan;

// A command's parser: its keyword cases and its checks after the scan.
class CommandParser {
 public:
  virtual ~CommandParser() = default;
  // The token in hand, with its keyword's index in the family's list (-1
  // for a word that is not there). True to go on with the next token; false
  // after an error was reported, which skips to the next keyword (or ends
  // the scan after 20046).
  virtual bool Keyword(CommandScan& scan, int index) = 0;
  // After the last token, unless 20046 ended the scan.
  virtual void Finish(CommandScan& /*scan*/) {}
};

class CommandScan {
 public:
  // The text starts at the script line and column (column -1: not known).
  CommandScan(const CommandFamily& family, const char* text, int line, int column);
  ~CommandScan();
  CommandScan(const CommandScan&) = delete;
  CommandScan& operator=(const CommandScan&) = delete;

  // Scans the text and runs the parser over its tokens: 1 when the command
  // may do its work, 0 when scanning failed or a positive error was
  // reported.
  int Run(CommandParser& parser);

  // The keyword in hand as written (quotes removed, "*name" resolved).
  const std::string& Word() const { return word_; }
  // The script position of the token in hand.
  int Line() const;
  int Column() const;
  const char* Text() const { return text_; }
  // The index of the token in hand among the text's tokens, from 0.
  int32_t TokenIndex() const { return index_; }
  int CommandLine() const { return line_; }
  int CommandColumn() const { return column_; }

  // "= value" after the keyword in hand: true with the value's token, now
  // in hand; false after 64 (no "=", or the text ends) or 20046, reported.
  bool TakeValue(std::string* value);
  // True when "=" follows the keyword in hand and ends the text.
  bool EqualsEndsText() const { return IsEquals(index_ + 1) && index_ + 2 >= tokens_->rows; }
  // "= {list}": true with the group's inside, now in hand; false after 64,
  // 74 ("{" missing after "=") or 20046. Raw keeps the inside as written
  // (quotes and "*" stay; escapes inside quotes are read).
  bool TakeList(std::string* inside, bool raw = false);
  // The next token, now in hand (after "{" the group's inside); false at the
  // end of the text, or after 20046.
  bool TakeNext(std::string* token);

  // Reports at the token in hand; a positive number fails the command, and
  // 20046 ends the scan. Gives false, for Keyword to return.
  bool Error(int number, std::string_view text = {});
  // Reports at the given position, as Error does otherwise.
  void ErrorAt(int number, std::string_view text, int line, int column);
  // A check after the scan: reported at the command's position, failing it.
  void CommandError(int number, std::string_view text = {});
  void MarkFailed() { failed_ = true; }
  bool Failed() const { return failed_; }
  bool Stopped() const { return stopped_; }

 private:
  bool Copy(int32_t i, std::string* out, bool raw = false);
  bool IsEquals(int32_t i) const;
  int Position(int32_t i, int* line) const;
  void SkipToKeyword();

  const CommandFamily& family_;
  const char* text_;
  int line_;
  int column_;
  CHARPMAT* lines_ = nullptr;
  CHARPMAT* tokens_ = nullptr;
  int32_t index_ = 0;    // the token in hand
  int32_t keyword_ = 0;  // the keyword that began its case
  std::string word_;
  bool failed_ = false;
  bool stopped_ = false;
};

// "= name" after the keyword in hand, looked up as a data sheet: true with
// the value and the sheet's number or its negative look-up code (not
// reported); false after 64 or 20046.
bool TakeSheetName(CommandScan& scan, std::string* value, int* sheet);
// A destination sheet named but not found (*sheet negative, name not
// empty) is made and made current: true, or false after its code was
// reported at the token in hand, failing the command.
bool MakeNamedSheet(CommandScan& scan, const std::string& name, int* sheet);
// A command handler's work: its text (argument 1, copied) and column
// (argument 2) at the current line. 1, or -1 when the work gave 0.
int16_t RunCommandHandler(const std::function<int(const char* text, int line, int column)>& work);

// The poll before a command's work and during it: a user break is reported
// as 20273 with no position and gives true.
bool UserBreakReported();
// A data-system code met during the work: reported with an empty text at
// the current line.
void ReportWorkError(int code, std::string_view text = {});
// A new unnamed sheet of the context's second (invisible) data set: its
// number, or the negative code.
int NewInvisibleSheet();
