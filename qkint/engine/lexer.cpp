/*
 * Turns script characters into tokens one at a time and renders tokens as text for messages.
 * NextToken notes where the token's text begins, clears the old strings and calls LexToken, which
 * runs LexTokenSteps; that chooses a scanner by the first character. The scanners share the input
 * position, line and column held in the InterpContext, and usually read one character too far and
 * push it back, so the next scan begins at the right place. Words are looked up in the current
 * frame's unit while they are read, so the same spelling can give different tokens as variables
 * and scopes change.
 */
#include "engine/lexer.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/compile_hooks.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/data_sheets.h"
#include "engine/source_input.h"
#include "engine/strings.h"
#include "engine/token.h"
#include "engine/variables.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

constexpr size_t kStringLiteralLimit = 254;  // 607 beyond
constexpr size_t kQuotedSheetLimit = 255;    // 56 beyond
// Applied to the whole reference when it is read, and to the sheet and the column separately when
// a message is built.
constexpr size_t kColumnRefLimit = 39;

bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// The -1 for a character that is no hexadecimal digit also ends the digit loop in ScanNumber.
int HexDigit(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The backslash counts as a word character so that a reference such as Sheet1\price is collected
// as one word and split later at its last backslash.
bool IsWordChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '\\'; }
// Three values can mark the end: EOF, a zero character and Ctrl-Z. The scanners push the one they
// met back, so that the main loop meets it again and makes the end-of-file token.
bool IsEndOfInput(int c) { return c == EOF || c == 0 || c == kCtrlZ; }

// The scope on top of the unit's scope stack; 0 when there is no unit or the stack is missing or
// empty.
int16_t InnermostScope(const InterpContext* context) {
  CodeUnit* unit = CompilingUnit(context);
  if (!unit || !unit->scopeStack || unit->scopeStack->count == 0) return 0;
  return *CoreTableAt<int16_t>(unit->scopeStack, unit->scopeStack->count - 1u);
}

// Points the message at the token's first character, which suits errors found only after reading
// on. ReportHere uses the current column instead.
void ReportAtTokenStart(const InterpContext* context, int number, std::string_view text = {}) {
  UtlReportMessage(number, text, context->line, context->tokenColumn);
}

void ReportHere(const InterpContext* context, int number, std::string_view text = {}) {
  UtlReportMessage(number, text, context->line, context->column);
}

void SetOperator(Token* token, int16_t kind, int16_t code) {
  token->kind = kind;
  token->code = code;
}

// ---------------------------------------------------------------- words

// Collects a word from its first character c. A leading pair of backslashes
// quotes a sheet name taken as it stands up to the next backslash. next gets
// the character after the word; false after 153 or 56.
bool ScanWordText(InterpContext* context, int c, std::string* word, int* next, size_t* lastBackslash) {
  *lastBackslash = std::string::npos;
  // A single leading backslash is an ordinary word character: the one read after it goes back and
  // the loop below records the backslash at index 0, which means an empty sheet name.
  if (c == '\\') {
    int second = ReadScriptChar(context);
    if (second == '\\') {
      for (;;) {
        c = ReadScriptChar(context);
        // The closing backslash stays in c, so the loop below stores it and records it as the
        // separator. \\my sheet\price gives the word "my sheet\price" with lastBackslash 8.
        if (c == '\\') break;
        if (c == EOF || c == 0) {
          ReportAtTokenStart(context, 153);
          *next = c;
          return false;
        }
        // Tested before the character is added, so a name of exactly 255 characters passes and the
        // 256th brings the message.
        if (word->size() == kQuotedSheetLimit) {
          ReportAtTokenStart(context, 56, *word);
          *next = c;
          return false;
        }
        word->push_back(static_cast<char>(c));
      }
    } else {
      UnreadScriptChar(context, second);
    }
  }
  while (IsWordChar(c)) {
    if (c == '\\') *lastBackslash = word->size();
    word->push_back(static_cast<char>(c));
    c = ReadScriptChar(context);
  }
  *next = c;
  return true;
}

