// The controller's selection as the redraw loop and the drawers meet it,
// and the editing, tool, clipboard and rendering operations, which answer
// 0 or do nothing until they are built.
#include <algorithm>

#include "sheet_internal.h"

namespace {

CQkGraphObject* ObjectOf(CQkCmdItem* entry) { return entry ? entry->GetGraphObject() : nullptr; }

}  // namespace

// ---------------------------------------------------------------- the selection

// Repeats the try-lock, waiting after each failure; with one task a lock
// still held after the wait belongs to a caller further down, so the work
// goes on without it. True when the lock was taken.
bool CQkGraphSheetController::TakeSelectionLock() {
  while (!UtlTryLock(&selectionLock_))
    if (UtlWaitLock(&selectionLock_)) return false;
  return true;
}

CQkTracker* CQkGraphSheetController::GetTracker(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  if (!object) return nullptr;
  if (auto it = selected_.find(object); it != selected_.end()) return it->second;
  if (auto it = highlighted_.find(object); it != highlighted_.end()) return it->second;
  return nullptr;
}

int CQkGraphSheetController::Deselect(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  if (object) {
    bool locked = TakeSelectionLock();
    if (auto it = selected_.find(object); it != selected_.end()) {
      CQkTracker* tracker = it->second;
      selected_.erase(it);
      selection_.RemoveAt(selection_.Find(tracker));  // the list's reference goes
    }
    if (locked) UtlClearLock(&selectionLock_);
  }
  UtlGiveNotice(kUtlNoticeSelectionChanged, nullptr, 1);
  return 1;
}

int CQkGraphSheetController::ForEachSelected(int order, QkItemVisitFn visit, void* context) {
  int saved = SetSheetUpdating(0);
  std::vector<UtlRef<CQkTracker>> trackers;
  for (QkPosition at = selection_.GetHeadPosition(); at;)
    trackers.emplace_back(static_cast<CQkTracker*>(selection_.GetNext(at)));
  if (order == 0) std::reverse(trackers.begin(), trackers.end());
  auto hasSelectedAncestor = [this](CQkTracker* tracker) {
    CQkGraphObject* object = tracker->GetGraphObject();
    for (CQkCmdObject* o = object ? object->GetOwner() : nullptr; o; o = o->GetOwner())
      if (auto* g = dynamic_cast<CQkGraphObject*>(o); g && selected_.count(g)) return true;
    return false;
  };
  try {
    for (const auto& tracker : trackers) {
      if (!tracker) break;
      if (order == 2 && hasSelectedAncestor(tracker.get())) continue;
      if (visit && !visit(tracker.get(), context)) break;
    }
  } catch (...) {
    SetSheetUpdating(saved);
    throw;
  }
  SetSheetUpdating(saved);
  return saved;
}

int CQkGraphSheetController::Select(CQkCmdItem*) { return 0; }
int CQkGraphSheetController::ClearSelection() { return 0; }
CQkGraphObject* CQkGraphSheetController::GetFirstSelected() { return nullptr; }
CQkGraphObject* CQkGraphSheetController::GetSelectedObject(int) { return nullptr; }
int CQkGraphSheetController::GetSelectionCount() { return 0; }
int CQkGraphSheetController::ReservedQueryA() { return 0; }
int CQkGraphSheetController::ReservedQueryB() { return 0; }
int CQkGraphSheetController::ForEachHighlighted(int, QkHighlightVisitFn, int16_t, int16_t) { return 0; }
int CQkGraphSheetController::Highlight(CQkCmdItem*) { return 0; }
int CQkGraphSheetController::Unhighlight(CQkCmdItem*) { return 0; }
int CQkGraphSheetController::ClearHighlights() { return 0; }
int CQkGraphSheetController::ShowHandles() { return 0; }
int CQkGraphSheetController::HideHandles() { return 0; }
int CQkGraphSheetController::AreHandlesShown() { return feedbackShown_; }
int CQkGraphSheetController::SetHandlesShown(int on) { return std::exchange(feedbackShown_, static_cast<int16_t>(on ? 1 : 0)); }
CQkCmdItem* CQkGraphSheetController::GetSelectedAncestor(CQkCmdItem*) { return nullptr; }
int CQkGraphSheetController::DeleteSelection() { return 0; }
int CQkGraphSheetController::SelectAll() { return 0; }
CQkTracker* CQkGraphSheetController::GetSelectionEntry(int) { return nullptr; }
int CQkGraphSheetController::IsSelected(CQkCmdItem*) { return 0; }
int CQkGraphSheetController::ApplyToSelection(CQkObject*) { return 0; }
int CQkGraphSheetController::QueryCommonValue(CQkObject*) { return 0; }
int CQkGraphSheetController::NotifySelection() { return 0; }

