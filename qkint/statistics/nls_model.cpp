// The NonLinLS model: an inline expression wrapped into a generated user
// function of the parameter column, or a call of a named user function
// whose first argument carries the parameters. Either runs as one clone of
// the function with its arguments bound, once per evaluation.
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/column_args.h"
#include "engine/column_utilities.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/function_calls.h"
#include "engine/user_functions.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "statistics/nls_state.h"

namespace {

// Turns the model text into one prepared clone that can be run repeatedly, and later exchanges the
// data that clone reads. CompileNlsModel parses the declared parameters, then goes through
// CompileInline or CompileCall, and both end in BindModelCall. EvaluateNlsModel writes the
// parameters into the shared modelParamColumn and runs the clone, so the arguments are not bound
// again for an evaluation. FindModelXColumn records modelXIndex, which BindModelX needs to replace
// the independent column. ReleaseNlsModel gives back the clone, the function and the parameter
// column, also after a compile that stopped halfway.
constexpr const char* kInlineName = "_InlineModelNls";

// What a nested compile adds to the running unit's tables (declarations,
// names) is taken out again, so that a command run in a loop leaves the
// unit as it found it.
class UnitTablesGuard {
 public:
  explicit UnitTablesGuard(CodeUnit* unit) : unit_(unit) {
    if (!unit_) return;
    variables_ = unit_->variables ? unit_->variables->count : 0;
    declared_ = unit_->declaredCount;
    symbols_ = unit_->symbols ? unit_->symbols->count : 0;
    names_ = unit_->namePool ? unit_->namePool->count : 0;
  }
  // Clears the argument stack first, since its entries are variable indexes and could otherwise
  // refer to records removed here. Values are released from the last record down to the old count,
  // and then the counts are lowered. With 10 variables before and 13 now, records 12, 11 and 10
  // are released.
  ~UnitTablesGuard() {
    if (!unit_) return;
    ClearArgStack();
    if (unit_->variables) {
      for (uint32_t i = unit_->variables->count; i-- > variables_;) ReleaseVariableValue(UnitVariable(unit_, i));
      if (unit_->variables->count > variables_) unit_->variables->count = variables_;
    }
    unit_->declaredCount = declared_;
    if (unit_->symbols && unit_->symbols->count > symbols_) unit_->symbols->count = symbols_;
    if (unit_->namePool && unit_->namePool->count > names_) unit_->namePool->count = names_;
  }
  UnitTablesGuard(const UnitTablesGuard&) = delete;
  UnitTablesGuard& operator=(const UnitTablesGuard&) = delete;

