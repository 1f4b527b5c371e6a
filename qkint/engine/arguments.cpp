// Argument getters, the argument stack and the result pushes.
#include "engine/arguments.h"

#include <cstring>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "engine/values.h"
#include "qkdsys.h"

namespace {

// The letter and the 4-byte value of a record, a global's from its pool
// entry; type 0 when it has none.
const void* ScalarOf(VariableRecord* record, char* type) {
  *type = 0;
  // No record leaves the letter 0, which matches none of the tests in the getters, so the null
  // address returned with it is never read.
  if (!record) return nullptr;
  if (VariableKind(*record) == kVarGlobal) {
    char* entry = GlobalEntry(record->poolOffset);
    if (!entry) return nullptr;
    *type = GlobalEntryLetter(entry);
    return GlobalEntryValue(entry);
  }
  *type = record->type;
  // The address of floatValue serves every letter: the getters copy a float, a long or a text
  // pointer from it according to the type.
  return &record->floatValue;
}

// Once appended, the table owns what the record holds; a record that could
// not be appended is released here.
int AppendAndPush(VariableRecord* record) {
  // The frame, unit and stack are checked before the append, so a record with nowhere to go is
  // released at once. If only the push fails, the result is 0 but the record stays in the variable
  // table, which owns it by then.
  CallFrame* frame = CurrentCallFrame();
  if (!frame || !frame->unit || !frame->unit->variables || !frame->argStack ||
      !AppendOneCORE_TABLE(frame->unit->variables, *record)) {
    ReleaseVariableValue(record);
    return 0;
  }
  return PushArgIndex(frame->argStack, static_cast<uint16_t>(frame->unit->variables->count - 1));
}

VariableRecord TemporaryRecord(uint8_t kind, char type) {
  VariableRecord record{};
  record.kindFlags = kind;
  record.type = type;
  record.scope = kScopeTemporary;
  return record;
}

// A scalar temporary: f and l from the 4 bytes at value, s a copy of the text.
int MakeScalarRecord(char type, const void* value, VariableRecord* record) {
  *record = TemporaryRecord(kVarValue, type);
  if (type == 's') {
    // A null text leaves the record's text null and still succeeds; only a failed copy gives 0.
    if (value && !(record->text = DupString(static_cast<const char*>(value)))) return 0;
  } else if (type == 'f') {
    float number;
    std::memcpy(&number, value, sizeof number);
    record->floatValue = StoredFloat(number);
  } else {
    std::memcpy(&record->longValue, value, sizeof record->longValue);
  }
  return 1;
}

int PushScalar(char type, const void* value) {
  VariableRecord record;
  if (!MakeScalarRecord(type, value, &record)) return 0;
  return AppendAndPush(&record);
}

}  // namespace

CallFrame* CurrentCallFrame() {
  InterpContext* context = CurrentContext();
  return context ? context->currentFrame : nullptr;
}

CodeUnit* CurrentUnit() {
  CallFrame* frame = CurrentCallFrame();
  return frame ? frame->unit : nullptr;
}

uint32_t GetArgCount() {
  CallFrame* frame = CurrentCallFrame();
  return frame && frame->argStack ? frame->argStack->count : 0;
}

// Position n counts from the top: with 3 entries, n = 1 reads slot 2 and n = 3 reads slot 0. The
// slot holds an index into the unit's variable table, not the record itself. 0 is refused because
// it would address the slot past the top, and index is written only when a record is found.
VariableRecord* GetArgRecord(uint32_t n, uint16_t* index) {
  CallFrame* frame = CurrentCallFrame();
  if (!frame || !frame->argStack) return nullptr;
  uint32_t count = frame->argStack->count;
  if (n == 0 || n > count) return nullptr;
  uint16_t i = *CoreTableAt<uint16_t>(frame->argStack, count - n);
  VariableRecord* record = UnitVariable(frame->unit, i);
  if (record && index) *index = i;
  return record;
}

float GetFLOATArg(uint32_t n) {
  char type;
  const void* value = ScalarOf(GetArgRecord(n), &type);
  if (type == 'f') {
    float number;
    std::memcpy(&number, value, sizeof number);
    return number;
  }
  if (type == 'l') {
    int32_t number;
    std::memcpy(&number, value, sizeof number);
    return static_cast<float>(number);
  }
  return MissingFloat();
}

int32_t GetLONGArg(uint32_t n) {
  char type;
  const void* value = ScalarOf(GetArgRecord(n), &type);
  if (type == 'l') {
    int32_t number;
    std::memcpy(&number, value, sizeof number);
    return number;
  }
  if (type == 'f') {
    float number;
    std::memcpy(&number, value, sizeof number);
    return FloatToLong(number);
  }
  return kMissingLong;
}

// The text pointer is copied out of the record or pool entry, so the caller borrows the text and
// must not free it.
char* GetSTRINGArg(uint32_t n) {
  char type;
  const void* value = ScalarOf(GetArgRecord(n), &type);
  if (type != 's') return nullptr;
  char* text;
  std::memcpy(&text, value, sizeof text);
  return text;
}

