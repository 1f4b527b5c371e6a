// The LMS regression plot's conversation with a statistics server over DDE
// (the test library plays the server): the exact calls, the line from its
// coefficients, the equation text, and every way without a fit joining the
// data and emptying the equation.
#include "plots/lms_plot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "graph2d/entry_points.h"
#include "plot_support.h"
#include "qkutl.h"

namespace {

const char kNoFit[] = "No LMS fit was made: no statistics server answered over DDE. The line joins the data points.";

// Runs the plot against a test server steered by environment variables: QVDDE_COEF holds the
// coefficients it answers with, QVDDE_FAIL and QVDDE_CLIENT_OFF bring about failures, and
// QVDDE_LOG names the file recording the conversation. A test calls Start once and may change the
// variables between fits.
class LmsPlot : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // The process number keeps test programs running side by side out of each other's log.
    log_ = ::testing::TempDir() + "lms_dde_" + std::to_string(getpid()) + ".log";
    std::remove(log_.c_str());
    setenv("QVDDE_LOG", log_.c_str(), 1);
    setenv("QVDDE_COEF", "2.5 -0.75", 1);
    unsetenv("QVDDE_FAIL");
    unsetenv("QVDDE_CLIENT_OFF");
  }
  void TearDown() override {
    // The plot goes before the plug-in that made it is shut down. The variables below belong to
    // the whole process and would reach later tests if left set.
    plot_ = UtlRef<CQkLMSRegPlot>();
    if (bound_) EXITQKEXTENSION();
    for (const char* name : {"QVDDE_LOG", "QVDDE_COEF", "QVDDE_FAIL", "QVDDE_CLIENT_OFF", "QUVA_DDE_LIBRARY"})
      unsetenv(name);
    std::remove(log_.c_str());
    PlotTest::TearDown();
  }
  // The plug-in started, with the test server bound or with no DDE at all.
  void Start(bool server) {
    server ? setenv("QUVA_DDE_LIBRARY", QUVA_DDE_LMS_FIXTURE, 1) : unsetenv("QUVA_DDE_LIBRARY");
    INITQKEXTENSION();
    bound_ = true;
    plot_ = UtlRef<CQkLMSRegPlot>(static_cast<CQkLMSRegPlot*>(CQkLMSRegPlot::Create()));
    const int s = Sheet("S");
    // The x values are out of order, which tells the two outcomes apart: a fitted line runs from 1
    // to 3, while joined data keeps the order 3, 1, 2.
    Floats(s, "x", {3, 1, 2});
    Floats(s, "y", {1, 2, 3});
    Bind(*plot_.get(), "S", {"x", "y"});
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream file(log_);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  std::string Equation() {
    std::string text;
    return plot_->GetAnnotationText(&text) ? text : "<none>";
  }
  // The number alone does not identify the message, as the line plot reports under it too; the
  // text must match as well.
  bool SaidNoFit() const {
    for (const UtlMessage& m : messages_->Messages())
      if (m.number == 10246 && m.argument == kNoFit) return true;
    return false;
  }

  std::string log_;
  bool bound_ = false;
  UtlRef<CQkLMSRegPlot> plot_;
};

TEST_F(LmsPlot, TheServerFitsTheLineOverTheXRange) {
  Start(true);
  EXPECT_EQ(plot_->FitThroughServer(), 1);
  EXPECT_EQ(Vector(*plot_.get(), 14), (std::vector<double>{1, 3}));
  ExpectValues(Vector(*plot_.get(), 15), {1.75, 0.25}, 1e-6);
  EXPECT_EQ(Equation(), "2.5 - 0.75*x");
  // A POKE carries the number of values and then the values. It comes after the scan() that reads
  // them and before the empty line that ends the input.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "INITIATE Korvel SCommand", "EXECUTE \\n", "EXECUTE x<-scan()", "POKE x 3 3 1 2",
                       "EXECUTE \\n", "EXECUTE y<-scan()", "POKE y 3 1 2 3", "EXECUTE \\n",
                       "EXECUTE stacklms<-lmsreg(x, y)", "REQUEST stacklms$coef", "TERMINATE 7"}));
  EXPECT_FALSE(SaidNoFit());
  // Reading the vectors afterwards starts no second conversation.
  EXPECT_EQ(Log().size(), 11u);
}

