// The interpreter library's numerics as other libraries see them: the
// per-task work record with its error table, the heap sorts, float matrices,
// and the records a regression hands back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------- work record
// One event recorded by the numerical library: the code raised by its kind
// (E +1000, F +2000, N +3000), the reporting module's base name and the line.
struct NumErrorEntry {
  int16_t code;     // 0: a free entry
  char module[14];  // at most 12 characters, NUL-terminated
  int16_t line;
};
static_assert(sizeof(NumErrorEntry) == 18);

inline constexpr int kNumErrorEntries = 5;

// The host makes one per task and stores it in QkTaskData::pSharedContext.
// The library never clears the table; the record's owner reports and empties it.
struct NumericsWork {
  NumErrorEntry errorTable[kNumErrorEntries];
  int16_t errorWord;  // 0 none, -1 a warning, above 0 an error was recorded
  // The graph plug-in's fields follow here.

  // Gridding.
  int32_t triSecond;
  int32_t triThird;
  int32_t triRanked;
  int16_t triRestart;
  void** cellTable;  // a set of three arrays of 32-bit point numbers
  int32_t currentCell;
  int16_t searchPhase;
  int16_t newNode;
  float shapeFactor;
  float firstSearch;
  // Splines.
  int32_t splineOutCount;
  int32_t splineOutCountX;
  int32_t splineOutCountY;
  // Robust local line fits.
  float fitIntercept;
  float fitSlope;
  float fitSums[5];  // sum w x^2, sum w y, sum w x y, sum w, sum w x
  int32_t fitIterations;
  int32_t fitWindow;
  float* fitAbsResid;
  float* fitDist;
  float* fitWeights;
  float* fitX;
  float* fitY;
  float* fitScaled;
  float* fitValues;
  float* fitSpare;
  // Spiral cell search of the gridding.
  int32_t spiralRing;
  int32_t spiralStep;

