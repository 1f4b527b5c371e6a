// The plug-in's source modules in the order their initialisers run when the
// library loads (their exit handlers run in the opposite order). A module
// defines its entry points with QK_CLASS_MODULE(NAME, ...) under the name
// given here; one that is not built yet is passed over. The LMS plot comes
// before the basic line plot it derives from: its type definition builds
// the base's first.
#pragma once

#define QK_GR2_MODULES(X) \
  X(Graph2D)              \
  X(LMSRegPlot)           \
  X(XAxisTitle)           \
  X(YAxisTitle)           \
  X(AxisBase)             \
  X(Axis2dX)              \
  X(Axis2dY)              \
  X(AxisLabels)           \
  X(RefLine)              \
  X(BoxPlot)              \
  X(BasicLinePlot)        \
  X(LinePlot)             \
  X(ErrorBarPlot)         \
  X(HiLowPlot)            \
  X(VectorPlot)           \
  X(ByBar)                \
  X(BarPlot)              \
  X(ByArea)               \
  X(AreaPlot)             \
  X(ByContour)            \
  X(ContourPlot)          \
  X(ByConfBnd)            \
  X(LinearCFPlot)         \
  X(NonlinCFPlot)         \
  X(Histogram)            \
  X(Legacy2D)
