// The reference line: its defaults and storage, the segment it paints and
// the output calls that paint it, its automatic position, the point it
// takes, and its drawer's hit, bounds and tracker.
#include <string>
#include <vector>

#include "graph2d_fixture.h"
#include "refline.h"
#include "tracker.h"

namespace {

// Global because Keep is a free function with no fixture to write to. Paint empties it before each
// recording, so one test's calls do not leak into the next.
std::vector<std::string> g_log;
void Keep(const std::string& line) { g_log.push_back(line); }

// Gives each test a graph with a horizontal reference line named R1 on it: 1299 at 1 lays the line
// across, and the 12 set for 1237 is the one that returns in the colour call of the paint tests.
class RefLine : public GraphFixture {
 protected:
  // The base set-up comes first because the line is created as a child of graph_. A failed
  // assertion here keeps the test body from running with a null line_.
  void SetUp() override {
    GraphFixture::SetUp();
    X10();
    line_ = dynamic_cast<CQkRefLine*>(CmdCreateObject(CmdGetTypeId("ReferenceLine"), graph_, "R1", -1));
    ASSERT_NE(line_, nullptr);
    Set(line_, 1299, "1");
    Set(line_, 1233, "1");
    Set(line_, 1236, "1");
    Set(line_, 1237, "12");
  }
  void TearDown() override {
    // The log hook outlives the fixture object, so it is taken out here as well, in case a paint
    // was left before its own reset.
    QkGraph2DSetGcLog(nullptr);
    g_log.clear();
    GraphFixture::TearDown();
  }
  // The output calls of one paint, from the first one the line makes.
  std::vector<std::string> Paint() {
    // The hook is in place only while the drawer is made and painted; calls from setting
    // attributes before or after stay out of the log.
    g_log.clear();
    QkGraph2DSetGcLog(Keep);
    UtlRef<CQkRefLineDrawer> drawer(new CQkRefLineDrawer(host_, line_));
    drawer->Paint(nullptr);
    QkGraph2DSetGcLog(nullptr);
    // Calls made before the line's own are dropped by starting at the first entry that begins with
    // the pen width call. If there is none, first equals end and the result is empty, which is
    // what the hidden line's test relies on.
    auto first = std::find_if(g_log.begin(), g_log.end(), [](const std::string& l) { return l.rfind("gc penwidth", 0) == 0; });
    return std::vector<std::string>(first, g_log.end());
  }
  CQkRefLine* line_ = nullptr;
};

TEST_F(RefLine, ItRegistersWithItsCommandAndPageList) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(CmdGetTypeId("ReferenceLine"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(CmdFindTypeByCommand("SetRefLineSpecs"), type);
  const QKPARAMLIST* params = type->GetParameterList();
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->count, 7);
  // The closing 0 is part of the list and is counted, so six real ids give a count of 7.
  EXPECT_EQ(std::vector<uint16_t>(params->ids, params->ids + 7),
            (std::vector<uint16_t>{1610, 1630, 1631, 1183, 1849, 1850, 0}));
}

TEST_F(RefLine, UnsetMembersTakeTheCataloguesDefaults) {
  // Made without a parent and before any Set, so what is read back is the object's own initial
  // state.
  UtlRef<CQkCmdObject> fresh(CQkRefLine::Create());
  for (auto [id, text] : std::vector<std::pair<uint16_t, std::string>>{
           {1236, "None"}, {1233, "0"}, {1237, "Black"}, {1299, "Vertical"}, {1876, "0"}, {1227, "0"},
           {1362, "1"}, {1363, "1"}, {1183, "No"}})
    EXPECT_EQ(Text(fresh.get(), id), text) << id;
  auto* line = dynamic_cast<CQkRefLine*>(fresh.get());
  EXPECT_EQ(line->GetIconId(0), 41260);
  EXPECT_EQ(line->GetIconId(1), 0);
  EXPECT_EQ(line->GetObjectFlags(), 0x01000001u);
  EXPECT_STREQ(line->GetAllowedParents()[0], "Graph2D");
  EXPECT_EQ(line->GetAllowedParents()[1], nullptr);
  Set(line, 1299, "2");
  EXPECT_EQ(line->GetIconId(0), 41260);  // anything but 1 is vertical
  Set(line, 1299, "1");
  EXPECT_EQ(line->GetIconId(0), 41266);
  float x = -1, y = -1;
  QkPointValue offset{2, 3};
  // With position 0 and the orientation just set to 1, the anchor is the far end of the fallback
  // span: x 1, y 0.
  EXPECT_EQ(line->GetAnchorPoint(&x, &y), 1);  // no graph: the length 1 across
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 0);
  EXPECT_EQ(line->MoveAnchor(&offset), 1);
  EXPECT_FLOAT_EQ(offset.x, 2);
}