TEST_F(LmsPlot, EquationsFollowTheCoefficientsAndTheConstantSwitch) {
  // The line uses the unrounded coefficients at x = 1 and x = 3: 0.123456 + 3 * 1e-5 = 0.123486,
  // though the text shows 0.1235. The constant switch shortens the text alone; its line still
  // includes the 2.5.
  struct Case {
    const char* coefficients;
    int16_t noConstant;
    const char* equation;
    std::vector<double> line;
  } cases[] = {
      {"2.5 -0.75", 1, "-0.75*x", {1.75, 0.25}},
      {"1 3", 0, "1 + 3*x", {4, 10}},
      {"0 2", 0, "0 + 2*x", {2, 6}},   // a zero intercept is a fit too
      {"4 0", 0, "4 + 0*x", {4, 4}},
      {"0.123456 1e-5", 0, "0.1235 + 1E-05*x", {0.123466, 0.123486}},
  };
  Start(true);
  for (const Case& c : cases) {
    setenv("QVDDE_COEF", c.coefficients, 1);
    plot_->SetNoConstant(const_cast<int16_t*>(&c.noConstant));
    EXPECT_EQ(plot_->FitThroughServer(), 1) << c.coefficients;
    EXPECT_EQ(Equation(), c.equation) << c.coefficients;
    ExpectValues(Vector(*plot_.get(), 15), c.line, 1e-5, c.coefficients);
  }
}

TEST_F(LmsPlot, WithoutAFitTheLineJoinsTheDataAndTheEquationIsEmptied) {
  struct Case {
    const char* fail;        // QVDDE_FAIL, or null
    const char* coefficients;
    bool clientOff;
  } cases[] = {
      {"1", "2.5 -0.75", false}, {"3", "2.5 -0.75", false}, {"6", "2.5 -0.75", false},
      {"9", "2.5 -0.75", false}, {nullptr, "2.5", false},   {nullptr, "nan 1", false},
      {nullptr, "inf 1", false}, {nullptr, "", false},      {nullptr, "2.5 -0.75", true},
  };
  Start(true);
  for (const Case& c : cases) {
    const std::string what = std::string(c.fail ? c.fail : "-") + " [" + c.coefficients + "]";
    // A good fit comes first, so that there is an old line and equation to replace. The log is
    // removed after it and then holds the failing conversation alone.
    setenv("QVDDE_COEF", "2.5 -0.75", 1);
    unsetenv("QVDDE_FAIL");
    unsetenv("QVDDE_CLIENT_OFF");
    ASSERT_EQ(plot_->FitThroughServer(), 1);
    ASSERT_EQ(Equation(), "2.5 - 0.75*x");
    std::remove(log_.c_str());
    messages_->Clear();
    if (c.fail) setenv("QVDDE_FAIL", c.fail, 1);
    if (c.clientOff) setenv("QVDDE_CLIENT_OFF", "1", 1);
    setenv("QVDDE_COEF", c.coefficients, 1);
    // Joining the data counts as success; 0 is for a failed store or a plot without data.
    EXPECT_EQ(plot_->FitThroughServer(), 1) << what;
    EXPECT_EQ(Vector(*plot_.get(), 14), (std::vector<double>{3, 1, 2})) << what;
    EXPECT_EQ(Vector(*plot_.get(), 15), (std::vector<double>{1, 2, 3})) << what;
    EXPECT_EQ(Equation(), "<none>") << what;
    EXPECT_TRUE(SaidNoFit()) << what;
    const std::vector<std::string> log = Log();
    // With the client off no conversation starts. In the other cases one was opened and must be
    // closed, whatever went wrong in it.
    if (c.clientOff) {
      EXPECT_TRUE(log.empty()) << what;
    } else {
      ASSERT_FALSE(log.empty()) << what;
      EXPECT_EQ(log.back(), "TERMINATE 7") << what;
    }
  }
}

TEST_F(LmsPlot, WithoutDdeTheLineJoinsTheData) {
  Start(false);
  EXPECT_EQ(plot_->FitThroughServer(), 1);
  EXPECT_EQ(Vector(*plot_.get(), 14), (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(Vector(*plot_.get(), 15), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Equation(), "<none>");
  EXPECT_TRUE(SaidNoFit());
  EXPECT_TRUE(Log().empty());
}

TEST_F(LmsPlot, AFailedStoreGivesZeroAndNoDataMeansNothingToDo) {
  Start(true);
  // Makes storing the result fail. This is undone before the next plot is made, which needs memory
  // itself.
  UtlFailNextAllocations(1000);
  EXPECT_EQ(plot_->FitThroughServer(), 0);
  UtlFailNextAllocations(0);
  UtlRef<CQkLMSRegPlot> empty(static_cast<CQkLMSRegPlot*>(CQkLMSRegPlot::Create()));
  EXPECT_EQ(empty->FitThroughServer(), 0);
  // The log covers both calls: neither reached the server.
  EXPECT_TRUE(Log().empty());
}

TEST_F(LmsPlot, NewPlotsDrawALineAndEverySymbol) {
  Start(false);
  int16_t style = 0, frequency = 0;
  plot_->GetLineStyle(&style);
  plot_->GetSymbolFrequency(&frequency);
  EXPECT_EQ(style, 1);
  EXPECT_EQ(frequency, 1);
  // Create sets the style to 1, the bare constructor leaves it 0. The variable still holds 1 here,
  // so the getter has to write the 0.
  UtlRef<CQkLMSRegPlot> made(new CQkLMSRegPlot);  // as loading makes it
  made->GetLineStyle(&style);
  EXPECT_EQ(style, 0);
}

}  // namespace
