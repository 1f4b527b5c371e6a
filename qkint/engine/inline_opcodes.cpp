// The scalar operators and mathematical functions the executor computes
// itself: operands by position (2 the left, 1 the right), replaced by the result.
#include "engine/inline_opcodes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/inline_forms.h"
#include "engine/opcodes.h"
#include "engine/plain_scalars.h"
#include "engine/values.h"
#include "qkutl.h"

using namespace scalar_forms;

namespace {

// The operands through the argument getters and the results through the
// result pushes and the variable store.
class StackOperands {
 public:
  float F(uint32_t n) { return GetFLOATArg(n); }
  int32_t L(uint32_t n) { return GetLONGArg(n); }
  void Float(uint32_t operands, double value) { PopArgsPushFLOATResult(operands, StoredFloat(value)); }
  void Long(uint32_t operands, int32_t value) { PopArgsPushLONGResult(operands, value); }
  float StoreFloat(int mode, uint32_t n, float value) { return SetFLOATArgMode(mode, n, value); }
  int32_t StoreLong(int mode, uint32_t n, int32_t value) { return SetLONGArgMode(mode, n, value); }
  bool FloatDivision() { return CurrentContext() && CurrentContext()->floatDivision != 0; }
};

// The operands as plain scalars read already (ref[n] is argument n), the
// results pushed and stored in place while that can be done; what cannot
// goes to StackOperands, which gives the same.
class PlainOperands {
 public:
  PlainOperands(CallFrame* frame, const ScalarRef* refs) : frame_(frame), refs_(refs) {}
  float F(uint32_t n) { return refs_[n].cell ? PlainFloat(refs_[n]) : stack_.F(n); }
  int32_t L(uint32_t n) { return refs_[n].cell ? PlainLong(refs_[n]) : stack_.L(n); }
  void Float(uint32_t operands, double value) {
    float stored = StoredFloat(value);
    Pop(operands);
    if (!PushPlainTemporary(frame_, kTypeFloat, FloatBits(stored))) PushFLOATResult(stored);
  }
  void Long(uint32_t operands, int32_t value) {
    Pop(operands);
    if (!PushPlainTemporary(frame_, kTypeLong, static_cast<uint32_t>(value))) PushLONGResult(value);
  }
  // In place when the destination is a value or global of that letter
  // already: nothing to bind, convert or refuse.
  float StoreFloat(int mode, uint32_t n, float value) {
    return InPlace(refs_[n], kTypeFloat) ? StoreCell(refs_[n], mode, value, StoreFLOATOp)
                                         : stack_.StoreFloat(mode, n, value);
  }
  int32_t StoreLong(int mode, uint32_t n, int32_t value) {
    return InPlace(refs_[n], kTypeLong) ? StoreCell(refs_[n], mode, value, StoreLONGOp)
                                        : stack_.StoreLong(mode, n, value);
  }
  bool FloatDivision() { return stack_.FloatDivision(); }

 private:
  // As PopArgs: a stack holding fewer is emptied.
  void Pop(uint32_t operands) {
    CORE_TABLE* stack = frame_->argStack;
    stack->count = static_cast<uint16_t>(operands > stack->count ? 0 : stack->count - operands);
  }
  CallFrame* frame_;
  const ScalarRef* refs_;
  StackOperands stack_;
};

}  // namespace

void RunInlineOpcode(int opcode) {
  StackOperands operands;
  InlineForms<StackOperands>(operands).Run(opcode);
}

namespace {

template <int kOpcode>
void RunPlain(CallFrame* frame, const ScalarRef* refs) {
  PlainOperands operands(frame, refs);
  InlineForms<PlainOperands>(operands).Run(kOpcode);
}

template <int... kOpcodes>
constexpr std::array<PlainRunner, kOpcodeCount> PlainRunners(std::integer_sequence<int, kOpcodes...>) {
  return {(kOpcodeList[kOpcodes].run == OpcodeRun::INLINE ? &RunPlain<kOpcodes> : nullptr)...};
}

constexpr std::array<PlainRunner, kOpcodeCount> kPlainRunners =
    PlainRunners(std::make_integer_sequence<int, kOpcodeCount>());

// The assignments store into argument 2, the increments and decrements into
// argument 1, each a variable of the opcode's first letter.
constexpr bool StartsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }
constexpr std::array<uint8_t, kOpcodeCount> kStoreOperands = [] {
  std::array<uint8_t, kOpcodeCount> operands{};
  for (int k = 0; k < kOpcodeCount; ++k) {
    std::string_view base = kOpcodeList[k].base;
    if (kOpcodeList[k].run != OpcodeRun::INLINE) continue;
    if (base == "ASSIGN" || (base.size() > 4 && base.substr(base.size() - 4) == "_ASN")) operands[k] = 2;
    if (StartsWith(base, "PRE_") || StartsWith(base, "POST_")) operands[k] = 1;
  }
  return operands;
}();

}  // namespace

PlainRunner PlainInlineForm(int opcode) {
  return opcode >= 0 && opcode < kOpcodeCount ? kPlainRunners[static_cast<size_t>(opcode)] : nullptr;
}

uint32_t InlineStoreOperand(int opcode) {
  return opcode >= 0 && opcode < kOpcodeCount ? kStoreOperands[static_cast<size_t>(opcode)] : 0;
}
