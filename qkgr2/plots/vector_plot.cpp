/*
 * Draws one arrow for each row of four vectors, which hold either the two end points or, in form
 * 1, a point with an angle and a length. For form 1 the end points are computed into vectors 13 to
 * 16, and the drawer reads those in place of 0 to 3. Vectors 10 and 11 list the begin and then the
 * end coordinates, so that the axis ranges can cover whole arrows. Both the painting and the range
 * query first compare the settings with a cache, which marks the derived vectors stale on a
 * change. Rows travel in chunks through fixed buffers, both when end points are computed and when
 * arrows are drawn.
 */
#include "plots/vector_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "plots/xy_plot_support.h"
#include "qkdsys.h"
#include "qkgc.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using P = CQkVectorPlot;
// The ids here are also listed in kOwnIds and answered by AttributeMember, and CopyFrom copies the
// member behind each; a new attribute belongs in all four places.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1362, P, int16_t, XAxisNumber),     QK_ATTRIBUTE(1363, P, int16_t, YAxisNumber),
    QK_ATTRIBUTE(1364, P, int16_t, ThirdAxisNumber), QK_ATTRIBUTE(1183, P, int16_t, Hidden),
    QK_ATTRIBUTE(1083, P, int16_t, OutputMode),      QK_ATTRIBUTE(1236, P, int16_t, LineStyle),
    QK_ATTRIBUTE(1233, P, int16_t, LineWidth),       QK_ATTRIBUTE(1237, P, int16_t, LineColor),
    QK_ATTRIBUTE(1179, P, int16_t, ArrowCode1),      QK_ATTRIBUTE(1176, P, int16_t, ArrowOption),
    QK_ATTRIBUTE(1178, P, int16_t, ArrowCode2),      QK_ATTRIBUTE(1177, P, float, HeadSize),
    QK_ATTRIBUTE(1180, P, float, HeadWidth),         QK_ATTRIBUTE(1465, P, int16_t, VectorForm),
    QK_ATTRIBUTE(1499, P, int16_t, Placement),       QK_ATTRIBUTE(1003, P, int16_t, AngleUnit),
    QK_ATTRIBUTE(1239, P, float, LengthFactor),      QK_END_OF_MAP};
const uint16_t kParamIds[] = {0};
const QKPARAMLIST kParams = {1, kParamIds};
const uint16_t kOwnIds[] = {1362, 1363, 1364, 1183, 1083, 1236, 1233, 1237, 1179,
                            1176, 1178, 1177, 1180, 1465, 1499, 1003, 1239, 0};

// In the order the settings check makes them stale.
const int16_t kArrowVectors[] = {13, 14, 15, 16, 10, 11};
const char* const kParents[] = {"Graph2D", "Graph3D", nullptr};

// Must accept the same vectors as kArrowVectors lists; 12 is not one of them.
bool IsOwn(int16_t vector) { return vector == 10 || vector == 11 || (vector >= 13 && vector <= 16); }

// The polar pass: the begin and end columns of every row, chunk by chunk.
struct PolarPass : CQkVectorChunkSink {
  CQkVectorPlot* plot = nullptr;
  // Refilled for each chunk by ReadVectorsInChunks, so their contents last only for one
  // OnVectorChunk call.
  float x[kQkVectorChunkPoints], y[kQkVectorChunkPoints], angle[kQkVectorChunkPoints], length[kQkVectorChunkPoints];
  // The growing columns for begin x, begin y, end x and end y, in the order of vectors 13 to 16.
  // This object owns them until its destructor runs, so they have to be stored before that.
  DsResultHolder* holders[4] = {};
  int16_t unit = 0, placement = 0;
  float factor = 1.0f;
  // Keeps a chunk's failure for ComputePolar, which looks at it once the read has ended.
  bool failed = false;

