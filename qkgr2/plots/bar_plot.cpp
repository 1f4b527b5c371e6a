/*
 * Supplies the data side of a bar chart: attribute tables, vectors derived from the X, Y and Z
 * columns, the extents the axes ask for, and child items carrying one fill style a series. Vectors
 * 0, 1 and 2 are the input; 4 to 12 are computed from them through ComputeDerivedData.
 * ResolveVectorLayout picks which vectors stand for X, Y and the errors, and the extents and axis
 * ranges follow that choice. ComputeBarLayout settles the counts by which SyncChildItems adds or
 * removes items. SyncStatisticsSettings belongs before any use of derived values, as it compares
 * the settings with those in cache_.
 */
#include "plots/bar_plot.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "plots/aligned_rows.h"
#include "plots/group_stats.h"
#include "qkgc.h"
#include "qkutl.h"

namespace {

// ---------------------------------------------------------------- the series item
using I = CQkByBar;
const QKCMDMAP_ENTRY kItemEntries[] = {
    QK_ATTRIBUTE(1142, I, int16_t, FillColor),    QK_ATTRIBUTE(1144, I, int16_t, FillPattern),
    QK_ATTRIBUTE(1325, I, int16_t, PatternColor), QK_ATTRIBUTE(1047, I, int16_t, OutlineStyle),
    QK_ATTRIBUTE(1044, I, int16_t, OutlineWidth), QK_ATTRIBUTE(1050, I, int16_t, OutlineColor),
    QK_END_OF_MAP};
const uint16_t kItemIds[] = {1142, 1144, 1325, 1047, 1044, 1050, 0};
// The count of 7 includes the closing 0, so a new id raises it by one.
const QKPARAMLIST kItemParams = {7, kItemIds};
const char* const kItemParents[] = {"BarPlot", nullptr};

// ---------------------------------------------------------------- the plot
using P = CQkBarPlot;
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1362, P, int16_t, XAxisNumber),    QK_ATTRIBUTE(1363, P, int16_t, YAxisNumber),
    QK_ATTRIBUTE(1083, P, int16_t, OutputMode),     QK_ATTRIBUTE(1183, P, int16_t, Hidden),
    QK_ATTRIBUTE(1032, P, int16_t, Grouping),       QK_ATTRIBUTE(1037, P, float, BarWidth),
    QK_ATTRIBUTE(1034, P, float, BarSpacing),       QK_ATTRIBUTE(1031, P, int16_t, BarForm),
    QK_ATTRIBUTE(1109, P, int16_t, ErrorBars),      QK_ATTRIBUTE(1008, P, int16_t, ErrorStatistic),
    QK_ATTRIBUTE(1081, P, float, ConfidenceLevel),  QK_ATTRIBUTE(1009, P, int16_t, CenterStatistic),
    QK_ATTRIBUTE(1130, P, float, CapSize),          QK_ATTRIBUTE(1365, P, int16_t, SaveResults),
    QK_ATTRIBUTE(1366, P, CString, ResultSheet),    QK_END_OF_MAP};
const uint16_t kOwnIds[] = {1362, 1363, 1083, 1183, 1032, 1037, 1034, 1031,
                            1109, 1008, 1081, 1009, 1130, 1365, 1366, 0};
// 15 ids and the closing 0. A new attribute needs an entry in kEntries, its id in kOwnIds, this
// count raised, and its lines in AttributeMember and CopyFrom.
const QKPARAMLIST kParams = {16, kOwnIds};

const int16_t kDerived[] = {4, 5, 6, 7, 8, 9, 10, 11, 12};
// Indexed by vector number minus 4, so the order must follow the constants in the header: vector 9
// takes entry 5, "_CUMSUMY".
const char* const kDerivedNames[] = {"_MEAN",    "_ERROR",  "_LONGX", "_LONGY", "_LONGZ",
                                     "_CUMSUMY", "_YPLUSZ", "_SeqX",  "_SeqY"};
// What a change of the grouping, the bar form or the switch makes stale:
// the extents were computed for the vectors the old settings chose.
const int16_t kExtentVectors[] = {9, 10};
// Contains kExtentVectors too, because SyncStatisticsSettings finishes with just one of the two
// lists.
const int16_t kStatisticsAndExtents[] = {4, 5, 9, 10};

