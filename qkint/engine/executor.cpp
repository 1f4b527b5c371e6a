#include "engine/executor.h"

#include <array>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/call_sites.h"
#include "engine/code_unit.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/data_sheets.h"
#include "engine/executor_steps.h"
#include "engine/function_calls.h"
#include "engine/inline_opcodes.h"
#include "engine/opcodes.h"
#include "engine/plain_scalars.h"
#include "engine/resolve.h"
#include "engine/sheet_lookup.h"
#include "engine/stack_guard.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "engine/translated_code.h"
#include "engine/user_functions.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

uint8_t g_statementFlag = 0;

uint16_t ReadWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t ReadBits32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

int16_t InnermostScope(const CodeUnit* unit) {
  CORE_TABLE* scopes = unit->scopeStack;
  return scopes && scopes->count ? *CoreTableAt<int16_t>(scopes, scopes->count - 1u) : 0;
}

void Jump(CallFrame* frame, uint16_t target) {
  frame->ip = target < frame->codeLength ? frame->codeStart + target : frame->codeEnd;
}

// Byte code carries lines only: run-time messages have no column.
void ReportAtLine(InterpContext* context, int number, const char* text) {
  UtlReportMessage(number, text, context->line, kUtlNoPosition);
}

// CREATE_COL and CHANGE_COLLENGTH: the variable below the top gets a column
// of the length on top, which goes. The store reports its own failures.
int RunColumnLength(CallFrame* frame) {
  uint16_t index = 0;
  if (GetArgRecord(2, &index)) {
    int32_t sheet = 0;
    int32_t column = 0;
    SetColumnLength(frame->unit, index, GetLONGArg(1), &sheet, &column);
  }
  PopArgs(1);
  return 1;
}

// CREATE_DATASHEET and SET_CURRENTDS: the sheet named on top (after "*name"
// indirection), made or found, becomes current; a failure is reported with
// the name and the step goes on. No text to copy leaves the stack as it is.
int RunSheetByName(InterpContext* context, bool create) {
  const char* text = GetSTRINGArg(1);
  char* name = text ? DupString(text) : nullptr;
  if (!name) return 1;
  int error = 0;
  if (TESTFORINDIRECTION(&name, &error) == 1) {
    if (create) {
      int sheet = CreateCurrentDataSheet(name);
      if (sheet < 0) error = sheet;
    } else {
      int sheet = FindDataSheetByName(name);
      error = sheet < 0 ? sheet : SetCurrentDataSheet(sheet);
    }
  }
  if (error != 0) ReportAtLine(context, error, name);
  PopArgs(1);
  UtlFree(name);
  return 1;
}

// CONVERT_FTOL and CONVERT_LTOF: a converted temporary takes argument n's place.
int ConvertArg(CallFrame* frame, uint8_t n, bool toLong) {
  if (!frame->unit->variables) return -1;
  auto index = static_cast<uint16_t>(frame->unit->variables->count);
  int32_t asLong = toLong ? FloatToLong(GetFLOATArg(n)) : 0;
  float asFloat = toLong ? 0.0f : static_cast<float>(GetLONGArg(n));
  if (!(toLong ? NewScalarTemp('l', &asLong) : NewScalarTemp('f', &asFloat))) return -1;
  SetArgIndexFromTop(frame->argStack, n, index);
  return 1;
}

}  // namespace

int RunGoto(InterpContext* context, CallFrame* frame, uint16_t target, int16_t scope, bool sheetKnown) {
  CodeUnit* unit = frame->unit;
  if (!IsScopeOpen(unit, scope)) {
    ReportAtLine(context, 571, "");
    return -1;
  }
  while (InnermostScope(unit) != scope)
    if (LeaveScope(unit, sheetKnown && g_sheetConfirmed) != 1) return -1;
  Jump(frame, target);
  return 1;
}

namespace {

// JZ: jumps when the top is 0, or a float that is 0.0 or not a number; the
// top stays.
int RunJumpIfZero(CallFrame* frame, uint16_t target) {
  frame->jumpTarget = target;
  VariableRecord* top = GetArgRecord(1);
  char type = 0;
  void* value = nullptr;
  if (!top || !GetScalarValueAddress(top, &type, &value) || type == 's') {
    UtlReportMessage(520, "while or if");
    return -1;
  }
  bool zero;
  if (type == 'f') {
    float number;
    std::memcpy(&number, value, sizeof number);
    zero = !(number < 0.0f || number > 0.0f);  // unordered counts as equal
  } else {
    int32_t number;
    std::memcpy(&number, value, sizeof number);
    zero = number == 0;
  }
  if (zero) Jump(frame, target);
  return 1;
}

}  // namespace

