// The NonLinLS command: its subcommands read into the fit state, the checks
// before the fit, the fit, its results and the clean-up.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_lists.h"
#include "engine/column_utilities.h"
#include "engine/command_tables.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/strings.h"
#include "numerics/column_stats.h"
#include "numerics/sequence_completion.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"
#include "statistics/nls_state.h"

namespace {

// The enumerators are positions: each indexes the kinds and values arrays that ParseCommandArgs
// fills and names the row of kNlsTable in the same place. A new subcommand needs both entries at
// the same position, ahead of kSubcommandCount, which is also the row count handed to the parser.
enum NlsSubcommand {
  kDataSheet, kOutputDS, kVarianceCovariance, kPredicted, kResiduals, kPartials, kOutputIterationDS,
  kOutputIterationFile, kOutputIterationToScreen, kMaximumIterations, kNumericalDerivativeDelta,
  kDependentVariable, kWeight, kObjectiveTolerance, kParameterTolerance, kPartialTolerance, kParameters, kModel,
  kPredictionRange, kConfidenceBounds, kSubcommandCount
};

// Rows stand in the order of NlsSubcommand, and the null name ends the table. Moving a row without
// its enumerator would make RequestFromValues read another subcommand's value.
constexpr CommandTableRecord kNlsTable[] = {
    {"DataSheet", 3, 3, 0},
    {"OutputDS", 3, 0, 0},
    {"VarianceCovariance", 7, 0, 0},
    {"Predicted", 7, 0, 0},
    {"Residuals", 7, 0, 0},
    {"Partials", 7, 0, 0},
    {"OutputIterationDS", 3, 0, 0},
    {"OutputIterationFile", 3, 0, 0},
    {"OutputIterationToScreen", 3, 2, 0},
    {"MaximumIterations", 1, 1, 0},
    {"NumericalDerivativeDelta", 2, 1, 0},
    {"DependentVariable", 3, 6, 0},
    {"Weight", 3, 6, 0},
    {"ObjectiveFunctionTolerance", 2, 3, 0},
    {"ParameterTolerance", 2, 3, 0},
    {"PartialDerivativeTolerance", 2, 3, 0},
    {"Parameters", 6, 0, 0},
    {"Model", 6, 0, 0},
    {"PredictionRange", 6, 2, 0},
    {"ConfidenceBounds", 6, 1, 0},
    {nullptr, 0, 0, 0},
};

// Compares the stored bits, not the numeric value, so a marker is recognised by its exact pattern;
// memcpy reads those bits without breaking the aliasing rules.
bool IsMarker(float v, uint32_t bits) {
  uint32_t b = 0;
  std::memcpy(&b, &v, 4);
  return b == bits;
}

// A column list of exactly one float column: 0, or the message number.
int16_t CheckColumnSpec(const ColumnRefList* list, int16_t empty, int16_t many) {
  // The caller supplies the codes for no column and for several, so the dependent and the weight
  // can report different messages through one check. Anything CheckFloatCOLs objects to becomes
  // 550.
  if (!list || list->count == 0) return empty;
  if (list->count > 1) return many;
  if (CheckFloatCOLs(list)) return 550;
  return 0;
}

// Moves the list out of the parsed values. The entry is cleared so that FreeCommandValues no
// longer sees the list, and *spec is set before the check so that FreeNlsState releases it even
// when the check fails. A subcommand that was not given returns 0 and leaves *spec alone.
int16_t TakeColumnSpec(CommandValues* values, int index, ColumnRefList** spec, int16_t empty, int16_t many) {
  if (values->kinds[index] != kCmdColumns) return 0;
  ColumnRefList* list = values->values[index].columns;
  values->values[index].columns = nullptr;
  values->kinds[index] = kCmdNotGiven;
  *spec = list;
  return CheckColumnSpec(list, empty, many);
}

// Copies the text and leaves the entry with the values, unlike TakeColumnSpec; a null text reads
// as empty.
std::string TakeText(CommandValues* values, int index) {
  std::string text = values->values[index].text ? values->values[index].text : "";
  return text;
}

// Accepts a float, a percentage or a whole number; with any other kind the tolerance stays as not
// given. A percentage is not scaled here, it only sets the relative flag.
void ReadTolerance(const CommandValues* values, int index, NlsTolerance* tolerance) {
  const int16_t kind = values->kinds[index];
  if (kind != kCmdFloat && kind != kCmdPercent && kind != kCmdLong) return;
  tolerance->value =
      kind == kCmdLong ? double(values->values[index].longValue) : double(values->values[index].floatValue);
  tolerance->given = true;
  tolerance->relative = kind == kCmdPercent;
}

// A tolerance that was not given leaves both the state's value and its option bits untouched, so
// whatever the state started with holds. Otherwise exactly one of the two bits is added.
void ApplyTolerance(const NlsTolerance& tolerance, double* value, uint8_t* options, uint8_t absolute,
                    uint8_t relative) {
  if (!tolerance.given) return;
  *value = tolerance.value;
  *options |= tolerance.relative ? relative : absolute;
}

// Turns {count, from, to, by} into the x column for the predictions. A data marker in the first
// three places is filled from the model's x column, which must be done before CompleteSequenceSpec
// sees the numbers. With an x column of length 20, minimum 0 and maximum 10, {data, data, data,
// 0.5} becomes {20, 0, 10, 0.5}.
int16_t ReadPredictionRange(NlsFitState* s, const float* numbers) {
  COL* x = nullptr;
  if (int16_t code = FindModelXColumn(s, &x)) return code;
  FLOATMAT* spec = NewFLOATMAT(4, 1);
  if (!spec) return 20046;
  float* v = spec->Values();
  std::memcpy(v, numbers, 4 * sizeof(float));
  // The step has no counterpart in the data, so a data marker there is refused with 598.
  if (IsMarker(v[3], kUtlDataBits)) {
    FreeFLOATMAT(&spec);
    return 598;
  }
  if (IsMarker(v[0], kUtlDataBits)) v[0] = static_cast<float>(x->length);
  if (IsMarker(v[1], kUtlDataBits)) v[1] = GetCOLMin(x);
  if (IsMarker(v[2], kUtlDataBits)) v[2] = GetCOLMax(x);
  int16_t code = 0;
  if (!CompleteSequenceSpec(spec, &code)) {
    FreeFLOATMAT(&spec);
    // A failure that brings no code of its own is returned as 75, so the caller never mistakes it
    // for success.
    return code ? code : 75;
  }
  // Only count, start and step are kept: NewSequenceCOL builds the column from these three, and
  // the end is not needed again.
  s->rangeSpec[0] = v[0];
  s->rangeSpec[1] = v[1];
  s->rangeSpec[2] = v[3];
  FreeFLOATMAT(&spec);
  s->predictionX = NewSequenceCOL(static_cast<int32_t>(s->rangeSpec[0]), s->rangeSpec[1], s->rangeSpec[2]);
  if (!s->predictionX) return 20046;
  s->haveRange = true;
  // A range asks for predictions by itself, even when the Predicted subcommand was not given.
  s->outputs |= kNlsPredicted;
  return 0;
}

// The text's subcommands as a request. The dependent and weight columns
// come as the parser found them; the levels are normalised later, with the
// warnings reported.
int16_t RequestFromValues(CommandValues* values, NlsRequest* r, NlsFitState* s) {
  // Tested before anything else, so that a text with an illegal value creates no output sheet and
  // gives up no column list.
  for (int i = 0; i < kSubcommandCount; ++i)
    if (values->kinds[i] == kCmdIllegal) return 550;
  r->dataSheet = values->kinds[kDataSheet] == kCmdLong ? values->values[kDataSheet].longValue : 0;
  SetCurrentDataSheet(r->dataSheet > 0 ? r->dataSheet : FetchCurrentDataSheet());
  if (values->kinds[kOutputDS] == kCmdText) {
    const int sheet = NewDataSheet(values->values[kOutputDS].text);
    // A negative sheet number serves as the result code.
    if (sheet < 0) return static_cast<int16_t>(sheet);
    r->outputSheet = sheet;
  }
  r->covariance = values->kinds[kVarianceCovariance] == kCmdFlag;
  r->predicted = values->kinds[kPredicted] == kCmdFlag;
  r->residuals = values->kinds[kResiduals] == kCmdFlag;
  r->partials = values->kinds[kPartials] == kCmdFlag;
  if (values->kinds[kOutputIterationDS] == kCmdText) r->iterationSheet = TakeText(values, kOutputIterationDS);
  if (values->kinds[kOutputIterationFile] == kCmdText) r->iterationFile = TakeText(values, kOutputIterationFile);
  // Iterations go to the screen unless the subcommand was given as the whole number 0; leaving it
  // out keeps the output on.
  r->toScreen = !(values->kinds[kOutputIterationToScreen] == kCmdLong &&
                  values->values[kOutputIterationToScreen].longValue == 0);
  if (values->kinds[kMaximumIterations] == kCmdLong) {
    r->iterationsGiven = true;
    r->maxIterations = values->values[kMaximumIterations].longValue;
  }
  if (values->kinds[kNumericalDerivativeDelta] == kCmdFloat) {
    r->deltaGiven = true;
    r->delta = values->values[kNumericalDerivativeDelta].floatValue;
  }
  // The dependent is required, while the weight below is optional: TakeColumnSpec would let a
  // missing dependent pass with 0, so it is refused here.
  if (values->kinds[kDependentVariable] != kCmdColumns) return 206;
  if (int16_t code = TakeColumnSpec(values, kDependentVariable, &s->depSpec, 206, 575)) return code;
  if (int16_t code = TakeColumnSpec(values, kWeight, &s->weightSpec, 595, 576)) return code;
  ReadTolerance(values, kObjectiveTolerance, &r->objective);
  ReadTolerance(values, kParameterTolerance, &r->parameter);
  ReadTolerance(values, kPartialTolerance, &r->partial);
  if (values->kinds[kParameters] == kCmdText) {
    r->parametersGiven = true;
    r->parameters = TakeText(values, kParameters);
  }
  if (values->kinds[kModel] != kCmdText) return 549;
  r->model = TakeText(values, kModel);
  if (values->kinds[kPredictionRange] == kCmdVector) {
    const FLOATMAT* numbers = values->values[kPredictionRange].vector;
    r->rangeGiven = true;
    // The true count is kept although at most four numbers are copied. Five numbers give
    // rangeCount 5 with four stored, and ApplyNlsRequest then answers 577 instead of quietly using
    // the first four.
    r->rangeCount = numbers ? numbers->rows * numbers->cols : 0;
    for (int i = 0; i < 4 && i < r->rangeCount; ++i) r->range[i] = numbers->Values()[i];
  }
  if (values->kinds[kConfidenceBounds] == kCmdVector) {
    const FLOATMAT* levels = values->values[kConfidenceBounds].vector;
    r->levelsGiven = true;
    // The levels are copied flat, with rows and columns beside them, so that NormalizeConfLevels
    // can still refuse more than one column. A null vector becomes no rows and one column, which
    // ends as 574 there.
    for (int32_t i = 0; levels && i < levels->rows * levels->cols; ++i) r->levels.push_back(levels->Values()[i]);
    r->levelRows = levels ? levels->rows : 0;
    r->levelColumns = levels ? levels->cols : 1;
  }
  return 0;
}

// The request into the fit state, in the order the subcommands apply;
// report says whether dropped levels are warned of.
int16_t ApplyNlsRequest(NlsFitState* s, const NlsRequest& r, bool report) {
  s->dataSheet = r.dataSheet > 0 ? r.dataSheet : FetchCurrentDataSheet();
  SetCurrentDataSheet(s->dataSheet);
  // Results go to the data sheet itself when no output sheet was named.
  s->outputSheet = r.outputSheet > 0 ? r.outputSheet : s->dataSheet;
  if (r.covariance) s->outputs |= kNlsCovariance;
  if (r.predicted) s->outputs |= kNlsPredicted;
  if (r.residuals) s->outputs |= kNlsResiduals;
  if (r.partials) s->outputs |= kNlsPartials;
  if (!r.iterationSheet.empty()) {
    s->iterationSheet = true;
    s->iterationSheetName = r.iterationSheet;
  }
  if (!r.iterationFile.empty()) {
    s->iterationFile = true;
    s->iterationFileName = r.iterationFile;
  }
  if (!r.toScreen) s->outputs |= kNlsNoScreen;
  if (r.iterationsGiven) {
    // Only the upper end is limited: 100000 iterations become 32767.
    s->maxIterations = r.maxIterations > 32767 ? 32767 : r.maxIterations;
    s->options |= kNlsIterationsGiven;
  }
  if (r.deltaGiven) {
    s->derivativeDelta = r.delta;
    s->options |= kNlsDeltaGiven;
  }
  // A command text has already put its column list into the state. A request from NonLinLSRun
  // names the dependent by sheet and column number instead, and the list is built here; numbers
  // below 1 mean it was not given.
  if (!s->depSpec) {
    if (r.depSheet < 1 || r.depColumn < 1) return 206;
    s->depSpec = DsNewColumnRefList(1);
    if (!s->depSpec || DsAddColumnRef(s->depSpec, r.depSheet, r.depColumn) != 0) return 20046;
    if (int16_t code = CheckColumnSpec(s->depSpec, 206, 575)) return code;
  }
  // As with the dependent, this serves a request that holds the weight as text. Such a weight must
  // name exactly one column: none gives 597, several give 576.
  if (!s->weightSpec && !r.weight.empty()) {
    s->weightSpec = ColumnListFromString(r.weight.c_str(), kUtlNoPosition, kUtlNoPosition, kColumnsSkipMissing,
                                         false, static_cast<int16_t>(s->dataSheet), false);
    if (!s->weightSpec || s->weightSpec->count == 0) return 597;
    if (int16_t code = CheckColumnSpec(s->weightSpec, 597, 576)) return code;
  }
  ApplyTolerance(r.objective, &s->objectiveTol, &s->options, kNlsObjectiveAbsolute, kNlsObjectiveRelative);
  ApplyTolerance(r.parameter, &s->parameterTol, &s->options, kNlsParameterAbsolute, kNlsParameterRelative);
  ApplyTolerance(r.partial, &s->partialTol, &s->options, kNlsPartialAbsolute, kNlsPartialRelative);
  if (r.parametersGiven) {
    s->parametersGiven = true;
    s->parametersText = r.parameters;
  }
  // RequestFromValues has already answered 549 for a command text without a Model; this does the
  // same for a request passed to NonLinLSRun.
  if (!report && r.model.empty()) return 549;
  s->modelText = r.model;
  // Must come before the range, because ReadPredictionRange looks for the x column of the compiled
  // model in the state.
  if (int16_t code = CompileNlsModel(s)) return code;
  if (r.rangeGiven) {
    if (r.rangeCount != 4) return 577;
    if (int16_t code = ReadPredictionRange(s, r.range)) return code;
  }
  if (r.levelsGiven) {
    // A negative row count means one row for each level in the request.
    const int32_t rows = r.levelRows >= 0 ? r.levelRows : static_cast<int32_t>(r.levels.size());
    FLOATMAT* levels = NewFLOATMAT(static_cast<int16_t>(rows), static_cast<int16_t>(r.levelColumns));
    if (!levels && !r.levels.empty()) return 20046;
    if (levels) std::copy(r.levels.begin(), r.levels.end(), levels->Values());
    const int16_t code = NormalizeConfLevels(levels, report ? 1 : 0);
    // Reads rows again after the call, because NormalizeConfLevels shrinks it to the levels it
    // kept. Without reporting, a code such as 574 only leaves the state without levels and the fit
    // goes on; with reporting it ends the command.
    for (int32_t i = 0; !code && levels && i < levels->rows; ++i) s->levels.push_back(levels->Values()[i]);
    FreeFLOATMAT(&levels);
    if (code && report) return code;
  }
  // The fit starts with its data sheet current, whatever the compilation or the column lookups
  // left current.
  SetCurrentDataSheet(s->dataSheet);
  return 0;
}

// Where no script runs, a fresh context and an empty program give the
// model's compilation a unit to work in, as a script text would have.
class StandaloneUnit {
  // A program with a variable table for the parameters to join.
  static constexpr const char* kUnitText = "__NLS_UNIT = 0;";