TEST_F(RefLine, ACopyKeepsAllNineMembers) {
  Set(line_, 1876, "4.5");
  Set(line_, 1227, "Auto");
  Set(line_, 1362, "2");
  Set(line_, 1183, "Yes");
  UtlRef<CQkCmdObject> copy(line_->Clone());
  ASSERT_NE(copy.get(), nullptr);
  // Compared with the source rather than with literals, so 1363, which no Set here touches, is
  // covered along with the changed ones.
  for (uint16_t id : {1236, 1233, 1237, 1299, 1876, 1227, 1362, 1363, 1183})
    EXPECT_EQ(Text(copy.get(), id), Text(line_, id)) << id;
}

TEST_F(RefLine, PaintDrawsTheSegmentInDataCoordinatesAndResetsTheLine) {
  const struct {
    const char* orientation;
    const char* position;
    const char* extent;
    // The first four numbers are the two ends, x before y. At position 5 with extent 4 the
    // horizontal line goes from (0, 5) to (4, 5); at position 3 the vertical one goes from (3, 0)
    // to (3, 10).
    const char* segment;
  } cases[] = {
      {"1", "5", "Auto", "gc segment 0 5 10 5 3"},
      {"1", "5", "4", "gc segment 0 5 4 5 3"},
      {"0", "3", "Auto", "gc segment 3 0 3 10 3"},
      {"2", "3", "Auto", "gc segment 3 0 3 1 3"},  // no axis: from 0 over 1
  };
  for (const auto& c : cases) {
    Set(line_, 1299, c.orientation);
    Set(line_, 1876, c.position);
    Set(line_, 1227, c.extent);
    // The whole list is compared, so a missing reset of style and colour after the segment fails,
    // and so does an extra call behind it.
    EXPECT_EQ(Paint(), (std::vector<std::string>{"gc penwidth 1", "gc linestyle 1", "gc color 1 12", c.segment,
                                                 "gc linestyle 1", "gc color 1 0"}))
        << c.orientation << " " << c.position << " " << c.extent;
  }
}

TEST_F(RefLine, AnAutomaticPositionIsHalfTheRangeAndIsStored) {
  // A range of 2 to 12 tells half the range from its middle: (12 - 2) / 2 is 5, while the middle
  // would be 7.
  Set(graph_->FindPath("Axis2dY1"), 1024, "2");
  Set(graph_->FindPath("Axis2dY1"), 1020, "12");
  Axis(graph_, "Axis2dY1")->ComputeRange();
  Set(line_, 1876, "Auto");
  Set(line_, 1227, "Auto");
  std::vector<std::string> calls = Paint();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[3], "gc segment 0 5 10 5 3");
  CQkGraphValue position{0, 0};
  // Painting wrote the computed 5 back into the line, yet the code stays 1 and not the 0 of a
  // plain number.
  line_->GetPosition(&position);
  EXPECT_EQ(position.code, 1);
  EXPECT_FLOAT_EQ(position.value, 5);

  // The Y axis from 100 to 200 puts the line at 50, below the plot.
  Set(graph_->FindPath("Axis2dY1"), 1024, "100");
  Set(graph_->FindPath("Axis2dY1"), 1020, "200");
  Axis(graph_, "Axis2dY1")->ComputeRange();
  float at = 0;
  EXPECT_EQ(line_->GetAutoPosition(&at, 1, 1, 1), 1);
  EXPECT_FLOAT_EQ(at, 50);
}

TEST_F(RefLine, WithoutGraphOrAxisTheLineFallsBackToItsDefaults) {
  UtlRef<CQkCmdObject> free(CQkRefLine::Create());
  auto* line = dynamic_cast<CQkRefLine*>(free.get());
  float start = -1, length = -1, position = -1;
  // The 0 returned reports the failure, but both outputs are still written, replacing the -1 they
  // were primed with.
  EXPECT_EQ(line->GetLineSpan(&start, &length, 1, {0, 1}, 1, 1), 0);
  EXPECT_FLOAT_EQ(start, 0);
  EXPECT_FLOAT_EQ(length, 1);
  EXPECT_EQ(line->GetAutoPosition(&position, 0, 1, 1), 0);
  EXPECT_FLOAT_EQ(position, 1);
  EXPECT_EQ(line_->GetLineSpan(&start, &length, 1, {0, 1}, 5, 1), 0);  // no fifth X axis
}

TEST_F(RefLine, AHiddenLinePaintsNothing) {
  // Paint starts its result at the line's pen width call, so an empty list means that this call
  // never came.
  Set(line_, 1183, "Yes");
  EXPECT_TRUE(Paint().empty());
}

