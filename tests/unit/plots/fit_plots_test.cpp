// The curve-fit plots: the equation text, the linear fit against R's lm and
// predict, the nonlinear fit against R's nls, the structured fit request and
// its refusals, the bands and their drawing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plot_support.h"
#include "plots/fit_curve.h"
#include "plots/fit_plot.h"
#include "plots/nonlin_fit.h"
#include "plots/nonlin_plot.h"
#include "qkgc.h"
#include "qknum.h"
#include "qkproj.h"

// The text entry of the command, counted as group_stats_test counts the
// others: the plots must reach the fit by its structured entry alone.
extern int g_interpCalls;
namespace {
int g_commandCalls = 0;
}  // namespace
// This definition stands outside the unnamed namespace because it needs external linkage to take
// the place of the library's function of the same name. Each call is counted and then passed on.
int16_t NonLinLSCommand(const char* text, int line, int column) {
  ++g_commandCalls;
  // RTLD_NEXT looks for the symbol after the object that asks, so it doesn't find this function
  // again. The string is the mangled name for (const char*, int, int); a changed signature needs a
  // new string, or the lookup gives null and the call just returns 1.
  static auto next = reinterpret_cast<int16_t (*)(const char*, int, int)>(dlsym(RTLD_NEXT, "_Z15NonLinLSCommandPKcii"));
  return next ? next(text, line, column) : 1;
}

namespace {

// The rows of a fixture of ours, by column name; texts are kept apart.
struct Fixture {
  // The columns run in parallel with cases: entry i of each belongs to row i. Rows() depends on
  // this, so a fixture that has a case column needs complete rows.
  std::map<std::string, std::vector<double>> numbers;
  std::vector<std::string> cases;
};
Fixture ReadFixture(const char* name) {
  Fixture f;
  std::ifstream file(std::string(PLOTS_TEST_DATA) + "/" + name);
  EXPECT_TRUE(file) << name;
  std::vector<std::string> header;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cells(line);
    std::vector<std::string> row;
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
    // The first line that is neither empty nor a remark gives the column names; rows after it are
    // stored under them by position.
    if (header.empty()) {
      header = row;
      continue;
    }
    for (size_t i = 0; i < row.size() && i < header.size(); ++i) {
      if (header[i] == "case") f.cases.push_back(row[i]);
      else f.numbers[header[i]].push_back(std::stod(row[i]));
    }
  }
  return f;
}

// The rows of one case (and order) of a fixture's column.
std::vector<double> Rows(const Fixture& f, const std::string& column, const std::string& name, double order = 0) {
  std::vector<double> values;
  for (size_t i = 0; i < f.cases.size(); ++i)
    if (f.cases[i] == name && (order == 0 || f.numbers.at("order")[i] == order))
      values.push_back(f.numbers.at(column)[i]);
  return values;
}

// Values agree within the relative tolerance of the largest of them: band
// edges pass close to 0, where their own relative error means nothing.
void ExpectScaled(const std::vector<double>& actual, const std::vector<double>& expected, double relative,
                  const std::string& what) {
  // ASSERT_EQ leaves only this helper, not the calling test, but it keeps the loop below from
  // reading past the shorter vector.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  double scale = 0;
  for (double v : expected) scale = std::max(scale, std::abs(v));
  // With a largest expected value of 32 and a relative tolerance of 1e-5, each value may be off by
  // 3.2e-4, however small it is itself.
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], scale * relative) << what << " at " << i;
}

const std::vector<double> kTenX = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const std::vector<double> kTenY = {5.3, 7.9, 11.2, 13.8, 17.1, 20.2, 22.8, 26.1, 29.0, 31.9};
const std::vector<double> kSixX = {0, 1, 2, 3, 4, 5};
const std::vector<double> kSixY = {2.1, 2.9, 4.6, 7.3, 11.8, 19.5};

