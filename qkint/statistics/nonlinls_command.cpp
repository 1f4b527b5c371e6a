// The NonLinLS command: its subcommands read into the fit state, the checks
// before the fit, the fit, its results and the clean-up.
#include <cmath>
#include <cstring>
#include <string>

#include "engine/arguments.h"
#include "engine/column_utilities.h"
#include "engine/command_tables.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "numerics/column_stats.h"
#include "numerics/sequence_completion.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"
#include "statistics/nls_state.h"

namespace {

enum NlsSubcommand {
  kDataSheet, kOutputDS, kVarianceCovariance, kPredicted, kResiduals, kPartials, kOutputIterationDS,
  kOutputIterationFile, kOutputIterationToScreen, kMaximumIterations, kNumericalDerivativeDelta,
  kDependentVariable, kWeight, kObjectiveTolerance, kParameterTolerance, kPartialTolerance, kParameters, kModel,
  kPredictionRange, kConfidenceBounds, kSubcommandCount
};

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

bool IsMarker(float v, uint32_t bits) {
  uint32_t b = 0;
  std::memcpy(&b, &v, 4);
  return b == bits;
}

// A column list of exactly one float column: 0, or the message number.
int16_t TakeColumnSpec(CommandValues* values, int index, ColumnRefList** spec, int16_t empty, int16_t many) {
  if (values->kinds[index] != kCmdColumns) return 0;
  ColumnRefList* list = values->values[index].columns;
  values->values[index].columns = nullptr;
  values->kinds[index] = kCmdNotGiven;
  *spec = list;
  if (!list || list->count == 0) return empty;
  if (list->count > 1) return many;
  if (CheckFloatCOLs(list)) return 550;
  return 0;
}

std::string TakeText(CommandValues* values, int index) {
  std::string text = values->values[index].text ? values->values[index].text : "";
  return text;
}

void ReadTolerance(const CommandValues* values, int index, double* tolerance, uint8_t* options, uint8_t absolute,
                   uint8_t relative) {
  const int16_t kind = values->kinds[index];
  if (kind != kCmdFloat && kind != kCmdPercent && kind != kCmdLong) return;
  *tolerance = kind == kCmdLong ? double(values->values[index].longValue) : double(values->values[index].floatValue);
  *options |= kind == kCmdPercent ? relative : absolute;
}

int16_t ReadPredictionRange(NlsFitState* s, FLOATMAT* numbers) {
  if (!numbers || numbers->rows * numbers->cols != 4) return 577;
  COL* x = nullptr;
  if (int16_t code = FindModelXColumn(s, &x)) return code;
  FLOATMAT* spec = NewFLOATMAT(4, 1);
  if (!spec) return 20046;
  float* v = spec->Values();
  std::memcpy(v, numbers->Values(), 4 * sizeof(float));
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
    return code ? code : 75;
  }
  s->rangeSpec[0] = v[0];
  s->rangeSpec[1] = v[1];
  s->rangeSpec[2] = v[3];
  FreeFLOATMAT(&spec);
  s->predictionX = NewSequenceCOL(static_cast<int32_t>(s->rangeSpec[0]), s->rangeSpec[1], s->rangeSpec[2]);
  if (!s->predictionX) return 20046;
  s->haveRange = true;
  s->outputs |= kNlsPredicted;
  return 0;
}

