/*
 * Implements a line/scatter plot that can replace its connecting line with a smoothed curve kept
 * in derived vectors 14 to 19. The plot object holds the smoothing settings, checks them against a
 * cache of their last state, and passes a snapshot of them to the curve computation. Its drawer
 * reads the points and any stored curve into a record, and one routine draws line and symbols from
 * that record. Without smoothing the points may arrive in several chunks, so the record also
 * carries what must survive between chunks. With smoothing everything is read at once and drawn in
 * a single call.
 */
#include "plots/line_plot.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "graph2d/graph2d.h"
#include "qkutl.h"

namespace {

using P = CQkLinePlot;
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(143, P, CString, LegendText),           QK_ATTRIBUTE(1386, P, int16_t, Smoothing),
    QK_ATTRIBUTE(1280, P, int16_t, CurvePoints),         QK_ATTRIBUTE(1194, P, CQkGraphValue, LeftEndSlope),
    QK_ATTRIBUTE(1148, P, CQkGraphValue, RightEndSlope), QK_ATTRIBUTE(1278, P, int16_t, SmoothIterations),
    QK_ATTRIBUTE(1329, P, float, SmoothSpan),             QK_END_OF_MAP};
const uint16_t kParamIds[] = {143, 1386, 1280, 1646, 1612, 1751, 1749, 1750, 0};
// The 9 counts the closing 0 of the list as well as its eight ids.
const QKPARAMLIST kParams = {9, kParamIds};
const uint16_t kOwnIds[] = {143, 1386, 1280, 1194, 1148, 1278, 1329, 0};

// Runs parallel to kCurveNames: vector - 14 indexes the names, so vector 17 gives index 3,
// "_WLSY". The numbers must stay contiguous, because IsCurveVector tests only the two ends.
const int16_t kCurveVectors[] = {14, 15, 16, 17, 18, 19};
const char* const kCurveNames[] = {"_SPLINEX", "_SPLINEY", "_WLSX", "_WLSY", "_LOWESSX", "_LOWESSY"};
const char* const kParents[] = {"Graph2D", "Graph3D", nullptr};

bool IsCurveVector(int16_t vector) { return vector >= 14 && vector <= 19; }

// An end slope is unchanged while its code says none is given, whatever
// its value; with code 0 the value counts.
bool SameSlope(const CQkGraphValue& cached, const CQkGraphValue& value) {
  // With code 1 on both sides, values 0.0 and 5.0 count as the same slope; with code 0 on both
  // sides they differ.
  return cached.code == value.code && (value.code != 0 || cached.value == value.value);
}

void Report(int number, const std::string& text) {
  UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition);
}

}  // namespace

QK_CLASS_RECORDS(CQkLinePlot, "LinePlot", "SetLinePlot", "Line/Scatter Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(LinePlot, &CQkLinePlot::classRecord)

CQkCmdItem* CQkLinePlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkLinePlotDrawer(this, host);
}

uint16_t CQkLinePlot::GetIconId(int16_t flag) {
  // Any nonzero flag gives no icon, whatever the settings.
  if (flag) return 0;
  int16_t style = 0, frequency = 0;
  GetLineStyle(&style);
  GetSymbolFrequency(&frequency);
  switch (kind_) {
    case kQkSpline: return 28053;
    case kQkLowess: return 28054;
    case kQkRobustFit: return 28055;
    // Style 0 gives 28050 without looking at the frequency; a line with frequency 0 gives 28051,
    // and a line with symbols 28052.
    default: return style == 0 ? 28050 : frequency == 0 ? 28051 : 28052;
  }
}

const char* const* CQkLinePlot::GetAllowedParents() { return kParents; }

