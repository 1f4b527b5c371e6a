// The trackers of axes and tick labels: the side they move along, where the
// line starts when the axis crosses another, and what they drag.
#include "axis_drawing.h"
#include "graph2d_fixture.h"
#include "tracker.h"

namespace {

using AxisTrackers = GraphFixture;

CQkPositionTracker* Position(const UtlRef<CQkCmdItem>& item) { return dynamic_cast<CQkPositionTracker*>(item.get()); }

TEST_F(AxisTrackers, EachSideDragsItsOwnAttributeAlongThePlot) {
  Set(graph_->FindPath("Axis2dX1\\Axis2DLabelX"), 1209, "0.3");
  const struct {
    const char* axis;
    int16_t direction;
    float length;
    uint16_t labelAttribute;
    int16_t shape;
  } cases[] = {{"Axis2dX1", 1, 4, 1225, 3}, {"Axis2dY1", 0, 3, 1209, 4}};
  for (const auto& c : cases) {
    CQkGcAxis2D* axis = Axis(graph_, c.axis);
    UtlRef<CQkAxis2DDrawer> drawer(new CQkAxis2DDrawer(axis, host_));
    UtlRef<CQkCmdItem> made(drawer->CreateTracker());
    CQkPositionTracker* tracker = Position(made);
    ASSERT_NE(tracker, nullptr) << c.axis;
    EXPECT_EQ(tracker->GetDirection(), c.direction);
    EXPECT_EQ(tracker->GetAttribute(), 1028);
    EXPECT_FLOAT_EQ(tracker->GetLength(), c.length);
    EXPECT_EQ(tracker->GetHandleShape(), 0);

    UtlRef<CQkAxis2DLabelDrawer> labels(new CQkAxis2DLabelDrawer(axis->GetLabel(), host_));
    UtlRef<CQkCmdItem> labelMade(labels->CreateTracker());
    CQkPositionTracker* gap = Position(labelMade);
    ASSERT_NE(gap, nullptr) << c.axis;
    EXPECT_EQ(gap->GetDirection(), c.direction);
    EXPECT_EQ(gap->GetAttribute(), c.labelAttribute);
    EXPECT_FLOAT_EQ(gap->GetLength(), c.length);
    EXPECT_EQ(gap->GetHandleShape(), c.shape);
  }
  // The labels' gap is measured from the axis line: 0.3 inch left of it.
  Set(graph_->FindPath("Axis2dY1"), 1028, "0.2");
  UtlRef<CQkAxis2DLabelDrawer> labels(new CQkAxis2DLabelDrawer(Axis(graph_, "Axis2dY1")->GetLabel(), host_));
  UtlRef<CQkCmdItem> made(labels->CreateTracker());
  EXPECT_FLOAT_EQ(Position(made)->GetValue(), 0.1f);  // the Y label's own X gap
  EXPECT_EQ(Position(made)->GetStart().x, 501);  // 1.4 - 0.2 - 0.1 inch is 500.5 units
}

TEST_F(AxisTrackers, ACrossingAxisStartsWhereTheCrossedAxisIsZero) {
  CQkGcAxis2D* y = Axis(graph_, "Axis2dY1");
  Set(y, 1024, "-5");
  Set(y, 1020, "15");
  y->ComputeRange();
  CQkGcAxis2D* x = Axis(graph_, "Axis2dX1");
  Set(x, 1084, "1");
  Set(x, 1085, "1");
  UtlRef<CQkAxis2DDrawer> drawer(new CQkAxis2DDrawer(x, host_));
  UtlRef<CQkCmdItem> made(drawer->CreateTracker());
  float ox = 1, oy = 1;
  Position(made)->GetOrigin(&ox, &oy);
  EXPECT_FLOAT_EQ(ox, 0);
  EXPECT_FLOAT_EQ(oy, -0.75f);  // -5 / 20 of the plot's 3 inches, inward
  EXPECT_EQ(Position(made)->GetStart().y, 546 + 341);  // 0.75 inch up

  // A crossed axis whose range holds no 0 leaves the line on the edge.
  Set(y, 1024, "1");
  y->ComputeRange();
  UtlRef<CQkCmdItem> edge(drawer->CreateTracker());
  Position(edge)->GetOrigin(&ox, &oy);
  EXPECT_FLOAT_EQ(oy, 0);
}

TEST_F(AxisTrackers, AnAxisOutsideAGraphHasNoTracker) {
  UtlRef<CQkCmdObject> free(CmdCreateObject(CmdGetTypeId("Axis2dX"), nullptr, nullptr, -1));
  auto* axis = dynamic_cast<CQkGcAxis2D*>(free.get());
  ASSERT_NE(axis, nullptr);
  UtlRef<CQkAxis2DDrawer> drawer(new CQkAxis2DDrawer(axis, host_));
  EXPECT_EQ(drawer->CreateTracker(), nullptr);
  EXPECT_EQ(QkNewLabelTracker(drawer.get(), nullptr), nullptr);
}

}  // namespace
