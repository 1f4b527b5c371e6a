// The creation tool: a palette command's prototype dragged out into a new
// object. Points are snapped to the controller's grid as they come.
#include "qktools.h"
#include "sheet_internal.h"

namespace {

bool IsLineCommand(uint16_t id) { return id == 41251 || id == 41252 || id == 41255; }

// An object handed over with one reference, held from here on.
template <class T>
UtlRef<T> Adopt(T* object) {
  UtlRef<T> held(object);
  if (object) object->ReleaseReference();
  return held;
}

}  // namespace

CQkCreateTool::CQkCreateTool(CQkGraphSheetController* controller, CQkGraphObject* prototype, HCURSOR cursor,
                             uint16_t id)
    : controller_(controller), prototype_(prototype), cursor_(cursor), id_(id) {
  if (prototype_) prototype_->AddReference();
}

CQkCreateTool::~CQkCreateTool() {
  if (prototype_) prototype_->ReleaseReference();
  SetCursor(LoadCursor(0, IDC_ARROW));
  DestroyCursor(cursor_);
}

void CQkCreateTool::Activate() {
  if (cursor_) SetCursor(cursor_);
}

uint16_t CQkCreateTool::ToolAfterClick(int16_t flag) {
  return prototype_ ? prototype_->GetIconId(flag) : 0;
}

void CQkCreateTool::ButtonDown(uint32_t, POINT* point) {
  if (!point) return;
  POINT p = *point;
  if (controller_) controller_->SnapPoint(&p);
  start_ = end_ = p;
  ShowShape();
}

void CQkCreateTool::DragTo(uint32_t, POINT* point) {
  if (!point) return;
  HideShape();
  POINT p = *point;
  if (controller_) controller_->SnapPoint(&p);
  end_ = p;
  ShowShape();
}

void CQkCreateTool::ShowShape() {
  if (shown_) return;
  DrawShape();
  shown_ = 1;
}

void CQkCreateTool::HideShape() {
  if (!shown_) return;
  DrawShape();
  shown_ = 0;
}

// The line or the rectangle from the start to the end, exclusive-or, in the
// dotted feedback style. The colour comes first: the surface makes a pen
// for it, and the style then changes that pen only when it differs, so
// that every outline is drawn with one black dotted pen (a dotted pen is
// one pixel wide whatever the width).
void CQkCreateTool::DrawShape() {
  UtlRef<CQkDrawingSurface> surface(controller_ ? controller_->GetSheetSurface() : nullptr);
  if (!surface) return;
  surface->SetRasterOp(R2_NOTXORPEN);
  int16_t colour = 0, style = 101;
  surface->SetLineColor(&colour);
  surface->SetLineStyle(&style);
  if (IsLineCommand(id_)) {
    surface->MoveTo(&start_);
    surface->LineTo(&end_);
  } else {
    POINT outline[5] = {{start_.x, start_.y}, {start_.x, end_.y}, {end_.x, end_.y}, {end_.x, start_.y}, start_};
    surface->DrawPolyline(outline, 5);
  }
  surface->SetRasterOp(R2_COPYPEN);
}

// A copy of the prototype goes into the first graph whose drawer the start
// point hits, else onto the sheet; it is sized and placed by the drag in
// its own units, then selected and opened. Whatever is missing on the way
// ends it quietly.
void CQkCreateTool::EndDrag(uint32_t, POINT*, int afterOle) {
  HideShape();
  if (afterOle || !controller_ || !prototype_) return;
  CQkConverter* converter = controller_->GetConverter();
  if (!converter) return;
  QkPointValue from{static_cast<float>(start_.x), static_cast<float>(start_.y)};
  QkPointValue to{static_cast<float>(end_.x), static_cast<float>(end_.y)};
  QkPointValue start{0, 0}, end{0, 0}, position{0, 0};
  if (!converter->ToSystem(&from, &start) || !converter->ToSystem(&to, &end)) return;
  if (!prototype_->QueryGeometry(&start, &end, &position)) return;
  UtlRef<CQkGraphSheet> sheet(controller_->GetSheet());
  if (!sheet) return;

  CQkCmdObject* parent = sheet.get();
  auto* graphs = dynamic_cast<CQkGraphSheet*>(sheet->GetGraphContainer());
  if (UtlInternalReport(graphs != nullptr, "CQkCreateTool: the sheet's graphs are in no graph container")) {
    for (int n = 1; CQkGraphObject* graph = graphs->GetChildOfKind("Graph", n); ++n) {
      CQkCmdItem* drawer = controller_->GetDrawer(graph);
      UtlRef<CQkCmdItem> hit(drawer ? drawer->HitTest(&start_) : nullptr);
      if (hit) {
        parent = graph;
        break;
      }
    }
  }

  CQkCmdObject* inserted = nullptr;
  CQkChangeRecord* change = nullptr;
  int done = CmdInsertNewObject(1, prototype_, parent, &inserted, "", -1, 1, 1, 0, 0, 1, &change, 0, 0);
  UtlRef<CQkCmdObject> made = Adopt(inserted);
  UtlRef<CQkChangeRecord> record = Adopt(change);
  auto* object = dynamic_cast<CQkGraphObject*>(made.get());
  if (!done || !object || !record) return;

  CQkConverter* units = object->GetUnitObject();
  QkPointValue p{0, 0}, s{0, 0}, e{0, 0};
  if (!units || !units->FromSystem(&position, &p) || !units->FromSystem(&start, &s) || !units->FromSystem(&end, &e))
    return;
  QkPointValue size{e.x - s.x, e.y - s.y};
  object->SetSize(&size, nullptr);
  record->Begin(0);
  object->SetSize(&size, record.get());
  object->PlaceAt(&p, record.get());
  record->End(0);

  if (CQkCmdItem* found = controller_->GetDrawer(object)) {
    UtlRef<CQkCmdItem> drawer(found);
    controller_->ClearSelection();
    controller_->Select(drawer.get());
    drawer->DoubleClick(2);
  }
}