// The fixture holds at most one linear and one nonlinear plot, both on sheet "S", and lends the
// task a shared context for the time of the test. Tests change settings through setters, call
// SyncSettings where a plot has already computed, and read the results as numbered vectors.
class FitPlots : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    previous_ = UtlGetTaskData()->pSharedContext;
    UtlGetTaskData()->pSharedContext = &work_;
    work_.scale = 1.0f;
    // Both counters are global and would carry calls over from earlier tests; the tests that
    // expect 0 need them cleared here.
    g_interpCalls = g_commandCalls = 0;
  }
  void TearDown() override {
    // Worker and trace are global hooks into functions of this test, so they are cleared here even
    // when an ASSERT ended the test early. The plots go next, while the shared context they were
    // used with is still in place.
    QkSetNonlinearWorker(nullptr);
    QkGcSetCallTrace(nullptr);
    linear_ = UtlRef<CQkLinearCFPlot>();
    nonlinear_ = UtlRef<CQkNonlinCFPlot>();
    UtlGetTaskData()->pSharedContext = previous_;
    PlotTest::TearDown();
  }
  // A second call replaces the plot, so a reference from an earlier call must not be used after
  // it. The same holds for Nonlinear().
  CQkLinearCFPlot& Linear(const std::vector<double>& x, const std::vector<double>& y, int16_t points) {
    linear_ = UtlRef<CQkLinearCFPlot>(static_cast<CQkLinearCFPlot*>(CQkLinearCFPlot::Create()));
    Bind(x, y, *linear_.get());
    // Code 0 means that the count is taken as given: the curve has exactly this many points.
    QkCountCode count{points, 0};
    linear_->SetCurvePoints(&count);
    return *linear_.get();
  }
  CQkNonlinCFPlot& Nonlinear(const std::vector<double>& x, const std::vector<double>& y, int16_t points) {
    nonlinear_ = UtlRef<CQkNonlinCFPlot>(static_cast<CQkNonlinCFPlot*>(CQkNonlinCFPlot::Create()));
    Bind(x, y, *nonlinear_.get());
    CString model = "a*exp(b*_x)", parameters = "a = 1, b = 0.5";
    nonlinear_->SetModel(&model);
    nonlinear_->SetParameters(&parameters);
    QkCountCode count{points, 0};
    nonlinear_->SetCurvePoints(&count);
    return *nonlinear_.get();
  }
  // The name hides the base class's Bind, hence the qualified call below. With an empty x no such
  // column is written and the plot is bound without one.
  void Bind(const std::vector<double>& x, const std::vector<double>& y, CQkPlotBase& plot) {
    const int s = Sheet("S");
    if (!x.empty()) Floats(s, "x", x);
    // x is written before y, which makes y column 2 of the sheet; TheFitIsAskedForByStructure
    // expects that number.
    Floats(s, "y", y);
    PlotTest::Bind(plot, "S", {x.empty() ? "" : "x", "y"});
  }
  // Switches the bands of the given 1-based numbers on.
  static void ShowBands(CQkFitPlotBase& plot, std::vector<int> numbers) {
    // The children have to exist before they can be indexed, so they are brought up to date first.
    // Numbers from 1 to 8 are valid, and a style other than 0 turns a band on.
    plot.SyncChildItems();
    std::vector<CQkByConfBnd*> bands = QkBandChildren(plot);
    for (int n : numbers) {
      int16_t style = 1;
      bands[size_t(n - 1)]->SetBandLineStyle(&style);
    }
  }

  // Whether a message of the number (and argument, when given) was reported.
  bool Has(int number, const std::string& argument = "") const {
    // An empty argument matches any message of that number, so an argument is worth giving where
    // the number alone says too little, as with 10246.
    for (const UtlMessage& m : messages_->Messages())
      if (m.number == number && (argument.empty() || m.argument == argument)) return true;
    return false;
  }
  std::string Told() const {
    std::string all;
    for (const UtlMessage& m : messages_->Messages()) all += std::to_string(m.number) + " " + m.argument + "\n";
    return all;
  }

  NumericsWork work_{};
  NumericsWork* previous_ = nullptr;
  UtlRef<CQkLinearCFPlot> linear_;
  UtlRef<CQkNonlinCFPlot> nonlinear_;
};

// ---------------------------------------------------------------- equations
TEST(FitEquation, EachModelWritesItsTerms) {
  struct Case {
    int16_t model, constant;
    std::vector<double> coefficients;
    const char* text;
  } cases[] = {
      {0, 1, {2, 3}, "2 + 3*x"},
      {0, 0, {3}, "3*x"},
      {0, 1, {1, -0.5, 0.25}, "1 - 0.5*x + 0.25*x[2]"},
      {1, 1, {2, 0.3}, "2 * e[(0.3*x)]"},
      {2, 1, {1.5, 2}, "1.5 + 2*log x"},
      {3, 1, {1.5, -2}, "1.5 - 2*ln x"},
      {3, 0, {2}, "2*ln x"},
      {4, 1, {2, 1.5, 0.1}, "2 * x[(1.5 + 0.1*ln x)]"},
      {1, 0, {0.3}, "e[(0.3*x)]"},
  };
  for (const Case& c : cases) {
    // The matrix takes a pointer that isn't const, so it gets a copy, which has to live until the
    // text is made.
    std::vector<double> values = c.coefficients;
    DoubleMatrix matrix{static_cast<int16_t>(values.size()), 1, values.data()};
    RegressionResult result{};
    result.curveType = c.model;
    result.hasConstant = c.constant;
    result.coefficients = &matrix;
    EXPECT_EQ(QkFormatFitEquation(result), c.text);
  }
}

TEST(FitEquation, HighOrdersAreNotCut) {
  std::vector<double> ones(31, 1.0);
  DoubleMatrix matrix{31, 1, ones.data()};
  RegressionResult result{};
  result.hasConstant = 1;
  result.coefficients = &matrix;
  const std::string text = QkFormatFitEquation(result);
  // The length can be counted: "1" and " + 1*x" are 7 characters, the powers 2 to 9 add 8 * 9 =
  // 72, and the powers 10 to 30 add 21 * 10 = 210, together 289.
  EXPECT_EQ(text.size(), 289u);
  EXPECT_TRUE(text.ends_with("+ 1*x[30]")) << text;
}

