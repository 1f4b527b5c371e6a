// The compiler's vocabulary: word tables of operators, built-in functions and
// commands with their precedences, conversion policies and opcode ranges;
// the keyword lists; and the classification of reserved words.
#pragma once

#include <cstdint>

#include "engine/strings.h"

struct Token;

struct WordTableRecord {
  const char* name;    // null ends the table
  int16_t precedence;
  // When no opcode matches exactly: 0 and 2 a long may stand for a float;
  // 1 a float for a long; 3 as 0 while float division is on.
  uint8_t policy;
  uint16_t firstOpcode;
  uint16_t count;      // consecutive opcodes, one per accepted argument types
};

enum WordTableCode : int {
  kWordsUserFunctions = 1,  // has no table
  kWordsFunctions = 2,
  kWordsCommands = 3,
  kWordsBinary = 4,         // the index is the lexer's operator code
  kWordsPrefix = 5,
  kWordsPostfix = 6,
  kWordsBracket = 7,
  kWordsConversion = 8,     // the Convert command's words
  kWordsFill = 9,           // the FillNumCol command's words
};

inline constexpr int16_t kPrecPower = 100;
inline constexpr int16_t kPrecMultiply = 90;
inline constexpr int16_t kPrecAdd = 80;
inline constexpr int16_t kPrecOrder = 70;
inline constexpr int16_t kPrecEquality = 60;
inline constexpr int16_t kPrecAnd = 50;
inline constexpr int16_t kPrecOr = 40;
inline constexpr int16_t kPrecAssign = 20;
inline constexpr int16_t kPrecUnary = 120;
inline constexpr int16_t kPrecCall = 130;  // bracket operators, functions, commands

// The table of a code with result 1; code 1 gives no table and 1, any other
// code no table and 0.
int GetWordTable(int code, const WordTableRecord** table);
int WordTableCount(int code);  // records; 0 for no table

// Index of the record whose name equals the name under the current name
// compare, or -1. The counted form finds only records below count. Both
// look the name up by its case-folded form, so record order does not matter.
int FindWordInTable(const char* name, const WordTableRecord* table);
int FindWordInTable(const char* name, const WordTableRecord* table, int count);

const char* WordName(const WordTableRecord* table, int i);
int WordPrecedence(const WordTableRecord* table, int i);
struct WordOpcodes {
  int first;
  int count;
  int policy;
};
WordOpcodes GetWordOpcodes(const WordTableRecord* table, int i);
int CommandOpcode(int command);  // first opcode of command i

// Keyword lists; the index is the token code.
enum KeywordCode : int16_t {
  kKwBreak, kKwContinue, kKwElse, kKwExtern, kKwFor, kKwGoto, kKwIf, kKwReturn, kKwWhile, kKwSwitch, kKwDo
};
enum DirectiveCode : int16_t {
  kDirCaseSen, kDirConvertLTOF, kDirDisplay, kDirInclude, kDirIntegerDivide, kDirLineNums, kDirPragma,
  kDirRemove, kDirShow
};
extern const char* const kKeywordWords[];
extern const char* const kDirectiveWords[];
extern const char* const kScalarTypeWords[];   // LONG FLOAT STRING: 'l' 'f' 's'
extern const char* const kColumnTypeWords[];   // FLOATCOL STRINGCOL: 'F' 'S'
extern const char* const kConstantWords[];     // MISSING PI
extern const char* const kWordOperatorWords[];
extern const char* const kTokenKindNames[];    // by TokenKind

// Classifiers: each fills the token's kind and code and gives 1, or gives 0
// when the word is not in its list.
int ClassifyFunctionWord(const char* name, Token* token);      // kind 12
int ClassifyUserFunctionWord(const char* name, Token* token);  // kind 11
int ClassifyWordOperator(const char* name, Token* token);      // kinds 14 and 17
int ClassifyKeyword(const char* name, Token* token);           // kind 0
int ClassifyConstant(const char* name, Token* token);          // kind 9, code 'f', the value
int ClassifyScalarType(const char* name, Token* token);        // kind 3
int ClassifyColumnType(const char* name, Token* token);        // kind 4
int ClassifySheetType(const char* name, Token* token);         // kinds 5, 36, 37
int ClassifyVoid(const char* name, Token* token);              // kind 6
int ClassifyDirective(const char* name, Token* token);         // kind 2
// The interpreter's own commands (kind 1, the index), else an application
// command known to the command library (kind 1, code 0).
int FindCommandWord(const char* name, Token* token);

// 1 when the word is reserved, with the token classified; function words
// count only when asked.
int ReservedWord(const char* name, Token* token, bool functions);
// For the host: with function words, into a scratch token.
int ReservedWord(const char* name);

// 1 when the name may be declared. A name of 32 bytes or more reports 537;
// with refuseReserved, a reserved word reports 538 (both at the current
// position, with the name, giving 0).
int CheckDeclaredName(const char* name, bool refuseReserved, bool functions);
int CheckDeclaredName(const char* name, bool functions);  // reserved words refused
int CheckDeclaredName(const char* name);                  // reserved, without function words
