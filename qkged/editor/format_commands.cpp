// The text-style and format commands: on the text edited in place through
// the item proxy, else on every selected object through one record.
#include <cstdlib>
#include <strings.h>

#include "command_support.h"

using namespace qkcmds;

namespace {

// The format state: the attribute the last update or command named.
uint16_t g_formatAttribute = 0;

// Attributes with the YesNo table are shown as a check mark and toggled; others, and unknown ids,
// are handled as text.
bool IsBoolean(uint16_t id) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  return row && row->form == CmdTextForm::Enumeration && std::string_view(CmdTextTableName(row->table)) == "YesNo";
}

// The selection's common value of the record's attribute: 0 none, 1 one
// value (the record holds it), 2 values that differ.
int SelectionValue(CQkGraphSheetController* controller, CQkAttrValue* record) {
  // Values are compared by their written text. Sizes 10, 10 and 12 give 2, and the record then
  // holds the first value found, from the end of the selection.
  int state = 0;
  std::string first;
  for (int i = controller->GetSelectionCount() - 1; i >= 0; --i) {
    CQkGraphObject* object = controller->GetSelectedObject(i);
    CQkAttrValue mine(record->GetAttributeId());
    // Objects that lack the attribute do not count, neither as a value nor as a difference.
    if (!object || !mine.Fill(object)) continue;
    if (state == 0) {
      record->CopyValue(mine);
      first = mine.WriteText();
      state = 1;
    } else if (mine.WriteText() != first) {
      return 2;
    }
  }
  return state;
}

void ApplySelection(CGraphView* view, CQkAttrValue* record) {
  CQkGraphSheetController* controller = view->GetController();
  CQkGraphSheet* sheet = view->GetSheet();
  // Leaves before the change is begun, so the begin and end calls stay paired.
  if (!controller || !sheet) return;
  CQkCmdObject* root = sheet->GetRoot();
  CmdBeginChange(root, 0);
  for (int i = controller->GetSelectionCount() - 1; i >= 0; --i) {
    CQkGraphObject* object = controller->GetSelectedObject(i);
    CQkAttrValue probe(record->GetAttributeId());
    // The probe is filled only to learn whether the object has the attribute; its value is not
    // used.
    if (object && probe.Fill(object)) WriteAttributes(sheet, object, {record});
  }
  CmdEndChange(root, 0);
}

// 0 means no attribute of its own. That includes 41316 and 41317, which work only on text edited
// in place.
uint16_t AttributeOf(uint16_t id) {
  switch (id) {
    case 41300: return 1157;
    case 41301: return 1162;
    case 41302: return 1150;
    case 41303: return 1151;
    case 41304: return 1152;
    case 41318: return 1330;
    case 41307: return 1061;
    case 41308: return 1062;
    case 41309: return 1331;
    case 41310: return 1332;
    default: return 0;
  }
}

// A null result sends the caller on to the selected objects.
CQkItemProxy* Editing(CGraphView* view) {
  CQkItemProxy* proxy = view->GetItemProxy();
  return proxy && proxy->IsEditing() ? proxy : nullptr;
}

}  // namespace

uint16_t QkGetFormatAttribute() { return g_formatAttribute; }
void QkSetFormatAttribute(uint16_t id) { g_formatAttribute = id; }

void CGraphView::UpdateFormatState(CQkCmdUI* item) {
  int state = 0;
  std::unique_ptr<CQkAttrValue> record(g_formatAttribute ? CmdNewAttrValue(g_formatAttribute) : nullptr);
  if (controller_ && controller_->GetSelectionCount() > 0 && record) state = SelectionValue(controller_, record.get());
  // No selected object has the attribute, or there is no attribute, so the item is cleared and
  // disabled.
  if (state == 0) {
    item->SetText("");
    item->SetCheck(0);
    item->Enable(false);
    return;
  }
  // Differing values show as check state 2, or as empty text, and the item stays enabled so that
  // one value can be set for all.
  if (IsBoolean(g_formatAttribute)) item->SetCheck(state == 1 ? (record->Short() ? 1 : 0) : 2);
  else item->SetText(state == 1 ? record->WriteText().c_str() : "");
  item->Enable(true);
}

