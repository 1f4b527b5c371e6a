/*
 * Turns X and Y columns into box plots and draws them. The Y values are grouped by whole-number X
 * position, and each group is reduced to an 11-number record plus its inner and outer outliers.
 * These results are kept in derived vectors 22 to 26, computed when asked for and invalidated by
 * SyncBoxSettings once a setting differs from the cached one. Paint syncs first, then reads the
 * records and outliers back in step, box by box. Vectors 22, 23 and 24 must therefore hold their
 * boxes in the same order, with the counts in each record matching the outliers stored.
 */
#include "plots/box_plot.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <new>

#include "qkgc.h"
#include "qkgrc.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using P = CQkBoxPlot;
// The same ids appear in kOwnIds and in the cases of AttributeMember; keep the three in step.
// SymbolKind is the symbol for inner outliers, held in innerSymbol_.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1362, P, int16_t, XAxisNumber),     QK_ATTRIBUTE(1363, P, int16_t, YAxisNumber),
    QK_ATTRIBUTE(1183, P, int16_t, Hidden),          QK_ATTRIBUTE(1083, P, int16_t, OutputMode),
    QK_ATTRIBUTE(1236, P, int16_t, LineStyle),       QK_ATTRIBUTE(1233, P, int16_t, LineWidth),
    QK_ATTRIBUTE(1237, P, int16_t, LineColor),       QK_ATTRIBUTE(1257, P, int16_t, MedianLineStyle),
    QK_ATTRIBUTE(1402, P, int16_t, SymbolKind),      QK_ATTRIBUTE(1397, P, int16_t, SymbolLineWidth),
    QK_ATTRIBUTE(1399, P, float, SymbolSize),        QK_ATTRIBUTE(1400, P, int16_t, SymbolColor),
    QK_ATTRIBUTE(1303, P, int16_t, OuterSymbol),     QK_ATTRIBUTE(1274, P, int16_t, Notched),
    QK_ATTRIBUTE(1478, P, CQkGraphValue, BoxRangeStart), QK_ATTRIBUTE(1396, P, float, WhiskerFactor),
    QK_ATTRIBUTE(1055, P, float, Coverage),          QK_ATTRIBUTE(1058, P, float, BoxWidth),
    QK_ATTRIBUTE(1477, P, CQkGraphValue, BoxRangeEnd), QK_ATTRIBUTE(1356, P, int16_t, BoxWidthMode),
    QK_END_OF_MAP};
const uint16_t kParamIds[] = {1631, 1183, 1083, 1610, 1257, 1652, 1303, 1274, 1549, 1058, 1588, 1752, 1799, 1800, 0};
// The count of 15 takes in the closing 0.
const QKPARAMLIST kParams = {15, kParamIds};
const uint16_t kOwnIds[] = {1362, 1363, 1183, 1083, 1236, 1233, 1237, 1257, 1402, 1397,
                            1399, 1400, 1303, 1274, 1478, 1396, 1055, 1058, 1477, 1356, 0};

const int16_t kBoxVectors[] = {22, 23, 24, 25, 26};
// The vectors that one pass of ComputeBoxVectors fills. Vector 25 is left out because ComputeLongX
// builds it separately.
const int16_t kStatisticsVectors[] = {22, 23, 24, 26};
// Indexed by vector number less 22, so the order must follow the numbers.
const char* const kBoxNames[] = {"_BoxInfo", "_InnerPts", "_OuterPts", "_LongX", "_AxisY"};

bool IsBoxVector(int16_t vector) { return vector >= 22 && vector <= 26; }

// A range end is unchanged while it stays automatic, whatever its number.
bool SameRangeEnd(const CQkGraphValue& cached, const CQkGraphValue& value) {
  // A non-zero code means automatic: {5, code 1} equals {9, code 1}, but {5, code 0} differs from
  // {9, code 0}.
  return cached.code == value.code && (value.code != 0 || cached.value == value.value);
}

void Report(int number, const std::string& text) {
  UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition);
}

int16_t NumericErrorWord() {
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* work = task ? task->pSharedContext : nullptr;
  return work ? work->errorWord : 0;
}