CQkGraphObject* CQkLinePlot::TakeOverAttributes(CQkGraphObject* other) {
  if (!other) return nullptr;
  try {
    auto* line = dynamic_cast<CQkLinePlot*>(other);
    if (!line) {
      int16_t style = 0, frequency = 0, one = 1;
      GetLineStyle(&style);
      GetSymbolFrequency(&frequency);
      // Only values below 1 are raised, so a line style or symbol frequency already set to 1 or
      // more is kept before the base class takes over the rest.
      if (style < 1) SetLineStyle(&one);
      if (frequency < 1) SetSymbolFrequency(&one);
      return QkGraphClass::TakeOverAttributes(other);
    }
    CQkGraphSheet* sheet = GetSheet();
    if (!sheet) return this;
    int16_t style = 0, frequency = 0, otherStyle = 0, otherFrequency = 0;
    GetLineStyle(&style);
    GetSymbolFrequency(&frequency);
    line->GetLineStyle(&otherStyle);
    line->GetSymbolFrequency(&otherFrequency);
    // Equal settings leave early, so no empty change is opened on the sheet.
    if (otherStyle == style && line->kind_ == kind_ && otherFrequency == frequency) return this;
    UtlRef<CQkCommandProxy> proxy(sheet->GetCommandProxy(this));
    if (!proxy) return this;
    proxy->ReleaseReference();
    // The attribute values are built before BeginChange, and each is applied only where it
    // differs, all inside one change.
    CQkAttrValue kind(1386, line->kind_), symbols(1398, otherFrequency), lines(1236, otherStyle);
    proxy->BeginChange();
    if (line->kind_ != kind_) proxy->Apply(&kind);
    if (otherFrequency != frequency) proxy->Apply(&symbols);
    if (otherStyle != style) proxy->Apply(&lines);
    proxy->EndChange();
    sheet->ReportChange(this);
    return this;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int16_t CQkLinePlot::GetDerivedColumnKind(int16_t vector) {
  return IsCurveVector(vector) ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkLinePlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsCurveVector(vector)) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  // Every curve vector depends on both X and Y, even one that holds only the curve's X values.
  // Either output pointer may be null.
  if (sources) *sources = {0, 1};
  if (count) *count = 2;
  return 1;
}

std::string CQkLinePlot::GetDerivedColumnName(int16_t vector) {
  return IsCurveVector(vector) ? kCurveNames[vector - 14] : QkGraphClass::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkLinePlot::GetOwnDerivedVectors() { return kCurveVectors; }

QkSmoothingSettings CQkLinePlot::GetSmoothingSettings() {
  QkSmoothingSettings s;
  CQkGraphValue left{}, right{};
  GetSmoothing(&s.kind);
  GetCurvePoints(&s.points);
  GetLeftEndSlope(&left);
  GetRightEndSlope(&right);
  GetSmoothIterations(&s.iterations);
  GetSmoothSpan(&s.spanPercent);
  s.leftCode = left.code;
  s.leftSlope = left.value;
  s.rightCode = right.code;
  s.rightSlope = right.value;
  return s;
}

int16_t CQkLinePlot::SyncSmoothingSettings(int16_t request) {
  QkSettingsCheck check(*this);
  check.CompareLegend(cache_.legend, legend_);
  // With smoothing off and the legend unchanged, the check ends before the kind is compared, so
  // switching a curve off does not by itself report a change.
  if (kind_ == kQkNoSmoothing && !check.Changed()) return 0;
  check.Compare(cache_.kind, kind_);
  check.Compare(cache_.points, points_);
  // Only settings the current kind uses are compared: a new span does not count while a spline is
  // shown, nor a new end slope while LOWESS is.
  if (kind_ == kQkSpline) {
    check.Compare(cache_.left, left_, SameSlope);
    check.Compare(cache_.right, right_, SameSlope);
  } else if (kind_ == kQkLowess || kind_ == kQkRobustFit) {
    check.Compare(cache_.iterations, iterations_);
    check.Compare(cache_.span, span_);
  }
  return check.Finish(kCurveVectors, request);
}

int16_t CQkLinePlot::ComputeDerivedData(int16_t, int16_t, int16_t, int16_t, int16_t) {
  const QkSmoothingSettings settings = GetSmoothingSettings();
  return QkSmoothCurve(*this, settings);
}

int16_t CQkLinePlot::GetRangeVector(int16_t axis) {
  const bool data = GetVectorLength(0) > 0 || GetVectorLength(1) > 0;
  // The settings are checked before an axis is pointed at the spline's vectors. A spline with data
  // gives 14 for axis 0 and 15 for axis 1; without data the plain vectors 0 and 1 are given.
  if (data) SyncSmoothingSettings(0);
  const bool spline = kind_ == kQkSpline && data;
  switch (axis) {
    case 0: return spline ? 14 : 0;
    case 1: return spline ? 15 : 1;
    case 2: return 2;
    default: return 0;
  }
}

float CQkLinePlot::GetSmallestPositive(int16_t axis) {
  if (QueryAxisOption(1, axis)) return 1.0f;
  // 1.0 stands unless the vector query stores something else. Axes other than 1 and 2 use vector
  // 0, and the data vectors are asked even when a spline is shown.
  float least = 1.0f;
  GetVectorSmallestPositive(axis == 1 || axis == 2 ? axis : 0, &least, 1);
  return least;
}

// The untyped pointer leads to members of different types, so each id here must agree with the
// type kEntries gives it. Other ids go to the base class.
void* CQkLinePlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 143: return &legend_;
    case 1386: return &kind_;
    case 1280: return &points_;
    case 1194: return &left_;
    case 1148: return &right_;
    case 1278: return &iterations_;
    case 1329: return &span_;
    default: return CQkBasicLinePlot::AttributeMember(id);
  }
}

