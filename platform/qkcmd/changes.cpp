// Changes: brackets that nest on a root, the undo stack they fill, the
// listeners every applied value is told to, change records, and inserting
// and deleting objects as undo steps.
#include <algorithm>
#include <memory>

#include "catalogue_internal.h"
#include "qkcmd.h"

// One undone change. Objects are held counted, except the root itself,
// whose state this is (a count there would keep the root alive for ever).
struct UndoEntry {
  enum Kind { kValue, kInsertion, kRemoval } kind = kValue;
  CQkCmdObject* object = nullptr;
  bool counted = false;
  std::unique_ptr<CQkAttrValue> oldValue;  // kValue
  CQkCmdObject* parent = nullptr;          // kInsertion, kRemoval: counted when not the root
  bool parentCounted = false;
  std::string role;
  int position = -1;
};

struct CmdRootState {
  CQkCmdObject* root = nullptr;
  int depth = 0;
  std::vector<UndoEntry> pending;
  std::vector<std::vector<UndoEntry>> steps;
  struct Listener {
    CmdChangeListener listener;
    void* data;
  };
  std::vector<Listener> listeners;
  bool undoing = false;
};

namespace {

void ReleaseEntry(UndoEntry& entry) {
  if (entry.counted && entry.object) entry.object->ReleaseReference();
  if (entry.parentCounted && entry.parent) entry.parent->ReleaseReference();
  entry.object = nullptr;
  entry.parent = nullptr;
}

void ReleaseEntries(std::vector<UndoEntry>& entries) {
  for (UndoEntry& entry : entries) ReleaseEntry(entry);
  entries.clear();
}

UndoEntry MakeEntry(CmdRootState* state, UndoEntry::Kind kind, CQkCmdObject* object, CQkCmdObject* parent) {
  UndoEntry entry;
  entry.kind = kind;
  entry.object = object;
  entry.counted = object != state->root;
  if (entry.counted) object->AddReference();
  if (parent) {
    entry.parent = parent;
    entry.parentCounted = parent != state->root;
    if (entry.parentCounted) parent->AddReference();
  }
  return entry;
}

// The state of the object's root when a bracket is open there and no undo
// is running.
CmdRootState* Recording(CQkCmdObject* object) {
  CQkCmdObject* root = object ? object->GetRoot() : nullptr;
  CmdRootState* state = root ? root->PeekRootState() : nullptr;
  return state && state->depth > 0 && !state->undoing ? state : nullptr;
}

void Tell(CQkCmdObject* object, uint16_t id, CQkObject* originator) {
  CmdRootState* state = object->GetRoot()->PeekRootState();
  if (!state || state->listeners.empty()) return;
  // A listener may come or go while it is told.
  std::vector<CmdRootState::Listener> listeners = state->listeners;
  for (const auto& l : listeners) l.listener(object, id, originator, l.data);
}

CQkCmdObject* RootOrCurrent(CQkCmdObject* root) { return root ? root->GetRoot() : CmdGetCurrentRoot(); }

}  // namespace

CmdRootState* CmdNewRootState(CQkCmdObject* root) {
  auto* state = new CmdRootState;
  state->root = root;
  return state;
}

void CmdFreeRootState(CmdRootState* state) {
  if (!state) return;
  ReleaseEntries(state->pending);
  for (auto& step : state->steps) ReleaseEntries(step);
  delete state;
}

int CmdApplyValue(CQkCmdObject* object, CQkAttrValue* record, CQkObject* originator) {
  // A root that never had a bracket or a listener has nothing to keep or tell.
  if (!object->GetRoot()->PeekRootState()) return object->ExchangeAttribute(record, originator, 0);
  std::unique_ptr<CQkAttrValue> old;
  if (Recording(object)) {
    old = CmdCopyRecord(*record);
    if (!old->Fill(object)) old.reset();
  }
  int taken = object->ExchangeAttribute(record, originator, 0);
  if (!taken) return 0;
  if (old) {
    CmdRootState* state = Recording(object);
    UndoEntry entry = MakeEntry(state, UndoEntry::kValue, object, nullptr);
    entry.oldValue = std::move(old);
    state->pending.push_back(std::move(entry));
  }
  Tell(object, record->GetAttributeId(), originator);
  return taken;
}

void CmdNoteInsertion(CQkCmdObject* parent, CQkCmdObject* child) {
  if (CmdRootState* state = Recording(parent))
    state->pending.push_back(MakeEntry(state, UndoEntry::kInsertion, child, parent));
}

void CmdNoteRemoval(CQkCmdObject* parent, CQkCmdObject* child, const std::string& role, int position) {
  if (CmdRootState* state = Recording(parent)) {
    UndoEntry entry = MakeEntry(state, UndoEntry::kRemoval, child, parent);
    entry.role = role;
    entry.position = position;
    state->pending.push_back(std::move(entry));
  }
}

// ---------------------------------------------------------------- root state

CmdRootState* InitState(CQkCmdObject* root) { return root->GetRootState(); }

int CmdBeginChange(CQkCmdObject* object, int) {
  if (!object) return 0;
  CmdRootState* state = InitState(object->GetRoot());
  ++state->depth;
  return 1;
}

int CmdEndChange(CQkCmdObject* object, int) {
  if (!object) return 0;
  CmdRootState* state = InitState(object->GetRoot());
  if (state->depth == 0) return 0;
  if (--state->depth == 0 && !state->pending.empty()) {
    state->steps.push_back(std::move(state->pending));
    state->pending.clear();
  }
  return 1;
}