// The order of the tests decides the meaning: label, then a word before "(", then column
// reference, unit variable, global scalar and last reserved word. A variable therefore hides a
// reserved word of the same spelling unless a "(" or ":" follows. Returns -1 only when the word
// text itself failed.
int ScanWord(InterpContext* context, Token* token, int first) {
  std::string word;
  int c = 0;
  size_t lastBackslash = 0;
  if (!ScanWordText(context, first, &word, &c, &lastBackslash)) {
    UnreadScriptChar(context, c);
    return -1;
  }
  while (c == ' ') c = ReadScriptChar(context);
  // The blanks before the colon are already skipped, so "again :" is a label too. No lookup has
  // been made yet, so any word can be one.
  if (c == ':') {
    token->kind = kTokLabel;
    token->text = std::move(word);
    token->flags = kTokFlagOwnsText;
    return 1;
  }
  // Only the last character goes back; the blanks skipped before it are gone, which does no harm
  // because they separate nothing further.
  UnreadScriptChar(context, c);
  CodeUnit* unit = CompilingUnit(context);
  if (c == '(') {
    token->flags = kTokFlagOwnsText;
    // Keywords and word operators keep their meaning before a parenthesis; any other word becomes
    // a function name. The word is moved into the token only afterwards, because both lookups read
    // it.
    if (!ClassifyKeyword(word.c_str(), token) && !ClassifyWordOperator(word.c_str(), token))
      token->kind = kTokFunction;
    token->text = std::move(word);
    return 1;
  }
  // The spelling is split into sheet and column names, so token->text stays empty for a column
  // reference.
  if (lastBackslash != std::string::npos) {
    ScanColumnReference(context, word, lastBackslash, token);
    FindUnitVariable(unit, token);
    return 1;
  }
  token->kind = kTokUnknownSymbol;
  token->flags = kTokFlagOwnsText;
  token->text = std::move(word);
  if (FindUnitVariable(unit, token) == 1) return 1;
  int offset = FindGlobalScalar(token->text.c_str());
  if (offset >= 0) {
    GlobalScalarTable* globals = GlobalScalars();
    token->flags |= kTokFlagGlobalScalar;
    // For a global this is the offset into the global pool, not an index into the unit's
    // variables. BoundName relies on the flag to tell the two apart.
    token->variableIndex = static_cast<uint16_t>(offset);
    token->variableScope = 0;
    // The code is the byte stored at that offset in the pool, or 0 when there is no table.
    token->code = globals ? static_cast<const char*>(globals->pool->data)[offset] : 0;
    return 1;
  }
  if (ReservedWord(token->text.c_str(), token, true)) token->flags |= kTokFlagOperator;
  return 1;
}

// ---------------------------------------------------------------- numbers

// Decimal text of an integer-valued double (the octal part of a float).
std::string IntegerText(double value) {
  // The largest finite double has 309 digits before the point, so 400 characters hold it.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

// A text outside the float range is read again as a double, so 1e-50 is narrowed to 0. If it is
// outside the double range too, the sign of the exponent decides: 1e-999 gives 0 and 1e999 gives
// infinity.
float ParseFloatText(const std::string& text, bool negativeExponent) {
  const char* end = text.data() + text.size();
  float value = 0;
  auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc::result_out_of_range) return value;
  double wide = 0;
  if (std::from_chars(text.data(), end, wide).ec == std::errc()) return static_cast<float>(wide);
  return negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
}

