// The graph drawer's hits, bounds and trackers, the squares it offers at
// axis crossings, and the graph's drop answers and drops.
#include <vector>

#include "drops.h"
#include "graph2d_fixture.h"
#include "tracker.h"

namespace {

class GraphDrops : public GraphFixture {
 protected:
  // The outlines are built here because hits and bounds depend on them: a drawer without them
  // answers HitTest with null and GetBounds with 0, as a later test shows.
  UtlRef<CQkGraph2DDrawer> Drawer(CQkGcGraph2D* graph) {
    UtlRef<CQkGraph2DDrawer> drawer(new CQkGraph2DDrawer(host_, graph));
    drawer->BuildOutlines();
    return drawer;
  }
  // With no object given, the map holds the kind alone. That is enough for feedback and drop
  // effects, which look at the kind, but a drop of it inserts nothing.
  static UtlRef<CQkDragMap> Data(uint16_t kind, CQkCmdObject* object = nullptr) {
    UtlRef<CQkDragMap> data(new CQkDragMap);
    data->Add(kind, object);
    return data;
  }
};

// One drawer serves all four points, so each HitTest must replace what the one before it left. The
// frame runs from (182, 91) to (2912, 2366): (300, 300) is in it but left of and below the plot
// area, and (3000, 3000) is outside both.
TEST_F(GraphDrops, APointInThePlotAreaMakesItsTrackerAndOneInTheFrameTheFrames) {
  UtlRef<CQkGraph2DDrawer> drawer = Drawer(graph_);
  const struct {
    POINT point;
    bool hit;
    int16_t plotArea;
    uint16_t ids[4];
    int16_t mode;
    int16_t part[2];
  } cases[] = {
      {{1547, 1228}, true, 1, {1341, 1014, 1166, 1167}, 0, {1, 0}},
      {{637, 546}, true, 1, {1341, 1014, 1166, 1167}, 0, {1, 0}},  // the plot area's corner is in it
      {{300, 300}, true, 0, {1166, 1167, 1341, 1014}, 1, {0, 1}},
      {{3000, 3000}, false, 0, {1166, 1167, 1341, 1014}, 1, {0, 1}},
  };
  // The order inside the loop matters: HitTest settles which part is meant, and CreateTracker
  // takes no point of its own but follows that last hit. A miss still yields a tracker, the same
  // as the frame's.
  for (const auto& c : cases) {
    EXPECT_EQ(drawer->HitTest(&c.point), c.hit ? drawer.get() : nullptr) << c.point.x;
    EXPECT_EQ(drawer->IsPlotAreaHit(), c.plotArea) << c.point.x;
    UtlRef<CQkCmdItem> tracker(drawer->CreateTracker());
    auto* rect = dynamic_cast<CQkGraph2DRectTracker*>(tracker.get());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetValueWord(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rect->GetId(i), c.ids[i]) << c.point.x << " " << i;
    EXPECT_EQ(rect->GetInnerMode(), c.mode);
    // Starting from -1, a value that no case expects, shows up a call that fills in nothing.
    int16_t part[2] = {-1, -1};
    graph_->GetTrackedPart(&part[0], &part[1]);
    EXPECT_EQ(part[0], c.part[0]);
    EXPECT_EQ(part[1], c.part[1]);
  }
  QkRect bounds{0, 0, 0, 0};
  ASSERT_EQ(drawer->GetBounds(&bounds), 1);
  EXPECT_EQ(bounds.x0, 182);
  EXPECT_EQ(bounds.y0, 91);
  EXPECT_EQ(bounds.x1, 2912);
  EXPECT_EQ(bounds.y1, 2366);

  // The plot-area tracker's box is the plot area on the sheet.
  drawer->HitTest(&cases[0].point);
  // The loop ended on a miss, which gives the frame's tracker, so the plot area has to be hit
  // again just before this. Handles 4 and 6 are then opposite corners, 1820 apart across and 1365
  // up.
  UtlRef<CQkCmdItem> tracker(drawer->CreateTracker());
  auto* rect = dynamic_cast<CQkGraph2DRectTracker*>(tracker.get());
  EXPECT_EQ(rect->GetHandlePoint(4)->x, 637);
  EXPECT_EQ(rect->GetHandlePoint(4)->y, 546);
  EXPECT_EQ(rect->GetHandlePoint(6)->x, 2457);
  EXPECT_EQ(rect->GetHandlePoint(6)->y, 1911);
}

// The point is the middle of the plot area, so the null comes from the lack of outlines and not
// from where the point lies.
TEST_F(GraphDrops, ADrawerWithoutOutlinesHasNoHitAndNoBounds) {
  UtlRef<CQkGraph2DDrawer> drawer(new CQkGraph2DDrawer(host_, graph_));
  POINT inside{1547, 1228};
  QkRect bounds{0, 0, 0, 0};
  EXPECT_EQ(drawer->HitTest(&inside), nullptr);
  EXPECT_EQ(drawer->GetBounds(&bounds), 0);
}

TEST_F(GraphDrops, ADraggedPlotGetsASquareAtEachAxisCrossing) {
  graph_->SetupPlotDrawing(2, 1, 1);  // makes the second X axis, on the top edge
  // Moves the Y axis out by 0.2, which is 91 on the sheet, so it stands at x = 637 - 91 = 546
  // instead of on the plot area's left edge.
  Set(graph_->FindPath("Axis2dY1"), 1028, "0.2");
  UtlRef<CQkGraph2DDrawer> drawer = Drawer(graph_);
  UtlRef<CQkDragMap> data = Data(1);
  CQkFeedbackList list;
  ASSERT_EQ(drawer->CreateDragFeedback(data.get(), &list), 1);
  ASSERT_EQ(list.size(), 2u);
  const struct {
    POINT first, second;
    // Each square reaches 6 to either side of its crossing. The first X axis crosses at (546,
    // 546), giving 540 to 552 both ways; the second lies on the top edge at y = 1911, giving 1905
    // to 1917.
    int16_t x, y;
  } expected[] = {{{540, 540}, {552, 552}, 1, 1}, {{540, 1905}, {552, 1917}, 2, 1}};
  for (size_t i = 0; i < list.size(); ++i) {
    auto* square = dynamic_cast<CQkGraph2DFeedback*>(list[i]);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetFirst().x, expected[i].first.x) << i;
    EXPECT_EQ(square->GetFirst().y, expected[i].first.y) << i;
    EXPECT_EQ(square->GetSecond().x, expected[i].second.x) << i;
    EXPECT_EQ(square->GetSecond().y, expected[i].second.y) << i;
    EXPECT_EQ(square->GetXAxis(), expected[i].x);
    EXPECT_EQ(square->GetYAxis(), expected[i].y);
    // The feedback objects are the caller's to delete once CreateDragFeedback has put them in the
    // list.
    delete list[i];
  }
}

