// The pointer tool: clicks, Shift-clicks and rubber bands select; a handle
// drag reshapes through the handle's tracker; a drag of the selection runs
// an OLE drag, during which the drop target of the sheet under the pointer
// moves the selection's outlines through the sheet drag interface.
//
// Every tracking call of a drag carries the tool's address as its id.
#include "qktools.h"
#include "sheet_internal.h"

namespace {

CQkCmdItem* g_hitItem = nullptr;        // only while ButtonDown runs
IQkSheetDrag* g_currentDrag = nullptr;  // counted while an OLE drag runs
// Set to 1 by BeginDrag when the dragged tracker's object fails QkIsGraphOrSheet, and back to 0
// when the OLE drag ends. While it is 1, DragTo and DragEnter move by plain pointer steps, without
// snapping.
int16_t g_nestedDrag = 0;

intptr_t IdOf(CQkSelectTool* tool) { return reinterpret_cast<intptr_t>(tool); }

// Each difference is cut to 16 bits, so only steps from -32768 to 32767 survive: 40000 - 0 comes
// out as -25536.
POINT Minus(POINT a, POINT b) { return {static_cast<int16_t>(a.x - b.x), static_cast<int16_t>(a.y - b.y)}; }

// The sheet's updates held off for a scope.
struct HoldUpdates {
  // The value SetSheetUpdating returns is handed back by the destructor, so a hold inside another
  // hold restores the outer state instead of switching updates on early. A null controller makes
  // both ends do nothing.
  explicit HoldUpdates(CQkGraphSheetController* c) : controller(c), saved(c ? c->SetSheetUpdating(0) : 1) {}
  ~HoldUpdates() {
    if (controller) controller->SetSheetUpdating(saved);
  }
  CQkGraphSheetController* controller;
  int saved;
};

}  // namespace

// Null outside a press. The pointer is not counted for the caller, who must take a reference to
// keep the item longer.
CQkCmdItem* QkGetToolHitItem() { return g_hitItem; }

IQkSheetDrag* QkGetCurrentSheetDrag() { return g_currentDrag; }

CQkSelectTool::CQkSelectTool(CQkGraphSheetController* controller)
    : controller_(controller), cursor_(LoadCursor(0, IDC_ARROW)) {}

CQkSelectTool::~CQkSelectTool() {
  Hold(nullptr);
  HitItem(nullptr);
}

void CQkSelectTool::Hold(CQkTracker* tracker) { QkHandOut(&held_, tracker); }

void CQkSelectTool::HitItem(CQkCmdItem* item) { QkHandOut(&hit_, item); }

// Tells a body from a handle: the controller files one tracker per selected or highlighted object,
// and a handle's tracker is not the one filed. True means a drag moves the selection, false that
// it reshapes through the handle.
bool CQkSelectTool::IsRegistered(CQkTracker* tracker) {
  return tracker && controller_ && controller_->GetTracker(tracker->GetItem()) == tracker;
}

// Each selected tracker without a selected ancestor.
void CQkSelectTool::EachTopTracker(void (*step)(CQkTracker* tracker, CQkSelectTool* tool)) {
  if (!controller_) return;
  struct Walk {
    void (*step)(CQkTracker*, CQkSelectTool*);
    CQkSelectTool* tool;
  } walk{step, this};
  // Order 2 leaves out objects inside a selected container, which would otherwise be moved twice,
  // once by themselves and once with the container. The walk runs over a counted copy of the list,
  // so a step may change the selection.
  controller_->ForEachSelected(
      2,
      [](CQkCmdItem* item, void* data) {
        auto* w = static_cast<Walk*>(data);
        if (auto* tracker = dynamic_cast<CQkTracker*>(item)) w->step(tracker, w->tool);
        return 1;
      },
      &walk);
}

void CQkSelectTool::Activate() { SetCursor(cursor_); }

uint16_t CQkSelectTool::ToolAfterClick(int16_t flag) { return flag == 0 ? kQkPointerTool : 0; }

// ---------------------------------------------------------------- the press

