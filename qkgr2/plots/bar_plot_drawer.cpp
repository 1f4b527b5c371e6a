// The bar plot's drawer: the vectors chosen, what cannot be drawn reported,
// and every bar handed to the bar-chart primitive in one call.
#include <new>
#include <string>
#include <vector>

#include "plots/aligned_rows.h"
#include "plots/bar_plot.h"
#include "qkgc.h"
#include "qkutl.h"

namespace {

void Report(int number, const char* text) { UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition); }

// An empty input vector stands as its sequence.
QkBarVectors InputVectors(int32_t x, int32_t y) {
  // Error is set to Z even if Z is empty; it is read only while the record's errorFlag is set.
  return {static_cast<int16_t>(x > 0 ? 0 : kQkBarSeqX), static_cast<int16_t>(y > 0 ? 1 : kQkBarSeqY), 2};
}

}  // namespace

int16_t CQkBarPlotDrawer::GetPictureId() {
  CQkPlotBase* plot = GetPlot();
  return plot ? static_cast<int16_t>(plot->GetIconId(0) & 0xFFFF) : 0;
}

void CQkBarPlotDrawer::SetOutputMode(int16_t mode) { QkGcSetOutputMode(mode); }

// Chooses vectors from the lengths, drops error bars the layout cannot carry, and draws what
// remains. Every path answers 1, including those that draw nothing.
int CQkBarPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkBarPlot*>(GetPlot());
  if (!plot) return 1;
  // Runs before any length is read. When a setting the derived data depend on has changed, this
  // call draws nothing.
  if (plot->SyncStatisticsSettings(1)) return 1;
  const int32_t lengthX = plot->GetVectorLength(0), lengthY = plot->GetVectorLength(1);
  const int32_t z = plot->GetVectorLength(2), rows = plot->GetVectorRowCount(1);
  if (lengthX <= 0 && lengthY <= 0) return 1;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (hidden == 1) return 1;

  QKBARDRAW record;
  int16_t grouping = 0, statistic = 0;
  plot->GetBarWidth(&record.width);
  plot->GetBarSpacing(&record.spacing);
  plot->GetBarForm(&record.form);
  plot->GetGrouping(&grouping);
  plot->GetOutputMode(&record.outputMode);
  plot->GetErrorBars(&record.errorFlag);
  plot->GetCapSize(&record.capSize);
  plot->GetErrorStatistic(&statistic);
  plot->PrepareUnits();

  QkBarVectors& v = record.vectors;
  v = InputVectors(lengthX, lengthY);
  int32_t x = lengthX, y = lengthY;
  if (x <= 0) x = plot->GetVectorLength(kQkBarSeqX);
  if (y <= 0) y = plot->GetVectorLength(kQkBarSeqY);
  // The same two-values-a-position rule as in ComputeBarLayout: 5 X values need at least 10 Y
  // values.
  const bool enough = 2 * static_cast<int64_t>(x) <= y;
  if (record.errorFlag && grouping == kQkUngroupedBars && z <= 0) {
    if (enough) {
      v.y = kQkBarMean;
      v.error = kQkBarError;
      // The means are still drawn, only without error bars.
      if (statistic == 3) record.errorFlag = 0;
    } else {
      // The bars themselves are drawn all the same; clearing the flag merely leaves out the
      // errors.
      record.errorFlag = 0;
      Report(10246, "a Z column or multiple Y columns must be specified for error bars");
    }
  }
  if (grouping == kQkStackedBars && record.errorFlag) {
    Report(275, "error bars not available for stacked bar charts");
    record.errorFlag = 0;
  }
  if (grouping == kQkGroupedBars && record.errorFlag && z <= 0) {
    Report(275, "Z column(s) must be specified for grouped bar chart error bars");
    record.errorFlag = 0;
  }
  if (grouping != kQkUngroupedBars && enough) {
    v.x = kQkBarLongX;
    v.y = kQkBarLongY;
    if (z == y) v.error = kQkBarLongZ;
  }

  try {
    // Remembered because ComputeBarLayout may turn the grouping into ungrouped, and the message
    // below depends on the difference.
    const int16_t asked = grouping;
    plot->ComputeBarLayout(x, y, rows, &grouping, &record.counts);
    const QkBarCounts& counts = record.counts;
    if (counts.series <= 0 || counts.bars <= 0) return 1;
    // Tested before the arrays are allocated, so an oversized chart costs no memory.
    if (counts.bars >= kQkPlotPointLimit) {
      Report(10246, ("Too much data for a bar chart. The maximum is " + std::to_string(kQkPlotPointLimit) +
                     " bars.").c_str());
      return 1;
    }
    if (asked != kQkUngroupedBars && grouping == kQkUngroupedBars) {
      Report(275, "more Y values are required for stacked or grouped bars");
      // Falls back to one bar for each X instead of refusing: 4 X and 6 Y values draw 4 bars from
      // the first 4 Y values.
      v = InputVectors(lengthX, lengthY);
    }
    record.grouping = grouping;

    // These arrays and the value vectors below own what the record's spans point to, so they must
    // live until DrawBars returns.
    const auto bars = static_cast<size_t>(counts.bars);
    std::vector<int16_t> fill(bars), outline(bars), both(bars);
    if (!plot->FillSeriesStyles(fill, outline, both, counts.series, counts.bars)) return 1;
    record.fill = fill;
    record.outline = outline;
    record.both = both;

    // Every bar keeps its row: a missing value stays in its place.
    const std::vector<float> xs = QkReadAlignedVector(*plot, v.x, counts.bars);
    const std::vector<float> ys = QkReadAlignedVector(*plot, v.y, counts.bars);
    std::vector<float> errors;
    // Left empty when the flag was cleared above, whatever v.error names.
    if (record.errorFlag) errors = QkReadAlignedVector(*plot, v.error, counts.bars);
    record.x = xs;
    record.y = ys;
    record.error = errors;
    DrawBars(counts.bars, 0, &record);
  } catch (const std::bad_alloc&) {
    // Nothing drawn without every value read.
  }
  return 1;
}

// The cap size is set as the symbol height before the chart call, and only when there are error
// bars to cap.
int16_t CQkBarPlotDrawer::DrawBars(int32_t, int16_t, const QKBARDRAW* r) {
  if (r->errorFlag) QkGcSetSymbolHeight(QkPlotSymbolHeight(GetPlot(), r->capSize));
  SetOutputMode(r->outputMode);
  try {
    // Form 0 is told apart by adding 10 to the grouping: stacked bars are kind 11 with form 0 and
    // kind 1 with any other form.
    const auto kind = static_cast<int16_t>(r->grouping + (r->form == 0 ? 10 : 0));
    QkGcBarChart(r->counts.positions, r->x, r->y, r->errorFlag ? r->error : std::span<const float>(),
                 r->counts.bars, r->width, kind, 1000, QkGcBarStyles{r->fill, r->outline, r->both}, r->spacing, 0.0f);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}
