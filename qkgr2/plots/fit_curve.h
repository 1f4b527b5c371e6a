// The linear curve fit behind the linear curve-fit plot: the regression
// engine run on a plot's X and Y, its curve, bands and Y extent stored as the
// plot's derived vectors, the equation text, and the full results written
// into a data sheet when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkgsys.h"

struct RegressionResult;

// The fit's inputs and outputs, in the order the fit reads them.
struct QkCurveFitArgs {
  int16_t xVector = 0, yVector = 1;  // 14 and 15 stand in for missing data
  int16_t curveX = 8, curveY = 9, upper = 10, lower = 11, extent = 13;
  int32_t sequenceLength = 0;        // of a sequence made when a vector cannot be read
  int16_t fitKind = 1;               // 0-6
  int16_t flags[3] = {0, 0, 0};      // used with fit kind 0 only
  int16_t noConstant = 0;
  int16_t order = 1;                 // below 2 fits a straight line
  std::vector<float> levels;         // fractions or percentages
  int16_t save = 0;                  // with a sheet name: the results go into that sheet
  std::string sheetName;
  QkCountCode points{0, 0};
  CQkGraphValue start{0.0f, 0}, end{0.0f, 0}, step{0.0f, 0};
};

// The regression model of a fit kind (and, for kind 0, its three flags).
int16_t QkFitModelCode(int16_t fitKind, const int16_t flags[3]);
// What a curve setting puts into the prediction sequence: code 1 the Auto
// marker, 2 the Data marker, else the value.
float QkResolveAutoValue(int16_t code, float value);
// The fitted equation of a result; "" for none.
std::string QkFormatFitEquation(const RegressionResult& result);

// Fits and stores. Failures store empty vectors and an empty equation, with
// a band length of 0, and are reported with the text "in curve fit". The
// answer is whether the extent vector was stored; 0 when the data could not
// be read or the fit failed.
int16_t QkFitCurve(CQkPlotBase& plot, const QkCurveFitArgs& args, int32_t* bandLength, std::string* equation);
