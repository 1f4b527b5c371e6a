/*
 * Fits nonlinear models to reference datasets by running one NonLinLS command for each start and
 * counts the digits that agree with the certified values. The data go into columns x and y, the
 * start values become the text of the parameter list, and the results are read back from columns
 * prefixed with y. Each dataset has its own lower bounds for parameters, standard errors, RSS and
 * SD.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "statistics_support.h"

namespace {

// A NIST dataset, its model in the script language with parameters b1 .. bk,
// and the digits (log relative errors) the fit must reach from float data.
struct Dataset {
  const char* name;
  const char* model;
  double parameters, stdErrors, rss, sd;
  // When false, start1 is skipped and the fit runs from start2 only, as for MGH09.
  bool firstStart;
};

const Dataset kDatasets[] = {
    {"Misra1a", "b1*(1-exp(-b2*x))", 4.0, 2.4, 3.9, 4.2, true},
    {"Chwirut1", "exp(-b1*x)/(b2+b3*x)", 3.6, 2.2, 6.3, 6.6, true},
    {"Chwirut2", "exp(-b1*x)/(b2+b3*x)", 2.9, 2.3, 5.8, 6.1, true},
    {"Lanczos3", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)", 0.9, 0.5, 1.8, 2.1, true},
    {"DanWood", "b1*x^^b2", 4.7, 2.3, 4.7, 5.0, true},
    {"MGH09", "b1*(x*x+x*b2) / (x*x+x*b3+b4)", 2.3, 2.1, 5.5, 5.8, false},
    {"Thurber", "(b1 + b2*x + b3*x*x + b4*x*x*x) / (1 + b5*x + b6*x*x + b7*x*x*x)", 2.4, 1.5, 4.7, 5.0, true},
};

class NistNonlinear : public StatisticsScripts {
 protected:
  // The smallest LRE of the values against the certified ones.
  static double Digits(const std::vector<double>& actual, const std::vector<double>& certified) {
    // Starting at 15 caps the count of digits. A NaN value is scored as 0 by hand, because
    // std::min keeps its first argument when the second is NaN and the bad value would go unseen.
    double least = 15.0;
    EXPECT_EQ(actual.size(), certified.size());
    for (size_t i = 0; i < actual.size() && i < certified.size(); ++i)
      least = std::min(least, std::isnan(actual[i]) ? 0.0 : LogRelativeError(actual[i], certified[i]));
    return least;
  }
};

TEST_F(NistNonlinear, CertifiedValuesFromBothStarts) {
  for (const Dataset& d : kDatasets) {
    const std::string file = std::string("nist_nls_") + d.name + ".csv";
    std::vector<double> x, y;
    for (const std::vector<double>& row : ReadFixture(file)) {
      // Fixture rows hold y first, then x.
      y.push_back(row[0]);
      x.push_back(row[1]);
    }
    Floats("x", x);
    Floats("y", y);
    const std::vector<double> b = ReadCertified(file, "b");
    const std::vector<double> se = ReadCertified(file, "se");
    for (const char* start : {"start1", "start2"}) {
      if (!d.firstStart && std::string(start) == "start1") continue;
      const std::vector<double> p0 = ReadCertified(file, start);
      std::string parameters;
      for (size_t i = 0; i < p0.size(); ++i) {
        char piece[64];
        // 17 significant digits carry a double through text unchanged. The names b1, b2 and so on
        // must match those in the model text.
        std::snprintf(piece, sizeof piece, "%sb%zu = %.17g", i ? ", " : "", i + 1, p0[i]);
        parameters += piece;
      }
      Clear();
      EXPECT_EQ(Run(std::string("NonLinLS DependentVariable = y, Model = {") + d.model + "}, Parameters = {" +
                    parameters +
                    "}, ObjectiveFunctionTolerance = 1e-14, ParameterTolerance = 1e-10, "
                    "PartialDerivativeTolerance = 1e-12, MaximumIterations = 2000, OutputIterationToScreen = no;"),
                1)
          << d.name << " " << start;
      const std::vector<double> summary = Values("y_SUMMARY");
      // A fatal check, since slots 4 and 6 are read next.
      ASSERT_EQ(summary.size(), 10u) << d.name;
      // Slot 4 is the RSS and slot 6 the residual SD; each goes in as a list of one so that Digits
      // also covers NaN.
      const double digits[4] = {Digits(Values("y_PARMS"), b), Digits(Values("y_STDERR"), se),
                                Digits({summary[4]}, ReadCertified(file, "rss")),
                                Digits({summary[6]}, ReadCertified(file, "sd"))};
      // Printed on success too, so the margin above each bound can be read.
      std::printf("%-9s %s: parameters %.1f, std. errors %.1f, RSS %.1f, SD %.1f\n", d.name, start, digits[0],
                  digits[1], digits[2], digits[3]);
      EXPECT_GE(digits[0], d.parameters) << d.name << " " << start;
      EXPECT_GE(digits[1], d.stdErrors) << d.name << " " << start;
      EXPECT_GE(digits[2], d.rss) << d.name << " " << start;
      EXPECT_GE(digits[3], d.sd) << d.name << " " << start;
    }
  }
}

}  // namespace
