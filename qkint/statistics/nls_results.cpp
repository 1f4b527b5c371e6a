// The NonLinLS results: the summary, the parameter table, covariance,
// partials, residuals, predictions with their bands and the iteration
// history, written as result columns named after the dependent variable.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/context.h"
#include "engine/sheet_lookup.h"
#include "engine/values.h"
#include "numerics/distributions.h"
#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"
#include "statistics/nls_state.h"
#include "statistics/result_columns.h"

namespace {

// Derives the statistics of a finished fit from NlsFitState and writes them as result columns.
// ComputeNlsResults fills the summary first, because the parameter statistics and the bands read
// the error deviation and degrees of freedom from it by index. The optional outputs follow, and a
// prediction range makes them rebind the model to new X values. WriteNlsResults then only formats
// what is stored, using Writer to build each column from the common base name. Empty vectors and
// the output bits tell it which columns to leave out.
double W(const NlsFitState* s, size_t row) { return s->w.empty() ? 1.0 : double(s->w[row]); }

// Σ w y², the scale of the exact-fit and constant-data tests.
double WeightedSquares(const NlsFitState* s) {
  double sum = 0.0;
  for (size_t row = 0; row < s->y.size(); ++row) sum += W(s, row) * double(s->y[row]) * double(s->y[row]);
  return sum;
}

// Both an absolute and a relative bound must hold, so that data of tiny scale is not called exact
// too soon. Three values of 1e-7 have squares summing to 3e-14; an RSS of 1e-16 passes the first
// bound but not the second, which is 3e-23.
bool ExactFit(const NlsFitState* s) { return s->rss < 1e-12 && s->rss <= 1e-9 * WeightedSquares(s); }

// The positions in values are a contract: they match the label tables, and other code here reads 6
// for the error deviation and 8 for the degrees of freedom. Unweighted y of 1, 2, 3 with an RSS of
// 0.5 and two parameters gives mean 2, total sum 2, one degree of freedom, deviation 0.7071 and
// R-squared 0.75.
void ComputeNlsSummary(NlsFitState* s, int n) {
  const size_t rows = s->y.size();
  double sw = 0.0, swy = 0.0;
  for (size_t row = 0; row < rows; ++row) {
    sw += W(s, row);
    swy += W(s, row) * double(s->y[row]);
  }
  const double mean = sw > 0.0 ? swy / sw : 0.0;
  double tss = 0.0;
  for (size_t row = 0; row < rows; ++row) {
    const double d = double(s->y[row]) - mean;
    tss += W(s, row) * d * d;
  }
  const int32_t df = static_cast<int32_t>(rows) - s->k;
  const double missing = NumMissingDouble();
  const double sd = df != 0 && !ExactFit(s) ? std::sqrt(s->rss / double(df)) : 0.0;
  // Constant data has no variation to explain, so R-squared is missing instead of a division by
  // nearly zero. The test is relative to the size of y, as rounding can leave a small total sum.
  const double r2 = tss > 1e-12 * WeightedSquares(s) ? 1.0 - s->rss / tss : missing;
  const double values[kNlsSummarySize] = {double(n), mean, double(rows), tss, s->rss, s->initialRss, sd, r2,
                                          double(df), double(s->k)};
  for (int i = 0; i < kNlsSummarySize; ++i) {
    s->summaryWide[i] = values[i];
    s->summary[i] = NumStoreFloat(values[i]);
  }
  if (std::isnan(r2) || UtlIsMissing(float(r2))) s->summary[7] = UtlMissingValue();
}

// Needs the summary and the matrix in work. Everything starts as missing and stays so for an exact
// fit or zero degrees of freedom, where no error variance can be estimated.
void ComputeParameterStatistics(NlsFitState* s) {
  const size_t k = size_t(s->k);
  const double missing = NumMissingDouble();
  s->stdErr.assign(k, missing);
  s->tValue.assign(k, missing);
  s->probT.assign(k, missing);
  const int32_t df = static_cast<int32_t>(s->summaryWide[8]);
  if (ExactFit(s) || df == 0) return;
  const double sd = s->summaryWide[6];
  for (size_t i = 0; i < k; ++i) {
    // The diagonal element is scaled by the error variance: 0.25 with a deviation of 2 gives a
    // variance of 1, and an estimate of 3 then has a t value of 3.
    const double variance = s->work[i * k + i] * sd * sd;
    // Written as a negation so that NaN is also skipped and the parameter keeps its missing
    // statistics.
    if (!(variance > 0.0)) continue;
    const double se = std::sqrt(variance);
    s->stdErr[i] = se;
    s->tValue[i] = s->params[i] / se;
    // The upper tail of the absolute t value is doubled for a two-sided probability.
    s->probT[i] = 2.0 * StudentTUpperTail(std::fabs(s->tValue[i]), df);
  }
}

// The half-width at a row is c times the square root of 1 + g'Cg, with g the derivatives at that
// row and C the unscaled covariance. The 1 stands for the scatter of a single observation around
// the curve. The derivative columns must already belong to the same rows as the predicted values.
int16_t ComputeConfidenceBands(NlsFitState* s, int32_t rows) {
  const size_t k = size_t(s->k);
  const double missing = NumMissingDouble();
  std::vector<double> factor(size_t(rows), missing);
  for (size_t row = 0; row < size_t(rows); ++row) {
    bool valid = true;
    // A missing derivative leaves the factor missing, and with it both limits of that row at every
    // level.
    for (size_t j = 0; j < k && valid; ++j) valid = !UtlIsMissing(s->derivatives[j][row]);
    if (!valid) continue;
    double q = 0.0;
    for (size_t i = 0; i < k; ++i)
      for (size_t j = 0; j < k; ++j)
        q += double(s->derivatives[i][row]) * s->covariance[i * k + j] * double(s->derivatives[j][row]);
    factor[row] = std::sqrt(1.0 + q);
  }
  const std::vector<float>& predicted = s->havePrediction ? s->predictionValues : s->predicted;
  const float sd = s->summary[6];
  const float df = s->summary[8];
  s->upper.assign(s->levels.size(), {});
  s->lower.assign(s->levels.size(), {});
  for (size_t l = 0; l < s->levels.size(); ++l) {
    const float level = s->levels[l];
    double c = 0.0;
    // Full coverage would need infinite limits, so the level is reported and its two vectors stay
    // empty; the writer skips empty ones.
    if (level == 1.0f) {
      UtlReportMessage(10557, "");
      continue;
    }
    if (level == 0.0f) {
      UtlReportMessage(10556, "");
      // Level 0 asks for a band of one error deviation instead of a probability.
      c = sd;
    } else {
      // The inverse is taken in the lower tail, 0.025 for a level of 0.95, where it is negative;
      // the minus sign makes c positive. With c = 1 and a factor of 1.2, a prediction of 10 gets
      // the limits 11.2 and 8.8.
      c = -double(sd) * double(StudentTInverse(static_cast<float>((1.0 - double(level)) * 0.5), df));
    }
    std::vector<float>& up = s->upper[l];
    std::vector<float>& down = s->lower[l];
    up.resize(size_t(rows));
    down.resize(size_t(rows));
    for (size_t row = 0; row < size_t(rows); ++row) {
      const bool valid = !std::isnan(factor[row]) && !UtlIsMissing(float(factor[row]));
      up[row] = valid ? NumStoreFloat(double(predicted[row]) + c * factor[row]) : UtlMissingValue();
      down[row] = valid ? NumStoreFloat(double(predicted[row]) - c * factor[row]) : UtlMissingValue();
    }
  }
  return 0;
}

int16_t ComputeOptionalOutputs(NlsFitState* s) {
  const size_t k = size_t(s->k);
  // The bands need the matrix even if it was not requested as output. In that case it is cleared
  // again at the end, since the writer takes a filled matrix as the request to write it.
  if ((s->outputs & kNlsCovariance) || !s->levels.empty()) s->covariance = s->work;
  // Partials and residuals describe the fitted rows, so they are computed before a prediction
  // rebinds the model and has the derivatives computed for other rows.
  if (s->outputs & kNlsPartials) {
    s->partial.resize(k);
    for (size_t i = 0; i < k; ++i) s->partial[i] = RSSGradientComponent(s, int(i));
  }
  if (s->outputs & kNlsResiduals) {
    s->residuals.resize(s->y.size());
    for (size_t row = 0; row < s->y.size(); ++row)
      s->residuals[row] =
          NumStoreFloat((double(s->y[row]) - double(s->predicted[row])) * std::sqrt(W(s, row)));
  }
  int32_t rows = s->rowCount;
  if (s->predictionX) {
    if (int16_t code = BindModelX(s, s->predictionX)) return code;
    rows = s->predictionX->length;
    if (int16_t code = EvaluateNlsModel(s, s->params, rows, &s->predictionValues)) return code;
    s->havePrediction = true;
    if (!s->levels.empty()) {
      std::vector<float> kept = s->predicted;
      // The derivatives must be computed against model values of the same rows, so the prediction
      // takes the place of the fitted values for this call. The fitted values are put back before
      // the code is tested, and so also after a failure.
      s->predicted = s->predictionValues;
      int16_t code = ComputeDerivativeColumns(s, s->params, rows);
      s->predicted = std::move(kept);
      if (code) return code;
    }
  }
  if (!s->levels.empty())
    if (int16_t code = ComputeConfidenceBands(s, rows)) return code;
  if (!(s->outputs & kNlsCovariance)) s->covariance.clear();
  return 0;
}

// ---------------------------------------------------------------- writing

struct Writer {
  NlsFitState* s;
  char base[kResultNameSize];
  int16_t code = 0;