// Keeps the number in three forms while reading, because its type is known only at the end: a
// double, a 32-bit integer and the decimal digits as written. A leading 0x means hexadecimal, any
// other leading 0 octal, so 0x1F is 31 and 017 is 15.
int ScanNumber(InterpContext* context, Token* token, int first) {
  double value = 0;     // the octal and hexadecimal value, and the float part
  uint32_t integer = 0;  // the integer value, wrapping modulo 2^32
  std::string digits;   // the decimal integer part as written
  int base = 10;
  int c = first;
  bool isFloat = false;
  if (first != '.') {
    int digit = first - '0';
    value = digit;
    integer = static_cast<uint32_t>(digit);
    digits.push_back(static_cast<char>(first));
    c = ReadScriptChar(context);
    if (first == '0' && (c == 'x' || c == 'X')) {
      base = 16;
      for (c = ReadScriptChar(context); HexDigit(c) >= 0; c = ReadScriptChar(context)) {
        value = value * 16 + HexDigit(c);
        integer = integer * 16u + static_cast<uint32_t>(HexDigit(c));
      }
    } else {
      if (first == '0') base = 8;
      // In octal an 8 or 9 ends the run, and the character that stopped the loop is left in c for
      // the float test.
      for (; IsDigit(c) && c - '0' < base; c = ReadScriptChar(context)) {
        value = value * base + (c - '0');
        integer = integer * static_cast<uint32_t>(base) + static_cast<uint32_t>(c - '0');
        digits.push_back(static_cast<char>(c));
      }
      // Only this branch looks for a fraction or exponent: in a hexadecimal number e is a digit,
      // and a point ends it.
      isFloat = c == '.' || c == 'e' || c == 'E';
    }
  } else {
    // c still holds the point, so the fraction step below goes straight on to the digits after it.
    isFloat = true;
  }

  if (isFloat) {
    // The octal integer part is rewritten in decimal before the fraction is added: 017.5 becomes
    // the text "15.5". Decimal digits are used as written, which avoids rounding them twice.
    std::string text = base == 8 ? IntegerText(value) : digits;
    if (text.empty()) text = "0";
    if (c == '.') {
      std::string fraction;
      for (c = ReadScriptChar(context); IsDigit(c); c = ReadScriptChar(context)) fraction.push_back(static_cast<char>(c));
      // A point without digits adds nothing, so "1." is read as the text "1" and is still a float.
      if (!fraction.empty()) text += "." + fraction;
    }
    bool bad = false;
    bool negative = false;
    if (c == 'e' || c == 'E') {
      c = ReadScriptChar(context);
      std::string exponent;
      if (c == '+' || c == '-') {
        negative = c == '-';
        c = ReadScriptChar(context);
      } else if (!IsDigit(c)) {
        // An e followed by neither a sign nor a digit brings 151, and the constant becomes 0
        // whatever stood before it.
        ReportAtTokenStart(context, 151);
        bad = true;
      }
      for (; !bad && IsDigit(c); c = ReadScriptChar(context)) exponent.push_back(static_cast<char>(c));
      if (!exponent.empty()) text += (negative ? "e-" : "e") + exponent;
    }
    token->kind = kTokConstant;
    token->code = 'f';
    token->number.floatValue = bad ? 0.0f : ParseFloatText(text, negative);
  } else if (context->convertLTOF) {
    // With this setting integers become floats, taken from the double rather than the wrapped
    // integer: 4294967295 gives about 4.29e9 here but -1 as a long below.
    token->kind = kTokConstant;
    token->code = 'f';
    token->number.floatValue = static_cast<float>(value);
  } else {
    token->kind = kTokConstant;
    token->code = 'l';
    token->number.longValue = static_cast<int32_t>(integer);
  }
  UnreadScriptChar(context, c);
  return 1;
}

// ---------------------------------------------------------------- strings

// The character a literal stores for c, reading what follows a backslash.
int ReadEscapedChar(InterpContext* context, int c) {
  if (c != '\\') return c;
  int next = ReadScriptChar(context);
  switch (next) {
    case '"': return '"';
    case '\\': return '\\';
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': {
      // Two characters are read in every case. \x41 gives 65; a valid first digit followed by
      // something else counts alone.
      int first = ReadScriptChar(context);
      int second = ReadScriptChar(context);
      int value = 0;
      if (HexDigit(first) >= 0) {
        value = HexDigit(first);
        if (HexDigit(second) >= 0) value = value * 16 + HexDigit(second);
      }
      // Zero is refused, so \x00 is reported and stored as the letter x.
      if (value >= 1 && value <= 255) return value;
      std::string escape = "\\x";
      // EOF and zero are kept out of the text for the message.
      for (int part : {first, second})
        if (part > 0) escape.push_back(static_cast<char>(part));
      ReportHere(context, 49, escape);
      return 'x';
    }
    default:
      // Any other character stays with its backslash, so "C:\data" keeps its d.
      UnreadScriptChar(context, next);
      return '\\';
  }
}

