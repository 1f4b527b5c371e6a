/*
 * Runs a regression on a plot's X and Y and stores the curve, its confidence bands and a Y extent
 * as derived vectors of that plot. QkFitCurve drives it: it reads the two columns, hands them with
 * the model, levels and prediction sequence to the regression engine, stores what comes back, then
 * formats the equation and optionally writes the results to a data sheet. FitState holds the
 * objects that live through the whole fit, so an early return needs no release of its own for
 * them. A failure empties the five output vectors, so a partly stored fit does not stay behind.
 */
#include "plots/fit_curve.h"

#include <cmath>
#include <cstdio>

#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr const char* kFitText = "in curve fit";

void Report(int number) { UtlReportMessage(number, kFitText, kUtlNoPosition, kUtlNoPosition); }

// Formats one number or term at a time; a piece longer than 63 characters is cut by snprintf, not
// overrun.
std::string Format(const char* format, auto... values) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// What one fit holds; released on every way out.
struct FitState {
  COL* x = nullptr;
  COL* y = nullptr;
  RegressionResult* result = nullptr;
  FLOATMAT* sequence = nullptr;
  ColumnList* upper = nullptr;
  ColumnList* lower = nullptr;
  ColumnList* extent = nullptr;
  ColumnRefList* sources = nullptr;
  ~FitState() {
    FreeRegressionResult(&result);
    FreeFLOATMAT(&sequence);
    DsFreeColumnList(&upper);
    DsFreeColumnList(&lower);
    DsFreeColumnList(&extent);
    DsFreeColumnRefList(sources);
    if (x) DsReleaseObject(&x);
    if (y) DsReleaseObject(&y);
  }
};

// Without a readable vector and with a length of 0 or less the answer is null, which QkFitCurve
// treats as a failed fit.
COL* VectorOrSequence(CQkPlotBase& plot, int16_t vector, int32_t length) {
  if (COL* column = plot.ReadVectorAsColumn(vector)) return column;
  return length > 0 ? NewSequenceCOL(length, 1.0f, 1.0f) : nullptr;
}

// Every column of the list appended to the target list; false when one
// cannot be.
bool AppendAll(ColumnList* target, const ColumnList* source) {
  // A null source counts as an empty list and succeeds. On failure the target keeps the columns
  // appended so far.
  for (int16_t i = 0; source && i < source->count; ++i)
    if (DsAppendToColumnList(target, source->columns[i]) != 0) return false;
  return true;
}

void StoreEmpties(CQkPlotBase& plot, const QkCurveFitArgs& a) {
  for (int16_t v : {a.curveX, a.curveY, a.upper, a.lower, a.extent}) plot.StoreDerivedVector(v, {});
}

// The results into the named data sheet (made visible when missing), after
// the sources of the plot's X and Y.
void SaveResults(CQkPlotBase& plot, const QkCurveFitArgs& a, FitState* s) {
  int sheet = CmdFindDataSheet(a.sheetName.c_str());
  if (!sheet) {
    int16_t made = 0;
    if (CmdNewDataSheet(a.sheetName.c_str(), 1, &made) != 0 || made <= 0) return;
    sheet = made;
  }
  int16_t ySheet = 0, yColumn = 0, xSheet = 0, xColumn = 0;
  // Both vectors need a sheet reference; without them nothing is written, and the fit itself still
  // counts.
  if (!plot.GetVectorReference(a.yVector, &ySheet, &yColumn) || !plot.GetVectorReference(a.xVector, &xSheet, &xColumn))
    return;
  // X goes in before Y, the same order as in the column list given to the fit.
  s->sources = DsNewColumnRefList(2);
  if (!s->sources || DsAddColumnRef(s->sources, xSheet, xColumn) != 0 ||
      DsAddColumnRef(s->sources, ySheet, yColumn) != 0) {
    Report(45502);
    return;
  }
  int16_t code = 0;
  WriteRegressionResults(s->result, s->sources, sheet, 0, 1, 0, &code);
  if (code) Report(code);
}

}  // namespace

