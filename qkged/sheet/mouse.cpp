// Mouse input, the current tool and placement. The view hands its mouse
// messages over in sheet units; the controller keeps the button's state
// (0 idle, 1 down, 2 dragging) and passes them to the current tool, but
// only while the sheet is valid and its feedback is shown.
#include <new>

#include "qktools.h"
#include "qkview.h"
#include "sheet_internal.h"

namespace {

CQkMouseTool* ToolOf(CQkObject* tool) { return dynamic_cast<CQkMouseTool*>(tool); }

struct RightClickSearch {
  CQkGraphSheetController* controller;
  POINT point;
  CQkGraphObject* hit;
};

}  // namespace

// ---------------------------------------------------------------- tools

int CQkGraphSheetController::SetTool(CQkObject* tool, uint16_t id) {
  toolId_ = id;
  QkHandOut(&currentTool_, tool);
  ActivateTool();
  UtlGiveNotice(kUtlNoticeSelectionChanged, nullptr, 1);
  return 1;
}

int CQkGraphSheetController::GetToolId() { return currentTool_ ? toolId_ : 0; }

int CQkGraphSheetController::ActivateTool() {
  UtlRef<CQkMouseTool> tool(ToolOf(currentTool_));
  if (!tool) return 0;
  tool->Activate();
  return 1;
}

int CQkGraphSheetController::SetMouseState(int state) {
  return std::exchange(mouseState_, static_cast<int16_t>(state));
}

// The pointer tool, a creation tool for a command whose prototype has a
// cursor, or, for one without, the prototype applied to each selected
// object at once.
int CQkGraphSheetController::SelectTool(uint16_t id) {
  toolHandler_ = nullptr;
  UtlRef<CQkMouseTool> made;
  if (id == kQkPointerTool) {
    made = UtlRef<CQkMouseTool>(new CQkSelectTool(this));
  } else if (CQkExtensionRegistry* registry = QkGetExtensionRegistry()) {
    CQkObject* entry = nullptr;
    auto* handler = UtlLookupById(registry, static_cast<int16_t>(id), &entry) ? dynamic_cast<CQkExtensionHandler*>(entry)
                                                                              : nullptr;
    UtlRef<CQkGraphObject> prototype(handler ? handler->CreateObject() : nullptr);
    if (prototype) {
      HCURSOR cursor = 0;
      if (HINSTANCE module = AfxFindResourceHandle(id, RT_CURSOR)) cursor = LoadCursor(module, id);
      if (cursor) {
        made = UtlRef<CQkMouseTool>(new CQkCreateTool(this, prototype.get(), cursor, id));
      } else {
        toolHandler_ = prototype.get();
        for (const auto& tracker : SelectedTrackers(1)) {
          if (!tracker) break;
          UtlRef<CQkGraphObject> object(tracker->GetGraphObject());
          if (!object) continue;
          UtlRef<CQkEditCommand> edit(EditCommandFor(object.get()));
          Deselect(tracker.get());
          if (CQkGraphObject* replacement = object->ApplyPrototype(prototype.get())) {
            UtlRef<CQkGraphObject> hold(replacement);
            if (edit) edit->Refresh();
            if (CQkCmdItem* drawer = GetDrawer(replacement)) Select(drawer);
          } else if (CQkCmdItem* drawer = GetDrawer(object.get())) {
            Select(drawer);
          }
        }
        toolHandler_ = nullptr;  // the prototype goes now
      }
    }
  }
  if (made) SetTool(made.get(), id);
  return made ? 1 : 0;
}

// ---------------------------------------------------------------- mouse messages

int CQkGraphSheetController::OnButtonDown(uint32_t flags, POINT* point) {
  UtlRef<CQkMouseTool> tool(ToolOf(currentTool_));
  if (!tool || !point || invalid_ || !feedbackShown_) return 0;
  if (view_) SetCapture(view_->GetWindow());
  tool->ButtonDown(flags, point);
  buttonDown_ = *point;
  mouseState_ = 1;
  return 1;
}

// The first move after a press begins the drag and is at once its first
// step, unless beginning it set the state (the OLE drag of the selection).
int CQkGraphSheetController::OnMouseMove(uint32_t flags, POINT point) {
  UtlRef<CQkMouseTool> tool(ToolOf(currentTool_));
  if (!tool || invalid_ || !feedbackShown_) return 0;
  if (mouseState_ == 1) {
    mouseState_ = 2;
    POINT down = buttonDown_;
    tool->BeginDrag(flags, &down);
  }
  if (mouseState_ == 2) tool->DragTo(flags, &point);
  return 1;
}

