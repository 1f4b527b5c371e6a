/*
 * Turns X, Y and Z columns into a rectangular grid and draws contour lines and fills from it.
 * Vectors 15 to 17 hold the grid, 21 to 23 the grid cut to the fixed range ends, and 18 to 20 the
 * spline refinement of whichever applies. SyncGridSettings invalidates all nine when a setting
 * differs from its cached copy. The drawer checks settings first, then levels and their child
 * items, then picks a set and passes one record to DrawContours. Gridding must come before
 * IsTruncated, which reads the irregular_ flag it sets.
 */
#include "plots/contour_plot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>

#include "plots/contour_items.h"
#include "qkcmd.h"
#include "qkgrc.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using P = CQkContourPlot;
// Each id also needs its case in AttributeMember, and the type named here must be that of the
// member returned there, because the pointer carries no type.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1362, P, int16_t, XAxisNumber),        QK_ATTRIBUTE(1363, P, int16_t, YAxisNumber),
    QK_ATTRIBUTE(1391, P, int16_t, ThreeD),             QK_ATTRIBUTE(1364, P, int16_t, ThirdAxisNumber),
    QK_ATTRIBUTE(1183, P, int16_t, Hidden),             QK_ATTRIBUTE(1083, P, int16_t, OutputMode),
    QK_ATTRIBUTE(1259, P, CQkGraphValue, FirstLevel),   QK_ATTRIBUTE(1255, P, CQkGraphValue, LastLevel),
    QK_ATTRIBUTE(1276, P, int16_t, LevelCount),         QK_ATTRIBUTE(1463, P, int16_t, IndividualLevels),
    QK_ATTRIBUTE(1232, P, CString, LevelList),          QK_ATTRIBUTE(1530, P, CString, LevelList2),
    QK_ATTRIBUTE(1112, P, int16_t, LinesOverFill),      QK_ATTRIBUTE(1143, P, int16_t, Filled),
    QK_ATTRIBUTE(1286, P, QkCountCode, GridSizeX),      QK_ATTRIBUTE(1288, P, QkCountCode, SplineGridX),
    QK_ATTRIBUTE(1484, P, CQkGraphValue, GridXMinimum), QK_ATTRIBUTE(1483, P, CQkGraphValue, GridXMaximum),
    QK_ATTRIBUTE(1168, P, int16_t, DataArrangement),    QK_ATTRIBUTE(1471, P, int16_t, GriddingParameter),
    QK_ATTRIBUTE(1287, P, QkCountCode, GridSizeY),      QK_ATTRIBUTE(1289, P, QkCountCode, SplineGridY),
    QK_ATTRIBUTE(1505, P, CQkGraphValue, GridYMinimum), QK_ATTRIBUTE(1504, P, CQkGraphValue, GridYMaximum),
    QK_ATTRIBUTE(1207, P, int16_t, LabelControl),       QK_ATTRIBUTE(1203, P, int16_t, LabelNumberFormat),
    QK_ATTRIBUTE(1215, P, int16_t, LabelDecimals),      QK_ATTRIBUTE(1157, P, CString, FontFace),
    QK_ATTRIBUTE(1162, P, int16_t, FontSize),           QK_ATTRIBUTE(1156, P, int16_t, TextColor),
    QK_ATTRIBUTE(1875, P, int16_t, AutoTextColor),      QK_ATTRIBUTE(1150, P, int16_t, Bold),
    QK_ATTRIBUTE(1151, P, int16_t, Italic),             QK_ATTRIBUTE(1152, P, int16_t, Underline),
    QK_END_OF_MAP};
const uint16_t kOwnIds[] = {1362, 1363, 1391, 1364, 1183, 1083, 1259, 1255, 1276, 1463, 1232, 1530,
                            1112, 1143, 1286, 1288, 1484, 1483, 1168, 1471, 1287, 1289, 1505, 1504,
                            1207, 1203, 1215, 1157, 1162, 1156, 1875, 1150, 1151, 1152, 0};
// The 35 is the 34 ids plus the closing zero, so it has to grow with the list.
const QKPARAMLIST kParams = {35, kOwnIds};

const int16_t kGridVectors[] = {15, 16, 17, 18, 19, 20, 21, 22, 23};
// Indexed by vector number less 15, so the order must follow kGridVectors: vector 18 takes entry
// 3, "_SplineX".
const char* const kGridNames[] = {"_ShortX", "_ShortY", "_GriddedZ", "_SplineX", "_SplineY",
                                  "_SplineZ", "_TruncX", "_TruncY", "_TruncZ"};