// A symbol size in the plot's sheet units as whole sheet units.
float SymbolHeight(CQkCmdObject* object, float size) {
  // Inches stand in when the object has no sheet to supply its units.
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, kQkUnitsInches});
  if (CQkGraphSheet* sheet = QkSheetOf(object)) units.Fill(sheet);
  const float height = GsysInchesToSheet(QkUnitsToInches(units.FloatCode(), size));
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* work = task ? task->pSharedContext : nullptr;
  // A missing work area or a scale of 0 counts as 1, which avoids dividing by zero. A height of
  // 0.2 at scale 2 gives 0.1.
  return height / (work && work->scale != 0 ? work->scale : 1.0f);
}

}  // namespace

QK_CLASS_RECORDS(CQkBoxPlot, "BoxPlot", "SetBoxPlot", "Box Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(BoxPlot, &CQkBoxPlot::classRecord)

// ---------------------------------------------------------------- statistics
double QkBoxQuantile(const float* x, int32_t n, double p) {
  // The values must already be sorted in ascending order. No values give 0.
  if (n <= 0) return 0;
  const double at = p * n;
  const int32_t i = static_cast<int32_t>(at + 0.5);
  // The result lies between neighbours m and j, both held inside the array. For four values and p
  // 0.5, at is 2, j is 2, m is 1 and f is 0.5, so the result is the mean of the middle two. For
  // five values, f is 0 and m is 2, the middle one.
  const int32_t j = std::max(0, std::min(i, n - 1)), m = std::max(0, std::min(i - 1, n - 1));
  // Unclamped, the weight could leave 0..1 and the result would fall outside the two neighbours.
  // With five values and p 0.1 it comes to about -0.13 and is cut to 0, giving x[0].
  const double f = std::clamp(at + (p + 1) / 3 - j, 0.0, 1.0);
  return double(x[m]) * (1 - f) + f * double(x[j]);
}

// Sorts the caller's values in place and fills the record: 0 relative width, 1 position, 2 and 6
// upper and lower whisker ends, 3 and 5 upper and lower box edges, 4 median, 7 and 8 notch ends, 9
// and 10 the numbers of inner and outer outliers. On false the record is only partly filled and
// must not be used.
bool QkComputeBoxStatistics(std::span<float> x, double position, double sizeFactor, float coverage,
                            int16_t widthMode, float whiskerFactor, QkBoxStatistics* box) {
  const int32_t n = static_cast<int32_t>(x.size());
  float* r = box->record;
  r[0] = widthMode == 1 && sizeFactor > 0 ? static_cast<float>(std::sqrt(double(n)) / sizeFactor) : 1.0f;
  r[1] = static_cast<float>(position);
  // The quantiles and both outlier scans below depend on this order.
  if (n > 1) HeapSortFloats(x.data(), x.size());
  if (NumericErrorWord() > 0) {
    QkReportPendingErrors("");
    return false;
  }
  // Coverage is the share of values inside the box: 0.5 puts its edges at the 0.75 and 0.25
  // quantiles.
  const double c = coverage;
  r[3] = static_cast<float>(QkBoxQuantile(x.data(), n, 0.5 * (1 + c)));
  r[4] = static_cast<float>(QkBoxQuantile(x.data(), n, 0.5));
  r[5] = static_cast<float>(QkBoxQuantile(x.data(), n, 0.5 * (1 - c)));
  // Box edges 10 and 20 with factor 1.5 give a step of 15: fences at -5 and 35, outer limits at
  // -20 and 50. A negative product counts as 0, so the fences do not move inside the box.
  const float step = std::max(0.0f, whiskerFactor * (r[3] - r[5]));
  const float upperFence = r[3] + step, lowerFence = r[5] - step;
  const float upperOuter = r[3] + 2 * step, lowerOuter = r[5] - 2 * step;
  // For edges 10 apart and 25 values the notch reaches 1.57 * 10 / 5 = 3.14 to each side of the
  // median.
  const float notch = n > 0 ? static_cast<float>(1.57 * (r[3] - r[5]) / std::sqrt(double(n))) : 0.0f;
  r[7] = r[4] + notch;
  r[8] = r[4] - notch;
  box->inner.clear();
  box->outer.clear();
  auto keep = [](std::vector<float>& list, float v) {
    // Values past the limit are dropped. The scans run from the extremes inwards, high side first,
    // so the ones lost are those met last.
    if (list.size() < size_t(kQkBoxOutlierLimit)) list.push_back(v);
  };
  // The whisker has no length unless the scan finds a value within the fence.
  r[2] = r[3];
  for (int32_t k = n - 1; k >= 0; --k) {
    if (x[size_t(k)] <= upperFence) {
      r[2] = x[size_t(k)];
      break;
    }
    // A value exactly on the outer limit is an outer one, here and in the lower scan. With the
    // limits 35 and 50, 40 is inner and 50 is outer.
    keep(x[size_t(k)] >= upperOuter ? box->outer : box->inner, x[size_t(k)]);
  }
  r[6] = r[5];
  for (int32_t k = 0; k < n; ++k) {
    if (x[size_t(k)] >= lowerFence) {
      r[6] = x[size_t(k)];
      break;
    }
    keep(x[size_t(k)] > lowerOuter ? box->inner : box->outer, x[size_t(k)]);
  }
  // Taken from the lists after the limit was applied, because the drawer uses these counts to find
  // each box's share of vectors 23 and 24.
  r[9] = static_cast<float>(box->inner.size());
  r[10] = static_cast<float>(box->outer.size());
  return true;
}

namespace {

// Adds one box to every column at once, which keeps records and outliers in the same box order.
// The axis column gets the whisker ends, the notch ends and the outliers, since the Y range is
// taken from it; a notch can reach beyond a whisker.
void AppendBox(const QkBoxStatistics& box, QkBoxColumns* out) {
  const float* r = box.record;
  out->info.insert(out->info.end(), r, r + kQkBoxRecordSize);
  out->axis.insert(out->axis.end(), {r[2], r[6], r[7], r[8]});
  out->inner.insert(out->inner.end(), box.inner.begin(), box.inner.end());
  out->axis.insert(out->axis.end(), box.inner.begin(), box.inner.end());
  out->outer.insert(out->outer.end(), box.outer.begin(), box.outer.end());
  out->axis.insert(out->axis.end(), box.outer.begin(), box.outer.end());
}

// Positions are cut to whole numbers in double, so that no position is out
// of range of the cut.
double Cut(double position) { return std::trunc(position); }

}  // namespace

void QkComputeBoxes(const float* positions, const float* values, int32_t n, const QkBoxSettings& s,
                    QkBoxColumns* out) {
  *out = QkBoxColumns{};
  // The output has been reset by now, so no rows means empty columns.
  if (n <= 0) return;
  QkBoxStatistics box;
  if (!positions) {
    // A copy, because the statistics sort their input and the caller's values are const.
    std::vector<float> all(values, values + n);
    // A single box stands at the fixed start, or at 1 when the start is automatic. The size factor
    // is the root of its own count, so its relative width is 1 in either width mode.
    const double at = s.start.code == 0 ? double(s.start.value) : 1.0;
    if (QkComputeBoxStatistics(all, at, std::sqrt(double(n)), s.coverage, s.widthMode, s.whiskerFactor, &box))
      AppendBox(box, out);
    out->singleBox = true;
    return;
  }
  // Start values that the first real position replaces. If all positions are missing, no box is
  // made and the test on places returns.
  double least = 3.36998e38, most = -3.36998e38;
  for (int32_t i = 0; i < n; ++i) {
    if (GsysIsMissingValue(positions[i])) continue;
    least = std::min(least, double(positions[i]));
    most = std::max(most, double(positions[i]));
  }
  // The range's ends, cut as the positions are.
  const double start = Cut(s.start.code != 0 ? least : std::max(double(s.start.value), least));
  // A fixed end can narrow the data's range but not widen it. Positions 1.7 to 6.2 with a fixed
  // start of 3 and an automatic end give 3 to 6.
  const double end = Cut(s.end.code != 0 ? most : std::min(double(s.end.value), most));
  // The boxes by their cut positions, in the order each first appears: each
  // value's box first, then the values laid out box after box.
  std::unordered_map<double, int32_t> index;
  index.reserve(size_t(n));
  std::vector<double> places;
  // -1 marks a row that belongs to no box, its position being missing or out of range.
  std::vector<int32_t> boxOf(size_t(n), -1), counts;
  for (int32_t i = 0; i < n; ++i) {
    if (GsysIsMissingValue(positions[i])) continue;
    // The cut goes towards zero: 2.1 and 2.9 share box 2, and -0.5 and 0.5 share box 0.
    const double at = Cut(positions[i]);
    if (at < start || at > end) continue;
    // A new position gets the next free number, which is also its index in places and counts, so
    // those two must grow together.
    auto [found, added] = index.try_emplace(at, int32_t(places.size()));
    if (added) {
      places.push_back(at);
      counts.push_back(0);
    }
    boxOf[size_t(i)] = found->second;
    ++counts[size_t(found->second)];
  }
  if (places.empty()) return;
  // Where each box's values begin, with the total at the end: counts of 2 and 3 give 0, 2, 5.
  std::vector<size_t> first(places.size() + 1, 0);
  for (size_t b = 0; b < places.size(); ++b) first[b + 1] = first[b] + size_t(counts[b]);
  std::vector<float> grouped(first.back());
  // Write positions that move on as values are placed; first itself must stay unchanged for
  // cutting out the groups below.
  std::vector<size_t> next(first.begin(), first.end() - 1);
  for (int32_t i = 0; i < n; ++i)
    if (boxOf[size_t(i)] >= 0) grouped[next[size_t(boxOf[size_t(i)])]++] = values[i];
  out->info.reserve(places.size() * kQkBoxRecordSize);
  out->axis.reserve(places.size() * 4);
  // The root of the average number of rows per box. For 40 rows in 10 boxes it is 2, so in width
  // mode 1 a box of 16 values is 4 / 2 = 2 times as wide as one of 4.
  const double sizeFactor = std::sqrt(double(n) / double(places.size()));
  for (size_t b = 0; b < places.size(); ++b) {
    // The groups do not overlap, so sorting one in place leaves the others alone.
    const std::span<float> group(grouped.data() + first[b], first[b + 1] - first[b]);
    if (!QkComputeBoxStatistics(group, places[b], sizeFactor, s.coverage, s.widthMode, s.whiskerFactor, &box))
      return;
    AppendBox(box, out);
  }
}

// ---------------------------------------------------------------- the class
CQkCmdObject* CQkBoxPlot::Create() {
  auto* plot = new CQkBoxPlot;
  plot->lineStyle_ = 1;
  plot->medianStyle_ = 1;
  plot->innerSymbol_ = 1;
  plot->outerSymbol_ = 9;
  plot->whiskerFactor_ = 1.5f;
  plot->coverage_ = 0.5f;
  plot->boxWidth_ = 0.5f;
  // Code 1 makes both range ends automatic, so the number beside it is not used.
  plot->start_ = CQkGraphValue{0.0f, 1};
  plot->end_ = CQkGraphValue{0.0f, 1};
  return plot;
}

CQkCmdItem* CQkBoxPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkBoxPlotDrawer(this, host);
}

