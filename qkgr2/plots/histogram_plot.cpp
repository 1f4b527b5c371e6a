/*
 * Turns a column of values into histogram bars and draws them. ComputeDerivedData reads vector 0
 * twice through one QkHistogramPass: Scan finds the extent, Resolve settles range, width and bar
 * count, Count fills the bars, and Results gives the edges and heights stored as vectors 20 and
 * 21. Each step uses what the one before left in the pass, so the order is fixed. SyncBinSettings
 * makes both vectors stale when the settings differ from cache_; GetRangeVector and Paint call it
 * before they use the vectors. Paint reads them back for DrawBars.
 */
#include "plots/histogram_plot.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "qkgc.h"
#include "qkutl.h"

namespace {

using P = CQkHistogramPlot;
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1362, P, int16_t, XAxisNumber),     QK_ATTRIBUTE(1363, P, int16_t, YAxisNumber),
    QK_ATTRIBUTE(1183, P, int16_t, Hidden),          QK_ATTRIBUTE(1083, P, int16_t, OutputMode),
    QK_ATTRIBUTE(1142, P, int16_t, FillColor),       QK_ATTRIBUTE(1144, P, int16_t, FillPattern),
    QK_ATTRIBUTE(1325, P, int16_t, PatternColor),    QK_ATTRIBUTE(1047, P, int16_t, OutlineStyle),
    QK_ATTRIBUTE(1044, P, int16_t, OutlineWidth),    QK_ATTRIBUTE(1050, P, int16_t, OutlineColor),
    QK_ATTRIBUTE(1104, P, int16_t, BarStyle),        QK_ATTRIBUTE(1189, P, int16_t, BinningMode),
    QK_ATTRIBUTE(1190, P, int16_t, Normalization),   QK_ATTRIBUTE(1238, P, CQkGraphValue, RangeMinimum),
    QK_ATTRIBUTE(1459, P, CQkGraphValue, RangeMaximum), QK_ATTRIBUTE(1196, P, CQkGraphValue, BinWidth),
    QK_ATTRIBUTE(1275, P, QkCountCode, BinCount),    QK_END_OF_MAP};
const uint16_t kParamIds[] = {0};
const QKPARAMLIST kParams = {1, kParamIds};
const uint16_t kOwnIds[] = {1362, 1363, 1183, 1083, 1142, 1144, 1325, 1047, 1044,
                            1050, 1104, 1189, 1190, 1238, 1459, 1196, 1275, 0};

const int16_t kHistogramVectors[] = {20, 21};

void Report(int number, const std::string& text) {
  UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition);
}

// The number counts only while the setting is fixed (flag 0). Going from 5 to 8 behind an
// automatic flag is no change, but a change of the flag itself is.
bool SameByFlag(int16_t cachedFlag, int16_t flag, float cached, float value) {
  return cachedFlag == flag && (flag != 0 || cached == value);
}

// Feeds the values of vector 0 to one of the passes, chunk by chunk.
class HistogramReader : public CQkVectorChunkSink {
 public:
  HistogramReader(QkHistogramPass& pass, bool counting) : pass_(pass), counting_(counting) {}
  // The record is the value buffer itself, because ComputeDerivedData passes buffer.data() as both
  // record and target.
  int OnVectorChunk(int32_t count, void* record) override {
    std::span<const float> values(static_cast<const float*>(record), static_cast<size_t>(std::max(count, 0)));
    if (counting_) pass_.Count(values);
    else pass_.Scan(values);
    return 1;
  }

 private:
  QkHistogramPass& pass_;
  bool counting_;
};

constexpr int32_t kChunk = 100;

}  // namespace

