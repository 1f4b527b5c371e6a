// The view's menu commands: the table the frames route through, and the
// edit, clipboard, zoom, grid, draft, redraw, key-indicator and arrangement
// commands. Galleries, text styles and insertions live beside this file.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "command_support.h"
#include "editor_internal.h"
#include "qkgrc.h"
#include "qkproj.h"

using namespace qkcmds;

namespace {

// Binds command ids to functions: a table row pairs an id with an action and an update function,
// and QkFindViewCommand looks the row up. Update functions set a menu item's enabling, text and
// check mark from the view's controller, selection and sheet. Actions forward to the controller,
// the view, or the format and insert runners. Several updates mirror the tests their actions make,
// so the two have to change together. The arrangement part reads the usable page, cuts it into
// cells and writes each graph's place through WriteAttributes.
bool Busy(CQkGraphSheetController* controller) {
  if (!controller) return true;
  CQkGraphSheet* sheet = controller->GetSheet();
  return controller->IsSheetBusy() || controller->IsRenderJobPending() || (sheet && sheet->HasPendingWork());
}

// Gives 0 when there is no controller, so a test for a count of 1 or more also proves that the
// controller exists.
int Selected(CGraphView* view) { return view->GetController() ? view->GetController()->GetSelectionCount() : 0; }

// The object a paste goes to: the one selected object, else the root.
CQkCmdObject* PasteTarget(CGraphView* view) {
  // Used without a null test: callers check the controller first.
  CQkGraphSheetController* controller = view->GetController();
  if (controller->GetSelectionCount() == 1)
    if (CQkGraphObject* selected = controller->GetFirstSelected()) return selected;
  return controller->GetSheet();
}

void UpdateEdit(CGraphView* view, CQkCmdUI* item) {
  item->Enable(view->GetController() && Selected(view) > 0 && !Busy(view->GetController()));
}

void UpdateCopy(CGraphView* view, CQkCmdUI* item) {
  // Without a controller the item keeps whatever state it had.
  if (!view->GetController()) return;
  if (Busy(view->GetController())) {
    item->Enable(false);
    return;
  }
  item->Enable(true);
  // The label says what will be copied: the selection, or the whole sheet when nothing is
  // selected.
  item->SetText(Selected(view) > 0 ? "&Copy\tCtrl+C" : "&Copy GraphSheet\tCtrl+C");
}

void UpdatePaste(CGraphView* view, CQkCmdUI* item) {
  CQkGraphSheetController* controller = view->GetController();
  bool on = false;
  // The cheap tests come first, so the clipboard is opened only when it holds something and the
  // sheet is idle.
  if (controller && CountClipboardFormats() > 0 && !Busy(controller)) {
    COleDataObject data;
    CQkCmdObject* target = PasteTarget(view);
    if (target && data.AttachClipboard()) {
      on = target->CanPasteData(&data) != 0;
      // A selected object that can't take the data doesn't rule out pasting: the sheet is asked
      // next, unless it was the target already.
      if (!on && target != controller->GetSheet() && controller->GetSheet())
        on = controller->GetSheet()->CanPasteData(&data) != 0;
    }
  }
  item->Enable(on);
}

void UpdatePasteSpecial(CGraphView* view, CQkCmdUI* item) {
  CQkGraphSheetController* controller = view->GetController();
  bool on = false;
  // Several selected objects disable the command, matching the early return in OnPasteSpecial.
  if (controller && Selected(view) <= 1 && CountClipboardFormats() > 0 && !Busy(controller)) {
    COleDataObject data;
    CQkCmdObject* target = PasteTarget(view);
    // There is no second try with the sheet here, as OnPasteSpecial pastes to this one target.
    on = target && data.AttachClipboard() && target->CanPasteData(&data);
  }
  item->Enable(on);
}

void UpdateSelectedObject(CGraphView* view, CQkCmdUI* item) {
  int count = Selected(view);
  if (count == 1) {
    CQkGraphObject* object = view->GetController()->GetFirstSelected();
    // A kind name of "Axis" gives "Selected Axis...", with the first e as the mnemonic.
    item->SetText((std::string("S&elected ") + (object ? object->GetKindName() : "") + "...\tCtrl+1").c_str());
    item->Enable(true);
    return;
  }
  item->SetText("Selected Obj&ects...\tCtrl+1");
  // With nothing selected the plural label stays, but the item is disabled.
  item->Enable(count >= 2);
}

template <void (CQkGraphSheetController::*Call)()>
void RunVoid(CGraphView* view) {
  if (view->GetController()) (view->GetController()->*Call)();
}

// Taking the method as a template argument makes a separate plain function of the view for each
// one, which is what the table stores. The method's result is dropped.
template <int (CQkGraphSheetController::*Call)()>
void RunInt(CGraphView* view) {
  if (view->GetController()) (view->GetController()->*Call)();
}

// ---------------------------------------------------------------- zoom and the key indicators

template <int Hundredths>
void Zoom(CGraphView* view) {
  // The argument is in hundredths: 25 sets 0.25 and 400 sets 4.0.
  view->SetZoom(static_cast<float>(Hundredths) / 100.0f);
}

template <int Hundredths>
void UpdateZoom(CGraphView* view, CQkCmdUI* item) {
  CQkItemProxy* proxy = view->GetItemProxy();
  // Zooming is disabled while an object is being edited in place.
  item->Enable(!(proxy && proxy->IsEditing()));
  // An exact float comparison: the mark appears only when the setting equals the very quotient
  // that Zoom computes, so both must keep the same formula.
  item->SetCheck(view->GetZoomSetting() == static_cast<float>(Hundredths) / 100.0f ? 1 : 0);
}

template <int Key>
void UpdateIndicator(CGraphView*, CQkCmdUI* item) {
  item->Enable(true);
  const char* text = Key == VK_CAPITAL ? "CAP" : Key == VK_NUMLOCK ? "NUM" : "SCRL";
  // The low bit of GetKeyState is the toggle state, not whether the key is held. When it is off
  // the text is blank, and the pane stays enabled.
  item->SetText(GetKeyState(Key) & 1 ? text : "");
}

void UpdateDraft(CGraphView* view, CQkCmdUI* item) {
  item->Enable(true);
  // 1 is the value OnDraft switches to from 0 or 2, so both of those show as unchecked.
  item->SetCheck(view->GetController() && view->GetController()->displayResolution == 1 ? 1 : 0);
}

void UpdateSnap(CGraphView* view, CQkCmdUI* item) {
  item->Enable(true);
  item->SetCheck(view->GetSnapToGrid() ? 1 : 0);
}

void UpdateAutoRedraw(CGraphView* view, CQkCmdUI* item) {
  CQkGraphSheet* sheet = view->GetSheet();
  int16_t on = 0;
  // If the setting can't be read, the item is left alone instead of showing a guessed state.
  if (!sheet || !view->GetController() || !ReadShort(sheet, kQkAttrAutoRedraw, &on)) return;
  item->Enable(true);
  item->SetCheck(on ? 1 : 0);
}

void UpdateRedraw(CGraphView* view, CQkCmdUI* item) {
  item->Enable(true);
  bool busy = view->GetController() && view->GetController()->IsSheetBusy();
  // The label follows OnRedrawPlotsNow, which cancels the work when the sheet is busy and starts a
  // redraw otherwise.
  item->SetText(busy ? "S&top Calc/Redraw" : "&Redraw Now\tF9");
}

void UpdateArrow(CGraphView* view, CQkCmdUI* item) {
  item->Enable(true);
  item->SetCheck(view->GetController() && view->GetController()->IsArrowTool() ? 1 : 0);
}

// ---------------------------------------------------------------- arrangement

void UpdateSomeSelected(CGraphView* view, CQkCmdUI* item) { item->Enable(Selected(view) >= 1); }
void UpdateMoreThanTwo(CGraphView* view, CQkCmdUI* item) { item->Enable(Selected(view) > 2); }
void UpdateOneSelected(CGraphView* view, CQkCmdUI* item) { item->Enable(Selected(view) == 1); }

template <int Code>
void Align(CGraphView* view) {
  if (view->GetController()) view->GetController()->AlignSelection(Code);
}

template <int Direction>
void Distribute(CGraphView* view) {
  if (view->GetController()) view->GetController()->DistributeSelection(Direction);
}

template <int Mode>
void Arrange(CGraphView* view) {
  view->ArrangeGraphs(Mode);
}

void Undo(CGraphView* view) {
  // Undo steps are kept at the root, so UpdateUndo has to count them on that same object.
  if (CQkGraphSheet* sheet = view->GetSheet()) CmdUndo(sheet->GetRoot());
}

void UpdateUndo(CGraphView* view, CQkCmdUI* item) {
  CQkGraphSheet* sheet = view->GetSheet();
  item->Enable(sheet && CmdGetUndoCount(sheet->GetRoot()) > 0);
}

void SheetProperties(CGraphView* view) {
  if (CQkGraphSheet* sheet = view->GetSheet()) QkOpenProperties(sheet, 0, nullptr, nullptr);
}

void PlotSummary(CGraphView* view) {
  if (CQkGraphObject* graph = view->GetCurrentGraph()) QkOpenProperties(graph, 1, nullptr, nullptr);
}

void Legend(CGraphView* view) { view->OnToggleLegend(); }

void UpdateGraph(CGraphView* view, CQkCmdUI* item) { view->UpdateCurrentGraph(item); }
void UpdatePlot(CGraphView* view, CQkCmdUI* item) { view->UpdateCurrentPlot(item); }
void UpdateAlways(CGraphView*, CQkCmdUI* item) { item->Enable(true); }

void UpdateNoSelection(CGraphView* view, CQkCmdUI* item) { item->Enable(Selected(view) == 0); }

void UpdateChangeType(CGraphView* view, CQkCmdUI* item) {
  // The count test must come first: it fails when there is no controller, which keeps the call on
  // the right from using a null one.
  item->Enable(Selected(view) == 1 && IsPlot(view->GetController()->GetFirstSelected()));
}

void UpdateGraph2D(CGraphView* view, CQkCmdUI* item) {
  view->UpdateCurrentGraph(item);
  CQkGraphObject* graph = view->GetCurrentGraph();
  // Replaces the enabling that UpdateCurrentGraph may have set. The test for a negative id keeps
  // two unknown types from comparing as equal.
  item->Enable(graph && graph->GetTypeId() >= 0 && graph->GetTypeId() == CmdGetTypeId("Graph2D"));
}

void UpdateAxisTitle(CGraphView* view, CQkCmdUI* item) {
  // As in UpdateChangeType, the count test guards the use of the controller.
  item->Enable(Selected(view) == 1 && IsAxis(view->GetController()->GetFirstSelected()));
}

// The runners that Format calls are declared outside the unnamed namespace, since inside it they
// would be functions private to this file and would not link to their bodies. That is why the
// namespace closes and opens again before the definitions.
template <int Id>
void Format(CGraphView* view);
template <int Id>
void UpdateFormat(CGraphView* view, CQkCmdUI* item);

}  // namespace

