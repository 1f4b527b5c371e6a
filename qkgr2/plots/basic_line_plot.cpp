/*
 * Holds the settings of a plot that draws its points as symbols joined by a line, and the drawer
 * that puts them on the page. Paint copies the settings into one QKLINECHUNK, which then serves
 * the whole walk: the reader fills its x and y, and DrawChunk draws them and leaves behind the
 * last point and the symbol counter for the next chunk. Chunks must therefore arrive in row order.
 * DrawLines and DrawSymbols each set their own pen state first and draw nothing when that is
 * refused.
 */
#include "basic_line_plot.h"

#include <algorithm>
#include <cstdlib>

#include "graph2d/graph2d.h"
#include "qkgc.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using P = CQkBasicLinePlot;
// Ids, types and accessors by attribute. A new attribute also needs its id in kOwnIds, a case in
// AttributeMember and a line in CopyFrom.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1362, P, int16_t, XAxisNumber),     QK_ATTRIBUTE(1363, P, int16_t, YAxisNumber),
    QK_ATTRIBUTE(1364, P, int16_t, ThirdAxisNumber), QK_ATTRIBUTE(1183, P, int16_t, Hidden),
    QK_ATTRIBUTE(1083, P, int16_t, OutputMode),      QK_ATTRIBUTE(1236, P, int16_t, LineStyle),
    QK_ATTRIBUTE(1233, P, int16_t, LineWidth),       QK_ATTRIBUTE(1237, P, int16_t, LineColor),
    QK_ATTRIBUTE(1060, P, int16_t, DrawingOption),   QK_ATTRIBUTE(1059, P, int16_t, LinesFirst),
    QK_ATTRIBUTE(1402, P, int16_t, SymbolKind),      QK_ATTRIBUTE(1397, P, int16_t, SymbolLineWidth),
    QK_ATTRIBUTE(1399, P, float, SymbolSize),        QK_ATTRIBUTE(1400, P, int16_t, SymbolColor),
    QK_ATTRIBUTE(1398, P, int16_t, SymbolFrequency), QK_END_OF_MAP};
const uint16_t kParamIds[] = {1633, 1183, 1083, 1610, 1551, 1652, 1398, 0};
// The count includes the closing 0: seven ids and the 0 make 8.
const QKPARAMLIST kParams = {8, kParamIds};
const uint16_t kOwnIds[] = {1362, 1363, 1364, 1183, 1083, 1236, 1233, 1237,
                            1060, 1059, 1402, 1397, 1399, 1400, 1398, 0};

// Null when there is no task data, so callers test the result before using it.
NumericsWork* Work() {
  QkTaskData* task = UtlGetTaskData();
  return task ? task->pSharedContext : nullptr;
}

void MarkDrawn() {
  if (NumericsWork* work = Work()) work->drawnFlag = 1;
}

bool Missing(float x, float y) { return GsysIsMissingValue(x) || GsysIsMissingValue(y); }

}  // namespace

QK_ABSTRACT_CLASS_RECORDS(CQkBasicLinePlot, kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(BasicLinePlot, &CQkBasicLinePlot::classRecord)

CQkBasicLinePlot::CQkBasicLinePlot() = default;

CQkCmdItem* CQkBasicLinePlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkBasicLinePlotDrawer(this, host);
}

// Repeated calls multiply up: 0.1 scaled by 2 and then by 0.5 is 0.1 again. Line widths are left
// alone.
int CQkBasicLinePlot::Rescale(float factor, int16_t, int16_t kind) {
  if (kind == 0 || (kind == 2 && QkRescaleSymbolsQuery())) symbolSize_ *= factor;
  return 1;
}

int16_t CQkBasicLinePlot::GetSymbolStyle(int16_t flag, int16_t* kind, int16_t* width, int16_t* colour, float* size) {
  if (flag) return 0;
  // A newly constructed plot has frequency 0, so it reports -1 here although symbolKind_ is 0.
  if (kind) *kind = symbolFrequency_ <= 0 ? -1 : symbolKind_;
  if (width) *width = symbolLineWidth_;
  if (colour) *colour = symbolColor_;
  if (size) *size = symbolSize_;
  return 1;
}

