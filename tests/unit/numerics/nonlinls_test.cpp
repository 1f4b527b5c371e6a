/*
 * Tests nonlinear least squares at three levels: the clean-up of confidence levels, the defaults
 * for tolerances, and whole NonLinLS commands run as script text. Command tests load x and y, run
 * the command, then read the result columns prefixed with the dependent variable's name, the
 * message numbers and the screen text. Several tests run one fit after another and compare with
 * values saved from an earlier one, so the order of their steps matters. The last test makes
 * allocations fail one by one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qknum.h"
#include "statistics/nls_state.h"
#include "statistics_support.h"

namespace {

using Strings = std::vector<std::string>;

// The data of the exponential fit: y near 1.19 exp(0.486 x).
const std::vector<double> kX{0, 1, 2, 3, 4, 5};
const std::vector<double> kY{1.1, 1.9, 3.2, 5.1, 8.4, 13.5};
// The order in the parameter list is the order of the results: a comes first in y_PARMS, then b.
// The start values lie close to the solution.
const char kModel[] = "Model = {a*exp(b*x)}, Parameters = {a = 1, b = 0.5}";

class NonLinLSTest : public StatisticsScripts {
 protected:
  // Loads x each time as well, so a test can call this again with another y; it should have six
  // values to match x.
  void Data(const std::vector<double>& y = kY) {
    Floats("x", kX);
    Floats("y", y);
  }
  // Runs a NonLinLS command text with the parts, which must succeed; the
  // messages are left for the test.
  void Fit(const std::string& parts) {
    // Without this, messages from an earlier command in the same test would be counted with those
    // of this run.
    Clear();
    EXPECT_EQ(Run("NonLinLS DependentVariable = y, " + parts + ";"), 1) << parts << Messages();
  }
  std::string Messages() const {
    std::string text;
    // The line break comes first, so the text can be streamed straight after the command in a
    // failure report.
    for (const std::string& line : Reported()) text += "\n" + line;
    return text;
  }
  std::vector<int> Numbers() const {
    std::vector<int> numbers;
    for (const UtlMessage& m : messages_.Messages()) numbers.push_back(m.number);
    return numbers;
  }
};

// ---------------------------------------------------------------- levels

FLOATMAT* Levels(const std::vector<float>& values, int32_t cols = 1) {
  // The row count is the number of values divided by cols: two values in two columns make one row.
  // The caller frees the matrix.
  FLOATMAT* m = NewFLOATMAT(int32_t(values.size()) / cols, cols);
  for (size_t i = 0; i < values.size(); ++i) m->Values()[i] = values[i];
  return m;
}

TEST(NormalizeConfLevels, KeepsFractionsAndDropsTheRest) {
  MessageCapture messages;
  // 95 lies above 1 and is read as a percentage, 0.95, while 0.99 stays. 100 would become 1 and is
  // dropped with message 10557, as is a plain 1. A negative or missing level gives 324 when report
  // is 1; with report 0 the negative one is dropped in silence.
  const struct {
    std::vector<float> in;
    int report;
    int16_t result;
    std::vector<float> out;
    std::vector<int> numbers;
  } cases[] = {
      {{95, 0.99f, 100}, 1, 0, {0.95f, 0.99f}, {10557}},
      {{1}, 1, 0, {}, {10557}},
      {{-5}, 1, 324, {}, {}},
      {{-5}, 0, 0, {}, {}},
      {{UtlMissingValue()}, 1, 324, {}, {}},
  };
  for (const auto& c : cases) {
    messages.Clear();
    FLOATMAT* m = Levels(c.in);
    EXPECT_EQ(NormalizeConfLevels(m, c.report), c.result);
    // The matrix is changed in place and its row count is what tells how many levels are left, so
    // it is checked before the values are read.
    ASSERT_EQ(m->rows, int32_t(c.out.size()));
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_FLOAT_EQ(m->Values()[i], c.out[i]);
    std::vector<int> numbers;
    for (const UtlMessage& message : messages.Messages()) numbers.push_back(message.number);
    EXPECT_EQ(numbers, c.numbers);
    FreeFLOATMAT(&m);
  }
  // No matrix and a matrix without rows give the same code, 574; a second column gives 75.
  EXPECT_EQ(NormalizeConfLevels(nullptr, 1), 574);
  FLOATMAT* empty = NewFLOATMAT(0, 1);
  EXPECT_EQ(NormalizeConfLevels(empty, 1), 574);
  FreeFLOATMAT(&empty);
  FLOATMAT* two = Levels({0.9f, 0.95f}, 2);
  EXPECT_EQ(NormalizeConfLevels(two, 1), 75);
  FreeFLOATMAT(&two);
}

// ---------------------------------------------------------------- tolerances

TEST(NlsTolerances, DefaultsPercentagesAndBadValues) {
  MessageCapture messages;
  NlsFitState s;
  // A fresh state has no tolerance marked as given, so all three take their defaults and are
  // flagged as relative. The margin of 1e-15 leaves room for only a few units in the last place of
  // a double.
  ApplyNlsTolerances(&s);
  EXPECT_NEAR(s.objectiveTol, 1e-4, 1e-19);
  EXPECT_NEAR(s.partialTol, 0.0049215666011518475, 0.0049215666011518475 * 1e-15);
  EXPECT_NEAR(s.parameterTol, 2.4221817809573348e-05, 2.4221817809573348e-05 * 1e-15);
  EXPECT_EQ(s.options & (kNlsObjectiveRelative | kNlsPartialRelative | kNlsParameterRelative),
            kNlsObjectiveRelative | kNlsPartialRelative | kNlsParameterRelative);
  EXPECT_EQ(s.maxIterations, 100);
  EXPECT_TRUE(messages.Messages().empty());

  NlsFitState percent;
  // A relative tolerance is entered in percent, so 0.5 becomes 0.005.
  percent.objectiveTol = 0.5;
  percent.options = kNlsObjectiveRelative;
  ApplyNlsTolerances(&percent);
  EXPECT_DOUBLE_EQ(percent.objectiveTol, 0.005);

  NlsFitState bad;
  // Each bad value is replaced by its default and reported, and the call goes on to the next. The
  // objective tolerance stays absolute, whereas the flag for a given delta is cleared. The order
  // of the messages is checked too.
  bad.objectiveTol = -1;
  bad.maxIterations = -3;
  bad.derivativeDelta = 0;
  bad.options = kNlsObjectiveAbsolute | kNlsIterationsGiven | kNlsDeltaGiven;
  ApplyNlsTolerances(&bad);
  EXPECT_DOUBLE_EQ(bad.objectiveTol, 0.0001);
  EXPECT_EQ(bad.options & (kNlsObjectiveAbsolute | kNlsObjectiveRelative | kNlsDeltaGiven), kNlsObjectiveAbsolute);
  EXPECT_EQ(bad.maxIterations, 100);
  std::vector<int> numbers;
  for (const UtlMessage& m : messages.Messages()) numbers.push_back(m.number);
  EXPECT_EQ(numbers, (std::vector<int>{10552, 10555, 10553}));
}

// ---------------------------------------------------------------- the fit

TEST_F(NonLinLSTest, FullPathWithBandsRangeAndCovariance) {
  Data();
  Fit(std::string(kModel) + ", VarianceCovariance, Predicted, Residuals, ConfidenceBounds = {95}, "
                            "PredictionRange = {3, 5, 7, Auto}");
  // A fit that converges reports nothing.
  EXPECT_EQ(Reported(), Strings{});
  ExpectNear(Values("y_PARMS"), {1.19250, 0.485841}, 5e-5);
  ExpectNear(Values("y_STDERR"), {0.0234626, 0.00436570}, 5e-3);
  const std::vector<double> summary = Values("y_SUMMARY");
  ASSERT_EQ(summary.size(), 10u);
  // Slot 1 is the mean of y, 33.2 / 6 = 5.53333; slot 2 the number of points; slot 3 the sum of
  // squares about the mean, 293.88 - 183.707 = 110.173.
  ExpectNear({summary[1], summary[2], summary[3]}, {5.53333, 6, 110.173}, 1e-5);
  // Slot 4 is the final RSS and slot 5 the RSS at the start values. Slot 6 is the residual SD,
  // sqrt(0.0195626 / 4) = 0.0699332.
  ExpectNear({summary[4], summary[5], summary[6]}, {0.0195626, 3.44533, 0.0699332}, 1e-4);
  // R squared is 1 - 0.0195626 / 110.173 = 0.999822. Six points less two parameters leave 4
  // degrees of freedom.
  ExpectNear({summary[7], summary[8], summary[9]}, {0.999822, 4, 2}, 1e-6);
  // The range asks for 3 points from 5 to 7, hence 5, 6 and 7. The data end at x = 5, so the band
  // widens from about 0.27 on each side there to 1.21 at 7.
  ExpectNear(Values("y_PREDX"), {5, 6, 7}, 0);
  ExpectNear(Values("y_PRED"), {13.5347, 22.0012, 35.7639}, 1e-4);
  ExpectNear(Values("y_UP950"), {13.8004, 22.5303, 36.9737}, 1e-4);
  ExpectNear(Values("y_DN950"), {13.2690, 21.4722, 34.5542}, 1e-4);
  EXPECT_EQ(Texts("_COVAR"), (Strings{"a", "b"}));
  // The matrix is not scaled by the residual variance: 0.112560 * 0.0195626 / 4 = 0.00055, whose
  // root is the standard error 0.0235 of a. The off-diagonal value appears in both columns.
  ExpectNear(Values("y_a_COVAR"), {0.112560, -0.0204890}, 5e-3);
  ExpectNear(Values("y_b_COVAR"), {-0.0204890, 0.00389710}, 5e-3);
  EXPECT_EQ(Texts("y_VARS"), (Strings{"a", "b"}));
  EXPECT_EQ(Values("y_RESID").size(), 6u);
  const std::string out = output_.Text();
  const std::string end = "The partial derivative test indicates that the model has successfully\nconverged.\n\n";
  // Must come first: with a shorter text the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST_F(NonLinLSTest, NoIterationsDescribesTheStartValues) {
  Data();
  Fit(std::string(kModel) + ", MaximumIterations = 0");
  // Stopping at the limit is a message and not a failure, since Fit still expects the run to
  // return 1.
  EXPECT_EQ(Numbers(), std::vector<int>{10546});
  const std::string out = output_.Text();
  EXPECT_EQ(out.find("\nIteration #0  RSS=3.44533  a=1  b=0.5\n"), 0u) << out;
  std::istringstream lines(out);
  std::vector<std::string> table;
  for (std::string line; std::getline(lines, line);) table.push_back(line);
  ASSERT_GE(table.size(), 9u);
  EXPECT_EQ(table[3].substr(0, 16), "Convergence Test");
  EXPECT_EQ(table[4], std::string(70, '-'));
  // "Partial Deriv Tolerance", the value in percent, then 0.492157% and No.
  std::istringstream words(table[5].substr(23));
  std::string value, tolerance, satisfied, rest;
  words >> value >> tolerance >> satisfied;
  EXPECT_EQ(table[5].substr(0, 24), "Partial Deriv Tolerance ");
  EXPECT_EQ(value.back(), '%') << table[5];
  EXPECT_EQ(value.find_first_not_of("0123456789.e+-%"), std::string::npos) << table[5];
  EXPECT_EQ(tolerance, "0.492157%");
  EXPECT_EQ(satisfied, "No");
  // A fourth word would mean an extra field in the row, so this read has to fail.
  EXPECT_FALSE(words >> rest);
  EXPECT_EQ(table[6], std::string(70, '-'));
  EXPECT_EQ(table[8], "The partial derivative test indicates that the model may not have");
  ExpectNear(Values("y_PARMS"), {1, 0.5}, 0);
  EXPECT_EQ(Texts("y_NONLINLS")[0], "Iterations without Convergence");
  const std::vector<double> summary = Values("y_SUMMARY");
  // No step was taken, so the final RSS and the starting RSS are the same.
  ExpectNear({summary[4], summary[5]}, {3.44533, 3.44533}, 1e-5);
}

TEST_F(NonLinLSTest, IterationFileOnlyWhenAsked) {
  const std::filesystem::path here = std::filesystem::current_path();
  // The process id keeps test runs that go on side by side out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nls_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  // it.txt is a relative name and lands in the current directory, so an empty one is made current
  // to show exactly which files a run creates.
  std::filesystem::current_path(dir);
  Data();
  Fit(std::string(kModel) + ", MaximumIterations = 0");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  Fit(std::string(kModel) + ", MaximumIterations = 0, OutputIterationFile = it.txt");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, Strings{"it.txt"});
  std::ifstream file(dir / "it.txt");
  std::stringstream text;
  text << file.rdbuf();
  // Each field is right-aligned in 12 characters. Iteration 0 holds the start values.
  EXPECT_EQ(text.str(), "   Iteration         RSS           a           b\n           0     3.44533           1         0.5\n");
  // The old directory comes back before the temporary one is removed; later tests would otherwise
  // run in a directory that no longer exists.
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}

TEST_F(NonLinLSTest, ModelForms) {
  Data();
  Fit(kModel);
  // Copied because the next fit writes y_PARMS again. Putting "y =" before the model must not
  // change a single bit of the result.
  const std::vector<double> plain = Values("y_PARMS");
  Fit("Model = {y = a*exp(b*x)}, Parameters = {a = 1, b = 0.5}");
  EXPECT_EQ(Values("y_PARMS"), plain);

  Clear();
  // In this form the parameters come from the column p0, set to 1 and 0.5 like the named start
  // values. They have no names of their own and are labelled P1 and P2.
  ASSERT_EQ(Run("FLOATCOL f(FLOATCOL p, FLOATCOL x) { return p[1]*exp(p[2]*x); }\n"
                "FLOATCOL p0[2] = 1; p0[2] = 0.5;\n"
                "NonLinLS DependentVariable = y, Model = {@f(p0, x)};"),
            1)
      << Messages();
  EXPECT_EQ(Texts("y_VARS"), (Strings{"P1", "P2"}));
  ExpectNear(Values("y_PARMS"), plain, 1e-6);

  RunFailing("FLOATCOL p3[3] = 1;\nNonLinLS DependentVariable = y, Model = {@f(p3, x)}, Parameters = {a = 1, b = 0.5};",
             583);
  Clear();
  // g returns a single FLOAT where f returned a column. It uses the p0 left by the run above, so
  // this step cannot be moved before that one.
  EXPECT_EQ(Run("FLOAT g(FLOATCOL p, FLOATCOL x) { return 1; }\n"
                "NonLinLS DependentVariable = y, Model = {@g(p0, x)};"),
            -1);
  EXPECT_EQ(Numbers(), (std::vector<int>{584, 580}));
}

TEST_F(NonLinLSTest, AParameterThatDoesNothingIsSingular) {
  Data();
  // The model never uses c, so its partial derivative is zero at each point and the equations have
  // no unique solution.
  RunFailing("NonLinLS DependentVariable = y, Model = {a*exp(b*x)}, Parameters = {a = 1, b = 0.5, c = 1};", 564);
}

TEST_F(NonLinLSTest, ResultNames) {
  Floats("x", kX);
  // The results for this column start with _12, so their names do not begin with a digit.
  Floats("12abc", kY);
  Clear();
  // By its number: a name that starts with a digit is no column name in a list.
  EXPECT_EQ(Run("NonLinLS DependentVariable = " + std::to_string(ColumnNumber("12abc")) + ", " + kModel + ";"), 1)
      << Messages();
  EXPECT_EQ(Values("_12_SUMMARY").size(), 10u);

  Data();
  // The level 0.95 gives the columns ending in 950, and the level 0 a pair ending in _SD.
  Fit(std::string(kModel) + ", ConfidenceBounds = {0.95, 0}");
  for (const char* name : {"y_UP950", "y_DN950", "y_UP_SD", "y_DN_SD"}) EXPECT_EQ(Values(name).size(), 6u) << name;
  EXPECT_NE(std::find(Numbers().begin(), Numbers().end(), 10556), Numbers().end());

  // With y, two underscores and COVAR around it, a name of 31 characters grows to 39 and has to be
  // cut.
  const std::string longName(31, 'q');
  Fit("Model = {" + longName + "*exp(b*x)}, Parameters = {" + longName + " = 1, b = 0.5}, VarianceCovariance");
  // The covariance column of the parameter under its name cut to 31 characters.
  char cut[33] = "y";
  // The buffer holds the prefix y on entry and the finished name on return, so the test looks for
  // the column under the name that the library itself produces.
  EXPECT_EQ(MakeResultColName(("_" + longName + "_COVAR").c_str(), cut), 0);
  EXPECT_EQ(std::strlen(cut), 31u);
  EXPECT_EQ(Values(cut).size(), 2u) << cut;
  for (const std::string& name : ColumnNames()) EXPECT_LE(name.size(), 31u) << name;

  // Last: the new history sheet is the one a next run would start in.
  Floats("w", {1, 2, 1, 2, 1, 2});
  Fit(std::string(kModel) + ", Weight = w, OutputIterationDS = H");
  const Strings labels = Texts("y_NONLINLS");
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels[1], "Wgt Mean of Dep. Var.");
  EXPECT_EQ(labels[4], "Wgt Resid Sum of Squares (RSS)");
  EXPECT_NE(output_.Text().find("Wgt_RSS="), std::string::npos);
  EXPECT_FALSE(Cells("H", "y_WGT_RSS").empty());
  // The history begins with iteration 0, the start values.
  EXPECT_EQ(Cells("H", "y_Iteration")[0], "0");

}

TEST_F(NonLinLSTest, WeightsSmallUnitsAndConstantData) {
  Data();
  Fit(kModel);
  const std::vector<double> plain = Values("y_PARMS");
  const std::vector<double> plainSummary = Values("y_SUMMARY");
  // Equal weights leave the parameters, the mean and R squared alone and multiply the RSS: a
  // weight of 4 turns 0.0195626 into about 0.07825.
  for (double weight : {1.0, 4.0}) {
    Floats("w", std::vector<double>(6, weight));
    Fit(std::string(kModel) + ", Weight = w");
    ExpectNear(Values("y_PARMS"), plain, 1e-4);
    const std::vector<double> summary = Values("y_SUMMARY");
    EXPECT_NEAR(summary[1], plainSummary[1], plainSummary[1] * 1e-6);
    EXPECT_NEAR(summary[7], plainSummary[7], plainSummary[7] * 1e-6);
    EXPECT_NEAR(summary[4], weight * plainSummary[4], weight * plainSummary[4] * 1e-3);
  }

  const std::vector<double> plainT = Values("y_TVALS");
  std::vector<double> small;
  // Scaling y by 1e-6 scales a and its standard error alike and leaves b alone, so the t values
  // must not move. The RSS shrinks by 1e-12, to about 2e-14.
  for (double v : kY) small.push_back(v * 1e-6);
  Data(small);
  Fit("Model = {a*exp(b*x)}, Parameters = {a = 1e-6, b = 0.5}, ObjectiveFunctionTolerance = 1e-30, "
      "ParameterTolerance = 1e-30, PartialDerivativeTolerance = 1e-30, MaximumIterations = 2000");
  ExpectNear(Values("y_TVALS"), plainT, 1e-3);

  Data(std::vector<double>(6, 2.0));
  Fit(kModel);
  // A constant y has no variation about its mean, so R squared would be 0 / 0 and is reported as
  // missing.
  EXPECT_TRUE(std::isnan(Values("y_SUMMARY")[7]));
}

// Every allocation of a fit in turn fails: each failed run reports, nothing
// leaks (the fixture checks that no column outlives the test) and the sheet
// that was current before the command is current again.
TEST_F(NonLinLSTest, EachAllocationFailingInTurn) {
  Data();
  const std::string text = std::string("NonLinLS DataSheet = S, DependentVariable = y, ") + kModel +
                           ", ConfidenceBounds = {95}, PredictionRange = {3, 5, 7, Auto}, OutputIterationDS = H;";
  // Compiled once and prepared anew for each run. The failure is armed only after the preparation,
  // so k counts allocations made by the run itself.
  CodeUnit* program = Compile(text);
  ASSERT_NE(program, nullptr);
  int failures = 0;
  // Until allocation k lies beyond what a run makes: runs that succeed in a row.
  for (int k = 1, clean = 0; k <= 5000 && clean < 20; ++k) {
    Clear();
    ASSERT_EQ(PrepareProgram(context_, program), 0);
    // The run starts in the data set's current sheet: H once a run made it.
    int16_t before = 0;
    ASSERT_EQ(DsGetCurrentDataSheet(context_->dataSet, &before, 1), 0);
    UtlFailAllocationAt(k);
    const int result = RunProgram(context_);
    // Switched off before the checks, so that they and the next preparation can allocate again.
    UtlFailAllocationAt(0);
    ResetRunStop();
    clean = result == 1 ? clean + 1 : 0;
    if (result != 1) {
      ++failures;
      EXPECT_FALSE(messages_.Messages().empty()) << k;
      // The command names data sheet S, so a run that stops halfway has to put the earlier sheet
      // back.
      EXPECT_EQ(FetchCurrentDataSheet(), before) << k;
    }
  }
  // A clean run after them still fits.
  Clear();
  ASSERT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), 1) << Messages();
  ResetRunStop();
  // Guards against a sweep that passes because no allocation was ever made to fail.
  EXPECT_GT(failures, 10);  // the fit allocates through the utility library
}

}  // namespace