  ~PolarPass() override {
    for (DsResultHolder*& h : holders) DsFreeResultHolder(&h);
  }
  int OnVectorChunk(int32_t count, void*) override {
    if (count <= 0) return 1;
    FLOATMAT* m[4] = {};
    bool ok = true;
    // After the first failed allocation the && skips the others, and their pointers stay null.
    for (FLOATMAT*& matrix : m) ok = ok && (matrix = NewFLOATMAT(count, 1)) != nullptr;
    for (int32_t k = 0; ok && k < count; ++k) {
      float* out[4] = {&m[0]->Values()[k], &m[1]->Values()[k], &m[2]->Values()[k], &m[3]->Values()[k]};
      // An arrow belongs to its row: a missing operand leaves it out.
      if (GsysIsMissingValue(x[k]) || GsysIsMissingValue(y[k]) || GsysIsMissingValue(angle[k]) ||
          GsysIsMissingValue(length[k])) {
        // All four outputs get the missing value, so the row keeps its place and row k of the
        // columns still belongs to row k of the data.
        for (float* o : out) *o = kGsysMissing;
        continue;
      }
      plot->ComputeEndPoints(x[k], y[k], angle[k], length[k], unit, factor, placement, out[0], out[1], out[2], out[3]);
    }
    for (int i = 0; i < 4; ++i) {
      // One failure stops the appending, but the loop goes on so that the remaining matrices are
      // released.
      ok = ok && QkAppendMatrixToHolder(&holders[i], m[i]);
      FreeFLOATMAT(&m[i]);
    }
    if (!ok) failed = true;
    return ok ? 1 : 0;
  }
};

}  // namespace

QK_CLASS_RECORDS(CQkVectorPlot, "VectorPlot", "SetVectorPlot", "Vector Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(VectorPlot, &CQkVectorPlot::classRecord)

CQkCmdItem* CQkVectorPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkVectorPlotDrawer(this, host);
}

const char* const* CQkVectorPlot::GetAllowedParents() { return kParents; }

// Kind 0 scales head size and head width without asking. Kind 2 scales only the size and kind 1
// only the width, and both do so only if QkRescaleSymbolsQuery agrees.
int CQkVectorPlot::Rescale(float factor, int16_t, int16_t kind) {
  if (kind == 0) {
    headSize_ *= factor;
    headWidth_ *= factor;
  } else if (kind == 2 && QkRescaleSymbolsQuery()) {
    headSize_ *= factor;
  } else if (kind == 1 && QkRescaleSymbolsQuery()) {
    headWidth_ *= factor;
  }
  return 1;
}

// A non-zero flag gets 0 with the outputs untouched. Otherwise a caller may pass null for the
// values it does not want.
int16_t CQkVectorPlot::GetLineStyle(int16_t flag, int16_t* style, int16_t* width, int16_t* colour, int16_t* order) {
  if (flag) return 0;
  if (style) *style = lineStyle_;
  if (width) *width = lineWidth_;
  if (colour) *colour = lineColor_;
  if (order) *order = 1;
  return 1;
}

int CQkVectorPlot::SetColumnText(int vector, CString* text) {
  const int result = QkGraphClass::SetColumnText(vector, text);
  // GetDerivedColumnInfo names only vectors 0 and 1 as sources, so a new column for 2 or 3 has to
  // make the derived vectors stale here.
  if (vector == 2 || vector == 3)
    for (int16_t v : kArrowVectors) InvalidateVector(v);
  return result;
}

int16_t CQkVectorPlot::GetDerivedColumnKind(int16_t vector) {
  return IsOwn(vector) ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkVectorPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsOwn(vector)) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  if (sources) *sources = {0, 1};
  if (count) *count = 2;
  return 1;
}

std::string CQkVectorPlot::GetDerivedColumnName(int16_t vector) {
  switch (vector) {
    case 10: return "_LONGX";
    case 11: return "_LONGY";
    case 13: return "_BEGX";
    case 14: return "_BEGY";
    case 15: return "_ENDX";
    case 16: return "_ENDY";
    default: return QkGraphClass::GetDerivedColumnName(vector);
  }
}

std::span<const int16_t> CQkVectorPlot::GetOwnDerivedVectors() { return kArrowVectors; }

// Copies each changed setting into the cache, then invalidates the arrow vectors, and answers 1 if
// anything changed on an unlocked plot. Only the settings that shape the derived values are
// compared; colours, line widths and head sizes take effect at the next paint without a
// recomputation.
int16_t CQkVectorPlot::SyncVectorSettings(int16_t request) {
  bool changed = false;
  auto compare = [&changed](auto& cache, const auto& value) {
    if (cache != value) cache = value, changed = true;
  };
  compare(cache_.form, form_);
  compare(cache_.unit, unit_);
  compare(cache_.factor, factor_);
  compare(cache_.placement, placement_);
  if (IsDerivedDataLocked()) return 0;
  if (!changed) return 0;
  // Vectors 0 and 1 stay valid, since these settings affect only what is computed from the data.
  for (int16_t v : kArrowVectors) InvalidateVector(v);
  if (request) RequestRecompute();
  return 1;
}

