/*
 * Draws a low-to-high stroke for each row of an ordinary line and symbol plot, and gives the axes
 * a Y extent that takes in the strokes. ComputeDerivedData builds vector 20 from Z and W, and
 * GetRangeVector names it for axis 1 so that scaling follows the strokes. Painting does not read
 * vector 20: Paint puts the settings in one record, X, Y, Z and W are read into it chunk by chunk,
 * and DrawHiLowChunk draws each chunk from it.
 */
#include "plots/hilow_plot.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "plots/xy_plot_support.h"
#include "qkgc.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using P = CQkHiLowPlot;
const QKCMDMAP_ENTRY kEntries[] = {QK_ATTRIBUTE(1125, P, int16_t, BarWidth), QK_ATTRIBUTE(1128, P, int16_t, BarColor),
                                   QK_END_OF_MAP};
const uint16_t kParamIds[] = {0};
const QKPARAMLIST kParams = {1, kParamIds};
// These ids match kEntries and the cases of AttributeMember; a new attribute needs a place in all
// three and a line in CopyFrom.
const uint16_t kOwnIds[] = {1125, 1128, 0};

const int16_t kRangeVectors[] = {20};

}  // namespace

QK_CLASS_RECORDS(CQkHiLowPlot, "HiLowPlot", "SetHiLowPlot", "High-Low Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(HiLowPlot, &CQkHiLowPlot::classRecord)

CQkHiLowPlot::CQkHiLowPlot() {
  CString z = "z", w = "w";
  SetColumnText(2, &z);
  SetColumnText(3, &w);
  // Binding marks the vectors before the class's own are known.
  InvalidateVector(20);
}

CQkCmdItem* CQkHiLowPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkHiLowPlotDrawer(this, host);
}

int16_t CQkHiLowPlot::GetDerivedColumnKind(int16_t vector) {
  return vector == 20 ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkHiLowPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (vector != 20) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  // W stands before Z, the order in which the halves of vector 20 are stored.
  if (sources) *sources = {3, 2};
  if (count) *count = 2;
  return 1;
}

std::string CQkHiLowPlot::GetDerivedColumnName(int16_t vector) {
  return vector == 20 ? "_MINMAX" : QkGraphClass::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkHiLowPlot::GetOwnDerivedVectors() { return kRangeVectors; }

int16_t CQkHiLowPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  if (vector != 20) return 0;
  try {
    const std::vector<float> x = ReadVector(0), high = ReadVector(2), low = ReadVector(3);
    if (high.empty() || low.empty()) {
      StoreDerivedVector(20, {});
      return 0;
    }
    // A stroke belongs to its row: where X, W or Z is missing the row has
    // no extent.
    const size_t rows = std::max(high.size(), low.size());
    // Lows fill the first half and highs the second, so row i uses places i and rows + i. Without
    // X, W = {1, 2} and Z = {5, 7, 9} give 1, 2, missing, 5, 7, missing: the third row has no low,
    // so its 9 is left out too.
    std::vector<float> values(2 * rows, kGsysMissing);
    for (size_t i = 0; i < rows; ++i) {
      const float l = i < low.size() ? low[i] : kGsysMissing, h = i < high.size() ? high[i] : kGsysMissing;
      // An empty X rules out no row, but an X that has values and ends early rules out the rows
      // past its end.
      const bool missing = (!x.empty() && (i >= x.size() || GsysIsMissingValue(x[i]))) || GsysIsMissingValue(l) ||
                           GsysIsMissingValue(h);
      if (missing) continue;
      values[i] = l;
      values[rows + i] = h;
    }
    return static_cast<int16_t>(StoreDerivedVector(20, values));
  } catch (const std::bad_alloc&) {
    StoreDerivedVector(20, {});
    return 0;
  }
}

int16_t CQkHiLowPlot::GetRangeVector(int16_t axis) {
  switch (axis) {
    // Vector 20 holds nothing unless both Z and W have data; Y gives the range then.
    case 1: return GetVectorLength(2) > 0 && GetVectorLength(3) > 0 ? 20 : 1;
    case 2: return 2;
    default: return 0;
  }
}