// The format commands' bodies (format_commands.cpp) and the insertions'.
void QkRunFormatCommand(CGraphView* view, uint16_t id);
void QkUpdateFormatCommand(CGraphView* view, CQkCmdUI* item);
void QkRunInsertCommand(CGraphView* view, uint16_t id);

namespace {

template <int Id>
void Format(CGraphView* view) {
  QkRunFormatCommand(view, Id);
}
template <int Id>
void UpdateFormat(CGraphView* view, CQkCmdUI* item) {
  QkUpdateFormatCommand(view, item);
}
template <int Id>
void Insert(CGraphView* view) {
  QkRunInsertCommand(view, Id);
}

// Writing the id once keeps a row's id and its two functions from drifting apart.
#define QK_FORMAT(id) {id, Format<id>, UpdateFormat<id>}
#define QK_INSERT(id, update) {id, Insert<id>, update}

// clang-format off
const std::vector<QkViewCommand> kCommands = {
    // The galleries and the legend.
    {42316, [](CGraphView* v) { v->OnInsertGraph(); }, UpdateNoSelection},
    {42321, [](CGraphView* v) { v->OnInsertPlot(); }, UpdateGraph},
    {42184, [](CGraphView* v) { v->OnChangePlotType(); }, UpdateChangeType},
    {41311, Legend, UpdateAlways},
    // Edit.
    {57643, Undo, UpdateUndo},
    {57635, RunInt<&CQkGraphSheetController::CutSelection>, UpdateEdit},
    {57634, RunInt<&CQkGraphSheetController::CopySelection>, UpdateCopy},
    {57637, RunInt<&CQkGraphSheetController::Paste>, UpdatePaste},
    {57639, [](CGraphView* v) { v->OnPasteSpecial(); }, UpdatePasteSpecial},
    {57632, RunInt<&CQkGraphSheetController::DeleteCommand>, UpdateEdit},
    {57642, RunInt<&CQkGraphSheetController::SelectAll>, nullptr},
    {42227, [](CGraphView* v) { v->OnEditSelectedObject(); }, UpdateSelectedObject},
    {42228, SheetProperties, nullptr},
    {46176, PlotSummary, UpdateGraph},
    // Printing.
    {57607, [](CGraphView* v) { v->OnFilePrint(); }, nullptr},
    {46165, [](CGraphView* v) { v->OnConfirmPrint(); }, nullptr},
    // Zoom, grid, draft and redraw.
    {42112, Zoom<100>, UpdateZoom<100>},
    {42111, Zoom<200>, UpdateZoom<200>},
    {42114, Zoom<25>, UpdateZoom<25>},
    {42142, Zoom<400>, UpdateZoom<400>},
    {42141, Zoom<50>, UpdateZoom<50>},
    {42113, Zoom<75>, UpdateZoom<75>},
    {42148, Zoom<0>, UpdateZoom<0>},
    {42050, [](CGraphView* v) { v->OnSnapToGrid(); }, UpdateSnap},
    {42350, [](CGraphView* v) { v->OnDraft(); }, UpdateDraft},
    {46174, [](CGraphView* v) { v->OnAutoPlotRedraw(); }, UpdateAutoRedraw},
    {46175, [](CGraphView* v) { v->OnRedrawPlotsNow(); }, UpdateRedraw},
    {41250, nullptr, UpdateArrow},
    {59137, nullptr, UpdateIndicator<VK_CAPITAL>},
    {59138, nullptr, UpdateIndicator<VK_NUMLOCK>},
    {59139, nullptr, UpdateIndicator<VK_SCROLL>},
    // Align, distribute, order and arrange.
    {42229, Align<4>, UpdateSomeSelected},
    {42230, Align<12>, UpdateSomeSelected},
    {42231, Align<8>, UpdateSomeSelected},
    {42232, Align<1>, UpdateSomeSelected},
    {42233, Align<2>, UpdateSomeSelected},
    {42234, Align<3>, UpdateSomeSelected},
    {46195, Distribute<1>, UpdateMoreThanTwo},
    {46196, Distribute<2>, UpdateMoreThanTwo},
    {42239, RunInt<&CQkGraphSheetController::BringForward>, UpdateOneSelected},
    {42237, RunInt<&CQkGraphSheetController::BringToFront>, UpdateOneSelected},
    {42240, RunInt<&CQkGraphSheetController::SendBackward>, UpdateOneSelected},
    {42238, RunInt<&CQkGraphSheetController::SendToBack>, UpdateOneSelected},
    {46170, Arrange<1>, nullptr},
    {46171, Arrange<2>, nullptr},
    {46172, Arrange<3>, nullptr},
    {46173, Arrange<4>, nullptr},
    {46193, Arrange<5>, nullptr},
    {46194, Arrange<6>, nullptr},
    // Text style and format.
    QK_FORMAT(41300), QK_FORMAT(41301), QK_FORMAT(41302), QK_FORMAT(41303), QK_FORMAT(41304),
    QK_FORMAT(41316), QK_FORMAT(41317), QK_FORMAT(41307), QK_FORMAT(41308), QK_FORMAT(41309),
    QK_FORMAT(41310), QK_FORMAT(41318),
    // Axes and planes.
    QK_INSERT(42322, UpdateGraph2D), QK_INSERT(42332, UpdateGraph2D), QK_INSERT(42334, UpdateGraph2D),
    QK_INSERT(42323, UpdateGraph2D), QK_INSERT(42333, UpdateGraph2D), QK_INSERT(42335, UpdateGraph2D),
    QK_INSERT(28115, nullptr), QK_INSERT(28118, nullptr), QK_INSERT(28116, nullptr),
    QK_INSERT(28119, nullptr), QK_INSERT(28117, nullptr), QK_INSERT(28120, nullptr),
    // Annotations, titles, legends and pictures.
    QK_INSERT(42244, UpdateAlways), QK_INSERT(42030, UpdateAlways), QK_INSERT(42290, UpdateAlways),
    QK_INSERT(42245, UpdateAlways), QK_INSERT(42307, UpdateAlways), QK_INSERT(42243, UpdateAlways),
    QK_INSERT(42289, UpdateAlways), QK_INSERT(42248, UpdateAlways), QK_INSERT(42325, UpdateAlways),
    QK_INSERT(41202, UpdateAlways), QK_INSERT(41203, UpdateAlways), QK_INSERT(41200, UpdateAlways),
    QK_INSERT(41201, UpdateAlways), QK_INSERT(41204, UpdateAlways), QK_INSERT(41205, UpdateAlways),
    QK_INSERT(41213, UpdateAlways), QK_INSERT(41206, UpdateAlways), QK_INSERT(41214, UpdateAlways),
    QK_INSERT(41207, UpdateAlways), QK_INSERT(41215, UpdateAlways),
    QK_INSERT(42308, UpdateGraph), QK_INSERT(42309, UpdateGraph), QK_INSERT(42327, UpdateGraph),
    QK_INSERT(42328, UpdateGraph), QK_INSERT(42349, UpdateAxisTitle), QK_INSERT(42329, UpdateGraph),
    QK_INSERT(42348, UpdatePlot), QK_INSERT(42347, UpdateAlways), QK_INSERT(40056, UpdateAlways),
    // Export Graph and Full Screen.
    {42313, [](CGraphView* v) { v->OnExportGraph(); }, [](CGraphView* v, CQkCmdUI* i) { v->UpdateExportGraph(i); }},
    {46199, [](CGraphView* v) { v->OnFullScreen(); }, [](CGraphView* v, CQkCmdUI* i) { v->UpdateFullScreen(i); }},
};
// clang-format on

}  // namespace

