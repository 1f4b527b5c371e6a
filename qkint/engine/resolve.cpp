/*
 * Resolves a symbol entry of a code unit into something done or something to execute. Routines and
 * user functions run right here, while for words the argument types choose an opcode that is
 * handed back in *opcode with kResolvedOpcode. The public entry points all lead to one internal
 * Resolve, which tries the kinds of entry in a fixed order. With run false it only fills in the
 * text of the call and executes nothing.
 */
#include "engine/resolve.h"

#include <cstring>
#include <string_view>

#include "engine/arguments.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/function_calls.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "engine/user_functions.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

// A null text means the caller wants none; otherwise the buffer must hold kSymbolTextSize
// characters. A null value is written as an empty string.
void SetText(char* text, const char* value) {
  if (text) CopyStringBounded(kSymbolTextSize, text, value ? value : "");
}

// Runs ResolveSymbol without run for the call's text into the message
// prefix, then reports the number with it.
void ReportWithCallText(CodeUnit* unit, uint16_t code, const SymbolEntry& entry, int number) {
  char text[kSymbolTextSize] = {};
  int opcode = -1;
  // This cannot recurse further, since Resolve comes here only when run is true.
  ResolveSymbol(unit, code, entry, false, &opcode, text);
  InterpContext* context = CurrentContext();
  if (context) SetMessagePrefix(context, text);
  UtlReportMessage(number, text);
}

// A call of a user function by name: the function of that name the
// actual argument types choose runs. The actual letters are read here
// unless the caller read them already.
int CallNamedUserFunction(CodeUnit* unit, const SymbolEntry& entry, const char* name, const std::string* actual,
                          Resolution* chosen) {
  // Types stored with the entry win over the caller's letters, and the arguments on the frame are
  // examined only when neither is there.
  std::string types;
  if (entry.kind & kSymTypes) {
    const char* pooled = UnitPoolText(unit, entry.first);
    types = pooled ? pooled : "";
  } else if (actual) {
    types = *actual;
  } else if (CheckUserCallArguments(unit, entry.first, name, &types) != 1) {
    return kResolveFailed;
  }
  CodeUnit* function = nullptr;
  if (!FindUserFunctionBySignature(name, types.c_str(), &function)) {
    UtlReportMessage(141, name);
    return kResolveFailed;
  }
  // Filled in before the call, so the caller learns which function was chosen even if it then
  // fails.
  if (chosen) {
    chosen->kind = Resolution::kUserFunction;
    chosen->function = function;
  }
  return CallUserFunction(function) == 1 ? kResolvedDone : kResolveFailed;
}

int Resolve(CodeUnit* unit, uint16_t code, const SymbolEntry& entry, bool run, int* opcode, char* text,
            const std::string* actual, Resolution* chosen);

}  // namespace

// Gives the letters with argument 1 last: a count of 3 reads arguments 3, 2, 1. No arguments
// become the single letter v, so they can match a void signature. Too few arguments give 592,
// which is returned unreported for the caller to report.
int ComputeActualTypes(uint32_t count, std::string* types) {
  types->clear();
  if (count > GetArgCount()) return 592;
  if (count == 0) {
    types->assign(1, kTypeVoid);
    return 0;
  }
  for (uint32_t n = count; n >= 1; --n) types->push_back(GetArgType(n));
  return 0;
}

// Only policy 3 depends on the context's division setting, and a missing context counts as float
// division being on.
SignatureConversion PolicyConversion(int policy) {
  if (policy == 1) return {'f', 'l'};
  InterpContext* context = CurrentContext();
  bool floatDivision = !context || context->floatDivision != 0;
  if (policy == 3 && !floatDivision) return {};
  return {'l', 'f'};
}

int ChooseOpcodeForm(const WordTableRecord* table, int word, const char* actualTypes, int* opcode,
                     bool* letterList) {
  *letterList = false;
  WordOpcodes forms = GetWordOpcodes(table, word);
  const char* name = WordName(table, word);
  // Null or empty letters become "v", so actual[0] below always exists.
  std::string_view actual = actualTypes && *actualTypes ? actualTypes : "v";
  // The untyped assignments take any destination that is not yet typed.
  if (name && actual[0] == kTypeUntyped &&
      ((std::strcmp(name, "=") == 0 && actual.size() == 2) || (std::strcmp(name, "[]=") == 0 && actual.size() == 3))) {
    *opcode = forms.first;
    return 1;
  }
  // A word whose only form starts with the any-type letter accepts whatever was passed, so no
  // matching is done and the caller is told through *letterList.
  if (forms.count == 1) {
    const char* args = GetOpcodeArgTypes(forms.first);
    if (args && args[0] == kTypeAny) {
      *letterList = true;
      *opcode = forms.first;
      return 1;
    }
  }
  // The match is an index among the word's own forms: index 2 for a word whose first opcode is 100
  // means opcode 102. Without a match *opcode keeps its earlier value.
  int chosen = MatchSignatureForms(
      forms.count, [&forms](int k) { return std::string_view(GetOpcodeArgTypes(forms.first + k)); }, forms.policy,
      actual);
  if (chosen < 0) return 0;
  *opcode = forms.first + chosen;
  return 1;
}

// More than a lookup: a match can push a string onto the current frame, so call it only when the
// opcode is going to run.
int MatchOpcodeSignature(const WordTableRecord* table, int word, const char* actualTypes, int* opcode) {
  bool letterList = false;
  if (!ChooseOpcodeForm(table, word, actualTypes, opcode, &letterList)) return 0;
  // The handler of a variable-list word finds the letters as argument 1.
  if (letterList) PushSTRINGResult(actualTypes && *actualTypes ? actualTypes : "v");
  return 1;
}