// The caller has read the opening quote. The literal ends at the next unescaped quote, at the end
// of input, or at the length limit, where the character that did not fit is pushed back and read
// as the start of the next token.
void ScanStringLiteral(InterpContext* context, Token* token) {
  std::string text;
  for (;;) {
    int c = ReadScriptChar(context);
    if (c == '"') break;
    if (IsEndOfInput(c)) {
      UnreadScriptChar(context, c);
      break;
    }
    // Counts stored characters, so an escape such as \n uses one place, not two.
    if (text.size() == kStringLiteralLimit) {
      ReportHere(context, 607);
      UnreadScriptChar(context, c);
      break;
    }
    // A line end inside a literal is kept as text, yet it must be counted here because the main
    // loop never sees it.
    if (c == '\n') bump_line_count(context);
    text.push_back(static_cast<char>(ReadEscapedChar(context, c)));
  }
  token->kind = kTokConstant;
  token->code = 's';
  token->flags |= kTokFlagOwnsText;
  token->text = std::move(text);
}

// ---------------------------------------------------------------- comments

// After "/*": true when closed, false after 152 at the end of input.
bool SkipBlockComment(InterpContext* context) {
  int previous = 0;
  for (;;) {
    int c = ReadScriptChar(context);
    if (IsEndOfInput(c)) {
      ReportAtTokenStart(context, 152);
      UnreadScriptChar(context, c);
      return false;
    }
    // A carriage return with a line feed after it counts as one line end, not two.
    if (c == '\r') {
      int next = ReadScriptChar(context);
      if (next != '\n') UnreadScriptChar(context, next);
      bump_line_count(context);
    } else if (c == '\n') {
      bump_line_count(context);
    } else if (previous == '*' && c == '/') {
      return true;
    }
    previous = c;
  }
}

void SkipLineComment(InterpContext* context) {
  int c;
  do c = ReadScriptChar(context);
  while (c != '\n' && c != '\r' && !IsEndOfInput(c));
  // The line end goes back so that the main loop counts the line and looks for a directive after
  // it.
  UnreadScriptChar(context, c);
}

// The operator of c alone, or of c followed by one of the seconds.
struct Pairing {
  int second;
  int16_t kind;
  int16_t code;
};
// Takes the longer operator when the next character allows it, so a+++b is read as a, ++, +, b.
// Otherwise that character goes back and the single one gets the kind and code passed in.
void ScanOperator(InterpContext* context, Token* token, int16_t kind, int16_t code,
                  std::initializer_list<Pairing> pairs) {
  int next = ReadScriptChar(context);
  for (const Pairing& pair : pairs) {
    if (next == pair.second) {
      SetOperator(token, pair.kind, pair.code);
      return;
    }
  }
  UnreadScriptChar(context, next);
  SetOperator(token, kind, code);
}