QK_CLASS_RECORDS(CQkHistogramPlot, "Histogram", "SetHistogram", "Histogram", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(Histogram, &CQkHistogramPlot::classRecord)

// ---------------------------------------------------------------- the computation
QkHistogramPass::QkHistogramPass(const QkHistogramSettings& settings) : settings_(settings) {}

// Collects the extent of the values that are not missing; seen_ stays unset when there are none,
// and Resolve then refuses.
void QkHistogramPass::Scan(std::span<const float> values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    if (GsysIsMissingValue(v)) continue;
    seen_ = true;
    seenMinimum_ = std::min(seenMinimum_, v);
    seenMaximum_ = std::max(seenMaximum_, v);
    // Counts the rises between neighbours in the span, where neither is missing: 1, 3, 2, 5 has
    // two. QkChooseBarWidth derives its number of bars from this.
    if (i + 1 < values.size() && !GsysIsMissingValue(values[i + 1]) && values[i + 1] > v) ++steps_;
  }
}

// Divides the range into k parts and rounds the part to a power of two times a power of ten. The
// maximum must lie above the minimum, or the logarithms have no finite result; Resolve sees to
// that before the call.
float QkChooseBarWidth(double minimum, double maximum, int32_t steps) {
  const int32_t k = steps > 50 ? static_cast<int32_t>(10.0 * std::log10(static_cast<double>(steps) - 24.0))
                               : static_cast<int32_t>(2.0 * std::sqrt(static_cast<double>(steps)));
  // No rises at all give k = 0, which is taken as one part.
  const double w = static_cast<float>((maximum - minimum) / (k > 0 ? k : 1));
  // The decade of a width of 1 or more is taken by the natural logarithm.
  const int32_t e = w >= 1.0 ? static_cast<int32_t>(std::log(w) + 0.65)
                             : -static_cast<int32_t>(std::fabs(std::log10(w)) - 0.35);
  const double m = w * std::pow(0.1, e);
  // The cast cuts toward zero. For 0 to 100 with 25 steps, k is 10 and w is 10; e becomes 2, m is
  // 0.1, p is cut from -2.82 to -2, and the width is 0.25 * 100 = 25.
  const int32_t p = static_cast<int32_t>(std::log(m) / std::log(2.0) + 0.5);
  return static_cast<float>(std::pow(2.0, p) * std::pow(10.0, e));
}

// Moves each end outward to a multiple of half a bar and then half a bar more, so no value lies on
// an outer edge. Width 2 turns 3 to 10 into 2 to 11.
void QkWidenRange(float width, double minimum, double maximum, double* newMinimum, double* newMaximum) {
  const double w = width;
  *newMinimum = 0.5 * w * (std::floor(2.0 * minimum / w) - 1.0);
  *newMaximum = 0.5 * w * (std::ceil(2.0 * maximum / w) + 1.0);
}