// The inputs 0 to 2 and the -1 for "no error vector" fall outside, so ComputeSources can be handed
// them and skip them.
bool IsOwnDerived(int16_t vector) { return vector >= 4 && vector <= 12; }

// Marks a missing extreme: RangeEnd returns it and GetMinimumMargin tests for exactly this value.
constexpr float kLargestFloat = 3.4028235e38f;

}  // namespace

QK_CLASS_RECORDS(CQkByBar, "Bar", "SetByBar", "Bar", kItemEntries, kItemParams, kItemIds)
QK_CLASS_MODULE(ByBar, &CQkByBar::classRecord)
QK_CLASS_RECORDS(CQkBarPlot, "BarPlot", "SetBarPlot", "Bar Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(BarPlot, &CQkBarPlot::classRecord)

// ---------------------------------------------------------------- CQkByBar
const char* const* CQkByBar::GetAllowedParents() { return kItemParents; }

// The order is a contract: FillSeriesStyles picks the values by index, 0 to 2 for the fill and 3
// to 5 for the outline.
void CQkByBar::GetFillValues(int16_t values[6]) {
  GetFillColor(&values[0]);
  GetFillPattern(&values[1]);
  GetPatternColor(&values[2]);
  GetOutlineStyle(&values[3]);
  GetOutlineWidth(&values[4]);
  GetOutlineColor(&values[5]);
}

// The pointer is untyped, so the member's type must agree with the one given for the same id in
// kItemEntries.
void* CQkByBar::AttributeMember(uint16_t id) {
  switch (id) {
    case 1142: return &fillColor_;
    case 1144: return &pattern_;
    case 1325: return &patternColor_;
    case 1047: return &outlineStyle_;
    case 1044: return &outlineWidth_;
    case 1050: return &outlineColor_;
    default: return nullptr;
  }
}

void CQkByBar::CopyFrom(const CQkByBar& other) {
  QkGraphClass::CopyFrom(other);
  fillColor_ = other.fillColor_;
  pattern_ = other.pattern_;
  patternColor_ = other.patternColor_;
  outlineStyle_ = other.outlineStyle_;
  outlineWidth_ = other.outlineWidth_;
  outlineColor_ = other.outlineColor_;
}

// ---------------------------------------------------------------- CQkBarPlot
CQkCmdItem* CQkBarPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkBarPlotDrawer(this, host);
}

// A nonzero flag has no icon. For ungrouped bars the error-bar switch outranks the bar form, so
// the form shows in the icon only without error bars.
uint16_t CQkBarPlot::GetIconId(int16_t flag) {
  if (flag) return 0;
  switch (grouping_) {
    case kQkUngroupedBars: return errorBars_ ? 28059 : form_ == 0 ? 28061 : 28056;
    case kQkStackedBars: return 28058;
    case kQkGroupedBars: return errorBars_ ? 28060 : 28057;
    default: return 0;
  }
}