const int16_t kInputs[3] = {0, 1, 2};
const int16_t kShort[3] = {15, 16, 17};
const int16_t kSpline[3] = {18, 19, 20};
const int16_t kTrunc[3] = {21, 22, 23};

bool IsGridVector(int16_t v) { return v >= 15 && v <= 23; }

void Report(int number, const std::string& text) { UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition); }

// A count pair or range end counts by its flag, and by its value while the
// flag says fixed.
bool SameCount(const QkCountCode& a, const QkCountCode& b) {
  // A nonzero code hides the stored count: two pairs with code 1 and counts 20 and 50 are the
  // same, while with code 0 they differ. Editing a number that is not in use thus causes no new
  // gridding.
  return a.code == b.code && (b.code != 0 || a.count == b.count);
}
bool SameEnd(const CQkGraphValue& a, const CQkGraphValue& b) {
  return a.code == b.code && (b.code != 0 || a.value == b.value);
}

// Storing empty vectors replaces whatever an earlier computation left, so a failed step shows up
// as length 0 and not as old data.
void StoreEmpty(CQkPlotBase& plot, const int16_t vectors[3]) {
  for (int k = 0; k < 3; ++k) plot.StoreDerivedVector(vectors[k], {});
}

// The even levels from first by interval, count of them (one for a count
// of 1).
std::vector<float> EvenLevels(float first, float interval, int16_t count) {
  // Each level is worked out from the first in double precision, so rounding does not build up
  // from level to level. First 10, interval 2.5 and count 5 give 10, 12.5, 15, 17.5 and 20.
  std::vector<float> levels;
  for (int16_t k = 0; k < std::max<int16_t>(count, 1); ++k)
    levels.push_back(static_cast<float>(first + static_cast<double>(interval) * k));
  return levels;
}

}  // namespace

QK_CLASS_RECORDS(CQkContourPlot, "ContourPlot", "SetContourPlot", "Contour Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(ContourPlot, &CQkContourPlot::classRecord)

CQkContourPlot::CQkContourPlot() {
  // The cache starts equal to the defaults, so the first SyncGridSettings of an untouched plot
  // reports no change. A grid setting added later needs its copy here and its compare there.
  cache_.gridX = gridX_, cache_.gridY = gridY_, cache_.splineX = splineX_, cache_.splineY = splineY_;
  cache_.arrangement = arrangement_, cache_.power = power_;
  cache_.xMinimum = xMinimum_, cache_.xMaximum = xMaximum_, cache_.yMinimum = yMinimum_, cache_.yMaximum = yMaximum_;
}

void* CQkContourPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1362: return &xAxis_;
    case 1363: return &yAxis_;
    case 1391: return &threeD_;
    case 1364: return &thirdAxis_;
    case 1183: return &hidden_;
    case 1083: return &outputMode_;
    case 1259: return &firstLevel_;
    case 1255: return &lastLevel_;
    case 1276: return &levelCount_;
    case 1463: return &individual_;
    case 1232: return &levelList_;
    case 1530: return &levelList2_;
    case 1112: return &linesOverFill_;
    case 1143: return &filled_;
    case 1286: return &gridX_;
    case 1288: return &splineX_;
    case 1484: return &xMinimum_;
    case 1483: return &xMaximum_;
    case 1168: return &arrangement_;
    case 1471: return &power_;
    case 1287: return &gridY_;
    case 1289: return &splineY_;
    case 1505: return &yMinimum_;
    case 1504: return &yMaximum_;
    case 1207: return &labelControl_;
    case 1203: return &labelFormat_;
    case 1215: return &labelDecimals_;
    case 1157: return &fontFace_;
    case 1162: return &fontSize_;
    case 1156: return &textColor_;
    case 1875: return &autoTextColor_;
    case 1150: return &bold_;
    case 1151: return &italic_;
    case 1152: return &underline_;
    default: return nullptr;
  }
}

