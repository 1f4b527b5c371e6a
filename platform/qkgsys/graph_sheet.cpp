// The graph sheet: its objects in stacking order and the controller that
// hears of them.
#include <algorithm>

#include "qkgsys.h"

namespace {

// The type is known from the library's start.
const int32_t g_sheetType = CmdRegisterType(kGsysGraphSheetType);

bool DescendsFrom(const CQkCmdObject* object, const CQkCmdObject* ancestor) {
  for (const CQkCmdObject* o = object ? object->GetOwner() : nullptr; o; o = o->GetOwner())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

CQkGraphSheet::CQkGraphSheet() : status_(new CQkSheetStatus) { status_->AddReference(); }

int32_t CQkGraphSheet::GetTypeId() { return g_sheetType; }

CQkGraphSheet::~CQkGraphSheet() {
  for (CQkGraphObject* object : objects_) object->ReleaseReference();
  status_->ReleaseReference();
  if (document_) document_->ReleaseReference();
}

bool CQkGraphSheet::Contains(const CQkGraphObject* object) const {
  return object && std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void CQkGraphSheet::AddObject(CQkGraphObject* object, CQkGraphObject* parent) {
  if (!object || Contains(object)) return;
  auto at = objects_.end();
  auto p = std::find(objects_.begin(), objects_.end(), parent);
  if (parent && p != objects_.end()) {
    at = p + 1;
    while (at != objects_.end() && DescendsFrom(*at, parent)) ++at;
  }
  // The object joins the command tree under its parent, or under the sheet
  // itself; one that is in a tree already stays where it is there.
  if (!object->GetOwner()) {
    CQkCmdObject* holder = parent && p != objects_.end() ? static_cast<CQkCmdObject*>(parent) : this;
    holder->AddChild(object, object->GetKindName(), object->GetObjectName());
  }
  object->AddReference();
  objects_.insert(at, object);
  if (controller_) controller_->AttachObject(object);
}

void CQkGraphSheet::RemoveObject(CQkGraphObject* object) {
  auto first = std::find(objects_.begin(), objects_.end(), object);
  if (first == objects_.end()) return;
  auto last = first + 1;
  while (last != objects_.end() && DescendsFrom(*last, object)) ++last;
  // Out of the sheet first, then told one by one; our references go last.
  std::vector<CQkGraphObject*> leaving(first, last);
  objects_.erase(first, last);
  // Its descendants leave the sheet with it and stay its children.
  if (CQkCmdObject* owner = object->GetOwner(); owner == this || Contains(dynamic_cast<CQkGraphObject*>(owner)))
    owner->RemoveChild(object);
  for (CQkGraphObject* gone : leaving) {
    if (controller_) controller_->DetachObject(gone);
    gone->ReleaseReference();
  }
}

int CQkGraphSheet::Visit(int, GsysVisitFn visit, void* context) {
  if (!visit) return 1;
  // A copy with references: the callback may add or remove objects.
  std::vector<UtlRef<CQkGraphObject>> all(objects_.begin(), objects_.end());
  for (const auto& object : all)
    if (!visit(object.get(), context)) return 0;
  return 1;
}

void CQkGraphSheet::ReportChange(CQkGraphObject* object) {
  if (updating_ && controller_ && Contains(object)) controller_->OnObjectChanged(object);
}

int CQkGraphSheet::SetUpdating(int on) {
  int previous = updating_;
  updating_ = on ? 1 : 0;
  return previous;
}

void CQkGraphSheet::SetDocument(CQkDocument* document) {
  if (document) document->AddReference();
  if (document_) document_->ReleaseReference();
  document_ = document;
}

void CQkGraphSheet::AttachController(CQkSheetController* controller) {
  controller_ = controller;
  if (!controller) return;
  Visit(0, [](CQkGraphObject* object, void* c) { return static_cast<CQkSheetController*>(c)->AttachObject(object); },
        controller);
}

void CQkGraphSheet::DetachController(CQkSheetController* controller) {
  if (!controller || controller == controller_) controller_ = nullptr;
}