// Objects other than bar plots go to the base class. The differing settings are applied through
// the command proxy between BeginChange and EndChange rather than assigned to the members. Null is
// returned from here only when memory runs out; a plot without a sheet or proxy comes back
// unchanged.
CQkGraphObject* CQkBarPlot::TakeOverAttributes(CQkGraphObject* other) {
  auto* bars = dynamic_cast<CQkBarPlot*>(other);
  if (!bars) return QkGraphClass::TakeOverAttributes(other);
  try {
    CQkGraphSheet* sheet = GetSheet();
    if (!sheet) return this;
    if (bars->errorBars_ == errorBars_ && bars->grouping_ == grouping_ && bars->form_ == form_) return this;
    UtlRef<CQkCommandProxy> proxy(sheet->GetCommandProxy(this));
    if (!proxy) return this;
    proxy->ReleaseReference();
    CQkAttrValue errors(1109, bars->errorBars_), grouping(1032, bars->grouping_), form(1031, bars->form_);
    proxy->BeginChange();
    if (bars->errorBars_ != errorBars_) proxy->Apply(&errors);
    if (bars->grouping_ != grouping_) proxy->Apply(&grouping);
    // The form is taken over only from an ungrouped plot; a stacked or grouped source leaves this
    // plot's form alone.
    if (bars->grouping_ == kQkUngroupedBars && bars->form_ != form_) proxy->Apply(&form);
    proxy->EndChange();
    sheet->ReportChange(this);
    return this;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int CQkBarPlot::Rescale(float factor, int16_t, int16_t kind) {
  if (kind == 0 || kind == 1) capSize_ *= factor;
  return 1;
}

std::span<const int16_t> CQkBarPlot::GetOwnDerivedVectors() { return kDerived; }

int16_t CQkBarPlot::GetDerivedColumnKind(int16_t vector) {
  return vector >= 6 && vector <= 12 ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

// Names the input vectors a derived one is made from. Only the long Z vector and the error ends
// list Z as well as X and Y. Either output pointer may be null.
int16_t CQkBarPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsOwnDerived(vector)) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  const bool withZ = vector == kQkBarLongZ || vector == kQkBarErrorEnds;
  if (sources) *sources = withZ ? std::vector<int16_t>{0, 1, 2} : std::vector<int16_t>{0, 1};
  if (count) *count = withZ ? 3 : 2;
  return 1;
}

std::string CQkBarPlot::GetDerivedColumnName(int16_t vector) {
  return IsOwnDerived(vector) ? kDerivedNames[vector - 4] : QkGraphClass::GetDerivedColumnName(vector);
}

int16_t CQkBarPlot::SyncStatisticsSettings(int16_t request) {
  // Two separate checks, so that a mere layout change leaves the statistics vectors 4 and 5 out of
  // the stale list.
  QkSettingsCheck layout(*this);
  layout.Compare(cache_.grouping, grouping_);
  layout.Compare(cache_.form, form_);
  layout.Compare(cache_.errorBars, errorBars_);
  QkSettingsCheck statistics(*this);
  // With error bars off these settings are not compared and cache_ keeps its old values. A level
  // changed from 0.95 to 0.99 meanwhile is therefore noticed at the first check after the switch
  // is on again.
  if (errorBars_) {
    statistics.Compare(cache_.centre, centre_);
    statistics.Compare(cache_.errorStatistic, errorStatistic_);
    statistics.Compare(cache_.level, level_);
    statistics.Compare(cache_.sheet, std::string(sheet_));
    statistics.Compare(cache_.copy, copy_);
  }
  // The longer list covers the layout's vectors too, so nothing is missed when both checks found a
  // change.
  if (statistics.Changed()) return statistics.Finish(kStatisticsAndExtents, request);
  return layout.Finish(kExtentVectors, request);
}

int32_t CQkBarPlot::ComputeBarLayout(int32_t x, int32_t y, int32_t rows, int16_t* grouping, QkBarCounts* counts) {
  *counts = {};
  if (x <= 0 && y <= 0) {
    *grouping = 0;
    return 0;
  }
  // A missing X gets one position for each row of Y; a missing Y gets one value for each X.
  if (x <= 0)
    x = rows;
  else if (y <= 0)
    y = x;
  if (x <= 0) {
    *grouping = 0;
    return 0;
  }
  // Stacking or grouping needs at least two Y values for each X. With 3 X values, 6 Y values pass
  // and 5 do not, which turns the caller's grouping into ungrouped. The product is taken in 64
  // bits because doubling a large length could overflow.
  if (2 * static_cast<int64_t>(x) > y) *grouping = kQkUngroupedBars;
  if (*grouping == kQkUngroupedBars) {
    // Each ungrouped bar counts as a series of its own, so 3 X and 5 Y values give 3 positions, 3
    // series and 3 bars.
    counts->positions = counts->series = counts->bars = std::min(x, y);
  } else {
    counts->positions = x;
    // Whole series only: 4 X and 10 Y values give 2 series and 8 bars, and the last 2 Y values get
    // no bar. The division is sound because x is above zero here.
    counts->series = y / x;
    counts->bars = counts->series * x;
  }
  return counts->bars;
}

// Starts from the plain input vectors without errors and replaces only what the lengths call for.
// The tests on lengths must agree with those in ComputeBarLayout and in the drawer's Paint, or the
// axes would be scaled for other vectors than the ones drawn.
int16_t CQkBarPlot::ResolveVectorLayout(QkBarVectors* v) {
  *v = QkBarVectors{};
  int32_t x = GetVectorLength(0), y = GetVectorLength(1);
  const int32_t z = GetVectorLength(2);
  if (x <= 0 && y <= 0) return 0;
  if (x <= 0) {
    // The sequence has a value a row of Y, as the layout and the paint count.
    v->x = kQkBarSeqX;
    x = GetVectorRowCount(1);
  } else if (y <= 0) {
    v->y = kQkBarSeqY;
    y = x;
  }
  if (errorBars_ && grouping_ == kQkUngroupedBars) {
    // A Z vector takes precedence over statistics. Without one, replicate Y values are needed: 4 X
    // and 12 Y values give means and errors, while 4 and 4 leave Y as it is.
    if (z > 0) {
      v->error = 2;
    } else if (2 * static_cast<int64_t>(x) <= y) {
      v->y = kQkBarMean;
      v->error = kQkBarError;
    }
  }
  if (grouping_ != kQkUngroupedBars && 2 * static_cast<int64_t>(x) <= y) {
    v->x = kQkBarLongX;
    v->y = kQkBarLongY;
    // Z can be laid out like Y only if it has exactly one value for each Y value.
    if (z == y) v->error = kQkBarLongZ;
  }
  return 1;
}

int16_t CQkBarPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  switch (vector) {
    case kQkBarSeqX:
    case kQkBarSeqY: return ComputeSequence(vector);
    case kQkBarMean:
    case kQkBarError: {
      // Without X a position is a row of Y, as its sequence has.
      const int32_t positions = GetVectorLength(0) > 0 ? GetVectorLength(0) : GetVectorRowCount(1);
      // Fills vectors 4 and 5 in one run, whichever of the two was asked for.
      return static_cast<int16_t>(QkComputeGroupStatistics(*this, 1, kQkBarMean, kQkBarError, positions, centre_,
                                                           errorStatistic_, level_, copy_, std::string(sheet_)));
    }
    case kQkBarLongX:
    case kQkBarLongY:
    case kQkBarLongZ: return ComputeLongVectors(vector);
    case kQkBarStackSums:
    case kQkBarErrorEnds: return ComputeExtentVector(vector);
    default: return 0;
  }
}

