/*
 * Draws X/Y data with error bars, taking bar lengths from vectors 2 and 3 or, when both are empty,
 * computing them from replicates. ComputeDerivedData puts the centre in vector 4 and the spread in
 * 5; ComputeLimits turns values and lengths into the limits in vector 20, which GetRangeVector
 * names for the value axis. SyncStatisticsSettings invalidates these vectors when a cached setting
 * differs. The drawer's Paint picks source vectors as ComputeLimits does and has them read in
 * chunks, which DrawErrorChunk draws. Both paths work out limits with QkErrorLimits.
 */
#include "plots/errorbar_plot.h"

#include <algorithm>
#include <new>

#include "graph2d/graph2d.h"
#include "plots/group_stats.h"
#include "plots/xy_plot_support.h"
#include "qkdsys.h"
#include "qkgc.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using P = CQkErrorBarPlot;
// The type given with an id has to match the field AttributeMember returns for it, because that
// pointer is untyped.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1127, P, int16_t, ErrorLineStyle),  QK_ATTRIBUTE(1125, P, int16_t, ErrorLineWidth),
    QK_ATTRIBUTE(1128, P, int16_t, ErrorLineColor),  QK_ATTRIBUTE(1130, P, float, CapSize),
    QK_ATTRIBUTE(1131, P, int16_t, Orientation),     QK_ATTRIBUTE(1126, P, int16_t, ErrorDirection),
    QK_ATTRIBUTE(1008, P, int16_t, ErrorStatistic),  QK_ATTRIBUTE(1081, P, float, ConfidenceLevel),
    QK_ATTRIBUTE(1009, P, int16_t, CentreStatistic), QK_ATTRIBUTE(1365, P, int16_t, SaveResults),
    QK_ATTRIBUTE(1366, P, CString, ResultSheet),     QK_END_OF_MAP};
const uint16_t kParamIds[] = {0};
const QKPARAMLIST kParams = {1, kParamIds};
// Holds the same eleven ids as kEntries and AttributeMember, then a closing 0; a new attribute
// goes into all three and into CopyFrom.
const uint16_t kOwnIds[] = {1127, 1125, 1128, 1130, 1131, 1126, 1008, 1081, 1009, 1365, 1366, 0};

// Vector 4 is the centre, 5 the spread and 20 the pair of limit columns; IsOwn must accept the
// same three.
const int16_t kErrorVectors[] = {4, 5, 20};
// Sizes the LimitPass buffers and is also the chunk length ComputeLimits asks for, so a read
// cannot deliver more rows than fit.
constexpr int32_t kLimitChunk = 50;

bool IsOwn(int16_t vector) { return vector == 4 || vector == 5 || vector == 20; }

void Report(int number, const std::string& text) {
  UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition);
}

// The limits pass: the upper and lower limit of every row, chunk by chunk.
struct LimitPass : CQkVectorChunkSink {
  // ReadVectorsInChunks writes into these three arrays, and OnVectorChunk then takes row k from
  // the same index of each.
  float value[kLimitChunk], plus[kLimitChunk], minus[kLimitChunk];
  int16_t direction = 0;
  // The holders grow by one matrix per chunk and belong to the pass, whose destructor frees them
  // even when ComputeLimits leaves by an exception.
  DsResultHolder* upper = nullptr;
  DsResultHolder* lower = nullptr;
  // Stays set after one bad chunk, so ComputeLimits drops the whole result instead of storing
  // columns with rows lacking.
  bool failed = false;

  ~LimitPass() override {
    DsFreeResultHolder(&upper);
    DsFreeResultHolder(&lower);
  }
  int OnVectorChunk(int32_t count, void*) override {
    if (count <= 0) return 1;
    FLOATMAT* high = NewFLOATMAT(count, 1);
    FLOATMAT* low = NewFLOATMAT(count, 1);
    bool ok = high && low;
    // The result of QkErrorLimits is ignored here on purpose: a row with a missing part still
    // writes missing limits, which keeps the limit columns in step with the data rows.
    for (int32_t k = 0; ok && k < count; ++k)
      QkErrorLimits(value[k], plus[k], minus[k], direction, &low->Values()[k], &high->Values()[k]);
    ok = ok && QkAppendMatrixToHolder(&upper, high) && QkAppendMatrixToHolder(&lower, low);
    FreeFLOATMAT(&high);
    FreeFLOATMAT(&low);
    if (!ok) failed = true;
    return ok ? 1 : 0;
  }
};

}  // namespace

