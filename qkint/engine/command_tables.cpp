/*
 * Turns a command's argument text into one typed value per table record, then checks the table's
 * rules. ParseCommandArgs allocates the value list, and a reader splits the text into tokens,
 * matches them to records and stores values by each record's type and subtype. The reader's
 * methods share one token index, at_, and hand back a message number: 0 means the subcommand is
 * done, and for any other number Read decides whether to stop or to skip ahead. Scan has to come
 * before Read, and CheckRules after it, because the rules look at which records are still
 * kCmdNotGiven.
 */
#include "engine/command_tables.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/column_lists.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/range_lists.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/value_text.h"
#include "engine/values.h"
#include "qkutl.h"

namespace {

constexpr int kTableLimit = 100;
constexpr size_t kCommandNameLimit = 31;

// Kinds without a case keep their value inside the union, so only the listed ones have memory to
// free. Clearing the entry leaves no pointer to freed memory behind.
void ReleaseValue(int16_t kind, CommandValue* value) {
  switch (kind) {
    case kCmdIllegal:
    case kCmdText: UtlFree(value->text); break;
    case kCmdColumns: DsFreeColumnRefList(value->columns); break;
    case kCmdRanges: FreeColRowRangeList(value->ranges); break;
    case kCmdVector: FreeFLOATMAT(&value->vector); break;
    default: break;
  }
  *value = CommandValue{};
}

CommandValues* NewCommandValues(int count) {
  auto* values = static_cast<CommandValues*>(UtlAllocZeroed(sizeof(CommandValues)));
  // An empty table still gets arrays of one element, while count stays 0.
  uint32_t n = static_cast<uint32_t>(count > 0 ? count : 1);
  if (values) {
    values->kinds = static_cast<int16_t*>(UtlAllocZeroed(n * sizeof(int16_t)));
    values->values = static_cast<CommandValue*>(UtlAllocZeroed(n * sizeof(CommandValue)));
  }
  // count is still 0 here, so freeing a half-built list releases its arrays without visiting any
  // entry.
  if (!values || !values->kinds || !values->values) {
    FreeCommandValues(&values);
    return nullptr;
  }
  values->count = static_cast<int16_t>(count);
  return values;
}

std::string JoinNames(const std::vector<const char*>& names) {
  std::string joined;
  for (const char* name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// One command text read against its table.
class SubcommandReader {
 public:
  // Keeps the caller's name by reference and the text, values and error flag by pointer, so all of
  // these must outlive the reader.
  SubcommandReader(const std::string& command, const char* text, CommandTable table, int count, int line,
                   int column, CommandValues* values, int* error)
      : command_(command), text_(text), table_(table), count_(count), line_(line), column_(column),
        values_(values), error_(error), sheet_(static_cast<int16_t>(GetCurrentDataSheet())) {}

  ~SubcommandReader() {
    DELETECHARPMAT(lines_);
    DELETECHARPMAT(tokens_);
  }

  // False when the text cannot be split into lines.
  bool Scan() {
    // Null or empty text leaves tokens_ null, which Read takes as zero tokens. The rules are still
    // checked, so a missing required subcommand is found.
    if (!text_ || !*text_) return true;
    int scanError = 0;
    int message = 0;
    lines_ = SCANSTRING(nullptr, text_, kLineSplitSets, 10, &scanError, &message);
    if (!lines_) {
      if (scanError == kScanNoToken) return true;  // nothing but line ends: no subcommand given
      if (message != 0) UtlReportMessage(message, "");
      return false;
    }
    tokens_ = ScanStringReport(nullptr, text_, kSubcommandTableSets, 35, &scanError, line_, column_);
    // A failed token scan sets the error but does not end the parse: Read finds nothing to do and
    // CheckRules still runs.
    if (!tokens_) *error_ = 1;
    return true;
  }

  // Each pass starts at a subcommand word. The methods it calls move at_ over the tokens they use,
  // so the loop's own step lands on the token after them.
  void Read() {
    int32_t n = tokens_ ? tokens_->rows : 0;
    for (at_ = 0; at_ < n; ++at_) {
      MoveTo(at_);
      std::string word;
      if (!Take(at_, &word)) return;
      int record = FindSubcommand(word, true);
      int message = record >= 0 ? ReadValue(record, word) : ReadPositional(word);
      // 20046 ends the reading at once, with no skip to a later subcommand.
      if (message == 20046) return;
      if (message == 0) continue;
      UtlReportMessage(message, current_, GetCurrentLine(), GetCurrentColumn());
      // A negative number is reported without setting the error flag. The skip below stops one
      // token short of the match, because the loop's ++at_ then steps onto it, and it passes false
      // so that looking ahead does not move the group and DataSheet counts.
      if (message > 0) *error_ = 1;
      // Parsing resumes at the next token that names a subcommand.
      while (at_ + 1 < n && (!Take(at_ + 1, &word) || FindSubcommand(word, false) < 0)) ++at_;
    }
  }

  // An illegal value counts as given, since its kind is kCmdIllegal, so a required subcommand with
  // a bad value is not also reported as missing.
  void CheckRules() {
    std::unique_ptr<bool[]> missing(new bool[size_t(count_ > 0 ? count_ : 1)]());
    for (int r = 0; r < count_; ++r) missing[size_t(r)] = values_->kinds[r] == kCmdNotGiven;
    if (!CheckSubcommandRules(nullptr, command_.c_str(), table_, count_, missing.get(), true)) *error_ = 1;
  }

 private:
  // Puts the token's position into the context, where GetCurrentLine and GetCurrentColumn find it,
  // so it must run before a message about that token is reported.
  void MoveTo(int32_t i) {
    InterpContext* context = CurrentContext();
    if (!context) return;
    int line = line_;
    int column = LINECOLVALUES(lines_, tokens_->row[i][0], text_, column_, &line);
    context->line = line;
    context->column = column;
  }

  // Token i as a string; false after 20046.
  bool Take(int32_t i, std::string* word) {
    char* token = GetScanToken(i, tokens_, error_);
    if (!token) {
      UtlReportMessage(20046, "");
      *error_ = 1;
      return false;
    }
    *word = token;
    UtlFree(token);
    return true;
  }

  // A row's two pointers mark the token's first and last character, so equal pointers mean a token
  // of one character. An index past the end gives false, which lets callers test at_ + 1 without a
  // check of their own.
  bool RawTokenIs(int32_t i, char c) const {
    return i < tokens_->rows && tokens_->row[i][0] == tokens_->row[i][1] && *tokens_->row[i][0] == c;
  }

  // The record a token selects: the n-th group record for the n-th group,
  // the k-th DataSheet record for the k-th DataSheet, else the first of the
  // name. Counting moves on only when the token is taken.
  int FindSubcommand(const std::string& word, bool take) {
    bool group = !word.empty() && word[0] == '{';
    bool dataSheet = NameCompare(word.c_str(), "DataSheet") == 0;
    int wanted = group ? groups_ : dataSheet ? dataSheets_ : 0;
    for (int r = 0; r < count_; ++r) {
      bool match = group ? table_[r].type == kSubGroup : NameCompare(table_[r].name, word.c_str()) == 0;
      // wanted drops only on a match. With groups_ at 1, the first group record lowers it from 1
      // to 0 and the second is returned, leaving groups_ at 2 when taken. With more groups than
      // group records the loop runs out and the result is -1.
      if (!match || wanted-- > 0) continue;
      if (take && group) ++groups_;
      if (take && dataSheet) ++dataSheets_;
      return r;
    }
    return -1;
  }

  // The next token as the value; 460 when the text ends.
  int NextValue(std::string* value) {
    // The index moves before the token is read, so it stays on the value just taken, and current_
    // gives that value to a later message.
    if (at_ + 1 >= tokens_->rows) return 460;
    MoveTo(++at_);
    if (!Take(at_, value)) return 20046;
    current_ = *value;
    return 0;
  }

  int ExpectEquals() {
    // On failure at_ is still on the subcommand's name, so the skip in Read begins with the token
    // after it.
    if (!RawTokenIs(at_ + 1, '=')) return 64;
    MoveTo(++at_);
    current_ = "=";
    return 0;
  }

  void Store(int record, int16_t kind, CommandValue value) {
    // A subcommand given again replaces its value; the earlier one is freed.
    ReleaseValue(values_->kinds[record], &values_->values[record]);
    values_->kinds[record] = kind;
    values_->values[record] = value;
  }

  int StoreText(int record, int16_t kind, const std::string& text) {
    CommandValue value{};
    // The copy is made before Store is called, so when it fails the entry keeps its earlier value.
    if (!(value.text = CopyText(text))) return 20046;
    Store(record, kind, value);
    return 0;
  }

  // Reports the value itself and returns 0 once the text is stored, so Read goes on with the next
  // token, without a second message or a skip.
  int Illegal(int record, const std::string& value) {
    std::string message = fmt::format(
        "ERROR: In the command \"{}\", the value specified for the subcommand \"{}\" is illegal or "
        "unrecognizable. The value specified is: {}.",
        command_, table_[record].name, value);
    UtlReportMessage(346, message, GetCurrentLine(), GetCurrentColumn());
    *error_ = 1;
    return StoreText(record, kCmdIllegal, value);
  }

  int StoreColumns(int record, const std::string& text, int mode, bool create) {
    ColumnRefList* columns =
        ColumnListFromString(text.c_str(), GetCurrentLine(), GetCurrentColumn(), mode, create, sheet_, true);
    if (!columns) return Illegal(record, text);
    CommandValue value{};
    value.columns = columns;
    // From here the entry owns the list, and ReleaseValue frees it.
    Store(record, kCmdColumns, value);
    return 0;
  }

  int ReadNumber(int record, const std::string& text) {
    const CommandTableRecord& r = table_[record];
    // Only a float record of subtype 3 takes a percent sign: "50%" is parsed as "50" and stored as
    // kCmdPercent with the value 50, not 0.5.
    bool percentAllowed = r.type == kSubFloat && r.subtype == 3;
    int32_t flags = r.subtype == 1 || percentAllowed ? kValueAuto : r.subtype == 2 ? kValueAuto | kValueData : 0;
    std::string number = text;
    bool percent = percentAllowed && number.ends_with('%');
    if (percent) number.pop_back();
    int code = 0;
    float parsed = StringToFLOAT(number.c_str(), flags, &code);
    if (code != 0) return code;
    // Auto, data and missing come back as floats with fixed bit patterns, so they are told apart
    // by their bits before the number is used as a number.
    uint32_t bits = FloatBits(parsed);
    CommandValue value{};
    if (bits == kUtlAutoBits) {
      Store(record, kCmdAuto, value);
    } else if (bits == kUtlDataBits) {
      Store(record, kCmdData, value);
    } else if (bits == kUtlMissingBits) {
      // A missing value parses without an error code but is still refused.
      return Illegal(record, text);
    } else if (r.type == kSubLong) {
      value.longValue = FloatToLong(parsed);
      Store(record, kCmdLong, value);
    } else {
      value.floatValue = parsed;
      Store(record, percent ? kCmdPercent : kCmdFloat, value);
    }
    return 0;
  }

  int ReadSheet(int record, const std::string& text) {
    int16_t subtype = table_[record].subtype;
    char* name = CopyText(text);
    if (!name) return 20046;
    int error = 0;
    int sheet = GetDataSheetByName(&name, &error);
    if (sheet < 0 && subtype == 5) sheet = CreateCurrentDataSheet(name);
    // The look-up worked on name through its address, so the text is read back only now, and
    // whatever name points to at this point is what gets freed.
    std::string resolved = name;
    UtlFree(name);
    if (sheet < 0) return Illegal(record, text);
    // Column and row lists later in the text are looked up in this sheet, so the order of
    // subcommands matters: a list standing before the data-sheet value uses the earlier sheet.
    sheet_ = static_cast<int16_t>(sheet);
    if (subtype == 4) return StoreText(record, kCmdText, resolved);
    CommandValue value{};
    value.longValue = sheet;
    Store(record, kCmdLong, value);
    return 0;
  }

  int ReadTypedValue(int record, const std::string& text) {
    switch (table_[record].subtype) {
      case 0:
        return StoreText(record, kCmdText, text);
      case 1:
      case kSubPositionalText:
        // The argument may come by name or by position but not both: whichever is read first, the
        // other form gets 73.
        if (positionalTaken_) return 73;
        namedPositional_ = true;
        return StoreText(record, kCmdText, text);
      case 2: {
        // The value starts at zero, so "no" needs no assignment before it is stored.
        CommandValue value{};
        if (FoldedNameCompare(text.c_str(), "yes") == 0)
          value.longValue = 1;
        else if (FoldedNameCompare(text.c_str(), "no") != 0)
          return Illegal(record, text);
        Store(record, kCmdLong, value);
        return 0;
      }
      case 3:
      case 4:
      case 5:
        return ReadSheet(record, text);
      default:
        break;
    }
    int16_t subtype = table_[record].subtype;
    std::string list = text;
    // Subtypes 8 to 11 also take a list in braces: when the value token is a lone "{", the next
    // token is the list. Subtypes 6 and 7 use the value as it stands.
    if (subtype >= 8 && subtype <= 11 && RawTokenIs(at_, '{'))
      if (int message = NextValue(&list)) return message;
    switch (subtype) {
      case 6:
      case 10: return StoreColumns(record, list, kColumnsMissingIsError, false);
      case 7:
      case 11: return StoreColumns(record, list, kColumnsMayBeMade, true);
      case 8: return StoreColumns(record, list, kColumnsSkipMissing, false);
      case 9: return StoreColumns(record, list, kColumnsReportMissing, false);
      default: return Illegal(record, text);
    }
  }

  // Three shapes are accepted: a bare group, where the word itself was the opening token; a name,
  // "=" and a braced group; and a name, "=" and a plain value. Each ends with the list text in
  // content.
  int ReadGroup(int record, const std::string& word) {
    std::string content;
    if (word.empty() || word[0] != '{') {
      if (int message = ExpectEquals()) return message;
      if (int message = NextValue(&content)) return message;
      if (RawTokenIs(at_, '{'))
        if (int message = NextValue(&content)) return message;
    } else if (int message = NextValue(&content)) {
      return message;
    }
    switch (table_[record].subtype) {
      case 0: return StoreText(record, kCmdText, content);
      case 1: return StoreColumns(record, content, kColumnsMissingIsError, false);
      case 2: return StoreColumns(record, content, kColumnsReportMissing, false);
      case 3: return StoreColumns(record, content, kColumnsSkipMissing, false);
      case 4: return StoreColumns(record, content, kColumnsMayBeMade, true);
      case 5:
      case 6: {
        if (content.empty()) return Illegal(record, content);
        int error = 0;
        COLLIST* rows = ParseRowList(content.c_str(), GetCurrentLine(), GetCurrentColumn(), &error, sheet_);
        // The row list is only a step towards the ranges and is deleted on success and failure
        // alike. An error number refuses the value even when rows came back.
        ColRowRangeList* ranges =
            rows && error == 0 ? MakeColRowRangeList(rows, 0, table_[record].subtype == 6) : nullptr;
        DeleteCOLLIST(rows);
        if (!ranges) return Illegal(record, content);
        CommandValue value{};
        value.ranges = ranges;
        Store(record, kCmdRanges, value);
        return 0;
      }
      default: return Illegal(record, content);
    }
  }

  int ReadNumbers(int record) {
    if (int message = ExpectEquals()) return message;
    // Braces are required here, unlike in ReadGroup: "name = 5" gives 74.
    if (!RawTokenIs(at_ + 1, '{')) return 74;
    MoveTo(++at_);
    current_ = "{";
    std::string content;
    if (int message = NextValue(&content)) return message;
    int16_t subtype = table_[record].subtype;
    if (subtype == 0) return StoreText(record, kCmdText, content);
    int error = 0;
    FLOATMAT* vector = ParseNumberList(content.c_str(), subtype == 2 ? kValueAuto | kValueData : 0, &error);
    if (!vector) return Illegal(record, content);
    CommandValue value{};
    value.vector = vector;
    Store(record, kCmdVector, value);
    return 0;
  }

  int ReadValue(int record, const std::string& word) {
    current_ = word;
    int16_t type = table_[record].type;
    std::string value;
    // Relies on the order of the type numbers: 0 to 3 are the forms with "=" and one value.
    // ReadGroup and ReadNumbers look for their "=" themselves, and word and flag records take
    // none.
    if (type <= kSubValue) {
      if (int message = ExpectEquals()) return message;
      if (int message = NextValue(&value)) return message;
    }
    switch (type) {
      case kSubCharacter: {
        CommandValue v{};
        // An empty value stores character 0, because index 0 of an empty std::string is its
        // terminator.
        v.character = value[0];
        Store(record, kCmdCharacter, v);
        return 0;
      }
      case kSubLong:
      case kSubFloat: return ReadNumber(record, value);
      case kSubValue: return ReadTypedValue(record, value);
      case kSubWord:
        if (int message = NextValue(&value)) return message;
        return StoreText(record, kCmdText, value);
      case kSubGroup: return ReadGroup(record, word);
      case kSubNumbers: return ReadNumbers(record);
      // The kind alone says that the flag was given; its value stays zero.
      case kSubFlag: Store(record, kCmdFlag, CommandValue{}); return 0;
      default: return 73;
    }
  }

  // A word that names no subcommand: the first such word may be the
  // positional argument.
  int ReadPositional(const std::string& word) {
    current_ = word;
    bool first = !unmatchedSeen_;
    // Set even when the word is then refused, so a later unmatched word cannot become the
    // positional argument.
    unmatchedSeen_ = true;
    // A word followed by "=" is treated as an unknown subcommand name, not as the argument.
    if (!first || positionalTaken_ || namedPositional_ || RawTokenIs(at_ + 1, '=')) return 73;
    for (int r = 0; r < count_; ++r) {
      if (table_[r].type != kSubValue || table_[r].subtype != kSubPositionalText) continue;
      positionalTaken_ = true;
      return StoreText(r, kCmdText, word);
    }
    return 73;
  }

  const std::string& command_;
  const char* text_;
  CommandTable table_;
  int count_;
  int line_;
  int column_;
  CommandValues* values_;
  int* error_;
  int16_t sheet_;  // the command's data sheet; a data-sheet value changes it
  CHARPMAT* lines_ = nullptr;
  CHARPMAT* tokens_ = nullptr;
  // Index of the token in hand; tokens up to it have been used.
  int32_t at_ = 0;
  std::string current_;  // the text of the token in hand
  // Bare groups taken so far. A group record reached by its name does not count here.
  int groups_ = 0;
  int dataSheets_ = 0;
  bool unmatchedSeen_ = false;
  bool positionalTaken_ = false;
  bool namedPositional_ = false;
};

}  // namespace

CommandValues* ParseCommandArgs(const char* command, const char* text, CommandTable table, int count, int line,
                                int column, int* error) {
  *error = 0;
  std::string name = CutToCharacter(command ? command : "", kCommandNameLimit);
  if (count <= 0) count = GetLengthCommandTable(table);
  CommandValues* values = NewCommandValues(count);
  if (!values) {
    UtlReportMessage(20046, "");
    return nullptr;
  }
  {
    SubcommandReader reader(name, text, table, count, line, column, values, error);
    if (!reader.Scan()) {
      FreeCommandValues(&values);
      return nullptr;
    }
    reader.Read();
    reader.CheckRules();
  }
  // MoveTo left the context at the last token it visited, so the command's own position is put
  // back for whatever is reported next.
  if (InterpContext* context = CurrentContext()) {
    context->line = line;
    context->column = column;
  }
  return values;
}

int GetLengthCommandTable(CommandTable table) {
  int n = 0;
  while (table && table[n].name) {
    // The limit is tested as the count rises, so a table with no null name stops being read after
    // its 100th record, and the largest count returned is 99.
    if (++n >= kTableLimit) {
      UtlReportMessage(75, "GetLengthCommandTable");
      return 0;
    }
  }
  return n;
}

void FreeCommandValues(CommandValues** values) {
  if (!values || !*values) return;
  CommandValues* list = *values;
  // Entries are released before the arrays that hold them. The null tests cover a list whose
  // arrays were not both allocated.
  for (int i = 0; list->kinds && list->values && i < list->count; ++i) ReleaseValue(list->kinds[i], &list->values[i]);
  UtlFree(list->kinds);
  UtlFree(list->values);
  UtlFree(list);
  *values = nullptr;
}

int CheckSubcommandRules(std::string* message, const char* command, CommandTable table, int count,
                         const bool* missing, bool report) {
  int result = 1;
  // False when the check is to end at once.
  auto broken = [&](std::string text) {
    // The text is reported before it is moved away. With report on, several rules can break in one
    // call, and *message then keeps the last text.
    if (report) UtlReportMessage(346, text, kUtlNoPosition, kUtlNoPosition);
    if (message) *message = std::move(text);
    result = 0;
    return report;
  };
  std::vector<const char*> exclusive;
  std::vector<const char*> excluding;
  int exclusiveGiven = 0;
  int excludingGiven = 0;
  for (int r = 0; r < count; ++r) {
    int rule = table[r].rule & 0xFF;
    if (rule == kRuleRequired && missing[r] &&
        !broken(fmt::format("ERROR: In the command \"{}\", the subcommand \"{}\" is required but was not found.",
                            command, table[r].name)))
      return 0;
    if (rule == kRuleExclusiveGroup) {
      exclusive.push_back(table[r].name);
      exclusiveGiven += !missing[r];
    } else if (rule == kRuleExcludingGroup) {
      excluding.push_back(table[r].name);
      excludingGiven += !missing[r];
    }
  }
  // Both groups must exist in the table: with A and B exclusive and C excluding, giving none is
  // reported with "A, B, C", but without C giving none is allowed. Giving A and B together goes to
  // the branch below.
  if (!exclusive.empty() && !excluding.empty() && exclusiveGiven + excludingGiven == 0) {
    std::vector<const char*> both = exclusive;
    both.insert(both.end(), excluding.begin(), excluding.end());
    if (!broken(fmt::format("ERROR: In the command \"{}\", at least one of the following subcommands must be "
                            "specified: {}.",
                            command, JoinNames(both))))
      return 0;
  } else if (exclusive.size() > 1 && exclusiveGiven > 1) {
    if (!broken(fmt::format("ERROR: In the command \"{}\", only one of the following subcommands may be specified "
                            "at one time: \"{}\".",
                            command, JoinNames(exclusive))))
      return 0;
  }
  if (excludingGiven >= 2 && exclusive.size() > 1 && excluding.size() > 1 && exclusiveGiven >= 1) {
    if (!broken(fmt::format("ERROR: In the command \"{}\", if any of the following subcommands is specified: "
                            "\"{}\", then none of these other subcommands may be specified: \"{}\".",
                            command, JoinNames(excluding), JoinNames(exclusive))))
      return 0;
  }
  return result;
}