// Rows may have a null action or a null update: 59137 has no action and 57642 no update. Callers
// must test a pointer before calling through it.
const std::vector<QkViewCommand>& QkGetViewCommands() { return kCommands; }

// A linear search in which the first matching row wins. The result points into the constant table,
// so it needs no freeing; an unknown id gives null.
const QkViewCommand* QkFindViewCommand(uint16_t id) {
  for (const QkViewCommand& command : kCommands)
    if (command.id == id) return &command;
  return nullptr;
}

// ---------------------------------------------------------------- edit

CQkGraphSheet* CGraphView::SheetOrReport() {
  CQkGraphSheet* sheet = GetSheet();
  if (sheet) {
    // Finding a sheet arms the report again, so losing it later is reported once more.
    reportedNoSheet_ = false;
    return sheet;
  }
  // Once per view: an update pass runs at every idle turn.
  if (!reportedNoSheet_) Report75("can't find graph document");
  reportedNoSheet_ = true;
  return nullptr;
}

void CGraphView::OnPasteSpecial() {
  // Without this return PasteTarget would answer a multiple selection with the sheet, and the data
  // would go there.
  if (!controller_ || controller_->GetSelectionCount() > 1) return;
  CQkCmdObject* target = PasteTarget(this);
  COleDataObject data;
  if (target && data.AttachClipboard()) target->PasteData(&data);
}