// Stores 1, 2, 3 and so on as floats, counting the rows of the other input vector: the X sequence
// follows Y, the Y sequence follows X. With no rows it answers 0 and stores nothing.
int16_t CQkBarPlot::ComputeSequence(int16_t vector) {
  const int32_t n = GetVectorRowCount(vector == kQkBarSeqX ? 1 : 0);
  try {
    std::vector<float> values(n > 0 ? static_cast<size_t>(n) : 0);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i + 1);
    return n > 0 && StoreDerivedVector(vector, values) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    StoreDerivedVector(vector, {});
    return 0;
  }
}

// Runs the computations at once and in the order given, skipping the inputs and -1. For {6, 7, 5}
// it computes 6, finds 7 already covered by 6, then computes 5.
void CQkBarPlot::ComputeSources(std::initializer_list<int16_t> vectors) {
  std::vector<int16_t> done;
  for (int16_t v : vectors) {
    if (!IsOwnDerived(v)) continue;
    // One computation gives both statistics vectors, and one both long
    // vectors of X and Y.
    const int16_t group = v == kQkBarError ? kQkBarMean : v == kQkBarLongY ? kQkBarLongX : v;
    if (std::find(done.begin(), done.end(), group) != done.end()) continue;
    done.push_back(group);
    ComputeDerivedData(v, 0, 0, 0, 0);
  }
}

int16_t CQkBarPlot::ComputeLongVectors(int16_t vector) {
  int32_t x = GetVectorLength(0), y = GetVectorLength(1);
  const bool xMissing = x <= 0, yMissing = y <= 0;
  // The 0 and 1 are placeholders that ComputeSources passes over. The sequences have to exist
  // before their lengths are read below.
  ComputeSources({static_cast<int16_t>(xMissing ? kQkBarSeqX : 0), static_cast<int16_t>(yMissing ? kQkBarSeqY : 1)});
  if (xMissing) x = GetVectorLength(kQkBarSeqX);
  if (yMissing) y = GetVectorLength(kQkBarSeqY);
  auto build = [&](int16_t target) {
    int16_t source = target == kQkBarLongX ? 0 : target == kQkBarLongY ? 1 : 2;
    if (target == kQkBarLongX && xMissing) source = kQkBarSeqX;
    if (target == kQkBarLongY && yMissing) source = kQkBarSeqY;
    return QkBuildLongVector(*this, source, target, x, y);
  };
  if (vector == kQkBarLongZ) return build(kQkBarLongZ);
  // X and Y go together: a bar's position and height come from one layout.
  InvalidateVector(kQkBarLongX);
  // Both are dropped before either is built, so that a new X is never paired with an old Y.
  InvalidateVector(kQkBarLongY);
  build(kQkBarLongX);
  return build(kQkBarLongY);
}