 public:
  // When a unit is already running, the object stays inert: context_ remains null and the
  // destructor then does nothing.
  StandaloneUnit() {
    if (CurrentUnit()) return;
    // Saved before the context is made, so that the destructor can put the setting back as it was.
    exact_ = NameComparesAreExact();
    if (NewInterpContext(&context_) != 0) {
      context_ = nullptr;
      return;
    }
    ownSheet_ = context_->currentSheet;
    // The context becomes current only once its program is compiled and prepared. On failure it is
    // kept just for the destructor, and current_ tells whether there is a saved context to go back
    // to.
    if (CompileString(context_, kUnitText, &program_) && program_ && PrepareProgram(context_, program_) == 0) {
      saved_ = SetCurrentContext(context_);
      current_ = true;
    }
  }
  ~StandaloneUnit() {
    if (!context_) return;
    if (current_) SetCurrentContext(saved_);
    // A context removes its current sheet when it is the last one: only its
    // own, never the sheet a fit left current.
    context_->currentSheet = ownSheet_;
    // The frame refers to the program's tables: it goes first.
    if (context_->currentFrame) ReleaseCallFrame(context_->currentFrame);
    FreeProgram(context_, &program_);
    DeleteInterpContext(&context_);
    SetExactNameCompares(exact_);
  }
  // A copy would release the same context and program a second time.
  StandaloneUnit(const StandaloneUnit&) = delete;
  StandaloneUnit& operator=(const StandaloneUnit&) = delete;

