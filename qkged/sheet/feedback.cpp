// Drop feedback: shapes drawn exclusive-or while data is dragged over the
// sheet, each asking its object's owner about the drop.
#include <new>

#include "qkdrawers.h"
#include "qktrackers.h"

// Marks a possible drop target with outlines whose second drawing erases the first, so Show and
// Hide both end in Draw and shown_ keeps the two paired. The base holds a reference to its item
// and passes drop questions to that item's graph object, answering 0 without one. The shape
// variant tests and draws a rectangle or four corners, while the plot variant leaves both to its
// plot drawer.
int QkSideOfLine(POINT a, POINT b, POINT c) {
  double cross = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
  // A point on the line itself counts as side 0. For a (0,0) and b (10,0), c (5,3) gives 30 and so
  // 1, c (5,-3) gives -30 and so 0.
  return cross > 0 ? 1 : 0;
}

POINT* QkCopyPoint(POINT* destination, const POINT* source) {
  if (destination && source) *destination = *source;
  return destination;
}

// ---------------------------------------------------------------- the base

CQkFeedback::CQkFeedback(CQkCmdItem* object) : object_(object), owner_(object ? object->GetGraphObject() : nullptr) {
  if (object_) object_->AddReference();
}

CQkFeedback::~CQkFeedback() {
  if (object_) object_->ReleaseReference();
}

void CQkFeedback::SetState(int16_t state) {
  if (state == state_) return;
  // Erased while state_ still has its old value: a shape's outline depends on it, and a second
  // drawing in another place would not cancel the first.
  if (shown_) Hide();
  state_ = state;
  Show();
}

int32_t CQkFeedback::NotifyOwner(intptr_t a, intptr_t b, intptr_t, intptr_t, intptr_t e) {
  return owner_ ? owner_->GetDropEffect(a, b, e) : 0;
}

int32_t CQkFeedback::QueryOwner(intptr_t a, intptr_t b, intptr_t c) { return owner_ ? owner_->AcceptDrop(a, b, c) : 0; }

void CQkFeedback::Show() {
  if (shown_) return;
  Draw();
  shown_ = 1;
}

void CQkFeedback::Hide() {
  if (!shown_) return;
  Draw();  // exclusive-or: drawing again erases
  shown_ = 0;
}

// ---------------------------------------------------------------- shapes

CQkShapeFeedback::CQkShapeFeedback(CQkCmdItem* object, POINT first, POINT second, int16_t value)
    : CQkFeedback(object), value_(value), kind_(0) {
  points_[0] = second;
  points_[1] = first;
}

CQkShapeFeedback::CQkShapeFeedback(CQkCmdItem* object, const POINT (&corners)[4], int16_t value)
    : CQkFeedback(object), value_(value), kind_(1) {
  for (int i = 0; i < 4; ++i) points_[i] = corners[i];
}

int CQkShapeFeedback::HitTest(const POINT* point) {
  if (!point) return 0;
  if (kind_ == 0) return GsysPointInRect({points_[0].x, points_[0].y, points_[1].x, points_[1].y}, *point);
  const POINT* c = points_;
  // Opposite edges are taken in the same direction, so a point between them lies on different
  // sides of the two. With corners (0,0), (10,0), (10,10), (0,10), the point (5,5) gives 1, 0 and
  // 1, 0, a hit; (15,5) gives 0, 0 for the second pair, a miss.
  int s1 = QkSideOfLine(c[0], c[1], *point), s2 = QkSideOfLine(c[3], c[2], *point);
  int s3 = QkSideOfLine(c[1], c[2], *point), s4 = QkSideOfLine(c[0], c[3], *point);
  return s1 != s2 && s3 != s4 ? 1 : 0;
}

void CQkShapeFeedback::Draw() {
  CQkSheetController* host = object_ ? object_->GetHost() : nullptr;
  if (!host) return;
  UtlRef<CQkDrawingSurface> surface(host->GetSheetSurface());
  if (!surface) return;
  int16_t colour = 0, width = 0, style = 101;
  surface->SetLineColor(&colour);
  surface->SetLineWidth(&width);
  surface->SetLineStyle(&style);
  POINT outline[5];
  int by = value_ ? -2 : 2;  // device pixels outward, or inward
  if (kind_ == 0) {
    POINT c[2] = {points_[0], points_[1]};
    if (state_) surface->LogicalToDevice(c, 2);
    POINT lo{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y)};
    POINT hi{std::max(c[0].x, c[1].x), std::max(c[0].y, c[1].y)};
    if (state_) {
      lo = {static_cast<int16_t>(lo.x - by), static_cast<int16_t>(lo.y - by)};
      hi = {static_cast<int16_t>(hi.x + by), static_cast<int16_t>(hi.y + by)};
    }
    outline[0] = lo;
    outline[1] = {hi.x, lo.y};
    outline[2] = hi;
    outline[3] = {lo.x, hi.y};
    if (state_) surface->DeviceToLogical(outline, 4);
  } else {
    for (int i = 0; i < 4; ++i) outline[i] = points_[i];
    if (state_) {
      // Each corner away from (or toward) the middle of the four.
      surface->LogicalToDevice(outline, 4);
      // Sums, not means: comparing p.x * 4 with mx avoids a rounded division. For x values 0, 10,
      // 10, 0 the sum is 20, so with by at 2 they become -2, 12, 12, -2.
      int mx = 0, my = 0;
      for (int i = 0; i < 4; ++i) mx += outline[i].x, my += outline[i].y;
      for (int i = 0; i < 4; ++i) {
        POINT& p = outline[i];
        int sx = p.x * 4 > mx ? 1 : p.x * 4 < mx ? -1 : 0, sy = p.y * 4 > my ? 1 : p.y * 4 < my ? -1 : 0;
        p = {static_cast<int16_t>(p.x + sx * by), static_cast<int16_t>(p.y + sy * by)};
      }
      surface->DeviceToLogical(outline, 4);
    }
  }
  outline[4] = outline[0];
  // Under this operation the same line drawn twice gives back the pixels beneath, whatever the
  // pen's colour.
  int previous = surface->SetRasterOp(R2_NOTXORPEN);
  surface->DrawPolyline(outline, 5);
  surface->SetRasterOp(previous);
}

// ---------------------------------------------------------------- a plot's silhouette

CQkPlotDragFeedback::CQkPlotDragFeedback(CQkPlotDrawer* drawer) : CQkFeedback(drawer) {}

// Only a change between zero and nonzero draws. Going from 1 to 2 just stores the state, since the
// silhouette does not depend on it.
void CQkPlotDragFeedback::SetState(int16_t state) {
  if (state == state_) return;
  if (state && !shown_) {
    Draw();
    shown_ = 1;
  } else if (!state && shown_) {
    Draw();
    shown_ = 0;
  }
  state_ = state;
}

int CQkPlotDragFeedback::HitTest(const POINT* point) {
  auto* drawer = dynamic_cast<CQkPlotDrawer*>(object_);
  return drawer && drawer->HitTest(point) ? 1 : 0;
}

void CQkPlotDragFeedback::Draw() {
  if (auto* drawer = dynamic_cast<CQkPlotDrawer*>(object_)) drawer->DrawDragImage();
}