// The flags matter for kind 0 only: {1,1,1} gives 4, {1,1,0} gives 2, {1,0,1} gives 1, and a zero
// first flag gives 0. Kinds 2 to 5 map to 1 to 4, so kind 3 is model 2, which the equation writes
// with log x.
int16_t QkFitModelCode(int16_t fitKind, const int16_t flags[3]) {
  switch (fitKind) {
    case 0:
      if (!flags[0]) return 0;
      if (flags[1] && flags[2]) return 4;
      if (flags[1]) return 2;
      if (flags[2]) return 1;
      return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
  }
}

float QkResolveAutoValue(int16_t code, float value) {
  if (code == 1) return UtlFloatFromBits(kUtlAutoBits);
  if (code == 2) return UtlFloatFromBits(kUtlDataBits);
  return value;
}

// The constant, when there is one, is the first coefficient and the terms follow it. With model 0
// and the values 2, 3, -0.5 the text is "2 + 3*x - 0.5*x[2]".
std::string QkFormatFitEquation(const RegressionResult& r) {
  const int m = r.curveType;
  const bool constant = r.hasConstant != 0;
  const DoubleMatrix* a = r.coefficients;
  const int values = a ? a->rows * a->cols : 0;
  const int terms = values - (constant ? 1 : 0);
  if (terms < 1) return "";
  const bool raised = m == 1 || m == 4;
  std::string text;
  // Models 1 and 4 open a bracket here that is closed after the loop: model 1 with constant 2 and
  // slope 0.5 gives "2 * e[(0.5*x)]".
  if (constant) text = Format("%0.4G", a->data[0]) + (m == 1 ? " * e[(" : m == 4 ? " * x[(" : "");
  else text = m == 1 ? "e[(" : m == 4 ? "x[(" : "";
  for (int i = 1; i <= terms; ++i) {
    const double e = a->data[i - 1 + (constant ? 1 : 0)];
    // Terms after the first print sign and size apart; a term that opens the expression prints the
    // signed value itself.
    const char s = e >= 0.0 ? '+' : '-';
    const double g = std::fabs(e);
    switch (m) {
      case 1: text += i == 1 ? Format("%0.4G*x", e) : Format(" %c %0.4G*x[%d]", s, g, i); break;
      case 2:
        text += i > 1 ? Format(" %c %0.4G*(log x)[%d]", s, g, i)
                : constant ? Format(" %c %0.4G*log x", s, g) : Format("%0.4G*log x", e);
        break;
      case 3:
        text += i > 1 ? Format(" %c %0.4G*(ln x)[%d]", s, g, i)
                : constant ? Format(" %c %0.4G*ln x", s, g) : Format("%0.4G*ln x", e);
        break;
      case 4:
        // The first term of model 4 has no x, so the powers lag by one: constant 2 with 1.5 and
        // 0.3 gives "2 * x[(1.5 + 0.3*ln x)]".
        text += i == 1 ? Format("%0.4G", e) : i == 2 ? Format(" %c %0.4G*ln x", s, g)
                                                     : Format(" %c %0.4G*ln x[%d]", s, g, i - 1);
        break;
      default:
        text += i > 1 ? Format(" %c %0.4G*x[%d]", s, g, i)
                : constant ? Format(" %c %0.4G*x", s, g) : Format("%0.4G*x", e);
        break;
    }
  }
  if (raised) text += ")]";
  return text;
}

