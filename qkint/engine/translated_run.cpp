// Runs translated code. A stretch begins at an entry, where the unit's
// tables hold everything, with room for what the stretch may write out; the
// temporaries it makes are values here, and its pushes entries of the
// translation's state, until a step writes them out: records appended after
// the table's count as the result pushes would have appended them, in the
// same order, and the stack entries they would have pushed.
#include <atomic>
#include <cstring>

#include "engine/call_frame.h"
#include "engine/call_reuse.h"
#include "engine/call_sites.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/executor_steps.h"
#include "engine/function_calls.h"
#include "engine/inline_forms.h"
#include "engine/inline_opcodes.h"
#include "engine/opcodes.h"
#include "engine/plain_scalars.h"
#include "engine/resolve.h"
#include "engine/stack_guard.h"
#include "engine/translated_code.h"
#include "engine/user_functions.h"
#include "engine/variables.h"
#include "qkutl.h"

uint64_t g_routineRuns = 0;

namespace {

using Kind = TranslatedKind;

// Deopts of one fast step before its word runs only as a call.
constexpr uint8_t kMissesToCall = 16;

// What a stretch holds besides its values: the tables as its entry found
// them.
struct Stretch {
  CORE_TABLE* variables;
  CORE_TABLE* stack;
  uint32_t base;  // the table's count at the entry (after a clear, the declared count)
  uint32_t top;   // the stack's count at the entry
  TranslatedRead* reads;
  uint32_t epoch;
  uint32_t shape;  // the stamp of the code's shape, which the epoch's records have
};

// The operand as a plain scalar with a cell; false for anything else, or a
// record the stretch has not written out yet.
__attribute__((always_inline)) inline bool ReadOperand(const TranslatedOperand& operand, const Stretch& at,
                                                      PlainValue* values, ScalarRef* ref) {
  VariableRecord* record;
  TranslatedRead* read = nullptr;
  switch (operand.kind) {
    case TranslatedOperand::kTemporary: {
      PlainValue& value = values[operand.value];
      ref->record = nullptr;
      ref->cell = &value.bits;
      ref->letter = value.letter;
      return true;
    }
    case TranslatedOperand::kConstant:
      // Never a destination: a store needs a record.
      ref->record = nullptr;
      ref->cell = const_cast<uint32_t*>(&operand.bits);
      ref->letter = operand.letter;
      return true;
    case TranslatedOperand::kVariable:
      if (operand.value >= at.base) return false;
      read = &at.reads[operand.value];
      if (read->epoch == at.epoch) {
        ref->record = read->record;
        ref->cell = read->cell;
        ref->letter = read->letter;
        return true;
      }
      record = CoreTableAt<VariableRecord>(at.variables, operand.value);
      break;
    default: {
      if (operand.value > at.top) return false;
      uint16_t index = CoreTableAt<uint16_t>(at.stack, at.top - operand.value)[0];
      if (index >= at.base) return false;
      record = CoreTableAt<VariableRecord>(at.variables, index);
      break;
    }
  }
  ref->record = record;
  char letter;
  switch (VariableKind(*record)) {
    case kVarValue:
      letter = record->type;
      ref->cell = &record->floatValue;
      break;
    case kVarGlobal: {
      char* entry = GlobalEntry(record->poolOffset);
      if (!entry) return false;
      letter = GlobalEntryLetter(entry);
      ref->cell = GlobalEntryValue(entry);
      break;
    }
    default:
      return false;
  }
  ref->letter = letter;
  if (letter != kTypeFloat && letter != kTypeLong) return false;
  if (read) *read = TranslatedRead{at.epoch, letter, record, ref->cell};
  return true;
}

// Writes the state before the step into the tables: its temporaries after
// the base, as plain temporaries are pushed, and its entries above what is
// left of the stack. The stretch goes on from the tables as they are then.
__attribute__((noinline)) Stretch WriteOut(const TranslatedCode& code, const TranslatedStep& step, Stretch at,
                                           const PlainValue* values) {
  if (step.temps) {
    VariableRecord* records = CoreTableAt<VariableRecord>(at.variables, at.base);
    const TranslatedOperand* temporaries = code.temporaries.data() + step.tempBegin;
    for (uint32_t k = 0; k < step.temps; ++k) {
      bool constant = temporaries[k].kind == TranslatedOperand::kConstant;
      VariableRecord& record = records[k];
      record = VariableRecord{};
      record.kindFlags = kVarValue;
      record.type = constant ? temporaries[k].letter : values[k].letter;
      record.scope = kScopeTemporary;
      std::memcpy(&record.floatValue, constant ? &temporaries[k].bits : &values[k].bits, sizeof(uint32_t));
    }
  }
  uint32_t count = at.top - step.below;
  uint16_t* slots = CoreTableAt<uint16_t>(at.stack, 0);
  const TranslatedOperand* entries = code.entries.data() + step.entryBegin;
  for (uint32_t i = 0; i < step.entryCount; ++i) {
    const TranslatedOperand& entry = entries[i];
    slots[count++] = static_cast<uint16_t>(entry.kind == TranslatedOperand::kVariable ? entry.value : at.base + entry.value);
  }
  at.base += step.temps;
  at.variables->count = static_cast<uint16_t>(at.base);
  at.top = count;
  at.stack->count = static_cast<uint16_t>(count);
  return at;
}

// A keyed step takes its site's choice when the site kept an inline opcode
// for these letters; false otherwise.
__attribute__((noinline)) bool TakeSiteChoice(const CallSites& sites, TranslatedStep* step, uint64_t key) {
  const CallSite& site = sites.sites[step->value];
  if (site.generation != ResolutionGeneration() || site.key != key || site.word != step->word || !site.inlineForm ||
      !site.keyed || site.count != step->argc || site.action != Resolution::kOpcode)
    return false;
  TakeOpcode(step, site.opcode);
  step->key = key;
  step->generation = site.generation;
  return true;
}

// A fast step that did not take its operands: after a few, its word runs as
// a call once the code is translated again.
__attribute__((noinline)) void Missed(CallSites* sites, TranslatedCode* code, const TranslatedStep& step) {
  size_t index = static_cast<size_t>(&step - code->steps.data());
  if (index >= code->misses.size() || ++code->misses[index] < kMissesToCall) return;
  if (sites->callOnly.size() < sites->length) sites->callOnly.resize(sites->length, 0);
  sites->callOnly[step.offset] = 1;
  code->stale = true;
}

// The step's operands as plain scalars with cells, the letters those the
// step's opcode was taken for, a destination taking the store in place.
__attribute__((noinline)) bool TakeOperands(const InterpContext* context, const CallSites& sites, TranslatedStep* step,
                                            const TranslatedOperand* operands, const Stretch& at, PlainValue* values,
                                            ScalarRef* refs) {
  const TranslatedOperand* own = operands + step->operandBegin;
  uint64_t key = DivisionBitOf(context->floatDivision);
  bool read;
  if (step->argc == 2) {
    read = ReadOperand(own[1], at, values, &refs[2]) && ReadOperand(own[0], at, values, &refs[1]);
    key |= uint64_t{static_cast<uint8_t>(refs[2].letter)} | uint64_t{static_cast<uint8_t>(refs[1].letter)} << 8;
  } else {
    read = true;
    for (uint32_t i = 0; i < step->argc && read; ++i) {
      uint32_t n = step->argc - i;
      read = ReadOperand(own[n - 1], at, values, &refs[n]);
      key |= uint64_t{static_cast<uint8_t>(refs[n].letter)} << (8 * i);
    }
  }
  bool taken = read && (step->kind == Kind::kFixed || (key == step->key && step->generation == ResolutionGeneration()) ||
                        TakeSiteChoice(sites, step, key));
  if (taken && step->store) {
    const ScalarRef& destination = refs[step->store];
    taken = destination.record && destination.letter == step->storeLetter &&
            destination.record->type == step->storeLetter;
  }
  return taken;
}

// The letter a read finds in a record: its own for a value of f or l, 0
// for anything else.
inline char ShapeLetter(const VariableRecord& record) {
  return VariableKind(record) == kVarValue && (record.type == kTypeFloat || record.type == kTypeLong) ? record.type : 0;
}

// An empty shape under a new stamp; the stamp.
__attribute__((noinline)) uint32_t NewShape(TranslatedCode* code) {
  // Counted with the routines: a caller's shape kept over a call is the
  // shape as it was.
  ++g_routineRuns;
  code->NewShape();
  return code->shapeStamp;
}

// The running unit's records where the code's shape holds letters: the
// shape's stamp when each is what the shape holds, else a new stamp with
// an empty shape.
__attribute__((noinline)) uint32_t ShapeOf(const InterpContext* context, TranslatedCode* code, const CodeUnit* unit,
                                          const Stretch& at) {
  // A shape holds for one division flag and one generation: the keys its
  // steps carry were taken for them.
  bool division = context->floatDivision != 0;
  uint32_t generation = ResolutionGeneration();
  if (division != code->shapeDivision || generation != code->shapeGeneration) {
    code->shapeDivision = division;
    code->shapeGeneration = generation;
    return NewShape(code);
  }
  uint32_t count = code->shapeCount;
  if (count == 0) return code->shapeStamp;
  // A clear takes the table down to the declared records, never below.
  if (count > unit->declaredCount || count > at.base) return NewShape(code);
  const VariableRecord* records = CoreTableAt<VariableRecord>(at.variables, 0);
  for (uint32_t k = 0; k < count; ++k) {
    char letter = code->shape[k];
    if (letter && (VariableKind(records[k]) != kVarValue || records[k].type != letter)) return NewShape(code);
  }
  return code->shapeStamp;
}

// A stable step that found its operands in this epoch: it carries the
// shape's stamp when each variable it reads is a value of f or l among the
// first declared records, which the shape then holds.
__attribute__((noinline)) void KeepShape(TranslatedCode* code, const CodeUnit* unit, TranslatedStep* step,
                                         const ScalarRef* found) {
  const TranslatedOperand* own = code->operands.data() + step->operandBegin;
  step->shapeStamp = kNeverShaped;
  for (uint32_t n = 1; n <= step->argc; ++n) {
    const TranslatedOperand& operand = own[n - 1];
    if (operand.kind == TranslatedOperand::kBelow) return;
    if (operand.kind != TranslatedOperand::kVariable) continue;
    uint32_t index = operand.value;
    char letter = found[n].record ? ShapeLetter(*found[n].record) : 0;
    if (index >= kMaxShapeRecords || index >= unit->declaredCount || !letter) return;
    if (index < code->shapeCount && code->shape[index] && code->shape[index] != letter) return;
  }
  for (uint32_t n = 1; n <= step->argc; ++n) {
    const TranslatedOperand& operand = own[n - 1];
    if (operand.kind != TranslatedOperand::kVariable) continue;
    uint32_t index = operand.value;
    while (code->shapeCount <= index) code->shape[code->shapeCount++] = 0;
    code->shape[index] = ShapeLetter(*found[n].record);
  }
  ++g_routineRuns;
  ++code->shapeEdits;
  step->shapeStamp = code->shapeStamp;
}

// One operand of a step that carries the epoch's shape, as ReadOperand
// finds it; its letter.
__attribute__((always_inline)) inline uint8_t RefindOne(const TranslatedOperand& operand, VariableRecord* records,
                                                        PlainValue* values, ScalarRef* ref) {
  switch (operand.kind) {
    case TranslatedOperand::kTemporary: {
      PlainValue& value = values[operand.value];
      ref->record = nullptr;
      ref->cell = &value.bits;
      ref->letter = value.letter;
      break;
    }
    case TranslatedOperand::kConstant:
      ref->record = nullptr;
      ref->cell = const_cast<uint32_t*>(&operand.bits);
      ref->letter = operand.letter;
      break;
    default: {
      VariableRecord* record = records + operand.value;
      ref->record = record;
      ref->cell = &record->floatValue;
      ref->letter = record->type;
      break;
    }
  }
  return static_cast<uint8_t>(ref->letter);
}

// What TakeOperands finds for a step that carries the epoch's shape: its
// variables are values of f or l at their places in the table, so only the
// letters of its temporaries, the site and the store are checked.
__attribute__((always_inline)) inline bool Refind(const TranslatedStep& step,
                                                  const TranslatedOperand* operands, const Stretch& at,
                                                  PlainValue* values, ScalarRef* refs) {
  const TranslatedOperand* own = operands + step.operandBegin;
  VariableRecord* records = CoreTableAt<VariableRecord>(at.variables, 0);
  uint64_t key = 0;
  if (step.argc == 2) {
    key |= RefindOne(own[1], records, values, &refs[2]);
    key |= uint64_t{RefindOne(own[0], records, values, &refs[1])} << 8;
  } else if (step.argc == 1) {
    key |= RefindOne(own[0], records, values, &refs[1]);
  }
  // The key's division flag and generation are the shape's.
  if (step.kind != Kind::kFixed && key != (step.key & ~DivisionBitOf(1))) return false;
  return !step.store || (refs[step.store].record && refs[step.store].letter == step.storeLetter);
}

// What JZ takes for false: 0, or a float that is 0.0 or not a number.
inline bool IsZero(const void* cell, char letter) {
  uint32_t bits;
  std::memcpy(&bits, cell, sizeof bits);
  if (letter != kTypeFloat) return bits == 0;
  float number;
  std::memcpy(&number, &bits, sizeof number);
  return !(number < 0.0f || number > 0.0f);  // unordered counts as equal
}

// A temporary that owns nothing to release.
bool IsPlainTemporary(const VariableRecord& record) {
  return VariableKind(record) == kVarValue && (record.type == kTypeFloat || record.type == kTypeLong);
}

// CLEAR_STACK with temporaries older than the stretch: what the stretch
// made are plain numbers, only those may need releasing.
__attribute__((noinline)) Stretch ClearOlder(CallFrame* frame, Stretch at) {
  uint32_t declared = frame->unit->declaredCount;
  uint32_t i = at.base;
  VariableRecord* records = CoreTableAt<VariableRecord>(at.variables, 0);
  while (i > declared && IsPlainTemporary(records[i - 1])) --i;
  if (i > declared) {
    ++g_routineRuns;
    ClearFrameStack(frame);
    g_sheetConfirmed = false;
  } else {
    at.variables->count = static_cast<uint16_t>(declared);
  }
  at.base = at.variables->count;
  return at;
}

// CLEAR_STACK.
__attribute__((always_inline)) inline void ClearStretch(CallFrame* frame, Stretch& at) {
  at.stack->count = 0;
  at.top = 0;
  if (at.base > frame->unit->declaredCount) at = ClearOlder(frame, at);
}


// GOTO_INSTRUCTION in translated code leaving scopes (not a direct call's
// return): the scopes down to the target's popped, as LeaveScope pops
// them; anything else is RunGoto's.
__attribute__((noinline)) int LeaveScopesTo(InterpContext* context, CallFrame* frame, uint16_t target, int16_t scope) {
  CORE_TABLE* scopes = frame->unit->scopeStack;
  CORE_TABLE* sheets = frame->unit->savedSheets;
  uint32_t open = scopes->count;
  while (open > 0 && *CoreTableAt<int16_t>(scopes, open - 1) != scope) --open;
  if (open == 0) {
    ++g_routineRuns;
    return RunGoto(context, frame, target, scope, true);
  }
  uint32_t left = scopes->count - open;
  scopes->count = static_cast<uint16_t>(open);
  sheets->count = static_cast<uint16_t>(sheets->count > left ? sheets->count - left : 0);
  frame->ip = target < frame->codeLength ? frame->codeStart + target : frame->codeEnd;
  return 1;
}

// GOTO_INSTRUCTION in translated code. While the current sheet is known to
// be there, scopes that make no sheets are left as LeaveScope leaves them
// (its check would change nothing); anything else is RunGoto's. The usual
// case, a direct call's return, first and without registers of its own.
__attribute__((noinline)) int GotoStep(InterpContext* context, CallFrame* frame, uint16_t target, int16_t scope) {
  const CodeUnit* unit = frame->unit;
  if (!g_sheetConfirmed || (unit->scopeBindings && unit->scopeBindings->count) || !unit->scopeStack ||
      !unit->savedSheets) {
    ++g_routineRuns;
    return RunGoto(context, frame, target, scope, true);
  }
  if (frame->endsNested && target >= frame->codeLength) {
    // A direct call's jump to its end (a return): its frame is parked or
    // freed next, so the scopes it leaves need no popping, and the end's
    // scope, the outermost, is open.
    frame->ip = frame->codeEnd;
    return 1;
  }
  return LeaveScopesTo(context, frame, target, scope);
}

// ENTER_SCOPE in translated code: a scope that makes no sheets, with room
// on both stacks, is opened as RunEnterScope opens it; anything else is
// RunEnterScope's.
__attribute__((noinline)) int EnterScopeStep(InterpContext* context, CodeUnit* unit, int16_t id) {
  CORE_TABLE* scopes = unit->scopeStack;
  CORE_TABLE* sheets = unit->savedSheets;
  // Both stacks are made of 16-bit entries.
  if (!scopes || !sheets || scopes->count >= scopes->capacity || sheets->count >= sheets->capacity ||
      (unit->scopeBindings && unit->scopeBindings->count)) {
    ++g_routineRuns;
    return RunEnterScope(context, unit, id);
  }
  *CoreTableAt<int16_t>(scopes, scopes->count++) = id;
  *CoreTableAt<int16_t>(sheets, sheets->count++) = context->currentSheet;
  return 1;
}

// A frame a user-function call pushed that ends here: its return cannot
// fail (a result to hand over, room for it), so the steps make it
// themselves, as the loop around Exec would.
bool ReturnsHere(const CallFrame* frame) {
  const CallFrame* caller = frame->previous;
  const CodeUnit* unit = frame->unit;
  // A call the translated code waits on takes what it needs itself.
  if (frame->endsNested) return true;
  if (!frame->function || !caller || !unit) return false;
  if (unit->resultLetter == kTypeVoid || unit->resultLetter == kTypeAny) return true;
  const CORE_TABLE* variables = caller->unit ? caller->unit->variables : nullptr;
  const CORE_TABLE* stack = caller->argStack;
  return frame->resultCount == 1 && variables && stack && variables->count < variables->capacity &&
         stack->count < stack->capacity;
}

// The translation a frame's code runs in, made already and current, with an
// entry at the frame's position; null otherwise.
TranslatedCode* Resumable(const CallFrame* frame, CallSites** sites, int32_t* entry) {
  const CodeUnit* unit = frame->unit;
  CallSites* own = unit ? unit->callSites : nullptr;
  TranslatedCode* code = own ? own->translated : nullptr;
  if (!code || code->stale || !unit->code || own->code != unit->code->data || own->length != unit->code->count ||
      frame->ip >= frame->codeEnd)
    return nullptr;
  *entry = code->EntryAt(static_cast<uint32_t>(frame->ip - frame->codeStart));
  *sites = own;
  return *entry >= 0 ? code : nullptr;
}

// Resumable for a frame that a direct call just made, at its code's start
// (PushNumber leaves it there).
inline TranslatedCode* ResumableAtStart(const CallFrame* frame, CallSites** sites, int32_t* entry) {
  const CodeUnit* unit = frame->unit;
  CallSites* own = unit->callSites;
  TranslatedCode* code = own ? own->translated : nullptr;
  if (!code || code->stale || !unit->code || own->code != unit->code->data || own->length != unit->code->count ||
      code->entryAt.empty())
    return nullptr;
  *entry = code->entryAt[0];
  *sites = own;
  return *entry >= 0 ? code : nullptr;
}

int RunSteps(InterpContext* context, CallFrame* const entryFrame, CallSites* sites, int32_t first,
             const std::atomic<uint32_t>& attention, bool shaped);

// ShapeOf of a clone that PushNumber just reset from the function, which
// then holds the function's own declared records, its parameters bound to
// their letters; the check is remembered.
__attribute__((noinline)) bool CheckFreshShape(const InterpContext* context, TranslatedCode* code,
                                               const CodeUnit* clone, const CodeUnit* function) {
  Stretch at{};
  at.variables = clone->variables;
  if (!at.variables) return false;
  at.base = at.variables->count;
  ShapeOf(context, code, clone, at);
  code->freshVersion = function->version;
  code->freshEdits = code->shapeEdits;
  return true;
}

// Whether such a clone has the code's shape: a function's records change
// only with its version, so while the version and the shape are those of
// the last check, the answer is the same.
inline bool FreshShape(const InterpContext* context, TranslatedCode* code, const CodeUnit* clone,
                       const CodeUnit* function) {
  return (function->version == code->freshVersion && code->shapeEdits == code->freshEdits &&
          (context->floatDivision != 0) == code->shapeDivision && ResolutionGeneration() == code->shapeGeneration) ||
         CheckFreshShape(context, code, clone, function);
}

// Direct calls waiting on each other on the machine stack; deeper ones take
// the general path, which nests nothing.
constexpr uint32_t kMaxNestedCalls = 200;
constexpr uint32_t kNestedCallsMeasured = 8;
uint32_t g_nestedCalls = 0;

struct NestedCall {
  NestedCall() { ++g_nestedCalls; }
  ~NestedCall() { --g_nestedCalls; }
  NestedCall(const NestedCall&) = delete;
  NestedCall& operator=(const NestedCall&) = delete;
};

// A kCall step's site chose, for these letters, a user function that takes
// numbers and gives one: the step keeps it.
bool TakeCallChoice(const CallSites& sites, TranslatedStep* step, uint64_t key, uint32_t generation) {
  const CallSite& site = sites.sites[step->value];
  if (site.generation != generation || site.key != key || site.word != step->word || !site.keyed ||
      site.count != step->argc || site.action != Resolution::kUserFunction || !site.function)
    return false;
  const CodeUnit* function = site.function;
  if (function->parameterCount != step->argc || (function->scopeBindings && function->scopeBindings->count) ||
      !TakesAndGivesNumbers(function))
    return false;
  step->key = key;
  step->generation = generation;
  step->function = site.function;
  step->functionTable = site.functionTable;
  return true;
}

// Results of CallStep besides 1 (the result is the step's temporary, and
// the stretch the caller's next epoch) and -1 (the run fails).
constexpr int kCallGeneral = 0;     // nothing done: the word runs as a call
constexpr int kCallWordsAfter = 2;  // the state is written out and the word after is the word loop's

// A kCall step: the call made on the stretch's numbers, and run to its end
// here, its number result a value of the stretch. The caller's records are
// read again after it (as after any step the word loop's routines ran),
// unless only translated steps and kept calls ran.
__attribute__((noinline)) int CallStep(InterpContext* context, CallFrame* frame, CallSites* sites, TranslatedCode* code,
                                       TranslatedStep* step, Stretch& at, PlainValue* values,
                                       const std::atomic<uint32_t>& attention) {
  // The numbers for parameter i, the deepest first (operand 1 is the top).
  ScalarRef numbers[kMaxSiteLetters];
  const TranslatedOperand* own = code->operands.data() + step->operandBegin;
  uint32_t argc = step->argc;
  uint64_t key = DivisionBitOf(context->floatDivision);
  auto read = [&](uint32_t i) {
    ScalarRef& number = numbers[i];
    if (!ReadOperand(own[argc - 1 - i], at, values, &number) ||
        (number.record && (number.record->kindFlags & kVarFlagUninitialised)))
      return false;
    key |= uint64_t{static_cast<uint8_t>(number.letter)} << (8 * i);
    return true;
  };
  // One argument, the usual case, without the loop.
  if (argc == 1) {
    if (!read(0)) return kCallGeneral;
  } else {
    for (uint32_t i = 0; i < argc; ++i)
      if (!read(i)) return kCallGeneral;
  }
  uint32_t generation = ResolutionGeneration();
  if ((step->generation != generation || step->key != key) && !TakeCallChoice(*sites, step, key, generation)) {
    // A site that keeps another choice for these letters will again.
    const CallSite& site = sites->sites[step->value];
    if (site.generation == generation && site.key == key) Missed(sites, code, *step);
    return kCallGeneral;
  }
  // The machine stack is measured every few nested calls: each takes little.
  // The table of user functions as CurrentUserFunctionTable finds it, with
  // the usual case inline.
  InterpContext* current = g_currentContext;
  const void* table = current && current->userFunctions ? current->userFunctions : CurrentUserFunctionTable();
  if (step->functionTable != table || g_nestedCalls >= kMaxNestedCalls ||
      (g_nestedCalls % kNestedCallsMeasured == 0 && StackSpaceIsLow()))
    return kCallGeneral;
  CodeUnit* unit = frame->unit;
  uint64_t runs = g_routineRuns;
  // Where the word loop would be while the call runs.
  frame->ip = frame->codeStart + step->offset + 2;
  frame->codeWord = step->word;
  int pushed = context->currentFrame == frame && frame->unit
                   ? call_reuse::PushNumber(context, frame, step->function, numbers)
                   : 0;
  if (pushed == 0) return kCallGeneral;
  if (pushed < 0) {
    WriteOut(*code, *step, at, values);
    return -1;
  }
  CallFrame* callee = context->currentFrame;
  callee->endsNested = 1;
  NestedCall nested;
  // The callee runs until its code ended, in its translation when it has
  // one, else (and after anything it left to them) in the word loop, whose
  // calls end here too.
  int status = kTranslatedFrameChanged;
  CallSites* calleeSites = nullptr;
  int32_t entry = -1;
  if (TranslatedCode* calleeCode = ResumableAtStart(callee, &calleeSites, &entry))
    status = RunSteps(context, callee, calleeSites, entry, attention,
                      FreshShape(context, calleeCode, callee->unit, step->function));
  bool confirmed = status == 1;
  for (;;) {
    if (status == -1) return -1;
    CallFrame* current = context->currentFrame;
    if (!current) return -1;
    if (current->ip >= current->codeEnd) {
      if (current == callee) break;
      confirmed = false;
      ++g_routineRuns;
      if (ReturnFromUnit(context, 1) != 0) return -1;
      status = kTranslatedFrameChanged;
      continue;
    }
    confirmed = false;
    ++g_routineRuns;
    status = Exec(context);
  }
  const VariableRecord& result = callee->result;
  if (callee->resultCount == 1 && VariableKind(result) == kVarValue && result.type == callee->unit->resultLetter) {
    // The return leaves the flag true only when nothing it did could remove
    // a sheet: no frame freed, no function released (temporaries released
    // count as a routine).
    if (call_reuse::EndFrame<true>(context, callee, 1, confirmed && g_sheetConfirmed, &values[step->temp]) != 0)
      return -1;
    code->NewEpoch();
    at.reads = code->reads.data();
    at.epoch = code->epoch;
    if (g_sheetConfirmed) {
      // Only translated steps and kept calls ran (the word loop counts), and
      // no shape changed (its stamp is the epoch's): the caller's records,
      // tables, division flag and generation are as they were, which
      // ShapeOf would find again. The callee's own tables are its clone's.
      if (runs == g_routineRuns) return 1;
    } else {
      // A frame freed or a function released counts for the calls around this one.
      ++g_routineRuns;
    }
    // The callee may have run anything: the records are read again.
    at.variables = unit->variables;
    at.stack = frame->argStack;
    if (!at.variables || !at.stack) return -1;
    at.base = at.variables->count;
    at.top = at.stack->count;
    at.shape = ShapeOf(context, code, unit, at);
    return 1;
  }
  // Anything else as the general path ends it: the arguments popped, the
  // result (or its message) onto the caller's stack.
  g_sheetConfirmed = false;
  Stretch out = WriteOut(*code, *step, at, values);
  out.stack->count = static_cast<uint16_t>(out.stack->count - argc);
  ++g_routineRuns;
  if (ReturnFromCall(context, 1, false) != 0) return -1;
  return kCallWordsAfter;
}

// shaped: the entry frame's records have the code's shape (a clone a
// direct call just made). On a line of its own: where its loop falls in
// the instruction cache lines then depends on its own code only, which
// the summing loop's time showed to matter.
__attribute__((aligned(64))) int RunSteps(InterpContext* context, CallFrame* const entryFrame, CallSites* sites,
                                          int32_t first, const std::atomic<uint32_t>& attention, bool shaped) {
  // The frame whose translated code runs: calls and returns between
  // translated frames go on here instead of in the loop around Exec.
  CallFrame* frame = entryFrame;
  TranslatedCode* code = sites->translated;
  TranslatedStep* steps = code->steps.data();
  const TranslatedOperand* operands = code->operands.data();
  CodeUnit* unit = frame->unit;
  PlainValue values[kMaxTranslatedTemps];
  Stretch at{};
  TranslatedStep* step = steps + first;
  ++code->active;

  auto attach = [&](CallFrame* to, CallSites* toSites, TranslatedCode* toCode, int32_t entry) {
    if (code) --code->active;
    frame = to;
    sites = toSites;
    code = toCode;
    ++code->active;
    steps = code->steps.data();
    operands = code->operands.data();
    unit = frame->unit;
    step = steps + entry;
  };
  auto finish = [&](int status) {
    if (code) --code->active;
    return status;
  };
  // The word at the offset is left to the word loop of the frame.
  auto toWords = [&](uint32_t offset) {
    frame->ip = offset < frame->codeLength ? frame->codeStart + offset : frame->codeEnd;
    frame->wordLoopFirst = 1;
    return finish(frame == entryFrame ? kTranslatedToWords : kTranslatedFrameChanged);
  };
  // What the step holds written out, its word left to the word loop.
  auto leave = [&](const TranslatedStep& here) {
    at = WriteOut(*code, here, at, values);
    return toWords(here.offset);
  };
  // The tables as they are after a step the word loop's routines ran; an
  // entry must find room for what its stretch may write out.
  auto reload = [&](bool newEpoch, bool known = false) {
    if (newEpoch) code->NewEpoch();
    at.reads = code->reads.data();
    at.epoch = code->epoch;
    at.variables = unit->variables;
    at.stack = frame->argStack;
    if (!at.variables || !at.stack) return false;
    at.base = at.variables->count;
    at.top = at.stack->count;
    at.shape = known ? code->shapeStamp : ShapeOf(context, code, unit, at);
    return true;
  };
  auto room = [&](const TranslatedStep* entry) {
    return attention.load(std::memory_order_relaxed) == 0 &&
           uint32_t(at.variables->capacity) - at.base >= entry->needTemps &&
           uint32_t(at.stack->capacity) - at.top >= entry->needStack;
  };
  // Goes on in the frame now current at its position, when its code is
  // translated and has an entry there.
  auto resume = [&](bool newEpoch) {
    CallSites* toSites = nullptr;
    int32_t entry = -1;
    TranslatedCode* toCode = Resumable(context->currentFrame, &toSites, &entry);
    if (!toCode) return false;
    attach(context->currentFrame, toSites, toCode, entry);
    return reload(newEpoch) && room(step);
  };

  if (!reload(true, shaped) || !room(step)) return toWords(static_cast<uint32_t>(frame->ip - frame->codeStart));
  bool returns = false;
  for (;;) {
    switch (step->kind) {
      case Kind::kKeyed:
      case Kind::kFixed: {
        ScalarRef refs[kMaxSiteLetters + 1];
        const ScalarRef* found = step->found;
        if (step->foundEpoch != at.epoch) {
          // A stable step's operands are read straight into its own record
          // of them (no copy after; the epoch says whether they hold).
          ScalarRef* into = step->stable ? step->found : refs;
          if (step->shapeStamp == at.shape && Refind(*step, operands, at, values, into)) {
            step->foundEpoch = at.epoch;
          } else {
            if (!TakeOperands(context, *sites, step, operands, at, values, into)) {
              Missed(sites, code, *step);
              at = WriteOut(*code, *step, at, values);
              return toWords(step->offset);
            }
            if (step->stable) {
              step->foundEpoch = at.epoch;
              if (step->shapeStamp != at.shape && step->shapeStamp != kNeverShaped) KeepShape(code, unit, step, into);
            }
          }
          found = into;
        }
        PlainValue& result = values[step->temp];
        {
          // The forms report warnings only (division by zero), which do not
          // stop the run: the next entry looks at the run state.
          scalar_forms::ValueOperands form(found, &result, context->floatDivision != 0);
          scalar_forms::InlineForms<scalar_forms::ValueOperands>(form).Run(step->opcode);
        }
        // What the next steps do with it, done here.
        uint8_t then = step->then;
        ++step;
        if (then & kThenJumpIfZero) {
          frame->jumpTarget = static_cast<uint16_t>(step->value);
          if (IsZero(&result.bits, result.letter)) goto jump;
          ++step;
        }
        if (then & kThenClear) {
          ClearStretch(frame, at);
          ++step;
        }
        if (then & kThenJump) goto jump;
        break;
      }
      case Kind::kJumpIfZero: {
        ScalarRef top;
        if (!ReadOperand(operands[step->operandBegin], at, values, &top)) {
          at = WriteOut(*code, *step, at, values);
          return toWords(step->offset);
        }
        frame->jumpTarget = static_cast<uint16_t>(step->value);
        if (IsZero(top.cell, top.letter)) goto jump;
        ++step;
        break;
      }
      case Kind::kJump:
      jump: {
        // What the step holds is written out, unless the target's
        // translation takes it over.
        if (step->holds && !step->carries) at = WriteOut(*code, *step, at, values);
        uint32_t target = step->target;
        if (step->jump < 0) return toWords(target);
        step = steps + step->jump;
        if (!room(step)) return toWords(target);
        break;
      }
      case Kind::kEnterScope:
      case Kind::kLeaveScope: {
        // Leaving a scope checks the current sheet last.
        int status = step->kind == Kind::kEnterScope
                         ? EnterScopeStep(context, unit, static_cast<int16_t>(step->value))
                         : (LeaveScope(unit, g_sheetConfirmed) == 1 ? 1 : -1);
        if (status == -1 || (attention.load(std::memory_order_relaxed) != 0 && UtlIsRunStopped())) {
          at = WriteOut(*code, *step, at, values);
          return finish(-1);
        }
        ++step;
        break;
      }
      case Kind::kReturn: {
        if (unit->resultLetter != kTypeVoid) {
          // A number returned first: what RunReturn makes of it.
          ScalarRef top;
          if (frame->resultCount != 0 || !ReadOperand(operands[step->operandBegin], at, values, &top))
            return leave(*step);
          // Made in place, as RunReturn makes it: a copy read back whole
          // after ReturnNumber's narrow writes would wait on them. Without
          // a result the frame's is empty.
          VariableRecord& result = frame->result;
          if (top.record) {
            result = *top.record;
          } else {
            result = VariableRecord{};
            result.kindFlags = kVarValue;
            result.type = top.letter;
            result.scope = kScopeTemporary;
            std::memcpy(&result.floatValue, top.cell, sizeof(uint32_t));
          }
          if (!ReturnNumber(&result, unit->resultLetter)) {
            result = VariableRecord{};
            return leave(*step);
          }
          frame->resultCount = 1;
        }
        ++step;
        break;
      }
      case Kind::kGoto: {
        int status = GotoStep(context, frame, static_cast<uint16_t>(step->value), static_cast<int16_t>(step->temp));
        if (status == -1 || (attention.load(std::memory_order_relaxed) != 0 && UtlIsRunStopped())) {
          at = WriteOut(*code, *step, at, values);
          return finish(-1);
        }
        if (frame->ip >= frame->codeEnd) {
          // A return's jump to the end needs nothing written out for a call
          // that ends here.
          returns = ReturnsHere(frame);
          if (step->holds && !returns) at = WriteOut(*code, *step, at, values);
          goto returning;
        }
        goto jump;
      }
      case Kind::kClear:
        ClearStretch(frame, at);
        ++step;
        break;
      case Kind::kLine:
        context->line = static_cast<int>(step->value);
        context->column = context->tokenColumn = kUtlNoPosition;
        ++step;
        break;
      case Kind::kSync: {
        at = WriteOut(*code, *step, at, values);
        uint32_t offset = step->offset;
        ++step;
        if (!room(step)) return toWords(offset);
        break;
      }
      case Kind::kCall: {
        int called = CallStep(context, frame, sites, code, step, at, values, attention);
        if (called == kCallGeneral) goto symbol;
        if (called == -1) return finish(-1);
        if (called == kCallWordsAfter) return toWords(step->next);
        ++step;
        break;
      }
      case Kind::kInstruction:
      case Kind::kSymbol:
      symbol: {
        // Run as the word loop runs them, the state written out first.
        if (step->holds) at = WriteOut(*code, *step, at, values);
        frame->ip = frame->codeStart + step->offset + 2;
        frame->codeWord = step->word;
        int status;
        if (step->kind != Kind::kInstruction) {
          bool slow = false;
          status = RunSymbolWord(context, frame, sites, step->word, step->offset, &slow);
        } else {
          status = RunInstruction(context, frame, step->word);
        }
        g_sheetConfirmed = false;
        // A stopped run has its attention word set.
        if (status == -1 || (attention.load(std::memory_order_relaxed) != 0 && UtlIsRunStopped())) return finish(-1);
        if (context->currentFrame != frame) {
          // A call: its frame begins at its code's start.
          CallFrame* callee = context->currentFrame;
          if (callee->previous != frame || !callee->function || callee->ip != callee->codeStart ||
              !resume(true))
            return finish(kTranslatedFrameChanged);
          break;
        }
        if (frame->ip >= frame->codeEnd && frame->unit == unit) goto ended;  // a return's jump to the end
        if (frame->unit != unit || frame->ip >= frame->codeEnd || code->stale)
          return finish(frame == entryFrame ? kTranslatedToWords : kTranslatedFrameChanged);
        int32_t entry = code->EntryAt(static_cast<uint32_t>(frame->ip - frame->codeStart));
        if (entry < 0 || !reload(!step->keepsEpoch)) return finish(frame == entryFrame ? kTranslatedToWords : kTranslatedFrameChanged);
        step = steps + entry;
        if (!room(step)) return toWords(static_cast<uint32_t>(frame->ip - frame->codeStart));
        break;
      }
      case Kind::kWords:
        at = WriteOut(*code, *step, at, values);
        return toWords(step->offset);
      case Kind::kEnd:
        // Nothing a call that ends here held needs writing out.
        returns = ReturnsHere(frame);
        if (step->holds && !returns) at = WriteOut(*code, *step, at, values);
        goto returning;
      ended:
        returns = ReturnsHere(frame);
      returning:
        frame->ip = frame->codeEnd;
        if (!returns || frame->endsNested) return finish(1);
        // What the loop around Exec does when a call's code ended; the
        // caller's code goes on here when it can. The return may free the
        // function, and this translation with it.
        --code->active;
        code = nullptr;
        if (ReturnFromCall(context, 1, g_sheetConfirmed) != 0) return -1;
        g_sheetConfirmed = false;
        if (attention.load(std::memory_order_relaxed) != 0 || !resume(true)) return finish(kTranslatedFrameChanged);
        break;
    }
  }
}

}  // namespace

int RunTranslated(InterpContext* context, CallFrame* frame, CallSites* sites, int32_t step,
                  const std::atomic<uint32_t>& attention) {
  // Whether the last check of the current sheet found it with nothing run
  // since that could remove a sheet: steps that run other routines clear
  // it. A direct call's steps go on with what their caller's knew.
  g_sheetConfirmed = false;
  return RunSteps(context, frame, sites, step, attention, false);
}