// ---------------------------------------------------------------- the linear fit
TEST_F(FitPlots, TheLinearFitMeetsRsPredictionBands) {
  // Four points over x from 1 to 10 lie 3 apart, at 1, 4, 7 and 10. The curve follows 2.14 + 2.98
  // * x, which gives 14.06 at 4.
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  EXPECT_EQ(plot.ComputeDerivedData(8, 0, 0, 0, 0), 1);
  ShowBands(plot, {1, 2});
  plot.SyncSettings(0);
  ExpectValues(Vector(plot, 8), {1, 4, 7, 10}, 1e-6, "curve x");
  ExpectValues(Vector(plot, 9), {5.12, 14.06, 23, 31.94}, 1e-5, "curve y");
  // The bands follow one another in the vector: four values of the 0.99 band, then four of the
  // 0.95 band. Vector 12 repeats the x values to match.
  ExpectValues(Vector(plot, 10), {5.80526, 14.6872, 23.6272, 32.6253, 5.59095, 14.4911, 23.4311, 32.4110}, 1e-5,
               "upper");
  ExpectValues(Vector(plot, 11), {4.43474, 13.4328, 22.3728, 31.2547, 4.64905, 13.6289, 22.5689, 31.4690}, 1e-5,
               "lower");
  ExpectValues(Vector(plot, 12), {1, 4, 7, 10, 1, 4, 7, 10}, 1e-6, "band x");
  // The extent is the ten data values, the four curve values, then the lower and upper edge of the
  // first band alone: 22 values, though two bands are on. The 0.99 band is the wider one and
  // encloses the other.
  std::vector<double> extent = kTenY;
  for (double v : {5.12, 14.06, 23.0, 31.94, 4.43474, 13.4328, 22.3728, 31.2547, 5.80526, 14.6872, 23.6272, 32.6253})
    extent.push_back(v);
  ExpectValues(Vector(plot, 13), extent, 1e-5, "extent");
  std::string text;
  EXPECT_EQ(plot.GetAnnotationText(&text), 1);
  EXPECT_EQ(text, "2.14 + 2.98*x");
  EXPECT_EQ(plot.GetBandCount(), 2);
  EXPECT_EQ(plot.GetBandLength(), 4);
}

TEST_F(FitPlots, SeededFitsMeetRAtBothOrders) {
  const Fixture data = ReadFixture("linear_fit_data.csv"), fits = ReadFixture("linear_fit.csv");
  for (int16_t order : {1, 2}) {
    CQkLinearCFPlot& plot = Linear(data.numbers.at("x"), data.numbers.at("y"), 20);
    plot.SetPolynomialOrder(&order);
    ShowBands(plot, {1, 2});
    const std::string what = "order " + std::to_string(order);
    ExpectValues(Vector(plot, 8), Rows(fits, "x", "seeded", order), 1e-5, what + " x");
    ExpectScaled(Vector(plot, 9), Rows(fits, "fit", "seeded", order), 1e-5, what + " fit");
    // The 99 percent rows come first and the 95 percent rows are added behind them, the order in
    // which the plot lays out its bands.
    std::vector<double> upper = Rows(fits, "upr99", "seeded", order), lower = Rows(fits, "lwr99", "seeded", order);
    for (double v : Rows(fits, "upr95", "seeded", order)) upper.push_back(v);
    for (double v : Rows(fits, "lwr95", "seeded", order)) lower.push_back(v);
    ExpectScaled(Vector(plot, 10), upper, 1e-5, what + " upper");
    ExpectScaled(Vector(plot, 11), lower, 1e-5, what + " lower");
  }
}

TEST_F(FitPlots, PercentLevelsAndLevelsAsFractionsGiveOneBand) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  ShowBands(plot, {2});
  // A copy is taken while the level is still 0.95, to compare with the edges after the same level
  // is given as 95.
  const std::vector<double> fraction = Vector(plot, 10);
  float percent = 95.0f;
  QkBandChildren(plot)[1]->SetLevel(&percent);
  plot.SyncSettings(0);
  ExpectValues(Vector(plot, 10), fraction, 1e-6, "95 and 0.95");
}

TEST_F(FitPlots, WithoutXTheFitIsAgainstTheRowNumbers) {
  CQkLinearCFPlot& plot = Linear({}, kTenY, 4);
  ExpectValues(Vector(plot, 9), {5.12, 14.06, 23, 31.94}, 1e-5);
  // The row numbers 1 to 10 are the same values as kTenX, so the curve must equal that of the
  // first linear test.
  ExpectValues(Vector(plot, 14), kTenX, 0);
}