// The pointer leads into the variable itself, so writing through it changes the variable. For a
// global it lies in the pool, which a store may move; fetch it again after one.
float* GetFLOATArgPtr(uint32_t n) {
  char type;
  const void* value = ScalarOf(GetArgRecord(n), &type);
  return type == 'f' ? static_cast<float*>(const_cast<void*>(value)) : nullptr;
}

int32_t* GetLONGArgPtr(uint32_t n) {
  char type;
  const void* value = ScalarOf(GetArgRecord(n), &type);
  return type == 'l' ? static_cast<int32_t*>(const_cast<void*>(value)) : nullptr;
}

COL* GetOBJECTArg(uint32_t n) {
  VariableRecord* record = GetArgRecord(n);
  return record ? record->column : nullptr;
}

// The value is read before the pop, because the pop shifts every position. One entry goes whatever
// n is.
float PopFLOATArg(uint32_t n) {
  float value = GetFLOATArg(n);
  PopArgs(1);
  return value;
}

int32_t PopLONGArg(uint32_t n) {
  int32_t value = GetLONGArg(n);
  PopArgs(1);
  return value;
}

// The text stays valid after the pop, since popping drops only the index and the record remains in
// the unit's table.
char* PopSTRINGArg(uint32_t n) {
  char* value = GetSTRINGArg(n);
  PopArgs(1);
  return value;
}

char GetArgType(uint32_t n) {
  uint16_t index = 0;
  if (!GetArgRecord(n, &index)) return kTypeUntyped;
  return GetOpRefType(CurrentUnit(), index, false);
}

// ---------------------------------------------------------------- argument stack

int PushArgIndex(CORE_TABLE* stack, uint16_t index) { return AppendOneCORE_TABLE(stack, index); }

// With 3 entries, n = 1 overwrites slot 2, and n = 5 falls back to slot 0. An empty or null stack
// is left alone.
void SetArgIndexFromTop(CORE_TABLE* stack, uint32_t n, uint16_t index) {
  if (!stack || stack->count == 0) return;
  uint32_t position = n > stack->count ? 0 : stack->count - n;
  *CoreTableAt<uint16_t>(stack, position) = index;
}

// Only the count drops; the records the entries pointed to stay in the variable table. Popping 5
// from a stack of 3 gives 0 rather than wrapping around.
void PopArgs(uint32_t n) {
  CallFrame* frame = CurrentCallFrame();
  if (!frame || !frame->argStack) return;
  CORE_TABLE* stack = frame->argStack;
  stack->count = static_cast<uint16_t>(n > stack->count ? 0 : stack->count - n);
}

// ---------------------------------------------------------------- results

int PushCOLResult(char type, COL* column) {
  // AppendAndPush is not used here: on failure it releases the record, which would give back a use
  // of the column that was not yet taken.
  VariableRecord record = TemporaryRecord(kVarObject, type);
  record.column = column;
  CallFrame* frame = CurrentCallFrame();
  if (!frame || !frame->unit || !frame->unit->variables) return 0;
  // Taken before the append, the count is the index the new record will get.
  uint16_t index = frame->unit->variables->count;
  if (!AppendCORE_TABLE(frame->unit->variables, &record, 1)) return 0;
  // The temporary holds a use from now on; its release gives it back.
  if (column) ++column->useCount;
  return frame->argStack ? PushArgIndex(frame->argStack, index) : 0;
}

int PushFLOATResult(float value) { return PushScalar('f', &value); }
int PushLONGResult(int32_t value) { return PushScalar('l', &value); }
int PushSTRINGResult(const char* text) { return PushScalar('s', text); }

int PopArgsPushFLOATResult(uint32_t n, float value) {
  PopArgs(n);
  return PushFLOATResult(value);
}

int PopArgsPushLONGResult(uint32_t n, int32_t value) {
  PopArgs(n);
  return PushLONGResult(value);
}

// The text may belong to an argument being popped: the pop leaves its record in place, and the
// copy is made before the table grows.
int PopArgsPushSTRINGResult(uint32_t n, const char* text) {
  PopArgs(n);
  return PushSTRINGResult(text);
}

// The unit and its table are tested before the record is made, so an early 0 leaves no copied text
// behind.
int NewScalarTemp(char type, const void* value) {
  CodeUnit* unit = CurrentUnit();
  VariableRecord record;
  if (!unit || !unit->variables || !MakeScalarRecord(type, value, &record)) return 0;
  if (AppendCORE_TABLE(unit->variables, &record, 1)) return 1;
  ReleaseVariableValue(&record);
  return 0;
}

// The value comes back even when the temporary could not be appended, so a caller cannot detect
// that failure here.
float NewFLOATTemp(float value) {
  NewScalarTemp('f', &value);
  return value;
}

int32_t NewLONGTemp(int32_t value) {
  NewScalarTemp('l', &value);
  return value;
}
