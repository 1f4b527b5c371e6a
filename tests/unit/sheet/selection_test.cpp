// The selection and highlight sets, the walks over them, the common value,
// the grid and the mouse as the controller hands it to its tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "qktools.h"
#include "qktrackers.h"
#include "sheet_fixture.h"

namespace {

using sheet_test::Object;
using sheet_test::ViewFixture;

// A tracker with one handle at its object's lower-left corner; the count
// of live ones shows that the sets give theirs back.
int g_liveTrackers = 0;

class CornerTracker : public CQkDragTracker {
 public:
  // The corner is copied at creation, so a later change of the object's bounds does not move the
  // handle. Constructor and destructor keep g_liveTrackers in step, which lets a test ask for 0 at
  // its end.
  CornerTracker(CQkCmdItem* item, QkRect bounds) : CQkDragTracker(item), at_{bounds.x0, bounds.y0} {
    ++g_liveTrackers;
  }
  ~CornerTracker() override { --g_liveTrackers; }
  POINT* GetHandlePoint(int16_t) override { return &at_; }
  // Once lost, the tracker names no item, so nothing can find it by one.
  CQkCmdItem* GetItem() override { return lost ? nullptr : CQkDragTracker::GetItem(); }
  bool lost = false;

 private:
  POINT at_;
};

class TrackedDrawer : public sheet_test::Drawer {
 public:
  TrackedDrawer(Object* object, CQkSheetController* host) : Drawer(object, host), object_(object) {}
  // The caller gets the new tracker to keep; last is only a bare copy of the pointer and is stale
  // once the controller drops the tracker.
  CQkCmdItem* CreateTracker() override {
    ++trackersMade;
    last = new CornerTracker(this, object_->bounds);
    return last;
  }
  CQkCmdItem* HitTest(const POINT* point) override {
    QkRect b = object_->bounds;
    return point && GsysPointInRect(b, *point) ? this : nullptr;
  }
  int trackersMade = 0;
  CornerTracker* last = nullptr;

