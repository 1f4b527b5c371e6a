// The plot test types: "TestLinePlot", a basic line plot with nothing of
// its own, and "TestStatsPlot", a plot base whose derived vectors 4 and 5
// are "_MEAN" and "_ERROR" (the centre and the error of group statistics).
#pragma once

#include <string>

#include "plots/basic_line_plot.h"

class CQkTestLinePlot : public QkGraphClass<CQkTestLinePlot, CQkBasicLinePlot> {
  QK_DECLARE_CLASS(CQkTestLinePlot)
};

class CQkTestStatsPlot : public QkGraphClass<CQkTestStatsPlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkTestStatsPlot)

 public:
  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
};

// Lists both types (the plug-in's classes must be registered first); the
// second takes them out again.
void QkRegisterPlotTestTypes();
void QkUnregisterPlotTestTypes();