// ---------------------------------------------------------------- grid, draft and redraw

void CGraphView::OnSnapToGrid() {
  snapToGrid_ = snapToGrid_ ? 0 : 1;
  ApplySnapGrid();
}

void CGraphView::OnDraft() {
  int16_t& word = controller_->displayResolution;
  // The word goes from 0 to 1 the first time and then alternates between 2 and 1; other values
  // stay as they are.
  if (word == 0 || word == 2) word = 1;
  else if (word == 1) word = 2;
  // The setting itself is unchanged. Applying it again after the switch lets the view pick up the
  // new resolution.
  SetZoom(zoomSetting_);
}

void CGraphView::OnAutoPlotRedraw() {
  CQkGraphSheet* sheet = GetSheet();
  int16_t on = 0;
  if (!sheet || !controller_ || !ReadShort(sheet, kQkAttrAutoRedraw, &on)) return;
  // Normalised to 0 or 1, whatever nonzero value the attribute held.
  int16_t now = on ? 0 : 1;
  CQkAttrValue record(kQkAttrAutoRedraw, now);
  record.Apply(sheet, nullptr);
  // The controller is told separately, so its setting agrees with the attribute just written to
  // the sheet.
  controller_->SetAutoRedraw(now);
  // Turning the setting on redraws at once, so changes made while it was off show up; turning it
  // off draws nothing.
  if (now) OnRedrawPlotsNow();
}

