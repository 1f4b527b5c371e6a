/*
 * Carries out four script commands on columns: FORMATCOL and DEFAULTFORMATDS set display formats
 * and defaults, INSERTCOL makes a column, and MODIFYCOLSPECS renames, describes and formats one.
 * The handlers at the end pass a letter to one of two command functions, each shared by two
 * commands. A scan hands the keywords to a parser, which gathers them in a parse struct, and
 * sheets are changed only after the scan has succeeded. Columns are looked up against the sheet
 * known when their keyword is met, so a sheet name has to come before them. Settings the script
 * leaves out travel as kKeep down to the sheet calls.
 */
#include "commands/format_commands.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "commands/command_framework.h"
#include "engine/arguments.h"
#include "engine/column_lists.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/opcode_handlers.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "numerics/column_stats.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

// Marks a setting that the script did not give. It cannot clash with a written number, since
// widths end at 31 and precisions at 7.
constexpr uint8_t kKeep = kDsKeepSetting;

// The word lists of the settings: a word of a names list gives the letter
// at the same index. The first format type, "As Is", is the byte 255 and
// has no letter.
constexpr const char* kJustificationLetters[] = {"L", "R", "C", nullptr};
constexpr const char* kJustificationNames[] = {"Left", "Right", "Center", nullptr};
// The empty first entry keeps the indexes in step with the names below; FindWord passes over it,
// so an empty value does not match "As Is".
constexpr const char* kFormatLetters[] = {"", "C", "D", "S", "$", "F", "M", nullptr};
constexpr const char* kFormatNames[] = {"As Is",    "Character", "Decimal", "Scientific",
                                        "Currency", "Financial", "Mixed",   nullptr};

// Width and precision modes.
enum Mode : int { kDecrease = -1, kAbsolute = 0, kIncrease = 1, kAutomatic = 2 };

// The mode says how the number beside it is meant. "@-2" as a width is stored as mode kDecrease
// and width 2, and FormatColumns multiplies the two to get a change of -2.
struct Settings {
  uint8_t justification = kKeep;
  uint8_t width = kKeep;
  uint8_t precision = kKeep;
  uint8_t formatType = kKeep;
  int widthMode = kAbsolute;
  int precisionMode = kAbsolute;
};

// The index of the word in a list that ends with a null pointer, or -1. Empty entries are skipped,
// since they only hold a place.
int FindWord(const std::string& word, const char* const* list) {
  for (int i = 0; list[i]; ++i)
    if (*list[i] && NameCompare(word.c_str(), list[i]) == 0) return i;
  return -1;
}

// A whole decimal number, or false.
bool ParseWhole(std::string_view text, int32_t* value) {
  // from_chars takes a minus sign but no plus sign or leading blank, and a number too large for 32
  // bits fails. "12x" fails because the parse stops before the end, though *value has then been
  // set to 12, so callers must test the result first.
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && at == end && !text.empty();
}

// One setting's value, the token in hand: false after its message.
bool Justification(CommandScan& scan, const std::string& value, Settings* settings) {
  int i = FindWord(value, kJustificationLetters);
  if (i >= 0) {
    // The sheet calls get an upper case letter however the script wrote it.
    settings->justification = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(value[0])));
  } else if ((i = FindWord(value, kJustificationNames)) >= 0) {
    settings->justification = static_cast<uint8_t>(*kJustificationLetters[i]);
  } else {
    return scan.Error(67, value);
  }
  return true;
}

bool FormatType(CommandScan& scan, const std::string& value, Settings* settings) {
  int i = FindWord(value, kFormatLetters);
  if (i >= 0) {
    settings->formatType = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(value[0])));
  } else if ((i = FindWord(value, kFormatNames)) >= 0) {
    // "As Is" has no letter to copy, so it leaves the format type as it stands.
    settings->formatType = i == 0 ? kKeep : static_cast<uint8_t>(*kFormatLetters[i]);
  } else {
    return scan.Error(72, value);
  }
  return true;
}