 private:
  CodeUnit* unit_;
  uint16_t variables_ = 0, declared_ = 0, symbols_ = 0, names_ = 0;
};

// The FLOAT declarations of the text, run in the current unit and taken out
// again: names and values in declaration order.
bool ParseNlsParameters(const std::string& text, std::vector<std::string>* names, std::vector<float>* values) {
  CodeUnit* unit = CurrentUnit();
  if (!unit || !unit->variables) return false;
  ClearArgStack();
  // Records from this index on come from the parameter text; older variables of the unit are not
  // taken for parameters.
  const uint16_t variables = unit->variables->count;
  UnitTablesGuard guard(unit);
  char type = 0;
  bool ok = CompileAndRunText(text.c_str(), unit, 3, unit->typeCheck, true, &type) == 1;
  for (uint32_t i = variables; ok && unit->variables && i < unit->variables->count; ++i) {
    VariableRecord* record = UnitVariable(unit, i);
    // Records of another type or kind are passed over. Name and value are appended together, so
    // index i means the same parameter in both vectors. This has to happen before the guard
    // releases the records.
    if (!record || record->type != 'f' || VariableKind(*record) != kVarValue) continue;
    const char* name = GetOperandName(unit, record);
    if (!name) continue;
    names->emplace_back(name);
    values->push_back(record->floatValue);
  }
  return ok;
}

// The function's clone with the arguments on the stack bound to it.
bool BindModelCall(NlsFitState* state) {
  CodeUnit* caller = CurrentUnit();
  if (!caller) return false;
  // The callers push the arguments beforehand, the parameter column first, and clear the stack
  // only after this call.
  state->clone = PrepareCallUnit(caller, state->function, &state->cloneFlags);
  return state->clone != nullptr;
}

// Unbinds the inline function from the user-function table again.
void UnregisterInline(NlsFitState* state) {
  if (!state->inlineRegistered) return;
  CodeUnit* registered = nullptr;
  // The name is fixed, so the table may hold a different function under it by now. The entry is
  // removed only if it is the one this state holds.
  if (FindUserFunctionBySignature(kInlineName, "F", &registered) == 1 && registered == state->function)
    RemoveUserFunction(&registered);
  state->inlineRegistered = false;
}

// Builds a function that unpacks the parameter column into locals and returns the expression.
// Parameters a and b with the expression a*x+b give FLOATCOL _InlineModelNls( FLOATCOL __P ){FLOAT
// a=__P[1];FLOAT b=__P[2];return a*x+b;}. Every parameter needs a start value here, because there
// is no argument column to take a missing one from.
int16_t CompileInline(NlsFitState* state, const std::string& expression) {
  if (state->k == 0 || state->paramsWithStart < state->k) return 559;
  std::string text = std::string("FLOATCOL ") + kInlineName + "( FLOATCOL __P ){";
  for (int i = 0; i < state->k; ++i) text += "FLOAT " + state->paramNames[i] + "=__P[" + std::to_string(i + 1) + "];";
  text += "return " + expression + ";}";
  CodeUnit* unit = CurrentUnit();
  ClearArgStack();
  UnitTablesGuard guard(unit);
  char type = 0;
  if (!unit || CompileAndRunText(text.c_str(), unit, 4, unit->typeCheck, false, &type) != 1) return 579;
  CodeUnit* function = nullptr;
  if (FindUserFunctionBySignature(kInlineName, "F", &function) != 1 || !function) return 579;
  // The reference and the registered flag are stored at once, so that ReleaseNlsModel can undo
  // both if a later step fails.
  RetainUserFunction(function);
  state->function = function;
  state->inlineRegistered = true;
  state->modelArgCount = 1;
  state->modelArgLetters = "F";
  state->modelName = kInlineName;
  state->modelParamColumn = DsNewColumn(state->k, 'F');
  if (!state->modelParamColumn) return 20046;
  if (!PushCOLResult('F', state->modelParamColumn)) return 20046;
  if (!BindModelCall(state)) return 550;
  ClearArgStack();
  return 0;
}

// Runs the argument list once to get real values on the stack, finds the function by name and
// argument letters, settles the start values, and then binds the call with the parameter column in
// place of the first argument.
int16_t CompileCall(NlsFitState* state, const std::string& call) {
  // The name, then its argument list in parentheses.
  size_t open = call.find('(');
  // The last closing parenthesis ends the list, so nested calls stay whole: f(p, g(x)) gives the
  // arguments p, g(x).
  size_t close = call.rfind(')');
  std::string name = call.substr(0, open == std::string::npos ? call.size() : open);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
    UtlReportMessage(580, "");
    return 580;
  }
  if (open == std::string::npos || close == std::string::npos || close < open) {
    UtlReportMessage(76, "", GetCurrentLine(), kUtlNoPosition);
    return 580;
  }
  if (name.size() > 31) name.resize(31);
  std::string arguments = call.substr(open + 1, close - open - 1);
  CodeUnit* unit = CurrentUnit();
  if (!unit) return 580;
  ClearArgStack();
  UnitTablesGuard guard(unit);
  std::string types;
  char type = 0;
  if (CompileAndRunText(arguments.c_str(), unit, 1, unit->typeCheck, false, &type, &types) != 1) return 580;
  // The letters the values have now that they ran.
  types.clear();
  // Argument 1 is the top of the stack, that is the last one written, so counting down from the
  // top number yields the letters in source order.
  for (uint32_t n = GetArgCount(); n >= 1; --n) types += GetArgType(n);
  if (types.size() > 31) types.resize(31);
  state->modelArgLetters = types;
  state->modelName = name;
  state->modelArgCount = static_cast<int>(types.size());
  CodeUnit* function = nullptr;
  // An empty argument list is looked up as "v". Such a function can be found, but it is refused
  // below with 582, as it has no parameter column.
  if (FindUserFunctionBySignature(name.c_str(), types.empty() ? "v" : types.c_str(), &function) != 1 ||
      !function) {
    UtlReportMessage(141, name);
    return 580;
  }
  if (function->resultLetter != 'F') {
    UtlReportMessage(584, name);
    return 580;
  }
  if (types.empty() || types[0] != 'F') return 582;
  RetainUserFunction(function);
  state->function = function;