void CGraphView::OnRedrawPlotsNow() {
  if (!controller_) return;
  // While work is running the command means stop: it cancels, clears the partial redraw and
  // repaints what there is.
  if (controller_->IsSheetBusy()) {
    controller_->CancelRedraw();
    controller_->SetPartialRedraw(0);
    InvalidateRect(GetWindow(), nullptr, TRUE);
    return;
  }
  controller_->SetRedrawPending(1);
  // Updating is switched off while the axes are refreshed and back on after the invalidation, so
  // it must be paired with the call below on any path added between them.
  controller_->SetSheetUpdating(0);
  if (CQkGraphSheet* sheet = controller_->GetSheet())
    for (int i = 0; i < sheet->GetChildCount(); ++i)
      if (auto* object = dynamic_cast<CQkGraphObject*>(sheet->GetChild(i))) object->RefreshAxes(1, 1, 1);
  InvalidateRect(GetWindow(), nullptr, TRUE);
  controller_->SetSheetUpdating(1);
  controller_->SetPartialRedraw(1);
}

// ---------------------------------------------------------------- arrangement

namespace {

// The page records, all or none.
struct PageRecords {
  // Stays false unless the unit, both lengths and all four margins were read; the sizes mean
  // nothing until it is true.
  bool read = false;
  float width = 0, height = 0;
};

PageRecords ReadUsablePage(CQkGraphSheet* sheet) {
  PageRecords page;
  CQkAttrValue units(kGsysUnitsAttribute, QkUnitsValue{0.0f, kQkUnitsInches});
  PageLength width = ReadPageLength(sheet, kQkAttrPageWidth);
  PageLength height = ReadPageLength(sheet, kQkAttrPageHeight);
  const uint16_t marginIds[4] = {kQkAttrMarginLeft, kQkAttrMarginRight, kQkAttrMarginTop, kQkAttrMarginBottom};
  float margins[4] = {};
  bool all = units.Fill(sheet) && width.read && height.read;
  // The loop stops at the first margin that can't be read, which makes the whole page unread.
  for (int i = 0; i < 4 && all; ++i) {
    CQkAttrValue margin(marginIds[i], 0.0f);
    all = margin.Fill(sheet) != 0;
    // An automatic margin counts as 0.1.
    margins[i] = margin.IsAutomatic() ? 0.1f : margin.Float();
  }
  if (!all) return page;
  float w = width.value, h = height.value;
  if (width.automatic || height.automatic) {
    float dw = 0, dh = 0;
    CmdGetPageSize(sheet, &dw, &dh);
    // CmdGetPageSize answers in inches, while the margins are in the sheet's unit, so the length
    // is converted before they are subtracted.
    if (width.automatic) w = QkUnitsFromInches(units.FloatCode(), dw);
    if (height.automatic) h = QkUnitsFromInches(units.FloatCode(), dh);
  }
  page.read = true;
  // An 11 by 8.5 page with four automatic margins leaves 10.8 by 8.3.
  page.width = w - margins[0] - margins[1];
  page.height = h - margins[2] - margins[3];
  return page;
}

float SheetValue(CQkGraphSheet* sheet, uint16_t id) {
  CQkAttrValue record(id, 0.0f);
  // A missing, infinite or NaN value becomes 0, so it can't spread through the layout sums.
  return record.Fill(sheet) && std::isfinite(record.Float()) ? record.Float() : 0.0f;
}

}  // namespace

