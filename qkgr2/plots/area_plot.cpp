/*
 * Draws series over common X values as filled, outlined areas, and derives two long vectors for
 * it: X repeated for each series (10) and the Y values or their running sums (11). The plot
 * computes these and keeps one fill item per series; the drawer's Paint gathers styles and data
 * into one record. A single series arrives in chunks through OnVectorChunk, several are copied out
 * one at a time, and both ways end in DrawChunk. The record carries the position, series and first
 * point between calls. A stacking setting of 0 means that stacking is on.
 */
#include "plots/area_plot.h"

#include <algorithm>
#include <new>

#include "plots/contour_items.h"
#include "qkgc.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using P = CQkAreaPlot;
// An attribute listed here also needs its id in kOwnIds, its member in AttributeMember and its
// copy in CopyFrom.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1362, P, int16_t, XAxisNumber), QK_ATTRIBUTE(1363, P, int16_t, YAxisNumber),
    QK_ATTRIBUTE(1083, P, int16_t, OutputMode),  QK_ATTRIBUTE(1183, P, int16_t, Hidden),
    QK_ATTRIBUTE(1135, P, int16_t, AreaFill),    QK_ATTRIBUTE(1272, P, int16_t, Stacking),
    QK_END_OF_MAP};
const uint16_t kOwnIds[] = {1362, 1363, 1083, 1183, 1135, 1272, 0};
// The count of 7 takes in the closing 0 of the list.
const QKPARAMLIST kParams = {7, kOwnIds};
const int16_t kDerived[] = {10, 11};

void Report(int number, const std::string& text) { UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition); }

// Series count and rows per series of Y over X (X empty: Y's columns).
void Series(CQkPlotBase& plot, int32_t* count, int32_t* rows) {
  const int32_t nX = plot.GetVectorLength(0), nY = plot.GetVectorLength(1), r = plot.GetVectorRowCount(1);
  // Integer division leaves out an unfinished series: 4 X values and 10 Y values give 2 series of
  // 4 rows.
  if (nX != 0) {
    *count = static_cast<int32_t>(static_cast<uint32_t>(nY) / static_cast<uint32_t>(nX));
    *rows = nX;
  } else {
    *count = r > 0 && r < nY ? nY / r : 1;
    *rows = r;
  }
}

// Running sums of the series, read chunk by chunk: the value of a series at
// a position is the previous series' sum there plus its own.
class Stacker : public CQkVectorChunkSink {
 public:
  Stacker(int32_t rows, int32_t series, bool stacking)
      : rows_(rows), total_(static_cast<int64_t>(rows) * series), stacking_(stacking),
        previous_(static_cast<size_t>(rows), 0.0f) {
    out_.reserve(static_cast<size_t>(total_));
  }
  int OnVectorChunk(int32_t count, void*) override {
    for (int32_t k = 0; k < count && static_cast<int64_t>(out_.size()) < total_; ++k) {
      // The output's size serves as the running index, so a series may begin or end inside a
      // chunk. With 3 rows, index 3 is position 0 of the second series.
      const size_t position = out_.size() % static_cast<size_t>(rows_);
      const bool first = out_.size() < static_cast<size_t>(rows_);
      float v = y_[static_cast<size_t>(k)];
      if (stacking_ && !first) {
        float below = previous_[position];
        // Values 1 2 3 followed by 10 20 30 give 11 22 33 for the second series. A missing operand
        // makes the sum missing, and as that is kept in previous_, the later series are missing at
        // this position too.
        v = GsysIsMissingValue(v) || GsysIsMissingValue(below) ? kGsysMissing : below + v;
      }
      previous_[position] = v;
      out_.push_back(v);
    }
    // Answers 0 once rows × series values are out; surplus Y values are not taken.
    return static_cast<int64_t>(out_.size()) < total_ ? 1 : 0;
  }
  // The buffer the chunk reader fills. StackSeries sizes it before binding it to vector 1, and it
  // must keep its size during the walk.
  std::vector<float> y_;
  std::vector<float> out_;

 private:
  int32_t rows_;
  int64_t total_;
  bool stacking_;
  std::vector<float> previous_;
};

}  // namespace

QK_CLASS_RECORDS(CQkAreaPlot, "AreaPlot", "SetAreaPlot", "Area Chart", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(AreaPlot, &CQkAreaPlot::classRecord)

void* CQkAreaPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1362: return &xAxis_;
    case 1363: return &yAxis_;
    case 1083: return &outputMode_;
    case 1183: return &hidden_;
    case 1135: return &fill_;
    case 1272: return &stacking_;
    default: return nullptr;
  }
}

