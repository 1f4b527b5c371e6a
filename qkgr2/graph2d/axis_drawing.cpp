// Drawing a 2D axis: the state the axis pair reads, the passes of an
// opposite-side axis, and the axis's drawer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "axis_drawing.h"
#include "qkgc.h"

namespace {

// Draws a 2D axis through the shared state from QkGcState and works out the rectangles used for
// hit testing. DrawContents computes the range, runs DrawAxis and turns the box the state
// collected into those rectangles, which HitTest and the bounds methods read. Paint loads grids
// and pen into the state and runs the same DrawAxis on the given surface. Because the state is
// shared, fields set for one axis or pass are reset or restored before the next where they would
// otherwise show.
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string Spec(const QkGcAxisSpec& a) {
  return std::string("\"") + (a.format ? a.format : "") + "\" " + Number(a.minimum) + " " + Number(a.maximum) +
         " " + Number(a.first) + " " + Number(a.step) + " " + Number(a.last);
}

void Grid(int16_t horizontal, int16_t vertical) {
  QkGcSetMajorGrid(horizontal, vertical);
  QkGcLogLine("gc grid " + std::to_string(horizontal) + " " + std::to_string(vertical));
}

void Crossing(int16_t on) {
  QkGcSetCrossing(on);
  QkGcLogLine("gc crossing " + std::to_string(on));
}

// The pair by direction and scale: the log calls take the flag F where the
// linear one takes the format.
void DrawPair(const char* call, const QkGcAxisSpec& horizontal, const QkGcAxisSpec& vertical, int16_t flag) {
  // A horizontal log axis from 1 to 100 beside the default other direction logs as: gc logx 1 "" 1
  // 100 1 0 100 | "" 0 11 0 1 11. Each side is format, minimum, maximum, first, step, last.
  std::string line = std::string("gc ") + call + " ";
  if (horizontal.logarithmic) line += std::to_string(flag) + " ";
  line += Spec(horizontal) + " | ";
  if (vertical.logarithmic) line += std::to_string(flag) + " ";
  QkGcLogLine(line + Spec(vertical));
  QkCallAxisPairHook();
  QkGcDrawAxisPair(horizontal, vertical);
}

// A product of a length by the scale as a state word.
int16_t Scaled(double length, double scale) { return QkSaturateWord(length * scale); }

// Minimum slots start high and maximum slots low, so the first point drawn can set both. If
// nothing is drawn the box stays inverted, which Empty detects.
void ResetBox(NumericsWork* s, int d) {
  s->axisBox[d][0] = s->axisBox[d][2] = 32767;
  s->axisBox[d][1] = s->axisBox[d][3] = -32767;
}

}  // namespace

void QkNoticeOnce::Report(const std::string& cause, int number, const std::string& text) {
  // Repainting with the same bad range stays quiet. Just the latest cause is kept, so causes A, B,
  // A make three reports.
  if (cause == cause_) return;
  cause_ = cause;
  UtlReportMessageAt(number, text, kUtlNoPosition, kUtlNoPosition);
}

int QkPlotAreaDeviceRect(CQkGcGraph2D* graph, QkRect* rect) {
  CQkGraphSheet* sheet = graph ? QkSheetOf(graph) : nullptr;
  NumericsWork* s = QkGcState();
  if (!sheet || !s) return 0;
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, 0});
  units.Fill(sheet);
  QkPointValue o = graph->GetPoint(kGsysPlotOrigin), z = graph->GetPoint(kGsysPlotSize),
               p = graph->GetPoint(kGsysGraphPosition);
  auto in = [&](float v) { return static_cast<double>(QkUnitsToInches(units.FloatCode(), v)) * s->scale; };
  // At scale 600, position 1, origin 0.5 and size 4 inches give x0 900 and x1 3300. The far edges
  // build on x0 and y0 before these are narrowed to the rectangle's type.
  double x0 = QkSaturateWord(in(p.x)) + in(o.x), y0 = QkSaturateWord(in(p.y)) + in(o.y);
  rect->x0 = QkGcSaturate(x0);
  rect->y0 = QkGcSaturate(y0);
  rect->x1 = QkGcSaturate(x0 + in(z.x));
  rect->y1 = QkGcSaturate(y0 + in(z.y));
  return 1;
}