 private:
  InterpContext* context_ = nullptr;
  InterpContext* saved_ = nullptr;
  CodeUnit* program_ = nullptr;
  int16_t ownSheet_ = 0;
  bool current_ = false, exact_ = false;
};

// Both entry points call this after success and failure alike, so it has to cope with a state that
// was filled only in part. It also closes the state's file and clears the list pointers, leaving
// nothing that could be freed twice.
void FreeNlsState(NlsFitState* s) {
  ReleaseNlsModel(s);
  if (s->file) {
    std::fclose(s->file);
    s->file = nullptr;
  }
  if (s->predictionX) DsReleaseObject(&s->predictionX);
  if (s->depColumn) DsReleaseObject(&s->depColumn);
  if (s->weightColumn) DsReleaseObject(&s->weightColumn);
  DsFreeColumnRefList(s->depSpec);
  DsFreeColumnRefList(s->weightSpec);
  s->depSpec = s->weightSpec = nullptr;
}

}  // namespace

// Turns the levels into fractions in place, moving the kept ones to the front and cutting rows to
// their number. {95, 0.9, 100, 150} becomes {0.95, 0.9}: 100 is dropped with message 10557 when
// reporting, and 150 is invalid, so the result is 324 when reporting and 0 otherwise.
int16_t NormalizeConfLevels(FLOATMAT* levels, int report) {
  if (!levels || levels->cols == 0) return 574;
  if (levels->cols > 1) return 75;
  if (levels->rows == 0) return 574;
  bool invalid = false;
  int32_t kept = 0;
  float* v = levels->Values();
  for (int32_t i = 0; i < levels->rows; ++i) {
    float value = v[i];
    if (UtlIsMissing(value) || std::isnan(value) || value > 100.0f || value < 0.0f) {
      invalid = true;
      continue;
    }
    // Tested before the scaling, so exactly 1 counts as 100 percent and is dropped, not read as
    // one percent. A value such as 1.5 is a percentage and becomes 0.015.
    if (value == 100.0f || value == 1.0f) {
      if (report) UtlReportMessage(10557, "");
      continue;
    }
    if (value > 1.0f) value *= 0.01f;
    v[kept++] = value;
  }
  levels->rows = kept;
  return report && invalid ? 324 : 0;
}