void CGraphView::ArrangeGraphs(int mode) {
  // Shown until the function returns, by whichever path.
  CWaitCursor wait;
  // Modes 1 to 4 are the number of columns; 5 and 6 use a single column.
  const int columns = mode >= 1 && mode <= 4 ? mode : 1;
  CQkGraphSheet* sheet = GetSheet();
  if (!sheet) {
    Report75("can't find graph document");
    return;
  }
  std::vector<CQkGraphObject*> graphs;
  for (int i = 0; i < sheet->GetChildCount(); ++i)
    if (IsGraph(sheet->GetChild(i))) graphs.push_back(static_cast<CQkGraphObject*>(sheet->GetChild(i)));
  // The selection, oldest first; a set for the selected test.
  std::vector<CQkGraphObject*> order;
  std::unordered_set<CQkGraphObject*> selected;
  // Starts at -1 without a controller, so the loop is skipped.
  for (int i = controller_ ? controller_->GetSelectionCount() - 1 : -1; i >= 0; --i)
    if (CQkGraphObject* object = controller_->GetSelectedObject(i)) {
      order.push_back(object);
      selected.insert(object);
    }
  size_t selectedGraphs = 0;
  for (CQkGraphObject* graph : graphs) selectedGraphs += selected.count(graph);
  // The selection counts only when it holds every graph of the sheet. With two of three graphs
  // selected this becomes 0, and all three are placed in sheet order.
  if (selectedGraphs != graphs.size()) selectedGraphs = 0;

  PageRecords page = ReadUsablePage(sheet);
  if (!page.read) {
    // Without a page size there are no places to put the graphs.
    Report75("can't find graph document");
    return;
  }
  const float left = SheetValue(sheet, 1930), right = SheetValue(sheet, 1931);
  const float top = SheetValue(sheet, 1932), bottom = SheetValue(sheet, 1933);
  const float hGap = SheetValue(sheet, 1934), vGap = SheetValue(sheet, 1935);
  float availableW = page.width - right - left;
  // Margins wider than the page would give negative cells, so a small positive size is used
  // instead. The cell sizes below are guarded in the same way.
  if (availableW < 0) availableW = 1.0f;
  float availableH = page.height - bottom - top;
  if (availableH < 0) availableH = 1.0f;
  // Rounds up: 5 graphs in 2 columns give (5 + 2 - 1) / 2 = 3 rows. The minimum of 1 keeps the
  // division below valid when there are no graphs.
  int rows = mode >= 5 ? 1 : std::max<int>(1, static_cast<int>((graphs.size() + columns - 1) / columns));
  // The gaps come off first: a height of 10 with 3 rows and a gap of 0.5 gives cells of (10 - 1) /
  // 3 = 3.
  float cellH = (availableH - static_cast<float>(rows - 1) * vGap) / static_cast<float>(rows);
  if (cellH < 0) cellH = 0.1f;
  float cellW = (availableW - static_cast<float>(columns - 1) * hGap) / static_cast<float>(columns);
  if (cellW < 0) cellW = 0.1f;
  // y grows upwards and marks a cell's lower edge, so the first row sits one cell and the top
  // space below the page's height.
  float y = page.height - cellH - top, x = left, rowX = left;
  if (mode == 5) {
    int32_t type = CmdGetTypeId("Graph2D");
    if (CQkCmdObject* model = type >= 0 ? CmdGetDefaultObject(type, 1) : nullptr) {
      QkPointValue position{0, 0}, size{0, 0};
      // Both values must be readable, or the computed cell stays in use; taking just one would mix
      // two layouts.
      if (ReadPoint(model, kGsysGraphPosition, &position) && ReadPoint(model, kGsysGraphSize, &size)) {
        cellW = size.x;
        cellH = size.y;
        x = rowX = position.x;
        y = position.y;
      }
    }
  }
  std::vector<CQkGraphObject*> placing;
  if (selectedGraphs == 0) {
    placing = graphs;
  } else {
    // The selection decides the order of placing here. It may also hold other objects, which are
    // passed over.
    for (CQkGraphObject* object : order)
      if (IsGraph(object)) placing.push_back(object);
  }
  int column = 0;
  for (size_t i = 0; i < placing.size(); ++i) {
    PlaceGraph(placing[i], sheet, cellW, cellH, x, y);
    if (++column == columns) {
      column = 0;
      // Modes 5 and 6 keep the same y, and with one column x returns to rowX as well, so their
      // graphs are stacked on one spot.
      if (mode <= 4) y -= cellH + vGap;
      x = rowX;
      size_t remaining = placing.size() - i - 1;
      // A last row that won't be full is centred. With 10 available, cells of 3, a gap of 0.5 and
      // 2 graphs left, x is (10 - 0.5 - 6) * 0.5 = 1.75 past the left space.
      if (remaining > 0 && remaining < static_cast<size_t>(columns)) {
        auto r = static_cast<float>(remaining);
        x = (availableW - (r - 1) * hGap - cellW * r) * 0.5f + left;
      }
    } else {
      x += cellW + hGap;
    }
  }
}