int16_t CQkBarPlot::ComputeExtentVector(int16_t vector) {
  QkBarVectors v;
  // Each failure stores an empty vector, so that no values of an earlier computation remain under
  // this number.
  auto empty = [&]() -> int16_t {
    StoreDerivedVector(vector, {});
    return 0;
  };
  if (!ResolveVectorLayout(&v)) return empty();
  // The vectors standing for X, Y and the errors may be derived ones, which
  // the framework does not compute while this one is computed.
  ComputeSources({v.x, v.y, v.error});
  int32_t y = GetVectorLength(1), x = GetVectorLength(0);
  if (x <= 0 && y <= 0) return empty();
  if (x <= 0) x = GetVectorRowCount(1);
  if (y <= 0) y = x;
  if (x <= 0) return empty();
  try {
    // The pass holds spans into the local vectors first and second, so it must not be used after
    // they are gone.
    StackPass pass;
    // At least 1, as y / x is 0 when there are fewer Y than X values. The sums use it as the
    // number of values in a position.
    pass.series = std::max<int32_t>(1, y / x);
    pass.sum = vector == kQkBarStackSums ? 1 : 0;
    pass.positions = x;
    // Every value of the resolved X vector, its rows kept.
    const int32_t n = GetVectorLength(v.x);
    if (n <= 0 || n >= kQkPlotPointLimit) return empty();
    std::vector<float> first, second = QkReadAlignedVector(*this, v.y, n);
    if (pass.sum)
      first = QkReadAlignedVector(*this, v.x, n);
    else if (v.error >= 0)
      first = QkReadAlignedVector(*this, v.error, n);
    pass.first = first;
    pass.second = second;
    if (!SumStackedValues(n, 0, &pass)) return empty();
    // Two columns: the sums (or Y plus error), then the lows (or Y).
    return QkStoreVectorColumns(*this, vector, {pass.sums, pass.lows});
  } catch (const std::bad_alloc&) {
    return empty();
  }
}

int16_t CQkBarPlot::SumStackedValues(int32_t count, int16_t, StackPass* pass) {
  // Never reads past the Y values present, and a negative count is taken as zero.
  const size_t c = std::min<size_t>(count > 0 ? static_cast<size_t>(count) : 0, pass->second.size());
  if (c == 0) return 0;
  if (pass->sum) {
    // One row a position: the series of a position follow one another. A
    // missing value adds nothing, but still counts as one of its series.
    const size_t series = static_cast<size_t>(std::max<int32_t>(1, pass->series));
    // Rounds up, so an incomplete last position still gets a row: 7 values in series of 3 make 3
    // rows, the last holding one value.
    const size_t rows = (c + series - 1) / series;
    pass->sums.assign(rows, 0.0f);
    pass->lows.assign(rows, 0.0f);
    size_t j = 0, i = 0;
    for (size_t k = 0; k < c; ++k, ++i) {
      if (i == series) {
        ++j;
        i = 0;
      }
      const float value = pass->second[k];
      if (GsysIsMissingValue(value)) continue;
      // Rows start at 0, so the low is 0 unless a value is negative. A position with 2, -1 and 3
      // gives sum 4 and low -1; one with only missing values gives 0 and 0.
      pass->lows[j] = std::min(pass->lows[j], value);
      pass->sums[j] += value;
    }
    return 1;
  }
  if (pass->first.size() < c) return 0;
  pass->sums.resize(c);
  pass->lows.resize(c);
  for (size_t k = 0; k < c; ++k) {
    // Y itself is the second column. A Y of 4 with an error of 0.5 gives 4.5 and 4.
    pass->lows[k] = pass->second[k];
    pass->sums[k] = QkMissingOr(pass->first[k], pass->second[k], [](float e, float y) { return e + y; });
  }
  return 1;
}

