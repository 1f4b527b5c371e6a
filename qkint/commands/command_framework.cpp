/*
 * Takes one command from its text to a pass or fail answer. Run splits the text into lines and
 * tokens and hands the tokens to a CommandParser, whose Keyword calls back into the scan to
 * consume values and lists. Both sides share the cursor index_, so a token consumed by a Take call
 * is not offered to the parser again. Errors meet in ErrorAt, whose flags decide Run's result and
 * whether the walk goes on. The free functions look up or make sheets, start a command's work and
 * report its errors.
 */
#include "commands/command_framework.h"

#include <cstdlib>

#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/sheet_lookup.h"
#include "qkdsys.h"
#include "qkutl.h"

// The family and the text are not copied, and token positions are worked out from text_ later, so
// both must outlive the scan.
CommandScan::CommandScan(const CommandFamily& family, const char* text, int line, int column)
    : family_(family), text_(text ? text : ""), line_(line), column_(column) {}

CommandScan::~CommandScan() {
  DELETECHARPMAT(lines_);
  DELETECHARPMAT(tokens_);
}

int CommandScan::Run(CommandParser& parser) {
  int error = 0;
  lines_ = ScanStringReport(nullptr, text_, kLineSplitSets, family_.lineStep, &error, line_, column_);
  if (lines_) tokens_ = ScanStringReport(nullptr, text_, family_.sets, family_.tokenStep, &error, line_, column_);
  if (!tokens_) return 0;  // the scanner has reported why
  for (index_ = 0; index_ < tokens_->rows && !stopped_; ++index_) {
    keyword_ = index_;
    if (!Copy(index_, &word_)) break;
    if (parser.Keyword(*this, FindKeyword(word_.c_str(), family_.keywords))) continue;
    // Stops one token short of the next keyword, because the loop's own ++index_ then lands on it.
    if (!stopped_) SkipToKeyword();
  }
  if (!stopped_) parser.Finish(*this);
  return failed_ ? 0 : 1;
}

int CommandScan::Position(int32_t i, int* line) const {
  *line = line_;
  return LINECOLVALUES(lines_, tokens_->row[i][0], text_, column_, line);
}

int CommandScan::Line() const {
  int line = 0;
  Position(index_, &line);
  return line;
}

int CommandScan::Column() const {
  int line = 0;
  return Position(index_, &line);
}

bool CommandScan::Copy(int32_t i, std::string* out, bool raw) {
  int error = 0;
  char* token = raw ? BASESUBSTR(i, tokens_, &error) : GetScanToken(i, tokens_, nullptr);
  if (!token) {
    // Error reports at index_, so the cursor is lent to token i for the message and then put back.
    int32_t held = index_;
    index_ = i;
    Error(20046);
    index_ = held;
    return false;
  }
  *out = token;
  UtlFree(token);
  return true;
}

bool CommandScan::IsEquals(int32_t i) const {
  // A row holds pointers to a token's first and last character; equal pointers mean a token of one
  // character.
  return i < tokens_->rows && tokens_->row[i][0] == tokens_->row[i][1] && *tokens_->row[i][0] == '=';
}

bool CommandScan::TakeValue(std::string* value) {
  // Tested before the cursor moves, so 64 is reported at the keyword itself.
  if (!IsEquals(index_ + 1) || index_ + 2 >= tokens_->rows) return Error(64);
  index_ += 2;
  return Copy(index_, value);
}

bool CommandScan::TakeList(std::string* inside, bool raw) {
  if (!IsEquals(index_ + 1)) return Error(64);
  if (index_ + 2 >= tokens_->rows) return Error(74);
  index_ += 2;
  const char* const* brace = tokens_->row[index_];
  // The cursor has already moved, so this 74 points at the token found where the brace was
  // expected.
  if (brace[0] != brace[1] || *brace[0] != '{' || index_ + 1 >= tokens_->rows) return Error(74);
  ++index_;
  return Copy(index_, inside, raw);
}

bool CommandScan::TakeNext(std::string* token) {
  if (index_ + 1 >= tokens_->rows) return false;
  ++index_;
  return Copy(index_, token);
}

void CommandScan::ErrorAt(int number, std::string_view text, int line, int column) {
  UtlReportMessage(number, text, line, column);
  // Negative codes are reported without failing the command; a caller that needs the failure calls
  // MarkFailed as well.
  if (number > 0) failed_ = true;
  if (number == 20046) stopped_ = true;
}

bool CommandScan::Error(int number, std::string_view text) {
  int line = 0;
  int column = Position(index_, &line);
  ErrorAt(number, text, line, column);
  return false;
}

void CommandScan::CommandError(int number, std::string_view text) { ErrorAt(number, text, line_, column_); }

void CommandScan::SkipToKeyword() {
  while (index_ + 1 < tokens_->rows) {
    char* next = GetScanToken(index_ + 1, tokens_, nullptr);
    bool keyword = next && FindKeyword(next, family_.keywords) >= 0;
    UtlFree(next);
    if (keyword) return;
    ++index_;
  }
}

bool TakeSheetName(CommandScan& scan, std::string* value, int* sheet) {
  if (!scan.TakeValue(value)) return false;
  char* name = CopyText(*value);
  if (!name) return scan.Error(20046);
  int error = 0;
  *sheet = GetDataSheetByName(&name, &error);
  UtlFree(name);
  return true;
}

bool MakeNamedSheet(CommandScan& scan, const std::string& name, int* sheet) {
  if (*sheet >= 0 || name.empty()) return true;
  int made = CreateCurrentDataSheet(name.c_str());
  if (made < 0) {
    // The code is negative here, which Error alone would not count as a failure.
    scan.MarkFailed();
    return scan.Error(made, name);
  }
  *sheet = made;
  return true;
}

int16_t RunCommandHandler(const std::function<int(const char* text, int line, int column)>& work) {
  const char* text = GetSTRINGArg(1);
  // The work may clear the argument stack while its scan still reads the text, so it gets a copy
  // that lasts for the whole call.
  std::string copy = text ? text : "";
  return work(copy.c_str(), GetCurrentLine(), GetLONGArg(2)) ? 1 : -1;
}

bool UserBreakReported() {
  if (!UtlPollUserBreak()) return false;
  UtlReportMessage(20273, "", kUtlNoPosition, kUtlNoPosition);
  return true;
}

void ReportWorkError(int code, std::string_view text) { UtlReportMessage(code, text, GetCurrentLine(), kUtlNoPosition); }

int NewInvisibleSheet() {
  InterpContext* context = CurrentContext();
  if (!context) return -kDsInternal;
  int16_t sheet = 0;
  int status = DsNewDataSheet(context->secondDataSet, nullptr, &sheet, -1);
  // Either sign of a status comes back negative (75 and -75 both give -75), so callers can tell it
  // from a sheet number.
  return status ? -std::abs(status) : sheet;
}