QK_CLASS_RECORDS(CQkErrorBarPlot, "ErrorBarPlot", "SetErrorBarPlot", "Error Bar Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(ErrorBarPlot, &CQkErrorBarPlot::classRecord)

bool QkErrorLimits(float value, float plus, float minus, int16_t direction, float* lower, float* upper) {
  // Only the sides in use matter. Value 10 with plus 2 and minus 3 gives 7 and 12 for
  // kQkErrorBoth, but 10 and 12 for kQkErrorPlus, where a missing minus does no harm.
  const bool usesPlus = direction == kQkErrorBoth || direction == kQkErrorPlus;
  const bool usesMinus = direction == kQkErrorBoth || direction == kQkErrorMinus;
  if (GsysIsMissingValue(value) || (usesPlus && GsysIsMissingValue(plus)) ||
      (usesMinus && GsysIsMissingValue(minus))) {
    *lower = *upper = kGsysMissing;
    return false;
  }
  *lower = usesMinus ? value - minus : value;
  *upper = usesPlus ? value + plus : value;
  // A limit beyond the float range stays at the value.
  if (GsysIsMissingValue(*lower)) *lower = value;
  if (GsysIsMissingValue(*upper)) *upper = value;
  // With a direction that uses neither side, both limits equal the value and false tells
  // DrawOneErrorBar to draw nothing.
  return usesPlus || usesMinus;
}

CQkCmdItem* CQkErrorBarPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkErrorBarPlotDrawer(this, host);
}

// Kind 0 scales caps and symbols, 1 the caps alone and 2 the symbols alone; other kinds change
// nothing and still return 1.
int CQkErrorBarPlot::Rescale(float factor, int16_t, int16_t kind) {
  if (kind == 0 || kind == 1) capSize_ *= factor;
  if (kind == 0 || kind == 2) {
    float size = 0;
    GetSymbolSize(&size);
    size *= factor;
    SetSymbolSize(&size);
  }
  return 1;
}

// From another error bar plot only the orientation is taken, and the sheet is told only if it
// differs. Other objects go to the base class.
CQkGraphObject* CQkErrorBarPlot::TakeOverAttributes(CQkGraphObject* other) {
  auto* errors = dynamic_cast<CQkErrorBarPlot*>(other);
  if (!errors) return QkGraphClass::TakeOverAttributes(other);
  int16_t theirs = 0;
  errors->GetOrientation(&theirs);
  if (theirs != orientation_) {
    SetOrientation(&theirs);
    if (CQkGraphSheet* sheet = GetSheet()) sheet->ReportChange(this);
  }
  return nullptr;
}

const QKCOLUMNLAYOUT* CQkErrorBarPlot::GetColumnLayout() {
  int16_t orientation = 0;
  GetOrientation(&orientation);
  return QkErrorBarPlotLayout(orientation);
}

int16_t CQkErrorBarPlot::GetDerivedColumnKind(int16_t vector) {
  return IsOwn(vector) ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

// Names vectors 1 and 0 as the sources of the own vectors, whichever of them is asked for. Either
// output pointer may be null.
int16_t CQkErrorBarPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsOwn(vector)) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  if (sources) *sources = {1, 0};
  if (count) *count = 2;
  return 1;
}

std::string CQkErrorBarPlot::GetDerivedColumnName(int16_t vector) {
  switch (vector) {
    case 4: return "_MEAN";
    case 5: return "_ERROR";
    case 20: return "_MINMAX";
    default: return QkGraphClass::GetDerivedColumnName(vector);
  }
}

std::span<const int16_t> CQkErrorBarPlot::GetOwnDerivedVectors() { return kErrorVectors; }

int16_t CQkErrorBarPlot::SyncStatisticsSettings(int16_t request) {
  bool changed = false;
  // Updates the cached copy as it compares. Every setting is compared without stopping at the
  // first difference, so one call brings the whole cache up to date.
  auto compare = [&changed](auto& cache, const auto& value) {
    if (cache != value) cache = value, changed = true;
  };
  compare(cache_.direction, direction_);
  compare(cache_.orientation, orientation_);
  compare(cache_.centreStatistic, centreStatistic_);
  compare(cache_.errorStatistic, errorStatistic_);
  compare(cache_.level, level_);
  compare(cache_.resultSheet, resultSheet_);
  compare(cache_.copyToSheet, copyToSheet_);
  if (IsDerivedDataLocked()) return 0;
  if (!changed) return 0;
  for (int16_t v : kErrorVectors) InvalidateVector(v);
  // With request 0 the vectors are only marked invalid, which is how GetRangeVector calls this;
  // otherwise a recompute is requested too.
  if (request) RequestRecompute();
  return 1;
}

