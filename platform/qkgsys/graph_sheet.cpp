// The graph sheet: its objects in stacking order and the controller that
// hears of them, and the handlers through which the command library's
// insertion and delete reach the sheets.
#include <algorithm>
#include <cstring>

#include "qkgsys.h"

namespace {

// Keeps each sheet's graph objects in stacking order and tells the attached controller when they
// join, leave or change. Live sheets are entered in a shared list, which is searched to find the
// sheet of an object. Starting the library installs handlers that turn command library insertions
// and deletes into AddObject and RemoveObject. Values applied below a sheet come back through a
// change listener, and editing goes through proxies and change records made for objects on the
// sheet.
std::vector<CQkGraphSheet*>& Sheets() {
  // Built on first use, so a sheet made during static initialization finds it ready.
  static std::vector<CQkGraphSheet*> sheets;
  return sheets;
}

// The walk starts at the owner, so an object does not count as its own descendant.
bool DescendsFrom(const CQkCmdObject* object, const CQkCmdObject* ancestor) {
  for (const CQkCmdObject* o = object ? object->GetOwner() : nullptr; o; o = o->GetOwner())
    if (o == ancestor) return true;
  return false;
}

// A new object joins the sheet given as its parent, or the sheet of the
// graph object given, under that object.
int JoinSheet(CQkCmdObject* object, CQkCmdObject* parent, int16_t) {
  auto* joining = dynamic_cast<CQkGraphObject*>(object);
  auto* sheet = dynamic_cast<CQkGraphSheet*>(parent);
  auto* under = dynamic_cast<CQkGraphObject*>(parent);
  // A parent that is not a sheet must already be on one, or the object cannot join.
  if (!sheet) sheet = GsysFindSheetOf(under);
  if (!joining || !sheet) return 0;
  sheet->AddObject(joining, under);
  // AddObject returns nothing, so membership is checked afterwards to report success.
  return sheet->Contains(joining) ? 1 : 0;
}

int RunOnSheet(CQkCmdObject* object, const int16_t* words) {
  // Only the delete command is handled here. All eight words must match, so the caller has to
  // supply that many.
  if (!std::equal(words, words + 8, kCmdDeleteWords)) return 0;
  CQkGraphSheet* sheet = GsysFindSheetOf(object);
  if (!sheet) return 0;
  sheet->RemoveObject(dynamic_cast<CQkGraphObject*>(object));
  return 1;
}

// The first start saves the handlers it displaces here, and the last shutdown puts them back.
struct Startup {
  int count = 0;
  CmdInsertHandler previousInsert = nullptr;
  CmdObjectCommandHandler previousCommand = nullptr;
};
Startup& StartupState() {
  static Startup state;
  return state;
}

// The type is known from the library's load, which starts the library once.
const int32_t g_sheetType = CmdRegisterType(kGsysGraphSheetType);
// The load holds a count of its own, so a later start and its matching shutdown leave the handlers
// in place.
const int g_loaded = GsysStartup();

}  // namespace

int GsysStartup() {
  Startup& state = StartupState();
  // Installing twice would save JoinSheet and RunOnSheet as their own predecessors and lose the
  // real ones.
  if (++state.count == 1) {
    state.previousInsert = CmdSetInsertHandler(JoinSheet);
    state.previousCommand = CmdSetObjectCommandHandler(RunOnSheet);
    CmdRegisterObjectClass(&CQkGraphSheet::runtimeClass);
  }
  return 1;
}

int GsysShutdown() {
  Startup& state = StartupState();
  if (state.count == 0) return 0;
  if (--state.count == 0) {
    // Handlers another layer put in meanwhile stay.
    CmdInsertHandler insert = CmdSetInsertHandler(state.previousInsert);
    // Setting a handler returns the one that was active, which shows whether ours was still in
    // place. If not, the returned one is set again.
    if (insert != JoinSheet) CmdSetInsertHandler(insert);
    CmdObjectCommandHandler command = CmdSetObjectCommandHandler(state.previousCommand);
    if (command != RunOnSheet) CmdSetObjectCommandHandler(command);
    CmdUnregisterObjectClass(&CQkGraphSheet::runtimeClass);
  }
  return 1;
}

int GsysGetStartupCount() { return StartupState().count; }

CQkGraphSheet* CQkGraphObject::GetSheet() const { return GsysFindSheetOf(this); }

namespace {
GsysPrepareHandler g_prepareHandler = nullptr;
}

// Returns the old handler so that it can be restored. With null, PrepareUnits does nothing.
GsysPrepareHandler GsysSetPrepareHandler(GsysPrepareHandler handler) {
  GsysPrepareHandler previous = g_prepareHandler;
  g_prepareHandler = handler;
  return previous;
}

void CQkGraphObject::PrepareUnits() {
  if (g_prepareHandler) g_prepareHandler(this);
}