// Makes one pass for a plain axis. With an opposite mode it makes two, the far side first and the
// own side second, so the state's box ends up describing the own side. Returns 0 before changing
// the state when the graph, sheet, state or units are missing.
int CQkGcAxis2D::DrawAxis(int draw, int16_t argumentA, int16_t argumentB, QkNoticeOnce* notice) {
  CQkGcGraph2D* graph = dynamic_cast<CQkGcGraph2D*>(GetOwner());
  CQkGraphSheet* sheet = QkSheetOf(this);
  NumericsWork* s = QkGcState();
  if (!graph || !sheet || !s) return 0;
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, 0});
  if (!units.Fill(sheet)) return 0;
  auto inches = [&](float v) { return QkUnitsToInches(units.FloatCode(), v); };
  QkPointValue origin = graph->GetPoint(kGsysPlotOrigin), size = graph->GetPoint(kGsysPlotSize);
  const float ox = inches(origin.x), oy = inches(origin.y), width = inches(size.x), height = inches(size.y);
  const float offset = inches(offset_);
  const double scale = s->scale;

  // Minor divisions: a minor interval far below the major one gives 1.
  double divisions = range_.minor == 0 ? 0 : std::fabs(range_.major / range_.minor);
  // NaN fails the > test, so it is asked for separately. Major 2 over minor 0.5 gives 4; a zero
  // minor interval stays at 0.
  if (divisions > 100 || std::isnan(divisions)) divisions = 1;
  const int16_t minorCount = QkSaturateWord(divisions);

  s->thirdSize = QkSaturateWord(GetSize());
  s->majorTickLength = Scaled(inches(majorLength_), scale);
  s->majorTickStyle = majorStyle_;
  s->minorTickLength = Scaled(inches(minorLength_), scale);
  s->minorTickStyle = minorStyle_;
  s->axisOffset[0] = s->axisOffset[1] = 0;
  s->labelSide = 0;
  const uint8_t savedBytes[4] = {s->passBytes[0], s->passBytes[1], s->minorGrid[0], s->minorGrid[1]};
  const int16_t savedY = s->yLine, savedX = s->xLine;
  const uint8_t savedSide = s->labelSide;

  int16_t code = GetPositionCode();
  const bool log = log_ != 0;
  int16_t side = side_;
  // The pair call needs a range for the other direction too. Without a crossed axis it is 0 to 11
  // with step 1; a crossed axis from 0 to 10 gives that range with step 5. A zero or NaN span
  // falls back to step 0.01.
  float otherMinimum = 0, otherMaximum = 11, half = 1;
  int16_t crossedOwn = 0;
  if (crossing_) {
    if (CQkGcAxis2D* crossed = graph->GetAxis(IsVertical() ? 0 : 1, crossed_)) {
      otherMinimum = crossed->GetAxisMinimum();
      otherMaximum = crossed->GetAxisMaximum();
      half = std::fabs(otherMaximum - otherMinimum) * 0.5f;
      if (!(half > 0)) half = 0.01f;
      crossedOwn = crossed->crossing_;
    }
  }
  int passes = 1;
  if (opposite_) {
    passes = 2;
    s->passBytes[0] = s->passBytes[1] = s->minorGrid[0] = s->minorGrid[1] = 0;
    // Later code only asks whether side is 4: mode 2 keeps the label colour in the far-side pass,
    // while the other modes set it to -1 there.
    side = opposite_ == 2 ? 4 : side ? 3 : 2;
  } else if (!crossing_ || crossedOwn) {
    Crossing(crossing_);
  } else {
    Crossing(1);
    s->crossDirection = (code == 1 || code == 3) ? 4 : 2;
  }
  const int16_t plotWidth = s->extentWidth;
  const float plotHeight = s->extentHeight;
  int16_t savedColor = s->labelColor;
  if (passes == 2) {
    if (side != 4) s->labelColor = -1;
    // Turns the code to the far side and moves the line across the plot. For a left axis with
    // yLine 100 and plot width 3000, the code becomes 2 and yLine 3100; with layoutSwitch[1] off,
    // the pass negates that, and the restore afterwards puts back 100.
    switch (code) {
      case 0: code = 2, s->yLine = QkSaturateWord(s->yLine + static_cast<double>(plotWidth)); break;
      case 1: code = 3, s->xLine = QkSaturateWord(s->xLine - std::trunc(plotHeight)); break;
      case 2: code = 0, s->yLine = QkSaturateWord(s->yLine - static_cast<double>(plotWidth)); break;
      case 3: code = 1, s->xLine = QkSaturateWord(s->xLine + std::trunc(plotHeight)); break;
      default: break;
    }
  }
  for (int pass = 0; pass < passes; ++pass) {
    // Right and upper axes face the other way, so placements 0 and 1 trade places there; other
    // values pass unchanged.
    const int16_t swapped = placement_ == 0 ? 1 : placement_ == 1 ? 0 : placement_;
    const int16_t offsetWord = Scaled(offset, scale);
    float fx = ox, fy = oy;
    switch (code) {
      case 0:
        // In these state arrays index 1 is the vertical direction and 0 the horizontal one. Codes
        // 0 and 2 therefore share a box, and the reset drops what the far-side pass drew.
        ResetBox(s, 1), s->labelSide = 0, s->placement[1] = placement_, s->minorCount[1] = minorCount;
        // The frame moves outward by the offset, and axisOffset gets it with the opposite sign.
        // With ox 1, width 4 and offset 0.25, the frame goes to 0.75 for a left axis and to 5.25
        // for a right one.
        if (draw) fx = ox - offset, s->axisOffset[1] = offsetWord;
        break;
      case 1:
        ResetBox(s, 0), s->labelSide = 1, s->placement[0] = swapped, s->minorCount[0] = minorCount;
        if (draw) fy = oy + height + offset, s->axisOffset[0] = QkSaturateWord(-static_cast<double>(offsetWord));
        if (s->layoutSwitch[0])
          s->labelOffset[0] = QkSaturateWord(-(2.0 * s->labelOffset[0] + plotHeight + std::fabs(s->majorTickLength)));
        else
          s->xLine = QkSaturateWord(-static_cast<double>(s->xLine));
        break;
      case 2:
        ResetBox(s, 1), s->labelSide = 1, s->placement[1] = swapped, s->minorCount[1] = minorCount;
        if (draw) fx = ox + width + offset, s->axisOffset[1] = QkSaturateWord(-static_cast<double>(offsetWord));
        if (s->layoutSwitch[1])
          s->labelOffset[1] = QkSaturateWord(-(2.0 * s->labelOffset[1] + std::fabs(s->majorTickLength) + plotWidth));
        else
          s->yLine = QkSaturateWord(-static_cast<double>(s->yLine));
        s->rightAxis = 1;
        break;
      case 3:
        ResetBox(s, 0), s->labelSide = 0, s->placement[0] = placement_, s->minorCount[0] = minorCount;
        if (draw) fy = oy - offset, s->axisOffset[0] = offsetWord;
        break;
      default:
        break;
    }
    // Has to follow the switch, which has just written the placement. Mode 3 replaces it for the
    // far side; the own-side pass then writes the normal one again.
    if (pass == 0 && opposite_ == 3) s->placement[code == 1 || code == 3 ? 0 : 1] = 3;
    QkGcSetFrameOrigin(fx, fy);
    QkGcLogLine("gc origin " + Number(fx) + " " + Number(fy));
    for (int i = 0; i < 2; ++i) s->layoutWords[2 + i] = s->layoutWords[i];
    QkGcSetFrameSize(width, height);
    QkGcLogLine("gc size " + Number(width) + " " + Number(height));

    // The linear spec points into this buffer, so it must live until the pair is drawn.
    char format[10];
    QkTickLabelFormat(argumentB, argumentA, range_.firstTick, range_.major, log_, format);
    const int16_t flag = log && argumentB == 3 ? 0 : 1;
    const QkGcAxisSpec dummy{"", otherMinimum, otherMaximum, otherMinimum, half, otherMaximum, 0};
    const bool vertical = code == 0 || code == 2;
    const bool wrongRange = !(range_.minimum > 0) || !(range_.maximum > 0);
    const std::string cause = "log " + Number(range_.minimum) + " " + Number(range_.maximum);
    auto logRange = [&]() {
      // A good range clears the notice, so the same bad range is reported again if it returns
      // later.
      if (!wrongRange) {
        if (notice) notice->Clear();
        return;
      }
      const char* text = "A log axis range cannot contain negative numbers";
      if (notice)
        notice->Report(cause, 10246, text);
      else
        UtlReportMessageAt(10246, text, kUtlNoPosition, kUtlNoPosition);
    };
    const QkGcAxisSpec logSpec{"", QkRoundToOneDigit(range_.minimum), QkPositiveOrDefault(range_.maximum),
                               QkRoundToOneDigit(range_.minimum), 0, QkPositiveOrDefault(range_.maximum), 1};
    const QkGcAxisSpec linear{format, range_.minimum, range_.maximum, range_.firstTick, range_.major,
                              range_.lastTick, 0};
    if (vertical && log) {
      if (s->axisSelect == 4) logRange();
      DrawPair("logy", dummy, logSpec, flag);
    } else if (vertical) {
      if (s->labelStyle[1] == 3) s->labelStyle[1] = 0;
      DrawPair("axes", dummy, linear, flag);
    } else if (log) {
      // DrawContents and DrawForLayout set logMessage to -1, which keeps this report out of their
      // runs for a horizontal axis.
      if (s->logMessage >= 0 && s->axisSelect == 2) logRange();
      DrawPair("logx", logSpec, dummy, flag);
    } else {
      if (s->labelStyle[0] == 3) s->labelStyle[0] = 0;
      DrawPair("axes", linear, dummy, flag);
    }
    s->rightAxis = 0;
    // After the first pass this restores the grid bytes and label colour and turns code back to
    // the own side, which the second pass draws. It runs again after the second pass, where just
    // the restoring matters.
    if (passes == 2) {
      s->passBytes[0] = savedBytes[0], s->passBytes[1] = savedBytes[1];
      s->minorGrid[0] = savedBytes[2], s->minorGrid[1] = savedBytes[3];
      Crossing(crossing_);
      if (side != 4) s->labelColor = savedColor;
      switch (code) {
        case 0: code = 2, s->yLine = savedY; break;
        case 1:
          code = 3;
          if (s->layoutSwitch[0])
            s->labelOffset[0] = QkSaturateWord(-(std::fabs(s->majorTickLength) + plotHeight / 2 + s->labelOffset[0]));
          else
            s->xLine = savedX;
          break;
        case 2:
          code = 0;
          if (s->layoutSwitch[1])
            s->labelOffset[1] = QkSaturateWord(-(std::fabs(s->majorTickLength) + plotWidth / 2.0 + s->labelOffset[1]));
          else
            s->yLine = savedY;
          break;
        case 3: code = 1, s->xLine = savedX; break;
        default: break;
      }
      // The own side's pass draws in full.
      if (pass == 0) savedColor = s->labelColor;
    }
  }
  s->labelSide = savedSide;
  return 1;
}