  // The graphics output's 2D state (QkDraw2DState). Device units are the
  // current surface's logical units; the frame is where the axes' ranges map.
  float scale;          // device units per sheet length unit (0xa2)
  int16_t frameFlag;    // set while a graph frame is drawn
  int16_t drawnFlag;    // set before each line or symbol a drawer gives
  int16_t frameX, frameY, frameWidth, frameHeight;
  int16_t lineColor, fillColor, frameColor;  // colours 1, 2 and element 98
  int16_t lineStyle, penWidth;
  int16_t symbolKind;
  float symbolHeight;   // in sheet length units
  int16_t switchA;      // 1: output is clipped to the frame
  int16_t switchB;      // 1: closed symbols are filled in colour 2
  int16_t crossing;
  int16_t majorGridX, majorGridY;
  int16_t positionX, positionY;  // the set-up's position, recorded and not drawn
  // Axes: per direction (0 X, 1 Y) the scale kind and the range drawn.
  int16_t axisLog[2];
  float axisMinimum[2], axisMaximum[2], axisFirst[2], axisStep[2], axisLast[2];
  char axisFormat[2][10];
  int16_t majorTickStyle, minorTickStyle;  // 0 none, 1 outside, 2 inside, 3 across
  float majorTickLength, minorTickLength;   // device units
  int16_t minorDivisions;
  int16_t labelColor;   // -1: labels are measured, not drawn
  int16_t labelGap;
  int16_t boxLeft, boxBottom, boxRight, boxTop;  // what the last axis drew
  // Contours.
  int16_t contourLabels;  // 1: one label a line, at its middle
  char contourFormat[10];
  int16_t areaFillPass;   // 1: contour bands are filled
  // Label fonts and the 3D set-up, which is recorded and not drawn.
  float unitsPerInch;     // the sheet's logical units per inch
  float labelFontHeight;  // the last label font's height, logical units
  float view3D;           // above 0 when a 3D view is set
  int32_t view3DHandle;
  int16_t setup3DKind, setup3DOption;
  int32_t setup3DHandle;
  int16_t switch3D;
  // The 2D graph's frame set-up: tick size and frame ratio from the frame's
  // width over the reference width (the page width, device units), which the
  // drawing side sets with the page's two words; the axis scales.
  // The graph's frame (device units) is its own, apart from the output's.
  float tickSize, frameRatio;
  int16_t graphFrameWidth, graphFrameHeight, graphFrameX, graphFrameY;
  int16_t referenceWidth, pageWidthWord, pageHeightWord;
  float xScale, yScale;
  // The axis pair's words, as the axes and their labels set them up for
  // the output; [0] is for horizontal axes or X labels, [1] for vertical
  // axes or Y labels. The layers name them by their places in the outside
  // record (QkGcSetStateField takes "0x..." too).
  uint8_t axisSelect;         // 0xbc: 2 / 4 the X / Y line, ticks and grids, 8 / 16 their labels, 0 all
  uint8_t passBytes[2];       // 0xbe, 0xbf
  uint8_t minorGrid[2];       // 0xc0, 0xc1
  uint8_t crossDirection;     // 0xc9
  uint8_t labelSide;          // 0x16e: 1 the top or right side, whose outside is up or right
  int16_t layoutWords[4];     // 0x106, 0x108, 0x10a, 0x10c
  int16_t minorCount[2];      // 0x13a, 0x13c
  int16_t gridValue[2];       // 0x13e, 0x140
  int16_t labelOffset[2];     // 0x146, 0x148: the labels' gap from the top or right axis line
  float extentHeight;         // 0x15c: the tallest label after a label pass, else the frame's height
  int16_t thirdSize;          // 0x21e
  int16_t placement[2];       // 0x220, 0x222
  int16_t labelStyle[2];      // 0x22c, 0x22e: 3 writes log labels as powers of 10
  int16_t axisOffset[2];      // 0x230, 0x232: grids start this far back from the line
  int16_t rightAxis;          // 0x234
  int16_t axisBox[2][4];      // 0x246, 0x24e: minimum x, maximum x, minimum y, maximum y drawn
  int16_t majorGridStyle[2];  // 0x286, 0x288
  int16_t minorGridStyle[2];  // 0x28a, 0x28c
  int16_t labelAngle[2];      // 0x2a4, 0x2a6
  int16_t xLine, yLine;       // 0x2aa, 0x2b8: the labels' gap from the bottom or left axis line
  int16_t gapValue[2];        // 0x2b6, 0x2ac
  int16_t gapCode[2];         // 0x2bc, 0x2b2
  int16_t layoutSwitch[2];    // 0x2b0, 0x2be
  int16_t labelAlign[2];      // 0x2c2, 0x2c4: 1 the low end at the tick, 2 the high end, else centred
  int16_t labelWord1[2];      // 0x2c8, 0x2ca
  int16_t labelWord2[2];      // 0x2ce, 0x2d0
  float labelFactor;          // 0x2dc: an exponent's height over the text height
  int16_t formatP[2];         // 0x2e0, 0x2e2
  int16_t formatQ[2];         // 0x2e6, 0x2e8
  int16_t labelWords[3];      // 0x312, 0x314, 0x31a
  int16_t extentWidth;        // 0x316: the widest label after a label pass, else the frame's width
  int16_t logMessage;         // 0x580: -1 keeps the log-range message of X axes off
  // The area drawer's coordinates, set with the frame and the axes: device
  // units per data unit, the bases at the axis minima (log10 units on a log
  // axis), the references at 0 when 0 lies in the range, else the minima.
  float areaFactor[2];        // 0x116, 0x11a
  float areaBase[2];          // 0x11e, 0x122
  float areaReference[2];     // 0x132, 0x136
  int16_t areaFillHandles[3];  // 0x598, 0x59a, 0x59c
};

// ---------------------------------------------------------------- heap sorts
// Ascending, in place, not stable; fewer than two elements are left alone.
void HeapSortFloats(float* a, size_t n);
// Sorts a and makes every move of a[k] on b[k] too.
void HeapSortFloatsWith(float* a, float* b, size_t n);