int CQkGraphSheetController::OnButtonUp(uint32_t flags, POINT point) {
  if (view_ && GetCapture() == view_->GetWindow()) ReleaseCapture();
  UtlRef<CQkMouseTool> tool(ToolOf(currentTool_));
  if (tool && !invalid_ && feedbackShown_) {
    if (mouseState_ == 2) {
      tool->EndDrag(flags, &point, 0);
    } else if (tool->ToolAfterClick(0) != kQkPointerTool) {
      // A click without a drag goes back to the pointer tool, which gets it.
      UtlRef<CQkSelectTool> pointer(new CQkSelectTool(this));
      SetTool(pointer.get(), kQkPointerTool);
      pointer->ButtonDown(flags, &point);
    }
  }
  mouseState_ = 0;
  return 1;
}

int CQkGraphSheetController::OnDoubleClick(uint32_t flags, POINT point) {
  UtlRef<CQkMouseTool> tool(ToolOf(currentTool_));
  if (!tool || !feedbackShown_) return 0;
  return tool->DoubleClick(flags, point);
}

int CQkGraphSheetController::OnRightButtonDown(uint32_t flags, POINT* point) {
  if (!point) return 0;
  if (!invalid_ && feedbackShown_) {
    if (UtlRef<CQkMouseTool> tool(ToolOf(currentTool_)); tool) {
      if (mouseState_ == 2) {
        tool->EndDrag(flags, point, 0);
        mouseState_ = 0;
      } else {
        tool->ButtonDown(flags, point);
      }
    }
  }
  if (!sheet_) return 1;
  RightClickSearch search{this, *point, nullptr};
  sheet_->Visit(1,
                [](CQkGraphObject* object, void* data) {
                  auto* s = static_cast<RightClickSearch*>(data);
                  CQkCmdItem* drawer = s->controller->GetDrawer(object);
                  UtlRef<CQkCmdItem> hit(drawer ? drawer->HitTest(&s->point) : nullptr);
                  if (!hit) return 1;
                  s->hit = object;
                  return 0;
                },
                &search);
  UtlRef<CQkGraphSheet> sheet(sheet_);
  if (search.hit)
    search.hit->RightClick(1);
  else
    sheet->RightClick(1);
  return 1;
}

void CQkGraphSheetController::ReservedHandlerA() {}
void CQkGraphSheetController::ReservedHandlerB() {}

// ---------------------------------------------------------------- the grid

void CQkGraphSheetController::SetSnapGrid(const SIZE* steps) {
  if (steps) snapGrid_ = *steps;
}

// value = g x ((g / 2 + value) / g), truncating, in 32 bits: near the ends
// of the 16-bit range the sum no longer wraps, and a result beyond the
// range moves one step back toward 0.
void CQkGraphSheetController::SnapPoint(POINT* point) {
  if (!point) return;
  auto snap = [](int16_t step, int16_t* value) {
    if (step <= 0) return;
    int32_t g = step;
    int32_t snapped = g * ((g / 2 + *value) / g);
    if (snapped > 32767) snapped -= g;
    if (snapped < -32768) snapped += g;
    *value = static_cast<int16_t>(snapped);
  };
  snap(snapGrid_.cx, &point->x);
  snap(snapGrid_.cy, &point->y);
}

// ---------------------------------------------------------------- placing

int CQkGraphSheetController::PlaceObjectAt(CQkGraphObject* object, const POINT* device, int32_t first, int32_t second) {
  if (!object || !device || !converter_) return 0;
  UtlRef<CQkDrawingSurface> surface(GetSheetSurface());
  if (!surface) return 0;
  POINT p = *device;
  surface->DeviceToLogical(&p, 1);
  SnapPoint(&p);
  QkPointValue sheetPoint{static_cast<float>(p.x), static_cast<float>(p.y)}, system{0, 0}, own{0, 0};
  CQkConverter* units = object->GetUnitObject();
  if (!converter_->ToSystem(&sheetPoint, &system) || !units || !units->FromSystem(&system, &own)) return 0;
  if (!sheet_ || !object->TrackPoint(&own, first, second)) return 0;
  sheet_->ReportChange(object);
  return 1;
}

int CQkGraphSheetController::GetObjectPosition(CQkCmdItem* item, POINT* device, CQkDrawingSurface* surface) {
  try {
    CQkGraphObject* object = item ? item->GetGraphObject() : nullptr;
    CQkConverter* units = object ? object->GetUnitObject() : nullptr;
    if (!units || !converter_ || !device) return 0;
    float position[2] = {0, 0};
    if (!item->QueryInfo(reinterpret_cast<intptr_t>(position))) return 0;
    QkPointValue own{position[0], position[1]}, system{0, 0}, sheetPoint{0, 0};
    if (!units->ToSystem(&own, &system) || !converter_->FromSystem(&system, &sheetPoint)) return 0;
    UtlRef<CQkDrawingSurface> target(surface ? surface : GetSheetSurface());
    if (!target) return 0;
    POINT p{QkToSheetUnit(sheetPoint.x), QkToSheetUnit(sheetPoint.y)};
    target->LogicalToDevice(&p, 1);
    *device = p;
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
