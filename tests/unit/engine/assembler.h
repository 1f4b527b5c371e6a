// A small assembler for byte code by hand: a CodeUnit built from code words
// and operands, variable records, name-pool texts and symbol entries, and a
// running context to execute it in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/opcodes.h"
#include "engine/symbols.h"
#include "engine/variables.h"
#include "engine/word_tables.h"
#include "qkdsys.h"
#include "qkint.h"

// The opcode of a name such as "DIVll"; -1 when there is none.
inline int OpcodeNamed(const std::string& name) {
  for (int k = 0; k < kOpcodeCount; ++k)
    if (name == OpcodeName(k)) return k;
  return -1;
}

class CodeAssembler {
 public:
  explicit CodeAssembler(const char* name = "", const char* parameters = "v", char result = 'v') {
    unit_ = AllocCodeUnit();
    EXPECT_NE(unit_, nullptr);
    EXPECT_EQ(InitCodeUnit(unit_, name, parameters, result), 1);
  }
  // A unit still running in the current context is unwound before it goes.
  ~CodeAssembler() {
    InterpContext* context = CurrentContext();
    for (CallFrame* frame = context ? context->currentFrame : nullptr; frame && unit_; frame = frame->previous) {
      if (frame->unit != unit_) continue;
      UnwindCallFrames(context);
      break;
    }
    FreeFunctionDesc(&unit_);
  }
  CodeAssembler(const CodeAssembler&) = delete;
  CodeAssembler& operator=(const CodeAssembler&) = delete;

  CodeUnit* Unit() const { return unit_; }
  // The unit is the caller's from now on.
  CodeUnit* Release() { return std::exchange(unit_, nullptr); }
  uint16_t Here() const { return unit_->code->count; }

  // ------------------------------------------------------------ code
  CodeAssembler& Word(uint16_t word) {
    EXPECT_EQ(PushCodeINDEX(unit_->code, word), 1);
    return *this;
  }
  CodeAssembler& Op(Instruction instruction) { return Word(static_cast<uint16_t>(instruction)); }
  CodeAssembler& Byte(uint8_t value) {
    EXPECT_EQ(PushCodeBYTE(unit_->code, value), 1);
    return *this;
  }
  CodeAssembler& Long(int32_t value) {
    EXPECT_EQ(PushCodeLONG(unit_->code, value), 1);
    return *this;
  }
  CodeAssembler& Float(float value) {
    EXPECT_EQ(PushCodeFLOAT(unit_->code, value), 1);
    return *this;
  }
  CodeAssembler& Text(const char* text) {
    EXPECT_EQ(PushCodeSTRING(unit_->code, text), 1);
    return *this;
  }
  CodeAssembler& ConstantLong(int32_t value) { return Op(Instruction::CONSTANT_LONG).Long(value); }
  CodeAssembler& ConstantFloat(float value) { return Op(Instruction::CONSTANT_FLOAT).Float(value); }
  CodeAssembler& ConstantFloatBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return ConstantFloat(value);
  }
  CodeAssembler& ConstantString(const char* text) { return Op(Instruction::CONSTANT_STRING).Text(text); }
  CodeAssembler& Push(uint16_t variable) { return Word(static_cast<uint16_t>(kFirstVariableWord + variable)); }
  CodeAssembler& Call(uint16_t symbol) { return Word(static_cast<uint16_t>(kFirstSymbolWord + symbol)); }
  // A jump whose target is given now or patched later at Here() - 2.
  CodeAssembler& Jump(Instruction instruction, uint16_t target = 0) { return Op(instruction).Word(target); }
  CodeAssembler& Goto(uint16_t target, int16_t scope) {
    return Op(Instruction::GOTO_INSTRUCTION).Word(target).Word(static_cast<uint16_t>(scope));
  }
  void Patch(uint16_t position, uint16_t word) { EXPECT_EQ(PutCodeINDEXAt(unit_->code, position, word), 1); }

  // ------------------------------------------------------------ variables
  uint16_t Pool(const char* text) {
    uint16_t offset = 0;
    EXPECT_EQ(AppendUnitPoolText(unit_, text, &offset), 1);
    return offset;
  }
  uint16_t Variable(const VariableRecord& record) {
    uint16_t index = unit_->variables->count;
    EXPECT_EQ(AppendCORE_TABLE(unit_->variables, &record, 1), 1);
    unit_->declaredCount = unit_->variables->count;
    return index;
  }
  uint16_t NamedOperand(const char* name, int16_t scope) {
    VariableRecord record{};
    record.kindFlags = kVarNamed | kVarFlagNamed;
    record.type = 'U';
    record.scope = scope;
    record.nameOffset = Pool(name);
    return Variable(record);
  }
  // A declared local that was never assigned.
  uint16_t Local(const char* name, char type, int16_t scope) {
    VariableRecord record{};
    record.type = type;
    record.scope = scope;
    EXPECT_EQ(MakeLocalScalar(unit_, &record, name), 1);
    return Variable(record);
  }
  // A declared column variable: a column reference by its name alone.
  uint16_t ColumnVariable(const char* name, char type, int16_t scope = 0) {
    VariableRecord record{};
    record.kindFlags = kVarColumnRef | kVarFlagNamed;
    record.type = type;
    record.scope = scope;
    record.refFlags = kVarRefColumnName;
    record.columnPart = static_cast<int16_t>(Pool(name));
    return Variable(record);
  }
  uint16_t Global(const char* name, char type) {
    uint16_t offset = 0;
    int found = FindGlobalScalar(name);
    if (found >= 0) offset = static_cast<uint16_t>(found);
    else EXPECT_EQ(NewGlobalScalar(name, type, &offset), 1);
    VariableRecord record{};
    record.kindFlags = kVarGlobal | kVarFlagNamed;
    record.type = type;
    record.poolOffset = offset;
    return Variable(record);
  }
  void Binding(const char* name, int16_t scope) {
    ScopeBinding binding{scope, Pool(name), -1};
    EXPECT_EQ(AppendCORE_TABLE(unit_->scopeBindings, &binding, 1), 1);
  }

  // ------------------------------------------------------------ symbols
  uint16_t Symbol(const SymbolEntry& entry, const char* name = nullptr, const char* types = nullptr) {
    uint16_t index = 0;
    EXPECT_EQ(FindOrAddSymbol(unit_, entry, name, types, &index), 1);
    return index;
  }
  // A call whose opcode was fixed while compiling (0x30).
  uint16_t FixedOpcode(int opcode, const char* name) {
    EXPECT_GE(opcode, 0);
    return Symbol(Entry(kSymName | kSymOpcode, kWordsBinary, static_cast<uint16_t>(opcode), 0), name);
  }
  uint16_t Fixed(const char* opcodeName) { return FixedOpcode(OpcodeNamed(opcodeName), opcodeName); }
  // A word whose opcode the argument types pick when the call runs (0x48).
  uint16_t LateBound(int table, uint16_t word, uint16_t count) {
    return Symbol(Entry(kSymWord | kSymCount, static_cast<uint8_t>(table), count, word));
  }
  static SymbolEntry Entry(uint8_t kind, uint8_t table, uint16_t first, uint16_t second) {
    SymbolEntry entry{};
    entry.kind = kind;
    entry.table = table;
    entry.first = first;
    entry.second = second;
    return entry;
  }

 private:
  CodeUnit* unit_ = nullptr;
};

