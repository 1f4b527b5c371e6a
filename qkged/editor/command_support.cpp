// What the view's command files share.
#include "command_support.h"

#include "qkgrc.h"

namespace qkcmds {

namespace {

// Supplies the shared steps of the view's commands: finding the graph to work on, making and
// joining objects, writing attributes and undoing an insertion. An insertion takes UndoDepth
// before it changes anything, opens the dialog with a holder, and ends in OnInsertDialogDone,
// which keeps the object or takes it back. The trace hook is the one piece of state kept here.
TraceHook g_trace = nullptr;

}  // namespace

bool IsGraph(CQkCmdObject* object) { return dynamic_cast<CQkGraphBase*>(object) != nullptr; }
bool IsPlot(CQkCmdObject* object) { return object && GsysIsPlot(object); }
bool IsAxis(CQkCmdObject* object) { return dynamic_cast<CQkAxisBase*>(object) != nullptr; }
bool IsSheet(CQkCmdObject* object) { return dynamic_cast<CQkGraphSheet*>(object) != nullptr; }

bool IsOfType(CQkCmdObject* object, const char* typeName) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(CmdGetTypeId(typeName));
  return object && type && object->IsKindOf(type);
}

CQkGraphObject* FirstGraph(CQkCmdObject* container, bool* second) {
  if (second) *second = false;
  CQkGraphObject* first = nullptr;
  for (int i = 0; container && i < container->GetChildCount(); ++i) {
    CQkCmdObject* child = container->GetChild(i);
    if (!IsGraph(child)) continue;
    if (first) {
      if (second) *second = true;
      break;
    }
    first = static_cast<CQkGraphObject*>(child);
  }
  return first;
}

CQkGraphObject* FirstChildOfType(CQkCmdObject* parent, const char* typeName) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(CmdGetTypeId(typeName));
  for (int i = 0; parent && i < parent->GetChildCount(); ++i) {
    CQkCmdObject* child = parent->GetChild(i);
    // When "Plot" isn't a registered type name, the plot test stands in for the type comparison;
    // other unknown names match nothing.
    bool match = type ? child->IsKindOf(type) : (std::string_view(typeName) == "Plot" && IsPlot(child));
    if (match) return dynamic_cast<CQkGraphObject*>(child);
  }
  return nullptr;
}

CQkGraphObject* OwnerGraph(CQkCmdObject* object) {
  for (CQkCmdObject* o = object; o; o = o->GetParentObject()) {
    if (IsSheet(o)) return nullptr;
    if (IsGraph(o)) return static_cast<CQkGraphObject*>(o);
  }
  return nullptr;
}

CQkGraphObject* RuleGraph(CQkGraphSheetController* controller, CQkGraphSheet* sheet) {
  CQkGraphObject* graph = nullptr;
  if (controller && controller->GetSelectionCount() == 1) graph = OwnerGraph(controller->GetFirstSelected());
  // A lone selected object outside any graph lands here too, so the sheet's single graph still
  // serves. The sheet must not be null by this point.
  if (!graph) {
    bool second = false;
    graph = FirstGraph(sheet->GetGraphContainer(), &second);
    if (second) graph = nullptr;
  }
  return graph;
}

CQkGraphObject* NewObject(const char* typeName, CQkCmdObject* owner) {
  int32_t typeId = CmdGetTypeId(typeName);
  CQkTypeDefinition* type = CmdGetTypeDefinition(typeId);
  if (!type || !owner) return nullptr;
  CQkCmdObject* made = nullptr;
  if (CQkCmdObject* model = CmdGetDefaultObject(typeId, 0)) {
    made = model->Clone();
    // The clone must not go by the default object's name.
    if (made) made->SetObjectName("");
  }
  if (!made && type->GetFactory()) made = type->GetFactory()();
  auto* object = dynamic_cast<CQkGraphObject*>(made);
  if (!object) {
    if (made) {
      // Taking a reference and giving it back disposes of an object that turned out to be of the
      // wrong kind.
      made->AddReference();
      made->ReleaseReference();
    }
    return nullptr;
  }
  // Keeps the object alive while it is being joined, and lets it go if the owner refuses it.
  UtlRef<CQkGraphObject> hold(object);
  CQkGraphSheet* sheet = IsSheet(owner) ? static_cast<CQkGraphSheet*>(owner) : GsysFindSheetOf(owner);
  auto* parent = dynamic_cast<CQkGraphObject*>(owner);
  // An owner that isn't yet in a sheet takes the object as a plain child instead.
  if (sheet && (!parent || sheet->Contains(parent))) {
    sheet->AddObject(object, parent);
  } else if (!owner->AddChild(object, object->GetKindName(), "")) {
    return nullptr;
  }
  return object;
}

