// The selection and the highlight set: which objects have trackers, the
// selection lock that keeps feedback drawing and changes apart, and the
// commands that work on the selected objects.
//
// Each set is a map from graph object to tracker and a list of the same
// trackers, oldest first; the list holds the one reference. Selected
// trackers show their handles drawn exclusive-or on the sheet surface, so a
// change draws a tracker once more to erase it; highlight trackers are only
// repainted through their areas.
#include <algorithm>

#include "sheet_internal.h"

namespace {

CQkGraphObject* ObjectOf(CQkCmdItem* entry) { return entry ? entry->GetGraphObject() : nullptr; }

void SelectionNotice() { UtlGiveNotice(kUtlNoticeSelectionChanged, nullptr, 1); }

}  // namespace

// ---------------------------------------------------------------- the lock and the sets

// Repeats the try-lock, waiting after each failure; with one task a lock
// still held after the wait belongs to a caller further down, so the work
// goes on without it. True when the lock was taken.
bool CQkGraphSheetController::TakeSelectionLock() {
  while (!UtlTryLock(&selectionLock_))
    if (UtlWaitLock(&selectionLock_)) return false;
  return true;
}

void CQkGraphSheetController::ReleaseSelectionLock(bool taken) {
  if (taken) UtlClearLock(&selectionLock_);
}

// Takes a tracker out of a map, under its object or, when the object no
// longer leads to it, wherever it is.
void CQkGraphSheetController::Forget(std::unordered_map<CQkGraphObject*, CQkTracker*>& map, CQkTracker* tracker) {
  auto it = map.find(tracker->GetGraphObject());
  if (it != map.end() && it->second == tracker) {
    map.erase(it);
    return;
  }
  for (it = map.begin(); it != map.end(); ++it)
    if (it->second == tracker) {
      map.erase(it);
      return;
    }
}

CQkEditCommand* CQkGraphSheetController::EditCommandFor(CQkGraphObject* object) {
  return sheet_ && object ? sheet_->GetEditCommand(object) : nullptr;
}

// The tracker's handles drawn once, exclusive-or, over the whole window.
void CQkGraphSheetController::DrawTrackerOnce(CQkTracker* tracker) {
  UtlRef<CQkDrawingSurface> surface(GetSheetSurface());
  if (!surface || !tracker) return;
  CQkGdiObject* saved = nullptr;
  surface->GetClipRegion(&saved);
  UtlRef<CQkGdiObject> hold(saved);
  QkHandOut<CQkGdiObject>(&saved, nullptr);
  surface->SelectClipRegion(nullptr);
  DrawSelectionFeedback(tracker, this);
  surface->SelectClipRegion(hold.get());
}

std::vector<UtlRef<CQkTracker>> CQkGraphSheetController::SelectedTrackers(int order) const {
  std::vector<UtlRef<CQkTracker>> trackers;
  trackers.reserve(static_cast<size_t>(selection_.GetCount()));
  for (QkPosition at = selection_.GetHeadPosition(); at;)
    trackers.emplace_back(static_cast<CQkTracker*>(selection_.GetNext(at)));
  if (order == 0) std::reverse(trackers.begin(), trackers.end());
  return trackers;
}

// Ancestors through each object's container, up to the sheet.
bool CQkGraphSheetController::HasSelectedAncestor(CQkGraphObject* object) const {
  for (CQkCmdObject* o = object ? object->GetParentObject() : nullptr; o && o != sheet_; o = o->GetParentObject())
    if (auto* g = dynamic_cast<CQkGraphObject*>(o); g && selected_.count(g)) return true;
  return false;
}

// ---------------------------------------------------------------- selecting

int CQkGraphSheetController::Select(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  if (!object) {
    SelectionNotice();
    return 1;
  }
  {
    SelectionLock lock(this);
    if (auto it = highlighted_.find(object); it != highlighted_.end()) {
      // The highlight tracker moves over; no second tracker is made.
      UtlRef<CQkTracker> tracker(it->second);
      highlighted_.erase(it);
      highlights_.RemoveAt(highlights_.Find(tracker.get()));
      selection_.AddTail(tracker.get());
      selected_[object] = tracker.get();
      InvalidateTracker(tracker.get());
    } else if (!selected_.count(object)) {
      UtlRef<CQkCmdItem> made(entry->CreateTracker());
      if (auto* tracker = dynamic_cast<CQkTracker*>(made.get())) {
        tracker->SetListener(EditCommandFor(object));
        DrawTrackerOnce(tracker);
        selection_.AddTail(tracker);
        selected_[object] = tracker;
      }
    }
  }
  SelectionNotice();
  return 1;
}

