// What the graph tests of axes, labels, trackers, drops and reference lines
// share: a sheet with the graph F (frame at 0.4, 0.2 inch, 6 by 5, plot area 1, 1
// inside it, 4 by 3), a host whose converter maps inches to sheet units,
// and attribute helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graph2d.h"
#include "qkdsys.h"

// Device units are sheet units (1/455 inch); it draws nowhere.
class TestHost : public CQkSheetController {
 public:
  // A new converter has no reference yet, so the host takes one here and gives it back in its
  // destructor; that frees the converter unless someone else still holds it.
  TestHost() : converter_(new CQkCoordConverter) { converter_->AddReference(); }
  ~TestHost() override { converter_->ReleaseReference(); }
  CQkDrawingSurface* GetSheetSurface() override { return nullptr; }
  void SetPassSurface(CQkDrawingSurface*) override {}
  CQkConverter* GetConverter() override { return converter_; }
  void SetConverter(CQkConverter*) override {}
  void SetSnapGrid(const SIZE*) override {}
  void SnapPoint(POINT*) override {}
  // Answers the entry itself, as if each entry were selected directly and not through a parent.
  CQkCmdItem* GetSelectedAncestor(CQkCmdItem* entry) override { return entry; }
  int DeleteSelection() override { return 0; }

 private:
  CQkCoordConverter* converter_;
};

// Base of the graph tests. It brings the two systems up, then makes the sheet, the host and the
// graph, and takes them down in reverse. The plot area ends up from 1.4, 1.2 to 5.4, 4.2 inches on
// the sheet.
class GraphFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
    sheet_ = new CQkGraphSheet;
    sheet_->AddReference();
    host_ = new TestHost;
    host_->AddReference();
    graph_ = MakeGraph("G1");
    ASSERT_NE(graph_, nullptr);
    Set(graph_, 1166, "{0.4, 0.2}");
    // A change of size rescales the lengths of the axes, so a test sets its own lengths after
    // this.
    Set(graph_, 1167, "{6, 5}");
    Set(graph_, 1341, "{1, 1}");
    Set(graph_, 1014, "{4, 3}");
  }
  void TearDown() override {
    host_->ReleaseReference();
    sheet_->ReleaseReference();
    DsExit();
    UtlExit();
  }
  CQkGcGraph2D* MakeGraph(const char* name) {
    auto* graph = dynamic_cast<CQkGcGraph2D*>(CmdCreateObject(CmdGetTypeId("Graph2D"), sheet_, name, -1));
    // Null for a failed creation or another class; only a real graph joins the sheet.
    if (graph) sheet_->AddObject(graph);
    return graph;
  }
  CQkGcAxis2D* Axis(CQkCmdObject* graph, const char* path) {
    return dynamic_cast<CQkGcAxis2D*>(graph->FindPath(path));
  }
  // Both first axes over 0 to 10.
  void X10() {
    for (const char* path : {"Axis2dX1", "Axis2dY1"}) {
      Set(graph_->FindPath(path), 1024, "0");
      Set(graph_->FindPath(path), 1020, "10");
      // Setting the ends only stores them; the range fields follow when they are computed, so this
      // comes after both.
      Axis(graph_, path)->ComputeRange();
    }
  }
  static void Set(CQkCmdObject* object, uint16_t id, const std::string& text) {
    ASSERT_NE(object, nullptr) << id;
    CQkAttrValue record(id);
    // Fill comes first so that the record has the attribute's kind before the text is parsed;
    // Apply then writes it back. A failed assertion leaves only this helper, and the test goes on.
    ASSERT_TRUE(record.Fill(object)) << id;
    ASSERT_TRUE(record.ReadText(text)) << id << " " << text;
    ASSERT_TRUE(record.Apply(object, nullptr)) << id;
  }
  static std::string Text(CQkCmdObject* object, uint16_t id) {
    CQkAttrValue record(id);
    EXPECT_TRUE(record.Fill(object)) << id;
    return record.WriteText();
  }
  static float Raw(CQkCmdObject* object, uint16_t id) {
    CQkAttrValue record(id);
    EXPECT_TRUE(record.Fill(object)) << id;
    switch (record.GetKind()) {
      case CQkAttrValue::kShort: return record.Short();
      // A float with a code gives its number alone; the code is dropped.
      case CQkAttrValue::kFloatCode: return record.FloatCode().value;
      default: return record.Float();
    }
  }

  CQkGraphSheet* sheet_ = nullptr;
  TestHost* host_ = nullptr;
  CQkGcGraph2D* graph_ = nullptr;
};