// The symbol size plays no part in the statistics, so no vector is invalidated.
int CQkBoxPlot::Rescale(float factor, int16_t, int16_t kind) {
  if (kind == 0 || (kind == 2 && QkRescaleSymbolsQuery())) symbolSize_ *= factor;
  return 1;
}

int16_t CQkBoxPlot::GetDerivedColumnKind(int16_t vector) {
  return IsBoxVector(vector) ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkBoxPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsBoxVector(vector)) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  // Every box vector is derived from X and Y, vectors 0 and 1.
  if (sources) *sources = {0, 1};
  if (count) *count = 2;
  return 1;
}

std::string CQkBoxPlot::GetDerivedColumnName(int16_t vector) {
  return IsBoxVector(vector) ? kBoxNames[vector - 22] : QkGraphClass::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkBoxPlot::GetOwnDerivedVectors() { return kBoxVectors; }

// Gathers what the statistics depend on. The notch switch and the box width are absent because
// they only affect drawing.
QkBoxSettings CQkBoxPlot::GetBoxSettings() {
  QkBoxSettings s;
  GetBoxRangeStart(&s.start);
  GetBoxRangeEnd(&s.end);
  GetWhiskerFactor(&s.whiskerFactor);
  GetCoverage(&s.coverage);
  GetBoxWidthMode(&s.widthMode);
  return s;
}

// Call this before relying on the derived vectors. Any difference from the cache invalidates all
// five and returns 1; a non-zero request also asks for the recompute. GetRangeVector passes 0 and
// Paint passes 1.
int16_t CQkBoxPlot::SyncBoxSettings(int16_t request) {
  QkSettingsCheck check(*this);
  check.Compare(cache_.notched, notched_);
  check.Compare(cache_.whiskerFactor, whiskerFactor_);
  check.Compare(cache_.coverage, coverage_);
  check.Compare(cache_.boxWidth, boxWidth_);
  check.Compare(cache_.widthMode, widthMode_);
  check.Compare(cache_.start, start_, SameRangeEnd);
  check.Compare(cache_.end, end_, SameRangeEnd);
  if (!check.Changed()) return 0;
  for (int16_t v : kBoxVectors) InvalidateVector(v);
  if (request) RequestRecompute();
  return 1;
}

// Asking for any one of 22, 23, 24 or 26 computes all four; 25 has its own routine. Other vectors
// are answered with 1 and no work.
int16_t CQkBoxPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  switch (vector) {
    case 22:
    case 23:
    case 24:
    case 26: return ComputeBoxVectors();
    case 25: return ComputeLongX();
    default: return 1;
  }
}

