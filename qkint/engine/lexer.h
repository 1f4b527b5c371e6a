// The lexer: script source to tokens. It reads the context's input text, or
// its input file when the text is null, counts lines and columns for
// messages and classifies words. All its state lives in the context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CodeUnit;
struct InterpContext;
struct Token;

// End-of-text characters besides the end of the stream (-1).
inline constexpr int kCtrlZ = 26;

// The next character (0-255), -1 at the end of the stream; at the text's
// NUL it gives 0 and stays there. Counts the column; a tab reads as a blank
// and a carriage return is skipped (both count as columns).
int ReadScriptChar(InterpContext* context);
// Gives the last character read back; the column counts down.
void UnreadScriptChar(InterpContext* context, int c);
// A line end: line + 1, column and token column 0, the debug trace, and
// LINE_NUMBER into the code while line tracking is on.
void bump_line_count(InterpContext* context);

// Where the lexer stands in its input, with the positions its messages use:
// what a compile of another text puts aside and gives back.
struct LexerPosition {
  const char* inputText;
  int line;
  int column;
  int tokenColumn;
  int8_t lineEndPending;
  const char* directivePosition;
  const char* tokenTextPosition;
  int tokenTextLine;
  int tokenTextColumn;
};
LexerPosition SaveLexerPosition(const InterpContext* context);
void RestoreLexerPosition(InterpContext* context, const LexerPosition& position);

// Saves the input position with its line and column, frees the current
// token's values and reads the next token: 1, or -1 on failure.
int NextToken(InterpContext* context);
// The same after clearing the whole token record.
int ClearAndNextToken(InterpContext* context);
// Reads one token into the record: 1, or -1 when memory ran short (20046)
// or a quoted sheet name failed (153, 56).
int LexToken(InterpContext* context, Token* token);
// Frees what the token owns; the rest of the record stays.
void FreeTokenValue(Token* token);
// 1 with a Directive token when the line starts with "#", else 0.
int ScanDirectiveLine(InterpContext* context, Token* token);
// Makes a column reference token (kind 7) of a word holding a backslash,
// the last one at lastBackslash.
void ScanColumnReference(InterpContext* context, const std::string& text, size_t lastBackslash, Token* token);

// The unit being compiled: the unit of the current call frame, or null.
CodeUnit* CompilingUnit(const InterpContext* context);

// Texts of tokens for messages, in the current context's text buffer (valid
// until the next call).
const char* TokenText(const Token& token);
// A name or column reference, at most 39 characters per part.
const char* TokenNameText(const Token& token);