 private:
  Object* object_;
};

class Tracked : public Object {
 public:
  using Object::Object;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override { return new TrackedDrawer(this, host); }
};

struct SelectionTest : public ::testing::Test {
  void SetUp() override { fixture.Attach(); }
  // The local reference ends with the function, so the returned pointer is good only while the
  // sheet holds the object.
  Tracked* Add(const std::string& name, QkRect bounds, CQkGraphObject* parent = nullptr) {
    UtlRef<Tracked> object(new Tracked(name, bounds));
    fixture.sheet->AddObject(object.get(), parent);
    return object.get();
  }
  CQkGraphSheetController* C() { return fixture.Controller(); }
  // The mouse counts while the handles are shown and no redraw is due.
  void ReadyForTheMouse() {
    C()->SetHandlesShown(1);
    fixture.Pump();
  }
  // The cast holds only for objects whose CreateDrawer makes a TrackedDrawer, such as those from
  // Add. InnerBox makes another kind, and its test asks the controller directly.
  TrackedDrawer* D(CQkGraphObject* object) { return static_cast<TrackedDrawer*>(C()->GetDrawer(object)); }
  // The callback captures nothing and gets the list through the void pointer; its answer of 1
  // keeps the walk going. Order 1 goes from the oldest entry, 0 from the newest, and 2 leaves out
  // an object whose graph is selected too.
  std::vector<CQkGraphObject*> Walk(int order) {
    std::vector<CQkGraphObject*> seen;
    C()->ForEachSelected(
        order,
        [](CQkCmdItem* tracker, void* list) {
          static_cast<std::vector<CQkGraphObject*>*>(list)->push_back(tracker->GetGraphObject());
          return 1;
        },
        &seen);
    return seen;
  }
  int CountHighlights() {
    // This walk passes two small integers and no pointer, so the count has to be static. It keeps
    // its value between calls and is therefore reset each time.
    static int count;
    count = 0;
    C()->ForEachHighlighted(
        1,
        [](CQkCmdItem*, int16_t, int16_t) {
          ++count;
          return 1;
        },
        0, 0);
    return count;
  }
  ViewFixture fixture;
};

TEST_F(SelectionTest, SelectingAHighlightedObjectMovesItsTrackerOver) {
  Tracked* a = Add("A", {0, 0, 100, 100});
  C()->Highlight(D(a));
  CQkTracker* highlight = C()->GetTracker(D(a));
  ASSERT_NE(highlight, nullptr);
  EXPECT_EQ(C()->IsSelected(D(a)), 0);
  C()->Select(D(a));
  EXPECT_EQ(C()->GetSelectionCount(), 1);
  EXPECT_EQ(CountHighlights(), 0);
  // The same pointer and a single tracker made show that the highlight's tracker was handed to the
  // selection, not deleted and built anew.
  EXPECT_EQ(C()->GetTracker(D(a)), highlight);
  EXPECT_EQ(D(a)->trackersMade, 1);
  C()->Select(D(a));  // again: nothing changes
  EXPECT_EQ(C()->GetSelectionCount(), 1);
  EXPECT_EQ(D(a)->trackersMade, 1);
}

TEST_F(SelectionTest, DeselectDemotesATrackerWhoseStateIsZero) {
  Tracked* a = Add("A", {0, 0, 100, 100});
  C()->Select(D(a));
  CQkTracker* tracker = C()->GetTracker(D(a));
  // Highlighting a selected object changes what Deselect does: the tracker then goes to the
  // highlights with its pointer unchanged, and the Unhighlight further down is what gives it back.
  C()->Highlight(D(a));  // the state switch goes to 0
  C()->Deselect(D(a));
  EXPECT_EQ(C()->IsSelected(D(a)), 0);
  EXPECT_EQ(C()->GetTracker(D(a)), tracker);
  EXPECT_EQ(CountHighlights(), 1);
  C()->Unhighlight(D(a));
  EXPECT_EQ(C()->GetTracker(D(a)), nullptr);
  EXPECT_EQ(g_liveTrackers, 0);
}

TEST_F(SelectionTest, EntriesCountFromTheNewestAndTheFirstIsTheOldest) {
  Tracked* a = Add("A", {0, 0, 10, 10});
  Tracked* b = Add("B", {20, 0, 30, 10});
  Tracked* c = Add("C", {40, 0, 50, 10});
  for (Tracked* o : {a, b, c}) C()->Select(D(o));
  EXPECT_EQ(C()->GetSelectionEntry(0), C()->GetTracker(D(c)));
  EXPECT_EQ(C()->GetSelectedObject(1), b);
  EXPECT_EQ(C()->GetSelectedObject(2), a);
  EXPECT_EQ(C()->GetSelectionEntry(3), nullptr);
  EXPECT_EQ(C()->GetSelectionEntry(-1), nullptr);
  EXPECT_EQ(C()->GetFirstSelected(), a);
  C()->ClearSelection();
  EXPECT_EQ(C()->GetFirstSelected(), nullptr);
  EXPECT_EQ(g_liveTrackers, 0);
}

TEST_F(SelectionTest, WalksInEachOrderAndOrderTwoSkipsWhatAGraphHolds) {
  Tracked* graph = Add("G", {0, 0, 300, 300});
  Tracked* inside = Add("X", {10, 10, 50, 50}, graph);
  Tracked* other = Add("Y", {400, 0, 450, 50});
  C()->Select(D(inside));
  C()->Select(D(graph));
  C()->Select(D(other));
  EXPECT_EQ(Walk(1), (std::vector<CQkGraphObject*>{inside, graph, other}));
  EXPECT_EQ(Walk(0), (std::vector<CQkGraphObject*>{other, graph, inside}));
  std::vector<CQkGraphObject*> tops = Walk(2);
  EXPECT_EQ(tops.size(), 2u);
  EXPECT_EQ(std::count(tops.begin(), tops.end(), inside), 0);
  // The outermost selected ancestor stands for the object inside.
  EXPECT_EQ(C()->GetSelectedAncestor(D(inside)), C()->GetTracker(D(graph)));
  C()->Deselect(D(graph));
  // With no selected ancestor the drawer passed in comes back, not its tracker, so a caller can
  // get either kind of item.
  EXPECT_EQ(C()->GetSelectedAncestor(D(inside)), D(inside));
}

TEST_F(SelectionTest, SelectAllTakesNestedObjectsToo) {
  Tracked* graph = Add("G", {0, 0, 300, 300});
  Add("X", {10, 10, 50, 50}, graph);
  Add("Y", {400, 0, 450, 50});
  C()->SelectAll();
  EXPECT_EQ(C()->GetSelectionCount(), 3);
}

// An entry that its own Unhighlight cannot find (its tracker names no item
// any more) still leaves the list, so the loop ends.
TEST_F(SelectionTest, ClearHighlightsEndsOnATrackerThatNamesNoItem) {
  Tracked* a = Add("A", {0, 0, 10, 10});
  Tracked* b = Add("B", {20, 0, 30, 10});
  C()->Highlight(D(a));
  C()->Highlight(D(b));
  D(a)->last->lost = true;
  C()->ClearHighlights();
  EXPECT_EQ(CountHighlights(), 0);
  EXPECT_EQ(C()->GetTracker(D(a)), nullptr);
  EXPECT_EQ(g_liveTrackers, 0);
}

// A delete that leaves its object in place must not keep the loop going.
TEST_F(SelectionTest, DeleteSelectionEndsWhenTheDeleteKeepsTheObject) {
  Tracked* a = Add("A", {0, 0, 10, 10});
  Tracked* b = Add("B", {20, 0, 30, 10});
  C()->Select(D(a));
  C()->Select(D(b));
  // The handler answers 1 and deletes nothing, so the selection cannot shrink through objects
  // leaving the sheet; DeleteSelection has to drop the entries itself. The previous handler is put
  // back for the tests that follow.
  CmdObjectCommandHandler previous = CmdSetObjectCommandHandler([](CQkCmdObject*, const int16_t*) { return 1; });
  C()->DeleteSelection();
  CmdSetObjectCommandHandler(previous);
  EXPECT_EQ(C()->GetSelectionCount(), 0);
  EXPECT_EQ(fixture.sheet->GetObjectCount(), 2);
  EXPECT_EQ(g_liveTrackers, 0);
}

TEST_F(SelectionTest, DeleteSelectionDeletesThroughTheObjectCommand) {
  Tracked* graph = Add("G", {0, 0, 300, 300});
  Add("X", {10, 10, 50, 50}, graph);
  Tracked* y = Add("Y", {400, 0, 450, 50});
  C()->SelectAll();
  C()->Deselect(D(y));
  // G and X are both selected, one inside the other, so a delete of G may take X's entry out of
  // the selection while the loop runs. Y was deselected and is what remains.
  C()->DeleteSelection();
  EXPECT_EQ(C()->GetSelectionCount(), 0);
  EXPECT_EQ(fixture.sheet->GetObjectCount(), 1);
  EXPECT_TRUE(fixture.sheet->Contains(y));
}

// An object that leaves the sheet takes its trackers with it, a highlight
// tracker kept by a demotion too.
TEST_F(SelectionTest, ALeavingObjectGivesBackItsHighlightTracker) {
  Tracked* a = Add("A", {0, 0, 10, 10});
  Tracked* b = Add("B", {20, 0, 30, 10});
  C()->Select(D(a));
  C()->Highlight(D(a));
  C()->Deselect(D(a));  // demoted: a highlight now
  C()->Select(D(b));
  // One live tracker belongs to the selection and the other is a demoted highlight, so the two
  // removals below have to find their trackers in different sets.
  EXPECT_EQ(g_liveTrackers, 2);
  fixture.sheet->RemoveObject(a);
  fixture.sheet->RemoveObject(b);
  EXPECT_EQ(CountHighlights(), 0);
  EXPECT_EQ(C()->GetSelectionCount(), 0);
  EXPECT_EQ(g_liveTrackers, 0);
}

// Texts by object; the command takes the objects that have one.
class TextCommand : public CQkValueCommand {
 public:
  // Keeps the text of the object just accepted, so GetText must be read before the next Accepts. A
  // refusal leaves the earlier text in place.
  int Accepts(CQkCmdObject* object, int32_t, int32_t) override {
    auto it = texts.find(object);
    if (it == texts.end()) return 0;
    held_ = it->second;
    return 1;
  }
  CString GetText() override { return held_; }
  std::map<CQkCmdObject*, std::string> texts;

