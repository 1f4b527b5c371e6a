// Commands whose subcommands a table describes: each record gives a
// subcommand's name, value syntax and rule, and the command's argument text
// is read against the table into one typed value per record.
#pragma once

#include <cstdint>
#include <string>

#include "qkdsys.h"
#include "qknum.h"

struct ColRowRangeList;

// Value syntax (type), its variant (subtype) and the rule (low byte).
struct CommandTableRecord {
  const char* name;  // null ends the table
  int16_t type;
  int16_t subtype;
  int16_t rule;
};
using CommandTable = const CommandTableRecord*;

// Types.
inline constexpr int16_t kSubCharacter = 0;  // name = value: its first character
inline constexpr int16_t kSubLong = 1;       // name = number
inline constexpr int16_t kSubFloat = 2;      // name = number
inline constexpr int16_t kSubValue = 3;      // name = value, by subtype
inline constexpr int16_t kSubWord = 4;       // name value
inline constexpr int16_t kSubGroup = 5;      // name = {group}, or {group} alone
inline constexpr int16_t kSubNumbers = 6;    // name = {numbers}
inline constexpr int16_t kSubFlag = 7;       // name
// Subtype of a type-3 record that also takes a positional argument.
inline constexpr int16_t kSubPositionalText = 12;
// Rules.
inline constexpr int16_t kRuleRequired = 1;
inline constexpr int16_t kRuleExclusiveGroup = 8;
inline constexpr int16_t kRuleExcludingGroup = 10;

// Value kinds.
enum CommandValueKind : int16_t {
  kCmdNotGiven = 0,
  kCmdFlag = 1,
  kCmdIllegal = 2,  // already reported; the value's text
  kCmdAuto = 3,
  kCmdData = 4,
  kCmdCharacter = 5,
  kCmdLong = 6,     // also yes 1 / no 0 and data-sheet numbers
  kCmdFloat = 7,
  kCmdPercent = 8,  // the number before the percent sign
  kCmdText = 9,
  kCmdColumns = 10,
  kCmdRanges = 11,
  kCmdVector = 12,
};

union CommandValue {
  char character;
  int32_t longValue;
  float floatValue;
  char* text;  // kinds 2 and 9
  ColumnRefList* columns;
  ColRowRangeList* ranges;
  FLOATMAT* vector;
};

// Entry i belongs to table record i; the list owns the texts, lists and
// vectors its entries hold.
struct CommandValues {
  int16_t count;
  int16_t* kinds;
  CommandValue* values;
};

// Reads the text against the table (count 0 or less: counted). Messages
// point at the offending token, from the command's line and column. *error
// is 1 when anything was wrong; the good subcommands' values are filled
// either way. Null when memory is short or the text cannot be split.
CommandValues* ParseCommandArgs(const char* command, const char* text, CommandTable table, int count, int line,
                                int column, int* error);
// Records before the null name; a table of 100 or more is 75
// "GetLengthCommandTable" and 0.
int GetLengthCommandTable(CommandTable table);
// Frees the list and what it owns; clears the pointer.
void FreeCommandValues(CommandValues** values);
// 1 when the required records are given and the group rules hold. Each
// broken rule's text goes to *message (when not null) and, with report,
// is reported as 346; without report the check ends at the first.
int CheckSubcommandRules(std::string* message, const char* command, CommandTable table, int count,
                         const bool* missing, bool report);