int InsertPlot(CQkGraphObject* object, CQkCmdObject* graph, int position) {
  if (!CmdInsertObject(kCmdInsertPlot, object, graph, "", position)) return 0;
  CQkGraphSheet* sheet = IsSheet(graph) ? static_cast<CQkGraphSheet*>(graph) : GsysFindSheetOf(graph);
  auto* parent = dynamic_cast<CQkGraphObject*>(graph);
  // A graph the sheet doesn't contain can't be the parent there, so the object joins at the top
  // level.
  if (sheet) sheet->AddObject(object, sheet->Contains(parent) ? parent : nullptr);
  return 1;
}

int WriteAttributes(CQkGraphSheet* sheet, CQkGraphObject* object, std::initializer_list<CQkAttrValue*> records) {
  if (!sheet || !object) return 0;
  Adopted<CQkCommandProxy> proxy(sheet->GetCommandProxy(object));
  if (!proxy.object) return 0;
  proxy->BeginChange();
  int all = 1;
  for (CQkAttrValue* record : records) {
    Trace("apply " + object->GetObjectName() + " " + std::to_string(record->GetAttributeId()) + " " +
          record->WriteText());
    // Apply runs for each record even after one has failed; a single refusal makes the result 0.
    all &= proxy->Apply(record) ? 1 : 0;
  }
  proxy->EndChange();
  return all;
}

// On failure *value is left as it was, so callers can preset a default. ReadPoint works the same
// way.
bool ReadShort(CQkCmdObject* object, uint16_t id, int16_t* value) {
  CQkAttrValue record(id, int16_t{0});
  if (!record.Fill(object)) return false;
  *value = record.Short();
  return true;
}

bool ReadPoint(CQkCmdObject* object, uint16_t id, QkPointValue* value) {
  CQkAttrValue record(id, QkPointValue{0, 0});
  if (!record.Fill(object)) return false;
  *value = record.Point();
  return true;
}

bool ReadUnits(CQkCmdObject* object, QkUnitsValue* units) {
  constexpr uint16_t kAttrUnits = 1859;
  for (CQkCmdObject* o = object; o; o = o->GetOwner()) {
    CQkAttrValue record(kAttrUnits);
    // The kind is checked first because FloatCode is read from the record below.
    if (record.GetKind() == CQkAttrValue::kFloatCode && record.Fill(o)) {
      *units = record.FloatCode();
      return true;
    }
  }
  return false;
}

int UndoDepth(CQkCmdObject* object) { return object ? CmdGetUndoCount(object->GetRoot()) : 0; }

InsertHolder* NewHolder(CQkGraphObject* object, int undoDepth) {
  // OnInsertDialogDone gives this reference back when it deletes the holder.
  object->AddReference();
  return new InsertHolder{object, object->GetRoot(), undoDepth};
}

void OpenInsertedDialog(CQkGraphObject* object, int undoDepth) {
  QkOpenProperties(object, 1, CGraphView::OnInsertDialogDone, NewHolder(object, undoDepth));
}

void TakeBack(CQkGraphObject* object) {
  if (!object) return;
  Trace("takeback " + object->GetObjectName());
  // Removal from the sheet may drop the last other reference, and the owner is still asked for
  // afterwards.
  UtlRef<CQkGraphObject> hold(object);
  if (CQkGraphSheet* sheet = object->GetSheet()) sheet->RemoveObject(object);
  if (CQkCmdObject* owner = object->GetOwner()) owner->RemoveChild(object);
}

TraceHook SetTraceHook(TraceHook hook) { return std::exchange(g_trace, hook); }

void Trace(const std::string& line) {
  if (g_trace) g_trace(line);
}

void Report75(const char* text) { UtlReportMessage(75, text, kUtlNoPosition, kUtlNoPosition); }

void Raise75(const std::string& text) { UtlRaiseError(75, text, kUtlNoPosition, kUtlNoPosition); }

}  // namespace qkcmds

QkCommandTraceHook QkSetCommandTraceHook(QkCommandTraceHook hook) { return qkcmds::SetTraceHook(hook); }

// ---------------------------------------------------------------- the insertion completion

void CGraphView::OnInsertDialogDone(int result, void* context) {
  auto* holder = static_cast<qkcmds::InsertHolder*>(context);
  if (!holder) return;
  // The holder is kept as well, since the dialog will call again with it.
  if (result == 2) return;  // applied: the dialog stays open
  if (result == 0 && holder->object) {
    // The steps made since the insertion go first, so that undo ends
    // where it was before the command.
    CQkCmdObject* root = holder->object->GetRoot();
    // With a depth of 3 at the insertion and 5 now, two steps are undone. A CmdUndo that fails
    // ends the loop, which would otherwise never finish.
    while (CmdGetUndoCount(root) > holder->undoDepth && CmdUndo(root)) {
    }
    qkcmds::TakeBack(holder->object);
  }
  // Released after TakeBack, which still needs the object.
  if (holder->object) holder->object->ReleaseReference();
  delete holder;
}
