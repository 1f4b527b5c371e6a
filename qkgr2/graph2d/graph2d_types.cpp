// The type definitions, pages and run-time classes of the graph, its axes,
// tick labels and axis titles.
#include <memory>

#include "class_model.h"
#include "graph2d.h"

namespace {

// Each list ends in 0, and the count in the record beside it includes that 0: three ids and the 0
// make the 4 of kGraphParams, eleven and the 0 make the 12 of kAxisBaseParams. The counts are
// written by hand, so a new id needs its count raised too.
const uint16_t kGraphParamIds[] = {1783, 1780, 1781, 0};
const QKPARAMLIST kGraphParams = {4, kGraphParamIds};
const uint16_t kAxisBaseIds[] = {1183, 1537, 1540, 1666, 1662, 1665, 1029, 1584, 1661, 1585, 1664, 0};
const QKPARAMLIST kAxisBaseParams = {12, kAxisBaseIds};
const uint16_t kAxisIds[] = {1774, 1775, 1776, 0};
const QKPARAMLIST kAxisParams = {4, kAxisIds};
const uint16_t kLabelBaseIds[] = {1607, 1604, 1605, 1606, 1404, 1603, 1210, 1157, 1162, 1156, 1578, 0};
const QKPARAMLIST kLabelBaseParams = {12, kLabelBaseIds};
const uint16_t kLabelIds[] = {1796, 1797, 1798, 0};
const QKPARAMLIST kLabelParams = {4, kLabelIds};
const uint16_t kTitleIds[] = {1821, 1822, 0};
const QKPARAMLIST kTitleParams = {3, kTitleIds};

// Owns the definitions and pages from the first registration to the last release. The uses field
// counts registrations not yet released, and while it is 0 the pointers are empty.
struct Registered {
  std::unique_ptr<CQkTypeDefinition> axisBase, labelBase;
  std::unique_ptr<CQkTypeDefinition> graph, xTitle, yTitle, xAxis, yAxis, xLabel, yLabel;
  std::unique_ptr<CQkPropertyPageDef> graphPage, xTitlePage, yTitlePage, xAxisPage, yAxisPage, xLabelPage, yLabelPage;
  int uses = 0;
};

// A local static is built on the first call, so code that runs at load can use it whatever the
// order in which the files' own statics are set up.
Registered& R() {
  static Registered r;
  return r;
}

const CRuntimeClass* const kClasses[] = {&CQkGcGraph2D::runtimeClass,      &CQkXAxisTitle::runtimeClass,
                                         &CQkYAxisTitle::runtimeClass,     &CQkAxis2dX::runtimeClass,
                                         &CQkAxis2dY::runtimeClass,        &CQkGcAxis2DLabelX::runtimeClass,
                                         &CQkGcAxis2DLabelY::runtimeClass};

// The base goes in as a plain pointer, so it must be built before the types that name it.
std::unique_ptr<CQkTypeDefinition> Type(const char* name, const char* command, const QKPARAMLIST* params,
                                        CQkTypeDefinition* base, QkObjectFactory factory) {
  return std::make_unique<CQkTypeDefinition>(name, command, params, base, 0, factory, 0, CmdRunSetCommand, 1);
}

// Lists the page as soon as it is built. Type() leaves listing to its caller, which lets the two
// base types stay off the list.
std::unique_ptr<CQkPropertyPageDef> Page(CQkTypeDefinition* type, const char* caption) {
  auto page = std::make_unique<CQkPropertyPageDef>(kCmdPageCaption, type, caption, nullptr);
  CmdListPage(page.get());
  return page;
}

}  // namespace