int16_t CQkErrorBarPlot::GetRangeVector(int16_t axis) {
  int16_t o = 0;
  GetOrientation(&o);
  const uint32_t y = static_cast<uint32_t>(GetVectorLength(1)), x = static_cast<uint32_t>(GetVectorLength(0));
  if (x || y) SyncStatisticsSettings(0);
  // Replicates are recognised by whole division: 30 values over 10 positions give 3 and count,
  // while 15 over 10 give 1 and do not. The length tests in front keep the divisor from being
  // zero. Filled vectors 2 or 3 count as errors in either orientation.
  const bool errors = (o == 0 && x > 0 && y / x > 1) || (o != 0 && y > 0 && x / y > 1) || GetVectorLength(2) > 0 ||
                      GetVectorLength(3) > 0;
  // Only the value axis, 1 for orientation 0 and otherwise 0, switches to vector 20; the position
  // axis keeps its plain data.
  switch (axis) {
    case 0: return o != 0 && x > 0 && errors ? 20 : 0;
    case 1: return o == 0 && y > 0 && errors ? 20 : 1;
    case 2: return 2;
    default: return 0;
  }
}

float CQkErrorBarPlot::GetDataMinimum(int16_t axis) { return QkRangeVectorMinimum(*this, axis); }
float CQkErrorBarPlot::GetDataMaximum(int16_t axis) { return QkRangeVectorMaximum(*this, axis); }

int16_t CQkErrorBarPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  int16_t orientation = 0, centre = 0, error = 0, copy = 0;
  float level = 0;
  CString sheet;
  GetOrientation(&orientation);
  GetCentreStatistic(&centre);
  GetErrorStatistic(&error);
  GetConfidenceLevel(&level);
  GetSaveResults(&copy);
  GetResultSheet(&sheet);
  if (vector == 4 || vector == 5) {
    // Orientation 0 has positions in vector 0 and values in 1; any other orientation swaps them,
    // hence 1 - position below.
    const int16_t position = orientation == 0 ? 0 : 1;
    const int32_t positions = GetVectorLength(position);
    if (positions <= 0) {
      Report(275, "computing error bars");
      // Both vectors are emptied whichever was asked for, so that centre and spread never come
      // from different computations.
      StoreDerivedVector(4, {});
      StoreDerivedVector(5, {});
      return 0;
    }
    return static_cast<int16_t>(QkComputeGroupStatistics(*this, static_cast<int16_t>(1 - position), 4, 5, positions,
                                                         centre, error, level, copy, sheet));
  }
  if (vector == 20) return ComputeLimits();
  return 0;
}

int16_t CQkErrorBarPlot::ComputeLimits() {
  int16_t orientation = 0, direction = 0;
  GetOrientation(&orientation);
  GetErrorDirection(&direction);
  const int32_t z = GetVectorLength(2), w = GetVectorLength(3);
  int16_t value = orientation == 0 ? 1 : 0, plus = 2, minus = 3;
  // With lengths in neither vector, the centre and spread of the replicates stand in. With only
  // one filled, it serves both sides: vector 2 filled and 3 empty gives plus = minus = 2.
  if (z == 0 && w == 0) {
    value = 4;
    plus = minus = 5;
  } else if (z == 0) {
    plus = minus = 3;
  } else if (w == 0) {
    plus = minus = 2;
  }
  int16_t result = 0;
  try {
    LimitPass pass;
    pass.direction = direction;
    // An empty source skips the read, leaving result at 0 so that vector 20 is emptied below.
    if (GetVectorLength(value) > 0 && GetVectorLength(plus) > 0 && GetVectorLength(minus) > 0) {
      const QkVectorBuffer buffers[] = {{value, pass.value}, {plus, pass.plus}, {minus, pass.minus}};
      ReadVectorsInChunks(&pass, nullptr, kLimitChunk, 0, buffers);
      // A join result of 0 means success. The lower column then follows the upper one, and both
      // are stored together as vector 20.
      if (!pass.failed && pass.upper && pass.lower &&
          DsJoinResultHolder(pass.upper, pass.lower->columns) == 0)
        result = static_cast<int16_t>(StoreDerivedColumns(20, pass.upper->columns));
    }
  } catch (const std::bad_alloc&) {
    result = 0;
  }
  // Clears the vector after any failure, so limits from earlier data cannot go on setting the axis
  // range.
  if (result != 1) StoreDerivedVector(20, {});
  return result;
}

void* CQkErrorBarPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1127: return &errorStyle_;
    case 1125: return &errorWidth_;
    case 1128: return &errorColor_;
    case 1130: return &capSize_;
    case 1131: return &orientation_;
    case 1126: return &direction_;
    case 1008: return &errorStatistic_;
    case 1081: return &level_;
    case 1009: return &centreStatistic_;
    case 1365: return &copyToSheet_;
    case 1366: return &resultSheet_;
    default: return CQkBasicLinePlot::AttributeMember(id);
  }
}

void CQkErrorBarPlot::CopyFrom(const CQkErrorBarPlot& other) {
  // The base part comes first, then the eleven own settings. The cache is not copied here, so the
  // next SyncStatisticsSettings compares the new settings with this object's own cache.
  QkGraphClass::CopyFrom(other);
  errorStyle_ = other.errorStyle_;
  errorWidth_ = other.errorWidth_;
  errorColor_ = other.errorColor_;
  capSize_ = other.capSize_;
  orientation_ = other.orientation_;
  direction_ = other.direction_;
  errorStatistic_ = other.errorStatistic_;
  level_ = other.level_;
  centreStatistic_ = other.centreStatistic_;
  copyToSheet_ = other.copyToSheet_;
  resultSheet_ = other.resultSheet_;
}

// ---------------------------------------------------------------- the drawer
int CQkErrorBarPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkErrorBarPlot*>(GetPlot());
  if (!plot) return 1;
  // Returns only if both vectors are empty; every early exit in this method returns 1, the same as
  // a finished drawing.
  if (plot->GetVectorLength(0) <= 0 && plot->GetVectorLength(1) <= 0) return 1;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (!QkBeginPlotPaint(plot, hidden)) return 1;
  QKERRBARCHUNK r{};
  QkReadLineSettings(plot, &r);
  plot->GetErrorLineWidth(&r.errorWidth);
  plot->GetErrorLineColor(&r.errorColor);
  plot->GetErrorLineStyle(&r.errorStyle);
  plot->GetCapSize(&r.capSize);
  plot->GetErrorDirection(&r.direction);
  plot->GetOrientation(&r.orientation);
  r.xVector = 0;
  r.yVector = 1;
  r.plusVector = 2;
  r.minusVector = 3;
  const bool z = plot->GetVectorLength(2) > 0, w = plot->GetVectorLength(3) > 0;
  if (z || w) {
    if (!w) r.minusVector = 2;
    else if (!z) r.plusVector = 3;
  } else {
    // Replicates: the values' vector needs more than one column of
    // positions' length.
    const int16_t values = r.orientation == 0 ? 1 : 0, positions = r.orientation == 0 ? 0 : 1;
    // A single value column also passes if it is longer than the positions: 30 values over 10
    // positions are accepted, 10 over 10 are reported.
    if (plot->GetVectorColumnCount(values) == 1 &&
        plot->GetVectorColumnLength(values, 0) <= plot->GetVectorColumnLength(positions, 0)) {
      Report(10246, r.orientation == 0 ? "a Z column or multiple Y columns must be specified for error bars"
                                       : "a Z column or multiple X columns must be specified for horizontal error bars");
      return 1;
    }
    (r.orientation == 0 ? r.yVector : r.xVector) = 4;
    // The spread serves as both lengths, so replicate bars are symmetric about the centre.
    r.plusVector = r.minusVector = 5;
  }
  // Vectors 4 and 5 go to the centre and spread buffers, others to the buffer of their role.
  // DrawErrorChunk makes the same choice when it reads them, so the two must change together.
  auto buffer = [&r](int16_t v, float* own) { return std::span<float>(v == 4 ? r.centre : v == 5 ? r.spread : own,
                                                                       kQkErrorBarChunkPoints); };
  const QkVectorBuffer buffers[] = {{r.xVector, buffer(r.xVector, r.x)},
                                    {r.yVector, buffer(r.yVector, r.y)},
                                    {r.plusVector, buffer(r.plusVector, r.plus)},
                                    {r.minusVector, buffer(r.minusVector, r.minus)}};
  // A line alone looks the same drawn chunk by chunk or in long pieces.
  std::vector<float> pendingX, pendingY;
  const bool symbols = r.symbolFrequency != 0 && r.symbolKind >= 0 && r.symbolSize >= kQkSmallestSymbol;
  // Without bars or symbols there is no drawing order to keep, so points can be gathered. The
  // reserve covers the largest fill, just under the limit plus one chunk.
  if (r.errorStyle <= 0 && !symbols) {
    pendingX.reserve(kQkPlotPointLimit + kQkErrorBarChunkPoints);
    pendingY.reserve(kQkPlotPointLimit + kQkErrorBarChunkPoints);
    r.pendingX = &pendingX;
    r.pendingY = &pendingY;
  }
  plot->ReadVectorsInChunks(this, &r, kQkErrorBarChunkPoints, r.drawingOption, buffers);
  // A single point left over is the end of a piece already drawn, or a lone point, and makes no
  // line.
  if (r.pendingX && r.pendingX->size() > 1) FlushLine(&r);
  return 1;
}