int RunEnterScope(InterpContext* context, CodeUnit* unit, int16_t id) {
  if (!AppendOneCORE_TABLE(unit->scopeStack, id) || !AppendOneCORE_TABLE(unit->savedSheets, context->currentSheet))
    return -1;
  if (!unit->scopeBindings || unit->scopeBindings->count == 0) return 1;  // most blocks make no sheets
  g_sheetConfirmed = false;
  return CreateScopeDataSheets(unit) == 1 ? 1 : -1;
}

namespace {

int RunReturn(InterpContext* context, CallFrame* frame) {
  CodeUnit* unit = frame->unit;
  if (unit->resultLetter == kTypeVoid) return 1;
  VariableRecord* top = GetArgRecord(1);
  if (!top) {
    UtlReportMessage(75, "", context->line, context->tokenColumn);
    return -1;
  }
  if (frame->resultCount == 1) {
    // A second return: the value of the first goes.
    ReleaseVariableValue(&frame->result);
    if (unit->resultLetter == kTypeAny) context->result = VariableRecord{};
  }
  frame->result = *top;
  frame->resultCount = 1;
  if (CheckReturnValue(unit, &frame->result) != 1) {
    // Whatever the check took was given back; the record shares nothing now.
    frame->result = VariableRecord{};
    frame->resultCount = 0;
    return -1;
  }
  if (unit->resultLetter == kTypeAny) {
    // The context holds the value alone; one left by an earlier run goes.
    ReleaseVariableValue(&context->result);
    context->result = frame->result;
  }
  return 1;
}

int RunChangeType(CallFrame* frame, char type) {
  uint16_t index = 0;
  if (!GetArgRecord(1, &index)) {
    UtlReportMessage(75, "");
    return -1;
  }
  return ChangeVariableType(frame->unit, index, type) == 1 ? 1 : -1;
}

const char* InlineText(CallFrame* frame) {
  auto text = reinterpret_cast<const char*>(frame->ip);
  frame->ip += std::strlen(text) + 1;
  return text;
}

}  // namespace

int RunInstruction(InterpContext* context, CallFrame* frame, uint16_t word) {
  ++g_routineRuns;
  const uint8_t* operands = frame->ip;
  auto instruction = static_cast<Instruction>(word);
  switch (instruction) {
    case Instruction::CONSTANT_LONG:
      frame->ip += 4;
      return PushLONGResult(static_cast<int32_t>(ReadBits32(operands))) ? 1 : -1;
    case Instruction::CONSTANT_FLOAT: {
      frame->ip += 4;
      uint32_t bits = ReadBits32(operands);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return PushFLOATResult(value) ? 1 : -1;
    }
    case Instruction::CONSTANT_STRING:
      return PushSTRINGResult(InlineText(frame)) ? 1 : -1;
    case Instruction::PRINT_NEW_LINE:
      InterpPrintf("\n");
      return 1;
    case Instruction::CONVERT_FTOL:
    case Instruction::CONVERT_LTOF:
      frame->ip += 1;
      return ConvertArg(frame, operands[0], instruction == Instruction::CONVERT_FTOL);
    case Instruction::GOTO_INSTRUCTION:
      frame->ip += 4;
      return RunGoto(context, frame, ReadWord(operands), static_cast<int16_t>(ReadWord(operands + 2)));
    case Instruction::CREATE_COL:
    case Instruction::CHANGE_COLLENGTH:
      return RunColumnLength(frame);
    case Instruction::CREATE_DATASHEET:
    case Instruction::SET_CURRENTDS:
      return RunSheetByName(context, instruction == Instruction::CREATE_DATASHEET);
    case Instruction::LINE_NUMBER:
      frame->ip += 2;
      context->line = ReadWord(operands);
      context->column = context->tokenColumn = kUtlNoPosition;
      return 1;
    case Instruction::CLEAR_STACK_TOP:
      PopArgs(1);
      return 1;
    case Instruction::CLEAR_STACK:
      ClearArgStack();
      return 1;
    case Instruction::JZ:
      frame->ip += 2;
      return RunJumpIfZero(frame, ReadWord(operands));
    case Instruction::JMP:
      Jump(frame, ReadWord(operands));
      return 1;
    case Instruction::ENTERING_SCOPE:
      frame->ip += 2;
      return RunEnterScope(context, frame->unit, static_cast<int16_t>(ReadWord(operands)));
    case Instruction::LEAVING_SCOPE:
      return LeaveScope(frame->unit) == 1 ? 1 : -1;
    case Instruction::RETURN_INSTRUCTION:
      return RunReturn(context, frame);
    case Instruction::HISTORY_FILE_NAME:
      context->sourceFileName = InlineText(frame);
      return 1;
    case Instruction::CHANGE_DATA_TYPE:
      frame->ip += 1;
      return RunChangeType(frame, static_cast<char>(operands[0]));
    default:
      UtlReportMessage(75, "Exec: Unrecognized Code", context->line, context->tokenColumn);
      return -1;
  }
}

