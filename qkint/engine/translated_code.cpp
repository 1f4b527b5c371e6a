// The translation of a unit's code: one walk of the code as the executor
// reads it, keeping the stack entries and temporaries the words would make
// as a state of the translation, written out before every step that could
// see them.
#include "engine/translated_code.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/call_sites.h"
#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "engine/inline_opcodes.h"
#include "engine/opcodes.h"
#include "engine/resolve.h"
#include "engine/symbols.h"
#include "engine/values.h"
#include "engine/word_tables.h"

namespace {

uint16_t ReadWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t ReadBits32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Longer stretches are written out and begun again.
constexpr uint32_t kMaxEntries = 48;
constexpr uint32_t kMaxBelow = 32;
// Translations of one jump target for states held.
constexpr int kMaxVariants = 2;

using Kind = TranslatedKind;

// How a symbol word runs translated: its inline opcode's fast form, or as a call.
Kind SymbolKind(const CodeUnit* unit, const CallSites* sites, uint32_t offset, uint16_t word, uint8_t* argc,
                uint32_t* value) {
  const SymbolEntry* entry = UnitSymbol(unit, static_cast<uint32_t>(word) - kFirstSymbolWord);
  if (!entry || (offset < sites->callOnly.size() && sites->callOnly[offset])) return Kind::kSymbol;
  if ((entry->kind == (kSymName | kSymOpcode) || entry->kind == (kSymWord | kSymOpcode)) &&
      GetOpcodeRun(entry->first) == OpcodeRun::INLINE) {
    *argc = static_cast<uint8_t>(std::strlen(GetOpcodeArgTypes(entry->first)));
    *value = entry->first;
    return Kind::kFixed;
  }
  bool call = (entry->kind & kSymName) && entry->table == kWordsUserFunctions;
  if (!(entry->kind & kSymCount) || (entry->kind & kSymTypes) || entry->first == 0 || entry->first > kMaxSiteLetters)
    return Kind::kSymbol;
  uint16_t k = offset < sites->siteAt.size() ? sites->siteAt[offset] : 0;
  if (k == 0) return Kind::kSymbol;
  // A site that chose something else than an inline opcode (or than a user
  // function, for a call) will again.
  const CallSite& site = sites->sites[k - 1u];
  Resolution::Kind chose = call ? Resolution::kUserFunction : Resolution::kOpcode;
  if (site.generation != 0 && !(site.action == chose && (call || site.inlineForm))) return Kind::kSymbol;
  *argc = static_cast<uint8_t>(entry->first);
  *value = k - 1u;
  return call ? Kind::kCall : Kind::kKeyed;
}

}  // namespace

void TakeOpcode(TranslatedStep* step, int opcode) {
  step->opcode = static_cast<int16_t>(opcode);
  step->store = static_cast<uint8_t>(InlineStoreOperand(opcode));
  step->storeLetter = step->store ? GetOpcodeArgTypes(opcode)[0] : 0;
}

namespace {

class Translator {
 public:
  Translator(TranslatedCode* code, const CodeUnit* unit, const CallSites* sites)
      : code_(code), unit_(unit), sites_(sites) {}
  void Run(const uint8_t* bytes, uint32_t length);

 private:
  bool Empty() const { return entries_.empty() && temps_ == 0 && below_ == 0; }
  void Reset() {
    entries_.clear();
    temps_ = 0;
    below_ = 0;
    tempBegin_ = static_cast<uint32_t>(code_->temporaries.size());
  }
  TranslatedStep& Add(Kind kind, uint32_t offset, uint32_t next, uint16_t word);
  // Writes the state out before a word that the state cannot follow into.
  void Sync(uint32_t offset) {
    if (Empty()) return;
    Add(Kind::kSync, offset, offset, 0);
    Reset();
  }
  TranslatedOperand Pop();
  void Push(TranslatedOperand operand) { entries_.push_back(operand); }
  void Temporary(TranslatedOperand operand) {
    operand.value = temps_++;
    code_->temporaries.push_back(operand);
    Push(operand);
  }
  bool Word(const uint8_t* bytes, uint32_t at, uint16_t word, uint32_t next, uint32_t* follow);
  void Trace(const uint8_t* bytes, uint32_t at, uint32_t length, int variant);
  // A translation of the code at a jump target for the state held now (a
  // loop going round with its step's result still pushed); -1 when there
  // are enough of them for that target.
  int Carry(uint32_t target);
  bool CarryTo(uint32_t at, uint32_t target);
  void Scan(const uint8_t* bytes, uint32_t length);
  void Links();
  void Shortcuts();
  void Needs();

