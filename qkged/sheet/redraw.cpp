// Invalidation and the deferred redraw loop.
//
// A rectangle goes into the invalid region (mode 0) or the feedback region
// (other modes), in device units of the sheet surface and two units larger
// on every side; a changed object goes into the redraw queue. Either posts
// the loop as a deferred call. Each pass of the loop first yields, then
// renders the queued objects one by one, then draws every object clipped to
// both regions, the feedback region over a fresh page background. The loop
// ends after a pass that had nothing to draw or found the sheet not ready,
// so an idle view costs nothing; the next request posts it again.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "qknum.h"
#include "qkview.h"
#include "sheet_internal.h"

namespace {

// Adds in int and clamps, so a coordinate at the edge of the 16-bit range stays there: 32767
// widened by 2 remains 32767 instead of wrapping to the negative side.
int16_t Widen(int v, int by) { return static_cast<int16_t>(std::clamp(v + by, -32768, 32767)); }

// Called before each object is rendered or drawn, so a numeric error left by one isn't taken for
// the next one's.
void ClearNumericError() {
  if (NumericsWork* work = UtlGetTaskData()->pSharedContext) work->errorWord = 0;
}

// The sheet's updating held off for a scope.
struct HoldUpdating {
  // Puts back the saved value rather than 1, so a hold inside another hold leaves updating off
  // until the outer one ends.
  explicit HoldUpdating(CQkGraphSheetController* c) : controller(c), saved(c->SetSheetUpdating(0)) {}
  ~HoldUpdating() { controller->SetSheetUpdating(saved); }
  CQkGraphSheetController* controller;
  int saved;
};

// The current-surface slot set for a scope.
struct CurrentSurface {
  explicit CurrentSurface(CQkDrawingSurface* surface) { UtlGetTaskData()->pCurrentSurface = surface; }
  // The slot is cleared, not put back to an earlier surface, so these scopes must not be nested.
  ~CurrentSurface() { UtlGetTaskData()->pCurrentSurface = nullptr; }
};

// The device box a sheet rectangle invalidates: its corners through the
// surface, two units larger on every side.
RECT InvalidationBox(CQkDrawingSurface* surface, const QkRect& rect) {
  // Sheet y grows upward, hence the larger y is the top. The rectangle (40, 10, 20, 30) gives the
  // corners (20, 30) and (40, 10), whichever way round it came in.
  int16_t left = std::min(rect.x0, rect.x1), right = std::max(rect.x0, rect.x1);
  int16_t top = std::max(rect.y0, rect.y1), bottom = std::min(rect.y0, rect.y1);
  POINT corners[2] = {{left, top}, {right, bottom}};
  surface->LogicalToDevice(corners, 2);
  return {Widen(corners[0].x, -2), Widen(corners[0].y, -2), Widen(corners[1].x, 2), Widen(corners[1].y, 2)};
}

}  // namespace

// ---------------------------------------------------------------- invalidation