// ---------------------------------------------------------------- float matrices
// One block: the header, then rows x cols floats row after row.
struct FLOATMAT {
  int32_t rows;
  int32_t cols;
  float* Values() { return reinterpret_cast<float*>(this + 1); }
  const float* Values() const { return reinterpret_cast<const float*>(this + 1); }
};
static_assert(sizeof(FLOATMAT) == 8);

// Values not cleared; null when negative, too large or memory is short.
FLOATMAT* NewFLOATMAT(int32_t rows, int32_t cols);  // 42
void FreeFLOATMAT(FLOATMAT** matrix);  // 43; clears the pointer; null ignored
// 44. A new cols x rows matrix with (j, i) = (i, j); a 0 x 0 matrix for a
// null one; null when it cannot be made.
FLOATMAT* TransposeFLOATMAT(const FLOATMAT* matrix);
// 54. The largest matrix of rowBytes / elementSize columns that fits, of at
// most wantedRows rows, of no more rows than a data block holds elements and
// of at most 64512 bytes of rows; tried one row fewer at a time while memory is
// short, holding a reserve of reserveBytes meanwhile. Null when even one row
// cannot be had, or for a size of 0.
FLOATMAT* NewLargestFLOATMAT(uint16_t reserveBytes, uint16_t rowBytes, uint16_t wantedRows, uint16_t elementSize);
// A buffer (UtlFree) for as many records of size bytes as fit, at most count
// and at most 32767 bytes, stepping down one record at a time while memory is
// short and holding a reserve of reserveBytes meanwhile; *made gets the
// records. Null with *made 0 for a size or count of 0, a size or reserve
// above 32767, or no memory.
void* AllocLargestRecordBuffer(uint32_t size, uint32_t count, uint32_t reserveBytes, int32_t* made);

// ---------------------------------------------------------------- double matrices
// Rows x cols doubles row after row; at most 8190 elements.
struct DoubleMatrix {
  int16_t rows;
  int16_t cols;
  double* data;
  double& At(int i, int j) { return data[i * cols + j]; }
  double At(int i, int j) const { return data[i * cols + j]; }
};

// ---------------------------------------------------------------- regression records
struct COL;         // a data-system column
struct ColumnList;  // the data system's list of columns

// The confidence levels of a fit with one upper and one lower bound column
// per level.
struct ConfidenceBounds {
  int16_t count;
  FLOATMAT* levels;  // count x 1 fractions
  ColumnList* upper;
  ColumnList* lower;
};

// The positions of RegressionResult::summary.
enum RegressionSummary : int {
  kSumMeanOfDependent,
  kSumObservations,
  kSumMissingObservations,
  kSumTotalSS,
  kSumResidualSS,
  kSumErrorStdDev,
  kSumRSquared,
  kSumAdjustedRSquared,
  kSumDegreesOfFreedom,
  kSumParameters,
  kSumF,
  kSumProbabilityOfF,
  kSummarySize
};

// Everything a regression, curve fit or analysis of variance produces. The
// record owns its matrices and every column it holds except
// untransformedDependent.
struct RegressionResult {
  int16_t curveType;    // 0 linear or polynomial, 1 exponential, 2 log10, 3 ln, 4 power
  int16_t order;        // polynomial order; 0 or below: none
  int16_t hasConstant;  // 1 when the model has a constant term
  int16_t rangeUsed;    // 1 when predictions were made over a prediction range
  DoubleMatrix* coefficients;  // p x 1, the constant first
  DoubleMatrix* stdErrors;
  DoubleMatrix* tValues;
  DoubleMatrix* pValues;
  DoubleMatrix* inverseXtX;  // p x p
  DoubleMatrix* correlations;
  ColumnList* columns;  // the regressors, then the dependent
  COL* validMask;
  COL* predicted;
  FLOATMAT* rangeSpec;  // 3 x 1 {count, from, by}
  COL* predictionX;
  COL* predictionMask;
  COL* untransformedDependent;  // the caller's
  int16_t dependentTransformed;
  COL* residuals;
  ConfidenceBounds* bounds;
  float summary[kSummarySize];
  ColumnList* madeColumns;  // the list entries the fit made (generated x, logarithms); one use each
  double summaryWide[kSummarySize];  // the summary as computed, before it is stored as floats
};

