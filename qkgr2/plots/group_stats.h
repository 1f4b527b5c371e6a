// Group statistics of a plot: a centre and a spread value for every position
// from its replicate observations, for the error-bar and bar plots.
#pragma once

#include <cstdint>
#include <string>

class CQkPlotBase;

// Centre statistic codes (any other value: the arithmetic mean).
inline constexpr int16_t kQkCentreGeometricMean = 1;
inline constexpr int16_t kQkCentreMedian = 2;
// Error statistic codes (any other value: the standard deviation).
inline constexpr int16_t kQkErrorStandardError = 1;
inline constexpr int16_t kQkErrorConfidenceInterval = 2;

// The value vector's replicates are its columns (one a replicate, each row a
// position) or, in one column longer than the positions, stacked: rows 1..n
// replicate 1, n+1..2n replicate 2 and so on. The centre and error values go
// to the two derived vectors; with copyToSheet also to the named data sheet
// under the same column names (an empty name or a sheet that does not exist:
// a new visible sheet). A level outside (0, 1) is 0.95. 1 when both vectors
// were written; 0 otherwise, with both vectors emptied. Temporary sheets of
// the call never outlive it.
int QkComputeGroupStatistics(CQkPlotBase& plot, int16_t valueVector, int16_t centreVector, int16_t errorVector,
                             int32_t positions, int16_t centreStatistic, int16_t errorStatistic, float level,
                             int16_t copyToSheet, std::string sheetName);