// Only passes the request up the owners and ends at one that is not a graph object.
void CQkGraphObject::RefreshAxes(int x, int y, int z) {
  if (auto* holder = dynamic_cast<CQkGraphObject*>(GetOwner())) holder->RefreshAxes(x, y, z);
}

// Goes by sheet membership, not by owners, so an object that is in a command tree but not on a
// sheet gives null.
CQkGraphSheet* GsysFindSheetOf(const CQkCmdObject* object) {
  auto* graphObject = dynamic_cast<const CQkGraphObject*>(object);
  if (!graphObject) return nullptr;
  for (CQkGraphSheet* sheet : Sheets())
    if (sheet->Contains(graphObject)) return sheet;
  return nullptr;
}

namespace {

// Every value applied under the sheet tells its view of the object.
void OnValueApplied(CQkCmdObject* object, uint16_t, CQkObject*, void* data) {
  auto* sheet = static_cast<CQkGraphSheet*>(data);
  // Climbs from the changed object to the nearest one on the sheet and reports only that, so a
  // change in an inner part is told once, for the object holding it.
  for (CQkCmdObject* o = object; o && o != sheet; o = o->GetOwner())
    if (auto* changed = dynamic_cast<CQkGraphObject*>(o); changed && sheet->Contains(changed)) {
      sheet->ReportChange(changed);
      return;
    }
}

}  // namespace

CQkGraphSheet::CQkGraphSheet() : status_(new CQkSheetStatus) {
  status_->AddReference();
  Sheets().push_back(this);
  CmdAddChangeListener(this, OnValueApplied, this);
}

int32_t CQkGraphSheet::GetTypeId() { return g_sheetType; }

CQkGraphSheet::~CQkGraphSheet() {
  // Must name the same function and data as in the constructor. It goes first, so that values
  // applied during the releases below no longer reach this sheet.
  CmdRemoveChangeListener(this, OnValueApplied, this);
  auto& sheets = Sheets();
  sheets.erase(std::remove(sheets.begin(), sheets.end(), this), sheets.end());
  // Emptied before the releases, so Contains already answers false while objects are being let go.
  places_.clear();
  for (CQkGraphObject* object : objects_) object->ReleaseReference();
  status_->ReleaseReference();
  if (document_) document_->ReleaseReference();
}

bool CQkGraphSheet::Contains(const CQkGraphObject* object) const { return object && places_.count(object) > 0; }

// Without a parent on this sheet the object goes on top. Otherwise it follows the parent's
// descendants: with A, A1, B in the stack, adding A2 under A gives A, A1, A2, B. Adding an object
// twice has no effect.
void CQkGraphSheet::AddObject(CQkGraphObject* object, CQkGraphObject* parent) {
  if (!object || Contains(object)) return;
  auto at = objects_.end();
  auto p = parent ? places_.find(parent) : places_.end();
  if (p != places_.end()) {
    at = std::next(p->second);
    while (at != objects_.end() && DescendsFrom(*at, parent)) ++at;
  }
  // The object joins the command tree under its parent, or under the sheet
  // itself; one that is in a tree already stays where it is there.
  if (!object->GetOwner()) {
    CQkCmdObject* holder = p != places_.end() ? static_cast<CQkCmdObject*>(parent) : this;
    holder->AddChild(object, object->GetKindName(), object->GetObjectName());
  }
  // The sheet's own reference, apart from the command tree's, given back by RemoveObject or the
  // destructor.
  object->AddReference();
  // The stored position is used later to insert and erase, so the container must keep iterators
  // valid while other objects come and go.
  places_[object] = objects_.insert(at, object);
  // Told last, when the sheet already contains the object and the controller can ask about it.
  if (controller_) controller_->AttachObject(object);
}

// Takes the object and the run of descendants directly above it. Removing A from A, A1, B takes A1
// too and leaves B. An object that is not on the sheet is ignored.
void CQkGraphSheet::RemoveObject(CQkGraphObject* object) {
  auto place = object ? places_.find(object) : places_.end();
  if (place == places_.end()) return;
  auto first = place->second;
  auto last = std::next(first);
  while (last != objects_.end() && DescendsFrom(*last, object)) ++last;
  // Out of the sheet first, then told one by one; our references go last.
  std::vector<CQkGraphObject*> leaving(first, last);
  objects_.erase(first, last);
  for (CQkGraphObject* gone : leaving) places_.erase(gone);
  // Its descendants leave the sheet with it and stay its children.
  if (CQkCmdObject* owner = object->GetOwner(); owner == this || Contains(dynamic_cast<CQkGraphObject*>(owner)))
    owner->RemoveChild(object);
  for (CQkGraphObject* gone : leaving) {
    // The sheet's reference is still held during this call, so the controller gets a live object.
    if (controller_) controller_->DetachObject(gone);
    gone->ReleaseReference();
  }
}