  // The first argument holds the parameter vector's length and start values.
  const uint32_t count = static_cast<uint32_t>(types.size());
  int32_t length = 0;
  COL* p = GetCOLArg(count, &length, false, false);
  std::vector<float> p0;
  if (p) ReadColumnFloats(p, &p0);
  const int32_t L = static_cast<int32_t>(p0.size());
  // Without declared parameters the first argument defines them: a column of length 3 gives P1, P2
  // and P3. Their start values are set to missing here and filled from the column below.
  if (!state->parametersGiven) {
    state->k = L;
    state->paramNames.clear();
    state->startValues.assign(size_t(L), UtlMissingValue());
    for (int i = 0; i < L; ++i) state->paramNames.push_back("P" + std::to_string(i + 1));
    state->paramsWithStart = 0;
  }
  if (state->k == 0) return 545;
  // An empty first argument is accepted only if the declarations supplied every start value; a
  // filled one must have exactly one row per parameter.
  if (L == 0 && state->paramsWithStart < state->k) return 545;
  if (L != 0 && state->k != L) return 583;
  for (int i = 0; i < state->k; ++i) {
    // A declared start value wins over the column. Declared values 1 and missing with a column of
    // 5 and 6 give 1 and 6.
    if (!IsMissingFloat(state->startValues[size_t(i)])) continue;
    if (i >= L || IsMissingFloat(p0[size_t(i)])) return 545;
    state->startValues[size_t(i)] = p0[size_t(i)];
  }
  state->paramsWithStart = state->k;

  // The parameter column takes the first argument's place on the stack.
  state->modelParamColumn = DsNewColumn(state->k, 'F');
  if (!state->modelParamColumn) return 20046;
  CallFrame* frame = CurrentCallFrame();
  if (!frame || !frame->argStack || frame->argStack->count < count) return 550;
  std::vector<uint16_t> rest;
  // Collects the second to the last argument in source order, so that pushing them again after the
  // parameter column restores the order the signature was matched with.
  for (uint32_t i = count - 1; i >= 1; --i) {
    uint16_t index = 0;
    GetArgRecord(i, &index);
    rest.push_back(index);
  }
  PopArgs(count);
  if (!PushCOLResult('F', state->modelParamColumn)) return 20046;
  for (uint16_t index : rest)
    if (!PushArgIndex(frame->argStack, index)) return 20046;
  // Binding has to come before the guard leaves scope, because its destructor releases the
  // variables that running the arguments created.
  if (!BindModelCall(state)) return 550;
  ClearArgStack();
  return 0;
}

}  // namespace

// The vector is emptied first, so a null or non-float column gives an empty result. A block that
// cannot be locked is skipped and makes the result shorter than the column, which EvaluateNlsModel
// notices by its row count.
void ReadColumnFloats(const COL* column, std::vector<float>* values) {
  values->clear();
  if (!column || column->type != 'F') return;
  values->reserve(size_t(column->length));
  for (int32_t b = 0; b < DsGetBlockCount(column); ++b) {
    const auto* block = static_cast<const float*>(DsLockBlockForReading(column, b));
    if (!block) continue;
    const int32_t n = DsGetBlockLength(column, b);
    values->insert(values->end(), block, block + n);
    DsUnlockBlock(column, b);
  }
}

int16_t CompileNlsModel(NlsFitState* state) {
  const std::string& text = state->modelText;
  size_t at = text.find('@');
  // An @ marks a call of a named function, and the text after it is the call. Otherwise only the
  // part after the first equals sign is compiled, so y=a*x+b becomes a*x+b.
  state->inlineModel = at == std::string::npos;
  if (state->parametersGiven) {
    if (!ParseNlsParameters(state->parametersText, &state->paramNames, &state->startValues)) return 581;
    state->k = static_cast<int>(state->paramNames.size());
    state->paramsWithStart = 0;
    for (float v : state->startValues)
      if (!IsMissingFloat(v)) ++state->paramsWithStart;
  }
  if (state->inlineModel) {
    size_t equals = text.find('=');
    return CompileInline(state, equals == std::string::npos ? text : text.substr(equals + 1));
  }
  return CompileCall(state, text.substr(at + 1));
}

int16_t EvaluateNlsModel(NlsFitState* state, const std::vector<double>& params, int32_t rows,
                         std::vector<float>* out) {
  COL* column = state->modelParamColumn;
  if (!state->clone || !column) return 578;
  for (int i = 0; i < state->k; ++i) {
    float value = StoredFloat(params[size_t(i)]);
    // The clone is bound to this very column, so changing its cells is all that passes new
    // parameters. Rows count from 1.
    if (DsSetVectorFloat(column, i + 1, value) != 0) return 578;
  }
  if (UtlPollUserBreak()) {
    UtlReportMessage(20273, "");
    return 550;
  }
  // The current sheet is remembered because the model's code may select another one; it is put
  // back before any result is judged.
  const int sheet = FetchCurrentDataSheet();
  VariableRecord result{};
  uint16_t count = 0;
  int ran = RunFunctionUnit(state->clone, 0, &result, &count);
  COL* predicted = nullptr;
  if (ran == 1 && count == 1 && GetArgCount() > 0 && GetArgType(1) == 'F') {
    int32_t length = 0;
    predicted = GetCOLArg(1, &length, false, false);
    // The values are copied out before the stack is cleared; after that the pointer only serves as
    // a test for null.
    if (predicted) ReadColumnFloats(predicted, out);
  }
  ClearArgStack();
  if (sheet >= 0) SetCurrentDataSheet(sheet);
  if (ran != 1 || count != 1) return 578;
  if (!predicted) return 20046;
  if (UtlIsRunStopped()) return 550;
  if (static_cast<int32_t>(out->size()) != rows) return 572;
  // A single missing prediction rejects the whole evaluation, so on success out holds exactly rows
  // usable values.
  for (float v : *out)
    if (IsMissingFloat(v)) return 573;
  return 0;
}

