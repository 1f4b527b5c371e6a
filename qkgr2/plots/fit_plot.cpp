/*
 * Supplies the behaviour shared by curve-fit plots, the linear curve-fit plot itself and the
 * drawer that paints it. A request for a derived vector ends in RunFit, which gathers the settings
 * and band levels and lets QkFitCurve store curve, bands and extent in one go; the X of the bands
 * is built separately from the curve's X. The flag fitCurrent_ and the band count and length link
 * these steps, and the drawer uses the latter two to find each band's rows. Painting first checks
 * the settings for changes, then draws data, curve and bands from buffers filled piece by piece.
 */
#include "plots/fit_plot.h"

#include <algorithm>
#include <new>

#include "graph2d/graph2d.h"
#include "plots/fit_curve.h"
#include "qkutl.h"

namespace {

using P = CQkLinearCFPlot;
// Each attribute number here also needs its case in AttributeMember and its place in kOwnIds.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1086, P, int16_t, FitKind),         QK_ATTRIBUTE(1291, P, int16_t, NoConstant),
    QK_ATTRIBUTE(1344, P, int16_t, PolynomialOrder), QK_ATTRIBUTE(1365, P, int16_t, SaveResults),
    QK_ATTRIBUTE(1366, P, CString, ResultSheet),     QK_ATTRIBUTE(1283, P, QkCountCode, CurvePoints),
    QK_ATTRIBUTE(1349, P, CQkGraphValue, CurveStart), QK_ATTRIBUTE(1348, P, CQkGraphValue, CurveEnd),
    QK_ATTRIBUTE(1347, P, CQkGraphValue, CurveStep), QK_END_OF_MAP};
const uint16_t kParamIds[] = {1086, 1553, 1634, 1554, 1755, 1784, 1785, 1786, 1735, 0};
// The count of 10 includes the closing 0.
const QKPARAMLIST kParams = {10, kParamIds};
const uint16_t kOwnIds[] = {1086, 1291, 1344, 1365, 1366, 1283, 1349, 1348, 1347, 0};

// The vectors run without a gap from 8, and the names below are indexed by vector - 8, so both
// arrays must keep the same order and length.
const int16_t kFitVectors[] = {8, 9, 10, 11, 12, 13, 14, 15};
const char* const kFitNames[] = {"_PREDX", "_PREDY", "_CBUP", "_CBDN", "_CBX", "_YMINMAX", "_SeqX", "_SeqY"};

// One buffer pass reads at most this many rows.
constexpr int32_t kChunk = 100;

}  // namespace

QK_CLASS_RECORDS(CQkLinearCFPlot, "LinearCFPlot", "SetLinearCFPlot", "Curve Fitting Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(LinearCFPlot, &CQkLinearCFPlot::classRecord)

// ---------------------------------------------------------------- shared
bool QkSameCurveCount(const QkCountCode& a, const QkCountCode& b) {
  // Under a nonzero code the count is ignored: {100, 1} equals {50, 1}, but {100, 0} and {50, 0}
  // differ. This keeps a leftover number from counting as a change.
  return a.code == b.code && (b.code != 0 || a.count == b.count);
}

bool QkSameCurveValue(const CQkGraphValue& a, const CQkGraphValue& b) {
  return a.code == b.code && (b.code != 0 || a.value == b.value);
}

// A new plot asks for 100 curve points, with start and end under code 2 (the Data marker) and the
// step under code 1 (the Auto marker).
void QkSetFitPlotInitialValues(CQkFitPlotBase& plot, QkCountCode* points, CQkGraphValue* start, CQkGraphValue* end,
                               CQkGraphValue* step) {
  *points = {100, 0};
  *start = {0.0f, 2};
  *end = {0.0f, 2};
  *step = {0.0f, 1};
  int16_t one = 1;
  plot.SetLineStyle(&one);
  plot.SetSymbolFrequency(&one);
}

int16_t CQkFitPlotBase::GetRangeVector(int16_t axis) {
  switch (axis) {
    case 1: {
      if (GetVectorLength(0) <= 0 && GetVectorLength(1) <= 0) return 1;
      // The settings are synchronised before the extent's length is read, so that a changed
      // setting is noticed first. An empty extent falls back to the plain Y vector.
      SyncSettings(0);
      return GetVectorLength(13) > 0 ? 13 : 1;
    }
    case 2: return 2;
    default: return 0;
  }
}

int16_t CQkFitPlotBase::GetDerivedColumnKind(int16_t vector) {
  return IsFitVector(vector) ? 2 : CQkBasicLinePlot::GetDerivedColumnKind(vector);
}

int16_t CQkFitPlotBase::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsFitVector(vector)) return CQkBasicLinePlot::GetDerivedColumnInfo(vector, sources, count);
  // Every fit vector depends on both X and Y, since one fit produces them from the pair.
  if (sources) *sources = {0, 1};
  if (count) *count = 2;
  return 1;
}