namespace {

// RunFrame's result when the context's current frame is another one now.
constexpr int kFrameChanged = kTranslatedFrameChanged;

// Operands of each opcode, for the inline forms the compiler fixed.
constexpr auto kOperandCounts = [] {
  std::array<uint8_t, kOpcodeCount> counts{};
  for (int k = 0; k < kOpcodeCount; ++k) counts[k] = static_cast<uint8_t>(std::string_view(kOpcodeList[k].args).size());
  return counts;
}();

// The opcode a call resolved to, as ExecuteInstruction runs it; an inline
// one on its operands read as plain scalars (refs, when known is set).
int RunOpcode(CallFrame* frame, int opcode, ScalarRef* refs, bool known, bool* slow) {
  if (PlainRunner form = PlainInlineForm(opcode)) {
    if (!known) {
      for (uint32_t n = 1; n <= kOperandCounts[static_cast<size_t>(opcode)]; ++n) {
        VariableRecord* record = FrameArgRecord(frame, n);
        if (!record || !ReadPlainScalar(record, &refs[n])) refs[n] = kNoScalarRef;
      }
    }
    form(frame, refs);
    return 1;
  }
  // Handlers report their own failures, which stop the run.
  *slow = true;
  CallOpcodeHandler(opcode);
  return 1;
}

const SymbolEntry* FrameSymbol(const CodeUnit* unit, uint16_t word) {
  uint32_t k = static_cast<uint32_t>(word) - kFirstSymbolWord;
  const CORE_TABLE* symbols = unit->symbols;
  return symbols && k < symbols->count ? CoreTableAt<SymbolEntry>(symbols, k) : nullptr;
}

constexpr int kNotKept = 2;

// The float-division flag's place in a site's key: policy 3 words choose
// by it.
uint64_t DivisionBit(const InterpContext* context) { return DivisionBitOf(context->floatDivision); }

// What the site kept, when its arguments are plain scalars with the letters
// it was kept for; kNotKept, with nothing done, otherwise.
int RunKeptChoice(InterpContext* context, CallFrame* frame, const CallSite& site, bool* slow) {
  ScalarRef refs[kMaxSiteLetters + 1];
  uint64_t key = DivisionBit(context);
  uint32_t count = site.count;
  if (site.keyed) {
    if (count > frame->argStack->count) return kNotKept;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t n = count - i;
      VariableRecord* record = FrameArgRecord(frame, n);
      if (!record || !ReadPlainScalar(record, &refs[n])) return kNotKept;
      key |= uint64_t{static_cast<uint8_t>(refs[n].letter)} << (8 * i);
    }
    if (count == 0) key |= static_cast<uint8_t>(kTypeVoid);
  }
  if (key != site.key) return kNotKept;
  switch (site.action) {
    case Resolution::kOpcode:
      if (site.inlineForm) {
        site.inlineForm(frame, refs);
        return 1;
      }
      return RunOpcode(frame, site.opcode, refs, false, slow);
    case Resolution::kLetterList: {
      char text[kMaxSiteLetters + 1] = {};
      for (uint32_t i = 0; i < count; ++i) text[i] = static_cast<char>(site.key >> (8 * i));
      if (count == 0) text[0] = kTypeVoid;
      PushSTRINGResult(text);
      *slow = true;
      CallOpcodeHandler(site.opcode);
      return 1;
    }
    case Resolution::kUserFunction:
      if (site.functionTable != CurrentUserFunctionTable()) return kNotKept;
      *slow = true;
      return CallUserFunction(site.function) == 1 ? 1 : -1;
    default:
      return kNotKept;
  }
}

}  // namespace