void CQkSelectTool::ButtonDown(uint32_t flags, POINT* point) {
  if (!point) return;
  // Anchor of the rubber band. During a move of the selection the same field carries the current
  // step instead.
  press_ = *point;
  pressFlags_ = flags;
  Hold(nullptr);
  HitItem(nullptr);
  if (!controller_) return;

  // The topmost object under the point.
  struct Search {
    CQkGraphSheetController* controller;
    POINT point;
    UtlRef<CQkCmdItem> hit;
  } search{controller_, press_, {}};
  if (CQkGraphSheet* sheet = controller_->GetSheet())
    sheet->Visit(1,
                 [](CQkGraphObject* object, void* data) {
                   auto* s = static_cast<Search*>(data);
                   CQkCmdItem* drawer = s->controller->GetDrawer(object);
                   CQkCmdItem* hit = drawer ? drawer->HitTest(&s->point) : nullptr;
                   if (!hit) return 1;
                   // The reference keeps the hit item alive after the walk, for as long as
                   // g_hitItem points at it.
                   s->hit = UtlRef<CQkCmdItem>(hit);
                   return 0;
                 },
                 &search);
  // Clears the global on every way out, early returns and exceptions included. Declared after
  // search, it is destroyed first, so the global is empty before the reference in search goes.
  struct Published {
    ~Published() { g_hitItem = nullptr; }
  } published;
  g_hitItem = search.hit.get();

  // The first selected tracker, oldest first, that the point hits.
  struct TrackerSearch {
    POINT point;
    UtlRef<CQkCmdItem> hit;
  } trackers{press_, {}};
  controller_->ForEachSelected(
      1,
      [](CQkCmdItem* tracker, void* data) {
        auto* s = static_cast<TrackerSearch*>(data);
        CQkCmdItem* hit = tracker->HitTest(&s->point);
        if (!hit) return 1;
        s->hit = UtlRef<CQkCmdItem>(hit);
        return 0;
      },
      &trackers);
  Hold(dynamic_cast<CQkTracker*>(trackers.hit.get()));

  // A body hit, or none, gives way to the object hit.
  if ((!held_ || IsRegistered(held_)) && search.hit) {
    HitItem(search.hit.get());
    // An unselected object leaves held_ null, which is what the branches below test. A hit on a
    // handle skips this block, so the handle wins over an object lying under it.
    Hold(controller_->IsSelected(hit_) ? controller_->GetTracker(hit_) : nullptr);
  }

  if (!(flags & kQkShiftKey)) {
    if (held_) return;  // a drag that follows moves the selection or the handle
    // Clearing and selecting anew happen under one hold, so the sheet does not update in between.
    HoldUpdates updates(controller_);
    controller_->ClearSelection();
    if (hit_) {
      controller_->Select(hit_);
      // Holding the new tracker lets the same press go on as a move. With no object hit, held_
      // stays null and a drag draws a band.
      Hold(controller_->GetTracker(hit_));
    }
  } else if (!held_ && hit_) {
    controller_->Select(hit_);
    Hold(controller_->GetTracker(hit_));
  } else if (held_) {
    // Shift on something already selected takes it out. Letting go of the tracker as well keeps a
    // following drag from moving it.
    controller_->Deselect(held_->GetItem());
    Hold(nullptr);
  }
}

int CQkSelectTool::DoubleClick(uint32_t, POINT) {
  if (!controller_ || !controller_->GetSheet()) return 0;
  // Works on what the last press left. A press that only a tracker caught has no hit_, so the
  // tracker's item stands in.
  if (!hit_ && held_) HitItem(held_->GetItem());
  return hit_ ? hit_->DoubleClick(0) : 0;
}

// ---------------------------------------------------------------- dragging

void CQkSelectTool::DrawBand(POINT from, POINT to) {
  if (!controller_) return;
  UtlRef<CQkDrawingSurface> surface(controller_->GetSheetSurface());
  if (!surface) return;
  POINT band[5] = {{from.x, from.y}, {from.x, to.y}, {to.x, to.y}, {to.x, from.y}, {from.x, from.y}};
  // Drawing the same band twice in this mode restores the pixels, so callers erase a band by
  // repeating it with the same corners.
  int previous = surface->SetRasterOp(R2_NOTXORPEN);
  int16_t colour = 0, width = 0, style = 101;
  surface->SetLineColor(&colour);
  surface->SetLineWidth(&width);
  surface->SetLineStyle(&style);
  surface->DrawPolyline(band, 5);
  surface->SetRasterOp(previous);
}