// Settles range, width and bar count from the scanned extent; false means that no histogram can be
// made. It works on settings_ by reference, so a setting found unusable here stays automatic for
// the rest of the pass.
bool QkHistogramPass::Resolve() {
  if (!seen_) return false;
  QkHistogramSettings& s = settings_;
  if (s.count < 1) s.countAuto = 1;
  // Written as a negation so that a NaN width becomes automatic as well as zero and negative ones.
  if (!(s.width > 0.0f)) s.widthAuto = 1;
  // Both ends fixed and equal (a new histogram's 0 and 0) leave the range
  // to the data.
  if (!s.minimumAuto && !s.maximumAuto && s.minimum == s.maximum) s.minimumAuto = s.maximumAuto = 1;
  if (!s.minimumAuto && !s.maximumAuto && s.minimum > s.maximum) return false;
  double minimum = s.minimumAuto ? seenMinimum_ : s.minimum;
  double maximum = s.maximumAuto ? seenMaximum_ : s.maximum;
  if (maximum < minimum) return false;  // a fixed end beyond the data
  // A single distinct value gets a range one unit wide: 7 becomes 6.5 to 7.5 when both ends are
  // automatic, while a fixed end stays put. For very large numbers adding 0.5 changes nothing,
  // hence the second test for equality.
  if (maximum == minimum) {
    if (s.minimumAuto) minimum -= 0.5;
    if (s.maximumAuto) maximum += 0.5;
    if (maximum == minimum) return false;
  }
  double width = s.width;
  int32_t count = s.count;
  const bool one = s.mode == 1;
  if (s.widthAuto && s.countAuto) {
    width = QkChooseBarWidth(minimum, maximum, steps_);
    // Only automatic ends are widened, and mode 1 keeps the range as it is. Width 25 over 0 to 100
    // gives -12.5 to 112.5 and so 5 bars; unwidened it gives 4.
    if (!one && (s.minimumAuto || s.maximumAuto)) {
      double low = 0, high = 0;
      QkWidenRange(static_cast<float>(width), minimum, maximum, &low, &high);
      if (s.minimumAuto) minimum = low;
      if (s.maximumAuto) maximum = high;
    }
    const float quotient = static_cast<float>((maximum - minimum) / width);
    if (quotient >= kQkHistogramBarLimit) {
      Report(10246, "Too many bars for a histogram. Try specifying a specific number of bars.");
      count = 1;
    } else {
      // This can give 0 when the chosen width exceeds a range that was not widened; the check
      // after these branches then replaces both count and width.
      count = static_cast<int32_t>(std::floor(quotient));
    }
  } else {
    if (s.maximumAuto && !one) maximum *= 1.000000001;
    // A width below a billionth of the range would ask for an absurd number of bars, so 1 takes
    // its place.
    if (std::fabs(maximum - minimum) * 1e-9 >= width) width = 1.0;
    const double range = maximum - minimum;
    if (s.countAuto) {
      // Outside mode 1 the range counts one unit longer, which leaves room for the maximum: 0 to
      // 10 with width 2 gives 5.5 and so 6 bars, but 5 in mode 1.
      const float quotient = static_cast<float>(one ? range / width : (range + 1.0) / width);
      if (quotient >= kQkHistogramBarLimit) {
        Report(10246, "Too many bars for a histogram. Try specifying a larger interval.");
        count = 1;
      } else {
        count = static_cast<int32_t>(std::ceil(quotient));
        if (count == 0) count = 1;
      }
    } else if (s.widthAuto) {
      count = std::max(count, 2);
      // Mode 1 rounds the width up to a whole number. Range 10 in 4 bars gives 11 / 4 = 2.75, so
      // 3; the other modes give 2.5.
      width = one ? std::ceil((range + 1.0) / count) : range / count;
    }
  }
  const double range = maximum - minimum;
  // The last resort when no usable count or width came out. Ten bars of a ninth of the range make
  // the tenth begin at the maximum.
  if (count <= 0 || std::fabs(range) * 1e-9 >= width) {
    count = 10;
    width = range * (1.0 / 9.0);
  }
  minimum_ = static_cast<float>(minimum);
  maximum_ = static_cast<float>(maximum);
  width_ = static_cast<float>(width);
  bars_ = count;
  // The extra entry is never counted into; it supplies the zero height that Results pairs with the
  // closing edge.
  counts_.assign(static_cast<size_t>(count) + 1, 0);
  return true;
}

// Sorts values into the bars Resolve laid out, and does nothing while there are none.
void QkHistogramPass::Count(std::span<const float> values) {
  if (bars_ <= 0 || counts_.empty()) return;
  const double minimum = minimum_, maximum = maximum_, width = width_;
  for (float v : values) {
    // The negated test also drops NaN. Skipped values do not enter total_, so normalised heights
    // refer to the binned values only.
    if (GsysIsMissingValue(v) || !(v >= minimum && v <= maximum)) continue;
    // The small addition keeps rounding from putting a value on an edge into the bar below. It
    // also lifts values just under an edge: 2.99995 widths from the minimum counts in bar 3,
    // counted from 0.
    const double place = (v - minimum) / width + 0.0001;
    // A value the filter admits past the last edge (at the maximum, or
    // nudged beyond it) closes the last bar.
    const int64_t index = place < static_cast<double>(bars_) ? static_cast<int64_t>(place) : bars_ - 1;
    ++counts_[static_cast<size_t>(std::max<int64_t>(index, 0))];
    ++total_;
  }
}

