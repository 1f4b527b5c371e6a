// The commands that add objects: extra axes, 3D grid planes, annotations,
// symbols, reference lines, titles, legends, fit equations and pictures.
// A new object's dialog runs with the insertion completion, so that
// cancelling it takes the object back.
#include <QMainWindow>

#include "command_support.h"
#include "editor_internal.h"
#include "qkexport.h"
#include "qkgrc.h"
#include "qkpicture.h"

using namespace qkcmds;

namespace {

// Turns a command id into one insertion on the view's sheet. Three constant tables cover
// annotations, axes and grid planes, and the remaining ids go through a switch. A creator whose
// object can be taken back records the undo depth first, then makes the object, writes its
// attributes and hands object and depth to OpenInsertedDialog; that order matters, because the
// depth has to describe the sheet before the insertion. Axis, reference line, title and legend
// commands work on the view's currentGraph_, while annotations and grid planes look their graph up
// and fall back to the sheet as owner.
struct InsertEntry {
  uint16_t id;
  const char* type;
  // Written to attribute 1402 for a "Symbol" row; -1 means that nothing is written. Id 41202, for
  // instance, makes a Symbol and stores 12 in it.
  int16_t shape;
};

// clang-format off
constexpr InsertEntry kAnnotations[] = {
    {42244, "Arc", -1}, {42030, "Arrow", -1}, {42290, "Ellipse", -1}, {42245, "ErrorBar", -1},
    {42307, "Line", -1}, {42243, "Radius", -1}, {42289, "Box", -1}, {42248, "DateStamp", -1},
    {42325, "CommentDate", -1},
    {41202, "Symbol", 12}, {41203, "Symbol", 11}, {41200, "Symbol", 15}, {41201, "Symbol", 13},
    {41204, "Symbol", 14}, {41205, "Symbol", 3}, {41213, "Symbol", 8}, {41206, "Symbol", 7},
    {41214, "Symbol", 4}, {41207, "Symbol", 9}, {41215, "Symbol", 10},
};

struct AxisEntry {
  uint16_t id;
  const char* type;
  // These reach CreateAxis in this order and end up in attributes 1110 and 1270. Id 42333 becomes
  // CreateAxis("Axis2dY", 0, 1): no frame, side 1.
  int16_t frame, side;
};
constexpr AxisEntry kAxes[] = {
    {42322, "Axis2dX", 0, 0}, {42332, "Axis2dX", 0, 1}, {42334, "Axis2dX", 1, 0},
    {42323, "Axis2dY", 0, 0}, {42333, "Axis2dY", 0, 1}, {42335, "Axis2dY", 1, 0},
};

struct PlaneEntry {
  uint16_t id;
  // Stored as attributes 1355 and 1171. Id 28119 gives plane 2, side 2.
  int16_t plane, side;
};
constexpr PlaneEntry kPlanes[] = {
    {28115, 1, 1}, {28118, 1, 2}, {28116, 2, 1}, {28119, 2, 2}, {28117, 3, 1}, {28120, 3, 2},
};
// clang-format on

CQkGraphSheet* RequireSheet(CGraphView* view) {
  CQkGraphSheet* sheet = view->GetSheet();
  UtlInternalCheck(sheet != nullptr, "the view has no graph document");
  return sheet;
}

// The graph of the legend and plane commands: the owner walk from the first
// selected object, else the sheet's first graph.
CQkGraphObject* SelectionGraph(CGraphView* view, CQkGraphSheet* sheet) {
  // A selection that belongs to no graph falls back to the first graph just as an empty selection
  // does. A caller has to cope with null; AddGridPlane then makes the sheet the owner.
  CQkGraphSheetController* controller = view->GetController();
  CQkGraphObject* graph = nullptr;
  if (controller && controller->GetSelectionCount() > 0) graph = OwnerGraph(controller->GetFirstSelected());
  return graph ? graph : FirstGraph(sheet->GetGraphContainer());
}

}  // namespace