// A call reuses what its site kept for the same actual letters; anything
// else is resolved as ExecuteInstruction resolves it, and a late-bound
// choice is kept.
int RunSymbolWord(InterpContext* context, CallFrame* frame, CallSites* sites, uint16_t word, uint32_t offset,
                  bool* slow) {
  ++g_routineRuns;
  CallSite* site = sites ? sites->At(offset) : nullptr;
  if (site && site->word == word && site->generation == ResolutionGeneration()) {
    int status = RunKeptChoice(context, frame, *site, slow);
    if (status != kNotKept) return status;
  }
  CodeUnit* unit = frame->unit;
  const SymbolEntry* entry = FrameSymbol(unit, word);
  ScalarRef refs[kMaxSiteLetters + 1];
  if (entry && (entry->kind == (kSymName | kSymOpcode) || entry->kind == (kSymWord | kSymOpcode))) {
    if (site && entry->first < kOpcodeCount) {
      // Fixed while compiling: kept without letters.
      *site = CallSite{};
      site->key = DivisionBit(context);
      site->generation = ResolutionGeneration();
      site->word = word;
      site->action = Resolution::kOpcode;
      site->opcode = static_cast<int16_t>(entry->first);
    }
    return RunOpcode(frame, entry->first, refs, false, slow);
  }
  if (!(entry && (entry->kind & (kSymCount | kSymTypes)))) site = nullptr;
  uint32_t count = entry && (entry->kind & kSymCount) ? entry->first : 0;
  if (!site || count > kMaxSiteLetters || count > frame->argStack->count) {
    *slow = true;
    return ExecuteInstruction(unit, word);
  }
  // The actual letters, deepest first, as ComputeActualTypes reads them.
  char letters[kMaxSiteLetters];
  uint64_t key = DivisionBit(context);
  bool keyed = (entry->kind & kSymCount) != 0;
  if (keyed) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t n = count - i;
      VariableRecord* record = FrameArgRecord(frame, n);
      if (record && ReadPlainScalar(record, &refs[n])) {
        letters[i] = refs[n].letter;
      } else {
        refs[n] = kNoScalarRef;
        letters[i] = GetArgType(n);
      }
      key |= uint64_t{static_cast<uint8_t>(letters[i])} << (8 * i);
    }
    if (count == 0) key |= static_cast<uint8_t>(kTypeVoid);
  }
  uint32_t generation = ResolutionGeneration();
  *slow = true;
  std::string actual = count ? std::string(letters, count) : std::string(1, kTypeVoid);
  int opcode = -1;
  Resolution chosen;
  int status = ResolveSymbolForLetters(unit, word, *entry, keyed ? &actual : nullptr, &opcode, &chosen);
  // A type-string entry pushes its own letters, which the site does not keep.
  bool keep = chosen.kind != Resolution::kNothing && (status == kResolvedOpcode || status == kResolvedDone) &&
              (chosen.kind != Resolution::kLetterList || keyed);
  if (keep) {
    *site = CallSite{};
    site->key = key;
    site->generation = generation;
    site->word = word;
    site->action = chosen.kind;
    site->keyed = keyed ? 1 : 0;
    site->count = static_cast<uint8_t>(count);
    site->opcode = static_cast<int16_t>(opcode);
    // The operands read for the key serve an inline form that takes as many.
    bool readAll = keyed && opcode >= 0 && opcode < kOpcodeCount && kOperandCounts[static_cast<size_t>(opcode)] == count;
    site->inlineForm = chosen.kind == Resolution::kOpcode && readAll ? PlainInlineForm(opcode) : nullptr;
    site->function = chosen.function;
    site->functionTable = CurrentUserFunctionTable();
  }
  if (status != kResolvedOpcode) return status;
  if (opcode < 0) {
    UtlReportMessage(75, "illegal function called");
    return -1;
  }
  if (GetOpcodeRun(opcode) == OpcodeRun::INLINE)
    RunInlineOpcode(opcode);
  else
    CallOpcodeHandler(opcode);
  return 1;
}