// Gives one point more than there are bars: the left edge of each bar with its height, then the
// closing edge.
void QkHistogramPass::Results(std::vector<float>* edges, std::vector<float>* heights) const {
  edges->clear();
  heights->clear();
  if (bars_ <= 0) return;
  long double edge = minimum_;
  const double total = total_, width = width_;
  for (int32_t i = 0; i <= bars_; ++i, edge += width_) {
    edges->push_back(static_cast<float>(edge));
    const double c = counts_[static_cast<size_t>(i)];
    double h = c;
    if (total > 0) {
      // For 3 of 10 values in a bar 2 wide, code 0 gives the density 0.15, so that the bar areas
      // add up to 1; 2 gives the fraction 0.3, 3 gives 30 percent, and other codes keep the count
      // 3.
      switch (settings_.normalisation) {
        case 0: h = c / (total * width); break;
        case 2: h = c / total; break;
        case 3: h = 100.0 * c / total; break;
        default: break;
      }
    } else {
      h = 0.0;
    }
    heights->push_back(static_cast<float>(h));
  }
}

// ---------------------------------------------------------------- the class
CQkHistogramPlot::CQkHistogramPlot() = default;

CQkCmdItem* CQkHistogramPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkHistogramPlotDrawer(this, host);
}

int16_t CQkHistogramPlot::GetDerivedColumnKind(int16_t vector) {
  return vector == 20 || vector == 21 ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkHistogramPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (vector != 20 && vector != 21) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  if (sources) *sources = {0};
  if (count) *count = 1;
  return 1;
}

std::string CQkHistogramPlot::GetDerivedColumnName(int16_t vector) {
  if (vector == 20) return "_HISTX";
  if (vector == 21) return "_HISTY";
  return QkGraphClass::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkHistogramPlot::GetOwnDerivedVectors() { return kHistogramVectors; }

// Splits each code and number pair into a value and an automatic flag, any code but 0 meaning
// automatic. Computing and change detection both start from this form.
QkHistogramSettings CQkHistogramPlot::GetBinSettings() {
  QkHistogramSettings s;
  CQkGraphValue minimum{}, maximum{}, width{};
  QkCountCode count{};
  GetBinningMode(&s.mode);
  GetNormalization(&s.normalisation);
  GetBinCount(&count);
  GetRangeMinimum(&minimum);
  GetRangeMaximum(&maximum);
  GetBinWidth(&width);
  s.count = count.count;
  s.countAuto = count.code != 0;
  s.width = width.value;
  s.widthAuto = width.code != 0;
  s.minimum = minimum.value;
  s.minimumAuto = minimum.code != 0;
  s.maximum = maximum.value;
  s.maximumAuto = maximum.code != 0;
  return s;
}

// A request for either vector computes and stores both, since edges and heights come from the same
// pass.
int16_t CQkHistogramPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  if (vector != 20 && vector != 21) return 1;
  QkHistogramSettings s = GetBinSettings();
  if (s.count < 1) s.countAuto = 1;
  // Too large a fixed count is not clipped but handed over to the automatic choice.
  if (s.count > kQkHistogramMostBars) {
    UtlPrintf("Attempting to create more than %d bars.\n", static_cast<int>(kQkHistogramMostBars));
    s.countAuto = 1;
  }
  int16_t status = 0;
  try {
    QkHistogramPass pass(s);
    std::vector<float> buffer(kChunk);
    const QkVectorBuffer vectors[] = {{0, buffer}};
    HistogramReader scan(pass, false);
    status = static_cast<int16_t>(ReadVectorsInChunks(&scan, buffer.data(), kChunk, 0, vectors));
    if (!status || !pass.Resolve()) {
      // Emptying both vectors keeps bars of earlier data from staying behind when there is nothing
      // to bin.
      QkStoreEmptyVectors(*this, kHistogramVectors);
      return status;
    }
    HistogramReader count(pass, true);
    ReadVectorsInChunks(&count, buffer.data(), kChunk, 0, vectors);
    std::vector<float> edges, heights;
    pass.Results(&edges, &heights);
    status = static_cast<int16_t>(StoreDerivedVector(20, edges));
    // Heights are stored only once the edges were, as the two are read back as pairs.
    if (status == 1) status = static_cast<int16_t>(StoreDerivedVector(21, heights));
  } catch (const std::bad_alloc&) {
    QkStoreEmptyVectors(*this, kHistogramVectors);
  }
  return status;
}