// The library started, a context current with a current data sheet "S" in
// its data set; everything goes again at the end.
class RunningContext : public ::testing::Test {
 protected:
  void SetUp() override {
    QKINTINIT();
    ASSERT_EQ(NewInterpContext(&context_), 0);
    previous_ = SetCurrentContext(context_);
    int16_t sheet = 0;
    ASSERT_EQ(DsNewDataSheet(context_->dataSet, "S", &sheet, -1), 0);
    sheet_ = sheet;
  }
  void TearDown() override {
    UnwindCallFrames(context_);
    DsRemoveDataSheet(sheet_, 0);
    DeleteInterpContext(&context_);
    SetCurrentContext(previous_);
    QKINTEXIT();
  }

  // Prepares the unit as the program and runs its code once, leaving the
  // frame and its stack for the test to look at.
  int Execute(CodeAssembler& code) {
    EXPECT_EQ(PrepareProgram(context_, code.Unit()), 0);
    context_->currentSheet = static_cast<int16_t>(sheet_);
    return Exec(context_);
  }
  uint32_t StackCount() const {
    CallFrame* frame = context_->currentFrame;
    return frame && frame->argStack ? frame->argStack->count : 0;
  }

  InterpContext* context_ = nullptr;
  InterpContext* previous_ = nullptr;
  int32_t sheet_ = -1;
};

// Collects the script output for the life of the object.
class OutputCapture {
 public:
  OutputCapture() : sink_(new CQkCaptureSink), hold_(sink_), before_(UtlGetOutputTarget()) {
    UtlSetOutputTarget(sink_);
  }
  ~OutputCapture() { UtlSetOutputTarget(before_.get()); }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  const std::string& Text() const { return sink_->Text(); }
  void Clear() { sink_->Clear(); }

 private:
  CQkCaptureSink* sink_;
  UtlRef<CQkObject> hold_;
  UtlRef<CQkObject> before_;
};