// Existing items keep their styles; only the number is adjusted. It works on a copy of the
// grouping, so the fallback to ungrouped inside ComputeBarLayout does not alter the plot's
// setting. A layout without series leaves the items as they are and counts as success.
int16_t CQkBarPlot::SyncChildItems() {
  const int16_t locked = IsDerivedDataLocked();
  int16_t grouping = grouping_;
  QkBarCounts counts;
  ComputeBarLayout(GetVectorLength(0), GetVectorLength(1), GetVectorRowCount(1), &grouping, &counts);
  if (counts.series <= 0) return 1;
  const int kind = grouping == kQkUngroupedBars ? 1 : 2;
  int existing = 0;
  if (!CountChildren("Bar", &existing)) return 0;
  int16_t result = 1;
  if (existing < counts.series) {
    const int32_t type = CmdGetTypeId("Bar");
    for (int i = existing; i < counts.series; ++i) {
      const std::string name = "Bar" + std::to_string(i + 1);
      auto* item = dynamic_cast<CQkByBar*>(CmdCreateObject(type, this, name.c_str(), -1));
      if (!item) {
        result = 0;
        // One failed item does not stop the others, but the answer stays 0.
        continue;
      }
      int16_t fill[3] = {0, 0, 0};
      QkDefaultFill(kind, i, fill);
      item->SetFillColor(&fill[0]);
      item->SetFillPattern(&fill[1]);
      item->SetPatternColor(&fill[2]);
    }
  } else if (existing > counts.series) {
    // Collected first, because removing children during the loop would shift the indices it runs
    // over. The first counts.series items stay.
    std::vector<CQkCmdObject*> surplus;
    int seen = 0;
    for (int i = 0; i < GetChildCount(); ++i)
      if (dynamic_cast<CQkByBar*>(GetChild(i)) && seen++ >= counts.series) surplus.push_back(GetChild(i));
    // Made outside any change, so taken out outside one too.
    for (CQkCmdObject* item : surplus) RemoveChild(item);
  }
  if (locked) InvalidateVector(0);
  return result;
}

int16_t CQkBarPlot::FillSeriesStyles(std::span<int16_t> fill, std::span<int16_t> outline, std::span<int16_t> both,
                                     int32_t series, int32_t bars) {
  const int16_t synced = SyncChildItems();
  if (synced != 1) return synced;
  if (series <= 0) return 1;
  int32_t i = 0;
  for (int c = 0; c < GetChildCount() && i < series; ++c) {
    auto* item = dynamic_cast<CQkByBar*>(GetChild(c));
    if (!item) continue;
    int16_t v[6];
    item->GetFillValues(v);
    // Applies one item to its bar at every position. With 3 series and 12 bars, series 1 sets
    // entries 1, 4, 7 and 10. Ungrouped bars have as many series as bars, so this runs once an
    // item.
    for (int32_t k = 0; k < bars / series; ++k) {
      const size_t at = static_cast<size_t>(i + k * series);
      if (at >= fill.size() || at >= outline.size() || at >= both.size()) break;
      QkGcPrepareFillStyle(v[3], v[4], v[5], v[0], v[1], v[2], 1, &fill[at], &outline[at], &both[at]);
    }
    ++i;
  }
  return 1;
}

int32_t CQkBarPlot::GetFillEntryCount() {
  // Ungrouped bars report a single entry, although SyncChildItems keeps an item for each of their
  // bars.
  if (grouping_ == kQkUngroupedBars) return 1;
  if (!SyncChildItems()) return 0;
  int count = 0;
  return CountChildren("Bar", &count) ? count : 0;
}

// The index counts only the bar items among the children. Past the last one the answer is 0 and
// values is left untouched.
int CQkBarPlot::GetFillAttributes(int32_t index, int16_t values[6]) {
  int32_t seen = 0;
  for (int c = 0; c < GetChildCount(); ++c) {
    auto* item = dynamic_cast<CQkByBar*>(GetChild(c));
    if (!item) continue;
    if (seen++ == index) {
      item->GetFillValues(values);
      return 1;
    }
  }
  return 0;
}