// Only a plot needs an axis pair to land on; the kinds tried here get a single shape along the
// frame, whose left edge is 182 and top edge 2366. An unknown kind returns 0 and adds nothing to
// the list.
TEST_F(GraphDrops, OtherDraggedObjectsGetTheFramesRectangleOrNothing) {
  UtlRef<CQkGraph2DDrawer> drawer = Drawer(graph_);
  for (uint16_t kind : {16, 22, 31}) {
    CQkFeedbackList list;
    UtlRef<CQkDragMap> data = Data(kind);
    ASSERT_EQ(drawer->CreateDragFeedback(data.get(), &list), 1) << kind;
    ASSERT_EQ(list.size(), 1u);
    auto* shape = dynamic_cast<CQkShapeFeedback*>(list[0]);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(dynamic_cast<CQkGraph2DFeedback*>(list[0]), nullptr);
    EXPECT_EQ(shape->GetPoints()[1].x, 182);
    EXPECT_EQ(shape->GetPoints()[0].y, 2366);
    delete list[0];
  }
  CQkFeedbackList none;
  UtlRef<CQkDragMap> foreign = Data(99);
  EXPECT_EQ(drawer->CreateDragFeedback(foreign.get(), &none), 0);
  EXPECT_TRUE(none.empty());
}