std::string CQkFitPlotBase::GetDerivedColumnName(int16_t vector) {
  return IsFitVector(vector) ? kFitNames[vector - 8] : CQkBasicLinePlot::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkFitPlotBase::GetOwnDerivedVectors() {
  // The last vector decides how many entries are handed out: 15 gives all eight, 13 gives the
  // first six.
  return std::span<const int16_t>(kFitVectors).first(static_cast<size_t>(LastFitVector() - 7));
}

void CQkFitPlotBase::InvalidateVector(int16_t vector) {
  CQkBasicLinePlot::InvalidateVector(vector);
  // A change of X, Y or a fit output makes the fit stale. Vectors 14 and 15 do not, as RunFit
  // builds them itself when it needs them.
  if (vector <= 1 || (vector >= 8 && vector <= 13)) fitCurrent_ = false;
}

int16_t CQkFitPlotBase::BuildBandX() {
  // The band count is known only after a fit, so a stale one is run first.
  if (!fitCurrent_) RunFit();
  if (bandCount_ < 1) {
    StoreDerivedVector(12, {});
    return 0;
  }
  // Vector 12 must hold the curve's X once for each band, because the drawer reads X and band edge
  // at the same rows.
  return static_cast<int16_t>(BuildDerivedVector(12, 8, GetVectorLength(8), bandCount_));
}

// Line style and symbol frequency are set only when the other object supplies them; the base class
// then takes over the rest.
CQkGraphObject* CQkFitPlotBase::TakeOverLineAttributes(CQkGraphObject* other) {
  CQkAttrValue style(1236, int16_t{0}), step(1398, int16_t{1});
  if (style.Fill(other)) SetLineStyle(&style.Short());
  if (step.Fill(other)) SetSymbolFrequency(&step.Short());
  return CQkBasicLinePlot::TakeOverAttributes(other);
}

// ---------------------------------------------------------------- the linear plot
CQkCmdObject* CQkLinearCFPlot::Create() {
  auto* plot = new CQkLinearCFPlot;
  QkSetFitPlotInitialValues(*plot, &plot->points_, &plot->start_, &plot->end_, &plot->step_);
  plot->fitKind_ = 1;
  plot->order_ = 1;
  return plot;
}

CQkCmdItem* CQkLinearCFPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkLinearCFPlotDrawer(this, host);
}

uint16_t CQkLinearCFPlot::GetIconId(int16_t flag) {
  if (flag) return 0;
  // Kinds 2 to 5 have icons of their own; for the others the order decides, with the straight-line
  // icon below 2.
  switch (fitKind_) {
    case 2: return 28065;
    case 3: return 28067;
    case 4: return 28064;
    case 5: return 28066;
    default: return order_ < 2 ? 28062 : 28063;
  }
}