void QkGraph2DRegister() {
  Registered& r = R();
  // The first call sees 0 and goes on to build; a second sees 1 and only raises the count.
  if (r.uses++ > 0) return;
  for (const CRuntimeClass* c : kClasses) CmdRegisterObjectClass(c);
  // Built first because the axis and label types below take their addresses. The listing loop
  // passes over both.
  r.axisBase = Type("", "", &kAxisBaseParams, nullptr, nullptr);
  r.labelBase = Type("", "", &kLabelBaseParams, nullptr, nullptr);
  r.graph = Type("Graph2D", "SetGraph2DSpecs", &kGraphParams, nullptr, CQkGcGraph2D::Create);
  r.xTitle = Type("XAxisTitle", "SetXAxisTitleSpecs", &kTitleParams, nullptr, CQkXAxisTitle::Create);
  r.yTitle = Type("YAxisTitle", "SetYAxisTitleSpecs", &kTitleParams, nullptr, CQkYAxisTitle::Create);
  r.xAxis = Type("Axis2dX", "SetAxis2dXSpecs", &kAxisParams, r.axisBase.get(), CQkAxis2dX::Create);
  r.yAxis = Type("Axis2dY", "SetAxis2dYSpecs", &kAxisParams, r.axisBase.get(), CQkAxis2dY::Create);
  r.xLabel = Type("Axis2DLabelX", "Set2DAxisLabelXSpecs", &kLabelParams, r.labelBase.get(), CQkGcAxis2DLabelX::Create);
  r.yLabel = Type("Axis2DLabelY", "Set2DAxisLabelYSpecs", &kLabelParams, r.labelBase.get(), CQkGcAxis2DLabelY::Create);
  for (auto* t : {r.graph.get(), r.xTitle.get(), r.yTitle.get(), r.xAxis.get(),
                  r.yAxis.get(), r.xLabel.get(), r.yLabel.get()})
    CmdListType(t);
  r.graphPage = Page(r.graph.get(), "Graph2D Properties");
  r.xTitlePage = Page(r.xTitle.get(), "X Axis Title");
  r.yTitlePage = Page(r.yTitle.get(), "Y Axis Title");
  r.xAxisPage = Page(r.xAxis.get(), "X Axis");
  r.yAxisPage = Page(r.yAxis.get(), "Y Axis");
  r.xLabelPage = Page(r.xLabel.get(), "2D Axis X Label");
  r.yLabelPage = Page(r.yLabel.get(), "2D Axis Y Label");
}

void QkGraph2DUnregister() {
  Registered& r = R();
  // After two registrations the first release brings the count to 1 and returns, and the second
  // brings it to 0 and tears down. A release with no registration behind it returns at once and
  // keeps the count from going negative.
  if (r.uses == 0 || --r.uses > 0) return;
  // Pages before their types, the last registered first.
  for (auto* page : {&r.yLabelPage, &r.xLabelPage, &r.yAxisPage, &r.xAxisPage, &r.yTitlePage, &r.xTitlePage,
                     &r.graphPage})
    page->reset();
  // Types derived from a base are released before the base they point to.
  for (auto* type : {&r.yLabel, &r.xLabel, &r.yAxis, &r.xAxis, &r.yTitle, &r.xTitle, &r.graph, &r.labelBase,
                     &r.axisBase})
    type->reset();
  for (const CRuntimeClass* c : kClasses) CmdUnregisterObjectClass(c);
}

// This and the other type getters answer null before the first registration and after the last
// release.
CQkTypeDefinition* QkGraph2DType() { return R().graph.get(); }
CQkTypeDefinition* QkAxis2dXType() { return R().xAxis.get(); }
CQkTypeDefinition* QkAxis2dYType() { return R().yAxis.get(); }

CQkTypeDefinition* CQkGcGraph2D::GetTypeDefinition() const { return R().graph.get(); }
CQkTypeDefinition* CQkXAxisTitle::GetTypeDefinition() const { return R().xTitle.get(); }
CQkTypeDefinition* CQkYAxisTitle::GetTypeDefinition() const { return R().yTitle.get(); }
CQkTypeDefinition* CQkGcAxis2DLabelX::GetTypeDefinition() const { return R().xLabel.get(); }
CQkTypeDefinition* CQkGcAxis2DLabelY::GetTypeDefinition() const { return R().yLabel.get(); }

// The graph's module of the plug-in's table registers all of its classes.
__attribute__((visibility("hidden"))) void QkInitGraph2DClass() {
  QkGraph2DRegister();
  // Gives back at exit the one use taken on the line above.
  QkGr2AtExit(QkGraph2DUnregister);
}
