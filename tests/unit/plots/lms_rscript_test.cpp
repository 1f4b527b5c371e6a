// The LMS plot with the Rscript library as its statistics server: a line
// through data with gross outliers comes out as the line of the others.
// Skipped unless Rscript and its MASS package are installed, and on CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graph2d/entry_points.h"
#include "plot_support.h"
#include "plots/lms_plot.h"

namespace {

bool RscriptWithMass() {
  if (std::getenv("CI")) return false;
  const char* path = std::getenv("QUVA_RSCRIPT");
  const std::string rscript = path && *path ? path : "/usr/bin/Rscript";
  const std::string probe = "'" + rscript + "' -e 'quit(status = !requireNamespace(\"MASS\", quietly = TRUE))' >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

class LmsRscript : public PlotTest {};

TEST_F(LmsRscript, TheLineLeavesTheOutliersOut) {
  if (!RscriptWithMass()) GTEST_SKIP() << "no Rscript with MASS";
  setenv("QUVA_DDE_LIBRARY", QUVA_DDE_RSCRIPT_LIBRARY, 1);
  INITQKEXTENSION();
  {
    UtlRef<CQkLMSRegPlot> plot(static_cast<CQkLMSRegPlot*>(CQkLMSRegPlot::Create()));
    std::vector<double> x, y;
    for (int i = 1; i <= 20; ++i) {
      x.push_back(i);
      y.push_back(i % 7 == 0 ? 100.0 : 2 + 0.5 * i);
    }
    const int s = Sheet("S");
    Floats(s, "x", x);
    Floats(s, "y", y);
    Bind(*plot.get(), "S", {"x", "y"});
    EXPECT_EQ(plot->FitThroughServer(), 1);
    ExpectValues(Vector(*plot.get(), 14), {1, 20}, 1e-6);
    ExpectValues(Vector(*plot.get(), 15), {2.5, 12}, 1e-4);
    std::string equation;
    EXPECT_EQ(plot->GetAnnotationText(&equation), 1);
    EXPECT_EQ(equation, "2 + 0.5*x");
  }
  EXITQKEXTENSION();
  unsetenv("QUVA_DDE_LIBRARY");
}

}  // namespace