void CQkLinePlot::CopyFrom(const CQkLinePlot& other) {
  // The base class copies its part first. cache_ is not copied, so the next settings check
  // compares the copied values with this object's own earlier state.
  QkGraphClass::CopyFrom(other);
  legend_ = other.legend_;
  kind_ = other.kind_;
  points_ = other.points_;
  left_ = other.left_;
  right_ = other.right_;
  iterations_ = other.iterations_;
  span_ = other.span_;
}

// ---------------------------------------------------------------- the drawer
int16_t CQkLinePlotDrawer::GetPictureId() {
  auto* plot = dynamic_cast<CQkLinePlot*>(GetPlot());
  return plot ? static_cast<int16_t>(plot->GetIconId(0) & 0xFFFF) : 0;
}

int CQkLinePlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkLinePlot*>(GetPlot());
  if (!plot) return 1;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (!QkBeginPlotPaint(plot, hidden)) return 1;
  const int32_t lengthX = plot->GetVectorLength(0), lengthY = plot->GetVectorLength(1);
  if (lengthX <= 0 && lengthY <= 0) return 1;
  // With both vectors present the shorter one decides (40 and 50 give 40); with one empty the
  // other does (0 and 50 give 50).
  const int32_t n = lengthX > 0 && lengthY > 0 ? std::min(lengthX, lengthY) : std::max(lengthX, lengthY);

  // Zeroing matters: it leaves hasLast and the symbol counter at 0 and the curve pointers null for
  // the unsmoothed case.
  QKLINEPLOTCHUNK record{};
  QkReadLineSettings(plot, &record);
  plot->GetSmoothing(&record.kind);

  const char* what = record.kind > 0 ? "data for smoothing" : "data for line plot";
  try {
    std::vector<float> x, y, curveX, curveY;
    if (record.kind > 0) {
      // The curve as stored: LOWESS and the robust fit may hold one point
      // more than were asked for.
      const QkCurveVectors pair = QkCurveVectorsOf(record.kind);
      const int32_t curve = plot->GetVectorLength(pair.y);
      // Smoothed data is not split into chunks, so too many points are refused outright. The curve
      // may reach the limit exactly, while the data must stay below it.
      if (n >= kQkPlotPointLimit || curve > kQkPlotPointLimit) {
        Report(10246, "Too much data for smoothing. The maximum is " + std::to_string(kQkPlotPointLimit) +
                          " data points.");
        return 1;
      }
      x.resize(size_t(n));
      y.resize(size_t(n));
      curveX.resize(size_t(curve));
      curveY.resize(size_t(curve));
      const QkVectorBuffer data[] = {{0, x}, {1, y}};
      int32_t first = 0, last = 0;
      const int32_t m = plot->ReadVectorRows(&first, &last, n, 1, data);
      const QkVectorBuffer curves[] = {{pair.x, curveX}, {pair.y, curveY}};
      // Both variables were passed by address to the data read, so they are reset before the curve
      // is read.
      first = last = 0;
      record.curveCount = curve > 0 ? plot->ReadVectorRows(&first, &last, curve, 0, curves) : 0;
      // The record only borrows these buffers; resizing a vector after this would leave its
      // pointer dangling.
      record.x = x.data();
      record.y = y.data();
      record.curveX = curveX.data();
      record.curveY = curveY.data();
      record.capacity = n;
      DrawCurveChunk(m, 0, &record);
    } else {
      const int32_t chunk = n < kQkPlotPointLimit ? n : kQkPlotPointLimit;
      x.resize(size_t(chunk));
      y.resize(size_t(chunk));
      record.x = x.data();
      record.y = y.data();
      record.capacity = chunk;
      const QkVectorBuffer data[] = {{0, x}, {1, y}};
      // The record goes along as untyped data and comes back through OnVectorChunk, which casts it
      // to QKLINEPLOTCHUNK, so nothing else may be passed here.
      plot->ReadVectorsInChunks(this, &record, chunk, record.drawingOption, data);
    }
  } catch (const std::bad_alloc&) {
    Report(45502, what);
  }
  return 1;
}

