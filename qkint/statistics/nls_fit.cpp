// The NonLinLS iteration: Levenberg-Marquardt steps on normal equations
// built in one pass from forward-difference derivatives, three convergence
// tests, the iteration log and the convergence table.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/column_utilities.h"
#include "engine/executor.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"
#include "statistics/nls_state.h"

namespace {

// An empty weight vector is what marks an unweighted fit; W then gives 1 for each row.
bool Weighted(const NlsFitState* s) { return !s->w.empty(); }
double W(const NlsFitState* s, size_t row) { return s->w.empty() ? 1.0 : double(s->w[row]); }

// Changes the tolerance in place, so it must run once per fit: a relative 5 is a percentage and
// becomes 0.05, and a second run would scale it again. With neither bit set the fallback is used
// as it is, already a fraction, and marked relative.
void ApplyToleranceDefault(double* value, uint8_t* options, uint8_t absolute, uint8_t relative, double fallback) {
  if (*options & relative) {
    *value *= 0.01;
  } else if (!(*options & absolute)) {
    *value = fallback;
    *options |= relative;
    return;
  }
  // Zero is accepted. A negative value is replaced by the fallback, but its absolute or relative
  // meaning stays.
  if (*value < 0.0) {
    *value = fallback;
    UtlReportMessage(10552, "");
  }
}

}  // namespace

void ApplyNlsTolerances(NlsFitState* s) {
  // Powers of the float precision 2^-23: about 0.0049 for the gradient test and 0.000024 for the
  // parameter test.
  const double third = std::pow(std::ldexp(1.0, -23), 1.0 / 3.0);
  const double twoThirds = std::pow(std::ldexp(1.0, -23), 2.0 / 3.0);
  ApplyToleranceDefault(&s->objectiveTol, &s->options, kNlsObjectiveAbsolute, kNlsObjectiveRelative, 0.0001);
  ApplyToleranceDefault(&s->partialTol, &s->options, kNlsPartialAbsolute, kNlsPartialRelative, third);
  ApplyToleranceDefault(&s->parameterTol, &s->options, kNlsParameterAbsolute, kNlsParameterRelative, twoThirds);
  if (!(s->options & kNlsIterationsGiven)) {
    s->maxIterations = 100;
  } else if (s->maxIterations < 0) {
    UtlReportMessage(10555, "");
    s->maxIterations = 100;
  }
  // A zero step would make each difference quotient impossible, so the option is dropped and
  // ComputeDerivativeColumns works out its own steps.
  if ((s->options & kNlsDeltaGiven) && s->derivativeDelta == 0.0) {
    UtlReportMessage(10553, "");
    s->options &= static_cast<uint8_t>(~kNlsDeltaGiven);
  }
}