// Goes from bottom to top, or from top to bottom when flags is 1. Returns 0 as soon as the
// callback does, otherwise 1. An object removed during the walk is still visited.
int CQkGraphSheet::Visit(int flags, GsysVisitFn visit, void* context) {
  if (!visit) return 1;
  // A copy with references: the callback may add or remove objects.
  std::vector<UtlRef<CQkGraphObject>> all(objects_.begin(), objects_.end());
  if (flags == 1) std::reverse(all.begin(), all.end());
  for (const auto& object : all)
    if (!visit(object.get(), context)) return 0;
  return 1;
}

CQkGraphObject* CQkGraphSheet::GetChildOfKind(const char* kind, int n) {
  if (!kind || n < 1) return nullptr;
  for (CQkGraphObject* object : objects_) {
    CQkCmdObject* owner = object->GetOwner();
    const char* name = object->GetKindName();
    // Counts only objects directly on the sheet or without an owner. The decrement stands last so
    // that n falls only on a matching kind, and n = 2 gives the second match from the bottom.
    if ((owner == nullptr || owner == this) && name && std::strcmp(name, kind) == 0 && --n == 0) return object;
  }
  return nullptr;
}

void CQkGraphSheet::ReportChange(CQkGraphObject* object) {
  // Changes made while updating is off are dropped, not kept for later.
  if (updating_ && controller_ && Contains(object)) controller_->OnObjectChanged(object);
}

// Returns the previous state, so nested callers can restore it instead of simply switching updates
// on.
int CQkGraphSheet::SetUpdating(int on) {
  int previous = updating_;
  updating_ = on ? 1 : 0;
  return previous;
}

void CQkGraphSheet::SetDocument(CQkDocument* document) {
  // Referenced before the old one is released, so setting the same document again keeps it alive.
  if (document) document->AddReference();
  if (document_) document_->ReleaseReference();
  document_ = document;
}

// A new controller hears of the objects already there, bottom first, until its AttachObject
// returns 0. No reference is taken, so the controller must detach before it goes away.
void CQkGraphSheet::AttachController(CQkSheetController* controller) {
  controller_ = controller;
  if (!controller) return;
  Visit(0, [](CQkGraphObject* object, void* c) { return static_cast<CQkSheetController*>(c)->AttachObject(object); },
        controller);
}

void CQkGraphSheet::DetachController(CQkSheetController* controller) {
  // A controller that has already been replaced cannot detach its successor, while null detaches
  // whichever is attached.
  if (!controller || controller == controller_) controller_ = nullptr;
}

// The record comes with a reference that the caller must release. An object from elsewhere gives
// null.
CQkChangeRecord* CQkGraphSheet::GetChangeRecord(CQkGraphObject* object) {
  if (!Contains(object)) return nullptr;
  auto* record = new CQkChangeRecord(object);
  record->AddReference();
  return record;
}

CQkCommandProxy* CQkGraphSheet::GetCommandProxy(CQkGraphObject* object) {
  if (!Contains(object)) return nullptr;
  auto* proxy = new CQkCommandProxy(this, object);
  proxy->AddReference();
  return proxy;
}

// Without a document of its own the sheet becomes the root of the current one, and does nothing if
// there is none. Its own document is also made current, after its root is set.
void CQkGraphSheet::Activate() {
  CQkDocument* document = document_ ? document_ : CmdGetCurrentDocument();
  if (!document) return;
  CmdSetDocumentRoot(document, this);
  if (document_) CmdSetCurrentDocument(document_);
}

// References on the sheet, the object and one change record keep all three alive as long as the
// proxy, which sends begin, apply and end to that same record.
CQkCommandProxy::CQkCommandProxy(CQkGraphSheet* sheet, CQkGraphObject* object)
    : sheet_(sheet), object_(object), record_(new CQkChangeRecord(object)) {
  sheet_->AddReference();
  object_->AddReference();
  record_->AddReference();
}

CQkCommandProxy::~CQkCommandProxy() {
  record_->ReleaseReference();
  object_->ReleaseReference();
  sheet_->ReleaseReference();
}

int CQkCommandProxy::BeginChange() { return record_->Begin(0); }
int CQkCommandProxy::Apply(CQkAttrValue* value) { return value ? record_->Apply(value) : 0; }

int CQkCommandProxy::EndChange() { return record_->End(0); }

namespace {
GsysForeignPasteHandler g_foreignPaste = nullptr;
}

// One handler serves both questions: CanPasteData passes 0 as the last argument and PasteData
// passes 1. Without a handler or data both return 0.
GsysForeignPasteHandler GsysSetForeignPasteHandler(GsysForeignPasteHandler handler) {
  GsysForeignPasteHandler previous = g_foreignPaste;
  g_foreignPaste = handler;
  return previous;
}

int CQkGraphSheet::CanPasteData(COleDataObject* data) { return g_foreignPaste && data ? g_foreignPaste(this, data, 0) : 0; }

int CQkGraphSheet::PasteData(COleDataObject* data) { return g_foreignPaste && data ? g_foreignPaste(this, data, 1) : 0; }
