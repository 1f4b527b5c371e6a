// The 2D graph's drawer: the outlines of the graph's frame and plot area,
// painted in their drawing settings.
#include <cmath>

#include "graph2d.h"

CQkGraphOutline::~CQkGraphOutline() {
  if (units_) units_->ReleaseReference();
  if (context_) context_->ReleaseReference();
}

int CQkGraphOutline::SetUnitObject(CQkConverter* units) {
  QkHandOut(&units_, units);
  return 1;
}

int CQkGraphOutline::SetContext(CQkConverter* context) {
  QkHandOut(&context_, context);
  return 1;
}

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

CQkGraph2DDrawer::CQkGraph2DDrawer(CQkSheetController* host, CQkGcGraph2D* graph) : CQkDrawer(graph, host) {
  if (graph) graph->SetTrackedPart(0, 0);
}

CQkGraph2DDrawer::~CQkGraph2DDrawer() {
  if (CQkGcGraph2D* graph = Graph()) graph->SetTrackedPart(0, 0);
  if (plot_) plot_->ReleaseReference();
  if (frame_) frame_->ReleaseReference();
}

CQkGcGraph2D* CQkGraph2DDrawer::Graph() { return dynamic_cast<CQkGcGraph2D*>(GetGraphObject()); }

void CQkGraph2DDrawer::BuildOutlines() {
  CQkGcGraph2D* graph = Graph();
  if (!graph) return;
  CQkCoordConverter* converter = graph->GetGraphConverter();
  if (!converter) return;
  UtlRef<CQkCoordConverter> hold(converter);
  auto outline = [](CQkCoordConverter* through, QkPointValue at, QkPointValue size) {
    QkPointValue a, b;
    if (!through->Forward(at, &a) || !through->Forward({at.x + size.x, at.y + size.y}, &b)) return (CQkGraphOutline*)nullptr;
    auto* made = new CQkGraphOutline(a, b);
    made->AddReference();
    return made;
  };
  QkHandOut<CQkGraphOutline>(&frame_, nullptr);
  QkHandOut<CQkGraphOutline>(&plot_, nullptr);
  // The frame in sheet coordinates; the plot area in the graph's.
  frame_ = outline(converter, graph->GetPoint(kGsysGraphPosition), graph->GetPoint(kGsysGraphSize));
  if (frame_) SetupConverter(frame_);
  auto* units = dynamic_cast<CQkCoordConverter*>(graph->GetUnitObject());
  if (units) plot_ = outline(units, graph->GetPoint(kGsysPlotOrigin), graph->GetPoint(kGsysPlotSize));
  if (plot_) {
    if (CQkConverter* u = graph->GetUnitObject()) plot_->SetUnitObject(u);
    if (CQkConverter* context = GetObjectContext()) plot_->SetContext(context);
  }
}

void CQkGraph2DDrawer::PaintOutline(CQkDrawingSurface* surface, CQkGraphOutline* outline, int words) {
  CQkGcGraph2D* graph = Graph();
  int16_t style = graph->GetWord(words), color = graph->GetWord(words + 1), width = graph->GetWord(words + 2),
          pattern = graph->GetWord(words + 3), fill = graph->GetWord(words + 4);
  // The brush word is kept with the graph; no surface takes it.
  surface->SetLineStyle(&style);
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

int CQkGraph2DDrawer::Paint(CQkDrawingSurface* surface) {
  counter_ = 0;
  CQkGcGraph2D* graph = Graph();
  if (!graph || !surface) return 0;
  if (frame_) PaintOutline(surface, frame_, kQkFrameWords);
  if (plot_) PaintOutline(surface, plot_, kQkPlotAreaWords);
  return 1;
}