int16_t CQkLinePlotDrawer::DrawCurveChunk(int32_t count, int16_t, QKLINEPLOTCHUNK* r) {
  // A negative count becomes 0 and one above the buffer size is cut to it, so the reads below stay
  // inside the X and Y buffers.
  const size_t n = size_t(std::clamp<int32_t>(count, 0, r->capacity));
  std::vector<float> lineX, lineY;
  std::span<const float> lx, ly;
  if (r->kind != 0) {
    if (r->curveX && r->curveY && r->curveCount > 0) {
      lx = {r->curveX, size_t(r->curveCount)};
      ly = {r->curveY, size_t(r->curveCount)};
    }
  } else if (n > 0 && r->x && r->y) {
    // A chunk's line starts at the previous chunk's last point unless
    // either is missing.
    const auto missing = [](float a, float b) { return GsysIsMissingValue(a) || GsysIsMissingValue(b); };
    // If the last chunk ended at (3, 5) and this one starts at (4, 6), the line gets (3, 5) put in
    // front. The symbols use the chunk's own points, so the joining point is not marked twice.
    if (r->hasLast && !missing(r->lastX, r->lastY) && !missing(r->x[0], r->y[0])) {
      lineX.assign({r->lastX});
      lineY.assign({r->lastY});
    }
    lineX.insert(lineX.end(), r->x, r->x + n);
    lineY.insert(lineY.end(), r->y, r->y + n);
    // Saved only after the join above has used the old values, and copied because they must
    // outlast this chunk.
    r->lastX = r->x[n - 1];
    r->lastY = r->y[n - 1];
    r->hasLast = 1;
    // The spans are taken once the vectors are complete, since a growing vector may move its
    // storage.
    lx = lineX;
    ly = lineY;
  }
  auto lines = [&] {
    if (!lx.empty()) DrawLines(lx, ly, r->outputMode, r->lineStyle, r->lineWidth, r->lineColor);
  };
  auto symbols = [&] {
    if (n > 0 && r->x && r->y)
      DrawSymbols({r->x, n}, {r->y, n}, &r->counter, r->outputMode, r->symbolFrequency, r->symbolKind,
                  r->symbolLineWidth, r->symbolSize, r->symbolColor, r->linesFirst);
  };
  // Whatever is drawn second lies on top where line and symbols overlap.
  if (r->linesFirst) {
    lines();
    symbols();
  } else {
    symbols();
    lines();
  }
  return 1;
}