// Each step runs only while the result is 0, and the clean-up runs in any case. Returns 0 or the
// code that was reported.
int16_t NonLinLSCommand(const char* text, int line, int column) {
  const int previous = FetchCurrentDataSheet();
  NlsFitState state;
  state.line = line;
  int error = 0;
  CommandValues* values =
      ParseCommandArgs("NonLinLS", text ? text : "", kNlsTable, kSubcommandCount, line, column, &error);
  int16_t result = 0;
  NlsRequest request;
  if (!values || error) result = 550;
  if (!result) result = RequestFromValues(values, &request, &state);
  if (!result) result = ApplyNlsRequest(&state, request, true);
  if (!result) result = FitNonLinLS(&state);
  if (!result) result = WriteNlsResults(&state);
  if (result) {
    // The earlier sheet comes back only after a failure; a successful command leaves current the
    // sheet that its steps selected.
    if (previous >= 0) SetCurrentDataSheet(previous);
    UtlReportMessage(result, "", GetCurrentLine(), kUtlNoPosition);
  }
  FreeNlsState(&state);
  FreeCommandValues(&values);
  return result;
}

// The same fit for a request that was filled in directly. No dropped levels are reported, and the
// previous sheet is restored after success as well. The caller's columns are set on every path: to
// the written ones on success, to an empty record on failure.
int16_t NonLinLSRun(const NlsRequest& request, NlsResultColumns* columns) {
  const int previous = FetchCurrentDataSheet();
  // Declared before the state and destroyed on return, after FreeNlsState has released the model
  // that was compiled in it.
  StandaloneUnit unit;
  NlsFitState state;
  NlsResultColumns written;
  state.written = &written;
  int16_t result = ApplyNlsRequest(&state, request, false);
  if (!result) result = FitNonLinLS(&state);
  if (!result) result = WriteNlsResults(&state);
  if (result) UtlReportMessage(result, "", kUtlNoPosition, kUtlNoPosition);
  if (previous >= 0) SetCurrentDataSheet(previous);
  FreeNlsState(&state);
  if (columns) *columns = result ? NlsResultColumns{} : written;
  return result;
}

int16_t fn_NONLINLSc() {
  const char* text = GetSTRINGArg(1);
  // The text is copied because the argument it belongs to is taken off the stack by PopArgs before
  // the command runs.
  std::string copy = text ? text : "";
  const int column = GetLONGArg(2);
  PopArgs(2);
  return NonLinLSCommand(copy.c_str(), GetCurrentLine(), column) ? -1 : 1;
}

int16_t fn__TESTCOM2c() { return fn_NONLINLSc(); }
