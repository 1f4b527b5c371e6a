// The plug-in's load and unload in a process that only opens it: its
// classes come with it and leave nothing behind.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "qkcmd.h"

namespace {

// Holds copies of the names, so an entry does not depend on the type definition it was read from.
struct Listed {
  std::string type, command, page;
};

std::vector<Listed> ListedTypes() {
  std::vector<Listed> listed;
  for (CQkTypeDefinition* type : CmdListedTypes()) {
    // A type may be listed without a page; its caption is then empty.
    CQkPropertyPageDef* page = CmdFindPage(type);
    listed.push_back({type->GetTypeName(), type->GetCommandName(), page ? page->GetCaption() : ""});
  }
  return listed;
}

TEST(PluginLoad, ItsClassesRegisterAtLoadAndLeaveNothingAfterTheLibraryIsFreed) {
  UtlInit();
  // The list has to be empty before the load, or the exact counts below and the emptiness after
  // the close would prove nothing about the plug-in.
  ASSERT_TRUE(ListedTypes().empty());
  // RTLD_NOW resolves the library's functions at once, so an undefined one fails here with a
  // message from dlerror and not later at its first call.
  void* library = dlopen(QUVA_QKGR2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  // The order of the rows matters: they are compared by index with the order in which the types
  // are listed. The strings belong to the test, so they can still be used for lookups after the
  // library is closed.
  const struct {
    const char* type;
    const char* command;
    const char* caption;
    // The name objects are created by, which can differ from the type name: Bar is made as
    // CQkByBar.
    const char* runtimeClass;
  } expected[] = {
      {"Graph2D", "SetGraph2DSpecs", "Graph2D Properties", "CQkGcGraph2D"},
      {"LMSRegPlot", "SetLMSRegPlot", "LMS Regression Plot", "CQkLMSRegPlot"},
      {"XAxisTitle", "SetXAxisTitleSpecs", "X Axis Title", "CQkXAxisTitle"},
      {"YAxisTitle", "SetYAxisTitleSpecs", "Y Axis Title", "CQkYAxisTitle"},
      {"Axis2dX", "SetAxis2dXSpecs", "X Axis", "CQkAxis2dX"},
      {"Axis2dY", "SetAxis2dYSpecs", "Y Axis", "CQkAxis2dY"},
      {"Axis2DLabelX", "Set2DAxisLabelXSpecs", "2D Axis X Label", "CQkGcAxis2DLabelX"},
      {"Axis2DLabelY", "Set2DAxisLabelYSpecs", "2D Axis Y Label", "CQkGcAxis2DLabelY"},
      {"ReferenceLine", "SetRefLineSpecs", "Reference Line", "CQkRefLine"},
      {"BoxPlot", "SetBoxPlot", "Box Plot", "CQkBoxPlot"},
      {"LinePlot", "SetLinePlot", "Line/Scatter Plot", "CQkLinePlot"},
      {"ErrorBarPlot", "SetErrorBarPlot", "Error Bar Plot", "CQkErrorBarPlot"},
      {"HiLowPlot", "SetHiLowPlot", "High-Low Plot", "CQkHiLowPlot"},
      {"VectorPlot", "SetVectorPlot", "Vector Plot", "CQkVectorPlot"},
      {"Bar", "SetByBar", "Bar", "CQkByBar"},
      {"BarPlot", "SetBarPlot", "Bar Plot", "CQkBarPlot"},
      {"Area", "SetByArea", "Area", "CQkByArea"},
      {"AreaPlot", "SetAreaPlot", "Area Chart", "CQkAreaPlot"},
      {"Contour", "SetByContour", "Contour", "CQkByContour"},
      {"ContourPlot", "SetContourPlot", "Contour Plot", "CQkContourPlot"},
      {"ConfidenceBound", "SetByConfBnd", "ConfidenceBound", "CQkByConfBnd"},
      {"LinearCFPlot", "SetLinearCFPlot", "Curve Fitting Plot", "CQkLinearCFPlot"},
      {"NonlinearCFPlot", "SetNonlinCFPlot", "Nonlinear Curve Fitting", "CQkNonlinCFPlot"},
      {"Histogram", "SetHistogram", "Histogram", "CQkHistogramPlot"},
  };
  std::vector<Listed> concrete;
  // The abstract bases are listed with an empty type name and would shift the comparison by index,
  // so they are left out here and counted further down.
  for (const Listed& l : ListedTypes())
    if (!l.type.empty()) concrete.push_back(l);
  // Fatal on purpose, because the loop indexes expected by the position in concrete.
  ASSERT_EQ(concrete.size(), std::size(expected));
  for (size_t i = 0; i < concrete.size(); ++i) {
    EXPECT_EQ(concrete[i].type, expected[i].type);
    EXPECT_EQ(concrete[i].command, expected[i].command);
    EXPECT_EQ(concrete[i].page, expected[i].caption);
    EXPECT_TRUE(CmdIsCommand(expected[i].command));
    // Each object is released at the end of its turn, long before dlclose, since its code lies in
    // the library.
    UtlRef<CQkCmdObject> made(CmdCreateObjectOfClass(expected[i].runtimeClass));
    EXPECT_NE(made.get(), nullptr) << expected[i].runtimeClass;
  }
  // Graph2D offers 1783, 1780 and 1781: four words with the ending 0.
  const QKPARAMLIST* params = CmdGetTypeDefinition(CmdGetTypeId("Graph2D"))->GetParameterList();
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->count, 4);
  EXPECT_EQ(std::vector<uint16_t>(params->ids, params->ids + 4), (std::vector<uint16_t>{1783, 1780, 1781, 0}));
  // The abstract axis, label, basic line plot and fill item bases are
  // listed too, without names; no object is made of the line plot base by
  // its class.
  EXPECT_EQ(ListedTypes().size(), std::size(expected) + 4);
  EXPECT_EQ(CmdCreateObjectOfClass("CQkBasicLinePlot"), nullptr);

  ASSERT_EQ(dlclose(library), 0);
  // A dlclose that returns 0 may still leave the library mapped. RTLD_NOLOAD loads nothing and
  // gives a handle only if the library is resident, so null shows that it is really gone.
  EXPECT_EQ(dlopen(QUVA_QKGR2_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_TRUE(ListedTypes().empty());
  for (const auto& e : expected) {
    EXPECT_EQ(CmdGetTypeDefinition(CmdGetTypeId(e.type)), nullptr) << e.type;
    EXPECT_EQ(CmdFindTypeByCommand(e.command), nullptr) << e.command;
    EXPECT_FALSE(CmdIsCommand(e.command)) << e.command;
    EXPECT_EQ(CmdCreateObjectOfClass(e.runtimeClass), nullptr) << e.runtimeClass;
  }
  UtlExit();
}

}  // namespace