// ---------------------------------------------------------------- editing and arrangement

int CQkGraphSheetController::CutSelection() { return 0; }
int CQkGraphSheetController::CopySelection() { return 0; }
int CQkGraphSheetController::Paste() { return 0; }
int CQkGraphSheetController::DeleteCommand() { return 0; }
int CQkGraphSheetController::InsertOleObject() { return 0; }
int CQkGraphSheetController::InsertOverlay() { return 0; }
int CQkGraphSheetController::BringForward() { return 0; }
int CQkGraphSheetController::BringToFront() { return 0; }
int CQkGraphSheetController::SendBackward() { return 0; }
int CQkGraphSheetController::SendToBack() { return 0; }

// ---------------------------------------------------------------- mouse and tools

int CQkGraphSheetController::OnButtonDown(uint32_t, POINT*) { return 0; }
int CQkGraphSheetController::OnButtonUp(uint32_t, POINT) { return 0; }
int CQkGraphSheetController::OnDoubleClick(uint32_t, POINT) { return 0; }
int CQkGraphSheetController::OnRightButtonDown(uint32_t, POINT*) { return 0; }
void CQkGraphSheetController::ReservedHandlerA() {}
void CQkGraphSheetController::ReservedHandlerB() {}
int CQkGraphSheetController::OnMouseMove(uint32_t, POINT) { return 0; }
void CQkGraphSheetController::SetSnapGrid(const SIZE* steps) {
  if (steps) snapGrid_ = *steps;
}
void CQkGraphSheetController::SnapPoint(POINT*) {}
int CQkGraphSheetController::SetTool(CQkObject*, int16_t) { return 0; }
int CQkGraphSheetController::GetToolId() { return 0; }
int CQkGraphSheetController::SetMouseState(int) { return 0; }
int CQkGraphSheetController::SelectTool(int16_t) { return 0; }
int CQkGraphSheetController::ActivateTool() { return 0; }
int CQkGraphSheetController::PlaceObjectAt(CQkGraphObject*, const POINT*, int32_t, int32_t) { return 0; }
int CQkGraphSheetController::GetObjectPosition(CQkCmdItem*, POINT*, CQkDrawingSurface*) { return 0; }

// ---------------------------------------------------------------- clipboard, rendering and export

int CQkGraphSheetController::FillClipboardData(CQkObject*, CQkGraphObject*) { return 0; }
int CQkGraphSheetController::CacheMetafilePicture(CQkObject*, CQkGraphObject*) { return 0; }
int CQkGraphSheetController::CopySheetToClipboard() { return 0; }
int CQkGraphSheetController::RenderToDC(CDC*, SIZE*) { return 0; }
int CQkGraphSheetController::RenderForPrint(CDC*, CQkObject*) { return 0; }
int CQkGraphSheetController::ExportThroughMetafile(const char*, int16_t) { return 0; }
int CQkGraphSheetController::IsRenderJobPending() { return 0; }
int CQkGraphSheetController::CancelRenderJob() { return 0; }
int CQkGraphSheetController::RenderToSurface(CQkDrawingSurface*) { return 0; }
int CQkGraphSheetController::RunRenderJob() { return 0; }

void CQkGraphSheetController::ReservedOperationA() {}
void CQkGraphSheetController::ReservedOperationB() {}
void CQkGraphSheetController::ReservedOperationC() {}
