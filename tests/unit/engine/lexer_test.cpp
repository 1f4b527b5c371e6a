/*
 * Runs the lexer over short scripts and compares the tokens, messages and positions with
 * written-out expectations. The Lexer helper gives each input its own interpreter context; Next
 * advances it by one token, and All collects descriptions up to the end of input so that whole
 * streams compare as lists. Other tests read line, column and scope straight from that context
 * after a token. Some then pass the context to ReadStatementText, to check that token reading and
 * raw statement reading agree on where the input stands. The last tests cover the display text
 * that TokenText and TokenNameText give for a token.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/lexer.h"
#include "engine/statement_text.h"
#include "engine/token.h"
#include "engine/word_tables.h"
#include "engine_support.h"
#include "support/message_capture.h"

namespace {

// "kind code text" for most tokens; constants by their value, column
// references as sheet\column with a column number marked by "#".
std::string Describe(const Token& t) {
  // Constants show their value rather than their spelling, so 0x1F and 31 both describe as "9 l
  // 31".
  if (t.kind == kTokConstant) {
    if (t.code == 'l') return "9 l " + std::to_string(t.number.longValue);
    if (t.code == 's') return "9 s " + t.text;
    char value[64];
    // %g drops trailing zeros, which is why 1e3 is expected as "9 f 1000" and an overflowing 1e40
    // as "9 f inf".
    std::snprintf(value, sizeof value, "9 f %g", static_cast<double>(t.number.floatValue));
    return value;
  }
  if (t.kind == kTokColumnRef) {
    std::string column = t.referenceFlags & kRefColumnNumbered ? "#" + std::to_string(t.columnNumber) : t.columnName;
    return "7 " + (t.referenceFlags & kRefHasSheet ? t.sheetName + "\\" : std::string()) + column;
  }
  std::string text = std::to_string(t.kind) + " " + std::to_string(t.code);
  return t.text.empty() ? text : text + " " + t.text;
}

enum class Source { Text, File };

// A bare current context on line 1 reading a text or the same bytes as a file.
class Lexer {
 public:
  // The context and the memory file both point into input_, so the string is copied into the
  // object first and must not change while the lexer lives. The file is given the exact size,
  // without the terminating null.
  Lexer(const std::string& input, Source source = Source::Text) : input_(input), position_(1, 0) {
    if (source == Source::Text) {
      Context().inputText = input_.c_str();
    } else {
      file_ = fmemopen(input_.data(), input_.size(), "r");
      Context().inputFile = file_;
    }
  }
  // The token's value is freed while position_ still holds the context, and the file is closed
  // before the buffer it reads from goes away.
  ~Lexer() {
    FreeTokenValue(&Context().token);
    if (file_) std::fclose(file_);
  }
  // A copy would close the same file twice and leave its context pointing into the other object's
  // string.
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  InterpContext& Context() { return position_.Context(); }
  // The reference is to the context's single token, which the following call overwrites; check or
  // copy what is needed before calling again.
  const Token& Next() {
    EXPECT_EQ(NextToken(&Context()), 1);
    return Context().token;
  }
  // Descriptions up to and with the end of input.
  std::vector<std::string> All() {
    std::vector<std::string> tokens;
    // The bound makes a lexer that never reports the end fail the comparison instead of looping
    // forever.
    for (int i = 0; i < 2000; ++i) {
      tokens.push_back(Describe(Next()));
      if (Context().token.kind == kTokEndOfFile) break;
    }
    return tokens;
  }

 private:
  std::string input_;
  CurrentPosition position_;
  std::FILE* file_ = nullptr;
};

using Tokens = std::vector<std::string>;

// The expected strings use the format of Describe; "33 0" is the end of input.
struct LexCase {
  const char* input;
  Tokens tokens;
};

// A leading 0 means octal: 017 is 15, and 08 stops at the 8 and gives two constants, 0 and 8. A
// fraction or exponent applies to the octal value, so 012.5 is 10 + 0.5 and 017e1 is 15 * 10. Hex
// takes no fraction: 0x1F.5 is 31, then 0.5. Integers keep their low 32 bits, so 4294967297 gives
// 1. An exponent with a sign but no digits, as in 1e+, is ignored silently.
const LexCase kLexCases[] = {
    {"0x1F 017 08 012.5 .5 1e3 1e+",
     {"9 l 31", "9 l 15", "9 l 0", "9 l 8", "9 f 10.5", "9 f 0.5", "9 f 1000", "9 f 1", "33 0"}},
    {"0xFFFFFFFF 4294967297 2147483648 0x 1.5e-2 017e1 0x1F.5",
     {"9 l -1", "9 l 1", "9 l -2147483648", "9 l 0", "9 f 0.015", "9 f 150", "9 l 31", "9 f 0.5", "33 0"}},
    {"1e40 1e-60 1. 2.e1", {"9 f inf", "9 f 0", "9 f 1", "9 f 20", "33 0"}},
    {"abs( if( not( abs lbl: x (",
     {"10 0 abs", "26 0", "0 6 if", "26 0", "17 2 not", "26 0", "12 2 abs", "21 0 lbl", "10 0 x", "26 0", "33 0"}},
    {"and eq or pow factorial not Print LONG FLOAT STRING FLOATCOL STRINGCOL DATASHEET void while",
     {"14 12 and", "14 10 eq", "14 13 or", "14 0 pow", "17 2 factorial", "17 2 not", "1 43 Print",
      "3 108 LONG", "3 102 FLOAT", "3 115 STRING", "4 70 FLOATCOL", "4 83 STRINGCOL", "5 0 DATASHEET",
      "6 0 void", "0 8 while", "33 0"}},
    {"^^ * / % + - >= <= > < == != && || += -= *= /= %= ^= = ! ++ --",
     {"14 0", "14 1", "14 2", "14 3", "18 4", "18 5", "14 6", "14 7", "14 8", "14 9", "14 10", "14 11", "14 12",
      "14 13", "14 14", "14 15", "14 16", "14 17", "14 18", "14 19", "14 20", "17 2", "17 3", "17 4", "33 0"}},
    {"a+++b", {"8 0 a", "17 3", "18 4", "8 0 b", "33 0"}},
    {"& | ^ @", {"32 0 &", "32 0 |", "32 0 ^", "32 0 @", "33 0"}},
    {"{}[]();,.x", {"22 0", "23 0", "24 0", "25 0", "26 0", "27 0", "28 0", "29 0", "31 0", "8 0 x", "33 0"}},
    {"\\\\My Sheet\\Col2 Sheet1\\3 \\Col S\\0", {"7 My Sheet\\Col2", "7 Sheet1\\#3", "7 Col", "7 S\\0", "33 0"}},
    {"x;#IntegerDivide on", {"8 0 x", "28 0", "2 4 IntegerDivide", "8 0 on", "33 0"}},
    {"a;\n  #Show globals\nb # c", {"8 0 a", "28 0", "2 8 Show", "8 0 globals", "8 0 b", "30 0", "8 0 c", "33 0"}},
    {"#Nope x", {"2 -1 Nope", "8 0 x", "33 0"}},
    {"a /* x ; \n\n y */ b // c ;\n d", {"8 0 a", "8 0 b", "8 0 d", "33 0"}},
    {"a\t\r\nb/=c/d", {"8 0 a", "8 0 b", "14 17", "8 0 c", "14 2", "8 0 d", "33 0"}},
    // Bytes 128-255 are no letters and never end the input.
    {"a\xFF" "b", {"8 0 a", "32 0 \xFF", "8 0 b", "33 0"}},
    {"\"\\x41\\q\\\"\" \"C:\\data\" \"\\n\\t\\\\\"", {"9 s A\\q\"", "9 s C:\\data", "9 s \n\t\\", "33 0"}},
    {"\"open", {"9 s open", "33 0"}},
    {"a\x1A b", {"8 0 a", "33 0"}},
};

