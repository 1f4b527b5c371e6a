// Run-time symbol resolution: what a code word of 1000 to 19999 calls, and
// the signature match that picks an opcode for actual argument types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// What a resolution with run chose, for a call site to keep: an opcode, an
// opcode whose handler takes the actual letters pushed as a string first,
// or the user function that was called.
struct Resolution {
  enum Kind : uint8_t { kNothing, kOpcode, kLetterList, kUserFunction };
  Kind kind = kNothing;
  CodeUnit* function = nullptr;
};
// ResolveSymbol with run for a call whose actual letters were read already
// (a count entry's; null reads them here), handing out what it chose.
int ResolveSymbolForLetters(CodeUnit* unit, uint16_t code, const SymbolEntry& entry, const std::string* actual,
                            int* opcode, Resolution* chosen);

// The type letters of the last count arguments, deepest first ("v" for
// none); 0, or the number of the message that explains the failure.
int ComputeActualTypes(uint32_t count, std::string* types);

// The letters a word's conversion policy lets stand in for others: a
// "from" letter may stand at a "to" position (0 and 0 for none).
struct SignatureConversion {
  char from = 0;
  char to = 0;
};
SignatureConversion PolicyConversion(int policy);

// The index of the argument-letter form (form(k) for k below count) that
// the actual letters choose: an exact form first, then with the policy's
// conversion letters replaced, then position by position with the "from"
// letter standing at a "to" position. -1 when none accepts them; an empty
// actual text is "v".
template <class FormLetters>
int MatchSignatureForms(int count, FormLetters form, int policy, std::string_view actual) {
  if (actual.empty()) actual = "v";
  for (int k = 0; k < count; ++k)
    if (actual == form(k)) return k;
  SignatureConversion conversion = PolicyConversion(policy);
  if (conversion.from == 0) return -1;
  std::string converted(actual);
  for (char& letter : converted)
    if (letter == conversion.from) letter = conversion.to;
  for (int k = 0; k < count; ++k)
    if (converted == form(k)) return k;
  for (int k = 0; k < count; ++k) {
    std::string_view args = form(k);
    if (args.size() != actual.size()) continue;
    bool all = true;
    for (size_t i = 0; i < args.size() && all; ++i)
      all = args[i] == actual[i] || (actual[i] == conversion.from && args[i] == conversion.to);
    if (all) return k;
  }
  return -1;
}

// Picks the opcode of word i of the table for the actual types: an exact
// form first, then with the word's conversion letters. 1 and the opcode, or
// 0. A word of one variable-list form ('_') takes the call whatever its
// arguments and pushes the type letters as a string result.
int MatchOpcodeSignature(const WordTableRecord* table, int word, const char* actualTypes, int* opcode);
// The same choice without the push: letterList tells that the letters
// must be pushed before the opcode runs.
int ChooseOpcodeForm(const WordTableRecord* table, int word, const char* actualTypes, int* opcode, bool* letterList);