int CQkGraphSheetController::Deselect(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  if (!object) {
    SelectionNotice();
    return 1;
  }
  {
    SelectionLock lock(this);
    if (auto it = selected_.find(object); it != selected_.end()) {
      UtlRef<CQkTracker> tracker(it->second);
      if (tracker->QueryTrackerState() == 0) {
        // Demoted: the tracker stays, as a highlight.
        selected_.erase(it);
        selection_.RemoveAt(selection_.Find(tracker.get()));
        highlights_.AddTail(tracker.get());
        highlighted_[object] = tracker.get();
        InvalidateTracker(tracker.get());
      } else {
        selection_.RemoveAt(selection_.Find(tracker.get()));
        selected_.erase(it);
        DrawTrackerOnce(tracker.get());  // erases its handles
      }
    }
  }
  SelectionNotice();
  return 1;
}

int CQkGraphSheetController::ClearSelection() {
  int saved = 0;
  {
    SelectionLock lock(this);
    saved = SetSheetUpdating(0);
    UtlRef<CQkDrawingSurface> surface(GetSheetSurface());
    CQkGdiObject* clip = nullptr;
    if (surface) {
      surface->GetClipRegion(&clip);
      surface->SelectClipRegion(nullptr);
    }
    UtlRef<CQkGdiObject> hold(clip);
    QkHandOut<CQkGdiObject>(&clip, nullptr);
    while (!selection_.IsEmpty()) {
      auto* head = static_cast<CQkTracker*>(selection_.GetHead());
      if (!head) break;
      UtlRef<CQkTracker> tracker(head);
      selection_.RemoveHead();
      Forget(selected_, tracker.get());
      DrawSelectionFeedback(tracker.get(), this);
    }
    if (surface) surface->SelectClipRegion(hold.get());
  }
  SetSheetUpdating(saved);
  SelectionNotice();
  return 1;
}

int CQkGraphSheetController::SelectAll() {
  if (!sheet_) return 1;
  sheet_->Visit(1,
                [](CQkGraphObject* object, void* c) {
                  auto* self = static_cast<CQkGraphSheetController*>(c);
                  CQkCmdItem* drawer = self->GetDrawer(object);
                  if (drawer && !self->IsSelected(drawer)) self->Select(drawer);
                  return 1;
                },
                this);
  return 1;
}

// ---------------------------------------------------------------- highlighting

int CQkGraphSheetController::Highlight(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  if (!object) return 1;
  {
    SelectionLock lock(this);
    if (auto it = selected_.find(object); it != selected_.end()) {
      it->second->SetTrackerState(0);
      InvalidateTracker(it->second);
    } else if (!highlighted_.count(object)) {
      UtlRef<CQkCmdItem> made(entry->CreateTracker());
      if (auto* tracker = dynamic_cast<CQkTracker*>(made.get())) {
        InvalidateTracker(tracker);
        tracker->SetListener(EditCommandFor(object));
        tracker->SetTrackerState(0);
        highlights_.AddTail(tracker);
        highlighted_[object] = tracker;
      }
    }
  }
  return 1;
}

int CQkGraphSheetController::Unhighlight(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  if (!object) return 1;
  {
    SelectionLock lock(this);
    if (auto it = selected_.find(object); it != selected_.end()) {
      it->second->SetTrackerState(1);
      InvalidateTracker(it->second);
    } else if (auto h = highlighted_.find(object); h != highlighted_.end()) {
      UtlRef<CQkTracker> tracker(h->second);
      InvalidateTracker(tracker.get());
      highlighted_.erase(h);
      highlights_.RemoveAt(highlights_.Find(tracker.get()));
    }
  }
  return 1;
}

// Every step takes its tracker out, also when Unhighlight found nothing to
// take (a tracker without item, or one its object no longer leads to).
int CQkGraphSheetController::ClearHighlights() {
  while (!highlights_.IsEmpty()) {
    auto* head = static_cast<CQkTracker*>(highlights_.GetHead());
    if (!head) {
      highlights_.RemoveHead();
      continue;
    }
    UtlRef<CQkTracker> tracker(head);
    Unhighlight(tracker->GetItem());
    if (highlights_.GetHead() != tracker.get()) continue;
    {
      SelectionLock lock(this);
      highlights_.RemoveHead();
      Forget(highlighted_, tracker.get());
      InvalidateTracker(tracker.get());
    }
  }
  return 1;
}

