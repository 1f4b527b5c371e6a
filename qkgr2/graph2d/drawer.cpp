// The 2D graph's drawer: the outlines of the graph's frame and plot area,
// painted in their drawing settings, hit, bounded and tracked, and the
// squares it offers at its axis crossings while a plot is dragged.
#include <algorithm>
#include <cmath>

#include "drops.h"
#include "graph2d.h"
#include "qkgc.h"
#include "tracker.h"

// Either converter may still be null, as an outline can be made and dropped without its setters
// being called.
CQkPreparedTarget::~CQkPreparedTarget() {
  if (units_) units_->ReleaseReference();
  if (context_) context_->ReleaseReference();
}

int CQkPreparedTarget::SetUnitObject(CQkConverter* units) {
  QkHandOut(&units_, units);
  return 1;
}

int CQkPreparedTarget::SetContext(CQkConverter* context) {
  QkHandOut(&context_, context);
  return 1;
}

// Walks the corners around the rectangle, so they can be drawn as a polygon in this order. Plain
// inch scaling is worked out first and serves when there is no context. Rounding and saturating
// keep a far-off corner within the range of a device word.
int CQkGraphOutline::GetPointList(POINT points[4]) const {
  QkPointValue corners[4] = {{a_.x, a_.y}, {b_.x, a_.y}, {b_.x, b_.y}, {a_.x, b_.y}};
  for (int i = 0; i < 4; ++i) {
    QkPointValue device = {static_cast<float>(GsysInchesToSheet(corners[i].x)),
                           static_cast<float>(GsysInchesToSheet(corners[i].y))};
    if (context_) context_->FromSystem(&corners[i], &device);
    points[i] = {QkSaturateWord(std::lround(device.x)), QkSaturateWord(std::lround(device.y))};
  }
  return 4;
}

// Tests in inches, so the tolerance is in inches too, not device units. A point the context cannot
// convert back counts as a miss.
int CQkGraphOutline::ContainsDevice(POINT point, float tolerance) const {
  QkPointValue device{static_cast<float>(point.x), static_cast<float>(point.y)};
  QkPointValue inches{static_cast<float>(device.x * kGsysInchesPerSheetUnit),
                      static_cast<float>(device.y * kGsysInchesPerSheetUnit)};
  if (context_ && !context_->ToSystem(&device, &inches)) return 0;
  return Contains(inches, tolerance);
}

// No part of the graph is marked as tracked at the start or end of a drawer's life; CreateTracker
// sets the mark in between.
CQkGraph2DDrawer::CQkGraph2DDrawer(CQkSheetController* host, CQkGcGraph2D* graph) : CQkDrawer(graph, host) {
  if (graph) graph->SetTrackedPart(0, 0);
}

CQkGraph2DDrawer::~CQkGraph2DDrawer() {
  if (CQkGcGraph2D* graph = Graph()) graph->SetTrackedPart(0, 0);
  if (plot_) plot_->ReleaseReference();
  if (frame_) frame_->ReleaseReference();
}

CQkGcGraph2D* CQkGraph2DDrawer::Graph() { return dynamic_cast<CQkGcGraph2D*>(GetGraphObject()); }

// Makes both outlines afresh from the graph's present geometry. Without a graph or its converter
// it returns early and the previous outlines stay. Either outline may end up null, which painting
// and hit testing allow for.
void CQkGraph2DDrawer::BuildOutlines() {
  CQkGcGraph2D* graph = Graph();
  if (!graph) return;
  CQkCoordConverter* converter = graph->GetGraphConverter();
  if (!converter) return;
  UtlRef<CQkCoordConverter> hold(converter);
  // Converts two opposite corners: a position of (1, 1) with size (5, 4) sends (1, 1) and (6, 5)
  // through the converter. Null if either fails. The reference added here is the one the drawer's
  // destructor releases.
  auto outline = [](CQkCoordConverter* through, QkPointValue at, QkPointValue size) {
    QkPointValue a, b;
    if (!through->Forward(at, &a) || !through->Forward({at.x + size.x, at.y + size.y}, &b)) return (CQkGraphOutline*)nullptr;
    auto* made = new CQkGraphOutline(a, b);
    made->AddReference();
    return made;
  };
  // The old outlines have to be let go here, because the assignments below overwrite the pointers
  // without releasing anything.
  QkHandOut<CQkGraphOutline>(&frame_, nullptr);
  QkHandOut<CQkGraphOutline>(&plot_, nullptr);
  // The frame in sheet coordinates; the plot area in the graph's.
  frame_ = outline(converter, graph->GetPoint(kGsysGraphPosition), graph->GetPoint(kGsysGraphSize));
  if (frame_) SetupConverter(frame_);
  auto* units = dynamic_cast<CQkCoordConverter*>(graph->GetUnitObject());
  // The plot area goes through the graph's unit object rather than the sheet converter, so its
  // units and context are attached by hand instead of by SetupConverter.
  if (units) plot_ = outline(units, graph->GetPoint(kGsysPlotOrigin), graph->GetPoint(kGsysPlotSize));
  if (plot_) {
    if (CQkConverter* u = graph->GetUnitObject()) plot_->SetUnitObject(u);
    if (CQkConverter* context = GetObjectContext()) plot_->SetContext(context);
  }
}

