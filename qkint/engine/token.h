// The lexer's token: one record per context, reused for every token.
#pragma once

#include <cstdint>
#include <string>

enum TokenKind : int16_t {
  kTokKeyword = 0,
  kTokCommand = 1,
  kTokDirective = 2,
  kTokScalarType = 3,
  kTokColumnType = 4,
  kTokDataSheetType = 5,
  kTokVoidType = 6,
  kTokColumnRef = 7,       // "DSobject name": sheet\column
  kTokUnknownSymbol = 8,
  kTokConstant = 9,
  kTokFunction = 10,       // a word directly followed by "("
  kTokUserFunction = 11,
  kTokBuiltinFunction = 12,
  kTokBracketOperator = 13,
  kTokBinaryOperator = 14,
  kTokPrefixOperator = 15,
  kTokPostfixOperator = 16,
  kTokUnaryOperator = 17,  // prefix or postfix, decided by the compiler
  kTokUncertainOperator = 18,
  kTokConversionOperator = 19,
  kTokFillOperator = 20,
  kTokLabel = 21,
  kTokOpenBrace = 22,
  kTokCloseBrace = 23,
  kTokOpenBracket = 24,
  kTokCloseBracket = 25,
  kTokOpenParen = 26,
  kTokCloseParen = 27,
  kTokSemicolon = 28,
  kTokComma = 29,
  kTokHash = 30,
  kTokPeriod = 31,
  kTokIllegal = 32,
  kTokEndOfFile = 33,
  kTokNull = 34,
  kTokLast = 35,
  kTokGraphSheetType = 36,
  kTokScriptType = 37,
};
inline constexpr int kTokenKindCount = 38;

// Token flags.
inline constexpr uint8_t kTokFlagColumnRef = 0x01;   // the reference fields are valid
inline constexpr uint8_t kTokFlagOwnsText = 0x04;
inline constexpr uint8_t kTokFlagUnitVariable = 0x08;
inline constexpr uint8_t kTokFlagGlobalScalar = 0x10;
inline constexpr uint8_t kTokFlagOperator = 0x20;    // punctuation, or a word taken as reserved

// Reference flags of a column reference.
inline constexpr uint8_t kRefColumnNamed = 0x04;
inline constexpr uint8_t kRefColumnNumbered = 0x08;
inline constexpr uint8_t kRefLocalSheet = 0x10;
inline constexpr uint8_t kRefHasSheet = 0x20;
inline constexpr uint8_t kRefSheetNamed = 0x40;

struct Token {
  int16_t kind = kTokNull;
  int16_t scope = 0;  // innermost open scope when read
  uint8_t flags = 0;
  int16_t code = 0;   // table index, constant's type letter, or -1 for an unknown directive
  std::string text;
  union {
    int32_t longValue;  // code 'l'
    float floatValue;   // code 'f'
  } number{0};
  uint16_t variableIndex = 0;  // unit variable, or offset in the global pool
  int16_t variableScope = 0;

  // Column reference (kind 7 with kTokFlagColumnRef).
  uint8_t referenceFlags = 0;
  std::string columnName;
  int16_t columnNumber = 0;
  std::string sheetName;
  int16_t localSheet = 0;  // index of the script-local data sheet
};