void CQkGcAxis2D::DrawForLayout() {
  PrepareUnits();
  QkGcState()->logMessage = -1;
  DrawAxis(1, 0, -1);
}

// ---------------------------------------------------------------- the drawer
CQkCmdItem* CQkGcAxis2D::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkAxis2DDrawer(this, host);
}

CQkCmdItem* CQkAxis2DDrawer::HitTest(const POINT* point) {
  if (!point) return nullptr;
  // Both rectangles date from the last DrawContents; one that is not valid is passed over.
  if ((axis_.valid && GsysPointInRect(axis_.rect, *point)) ||
      (opposite_.valid && GsysPointInRect(opposite_.rect, *point)))
    return this;
  return nullptr;
}

int CQkAxis2DDrawer::GetBounds(QkRect* bounds) {
  if (!bounds || !axis_.valid) return 0;
  *bounds = opposite_.valid ? GsysUnionRect(axis_.rect, opposite_.rect) : axis_.rect;
  return 1;
}

int CQkAxis2DDrawer::GetSecondBounds(QkRect* bounds) {
  if (!bounds || !opposite_.valid) return 0;
  *bounds = opposite_.rect;
  return 1;
}

int CQkAxis2DDrawer::InvalidateBounds(int16_t mode) {
  CQkSheetController* host = GetHost();
  if (!host) return 0;
  int any = 0;
  for (QkDrawnRect* r : {&axis_, &opposite_})
    if (r->valid) QkInvalidateSheetRect(host, mode, &r->rect), any = 1;
  return any;
}