 private:
  std::string held_;
};

// Objects are taken from the oldest selection on, skipping those not accepted. The answer is 0 for
// none, 1 for a common text and 2 for a difference. "A", "A", "B" gives 1 because the third is not
// reached; a single accepted object gives 1; two empty texts give 2. The value is empty unless the
// answer is 1.
TEST_F(SelectionTest, CommonValueLooksAtTheFirstTwoAcceptedObjects) {
  Tracked* o[4] = {Add("A", {0, 0, 10, 10}), Add("B", {20, 0, 30, 10}), Add("C", {40, 0, 50, 10}),
                   Add("D", {60, 0, 70, 10})};
  struct Case {
    std::vector<const char*> texts;  // null: not accepted
    int result;
    std::string value;
  } cases[] = {
      {{"A", "A", "B"}, 1, "A"},       {{"A", "B"}, 2, ""},  {{nullptr, "A", nullptr, "A"}, 1, "A"},
      {{nullptr, nullptr}, 0, ""},     {{"", ""}, 2, ""},    {{"A"}, 1, "A"},
      {{"A", nullptr, "B", "A"}, 2, ""},
  };
  for (const Case& c : cases) {
    C()->ClearSelection();
    UtlRef<TextCommand> command(new TextCommand);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      C()->Select(D(o[i]));
      if (c.texts[i]) command->texts[o[i]] = c.texts[i];
    }
    EXPECT_EQ(C()->QueryCommonValue(command.get()), c.result) << c.texts.size();
    EXPECT_EQ(C()->GetCommonValue(), c.value);
  }
}