// From another linear fit it takes kind and order, as one change through the sheet's command
// proxy; other objects go through TakeOverLineAttributes. Null comes back for a null source or
// when memory runs out, and this plot unchanged when it has no sheet or owner or both fits already
// agree.
CQkGraphObject* CQkLinearCFPlot::TakeOverAttributes(CQkGraphObject* other) {
  if (!other) return nullptr;
  try {
    auto* fit = dynamic_cast<CQkLinearCFPlot*>(other);
    if (!fit) return TakeOverLineAttributes(other);
    CQkGraphSheet* sheet = GetSheet();
    if (!sheet || !GetOwner()) return this;
    int16_t style = 0, otherStyle = 0;
    GetLineStyle(&style);
    fit->GetLineStyle(&otherStyle);
    if (fit->fitKind_ == fitKind_ && fit->order_ == order_) return this;
    UtlRef<CQkCommandProxy> proxy(sheet->GetCommandProxy(this));
    if (!proxy) return this;
    proxy->ReleaseReference();
    CQkAttrValue kind(1086, fit->fitKind_), order(1344, fit->order_), lines(1236, otherStyle);
    proxy->BeginChange();
    proxy->Apply(&kind);
    proxy->Apply(&order);
    // The other plot's line style is applied only when this plot draws no line, so a style already
    // chosen stays.
    if (style == 0) proxy->Apply(&lines);
    proxy->EndChange();
    sheet->ReportChange(this);
    return this;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Compares the settings with their copies from the last check. All fit vectors are handed to
// Finish together, since one fit makes them. A new setting that affects the fit needs a line here
// as well as in RunFit.
int16_t CQkLinearCFPlot::CheckAttributeChanges(int16_t request) {
  QkSettingsCheck check(*this);
  bool levelsSeen = false;  // a change of the enabled bands' levels counts as any other
  check.Compare(levelsSeen, RefreshLevels());
  check.Compare(cache_.fitKind, fitKind_);
  check.Compare(cache_.noConstant, noConstant_);
  check.Compare(cache_.order, order_);
  check.Compare(cache_.points, points_, QkSameCurveCount);
  check.Compare(cache_.start, start_, QkSameCurveValue);
  check.Compare(cache_.end, end_, QkSameCurveValue);
  check.Compare(cache_.step, step_, QkSameCurveValue);
  check.Compare(cache_.sheet, static_cast<const std::string&>(sheet_));
  return check.Finish(kFitVectors, request);
}

int16_t CQkLinearCFPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  const int32_t lengthX = GetVectorLength(0), lengthY = GetVectorLength(1);
  switch (vector) {
    case 14:
    case 15:
      if (lengthX <= 0 && lengthY <= 0) return 0;
      // A sequence takes the length of the vector that does exist: with no X and 50 rows of Y,
      // vector 14 gets 50 rows.
      return static_cast<int16_t>(BuildDerivedVector(vector, vector == 14 ? 0 : 1, lengthX > 0 ? lengthX : lengthY, 1));
    case 12: return BuildBandX();
    case 8:
    case 9:
    case 10:
    case 11:
    // Asking for any one of these runs the whole fit, which stores them all.
    case 13: return RunFit();
    default: return 0;
  }
}

int16_t CQkLinearCFPlot::RunFit() {
  // Set before the work and left set when the fit fails, so that BuildBandX does not start the
  // same failing fit again.
  fitCurrent_ = true;
  QkCurveFitArgs a;
  a.fitKind = fitKind_;
  a.noConstant = noConstant_;
  a.order = order_;
  a.save = save_;
  a.sheetName = sheet_;
  a.points = points_;
  a.start = start_;
  a.end = end_;
  a.step = step_;
  // The child items are brought up to date before the band levels are collected from the plot.
  SyncChildItems();
  std::vector<float> levels;
  try {
    levels = QkCollectBandLevels(*this);
  } catch (const std::bad_alloc&) {
    // Without memory for the levels the fit goes on, only without bands.
    UtlReportMessage(45502, "confidence bounds", kUtlNoPosition, kUtlNoPosition);
  }
  bandCount_ = static_cast<int16_t>(levels.size());
  a.levels = levels;
  const int32_t lengthX = GetVectorLength(0), lengthY = GetVectorLength(1);
  if (lengthX <= 0 && lengthY <= 0) return 0;
  a.sequenceLength = lengthX > 0 ? lengthX : lengthY;
  // A missing vector is replaced by its sequence, 14 for X and 15 for Y, as long as the other one.
  // The check above ensures that at most one is missing.
  if (lengthX <= 0) {
    a.xVector = 14;
    BuildDerivedVector(14, 0, lengthY, 1);
  }
  if (lengthY <= 0) {
    a.yVector = 15;
    BuildDerivedVector(15, 1, lengthX, 1);
  }
  const int16_t result = QkFitCurve(*this, a, &bandLength_, &annotation_);
  // A failed fit or one without bounds leaves no band rows, so the count is cleared too;
  // BuildBandX then stores an empty vector and DrawBands returns at once.
  if (bandLength_ <= 0) bandCount_ = 0;
  return result;
}

// False means that this paint draws nothing: the settings check answered nonzero, there are no
// data, or the plot is hidden.
bool CQkLinearCFPlot::BeginFitPaint() {
  if (CheckAttributeChanges(1)) return false;
  if (GetVectorLength(0) <= 0 && GetVectorLength(1) <= 0) return false;
  int16_t hidden = 0;
  GetHidden(&hidden);
  return hidden != 1;
}

void* CQkLinearCFPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1086: return &fitKind_;
    case 1291: return &noConstant_;
    case 1344: return &order_;
    case 1365: return &save_;
    case 1366: return &sheet_;
    case 1283: return &points_;
    case 1349: return &start_;
    case 1348: return &end_;
    case 1347: return &step_;
    default: return CQkBasicLinePlot::AttributeMember(id);
  }
}

