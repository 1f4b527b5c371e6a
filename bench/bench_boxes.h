// Boxes for the sheet benchmarks: a graph object of a rectangle and a colour,
// and its drawer, which paints it filled with a black outline.
#pragma once

#include "qksheet.h"

namespace bench_boxes {

inline void PaintBox(CQkDrawingSurface* surface, const QkRect& rect, int16_t colour) {
  int16_t line = 0, style = 1;
  surface->SetFillColor(&colour);
  surface->SetLineColor(&line);
  surface->SetLineStyle(&style);
  surface->DrawRectangle(&rect);
}

class Box : public CQkGraphObject {
 public:
  Box(QkRect rect, int16_t colour) : rect(rect), colour(colour) {}
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  QkRect rect;
  int16_t colour;
};

class BoxDrawer : public CQkDrawer {
 public:
  BoxDrawer(Box* box, CQkSheetController* host) : CQkDrawer(box, host), box_(box) {}
  int GetBounds(QkRect* bounds) override {
    *bounds = box_->rect;
    return 1;
  }
  int Paint(CQkDrawingSurface* surface) override {
    PaintBox(surface, box_->rect, box_->colour);
    return 1;
  }

 private:
  Box* box_;
};

inline CQkCmdItem* Box::CreateDrawer(CQkSheetController* host) { return new BoxDrawer(this, host); }

}  // namespace bench_boxes
