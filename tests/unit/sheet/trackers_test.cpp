/*
 * Checks point trackers, drag trackers and shape feedback by their return values and by the
 * drawing calls they make. TraceSurface turns each drawing call into a line of text.
 * TrackerFixture hands that surface to a Host and ties the Host to an Object through a Drawer, so
 * whatever is built on the drawer ends up drawing into the log. Tests that draw several times
 * clear the log first or compare its length. The draw mode and the override surface are set
 * through free functions and outlive a fixture, so the test that changes them must put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qktrackers.h"
#include "sheet_fixture.h"

namespace {

using sheet_test::Drawer;
using sheet_test::Host;
using sheet_test::Object;

// A sheet surface at 455 dpi on a window 300 pixels high: sheet point
// (x, y) is device pixel (x, 300 - y). It logs what is drawn on it.
class TraceSurface : public CQkDrawingSurface {
 public:
  // Flipping is its own inverse, 300 - (300 - y) = y, so one helper serves both directions: 100
  // becomes 200, and 200 becomes 100 again.
  int LogicalToDevice(POINT* points, int count) override { return Flip(points, count); }
  int DeviceToLogical(POINT* points, int count) override { return Flip(points, count); }
  // Returns the operation that was set before, which is what lets a caller restore it afterwards.
  int SetRasterOp(int rop) override {
    Say("SetRasterOp " + std::to_string(rop));
    return std::exchange(rop_, rop);
  }
  int SetLineWidth(const int16_t* v) override { return Set("SetLineWidth", *v); }
  int SetLineColor(const QkColorIndex* v) override { return Set("SetLineColor", *v); }
  int SetLineStyle(const int16_t* v) override { return Set("SetLineStyle", *v); }
  int SetFillColor(const QkColorIndex* v) override { return Set("SetFillColor", *v); }
  int SetFillPattern(const int16_t* v) override { return Set("SetFillPattern", *v); }
  void DrawRectangle(const QkRect* r) override { Say("DrawRectangle" + Points({{r->x0, r->y0}, {r->x1, r->y1}})); }
  // The cast drops the fraction, so a radius of 4.9 would be logged as 4 too.
  void DrawCircle(const POINT* c, float radius) override {
    Say("DrawCircle" + Points({*c}) + " " + std::to_string(static_cast<int>(radius)));
  }
  // The two pointers in braces select vector's range constructor, because a POINT pointer cannot
  // turn into a POINT; the result holds the n points from p on.
  void DrawPolygon(const POINT* p, int n) override { Say("DrawPolygon" + Points({p, p + n})); }
  void DrawPolyline(const POINT* p, int n) override { Say("DrawPolyline" + Points({p, p + n})); }
  void MoveTo(const POINT* p) override { Say("MoveTo" + Points({*p})); }
  void LineTo(const POINT* p) override { Say("LineTo" + Points({*p})); }

  std::vector<std::string> log;

 private:
  static int Flip(POINT* points, int count) {
    for (int i = 0; i < count; ++i) points[i].y = static_cast<int16_t>(300 - points[i].y);
    return 1;
  }
  static std::string Points(const std::vector<POINT>& points) {
    std::string out;
    for (const POINT& p : points) out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return out;
  }
  int Set(const char* name, int value) {
    Say(std::string(name) + " " + std::to_string(value));
    return 1;
  }
  void Say(const std::string& line) { log.push_back(line); }
  // R2_COPYPEN is 13, the number the draw mode test expects in the last line when the operation is
  // put back.
  int rop_ = R2_COPYPEN;
};

// A drag tracker with one handle point.
class OnePoint : public CQkDragTracker {
 public:
  explicit OnePoint(CQkCmdItem* item, POINT at) : CQkDragTracker(item), at_(at) {}
  // The index is ignored: a handle built with index 0 or 3 gets the same point. The pointer leads
  // to the member itself, so it is good only while the tracker lives.
  POINT* GetHandlePoint(int16_t) override { return &at_; }
  // One MoveTo is enough for a test to see that feedback was drawn.
  void DrawHandles(CQkDrawingSurface* surface) override {
    POINT p = at_;
    if (surface) surface->MoveTo(&p);
  }

 private:
  POINT at_;
};

struct TrackerFixture : public ::testing::Test {
  void SetUp() override { host.surface = surface.get(); }
  // Members are destroyed from the bottom up, so the drawer lets go before the object and the host
  // whose plain addresses it was given, and the host goes before its surface. Keep this order.
  UtlRef<TraceSurface> surface{new TraceSurface};
  Host host;
  UtlRef<Object> object{new Object("A")};
  UtlRef<Drawer> drawer{new Drawer(object.get(), &host)};
};

// ---------------------------------------------------------------- the graph test

// An object of a kind, under a parent.
class Kind : public CQkGraphObject {
 public:
  explicit Kind(const char* kind, CQkCmdObject* parent = nullptr) : kind_(kind) {
    if (parent) SetOwner(parent);
  }
  const char* GetKindName() override { return kind_; }

 private:
  // Holds the caller's pointer without copying the text, so the name must outlive the object; the
  // tests pass string literals.
  const char* kind_;
};

// The tree is Root > sheet > Graph > Box, with a second branch sheet > Box > Line. A sheet counts
// once it has a parent, while other objects count when their parent's kind is "Graph"; a parent
// that is a sheet or a box gives 0.
TEST(GraphOrSheet, AnswersByTypeAndByTheParentsKind) {
  UtlRef<Kind> root(new Kind("Root"));
  UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
  sheet->SetOwner(root.get());
  UtlRef<CQkGraphSheet> lonelySheet(new CQkGraphSheet);
  UtlRef<Kind> graph(new Kind("Graph", sheet.get()));
  UtlRef<Kind> boxInGraph(new Kind("Box", graph.get()));
  UtlRef<Kind> boxOnSheet(new Kind("Box", sheet.get()));
  UtlRef<Kind> lineInBox(new Kind("Line", boxOnSheet.get()));
  UtlRef<Kind> orphan(new Kind("Box"));
  struct Case {
    const char* what;
    CQkCmdObject* object;
    int answer;
  } cases[] = {
      {"null", nullptr, 0},
      {"an object without parent", orphan.get(), 0},
      {"a sheet without parent", lonelySheet.get(), 0},
      {"the sheet", sheet.get(), 1},
      {"a box in a graph", boxInGraph.get(), 1},
      {"a box on the sheet", boxOnSheet.get(), 0},
      {"a line in a box", lineInBox.get(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QkIsGraphOrSheet(c.object), c.answer) << c.what;
}

// ---------------------------------------------------------------- point trackers

TEST_F(TrackerFixture, ShapedHandlesAreDrawnInTheirBox) {
  UtlRef<OnePoint> parent(new OnePoint(drawer.get(), {100, 100}));
  // These five lines come first for each shape, even for shape 6, which then draws nothing. The
  // fill color is the fifth, at index 4, where the next test reads it.
  const std::string attributes[] = {"SetLineWidth 0", "SetLineColor 0", "SetLineStyle 1", "SetFillPattern 0",
                                    "SetFillColor 2"};
  // The box reaches 4 units each way from (100,100), so it spans 96 to 104. Sheet y grows upward:
  // shape 2 has its tip at the top (100,104), shape 3 at the bottom, 4 at the left and 5 at the
  // right. Each polygon repeats its first corner to close.
  struct Case {
    int16_t shape;
    const char* drawn;  // null: nothing
  } cases[] = {
      {0, "DrawRectangle (96,96) (104,104)"},
      {1, "DrawCircle (100,100) 4"},
      {2, "DrawPolygon (96,96) (100,104) (104,96) (96,96)"},
      {3, "DrawPolygon (96,104) (100,96) (104,104) (96,104)"},
      {4, "DrawPolygon (96,100) (104,104) (104,96) (96,100)"},
      {5, "DrawPolygon (96,96) (96,104) (104,100) (96,96)"},
      {6, nullptr},
  };
  for (const Case& c : cases) {
    surface->log.clear();
    CQkShapedPointTracker(parent.get(), 0, c.shape).DrawOn(surface.get());
    std::vector<std::string> want(std::begin(attributes), std::end(attributes));
    if (c.drawn) want.push_back(c.drawn);
    EXPECT_EQ(surface->log, want) << "shape " << c.shape;
  }
}

TEST_F(TrackerFixture, TheFillShowsWhetherHandlesAreShownAndTheParentsState) {
  UtlRef<OnePoint> parent(new OnePoint(drawer.get(), {100, 100}));
  CQkPointTracker handle(parent.get(), 0);
  auto fill = [&]() {
    surface->log.clear();
    handle.DrawOn(surface.get());
    return surface->log.at(4);
  };
  EXPECT_EQ(fill(), "SetFillColor 2");  // the state a tracker starts with is 1
  // The state changes on the parent after the handle was built, so the handle has to look it up at
  // each draw rather than keep a copy.
  parent->SetTrackerState(0);
  EXPECT_EQ(fill(), "SetFillColor 10");
  EXPECT_EQ(parent->QueryTrackerState(), 0);
}

TEST_F(TrackerFixture, AHandleIsHitUpToFourDevicePixelsAway) {
  UtlRef<OnePoint> parent(new OnePoint(drawer.get(), {100, 100}));
  CQkPointTracker handle(parent.get(), 3);
  // The distance counts for each axis by itself: (96,104) is 4 away in both and still hits,
  // although it is about 5.7 away in a straight line. One sheet unit is one pixel on this surface.
  struct Case {
    POINT at;
    bool hit;
  } cases[] = {{{104, 100}, true}, {{105, 100}, false}, {{96, 104}, true}, {{100, 95}, false}};
  for (const Case& c : cases) {
    UtlRef<CQkCmdItem> hit(handle.HitTest(&c.at));
    EXPECT_EQ(hit.get() != nullptr, c.hit) << c.at.x << "," << c.at.y;
    // On a miss the cast of a null pointer gives null, and the block is skipped.
    if (auto* copy = dynamic_cast<CQkPointTracker*>(hit.get())) {
      EXPECT_EQ(copy->GetPointIndex(), 3);
      EXPECT_EQ(copy->GetParent(), parent.get());
    }
  }
}

TEST_F(TrackerFixture, TheDrawModeDecidesWhichFeedbackIsDrawn) {
  UtlRef<OnePoint> tracker(new OnePoint(drawer.get(), {100, 100}));
  auto drawn = [&]() {
    surface->log.clear();
    tracker->DrawFeedback();
    return !surface->log.empty();
  };
  // The setter returns the mode it replaces. The checks below are EXPECTs, which carry on after a
  // failure, so the restore at the end is still reached.
  uint32_t saved = QkSetTrackerDrawMode(0);
  EXPECT_TRUE(drawn());
  // 10 is R2_NOTXORPEN, under which drawing the same figure twice brings the old pixels back.
  EXPECT_EQ(surface->log.front(), "SetRasterOp 10");
  EXPECT_EQ(surface->log.back(), "SetRasterOp 13");  // the previous operation is put back
  QkSetTrackerDrawMode(kQkHandlesInGraphsOnly);
  EXPECT_FALSE(drawn());  // the object has no parent
  QkSetTrackerDrawMode(kQkNoHandles);
  EXPECT_FALSE(drawn());
  // The override surface replaces the host's.
  QkSetTrackerDrawMode(0);
  UtlRef<TraceSurface> other(new TraceSurface);
  QkSetTrackerSurface(other.get());
  EXPECT_FALSE(drawn());
  EXPECT_FALSE(other->log.empty());
  // Must happen before the test's surface goes away. The count of 1 that follows is the test's own
  // reference, so the override keeps none.
  QkSetTrackerSurface(nullptr);
  EXPECT_EQ(other->ReferenceCount(), 1);
  QkSetTrackerDrawMode(saved);
}

// ---------------------------------------------------------------- drag trackers

// A listener that logs the tracking calls it gets.
class Listener : public CQkCmdObject {
 public:
  int BeginTrack(intptr_t) override { return Say("BeginTrack"); }
  int TrackTo(intptr_t) override { return Say("TrackTo"); }
  int EndTrack(intptr_t) override { return Say("EndTrack"); }
  int CommitTrack(intptr_t) override { return Say("CommitTrack"); }
  std::vector<std::string> log;

 private:
  int Say(const char* call) {
    log.push_back(call);
    return 1;
  }
};

// GetDragId is 0 when no drag runs, so after BeginTrack(0) the tracker still looks idle and
// BeginTrack(5) gets in. Once 5 is running, calls with 6 are refused, and committing 5 brings the
// id back to 0.
TEST_F(TrackerFixture, ADragWithId0CannotBeToldFromIdle) {
  UtlRef<OnePoint> tracker(new OnePoint(drawer.get(), {100, 100}));
  EXPECT_EQ(tracker->BeginTrack(0), 1);
  EXPECT_EQ(tracker->BeginTrack(5), 1);
  EXPECT_EQ(tracker->BeginTrack(6), 0);
  EXPECT_EQ(tracker->TrackTo(6), 0);
  EXPECT_EQ(tracker->CommitTrack(5), 1);
  EXPECT_EQ(tracker->GetDragId(), 0);
}

TEST_F(TrackerFixture, EndingADragWithoutHostErasesAndTellsNoListener) {
  // With no host, EndTrack still answers 1 and resets the id, but the listener's log stops at
  // BeginTrack.
  UtlRef<Drawer> homeless(new Drawer(object.get(), nullptr));
  UtlRef<OnePoint> tracker(new OnePoint(homeless.get(), {100, 100}));
  UtlRef<Listener> listener(new Listener);
  tracker->SetListener(listener.get());
  EXPECT_EQ(tracker->BeginTrack(3), 1);
  EXPECT_EQ(tracker->EndTrack(3), 1);
  EXPECT_EQ(listener->log, (std::vector<std::string>{"BeginTrack"}));
  EXPECT_EQ(tracker->GetDragId(), 0);
  // Clearing the listener drops the tracker's reference, which leaves the test's own.
  tracker->SetListener(nullptr);
  EXPECT_EQ(listener->ReferenceCount(), 1);
}

// A line with a start point only.
class StartOnly : public CQkGraphObject {
 public:
  // Accepts just the start attribute held as a point, so a request for the end gets 0. With get at
  // 0 it answers 1 but stores nothing.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) override {
    if (!record || record->GetAttributeId() != kQkAttrLineStart || record->GetKind() != CQkAttrValue::kPoint)
      return 0;
    if (get) record->Point() = start;
    return 1;
  }
  QkPointValue start{12, 34};
};

TEST_F(TrackerFixture, ALineWithoutEndKeepsItsEndAt0) {
  UtlRef<StartOnly> line(new StartOnly);
  // The drawer converts nothing without converters: sheet and graph points agree.
  struct LineDrawer : Drawer {
    // The base gets a null object, so GetGraphObject has to be overridden to supply the line.
    LineDrawer(CQkGraphObject* o, CQkSheetController* h) : Drawer(nullptr, h), line(o) {}
    CQkGraphObject* GetGraphObject() override { return line; }
    CQkGraphObject* line;
  };
  UtlRef<LineDrawer> item(new LineDrawer(line.get(), &host));
  UtlRef<CQkLineTracker> tracker(new CQkLineTracker(1, item.get()));
  EXPECT_EQ(tracker->GetCurrentStart().x, 12);
  EXPECT_EQ(tracker->GetCurrentStart().y, 34);
  EXPECT_EQ(tracker->GetCurrentEnd().x, 0);
  EXPECT_EQ(tracker->GetCurrentEnd().y, 0);
  // QueryInfo receives the address as an integer and writes the start as two floats, so the buffer
  // needs room for both.
  float info[2] = {0, 0};
  EXPECT_EQ(tracker->QueryInfo(reinterpret_cast<intptr_t>(info)), 1);
  EXPECT_EQ(info[0], 12.0f);
  EXPECT_EQ(info[1], 34.0f);
  EXPECT_EQ(tracker->MoveHandleBy(0, {1, 1}), 0);  // no listener
}

// ---------------------------------------------------------------- feedback

// A graph object that notes the drop calls it gets.
class DropOwner : public CQkGraphObject {
 public:
  // AcceptDrop answers 7 and GetDropEffect 9, so the return value alone tells which of the two was
  // called.
  int32_t AcceptDrop(intptr_t a, intptr_t b, intptr_t c) override {
    calls.push_back({a, b, c});
    return 7;
  }
  int32_t GetDropEffect(intptr_t a, intptr_t b, intptr_t c) override {
    calls.push_back({a, b, c});
    return 9;
  }
  std::vector<std::vector<intptr_t>> calls;
};

class FeedbackFixture : public TrackerFixture {
 protected:
  // This override replaces the base SetUp, so it has to call it: otherwise host.surface stays null
  // and no drawing reaches the log.
  void SetUp() override {
    TrackerFixture::SetUp();
    item = UtlRef<Drawer>(new OwnedDrawer(owner.get(), &host));
  }
  struct OwnedDrawer : Drawer {
    OwnedDrawer(CQkGraphObject* o, CQkSheetController* h) : Drawer(nullptr, h), owner(o) {}
    CQkGraphObject* GetGraphObject() override { return owner; }
    CQkGraphObject* owner;
  };
  UtlRef<DropOwner> owner{new DropOwner};
  // Declared after owner, so the drawer is destroyed before the object it points to without
  // holding a reference.
  UtlRef<Drawer> item;
};

TEST_F(FeedbackFixture, SetStateWithTheCurrentStateDrawsNothing) {
  CQkShapeFeedback feedback(item.get(), POINT{10, 10}, POINT{50, 40}, 0);
  feedback.SetState(0);
  EXPECT_TRUE(surface->log.empty());
  // The corners (10,10) and (50,40) move out by 2 to (8,8) and (52,42). The outline starts at the
  // upper left, (8,42), and returns there as its fifth point.
  feedback.SetState(1);
  EXPECT_EQ(feedback.IsShown(), 1);
  size_t drawn = surface->log.size();
  EXPECT_GT(drawn, 0u);
  feedback.SetState(1);
  EXPECT_EQ(surface->log.size(), drawn);
  // Shown in state 1: 2 device pixels outward, closed.
  EXPECT_NE(std::find(surface->log.begin(), surface->log.end(),
                      "DrawPolyline (8,42) (52,42) (52,8) (8,8) (8,42)"),
            surface->log.end());
}

TEST_F(FeedbackFixture, AQuadrilateralIsHitStrictlyInside) {
  const POINT corners[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  CQkShapeFeedback feedback(item.get(), corners, 0);
  // (50,0) lies exactly on the first edge and misses; one unit higher is inside all four edges.
  POINT edge{50, 0}, inside{50, 1};
  EXPECT_EQ(feedback.HitTest(&edge), 0);
  EXPECT_EQ(feedback.HitTest(&inside), 1);
  CQkShapeFeedback rectangle(item.get(), POINT{0, 0}, POINT{100, 100}, 0);
  EXPECT_EQ(rectangle.HitTest(&edge), 1);  // the rectangle's edges are in
}

TEST_F(FeedbackFixture, TheOwnerIsAskedWithoutTheMiddleArguments) {
  CQkShapeFeedback feedback(item.get(), POINT{0, 0}, POINT{1, 1}, 0);
  EXPECT_EQ(feedback.GetOwner(), owner.get());
  // NotifyOwner ends in GetDropEffect, hence 9, and passes on 1, 2 and 5 but not 3 and 4.
  // QueryOwner ends in AcceptDrop, hence 7, with its three arguments unchanged.
  EXPECT_EQ(feedback.NotifyOwner(1, 2, 3, 4, 5), 9);
  EXPECT_EQ(feedback.QueryOwner(6, 7, 8), 7);
  EXPECT_EQ(owner->calls, (std::vector<std::vector<intptr_t>>{{1, 2, 5}, {6, 7, 8}}));
}

// The answer is 1 when the cross product is above 0. For (5,1) it is 10 * 1 - 0 * 5 = 10, for
// (5,0) it is 0, and for (5,-1) it is -10.
TEST(SideOfLine, IsStrictAndWorksInDouble) {
  EXPECT_EQ(QkSideOfLine({0, 0}, {10, 0}, {5, 1}), 1);
  EXPECT_EQ(QkSideOfLine({0, 0}, {10, 0}, {5, 0}), 0);
  EXPECT_EQ(QkSideOfLine({0, 0}, {10, 0}, {5, -1}), 0);
  // Products beyond 32 bits.
  EXPECT_EQ(QkSideOfLine({-32768, -32768}, {32767, 32767}, {-32768, 32767}), 1);
}

}  // namespace