void CGraphView::PlaceGraph(CQkGraphObject* graph, CQkGraphSheet* sheet, float width, float height, float x,
                            float y) {
  // The zeros matter: ReadPoint leaves its argument alone on failure, so an unreadable old size
  // turns scaling off.
  QkPointValue oldSize{0, 0}, origin{0, 0}, plot{0, 0};
  ReadPoint(graph, kGsysGraphSize, &oldSize);
  ReadPoint(graph, kGsysPlotOrigin, &origin);
  ReadPoint(graph, kGsysPlotSize, &plot);
  // A component whose old size is 0 cannot be scaled: it keeps its value.
  auto scale = [&](QkPointValue p) {
    // The plot keeps its share of the graph: when the width goes from 8 to 4, a plot 6 wide
    // becomes 3 wide, and its origin moves by the same ratio.
    if (oldSize.x != 0) p.x = width * p.x / oldSize.x;
    if (oldSize.y != 0) p.y = height * p.y / oldSize.y;
    return p;
  };
  CQkAttrValue size(kGsysGraphSize, QkPointValue{width, height});
  CQkAttrValue position(kGsysGraphPosition, QkPointValue{x, y});
  CQkAttrValue plotSize(kGsysPlotSize, scale(plot));
  CQkAttrValue plotOrigin(kGsysPlotOrigin, scale(origin));
  // Sent together, the four values form one change. Both scaled records were computed from the old
  // size before any of it was overwritten.
  WriteAttributes(sheet, graph, {&size, &position, &plotSize, &plotOrigin});
}