// cachedStacking_ is not copied, so the copy's next settings check compares the new setting with
// the copy's own cache.
void CQkAreaPlot::CopyFrom(const CQkAreaPlot& o) {
  QkGraphClass::CopyFrom(o);
  xAxis_ = o.xAxis_, yAxis_ = o.yAxis_, outputMode_ = o.outputMode_, hidden_ = o.hidden_, fill_ = o.fill_;
  stacking_ = o.stacking_;
}

CQkCmdItem* CQkAreaPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkAreaPlotDrawer(this, host);
}

int16_t CQkAreaPlot::GetDerivedColumnKind(int16_t vector) {
  return vector == 10 || vector == 11 ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkAreaPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (vector != 10 && vector != 11) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  // Both vectors depend on X and Y: even the repeated X needs the length of Y to know the number
  // of series.
  if (sources) *sources = {0, 1};
  if (count) *count = 2;
  return 1;
}

std::string CQkAreaPlot::GetDerivedColumnName(int16_t vector) {
  if (vector == 10) return "_LONGX";
  if (vector == 11) return "_LONGY";
  return QkGraphClass::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkAreaPlot::GetOwnDerivedVectors() { return kDerived; }

int16_t CQkAreaPlot::SyncStackSettings(int16_t request) {
  QkSettingsCheck check(*this);
  check.Compare(cachedStacking_, stacking_);
  return check.Finish(kDerived, request);
}

int16_t CQkAreaPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  if (vector != 10 && vector != 11) return 0;
  // Without Y rows there is nothing to derive, which counts as success rather than failure.
  if (GetVectorRowCount(1) == 0) return 1;
  int32_t series = 0, rows = 0;
  Series(*this, &series, &rows);
  if (vector == 10) {
    // X repeated once a series; no X reads as the row numbers.
    if (BuildDerivedVector(10, 0, rows, series)) return 1;
    StoreDerivedVector(10, {});
    return 0;
  }
  return StackSeries();
}

int16_t CQkAreaPlot::StackSeries() {
  int32_t series = 0, rows = 0;
  Series(*this, &series, &rows);
  if (series < 1 || rows < 1) {
    StoreDerivedVector(11, {});
    return 0;
  }
  try {
    // Buffers of at most the point limit; longer series stack in pieces.
    Stacker stacker(rows, series, stacking_ == 0);
    // A chunk may be shorter than a series; the sums still line up because the stacker finds its
    // position from its output and not from the chunk.
    stacker.y_.resize(static_cast<size_t>(std::min(rows, kQkPlotPointLimit)));
    const QkVectorBuffer buffers[] = {{1, stacker.y_}};
    ReadVectorsInChunks(&stacker, nullptr, static_cast<int32_t>(stacker.y_.size()), 0, buffers);
    if (StoreDerivedVector(11, stacker.out_)) return 1;
  } catch (const std::bad_alloc&) {
    Report(45502, "stacking area series");
  }
  StoreDerivedVector(11, {});
  return 0;
}

int16_t CQkAreaPlot::GetRangeVector(int16_t axis) {
  const int32_t nX = GetVectorLength(0), nY = GetVectorLength(1);
  // The setting is checked before a vector is named, so that a change of stacking is noticed
  // before the sums are used for a range.
  if (nX > 0 || nY > 0) SyncStackSettings(0);
  if (axis == 0) return nX == 0 && nY > 0 ? 10 : 0;
  if (axis == 1) {
    // Without X this counts a single series, as Paint does, so the range then comes from the plain
    // Y values.
    const int32_t series = nX > 0 ? nY / nX : 1;
    return nY > 0 && stacking_ == 0 && series > 1 ? 11 : 1;
  }
  return axis == 2 ? 2 : 0;
}

float CQkAreaPlot::GetDataMinimum(int16_t axis) {
  // The largest float stands for no minimum: it cannot win when a caller takes the smaller of
  // several. GetDataMaximum uses its negative in the same way.
  float v = 3.4028235e38f;
  return GetVectorMinimum(GetRangeVector(axis), &v, 0) ? v : 3.4028235e38f;
}

float CQkAreaPlot::GetDataMaximum(int16_t axis) {
  float v = -3.4028235e38f;
  return GetVectorMaximum(GetRangeVector(axis), &v, 0) ? v : -3.4028235e38f;
}