void QkRunInsertCommand(CGraphView* view, uint16_t id) {
  // The tables are searched before the switch and the first match returns, so an id listed in a
  // table would hide a case of the same number below. An id found nowhere is ignored without a
  // message.
  for (const InsertEntry& e : kAnnotations)
    if (e.id == id) return view->InsertAnnotation(e.type, e.shape);
  for (const AxisEntry& e : kAxes)
    if (e.id == id) return view->CreateAxis(e.type, e.frame, e.side);
  for (const PlaneEntry& e : kPlanes)
    if (e.id == id) return view->AddGridPlane(e.plane, e.side);
  switch (id) {
    case 42308: return view->CreateReferenceLine(1);
    case 42309: return view->CreateReferenceLine(0);
    case 42327: return view->CreateTitle("MainTitle");
    case 42328: return view->CreateTitle("Subtitle");
    case 42349: return view->OnAxisTitle();
    case 42329: return view->OnInsertLegend();
    case 42348: return view->OnCurveFitEquation();
    case 42347: return view->OnInsertPicture();
    case 40056: return view->OnInsertObject();
    default: return;
  }
}

void CGraphView::CreateAxis(const char* typeName, int16_t frame, int16_t side) {
  CQkGraphSheet* sheet = RequireSheet(this);
  CQkGraphObject* graph = currentGraph_;
  // graph is dereferenced right below, so this relies on Raise75 not returning. The other creators
  // lean on it in the same way.
  if (!graph) Raise75("can't find current graph in CreateAxis");
  // The axes of the new one's own kind that are on its side or framed.
  const int kind = std::string_view(typeName) == "Axis2dY" ? 1 : 0;
  // Starts at 1 for the new axis itself, so a graph without a matching axis gives offset 0. A
  // framed axis counts whichever side it is on.
  int count = 1;
  for (int i = 0; i < graph->GetChildCount(); ++i) {
    auto* axis = dynamic_cast<CQkAxisBase*>(graph->GetChild(i));
    if (!axis || axis->GetAxisKind() != kind) continue;
    int16_t axisSide = 0, axisFrame = 0;
    ReadShort(axis, 1270, &axisSide);
    ReadShort(axis, 1110, &axisFrame);
    if (axisSide == side || axisFrame) ++count;
  }
  // Each matching axis already there moves the new one out by another 0.4. With two of them count
  // is 3 and the offset 0.8.
  const float offset = count > 1 ? static_cast<float>(count - 1) * 0.4f : 0.0f;
  int32_t typeId = CmdGetTypeId(typeName);
  CQkCmdObject* model = typeId >= 0 ? CmdGetDefaultObject(typeId, 1) : nullptr;
  // The registry's default object is only the model. Working on a clone keeps the attributes
  // written below out of the default that later axes start from.
  CQkCmdObject* made = model ? model->Clone() : nullptr;
  auto* copy = dynamic_cast<CQkGraphObject*>(made);
  if (!copy) {
    // The clone exists but is not a graph object. Taking and dropping a reference lets the
    // reference counting dispose of it before the error is raised.
    if (made) {
      made->AddReference();
      made->ReleaseReference();
    }
    Raise75(std::string("registry can't supply default ") + typeName);
  }
  Adopted<CQkGraphObject> held(copy);
  copy->AddReference();
  copy->PrepareUnits();
  // Read before InsertPlot, so that the depth passed to the dialog lies in front of the axis and
  // its attribute changes.
  const int depth = UndoDepth(sheet);
  InsertPlot(copy, graph);
  UtlInternalCheck(sheet->Contains(copy), "the new axis has no command object");
  CQkAttrValue sideRecord(1270, side), frameRecord(1110, frame), offsetRecord(1028, offset);
  WriteAttributes(sheet, copy, {&sideRecord, &frameRecord, &offsetRecord});
  OpenInsertedDialog(copy, depth);
}