// Copies the settings but neither cache_ nor irregular_. The copy's next SyncGridSettings
// therefore compares the new settings with its old cache and invalidates the grid vectors if they
// differ.
void CQkContourPlot::CopyFrom(const CQkContourPlot& o) {
  QkGraphClass::CopyFrom(o);
  xAxis_ = o.xAxis_, yAxis_ = o.yAxis_, threeD_ = o.threeD_, thirdAxis_ = o.thirdAxis_, hidden_ = o.hidden_;
  outputMode_ = o.outputMode_, firstLevel_ = o.firstLevel_, lastLevel_ = o.lastLevel_;
  levelCount_ = o.levelCount_, individual_ = o.individual_, levelList_ = o.levelList_, levelList2_ = o.levelList2_;
  linesOverFill_ = o.linesOverFill_, filled_ = o.filled_, gridX_ = o.gridX_, splineX_ = o.splineX_;
  xMinimum_ = o.xMinimum_, xMaximum_ = o.xMaximum_, arrangement_ = o.arrangement_, power_ = o.power_;
  gridY_ = o.gridY_, splineY_ = o.splineY_, yMinimum_ = o.yMinimum_, yMaximum_ = o.yMaximum_;
  labelControl_ = o.labelControl_, labelFormat_ = o.labelFormat_, labelDecimals_ = o.labelDecimals_;
  fontFace_ = o.fontFace_, fontSize_ = o.fontSize_, textColor_ = o.textColor_, autoTextColor_ = o.autoTextColor_;
  bold_ = o.bold_, italic_ = o.italic_, underline_ = o.underline_;
}

CQkCmdItem* CQkContourPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkContourPlotDrawer(this, host);
}

uint16_t CQkContourPlot::GetIconId(int16_t flag) {
  if (flag) return 0;
  if (filled_ && threeD_) return 28109;
  if (filled_) return 28156;
  if (threeD_) return 28104;
  return 28151;
}

int CQkContourPlot::Rescale(float factor, int16_t, int16_t kind) {
  // Adding 0.5 before truncation rounds a positive size to the nearest whole one: 12 times 1.3 is
  // 15.6, which becomes 16.
  if (kind == 2 && QkRescaleTextQuery())
    fontSize_ = static_cast<int16_t>(std::trunc(static_cast<double>(fontSize_) * factor + 0.5));
  return 1;
}

uint16_t CQkContourPlot::GetGraphTypeId() { return static_cast<uint16_t>(CmdGetTypeId("Graph2D")); }