void CQkSelectTool::BeginDrag(uint32_t flags, POINT* point) {
  if (!point) return;
  if (!held_) {
    DrawBand(press_, *point);
  } else {
    UtlRef<CQkSelectTool> keep(this);
    // Decided before held_ may be replaced by a container's tracker below; DragTo and EndDrag rely
    // on it to choose between one tracker and the whole selection.
    handleDrag_ = IsRegistered(held_) ? 0 : 1;
    if (handleDrag_) {
      held_->BeginTrack(IdOf(this));
      held_->GetHandleOffset(point, &grab_);
    } else {
      // Dragging a part of a selected container drags the container, since only outermost trackers
      // are moved. With no selected ancestor the call returns held_ itself.
      if (auto* top = dynamic_cast<CQkTracker*>(controller_->GetSelectedAncestor(held_))) Hold(top);
      g_nestedDrag = QkIsGraphOrSheet(held_->GetGraphObject()) ? 0 : 1;
      QkSetTrackerDrawMode(kQkHandlesInGraphsOnly | kQkNoHandles);
      EachTopTracker([](CQkTracker* t, CQkSelectTool* tool) { t->BeginTrack(IdOf(tool)); });
      QkSetTrackerDrawMode(kQkHandlesInGraphsOnly);
      held_->GetHandleOffset(point, &grab_);
      if (g_nestedDrag) {
        // Both must be set before RunOleDrag, because the drag calls back into DragEnter and
        // DragTo, which subtract last_ and grab_ from the pointer. A grab offset left here would
        // be subtracted again at every step.
        last_ = *point;
        grab_ = {0, 0};
      }
      // Returns only when the drag is over; by then EndDrag has let go of held_.
      RunOleDrag(flags, point);
    }
  }
  last_ = *point;
}

// The modal drag: the selection travels as a payload under the private
// format, the data source answers the sheet drag interface, and the drop
// target calls back into this tool until the drag returns.
void CQkSelectTool::RunOleDrag(uint32_t flags, POINT* point) {
  auto* source = new CQkSheetDropTarget(this);
  source->AddRef();
  IQkSheetDrag* drag = source->GetSheetDrag();
  drag->AddRef();
  if (g_currentDrag) g_currentDrag->Release();
  // The global takes over the reference added above; Finish gives it back.
  g_currentDrag = drag;
  struct Finish {
    CQkSheetDropTarget* source;
    ~Finish() {
      g_nestedDrag = 0;
      // The global is emptied before the release, so code run by Release already finds no current
      // drag.
      if (IQkSheetDrag* current = std::exchange(g_currentDrag, nullptr)) current->Release();
      source->Release();
      QkSetTrackerDrawMode(0);
    }
  } finish{source};
  controller_->SetMouseState(0);
  QkSheetDragPayload payload{};
  if (QkRegisterSheetDrag(controller_, drag, &payload)) {
    // Lives in the inner scope, so the payload is unregistered before EndDrag runs and before
    // Finish releases the drag it refers to.
    struct Unregister {
      const QkSheetDragPayload& payload;
      ~Unregister() { QkUnregisterSheetDrag(payload); }
    } unregister{payload};
    source->CacheData(UtlGetPrivateFormat(256, 4).c_str(), payload.bytes, sizeof payload.bytes);
    DROPEFFECT effect = DROPEFFECT_NONE;
    DoDragDrop(source, nullptr, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL, &effect);
  }
  // Also when no drag could start: the trackers that began must end.
  EndDrag(flags, point, 1);
}

void CQkSelectTool::DragTo(uint32_t, POINT* point) {
  if (!point) return;
  if (!held_) {
    // Erases the old band, so last_ must still hold the corner it was drawn with; it moves on only
    // at the end.
    DrawBand(press_, last_);
    DrawBand(press_, *point);
  } else {
    UtlRef<CQkSelectTool> keep(this);
    POINT d{0, 0};
    if (g_nestedDrag) {
      // With last_ at (100,50), the pointer at (104,53) and grab_ zero, the step is (4,3).
      d = Minus(Minus(*point, last_), grab_);
      last_ = *point;
    } else {
      // The grab offset comes off before snapping, so where on the object the press landed does
      // not shift the snapped place. The offset is then asked for afresh, because earlier steps
      // have moved the tracker.
      POINT q = Minus(*point, grab_);
      controller_->SnapPoint(&q);
      POINT o{0, 0};
      held_->GetHandleOffset(point, &o);
      d = Minus(QkOffsetPoint(o, q), *point);
    }
    if (handleDrag_) {
      held_->MoveBy(d);
      held_->TrackTo(IdOf(this));
    } else if (g_currentDrag) {
      // The callback captures nothing and gets only the tool, so the step travels in press_. The
      // press position is lost, but only the band needs it, and no band exists while a tracker is
      // held.
      press_ = d;
      EachTopTracker([](CQkTracker* t, CQkSelectTool* tool) {
        t->MoveBy(tool->press_);
        t->TrackTo(IdOf(tool));
      });
    }
  }
  last_ = *point;
}

