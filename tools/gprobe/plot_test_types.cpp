/*
 * Defines two plot types with no command-map entries or parameters of their own; the second
 * answers for derived vectors 4 and 5 itself and passes other vectors to CQkPlotBase.
 */
#include "plot_test_types.h"

namespace {
const QKCMDMAP_ENTRY kNoEntries[] = {QK_END_OF_MAP};
const uint16_t kNoParamIds[] = {0};
// The length takes in the closing zero, so an empty list has length 1.
const QKPARAMLIST kNoParams = {1, kNoParamIds};
}  // namespace

QK_CLASS_RECORDS(CQkTestLinePlot, "TestLinePlot", "SetTestLinePlot", "Test Line Plot", kNoEntries, kNoParams,
                 nullptr)
QK_CLASS_RECORDS(CQkTestStatsPlot, "TestStatsPlot", "SetTestStatsPlot", "Test Stats Plot", kNoEntries, kNoParams,
                 nullptr)

int16_t CQkTestStatsPlot::GetDerivedColumnKind(int16_t vector) {
  return vector == 4 || vector == 5 ? 2 : CQkPlotBase::GetDerivedColumnKind(vector);
}

int16_t CQkTestStatsPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (vector != 4 && vector != 5) return CQkPlotBase::GetDerivedColumnInfo(vector, sources, count);
  // Either pointer may be null; vectors 0 and 1 are named as the sources of both.
  if (sources) *sources = {0, 1};
  if (count) *count = 2;
  return 1;
}

std::string CQkTestStatsPlot::GetDerivedColumnName(int16_t vector) {
  if (vector == 4) return "_MEAN";
  if (vector == 5) return "_ERROR";
  return CQkPlotBase::GetDerivedColumnName(vector);
}

void QkRegisterPlotTestTypes() {
  QkRegisterClass(&CQkTestLinePlot::classRecord);
  QkRegisterClass(&CQkTestStatsPlot::classRecord);
}

// Takes the types out in the reverse of the order they were listed.
void QkUnregisterPlotTestTypes() {
  QkUnregisterClass(&CQkTestStatsPlot::classRecord);
  QkUnregisterClass(&CQkTestLinePlot::classRecord);
}