namespace {

// A temporary that owns nothing to release.
bool IsPlainTemporary(const VariableRecord& record) {
  return VariableKind(record) == kVarValue && (record.type == kTypeFloat || record.type == kTypeLong);
}

}  // namespace

// What ClearArgStack does, without the walk when every temporary is a plain
// number.
void ClearFrameStack(CallFrame* frame) {
  if (!ReleasePlainTemporaries(frame->unit)) {
    ClearArgStack();
    return;
  }
  frame->argStack->count = 0;
}

bool ReleasePlainTemporaries(CodeUnit* unit) {
  CORE_TABLE* variables = unit->variables;
  uint32_t count = variables ? variables->count : 0;
  uint32_t i = count;
  while (i > unit->declaredCount && IsPlainTemporary(*CoreTableAt<VariableRecord>(variables, i - 1))) --i;
  if (i > unit->declaredCount) return false;
  if (count > unit->declaredCount) variables->count = unit->declaredCount;
  return true;
}

namespace {

// Runs the frame's code until it ends (1), a step fails or the run is
// stopped (-1), or the context's current frame is another one.
int RunFrame(InterpContext* context, CallFrame* frame, const std::atomic<uint32_t>& attention) {
  CodeUnit* unit = frame->unit;
  const uint8_t* ip = frame->ip;
  const uint8_t* start = frame->codeStart;
  const uint8_t* end = frame->codeEnd;
  // Sites made for this code and its translation, the usual case, need no
  // look further.
  CallSites* sites = unit->callSites;
  TranslatedCode* translated = sites ? sites->translated : nullptr;
  if (!(translated && !translated->stale && unit->code && sites->code == unit->code->data &&
        sites->length == unit->code->count)) {
    sites = UnitCallSites(unit);
    // A frame begun is a step towards translating its code.
    translated = sites ? HotTranslation(sites, unit, ip == start) : nullptr;
  }
  // False for one word after the translated code left it to this loop.
  bool enter = !frame->wordLoopFirst;
  frame->wordLoopFirst = 0;
  for (;;) {
    if (ip >= end) {
      frame->ip = ip;
      return 1;
    }
    // One load a step; the break and the stop count are asked only when it is set.
    if (attention.load(std::memory_order_relaxed) != 0) {
      frame->ip = ip;
      if ((UtlUserBreakPending() && UtlPollUserBreak()) || UtlGetStopCount() > 0) return -1;
    }
    if (translated && enter) {
      int32_t at = translated->EntryAt(static_cast<uint32_t>(ip - start));
      if (at >= 0 && translated->stale && translated->active == 0) {
        translated = HotTranslation(sites, unit, false);
        at = translated ? translated->EntryAt(static_cast<uint32_t>(ip - start)) : -1;
      }
      if (at >= 0) {
        frame->ip = ip;
        int status = RunTranslated(context, frame, sites, at, attention);
        if (status != kTranslatedToWords) return status;
        frame->wordLoopFirst = 0;
        ip = frame->ip;
        if (frame->unit != unit) {
          unit = frame->unit;
          sites = UnitCallSites(unit);
          translated = sites ? sites->translated : nullptr;
        }
        enter = false;
        continue;
      }
    }
    enter = true;
    uint16_t word = ReadWord(ip);
    frame->codeWord = word;
    ip += 2;
    int status = 1;
    bool slow = false;
    if (word >= kFirstVariableWord) {
      CORE_TABLE* stack = frame->argStack;
      auto index = static_cast<uint16_t>(word - kFirstVariableWord);
      if (stack->count < stack->capacity)
        CoreTableAt<uint16_t>(stack, stack->count++)[0] = index;
      else
        status = PushArgIndex(stack, index) ? 1 : -1;
    } else if (word >= kFirstSymbolWord) {
      frame->ip = ip;
      status = RunSymbolWord(context, frame, sites, word, static_cast<uint32_t>(ip - 2 - start), &slow);
    } else {
      switch (static_cast<Instruction>(word)) {
        case Instruction::CONSTANT_LONG: {
          uint32_t bits = ReadBits32(ip);
          ip += 4;
          if (!PushPlainTemporary(frame, kTypeLong, bits))
            status = PushLONGResult(static_cast<int32_t>(bits)) ? 1 : -1;
          break;
        }
        case Instruction::CONSTANT_FLOAT: {
          float value;
          uint32_t bits = ReadBits32(ip);
          std::memcpy(&value, &bits, sizeof value);
          ip += 4;
          if (!PushPlainTemporary(frame, kTypeFloat, FloatBits(StoredFloat(value))))
            status = PushFLOATResult(value) ? 1 : -1;
          break;
        }
        case Instruction::LINE_NUMBER:
          context->line = ReadWord(ip);
          context->column = context->tokenColumn = kUtlNoPosition;
          ip += 2;
          break;
        case Instruction::CLEAR_STACK_TOP:
          if (frame->argStack->count) --frame->argStack->count;
          break;
        case Instruction::CLEAR_STACK:
          ClearFrameStack(frame);
          break;
        case Instruction::JMP: {
          uint16_t target = ReadWord(ip);
          // Going round a loop is a step towards translating the code.
          if (sites && !translated && start + target < ip) translated = HotTranslation(sites, unit, true);
          ip = target < frame->codeLength ? start + target : end;
          break;
        }
        case Instruction::JZ: {
          uint16_t target = ReadWord(ip);
          ip += 2;
          VariableRecord* top = FrameArgRecord(frame, 1);
          ScalarRef ref = kNoScalarRef;
          if (top && ReadPlainScalar(top, &ref) && ref.cell) {
            frame->jumpTarget = target;
            bool zero = ref.letter == kTypeFloat ? !(PlainFloat(ref) < 0.0f || PlainFloat(ref) > 0.0f)
                                                 : PlainLong(ref) == 0;
            if (zero) ip = target < frame->codeLength ? start + target : end;
          } else {
            frame->ip = ip;
            status = RunJumpIfZero(frame, target);
            ip = frame->ip;
          }
          break;
        }
        default:
          frame->ip = ip;
          slow = true;
          status = RunInstruction(context, frame, word);
          break;
      }
    }
    if (!slow) {
      if (status == -1 || (attention.load(std::memory_order_relaxed) != 0 && UtlIsRunStopped())) {
        frame->ip = ip;
        return -1;
      }
      continue;
    }
    // The step may have pushed or popped frames, moved the position or run
    // other units in this frame: everything is read again.
    if (status == -1 || UtlIsRunStopped()) return -1;
    if (context->currentFrame != frame) return kFrameChanged;
    ip = frame->ip;
    start = frame->codeStart;
    end = frame->codeEnd;
    if (frame->unit != unit) {
      unit = frame->unit;
      sites = UnitCallSites(unit);
      translated = sites ? sites->translated : nullptr;
    }
  }
}

}  // namespace