// The settings are five consecutive words of the graph, starting at the given index: line style,
// line colour, width, fill pattern, fill colour. The caller makes sure that there is a graph.
void CQkGraph2DDrawer::PaintOutline(CQkDrawingSurface* surface, CQkGraphOutline* outline, int words) {
  CQkGcGraph2D* graph = Graph();
  int16_t style = graph->GetWord(words), color = graph->GetWord(words + 1), width = graph->GetWord(words + 2),
          pattern = graph->GetWord(words + 3), fill = graph->GetWord(words + 4);
  // The brush word is kept with the graph; no surface takes it.
  surface->SetLineStyle(&style);
  // Style 0 replaces the stored colour by index -1.
  QkColorIndex line = style == 0 ? static_cast<QkColorIndex>(-1) : static_cast<QkColorIndex>(color);
  surface->SetLineColor(&line);
  surface->SetLineWidth(&width);
  surface->SetFillPattern(&pattern);
  QkColorIndex fillColor = static_cast<QkColorIndex>(fill);
  surface->SetFillColor(&fillColor);
  POINT points[4];
  int count = outline->GetPointList(points);
  surface->DrawPolygon(points, count);
}

// The frame is painted first so that its fill does not cover the plot area. A missing outline is
// skipped and the result is still 1.
int CQkGraph2DDrawer::Paint(CQkDrawingSurface* surface) {
  counter_ = 0;
  CQkGcGraph2D* graph = Graph();
  if (!graph || !surface) return 0;
  if (frame_) PaintOutline(surface, frame_, kQkFrameWords);
  if (plot_) PaintOutline(surface, plot_, kQkPlotAreaWords);
  return 1;
}

// The plot area is tried first, since a point inside it is normally inside the frame too. Both
// hits return this drawer; plotAreaHit_ alone tells them apart, and CreateTracker reads it, so the
// hit test has to come before the tracker is made.
CQkCmdItem* CQkGraph2DDrawer::HitTest(const POINT* point) {
  plotAreaHit_ = 0;
  if (!point) return nullptr;
  if (plot_ && plot_->ContainsDevice(*point, 0.0f)) {
    plotAreaHit_ = 1;
    return this;
  }
  if (frame_ && frame_->ContainsDevice(*point, 0.0f)) return this;
  return nullptr;
}