void CQkAreaPlot::GetSeriesCount(int32_t xCount, int32_t yCount, int16_t* count) {
  if (xCount == 0 && yCount == 0) *count = 0;
  else if (xCount != 0 && yCount != 0) *count = static_cast<int16_t>(std::min<int32_t>(yCount / xCount, 32767));
  else *count = 1;
}

int16_t CQkAreaPlot::SyncChildItems() {
  const bool locked = IsDerivedDataLocked() != 0;
  int16_t n = 0;
  GetSeriesCount(GetVectorLength(0), GetVectorLength(1), &n);
  if (n <= 0) return 1;
  const size_t before = QkFillItems(this, "Area").size();
  const int16_t result = static_cast<int16_t>(QkSyncFillItems(this, "Area", "Area%d", n));
  // While derived data are locked, a changed number of items invalidates the X vector; an
  // unchanged number leaves it alone.
  if (locked && QkFillItems(this, "Area").size() != before) InvalidateVector(0);
  return result;
}

int32_t CQkAreaPlot::GetFillEntryCount() {
  if (SyncChildItems() != 1) return 0;
  return static_cast<int32_t>(QkFillItems(this, "Area").size());
}

int CQkAreaPlot::GetFillAttributes(int32_t index, int16_t values[6]) {
  std::vector<CQkFillItem*> items = QkFillItems(this, "Area");
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return 0;
  items[static_cast<size_t>(index)]->GetValues(values);
  return 1;
}

int16_t CQkAreaPlot::BuildSeriesStyles(int16_t* fill1, int16_t* fill3, int16_t* fill2, int16_t* style,
                                       int16_t* width, int16_t* colour, int16_t count) {
  if (int16_t synced = SyncChildItems(); synced != 1) return synced;
  std::vector<CQkFillItem*> items = QkFillItems(this, "Area");
  // Slots beyond the items keep the caller's values. Paint passes zeros, and a line style of 0
  // means no outline.
  for (int16_t i = 0; i < count && static_cast<size_t>(i) < items.size(); ++i) {
    int16_t v[6];
    items[static_cast<size_t>(i)]->GetValues(v);
    style[i] = v[3], width[i] = v[4], colour[i] = v[5];
    // The handles come back in the order 1, 2, 3, while this method's parameters run fill1, fill3,
    // fill2; the same holds for FillChunk.
    QkGcPrepareFillStyle(1, -1, 1, v[0], v[1], v[2], 1, &fill1[i], &fill2[i], &fill3[i]);
  }
  return 1;
}

void CQkAreaPlot::ReverseRange(float* x, float* y, int16_t from, int16_t to) {
  if (from < 0 || to <= from) return;
  // The added 1 turns the inclusive upper index into the exclusive end that std::reverse expects.
  std::reverse(x + from, x + to + 1);
  std::reverse(y + from, y + to + 1);
}

// ---------------------------------------------------------------- drawer

void CQkAreaPlotDrawer::SetOutputMode(int16_t mode) { QkGcSetOutputMode(mode); }

void CQkAreaPlotDrawer::SetOutlineStyle(int16_t style, int16_t width, int16_t colour, int16_t* enable) {
  *enable = style > 0 && width != -1 ? 1 : 0;
  if (!*enable) return;
  QkGcSetLineStyle(style);
  QkGcSetPenWidth(width);
  QkGcSetColor(1, colour);
}

void CQkAreaPlotDrawer::ClassifyChunk(int16_t* flags, int16_t continuation, int32_t* position,
                                      int32_t pointsPerSeries, int16_t count) {
  *flags = 0;
  // For a series of 250 points read as 100, 100 and 50, the flags come out as 1, 4 and 6. A series
  // that fits in one chunk gets 3.
  if (*position == 0) *flags = 1;
  else if (continuation) *flags = 4;
  *position += count;
  if (*position >= pointsPerSeries) {
    *flags |= 2;
    *position = 0;
  }
}

int CQkAreaPlotDrawer::OnVectorChunk(int32_t count, void* record) {
  auto* r = static_cast<QKAREADRAW*>(record);
  DrawChunk(r, r->continuation, count);
  // Set only after drawing, so the first chunk of the walk is not taken for a continued one.
  r->continuation = 1;
  return 1;
}