// Frees the record and everything it owns, and clears the pointer; null ignored.
void FreeRegressionResult(RegressionResult** record);
// Releases the bound columns, frees the levels, lists and record and clears
// the pointer; null ignored.
void FreeConfidenceBounds(ConfidenceBounds** bounds);

// ---------------------------------------------------------------- columns and matrices
// Error words are set only on failure; callers clear them first.

// Element routines copying one block into a matrix being filled: the block's
// values, the output cursor (advanced past what is written), the number
// written, and the block length; the mask family also gets the mask block.
using PlainCopyRoutine = void (*)(const float* values, float** cursor, int32_t* written, int32_t n);
using MaskCopyRoutine = void (*)(const float* values, float** cursor, const float* mask, int32_t* written,
                                 int32_t n);
void CopyValuesNotMissing(const float* values, float** cursor, int32_t* written, int32_t n);  // 50
void CopyValuesAll(const float* values, float** cursor, int32_t* written, int32_t n);         // 51
// 45. Mask values that are 0.0 or unordered leave their rows out.
void CopyValuesWhereMaskNonzero(const float* values, float** cursor, const float* mask, int32_t* written,
                                int32_t n);
// 46. The first value n times.
void FillWithFirstValue(const float* values, float** cursor, const float* mask, int32_t* written, int32_t n);

// 47. The values that are not the missing pattern; -1 after reporting a
// break (20273) or a bad block (75).
int32_t CountValidInCOL(const COL* column);
// 52. An n x 1 matrix of the column's values through the routine: n is the
// valid count when countValid is set, else the length. 195 not a float
// column, 327 no memory, 75 a bad block, 20273 a break.
FLOATMAT* COLToFLOATMATWith(const COL* column, int16_t* code, int countValid, PlainCopyRoutine routine);
FLOATMAT* COLToFLOATMATNoMissing(const COL* column, int16_t* code);  // 53
// 48. The same under a mask column; n is the column's length unless useN is
// set. A matrix that cannot be made gives null with the code untouched; a
// routine that would write more than n values, or a mask block shorter than
// the column's, gives 75 (20046 when a block that might not fit cannot be
// set aside to be checked); a bad block 75, a break 20273.
FLOATMAT* COLToFLOATMATUnder(const COL* column, const COL* mask, int32_t n, int16_t* code, int useN,
                             MaskCopyRoutine routine);
// 49. The values of the rows whose mask is not 0; n is the number of such rows.
FLOATMAT* COLToFLOATMATByMask(const COL* column, const COL* mask, int32_t n, int16_t* code);
// 63. A new float column of the matrix's values in storage order; 20046, 75.
COL* FLOATMATToCOL(const FLOATMAT* matrix, int16_t* code);

// 69. A new float column start, start + step, ... (summed in double
// precision); null when it cannot be made or the walk stopped on a break
// (20273) or a bad block (75).
COL* NewSequenceCOL(int32_t n, float start, float step);

// ---------------------------------------------------------------- curve fits
// Fits the last column of the list on the others: a multiple regression, a
// polynomial of the given order (1..88) in the first, or a curve of type 1-4
// linearised by logarithms. The fit owns list and levels (n x 1 fractions)
// from the call; rangeSpec {count, from, to, by} (Data and Auto allowed) stays
// the caller's. A null first entry stands for the row numbers 1..n. Null only
// for a list of fewer than two entries (75), an order above 88 (220), no
// rows to number (339) or no memory (20046);
// with any other code the partly filled record comes back for the caller to
// free.
RegressionResult* FitRegression(ColumnList* list, int16_t order, int16_t hasConstant, int16_t wantResiduals,
                                int16_t wantPredicted, int16_t wantCorrelations, int16_t curveType,
                                FLOATMAT* levels, const FLOATMAT* rangeSpec, int16_t* code);