void CQkSelectTool::DragEnter(uint32_t flags, POINT* point, CQkDrawingSurface* target) {
  if (!held_ || !point || !controller_) return;
  UtlRef<CQkSelectTool> keep(this);
  handleDrag_ = IsRegistered(held_) ? 0 : 1;
  if (handleDrag_) {
    BeginDrag(flags, point);
    return;
  }
  POINT d{0, 0};
  if (g_nestedDrag) {
    d = Minus(*point, last_);
    last_ = *point;
  } else {
    held_->GetHandleOffset(point, &d);
  }
  // The step that brings the outlines back under the pointer as they were grabbed: with grab_
  // (3,2) and an offset of (23,12) on entering, they move by (20,10). In a nested drag grab_ is
  // zero and the pointer step stands.
  press_ = Minus(d, grab_);
  QkSetTrackerSurface(target);
  HoldUpdates updates(controller_);
  QkSetTrackerDrawMode(kQkHandlesInGraphsOnly | kQkNoHandles);
  EachTopTracker([](CQkTracker* t, CQkSelectTool* tool) {
    t->MoveBy(tool->press_);
    t->TrackTo(IdOf(tool));
  });
  QkSetTrackerDrawMode(kQkHandlesInGraphsOnly);
  // Draws each outline once after all have moved. DropFinished repeats this call to erase them, so
  // the two must stay paired.
  EachTopTracker([](CQkTracker* t, CQkSelectTool*) { t->DrawFeedback(); });
}

void CQkSelectTool::DropFinished(uint32_t, POINT*, int16_t dropped, int16_t effect, CQkCmdItem* tracker) {
  UtlRef<CQkSelectTool> keep(this);
  HoldUpdates updates(controller_);
  // Two kinds of call: with a tracker it settles that one alone and leaves the tracker surface
  // set; without one it closes the visit to the target and resets the surface.
  if (tracker) {
    if (!dropped) return;
    UtlRef<CQkCmdItem> target(tracker);
    // Copy is tested first, so an effect of 3, copy and move together, commits the tracker and
    // does not end it. An effect of 5, copy and link, commits it and also deselects its object.
    if (effect & DROPEFFECT_COPY) {
      target->CommitTrack(IdOf(this));
      auto* moved = dynamic_cast<CQkCmdTracker*>(tracker);
      CQkCmdItem* item = moved ? moved->GetItem() : nullptr;
      if ((effect & DROPEFFECT_LINK) && item && controller_)
        if (CQkCmdItem* drawer = controller_->GetDrawer(item->GetGraphObject())) controller_->Deselect(drawer);
    } else if (effect & DROPEFFECT_MOVE) {
      target->EndTrack(IdOf(this));
    }
    return;
  }
  // Left without a drop: the outlines drawn exclusive-or go away.
  if (!dropped) EachTopTracker([](CQkTracker* t, CQkSelectTool*) { t->DrawFeedback(); });
  QkSetTrackerSurface(nullptr);
}

void CQkSelectTool::EndDrag(uint32_t flags, POINT* point, int afterOle) {
  if (!point) return;
  UtlRef<CQkSelectTool> keep(this);
  HoldUpdates updates(controller_);
  if (held_) {
    // A handle drag began only the held tracker, so only that one ends. A move began every
    // outermost tracker, and after an OLE drag these are committed instead of ended.
    if (handleDrag_)
      held_->EndTrack(IdOf(this));
    else if (afterOle)
      EachTopTracker([](CQkTracker* t, CQkSelectTool* tool) { t->CommitTrack(IdOf(tool)); });
    else
      EachTopTracker([](CQkTracker* t, CQkSelectTool* tool) { t->EndTrack(IdOf(tool)); });
  } else if (controller_) {
    // The band last drawn goes; the objects it encloses (or, with Ctrl,
    // meets) are selected.
    DrawBand(press_, last_);
    // Set only after the erasing draw above, which needs the old corner.
    last_ = *point;
    if (!(flags & kQkShiftKey)) controller_->ClearSelection();
    struct Band {
      CQkGraphSheetController* controller;
      QkRect band;
      bool meets;
    } band{controller_, {press_.x, press_.y, last_.x, last_.y}, (flags & kQkCtrlKey) != 0};
    if (CQkGraphSheet* sheet = controller_->GetSheet())
      sheet->Visit(0,
                   [](CQkGraphObject* object, void* data) {
                     auto* b = static_cast<Band*>(data);
                     CQkCmdItem* drawer = b->controller->GetDrawer(object);
                     QkRect bounds{0, 0, 0, 0}, meeting{0, 0, 0, 0};
                     // Objects without a drawer or bounds are passed over, and the walk goes on to
                     // the rest.
                     if (!drawer || !drawer->GetBounds(&bounds)) return 1;
                     if (b->meets ? GsysIntersectRect(&meeting, b->band, bounds) : GsysRectEncloses(b->band, bounds))
                       b->controller->Select(drawer);
                     return 1;
                   },
                   &band);
  }
  // Nothing stays held, so a later drag without a new press on an object starts as a band.
  Hold(nullptr);
  HitItem(nullptr);
}
