// Run-time symbol resolution: what a code word of 1000 to 19999 calls, and
// the signature match that picks an opcode for actual argument types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CodeUnit;
struct SymbolEntry;
struct WordTableRecord;

inline constexpr size_t kSymbolTextSize = 32;  // texts of calls: 31 characters

// Results of ResolveSymbol.
inline constexpr int kResolvedOpcode = 0;  // the caller runs *opcode
inline constexpr int kResolvedDone = 1;    // a routine ran, or the text was written
inline constexpr int kResolveFailed = -1;  // reported

// With run, decides what the entry calls; without, writes the call's text
// (at least kSymbolTextSize bytes; may be null with run).
int ResolveSymbol(CodeUnit* unit, uint16_t code, const SymbolEntry& entry, bool run, int* opcode, char* text);
// ResolveSymbol of entry code - 1000 of the unit's symbol table.
int ResolveCode(CodeUnit* unit, uint16_t code, bool run, int* opcode, char* text);

// The type letters of the last count arguments, deepest first ("v" for
// none); 0, or the number of the message that explains the failure.
int ComputeActualTypes(uint32_t count, std::string* types);

// The index of the argument-letter form the actual letters choose: an exact
// form first, then with the policy's conversion letters replaced, then
// position by position with the source letter standing at a target one
// (word tables' policies). -1 when none accepts them; an empty actual text
// is "v".
int MatchSignatureForms(const std::vector<std::string_view>& forms, int policy, std::string_view actual);
// Picks the opcode of word i of the table for the actual types: an exact
// form first, then with the word's conversion letters. 1 and the opcode, or
// 0. A word of one variable-list form ('_') takes the call whatever its
// arguments and pushes the type letters as a string result.
int MatchOpcodeSignature(const WordTableRecord* table, int word, const char* actualTypes, int* opcode);