// Runs a NonLinLS command text: 0, or the message number it reported.
int16_t NonLinLSCommand(const char* text, int line, int column);
// NonLinLS from structures, for callers that hold sheets and columns by
// number rather than text to paste. Sheets are numbers (0: the current one;
// the output 0: the data sheet); a tolerance is given or not, absolute or
// relative (a percentage already divided by nothing: the value as written
// before "%"); the range holds count, from, to and by, each a number or the
// Auto or Data marker; the levels are fractions or percentages.
struct NlsTolerance {
  bool given = false, relative = false;
  double value = 0;
};
struct NlsRequest {
  int32_t dataSheet = 0;
  int32_t depSheet = 0, depColumn = 0;
  std::string model;
  bool parametersGiven = false;
  std::string parameters;
  std::string weight;  // a column specification in the data sheet; "" unweighted
  NlsTolerance objective, parameter, partial;
  bool deltaGiven = false;
  double delta = 0;
  bool iterationsGiven = false;
  int32_t maxIterations = 100;
  bool rangeGiven = false;
  int32_t rangeCount = 4;
  float range[4] = {0, 0, 0, 0};
  int32_t outputSheet = 0;
  std::string iterationSheet, iterationFile;  // "" for none
  bool toScreen = true;
  bool covariance = false, predicted = false, residuals = false, partials = false;
  bool levelsGiven = false;
  std::vector<float> levels;
  int32_t levelRows = -1, levelColumns = 1;  // the text's matrix shape; -1 rows: one column of levels
};
// The columns of the output sheet a run wrote, 0 for none: the curve's X and
// Y, the parameter names and estimates, and each kept level's edges.
struct NlsResultColumns {
  int32_t curveX = 0, curveY = 0, names = 0, estimates = 0;
  std::vector<int32_t> upper, lower;
};
// Runs the fit the request describes (its messages reported without a
// position; the current data sheet is kept): 0 with the columns, or the
// message number.
int16_t NonLinLSRun(const NlsRequest& request, NlsResultColumns* columns);
// Confidence levels (an n x 1 matrix, changed in place): percentages become
// fractions, 1 and 100 are dropped (10557 with report), invalid values are
// dropped. 0; 324 with report when one was invalid; 574 empty, 75 not one
// column.
int16_t NormalizeConfLevels(FLOATMAT* levels, int report);

// ---------------------------------------------------------------- result columns
struct ColumnRefList;  // the data system's (sheet, column) references

// Makes base (a buffer of 33 bytes) the name of a result column: base, with
// "_" before it when it begins with a digit, then the suffix, at most 31
// characters (the base is cut first, down to nothing, then the suffix). A
// base of 32 characters or more stays as it is: 75, reported. 0 otherwise.
int16_t MakeResultColName(const char* suffix, char* base);
// Writes a fit into the sheet, named after the list's last item (the
// dependent): the summary labels and values, the term names, coefficients,
// standard errors, t values and their probabilities, then the predicted
// values, prediction X values, bounds and residuals the record holds (moved
// into the sheet) and the correlations as asked. Columns of those names are
// replaced in place. A code ends the writing; what was written stays.
void WriteRegressionResults(RegressionResult* record, const ColumnRefList* list, int32_t sheet,
                            int16_t wantResiduals, int16_t wantPredicted, int16_t wantCorrelations, int16_t* code);