int LexTokenSteps(InterpContext* context, Token* token) {
  // No line end comes before the first line, so its directive has to be looked for here. On later
  // lines the check follows the line end below.
  if (context->line == 1 && ScanDirectiveLine(context, token)) return 1;
  for (;;) {
    *token = Token();
    // Set again on each turn, since the token is reset after every line end and comment.
    // ScanColumnReference replaces it when the sheet is bound in one of the scopes.
    token->scope = InnermostScope(context);
    int c;
    do c = ReadScriptChar(context);
    while (c == ' ');
    context->tokenColumn = context->column;

    if (c == '.') {
      int next = ReadScriptChar(context);
      // Only a look ahead: ScanNumber reads the digit again itself.
      UnreadScriptChar(context, next);
      if (IsDigit(next)) return ScanNumber(context, token, '.');
      token->kind = kTokPeriod;
      return 1;
    }
    if (IsDigit(c)) return ScanNumber(context, token, c);
    if (IsLetter(c) || c == '_' || c == '\\') return ScanWord(context, token, c);

    // Covers punctuation as well as operators; the illegal case at the end replaces it.
    token->flags = kTokFlagOperator;
    switch (c) {
      case '\r': {
        int next = ReadScriptChar(context);
        if (next != '\n') UnreadScriptChar(context, next);
      }
        [[fallthrough]];
      case '\n':
        // A line end put back for the ";" of a directive stands for no real line, so it must not
        // raise the line number.
        if (!LineEndWasPushedBack(context)) bump_line_count(context);
        // Only a "#" that comes first on its line, after blanks at most, is taken as a directive
        // here; one met further on reaches the switch and becomes a hash token.
        if (ScanDirectiveLine(context, token)) return 1;
        continue;
      case '/': {
        int next = ReadScriptChar(context);
        if (next == '*') {
          // A closed comment yields no token and the loop goes on; an open one ends the input, its
          // message already given.
          if (SkipBlockComment(context)) continue;
          token->kind = kTokEndOfFile;
          return 1;
        }
        if (next == '/') {
          SkipLineComment(context);
          continue;
        }
        if (next == '=') {
          // The operator codes are positions in the word tables that TokenText reads, the binary
          // and the prefix one, so codes and tables must change together.
          SetOperator(token, kTokBinaryOperator, 17);
        } else {
          UnreadScriptChar(context, next);
          SetOperator(token, kTokBinaryOperator, 2);
        }
        return 1;
      }
      case EOF:
      case 0:
      case kCtrlZ:
        // Stays at the end: every later read sees it again.
        UnreadScriptChar(context, c);
        token->kind = kTokEndOfFile;
        return 1;
      case '^': ScanOperator(context, token, kTokIllegal, 0, {{'^', kTokBinaryOperator, 0}, {'=', kTokBinaryOperator, 19}}); break;
      case '*': ScanOperator(context, token, kTokBinaryOperator, 1, {{'=', kTokBinaryOperator, 16}}); break;
      case '%': ScanOperator(context, token, kTokBinaryOperator, 3, {{'=', kTokBinaryOperator, 18}}); break;
      case '+':
        // A lone plus or minus can be a sign or an operation, and its kind leaves that open. The
        // doubled forms get the unary kind whether they stand before or after their operand.
        ScanOperator(context, token, kTokUncertainOperator, 4, {{'+', kTokUnaryOperator, 3}, {'=', kTokBinaryOperator, 14}});
        break;
      case '-':
        ScanOperator(context, token, kTokUncertainOperator, 5, {{'-', kTokUnaryOperator, 4}, {'=', kTokBinaryOperator, 15}});
        break;
      case '>': ScanOperator(context, token, kTokBinaryOperator, 8, {{'=', kTokBinaryOperator, 6}}); break;
      case '<': ScanOperator(context, token, kTokBinaryOperator, 9, {{'=', kTokBinaryOperator, 7}}); break;
      case '=': ScanOperator(context, token, kTokBinaryOperator, 20, {{'=', kTokBinaryOperator, 10}}); break;
      case '!': ScanOperator(context, token, kTokUnaryOperator, 2, {{'=', kTokBinaryOperator, 11}}); break;
      case '&': ScanOperator(context, token, kTokIllegal, 0, {{'&', kTokBinaryOperator, 12}}); break;
      case '|': ScanOperator(context, token, kTokIllegal, 0, {{'|', kTokBinaryOperator, 13}}); break;
      case '(': token->kind = kTokOpenParen; break;
      case ')': token->kind = kTokCloseParen; break;
      case '[': token->kind = kTokOpenBracket; break;
      case ']': token->kind = kTokCloseBracket; break;
      case '{': token->kind = kTokOpenBrace; break;
      case '}': token->kind = kTokCloseBrace; break;
      case ';': token->kind = kTokSemicolon; break;
      case ',': token->kind = kTokComma; break;
      case '#': token->kind = kTokHash; break;
      case '"': ScanStringLiteral(context, token); break;
      default: token->kind = kTokIllegal; break;
    }
    if (token->kind == kTokIllegal) {
      token->text.assign(1, static_cast<char>(c));
      token->flags = kTokFlagOwnsText;
      token->code = 0;
    }
    return 1;
  }
}

}  // namespace