TEST_F(FitPlots, NewPlotsHaveEightBandsSwitchedOff) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  // Reading the curve is enough to bring the bands into being; they are neither created nor
  // switched on here.
  Vector(plot, 9);
  std::vector<CQkByConfBnd*> bands = QkBandChildren(plot);
  ASSERT_EQ(bands.size(), 8u);
  const float levels[] = {0.99f, 0.95f, 0.90f, 0.85f, 0.80f, 0.75f, 0.70f, 0.65f};
  for (size_t i = 0; i < bands.size(); ++i) {
    EXPECT_EQ(bands[i]->GetObjectName(), "ConfidenceBound" + std::to_string(i + 1));
    EXPECT_FLOAT_EQ(bands[i]->Level(), levels[i]);
    EXPECT_EQ(bands[i]->Style(), 0);
  }
  EXPECT_TRUE(Vector(plot, 10).empty());
  EXPECT_TRUE(Vector(plot, 12).empty());
}

TEST_F(FitPlots, BandsLeftOutAndLevelChanges) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  ShowBands(plot, {2, 3, 5});
  std::vector<CQkByConfBnd*> bands = QkBandChildren(plot);
  float zero = 0.0f;
  int16_t negative = -1;
  // Three bands are on, but level 0 rules out the third and width -1 the fifth, so only the second
  // one counts.
  bands[2]->SetLevel(&zero);
  bands[4]->SetBandLineWidth(&negative);
  plot.SyncSettings(0);
  Vector(plot, 9);
  EXPECT_EQ(plot.GetBandCount(), 1);
  // 0.0002 of a level is a change; 0.00005 is not.
  float level = 0.9502f;
  bands[1]->SetLevel(&level);
  EXPECT_EQ(plot.SyncSettings(0), 1);
  level = 0.95025f;
  bands[1]->SetLevel(&level);
  EXPECT_EQ(plot.SyncSettings(0), 0);
}

TEST_F(FitPlots, ChildrenAfterTheEighthAreRemoved) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  const int32_t type = CmdGetTypeId("ConfidenceBound");
  // Eleven children are made directly, past the eight that a plot keeps. The next synchronisation
  // must drop the surplus from the end, leaving ConfidenceBound8 as the last.
  for (int i = 1; i <= 11; ++i) CmdCreateObject(type, &plot, ("ConfidenceBound" + std::to_string(i)).c_str(), -1);
  plot.SyncChildItems();
  EXPECT_EQ(QkBandChildren(plot).size(), 8u);
  EXPECT_EQ(QkBandChildren(plot).back()->GetObjectName(), "ConfidenceBound8");
}

TEST_F(FitPlots, AFailedFitLeavesNothing) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  ShowBands(plot, {1});
  // A good fit runs first, so that there are curve, bands and text for the failed one to clear
  // away; on a fresh plot the checks below would prove nothing.
  Vector(plot, 9);
  std::string text;
  ASSERT_EQ(plot.GetAnnotationText(&text), 1);
  // Data as the step: the fit refuses it.
  CQkGraphValue step{0.0f, 2};
  plot.SetCurveStep(&step);
  plot.SyncSettings(0);
  for (int16_t v : {8, 9, 10, 11, 13}) EXPECT_TRUE(Vector(plot, v).empty()) << v;
  EXPECT_EQ(plot.GetAnnotationText(&text), 0);
  EXPECT_EQ(plot.GetBandLength(), 0);
  EXPECT_TRUE(Has(598)) << Told();
}

TEST_F(FitPlots, SavedResultsGoToTheNamedSheet) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  int16_t save = 1;
  CString name = "Results";
  plot.SetSaveResults(&save);
  plot.SetResultSheet(&name);
  // Reading the curve runs the fit, and the fit writes the sheet; setting the name alone doesn't.
  Vector(plot, 9);
  const int sheet = CmdFindDataSheet("Results");
  ASSERT_GT(sheet, 0);
  EXPECT_GT(DsGetSheetRowCount(sheet), 0);
}

TEST_F(FitPlots, TheFactoriesGiveCurvesOverTheData) {
  UtlRef<CQkLinearCFPlot> made(static_cast<CQkLinearCFPlot*>(CQkLinearCFPlot::Create()));
  UtlRef<CQkNonlinCFPlot> nonlinear(static_cast<CQkNonlinCFPlot*>(CQkNonlinCFPlot::Create()));
  for (CQkCmdObject* object : {static_cast<CQkCmdObject*>(made.get()), static_cast<CQkCmdObject*>(nonlinear.get())}) {
    // The attributes are read by number, as a command would, which also checks that each number
    // leads to the right member. Code 2 takes the curve's ends from the data, and code 1 leaves
    // the step to the plot.
    CQkAttrValue points(1283), start(1349), end(1348), step(1347), style(1236), symbols(1398);
    for (CQkAttrValue* v : {&points, &start, &end, &step, &style, &symbols}) ASSERT_TRUE(v->Fill(object));
    EXPECT_EQ(points.CountCode().count, 100);
    EXPECT_EQ(points.CountCode().code, 0);
    EXPECT_EQ(start.FloatCode().code, 2);
    EXPECT_EQ(end.FloatCode().code, 2);
    EXPECT_EQ(step.FloatCode().code, 1);
    EXPECT_EQ(style.Short(), 1);
    EXPECT_EQ(symbols.Short(), 1);
  }
  int16_t kind = 0, order = 0, limit = 0;
  made->GetFitKind(&kind);
  made->GetPolynomialOrder(&order);
  nonlinear->GetIterationLimit(&limit);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(limit, 100);
  // A plot made as loading makes it starts from nothing.
  CQkLinearCFPlot plain;
  QkCountCode none{};
  plain.GetCurvePoints(&none);
  EXPECT_EQ(none.count, 0);
  // A new plot bound to data fits without further settings.
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 100);
  EXPECT_EQ(Vector(plot, 8).size(), 100u);
  EXPECT_FLOAT_EQ(Vector(plot, 8).back(), 10.0f);
}

