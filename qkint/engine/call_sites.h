// The call sites of a unit's code: for every symbol word, what its late-bound
// call chose when it last ran, and the actual argument letters it chose it
// for. While the letters and the resolution generation stay the same the
// executor reuses the choice instead of resolving the call again.
//
// A unit's sites belong to its code: a clone that shares the code shares
// them, a clone with code of its own starts without. They are made when the
// code first runs and made again when it changed since.
#pragma once

#include <cstdint>
#include <vector>

struct CallFrame;
struct CodeUnit;
struct ScalarRef;

// An inline opcode computed on operands read as plain scalars.
using PlainRunner = void (*)(CallFrame* frame, const ScalarRef* refs);

// Moves whenever something a resolution depends on changes: the
// user-function table, the name compare, a user function's unit freed.
// Never 0.
extern uint32_t g_resolutionGeneration;
inline uint32_t ResolutionGeneration() { return g_resolutionGeneration; }
void ResolutionsChanged();

// Up to this many argument letters make a key; calls with more arguments
// are resolved every time.
inline constexpr uint32_t kMaxSiteLetters = 7;

struct CallSite {
  // The actual letters, deepest argument in the low byte, and the float
  // division flag in the top byte.
  uint64_t key = 0;
  uint32_t generation = 0;  // 0: nothing kept
  uint16_t word = 0;        // the code word it was kept for
  uint8_t action = 0;       // a Resolution::Kind
  uint8_t keyed = 0;        // the key holds the letters of `count` arguments
  uint8_t count = 0;
  int16_t opcode = -1;
  PlainRunner inlineForm = nullptr;    // the opcode's, when the executor computes it
  CodeUnit* function = nullptr;        // the user function called
  const void* functionTable = nullptr;  // the table it was found in
};

struct TranslatedCode;

struct CallSites {
  const void* code = nullptr;  // the code bytes the map was made for
  uint32_t length = 0;
  std::vector<uint16_t> siteAt;  // per code offset: 1 + the index of its site, 0 for none
  std::vector<CallSite> sites;
  // The code translated once it ran often enough (frames begun and loops
  // gone round); the symbol words at offsets marked in callOnly always run
  // as calls there, their operands having not suited the fast form.
  TranslatedCode* translated = nullptr;
  uint32_t heat = 0;
  bool untranslatable = false;
  std::vector<uint8_t> callOnly;

  CallSites() = default;
  CallSites(const CallSites&) = delete;
  CallSites& operator=(const CallSites&) = delete;
  ~CallSites();

  // The site of the symbol word at a code offset; null for none.
  CallSite* At(uint32_t offset) {
    uint16_t k = offset < siteAt.size() ? siteAt[offset] : 0;
    return k ? &sites[k - 1u] : nullptr;
  }
};

// The sites of the unit's code as it is now; null for a unit without code
// (or without memory for them).
CallSites* UnitCallSites(CodeUnit* unit);
// Frees the sites the unit holds (its code's owner only).
void FreeCallSites(CodeUnit* unit);
// The translation of the sites' code: made once the code is hot (a warm
// call is a step towards that), made again when it went stale and nothing
// runs in it; null while it is not made.
TranslatedCode* HotTranslation(CallSites* sites, const CodeUnit* unit, bool warm);

// The bytes of inline operands after an instruction word at code[at]; -1
// for a word the executor does not run, after which no offset is known to
// start a word.
int InstructionOperandBytes(const uint8_t* code, uint32_t at, uint32_t length, uint16_t word);