  TranslatedCode* code_;
  const CodeUnit* unit_;
  const CallSites* sites_;
  std::vector<TranslatedOperand> entries_;
  std::vector<bool> leader_;  // jump targets
  std::vector<bool> word_;    // offsets where a word begins
  std::vector<uint32_t> starts_;
  struct Variant {
    uint32_t offset;
    std::vector<TranslatedOperand> entries;
    std::vector<TranslatedOperand> temporaries;
    uint8_t below;
    int32_t step = -1;
  };
  std::vector<Variant> variants_;
  std::vector<std::pair<size_t, int>> carries_;  // jump steps and the variant they go on in
  uint16_t temps_ = 0;
  uint8_t below_ = 0;
  uint32_t tempBegin_ = 0;
};

bool SameOperands(const TranslatedOperand* a, const TranslatedOperand* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i].kind != b[i].kind || a[i].value != b[i].value) return false;
  return true;
}

TranslatedStep& Translator::Add(Kind kind, uint32_t offset, uint32_t next, uint16_t word) {
  TranslatedStep step;
  step.kind = kind;
  step.offset = static_cast<uint16_t>(offset);
  step.next = static_cast<uint16_t>(next);
  step.word = word;
  step.temps = temps_;
  step.below = below_;
  step.tempBegin = tempBegin_;
  step.entryCount = static_cast<uint16_t>(entries_.size());
  step.holds = !Empty();
  // Steps in a row often share their entries.
  const std::vector<TranslatedStep>& steps = code_->steps;
  auto& all = code_->entries;
  if (!steps.empty() && steps.back().entryCount == step.entryCount &&
      SameOperands(entries_.data(), all.data() + steps.back().entryBegin, entries_.size())) {
    step.entryBegin = steps.back().entryBegin;
  } else {
    step.entryBegin = static_cast<uint32_t>(all.size());
    all.insert(all.end(), entries_.begin(), entries_.end());
  }
  step.operandBegin = static_cast<uint32_t>(code_->operands.size());
  code_->steps.push_back(step);
  return code_->steps.back();
}

TranslatedOperand Translator::Pop() {
  if (!entries_.empty()) {
    TranslatedOperand top = entries_.back();
    entries_.pop_back();
    return top;
  }
  TranslatedOperand below;
  below.kind = TranslatedOperand::kBelow;
  below.value = ++below_;
  return below;
}