int16_t CQkBoxPlot::ComputeBoxVectors() {
  const QkBoxSettings settings = GetBoxSettings();
  const int32_t lengthX = GetVectorLength(0), lengthY = GetVectorLength(1);
  const int32_t series = GetVectorColumnCount(1);
  // Whatever happens the four vectors are current afterwards: one pass
  // fills them all.
  auto done = [this](int16_t result) {
    for (int16_t v : kStatisticsVectors) RefreshVector(v);
    return result;
  };
  // Emptied first, so each early return leaves no results from earlier data or settings.
  QkStoreEmptyVectors(*this, kStatisticsVectors);
  singleBox_ = 0;
  if (lengthY <= 0) return done(1);
  try {
    if (lengthY > kQkPlotPointLimit) {
      Report(45502, "too much Y data");
      return done(1);
    }
    // One Y column without X needs no positions, and QkComputeBoxes takes the null pointer as the
    // sign for a single box.
    const bool oneGroup = series <= 1 && lengthX <= 0;
    std::vector<float> values(static_cast<size_t>(lengthY)), positions;
    std::vector<QkVectorBuffer> buffers{{1, values}};
    if (!oneGroup) {
      positions.resize(size_t(lengthY));
      // X can be read directly when it is at least as long as a single Y column. With 10 X and 30
      // Y values the repeated X of vector 25 is needed.
      const int16_t from = series > 1 || lengthY > lengthX ? 25 : 0;
      // The repeated X first: the base computes no vector while this one is
      // being computed.
      if (from == 25) {
        ComputeLongX();
        RefreshVector(25);
      }
      buffers.push_back({from, positions});
    }
    int32_t first = 0, last = 0;
    // X and Y are read in one call so that their rows stay paired. From here on n, the rows
    // actually read, counts rather than lengthY.
    const int32_t n = ReadVectorRows(&first, &last, lengthY, 1, buffers);
    QkBoxColumns columns;
    QkComputeBoxes(oneGroup ? nullptr : positions.data(), values.data(), n, settings, &columns);
    singleBox_ = columns.singleBox ? 1 : 0;
    // Each store runs only if the one before succeeded. With no boxes nothing is stored, and the
    // vectors stay empty from above.
    if (!columns.info.empty() && StoreDerivedVector(22, columns.info) && StoreDerivedVector(26, columns.axis) &&
        StoreDerivedVector(23, columns.inner))
      StoreDerivedVector(24, columns.outer);
  } catch (const std::bad_alloc&) {
    // Memory may run out between two stores; emptying all four again keeps records from standing
    // beside outliers that were not stored.
    QkStoreEmptyVectors(*this, kStatisticsVectors);
    Report(45502, "box plot data");
  }
  return done(1);
}

