// The drawers of the 2D axes and their tick labels: painting through the
// graphics output's axis pair, the rectangles they covered, hit tests.
#pragma once

#include <string>

#include "graph2d.h"
#include "qknum.h"

// Reports a notice once until its cause changes: the same cause again says
// nothing, a new one (or a cleared one followed by the same) reports again.
class QkNoticeOnce {
 public:
  void Report(const std::string& cause, int number, const std::string& text);
  void Clear() { cause_.clear(); }

 private:
  std::string cause_;
};

// Tells the gc log a call the axes and labels make of the output.
void QkGcLogLine(const std::string& line);

// Called with the 2D state and the last label font at each axis-pair call
// (for tests); the setter gives the previous hook.
using QkAxisPairHook = void (*)(const NumericsWork& state, const LOGFONT& font);
QkAxisPairHook QkSetAxisPairHook(QkAxisPairHook hook);
void QkCallAxisPairHook();

// The surface is the task's current one while this lives.
class QkCurrentSurface {
 public:
  explicit QkCurrentSurface(CQkDrawingSurface* surface) : task_(UtlGetTaskData()) {
    if (task_) previous_ = task_->pCurrentSurface, task_->pCurrentSurface = surface;
  }
  ~QkCurrentSurface() {
    if (task_) task_->pCurrentSurface = previous_;
  }
  QkCurrentSurface(const QkCurrentSurface&) = delete;
  QkCurrentSurface& operator=(const QkCurrentSurface&) = delete;

 private:
  QkTaskData* task_;
  CQkDrawingSurface* previous_ = nullptr;
};

// A rectangle a drawer recorded, with its valid flag.
struct QkDrawnRect {
  QkRect rect{0, 0, 0, 0};
  int16_t valid = 0;
};

class CQkAxis2DDrawer : public CQkDrawer {
 public:
  CQkAxis2DDrawer(CQkGcAxis2D* axis, CQkSheetController* host) : CQkDrawer(axis, host) {}
  CQkCmdItem* HitTest(const POINT* point) override;
  int GetBounds(QkRect* bounds) override;
  int InvalidateBounds(int16_t mode) override;
  int Paint(CQkDrawingSurface* surface) override;
  void DrawContents() override;
  // The opposite line's rectangle; 0 when none was recorded.
  int GetSecondBounds(QkRect* bounds);
  // The tracker of the axis's offset, and points through the axis's corner
  // converter as it is (axis_trackers.cpp).
  CQkCmdItem* CreateTracker() override;
  void TransformForward(const QkPointValue* source, QkPointValue* destination) override;
  void TransformBackward(const QkPointValue* source, QkPointValue* destination) override;

 private:
  CQkGcAxis2D* Axis() { return dynamic_cast<CQkGcAxis2D*>(GetGraphObject()); }
  QkDrawnRect axis_, opposite_;
  QkNoticeOnce notice_;
};

class CQkAxis2DLabelDrawer : public CQkDrawer {
 public:
  CQkAxis2DLabelDrawer(CQkGcAxis2DLabel* label, CQkSheetController* host) : CQkDrawer(label, host) {}
  CQkCmdItem* HitTest(const POINT* point) override;
  int GetBounds(QkRect* bounds) override;
  int Paint(CQkDrawingSurface* surface) override;
  void DrawContents() override;
  int GetSecondBounds(QkRect* bounds);
  // Measures (draw 0) or draws the labels; the texts, when both are given,
  // make a pass of kind 0 one of column labels. 0 without a label on a 2D
  // axis on a sheet.
  int LayoutAndDraw(CQkDrawingSurface* surface, int draw, const char* text1, const char* text2);
  // The tracker of the labels' gap, and points through the axis's
  // converter moved by its offset (axis_trackers.cpp).
  CQkCmdItem* CreateTracker() override;
  void TransformForward(const QkPointValue* source, QkPointValue* destination) override;
  void TransformBackward(const QkPointValue* source, QkPointValue* destination) override;

 private:
  CQkGcAxis2DLabel* Label() { return dynamic_cast<CQkGcAxis2DLabel*>(GetGraphObject()); }
  QkDrawnRect label_, opposite_;
  QkNoticeOnce notice_;
};

// The device rectangle of the graph's plot area (x0 <= x1, y0 <= y1), from
// the 2D state's graph frame; 0 without a sheet.
int QkPlotAreaDeviceRect(CQkGcGraph2D* graph, QkRect* rect);