void CGraphView::AddGridPlane(int16_t plane, int16_t side) {
  CQkGraphSheet* sheet = RequireSheet(this);
  CQkGraphObject* graph = SelectionGraph(this, sheet);
  const int depth = UndoDepth(sheet);
  // Without a graph the grid plane becomes a child of the sheet itself.
  CQkGraphObject* grid = NewObject("Grid3D", graph ? static_cast<CQkCmdObject*>(graph) : sheet);
  if (!grid) return;
  // Attribute 1171 is a pair of a float and a code: the side is the code, and the float is left at
  // 0.
  CQkAttrValue planeRecord(1355, plane), sideRecord(1171, QkFloatCode{0.0f, side});
  WriteAttributes(sheet, grid, {&planeRecord, &sideRecord});
  OpenInsertedDialog(grid, depth);
}

void CGraphView::InsertAnnotation(const char* typeName, int16_t shape) {
  CQkGraphSheet* sheet = RequireSheet(this);
  CQkGraphObject* graph = RuleGraph(controller_, sheet);
  CQkCmdObject* owner = graph ? static_cast<CQkCmdObject*>(graph) : sheet;
  const int depth = UndoDepth(sheet);
  CQkGraphObject* object = NewObject(typeName, owner);
  if (!object) Raise75(std::string("registry can't supply default ") + typeName);
  // Both conditions are needed, since the table's other types share this method and carry -1 as
  // their shape.
  if (std::string_view(typeName) == "Symbol" && shape != -1) {
    CQkAttrValue record(1402, shape);
    WriteAttributes(sheet, object, {&record});
  }
  OpenInsertedDialog(object, depth);
}

void CGraphView::CreateReferenceLine(int16_t orientation) {
  CQkGraphSheet* sheet = RequireSheet(this);
  if (!currentGraph_) Raise75("can't find current graph in CreateReferenceLine");
  CQkGraphObject* line = NewObject("ReferenceLine", currentGraph_);
  if (!line) Raise75("registry can't supply default reference line");
  CQkAttrValue record(1299, orientation);
  WriteAttributes(sheet, line, {&record});
  QkOpenProperties(line, 1, nullptr, nullptr);
}

void CGraphView::CreateTitle(const char* typeName) {
  // Picks the wording of the two error messages; lookup and creation use typeName itself.
  const bool main = std::string_view(typeName) == "MainTitle";
  RequireSheet(this);
  if (!currentGraph_) Raise75(main ? "can't find current graph in Create Title" : "can't find current graph in CreateSubTitle");
  // An existing title opens without the completion: cancelling its dialog
  // must not take it away.
  if (CQkGraphObject* title = FirstChildOfType(currentGraph_, typeName)) {
    QkOpenProperties(title, 1, nullptr, nullptr);
    return;
  }
  const int depth = UndoDepth(currentGraph_);
  CQkGraphObject* title = NewObject(typeName, currentGraph_);
  if (!title) Raise75(main ? "registry can't supply default title" : "registry can't supply default subtitle");
  OpenInsertedDialog(title, depth);
}

void CGraphView::OnAxisTitle() {
  RequireSheet(this);
  CQkGraphObject* selected = controller_ ? controller_->GetFirstSelected() : nullptr;
  if (!selected) Raise75("can't find current graph in Axis Title");
  // A selected object that is no axis ends the command quietly, whereas an empty selection raises
  // an error.
  if (!IsAxis(selected)) return;
  // The type of the axis is not asked for: an X title is looked for first, then a Y title. An axis
  // with neither opens its own properties instead.
  CQkGraphObject* title = FirstChildOfType(selected, "XAxisTitle");
  if (!title) title = FirstChildOfType(selected, "YAxisTitle");
  QkOpenProperties(title ? title : selected, 1, nullptr, nullptr);
}