// The effect joins 1 for copy and 2 for move, so 3 allows both and 2 a move only. A refused kind
// returns 0 and leaves the caller's value alone, which is why -1 comes back.
TEST_F(GraphDrops, TheGraphTakesAxesAndPlotsToCopyOrMoveAndSomeKindsOnlyToMove) {
  const struct {
    uint16_t kind;
    int32_t effect, result;
  } cases[] = {{16, 3, 1}, {17, 3, 1}, {1, 3, 1}, {31, 3, 1}, {9, 3, 1}, {21, 2, 1}, {22, 2, 1},
               {23, 2, 1}, {2, -1, 0}, {99, -1, 0}};
  for (const auto& c : cases) {
    UtlRef<CQkDragMap> data = Data(c.kind);
    int32_t effect = -1;
    EXPECT_EQ(graph_->GetDropEffect(reinterpret_cast<intptr_t>(data.get()), 0, reinterpret_cast<intptr_t>(&effect)),
              c.result)
        << c.kind;
    EXPECT_EQ(effect, c.effect) << c.kind;
  }
}

// Each copy is placed 0.4 beyond the last axis on its side: the first clears the axis at 0, the
// second clears the one at 0.4 and lands at 0.8. The source axis keeps its own offset of 0.
TEST_F(GraphDrops, ACopiedAxisGoesOutByItsNeighboursOnTheSameSide) {
  CQkGcGraph2D* other = MakeGraph("G2");
  UtlRef<CQkDragMap> data = Data(16, other->FindPath("Axis2dX1"));
  const struct {
    const char* name;
    float offset;
  } expected[] = {{"Axis2dX2", 0.4f}, {"Axis2dX3", 0.8f}};
  for (const auto& e : expected) {
    CQkCmdObject* inserted = nullptr;
    ASSERT_EQ(QkAcceptGraphDrop(graph_, 1, data.get(), nullptr, &inserted), 1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetObjectName(), e.name);
    EXPECT_EQ(inserted->GetOwner(), graph_);
    EXPECT_FLOAT_EQ(Raw(inserted, 1028), e.offset);
  }
  EXPECT_FLOAT_EQ(Raw(other->FindPath("Axis2dX1"), 1028), 0);
  // An axis on the other side counts only when it is opposite.
  Set(other->FindPath("Axis2dX1"), 1270, "1");
  // The source now sits on the opposite side, and its copy goes there too. The earlier copies are
  // on the first side and push nothing, so the offset is 0 again.
  CQkCmdObject* top = nullptr;
  ASSERT_EQ(QkAcceptGraphDrop(graph_, 1, data.get(), nullptr, &top), 1);
  EXPECT_FLOAT_EQ(Raw(top, 1028), 0);
}

// A move hands over the very same object, not a clone, and renames it because Axis2dY1 is already
// taken in the target. One undo must reverse removal and insertion together, or the axis would be
// left in neither graph or the wrong one.
TEST_F(GraphDrops, AMoveTakesTheObjectOutOfItsGraphInOneUndoStep) {
  CQkGcGraph2D* other = MakeGraph("G2");
  CQkCmdObject* axis = other->FindPath("Axis2dY1");
  UtlRef<CQkDragMap> data = Data(17, axis);
  int steps = CmdGetUndoCount(sheet_);
  CQkCmdObject* inserted = nullptr;
  ASSERT_EQ(QkAcceptGraphDrop(graph_, 2, data.get(), nullptr, &inserted), 1);
  EXPECT_EQ(inserted, axis);
  EXPECT_EQ(axis->GetOwner(), graph_);
  EXPECT_EQ(axis->GetObjectName(), "Axis2dY2");
  EXPECT_EQ(other->FindPath("Axis2dY1"), nullptr);
  EXPECT_EQ(CmdGetUndoCount(sheet_), steps + 1);
  ASSERT_EQ(CmdUndo(sheet_), 1);
  EXPECT_EQ(graph_->FindPath("Axis2dY2"), nullptr);
  EXPECT_EQ(axis->GetOwner(), other);
}