int16_t CQkVectorPlot::GetRangeVector(int16_t axis) {
  const bool full = GetVectorLength(0) > 0 && GetVectorLength(1) > 0 && GetVectorLength(2) > 0 &&
                    GetVectorLength(3) > 0;
  // Marks 10 and 11 stale if a setting changed, before the caller reads a range from them. The
  // request of 0 keeps a mere range query from asking for a recomputation.
  if (full) SyncVectorSettings(0);
  switch (axis) {
    // Vector 10 holds both ends of the arrows, so the axis spans them entirely; until all four
    // data vectors have values the plain x data serve instead.
    case 0: return full ? 10 : 0;
    case 1: return full ? 11 : 1;
    case 2: return 2;
    default: return 0;
  }
}

float CQkVectorPlot::GetDataMinimum(int16_t axis) { return QkRangeVectorMinimum(*this, axis); }
float CQkVectorPlot::GetDataMaximum(int16_t axis) { return QkRangeVectorMaximum(*this, axis); }

// Angles count as degrees for unit 1 and as radians otherwise. Point (1, 2), angle 0, length 4 and
// factor 0.5 give l = 2, dx = 2, dy = 0. An arrow that begins at the point runs from (1, 2) to (3,
// 2), one that ends there from (-1, 2) to (1, 2), and any other placement centres it, from (0, 2)
// to (2, 2).
void CQkVectorPlot::ComputeEndPoints(float x, float y, float angle, float length, int16_t unit, float factor,
                                     int16_t placement, float* beginX, float* beginY, float* endX, float* endY) {
  // The degree factor as the stored files were drawn with it.
  const long double t = unit == 1 ? static_cast<long double>(angle) * 0.0174533L : angle;
  const long double l = static_cast<long double>(factor) * length;
  const long double dx = l * std::cos(t), dy = l * std::sin(t);
  // Both ends start at the data point, so each placement needs to move only the ends that differ
  // from it.
  long double bx = x, by = y, ex = x, ey = y;
  if (placement == kQkArrowBegins) {
    ex = x + dx, ey = y + dy;
  } else if (placement == kQkArrowEnds) {
    bx = x - dx, by = y - dy;
  } else {
    bx = x - 0.5L * dx, by = y - 0.5L * dy, ex = x + 0.5L * dx, ey = y + 0.5L * dy;
  }
  *beginX = static_cast<float>(bx);
  *beginY = static_cast<float>(by);
  *endX = static_cast<float>(ex);
  *endY = static_cast<float>(ey);
}

int16_t CQkVectorPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  // A request for any one of the four computes all four, because they come out of the same pass.
  if (vector >= 13 && vector <= 16) return ComputePolar();
  if (vector == 10 || vector == 11) return ComputeLong(vector);
  return 1;
}

int16_t CQkVectorPlot::ComputePolar() {
  int16_t result = 0;
  const int16_t ends[] = {13, 14, 15, 16};
  try {
    PolarPass pass;
    pass.plot = this;
    GetAngleUnit(&pass.unit);
    GetLengthFactor(&pass.factor);
    GetPlacement(&pass.placement);
    bool data = true;
    // An angle or a length without its point gives no arrow, so all four data vectors must have
    // values.
    for (int16_t v = 0; v < 4; ++v) data = data && GetVectorLength(v) > 0;
    if (data) {
      const QkVectorBuffer buffers[] = {{0, pass.x}, {1, pass.y}, {2, pass.angle}, {3, pass.length}};
      ReadVectorsInChunks(&pass, nullptr, kQkVectorChunkPoints, 0, buffers);
      bool made = !pass.failed;
      // A holder is still null if no chunk delivered any rows, and that counts as no result.
      for (DsResultHolder* h : pass.holders) made = made && h;
      // Vector 13 goes first and decides the result; the other three follow only if it was stored.
      if (made) result = static_cast<int16_t>(StoreDerivedColumns(13, pass.holders[0]->columns));
      if (result == 1)
        for (int i = 1; i < 4; ++i) StoreDerivedColumns(ends[i], pass.holders[i]->columns);
    }
  } catch (const std::bad_alloc&) {
    result = 0;
  }
  // Emptying all four together keeps the begin and end columns from different computations from
  // being mixed.
  if (result != 1) QkStoreEmptyVectors(*this, ends);
  return result;
}

