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

struct CallSites {
  const void* code = nullptr;  // the code bytes the map was made for
  uint32_t length = 0;
  std::vector<uint16_t> siteAt;  // per code offset: 1 + the index of its site, 0 for none
  std::vector<CallSite> sites;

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