// Action 3 and a kind without its object give 0, and a missing map gives -1. The closing drop uses
// the same axis data with action 1 and succeeds, so the earlier refusal was due to the action and
// not to the data.
TEST_F(GraphDrops, OtherActionsAndUnresolvedDataInsertNothing) {
  CQkGcGraph2D* other = MakeGraph("G2");
  UtlRef<CQkDragMap> axis = Data(16, other->FindPath("Axis2dX1"));
  UtlRef<CQkDragMap> unresolved = Data(16);
  CQkCmdObject* inserted = nullptr;
  EXPECT_EQ(graph_->AcceptDrop(3, reinterpret_cast<intptr_t>(axis.get()), 0), 0);
  EXPECT_EQ(graph_->AcceptDrop(1, reinterpret_cast<intptr_t>(unresolved.get()), 0), 0);
  EXPECT_EQ(QkAcceptGraphDrop(graph_, 2, nullptr, nullptr, &inserted), -1);
  EXPECT_EQ(graph_->FindPath("Axis2dX2"), nullptr);
  EXPECT_EQ(graph_->AcceptDrop(1, reinterpret_cast<intptr_t>(axis.get()), 0), 1);
  EXPECT_NE(graph_->FindPath("Axis2dX2"), nullptr);
}

// Keeps the axis pair it is given, and what it had while its graph was
// asked about the drop.
class DraggedPlot : public CQkGraphObject {
 public:
  // A nonzero get copies the field into the record, and zero stores the record's value in the
  // field. An id other than the three known ones returns 0 and touches nothing.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) override {
    int16_t* word = record->GetAttributeId() == 1362   ? &x
                    : record->GetAttributeId() == 1363 ? &y
                    : record->GetAttributeId() == 1013 ? &units
                                                       : nullptr;
    if (!word) return 0;
    if (get) record->Short() = *word;
    else *word = record->Short();
    return 1;
  }
  // Differs from AskedGraph's 7, so the test can tell which object was asked.
  int32_t GetDropEffect(intptr_t, intptr_t, intptr_t) override { return 0; }
  // These differ from the pair 2, 3 and the units 1 seen during the call, so both the lending and
  // the restoring can be observed.
  int16_t x = 1, y = 1, units = 0;
};

class AskedGraph : public CQkGraphObject {
 public:
  // Copies the plot's values at the moment of the question, since they are put back before the
  // test can look again.
  int32_t GetDropEffect(intptr_t, intptr_t, intptr_t) override {
    seen = {plot->x, plot->y, plot->units};
    return 7;
  }
  // Not owned, and it must be set before the graph is asked; the test holds the reference that
  // keeps the plot alive.
  DraggedPlot* plot = nullptr;
  std::vector<int16_t> seen;
};

// The square carries the pair 2, 3 while the plot holds 1, 1. NotifyOwner writes the pair and
// units 1 into the plot, asks the graph, restores 1, 1 and 0, and passes on the graph's answer of
// 7.
TEST_F(GraphDrops, ASquareLendsItsAxisPairWhileItsOwnerIsAsked) {
  UtlRef<DraggedPlot> plot(new DraggedPlot);
  UtlRef<AskedGraph> graph(new AskedGraph);
  graph->plot = plot.get();
  UtlRef<CQkDrawer> drawer(new CQkDrawer(graph.get(), host_));
  CQkGraph2DFeedback square(drawer.get(), {0, 0}, {12, 12}, 2, 3);
  UtlRef<CQkDragMap> data = Data(1, plot.get());
  EXPECT_EQ(square.NotifyOwner(reinterpret_cast<intptr_t>(data.get()), 0, 0, 0, 0), 7);
  EXPECT_EQ(graph->seen, (std::vector<int16_t>{2, 3, 1}));
  EXPECT_EQ(plot->x, 1);
  EXPECT_EQ(plot->y, 1);
  EXPECT_EQ(plot->units, 0);
}

}  // namespace