// ---------------------------------------------------------------- queries

int CQkGraphSheetController::GetSelectionCount() { return selection_.GetCount(); }

CQkGraphObject* CQkGraphSheetController::GetFirstSelected() {
  CQkObject* head = selection_.GetHead();
  return head ? static_cast<CQkTracker*>(head)->GetGraphObject() : nullptr;
}

CQkTracker* CQkGraphSheetController::GetSelectionEntry(int index) {
  int fromOldest = selection_.GetCount() - 1 - index;
  if (index < 0 || fromOldest < 0) return nullptr;
  QkPosition at = selection_.GetHeadPosition();
  for (int i = 0; i < fromOldest; ++i) selection_.GetNext(at);
  return static_cast<CQkTracker*>(selection_.GetNext(at));
}

CQkGraphObject* CQkGraphSheetController::GetSelectedObject(int index) { return ObjectOf(GetSelectionEntry(index)); }

int CQkGraphSheetController::IsSelected(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  return object && selected_.count(object) ? 1 : 0;
}

CQkTracker* CQkGraphSheetController::GetTracker(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  if (!object) return nullptr;
  if (auto it = selected_.find(object); it != selected_.end()) return it->second;
  if (auto it = highlighted_.find(object); it != highlighted_.end()) return it->second;
  return nullptr;
}

CQkCmdItem* CQkGraphSheetController::GetSelectedAncestor(CQkCmdItem* entry) {
  CQkGraphObject* object = ObjectOf(entry);
  CQkCmdItem* outermost = entry;
  for (CQkCmdObject* o = object ? object->GetParentObject() : nullptr; o && o != sheet_; o = o->GetParentObject())
    if (auto* g = dynamic_cast<CQkGraphObject*>(o))
      if (auto it = selected_.find(g); it != selected_.end()) outermost = it->second;
  return outermost;
}

int CQkGraphSheetController::ReservedQueryA() { return 0; }
int CQkGraphSheetController::ReservedQueryB() { return 0; }

// ---------------------------------------------------------------- walks

int CQkGraphSheetController::ForEachSelected(int order, QkItemVisitFn visit, void* context) {
  int saved = SetSheetUpdating(0);
  std::vector<UtlRef<CQkTracker>> trackers = SelectedTrackers(order);
  if (order == 2) {
    // Only the outermost selected objects, in no order worth relying on.
    std::unordered_map<CQkGraphObject*, CQkTracker*> tops;
    for (const auto& tracker : trackers)
      if (tracker && !HasSelectedAncestor(tracker->GetGraphObject())) tops[tracker->GetGraphObject()] = tracker.get();
    std::vector<UtlRef<CQkTracker>> chosen;
    for (const auto& tracker : trackers)
      if (!tracker || tops.count(tracker->GetGraphObject())) chosen.push_back(tracker);
    trackers.swap(chosen);
  }
  try {
    for (const auto& tracker : trackers) {
      if (!tracker) break;
      if (visit && !visit(tracker.get(), context)) break;
    }
  } catch (...) {
    SetSheetUpdating(saved);
    throw;
  }
  SetSheetUpdating(saved);
  return saved;
}

int CQkGraphSheetController::ForEachHighlighted(int order, QkHighlightVisitFn visit, int16_t first, int16_t second) {
  std::vector<UtlRef<CQkTracker>> trackers;
  for (QkPosition at = highlights_.GetHeadPosition(); at;)
    trackers.emplace_back(static_cast<CQkTracker*>(highlights_.GetNext(at)));
  if (order == 0) std::reverse(trackers.begin(), trackers.end());
  for (const auto& tracker : trackers)
    if (!tracker || !visit || !visit(tracker.get(), first, second)) break;
  return 1;
}

// ---------------------------------------------------------------- handles

int CQkGraphSheetController::ShowFeedback(int on) {
  UtlRef<CQkDrawingSurface> surface;
  if (!IsSheetReady()) surface = UtlRef<CQkDrawingSurface>(GetSheetSurface());
  if (!surface) {
    // A pending redraw draws the handles as the switch then says.
    feedbackShown_ = static_cast<int16_t>(on);
  } else {
    CQkGdiObject* clip = nullptr;
    surface->GetClipRegion(&clip);
    UtlRef<CQkGdiObject> hold(clip);
    QkHandOut<CQkGdiObject>(&clip, nullptr);
    surface->SelectClipRegion(nullptr);
    // Drawn once as they are, then once as they will be: the first erases.
    ForEachSelected(0, DrawSelectionFeedback, this);
    feedbackShown_ = static_cast<int16_t>(on);
    ForEachSelected(0, DrawSelectionFeedback, this);
    surface->SelectClipRegion(hold.get());
  }
  SelectionNotice();
  return 1;
}