int Exec(InterpContext* context) {
  const std::atomic<uint32_t>& attention = UtlRunAttention();
  // The native stack deepens only where a run nests in another, which comes
  // through here; user-function calls run in this loop on frames of their own.
  bool checked = false;
  for (;;) {
    // Taken afresh after every call and return.
    CallFrame* frame = context->currentFrame;
    if (!frame) return -1;
    if (frame->ip >= frame->codeEnd) return 1;
    if (!checked) {
      if (StackSpaceIsLow()) {
        UtlReportMessage(585, "", kUtlNoPosition, kUtlNoPosition);
        return -1;
      }
      checked = true;
    }
    int status = RunFrame(context, frame, attention);
    if (status != kFrameChanged) return status;
  }
}

int ExecuteInstruction(CodeUnit* unit, uint16_t codeWord) {
  int opcode = -1;
  int status = ResolveCode(unit, codeWord, true, &opcode, nullptr);
  if (status != kResolvedOpcode) return status;
  if (opcode < 0) {
    UtlReportMessage(75, "illegal function called");
    return -1;
  }
  if (GetOpcodeRun(opcode) == OpcodeRun::INLINE) {
    RunInlineOpcode(opcode);
    return 1;
  }
  // Handlers report their own failures, which stop the run.
  CallOpcodeHandler(opcode);
  return 1;
}

int RunUntilDone(InterpContext* context) {
  int status = 1;
  while (status == 1) {
    status = Exec(context);
    int returned = ReturnFromUnit(context, status);
    if (returned != 0) return status == 1 ? returned : -1;
  }
  return -1;
}