int16_t CQkBasicLinePlot::GetLineStyle(int16_t flag, int16_t* style, int16_t* width, int16_t* colour, int16_t* order) {
  if (flag) return 0;
  if (style) *style = lineStyle_;
  if (width) *width = lineWidth_;
  if (colour) *colour = lineColor_;
  if (order) *order = linesFirst_;
  return 1;
}

// The pointer carries no type: 1399 points at a float, the other ids at an int16_t, as kEntries
// declares them.
void* CQkBasicLinePlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1362: return &xAxis_;
    case 1363: return &yAxis_;
    case 1364: return &thirdAxis_;
    case 1183: return &hidden_;
    case 1083: return &outputMode_;
    case 1236: return &lineStyle_;
    case 1233: return &lineWidth_;
    case 1237: return &lineColor_;
    case 1060: return &drawingOption_;
    case 1059: return &linesFirst_;
    case 1402: return &symbolKind_;
    case 1397: return &symbolLineWidth_;
    case 1399: return &symbolSize_;
    case 1400: return &symbolColor_;
    case 1398: return &symbolFrequency_;
    default: return nullptr;
  }
}

void CQkBasicLinePlot::CopyFrom(const CQkBasicLinePlot& other) {
  QkGraphClass::CopyFrom(other);
  xAxis_ = other.xAxis_;
  yAxis_ = other.yAxis_;
  thirdAxis_ = other.thirdAxis_;
  hidden_ = other.hidden_;
  outputMode_ = other.outputMode_;
  lineStyle_ = other.lineStyle_;
  lineWidth_ = other.lineWidth_;
  lineColor_ = other.lineColor_;
  drawingOption_ = other.drawingOption_;
  linesFirst_ = other.linesFirst_;
  symbolKind_ = other.symbolKind_;
  symbolLineWidth_ = other.symbolLineWidth_;
  symbolSize_ = other.symbolSize_;
  symbolColor_ = other.symbolColor_;
  symbolFrequency_ = other.symbolFrequency_;
}

// ---------------------------------------------------------------- the drawer
CQkBasicLinePlotDrawer::CQkBasicLinePlotDrawer(CQkPlotBase* plot, CQkSheetController* owner)
    : CQkDataPlotDrawer(plot, owner) {}

int CQkBasicLinePlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkBasicLinePlot*>(GetPlot());
  if (!plot) return 1;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (!QkBeginPlotPaint(plot, hidden)) return 1;
  // Zeroed, so hasLast is 0 and the first chunk does not try to join a previous point.
  QKLINECHUNK record{};
  QkReadLineSettings(plot, &record);
  // The buffers are the record's own arrays, so each chunk overwrites the one before; what must
  // outlive a chunk goes into lastX and lastY.
  const QkVectorBuffer buffers[] = {{0, record.x}, {1, record.y}};
  // OnVectorChunk casts the record back from void*, so what is passed here must be a QKLINECHUNK.
  plot->ReadVectorsInChunks(this, &record, kQkLineChunkPoints, record.drawingOption, buffers);
  for (UtlRef<CQkObject>& held : record.held) held = UtlRef<CQkObject>();
  return 1;
}

void CQkBasicLinePlotDrawer::SetOutputMode(int16_t mode) { QkGcSetOutputMode(mode); }

void CQkBasicLinePlotDrawer::SetLineAttributes(int16_t style, int16_t width, int16_t colour, int16_t* ok) {
  *ok = 0;
  if (style <= 0) return;
  // Colour 99 is kept, while 100 or -1 becomes the fallback.
  if (colour < 0 || colour > 99) colour = kQkFallbackLineColor;
  QkGcSetLineStyle(style);
  QkGcSetPenWidth(width);
  QkGcSetColor(1, colour);
  QkGcSetColor(2, colour);
  *ok = 1;
}