// Takes over only what distinguishes the kinds of contour plot: fill, lines over fill, 3D and
// labels. Another contour plot as source gives a null return whether or not something changed;
// other sources go to the base class.
CQkGraphObject* CQkContourPlot::TakeOverAttributes(CQkGraphObject* other) {
  if (!other) return nullptr;
  try {
    auto* source = dynamic_cast<CQkContourPlot*>(other);
    if (!source) return QkGraphClass::TakeOverAttributes(other);
    CQkGraphSheet* sheet = GetSheet();
    if (!sheet) return nullptr;
    if (source->filled_ == filled_ && source->linesOverFill_ == linesOverFill_ && source->threeD_ == threeD_ &&
        source->labelControl_ == labelControl_)
      return nullptr;
    // Refused before a change is opened, so the other three differences are not applied either.
    if (source->threeD_ != 0 && threeD_ == 0) {
      Report(10246, "3D graphs are not available; the contour plot stays in its 2D graph.");
      return nullptr;
    }
    UtlRef<CQkCommandProxy> proxy(sheet->GetCommandProxy(this));
    if (!proxy) return nullptr;
    proxy->ReleaseReference();
    proxy->BeginChange();
    // Each entry pairs the source's value with this plot's own. Only differing values are applied,
    // through the command proxy and inside one BeginChange and EndChange pair, and not by writing
    // the members directly.
    const std::pair<uint16_t, std::pair<int16_t, int16_t>> changes[] = {
        {1143, {source->filled_, filled_}},
        {1112, {source->linesOverFill_, linesOverFill_}},
        {1391, {source->threeD_, threeD_}},
        {1207, {source->labelControl_, labelControl_}}};
    for (const auto& [id, values] : changes)
      if (values.first != values.second) {
        CQkAttrValue value(id, values.first);
        proxy->Apply(&value);
      }
    proxy->EndChange();
    sheet->ReportChange(this);
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int16_t CQkContourPlot::GetDerivedColumnKind(int16_t vector) {
  return IsGridVector(vector) ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkContourPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsGridVector(vector)) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  // All nine vectors name X, Y and Z as sources, the cut and spline sets included, since Cut and
  // Spline regrid from the columns themselves.
  if (sources) *sources = {0, 1, 2};
  if (count) *count = 3;
  return 1;
}

std::string CQkContourPlot::GetDerivedColumnName(int16_t vector) {
  return IsGridVector(vector) ? kGridNames[vector - 15] : QkGraphClass::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkContourPlot::GetOwnDerivedVectors() { return kGridVectors; }

// Returns 1 when a grid setting differs from the cache and the derived data is not locked. Every
// compare runs, with no early exit, so one call brings the whole cache up to date and several
// edits lead to a single invalidation. A nonzero request also asks for the recomputation.
int16_t CQkContourPlot::SyncGridSettings(int16_t request) {
  bool changed = false;
  auto compare = [&](auto& cache, const auto& value, auto same) {
    if (!same(cache, value)) cache = value, changed = true;
  };
  auto equal = [](const auto& a, const auto& b) { return a == b; };
  compare(cache_.arrangement, arrangement_, equal);
  compare(cache_.power, power_, equal);
  compare(cache_.gridX, gridX_, SameCount);
  compare(cache_.gridY, gridY_, SameCount);
  compare(cache_.splineX, splineX_, SameCount);
  compare(cache_.splineY, splineY_, SameCount);
  compare(cache_.xMinimum, xMinimum_, SameEnd);
  compare(cache_.xMaximum, xMaximum_, SameEnd);
  compare(cache_.yMinimum, yMinimum_, SameEnd);
  compare(cache_.yMaximum, yMaximum_, SameEnd);
  if (IsDerivedDataLocked()) return 0;
  if (!changed) return 0;
  for (int16_t v : kGridVectors) InvalidateVector(v);
  if (request) RequestRecompute();
  return 1;
}

int16_t CQkContourPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  try {
    // Vectors are computed three at a time: asking for 16 also stores 15 and 17, so the X, Y and Z
    // of a set come from the same run.
    if (vector >= 15 && vector <= 17) return Grid();
    if (vector >= 18 && vector <= 20) return Spline();
    if (vector >= 21 && vector <= 23) return Cut();
  } catch (const std::bad_alloc&) {
    Report(45502, "contour grid");
  }
  return 0;
}

int16_t CQkContourPlot::Grid() {
  // Cleared before either path, so a flag left by earlier scattered data cannot make IsTruncated
  // ignore the fixed ends of a regular grid.
  irregular_ = 0;
  const int16_t arrangement = arrangement_;
  // Arrangement 0 tries the regular grid and falls back to scattered points, 2 accepts only a
  // regular grid, and other values go straight to the scattered path.
  if (arrangement == 0 || arrangement == 2) {
    int32_t nx = 0, ny = 0;
    if (QkArrangeRegularGrid(this, kInputs, gridX_, gridY_, kShort, &nx, &ny)) return 1;
    if (arrangement == 2) {
      StoreEmpty(*this, kShort);
      return 0;
    }
  }
  const int32_t n = GetVectorLength(2);
  float xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
  int16_t nx = 0, ny = 0;
  if (!PrepareIrregularGrid(n, &xLow, &xHigh, &nx, &yLow, &yHigh, &ny)) {
    StoreEmpty(*this, kShort);
    return 0;
  }
  if (QkGridScattered(this, n, xLow, xHigh, nx, yLow, yHigh, ny, power_, kInputs, kShort))
    irregular_ = 1;
  else
    StoreEmpty(*this, kShort);
  return 0;
}

int16_t CQkContourPlot::PrepareIrregularGrid(int32_t n, float* xMinimum, float* xMaximum, int16_t* xSize,
                                             float* yMinimum, float* yMaximum, int16_t* ySize) {
  // The lengths are capped at 32767 because the sizes are 16-bit: 40000 would otherwise wrap to
  // -25536. Three or fewer values in any of the vectors end the attempt without a message.
  const int32_t lengthX = GetVectorLength(0), lengthY = GetVectorLength(1);
  *xSize = static_cast<int16_t>(std::min<int32_t>(lengthX, 32767));
  *ySize = static_cast<int16_t>(std::min<int32_t>(lengthY, 32767));
  if (lengthX <= 3 || lengthY <= 3 || n <= 3) return 0;
  if (lengthX != lengthY || lengthX != n) return 1;
  int32_t nx = 0, ny = 0;
  if (!QkGridSizeRule(gridX_, gridY_, n, &nx, &ny)) {
    Report(275, "invalid grid for irregular contours");
    return 0;
  }
  *xSize = static_cast<int16_t>(nx), *ySize = static_cast<int16_t>(ny);
  if (!QkGridRangeRule(this, 0, xMinimum_, xMaximum_, xMinimum, xMaximum)) {
    Report(275, "invalid x data for irregular contours");
    return 0;
  }
  if (!QkGridRangeRule(this, 1, yMinimum_, yMaximum_, yMinimum, yMaximum)) {
    Report(275, "invalid y data for irregular contours");
    return 0;
  }
  return 1;
}

int16_t CQkContourPlot::Cut() {
  // A vector asked for while another is computed is not brought up to
  // date, so the grid the cut reads is made afresh.
  Grid();
  return CutGrid();
}

// Cuts the grid already stored in 15 to 17. It is kept apart from Cut so that Spline, which has
// just made the grid, does not grid twice.
int16_t CQkContourPlot::CutGrid() {
  if (QkCutGrid(this, kShort, xMinimum_, xMaximum_, yMinimum_, yMaximum_, kTrunc)) return 1;
  StoreEmpty(*this, kTrunc);
  return 0;
}

// One fixed range end is enough for a cut. A grid from scattered points is never cut: its range
// ends already went into the gridding through PrepareIrregularGrid. The answer is only right after
// Grid has run for the current settings.
int16_t CQkContourPlot::IsTruncated() {
  if (irregular_) return 0;
  return xMinimum_.code == 0 || xMaximum_.code == 0 || yMinimum_.code == 0 || yMaximum_.code == 0 ? 1 : 0;
}

int16_t CQkContourPlot::Spline() {
  // The order matters: Grid sets irregular_, IsTruncated reads it, and the cut has to be stored
  // before its lengths are taken as the source size. An empty source fails the length test and
  // leaves the spline vectors empty.
  Grid();
  const bool truncated = IsTruncated() != 0;
  if (truncated) CutGrid();
  const int16_t* sources = truncated ? kTrunc : kShort;
  const int32_t nx = GetVectorLength(sources[0]), ny = GetVectorLength(sources[1]);
  int32_t ox = 0, oy = 0;
  if (nx > 0 && ny > 0 && QkSplineSizeRule(splineX_, splineY_, nx, ny, &ox, &oy) &&
      QkSplineGrid(this, sources, ox, oy, kSpline))
    return 1;
  StoreEmpty(*this, kSpline);
  return 0;
}

int16_t CQkContourPlot::GetRangeVector(int16_t axis) {
  // With Z data the range comes from the computed grid, so axis 1 gives vector 16; without it, the
  // axis number itself names the input column. The sync comes first so that a changed setting
  // invalidates the grid before its range is read.
  const bool hasZ = GetVectorRowCount(2) > 0;
  if (hasZ) SyncGridSettings(0);
  if (axis < 0 || axis > 2) return 0;
  return hasZ ? static_cast<int16_t>(15 + axis) : axis;
}

float CQkContourPlot::GetDataMinimum(int16_t axis) {
  // A fixed end is the answer whatever the data holds. With no data the largest float is returned,
  // which any ordinary minimum undercuts; GetDataMaximum mirrors this with the lowest.
  if (axis == 0 && xMinimum_.code == 0) return xMinimum_.value;
  if (axis == 1 && yMinimum_.code == 0) return yMinimum_.value;
  float v = 3.4028235e38f;
  return GetVectorMinimum(GetRangeVector(axis), &v, 1) ? v : 3.4028235e38f;
}

float CQkContourPlot::GetDataMaximum(int16_t axis) {
  if (axis == 0 && xMaximum_.code == 0) return xMaximum_.value;
  if (axis == 1 && yMaximum_.code == 0) return yMaximum_.value;
  float v = -3.4028235e38f;
  return GetVectorMaximum(GetRangeVector(axis), &v, 0) ? v : -3.4028235e38f;
}

// ---------------------------------------------------------------- levels

int16_t CQkContourPlot::GetLevelSpecification(int16_t* count, int16_t* individual, std::vector<float>* list) {
  *count = levelCount_;
  *individual = 0;
  if (list) list->clear();
  // The individual list counts only when it parses, is not empty and passes the check; its size
  // then replaces the level count. Otherwise the even levels are used without a message.
  if (individual_) {
    std::vector<float> levels;
    if (QkParseLevelList(levelList_.c_str(), levelList2_.c_str(), &levels) && !levels.empty() &&
        QkCheckLevelList(levels)) {
      *individual = 1;
      *count = static_cast<int16_t>(levels.size());
      if (list) *list = std::move(levels);
    }
  }
  return 1;
}

// Gives the ends and spacing of the even levels. Ends with a nonzero code are read from the Z
// data. Data from 0 to 100 with 5 levels gives an interval of 25. False for a count of zero or
// less, or when the data has no minimum or maximum to give.
int16_t CQkContourPlot::ComputeLevelRange(CQkGraphValue firstLevel, CQkGraphValue lastLevel, int16_t count,
                                          float* first, float* last, float* interval) {
  if (count <= 0) return 0;
  float lo = firstLevel.value, hi = lastLevel.value;
  if (firstLevel.code != 0 && !GetVectorMinimum(2, &lo, 0)) return 0;
  if (lastLevel.code != 0 && !GetVectorMaximum(2, &hi, 0)) return 0;
  // A single automatic level goes to the middle: data from 0 to 100 gives 50. The interval below
  // then becomes (100 - 50) * 4 = 200, which also avoids dividing by count - 1 = 0.
  if (count == 1 && firstLevel.code != 0) lo = lo + (hi - lo) * 0.5f;
  // Fixed ends may be entered in either order: 10 and 2 become 2 and 10, so the interval stays
  // positive.
  if (lo > hi) std::swap(lo, hi);
  // Degenerate only relative to the levels' own size, so tiny data ranges
  // still get their levels.
  if (hi - lo <= 4.0f * FLT_EPSILON * std::max(std::fabs(lo), std::fabs(hi))) hi = lo + 1.0f;
  *first = lo;
  *last = hi;
  *interval = count == 1 ? (hi - lo) * 4.0f : (hi - lo) / static_cast<float>(count - 1);
  return 1;
}

// Takes the count from GetLevelSpecification, so a valid individual list decides the number of
// items and not the level count setting.
int16_t CQkContourPlot::SyncChildItems() {
  int16_t count = 0, individual = 0;
  GetLevelSpecification(&count, &individual, nullptr);
  return static_cast<int16_t>(QkSyncFillItems(this, "Contour", "Contour%d", count));
}

// Fills the caller's lists from the child items, level by level. The lists must already have count
// entries, as they are written by index; entries beyond the last item keep what the caller put
// there. Fills are prepared only when both fill lists are given.
int16_t CQkContourPlot::BuildLevelStyles(std::vector<QkGcLevelLine>* lines, std::vector<int16_t>* fillB,
                                         std::vector<int16_t>* fillA, int16_t count) {
  if (!lines) return 0;
  const bool filling = fillB && fillA;
  if (int16_t synced = SyncChildItems(); synced != 1) return synced;
  std::vector<CQkFillItem*> items = QkFillItems(this, "Contour");
  for (int16_t i = 0; i < count && static_cast<size_t>(i) < items.size(); ++i) {
    // GetValues puts the outline style, width and colour at 3, 4 and 5, while the line record
    // takes width, colour and style, hence the order 4, 5, 3.
    int16_t v[6];
    items[static_cast<size_t>(i)]->GetValues(v);
    (*lines)[static_cast<size_t>(i)] = {v[4], v[5], v[3]};
    if (filling) {
      int16_t fill = 0, outline = 0, both = 0;
      QkGcPrepareFillStyle(0, 0, 0, v[0], v[1], v[2], 1, &fill, &outline, &both);
      (*fillA)[static_cast<size_t>(i)] = fill;
      (*fillB)[static_cast<size_t>(i)] = both;
    }
  }
  return 1;
}

int16_t CQkContourPlot::FormatLabelPattern(std::string* pattern, int16_t format, int16_t decimals) {
  const char* letter = format == 1 ? "E" : format == 2 ? "g" : "f";
  char buffer[32];
  // The doubled percent sign leaves one in the result, so format 1 with 2 decimals gives "%1.2E"
  // and format 0 with 3 decimals gives "%1.3f".
  std::snprintf(buffer, sizeof buffer, "%%1.%i%s", static_cast<int>(decimals), letter);
  *pattern = buffer;
  return 1;
}

int32_t CQkContourPlot::GetFillEntryCount() {
  // The items are matched to the levels before counting, so a caller that asks for the count first
  // can then use GetFillAttributes, which only reads the items present.
  if (SyncChildItems() != 1) return 0;
  return static_cast<int32_t>(QkFillItems(this, "Contour").size());
}

int CQkContourPlot::GetFillEntryCaption(int32_t index, std::string* caption) {
  *caption = "Contour " + std::to_string(index + 1);
  return 1;
}

int CQkContourPlot::GetFillAttributes(int32_t index, int16_t values[6]) {
  std::vector<CQkFillItem*> items = QkFillItems(this, "Contour");
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return 0;
  items[static_cast<size_t>(index)]->GetValues(values);
  return 1;
}

// ---------------------------------------------------------------- drawer

void CQkContourPlotDrawer::SetOutputMode(int16_t mode) { QkGcSetOutputMode(mode); }

int CQkContourPlotDrawer::SelectLabelFont(const std::string& face, int16_t, int16_t underline, int16_t italic,
                                          int16_t bold, int16_t size, CQkDrawingSurface* surface) {
  return QkGcSelectLabelFont(face.c_str(), size, bold, italic, underline, surface);
}

int CQkContourPlotDrawer::Paint(CQkDrawingSurface* surface) {
  auto* plot = dynamic_cast<CQkContourPlot*>(GetPlot());
  if (!plot) return 1;
  if (plot->GetVectorRowCount(2) <= 0) {
    // A plot with no columns at all stays silent; the message is for X or Y given without Z.
    if (plot->GetVectorRowCount(0) > 0 || plot->GetVectorRowCount(1) > 0)
      Report(275, "Z column(s) must be specified for contour plots");
    return 1;
  }
  // A changed setting has just invalidated the vectors and requested a recomputation, so this
  // paint stops before it reads them.
  if (plot->SyncGridSettings(1)) return 1;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (hidden == 1) return 1;

  QKCONTOURDRAW r;
  QkCountCode gridX{}, gridY{}, splineX{}, splineY{};
  CQkGraphValue firstLevel{}, lastLevel{};
  int16_t threeD = 0, format = 0, decimals = 0, size = 0, bold = 0, italic = 0, underline = 0, color = 0, automatic = 0;
  CString face;
  plot->GetOutputMode(&r.mode);
  plot->GetLinesOverFill(&r.linesOverFill);
  plot->GetFilled(&r.filled);
  plot->GetLabelControl(&r.labelControl);
  plot->GetThreeD(&threeD);
  plot->GetFirstLevel(&firstLevel);
  plot->GetLastLevel(&lastLevel);
  plot->GetGridSizeX(&gridX);
  plot->GetGridSizeY(&gridY);
  plot->GetSplineGridX(&splineX);
  plot->GetSplineGridY(&splineY);
  plot->GetLabelNumberFormat(&format);
  plot->GetLabelDecimals(&decimals);
  plot->GetFontFace(&face);
  plot->GetFontSize(&size);
  plot->GetBold(&bold);
  plot->GetItalic(&italic);
  plot->GetUnderline(&underline);
  plot->GetTextColor(&color);
  plot->GetAutoTextColor(&automatic);
  // With no X or Y, as many Z values as rows, and both grid counts automatic, nothing tells how to
  // fold the values into rows and columns. One fixed count is enough to get past this test.
  if (plot->GetVectorRowCount(2) == plot->GetVectorLength(2) && plot->GetVectorLength(0) == 0 &&
      plot->GetVectorLength(1) == 0 && gridX.code != 0 && gridY.code != 0) {
    Report(10246, "The dimensions of the data grid need to be specified.");
    return 1;
  }
  plot->PrepareUnits();
  NumericsWork* state = QkGcState();
  if (threeD && state->view3D > 0.0f) {
    QkGcSetup3D(1, state->view3DHandle, 0);
    QkGcSwitch3D(1);
  }

  try {
    std::vector<float> levelList;
    int16_t count = 0;
    plot->GetLevelSpecification(&count, &r.individual, &levelList);
    r.levelCount = count;
    // At least one slot, so the style lists are never empty. They start as width 0, colour 0 and
    // style 1, which remain for a level without an item.
    const int16_t slots = std::max<int16_t>(count, 1);
    if (!plot->ComputeLevelRange(firstLevel, lastLevel, count, &r.first, &r.last, &r.interval)) {
      Report(275, "invalid # of contours or contour interval");
      return 1;
    }
    std::vector<QkGcLevelLine> lines(static_cast<size_t>(slots), QkGcLevelLine{0, 0, 1});
    std::vector<int16_t> fillB, fillA;
    if (r.filled) fillB.assign(static_cast<size_t>(slots), 0), fillA.assign(static_cast<size_t>(slots), 0);
    if (!plot->BuildLevelStyles(&lines, r.filled ? &fillB : nullptr, r.filled ? &fillA : nullptr, slots)) {
      Report(275, "invalid individual contour specifications");
      return 1;
    }
    r.lines = lines;
    r.fillB = fillB;
    r.fillA = fillA;
    r.levelList = levelList;
    plot->FormatLabelPattern(&r.labelPattern, format, decimals);
    SelectLabelFont(face, 0, underline, italic, bold, size, surface);
    // An automatic colour is passed as 0xFFFF, which is -1 in 16 bits, in place of the chosen one.
    state->labelColor = automatic ? static_cast<int16_t>(0xFFFF) : color;

    int16_t set[3] = {15, 16, 17};
    // The grid first: whether it came from scattered points decides the cut.
    plot->GetVectorLength(15);
    if (plot->IsTruncated()) set[0] = 21, set[1] = 22, set[2] = 23;
    plot->SetDrawnZVector(set[2]);
    int32_t lengthX = plot->GetVectorLength(set[0]), lengthY = plot->GetVectorLength(set[1]);
    if (lengthX <= 0) {
      Report(275, "there are invalid x data specifications for a contour plot");
      return 1;
    }
    if (lengthY <= 0) {
      Report(275, "there are invalid y data specifications for a contour plot");
      return 1;
    }
    int32_t refinedX = 0, refinedY = 0;
    if (!QkSplineSizeRule(splineX, splineY, lengthX, lengthY, &refinedX, &refinedY) || refinedX < 3 ||
        refinedY < 3) {
      Report(275, "the plotted grid for a contour plot must be at least 3x3");
      return 1;
    }
    // Refinement in one direction is enough to switch all three vectors, since the spline set
    // belongs together: a 10 by 10 grid refined to 10 by 40 is drawn from 18 to 20. The lengths
    // are then read again, which also catches a spline that came out empty.
    if (lengthX < refinedX || lengthY < refinedY) set[0] = 18, set[1] = 19, set[2] = 20, plot->SetDrawnZVector(20);
    lengthX = plot->GetVectorLength(set[0]);
    lengthY = plot->GetVectorLength(set[1]);
    const int32_t lengthZ = plot->GetVectorLength(set[2]);
    // The product is taken in 64 bits, because 50000 by 50000 is 2500000000 and would overflow 32.
    // Z must have exactly one value for each grid point.
    if (lengthX <= 0 || lengthY <= 0 || static_cast<int64_t>(lengthX) * lengthY != lengthZ) {
      Report(275, "invalid x or y data for a contour plot");
      return 1;
    }
    plot->GetVectorMinimum(set[0], &r.xMinimum, 0);
    plot->GetVectorMaximum(set[0], &r.xMaximum, 0);
    plot->GetVectorMinimum(set[1], &r.yMinimum, 0);
    plot->GetVectorMaximum(set[1], &r.yMaximum, 0);

    std::vector<float> x = plot->ReadVector(set[0]), y = plot->ReadVector(set[1]), z;
    r.x = x;
    r.y = y;
    r.xCount = static_cast<int16_t>(std::min<size_t>(x.size(), 32767));
    r.yCount = static_cast<int16_t>(std::min<size_t>(y.size(), 32767));
    int16_t sheet = 0, column = 0;
    // A long Z that has a column reference is passed by sheet and column and r.z stays empty,
    // which is how DrawContours tells the two cases apart.
    if (lengthZ >= kQkPlotPointLimit && plot->GetVectorReference(set[2], &sheet, &column)) {
      r.zSheet = sheet, r.zColumn = column;
      r.zCount = lengthZ;
    } else {
      // Every cell, missing ones in their place.
      z = plot->ReadVector(set[2]);
      r.z = z;
      r.zCount = static_cast<int32_t>(z.size());
    }
    // Also stops grids whose counts were capped above: 40000 by 3 has 120000 values, but 32767
    // times 3 is 98301.
    if (static_cast<int64_t>(r.xCount) * r.yCount != r.zCount) {
      Report(45502, "plotting contours");
      return 1;
    }
    DrawContours(r, 0, r.zCount);
  } catch (const std::bad_alloc&) {
    // Nothing is drawn from part of a grid.
    Report(45502, "plotting contours");
  }
  return 1;
}

// Draws up to two passes over the same levels, fills first so that the lines end up on top. A
// filled plot without lines over fill gets only the first pass, an unfilled one only the second.
void CQkContourPlotDrawer::DrawContours(const QKCONTOURDRAW& r, int16_t, int32_t) {
  NumericsWork* state = QkGcState();
  const bool fillPass = r.filled && !r.fillA.empty() && !r.fillB.empty();
  const bool linePass = !r.filled || r.linesOverFill;
  std::vector<float> levels;
  if (r.individual && !r.levelList.empty())
    levels.assign(r.levelList.begin(), r.levelList.end());
  else
    levels = EvenLevels(r.first, r.interval, r.levelCount);
  for (int pass = 0; pass < 2; ++pass) {
    const bool filling = pass == 0;
    if (filling ? !fillPass : !linePass) continue;
    SetOutputMode(r.mode);
    if (filling) QkGcSetFill(r.fillB, r.fillA, 0);
    if (r.x.empty() || r.y.empty()) break;
    if (r.z.empty())
      QkGcContourColumn(r.zSheet, r.zColumn, r.xCount, r.yCount, r.x, r.y, levels, r.lines, r.labelControl,
                        r.labelPattern.c_str());
    else
      QkGcContourLevels(r.z, r.xCount, r.yCount, r.x, r.y, levels, r.lines, r.labelControl, r.labelPattern.c_str());
    // Clears the fill after each pass, or the line pass would still have the fill styles set. The
    // error word is reset as well, so an error in the fill pass does not carry over.
    QkGcSetFill({}, {}, 0);
    QkReportPendingErrors("");
    state->errorWord = 0;
  }
}