// Builds vector 25, the X positions repeated to match stacked Y series. It stays empty when there
// is one series and nothing to repeat.
int16_t CQkBoxPlot::ComputeLongX() {
  const int32_t lengthX = GetVectorLength(0), lengthY = GetVectorLength(1);
  StoreDerivedVector(25, {});
  if (lengthY <= 0) return 1;
  int32_t series = GetVectorColumnCount(1);
  // A single Y column longer than X is taken as stacked series: 30 Y values over 10 X values are 3
  // series.
  if (series <= 1 && lengthX > 0 && lengthY > lengthX) series = lengthY / lengthX;
  if (series < 2) return 1;
  // Stacked series must each be as long as X.
  if (lengthX > 0 && (lengthY % series != 0 || lengthY / series != lengthX)) {
    // For example, 31 Y values over 10 X values come out as 3 series with one value left over, and
    // are refused.
    Report(275, "length of x column must be the same as y columns");
    return 0;
  }
  // X once per series; without X each series counts its own rows.
  return static_cast<int16_t>(BuildDerivedVector(25, 0, lengthY / series, series));
}

// Picks the vector whose extent gives an axis its range. Y uses the axis column, so whiskers,
// notches and outliers count; X uses the repeated X when there is no X column. Settings are synced
// first so that a stale column is not used.
int16_t CQkBoxPlot::GetRangeVector(int16_t axis) {
  const bool y = GetVectorLength(1) > 0;
  if (y) SyncBoxSettings(0);
  switch (axis) {
    case 0: return y && GetVectorLength(0) <= 0 ? 25 : 0;
    case 1: return y ? 26 : 1;
    case 2: return 2;
    default: return 0;
  }
}