// ---------------------------------------------------------------- source input

int ReadScriptChar(InterpContext* context) {
  // The column is raised before the read, so the first character after a line end, where it was
  // set to 0, is column 1. A carriage return is passed over and the next character returned, and a
  // tab becomes a blank, so the scanners test for blanks alone.
  ++context->column;
  int c = FetchInputChar(context, &context->inputText);
  if (c == '\r') {
    ++context->column;
    c = FetchInputChar(context, &context->inputText);
  }
  return c == '\t' ? ' ' : c;
}

// Must be given the character just read, EOF included, so that column and input step back
// together.
void UnreadScriptChar(InterpContext* context, int c) {
  --context->column;
  StepBackInput(context, &context->inputText, c);
}

void bump_line_count(InterpContext* context) {
  // Raised first, because both the debug text and EmitLineNumber use the new number.
  ++context->line;
  context->column = 0;
  context->tokenColumn = 0;
  if (context->debugState & kDebugCompileSteps)
    OutputText(("In bump_line_count: CurrentLineNum = " + std::to_string(context->line) + "\n").c_str());
  if (context->lineNumbers) EmitLineNumber(context, context->line);
}

// ---------------------------------------------------------------- tokens

CodeUnit* CompilingUnit(const InterpContext* context) {
  return context && context->currentFrame ? context->currentFrame->unit : nullptr;
}

LexerPosition SaveLexerPosition(const InterpContext* context) {
  // The values must stand in the order in which LexerPosition declares its fields. A position
  // field added to the context belongs both here and in RestoreLexerPosition.
  return {context->inputText,         context->line,          context->column,
          context->tokenColumn,       context->lineEndPending, context->directivePosition,
          context->tokenTextPosition, context->tokenTextLine, context->tokenTextColumn};
}

// Puts back the position only. context->token keeps the last token read, so the caller has to read
// again after going back.
void RestoreLexerPosition(InterpContext* context, const LexerPosition& position) {
  context->inputText = position.inputText;
  context->line = position.line;
  context->column = position.column;
  context->tokenColumn = position.tokenColumn;
  context->lineEndPending = position.lineEndPending;
  context->directivePosition = position.directivePosition;
  context->tokenTextPosition = position.tokenTextPosition;
  context->tokenTextLine = position.tokenTextLine;
  context->tokenTextColumn = position.tokenTextColumn;
}

int NextToken(InterpContext* context) {
  // Taken before any reading, so the recorded text begins with the blanks and comments in front of
  // the token. The old strings are freed before the new scan fills them.
  context->tokenTextPosition = context->inputText;
  context->tokenTextLine = context->line;
  context->tokenTextColumn = context->column;
  FreeTokenValue(&context->token);
  return LexToken(context, &context->token);
}

int ClearAndNextToken(InterpContext* context) {
  context->token = Token();
  return NextToken(context);
}

int LexToken(InterpContext* context, Token* token) {
  try {
    // Running out of memory while a string grows is reported as 20046 and returned as -1; other
    // exceptions pass through.
    return LexTokenSteps(context, token);
  } catch (const std::bad_alloc&) {
    UtlReportMessage(20046, "", context->line, -1);
    FreeTokenValue(token);
    return -1;
  }
}

// Empties the strings only; kind, code and flags stay until the token is reset.
void FreeTokenValue(Token* token) {
  token->text.clear();
  token->columnName.clear();
  token->sheetName.clear();
}