// ---------------------------------------------------------------- drawing
std::vector<std::string> g_trace;
void Trace(const std::string& line) {
  // The text is cut at the first space from position 9 on, which keeps the name and the count:
  // "Polyline 4 ..." becomes "Polyline 4". The position works for "Markers 10" too, as its count
  // starts at 8.
  if (line.starts_with("Polyline") || line.starts_with("Markers")) g_trace.push_back(line.substr(0, line.find(' ', 9)));
}

TEST_F(FitPlots, TheDataTheCurveThenTheBandsAreDrawn) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 4);
  ShowBands(plot, {1, 2});
  Vector(plot, 12);
  plot.SyncSettings(0);
  for (int16_t onTop : {0, 1}) {
    plot.SetLinesFirst(&onTop);
    plot.SyncSettings(0);
    g_trace.clear();
    QkGcSetCallTrace(Trace);
    UtlRef<CQkCmdItem> item(plot.CreateDrawer(nullptr));
    // No surface is passed, since only the traced calls are compared.
    dynamic_cast<CQkDrawer*>(item.get())->Paint(nullptr);
    QkGcSetCallTrace(nullptr);
    // Five lines are one for the curve and two edges for each of two bands. The markers stand
    // before them or behind them, depending on the setting.
    std::vector<std::string> expected = {"Polyline 4", "Polyline 4", "Polyline 4", "Polyline 4", "Polyline 4"};
    expected.insert(onTop ? expected.end() : expected.begin(), "Markers 10");
    EXPECT_EQ(g_trace, expected) << onTop;
  }
}

TEST_F(FitPlots, BandsLongerThanOneBufferAreDrawnWhole) {
  CQkLinearCFPlot& plot = Linear(kTenX, kTenY, 20000);
  ShowBands(plot, {1, 2});
  Vector(plot, 12);
  plot.SyncSettings(0);
  ASSERT_EQ(plot.GetBandLength(), 20000);
  std::vector<std::string> lines;
  // A lambda without captures can still reach a static variable, so the pointer carries the local
  // vector into the trace. It is set anew on each run, and the trace is removed before the vector
  // goes out of scope.
  static std::vector<std::string>* sink;
  sink = &lines;
  QkGcSetCallTrace([](const std::string& line) {
    if (line.starts_with("Polyline")) sink->push_back(line.substr(0, line.find(' ', 9)));
  });
  UtlRef<CQkCmdItem> item(plot.CreateDrawer(nullptr));
  dynamic_cast<CQkDrawer*>(item.get())->Paint(nullptr);
  QkGcSetCallTrace(nullptr);
  // The curve in chunks of 100 (joined), then each edge of each band in a
  // piece of 16000 rows and one of the rest, starting at the piece's last row.
  ASSERT_EQ(lines.size(), 200u + 8u);
  for (size_t i = 200; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i], "Polyline 16000") << i;
    EXPECT_EQ(lines[i + 1], "Polyline 4001") << i;
  }
  // The second band's upper edge starts at row 20000 of vector 10.
  const std::vector<double> upper = Vector(plot, 10);
  ASSERT_EQ(upper.size(), 40000u);
  // Both entries belong to the same x, the first of the curve. The 0.95 edge must lie below the
  // 0.99 edge, which would fail if the second band were read from the wrong place.
  EXPECT_LT(upper[20000], upper[0]);
}

// ---------------------------------------------------------------- the nonlinear fit
TEST_F(FitPlots, TheNonlinearFitMeetsRsNls) {
  CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
  // Tight tolerances and a higher iteration limit keep the error from stopping early well below
  // the 1e-4 allowed against R.
  CString tight = "1e-10";
  int16_t limit = 500;
  plot.SetObjectiveTolerance(&tight);
  plot.SetParameterTolerance(&tight);
  plot.SetDerivativeTolerance(&tight);
  plot.SetIterationLimit(&limit);
  ExpectValues(Vector(plot, 8), {0, 2.5, 5}, 1e-6);
  ExpectValues(Vector(plot, 9), {1.75407, 5.83098, 19.3838}, 1e-4);
  std::string text;
  EXPECT_EQ(plot.GetAnnotationText(&text), 1);
  EXPECT_EQ(text, "a = 1.754 b = 0.4805 ");
  EXPECT_EQ(g_interpCalls, 0);
  EXPECT_EQ(g_commandCalls, 0);
  // The sheet "__$$__" exists only while the fit runs, as RecordRequest checks from inside;
  // afterwards the lookup must give 0.
  EXPECT_EQ(CmdFindDataSheet("__$$__"), 0);
}