// Covers the frame only. The corners are sorted by minimum and maximum because a context may flip
// an axis, leaving the first corner at the larger coordinate.
int CQkGraph2DDrawer::GetBounds(QkRect* bounds) {
  if (!frame_ || !bounds) return 0;
  POINT corners[4];
  frame_->GetPointList(corners);
  int16_t x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (const POINT& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  *bounds = {x0, y0, x1, y1};
  return 1;
}

CQkCmdItem* CQkGraph2DDrawer::CreateTracker() {
  CQkGcGraph2D* graph = Graph();
  if (!graph) return nullptr;
  try {
    // Follows the last hit test: the plot area if that was hit, otherwise the frame. The tracker
    // is given the dragged part's position and size first, then the other part's.
    if (plotAreaHit_) {
      graph->SetTrackedPart(1, 0);
      return new CQkGraph2DRectTracker(this, 1, kGsysPlotOrigin, kGsysPlotSize, kGsysGraphPosition, kGsysGraphSize, 0);
    }
    graph->SetTrackedPart(0, 1);
    return new CQkGraph2DRectTracker(this, 1, kGsysGraphPosition, kGsysGraphSize, kGsysPlotOrigin, kGsysPlotSize, 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The graph's own coordinates are the sheet's: its converter, then the
// context.
void CQkGraph2DDrawer::TransformForward(const QkPointValue* source, QkPointValue* destination) {
  CQkGcGraph2D* graph = Graph();
  if (graph) QkForwardThrough(graph->GetGraphConverter(), GetObjectContext(), source, destination);
}

void CQkGraph2DDrawer::TransformBackward(const QkPointValue* source, QkPointValue* destination) {
  CQkGcGraph2D* graph = Graph();
  if (graph) QkBackwardThrough(graph->GetGraphConverter(), GetObjectContext(), source, destination);
}

namespace {

// The axis's offset as a point through its converter: across the axis at
// the offset, at the start of its line.
int OffsetPoint(CQkGcAxis2D* axis, QkPointValue* inches) {
  float offset = 0;
  axis->GetOffset(&offset);
  axis->GetPositionCode();  // the side may have changed since the unit object was last asked
  auto* units = dynamic_cast<CQkCoordConverter*>(axis->GetUnitObject());
  // A vertical axis is displaced in x and a horizontal one in y: an offset of 0.2 gives (0.2, 0)
  // or (0, 0.2).
  QkPointValue own = axis->IsVertical() ? QkPointValue{offset, 0} : QkPointValue{0, offset};
  return units && units->Forward(own, inches);
}

}  // namespace

// Offers a small square at each axis crossing for data of kind 1, and otherwise one shape over the
// whole frame. Kind 1 is also in the second list, so a graph where no crossing could be placed
// still offers its frame.
int CQkGraph2DDrawer::CreateDragFeedback(CQkObject* data, CQkFeedbackList* list) {
  if (!list) return 0;
  // Kept outside the try block so that squares already listed still count in the last return.
  int added = 0;
  try {
    if (QkFirstDragKind(data, {1})) {
      CQkGcGraph2D* graph = Graph();
      if (!UtlInternalReport(graph != nullptr, "the graph drawer has no graph")) return 0;
      std::vector<CQkGcAxis2D*> xs, ys;
      // Axes are numbered from 1 and the first null ends the run.
      for (int i = 1; CQkGcAxis2D* x = graph->GetAxis(0, i); ++i) xs.push_back(x);
      for (int j = 1; CQkGcAxis2D* y = graph->GetAxis(1, j); ++j) ys.push_back(y);
      CQkConverter* context = GetObjectContext();
      if (!xs.empty() && !ys.empty() && context) {
        UtlRef<CQkConverter> holdContext(context);
        CQkSheetController* host = GetHost();
        UtlRef<CQkDrawingSurface> surface(host ? host->GetSheetSurface() : nullptr);
        for (size_t i = 0; i < xs.size(); ++i) {
          for (size_t j = 0; j < ys.size(); ++j) {
            QkPointValue across{0, 0}, along{0, 0}, sheet{0, 0};
            // A crossing that cannot be converted is left out; the others are still offered.
            if (!OffsetPoint(xs[i], &across) || !OffsetPoint(ys[j], &along)) continue;
            // The Y axis gives the x and the X axis gives the y: a Y axis at x 1.5 and an X axis
            // at y 1 cross at (1.5, 1).
            QkPointValue crossing{along.x, across.y};
            if (!context->FromSystem(&crossing, &sheet)) continue;
            POINT centre{QkGcSaturate(sheet.x), QkGcSaturate(sheet.y)};
            // The square is sized in device units, so it looks the same at any sheet scale: a
            // centre of (100, 200) spans (94, 194) to (106, 206). It is then turned back into
            // logical units for the feedback object. With no surface, the 6 counts in logical
            // units.
            if (surface) surface->LogicalToDevice(&centre, 1);
            POINT square[2] = {{static_cast<int16_t>(centre.x - 6), static_cast<int16_t>(centre.y - 6)},
                               {static_cast<int16_t>(centre.x + 6), static_cast<int16_t>(centre.y + 6)}};
            if (surface) surface->DeviceToLogical(square, 2);
            // The loop indexes start at 0, so 1 is added to give the axis numbers GetAxis uses.
            list->push_back(new CQkGraph2DFeedback(this, square[0], square[1], static_cast<int16_t>(i + 1),
                                                   static_cast<int16_t>(j + 1)));
            added = 1;
          }
        }
        if (added) return 1;
      }
    }
    QkRect bounds{0, 0, 0, 0};
    // GetBounds fails until a frame outline has been built, and then nothing is offered here.
    if (QkFirstDragKind(data, {16, 17, 21, 22, 23, 7, 8, 14, 15, 18, 19, 9, 20, 31, 1}) && GetBounds(&bounds)) {
      list->push_back(new CQkShapeFeedback(this, {bounds.x0, bounds.y0}, {bounds.x1, bounds.y1}, 0));
      return 1;
    }
  }
  QK_CATCH_FRAMEWORK
  return added;
}