// The expected values fit adding half a step and dropping the remainder toward zero: 14 + 5 = 19
// gives 10, 15 + 5 = 20 gives 20, but -14 + 5 = -9 gives 0. 32767 would round to 32770, past
// sixteen bits, so it goes to 32760 instead. A step of 0 or less leaves its axis alone.
TEST_F(SelectionTest, SnapRoundsToTheGridWithinSixteenBits) {
  struct Case {
    int16_t gx, gy;
    POINT in, out;
  } cases[] = {
      {10, 10, {14, 15}, {10, 20}},         {10, 10, {-14, -15}, {0, -10}},
      {0, 10, {14, 15}, {14, 20}},          {-5, 0, {14, 15}, {14, 15}},
      {10, 10, {32767, -32768}, {32760, -32760}}, {10, 10, {32764, -32764}, {32760, -32750}},
      {7, 7, {32767, -32767}, {32767, -32760}},   {3, 3, {-32768, 32766}, {-32766, 32766}},
  };
  for (const Case& c : cases) {
    SIZE steps{c.gx, c.gy};
    C()->SetSnapGrid(&steps);
    POINT p = c.in;
    C()->SnapPoint(&p);
    EXPECT_EQ(p.x, c.out.x) << c.gx << " " << c.in.x;
    EXPECT_EQ(p.y, c.out.y) << c.gy << " " << c.in.y;
  }
}