TEST_F(FitPlots, TheSeededNonlinearFitMeetsRsNls) {
  const Fixture data = ReadFixture("nonlinear_fit_data.csv"), fits = ReadFixture("nonlinear_fit.csv");
  CQkNonlinCFPlot& plot = Nonlinear(data.numbers.at("x"), data.numbers.at("y"), 20);
  CString tight = "1e-10";
  plot.SetObjectiveTolerance(&tight);
  plot.SetParameterTolerance(&tight);
  ShowBands(plot, {2});
  ExpectValues(Vector(plot, 8), Rows(fits, "x", "seeded"), 1e-5);
  ExpectValues(Vector(plot, 9), Rows(fits, "fit", "seeded"), 1e-4);
  EXPECT_EQ(Vector(plot, 10).size(), 20u);
  // The extent holds 50 data values, 20 curve values, and the lower and upper edge of the one band
  // with 20 values each.
  EXPECT_EQ(Vector(plot, 13).size(), 50u + 20u + 40u);
}

// What the worker was asked, in place of the worker.
NlsRequest g_request;
int g_workerCalls = 0;
int16_t RecordRequest(const NlsRequest& request, NlsResultColumns*) {
  ++g_workerCalls;
  g_request = request;
  EXPECT_EQ(CmdFindDataSheet("__$$__"), request.outputSheet);
  return 549;
}

TEST_F(FitPlots, TheFitIsAskedForByStructure) {
  CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
  g_workerCalls = 0;
  QkSetNonlinearWorker(RecordRequest);
  Vector(plot, 9);
  ASSERT_EQ(g_workerCalls, 1);
  const int s = CmdFindDataSheet("S");
  EXPECT_EQ(g_request.dataSheet, s);
  EXPECT_EQ(g_request.depSheet, s);
  EXPECT_EQ(g_request.depColumn, 2);
  // _x has become \1, the reference to column 1 of the data sheet, where Bind wrote x.
  EXPECT_EQ(g_request.model, "a*exp(b*\\1)");
  EXPECT_EQ(g_request.parameters, "a = 1, b = 0.5");
  EXPECT_TRUE(g_request.weight.empty());
  // Settings that the user left alone must arrive as not given, which leaves the choice of their
  // defaults to the fit.
  EXPECT_FALSE(g_request.objective.given || g_request.parameter.given || g_request.partial.given ||
               g_request.deltaGiven || g_request.iterationsGiven || g_request.levelsGiven);
  ASSERT_TRUE(g_request.rangeGiven);
  EXPECT_EQ(g_request.range[0], 3.0f);
  // The marks for data and automatic are compared bit by bit, because an ordinary float comparison
  // would fail for a pattern that is not a number.
  EXPECT_EQ(UtlFloatBits(g_request.range[1]), kUtlDataBits);
  EXPECT_EQ(UtlFloatBits(g_request.range[2]), kUtlDataBits);
  EXPECT_EQ(UtlFloatBits(g_request.range[3]), kUtlAutoBits);
  EXPECT_GT(g_request.outputSheet, 0);
  EXPECT_EQ(CmdFindDataSheet("__$$__"), 0);
  EXPECT_EQ(g_interpCalls, 0);
  EXPECT_EQ(g_commandCalls, 0);
}

TEST_F(FitPlots, ModelsThatCouldBreakOutAreRefused) {
  struct Case {
    const char *model, *parameters;
    bool refused;
  } cases[] = {
      {"a*exp(b*_x); Remove S", "a = 1, b = 0.5", true},
      {"a*exp(b*_x)}", "a = 1, b = 0.5", true},
      {"a*exp(b*_x)", "a = 1; b = 0.5", true},
      {"a*exp(b*_x)\n", "a = 1, b = 0.5", true},
      {"@f(p0, _x)", "", false},
  };
  for (const Case& c : cases) {
    CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
    CString model = c.model, parameters = c.parameters;
    plot.SetModel(&model);
    plot.SetParameters(&parameters);
    g_workerCalls = 0;
    // Each case starts without messages, or the refusal of the case before would be found again.
    messages_->Clear();
    QkSetNonlinearWorker(RecordRequest);
    Vector(plot, 9);
    // A refused text must stop before the worker: the message alone wouldn't show that nothing was
    // run.
    EXPECT_EQ(g_workerCalls, c.refused ? 0 : 1) << c.model;
    EXPECT_EQ(Has(10246, kQkNlsBadModelText), c.refused) << c.model << Told();
  }
}