// Returns 1 when the settings changed since the last call and both vectors were marked stale,
// otherwise 0. A nonzero request also asks for the recompute; Paint does so, while GetRangeVector
// only marks.
int16_t CQkHistogramPlot::SyncBinSettings(int16_t request) {
  // While locked, the cache stays as it was, so a change made meanwhile is still noticed by the
  // first call after unlocking.
  if (IsDerivedDataLocked()) return 0;
  const QkHistogramSettings s = GetBinSettings();
  QkHistogramSettings& c = cache_;
  const bool same = c.mode == s.mode && c.normalisation == s.normalisation &&
                    SameByFlag(c.countAuto, s.countAuto, c.count, s.count) &&
                    SameByFlag(c.widthAuto, s.widthAuto, c.width, s.width) &&
                    SameByFlag(c.minimumAuto, s.minimumAuto, c.minimum, s.minimum) &&
                    SameByFlag(c.maximumAuto, s.maximumAuto, c.maximum, s.maximum);
  if (same) return 0;
  cache_ = s;
  InvalidateVector(20);
  InvalidateVector(21);
  if (request) RequestRecompute();
  return 1;
}

int16_t CQkHistogramPlot::GetRangeVector(int16_t axis) {
  const bool data = GetVectorLength(0) > 0;
  // Synchronising first keeps the axes from being scaled by edges and heights of older settings.
  if (data) SyncBinSettings(0);
  switch (axis) {
    case 0: return data ? 20 : 0;
    case 1: return data ? 21 : 1;
    case 2: return 2;
    default: return 0;
  }
}

// There is one fill for all bars, so only index 0 is answered; for others the array is left
// untouched. Paint relies on the order of the six values here.
int CQkHistogramPlot::GetFillAttributes(int32_t index, int16_t values[6]) {
  if (index != 0) return 0;
  const int16_t fill[6] = {fillColor_, fillPattern_, patternColor_, outlineStyle_, outlineWidth_, outlineColor_};
  std::copy(fill, fill + 6, values);
  return 1;
}

float CQkHistogramPlot::GetDataMinimum(int16_t axis) {
  // Bars stand on zero, so the Y range begins there whatever the smallest height is.
  if (axis == 1) return 0.0f;
  float v = 1.0f;
  return GetVectorMinimum(GetRangeVector(axis), &v, 1) ? v : 1.0f;
}

float CQkHistogramPlot::GetDataMaximum(int16_t axis) {
  // The lowest float stands for no maximum; it loses against other finite values in a comparison.
  float v = -3.4028235e38f;
  return GetVectorMaximum(GetRangeVector(axis), &v, 1) ? v : -3.4028235e38f;
}

float CQkHistogramPlot::GetMinimumMargin(int16_t axis) {
  // With no margin below, the bars rest directly on the axis start.
  return axis == 1 ? 0.0f : QkGraphClass::GetMinimumMargin(axis);
}

// The pointer carries no type, so each member must have the type its id is given in kEntries.
void* CQkHistogramPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1362: return &xAxis_;
    case 1363: return &yAxis_;
    case 1183: return &hidden_;
    case 1083: return &outputMode_;
    case 1142: return &fillColor_;
    case 1144: return &fillPattern_;
    case 1325: return &patternColor_;
    case 1047: return &outlineStyle_;
    case 1044: return &outlineWidth_;
    case 1050: return &outlineColor_;
    case 1104: return &barStyle_;
    case 1189: return &mode_;
    case 1190: return &normalisation_;
    case 1238: return &minimum_;
    case 1459: return &maximum_;
    case 1196: return &width_;
    case 1275: return &count_;
    default: return nullptr;
  }
}