int RunFunctionUnit(CodeUnit* unit, int, VariableRecord* result, uint16_t* resultCount) {
  InterpContext* context = CurrentContext();
  if (!context || PushCallFrame(context, unit, kFunctionUnitFlags, 1, 1) != 1) return 0;
  CallFrame* own = context->currentFrame;
  // Calls the unit makes run to their end inside this loop, so that only the
  // unit's own end hands out its result.
  int status = Exec(context);
  while (status == 1 && context->currentFrame != own) {
    if (ReturnFromUnit(context, status) != 0) status = -1;
    else status = Exec(context);
  }
  while (context->currentFrame != own && context->currentFrame) ReturnFromUnit(context, -1);
  if (status == 1) {
    if (resultCount) *resultCount = own->resultCount;
    if (result) *result = own->result;
  }
  return ReturnFromUnit(context, status) == -1 ? 0 : 1;
}

void ClearArgStack() {
  CallFrame* frame = CurrentCallFrame();
  if (!frame) return;
  if (frame->argStack) frame->argStack->count = 0;
  if (frame->unit) ReleaseTemporaries(frame->unit);
}

void ReleaseTemporaries(CodeUnit* unit) {
  ++g_routineRuns;
  CORE_TABLE* table = unit->variables;
  if (!table) return;
  for (uint32_t i = table->count; i-- > unit->declaredCount;) ReleaseVariableValue(CoreTableAt<VariableRecord>(table, i));
  if (table->count > unit->declaredCount) table->count = unit->declaredCount;
}

// ---------------------------------------------------------------- scopes

int IsScopeOpen(const CodeUnit* unit, int16_t id) {
  if (InnermostScope(unit) == id) return 1;
  for (uint32_t i = 0; unit->scopeStack && i < unit->scopeStack->count; ++i)
    if (*CoreTableAt<int16_t>(unit->scopeStack, i) == id) return 1;
  return 0;
}

int LeaveScope(CodeUnit* unit) { return LeaveScope(unit, false); }

int LeaveScope(CodeUnit* unit, bool sheetKnown) {
  bool sheets = unit->scopeBindings && unit->scopeBindings->count;
  // Popping a scope without sheets changes no record.
  if (sheets) ++g_routineRuns;
  int result = sheets ? RemoveScopeDataSheets(unit, InnermostScope(unit)) : 1;
  // The check would find the sheet it found last and change nothing.
  if (sheets || !sheetKnown) EnsureCurrentDataSheet(unit);
  if (unit->scopeStack && unit->scopeStack->count) --unit->scopeStack->count;
  if (unit->savedSheets && unit->savedSheets->count) --unit->savedSheets->count;
  return result;
}

bool g_sheetConfirmed = false;

int EnsureCurrentDataSheet(CodeUnit* unit) {
  InterpContext* context = CurrentContext();
  g_sheetConfirmed = !context || context->currentSheet == kNoSheet || DsSheetExists(context->currentSheet);
  if (g_sheetConfirmed) return 1;
  for (uint32_t i = unit && unit->savedSheets ? unit->savedSheets->count : 0; i-- > 0;) {
    int16_t sheet = *CoreTableAt<int16_t>(unit->savedSheets, i);
    if (DsSheetExists(sheet)) {
      SetCurrentDataSheet(sheet);
      return 1;
    }
  }
  int16_t sheet = kNoSheet;
  if (int status = DsGetCurrentDataSheet(context->dataSet, &sheet, 1)) {
    ReportAtLine(context, status, "");
    return -1;
  }
  context->currentSheet = sheet;
  return 1;
}

// ---------------------------------------------------------------- output and run state

int InterpPrintf(const char* format, ...) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char buffer[2048];
  locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (c) uselocale(previous);
  if (length < 0) return 0;
  OutputText(buffer);
  return length < static_cast<int>(sizeof buffer) ? length : static_cast<int>(sizeof buffer) - 1;
}

int IsRunStopped() { return UtlIsRunStopped() ? 1 : 0; }
void SetStatementFlag(uint8_t flag) { g_statementFlag = flag; }
uint8_t GetStatementFlag() { return g_statementFlag; }
int16_t GetRunState() { return UtlGetRunState(); }
int GetRunStopCount() { return UtlGetStopCount(); }
void SetRunState(int16_t state) { UtlSetRunState(state); }

int ResetRunStop() {
  UtlResetRunStop();
  return 0;
}