// Returns 0 with the first nonblank character pushed back and the token untouched when that
// character is no "#". Otherwise it fills the token and returns 1.
int ScanDirectiveLine(InterpContext* context, Token* token) {
  int c;
  do c = ReadScriptChar(context);
  while (c == ' ');
  context->tokenColumn = context->column;
  if (c != '#') {
    UnreadScriptChar(context, c);
    return 0;
  }
  // inputText already stands one past the "#", so one less is the "#" itself.
  context->directivePosition = context->inputText ? context->inputText - 1 : nullptr;
  do c = ReadScriptChar(context);
  while (c == ' ');
  std::string word;
  size_t lastBackslash = 0;
  ScanWordText(context, c, &word, &c, &lastBackslash);
  if (c == ';') {
    // The ";" ends the directive line as a line end would.
    --context->column;
    PushBackLineEnd(context);
  } else if (c == EOF || c == '\n' || c == '\r' || c == kCtrlZ) {
    // The real line end stays in the input, for the main loop to count.
    UnreadScriptChar(context, c);
  }
  *token = Token();
  if (!ClassifyDirective(word.c_str(), token)) {
    token->kind = kTokDirective;
    // An unknown directive is still a token; -1 tells Text to show the word as written instead of
    // looking it up.
    token->code = -1;
  }
  token->flags = kTokFlagOwnsText;
  token->text = std::move(word);
  return 1;
}

// Splits at the last backslash: Sheet1\price with lastBackslash 6 gives sheet "Sheet1" and column
// "price", while Sheet1\2 gives column number 2.
void ScanColumnReference(InterpContext* context, const std::string& text, size_t lastBackslash, Token* token) {
  std::string cut = CutToCharacter(text, kColumnRefLimit);
  // The cut may have removed the backslash; then the whole remaining text is the sheet and the
  // column is empty.
  size_t split = lastBackslash < cut.size() ? lastBackslash : cut.size();
  std::string sheet = cut.substr(0, split);
  std::string column = split < cut.size() ? cut.substr(split + 1) : std::string();

  token->kind = kTokColumnRef;
  token->flags |= kTokFlagColumnRef;
  token->referenceFlags = 0;
  int16_t number = 0;
  auto parsed = std::from_chars(column.data(), column.data() + column.size(), number);
  // Zero, and a number too large for 16 bits, are kept as a column name.
  if (parsed.ec == std::errc() && number > 0) {
    token->referenceFlags |= kRefColumnNumbered;
    token->columnNumber = number;
  } else {
    token->referenceFlags |= kRefColumnNamed;
    token->columnName = std::move(column);
  }
  if (sheet.empty()) return;
  token->referenceFlags |= kRefHasSheet;
  int binding = -1, sheetNumber = -5, scope = 0;
  // A sheet bound in an enclosing scope is stored by its binding number and that scope; any other
  // keeps its name.
  if (FindSheetBindingInScopes(CompilingUnit(context), sheet.c_str(), &binding, &sheetNumber, &scope) == 1) {
    token->referenceFlags |= kRefLocalSheet;
    token->localSheet = static_cast<int16_t>(binding);
    token->scope = static_cast<int16_t>(scope);
  } else {
    token->referenceFlags |= kRefSheetNamed;
    token->sheetName = std::move(sheet);
  }
}

// ---------------------------------------------------------------- texts for messages

