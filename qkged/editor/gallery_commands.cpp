// The graph and plot galleries, the plot-type change and the legend toggle,
// and the rules that find the graph and the plot a command works on.
#include <optional>

#include "command_support.h"
#include "qkgedframes.h"
#include "qkgrc.h"
#include "qkproj.h"

using namespace qkcmds;

void CGraphView::UpdateCurrentGraph(CQkCmdUI* item) {
  currentGraph_ = nullptr;
  CQkGraphSheet* sheet = SheetOrReport();
  if (!sheet) return;
  CQkGraphObject* graph = RuleGraph(controller_, sheet);
  item->Enable(graph != nullptr);
  currentGraph_ = graph;
}

void CGraphView::UpdateCurrentPlot(CQkCmdUI* item) {
  currentPlot_ = nullptr;
  CQkGraphSheet* sheet = SheetOrReport();
  if (!sheet) return;
  CQkGraphObject* plot = nullptr;
  if (controller_ && controller_->GetSelectionCount() == 1 && IsPlot(controller_->GetFirstSelected()))
    plot = controller_->GetFirstSelected();
  if (!plot) plot = FirstChildOfType(FirstGraph(sheet->GetGraphContainer()), "Plot");
  item->Enable(plot != nullptr);
  currentPlot_ = plot;
}

namespace {

// The registry's object for the id, counted for the caller; null when the
// registry has no handler or the handler made nothing.
CQkGraphObject* CreateFromRegistry(uint16_t id) {
  CQkExtensionRegistry* registry = QkGetExtensionRegistry();
  CQkObject* entry = nullptr;
  UtlLookupById(registry, static_cast<int16_t>(id), &entry);
  auto* handler = dynamic_cast<CQkExtensionHandler*>(entry);
  CQkGraphObject* object = handler ? handler->CreateObject() : nullptr;
  if (object) object->AddReference();
  return object;
}

// A new graph sheet of the name in the project, shown in a window of its
// own; null when it cannot be made.
CQkGraphSheet* NewGraphSheet(CQkProject* project, const std::string& name) {
  UtlRef<CQkGraphSheet> made(new CQkGraphSheet);
  if (!project->AddObject(kGsysGraphSheetType, name.c_str(), made.get())) return nullptr;
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  if (docTemplate && !docTemplate->OpenSheet(made.get(), 1)) {
    project->RemoveObject(made.get());
    return nullptr;
  }
  return made.get();  // the project holds it
}

}  // namespace

void CGraphView::OnInsertGraph() {
  CQkGallery gallery(1);
  CQkGraphSheet* sheet = GetSheet();
  if (!sheet) {
    Report75("can't find graph document");
    return;
  }
  std::string name = sheet->GetObjectName();
  uint16_t id = 0;
  int16_t is3d = 0;
  if (!gallery.Run(&id, &is3d, &name, nullptr)) return;
  if (!QkGetExtensionRegistry()) {
    Report75("couldn't find graph registry");
    return;
  }
  // Off before any message or dialog.
  std::optional<CWaitCursor> wait(std::in_place);
  // Another sheet of the project takes the graph when the name is its; a
  // name the project does not know makes a new sheet of that name.
  CQkCmdObject* target = sheet;
  CQkProject* project = ProjGetCurrentProject();
  if (project && !name.empty()) {
    if (auto* found = dynamic_cast<CQkGraphSheet*>(project->FindObject(kGsysGraphSheetType, name.c_str())))
      target = found;
    else if (name != sheet->GetObjectName() && name != project->GetObjectName(sheet))
      target = NewGraphSheet(project, name);
  }
  UtlInternalCheck(target != nullptr, "no graph sheet for the graph");
  if (is3d == 1) {
    target = NewObject("Graph3D", target);
    if (!target) {
      wait.reset();
      Report75("couldn't create graph");
      return;
    }
  }
  CQkGraphObject* plot = CreateFromRegistry(id);
  if (!plot) {
    wait.reset();
    Report75("couldn't create graph");
    return;
  }
  Adopted<CQkGraphObject> held(plot);
  const bool inserted = InsertPlot(plot, target);
  wait.reset();
  if (inserted) QkOpenProperties(plot, 0, nullptr, nullptr);
  else Report75("couldn't set plot in graph");
}