// Operators take the longest match, so a+++b reads as a, ++, + and b. What follows a word can
// decide its kind: abs is kind 10 before a parenthesis and 12 without one. Byte 0x1A ends the
// input, but 0xFF must not, although as a signed char it equals the usual EOF value of -1.
TEST(Lexer, TokensFromTextAndFile) {
  for (Source source : {Source::Text, Source::File}) {
    for (const LexCase& c : kLexCases) {
      MessageCapture messages;
      Lexer lexer(c.input, source);
      EXPECT_EQ(lexer.All(), c.tokens) << c.input << (source == Source::File ? " (file)" : "");
      EXPECT_EQ(messages.Count(), 0u) << c.input;
    }
  }
}

TEST(Lexer, EndOfInputStaysTheEnd) {
  Lexer lexer("x");
  lexer.Next();
  EXPECT_EQ(lexer.Next().kind, kTokEndOfFile);
  EXPECT_EQ(lexer.Next().kind, kTokEndOfFile);
}

// The line and column are those the message reports; the tokens show how reading goes on after it.
struct MessageCase {
  const char* input;
  int number;
  int line, column;
  const char* text;
  Tokens tokens;
};

// Column 1 is the first character of a line. A bad exponent and an open comment are reported where
// they begin, a bad escape at its last character: in "\x00 the second 0 is column 5. A bad escape
// leaves just the letter x in the string. The long literal keeps 254 characters and reports the
// next one, at column 256 because of the opening quote. The other 46 are then read as a word, and
// the closing quote opens a new, empty literal.
TEST(Lexer, Messages) {
  // The table row keeps only a pointer to these characters, so the string has to outlive the
  // table.
  const std::string longLiteral = "\"" + std::string(300, 'a') + "\"";
  const std::string longSheet = "\\\\" + std::string(256, 's') + "\\c";
  const MessageCase cases[] = {
      {"1e*", 151, 1, 1, "", {"9 f 0", "14 1", "33 0"}},
      {"x 2E;", 151, 1, 3, "", {"8 0 x", "9 f 0", "28 0", "33 0"}},
      {"a\n  /* open", 152, 2, 3, "", {"8 0 a", "33 0"}},
      {"\"\\x00\\x4\"", 49, 1, 5, "\\x00", {"9 s x\x04", "33 0"}},
      {"\"\\xg1\"", 49, 1, 5, "\\xg1", {"9 s x", "33 0"}},
      {longLiteral.c_str(), 607, 1, 256, "", {"9 s " + std::string(254, 'a'), "8 0 " + std::string(46, 'a'), "9 s ", "33 0"}},
  };
  for (const MessageCase& c : cases) {
    MessageCapture messages;
    Lexer lexer(c.input);
    EXPECT_EQ(lexer.All(), c.tokens) << c.input;
    ASSERT_EQ(messages.Count(), 1u) << c.input;
    EXPECT_EQ(messages.Last().number, c.number) << c.input;
    EXPECT_EQ(messages.Last().line, c.line) << c.input;
    EXPECT_EQ(messages.Last().column, c.column) << c.input;
    EXPECT_EQ(messages.Last().argument, c.text) << c.input;
  }
}

