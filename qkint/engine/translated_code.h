// A unit's code translated for the executor once it runs often: the scalar
// steps between two clears run on values of their own, and the temporaries
// and stack entries the byte code makes are written to the unit's tables
// only where something can see them (a handler, a call, a jump target, a
// step that leaves the translated form). What the code does is unchanged:
// every other step runs through the word-by-word executor's own routines,
// and a step whose operands are not what its fast form takes writes the
// state out and hands the word to the word-by-word executor.
//
// The translation belongs to the code, as its call sites do (it lives beside
// them): clones that share the code share it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/inline_opcodes.h"
#include "engine/plain_scalars.h"

struct CallFrame;
struct CallSites;
struct VariableRecord;
struct CodeUnit;
struct InterpContext;

// Temporaries a stretch of translated steps holds at most; longer ones are
// written out and begun again.
inline constexpr uint32_t kMaxTranslatedTemps = 48;

// Where a translated step finds an entry of the argument stack.
struct TranslatedOperand {
  enum Kind : uint8_t {
    kVariable,   // a push of variable `value`
    kTemporary,  // the temporary made `value`-th since the stretch began, held as a value
    kConstant,   // the same made by a constant: `bits` and `letter`
    kBelow,      // a real entry, `value` places below the stretch's first top (1 the top)
  };
  Kind kind = kVariable;
  char letter = 0;
  uint16_t value = 0;
  uint32_t bits = 0;
};

enum class TranslatedKind : uint8_t {
  kKeyed,        // a late-bound call: the inline opcode its site kept
  kFixed,        // an inline opcode fixed while compiling
  kJumpIfZero,   // JZ
  kJump,         // JMP, or going on at an entry translated elsewhere
  kClear,        // CLEAR_STACK
  kLine,         // LINE_NUMBER
  kSync,         // the state is written out; the next step is an entry
  kInstruction,  // the state is written out and the word run as the word loop runs it
  kSymbol,       // the same for a symbol word (handlers, user functions)
  kCall,         // a user function's call on numbers, its result a value; else as kSymbol
  kWords,        // the state is written out and the word left to the word loop
  kEnterScope,   // ENTERING_SCOPE, LEAVING_SCOPE: nothing they touch is held
  kLeaveScope,
  kGoto,         // GOTO_INSTRUCTION to `value`, leaving scopes down to `temp`
  kReturn,       // RETURN_INSTRUCTION of a number, the state kept
  kEnd,          // the end of the code
};

// What a kKeyed or kFixed step does itself of the steps after it, in this
// order: a JZ on its result, a clear, a jump.
inline constexpr uint8_t kThenJumpIfZero = 1;
inline constexpr uint8_t kThenClear = 2;
inline constexpr uint8_t kThenJump = 4;

// One step, and the state before it: the temporaries made and the entries
// pushed since the stretch began, and how many real entries were taken.
struct TranslatedStep {
  TranslatedKind kind = TranslatedKind::kEnd;
  uint8_t argc = 0;     // operands of kKeyed and kFixed
  uint8_t below = 0;    // real entries taken
  bool holds = false;   // anything to write out
  bool carries = false; // kJumpIfZero: its target's translation takes over what is held
  bool keepsEpoch = false;  // kInstruction: its word changes no record, table, site or flag
  uint8_t then = 0;
  // Operands that are no real entries: what the step found for them holds
  // for the rest of the epoch it was found in.
  bool stable = false;
  uint16_t offset = 0;  // of the word
  uint16_t next = 0;    // after the word and its operands
  uint16_t word = 0;
  uint16_t temp = 0;         // the ordinal of the temporary the step makes
  uint16_t temps = 0;        // temporaries made
  uint16_t entryCount = 0;   // entries pushed
  uint32_t tempBegin = 0;    // the stretch's temporaries, in TranslatedCode::temporaries
  uint32_t entryBegin = 0;   // the pushed entries, in TranslatedCode::entries, deepest first
  uint32_t operandBegin = 0; // argc operands (or one for kJumpIfZero), argument 1 first
  uint32_t value = 0;        // jump target, line, site index, opcode
  int32_t jump = -1;         // the step entered at a jump's target; -1 when none
  uint32_t target = 0;       // the offset a jump goes to (past jumps that only jump)
  // The room an entry here needs in the variable table and on the stack.
  uint16_t needTemps = 0;
  uint16_t needStack = 0;
  // kKeyed and kFixed: the INLINE opcode computed, the argument it stores into
  // (0 for none) and that variable's letter; kKeyed: the site's key and
  // generation they were taken for (generation 0: not taken yet).
  int16_t opcode = -1;
  uint8_t store = 0;
  char storeLetter = 0;
  uint32_t generation = 0;
  uint64_t key = 0;
  // kCall: the function its site called for that key and generation, and
  // the table it was found in.
  CodeUnit* function = nullptr;
  const void* functionTable = nullptr;
  // A stable step whose variables are all records its code's shape holds:
  // the shape's stamp its operands were found under (kNeverShaped when they
  // cannot be). In a later epoch of that shape they are found again from the
  // stretch alone, as a read would find them.
  uint32_t shapeStamp = 0;
  uint32_t foundEpoch = 0;
  ScalarRef found[3];
};
// Kept to this size: the steps of a loop are read at every pass.
static_assert(sizeof(TranslatedStep) == 160);