namespace {

// Makes the child by type name when the axis lacks it, with one attribute
// set inside a change opened on it.
void EnsureChild(CQkGcAxis2D* axis, const char* typeName, uint16_t id, int16_t value) {
  // An existing child ends the call here, so the value goes to a newly made child and does not
  // overwrite a setting changed since.
  if (axis->FindChild(typeName, 1)) return;
  uint16_t cache[2] = {0, 0};
  CQkCmdObject* child = CmdCreateObjectByClassName(typeName, cache, "", "");
  if (!child) return;
  UtlRef<CQkCmdObject> hold(child);
  child->ReleaseReference();
  axis->AddChild(child, typeName, typeName);
  CQkAttrValue record(id, value);
  record.Apply(child, nullptr);
}


}  // namespace

int CQkAxis2DDrawer::Paint(CQkDrawingSurface* surface) {
  CQkGcAxis2D* axis = Axis();
  if (!axis) return 0;
  const bool vertical = axis->GetPositionCode() == 0 || axis->GetPositionCode() == 2;
  // Comes before the hidden test, so a hidden axis gets its children too. Id 1183, set to 1 on a
  // new title, is the one the axis uses for its own Hidden.
  EnsureChild(axis, vertical ? "Axis2DLabelY" : "Axis2DLabelX", 1220, 2);
  EnsureChild(axis, vertical ? "YAxisTitle" : "XAxisTitle", 1183, 1);
  int16_t hidden = 0;
  axis->GetHidden(&hidden);
  if (hidden) return 1;
  QkCurrentSurface current(surface);
  axis->PrepareUnits();
  NumericsWork* s = QkGcState();
  int16_t grid = 0, minorGrid = 0, gridValue = 0, minorValue = 0, gridStyle = 0, minorStyle = 0;
  axis->GetMajorGrid(&grid), axis->GetMinorGrid(&minorGrid), axis->GetMajorGridValue(&gridValue);
  axis->GetMinorGridValue(&minorValue), axis->GetMajorGridStyle(&gridStyle), axis->GetMinorGridStyle(&minorStyle);
  const int d = vertical ? 1 : 0;
  if (vertical)
    Grid(0, grid);
  else
    Grid(grid, 0);
  s->minorGrid[d] = static_cast<uint8_t>(minorGrid);
  s->majorGridStyle[d] = gridStyle;
  s->minorGridStyle[d] = minorStyle;
  // Here index 0 is major and 1 is minor, unlike the arrays just above, which go by direction.
  s->gridValue[0] = gridValue;
  s->gridValue[1] = minorValue;
  int16_t style = axis->GetLineStyle(), width = axis->GetLineWidth();
  QkGcSetLineStyle(style);
  QkGcLogLine("gc linestyle " + std::to_string(style));
  QkGcSetPenWidth(width);
  QkGcLogLine("gc penwidth " + std::to_string(width));
  s->axisSelect = vertical ? 4 : 2;
  axis->DrawAxis(1, 0, 0, &notice_);
  // Cleared again so that the next axis drawn does not bring out this one's grid lines.
  Grid(0, 0);
  s->minorGrid[0] = s->minorGrid[1] = 0;
  return 1;
}