// These failures make NextToken return -1, unlike the ones in Messages, after which reading
// continues. The message for a name that is too long carries its first 255 characters.
TEST(Lexer, QuotedSheetNameFailures) {
  const std::string name255(255, 's');
  struct Row {
    std::string input;
    int number;
    std::string text;
  } rows[] = {{"  \\\\My Sheet", 153, ""}, {"\\\\" + name255 + "s\\c", 56, name255}};
  for (const Row& row : rows) {
    MessageCapture messages;
    Lexer lexer(row.input);
    EXPECT_EQ(NextToken(&lexer.Context()), -1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, row.number);
    // Both messages point at the start of the reference; the first input has two spaces before it,
    // hence column 3.
    EXPECT_EQ(messages.Last().column, row.number == 153 ? 3 : 1);
    EXPECT_EQ(messages.Last().argument, row.text);
  }
  // 255 characters are accepted; the reference keeps its first 39.
  Lexer lexer("\\\\" + name255 + "\\c");
  const Token& token = lexer.Next();
  EXPECT_EQ(token.kind, kTokColumnRef);
  EXPECT_EQ(token.sheetName, std::string(39, 's'));
  // The sheet name alone uses up the 39 characters, so nothing of the column is kept.
  EXPECT_EQ(token.columnName, "");
}

// A plain word has neither the 254-character limit of a literal nor the 39 of a column reference.
// The semicolon that follows shows that no rest of the word is left in the input.
TEST(Lexer, WordsAreReadWhole) {
  const std::string word(300, 'w');
  Lexer lexer(word + ";");
  const Token& token = lexer.Next();
  EXPECT_EQ(token.kind, kTokUnknownSymbol);
  EXPECT_EQ(token.text, word);
  EXPECT_EQ(lexer.Next().kind, kTokSemicolon);
}

// The limit covers sheet, backslash and column together: "Sheet" takes 5 and the backslash 1,
// which leaves 33 of the 40 column characters. A sheet name of 45 fills all 39 and leaves the
// column empty.
TEST(Lexer, ColumnReferencesAreCutTo39Characters) {
  Lexer lexer("Sheet\\" + std::string(40, 'c') + " " + std::string(45, 'x') + "\\c");
  const Token& first = lexer.Next();
  EXPECT_EQ(first.sheetName, "Sheet");
  EXPECT_EQ(first.columnName, std::string(33, 'c'));
  const Token& second = lexer.Next();
  EXPECT_EQ(second.sheetName, std::string(39, 'x'));
  EXPECT_EQ(second.columnName, "");
}