float CQkBoxPlot::GetDataMinimum(int16_t axis) {
  float least = 1.0f;
  const bool found = GetVectorMinimum(GetRangeVector(axis), &least, 1) != 0;
  if (axis != 0) return found ? least : 1.0f;
  // A fixed start takes precedence over the data.
  if (start_.code == 0) return start_.value;
  return GetVectorLength(0) > 0 && found ? least : 1.0f;
}

float CQkBoxPlot::GetDataMaximum(int16_t axis) {
  float most = 1.0f;
  const bool found = GetVectorMaximum(GetRangeVector(axis), &most, 1) != 0;
  if (axis != 0) return found ? most : -3.40282e38f;
  if (GetVectorLength(0) > 0 && found) return end_.code == 0 ? end_.value : most;
  // Without X data this matches GetDataMinimum: the fixed start, or 1.
  return start_.code == 0 ? start_.value : 1.0f;
}

float CQkBoxPlot::GetMinimumMargin(int16_t axis) {
  float margin = QkGraphClass::GetMinimumMargin(axis);
  if (axis != 0) return margin;
  const float least = GetDataMinimum(0), most = GetDataMaximum(0);
  // A range of zero width would divide by zero and gets no extra. With a smallest positive value
  // of 1 and data from 1 to 6, 0.6 / 5 = 0.12 is added.
  if (least != most) margin += 0.6f * GetSmallestPositive(0) / std::fabs(most - least);
  return margin;
}

int16_t CQkBoxPlot::GetLineStyle(int16_t flag, int16_t* style, int16_t* width, int16_t* colour, int16_t* order) {
  if (flag) return 0;
  if (style) *style = lineStyle_;
  if (width) *width = lineWidth_;
  if (colour) *colour = lineColor_;
  // Constant, in keeping with DrawBox, which draws its lines before the symbols.
  if (order) *order = 1;
  return 1;
}