namespace {

// The box a direction drew, as left, top (minimum y), right, bottom.
QkRect BoxOf(const NumericsWork* s, int d) {
  const int16_t* b = s->axisBox[d];
  return {b[0], b[2], b[1], b[3]};
}

// Mirrored about the plot area: across it for vertical axes, up or down
// for horizontal ones, so that it falls on the opposite line.
QkRect Mirrored(QkRect box, const QkRect& plot, bool vertical) {
  if (vertical) {
    // Reflection maps x to x0 + x1 - x and swaps the ends: in a plot from 1000 to 4000, a box from
    // 900 to 1000 becomes 4000 to 4100.
    int sum = plot.x0 + plot.x1;
    return {QkSaturateWord(sum - box.x1), box.y0, QkSaturateWord(sum - box.x0), box.y1};
  }
  int sum = plot.y0 + plot.y1;
  return {box.x0, QkSaturateWord(sum - box.y1), box.x1, QkSaturateWord(sum - box.y0)};
}

// Equal edges do not count as empty, so a bare axis line of no width still gets a rectangle.
bool Empty(const QkRect& r) { return r.x1 < r.x0 || r.y1 < r.y0; }

QkRect Inflated(QkRect r, int margin) {
  return {QkSaturateWord(r.x0 - margin), QkSaturateWord(r.y0 - margin), QkSaturateWord(r.x1 + margin),
          QkSaturateWord(r.y1 + margin)};
}

}  // namespace