// A tool that logs what the controller hands it.
class LogTool : public CQkMouseTool {
 public:
  void ButtonDown(uint32_t, POINT*) override { log.push_back("down"); }
  void BeginDrag(uint32_t, POINT* p) override { log.push_back("begin " + std::to_string(p->x)); }
  void DragTo(uint32_t, POINT* p) override { log.push_back("to " + std::to_string(p->x)); }
  void EndDrag(uint32_t, POINT*, int) override { log.push_back("end"); }
  uint16_t ToolAfterClick(int16_t) override { return afterClick; }
  std::vector<std::string> log;
  uint16_t afterClick = kQkPointerTool;
};

TEST_F(SelectionTest, TheMouseReachesTheToolOnlyAfterAPress) {
  ReadyForTheMouse();
  UtlRef<LogTool> tool(new LogTool);
  C()->SetTool(tool.get(), 1);
  EXPECT_EQ(C()->GetToolId(), 1);
  C()->OnMouseMove(0, {5, 5});
  EXPECT_TRUE(tool->log.empty());
  POINT down{1, 1};
  C()->OnButtonDown(0, &down);
  C()->OnMouseMove(0, {5, 5});
  C()->OnMouseMove(0, {7, 7});
  C()->OnButtonUp(0, {7, 7});
  // The begin carries the press point, x = 1, and not the place of the first move, which follows
  // as "to 5".
  EXPECT_EQ(tool->log, (std::vector<std::string>{"down", "begin 1", "to 5", "to 7", "end"}));
  EXPECT_EQ(C()->GetMouseState(), 0);
  // A right press during a drag ends it.
  tool->log.clear();
  C()->OnButtonDown(0, &down);
  C()->OnMouseMove(0, {5, 5});
  POINT right{5, 5};
  // No release is sent in this part, yet the tool gets its end and the mouse state is back at 0.
  C()->OnRightButtonDown(0, &right);
  EXPECT_EQ(tool->log, (std::vector<std::string>{"down", "begin 1", "to 5", "end"}));
  EXPECT_EQ(C()->GetMouseState(), 0);
}

TEST_F(SelectionTest, AClickWithAnotherToolGoesToANewPointerTool) {
  Tracked* a = Add("A", {0, 0, 100, 100});
  ReadyForTheMouse();
  UtlRef<LogTool> tool(new LogTool);
  // The tool's answer after a click is its own id, 41260, yet the controller ends on the pointer
  // tool and hands it the click, so A, which contains (50, 50), is selected.
  tool->afterClick = 41260;
  C()->SetTool(tool.get(), 41260);
  POINT at{50, 50};
  C()->OnButtonDown(0, &at);
  C()->OnButtonUp(0, at);
  EXPECT_EQ(C()->GetToolId(), kQkPointerTool);
  EXPECT_EQ(C()->IsSelected(D(a)), 1);  // the pointer tool got the click
}

class RightClickSheet : public CQkGraphSheet {
 public:
  int RightClick(int16_t mode) override {
    clicks.push_back(mode);
    return 1;
  }
  std::vector<int> clicks;
};

class RightClicked : public Tracked {
 public:
  using Tracked::Tracked;
  int RightClick(int16_t mode) override {
    clicks.push_back(mode);
    return 1;
  }
  std::vector<int> clicks;
};