// With forms set, as for FORMATCOL and DEFAULTFORMATDS, a width may also be automatic or a step up
// or down; without it only a plain number from 4 to 31 passes.
bool Width(CommandScan& scan, const std::string& value, Settings* settings, bool forms) {
  int32_t n = 0;
  if (forms && value.size() >= 2 && (value[0] == 'A' || value[0] == 'a')) {
    settings->widthMode = kAutomatic;
    // FORMATCOL measures each column instead of using this 20; DEFAULTFORMATDS has no column to
    // measure and takes it as the width.
    settings->width = 20;
    return true;
  }
  if (forms && value.size() >= 3 && value[0] == '@') {
    if (value[1] == 'A' || value[1] == 'a') {
      settings->widthMode = kAutomatic;
      settings->width = 20;
      return true;
    }
    // A step may be at most 27, the whole distance from the narrowest width, 4, to the widest, 31.
    // The test for n >= 0 refuses a second sign, as in "@+-3".
    if ((value[1] == '+' || value[1] == '-') && ParseWhole(std::string_view(value).substr(2), &n) && n >= 0 &&
        n <= 27) {
      settings->widthMode = value[1] == '+' ? kIncrease : kDecrease;
      settings->width = static_cast<uint8_t>(n);
      return true;
    }
    return scan.Error(68, value);
  }
  if (!ParseWhole(value, &n) || n < 4 || n > 31) return scan.Error(68, value);
  settings->widthMode = kAbsolute;
  settings->width = static_cast<uint8_t>(n);
  return true;
}

// Takes a plain number or, with forms set, a step: "@+2" gives mode kIncrease and the number 2.
bool Precision(CommandScan& scan, const std::string& value, Settings* settings, bool forms) {
  std::string_view number = value;
  int mode = kAbsolute;
  if (forms && value.size() >= 3 && value[0] == '@') {
    if (value[1] != '+' && value[1] != '-') return scan.Error(69, value);
    mode = value[1] == '+' ? kIncrease : kDecrease;
    number.remove_prefix(2);
  }
  int32_t n = 0;
  if (!ParseWhole(number, &n) || n < 0) return scan.Error(69, value);
  // Too large a precision is no failure: the message is given and 7 is used. The same cut applies
  // to steps, so "@+9" becomes a step of 7.
  if (n >= 8) {
    UtlReportMessage(10590, "", scan.Line(), scan.Column());
    n = 7;
  }
  settings->precisionMode = mode;
  settings->precision = static_cast<uint8_t>(n);
  return true;
}

// The settings keywords shared by both parsers, at their indexes: 1 handled,
// 0 after a message, -1 not a setting.
int Setting(CommandScan& scan, int index, int first, Settings* settings, bool forms) {
  // Relies on both keyword lists holding justification, width, precision and format type in this
  // order from first on: indexes 3 to 6 for FormatParser and 5 to 8 for InsertParser. Moving a
  // keyword in one list would send its value to the wrong setting.
  if (index < first || index > first + 3) return -1;
  std::string value;
  if (!scan.TakeValue(&value)) return 0;
  bool done = false;
  switch (index - first) {
    case 0: done = Justification(scan, value, settings); break;
    case 1: done = Width(scan, value, settings, forms); break;
    case 2: done = Precision(scan, value, settings, forms); break;
    default: done = FormatType(scan, value, settings); break;
  }
  return done ? 1 : 0;
}

// Only the Character format belongs to text columns. Any other choice, a format type left out
// included, gives the default for float columns.
char DefaultType(const Settings& settings) { return settings.formatType == 'C' ? 'S' : 'F'; }

// Width and precision are passed apart from the settings so that FormatColumns can put kKeep in
// place of a relative or automatic form.
DsDisplayFormat AsDefault(const Settings& settings, uint8_t width, uint8_t precision) {
  return DsDisplayFormat{DefaultType(settings), static_cast<char>(settings.justification), width,
                         static_cast<char>(settings.formatType), precision};
}

