// Values written as text in command arguments: numbers with the words Auto
// and Data, references to script variables and column cells, and lists of
// numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qknum.h"

// Flags of StringToFLOAT and ParseNumberList: the keyword flags in the low
// word, the reference flag in the high word.
inline constexpr int32_t kValueAuto = 0x1;  // the word Auto gives the Auto pattern
inline constexpr int32_t kValueData = 0x2;  // the word Data gives the Data pattern
inline constexpr int32_t kValueReferences = 0x10000;  // a text that is no number may name a variable

// The most nested references one conversion follows.
inline constexpr int kReferenceDepth = 10;

// The float of a text: blanks, one "*" and one "@" skipped, then Auto or
// Data as the keyword flags allow, then a number; a text that is no number
// is read as a reference while the depth is at most kReferenceDepth and
// references are on. The missing value when nothing works (*error may then
// hold 100 or 45504).
float ParseFLOATValue(const char* text, bool references, int keywords, int depth, int* error);
float StringToFLOAT(const char* text, int32_t flags, int* error);

// A value a reference leads to. A text is the caller's (UtlFree).
struct ReferenceValue {
  int kind = 0;  // 1 long, 2 float, 3 text
  int32_t longValue = 0;
  float floatValue = 0;
  char* text = nullptr;
};

// The value a text of at most 60 characters names: "*"name or
// "*"sheet\column, with an optional "[row]" (row 1 when there is none). The
// name is a variable of the running unit or a global scalar; a column
// reference that is no variable is a column of a data sheet. 1; or 0, with
// *error 100 for a row below 1 and 45504 for no memory.
int EvaluateValueReference(const char* text, int depth, ReferenceValue* value, int* error);
int GetReferenceValue(const char* text, ReferenceValue* value, int* error);
// The value as text: a long as "%ld", a float as "%g", a text cut to
// size - 1 bytes. 0 as GetReferenceValue, and for a float that is not a
// finite number.
int FormatReferenceValue(std::string* out, size_t size, const char* text, int* error);

// A rows x 1 matrix of the numbers of a text split at blanks and commas; a
// 0 x 0 matrix for an empty text. Null with *error: the converter's number,
// 92 for a token that is no number, 20046 for no memory, a scanner message.
FLOATMAT* ParseNumberList(const char* text, int32_t flags, int* error);