namespace {

int16_t ValidateNlsInputs(NlsFitState* s) {
  auto columnOf = [](const ColumnRefList* spec) -> COL* {
    if (!spec || spec->count < 1) return nullptr;
    return DsGetColumn(spec->sheets[0], spec->columns[0]);
  };
  COL* dep = columnOf(s->depSpec);
  if (!dep) return 596;
  COL* weight = nullptr;
  if (s->weightSpec && !(weight = columnOf(s->weightSpec))) return 597;
  // As many rows as parameters is still allowed; fewer is refused.
  if (dep->length < s->k) return 204;
  if (COLHasMissing(dep)) return 256;
  if (weight) {
    if (weight->length != dep->length) return 199;
    if (COLHasMissing(weight)) return 256;
    if (!COLAllPositive(weight)) return 548;
  }
  ApplyNlsTolerances(s);
  // The use counts go up only after the last check has passed, so an error return leaves none
  // behind.
  ++dep->useCount;
  s->depColumn = dep;
  if (weight) {
    ++weight->useCount;
    s->weightColumn = weight;
  }
  return 0;
}

int16_t PrepareNlsFit(NlsFitState* s) {
  const size_t k = size_t(s->k);
  s->rowCount = s->depColumn->length;
  ReadColumnFloats(s->depColumn, &s->y);
  if (s->weightColumn) ReadColumnFloats(s->weightColumn, &s->w);
  // Missing marks these sums as not yet computed; Iterate sets them from the starting parameters.
  const double missing = double(UtlMissingValue());
  s->rssAtIterationStart = s->rssAtLastSolve = s->initialRss = s->rss = missing;
  s->params.assign(k, 0.0);
  s->typicalSize.assign(k, 1.0);
  for (size_t i = 0; i < k; ++i) {
    s->params[i] = s->startValues[i];
    // The typical size stands in for a parameter near zero when steps and relative tests are
    // scaled: a start of -250 gives 250, a start of 0 keeps 1.
    if (s->startValues[i] != 0.0f) s->typicalSize[i] = std::fabs(double(s->startValues[i]));
  }
  s->paramsAtIterationStart = s->paramsBeforeLastIteration = s->params;
  if (s->iterationFile) {
    s->fileWidths = {12, 12};
    // The first two widths are for the iteration number and the RSS. A name of 14 characters gets
    // a column of 16, shorter ones at least 12.
    for (const std::string& name : s->paramNames) s->fileWidths.push_back(std::max(int(name.size()) + 2, 12));
  }
  s->outputs &= static_cast<uint8_t>(~kNlsConverged);
  s->derivatives.assign(k, std::vector<float>());
  s->normal.assign(k * k, 0.0);
  s->work.assign(k * k, 0.0);
  s->step.assign(k, 0.0);
  s->trialParams.assign(k, 0.0);
  s->gradient.assign(k, 0.0);
  return 0;
}

// f at the parameters, then the derivative columns there.
int16_t EvaluateModelAndDerivatives(NlsFitState* s, std::vector<double>& params) {
  // The order matters: the derivative pass takes s->predicted as its base values at these same
  // parameters.
  if (int16_t code = EvaluateNlsModel(s, params, s->rowCount, &s->predicted)) return code;
  return ComputeDerivativeColumns(s, params, s->rowCount);
}

// J'WJ into a, J'W(y - f) into b and RSS at the parameters.
int16_t AccumulateNormalEquations(NlsFitState* s, std::vector<double>& params, std::vector<double>& a,
                                  std::vector<double>& b) {
  // Besides a and b this overwrites s->predicted, s->derivatives and s->rss, also when the
  // parameters are only a trial. A caller that rejects the trial must allow for that.
  const size_t k = size_t(s->k);
  std::fill(a.begin(), a.end(), 0.0);
  std::fill(b.begin(), b.end(), 0.0);
  if (int16_t code = EvaluateModelAndDerivatives(s, params)) return code;
  double rss = 0.0;
  std::vector<double> d(k), wd(k);
  const size_t rows = size_t(s->rowCount);
  for (size_t row = 0; row < rows; ++row) {
    const double w = W(s, row);
    // With the residual taken as y - f, b points downhill; the gradient of the RSS is -2 times b.
    const double r = double(s->y[row]) - double(s->predicted[row]);
    rss += w * r * r;
    for (size_t j = 0; j < k; ++j) {
      d[j] = s->derivatives[j][row];
      wd[j] = w * d[j];
      b[j] += r * wd[j];
    }
    // The matrix is symmetric, so only the lower triangle is summed over the rows and then
    // mirrored, since the solver reads all of it.
    for (size_t j = 0; j < k; ++j)
      for (size_t l = 0; l <= j; ++l) a[j * k + l] += wd[j] * d[l];
  }
  for (size_t j = 0; j < k; ++j)
    for (size_t l = j + 1; l < k; ++l) a[j * k + l] = a[l * k + j];
  s->rss = rss;
  return 0;
}

// Gauss-Jordan elimination with full pivoting: a (n x n) is inverted in
// place and b solved.
int16_t GaussJordanSolve(std::vector<double>& a, size_t n, std::vector<double>& b) {
  // pivots counts how often a column has served as pivot; the two index vectors remember the swaps
  // so that they can be undone at the end.
  std::vector<int> pivots(n, 0), rowIndex(n, 0), colIndex(n, 0);
  for (size_t pass = 0; pass < n; ++pass) {
    double big = 0.0;
    size_t row = 0, col = 0;
    bool found = false;
    for (size_t j = 0; j < n; ++j) {
      if (pivots[j] == 1) continue;
      for (size_t l = 0; l < n; ++l) {
        if (pivots[l] == 0) {
          // The largest element among the unused rows and columns becomes the pivot. Because of
          // >=, a zero can be chosen and is refused below, while elements that are not numbers are
          // passed over and can leave nothing found.
          if (std::fabs(a[j * n + l]) >= big) {
            big = std::fabs(a[j * n + l]);
            row = j;
            col = l;
            found = true;
          }
        } else if (pivots[l] > 1) {
          return 564;
        }
      }
    }
    if (!found) return 564;
    ++pivots[col];
    // Swapping rows brings the pivot onto the diagonal; b has to follow or its equations would no
    // longer match.
    if (row != col) {
      for (size_t l = 0; l < n; ++l) std::swap(a[row * n + l], a[col * n + l]);
      std::swap(b[row], b[col]);
    }
    rowIndex[pass] = int(row);
    colIndex[pass] = int(col);
    const double pivot = a[col * n + col];
    if (pivot == 0.0) return 564;
    const double inverse = 1.0 / pivot;
    // The pivot's place is set to 1 before scaling so that the inverse builds up in the same
    // storage: a 1 x 1 matrix holding 4 ends as 1 * 0.25. The 0 set in the other rows below serves
    // the same end.
    a[col * n + col] = 1.0;
    for (size_t l = 0; l < n; ++l) a[col * n + l] *= inverse;
    b[col] *= inverse;
    for (size_t j = 0; j < n; ++j) {
      if (j == col) continue;
      const double factor = a[j * n + col];
      a[j * n + col] = 0.0;
      for (size_t l = 0; l < n; ++l) a[j * n + l] -= a[col * n + l] * factor;
      b[j] -= b[col] * factor;
    }
  }
  // The row swaps left the inverse with its columns out of order, so they are swapped back, last
  // one first. The solution in b is already in parameter order.
  for (size_t pass = n; pass-- > 0;) {
    if (rowIndex[pass] == colIndex[pass]) continue;
    for (size_t j = 0; j < n; ++j) std::swap(a[j * n + size_t(rowIndex[pass])], a[j * n + size_t(colIndex[pass])]);
  }
  return 0;
}

// The sign of lambda selects the mode: negative on the first call, positive while iterating, and
// zero for the closing call, which takes no step.
int16_t LevenbergMarquardtStep(NlsFitState* s, double* lambda) {
  const size_t k = size_t(s->k);
  // While lambda is positive the equations kept from the last accepted point are still valid, so
  // they are built only for the first and the closing call.
  if (!(*lambda > 0.0)) {
    if (int16_t code = AccumulateNormalEquations(s, s->params, s->normal, s->gradient)) return code;
    s->rssAtLastSolve = s->rss;
  }
  if (*lambda < 0.0) *lambda = 0.001;
  // The damping goes into a copy, so a rejected step can be retried from the same s->normal with
  // another lambda. With lambda 0.001 a diagonal element 4 becomes 4.004.
  s->work = s->normal;
  for (size_t i = 0; i < k; ++i) s->work[i * k + i] = (*lambda + 1.0) * s->normal[i * k + i];
  std::vector<double> rhs = s->gradient;
  if (int16_t code = GaussJordanSolve(s->work, k, rhs)) return code;
  s->step = rhs;
  // The closing call ends here, leaving the inverse of the undamped matrix in s->work and the
  // predictions and derivatives at the final parameters.
  if (*lambda == 0.0) return 0;
  bool changed = false;
  for (size_t i = 0; i < k; ++i) {
    s->trialParams[i] = s->params[i] + s->step[i];
    // An exact comparison: the step counts as void only when it is too small to alter even one
    // parameter in double precision. TestNlsConvergence takes that as converged.
    if (s->trialParams[i] != s->params[i]) changed = true;
  }
  if (!changed) {
    s->stepChangedNothing = true;
    s->lastStepAccepted = false;
    UtlReportMessage(10610, "");
    return 0;
  }
  std::vector<double> trialNormal(k * k);
  // s->step has been used by now and serves as room for the trial gradient, so after an accepted
  // step it no longer holds the step.
  if (int16_t code = AccumulateNormalEquations(s, s->trialParams, trialNormal, s->step)) return code;
  // Only a strictly smaller RSS is accepted. Lambda then drops, say from 0.001 to 0.0001, moving
  // towards a Gauss-Newton step; otherwise it rises to 0.01 for a shorter, more cautious one.
  if (s->rssAtLastSolve > s->rss) {
    s->anyStepAccepted = s->lastStepAccepted = true;
    *lambda *= 0.1;
    s->rssAtLastSolve = s->rss;
    s->normal = trialNormal;
    s->gradient = s->step;
    s->params = s->trialParams;
  } else {
    s->lastStepAccepted = false;
    *lambda *= 10.0;
    // The RSS goes back to the kept point, but s->predicted and s->derivatives still belong to the
    // rejected trial.
    s->rss = s->rssAtLastSolve;
  }
  return 0;
}

// ---------------------------------------------------------------- tests

double ObjectiveValue(const NlsFitState* s) {
  if (s->rss == 0.0) return 0.0;
  // After a rejected step the value at the iteration's start equals the current one, so the value
  // before the last accepted step is compared instead. The callers ask only once a step has been
  // accepted.
  double c = s->lastStepAccepted ? s->rssAtIterationStart
             : s->anyStepAccepted ? s->rssBeforeLastIteration
                                  : double(UtlMissingValue());
  double value = std::fabs(c - s->rss);
  if (s->options & kNlsObjectiveRelative) value /= std::max(s->rss, 1.0);
  return value;
}

// Valid only while s->predicted and s->derivatives belong to s->params. In relative form a
// gradient of 2 with parameter 10, typical size 5 and RSS 50 gives 2 * 10 / 50 = 0.4.
double PartialValue(const NlsFitState* s) {
  double largest = 0.0;
  for (int i = 0; i < s->k; ++i) {
    double g = std::fabs(RSSGradientComponent(s, i));
    if (s->options & kNlsPartialRelative)
      g = g * std::max(std::fabs(s->params[size_t(i)]), s->typicalSize[size_t(i)]) / std::max(s->rss, 1.0);
    largest = std::max(largest, g);
  }
  return largest;
}

double ParameterValue(const NlsFitState* s) {
  double largest = 0.0;
  for (size_t i = 0; i < size_t(s->k); ++i) {
    double q = s->lastStepAccepted ? s->paramsAtIterationStart[i]
               : s->anyStepAccepted ? s->paramsBeforeLastIteration[i]
                                    : double(UtlMissingValue());
    double value = std::fabs(s->params[i] - q);
    // The typical size keeps a parameter passing near zero from making a small change look huge.
    if (s->options & kNlsParameterRelative) value /= std::max(std::fabs(s->params[i]), s->typicalSize[i]);
    largest = std::max(largest, value);
  }
  return largest;
}

int16_t TestNlsConvergence(NlsFitState* s, int n, bool* stop) {
  *stop = false;
  bool converged = false;
  if (s->stepChangedNothing) {
    converged = true;
  } else if (n == 1 && !s->lastStepAccepted) {
    // The start may already be a minimum, so its gradient is tested. The model is evaluated again
    // first because the rejected trial left its own predictions and derivatives behind.
    if (int16_t code = EvaluateModelAndDerivatives(s, s->params)) return code;
    converged = PartialValue(s) <= s->partialTol;
  } else if (s->lastStepAccepted && n > 0) {
    // One met test is enough. After a later rejected step nothing is tested, and the loop goes on
    // with a larger lambda until the limit.
    converged = ObjectiveValue(s) <= s->objectiveTol || PartialValue(s) <= s->partialTol ||
                !(ParameterValue(s) > s->parameterTol);
  }
  if (converged) {
    s->outputs |= kNlsConverged;
    *stop = true;
  } else if (n >= s->maxIterations) {
    UtlReportMessage(10546, "");
    *stop = true;
  }
  return 0;
}

void PrintToleranceLine(const char* label, double value, double tolerance, bool relative, const char* satisfied) {
  // Relative tolerances are held as fractions and shown as percentages: 0.0001 prints as 0.01%.
  if (relative)
    InterpPrintf("%-*s%*g%%%*g%%%*s\n", 25, label, 14, value * 100.0, 14, tolerance * 100.0, 14, satisfied);
  else
    InterpPrintf("%-*s%*g %*g %*s\n", 25, label, 14, value, 14, tolerance, 14, satisfied);
}

void PrintConvergenceTable(NlsFitState* s, int n) {
  static const char kDashes[] = "----------------------------------------------------------------------\n";
  InterpPrintf("\n%-*s%*s%*s%*s\n", 25, "Convergence Test", 15, "Actual Value", 15, "Test Value", 15, "Satisfied?");
  InterpPrintf("%s", kDashes);
  // This relies on the closing step having just rebuilt the derivatives at the final parameters.
  const double partial = PartialValue(s);
  const bool partialMet = s->partialTol >= partial;
  PrintToleranceLine("Partial Deriv Tolerance", partial, s->partialTol, s->options & kNlsPartialRelative,
                     partialMet ? "Yes" : "No");
  // These rows compare with an earlier accepted point, which does not exist when each step was
  // rejected.
  if (s->anyStepAccepted) {
    const double objective = ObjectiveValue(s);
    PrintToleranceLine("Objective Fcn Tolerance", objective, s->objectiveTol, s->options & kNlsObjectiveRelative,
                       objective <= s->objectiveTol ? "Yes" : "No");
    const double parameter = ParameterValue(s);
    PrintToleranceLine("Parameter Tolerance", parameter, s->parameterTol, s->options & kNlsParameterRelative,
                       parameter <= s->parameterTol ? "Yes" : "No");
    InterpPrintf("%-*s%*u %*u %*s\n", 25, "Number of Iterations", 14, unsigned(n), 14, unsigned(s->maxIterations), 14,
                 n >= s->maxIterations ? "Yes" : "No");
  }
  InterpPrintf("%s\n", kDashes);
  if (partialMet)
    InterpPrintf("The partial derivative test indicates that the model has successfully\nconverged.\n\n");
  else
    InterpPrintf("The partial derivative test indicates that the model may not have\n"
                 "successfully converged to a true local minimum.\n\n");
  if (!s->anyStepAccepted && n != 0)
    InterpPrintf("The algorithm could not find parameter estimates that are better\n"
                 "than the initial estimates.\n\n");
}

// ---------------------------------------------------------------- the log

void PrintIterationLine(const NlsFitState* s, int n) {
  char piece[160];
  std::snprintf(piece, sizeof piece, "\nIteration #%u  %s=%g", unsigned(n), Weighted(s) ? "Wgt_RSS" : "RSS", s->rss);
  std::string line = piece;
  // Continuation lines start under the first parameter; the 1 taken off is the leading new line,
  // which fills no column.
  const size_t indent = line.size() - 1;
  for (int i = 0; i < s->k; ++i) {
    std::snprintf(piece, sizeof piece, "  %s=%g", s->paramNames[size_t(i)].c_str(), s->params[size_t(i)]);
    if (line.size() + std::strlen(piece) > 79) {
      InterpPrintf("%s\n", line.c_str());
      line = std::string(indent, ' ') + piece;
    } else {
      line += piece;
    }
  }
  InterpPrintf("%s\n", line.c_str());
}

int16_t WriteIterationFileLine(NlsFitState* s, int n) {
  std::string text;
  char piece[128];
  const std::vector<int>& widths = s->fileWidths;
  // The heading is written together with iteration 0, so that line has to come first.
  if (n == 0) {
    std::snprintf(piece, sizeof piece, "%*s%*s", widths[0], "Iteration", widths[1], Weighted(s) ? "Wgt_RSS" : "RSS");
    text += piece;
    for (int i = 0; i < s->k; ++i) {
      std::snprintf(piece, sizeof piece, "%*s", widths[size_t(i) + 2], s->paramNames[size_t(i)].c_str());
      text += piece;
    }
    text += "\n";
  }
  std::snprintf(piece, sizeof piece, "%*u%*g", widths[0], unsigned(n), widths[1], s->rss);
  text += piece;
  for (int i = 0; i < s->k; ++i) {
    std::snprintf(piece, sizeof piece, "%*g", widths[size_t(i) + 2], s->params[size_t(i)]);
    text += piece;
  }
  text += "\n";
  if (std::fwrite(text.data(), 1, text.size(), s->file) != text.size()) {
    UtlReportMessage(-25, s->iterationFileName);
    return 550;
  }
  return 0;
}

int16_t LogNlsIteration(NlsFitState* s, int n) {
  if (!(s->outputs & kNlsNoScreen)) PrintIterationLine(s, n);
  if (s->file)
    if (int16_t code = WriteIterationFileLine(s, n)) return code;
  if (s->iterationSheet) {
    // One row of the iteration sheet: the number, the RSS, then the parameters in their order.
    std::vector<float> row{float(n), StoredFloat(s->rss)};
    for (double p : s->params) row.push_back(StoredFloat(p));
    s->history.push_back(std::move(row));
  }
  return 0;
}

int16_t CloseIterationFile(NlsFitState* s, int16_t result) {
  if (!s->file) return result;
  bool failed = std::fflush(s->file) != 0;
  // fclose stands first in the expression so that the file is closed even when the flush has
  // failed.
  failed = std::fclose(s->file) != 0 || failed;
  s->file = nullptr;
  // An earlier error keeps its own code; a failed close counts only when the fit had succeeded.
  if (failed && result == 0) {
    UtlReportMessage(-25, s->iterationFileName);
    return 550;
  }
  return result;
}

int16_t Iterate(NlsFitState* s) {
  if (int16_t code = EvaluateNlsModel(s, s->params, s->rowCount, &s->predicted)) return code;
  double rss = 0.0;
  for (size_t row = 0; row < size_t(s->rowCount); ++row) {
    const double r = double(s->predicted[row]) - double(s->y[row]);
    rss += W(s, row) * r * r;
  }
  s->initialRss = s->rss = s->rssAtIterationStart = s->rssBeforeLastIteration = rss;
  s->paramsAtIterationStart = s->paramsBeforeLastIteration = s->params;
  int n = 0;
  double lambda = -1.0;
  // The file is opened only after the model could be evaluated at the start, so a failure there
  // leaves an existing file as it was.
  if (s->iterationFile) {
    char path[kProjPathSize];
    if (!ProjBuildPath(path, s->iterationFileName.c_str(), nullptr, nullptr) ||
        !(s->file = std::fopen(path, "w"))) {
      UtlReportMessage(-24, s->iterationFileName);
      return 550;
    }
  }
  if (int16_t code = LogNlsIteration(s, n)) return code;
  // The first step stands outside the loop because the kept values already describe its start.
  // With a limit of 0 no step is made, and the test below stops at once.
  if (s->maxIterations >= 1) {
    if (int16_t code = LevenbergMarquardtStep(s, &lambda)) return code;
    n = 1;
    if (int16_t code = LogNlsIteration(s, n)) return code;
  }
  for (;;) {
    bool stop = false;
    if (int16_t code = TestNlsConvergence(s, n, &stop)) return code;
    if (stop) {
      // Whatever ended the loop, the closing step brings the arrays back to the accepted
      // parameters before the table and the results use them.
      lambda = 0.0;
      if (int16_t code = LevenbergMarquardtStep(s, &lambda)) return code;
      PrintConvergenceTable(s, n);
      return ComputeNlsResults(s, n);
    }
    ++n;
    // The history moves on only after an accepted step. If the RSS went from 100 to 80, the kept
    // values become 100 and 80, and they stay so through later rejections.
    if (s->lastStepAccepted) {
      s->rssBeforeLastIteration = s->rssAtIterationStart;
      s->rssAtIterationStart = s->rss;
      s->paramsBeforeLastIteration = s->paramsAtIterationStart;
      s->paramsAtIterationStart = s->params;
    }
    if (int16_t code = LevenbergMarquardtStep(s, &lambda)) return code;
    if (int16_t code = LogNlsIteration(s, n)) return code;
  }
}

}  // namespace