int ResolveSymbol(CodeUnit* unit, uint16_t code, const SymbolEntry& entry, bool run, int* opcode, char* text) {
  return Resolve(unit, code, entry, run, opcode, text, nullptr, nullptr);
}

int ResolveSymbolForLetters(CodeUnit* unit, uint16_t code, const SymbolEntry& entry, const std::string* actual,
                            int* opcode, Resolution* chosen) {
  *chosen = Resolution{};
  return Resolve(unit, code, entry, true, opcode, nullptr, actual, chosen);
}

namespace {

int Resolve(CodeUnit* unit, uint16_t code, const SymbolEntry& entry, bool run, int* opcode, char* text,
            const std::string* actual, Resolution* chosen) {
  *opcode = -1;
  SetText(text, "");
  // The cases compare the whole kind, so an entry with other flag combinations goes on to the bit
  // tests below.
  switch (entry.kind) {
    case kSymRoutine:
      if (run && entry.routine) entry.routine();
      return kResolvedDone;
    case kSymUserFunction:
      if (!run) {
        SetText(text, entry.unit ? entry.unit->name.c_str() : "");
        return kResolvedDone;
      }
      return entry.unit && CallUserFunction(entry.unit) == 1 ? kResolvedDone : kResolveFailed;
    case kSymName | kSymOpcode:
    case kSymWord | kSymOpcode:
      // The opcode is already fixed in the entry, so no argument types are read or matched.
      if (run) {
        *opcode = entry.first;
        return kResolvedOpcode;
      }
      if (entry.kind & kSymName) {
        SetText(text, UnitPoolText(unit, entry.second));
      } else {
        const WordTableRecord* table = nullptr;
        if (GetWordTable(entry.table, &table) && table) SetText(text, WordName(table, entry.second));
      }
      return kResolvedDone;
    default:
      break;
  }
  // User functions are chosen by name and signature, so they must leave before the word-table
  // lookup further down.
  if ((entry.kind & kSymName) && entry.table == kWordsUserFunctions) {
    const char* name = UnitPoolText(unit, entry.second);
    SetText(text, name);
    return run ? CallNamedUserFunction(unit, entry, name ? name : "", actual, chosen) : kResolvedDone;
  }
  int word = -1;
  std::string types;
  bool haveTypes = false;
  if (entry.kind & kSymWord) word = entry.second;
  if (entry.kind & kSymTypes) {
    const char* pooled = UnitPoolText(unit, entry.first);
    types = pooled ? pooled : "";
    haveTypes = true;
  }
  // With kSymCount, entry.first is the number of arguments; with kSymTypes it locates the stored
  // letters in the pool. Letters the caller has already read save computing them again.
  if ((entry.kind & kSymCount) && run && actual) {
    types = *actual;
    haveTypes = true;
  } else if ((entry.kind & kSymCount) && run) {
    // Comes before the name lookup, so a missing argument is reported as 592 even when the name is
    // unknown too.
    if (int number = ComputeActualTypes(entry.first, &types)) {
      ReportWithCallText(unit, code, entry, number);
      return kResolveFailed;
    }
    haveTypes = true;
  }
  if (entry.kind & kSymName) {
    const char* name = UnitPoolText(unit, entry.second);
    SetText(text, name);
    if (!run) return kResolvedDone;
    const WordTableRecord* table = nullptr;
    // The word is searched for at run time, and its index replaces any taken from the entry.
    if (GetWordTable(entry.table, &table) && table && name) word = FindWordInTable(name, table);
    if (word < 0) {
      UtlReportMessage(527, name ? name : "");
      return kResolveFailed;
    }
  }
  const WordTableRecord* table = nullptr;
  if (!GetWordTable(entry.table, &table) || !table || word < 0 || word >= WordTableCount(entry.table))
    return kResolveFailed;
  if (!run) SetText(text, WordName(table, word));
  if (haveTypes) {
    if (!run) return kResolvedDone;
    bool letterList = false;
    if (ChooseOpcodeForm(table, word, types.c_str(), opcode, &letterList)) {
      // The handler of a variable-list word finds the letters as argument 1.
      if (letterList) PushSTRINGResult(types.empty() ? "v" : types.c_str());
      // Tells the caller whether the letters were pushed as an extra argument for this call.
      if (chosen) chosen->kind = letterList ? Resolution::kLetterList : Resolution::kOpcode;
      return kResolvedOpcode;
    }
    UtlReportMessage(141, WordName(table, word));
    return kResolveFailed;
  }
  // Reached only when the entry gave neither types nor a count to work from; running such an entry
  // is error 75.
  if (!run) return kResolvedDone;
  UtlReportMessage(75, "", kUtlNoPosition, kUtlNoPosition);
  return kResolveFailed;
}

}  // namespace

int ResolveCode(CodeUnit* unit, uint16_t code, bool run, int* opcode, char* text) {
  // The subtraction is unsigned: word 1000 asks for symbol 0, while 999 wraps to 4294967295, for
  // which UnitSymbol has to give null.
  const SymbolEntry* entry = UnitSymbol(unit, static_cast<uint32_t>(code) - kFirstSymbolWord);
  if (!entry) {
    *opcode = -1;
    SetText(text, "");
    UtlReportMessage(75, "", kUtlNoPosition, kUtlNoPosition);
    return kResolveFailed;
  }
  return ResolveSymbol(unit, code, *entry, run, opcode, text);
}