void CQkLinearCFPlot::CopyFrom(const CQkLinearCFPlot& other) {
  // Only the settings are copied here; the cache, the fit flag and the band count and length are
  // not.
  QkGraphClass::CopyFrom(other);
  fitKind_ = other.fitKind_;
  noConstant_ = other.noConstant_;
  order_ = other.order_;
  save_ = other.save_;
  sheet_ = other.sheet_;
  points_ = other.points_;
  start_ = other.start_;
  end_ = other.end_;
  step_ = other.step_;
}

// ---------------------------------------------------------------- the drawer
int CQkLinearCFPlotDrawer::Paint(CQkDrawingSurface*) {
  // The cast is to the shared base, so the drawer works through what that class offers and not
  // through the linear plot's own settings.
  auto* plot = dynamic_cast<CQkFitPlotBase*>(GetPlot());
  if (!plot || !plot->BeginFitPaint()) return 1;
  plot->PrepareUnits();
  QKFITCHUNK settings;
  QkReadLineSettings(plot, &settings);
  try {
    // The data are drawn exactly once, either under the curve and bands or, with linesFirst, on
    // top of them.
    if (!settings.linesFirst) DrawData(plot, settings);
    // The curve: its line, no symbols.
    QKFITCHUNK curve = settings;
    // A negative symbol kind makes DrawFitChunk skip the symbols.
    curve.symbolKind = -1;
    std::vector<float> x(kChunk), y(kChunk);
    curve.x = x.data();
    curve.y = y.data();
    curve.capacity = kChunk;
    const QkVectorBuffer curveBuffers[] = {{8, x}, {9, y}};
    plot->ReadVectorsInChunks(this, &curve, kChunk, settings.drawingOption, curveBuffers);
    DrawBands(plot, settings);
    if (settings.linesFirst) DrawData(plot, settings);
  } catch (const std::bad_alloc&) {
    // Painting stops; the buffers went with their scope.
  }
  return 1;
}

void CQkLinearCFPlotDrawer::DrawData(CQkFitPlotBase* plot, QKFITCHUNK record) {
  std::vector<float> x(kChunk), y(kChunk);
  // Style 0 suppresses the line, leaving the symbols only. The record came by value, so the
  // caller's settings keep their style.
  record.lineStyle = 0;
  record.x = x.data();
  record.y = y.data();
  record.capacity = kChunk;
  const QkVectorBuffer buffers[] = {{0, x}, {1, y}};
  plot->ReadVectorsInChunks(this, &record, kChunk, record.drawingOption, buffers);
}