TEST(Lexer, ConvertLTOFReadsIntegersAsFloats) {
  Lexer lexer("3 0x10 2.5");
  lexer.Context().convertLTOF = 1;
  EXPECT_EQ(lexer.All(), (Tokens{"9 f 3", "9 f 16", "9 f 2.5", "33 0"}));
}

TEST(Lexer, CountsLinesAndColumns) {
  Lexer lexer("a\n/* x\n\ny */\n  // z\n\t bc");
  lexer.Next();
  // The line end after a is not counted until the next token is read.
  EXPECT_EQ(lexer.Context().line, 1);
  const Token& token = lexer.Next();
  EXPECT_EQ(token.text, "bc");
  EXPECT_EQ(lexer.Context().line, 6);
  EXPECT_EQ(lexer.Context().tokenColumn, 3);
  EXPECT_EQ(lexer.Context().column, 4);
}

// After the line end inside the literal, columns start again: b is 1, the quote 2, the space 3 and
// c 4.
TEST(Lexer, StringLiteralLineEndsAreCounted) {
  Lexer lexer("\"a\nb\" c");
  EXPECT_EQ(lexer.Next().text, "a\nb");
  lexer.Next();
  EXPECT_EQ(lexer.Context().line, 2);
  EXPECT_EQ(lexer.Context().tokenColumn, 4);
}

TEST(Lexer, LineEndsTraceUnderDebugBit1) {
  Lexer lexer("a\n\nb");
  lexer.Context().debugState = kDebugCompileSteps;
  CQkCaptureSink* sink = new CQkCaptureSink;
  UtlRef<CQkObject> hold(sink);
  // Holds a reference to the old target while the sink replaces it, so that it can be put back
  // afterwards.
  UtlRef<CQkObject> before(UtlGetOutputTarget());
  UtlSetOutputTarget(sink);
  lexer.All();
  UtlSetOutputTarget(before.get());
  // Each line end traces once, with the number of the line it leads to, so two line ends give 2
  // and 3.
  EXPECT_EQ(sink->Text(), "In bump_line_count: CurrentLineNum = 2\nIn bump_line_count: CurrentLineNum = 3\n");
}

// The scope is the last entry of the frame's scope stack, here 3 rather than the 0 below it.
TEST(Lexer, TokensTakeTheInnermostScope) {
  CodeUnit unit;
  unit.scopeStack = NewCORE_TABLE(4, sizeof(int16_t), 4);
  ASSERT_NE(unit.scopeStack, nullptr);
  for (int16_t scope : {0, 3}) AppendCORE_TABLE(unit.scopeStack, &scope, 1);
  CallFrame frame;
  frame.unit = &unit;
  Lexer lexer("x 1");
  lexer.Context().currentFrame = &frame;
  EXPECT_EQ(lexer.Next().scope, 3);
  EXPECT_EQ(lexer.Next().scope, 3);
  // Detached before the table is freed, so the context no longer leads to it through the frame.
  lexer.Context().currentFrame = nullptr;
  FreeCORE_TABLE(&unit.scopeStack);
}