// Draws the gathered points and keeps the last one as the start of the next piece, so the line has
// no gap there. The lists must not be empty, because back() is read.
void CQkErrorBarPlotDrawer::FlushLine(QKERRBARCHUNK* r) {
  DrawLines(*r->pendingX, *r->pendingY, r->outputMode, r->lineStyle, r->lineWidth, r->lineColor);
  const float x = r->pendingX->back(), y = r->pendingY->back();
  r->pendingX->assign(1, x);
  r->pendingY->assign(1, y);
}

int16_t CQkErrorBarPlotDrawer::DrawErrorChunk(int32_t count, int16_t, QKERRBARCHUNK* r) {
  // The clamp keeps a count outside the buffers' size from reading past them; zero or less draws
  // nothing.
  const size_t n = static_cast<size_t>(std::clamp<int32_t>(count, 0, kQkErrorBarChunkPoints));
  if (n == 0) return 1;
  const float* x = r->xVector == 4 ? r->centre : r->x;
  const float* y = r->yVector == 4 ? r->centre : r->y;
  const float* plus = r->plusVector == 5 ? r->spread : r->plus;
  const float* minus = r->minusVector == 5 ? r->spread : r->minus;
  if (r->pendingX) {
    r->pendingX->insert(r->pendingX->end(), x, x + n);
    r->pendingY->insert(r->pendingY->end(), y, y + n);
    if (static_cast<int32_t>(r->pendingX->size()) >= kQkPlotPointLimit) FlushLine(r);
    return 1;
  }
  // The last point lives in the record, not in this call, so it outlasts the chunk. Bars and
  // symbols below use just the chunk's own points.
  QkJoinedLine line(&r->lastX, &r->lastY, &r->hasLast, {x, n}, {y, n});
  auto lines = [&] { DrawLines(line.X(), line.Y(), r->outputMode, r->lineStyle, r->lineWidth, r->lineColor); };
  auto bars = [&] {
    DrawErrorBars({x, n}, {y, n}, {plus, n}, {minus, n}, r->direction, r->orientation, r->errorStyle,
                  r->errorWidth, r->errorColor, r->capSize);
  };
  auto symbols = [&] {
    DrawSymbols({x, n}, {y, n}, &r->counter, r->outputMode, r->symbolFrequency, r->symbolKind, r->symbolLineWidth,
                r->symbolSize, r->symbolColor, r->linesFirst);
  };
  // Later drawing covers earlier, so this flag decides whether symbols or lines end up on top; the
  // bars are in the middle either way.
  if (r->linesFirst) {
    lines();
    bars();
    symbols();
  } else {
    symbols();
    bars();
    lines();
  }
  return 1;
}

void CQkErrorBarPlotDrawer::DrawErrorBars(std::span<const float> x, std::span<const float> y,
                                          std::span<const float> plus, std::span<const float> minus,
                                          int16_t direction, int16_t orientation, int16_t style, int16_t width,
                                          int16_t colour, float capSize) {
  int16_t ok = 0;
  SetLineAttributes(style, width, colour, &ok);
  if (!ok) return;
  // QkGcErrorBar takes no cap size, so the height has to be set before the loop.
  QkGcSetSymbolHeight(QkPlotSymbolHeight(GetPlot(), capSize));
  for (size_t i = 0; i < x.size(); ++i) DrawOneErrorBar(x[i], y[i], plus[i], minus[i], direction, orientation);
}

void CQkErrorBarPlotDrawer::DrawOneErrorBar(float x, float y, float plus, float minus, int16_t direction,
                                            int16_t orientation) {
  // A bar belongs to its row: a missing position draws none.
  if (GsysIsMissingValue(x) || GsysIsMissingValue(y)) return;
  float lower = 0, upper = 0;
  // Orientation chooses which coordinate the lengths apply to. False means a missing part or a
  // direction with no side.
  if (!QkErrorLimits(orientation ? x : y, plus, minus, direction, &lower, &upper)) return;
  // The position is repeated three times and the other axis gets value, lower and upper. A
  // vertical bar at x 3, y 10 with plus 2 and minus 3 passes 3, 3, 3, 10, 7, 12.
  if (orientation == 0) QkGcErrorBar(x, x, x, y, lower, upper);
  else QkGcErrorBar(x, lower, upper, y, y, y);
}