TEST_F(RefLine, ATrackedPointBecomesThePositionAcrossTheLine) {
  Set(line_, 1876, "Auto");
  // Different x and y show which one is taken: a horizontal line moves to the point's y, 7, and a
  // vertical one to its x, 3.5.
  QkPointValue point{3.5f, 7};
  EXPECT_EQ(line_->TrackPoint(&point, 0, 0), 1);
  EXPECT_EQ(Text(line_, 1876), "7");
  Set(line_, 1299, "0");
  EXPECT_EQ(line_->TrackPoint(&point, 0, 0), 1);
  EXPECT_EQ(Text(line_, 1876), "3.5");

  // With a change record the position is an undoable change.
  Set(line_, 1876, "1");
  // Counted after the Set above, so only the change between Begin and End can raise it, and by one
  // step.
  int steps = CmdGetUndoCount(sheet_);
  UtlRef<CQkChangeRecord> change(new CQkChangeRecord(line_));
  change->Begin(0);
  EXPECT_EQ(line_->TrackPointWith(&point, change.get(), 0, 0), 1);
  change->End(0);
  EXPECT_EQ(Text(line_, 1876), "3.5");
  EXPECT_EQ(CmdGetUndoCount(sheet_), steps + 1);
}

TEST_F(RefLine, TheDrawerHitsNearTheSegmentAndBoundsItWider) {
  Set(line_, 1876, "5");
  Set(line_, 1227, "Auto");
  UtlRef<CQkRefLineDrawer> drawer(new CQkRefLineDrawer(host_, line_));
  POINT near{1547, 1228};
  QkRect bounds{0, 0, 0, 0};
  EXPECT_EQ(drawer->HitTest(&near), nullptr);  // no hit shape before it is drawn
  EXPECT_EQ(drawer->GetBounds(&bounds), 0);
  drawer->Render();
  ASSERT_NE(drawer->GetHitShape(), nullptr);
  // The line runs at y = 5 of 0..10 across the plot: 546 + 1365 / 2 = 1228.5,
  // from x 637 to 2457; it is hit within 125 units.
  const struct {
    // The distances lie closely around 125: y 1352 is 123.5 from the line and hits, 1356 and 1101
    // are 127.5 away and miss. Past the ends, x 514 is 123 from 637 and hits, while 510 is 127
    // away.
    POINT point;
    bool hit;
  } cases[] = {{{1547, 1228}, true}, {{1547, 1352}, true}, {{1547, 1356}, false}, {{1547, 1101}, false},
               {{514, 1229}, true},  {{510, 1229}, false}, {{2580, 1229}, true},  {{2584, 1229}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(drawer->HitTest(&c.point), c.hit ? drawer.get() : nullptr) << c.point.x << " " << c.point.y;
  ASSERT_EQ(drawer->GetBounds(&bounds), 1);
  // The 30 applies on all four sides, the further 5 only past the ends: in y the bounds are 1228.5
  // - 30 and 1228.5 + 30, each rounded.
  EXPECT_EQ(bounds.x0, 637 - 30 - 5);
  EXPECT_EQ(bounds.x1, 2457 + 30 + 5);
  EXPECT_EQ(bounds.y0, 1199);  // 1198.5 rounded away from zero
  EXPECT_EQ(bounds.y1, 1259);
}

TEST_F(RefLine, ItsTrackerDragsThePositionAlongTheAxisAcross) {
  const struct {
    const char* orientation;
    const char* extent;
    int16_t direction;
    // The length is negative because the tracker runs from its origin along the negated length:
    // -10 from x 0 ends at x 10, where the painted line ends.
    float length, ox, oy;
  } cases[] = {
      {"1", "Auto", 1, -10, 0, 0},
      {"1", "4", 1, -4, 0, 0},
      {"0", "Auto", 0, -10, 0, 0},
  };
  Set(line_, 1876, "5");
  for (const auto& c : cases) {
    Set(line_, 1299, c.orientation);
    Set(line_, 1227, c.extent);
    UtlRef<CQkRefLineDrawer> drawer(new CQkRefLineDrawer(host_, line_));
    UtlRef<CQkCmdItem> made(drawer->CreateTracker());
    auto* tracker = dynamic_cast<CQkPositionTracker*>(made.get());
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->GetDirection(), c.direction);
    EXPECT_EQ(tracker->GetAttribute(), 1876);
    EXPECT_FLOAT_EQ(tracker->GetLength(), c.length);
    EXPECT_FLOAT_EQ(tracker->GetValue(), 5);
    float x = -1, y = -1;
    tracker->GetOrigin(&x, &y);
    EXPECT_FLOAT_EQ(x, c.ox);
    EXPECT_FLOAT_EQ(y, c.oy);
  }
  // Horizontal over the whole X range: the line from x 0 to 10 at y 5.
  Set(line_, 1299, "1");
  Set(line_, 1227, "Auto");
  UtlRef<CQkRefLineDrawer> drawer(new CQkRefLineDrawer(host_, line_));
  UtlRef<CQkCmdItem> made(drawer->CreateTracker());
  auto* tracker = dynamic_cast<CQkPositionTracker*>(made.get());
  EXPECT_EQ(tracker->GetStart().x, 637);
  EXPECT_EQ(tracker->GetStart().y, 1229);
  EXPECT_EQ(tracker->GetEnd().x, 2457);
  // The handle sits halfway between the ends: (637 + 2457) / 2 = 1547.
  EXPECT_EQ(tracker->GetHandlePoint(0)->x, 1547);
}

}  // namespace