float CQkHiLowPlot::GetDataMinimum(int16_t axis) { return QkRangeVectorMinimum(*this, axis); }
float CQkHiLowPlot::GetDataMaximum(int16_t axis) { return QkRangeVectorMaximum(*this, axis); }

void* CQkHiLowPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1125: return &barWidth_;
    case 1128: return &barColor_;
    default: return CQkBasicLinePlot::AttributeMember(id);
  }
}

void CQkHiLowPlot::CopyFrom(const CQkHiLowPlot& other) {
  QkGraphClass::CopyFrom(other);
  barWidth_ = other.barWidth_;
  barColor_ = other.barColor_;
}

// ---------------------------------------------------------------- the drawer
int CQkHiLowPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkHiLowPlot*>(GetPlot());
  if (!plot) return 1;
  // Either X or Y is enough to go on, whereas Z and W must both have data.
  if (plot->GetVectorLength(0) <= 0 && plot->GetVectorLength(1) <= 0) return 1;
  if (plot->GetVectorLength(2) <= 0 || plot->GetVectorLength(3) <= 0) {
    UtlReportMessage(275, "Z and W columns must contain data", kUtlNoPosition, kUtlNoPosition);
    return 1;
  }
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (!QkBeginPlotPaint(plot, hidden)) return 1;
  // Zeroing clears hasLast and the symbol counter, so the first chunk's line joins to nothing.
  // Both carry over between chunks, which is why one record serves the whole paint.
  QKHILOWCHUNK r{};
  QkReadLineSettings(plot, &r);
  plot->GetBarWidth(&r.barWidth);
  plot->GetBarColor(&r.barColor);
  const QkVectorBuffer buffers[] = {{0, r.x}, {1, r.y}, {2, r.z}, {3, r.w}};
  plot->ReadVectorsInChunks(this, &r, kQkHiLowChunkPoints, r.drawingOption, buffers);
  return 1;
}

int16_t CQkHiLowPlotDrawer::DrawHiLowChunk(int32_t count, int16_t, QKHILOWCHUNK* r) {
  const size_t n = static_cast<size_t>(std::clamp<int32_t>(count, 0, kQkHiLowChunkPoints));
  if (n == 0) return 1;
  // Only the line uses the joined points, as it would otherwise break after every 100 points.
  // Strokes and symbols take the record's own arrays, so the carried point is not drawn twice.
  QkJoinedLine joined(&r->lastX, &r->lastY, &r->hasLast, {r->x, n}, {r->y, n});
  auto line = [&] {
    int16_t ok = 0;
    SetLineAttributes(r->lineStyle, r->lineWidth, r->lineColor, &ok);
    if (!ok) return;
    QkMarkPlotDrawn();
    SetOutputMode(r->outputMode);
    // The line form leaves the symbol counter as it is.
    QkGcPolyline(joined.X(), joined.Y(), 0, &r->counter);
  };
  auto strokes = [&] {
    int16_t ok = 0;
    SetLineAttributes(1, r->barWidth, r->barColor, &ok);
    if (!ok) return;
    for (size_t i = 0; i < n; ++i) {
      // A missing Y does not stop the stroke, since Y plays no part in it.
      if (GsysIsMissingValue(r->x[i]) || GsysIsMissingValue(r->w[i]) || GsysIsMissingValue(r->z[i])) continue;
      QkGcSegment(r->x[i], r->w[i], r->x[i], r->z[i], 3);
    }
  };
  auto symbols = [&] {
    // Frequency 0 would make the marker form a line: no symbols.
    if (r->symbolFrequency == 0) return;
    int16_t ok = 0;
    SetSymbolAttributes(r->symbolKind, r->symbolLineWidth, r->symbolColor, r->symbolSize, &ok);
    if (!ok) return;
    QkMarkPlotDrawn();
    SetOutputMode(r->outputMode);
    // The minus sign picks the marker form whatever sign the frequency has, and the shared counter
    // lets the symbol spacing run on across chunks.
    QkGcPolyline({r->x, n}, {r->y, n}, static_cast<int16_t>(-std::abs(static_cast<int>(r->symbolFrequency))),
                 &r->counter);
  };
  // Strokes follow the line in both orders; only the symbols change place.
  if (r->linesFirst) {
    line();
    strokes();
    symbols();
  } else {
    symbols();
    line();
    strokes();
  }
  return 1;
}