int16_t ReadNlsSubcommands(NlsFitState* s, CommandValues* values) {
  for (int i = 0; i < kSubcommandCount; ++i)
    if (values->kinds[i] == kCmdIllegal) return 550;
  s->dataSheet = values->kinds[kDataSheet] == kCmdLong ? values->values[kDataSheet].longValue : FetchCurrentDataSheet();
  SetCurrentDataSheet(s->dataSheet);
  if (values->kinds[kOutputDS] == kCmdText) {
    const int sheet = NewDataSheet(values->values[kOutputDS].text);
    if (sheet < 0) return static_cast<int16_t>(sheet);
    s->outputSheet = sheet;
    SetCurrentDataSheet(s->dataSheet);
  } else {
    s->outputSheet = s->dataSheet;
  }
  if (values->kinds[kVarianceCovariance] == kCmdFlag) s->outputs |= kNlsCovariance;
  if (values->kinds[kPredicted] == kCmdFlag) s->outputs |= kNlsPredicted;
  if (values->kinds[kResiduals] == kCmdFlag) s->outputs |= kNlsResiduals;
  if (values->kinds[kPartials] == kCmdFlag) s->outputs |= kNlsPartials;
  if (values->kinds[kOutputIterationDS] == kCmdText) {
    s->iterationSheet = true;
    s->iterationSheetName = TakeText(values, kOutputIterationDS);
  }
  if (values->kinds[kOutputIterationFile] == kCmdText) {
    s->iterationFile = true;
    s->iterationFileName = TakeText(values, kOutputIterationFile);
  }
  if (values->kinds[kOutputIterationToScreen] == kCmdLong && values->values[kOutputIterationToScreen].longValue == 0)
    s->outputs |= kNlsNoScreen;
  if (values->kinds[kMaximumIterations] == kCmdLong) {
    s->maxIterations = values->values[kMaximumIterations].longValue;
    if (s->maxIterations > 32767) s->maxIterations = 32767;
    s->options |= kNlsIterationsGiven;
  }
  if (values->kinds[kNumericalDerivativeDelta] == kCmdFloat) {
    s->derivativeDelta = values->values[kNumericalDerivativeDelta].floatValue;
    s->options |= kNlsDeltaGiven;
  }
  if (values->kinds[kDependentVariable] != kCmdColumns) return 206;
  if (int16_t code = TakeColumnSpec(values, kDependentVariable, &s->depSpec, 206, 575)) return code;
  if (int16_t code = TakeColumnSpec(values, kWeight, &s->weightSpec, 595, 576)) return code;
  ReadTolerance(values, kObjectiveTolerance, &s->objectiveTol, &s->options, kNlsObjectiveAbsolute,
                kNlsObjectiveRelative);
  ReadTolerance(values, kParameterTolerance, &s->parameterTol, &s->options, kNlsParameterAbsolute,
                kNlsParameterRelative);
  ReadTolerance(values, kPartialTolerance, &s->partialTol, &s->options, kNlsPartialAbsolute, kNlsPartialRelative);
  if (values->kinds[kParameters] == kCmdText) {
    s->parametersGiven = true;
    s->parametersText = TakeText(values, kParameters);
  }
  if (values->kinds[kModel] != kCmdText) return 549;
  s->modelText = TakeText(values, kModel);
  if (int16_t code = CompileNlsModel(s)) return code;
  if (values->kinds[kPredictionRange] == kCmdVector)
    if (int16_t code = ReadPredictionRange(s, values->values[kPredictionRange].vector)) return code;
  if (values->kinds[kConfidenceBounds] == kCmdVector) {
    FLOATMAT* levels = values->values[kConfidenceBounds].vector;
    if (int16_t code = NormalizeConfLevels(levels, 1)) return code;
    for (int32_t r = 0; r < levels->rows; ++r) s->levels.push_back(levels->Values()[r]);
  }
  SetCurrentDataSheet(s->dataSheet);
  return 0;
}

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

int16_t NonLinLSCommand(const char* text, int line, int column) {
  const int previous = FetchCurrentDataSheet();
  NlsFitState state;
  state.line = line;
  int error = 0;
  CommandValues* values =
      ParseCommandArgs("NonLinLS", text ? text : "", kNlsTable, kSubcommandCount, line, column, &error);
  int16_t result = 0;
  if (!values || error) result = 550;
  if (!result) result = ReadNlsSubcommands(&state, values);
  if (!result) result = FitNonLinLS(&state);
  if (!result) result = WriteNlsResults(&state);
  if (result) {
    if (previous >= 0) SetCurrentDataSheet(previous);
    UtlReportMessage(result, "", GetCurrentLine(), kUtlNoPosition);
  }
  FreeNlsState(&state);
  FreeCommandValues(&values);
  return result;
}

int16_t fn_NONLINLSc() {
  const char* text = GetSTRINGArg(1);
  std::string copy = text ? text : "";
  const int column = GetLONGArg(2);
  PopArgs(2);
  return NonLinLSCommand(copy.c_str(), GetCurrentLine(), column) ? -1 : 1;
}

int16_t fn__TESTCOM2c() { return fn_NONLINLSc(); }