// One word: its steps, or none for a word the state takes in. False when
// the stretch ends there; *follow is the offset the stretch goes on at.
bool Translator::Word(const uint8_t* bytes, uint32_t at, uint16_t word, uint32_t next, uint32_t* follow) {
  *follow = next;
  if (word >= kFirstVariableWord) {
    if (entries_.size() >= kMaxEntries) Sync(at);
    TranslatedOperand variable;
    variable.value = static_cast<uint16_t>(word - kFirstVariableWord);
    Push(variable);
    return true;
  }
  if (word >= kFirstSymbolWord) {
    uint8_t argc = 0;
    uint32_t value = 0;
    Kind kind = SymbolKind(unit_, sites_, at, word, &argc, &value);
    if (kind == Kind::kSymbol) {
      Add(kind, at, next, word);
      Reset();
      return true;
    }
    if (temps_ >= kMaxTranslatedTemps || below_ + argc > kMaxBelow) Sync(at);
    TranslatedStep& step = Add(kind, at, next, word);
    step.argc = argc;
    step.value = value;
    if (kind == Kind::kFixed) TakeOpcode(&step, static_cast<int>(value));
    // Argument 1 (the top) first.
    step.stable = argc <= 2 && kind != Kind::kCall;
    for (uint32_t n = 0; n < argc; ++n) {
      code_->operands.push_back(Pop());
      if (code_->operands.back().kind == TranslatedOperand::kBelow) step.stable = false;
    }
    step.temp = temps_;
    TranslatedOperand result;
    result.kind = TranslatedOperand::kTemporary;
    Temporary(result);
    return true;
  }
  const uint8_t* operands = bytes + at + 2;
  switch (static_cast<Instruction>(word)) {
    case Instruction::CONSTANT_LONG:
    case Instruction::CONSTANT_FLOAT: {
      // A constant is an operand; it is a temporary only when written out.
      if (temps_ >= kMaxTranslatedTemps || entries_.size() >= kMaxEntries) Sync(at);
      TranslatedOperand constant;
      constant.kind = TranslatedOperand::kConstant;
      constant.bits = ReadBits32(operands);
      constant.letter = kTypeLong;
      if (word == static_cast<uint16_t>(Instruction::CONSTANT_FLOAT)) {
        float value;
        std::memcpy(&value, &constant.bits, sizeof value);
        constant.bits = FloatBits(StoredFloat(value));
        constant.letter = kTypeFloat;
      }
      Temporary(constant);
      return true;
    }
    case Instruction::LINE_NUMBER:
      Add(Kind::kLine, at, next, word).value = ReadWord(operands);
      return true;
    case Instruction::CLEAR_STACK:
      Add(Kind::kClear, at, next, word);
      Reset();
      return true;
    case Instruction::CLEAR_STACK_TOP:
      if (!entries_.empty()) {
        entries_.pop_back();
        return true;
      }
      break;
    case Instruction::JZ:
    case Instruction::RETURN_INSTRUCTION: {
      // Both look at the top and leave it.
      TranslatedOperand top;
      top.kind = TranslatedOperand::kBelow;
      top.value = static_cast<uint16_t>(below_ + 1u);
      if (!entries_.empty()) top = entries_.back();
      if (top.kind == TranslatedOperand::kBelow && top.value > kMaxBelow) break;
      if (word == static_cast<uint16_t>(Instruction::RETURN_INSTRUCTION)) {
        Add(Kind::kReturn, at, next, word);
        code_->operands.push_back(top);
        return true;
      }
      TranslatedStep& step = Add(Kind::kJumpIfZero, at, next, word);
      code_->operands.push_back(top);
      step.value = ReadWord(operands);
      // The branch taken hands what is held to a translation for it.
      int variant = Carry(step.value);
      if (variant >= 0) {
        step.carries = true;
        carries_.emplace_back(code_->steps.size() - 1, variant);
      }
      return true;
    }
    case Instruction::ENTERING_SCOPE:
      Add(Kind::kEnterScope, at, next, word).value = ReadWord(operands);
      return true;
    case Instruction::LEAVING_SCOPE:
      Add(Kind::kLeaveScope, at, next, word);
      return true;
    case Instruction::GOTO_INSTRUCTION: {
      TranslatedStep& step = Add(Kind::kGoto, at, next, word);
      step.value = ReadWord(operands);
      step.temp = ReadWord(operands + 2);
      return false;
    }
    case Instruction::JMP: {
      uint32_t target = ReadWord(operands);
      // Nothing held and a target not translated yet: the stretch goes on there.
      if (Empty() && target < word_.size() && word_[target] && code_->entryAt[target] < 0) {
        *follow = target;
        return true;
      }
      if (!CarryTo(at, target)) Add(Kind::kJump, at, next, word).value = target;
      return false;
    }
    default:
      break;
  }
  // A new line touches no record the steps read.
  Add(Kind::kInstruction, at, next, word).keepsEpoch = word == static_cast<uint16_t>(Instruction::PRINT_NEW_LINE) ||
                                                       word == static_cast<uint16_t>(Instruction::RETURN_INSTRUCTION);
  Reset();
  return true;
}