int16_t CQkAreaPlotDrawer::DrawChunk(QKAREADRAW* r, int16_t continuation, int32_t count) {
  if (count <= 0) return 1;
  SetOutputMode(r->mode);
  // Clamped because the series index drops below 0 after the last series has been drawn.
  const int16_t e = std::clamp<int16_t>(r->series, 0, static_cast<int16_t>(std::max<int16_t>(r->seriesCount, 1) - 1));
  int16_t flags = 0;
  ClassifyChunk(&flags, continuation, &r->position, r->pointsPerSeries, static_cast<int16_t>(std::min(count, 32767)));
  // The fill comes first so that the outline lies on top of it.
  FillChunk(r, count, flags, r->fill1[e], r->fill3[e], r->fill2[e]);
  int16_t enable = 0;
  SetOutlineStyle(r->style[e], r->width[e], r->colour[e], &enable);
  if (enable) OutlineChunk(r, count, flags);
  // With several series each call draws a whole one, so the index steps down every time. A single
  // series may take many chunks and steps only when ClassifyChunk has wrapped the position to 0.
  if (r->seriesCount > 1 || r->position == 0) --r->series;
  return 1;
}

void CQkAreaPlotDrawer::FillChunk(QKAREADRAW* r, int32_t n, int16_t flags, int16_t fill1, int16_t fill3,
                                  int16_t fill2) {
  if (n < 1) return;
  NumericsWork* s = QkGcState();
  const size_t count = static_cast<size_t>(n);
  // Saved for later chunks, whose own first point is not the start of the series.
  if (flags & 1) r->firstX = r->x[0], r->firstY = r->y[0];
  // A factor of 0 yields the base itself and avoids the division; a factor of 2 with base 10 gives
  // 12.
  auto inside = [](float factor, float base) { return factor != 0 ? 4.0f / factor + base : base; };
  float closing = 0;
  switch (r->fillType) {
    case 0: closing = inside(s->areaFactor[1], s->areaBase[1]); break;
    case 2: closing = s->areaReference[1]; break;
    case 3: closing = inside(s->areaFactor[0], s->areaBase[0]); break;
    case 4: closing = s->areaReference[0]; break;
    default: break;
  }
  std::vector<float> px, py;
  px.reserve(count + 2), py.reserve(count + 2);
  const int16_t type = r->fillType;
  // Types 0 and 2 close along a horizontal line at closing, types 3 and 4 along a vertical one.
  // Points (1,5) and (2,6) with closing 0 give the polygon (1,0) (1,5) (2,6) (2,0).
  if (type == 0 || type == 2) px.push_back(r->x[0]), py.push_back(closing);
  if (type == 3 || type == 4) px.push_back(closing), py.push_back(r->y[0]);
  px.insert(px.end(), r->x, r->x + count);
  py.insert(py.end(), r->y, r->y + count);
  if (type == 0 || type == 2) px.push_back(r->x[count - 1]), py.push_back(closing);
  if (type == 3 || type == 4) px.push_back(closing), py.push_back(r->y[count - 1]);
  // Type 1 has no base line, so a continued chunk is led back to the first point of the series.
  if (type == 1 && (flags & 4)) px.push_back(r->firstX), py.push_back(r->firstY);
  s->areaFillHandles[0] = fill1, s->areaFillHandles[1] = fill2, s->areaFillHandles[2] = fill3;
  if (s->errorWord < 1) {
    SetOutputMode(r->mode);
    QkGcFillPolygon(px, py, fill1);
  }
}

void CQkAreaPlotDrawer::OutlineChunk(QKAREADRAW* r, int32_t n, int16_t flags) {
  if (n < 1) return;
  NumericsWork* s = QkGcState();
  const size_t count = static_cast<size_t>(n);
  const int16_t type = r->fillType;
  auto edge = [&](float x, float y) {
    if (type == 0) QkGcSegment(x, s->areaBase[1], x, y, 3);
    else if (type == 2) QkGcSegment(x, s->areaReference[1], x, y, 3);
    else if (type == 3) QkGcSegment(s->areaBase[0], y, x, y, 3);
  };
  // The side edges belong to the ends of the series only; drawn for each chunk, they would cut the
  // area into strips.
  if (flags & 1) edge(r->x[0], r->y[0]);
  QkGcPolyline({r->x, count}, {r->y, count}, 1, &r->counter);
  if ((flags & 2) && type != 1) {
    edge(r->x[count - 1], r->y[count - 1]);
    QkGcSetPosition(static_cast<int16_t>(r->x[count - 1]), static_cast<int16_t>(r->y[count - 1]));
  }
}

int CQkAreaPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkAreaPlot*>(GetPlot());
  if (!plot) return 1;
  // A stacking setting that has just changed ends this pass before any data are read.
  if (plot->SyncStackSettings(1) == 1) return 1;
  const int32_t lengthX = plot->GetVectorLength(0), nY = plot->GetVectorLength(1);
  if (lengthX == 0 && nY == 0) return 1;
  // Without X the length of Y stands in, which makes the quotient below 1: a single series.
  const int32_t nX = lengthX != 0 ? lengthX : nY;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (hidden == 1) return 1;
  QKAREADRAW r;
  int16_t stacking = 0;
  plot->GetOutputMode(&r.mode);
  plot->GetAreaFill(&r.fillType);
  plot->GetStacking(&stacking);
  plot->PrepareUnits();
  try {
    int16_t s = 0;
    plot->GetSeriesCount(nX, nY, &s);
    if (s < 1) {
      Report(275, "Not enough Y values");
      return 1;
    }
    const size_t slots = static_cast<size_t>(s);
    std::vector<int16_t> fill1(slots), fill3(slots), fill2(slots), style(slots), width(slots), colour(slots);
    if (!plot->BuildSeriesStyles(fill1.data(), fill3.data(), fill2.data(), style.data(), width.data(), colour.data(),
                                 s))
      return 1;
    r.fill1 = fill1.data(), r.fill3 = fill3.data(), r.fill2 = fill2.data();
    r.style = style.data(), r.width = width.data(), r.colour = colour.data();
    r.seriesCount = s;
    r.series = static_cast<int16_t>(s - 1);
    // With type 1 the area lies between two neighbouring series, so each polygon takes the points
    // of both.
    const int32_t points = s > 1 && r.fillType == 1 ? 2 * nX : nX;
    // Several series are each drawn from one full buffer and must fit below the limit; a single
    // series can be read in chunks instead.
    if (points >= kQkPlotPointLimit && s > 1) {
      Report(20046, "plotting area chart");
      return 1;
    }
    r.pointsPerSeries = points;
    const int32_t capacity = std::min(points, kQkPlotPointLimit);
    std::vector<float> x(static_cast<size_t>(capacity)), y(static_cast<size_t>(capacity));
    r.x = x.data(), r.y = y.data();
    if (s == 1) {
      // Without X the row numbers of vector 10 stand in.
      const QkVectorBuffer buffers[] = {{static_cast<int16_t>(lengthX != 0 ? 0 : 10), x}, {1, y}};
      plot->ReadVectorsInChunks(this, &r, capacity, 0, buffers);
      return 1;
    }
    // Vector 10 repeats X for each series, so one row index serves both X and Y.
    const std::vector<float> allX = plot->ReadVector(10), allY = plot->ReadVector(stacking == 0 ? 11 : 1);
    // The walk starts at the last series, so with growing sums the lower areas are painted over
    // the higher ones and each leaves its own band visible. With 3 series of 4 points the rows are
    // 8 to 11, then 4 to 7, then 0 to 3.
    int64_t last = static_cast<int64_t>(s) * nX - 1, first = last - points + 1;
    for (int16_t i = 0; i < s; ++i) {
      // Type 1 draws one band fewer than there are series, as the first series has no neighbour
      // below it.
      if (i == s - 1 && r.fillType == 1) break;
      r.position = 0;
      int32_t read = 0;
      for (int64_t row = std::max<int64_t>(first, 0); row <= last && read < capacity; ++row) {
        if (static_cast<size_t>(row) >= allX.size() || static_cast<size_t>(row) >= allY.size()) break;
        x[static_cast<size_t>(read)] = allX[static_cast<size_t>(row)];
        y[static_cast<size_t>(read)] = allY[static_cast<size_t>(row)];
        ++read;
      }
      // The upper series is turned round so that the outline runs out along the lower one and back
      // along the upper. With 4 positions, entries 4 to 7 of the 8 read are reversed.
      if (r.fillType == 1 && read >= nX)
        plot->ReverseRange(x.data(), y.data(), static_cast<int16_t>(read - nX), static_cast<int16_t>(read - 1));
      DrawChunk(&r, 0, read);
      first -= nX;
      last -= nX;
    }
  } catch (const std::bad_alloc&) {
    Report(20046, "plotting area chart");
  }
  return 1;
}