int16_t QkFitCurve(CQkPlotBase& plot, const QkCurveFitArgs& a, int32_t* bandLength, std::string* equation) {
  *bandLength = 0;
  const int16_t model = QkFitModelCode(a.fitKind, a.flags);
  FitState s;
  s.x = VectorOrSequence(plot, a.xVector, a.sequenceLength);
  s.y = VectorOrSequence(plot, a.yVector, a.sequenceLength);
  // What a failure leaves: no curve, no bands, no equation.
  auto fail = [&] {
    StoreEmpties(plot, a);
    equation->clear();
    *bandLength = 0;
    return int16_t{0};
  };
  if (!s.x || !s.y) return fail();
  // The list and the levels stay out of FitState because the fit takes them over; until that call
  // each early return must free them by hand.
  ColumnList* list = DsNewColumnList(2);
  if (!list || DsAppendToColumnList(list, s.x) != 0 || DsAppendToColumnList(list, s.y) != 0) {
    DsFreeColumnList(&list);
    Report(45502);
    return fail();
  }
  s.sequence = NewFLOATMAT(4, 1);
  FLOATMAT* levels = NewFLOATMAT(static_cast<int16_t>(a.levels.size()), 1);
  if (!s.sequence || !levels) {
    DsFreeColumnList(&list);
    FreeFLOATMAT(&levels);
    Report(45502);
    return fail();
  }
  float* seq = s.sequence->Values();
  // The four rows are point count, start, end and step, in this order.
  seq[0] = QkResolveAutoValue(a.points.code, static_cast<float>(a.points.count));
  seq[1] = QkResolveAutoValue(a.start.code, a.start.value);
  seq[2] = QkResolveAutoValue(a.end.code, a.end.value);
  seq[3] = QkResolveAutoValue(a.step.code, a.step.value);
  // A level above 1 is taken as a percentage: 95 becomes 0.95, while 0.95 and 1 stay as they are.
  for (size_t i = 0; i < a.levels.size(); ++i)
    levels->Values()[i] = a.levels[i] > 1.0f ? a.levels[i] * 0.01f : a.levels[i];

  int16_t code = 0;
  // The fit owns the list and the levels from here on.
  s.result = FitRegression(list, a.order < 2 ? 0 : a.order, a.noConstant ? 0 : 1, 0, 1, 0, model, levels,
                           s.sequence, &code);
  // A null result without a code is reported as 75, so that this failure is not silent.
  if (code || !s.result) {
    Report(code ? code : 75);
    return fail();
  }
  RegressionResult& r = *s.result;
  if (!plot.StoreDerivedColumn(a.curveY, r.predicted) || !plot.StoreDerivedColumn(a.curveX, r.predictionX))
    return fail();

  // The extent gathers Y, the curve and the widest band, so that a Y range taken from it covers
  // them.
  s.extent = DsNewColumnList(4);
  if (!s.extent || DsAppendToColumnList(s.extent, s.y) != 0 || DsAppendToColumnList(s.extent, r.predicted) != 0) {
    Report(45502);
    return fail();
  }
  const ConfidenceBounds* bounds = r.bounds;
  const int n = bounds && bounds->upper && bounds->lower ? std::min(bounds->upper->count, bounds->lower->count) : 0;
  if (n >= 1) {
    s.upper = DsNewColumnList(n);
    s.lower = DsNewColumnList(n);
    if (!s.upper || !s.lower || !AppendAll(s.upper, bounds->upper) || !AppendAll(s.lower, bounds->lower)) {
      Report(45502);
      return fail();
    }
    const COL* first = bounds->upper->columns[0];
    *bandLength = first ? first->length : 0;
    // The widest band: the largest level, the first of equal ones.
    int widest = 0;
    // Without level values the first band is used; levels 0.9, 0.99, 0.95 pick index 1.
    const float* level = bounds->levels ? bounds->levels->Values() : nullptr;
    for (int i = 1; level && i < n && i < bounds->levels->rows; ++i)
      if (level[i] > level[widest]) widest = i;
    if (!plot.StoreDerivedColumns(a.upper, s.upper) || !plot.StoreDerivedColumns(a.lower, s.lower) ||
        DsAppendToColumnList(s.extent, bounds->lower->columns[widest]) != 0 ||
        DsAppendToColumnList(s.extent, bounds->upper->columns[widest]) != 0) {
      Report(45502);
      return fail();
    }
  } else {
    // Without bands both edge vectors are emptied, or those of an earlier fit would remain.
    plot.StoreDerivedVector(a.upper, {});
    plot.StoreDerivedVector(a.lower, {});
  }
  const int16_t stored = static_cast<int16_t>(plot.StoreDerivedColumns(a.extent, s.extent));
  *equation = QkFormatFitEquation(r);
  // Trouble while saving does not change the answer, which was settled by storing the extent.
  if (a.save && !a.sheetName.empty()) SaveResults(plot, a, &s);
  return stored;
}
