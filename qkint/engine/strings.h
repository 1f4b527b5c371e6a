// Name compares and the small text helpers every part of the engine uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qkint.h"

// Name compares order like strcmp. The folded compare makes A-Z equal to
// a-z; every other byte, UTF-8 included, compares as it is, unsigned.
int FoldedNameCompare(const char* first, const char* second);
int FoldedNameCompareN(const char* first, const char* second, size_t n);
int ExactNameCompare(const char* first, const char* second);
int ExactNameCompareN(const char* first, const char* second, size_t n);

// The library-wide hooks every look-up of words, variables, columns,
// keywords and user functions goes through: folded by default, exact while
// the CaseSen directive has switched them. The switch moves the data
// system's and the command library's name compares with them.
int NameCompare(const char* first, const char* second);
int NameCompareN(const char* first, const char* second, size_t n);
void SetExactNameCompares(bool exact);
bool NameComparesAreExact();

// DupString, CopyStringBounded and AppendStringBounded are exported (qkint.h).
// A copy like DupString's without a report: null when memory is short.
char* CopyText(std::string_view text);
// How many leading bytes of text fit in n bytes without splitting a UTF-8
// character.
size_t CutLength(std::string_view text, size_t n);

// Text cells of string columns: 32 bytes, at most 31 of text and NULs after it.
inline constexpr size_t kTextCellSize = 32;
// Writes text into a cell, cut to 31 bytes on a character boundary.
void CopyToTextCell(char* cell, const char* text);

// At most n bytes of the text, cut back to a whole UTF-8 character.
std::string CutToCharacter(std::string_view text, size_t n);

// A list of words ends at a null or an empty entry.
using KeywordList = const char* const*;
// Index of the first entry equal to the word under the current name
// compare, or -1.
int FindKeyword(const char* word, KeywordList list);

// Writes to the interpreter's output (the current output target).
void OutputText(const char* text);