int16_t CQkBarPlot::GetRangeVector(int16_t axis) {
  // Checked before choosing, so that the range is not taken from vectors made under earlier
  // settings.
  if (GetVectorLength(0) > 0 || GetVectorLength(1) > 0) SyncStatisticsSettings(0);
  QkBarVectors v;
  const int16_t resolved = ResolveVectorLayout(&v);
  if (!resolved) v = QkBarVectors{0, 1, 2};
  // Error statistic 3 without Z has no error bars to make room for, so the range comes from the
  // means alone. Paint clears its error flag in the same case.
  if (v.error >= 0 && GetVectorLength(2) <= 0 && errorStatistic_ == 3) v.error = -1;
  switch (axis) {
    case 0: return resolved ? v.x : 0;
    case 1:
      if (!resolved) return 1;
      // The error ends hold both Y and Y plus error, so their range takes in the bars and the
      // error bars.
      if (v.error >= 0) return kQkBarErrorEnds;
      return grouping_ == kQkStackedBars ? kQkBarStackSums : v.y;
    case 2: return 2;
    default: return 0;
  }
}

float CQkBarPlot::RangeEnd(int16_t axis, bool largest) {
  const int16_t vector = GetRangeVector(axis);
  float value = 1.0f;
  const int found = largest ? GetVectorMaximum(vector, &value, 1) : GetVectorMinimum(vector, &value, 1);
  // A missing extreme answers with the opposite end of the float range, so it loses any comparison
  // with a real minimum or maximum.
  return found ? value : largest ? -kLargestFloat : kLargestFloat;
}

float CQkBarPlot::GetDataMinimum(int16_t axis) {
  const float minimum = RangeEnd(axis, false);
  // Bars start at zero.
  return axis == 1 ? std::min(minimum, 0.0f) : minimum;
}

float CQkBarPlot::GetDataMaximum(int16_t axis) { return RangeEnd(axis, true); }

float CQkBarPlot::GetMinimumMargin(int16_t axis) {
  if (axis == 1) return 0.0f;
  float margin = QkGraphClass::GetMinimumMargin(axis);
  if (axis != 0) return margin;
  const float minimum = GetDataMinimum(0), maximum = GetDataMaximum(0);
  // Equal extremes would divide by zero below, and the largest float means there was no minimum.
  if (minimum == maximum || minimum == kLargestFloat) return margin;
  // Half a bar's room beyond the outer positions. The least positive X is
  // taken from the vector standing for X, so that a plot without an X
  // vector has its sequence's.
  float least = 0.0f;
  if (!GetVectorSmallestPositive(GetRangeVector(0), &least, 1)) return margin;
  // The margin is a fraction of the data range. X values 1 to 5 have a least positive value of 1
  // and a range of 4, which adds 0.6 / 4 = 0.15.
  return margin + 0.6f * least / std::fabs(maximum - minimum);
}

float CQkBarPlot::GetMaximumMargin(int16_t axis) {
  // The top of the Y axis asks the base class, as this class's own minimum margin is 0 there to
  // keep the bars on their base line. Other axes get the same margin at both ends.
  return axis == 1 ? QkGraphClass::GetMinimumMargin(axis) : GetMinimumMargin(axis);
}

void* CQkBarPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1362: return &xAxis_;
    case 1363: return &yAxis_;
    case 1083: return &outputMode_;
    case 1183: return &hidden_;
    case 1032: return &grouping_;
    case 1037: return &width_;
    case 1034: return &spacing_;
    case 1031: return &form_;
    case 1109: return &errorBars_;
    case 1008: return &errorStatistic_;
    case 1081: return &level_;
    case 1009: return &centre_;
    case 1130: return &capSize_;
    case 1365: return &copy_;
    case 1366: return &sheet_;
    default: return nullptr;
  }
}

// cache_ is not copied, so the next settings check compares the copied values with those this
// object last saw.
void CQkBarPlot::CopyFrom(const CQkBarPlot& other) {
  QkGraphClass::CopyFrom(other);
  xAxis_ = other.xAxis_;
  yAxis_ = other.yAxis_;
  outputMode_ = other.outputMode_;
  hidden_ = other.hidden_;
  grouping_ = other.grouping_;
  width_ = other.width_;
  spacing_ = other.spacing_;
  form_ = other.form_;
  errorBars_ = other.errorBars_;
  errorStatistic_ = other.errorStatistic_;
  level_ = other.level_;
  centre_ = other.centre_;
  capSize_ = other.capSize_;
  copy_ = other.copy_;
  sheet_ = other.sheet_;
}