// The pointer is untyped: 1478 and 1477 are CQkGraphValue, 1399, 1396, 1055 and 1058 are float,
// and the rest are int16_t.
void* CQkBoxPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1362: return &xAxis_;
    case 1363: return &yAxis_;
    case 1183: return &hidden_;
    case 1083: return &outputMode_;
    case 1236: return &lineStyle_;
    case 1233: return &lineWidth_;
    case 1237: return &lineColor_;
    case 1257: return &medianStyle_;
    case 1402: return &innerSymbol_;
    case 1397: return &symbolLineWidth_;
    case 1399: return &symbolSize_;
    case 1400: return &symbolColor_;
    case 1303: return &outerSymbol_;
    case 1274: return &notched_;
    case 1478: return &start_;
    case 1396: return &whiskerFactor_;
    case 1055: return &coverage_;
    case 1058: return &boxWidth_;
    case 1477: return &end_;
    case 1356: return &widthMode_;
    default: return nullptr;
  }
}

// Copies the settings but assigns neither cache_ nor singleBox_. A new setting must be added here
// as well.
void CQkBoxPlot::CopyFrom(const CQkBoxPlot& other) {
  QkGraphClass::CopyFrom(other);
  xAxis_ = other.xAxis_;
  yAxis_ = other.yAxis_;
  hidden_ = other.hidden_;
  outputMode_ = other.outputMode_;
  lineStyle_ = other.lineStyle_;
  lineWidth_ = other.lineWidth_;
  lineColor_ = other.lineColor_;
  medianStyle_ = other.medianStyle_;
  innerSymbol_ = other.innerSymbol_;
  symbolLineWidth_ = other.symbolLineWidth_;
  symbolSize_ = other.symbolSize_;
  symbolColor_ = other.symbolColor_;
  outerSymbol_ = other.outerSymbol_;
  notched_ = other.notched_;
  start_ = other.start_;
  whiskerFactor_ = other.whiskerFactor_;
  coverage_ = other.coverage_;
  boxWidth_ = other.boxWidth_;
  end_ = other.end_;
  widthMode_ = other.widthMode_;
}

// ---------------------------------------------------------------- the drawer
void CQkBoxPlotDrawer::SetDrawMode(int16_t mode) { QkGcSetOutputMode(mode); }

int CQkBoxPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkBoxPlot*>(GetPlot());
  if (!plot) return 1;
  // Must come before any vector is read, so that changed settings have already invalidated the old
  // boxes.
  plot->SyncBoxSettings(1);
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (plot->GetVectorLength(1) <= 0 || hidden == 1) return 1;
  plot->PrepareUnits();
  QkBoxDrawing d;
  plot->GetOutputMode(&d.outputMode);
  plot->GetLineWidth(&d.lineWidth);
  plot->GetLineStyle(&d.lineStyle);
  plot->GetLineColor(&d.lineColor);
  plot->GetMedianLineStyle(&d.medianStyle);
  plot->GetNotched(&d.notched);
  plot->GetSymbolSize(&d.symbolSize);
  plot->GetSymbolLineWidth(&d.symbolLineWidth);
  plot->GetSymbolColor(&d.symbolColor);
  plot->GetSymbolKind(&d.innerSymbol);
  plot->GetOuterSymbol(&d.outerSymbol);
  plot->GetBoxWidth(&d.boxWidth);
  const int32_t boxes = plot->GetVectorLength(22) / kQkBoxRecordSize;
  // Positions in vectors 22, 23 and 24. They only move forward, each box starting where the last
  // one stopped, so no box can be skipped without reading its outliers.
  int32_t atInfo = 0, atInner = 0, atOuter = 0;
  // The next count rows of a derived vector from *at on.
  auto read = [plot](int16_t vector, int32_t* at, int32_t count, std::vector<float>* into) {
    into->assign(size_t(std::max(count, 0)), 0.0f);
    if (count <= 0) return 0;
    const QkVectorBuffer buffer[] = {{vector, *into}};
    int32_t last = 0;
    const int32_t got = plot->ReadVectorRows(at, &last, count, 0, buffer);
    *at = last;
    // Fewer rows than asked for may arrive; the vector is cut to those that did.
    into->resize(size_t(got));
    return got;
  };
  for (int32_t b = 0; b < boxes; ++b) {
    try {
      std::vector<float> record, inner, outer;
      if (read(22, &atInfo, kQkBoxRecordSize, &record) < kQkBoxRecordSize) break;
      // The counts are stored as floats, so they are held to 0..1000000 and rounded before being
      // used as lengths.
      const auto whole = [](float v) { return static_cast<int32_t>(std::lround(std::clamp(v, 0.0f, 1.0e6f))); };
      // The stored count is replaced by the number of values really read.
      record[9] = static_cast<float>(read(23, &atInner, whole(record[9]), &inner));
      record[10] = static_cast<float>(read(24, &atOuter, whole(record[10]), &outer));
      // The drawing record refers to vectors local to this pass of the loop, so DrawBox must
      // finish with them before it returns.
      d.record = record.data();
      d.inner = inner;
      d.outer = outer;
      DrawBox(d);
    } catch (const std::bad_alloc&) {
      UtlReportMessage(45502, "box plot", kUtlNoPosition, kUtlNoPosition);
      break;
    }
  }
  return 1;
}