void CGraphView::OnInsertPlot() {
  CQkGallery gallery(2);
  if (!GetSheet()) {
    Report75("can't find graph document");
    return;
  }
  UtlInternalCheck(currentGraph_ != nullptr, "no current graph for a plot");
  UtlRef<CQkGraphObject> graph(currentGraph_);
  uint16_t id = 0;
  int16_t is3d = 0;
  std::string name;
  if (!gallery.Run(&id, &is3d, &name, graph.get())) return;
  if (!QkGetExtensionRegistry()) {
    Report75("can't find graph registry");
    return;
  }
  std::optional<CWaitCursor> wait(std::in_place);
  CQkGraphObject* plot = CreateFromRegistry(id);
  // A plot made but not inserted is released with the reference.
  Adopted<CQkGraphObject> held(plot);
  const bool inserted = plot && InsertPlot(plot, graph.get());
  wait.reset();
  if (inserted) QkOpenProperties(plot, 0, nullptr, nullptr);
  else Report75("can't create plot");
}

void CGraphView::OnChangePlotType() {
  CQkGallery gallery(3);
  CQkGraphSheet* sheet = GetSheet();
  if (!sheet) {
    Report75("can't find graph document");
    return;
  }
  std::string name = sheet->GetObjectName();
  UtlRef<CQkGraphSheet> holdSheet(sheet);
  CQkGraphObject* selected = controller_ ? controller_->GetFirstSelected() : nullptr;
  UtlRef<CQkGraphObject> old(selected);
  uint16_t preselected = selected ? selected->GetIconId(0) : 0;
  uint16_t id = preselected;
  int16_t is3d = 0;
  if (!gallery.Run(&id, &is3d, &name, selected) || id == preselected) return;
  if (!QkGetExtensionRegistry()) {
    Report75("couldn't find graph registry");
    return;
  }
  CWaitCursor wait;
  CQkGraphObject* plot = CreateFromRegistry(id);
  Adopted<CQkGraphObject> held(plot);
  if (!plot || !selected) {
    Report75("can't create plot of new type");
    return;
  }
  // The new plot takes the old one's place and what it answers of its
  // attributes, as one undo step.
  CQkCmdObject* graph = selected->GetOwner();
  CQkCmdObject* root = sheet->GetRoot();
  CmdBeginChange(root, 0);
  plot->CQkCmdObject::TakeOverAttributes(selected);
  int place = graph ? graph->IndexOfChild(selected) : -1;
  sheet->RemoveObject(selected);
  CmdDeleteObject(selected);
  if (graph) InsertPlot(plot, graph, place);
  CmdEndChange(root, 0);
}

void CGraphView::OnToggleLegend() {
  CWaitCursor wait;
  CQkAttrValue hidden(1183, int16_t{0});
  CQkGraphSheet* sheet = GetSheet();
  if (!sheet) {
    Report75("can't find graph document");
    return;
  }
  CQkGraphObject* graph = nullptr;
  if (controller_ && controller_->GetSelectionCount() > 0) graph = OwnerGraph(controller_->GetFirstSelected());
  if (!graph) graph = FirstGraph(sheet->GetGraphContainer());
  CQkGraphObject* notified = nullptr;
  if (!graph) {
    notified = NewObject("Legend", sheet);
  } else {
    for (int i = 0; i < graph->GetChildCount(); ++i) {
      auto* legend = dynamic_cast<CQkGraphObject*>(graph->GetChild(i));
      if (!legend || !IsOfType(legend, "Legend")) continue;
      int16_t value = 0;
      ReadShort(legend, 1183, &value);
      hidden.Short() = value ? 0 : 1;
      WriteAttributes(sheet, legend, {&hidden});
      notified = legend;
    }
    if (!notified && (notified = NewObject("Legend", graph))) {
      QkPointValue size{0, 0}, bound{0, 0};
      int16_t fit = 0;
      ReadPoint(notified, 1230, &size);
      ReadShort(notified, 1013, &fit);
      ReadPoint(graph, kGsysGraphSize, &bound);
      if (fit || size.x > bound.x) size.x = bound.x * 0.7f;
      if (fit || size.y > bound.y) size.y = bound.y * 0.8f;
      CQkAttrValue sizeRecord(1230, size), fitRecord(1013, int16_t{0});
      WriteAttributes(sheet, notified, {&sizeRecord, &fitRecord});
    }
  }
  if (notified) {
    Trace("notify " + notified->GetObjectName());
    sheet->OnObjectNotice(notified, 0, 0, 0);
  }
}