  int32_t Floats(int32_t sheet, const char* suffix, const std::vector<float>& values) {
    char name[kResultNameSize];
    // The call gets a copy of the name, so base stays the same for the next column.
    std::memcpy(name, base, sizeof name);
    int16_t column = 0;
    return WriteFloatsAsResultColumn(sheet, &column, 'F', name, suffix, values.data(),
                                     static_cast<int32_t>(values.size()), &code);
  }
  int32_t Doubles(int32_t sheet, const char* suffix, const std::vector<double>& values) {
    std::vector<float> floats;
    for (double v : values) floats.push_back(NumStoreFloat(v));
    return Floats(sheet, suffix, floats);
  }
  int32_t Texts(int32_t sheet, const char* suffix, const std::vector<std::string>& texts) {
    // Cells are 32 bytes wide and zero-filled, so a text keeps at most 31 characters and its
    // terminator.
    std::vector<char> cells(texts.size() * 32, '\0');
    for (size_t i = 0; i < texts.size(); ++i) std::snprintf(&cells[i * 32], 32, "%s", texts[i].c_str());
    char name[kResultNameSize];
    std::memcpy(name, base, sizeof name);
    int16_t column = 0;
    return WriteFloatsAsResultColumn(sheet, &column, 'S', name, suffix, cells.data(),
                                     static_cast<int32_t>(texts.size()), &code);
  }
};

// The order follows the summary values. Slot 0 is null because its label depends on whether the
// iteration converged.
const char* const kLabels[kNlsSummarySize] = {
    nullptr,           "Mean of Dep. Var.",   "Number of Obs",           "Total Sum of Squares",
    "Resid. Sum of Squares (RSS)", "Initial RSS", "Std. Dev. of Error", "R-squared",
    "Degrees of Freedom (df)", "Number of Parameters (K)"};
const char* const kWeightedLabels[kNlsSummarySize] = {
    nullptr,           "Wgt Mean of Dep. Var.", "Number of Obs",         "Wgt Total Sum of Squares",
    "Wgt Resid Sum of Squares (RSS)", "Wgt Initial RSS", "Wgt Std. Dev. of Error", "Wgt R-squared",
    "Degrees of Freedom (df)", "Number of Parameters (K)"};

// A writer that failed without setting a code still has to yield an error, hence the 550.
int16_t Failed(const Writer& writer) { return writer.code ? writer.code : 550; }

}  // namespace

