/*
 * Pins the engine's word tables, the name lookup over them and the checks built on that lookup
 * against fixed numbers. GetWordTable turns a code into an array of records ended by a null name,
 * and FindWordInTable turns a spelling into an index there, from which the opcode range is read.
 * ReservedWord sorts a word into a token kind and code, and CheckDeclaredName uses such answers to
 * refuse names a script may not declare. Binary, unary, bracket, function and command opcodes
 * follow one another from 0 to 562, so inserting one opcode moves the expected numbers after it.
 * NameCompares objects choose whether lookups heed case, and CurrentPosition supplies the line and
 * column that messages carry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/opcodes.h"
#include "engine/token.h"
#include "engine/word_tables.h"
#include "engine_support.h"
#include "qkcmd.h"
#include "support/message_capture.h"

namespace {

// The check is not fatal, so on failure the null pointer is returned and the caller goes on with
// it. Code 1 would also give null here, though its result is 1.
const WordTableRecord* Table(int code) {
  const WordTableRecord* table = nullptr;
  EXPECT_EQ(GetWordTable(code, &table), 1) << code;
  return table;
}

// The casts to unsigned char are needed because toupper and tolower are undefined for negative
// char values.
std::string Cased(const char* name, bool upper) {
  std::string text(name);
  for (char& c : text) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(WordTables, CodesAndCounts) {
  // The pointer starts as a non-null dummy that is never dereferenced, so a null afterwards proves
  // that the call wrote it. Code 1 succeeds with no table, while code 10 fails and still clears
  // the pointer.
  const WordTableRecord* table = reinterpret_cast<const WordTableRecord*>(1);
  EXPECT_EQ(GetWordTable(1, &table), 1);
  EXPECT_EQ(table, nullptr);
  table = reinterpret_cast<const WordTableRecord*>(1);
  EXPECT_EQ(GetWordTable(10, &table), 0);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(GetWordTable(0, &table), 0);

  // Entry i belongs to code i + 2: code 2 has 118 words, code 3 has 61 and code 9 has 4.
  const int expected[] = {118, 61, 21, 5, 3, 12, 52, 4};
  for (int code = 2; code <= 9; ++code) {
    const WordTableRecord* records = Table(code);
    // Fatal, because the loop below reads through the pointer. Walking to the null name and asking
    // WordTableCount must agree on the length.
    ASSERT_NE(records, nullptr);
    int n = 0;
    while (records[n].name) ++n;
    EXPECT_EQ(n, expected[code - 2]) << code;
    EXPECT_EQ(WordTableCount(code), n) << code;
  }
}

TEST(WordTables, BinaryOperators) {
  struct Row {
    const char* name;
    int precedence, policy, first, count;
  };
  // The row order is the index order of the table, and each first is the previous first plus
  // count: "power" has 0 to 8, "multiply" 9 to 17, "divide" 18 to 26. The last row ends at 190 +
  // 11 = 201, where the unary opcodes begin.
  const Row rows[] = {
      {"power", 100, 3, 0, 9},   {"multiply", 90, 0, 9, 9}, {"divide", 90, 3, 18, 9}, {"mod", 90, 1, 27, 4},
      {"add", 80, 0, 31, 13},    {"subtract", 80, 0, 44, 9}, {">=", 70, 0, 53, 13},   {"<=", 70, 0, 66, 13},
      {">", 70, 0, 79, 13},      {"<", 70, 0, 92, 13},       {"==", 60, 0, 105, 13},  {"!=", 60, 0, 118, 13},
      {"&&", 50, 0, 131, 9},     {"||", 40, 0, 140, 9},      {"+=", 20, 0, 149, 10},  {"-=", 20, 0, 159, 7},
      {"*=", 20, 0, 166, 7},     {"/=", 20, 0, 173, 7},      {"%=", 20, 0, 180, 3},   {"^=", 20, 0, 183, 7},
      {"=", 20, 0, 190, 11},
  };
  const WordTableRecord* table = Table(kWordsBinary);
  for (int i = 0; i < 21; ++i) {
    const Row& row = rows[i];
    EXPECT_STREQ(WordName(table, i), row.name);
    EXPECT_EQ(WordPrecedence(table, i), row.precedence) << row.name;
    WordOpcodes ops = GetWordOpcodes(table, i);
    EXPECT_EQ(ops.policy, row.policy) << row.name;
    EXPECT_EQ(ops.first, row.first) << row.name;
    EXPECT_EQ(ops.count, row.count) << row.name;
  }
}

TEST(WordTables, UnaryAndBracketOperators) {
  struct Row {
    int code, index;
    const char* name;
    int policy, first, count;
  };
  // Tables 5 and 6 are listed in full, running from 201 without a gap to 222 + 2 = 224, where
  // table 7 starts. Table 7 is only sampled, so its indexes jump; its last row ends at 274 + 2 =
  // 276.
  const Row rows[] = {
      {5, 0, "+x", 0, 201, 3},   {5, 1, "negate", 0, 204, 3}, {5, 2, "!x", 0, 207, 3},
      {5, 3, "++x", 0, 210, 3},  {5, 4, "--x", 0, 213, 3},    {6, 0, "x++", 0, 216, 3},
      {6, 1, "x--", 0, 219, 3},  {6, 2, "x!", 1, 222, 2},     {7, 0, "[]", 0, 224, 4},
      {7, 1, "[]+=", 0, 228, 8}, {7, 5, "[]%=", 0, 251, 3},   {7, 7, "[]=", 0, 259, 9},
      {7, 11, "--[]", 0, 274, 2},
  };
  for (const Row& row : rows) {
    const WordTableRecord* table = Table(row.code);
    EXPECT_STREQ(WordName(table, row.index), row.name);
    // Bracket operators bind tighter, at 130, than the prefix and postfix ones at 120.
    EXPECT_EQ(WordPrecedence(table, row.index), row.code == 7 ? 130 : 120) << row.name;
    WordOpcodes ops = GetWordOpcodes(table, row.index);
    EXPECT_EQ(ops.policy, row.policy) << row.name;
    EXPECT_EQ(ops.first, row.first) << row.name;
    EXPECT_EQ(ops.count, row.count) << row.name;
  }
}

TEST(WordTables, FunctionsCoverTheirOpcodesInOrder) {
  const WordTableRecord* table = Table(kWordsFunctions);
  // Starts where "--[]" ended. Comparing each firstOpcode with the running total shows that the
  // ranges neither overlap nor leave a hole; the end, 502, is the first command opcode, and 502 -
  // 276 gives the sum of 226.
  int next = 276, sum = 0;
  for (int i = 0; table[i].name; ++i) {
    EXPECT_EQ(table[i].firstOpcode, next) << table[i].name;
    EXPECT_EQ(table[i].precedence, 130) << table[i].name;
    next += table[i].count;
    sum += table[i].count;
  }
  EXPECT_EQ(next, 502);
  EXPECT_EQ(sum, 226);

  struct Row {
    const char* name;
    int first, count, policy;
  };
  // Samples reached by name instead of index. "var" has opcode 501, the last one before the
  // commands.
  const Row rows[] = {
      {"_FindMemLeak", 276, 2, 1}, {"all", 287, 1, 0},      {"bessel", 296, 6, 2}, {"gridcs", 384, 5, 2},
      {"getquvapath", 365, 1, 0},  {"getcolname", 366, 1, 0}, {"printcol", 421, 3, 1}, {"var", 501, 1, 2},
      {"TrimMissings", 490, 3, 0},
  };
  for (const Row& row : rows) {
    int i = FindWordInTable(row.name, table);
    // Fatal, so that an index of -1 never reaches GetWordOpcodes.
    ASSERT_GE(i, 0) << row.name;
    WordOpcodes ops = GetWordOpcodes(table, i);
    EXPECT_EQ(ops.first, row.first) << row.name;
    EXPECT_EQ(ops.count, row.count) << row.name;
    EXPECT_EQ(ops.policy, row.policy) << row.name;
  }
}

TEST(WordTables, CommandOpcodes) {
  const WordTableRecord* table = Table(kWordsCommands);
  // Commands have one opcode each, so the index alone gives it: 0 becomes 502 and 60 becomes 562.
  // Moving a record in this table therefore renumbers commands.
  for (int i = 0; i < 61; ++i) {
    EXPECT_EQ(CommandOpcode(i), 502 + i) << table[i].name;
    EXPECT_EQ(table[i].count, 1);
    EXPECT_EQ(table[i].policy, 0);
    EXPECT_EQ(GetOpcodeResultType(502 + i), 'v');
  }
  EXPECT_STREQ(table[0].name, "__ParseCom_");
  EXPECT_STREQ(table[60].name, "UnstackCol");
}

// Some words stand in two tables, and the records must stay equal in both. Changing a precedence,
// policy or opcode range in the home table alone makes this test fail.
TEST(WordTables, ConvertAndFillWordsCopyTheirOwnRecords) {
  for (int code : {kWordsConversion, kWordsFill}) {
    const WordTableRecord* copies = Table(code);
    for (int i = 0; copies[i].name; ++i) {
      const WordTableRecord* own = nullptr;
      int at = -1;
      // The home tables are tried in this order and the first hit wins, so a name found among the
      // binary operators is not looked for among the functions.
      for (int home : {kWordsBinary, kWordsPrefix, kWordsFunctions}) {
        at = FindWordInTable(copies[i].name, Table(home));
        if (at >= 0) {
          own = Table(home) + at;
          break;
        }
      }
      ASSERT_NE(own, nullptr) << copies[i].name;
      EXPECT_STREQ(copies[i].name, own->name);
      EXPECT_EQ(copies[i].precedence, own->precedence) << own->name;
      EXPECT_EQ(copies[i].policy, own->policy) << own->name;
      EXPECT_EQ(copies[i].firstOpcode, own->firstOpcode) << own->name;
      EXPECT_EQ(copies[i].count, own->count) << own->name;
    }
  }
}

// Every name of the function and command tables, spelled as written, lower
// case and upper case; the records are out of name order in places.
TEST(FindWordInTable, FindsEveryNameWhateverItsPlace) {
  for (int code : {kWordsFunctions, kWordsCommands}) {
    const WordTableRecord* table = Table(code);
    int count = WordTableCount(code);
    for (int i = 0; i < count; ++i) {
      const char* name = table[i].name;
      std::string lower = Cased(name, false), upper = Cased(name, true);
      {
        // With false, compares ignore case, so all three spellings must give the same index, with
        // the count passed and without it. The block ends this object's life before the exact
        // compares begin.
        NameCompares folded(false);
        for (const std::string& spelling : {std::string(name), lower, upper}) {
          EXPECT_EQ(FindWordInTable(spelling.c_str(), table, count), i) << spelling;
          EXPECT_EQ(FindWordInTable(spelling.c_str(), table), i) << spelling;
        }
      }
      {
        NameCompares exact(true);
        EXPECT_EQ(FindWordInTable(name, table, count), i) << name;
        EXPECT_EQ(FindWordInTable(name, table), i) << name;
        for (const std::string& spelling : {lower, upper}) {
          // A name written wholly in one case equals one of its own variants, as "abs" equals its
          // lower case. That spelling is rightly found, so it cannot serve as a miss.
          if (spelling == name) continue;
          EXPECT_EQ(FindWordInTable(spelling.c_str(), table, count), -1) << spelling;
          EXPECT_EQ(FindWordInTable(spelling.c_str(), table), -1) << spelling;
        }
      }
    }
  }
  const WordTableRecord* functions = Table(kWordsFunctions);
  // These neighbours are out of name order: "getquvapath" at 46 precedes "getcolname" at 47, and
  // "setquvapath" at 89 precedes "SetDebugState" at 90. A lookup that trusted the order alone
  // could miss them.
  EXPECT_EQ(FindWordInTable("getquvapath", functions, 118), 46);
  EXPECT_EQ(FindWordInTable("getcolname", functions, 118), 47);
  EXPECT_EQ(FindWordInTable("setquvapath", functions, 118), 89);
  EXPECT_EQ(FindWordInTable("SetDebugState", functions, 118), 90);
  EXPECT_EQ(FindWordInTable("nosuchword", functions, 118), -1);
  // An empty or null name yields -1 and must not match the null name that ends the table.
  EXPECT_EQ(FindWordInTable("", functions), -1);
  EXPECT_EQ(FindWordInTable(nullptr, functions), -1);
}

TEST(FindWordInTable, CountLimitsTheSearch) {
  const WordTableRecord* functions = Table(kWordsFunctions);
  // "abs" sits at index 2, so a count of 2 covers indexes 0 and 1 and misses it, while 3 just
  // includes it.
  EXPECT_EQ(FindWordInTable("abs", functions, 2), -1);
  EXPECT_EQ(FindWordInTable("abs", functions, 3), 2);
}

TEST(FindWordInTable, TablesOfTheCaller) {
  // The empty last record supplies the null name that stops a search given no count. The lookup
  // takes any array of this form, not just the engine's own.
  const WordTableRecord mine[] = {{"Zeta", 1, 0, 0, 1}, {"alpha", 1, 0, 1, 1}, {}};
  NameCompares folded(false);
  EXPECT_EQ(FindWordInTable("ALPHA", mine), 1);
  // Made while folded is still alive, it takes over for the lookups below: "ALPHA" no longer
  // matches "alpha".
  NameCompares exact(true);
  EXPECT_EQ(FindWordInTable("ALPHA", mine), -1);
  EXPECT_EQ(FindWordInTable("Zeta", mine), 0);
}

// One lookup and its expected outcome: functions is passed as the third argument, reserved is the
// return value, and kind and code are compared only when reserved is not 0.
struct Reserved {
  const char* word;
  bool functions;
  int reserved;
  int kind;
  int code;
};

TEST(ReservedWord, ClassifiesByTheFirstListThatKnowsTheWord) {
  // For operator words the code equals an index in the operator tables: "and" gives 12, the place
  // of "&&", and "pow" gives 0, the place of "power". "not" and "factorial" both give a unary
  // operator with code 2, matching "!x" in table 5 and "x!" in table 6, so these two fields do not
  // tell them apart. "mean" is reserved only while function words are included.
  const Reserved cases[] = {
      {"mean", true, 1, kTokBuiltinFunction, 69},
      {"and", true, 1, kTokBinaryOperator, 12},
      {"eq", true, 1, kTokBinaryOperator, 10},
      {"or", true, 1, kTokBinaryOperator, 13},
      {"pow", true, 1, kTokBinaryOperator, 0},
      {"not", true, 1, kTokUnaryOperator, 2},
      {"factorial", true, 1, kTokUnaryOperator, 2},
      {"while", true, 1, kTokKeyword, 8},
      {"Print", true, 1, kTokCommand, 43},
      {"Display", true, 1, kTokCommand, 21},  // commands come before directives
      {"STRING", true, 1, kTokScalarType, 's'},
      {"STRINGCOL", true, 1, kTokColumnType, 'S'},
      {"DATASHEET", true, 1, kTokDataSheetType, 0},
      {"GRAPHSHEET", true, 1, kTokGraphSheetType, 0},
      {"SCRIPT", true, 1, kTokScriptType, 0},
      {"void", true, 1, kTokVoidType, 0},
      {"include", true, 1, kTokDirective, 3},
      {"x1", true, 0, 0, 0},
      {"mean", false, 0, 0, 0},
      {"MEAN", true, 1, kTokBuiltinFunction, 69},
  };
  NameCompares folded(false);
  for (const Reserved& c : cases) {
    Token token;
    EXPECT_EQ(ReservedWord(c.word, &token, c.functions), c.reserved) << c.word;
    if (!c.reserved) continue;
    EXPECT_EQ(token.kind, c.kind) << c.word;
    EXPECT_EQ(token.code, c.code) << c.word;
  }
  // The one-argument form needs no token and does count function words, unlike the short form of
  // CheckDeclaredName.
  EXPECT_EQ(ReservedWord("mean"), 1);
  EXPECT_EQ(ReservedWord("x1"), 0);
}

TEST(ReservedWord, ApplicationCommands) {
  Token token;
  // This lookup must come before the registration, which is what makes the word reserved. The
  // token then has code 0, not a position in the command table.
  EXPECT_EQ(ReservedWord("SetGraph2DSpecs", &token, true), 0);
  CmdRegisterCommand("SetGraph2DSpecs");
  EXPECT_EQ(ReservedWord("SetGraph2DSpecs", &token, true), 1);
  EXPECT_EQ(token.kind, kTokCommand);
  EXPECT_EQ(token.code, 0);
}

TEST(ReservedWord, TracesLookUpsUnderDebugBit2) {
  CurrentPosition position(1, 0);
  position.Context().debugState = kDebugReservedWords;
  CQkCaptureSink* sink = new CQkCaptureSink;
  // The sink's text is read after the output target has been put back, so the test holds its own
  // reference; the earlier target is held likewise while it is replaced.
  UtlRef<CQkObject> hold(sink);
  UtlRef<CQkObject> before(UtlGetOutputTarget());
  UtlSetOutputTarget(sink);
  // The trace prints the pointer as well as the word, so the call and the expected text must use
  // the same variable.
  const char* name = "while";
  EXPECT_EQ(ReservedWord(name), 1);
  UtlSetOutputTarget(before.get());
  char expected[80];
  std::snprintf(expected, sizeof expected, "in ReservedWord: name = while(%p)\n", static_cast<const void*>(name));
  EXPECT_EQ(sink->Text(), expected);
}

TEST(ReservedWord, Constants) {
  Token token;
  ASSERT_EQ(ReservedWord("MISSING", &token, true), 1);
  EXPECT_EQ(token.kind, kTokConstant);
  EXPECT_EQ(token.code, 'f');
  // All bits set is a NaN, which compares unequal even to itself, so the bit pattern is compared
  // instead of the value.
  EXPECT_EQ(UtlFloatBits(token.number.floatValue), 0xFFFFFFFFu);
  ASSERT_EQ(ReservedWord("PI", &token, true), 1);
  EXPECT_EQ(token.kind, kTokConstant);
  EXPECT_EQ(token.code, 'f');
  EXPECT_EQ(UtlFloatBits(token.number.floatValue), 0x40490FDBu);
  EXPECT_FLOAT_EQ(token.number.floatValue, 3.14159274f);
}

TEST(CheckDeclaredName, LengthAndReservedWords) {
  CurrentPosition position(4, 9);
  // These lie on either side of the limit: 31 characters pass and 32 are refused.
  const std::string name31(31, 'a'), name32(32, 'b');
  {
    MessageCapture messages;
    EXPECT_EQ(CheckDeclaredName(name31.c_str(), true, true), 1);
    EXPECT_EQ(messages.Count(), 0u);
  }
  {
    // A fresh capture in its own block starts from zero messages. The long name must raise exactly
    // one, carrying the whole name and the position set above.
    MessageCapture messages;
    EXPECT_EQ(CheckDeclaredName(name32.c_str(), false, false), 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 537);
    EXPECT_EQ(messages.Last().argument, name32);
    EXPECT_EQ(messages.Last().line, 4);
    EXPECT_EQ(messages.Last().column, 9);
  }
  struct Row {
    const char* name;
    bool functions;
    int result;
  };
  // "mean" is refused only when function words count, while the keyword "while" is refused either
  // way.
  for (Row row : {Row{"mean", true, 0}, Row{"mean", false, 1}, Row{"while", true, 0}, Row{"while", false, 0}}) {
    MessageCapture messages;
    EXPECT_EQ(CheckDeclaredName(row.name, row.functions), row.result) << row.name;
    if (row.result == 0) {
      ASSERT_EQ(messages.Count(), 1u) << row.name;
      EXPECT_EQ(messages.Last().number, 538);
      EXPECT_EQ(messages.Last().argument, row.name);
    } else {
      EXPECT_EQ(messages.Count(), 0u) << row.name;
    }
  }
  MessageCapture messages;
  EXPECT_EQ(CheckDeclaredName("mean"), 1);  // the short form leaves function words out
  EXPECT_EQ(CheckDeclaredName("while"), 0);
  EXPECT_EQ(CheckDeclaredName("while", false, true), 1);  // no reserved check asked
}

}  // namespace