int CmdUndo(CQkCmdObject* root) {
  root = RootOrCurrent(root);
  if (!root) return 0;
  CmdRootState* state = InitState(root);
  if (state->steps.empty() || state->depth > 0) return 0;
  std::vector<UndoEntry> step = std::move(state->steps.back());
  state->steps.pop_back();
  state->undoing = true;
  for (auto it = step.rbegin(); it != step.rend(); ++it) {
    UndoEntry& entry = *it;
    switch (entry.kind) {
      case UndoEntry::kValue:
        if (entry.object->ExchangeAttribute(entry.oldValue.get(), nullptr, 0))
          Tell(entry.object, entry.oldValue->GetAttributeId(), nullptr);
        break;
      case UndoEntry::kInsertion:
        if (entry.parent) entry.parent->RemoveChild(entry.object);
        break;
      case UndoEntry::kRemoval:
        if (entry.parent && !entry.object->GetOwner())
          entry.parent->AddChild(entry.object, entry.role, entry.object->GetObjectName(), entry.position);
        break;
    }
  }
  state->undoing = false;
  ReleaseEntries(step);
  return 1;
}

int CmdGetUndoCount(CQkCmdObject* root) {
  root = RootOrCurrent(root);
  return root ? static_cast<int>(InitState(root)->steps.size()) : 0;
}

void CmdClearUndo(CQkCmdObject* root) {
  if (!root) return;
  CmdRootState* state = InitState(root->GetRoot());
  for (auto& step : state->steps) ReleaseEntries(step);
  state->steps.clear();
}

void CmdAddChangeListener(CQkCmdObject* root, CmdChangeListener listener, void* data) {
  if (!root || !listener) return;
  InitState(root->GetRoot())->listeners.push_back({listener, data});
}

void CmdRemoveChangeListener(CQkCmdObject* root, CmdChangeListener listener, void* data) {
  if (!root) return;
  auto& list = InitState(root->GetRoot())->listeners;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const CmdRootState::Listener& l) { return l.listener == listener && l.data == data; }),
             list.end());
}

// ---------------------------------------------------------------- change records

CQkChangeRecord::CQkChangeRecord(CQkCmdObject* object) : object_(object) {
  if (object_) object_->AddReference();
}

CQkChangeRecord::~CQkChangeRecord() {
  // A record dropped while open closes what it opened.
  while (open_ > 0) End(0);
  if (object_) object_->ReleaseReference();
}

int CQkChangeRecord::Begin(int mode, int) {
  if (!CmdBeginChange(object_, mode)) return 0;
  ++open_;
  return 1;
}

int CQkChangeRecord::End(int mode, int) {
  if (open_ == 0) return 0;
  --open_;
  return CmdEndChange(object_, mode);
}

int CQkChangeRecord::Apply(CQkAttrValue* value, CQkObject* originator) {
  if (!object_ || !value) return 0;
  // Outside a bracket the value is a step of its own.
  bool own = open_ == 0;
  if (own) Begin(0);
  int taken = CmdApplyValue(object_, value, originator ? originator : this);
  if (own) End(0);
  return taken;
}

// ---------------------------------------------------------------- insertion and deletion

int CmdInsertObject(int kind, CQkCmdObject* object, CQkCmdObject* parent, const char* name, int position, uint32_t,
                    CQkCmdObject** inserted, CQkChangeRecord** record) {
  if (inserted) *inserted = nullptr;
  if (record) *record = nullptr;
  if (!object || !parent || (kind != kCmdInsertCopy && kind != kCmdInsertPlot)) return 0;
  CQkCmdObject* child = kind == kCmdInsertCopy ? object->Duplicate() : object;
  if (!child) return 0;
  UtlRef<CQkCmdObject> hold(child);
  // A plot insertion puts a child under "Plot", unless its class names a
  // kind of its own (the axes' "AxisX" and "AxisY").
  std::string role = child->GetKindName();
  CQkTypeDefinition* type = child->GetTypeDefinition();
  if (kind == kCmdInsertPlot && (role.empty() || !type || role == type->GetTypeName())) role = "Plot";
  // The object keeps a free name; a taken one gives way to the type name and
  // the smallest free number.
  std::string wanted = name && *name ? name : child->GetObjectName();
  if (!wanted.empty() && parent->FindChildByName(wanted)) {
    wanted.clear();
    child->SetObjectName("");
  }
  CmdBeginChange(parent, 0);
  int added = parent->AddChild(child, role, wanted, position);
  if (added) CmdNoteInsertion(parent, child);
  CmdEndChange(parent, 0);
  if (!added) return 0;
  if (inserted) *inserted = child;
  if (record) {
    *record = new CQkChangeRecord(child);
    (*record)->AddReference();
  }
  return 1;
}

int CmdDeleteObject(CQkCmdObject* object, uint32_t) {
  CQkCmdObject* parent = object ? object->GetOwner() : nullptr;
  if (!parent) return 0;
  UtlRef<CQkCmdObject> hold(object);
  int position = parent->IndexOfChild(object);
  std::string role = parent->GetChildRole(position);
  CmdBeginChange(parent, 0);
  CmdNoteRemoval(parent, object, role, position);
  int removed = parent->RemoveChild(object);
  CmdEndChange(parent, 0);
  return removed;
}