// Builds the begin coordinates followed by the end coordinates of one axis: x for vector 10, y for
// 11. Begins {1, 2} and ends {4, 5} are stored as {1, 2, 4, 5}, so the smallest and largest values
// cover whole arrows.
int16_t CQkVectorPlot::ComputeLong(int16_t vector) {
  int16_t form = 0;
  GetVectorForm(&form);
  const bool polar = form == 1;
  const bool x = vector == 10;
  int16_t result = 0;
  try {
    std::vector<float> begin, end;
    if (polar) {
      // In polar form the raw vectors 2 and 3 hold angle and length, so the ends are read from the
      // computed columns 13 to 16.
      begin = ReadVector(x ? 13 : 14);
      end = ReadVector(x ? 15 : 16);
    } else {
      // An arrow belongs to its row: where any of its four values is
      // missing, the row has no extent.
      std::vector<float> data[4];
      size_t rows = 0;
      // The longest vector sets the row count; rows beyond the end of a shorter one count as
      // missing below.
      for (int16_t v = 0; v < 4; ++v) rows = std::max(rows, (data[v] = ReadVector(v)).size());
      bool all = true;
      for (const auto& d : data) all = all && !d.empty();
      if (all) {
        // Starting from missing values lets the loop skip an incomplete row and still keep its
        // place.
        begin.assign(rows, kGsysMissing);
        end.assign(rows, kGsysMissing);
        for (size_t i = 0; i < rows; ++i) {
          bool missing = false;
          for (const auto& d : data) missing = missing || i >= d.size() || GsysIsMissingValue(d[i]);
          if (missing) continue;
          begin[i] = data[x ? 0 : 1][i];
          end[i] = data[x ? 2 : 3][i];
        }
      }
    }
    if (!begin.empty() && !end.empty()) {
      begin.insert(begin.end(), end.begin(), end.end());
      result = static_cast<int16_t>(StoreDerivedVector(vector, begin));
    }
  } catch (const std::bad_alloc&) {
    result = 0;
  }
  // An earlier result must not outlive a failed computation, so the vector is emptied.
  if (result != 1) StoreDerivedVector(vector, {});
  return result;
}

// The address comes back untyped, so each member's type has to match the type given for its id in
// kEntries. An unknown id gives null.
void* CQkVectorPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1362: return &xAxis_;
    case 1363: return &yAxis_;
    case 1364: return &thirdAxis_;
    case 1183: return &hidden_;
    case 1083: return &outputMode_;
    case 1236: return &lineStyle_;
    case 1233: return &lineWidth_;
    case 1237: return &lineColor_;
    case 1179: return &code1_;
    case 1176: return &option_;
    case 1178: return &code2_;
    case 1177: return &headSize_;
    case 1180: return &headWidth_;
    case 1465: return &form_;
    case 1499: return &placement_;
    case 1003: return &unit_;
    case 1239: return &factor_;
    default: return nullptr;
  }
}

void CQkVectorPlot::CopyFrom(const CQkVectorPlot& other) {
  // The base part is copied first. The settings cache is not copied, so the next check compares
  // the copied settings with this object's own cache and marks the arrow vectors stale where they
  // differ.
  QkGraphClass::CopyFrom(other);
  xAxis_ = other.xAxis_;
  yAxis_ = other.yAxis_;
  thirdAxis_ = other.thirdAxis_;
  hidden_ = other.hidden_;
  outputMode_ = other.outputMode_;
  lineStyle_ = other.lineStyle_;
  lineWidth_ = other.lineWidth_;
  lineColor_ = other.lineColor_;
  code1_ = other.code1_;
  option_ = other.option_;
  code2_ = other.code2_;
  headSize_ = other.headSize_;
  headWidth_ = other.headWidth_;
  form_ = other.form_;
  placement_ = other.placement_;
  unit_ = other.unit_;
  factor_ = other.factor_;
}