inline constexpr uint32_t kNeverShaped = 1;
// The first records a shape can hold.
inline constexpr uint32_t kMaxShapeRecords = 8;

// A variable's record as a read found it. An epoch is a stretch of steps
// between two that the word loop's routines run: within it no record
// changes its kind or letter, no table moves, and no site, name compare or
// division flag changes.
struct TranslatedRead {
  uint32_t epoch = 0;  // TranslatedCode::epoch when it was read; 0 never
  char letter = 0;
  VariableRecord* record = nullptr;
  void* cell = nullptr;
};

struct TranslatedCode {
  std::vector<TranslatedStep> steps;
  std::vector<TranslatedOperand> operands;
  std::vector<TranslatedOperand> entries;
  std::vector<TranslatedOperand> temporaries;  // kTemporary or kConstant, by ordinal
  std::vector<int32_t> entryAt;  // per code offset: the step entered there, or -1
  std::vector<uint8_t> misses;   // per step: times its fast form did not take its operands
  std::vector<TranslatedRead> reads;  // per variable index the steps push
  uint32_t epoch = 1;                 // moves whenever the reads may be out of date
  uint32_t active = 0;           // runs inside it (it is made again only when 0)
  // The letters that steps carrying the shape's stamp found in the running
  // unit's first `shapeCount` records (0: none found there). Each epoch
  // checks them; when one differs, the stamp moves and the shape is empty.
  uint32_t shapeStamp = kNeverShaped + 1;
  uint32_t shapeCount = 0;
  char shape[kMaxShapeRecords] = {};
  // The division flag and generation of the keys its steps carry.
  bool shapeDivision = false;
  uint32_t shapeGeneration = 0;
  uint32_t shapeEdits = 0;  // moves whenever the shape or its stamp changes
  // The last frame a direct call made and found of this shape: a clone
  // reset from a function of this version, the shape's edits then.
  uint32_t freshVersion = 0;
  uint32_t freshEdits = 0;
  bool stale = false;            // a site's choice changed: to be made again

  int32_t EntryAt(uint32_t offset) const { return offset < entryAt.size() ? entryAt[offset] : -1; }
  // Forgets every read.
  // Once the count went round, no read and no step's found operands may
  // count as taken in epoch 1 again.
  void NewEpoch() {
    if (++epoch == 0) {
      for (TranslatedRead& read : reads) read.epoch = 0;
      for (TranslatedStep& step : steps) step.foundEpoch = 0;
      epoch = 1;
    }
  }
  // An empty shape, under a stamp no step carries.
  void NewShape() {
    shapeCount = 0;
    ++shapeEdits;
    if (++shapeStamp == 0 || shapeStamp <= kNeverShaped) {
      for (TranslatedStep& step : steps) step.shapeStamp = 0;
      shapeStamp = kNeverShaped + 1;
    }
  }
};

// Fills the step's fast form from an INLINE opcode.
void TakeOpcode(TranslatedStep* step, int opcode);

// Translates the unit's code as its sites map it; null when memory is short.
TranslatedCode* TranslateCode(const CodeUnit* unit, const CallSites* sites);
void FreeTranslatedCode(TranslatedCode** code);

// Results of RunTranslated besides 1 (the code ended) and -1 (a step failed
// or the run stopped).
inline constexpr int kTranslatedFrameChanged = 2;  // the context's current frame is another one
inline constexpr int kTranslatedToWords = 3;       // frame->ip's word is for the word loop

// Runs the frame's code from step `step` (an entry) until it ends, the frame
// changes, or a word is left to the word loop; the tables and frame->ip are
// as the word-by-word executor would leave them.
int RunTranslated(InterpContext* context, CallFrame* frame, CallSites* sites, int32_t step,
                  const std::atomic<uint32_t>& attention);
