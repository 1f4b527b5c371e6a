// The drawer bases the graph plug-ins build on: the data plot drawer and
// the title drawer.
#include <cmath>
#include <cstdlib>

#include "qkdrawers.h"
#include "qkgsys.h"

CQkDataPlotDrawer::CQkDataPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkPlotDrawer(plot, owner) {}

CQkDataPlotDrawer::~CQkDataPlotDrawer() { SetHeldObject(nullptr); }

CQkPlotBase* CQkDataPlotDrawer::GetPlot() { return dynamic_cast<CQkPlotBase*>(GetGraphObject()); }

void CQkDataPlotDrawer::SetHeldObject(CQkObject* object) {
  if (object) object->AddReference();
  if (held_) held_->ReleaseReference();
  held_ = object;
}

int CQkDataPlotDrawer::GetBounds(QkRect* bounds) {
  if (!bounds || !HasImage()) return 0;
  const RECT& r = GetDrawnBounds();
  *bounds = {static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
             static_cast<int16_t>(r.bottom)};
  return 1;
}

CQkTitleDrawer::CQkTitleDrawer(CQkTitleBase* title, CQkSheetController* owner) : CQkDrawer(title, owner) {}

namespace {

int16_t Clamp16(double v) {
  if (!(v > -32767)) return -32767;
  return v < 32767 ? static_cast<int16_t>(std::lround(v)) : int16_t{32767};
}

}  // namespace

int CQkTitleDrawer::Paint(CQkDrawingSurface* surface) {
  auto* title = dynamic_cast<CQkTitleBase*>(GetGraphObject());
  CString shown;
  if (!surface || !title || !title->ResolveText(&shown, title->GetText(), 1)) return 0;
  SIZE extent{0, 0};
  surface->GetTextExtent(shown, &extent, 0);
  // The extent in the title's own units, for its default position.
  QkPointValue origin{0, 0}, corner{static_cast<float>(extent.cx), static_cast<float>(extent.cy)}, o = origin,
                                 c = corner;
  TransformBackward(&origin, &o);
  TransformBackward(&corner, &c);
  QkPointValue at{0, 0}, sheet{0, 0};
  if (!title->GetPosition(std::fabs(c.x - o.x), std::fabs(c.y - o.y), &at)) return 0;
  TransformForward(&at, &sheet);
  POINT baseline{Clamp16(sheet.x), Clamp16(sheet.y)};
  surface->DrawText(shown, &baseline, 0);
  drawn_ = {baseline.x, baseline.y, Clamp16(baseline.x + extent.cx), Clamp16(baseline.y + extent.cy)};
  hasDrawn_ = true;
  return 1;
}

int CQkTitleDrawer::GetBounds(QkRect* bounds) {
  if (!bounds || !hasDrawn_) return 0;
  *bounds = drawn_;
  return 1;
}