TEST_F(FitPlots, ModelsAreNeverCut) {
  CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
  std::string model = "a*exp(b*_x)";
  while (model.size() < 250) model += " + 0*_x";
  CString text = model;
  plot.SetModel(&text);
  g_workerCalls = 0;
  QkSetNonlinearWorker(RecordRequest);
  Vector(plot, 9);
  ASSERT_EQ(g_workerCalls, 1);
  // The model grows from 11 characters in steps of 7 to 256. Replacing _x by \1 keeps the length,
  // so it stays below the limit of 280, and the next loop takes it to 305, which is over.
  EXPECT_EQ(g_request.model, QkReplaceXName(model, "\\1"));
  // 280 characters or more after the replacement are refused.
  while (model.size() < 300) model += " + 0*_x";
  text = model;
  plot.SetModel(&text);
  plot.SyncSettings(0);
  messages_->Clear();
  Vector(plot, 9);
  // The count still stands at 1 from the first fit, so the longer model never reached the worker.
  EXPECT_EQ(g_workerCalls, 1);
  EXPECT_TRUE(Has(603)) << Told();
}

TEST_F(FitPlots, DroppedLevelsMakeNoBand) {
  CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
  ShowBands(plot, {1, 2});
  // A level of 100 percent has no finite band, so the first band falls out and the vectors hold
  // the three points of the second alone.
  float hundred = 100.0f;
  QkBandChildren(plot)[0]->SetLevel(&hundred);
  plot.SyncSettings(0);
  EXPECT_EQ(Vector(plot, 10).size(), 3u);
  EXPECT_EQ(plot.GetBandCount(), 1);
  EXPECT_EQ(Vector(plot, 12).size(), 3u);
  // Both bands kept: two of them, the 0.95 one second.
  float ninetyNine = 0.99f;
  QkBandChildren(plot)[0]->SetLevel(&ninetyNine);
  plot.SyncSettings(0);
  const std::vector<double> upper = Vector(plot, 10);
  ASSERT_EQ(upper.size(), 6u);
  // Entries 0 and 3 are the two bands at the same x; the 0.99 band comes first and has to reach
  // higher.
  EXPECT_GT(upper[0], upper[3]);
}

TEST(NonlinearFitText, XIsReplacedAsAWholeNameInOnePass) {
  // Capital _X counts as the name as well, while b_x and _xa only contain it and stay. Replacing
  // _x by itself would never end if the replaced text were searched again.
  struct Case {
    const char *model, *reference, *result;
  } cases[] = {
      {"a*exp(b*_x)", "\\1", "a*exp(b*\\1)"},
      {"_X + _x*b_x + _xa", "\\3", "\\3 + \\3*b_x + _xa"},
      {"_x", "_x", "_x"},
      {"f(_x,_x)", "\\12", "f(\\12,\\12)"},
  };
  for (const Case& c : cases) EXPECT_EQ(QkReplaceXName(c.model, c.reference), c.result) << c.model;
}

TEST(NonlinearFitText, TolerancesAreCNumbersOrPercentages) {
  // Empty text is valid but counts as not given, and blanks around a number are ignored. "0.5%"
  // keeps the value 0.5 and sets the relative mark instead of dividing by 100. A decimal comma is
  // refused.
  struct Case {
    const char* text;
    bool ok, given, relative;
    double value;
  } cases[] = {
      {"", true, false, false, 0},  {" 1e-10 ", true, true, false, 1e-10}, {"0.5%", true, true, true, 0.5},
      {"0,5", false, false, false, 0}, {"abc", false, false, false, 0},     {"%", false, false, false, 0},
  };
  for (const Case& c : cases) {
    NlsTolerance t;
    EXPECT_EQ(QkParseTolerance(c.text, true, &t), c.ok) << c.text;
    EXPECT_EQ(t.given, c.given) << c.text;
    EXPECT_EQ(t.relative, c.relative) << c.text;
    EXPECT_DOUBLE_EQ(t.value, c.value) << c.text;
  }
  NlsTolerance t;
  // The second argument says whether a percentage is allowed; without that permission "1%" is an
  // error.
  EXPECT_FALSE(QkParseTolerance("1%", false, &t));
}

TEST(NonlinearFitText, ParameterTextStaysBelowEightyCharacters) {
  EXPECT_EQ(QkFormatNlsParameters({"a", "b"}, {1.7540652f, 0.4804999f}), "a = 1.754 b = 0.4805 ");
  const std::string longName(70, 'p');
  // An entry that is left out goes as a whole, and the ones after it are still written, so the
  // text never ends in half a name or number.
  EXPECT_EQ(QkFormatNlsParameters({longName, "c"}, {1, 2}), "c = 2 ");
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("param" + std::to_string(i));
  const std::string text = QkFormatNlsParameters(names, std::vector<float>(12, 1.5f));
  EXPECT_LT(text.size(), 80u);
  // An entry such as "param0 = 1.5 " takes 13 characters. Six of them make 78, and a seventh would
  // reach 91, so param5 is the last.
  EXPECT_TRUE(text.ends_with("param5 = 1.5 ")) << text;
}