int QkInvalidateSheetRect(CQkSheetController* host, int16_t mode, const QkRect* rect) {
  auto* c = dynamic_cast<CQkGraphSheetController*>(host);
  if (!c || !rect) return 0;
  try {
    if (!c->view_) return 0;
    // A job's drawers invalidate in window places, not the job target's.
    UtlRef<CQkDrawingSurface> surface(c->WindowSurface());
    if (!surface) {
      // Without a surface there are no device units to build a region in; the flag alone records
      // that the sheet needs drawing.
      c->invalid_ = 1;
      return 1;
    }
    RECT device = InvalidationBox(surface.get(), *rect);
    // AddRegion owns the new region from here on and turns a failed creation into bad_alloc, which
    // ends below as a result of 0.
    c->AddRegion(mode, CreateRectRgnIndirect(&device));
    c->OnRegionInvalidated();
    c->invalid_ = 1;
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// Takes ownership of the region, also when it throws. Regions wait in a list with the number of
// rectangles each one holds, and FlushRegions joins them later.
void CQkGraphSheetController::AddRegion(int16_t mode, HRGN region) {
  if (!region) throw std::bad_alloc();
  auto& pending = pendingRegions_[mode == 0 ? 0 : 1];
  try {
    pending.push_back({region, 1});
  } catch (const std::bad_alloc&) {
    DeleteObject(region);
    throw;
  }
  // Neighbours of equal count merge, like carries in a binary counter. Five rectangles leave the
  // counts 1, then 2, then 2 1, then 4, then 4 1. The list stays short, and a large region isn't
  // combined anew for each small rectangle.
  while (pending.size() >= 2 && pending[pending.size() - 2].second == pending.back().second) {
    HRGN last = pending.back().first;
    pending.pop_back();
    CombineRgn(pending.back().first, pending.back().first, last, RGN_OR);
    DeleteObject(last);
    pending.back().second *= 2;
  }
}

// Joins the waiting regions into invalidRegion_ and feedbackRegion_. Code that reads those two
// must call this first or it misses the latest requests.
void CQkGraphSheetController::FlushRegions() {
  for (int mode = 0; mode < 2; ++mode) {
    auto& pending = pendingRegions_[mode];
    if (pending.empty()) continue;
    HRGN merged = pending.back().first;
    pending.pop_back();
    // Counts fall toward the back, so the joining goes from small regions to large ones.
    while (!pending.empty()) {
      CombineRgn(pending.back().first, pending.back().first, merged, RGN_OR);
      DeleteObject(merged);
      merged = pending.back().first;
      pending.pop_back();
    }
    CQkGdiObject* made = nullptr;
    try {
      made = new CQkGdiObject(merged);
    } catch (const std::bad_alloc&) {
      // No object owns the merged region yet, so it has to be deleted by hand before the exception
      // goes on.
      DeleteObject(merged);
      throw;
    }
    UtlRef<CQkGdiObject> hold(made);
    CQkGdiObject** target = mode == 0 ? &invalidRegion_ : &feedbackRegion_;
    if (*target)
      CombineRgn((*target)->handle, (*target)->handle, made->handle, RGN_OR);
    else
      QkHandOut(target, made);
  }
}

int CQkGraphSheetController::InvalidateFeedbackRect(const QkRect* rect) { return QkInvalidateSheetRect(this, 1, rect); }

// Marks the drawer and its tracker in the feedback region, so the background is painted afresh and
// their old pixels go.
int CQkGraphSheetController::InvalidateDrawer(CQkCmdItem* drawer) {
  if (!drawer) return 1;
  HoldUpdating hold(this);
  QkRect bounds{0, 0, 0, 0};
  // A non-zero result from InvalidateBounds means the item marked its own area; otherwise its
  // bounding rectangle is marked here.
  if (!drawer->InvalidateBounds(1) && drawer->GetBounds(&bounds)) InvalidateFeedbackRect(&bounds);
  if (CQkTracker* tracker = GetTracker(drawer)) {
    bounds = {0, 0, 0, 0};
    if (!tracker->InvalidateBounds(1) && tracker->GetBounds(&bounds)) QkInvalidateSheetRect(this, 1, &bounds);
  }
  return 1;
}

// Uses mode 0, so the tracker's area is drawn again without a fresh page background of its own.
int CQkGraphSheetController::InvalidateTracker(CQkCmdItem* tracker) {
  if (!tracker) return 1;
  HoldUpdating hold(this);
  QkRect bounds{0, 0, 0, 0};
  if (!tracker->InvalidateBounds(0) && tracker->GetBounds(&bounds)) QkInvalidateSheetRect(this, 0, &bounds);
  return 1;
}

// The redraw is scheduled even if the sheet isn't ready; the result tells the caller whether it
// is.
int CQkGraphSheetController::OnRegionInvalidated() {
  ScheduleRedraw();
  return CanRedrawSheet();
}

int CQkGraphSheetController::ValidateView() {
  if (sheetSurface_ && view_) {
    ScheduleRedraw();
    // The redraw loop does the drawing, so the window is validated here to keep Windows from
    // sending further paint messages for the same area.
    ValidateRect(view_->GetWindow(), nullptr);
  }
  return 0;
}

// An object already queued is moved to the tail, so it is rendered once however often it changes.
// A null object just schedules the loop.
int CQkGraphSheetController::QueueObjectRedraw(CQkGraphObject* object) {
  ScheduleRedraw();
  if (!object) return 1;
  if (redrawQueue_)
    DropFromQueue(object);
  else
    QkHandOut(&redrawQueue_, new RedrawQueue);
  redrawQueue_->objects.AddTail(object);
  return 1;
}

void CQkGraphSheetController::DropFromQueue(CQkGraphObject* object) {
  if (!redrawQueue_) return;
  CQkList& list = redrawQueue_->objects;
  // The search starts over after each removal, because the removed position can't be used to go
  // on.
  for (QkPosition at = list.Find(object); at; at = list.Find(object)) list.RemoveAt(at);
}

int CQkGraphSheetController::OnObjectChanged(CQkGraphObject* object) {
  if (CQkCmdItem* drawer = GetDrawer(object)) InvalidateDrawer(drawer);
  return 1;
}

// The cast is there for FlushRegions: without it the box would leave out the regions still
// waiting.
int CQkGraphSheetController::GetRegionBox(int mode, RECT* box) const {
  const_cast<CQkGraphSheetController*>(this)->FlushRegions();
  CQkGdiObject* region = mode == 0 ? invalidRegion_ : feedbackRegion_;
  if (!region || !box) return 0;
  GetRgnBox(region->handle, box);
  return 1;
}

std::vector<CQkGraphObject*> CQkGraphSheetController::GetRedrawQueue() const {
  std::vector<CQkGraphObject*> out;
  if (!redrawQueue_) return out;
  // GetNext moves the position on as it returns the element, so the loop needs no step of its own.
  for (QkPosition at = redrawQueue_->objects.GetHeadPosition(); at;)
    out.push_back(static_cast<CQkGraphObject*>(redrawQueue_->objects.GetNext(at)));
  return out;
}

// ---------------------------------------------------------------- switches and readiness

int CQkGraphSheetController::SetSheetUpdating(int on) { return sheet_ ? sheet_->SetUpdating(on) : 1; }

int CQkGraphSheetController::CanRedrawSheet() { return sheet_ ? sheet_->IsReadyToDraw() : 1; }

// Like the two switches below, returns the earlier value so that a caller can restore it.
int CQkGraphSheetController::SetAutoRedraw(int on) { return std::exchange(autoRedraw_, static_cast<int16_t>(on)); }

int CQkGraphSheetController::SetRedrawPending(int on) {
  return std::exchange(redrawRequested_, static_cast<int16_t>(on));
}

int CQkGraphSheetController::SetPartialRedraw(int on) {
  return std::exchange(partialRedraw_, static_cast<int16_t>(on));
}

// A pending request counts as automatic redraw. Otherwise the sheet's attribute refreshes
// autoRedraw_, and if it can't be filled the last known value stands.
int CQkGraphSheetController::GetAutoRedraw() {
  if (redrawRequested_) return 1;
  if (sheet_) {
    CQkAttrValue value(kQkAttrAutoRedraw, int16_t{0});
    if (value.Fill(sheet_)) autoRedraw_ = value.Short();
  }
  return autoRedraw_;
}

// Answers 1 when there is no sheet, when invalid_ is set or when the sheet has pending work, and 0
// when none of these holds.
int CQkGraphSheetController::IsSheetReady() {
  return !sheet_ || invalid_ || sheet_->HasPendingWork() ? 1 : 0;
}

int CQkGraphSheetController::ShowFullScreen() {
  constexpr int kUserBreak = 20273;
  // Messages are pumped until a sheet turns up; a user break in the meantime gives 0.
  while (!sheet_)
    if (UtlPumpMessageStep() == kUserBreak) return 0;
  if (!IsSheetReady()) return 0;
  return UtlWaitSheet([](void* c) { return static_cast<CQkGraphSheetController*>(c)->IsSheetReady(); }, this, 0, -1);
}

// Returns whether the bounds are valid and leaves the caller's rectangle alone if they aren't. A
// null pointer just asks for that answer.
int CQkGraphSheetController::GetDrawnBounds(QkRect* bounds) {
  if (drawnBoundsValid_ && bounds) *bounds = drawnBounds_;
  return drawnBoundsValid_;
}

// ---------------------------------------------------------------- scheduling

int CQkGraphSheetController::ScheduleRedraw() {
  // The deferred call is made at the first request and reused until CancelRedraw drops it.
  if (!redrawTask_) QkHandOut(&redrawTask_, UtlNewDeferredCall(1, 1));
  if (redrawTask_->IsPending()) {
    // A request while the loop runs is seen by its next pass, unless the
    // loop is past its last look: then it is posted again when it ends.
    if (redrawTask_->IsRunning()) wokenWhileRunning_ = true;
    return 1;
  }
  return redrawTask_->Post(RunRedrawTask, this, 0, QkMessagesSinkForLoop()) != 0;
}

// The call is cancelled before it is released. With redrawTask_ null, a loop still running isn't
// posted again by RunRedrawTask, and a later request makes a new call.
void CQkGraphSheetController::CancelRedraw() {
  if (redrawTask_) redrawTask_->Cancel();
  QkHandOut<CQkDeferredCall>(&redrawTask_, nullptr);
  QkHandOut<RedrawQueue>(&redrawQueue_, nullptr);
}

int CQkGraphSheetController::RunRedrawTask(void* controller, intptr_t) {
  auto* c = static_cast<CQkGraphSheetController*>(controller);
  // The loop yields to other work, which could release the controller; this reference keeps it
  // until the flags below have been read.
  UtlRef<CQkGraphSheetController> keep(c);
  try {
    RedrawLoop(c);
  } catch (...) {
    // Shown by the loop; the host goes on.
  }
  if (c->wokenWhileRunning_ && c->redrawTask_) {
    // Cleared before posting, so one wake-up leads to one new post.
    c->wokenWhileRunning_ = false;
    c->redrawTask_->Post(RunRedrawTask, c, 0, QkMessagesSinkForLoop());
  }
  return 0;
}

// ---------------------------------------------------------------- the loop

void CQkGraphSheetController::RedrawLoop(CQkGraphSheetController* c) {
  if (!c || !c->sheet_) return;
  // Held because a yield may take the sheet from the controller, while the closing notice still
  // needs it. For the same reason c->sheet_ is tested again in each pass.
  UtlRef<CQkGraphSheet> sheet(c->sheet_);
  UtlRef<CQkGraphSheetController> self(c);
  // Called for its side effect of refreshing autoRedraw_; the result isn't needed.
  c->GetAutoRedraw();
  // Puts the state back after an exception, which may have struck in the middle of RegionPass with
  // the pass surface still set.
  auto fail = [&]() {
    UtlGiveNotice(kUtlNoticeEndOfDrawing, sheet.get());
    c->SetPassSurface(nullptr);
    c->inLoop_ = 0;
    c->invalid_ = 0;
  };
  try {
    c->inLoop_ = 1;
    for (;;) {
      if (UtlYield()) break;
      // Requests made so far are seen by the pass about to run. One that comes later sets the flag
      // again, and if the loop ends before another pass, RunRedrawTask posts it anew.
      c->wokenWhileRunning_ = false;
      if (!c->GetSheetSurface() || !c->sheet_) break;
      if (!c->CanRedrawSheet()) {
        c->invalid_ = 0;
        break;
      }
      // The queue goes first, since rendering an object invalidates its area and RegionPass can
      // then draw that area in the same pass.
      bool drew = c->QueuePass();
      if (c->RegionPass()) drew = true;
      if (!drew) break;
      UtlGiveNotice(kUtlNoticeIdle, sheet.get());
    }
  } catch (const std::exception& e) {
    // The state is reset before the exception is shown; the rethrow then ends in RunRedrawTask,
    // which swallows it.
    fail();
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    throw;
  } catch (...) {
    fail();
    UtlReportMessage(75, "an unknown exception in the redraw loop", kUtlNoPosition, kUtlNoPosition);
    throw;
  }
  c->inLoop_ = 0;
  UtlGiveNotice(kUtlNoticeEndOfDrawing, sheet.get());
}

bool CQkGraphSheetController::QueuePass() {
  bool drew = false;
  // Holds the queue itself, as CancelRedraw may drop the member while an object renders.
  UtlRef<RedrawQueue> queue(redrawQueue_);
  // Rendering can change the sheet or its surface, so the conditions are tested for each object. A
  // user break or partialRedraw_ off leaves the remaining objects queued.
  while (queue && !queue->objects.IsEmpty() && sheet_ && sheetSurface_ && !UtlPollUserBreak() && partialRedraw_) {
    // The reference is taken before the object leaves the list, so it lasts through its rendering.
    UtlRef<CQkGraphObject> object(static_cast<CQkGraphObject*>(queue->objects.GetHead()));
    queue->objects.RemoveHead();
    if (auto it = drawers_.find(object.get()); it != drawers_.end()) {
      UtlRef<CQkDrawer> drawer(it->second);
      {
        UtlRef<CQkDrawingSurface> surface(GetSheetSurface());
        ApplySheetAttributes(surface.get());
        CurrentSurface current(surface.get());
        ClearNumericError();
        drawer->Render();
      }
      // Done after rendering, so that the drawer's new bounds are marked. The tracker still has
      // its old handles here, and these get a fresh background.
      InvalidateDrawer(drawer.get());
      if (CQkTracker* found = GetTracker(drawer.get())) {
        UtlRef<CQkTracker> tracker(found);
        // Now the handles move to the object's new place, which is marked as well.
        tracker->UpdateFromObject();
        QkRect bounds{0, 0, 0, 0};
        if (!tracker->InvalidateBounds(0) && tracker->GetBounds(&bounds)) QkInvalidateSheetRect(this, 0, &bounds);
      }
    }
    // Set also for an object without a drawer: taking it off the queue counts as work, and the
    // loop makes another pass.
    drew = true;
  }
  return drew;
}

void CQkGraphSheetController::PageBackgroundStep(CQkObject* controller) {
  auto* c = static_cast<CQkGraphSheetController*>(controller);
  if (c->view_ && c->windowDCPointer_) c->view_->DrawPageBackground(c->windowDCPointer_);
}

bool CQkGraphSheetController::RegionPass() {
  FlushRegions();
  if (!sheetSurface_ || !sheet_ || (!invalidRegion_ && !feedbackRegion_)) return false;
  UtlRef<CQkGraphSheet> sheet(sheet_);
  SetPassSurface(sheetSurface_);
  UtlRef<CQkDrawingSurface> pass(passSurface_);
  if (feedbackRegion_) {
    // The background is clipped to the feedback region, so the rest of the invalid region keeps
    // its pixels.
    pass->SelectClipRegion(feedbackRegion_);
    pass->SetRasterOp(R2_COPYPEN);
    pass->CallOnScreen(PageBackgroundStep, this);
    // The feedback area joins the invalid region because its objects were just painted over and
    // have to be drawn again.
    if (invalidRegion_)
      CombineRgn(invalidRegion_->handle, invalidRegion_->handle, feedbackRegion_->handle, RGN_OR);
    else
      QkHandOut(&invalidRegion_, feedbackRegion_);
  }
  pass->SelectClipRegion(invalidRegion_);
  pass->SaveClip();
  // The pass keeps its region in clip and empties both members before drawing. An invalidation
  // made while drawing thus starts a new region for the next pass instead of being lost with this
  // one.
  UtlRef<CQkGdiObject> clip(invalidRegion_);
  QkHandOut<CQkGdiObject>(&invalidRegion_, nullptr);
  QkHandOut<CQkGdiObject>(&feedbackRegion_, nullptr);
  {
    ApplySheetAttributes(pass.get());
    CurrentSurface current(pass.get());
    pass->SetRasterOp(R2_COPYPEN);
    pass->SetOutputKind(outputKind_);
    drawnBoundsValid_ = 0;
    auxBoundsValid_ = 0;
    // While a render job is scheduled the screen waits for it.
    if (!IsRenderJobPending()) {
      struct Clear {
        HRGN* region;
        // Runs on an exception too, so passRegion_ never outlives the region held by clip.
        ~Clear() { *region = 0; }
      } clear{&passRegion_};
      passRegion_ = clip->handle;
      // Sheet units round to pixels both ways: six pixels of slack, added in
      // sheet units, keep the quick test from passing by an object the
      // exact one would draw.
      RECT box{0, 0, 0, 0}, client{0, 0, 0, 0};
      GetRgnBox(passRegion_, &box);
      // Only the client shows: its part of the box maps without overflow.
      if (view_ && GetClientRect(view_->GetWindow(), &client) && box.left < client.right &&
          box.right > client.left && box.top < client.bottom && box.bottom > client.top)
        box = {std::max(box.left, client.left), std::max(box.top, client.top), std::min(box.right, client.right),
               std::min(box.bottom, client.bottom)};
      POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
      // A square of 100 pixels measures how many sheet units a pixel takes. If it maps to 250
      // units, the slack is 250 * 6 / 100 + 1 = 16 units.
      POINT scale[2] = {{0, 0}, {100, 100}};
      pass->DeviceToLogical(corners, 2);
      pass->DeviceToLogical(scale, 2);
      const int32_t slackX = std::abs(scale[1].x - scale[0].x) * 6 / 100 + 1;
      const int32_t slackY = std::abs(scale[1].y - scale[0].y) * 6 / 100 + 1;
      // Device y runs against sheet y, so the mapped corners are sorted again: low x, low y, high
      // x, high y.
      passReach_[0] = std::min(corners[0].x, corners[1].x) - slackX;
      passReach_[1] = std::min(corners[0].y, corners[1].y) - slackY;
      passReach_[2] = std::max(corners[0].x, corners[1].x) + slackX;
      passReach_[3] = std::max(corners[0].y, corners[1].y) + slackY;
      sheet->Visit(0, DrawObjectOnScreen, this);
    }
    // Drawn after the objects, so that the selection's marks lie on top of them.
    DrawFeedback();
    pass->SelectClipRegion(nullptr);
    SetPassSurface(nullptr);
    invalid_ = 0;
  }
  SetCursor(LoadCursor(0, IDC_ARROW));
  if (CQkSheetStatus* status = sheet->GetStatusObject(); status && status->IsPending()) {
    status->Complete();
    status->Notify(0, nullptr);
  }
  inLoop_ = 0;
  // With the request cleared, GetAutoRedraw goes by the sheet's attribute again.
  SetRedrawPending(0);
  UtlGiveNotice(kUtlNoticeEndOfDrawing, sheet.get());
  return true;
}

// The selection's feedback, under the selection lock: skipped while a
// caller further down holds it.
void CQkGraphSheetController::DrawFeedback() {
  for (;;) {
    if (UtlTryLock(&selectionLock_)) {
      struct Release {
        UtlLockToken* token;
        // The lock is released on leaving the scope, also when drawing a tracker throws.
        ~Release() { UtlClearLock(token); }
      } release{&selectionLock_};
      ForEachSelected(0, DrawSelectionFeedback, this);
      return;
    }
    // A non-zero result gives up and leaves the feedback out of this pass; zero tries the lock
    // again.
    if (UtlWaitLock(&selectionLock_)) return;
  }
}

// Returns 1 for an object that is passed over and 0 on a user break or when there is no surface.
int CQkGraphSheetController::DrawObjectOnScreen(CQkGraphObject* object, void* controller) {
  auto* c = static_cast<CQkGraphSheetController*>(controller);
  if (UtlPollUserBreak()) return 0;
  if (!CmdDrawTest(object)) return 1;
  ClearNumericError();
  auto it = c->drawers_.find(object);
  if (it == c->drawers_.end()) return c->GetSheetSurface() ? 1 : 0;
  UtlRef<CQkDrawer> drawer(it->second);
  QkRect bounds{0, 0, 0, 0};
  const bool bounded = drawer->GetBounds(&bounds) != 0;
  if (bounded) {
    // Collected before the tests for skipping, so drawnBounds_ also covers objects outside the
    // region.
    c->drawnBounds_ = c->drawnBoundsValid_ ? GsysUnionRect(c->drawnBounds_, bounds) : bounds;
    c->drawnBoundsValid_ = 1;
  }
  // Clipped to the region, an object whose invalidation box misses it
  // would draw nothing: a small region then costs only its own objects.
  const bool skippable = bounded && c->passRegion_ && drawer->BoundsHoldDrawing();
  const int32_t* reach = c->passReach_;
  // A cheap test in sheet units before the surface is needed. With a reach of 100..200, an object
  // at 10..90 is skipped, while one ending at exactly 100 goes on to the region test.
  if (skippable && (std::max(bounds.x0, bounds.x1) < reach[0] || std::min(bounds.x0, bounds.x1) > reach[2] ||
                    std::max(bounds.y0, bounds.y1) < reach[1] || std::min(bounds.y0, bounds.y1) > reach[3]))
    return 1;
  UtlRef<CQkDrawingSurface> surface(c->GetSheetSurface());
  if (!surface) return 0;
  bool misses = false;
  if (skippable) {
    // The same box that invalidation uses, margin included, so an object is tested with the area
    // it would itself have marked.
    RECT box = InvalidationBox(surface.get(), bounds);
    misses = !RectInRegion(c->passRegion_, &box);
  }
  if (!misses) drawer->Draw(surface.get());
  return UtlPollUserBreak() ? 0 : 1;
}

int CQkGraphSheetController::DrawSelectionFeedback(CQkCmdItem* item, void* controller) {
  auto* c = static_cast<CQkGraphSheetController*>(controller);
  auto* tracker = dynamic_cast<CQkTracker*>(item);
  UtlRef<CQkDrawingSurface> surface(c->GetSheetSurface());
  if (!tracker || !surface) return 1;
  // This raster operation inverts what lies beneath, which keeps the handles visible on light and
  // dark ground. The earlier operation is put back for whatever draws next.
  int previous = surface->SetRasterOp(R2_NOTXORPEN);
  tracker->DrawOn(surface.get());
  surface->SetRasterOp(previous);
  return 1;
}