// cache_ is not copied here, so the next SyncBinSettings compares the copied settings with the
// cache this object already had.
void CQkHistogramPlot::CopyFrom(const CQkHistogramPlot& other) {
  QkGraphClass::CopyFrom(other);
  xAxis_ = other.xAxis_;
  yAxis_ = other.yAxis_;
  hidden_ = other.hidden_;
  outputMode_ = other.outputMode_;
  fillColor_ = other.fillColor_;
  fillPattern_ = other.fillPattern_;
  patternColor_ = other.patternColor_;
  outlineStyle_ = other.outlineStyle_;
  outlineWidth_ = other.outlineWidth_;
  outlineColor_ = other.outlineColor_;
  barStyle_ = other.barStyle_;
  mode_ = other.mode_;
  normalisation_ = other.normalisation_;
  minimum_ = other.minimum_;
  maximum_ = other.maximum_;
  width_ = other.width_;
  count_ = other.count_;
}

// ---------------------------------------------------------------- the drawer
void CQkHistogramPlotDrawer::SetOutputMode(int16_t mode) { QkGcSetOutputMode(mode); }

int CQkHistogramPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkHistogramPlot*>(GetPlot());
  if (!plot || plot->GetVectorLength(0) <= 0) return 1;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (hidden == 1) return 1;
  // Drawing goes on with the vectors as they stand.
  plot->SyncBinSettings(1);
  plot->PrepareUnits();
  int16_t mode = 0, barStyle = 0, fill[6] = {};
  plot->GetOutputMode(&mode);
  plot->GetBarStyle(&barStyle);
  plot->GetFillAttributes(0, fill);
  int16_t handles[3] = {};
  QkGcPrepareFillStyle(fill[3], fill[4], fill[5], fill[0], fill[1], fill[2], 1, &handles[0], &handles[1],
                       &handles[2]);
  int32_t points = 0;
  std::vector<float> edges, heights;
  try {
    const int32_t n = plot->GetVectorLength(20);
    // The buffers hold at most kQkPlotPointLimit points, however long the vector is.
    const size_t room = static_cast<size_t>(std::min(n, kQkPlotPointLimit));
    edges.resize(room);
    heights.resize(room);
    const QkVectorBuffer vectors[] = {{20, edges}, {21, heights}};
    int32_t first = 0, last = 0;
    points = plot->ReadVectorRows(&first, &last, n, 0, vectors);
  } catch (const std::bad_alloc&) {
    // With no points DrawBars sets the output mode and returns without a bar.
    points = 0;
  }
  DrawBars(edges, heights, mode, barStyle, handles, points);
  return 1;
}

int16_t CQkHistogramPlotDrawer::DrawBars(std::span<const float> edges, std::span<const float> heights, int16_t mode,
                                         int16_t barStyle, const int16_t handles[3], int32_t points) {
  SetOutputMode(mode);
  // Bars lie between neighbouring edges, so one point makes none and 6 points make 5.
  if (points < 2) return 0;
  const int32_t bars = points - 1;
  // The first two edges give the width for the whole chart, which works because Results spaces its
  // edges evenly.
  const float width = std::fabs(edges[1] - edges[0]);
  const int16_t code = barStyle == 1 ? 111 : 11;
  QkGcSetPenWidth(1);
  // Each style list is a single handle, used for the whole chart.
  const QkGcBarStyles styles{{&handles[0], 1}, {&handles[1], 1}, {&handles[2], 1}};
  QkGcBarChart(bars, edges.first(static_cast<size_t>(points)), heights.first(static_cast<size_t>(points)), {},
               bars, 1.0f, 0, code, styles, 0.0f, width);
  return 1;
}