void CQkAxis2DDrawer::DrawContents() {
  CQkGcAxis2D* axis = Axis();
  if (!axis) return;
  // Cleared first, so an early return leaves no old rectangle to hit.
  axis_.valid = 0;
  opposite_.valid = 0;
  // Must precede DrawAxis, which takes its limits and ticks from the computed range.
  axis->ComputeRange();
  axis->PrepareUnits();
  NumericsWork* s = QkGcState();
  // Half the axis size, but at least 2: size 10 gives 5, size 3 gives 2.
  int margin = static_cast<int>(axis->GetSize() / 2);
  if (margin < 2) margin = 2;
  const bool vertical = axis->IsVertical();
  s->axisSelect = vertical ? 4 : 2;
  s->logMessage = -1;
  QkGcSetLineStyle(1);
  // Measured on no surface: the boxes come from what would be drawn.
  CQkSheetController* host = GetHost();
  UtlRef<CQkDrawingSurface> sheetSurface(host ? host->GetSheetSurface() : nullptr);
  QkCurrentSurface current(sheetSurface.get());
  if (!axis->DrawAxis(1, 0, -1, &notice_)) return;
  QkRect box = BoxOf(s, vertical ? 1 : 0);
  if (!Empty(box)) {
    axis_.rect = Inflated(box, margin);
    axis_.valid = 1;
  } else {
    axis_.rect.x0 = box.x0;
  }
  int16_t opposite = 0;
  axis->GetOppositeMode(&opposite);
  QkRect plot;
  // The far side is mirrored instead of measured, because the own-side pass has reset the box both
  // share. Mirroring starts from the bare box, so the margin is added once.
  if (opposite && !Empty(box) && QkPlotAreaDeviceRect(QkGraphOf(axis), &plot)) {
    opposite_.rect = Inflated(Mirrored(box, plot, vertical), margin);
    opposite_.valid = 1;
  }
}
