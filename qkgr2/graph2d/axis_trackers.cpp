// What the axis and tick-label drawers drag: their trackers, and the way
// their points reach the device.
#include "axis_drawing.h"
#include "tracker.h"

CQkCmdItem* CQkAxis2DDrawer::CreateTracker() { return QkNewAxisTracker(this, Axis()); }

void CQkAxis2DDrawer::TransformForward(const QkPointValue* source, QkPointValue* destination) {
  QkGraphTransformForward(this, source, destination);
}

void CQkAxis2DDrawer::TransformBackward(const QkPointValue* source, QkPointValue* destination) {
  QkGraphTransformBackward(this, source, destination);
}

CQkCmdItem* CQkAxis2DLabelDrawer::CreateTracker() { return QkNewLabelTracker(this, Label()); }

namespace {

// The axis's converter moved by its offset, so that gaps count from the
// axis line; a reference for the caller, null without one.
CQkCoordConverter* MovedByOffset(CQkGcAxis2DLabel* label) {
  auto* axis = label ? dynamic_cast<CQkGcAxis2D*>(label->GetOwner()) : nullptr;
  auto* units = axis ? dynamic_cast<CQkCoordConverter*>(axis->GetUnitObject()) : nullptr;
  if (!units) return nullptr;
  auto* moved = static_cast<CQkCoordConverter*>(units->Duplicate());
  moved->AddReference();
  axis->PrepareConverter(moved);
  return moved;
}

}  // namespace

void CQkAxis2DLabelDrawer::TransformForward(const QkPointValue* source, QkPointValue* destination) {
  CQkCoordConverter* moved = MovedByOffset(Label());
  if (!moved) return;
  QkForwardThrough(moved, GetObjectContext(), source, destination);
  moved->ReleaseReference();
}

void CQkAxis2DLabelDrawer::TransformBackward(const QkPointValue* source, QkPointValue* destination) {
  CQkCoordConverter* moved = MovedByOffset(Label());
  if (!moved) return;
  QkBackwardThrough(moved, GetObjectContext(), source, destination);
  moved->ReleaseReference();
}