// The ";" after a directive acts as a line end, so a read up to '\n' stops there with empty text.
// Otherwise it would run on and swallow the x. done stays 0 because input remains.
TEST(Lexer, DirectiveSemicolonEndsTheLine) {
  Lexer lexer("#Show;x");
  InterpContext& context = lexer.Context();
  const Token& directive = lexer.Next();
  EXPECT_EQ(directive.kind, kTokDirective);
  EXPECT_EQ(directive.code, kDirShow);
  char* text = nullptr;
  uint32_t capacity = 0;
  int done = 0;
  // Passing the context's own inputText as the cursor moves the lexer along, so the next token
  // starts after the text read here.
  EXPECT_EQ(ReadStatementText(&context, '\n', 0, &text, &capacity, &context.inputText, &done), 1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(done, 0);
  UtlFree(text);
  EXPECT_EQ(lexer.Next().text, "x");
}

// The line end that stands for a directive's ";" ends the directive line
// but is no line of the script.
TEST(Lexer, DirectiveSemicolonCountsNoLine) {
  for (const char* input : {"#Show;x\ny", "#Show; x\r\ny"}) {
    Lexer lexer(input);
    InterpContext& context = lexer.Context();
    EXPECT_EQ(lexer.Next().kind, kTokDirective);
    char* text = nullptr;
    uint32_t capacity = 0;
    int done = 0;
    EXPECT_EQ(ReadStatementText(&context, '\n', 0, &text, &capacity, &context.inputText, &done), 1);
    UtlFree(text);
    EXPECT_EQ(lexer.Next().text, "x");
    EXPECT_EQ(context.line, 1) << input;
    EXPECT_EQ(lexer.Next().text, "y");
    EXPECT_EQ(context.line, 2) << input;
    EXPECT_EQ(context.tokenColumn, 1) << input;
  }
}

TEST(Lexer, NextTokenSavesWhereTheTokenBegan) {
  const char* input = "a\n  b;";
  Lexer lexer(input);
  InterpContext& context = lexer.Context();
  lexer.Next();
  lexer.Next();
  EXPECT_EQ(context.tokenTextPosition, lexer.Context().inputText - 4);
  EXPECT_STREQ(context.tokenTextPosition, "\n  b;");
  EXPECT_EQ(context.tokenTextLine, 1);
  EXPECT_EQ(context.tokenTextColumn, 1);
  EXPECT_EQ(context.line, 2);

  // A read from there with the saved line and column counts the line end once.
  context.line = context.tokenTextLine;
  context.column = context.tokenTextColumn;
  // A separate cursor lets the text be read again without moving the lexer's own position.
  const char* cursor = context.tokenTextPosition;
  char* text = nullptr;
  uint32_t capacity = 0;
  int done = 0;
  EXPECT_EQ(ReadStatementText(&context, ';', 0, &text, &capacity, &cursor, &done), 1);
  EXPECT_STREQ(text, "\n  b");
  EXPECT_EQ(context.line, 2);
  // The ";" is consumed and counted as column 4, although it is left out of the text.
  EXPECT_EQ(context.column, 4);
  UtlFree(text);
}

struct TextCase {
  const char* input;
  int16_t kind;
  int16_t code;
  const char* expected;
};

// The text is not always the source spelling: "and" comes back as "&&", "!" as "!x", and a float
// with six decimals. A lone "-" has no operator text yet, because the lexer leaves open whether it
// is unary or binary. An unknown directive has code -1 and gives back its own word.
TEST(TokenText, ByKind) {
  const TextCase cases[] = {
      {"while", kTokKeyword, kKwWhile, "while"},        {"Print", kTokCommand, 43, "Print"},
      {"LONG", kTokScalarType, 'l', "LONG"},           {"STRINGCOL", kTokColumnType, 'S', "STRINGCOL"},
      {"42", kTokConstant, 'l', "42"},                 {"2.5", kTokConstant, 'f', "2.500000"},
      {"\"hi\"", kTokConstant, 's', "hi"},             {"x", kTokUnknownSymbol, 0, "x"},
      {"abs(", kTokFunction, 0, "abs"},                {"abs", kTokBuiltinFunction, 2, "abs"},
      {"@", kTokIllegal, 0, "@"},                      {"+=", kTokBinaryOperator, 14, "+="},
      {"and", kTokBinaryOperator, 12, "&&"},           {"-", kTokUncertainOperator, 5, "Uncertain op"},
      {"!", kTokUnaryOperator, 2, "!x"},               {"lbl:", kTokLabel, 0, "lbl:"},
      {";", kTokSemicolon, 0, ";"},                    {"", kTokEndOfFile, 0, "EoF"},
      {"\\\\My Sheet\\Col2", kTokColumnRef, 0, "My Sheet\\Col2"}, {"S1\\3", kTokColumnRef, 0, "S1\\3"},
      {"#Nope", kTokDirective, -1, "Nope"},            {"#CaseSen", kTokDirective, kDirCaseSen, "CaseSen"},
  };
  for (const TextCase& c : cases) {
    Lexer lexer(c.input);
    const Token& token = lexer.Next();
    EXPECT_EQ(token.kind, c.kind) << c.input;
    EXPECT_EQ(token.code, c.code) << c.input;
    EXPECT_STREQ(TokenText(token), c.expected) << c.input;
  }
}

TEST(TokenText, MissingConstantAndNames) {
  Lexer lexer("MISSING");
  // The missing float is a NaN with its sign bit set, hence the minus sign.
  EXPECT_STREQ(TokenText(lexer.Next()), "-nan");

  // Built by hand to reach the local sheet form, which prints as "#" and the sheet number. Here
  // the cut to 39 applies to the column name alone, not to the whole reference.
  Token local;
  local.kind = kTokColumnRef;
  local.flags = kTokFlagColumnRef;
  local.referenceFlags = kRefHasSheet | kRefLocalSheet | kRefColumnNamed;
  local.localSheet = 2;
  local.columnName = std::string(50, 'c');
  EXPECT_EQ(std::string(TokenNameText(local)), "#2\\" + std::string(39, 'c'));

  Token name;
  name.kind = kTokUnknownSymbol;
  name.text = "abc";
  EXPECT_STREQ(TokenNameText(name), "abc");
}

}  // namespace