TEST_F(FitPlots, BadToleranceTextsGiveTheEnginesMessage) {
  CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
  CString bad = "fast";
  plot.SetObjectiveTolerance(&bad);
  g_workerCalls = 0;
  QkSetNonlinearWorker(RecordRequest);
  Vector(plot, 9);
  EXPECT_EQ(g_workerCalls, 0);
  // The argument is compared in full, so the message has to name the command, the subcommand and
  // the text that was typed.
  EXPECT_TRUE(Has(346, "ERROR: In the command \"NonLinLS\", the value specified for the subcommand "
                                       "\"ObjectiveFunctionTolerance\" is illegal or unrecognizable. The value "
                                       "specified is: fast."))
      << Told();
}

// ---------------------------------------------------------------- the iteration file
class IterationFile : public FitPlots {
 protected:
  void SetUp() override {
    FitPlots::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("fit_plots_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Remains of an earlier run under the same name are removed first, as the tests check whether
    // files exist.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "sub");
    ProjSetDirectory(kProjProjectDir, dir_.c_str());
  }
  void TearDown() override {
    // The project setting is withdrawn before the directory it names is deleted.
    ProjSetDirectory(kProjProjectDir, nullptr);
    std::filesystem::remove_all(dir_);
    FitPlots::TearDown();
  }
  std::filesystem::path dir_;
};

TEST_F(IterationFile, OnlyNamesInsideTheProjectResolve) {
  // The link lies inside the project but leads out of it, so "out/it.txt" looks harmless as text
  // and can only be refused by following the link.
  std::filesystem::create_directory_symlink("/tmp", dir_ / "out");
  EXPECT_EQ(QkIterationFilePath("it.txt"), (std::filesystem::canonical(dir_) / "it.txt").string());
  EXPECT_EQ(QkIterationFilePath("sub/it.txt"), (std::filesystem::canonical(dir_) / "sub/it.txt").string());
  // A name with ".." is refused even where it would end up inside again, as with "sub/../it.txt";
  // absolute and empty names give an empty path as well.
  for (const char* name : {"", "../it.txt", "sub/../../it.txt", "/tmp/it.txt", "out/it.txt", "sub/../it.txt"})
    EXPECT_EQ(QkIterationFilePath(name), "") << name;
}

TEST_F(IterationFile, TheFileIsWrittenOnlyWhenTheUserNamedIt) {
  CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
  int16_t limit = 0;
  plot.SetIterationLimit(&limit);
  CString name = "it.txt";
  plot.SetIterationFile(&name);
  Vector(plot, 9);
  std::ifstream file(dir_ / "it.txt");
  std::string first;
  std::getline(file, first);
  EXPECT_TRUE(first.starts_with("   Iteration         RSS           a           b")) << first;
  // The file is deleted between the steps, so that finding it again proves that the copy wrote it.
  std::filesystem::remove(dir_ / "it.txt");

  // A copy keeps the mark; a value stored in the member without the setter
  // (as loading does) has none.
  UtlRef<CQkCmdObject> copy(plot.Clone());
  auto* loaded = static_cast<CQkNonlinCFPlot*>(copy.get());
  *static_cast<CString*>(loaded->AttributeMember(1305)) = "it.txt";
  Vector(*loaded, 9);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "it.txt"));
  std::filesystem::remove(dir_ / "it.txt");

  UtlRef<CQkNonlinCFPlot> unmarked(static_cast<CQkNonlinCFPlot*>(CQkNonlinCFPlot::Create()));
  // This plot is made without the fixture's helper and uses the sheet "S" that Nonlinear() filled
  // above, so it depends on that call.
  PlotTest::Bind(*unmarked.get(), "S", {"x", "y"});
  CString model = "a*exp(b*_x)", parameters = "a = 1, b = 0.5";
  unmarked->SetModel(&model);
  unmarked->SetParameters(&parameters);
  *static_cast<CString*>(unmarked->AttributeMember(1305)) = "it.txt";
  messages_->Clear();
  Vector(*unmarked.get(), 9);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "it.txt"));
  EXPECT_TRUE(Has(10246, "The iteration file \"it.txt\" is not written: a curve fit writes only a "
                                         "file that the current user named, inside the project directory."))
      << Told();
  // Only the file is refused: the fit itself goes on and gives the 100 curve points that a new
  // plot starts with.
  EXPECT_EQ(Vector(*unmarked.get(), 8).size(), 100u);
}

TEST_F(IterationFile, ANameOutsideIsNeverWritten) {
  CQkNonlinCFPlot& plot = Nonlinear(kSixX, kSixY, 3);
  CString name = "../it.txt";
  plot.SetIterationFile(&name);
  Vector(plot, 9);
  // The check looks one level above the project, where "../it.txt" would land if the name were
  // simply joined to the directory.
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "it.txt"));
  EXPECT_TRUE(Has(10246)) << Told();
}

}  // namespace
