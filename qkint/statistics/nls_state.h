// The state of one NonLinLS fit, shared by the command, the model, the
// iteration and the results.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct COL;
struct CodeUnit;
struct ColumnRefList;
struct NlsResultColumns;

// Bits of NlsFitState::options.
inline constexpr uint8_t kNlsObjectiveAbsolute = 0x01;
inline constexpr uint8_t kNlsObjectiveRelative = 0x02;
inline constexpr uint8_t kNlsPartialAbsolute = 0x04;
inline constexpr uint8_t kNlsPartialRelative = 0x08;
inline constexpr uint8_t kNlsParameterAbsolute = 0x10;
inline constexpr uint8_t kNlsParameterRelative = 0x20;
inline constexpr uint8_t kNlsIterationsGiven = 0x40;
inline constexpr uint8_t kNlsDeltaGiven = 0x80;
// Bits of NlsFitState::outputs.
inline constexpr uint8_t kNlsNoScreen = 0x01;
inline constexpr uint8_t kNlsCovariance = 0x02;
inline constexpr uint8_t kNlsPredicted = 0x04;
inline constexpr uint8_t kNlsResiduals = 0x08;
inline constexpr uint8_t kNlsPartials = 0x10;
inline constexpr uint8_t kNlsConverged = 0x40;

inline constexpr int kNlsSummarySize = 10;

struct NlsFitState {
  int dataSheet = -1;
  int outputSheet = -1;
  int line = -1;
  std::string iterationSheetName, iterationFileName, modelText, parametersText;
  bool iterationSheet = false, iterationFile = false, parametersGiven = false;
  std::FILE* file = nullptr;
  std::vector<int> fileWidths;

  // The model: the user function (a reference held), the clone that runs
  // it with its arguments bound, and the parameter column it reads.
  CodeUnit* function = nullptr;
  CodeUnit* clone = nullptr;
  uint16_t cloneFlags = 0;
  bool inlineModel = false;
  bool inlineRegistered = false;
  int modelXIndex = -1;
  int modelArgCount = 0;
  std::string modelArgLetters, modelName;
  COL* modelParamColumn = nullptr;

  std::vector<std::string> paramNames;
  std::vector<float> startValues;
  int paramsWithStart = 0;
  int k = 0;

  double objectiveTol = 0, partialTol = 0, parameterTol = 0;
  int maxIterations = 0;
  double derivativeDelta = 0;
  uint8_t options = 0;
  uint8_t outputs = 0;

  ColumnRefList* depSpec = nullptr;
  ColumnRefList* weightSpec = nullptr;
  COL* depColumn = nullptr;
  COL* weightColumn = nullptr;
  int32_t rowCount = 0;
  std::vector<float> y, w;  // w empty when unweighted

  // Prediction range {count, from, by} and its X values.
  bool haveRange = false;
  float rangeSpec[3] = {0, 0, 0};
  COL* predictionX = nullptr;
  std::vector<float> levels;
  bool haveLevels = false;

  // 0-based vectors of k doubles.
  std::vector<double> params, paramsAtIterationStart, paramsBeforeLastIteration, step, trialParams, gradient,
      typicalSize;
  std::vector<float> predicted;                // model values at params
  std::vector<std::vector<float>> derivatives;  // k columns
  std::vector<double> normal, work;              // k x k, row-major
  double rss = 0, rssAtIterationStart = 0, rssBeforeLastIteration = 0, rssAtLastSolve = 0, initialRss = 0;
  bool lastStepAccepted = false, anyStepAccepted = false, stepChangedNothing = false;

  // The iteration history: n, RSS and the parameters per row.
  std::vector<std::vector<float>> history;

  // Results.
  float summary[kNlsSummarySize];
  double summaryWide[kNlsSummarySize];
  std::vector<double> stdErr, tValue, probT, partial;
  std::vector<double> covariance;  // k x k, or empty
  std::vector<float> residuals, predictionValues;
  bool havePrediction = false;
  std::vector<std::vector<float>> upper, lower;  // per level; empty for a level of 1
  NlsResultColumns* written = nullptr;  // the columns written, for a structured caller
};

// The model (nls_model.cpp).
int16_t CompileNlsModel(NlsFitState* state);
// Evaluates the model at the parameters into out (expected rows); 0 or a
// message number.
int16_t EvaluateNlsModel(NlsFitState* state, const std::vector<double>& params, int32_t rows,
                         std::vector<float>* out);
// The model's independent column: 0 with it, or the message number.
int16_t FindModelXColumn(NlsFitState* state, COL** column);
// The independent column replaced by the column; 0 or 550.
int16_t BindModelX(NlsFitState* state, COL* column);
void ReleaseNlsModel(NlsFitState* state);

// The iteration (nls_fit.cpp).
int16_t FitNonLinLS(NlsFitState* state);
// The tolerances, iteration limit and derivative step after their defaults.
void ApplyNlsTolerances(NlsFitState* state);
int16_t ComputeDerivativeColumns(NlsFitState* state, std::vector<double>& params, int32_t rows);
double RSSGradientComponent(const NlsFitState* state, int i);

// The results (nls_results.cpp).
int16_t ComputeNlsResults(NlsFitState* state, int n);
int16_t WriteNlsResults(NlsFitState* state);

// Reads a float column's values.
void ReadColumnFloats(const COL* column, std::vector<float>* values);