int16_t ComputeDerivativeColumns(NlsFitState* s, std::vector<double>& params, int32_t rows) {
  // The base predictions must already be those at params. They are kept here and put back at the
  // end.
  std::vector<float> f0 = s->predicted;
  std::vector<float> f1;
  for (size_t i = 0; i < size_t(s->k); ++i) {
    double h = 0.0;
    if (s->options & kNlsDeltaGiven) {
      h = s->derivativeDelta;
    } else {
      // The step is a thousandth of the parameter or its typical size, away from zero: 250 gives
      // 0.25, and 0 with typical size 1 gives 0.001.
      const double sign = params[i] >= 0.0 ? 1.0 : -1.0;
      h = sign * std::max(std::fabs(params[i]), s->typicalSize[i]) * std::sqrt(1e-6);
    }
    const double old = params[i];
    params[i] = old + h;
    // Rounding can make the real change differ from h, so the quotient divides by the change that
    // took place. A change of zero ends the fit with 547.
    const double effective = params[i] - old;
    if (effective == 0.0) {
      params[i] = old;
      return 547;
    }
    int16_t code = EvaluateNlsModel(s, params, rows, &f1);
    // The parameter is restored before the code is looked at, so an error also leaves params
    // unchanged.
    params[i] = old;
    if (code) return code;
    std::vector<float>& d = s->derivatives[i];
    d.resize(size_t(rows));
    for (size_t row = 0; row < size_t(rows); ++row)
      d[row] = StoredFloat((double(f1[row]) - double(f0[row])) / effective);
  }
  s->predicted = std::move(f0);
  return 0;
}

// The derivative of the weighted RSS for one parameter, from the predictions and derivatives last
// computed; without derivative rows it is 0.
double RSSGradientComponent(const NlsFitState* s, int i) {
  double sum = 0.0;
  const std::vector<float>& d = s->derivatives[size_t(i)];
  for (size_t row = 0; row < size_t(s->rowCount) && row < d.size(); ++row)
    sum += double(d[row]) * W(s, row) * (double(s->y[row]) - double(s->predicted[row]));
  return -2.0 * sum;
}

int16_t FitNonLinLS(NlsFitState* s) {
  UtlResetRunStop();
  if (int16_t code = ValidateNlsInputs(s)) return code;
  if (int16_t code = PrepareNlsFit(s)) return code;
  int16_t result = Iterate(s);
  // Runs whatever Iterate returned, since several of its error returns leave the iteration file
  // open.
  result = CloseIterationFile(s, result);
  // A stop requested during the run turns a success into 550; an error already found keeps its
  // code.
  if (result == 0 && UtlIsRunStopped()) result = 550;
  return result;
}