void CQkLinearCFPlotDrawer::DrawBands(CQkFitPlotBase* plot, const QKFITCHUNK& settings) {
  plot->SyncChildItems();
  const int16_t count = plot->GetBandCount();
  const int32_t length = plot->GetBandLength();
  if (count < 1 || length < 1) return;
  std::vector<QkBandStyle> styles = QkCollectBandStyles(*plot);
  // More styles than fitted bands would lead to rows past the last stored band, so the surplus is
  // cut.
  if (styles.size() > size_t(count)) styles.resize(size_t(count));
  // Band i holds rows i*length onwards; a band longer than one buffer is
  // read in pieces, each starting at the last row of the one before so
  // that its line has no gap.
  const int32_t piece = std::min(length, kQkPlotPointLimit);
  std::vector<float> x(static_cast<size_t>(piece)), y(static_cast<size_t>(piece));
  // Upper edges are in vector 10 and lower ones in 11; both share the X of vector 12 and the same
  // two buffers.
  for (int16_t edges : {int16_t{10}, int16_t{11}}) {
    for (size_t i = 0; i < styles.size(); ++i) {
      QKFITCHUNK band = settings;
      band.symbolKind = -1;
      band.lineWidth = styles[i].width;
      band.lineStyle = styles[i].style;
      band.lineColor = styles[i].color;
      band.x = x.data();
      band.y = y.data();
      band.capacity = piece;
      // With a length of 100, band 1 covers rows 100 to 199 and end is 200.
      const int32_t first = static_cast<int32_t>(i) * length, end = first + length;
      for (int32_t row = first;;) {
        const int32_t rows = std::min(piece, end - row);
        int32_t from = row, last = 0;
        const QkVectorBuffer buffers[] = {{12, std::span<float>(x.data(), size_t(rows))},
                                          {edges, std::span<float>(y.data(), size_t(rows))}};
        const int32_t read = plot->ReadVectorRows(&from, &last, rows, 0, buffers);
        if (read < 1) break;
        DrawFitChunk(read, &band);
        band.hasLast = 0;  // pieces overlap by a row instead
        if (row + rows >= end) break;
        // With a piece of 1000 and a length of 2500 the reads cover rows 0-999, 999-1998 and
        // 1998-2499. The piece must hold at least two rows here, or row would not advance.
        row += rows - 1;
      }
    }
  }
}

int16_t CQkLinearCFPlotDrawer::DrawFitChunk(int32_t count, QKFITCHUNK* r) {
  // The count is limited to the buffer's capacity, and a negative one becomes 0 and draws nothing.
  const size_t n = size_t(std::clamp<int32_t>(count, 0, r->capacity));
  if (n == 0 || !r->x || !r->y) return 1;
  if (r->symbolKind >= 0)
    DrawSymbols({r->x, n}, {r->y, n}, &r->counter, r->outputMode, r->symbolFrequency, r->symbolKind,
                r->symbolLineWidth, r->symbolSize, r->symbolColor, 0);
  if (r->lineStyle > 0) {
    std::vector<float> lx, ly;
    // The line starts at the previous chunk's last point, so a second chunk of 100 points is drawn
    // with 101. If either end of that joint is missing, the extra point is left out.
    if (r->hasLast && !GsysIsMissingValue(r->lastX) && !GsysIsMissingValue(r->lastY) &&
        !GsysIsMissingValue(r->x[0]) && !GsysIsMissingValue(r->y[0])) {
      lx.push_back(r->lastX);
      ly.push_back(r->lastY);
    }
    lx.insert(lx.end(), r->x, r->x + n);
    ly.insert(ly.end(), r->y, r->y + n);
    DrawLines(lx, ly, r->outputMode, r->lineStyle, r->lineWidth, r->lineColor);
  }
  // The last point is kept even when no line is drawn; a caller whose next chunk must not be
  // joined has to clear hasLast.
  r->lastX = r->x[n - 1];
  r->lastY = r->y[n - 1];
  r->hasLast = 1;
  return 1;
}