// ---------------------------------------------------------------- FORMATCOL and DEFAULTFORMATDS

enum FormatKeyword { kFDataSheet = 0, kFGroup, kFWith, kFJustification, kFWidth, kFPrecision, kFFormatType, kFNumCols };

// The result of one scan. The sheet is set to the current one before the scan starts, and
// columnCount stays -1 when the script gives no number of columns.
struct FormatParse {
  int sheet = -1;
  // Owned here and made by Group; FormatColumnCommand deletes it after the scan, whether that
  // succeeded or not.
  COLLIST* list = nullptr;
  bool all = false;
  bool haveGroup = false;
  bool haveSheetList = false;
  std::string sheetList;
  Settings settings;
  int32_t columnCount = -1;
};

// Serves both commands: defaults_ is true for DEFAULTFORMATDS, where sheet names and groups are
// kept as text for later, and false for FORMATCOL, where they are looked up at once.
class FormatParser : public CommandParser {
 public:
  FormatParser(FormatParse* parse, bool defaults) : parse_(parse), defaults_(defaults) {}

  bool Keyword(CommandScan& scan, int index) override {
    // Settings are tried first; -1 means that the keyword is not one of them and goes on to the
    // switch.
    int setting = Setting(scan, index, kFJustification, &parse_->settings, true);
    if (setting >= 0) return setting == 1;
    switch (index) {
      case kFDataSheet: return SheetName(scan);
      case kFGroup: return Group(scan);
      case kFWith: return true;
      case kFNumCols: return defaults_ ? ColumnCount(scan) : scan.Error(73, scan.Word());
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    // DEFAULTFORMATDS may go without a group, because it then sets the general default.
    if (!defaults_ && !parse_->haveGroup) scan.CommandError(110, "FormatCol");
  }

 private:
  bool SheetName(CommandScan& scan) {
    std::string value;
    if (!defaults_) {
      int sheet = -1;
      if (!TakeSheetName(scan, &value, &sheet)) return false;
      if (sheet < 0) return scan.Error(sheet, value);
      parse_->sheet = sheet;
      return true;
    }
    if (!scan.TakeValue(&value)) return false;
    // Set before the names are read, so an empty group leads to SetSheetDefaults with no names and
    // not to a change of the general default.
    parse_->haveSheetList = true;
    // "DataSheet = {names}": the group's inside is the list.
    if (value == "{" && !scan.TakeNext(&value)) return !scan.Stopped();
    parse_->sheetList = value;
    return true;
  }

  bool Group(CommandScan& scan) {
    std::string text;
    // Failing to get a token is an error only when the scan has stopped; otherwise the group is
    // taken as empty text.
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    parse_->haveGroup = true;
    if (defaults_) {
      parse_->haveSheetList = true;
      parse_->sheetList = text;
      return true;
    }
    int error = 0;
    // When the script gives a second group, the earlier list is freed here and the last group
    // counts.
    DeleteCOLLIST(parse_->list);
    // Uses the sheet known at this point, so a sheet named after the group does not change where
    // these columns are looked up.
    parse_->list = ParseColListReport(text.c_str(), scan.Line(), scan.Column(), &error,
                                      static_cast<int16_t>(parse_->sheet));
    if (error) scan.MarkFailed();
    parse_->all = NameCompare(text.c_str(), "ALL") == 0;
    return true;
  }

  bool ColumnCount(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    int32_t n = 0;
    if (!ParseWhole(value, &n) || n <= 0) return scan.Error(165, value);
    // A count above 1000 is cut with a message and the command goes on, whereas zero, a negative
    // number or other text makes it fail.
    if (n > 1000) {
      UtlReportMessage(10591, "", scan.Line(), scan.Column());
      n = 1000;
    }
    parse_->columnCount = n;
    return true;
  }

  FormatParse* parse_;
  bool defaults_;
};

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Applies the settings to each column of the list: 1, or 0 when a step failed. A column that
// cannot be formatted does not hold up the ones after it, but only the last code is reported.
int FormatColumns(const FormatParse& parse, int line, int column) {
  const Settings& s = parse.settings;
  // True when each column can get the same numbers, so that its present format need not be read.
  bool fixed = s.widthMode == kAbsolute && s.precisionMode == kAbsolute;
  if (parse.all) {
    // Only settings that stand as numbers fit a default.
    DsDisplayFormat format = AsDefault(s, s.widthMode == kAbsolute ? s.width : kKeep,
                                       s.precisionMode == kAbsolute ? s.precision : kKeep);
    // Formatting ALL changes the sheet's default as well. If that is refused, no column has been
    // touched yet.
    if (int code = DsSetSheetDefaultFormat(parse.sheet, format)) {
      ReportWorkError(code);
      return 0;
    }
  }
  ColumnRefList* refs =
      BuildExistingColumnList(parse.list, parse.all ? kColumnsSkipMissing : kColumnsMayBeMade, false);
  if (!refs) {
    UtlReportMessage(20046, "FormatCol", line, column);
    return 0;
  }
  int last = 0;
  for (int16_t i = 0; i < refs->count; ++i) {
    int32_t sheet = refs->sheets[i];
    int32_t place = refs->columns[i];
    int code = 0;
    if (fixed) {
      code = DsSetColumnFormat(sheet, place, s.width, s.justification, s.formatType, s.precision);
    } else {
      DsDisplayFormat now{};
      // A relative form needs a present value to start from, so a column whose format cannot be
      // read is passed over without an error.
      if (DsGetColumnFormat(sheet, place, &now) != 0) continue;
      // A number the user wrote is applied beside a relative or automatic form.
      int precision = s.precision == kKeep ? now.precision : s.precision;
      // The mode serves as the sign: "@-2" on a precision of 3 gives 3 + (-1) * 2 = 1.
      if (s.precisionMode != kAbsolute) precision = now.precision + s.precisionMode * s.precision;
      precision = Clamp(precision, 0, 7);
      int width = s.widthMode == kAbsolute && s.width != kKeep ? s.width : now.width;
      // Measured with the precision worked out above, so the precision has to be settled before
      // the width.
      if (s.widthMode == kAutomatic) width = ColumnDisplayWidth(sheet, place, precision, now.format);
      else if (s.widthMode != kAbsolute) width = now.width + s.widthMode * s.width;
      // Steps can lead out of the range: a width of 25 with "@+10" gives 35 and is cut to 31.
      // Measured widths are limited here too.
      width = Clamp(width, 4, 31);
      code = DsSetColumnFormat(sheet, place, static_cast<uint8_t>(width), s.justification, s.formatType,
                               static_cast<uint8_t>(precision));
    }
    if (code) last = code;
  }
  DsFreeColumnRefList(refs);
  if (last) {
    ReportWorkError(last);
    return 0;
  }
  return 1;
}

// Sheets named in DEFAULTFORMATDS get the default; NumCols extends each to
// that many columns, the new ones empty float columns.
int SetSheetDefaults(const FormatParse& parse, int line, int column) {
  // Works through the names one by one. An unknown sheet or a refused change is reported and makes
  // the result 0, but the remaining sheets still get their default.
  const Settings& s = parse.settings;
  DsDisplayFormat format = AsDefault(s, s.width, s.precision);
  int result = 1;
  size_t at = 0;
  const std::string& list = parse.sheetList;
  while (at < list.size()) {
    // Blanks, commas and line ends all separate names, and runs of them count as one: "A, B" gives
    // "A" from 0 to 1, then "B" from 3.
    size_t start = list.find_first_not_of(" ,\n", at);
    if (start == std::string::npos) break;
    size_t end = list.find_first_of(" ,\n", start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    at = end;
    int sheet = FindDataSheetByName(name.c_str());
    if (sheet < 0) {
      UtlReportMessage(-9, name, line, column);
      result = 0;
      continue;
    }
    int code = DsSetSheetDefaultFormat(sheet, format);
    int32_t count = DsGetColumnCount(sheet);
    // Sheets only grow here: one with as many columns or more is left alone, and a negative count
    // is not used as a number.
    if (code == 0 && parse.columnCount > 0 && count >= 0 && count < parse.columnCount) {
      code = DsSetColumnCount(sheet, parse.columnCount);
      // With 3 columns present and 5 wanted, columns 4 and 5 are made; the loop stops at the first
      // code.
      for (int32_t c = count + 1; code == 0 && c <= parse.columnCount; ++c) code = DsCreateColumn(sheet, c, 'F');
    }
    if (code) {
      ReportWorkError(code, name);
      result = 0;
    }
  }
  return result;
}

// ---------------------------------------------------------------- INSERTCOL and MODIFYCOLSPECS

enum InsertKeyword { kIAt = 0, kIDataSheet, kIColumn, kINewColName, kIDescription, kIJustification };

// Holds a flag beside the name and the description because an empty text can be meant:
// MODIFYCOLSPECS sets an empty name that was given, while INSERTCOL leaves the new column's name
// alone.
struct InsertParse {
  int sheet = -1;
  ColumnItem position;
  bool havePosition = false;
  bool haveName = false;
  std::string name;
  bool haveDescription = false;
  std::string description;
  Settings settings;
};

class InsertParser : public CommandParser {
 public:
  // The position stands at column -6 of no kind until "Column" gives one.
  explicit InsertParser(InsertParse* parse) : parse_(parse) {
    parse_->position.column = -6;
    parse_->position.kind = 0;
  }

  bool Keyword(CommandScan& scan, int index) override {
    // Passes false for forms, so automatic widths and "@" steps are refused for these two
    // commands.
    int setting = Setting(scan, index, kIJustification, &parse_->settings, false);
    if (setting >= 0) return setting == 1;
    std::string value;
    switch (index) {
      case kIAt: return true;
      case kIDataSheet: {
        int sheet = -1;
        if (!TakeSheetName(scan, &value, &sheet)) return false;
        if (sheet < 0) return scan.Error(sheet, value);
        parse_->sheet = sheet;
        return true;
      }
      case kIColumn:
        if (!scan.TakeValue(&value)) return false;
        parse_->havePosition = true;
        // Parsed against the sheet known so far. No result is tested here; the kind left in the
        // position later decides what InsertColumnAt does.
        ParseSingleColumn(&parse_->position, value.c_str(), static_cast<int16_t>(parse_->sheet), scan.Line(),
                          scan.Column());
        return true;
      case kINewColName: return NewName(scan);
      case kIDescription:
        if (!scan.TakeValue(&parse_->description)) return false;
        parse_->haveDescription = true;
        return true;
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    // Without a position nothing says which column the settings are for.
    if (!parse_->havePosition) scan.CommandError(109);
  }

 private:
  bool NewName(CommandScan& scan) {
    std::string value;
    if (scan.EqualsEndsText()) return scan.Error(55);
    if (!scan.TakeValue(&value)) return false;
    parse_->haveName = true;
    parse_->name = value;
    // An empty name is accepted as it is and is not put through the column parser.
    if (value.empty()) return true;
    ColumnItem item;
    // The new name is parsed as if it were a position, to see how it would read. Kinds 3 and 4,
    // whose column number InsertColumnAt uses directly, are refused with 166, and kinds 5 and 6
    // with 108.
    ParseSingleColumn(&item, value.c_str(), static_cast<int16_t>(parse_->sheet), scan.Line(), scan.Column());
    if (item.kind == 3 || item.kind == 4) return scan.Error(166, value);
    if (item.kind == 5 || item.kind == 6) return scan.Error(108, value);
    return true;
  }

  InsertParse* parse_;
};

// The new column at the position; 1 and its number, 0 when none is made
// (a code is reported).
int InsertColumnAt(const ColumnItem& position, char type, int32_t sheet, int32_t* column) {
  int code = 0;
  int32_t at = position.column;
  // The cases run into each other on purpose: kind 1 finds a number by name, kind 3 opens an empty
  // column there, and kind 4 makes it a column of the type. A name found at column 3 thus gives an
  // insert at 3 and a create at 3. Each step first tests code, so a failure drops through without
  // further changes.
  switch (position.kind) {
    case 1:
      at = DsFindColumnByName(sheet, position.text.c_str());
      // A negative result is already an error code; zero means that the name was not found and
      // needs a code of its own.
      if (at <= 0) code = at < 0 ? at : kDsNoSuchColumn;
      [[fallthrough]];
    case 3:
      if (code == 0) code = DsInsertEmptyColumn(sheet, at);
      [[fallthrough]];
    case 4:
      if (code == 0) code = DsCreateColumn(sheet, at, type);
      break;
    case 2: code = kDsNoSuchColumn; break;
    case 6:
      // The number of an appended column is known only from the call, so it replaces the one in
      // the position.
      at = DsAppendColumn(sheet, type);
      if (at < 0) code = at;
      break;
    // Leaves without a report or a column number; the caller decides whether this counts as a
    // failure.
    default: return 0;
  }
  if (code) {
    ReportWorkError(code);
    return 0;
  }
  *column = at;
  return 1;
}

// Sets name, description and format in that order and stops at the first code. Steps already done
// are not taken back, so after INSERTCOL a refused name still leaves the new column in place.
int SetColumnSpecs(int32_t sheet, int32_t column, bool rename, const std::string& name, const InsertParse& parse) {
  if (rename) {
    if (int code = DsSetColumnName(sheet, column, name.c_str())) {
      ReportWorkError(code, name);
      return 0;
    }
  }
  if (parse.haveDescription) {
    if (int code = DsSetColumnDescription(sheet, column, parse.description.c_str())) {
      ReportWorkError(code);
      return 0;
    }
  }
  const Settings& s = parse.settings;
  // Called even when the script gave no settings; the fields are then all kKeep.
  if (int code = DsSetColumnFormat(sheet, column, s.width, s.justification, s.formatType, s.precision)) {
    ReportWorkError(code);
    return 0;
  }
  return 1;
}

// Binds the letter into a callable with the three arguments that RunCommandHandler passes, so one
// command function can serve two handlers.
int16_t RunCommand(int (*command)(const char*, int, int, char), char letter) {
  return RunCommandHandler(
      [command, letter](const char* text, int line, int column) { return command(text, line, column, letter); });
}

// Characters, not bytes: UTF-8 continuation bytes are not counted.
int CountCharacters(const char* text) {
  int n = 0;
  // For a two-byte letter such as 0xC3 0xA9, the first byte counts and the second does not, as
  // 0xA9 & 0xC0 is 0x80; the result is 1.
  for (const char* c = text; *c; ++c) n += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

int FormatColumnCommand(const char* text, int line, int column, char letter) {
  bool defaults = letter == 'D';
  FormatParse parse;
  parse.sheet = GetCurrentDataSheet();
  CommandScan scan(kFormatCommands, text, line, column);
  FormatParser parser(&parse, defaults);
  int result = scan.Run(parser);
  if (result) {
    if (!defaults) {
      result = FormatColumns(parse, line, column);
    } else if (!parse.haveSheetList) {
      const Settings& s = parse.settings;
      DsDisplayFormat format = AsDefault(s, s.width, s.precision);
      // Without names the general default is set; the count passed on is -1 when NumCols was not
      // given. ColumnCount keeps it at 1000 or below, so it fits in 16 bits.
      int code = DsSetDefaultFormat(format, static_cast<int16_t>(parse.columnCount));
      if (code) ReportWorkError(code);
      result = code ? 0 : 1;
    } else {
      result = SetSheetDefaults(parse, line, column);
    }
  }
  // Placed after all branches, so the list is freed after a failed scan as well.
  DeleteCOLLIST(parse.list);
  return result;
}

int InsertModifyColumnCommand(const char* text, int line, int column, char letter) {
  InsertParse parse;
  parse.sheet = GetCurrentDataSheet();
  CommandScan scan(kInsertCommands, text, line, column);
  InsertParser parser(&parse);
  if (!scan.Run(parser)) return 0;
  ColumnItem& position = parse.position;
  // A sheet number already in the position goes before the one from the DataSheet keyword or the
  // current sheet.
  if (position.sheet < 0) position.sheet = static_cast<int16_t>(parse.sheet);
  int32_t sheet = position.sheet;
  if (letter == 'I') {
    int32_t made = 0;
    char type = parse.settings.formatType == 'C' ? 'S' : 'F';
    // Kind 5 makes no column, yet the command succeeds; the name, description and settings are
    // then not used.
    if (!InsertColumnAt(position, type, sheet, &made)) return position.kind == 5 ? 1 : 0;
    return SetColumnSpecs(sheet, made, !parse.name.empty(), parse.name, parse);
  }
  return SetColumnSpecs(sheet, position.column, parse.haveName, parse.name, parse);
}

// The width in characters that the column's values and its title need. The result is not limited
// to the widths a column may have; FormatColumns does that.
int ColumnDisplayWidth(int32_t sheet, int32_t column, int precision, char formatType) {
  char type = 0;
  // A column that does not exist or whose type cannot be read gets a fixed width of 12.
  if (!DsColumnExists(sheet, column) || DsGetColumnType(sheet, column, &type) != 0) return 12;
  int width = 1;
  COL* values = DsGetColumn(sheet, column);
  if (type == 'F') {
    // Starts with the decimals, one spare place and the decimal point if there are decimals. For
    // values from -5 to 1234.5 at precision 2 this is 4; the minus sign makes it 5 and the four
    // digits before the point make it 9.
    width = precision + 1 + (precision > 0 ? 1 : 0);
    if (values && GetCOLMin(values) < 0) ++width;
    double largest = std::fabs(values ? double{GetCOLMax(values)} : double{std::bit_cast<float>(kNoMaximumBits)});
    // The logarithm is taken only of numbers above zero, since log10(0) is minus infinity; a
    // largest value of 0 counts as one digit.
    int digits = largest > 0 ? static_cast<int>(std::floor(std::log10(largest))) + 1 : 1;
    // The currency format needs one more place, the scientific one takes 6 whatever the value, and
    // the mixed one at least 6.
    if (formatType == '$') digits += 1;
    else if (formatType == 'S') digits = 6;
    else if (formatType == 'M') digits = std::max(digits, 6);
    width += digits;
  } else if (type == 'S') {
    int longest = 0;
    char cell[kDsTextCellSize];
    // Reads the text of every row, so the time taken grows with the column's length. Rows whose
    // text cannot be read do not count.
    for (int32_t row = 1; values && row <= values->length; ++row)
      if (DsGetTextValue(sheet, column, row, cell) == 0) longest = std::max(longest, CountCharacters(cell));
    width = 1 + longest;
  }
  char name[kDsNameSize] = {};
  // The title also gets a spare place: a name of 11 characters needs 12, even over narrower
  // values.
  if (DsGetColumnName(sheet, column, name) == 0) width = std::max(width, CountCharacters(name) + 1);
  return width;
}

// The letters pick the branch in the shared functions: 'D' means defaults and 'I' means insert,
// and any other letter takes the other way.
int16_t fn_FORMATCOLc() { return RunCommand(FormatColumnCommand, 'F'); }
int16_t fn_DEFAULTFORMATDSc() { return RunCommand(FormatColumnCommand, 'D'); }
int16_t fn_INSERTCOLc() { return RunCommand(InsertModifyColumnCommand, 'I'); }
int16_t fn_MODIFYCOLSPECSc() { return RunCommand(InsertModifyColumnCommand, 'M'); }
