// The nonlinear least-squares runner of the nonlinear curve-fit plot: the
// plot's settings become a structured fit request (no command text is ever
// made from them), the interpreter's worker runs it into a result sheet, and
// the curve, the bands and the parameter text are read back by column number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkgsys.h"
#include "qknum.h"

// What the plot hands to the runner.
struct QkNonlinearFitArgs {
  std::string model, parameters, weight;
  int16_t iterationLimit = 100;
  std::vector<float> levels;  // the enabled bands' levels
  int16_t save = 0;
  std::string sheetName;
  QkCountCode points{0, 0};
  CQkGraphValue start{0.0f, 0}, end{0.0f, 0}, step{0.0f, 0};
  std::string iterationSheet;
  std::string iterationFile;     // written only when the user named it in this run
  bool iterationFileNamed = false;
  int16_t onScreen = 0;
  std::string objectiveTolerance, parameterTolerance, partialTolerance, delta;
};

// The worker the runner calls: the interpreter's NonLinLSRun unless a test
// put another in its place (null puts it back).
using QkNonlinearWorker = int16_t (*)(const NlsRequest& request, NlsResultColumns* columns);
void QkSetNonlinearWorker(QkNonlinearWorker worker);

// The text 10246 shows for a model or parameters that may not be used.
inline constexpr const char* kQkNlsBadModelText =
    "The model and parameters of a curve fit may not contain \";\", \"{\", \"}\" or control characters.";

// The model with every whole name _x or _X replaced by the reference in one
// pass; names such as b_x stay.
std::string QkReplaceXName(const std::string& model, const std::string& reference);
// A tolerance text as a request tolerance: "" not given, a trailing "%"
// relative; false for a text that is not a number.
bool QkParseTolerance(const std::string& text, bool percentAllowed, NlsTolerance* tolerance);
// The path the iteration file may be written to: a relative name without
// "..", resolved with links followed inside the project directory; "" when
// it is not such a name.
std::string QkIterationFilePath(const std::string& name);
// The parameter text: "NAME = %0.4G " per parameter while the text stays
// below 80 characters; names of 70 characters or more are passed over.
std::string QkFormatNlsParameters(const std::vector<std::string>& names, const std::vector<float>& estimates);

// Runs the fit and stores vectors 8 to 11 and 13. 1 when every store
// succeeded; 0 on any failure, which stores empty vectors, no bands and an
// empty parameter text.
int16_t QkRunNonlinearFit(CQkPlotBase& plot, const QkNonlinearFitArgs& args, int16_t* bandCount,
                          int32_t* bandLength, std::string* parameterText);