int16_t FindModelXColumn(NlsFitState* state, COL** column) {
  *column = nullptr;
  CodeUnit* unit = state->clone;
  if (!unit || !unit->variables) return 75;
  if (!state->inlineModel) {
    // With a named function the independent column is known only for the form of two float
    // columns. Variable 0 of the clone is the parameter column, so variable 1 is the one wanted.
    if (state->modelArgLetters != "FF") return 544;
    VariableRecord* record = UnitVariable(unit, 1);
    ColumnRefTarget target;
    if (!record || ResolveColumnRef(unit, record, &target, false, false) != 1) return 544;
    *column = target.object ? target.object : DsGetColumn(target.sheet, target.column);
    state->modelXIndex = 1;
    return *column ? 0 : 544;
  }
  // The scan starts behind the parameters, which leaves out the parameter column itself.
  // References to one and the same column may repeat, while a second distinct float column ends
  // with 543.
  for (uint32_t i = unit->parameterCount; i < unit->variables->count; ++i) {
    VariableRecord* record = UnitVariable(unit, i);
    const uint8_t kind = VariableKind(*record);
    COL* found = nullptr;
    if (kind == kVarColumnRef || kind == kVarObject) {
      ColumnRefTarget target;
      if (ResolveColumnRef(unit, record, &target, false, false) != 1 || target.type != 'F') continue;
      found = target.object ? target.object : DsGetColumn(target.sheet, target.column);
    } else if (kind == kVarNamed) {
      const char* name = GetOperandName(unit, record);
      int32_t sheet = -1, col = 0;
      char type = 0;
      if (!name || FindColumnInSheets(unit, name, record, false, &sheet, &col, &type) != 1 || col <= 0) continue;
      if (type != 'F') continue;
      found = DsGetColumn(sheet, col);
    }
    if (!found) continue;
    if (!*column) {
      *column = found;
      state->modelXIndex = static_cast<int>(i);
    } else if (found != *column) {
      *column = nullptr;
      return 543;  // more than one float column
    }
  }
  return *column ? 0 : 543;
}

// Puts another column into the variable that FindModelXColumn recorded, so that call must have
// succeeded before. Later evaluations read the new column and return its number of rows.
int16_t BindModelX(NlsFitState* state, COL* column) {
  CodeUnit* unit = state->clone;
  VariableRecord* record = unit ? UnitVariable(unit, uint32_t(state->modelXIndex)) : nullptr;
  if (!record || !column) {
    UtlReportMessage(75, "");
    return 550;
  }
  const uint8_t kind = VariableKind(*record);
  if (kind != kVarColumnRef && kind != kVarObject && kind != kVarNamed) {
    UtlReportMessage(75, "");
    return 550;
  }
  ReleaseVariableValue(record);
  // The old value is already released, so the kind is replaced outright; only the named flag
  // survives from the old bits.
  record->kindFlags = static_cast<uint8_t>(kVarObject | (record->kindFlags & kVarFlagNamed));
  record->type = 'F';
  record->column = column;
  ++column->useCount;
  // The clone gives the use back when it is freed.
  const auto index = static_cast<uint16_t>(state->modelXIndex);
  if (!unit->stringTemporaries || !AppendCORE_TABLE(unit->stringTemporaries, &index, 1)) {
    // Without the table entry nobody would give the use back, so the count and the pointer are
    // both undone.
    --column->useCount;
    record->column = nullptr;
    return 20046;
  }
  return 0;
}

// The clone goes first, as it was made from the function and reads the parameter column.
// UnregisterInline compares the table entry with state->function, so it has to run before that
// reference is released.
void ReleaseNlsModel(NlsFitState* state) {
  if (state->clone) FreeCodeUnit(&state->clone, state->cloneFlags);
  UnregisterInline(state);
  if (state->function) ReleaseUserFunction(&state->function);
  if (state->modelParamColumn) DsReleaseObject(&state->modelParamColumn);
}