void CQkBoxPlotDrawer::DrawBox(const QkBoxDrawing& d) {
  const float W = d.boxWidth;
  if (!d.record || W < 0) return;
  const float* r = d.record;
  // L is the width of this box, scaled by its relative width; W is the plain setting, used for the
  // whisker caps so that they are equally wide on every box.
  const float x = r[1], L = r[0] * W;
  int32_t counter = 0;
  auto line = [&](std::initializer_list<float> xs, std::initializer_list<float> ys) {
    QkGcPolyline(std::span<const float>(xs.begin(), xs.size()), std::span<const float>(ys.begin(), ys.size()), 0,
                 &counter);
  };
  if (QkTaskData* task = UtlGetTaskData(); task && task->pSharedContext) task->pSharedContext->drawnFlag = 1;
  SetDrawMode(d.outputMode);
  QkGcSetPenWidth(d.lineWidth);
  QkGcSetLineStyle(d.medianStyle);
  QkGcSetColor(1, d.lineColor);
  // In a notched box the median line spans just the waist. At x 3 with L 0.4 it runs from 2.9 to
  // 3.1, otherwise from 2.8 to 3.2.
  const float half = d.notched == 1 ? 0.25f * L : 0.5f * L;
  line({x - half, x + half}, {r[4], r[4]});
  QkGcSetLineStyle(d.lineStyle);
  line({x - 0.5f * L, x + 0.5f * L}, {r[3], r[3]});
  line({x - 0.5f * L, x + 0.5f * L}, {r[5], r[5]});
  // Draws the left side, then the right. A notched side goes from the upper edge to the upper
  // notch end, in to the median, out to the lower notch end and down to the lower edge.
  for (const float side : {-1.0f, 1.0f}) {
    const float outside = x + side * 0.5f * L, inside = x + side * 0.25f * L;
    if (d.notched)
      line({outside, outside, inside, outside, outside}, {r[3], r[7], r[4], r[8], r[5]});
    else
      line({outside, outside}, {r[3], r[5]});
  }
  line({x, x}, {r[2], r[3]});
  line({x, x}, {r[6], r[5]});
  // The caps use style 1 whatever style the box lines have, and this must come after the whiskers,
  // which keep the plot's own style.
  QkGcSetLineStyle(1);
  line({x - 0.04f * W, x + 0.04f * W}, {r[2], r[2]});
  line({x - 0.04f * W, x + 0.04f * W}, {r[6], r[6]});
  const float height = SymbolHeight(GetPlot(), d.symbolSize);
  auto symbols = [&](std::span<const float> values, int16_t kind) {
    // With nothing to mark, the pen and symbol settings are left untouched.
    if (values.empty()) return;
    QkGcSetSymbolHeight(height);
    QkGcSetPenWidth(d.symbolLineWidth);
    QkGcSetColor(1, d.symbolColor);
    QkGcSetColor(2, d.symbolColor);
    QkGcSetSymbol(kind);
    // All outliers of a box stand on its centre line, so x is repeated once per value.
    const std::vector<float> xs(values.size(), x);
    int32_t marks = 0;
    QkGcMarkers(xs, values, -1, 0, &marks);
  };
  symbols(d.inner, d.innerSymbol);
  symbols(d.outer, d.outerSymbol);
  QkReportPendingErrors("");
}