void CGraphView::OnInsertLegend() {
  CQkGraphSheet* sheet = RequireSheet(this);
  if (!currentGraph_) Raise75("can't find current graph in Legend");
  if (CQkGraphObject* legend = FirstChildOfType(currentGraph_, "Legend")) {
    int16_t hidden = 0;
    // A hidden legend, with 1183 equal to 1, is shown again and reused, so its settings survive.
    // Its dialog opens without the completion because the legend was there before the command. A
    // legend that is not hidden falls through to the creation of a new one.
    if (ReadShort(legend, 1183, &hidden) && hidden == 1) {
      CQkAttrValue shown(1183, int16_t{0});
      WriteAttributes(sheet, legend, {&shown});
      QkOpenProperties(legend, 1, nullptr, nullptr);
      return;
    }
  }
  const int depth = UndoDepth(sheet);
  CQkGraphObject* legend = NewObject("Legend", currentGraph_);
  if (!legend) Raise75("registry can't supply default legend");
  QkPointValue size{0, 0}, bound{0, 0};
  int16_t fit = 0;
  ReadShort(legend, 1013, &fit);
  ReadPoint(legend, 1230, &size);
  ReadPoint(currentGraph_, kGsysGraphSize, &bound);
  // The size is limited only while 1013 is 0, and each direction by itself. With a graph 5 wide
  // and 4 high, a 6 by 3 legend becomes 3.5 by 3: the width exceeds 5 and drops to 70 percent of
  // it, the height stays. A size equal to the bound is kept.
  if (fit == 0) {
    if (size.x > bound.x) size.x = bound.x * 0.7f;
    if (size.y > bound.y) size.y = bound.y * 0.8f;
    CQkAttrValue sizeRecord(1230, size), fitRecord(1013, fit);
    WriteAttributes(sheet, legend, {&sizeRecord, &fitRecord});
  }
  OpenInsertedDialog(legend, depth);
}

void CGraphView::OnCurveFitEquation() {
  CQkGraphSheet* sheet = GetSheet();
  if (!sheet) {
    Report75("can't find graph document");
    return;
  }
  std::string text;
  // Only a current plot without an equation stops the command. When there is no current plot, or
  // the current object is not a plot, text stays empty and the comment is still created.
  if (currentPlot_ && IsPlot(currentPlot_)) {
    if (!currentPlot_->GetAnnotationText(&text) || text.empty()) {
      UtlReportMessage(10246, "plot does not have computed equation.", kUtlNoPosition, kUtlNoPosition);
      return;
    }
  }
  const int depth = UndoDepth(sheet);
  CQkGraphObject* comment = NewObject("CommentDate", sheet);
  if (!comment) Raise75("registry can't supply default datestamp");
  CQkAttrValue textRecord(1096, CString(text.c_str())), first(1460, int16_t{0}), second(1461, int16_t{0});
  WriteAttributes(sheet, comment, {&textRecord, &first, &second});
  OpenInsertedDialog(comment, depth);
}

// A cancelled dialog, or one that inserted nothing, takes the overlay made
// for it back.
void CGraphView::OnInsertPicture() {
  CQkGraphSheet* sheet = RequireSheet(this);
  CQkImportPictureDialog dialog(QkImportFilterList(), QkGetEditorWindow());
  CQkGraphObject* overlay = NewObject("Overlay", sheet);
  if (!overlay) return;
  // Keeps the overlay alive while it is taken off the sheet and out of its owner below.
  UtlRef<CQkGraphObject> hold(overlay);
  // The overlay serves as both the picture and the attribute object. RunInsert answers 1 only
  // after a picture was embedded, so each other result goes on to the removal.
  if (dialog.RunInsert(overlay, overlay) == 1) return;
  Trace("delete " + overlay->GetObjectName());
  sheet->RemoveObject(overlay);
  // The owner is asked for after RemoveObject, so the child is removed here only if it still has
  // an owner.
  if (CQkCmdObject* owner = overlay->GetOwner()) owner->RemoveChild(overlay);
}

void CGraphView::OnInsertObject() {
  if (controller_) controller_->InsertOleObject();
}