// ---------------------------------------------------------------- the drawer
int CQkVectorPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkVectorPlot*>(GetPlot());
  if (!plot) return 1;
  // A change has just requested a recomputation, so nothing is drawn from the stale vectors.
  if (plot->SyncVectorSettings(1)) return 1;
  // The four data vectors are required in both forms, even though form 1 draws from the computed
  // columns.
  for (int16_t v = 0; v < 4; ++v)
    if (plot->GetVectorLength(v) <= 0) return 1;
  int16_t hidden = 0, form = 0;
  plot->GetHidden(&hidden);
  if (hidden == 1) return 1;
  // The record carries the attributes, set once here, along with the coordinate arrays that every
  // chunk overwrites.
  QKVECTORCHUNK r{};
  plot->GetArrowCode1(&r.code1);
  plot->GetArrowOption(&r.option);
  plot->GetArrowCode2(&r.code2);
  plot->GetHeadSize(&r.headSize);
  plot->GetHeadWidth(&r.headWidth);
  plot->GetLineWidth(&r.lineWidth);
  plot->GetLineStyle(&r.lineStyle);
  plot->GetLineColor(&r.lineColor);
  plot->GetVectorForm(&form);
  plot->GetOutputMode(&r.outputMode);
  plot->PrepareUnits();
  // Form 1 reads the computed ends 13 to 16; any other form takes vectors 0 to 3 as begin x, begin
  // y, end x and end y directly.
  const int16_t first = form == 1 ? 13 : 0;
  const QkVectorBuffer buffers[] = {{first, r.beginX},
                                    {static_cast<int16_t>(first + 1), r.beginY},
                                    {static_cast<int16_t>(first + 2), r.endX},
                                    {static_cast<int16_t>(first + 3), r.endY}};
  try {
    plot->ReadVectorsInChunks(this, &r, kQkVectorChunkPoints, 0, buffers);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

void CQkVectorPlotDrawer::SetOutputMode(int16_t mode) { QkGcSetOutputMode(mode); }

void CQkVectorPlotDrawer::SetLineAttributes(int16_t style, int16_t width, int16_t colour, int16_t* ok) {
  *ok = 0;
  // A style of 0 or less leaves ok at 0 and the pen unchanged, and DrawChunk then draws no arrows.
  if (style <= 0) return;
  // Colours outside 0 to 99 fall back to 1.
  if (colour < 0 || colour > 99) colour = 1;
  QkGcSetLineStyle(style);
  QkGcSetPenWidth(width);
  QkGcSetColor(1, colour);
  QkGcSetColor(2, colour);
  *ok = 1;
}

int16_t CQkVectorPlotDrawer::DrawChunk(int32_t count, int16_t, QKVECTORCHUNK* r) {
  // A head width of 0 gives ratio 0: the shaft alone.
  const float ratio = r->headWidth != 0.0f ? static_cast<float>(r->headSize / (0.5 * r->headWidth)) : 0.0f;
  char code[16];
  // The two codes are written side by side, so 1 and 2 become "12". Two 16-bit values take at most
  // 6 characters each, which fits with the terminator.
  std::snprintf(code, sizeof code, "%d%d", r->code1, r->code2);
  int16_t ok = 0;
  SetLineAttributes(r->lineStyle, r->lineWidth, r->lineColor, &ok);
  // The plot is marked as drawn before ok is tested, so this happens even when the line style
  // suppresses the arrows.
  QkMarkPlotDrawn();
  const float head = QkPlotSymbolHeight(GetPlot(), r->headSize);
  if (!ok) return 1;
  // The count is held to the size of the coordinate arrays, so the loop cannot read past them.
  const int32_t n = std::clamp<int32_t>(count, 0, kQkVectorChunkPoints);
  for (int32_t i = 0; i < n; ++i) {
    // One missing coordinate drops the whole arrow; this also skips the rows PolarPass filled with
    // missing values.
    if (GsysIsMissingValue(r->beginX[i]) || GsysIsMissingValue(r->beginY[i]) || GsysIsMissingValue(r->endX[i]) ||
        GsysIsMissingValue(r->endY[i]))
      continue;
    SetOutputMode(r->outputMode);
    QkGcArrow(r->beginX[i], r->beginY[i], r->endX[i], r->endY[i], ratio, head, code, r->option);
  }
  return 1;
}