int16_t ComputeNlsResults(NlsFitState* s, int n) {
  ComputeNlsSummary(s, n);
  ComputeParameterStatistics(s);
  return ComputeOptionalOutputs(s);
}

int16_t WriteNlsResults(NlsFitState* s) {
  Writer writer{s, {}};
  if (int16_t code = ColumnNameOrNumber(s->depSpec->sheets[0], s->depSpec->columns[0], writer.base)) return code;
  {
    const char* text = writer.base;
    while (*text == ' ') ++text;
    const long number = std::strtol(text, nullptr, 10);
    // A column known only by its number gets an underscore in front, so 3 becomes _3 and the
    // result names do not begin with a digit.
    if (number != 0) std::snprintf(writer.base, sizeof writer.base, "_%ld", number);
  }
  const int32_t sheet = s->outputSheet;
  const bool weighted = !s->w.empty();
  const char* labels[kNlsSummarySize];
  int width = 0;
  for (int i = 0; i < kNlsSummarySize; ++i) {
    labels[i] = i == 0 ? ((s->outputs & kNlsConverged) ? "Iterations to Convergence" : "Iterations without Convergence")
                       : (weighted ? kWeightedLabels : kLabels)[i];
    width = std::max(width, static_cast<int>(std::strlen(labels[i])));
  }
  char name[kResultNameSize];
  std::memcpy(name, writer.base, sizeof name);
  int16_t column = 0;
  if (MakeResultColName("_NONLINLS", name) || !WriteLabelColumn(labels, kNlsSummarySize, &column, name, sheet, width))
    return 550;
  std::vector<float> summary(s->summary, s->summary + kNlsSummarySize);
  if (writer.Floats(sheet, "_SUMMARY", summary) < 0) return Failed(writer);
  // Stands in when the caller wants no column numbers, which spares a null test at each assignment
  // below.
  NlsResultColumns unused;
  NlsResultColumns& written = s->written ? *s->written : unused;
  if ((written.names = writer.Texts(sheet, "_VARS", s->paramNames)) < 0) return Failed(writer);
  if ((written.estimates = writer.Doubles(sheet, "_PARMS", s->params)) < 0 ||
      writer.Doubles(sheet, "_STDERR", s->stdErr) < 0 ||
      writer.Doubles(sheet, "_TVALS", s->tValue) < 0 || writer.Doubles(sheet, "_PROBT", s->probT) < 0)
    return Failed(writer);
  if ((s->outputs & kNlsPartials) && writer.Doubles(sheet, "_PARTIAL", s->partial) < 0) return Failed(writer);
  if (s->havePrediction || (s->outputs & kNlsPredicted)) {
    // Values for the prediction range take precedence over the fitted ones, so one fit writes a
    // single _PRED column.
    if ((written.curveY = writer.Floats(sheet, "_PRED", s->havePrediction ? s->predictionValues : s->predicted)) < 0)
      return Failed(writer);
  }
  if (s->havePrediction && s->predictionX) {
    std::vector<float> x;
    ReadColumnFloats(s->predictionX, &x);
    if ((written.curveX = writer.Floats(sheet, "_PREDX", x)) < 0) return Failed(writer);
  }
  // The bands may not have been computed at all, so the size of upper limits the loop too.
  for (size_t l = 0; l < s->levels.size() && l < s->upper.size(); ++l) {
    const float level = s->levels[l];
    if (level == 1.0f || level == 100.0f || s->upper[l].empty()) continue;
    char up[16], down[16];
    if (level == 0.0f) {
      std::snprintf(up, sizeof up, "_UP_SD");
      std::snprintf(down, sizeof down, "_DN_SD");
    } else {
      // Rounding matters here: 0.95 held as a float times 1000 lies just below 950, and cutting it
      // off would name the column _UP949.
      const int part = static_cast<int>(std::round(double(level) * 1000.0));
      std::snprintf(up, sizeof up, "_UP%03d", part);
      std::snprintf(down, sizeof down, "_DN%03d", part);
    }
    const int32_t upColumn = writer.Floats(sheet, up, s->upper[l]);
    const int32_t downColumn = upColumn < 0 ? -1 : writer.Floats(sheet, down, s->lower[l]);
    if (upColumn < 0 || downColumn < 0) return Failed(writer);
    written.upper.push_back(upColumn);
    written.lower.push_back(downColumn);
  }
  if ((s->outputs & kNlsResiduals) && writer.Floats(sheet, "_RESID", s->residuals) < 0) return Failed(writer);
  if (!s->covariance.empty()) {
    std::vector<char> cells(size_t(s->k) * 32, '\0');
    for (size_t i = 0; i < size_t(s->k); ++i) std::snprintf(&cells[i * 32], 32, "%s", s->paramNames[i].c_str());
    int16_t covar = 0;
    if (WriteTextsAsNamedColumn(sheet, &covar, "_COVAR", reinterpret_cast<const char(*)[32]>(cells.data()), s->k,
                                &writer.code) < 0)
      return Failed(writer);
    for (size_t i = 0; i < size_t(s->k); ++i) {
      std::vector<double> values;
      // Walks down the rows j of column i, in the order of the names in _COVAR. For two parameters
      // the second column takes elements 1 and 3.
      for (size_t j = 0; j < size_t(s->k); ++j) values.push_back(s->covariance[j * size_t(s->k) + i]);
      const std::string suffix = "_" + s->paramNames[i] + "_COVAR";
      if (writer.Doubles(sheet, suffix.c_str(), values) < 0) return Failed(writer);
    }
  }
  if (s->iterationSheet) {
    int history = FindOrLoadDataSheet(s->iterationSheetName.c_str());
    if (history < 0) history = NewDataSheet(s->iterationSheetName.c_str());
    if (history < 0) {
      // A negative sheet number carries the message number with its sign reversed.
      UtlReportMessage(-history, s->iterationSheetName);
      return 550;
    }
    // The suffixes run parallel to a history row: iteration, RSS, then the parameters. Each row
    // therefore needs two more values than there are parameters.
    std::vector<std::string> suffixes{"_Iteration", weighted ? "_WGT_RSS" : "_RSS"};
    for (const std::string& p : s->paramNames) suffixes.push_back("_" + p);
    for (size_t c = 0; c < suffixes.size(); ++c) {
      std::vector<float> values;
      for (const std::vector<float>& row : s->history) values.push_back(row[c]);
      if (writer.Floats(history, suffixes[c].c_str(), values) < 0) return Failed(writer);
    }
  }
  // Finding or creating the history sheet may have changed the current sheet, so the output sheet
  // is selected at the end.
  SetCurrentDataSheet(sheet);
  return 0;
}