// The fixture's sheet is replaced before Attach, so the controller works on the sheet that counts
// clicks. The object added last is the topmost: (75, 75) lies inside both boxes and goes to B
// alone, while (300, 300) hits neither and goes to the sheet.
TEST(SheetRightClick, GoesToTheTopmostObjectHitOrElseTheSheet) {
  ViewFixture fixture;
  UtlRef<RightClickSheet> sheet(new RightClickSheet);
  fixture.sheet = UtlRef<CQkGraphSheet>(sheet.get());
  fixture.Attach();
  UtlRef<RightClicked> below(new RightClicked("A", {0, 0, 100, 100}));
  UtlRef<RightClicked> above(new RightClicked("B", {50, 50, 150, 150}));
  sheet->AddObject(below.get());
  sheet->AddObject(above.get());
  POINT both{75, 75}, paper{300, 300};
  fixture.Controller()->OnRightButtonDown(0, &both);
  fixture.Controller()->OnRightButtonDown(0, &paper);
  EXPECT_EQ(above->clicks, std::vector<int>{1});
  EXPECT_TRUE(below->clicks.empty());
  EXPECT_EQ(sheet->clicks, std::vector<int>{1});
}


// A box placed as an inner box at an offset (inner mode 0), hit wherever
// the pointer is.
class InnerBox : public Object {
 public:
  explicit InnerBox(QkPointValue position) : Object("I") {
    // The four ids are those InnerBoxDrawer gives its tracker: position, size, inner offset and
    // inner size. Only the position varies between boxes.
    points = {{1341, position}, {1014, {100, 100}}, {1166, {50, 50}}, {1167, {100, 100}}};
  }
  int ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) override {
    auto it = points.find(record->GetAttributeId());
    if (it == points.end() || record->GetKind() != CQkAttrValue::kPoint) return 0;
    if (get)
      record->Point() = it->second;
    else
      it->second = record->Point();
    return 1;
  }
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  std::map<uint16_t, QkPointValue> points;
  int trackersMade = 0;
};

class InnerBoxDrawer : public sheet_test::Drawer {
 public:
  InnerBoxDrawer(InnerBox* box, CQkSheetController* host) : Drawer(box, host), box_(box) {}
  CQkCmdItem* HitTest(const POINT*) override { return this; }
  CQkCmdItem* CreateTracker() override {
    ++box_->trackersMade;
    return new CQkRectTracker(this, 1, 1341, 1014, 1166, 1167, 0);
  }

 private:
  InnerBox* box_;
};

// Defined down here because InnerBoxDrawer must be complete before one can be made, and that class
// in turn uses InnerBox.
CQkCmdItem* InnerBox::CreateDrawer(CQkSheetController* host) { return new InnerBoxDrawer(this, host); }

// A click inside the inner box but outside the outer one deselects
// the box before the click selects it again (a second tracker); inside both
// it keeps its tracker.
TEST_F(SelectionTest, AClickInTheInnerBoxOnlyDeselectsOutsideTheOuterBox) {
  // The inner box spans 50 to 150 on both axes in all three cases: offset 50, size 100. The outer
  // box runs from 250 to 350 in the first case and from 10 to 110 in the others. So (100, 100) and
  // (140, 140) are in the inner box only, and (60, 60) is in both.
  struct Case {
    QkPointValue position;  // the outer box starts at position + (50, 50)
    POINT click;
    int trackers;
  } cases[] = {{{200, 200}, {100, 100}, 2}, {{-40, -40}, {60, 60}, 1}, {{-40, -40}, {140, 140}, 2}};
  for (const Case& c : cases) {
    UtlRef<InnerBox> box(new InnerBox(c.position));
    fixture.sheet->AddObject(box.get());
    C()->Select(C()->GetDrawer(box.get()));
    UtlRef<CQkSelectTool> tool(new CQkSelectTool(C()));
    POINT at = c.click;
    tool->ButtonDown(0, &at);
    // The Select above made the first tracker; a count of 2 means that the press dropped it and
    // built another.
    EXPECT_EQ(box->trackersMade, c.trackers) << c.click.x;
    EXPECT_EQ(C()->IsSelected(C()->GetDrawer(box.get())), 1) << c.click.x;
    EXPECT_EQ(QkGetToolHitItem(), nullptr);  // published only while the press is handled
    C()->ClearSelection();
    fixture.sheet->RemoveObject(box.get());
  }
}

}  // namespace