void CGraphView::ToggleFormatFlag() {
  std::unique_ptr<CQkAttrValue> record(g_formatAttribute ? CmdNewAttrValue(g_formatAttribute) : nullptr);
  if (!record || !controller_ || !IsBoolean(g_formatAttribute)) return;
  int state = SelectionValue(controller_, record.get());
  if (state == 0) return;
  // A mixed selection is first switched on everywhere; the next toggle finds the common value 1
  // and switches it off.
  record->Short() = state == 2 ? 1 : (record->Short() ? 0 : 1);
  ApplySelection(this, record.get());
}

void CGraphView::SetFormatValue() {
  std::unique_ptr<CQkAttrValue> record(g_formatAttribute ? CmdNewAttrValue(g_formatAttribute) : nullptr);
  // Text the attribute cannot read changes nothing.
  if (!record || !record->ReadText(CmdGetFormatText())) return;
  ApplySelection(this, record.get());
}

void QkRunFormatCommand(CGraphView* view, uint16_t id) {
  // While text is edited, the command goes to the proxy and returns, leaving the selection and the
  // format attribute untouched.
  if (CQkItemProxy* proxy = Editing(view)) {
    const std::string& text = CmdGetFormatText();
    switch (id) {
      case 41300: {
        const char* face = proxy->GetFaceName();
        // A name differing only in case counts as the same face and is not set again.
        if (strcasecmp(text.c_str(), face ? face : "") != 0) proxy->SetFaceName(text.c_str());
        break;
      }
      case 41301: {
        long size = std::strtol(text.c_str(), nullptr, 10);
        // Text without a leading number parses as 0 and is ignored, while "12pt" gives 12. The
        // upper bound keeps the cast to int16_t from overflowing.
        if (size > 0 && size <= 32767 && size != proxy->GetPointSize()) proxy->SetPointSize(static_cast<int16_t>(size));
        break;
      }
      case 41302: proxy->DoBold(); break;
      case 41303: proxy->DoItalic(); break;
      case 41304: proxy->DoUnderline(); break;
      case 41316: proxy->DoSuperscript(); break;
      case 41317: proxy->DoSubscript(); break;
      case 41318: {
        CQkAttrValue colour(1330, int16_t{0});
        if (colour.ReadText(text)) proxy->SetTextColor(colour.Short());
        break;
      }
      default: break;
    }
    return;
  }
  // Must come before the switch, because the view's methods read the attribute from this global.
  // An id without an attribute leaves the previous one in place.
  if (uint16_t attribute = AttributeOf(id)) g_formatAttribute = attribute;
  switch (id) {
    case 41302:
    case 41303:
    case 41304: view->ToggleFormatFlag(); break;
    case 41316:
    case 41317: break;
    default: view->SetFormatValue(); break;
  }
}

void QkUpdateFormatCommand(CGraphView* view, CQkCmdUI* item) {
  const uint16_t id = item->GetId();
  if (CQkItemProxy* proxy = Editing(view)) {
    switch (id) {
      case 41300: {
        const char* face = proxy->GetFaceName();
        item->Enable(true);
        item->SetText(face ? face : "");
        return;
      }
      case 41301: {
        int size = proxy->GetPointSize();
        item->Enable(true);
        // Size 0 shows as empty text.
        item->SetText(size ? std::to_string(size).c_str() : "");
        return;
      }
      case 41302: item->Enable(true); item->SetCheck(proxy->GetBoldState()); return;
      case 41303: item->Enable(true); item->SetCheck(proxy->GetItalicState()); return;
      case 41304: item->Enable(true); item->SetCheck(proxy->GetUnderlineState()); return;
      case 41316: item->Enable(true); item->SetCheck(proxy->GetSuperscriptState()); return;
      case 41317: item->Enable(true); item->SetCheck(proxy->GetSubscriptState()); return;
      case 41318: {
        // The colour passes through a record of attribute 1330 to get its text, the reverse of the
        // reading when the command runs.
        CQkAttrValue colour(1330, static_cast<int16_t>(proxy->GetTextColor()));
        item->Enable(true);
        item->SetText(colour.WriteText().c_str());
        return;
      }
      default: item->Enable(false); item->SetCheck(0); return;
    }
  }
  // Returns before the global is set, so updating these two items does not disturb the format
  // attribute.
  if (id == 41316 || id == 41317) {
    item->Enable(false);
    item->SetCheck(0);
    return;
  }
  // Updating an item also changes the attribute, since UpdateFormatState takes no id and reads the
  // global.
  if (uint16_t attribute = AttributeOf(id)) g_formatAttribute = attribute;
  view->UpdateFormatState(item);
}