namespace {

std::string& TextBuffer() {
  static std::string spare;  // when no context is current
  InterpContext* context = CurrentContext();
  return context ? context->textBuffer : spare;
}

// The name of the variable or global a token is bound to, or null.
const char* BoundName(const Token& token) {
  CodeUnit* unit = CompilingUnit(CurrentContext());
  if (token.flags & kTokFlagUnitVariable) {
    // The index is checked against the current unit, which may not be the one the token was read
    // in; a null result makes the callers use the token's own text.
    if (!unit || !unit->variables || token.variableIndex >= unit->variables->count) return nullptr;
    return GetOperandName(unit, CoreTableAt<VariableRecord>(unit->variables, token.variableIndex));
  }
  if (token.flags & kTokFlagGlobalScalar) {
    // GetOperandName wants a variable record, so one is made up for the global from the offset
    // that ScanWord stored.
    VariableRecord global{};
    global.kindFlags = kVarGlobal;
    global.poolOffset = token.variableIndex;
    return GetOperandName(unit, &global);
  }
  return nullptr;
}

const char* ListWord(KeywordList list, int i) {
  // The list ends with a null and has no count, so it is walked from the start; an index outside
  // it gives an empty text.
  for (int k = 0; i >= 0 && list[k]; ++k)
    if (k == i) return list[k];
  return "";
}

const char* TableWord(int code, int i) {
  const WordTableRecord* table = nullptr;
  GetWordTable(code, &table);
  return table && i >= 0 && i < WordTableCount(code) ? WordName(table, i) : "";
}

// A bound name wins over the spelling. Otherwise a column reference is put together again, as in
// Sheet1\price, or #3\2 for a sheet with binding number 3.
std::string NameText(const Token& token) {
  if (const char* name = BoundName(token)) return name;
  if (token.kind != kTokColumnRef) return token.text;
  std::string column = token.referenceFlags & kRefColumnNumbered ? std::to_string(token.columnNumber)
                                                                 : CutToCharacter(token.columnName, kColumnRefLimit);
  if (!(token.referenceFlags & kRefHasSheet)) return column;
  std::string sheet = token.referenceFlags & kRefLocalSheet ? "#" + std::to_string(token.localSheet)
                                                            : CutToCharacter(token.sheetName, kColumnRefLimit);
  return sheet + "\\" + column;
}

std::string FloatText(float value) {
  // The largest float has 39 digits, so with sign, point and six decimals it fits; 0.5 gives
  // "0.500000".
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

std::string Text(const Token& token) {
  if (const char* name = BoundName(token)) return name;
  switch (token.kind) {
    case kTokKeyword: return ListWord(kKeywordWords, token.code);
    case kTokCommand: return TableWord(kWordsCommands, token.code);
    case kTokDirective:
      return token.code < 0 ? token.text : ListWord(kDirectiveWords, token.code);
    case kTokScalarType:
      return token.code == 'l' ? "LONG" : token.code == 'f' ? "FLOAT" : token.code == 's' ? "STRING" : "";
    case kTokColumnType: return token.code == 'F' ? "FLOATCOL" : token.code == 'S' ? "STRINGCOL" : "";
    case kTokColumnRef: return NameText(token);
    case kTokConstant:
      if (token.code == 'l') return std::to_string(token.number.longValue);
      if (token.code == 'f') return FloatText(token.number.floatValue);
      return token.text;
    case kTokUnknownSymbol:
    case kTokFunction:
    case kTokUserFunction:
    case kTokBuiltinFunction:
    case kTokIllegal: return token.text;
    case kTokBinaryOperator: return TableWord(kWordsBinary, token.code);
    case kTokPrefixOperator:
    case kTokPostfixOperator:
    case kTokUnaryOperator: return TableWord(kWordsPrefix, token.code);
    case kTokLabel: return token.text + ":";
    default:
      // Kinds without a text of their own show the name of the kind, and a kind outside the table
      // shows nothing.
      return token.kind >= 0 && token.kind < kTokenKindCount ? CutToCharacter(kTokenKindNames[token.kind], 49) : "";
  }
}

}  // namespace

// The pointer is into a buffer shared with TokenNameText and is good only until the next call of
// either, so copy the first text before asking for a second.
const char* TokenText(const Token& token) {
  std::string& buffer = TextBuffer();
  buffer = Text(token);
  return buffer.c_str();
}

const char* TokenNameText(const Token& token) {
  std::string& buffer = TextBuffer();
  buffer = NameText(token);
  return buffer.c_str();
}