// Where words begin (as the executor reads the code from its start) and
// where jumps lead.
void Translator::Scan(const uint8_t* bytes, uint32_t length) {
  leader_.assign(length + 1, false);
  word_.assign(length + 1, false);
  starts_.push_back(0);
  for (uint32_t at = 0; at + 2 <= length;) {
    word_[at] = true;
    uint16_t word = ReadWord(bytes + at);
    if (word >= kFirstSymbolWord) {
      at += 2;
      continue;
    }
    int operandBytes = InstructionOperandBytes(bytes, at + 2, length, word);
    if (operandBytes < 0 || at + 2 + uint32_t(operandBytes) > length) return;
    auto instruction = static_cast<Instruction>(word);
    if (instruction == Instruction::JZ || instruction == Instruction::JMP ||
        instruction == Instruction::GOTO_INSTRUCTION) {
      uint16_t target = ReadWord(bytes + at + 2);
      if (target < length) {
        leader_[target] = true;
        starts_.push_back(target);
      }
    }
    at += 2 + static_cast<uint32_t>(operandBytes);
  }
  word_[length] = true;
}

int Translator::Carry(uint32_t target) {
  if (Empty() || target >= word_.size() - 1 || !word_[target]) return -1;
  const TranslatedOperand* temporaries = code_->temporaries.data() + tempBegin_;
  int sameTarget = 0;
  for (size_t v = 0; v < variants_.size(); ++v) {
    const Variant& variant = variants_[v];
    if (variant.offset != target) continue;
    ++sameTarget;
    bool same = variant.below == below_ && variant.entries.size() == entries_.size() &&
                variant.temporaries.size() == temps_ &&
                SameOperands(variant.entries.data(), entries_.data(), entries_.size());
    for (size_t k = 0; same && k < temps_; ++k)
      same = variant.temporaries[k].kind == temporaries[k].kind && variant.temporaries[k].bits == temporaries[k].bits &&
             variant.temporaries[k].letter == temporaries[k].letter;
    if (same) return static_cast<int>(v);
  }
  if (sameTarget >= kMaxVariants) return -1;
  variants_.push_back(Variant{target, entries_, std::vector<TranslatedOperand>(temporaries, temporaries + temps_), below_});
  return static_cast<int>(variants_.size() - 1);
}

// A jump that hands what is held to a translation for it: nothing is
// written out.
bool Translator::CarryTo(uint32_t at, uint32_t target) {
  int variant = Carry(target);
  if (variant < 0) return false;
  TranslatedStep& step = Add(Kind::kJump, at, at, 0);
  step.value = target;
  step.holds = false;
  carries_.emplace_back(code_->steps.size() - 1, variant);
  return true;
}

// Translates from an offset on until the stretch leads to steps made
// already, a jump or the end; a variant begins with its state held.
void Translator::Trace(const uint8_t* bytes, uint32_t at, uint32_t length, int variant) {
  Reset();
  if (variant >= 0) {
    Variant& from = variants_[static_cast<size_t>(variant)];
    from.step = static_cast<int32_t>(code_->steps.size());
    entries_ = from.entries;
    below_ = from.below;
    temps_ = static_cast<uint16_t>(from.temporaries.size());
    code_->temporaries.insert(code_->temporaries.end(), from.temporaries.begin(), from.temporaries.end());
  }
  for (bool first = true;; first = false) {
    if (at >= length) {
      Add(Kind::kJump, at, at, 0).value = at;
      return;
    }
    if (!first && !Empty() && leader_[at]) {
      if (CarryTo(at, at)) return;
      Sync(at);
    }
    if (!first && Empty() && code_->entryAt[at] >= 0) {
      // Go on at the steps made there.
      Add(Kind::kJump, at, at, 0).value = at;
      return;
    }
    if (!word_[at]) {
      // A word the executor does not read: the word loop has it.
      Add(Kind::kWords, at, at, 0);
      return;
    }
    if (Empty() && code_->entryAt[at] < 0) code_->entryAt[at] = static_cast<int32_t>(code_->steps.size());
    uint16_t word = ReadWord(bytes + at);
    uint32_t next = at + 2;
    if (word < kFirstSymbolWord) next += static_cast<uint32_t>(InstructionOperandBytes(bytes, at + 2, length, word));
    uint32_t follow = next;
    if (!Word(bytes, at, word, next, &follow)) return;
    at = follow;
  }
}