// Runs a STATS command text (line and column -1 when it comes from no
// script): 1 when it failed, 0 when it ran. Failures are reported.
int16_t StatsCommand(const char* text, int line, int column);
// STATS from structures, for callers that hold columns rather than names to
// paste: what the flags select (none: every statistic but the geometric
// mean), one column per statistic and/or per variable (neither: per
// variable), and a confidence interval at the level, a fraction in (0, 1)
// (0: none), computed at that level exactly and named ConfIntColumnName.
struct StatsRequest {
  int16_t min = 0, max = 0, sum = 0, mean = 0, geometricMean = 0, median = 0, variance = 0, stdDev = 0,
          stdErr = 0, validObs = 0, totalObs = 0;
  int16_t byResult = 0, byVariable = 0;
  double level = 0.0;
};
// Into the output sheet: 0, or 1 when it failed (reported, no position).
int16_t StatsOnColumns(const ColumnRefList* list, int32_t sheet, const StatsRequest& request);
// "_%dCONF_INT" of the level (a fraction) in whole percent, half up.
std::string ConfIntColumnName(double level);

// ---------------------------------------------------------------- splines, smoothers and sorting by keys
// Counts are 32-bit. The routines record their failures in the work record
// (F 9 no memory, E 50 a user break) and set its error word, which callers
// clear first and test afterwards; with the word already above 0 a spline
// skips its evaluation. Callers remove rows with missing values first.

// An end slope at or above this float is a natural end (second derivative 0).
inline constexpr float kNaturalEnd = 1.0e30f;

// A cubic spline through the pairs (x ascending; each run of equal x
// merged in place into one point of mean y), sampled at nout evenly spaced
// points from the first x to the last, which is the last point itself. One
// point fills every output; one output gets the last point.
void SplineSmooth(float* x, float* y, int32_t n, int32_t nout, float yp1, float ypn, float* xout, float* yout);
// A tensor-product spline of the nx by ny grid z (row i of nx values for
// y[i]) sampled on nxo by nyo evenly spaced points into zout (row k for
// yout[k]); xout and yout get the positions. Natural ends throughout.
void Spline2D(const float* x, const float* y, const float* z, int32_t nx, int32_t ny, int32_t nxo, int32_t nyo,
              float* xout, float* yout, float* zout);
// Its two steps: y2 (nx * ny) gets the second derivatives of every row; the
// evaluation samples at the work record's splineOutCountX by
// splineOutCountY points.
void Spline2DRows(const float* x, const float* z, int32_t nx, int32_t ny, float* y2);
void Spline2DEvaluate(const float* x, const float* y, const float* z, const float* y2, int32_t nx, int32_t ny,
                      float* xout, float* yout, float* zout);

// LOWESS of the pairs, x ascending: ys the smoothed values, res the
// residuals of the last pass, rw the robustness weights of the last
// robustness step (also the sort buffer); nsteps + 1 passes; points within
// delta of the last fitted abscissa are interpolated. The last argument is
// not used.
void Lowess(const float* x, const float* y, int32_t n, float f, int32_t nsteps, float delta, float* ys, float* rw,
            float* res, int16_t unused);

// A robust local line through the nearest fraction f of the points at
// every distinct x (the pairs are sorted and merged in place), resampled at
// nout points by a natural spline.
void RobustFit(float* x, float* y, int32_t n, int32_t nsteps, float f, int32_t nout, float* xout, float* yout);

// Sorts the rows of the data columns by the key columns (directions: a
// letter per key, 'd' descending, any other ascending) into the columns of
// out, which may be data itself. A key that is one of the data columns sorts
// with it; any other stays as it is. 0, 75 (a list is null), 157 (columns
// empty or of different lengths), 20046 (no memory) or 507 (the external
// sort failed). A block read or write that fails reports 75 and gives 0.
int SortCOLsByKeys(const ColumnList* data, const ColumnList* out, const ColumnList* keys, const char* directions);
// Sorts the column in place by its own values (order "d" descending,
// otherwise ascending); texts compare with A-Z folded to a-z, a missing
// float comes first. 0, 20046 when its one-column list cannot be made, or
// the status of SortCOLsByKeys.
int SortCOL(COL* column, const char* order);