void CQkBasicLinePlotDrawer::SetSymbolAttributes(int16_t kind, int16_t width, int16_t colour, float size,
                                                 int16_t* ok) {
  *ok = 0;
  if (kind < 0 || size < kQkSmallestSymbol) return;
  QkGcSetSymbolHeight(QkPlotSymbolHeight(GetPlot(), size));
  QkGcSetSymbol(kind);
  QkGcSetPenWidth(width);
  QkGcSetColor(1, colour);
  QkGcSetColor(2, colour);
  *ok = 1;
}

void CQkBasicLinePlotDrawer::DrawLines(std::span<const float> x, std::span<const float> y, int16_t mode,
                                       int16_t style, int16_t width, int16_t colour) {
  int16_t ok = 0;
  SetLineAttributes(style, width, colour, &ok);
  if (!ok) return;
  MarkDrawn();
  SetOutputMode(mode);
  // A fresh counter for each call, so the line carries no count from one chunk to the next.
  int32_t zero = 0;
  QkGcPolyline(x, y, 0, &zero);
}

void CQkBasicLinePlotDrawer::DrawSymbols(std::span<const float> x, std::span<const float> y, int32_t* counter,
                                         int16_t mode, int16_t frequency, int16_t kind, int16_t width, float size,
                                         int16_t colour, int16_t order) {
  if (frequency == 0) return;
  int16_t ok = 0;
  SetSymbolAttributes(kind, width, colour, size, &ok);
  if (!ok) return;
  MarkDrawn();
  SetOutputMode(mode);
  // Either sign of the frequency gives the same negative argument: 3 and -3 both pass -3. Widening
  // to int first keeps -32768 valid, since its absolute value does not fit an int16_t.
  QkGcMarkers(x, y, static_cast<int16_t>(-std::abs(static_cast<int>(frequency))), order, counter);
}

int16_t CQkBasicLinePlotDrawer::DrawChunk(int32_t count, int16_t, QKLINECHUNK* r) {
  // Holds the count to what the record's arrays can contain.
  const size_t n = static_cast<size_t>(std::clamp<int32_t>(count, 0, kQkLineChunkPoints));
  // An empty chunk leaves the last point as it was, so the next one can still join to it.
  if (n == 0) return 1;
  // The line goes on from the previous chunk's last point: no gap between
  // chunks, and no symbol drawn twice.
  float lineX[kQkLineChunkPoints + 1], lineY[kQkLineChunkPoints + 1];
  size_t used = 0;
  // With either end missing, the line simply starts at this chunk's own first point.
  if (r->hasLast && !Missing(r->lastX, r->lastY) && !Missing(r->x[0], r->y[0])) {
    lineX[0] = r->lastX;
    lineY[0] = r->lastY;
    used = 1;
  }
  // After a join, used runs one ahead of i, which is why the arrays have one extra place. Twelve
  // points coming as 5, 5 and 2 give lines of 5, 6 and 3 points.
  for (size_t i = 0; i < n; ++i, ++used) {
    lineX[used] = r->x[i];
    lineY[used] = r->y[i];
  }
  // Saved even when missing; the test above then keeps the next chunk from joining to it.
  r->lastX = r->x[n - 1];
  r->lastY = r->y[n - 1];
  r->hasLast = 1;
  auto lines = [&] {
    DrawLines({lineX, used}, {lineY, used}, r->outputMode, r->lineStyle, r->lineWidth, r->lineColor);
  };
  // Symbols get just the chunk's own n points, and the counter lives in the record so that the
  // frequency runs on across chunks.
  auto symbols = [&] {
    DrawSymbols({r->x, n}, {r->y, n}, &r->counter, r->outputMode, r->symbolFrequency, r->symbolKind,
                r->symbolLineWidth, r->symbolSize, r->symbolColor, r->linesFirst);
  };
  // The order holds within one chunk: a later chunk's line is still drawn after an earlier chunk's
  // symbols.
  if (r->linesFirst) {
    lines();
    symbols();
  } else {
    symbols();
    lines();
  }
  return 1;
}