void Translator::Run(const uint8_t* bytes, uint32_t length) {
  code_->entryAt.assign(length, -1);
  Scan(bytes, length);
  for (size_t i = 0; i < starts_.size(); ++i) {
    uint32_t at = starts_[i];
    if (at < length && word_[at] && code_->entryAt[at] < 0) Trace(bytes, at, length, -1);
  }
  for (size_t v = 0; v < variants_.size(); ++v) Trace(bytes, variants_[v].offset, length, static_cast<int>(v));
  Reset();
  Add(Kind::kEnd, length, length, 0);
  Links();
  for (auto [step, variant] : carries_) code_->steps[step].jump = variants_[static_cast<size_t>(variant)].step;
  Shortcuts();
  Needs();
  code_->misses.assign(code_->steps.size(), 0);
  uint32_t variables = 0;
  for (const TranslatedOperand& operand : code_->operands)
    if (operand.kind == TranslatedOperand::kVariable) variables = std::max<uint32_t>(variables, operand.value + 1u);
  code_->reads.resize(variables);
}

// A jump to a jump that writes nothing goes to where that one goes; a step
// whose result a JZ tests next, or a clear follows, does that itself.
void Translator::Shortcuts() {
  auto& steps = code_->steps;
  for (TranslatedStep& step : steps) {
    if (step.kind != Kind::kJump && step.kind != Kind::kJumpIfZero) continue;
    for (int hops = 0; hops < 8 && step.jump >= 0; ++hops) {
      const TranslatedStep& target = steps[static_cast<size_t>(step.jump)];
      if (target.kind != Kind::kJump || target.holds || target.jump < 0) break;
      step.jump = target.jump;
      step.target = target.target;
    }
  }
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    TranslatedStep& step = steps[i];
    if (step.kind != Kind::kKeyed && step.kind != Kind::kFixed) continue;
    size_t next = i + 1;
    const TranslatedOperand& tested = code_->operands[steps[next].operandBegin];
    if (steps[next].kind == Kind::kJumpIfZero && tested.kind == TranslatedOperand::kTemporary &&
        tested.value == step.temp) {
      step.then |= kThenJumpIfZero;
      ++next;
    }
    if (next < steps.size() && steps[next].kind == Kind::kClear) {
      step.then |= kThenClear;
      ++next;
    }
    if (next < steps.size() && steps[next].kind == Kind::kJump) step.then |= kThenJump;
  }
}

void Translator::Links() {
  auto& steps = code_->steps;
  int32_t end = static_cast<int32_t>(steps.size()) - 1;
  for (TranslatedStep& step : steps) {
    if (step.kind != Kind::kJump && step.kind != Kind::kJumpIfZero && step.kind != Kind::kGoto) continue;
    step.jump = step.value < code_->entryAt.size() ? code_->entryAt[step.value] : end;
    step.target = step.value;
  }
}

// The most temporaries and pushed entries from each step to the end of its
// stretch (the next step after which it goes on elsewhere).
void Translator::Needs() {
  auto& steps = code_->steps;
  uint32_t temps = 0;
  uint32_t stack = 0;
  for (size_t i = steps.size(); i-- > 0;) {
    TranslatedStep& step = steps[i];
    bool ends = step.kind == Kind::kJump || step.kind == Kind::kSync || step.kind == Kind::kInstruction ||
                step.kind == Kind::kSymbol || step.kind == Kind::kWords || step.kind == Kind::kGoto ||
                step.kind == Kind::kEnd;
    if (ends) temps = stack = 0;
    temps = std::max<uint32_t>(temps, step.temps);
    stack = std::max<uint32_t>(stack, step.entryCount > step.below ? step.entryCount - step.below : 0);
    step.needTemps = static_cast<uint16_t>(temps);
    step.needStack = static_cast<uint16_t>(stack);
  }
}

}  // namespace

TranslatedCode* TranslateCode(const CodeUnit* unit, const CallSites* sites) {
  if (!unit || !sites || !sites->code || sites->length > 0xFFFF) return nullptr;
  auto* code = new (std::nothrow) TranslatedCode;
  if (!code) return nullptr;
  try {
    Translator(code, unit, sites).Run(static_cast<const uint8_t*>(sites->code), sites->length);
  } catch (const std::bad_alloc&) {
    delete code;
    return nullptr;
  }
  return code;
}

void FreeTranslatedCode(TranslatedCode** code) {
  delete *code;
  *code = nullptr;
}