int CQkGraphSheetController::ShowHandles() { return ShowFeedback(1); }
int CQkGraphSheetController::HideHandles() { return ShowFeedback(0); }
int CQkGraphSheetController::AreHandlesShown() { return feedbackShown_; }

int CQkGraphSheetController::SetHandlesShown(int on) {
  return std::exchange(feedbackShown_, static_cast<int16_t>(on ? 1 : 0));
}

// ---------------------------------------------------------------- commands on the selection

int CQkGraphSheetController::DeleteCommand() { return DeleteSelection(); }

// The oldest tracker's object is deleted, which takes it out of the
// selection on its way out of the sheet. An object that stays (or a
// tracker without object) must not keep the loop going: its entry is
// taken out here, its handles erased as ClearSelection does.
int CQkGraphSheetController::DeleteSelection() {
  int saved = SetSheetUpdating(0);
  try {
    while (!selection_.IsEmpty()) {
      auto* head = static_cast<CQkTracker*>(selection_.GetHead());
      if (!head) {
        selection_.RemoveHead();
        continue;
      }
      UtlRef<CQkTracker> tracker(head);
      UtlRef<CQkGraphObject> object(tracker->GetGraphObject());
      if (sheet_) sheet_->OnChange(1);
      if (CQkDocument* document = GetDocument()) document->flags = 1;
      if (object) CmdRunObjectCommand(object.get(), kCmdDeleteWords);
      // New entries go to the tail, so a tracker still listed is the head.
      if (selection_.GetHead() != tracker.get()) continue;
      {
        SelectionLock lock(this);
        selection_.RemoveHead();
        Forget(selected_, tracker.get());
        DrawTrackerOnce(tracker.get());
      }
    }
  } catch (...) {
    SetSheetUpdating(saved);
    throw;
  }
  SetSheetUpdating(saved);
  return 1;
}

int CQkGraphSheetController::ApplyToSelection(CQkObject* command) {
  QkHandOut(&commandObject_, command);
  auto* values = dynamic_cast<CQkValueCommand*>(command);
  try {
    for (const auto& tracker : SelectedTrackers(1)) {
      if (!tracker || !values || !sheet_) break;
      UtlRef<CQkEditCommand> edit(EditCommandFor(tracker->GetGraphObject()));
      if (edit && edit->Begin(this)) {
        values->ApplyTo(edit.get(), this, 1);
        edit->Commit();
      }
    }
  } catch (...) {
    QkHandOut<CQkObject>(&commandObject_, nullptr);
    throw;
  }
  QkHandOut<CQkObject>(&commandObject_, nullptr);
  return 1;
}

// The first object the command accepts gives the value; the second ends
// the walk, leaving the value only when it has the same. 0: none accepted;
// 1: a value; 2: an empty or differing one.
int CQkGraphSheetController::QueryCommonValue(CQkObject* command) {
  commonValueFound_ = 0;
  commonValue_.clear();
  QkHandOut(&commandObject_, command);
  auto* values = dynamic_cast<CQkValueCommand*>(command);
  try {
    for (const auto& tracker : SelectedTrackers(1)) {
      if (!tracker || !values) break;
      if (!values->Accepts(tracker->GetGraphObject(), 0, 0)) continue;
      CString text = values->GetText();
      if (!commonValueFound_) {
        commonValue_ = text;
        commonValueFound_ = 1;
        continue;
      }
      if (text != commonValue_) commonValue_.clear();
      break;
    }
  } catch (...) {
    QkHandOut<CQkObject>(&commandObject_, nullptr);
    throw;
  }
  QkHandOut<CQkObject>(&commandObject_, nullptr);
  if (!commonValueFound_) return 0;
  return commonValue_.empty() ? 2 : 1;
}

int CQkGraphSheetController::NotifySelection() {
  for (const auto& tracker : SelectedTrackers(0)) {
    CQkGraphObject* object = ObjectOf(tracker.get());
    if (!object) break;
    if (sheet_) sheet_->OnObjectNotice(object, 0, 0, 0);
  }
  return 1;
}
