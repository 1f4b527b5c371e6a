// The properties of the selected objects: one object's dialog, or the
// newest one's with its accepted changes carried over to all of them.
#include "command_support.h"
#include "qkgrc.h"

using namespace qkcmds;

namespace {

// A component above this holds no value of its own.
constexpr float kNotSet = 3.2326822e38f;
// Flag bit cleared on the edited object's items before the dialog opens, and set on the dialog's
// items once ApplyToSelection takes them.
constexpr uint16_t kItemCarried = 1024;

// Context of one edit of several objects. OnEditSelectedObject allocates it, the dialog carries it
// as a void pointer and ApplyToSelection frees it. The references keep object, controller and
// sheet alive while the dialog is open.
struct MultiEdit {
  UtlRef<CQkGraphObject> edited;
  UtlRef<CQkGraphSheetController> controller;
  UtlRef<CQkGraphSheet> sheet;
  // Copies of the two-component items as the edited object had them.
  std::vector<UtlRef<CQkAttrItem>> saved;
};

const CQkAttrItem* SavedFor(const MultiEdit& edit, uint16_t id) {
  for (const auto& copy : edit.saved)
    if (copy->GetId() == id) return copy.get();
  return nullptr;
}

void TraceApply(CQkCmdObject* target, CQkAttrItem& item) {
  Trace("apply " + target->GetObjectName() + " " + std::to_string(item.GetId()) + " " + item.Value().WriteText());
}

// One changed item to one target; not-set components keep the target's own.
void ApplyItem(const MultiEdit& edit, CQkAttrItem& item, CQkGraphObject* target, bool first) {
  if (item.GetState() != kCmdItemChanged) return;
  CQkAttrValue& value = item.Value();
  if (item.GetKind() == kCmdItemTwoComponents && value.GetKind() == CQkAttrValue::kPoint) {
    QkPointValue& p = value.Point();
    // With p at (3.4e38, 2) and a target at (1.5, 4), x is open and the target gets (1.5, 2).
    const bool xOpen = p.x > kNotSet, yOpen = p.y > kNotSet;
    if (xOpen || yOpen) {
      QkPointValue own{0, 0};
      // The edited object takes its open components from the copies made when the dialog opened;
      // other targets are read now.
      if (first) {
        const CQkAttrItem* copy = SavedFor(edit, item.GetId());
        if (!copy) return;
        own = const_cast<CQkAttrItem*>(copy)->Value().Point();
      } else {
        CQkAttrValue theirs(item.GetId(), QkPointValue{0, 0});
        if (!theirs.Fill(target)) return;
        own = theirs.Point();
      }
      // The item is shared by the whole selection, so p is put back after Apply. Otherwise the
      // next target would receive this one's values.
      const QkPointValue kept = p;
      if (xOpen) p.x = own.x;
      if (yOpen) p.y = own.y;
      TraceApply(target, item);
      item.Apply(target, 1);
      p = kept;
      return;
    }
  }
  TraceApply(target, item);
  item.Apply(target, 1);
}

}  // namespace

void CGraphView::OnEditSelectedObject() {
  if (!controller_ || controller_->GetSelectionCount() == 0) return;
  CQkGraphSheet* sheet = GetSheet();
  if (!sheet) return;
  CQkGraphObject* object = controller_->GetSelectedObject(0);
  if (!object) return;
  // A single object needs no carrying over, so its dialog gets neither callback nor context.
  if (controller_->GetSelectionCount() == 1) {
    QkOpenProperties(object, 0, nullptr, nullptr);
    return;
  }
  auto* edit = new MultiEdit{UtlRef<CQkGraphObject>(object), UtlRef<CQkGraphSheetController>(controller_),
                             UtlRef<CQkGraphSheet>(sheet), {}};
  for (auto& item : CmdGetItems(object)) {
    item->SetFlags(item->GetFlags() & ~kItemCarried);
    if (item->GetKind() == kCmdItemTwoComponents) edit->saved.emplace_back(item->Copy());
  }
  QkOpenProperties(object, 1, ApplyToSelection, edit);
}

void CGraphView::ApplyToSelection(int result, void* context) {
  std::unique_ptr<MultiEdit> edit(static_cast<MultiEdit*>(context));
  // On a zero result nothing is applied, and edit frees the context on return.
  if (!result || !edit || !edit->edited) return;
  // Applied: the dialog stays open and completes again when it closes.
  struct Keep {
    std::unique_ptr<MultiEdit>& edit;
    bool keep;
    // Result 2 gives up ownership here, so the context survives for the next completion. Other
    // results let edit free it.
    ~Keep() {
      if (keep) edit.release();
    }
  } keep{edit, result == 2};
  const std::vector<UtlRef<CQkAttrItem>>& items = QkGetDialogItems();
  for (const auto& item : items) item->SetFlags(item->GetFlags() | kItemCarried);
  CQkGraphSheetController* controller = edit->controller.get();
  CQkTypeDefinition* type = edit->edited->GetTypeDefinition();
  // Counting down leaves index 0 for last, the place from which OnEditSelectedObject took the
  // edited object.
  for (int i = controller->GetSelectionCount() - 1; i >= 0; --i) {
    CQkGraphObject* target = controller->GetSelectedObject(i);
    if (!target) continue;
    CmdBeginChange(target, 8);
    Trace("bracket " + target->GetObjectName());
    // Objects of another type get the begin and end calls but no values. Without a type definition
    // no target is filtered out.
    if (!type || target->IsKindOf(type)) {
      for (const auto& item : items) ApplyItem(*edit, *item.get(), target, target == edit->edited.get());
      edit->sheet->ReportChange(target);
    }
    Trace("endbracket " + target->GetObjectName());
    CmdEndChange(target, 8);
  }
}
