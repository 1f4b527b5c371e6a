#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qkgsys.h"

namespace {

TEST(SheetUnitsRounding, InchesToSheetAddAHalfTruncateAndSaturate) {
  struct Case {
    double inches;
    int16_t sheet;
  };
  // The rule is inches * 455 + 0.5, cut towards zero. So 2.5 gives 1137.5 + 0.5 = 1138, while
  // -0.25 gives -113.75 + 0.5 = -113.25 and then -113, not the nearer -114. Results outside
  // int16_t stop at its ends, and NaN becomes 0.
  const Case cases[] = {{1.0, 455},       {2.5, 1138},       {1.25, 569},       {1.4 / 455, 1},
                        {1.5 / 455, 2},   {-1.7 / 455, -1},  {-0.25, -113},     {1000.0, 32767},
                        {-1000.0, -32768}, {std::nan(""), 0}, {INFINITY, 32767}};
  for (const Case& c : cases) EXPECT_EQ(GsysInchesToSheet(c.inches), c.sheet) << c.inches;
  EXPECT_FLOAT_EQ(GsysSheetToInches(455), 1.0f);
}

TEST(UnionRect, HoldsBothWhateverTheirCornerOrder) {
  // Members run x0, y0, x1, y1. Rectangle a has both pairs reversed and b has its y pair reversed,
  // so taking x0 and y0 as the minimum without sorting would give wrong corners.
  QkRect a{10, 20, 0, 5}, b{-3, 40, 8, 30};
  QkRect u = GsysUnionRect(a, b);
  EXPECT_EQ(u.x0, -3);
  EXPECT_EQ(u.y0, 5);
  EXPECT_EQ(u.x1, 10);
  EXPECT_EQ(u.y1, 40);
}

TEST(Converters, TheUnitObjectAnswersItsUnitsAndConvertsPoints) {
  UtlRef<CQkUnitObject> units(new CQkUnitObject({0.0f, kQkUnitsPoints}));
  CQkAttrValue record(kGsysUnitsAttribute, QkFloatCode{0.0f, 0});
  ASSERT_EQ(record.Fill(units.get()), 1);
  EXPECT_EQ(record.FloatCode().code, kQkUnitsPoints);
  record.FloatCode().code = kQkUnitsCentimetres;
  EXPECT_EQ(record.Apply(units.get(), nullptr), 1);
  // 2.54 cm is one inch, so the system side of the converter is in inches.
  QkPointValue cm{2.54f, 5.08f}, inches{0, 0}, back{0, 0};
  EXPECT_EQ(units->ToSystem(&cm, &inches), 1);
  EXPECT_FLOAT_EQ(inches.x, 1.0f);
  EXPECT_FLOAT_EQ(inches.y, 2.0f);
  units->FromSystem(&inches, &back);
  EXPECT_FLOAT_EQ(back.y, 5.08f);
  // A null source point is refused with 0 instead of being read.
  EXPECT_EQ(units->ToSystem(nullptr, &inches), 0);
}

TEST(Converters, TheCoordinateConverterGoesBetweenInchesAndSheetUnits) {
  UtlRef<CQkUnitObject> units(new CQkUnitObject);
  UtlRef<CQkCoordConverter> converter(new CQkCoordConverter(units.get()));
  EXPECT_EQ(converter->GetUnitObject(), units.get());
  QkPointValue inches{1.25f, -2.5f}, device{0, 0}, back{0, 0};
  converter->FromSystem(&inches, &device);
  // 1.25 * 455 = 568.75, plus 0.5 is 569.25, cut to 569.
  EXPECT_EQ(device.x, 569.0f);
  EXPECT_EQ(device.y, -1137.0f);  // -1137.5 + 0.5, truncated
  converter->ToSystem(&device, &back);
  // The device value was rounded, so the way back is exact to about one sheet unit: 569 / 455 is
  // 1.2505.
  EXPECT_NEAR(back.x, 1.25, 1.0 / 455);
  CQkAttrValue record(kGsysUnitsAttribute, QkFloatCode{0.0f, 9});
  // The coordinate converter answers the units attribute from its unit object, which is in inches
  // unless told otherwise. The converter built on nullptr below has nothing to answer from, so
  // Fill gives 0.
  EXPECT_EQ(record.Fill(converter.get()), 1);
  EXPECT_EQ(record.FloatCode().code, kQkUnitsInches);
  UtlRef<CQkCoordConverter> bare(new CQkCoordConverter(nullptr));
  EXPECT_EQ(record.Fill(bare.get()), 0);
}

// A graph, so that it has attributes to change.
class Named : public CQkGraphBase {
 public:
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string name;
};

// A controller that notes which objects join, leave and change.
class Listener : public CQkSheetController {
 public:
  CQkDrawingSurface* GetSheetSurface() override { return nullptr; }
  void SetPassSurface(CQkDrawingSurface*) override {}
  CQkConverter* GetConverter() override { return nullptr; }
  void SetConverter(CQkConverter*) override {}
  void SetSnapGrid(const SIZE*) override {}
  void SnapPoint(POINT*) override {}
  CQkCmdItem* GetSelectedAncestor(CQkCmdItem* entry) override { return entry; }
  int DeleteSelection() override { return 0; }
  int AttachObject(CQkGraphObject* o) override { return Note("attach ", o); }
  int DetachObject(CQkGraphObject* o) override { return Note("detach ", o); }
  int OnObjectChanged(CQkGraphObject* o) override { return Note("change ", o); }
  int Note(const char* what, CQkGraphObject* o) {
    // The cast is unchecked, so a Listener may be attached only to sheets whose objects are Named.
    log.push_back(what + static_cast<Named*>(o)->name);
    return 1;
  }
  std::vector<std::string> log;
};

// Lists the names in stacking order, bottom first. The lambda captures nothing, so that it
// converts to a plain function pointer; the list travels through the void* argument.
std::vector<std::string> Order(CQkGraphSheet* sheet) {
  std::vector<std::string> names;
  sheet->Visit(0, [](CQkGraphObject* o, void* n) {
    static_cast<std::vector<std::string>*>(n)->push_back(static_cast<Named*>(o)->name);
    return 1;
  }, &names);
  return names;
}

struct SheetFixture {
  Named* Add(const char* name, Named* parent = nullptr) {
    // The local reference ends with this method. The sheet's own reference keeps the object alive,
    // so the returned pointer is good while the object stays on the sheet.
    UtlRef<Named> object(new Named(name));
    sheet->AddObject(object.get(), parent);
    return object.get();
  }
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
};

TEST(GraphSheet, ChildrenFollowTheirParentInStackingOrder) {
  SheetFixture f;
  Named* g = f.Add("G");
  f.Add("A");
  Named* c = f.Add("C", g);
  f.Add("D", c);
  f.Add("E", g);
  Named* outsider = new Named("X");
  // The sheet never takes X, so this reference is what frees it.
  UtlRef<Named> keep(outsider);
  f.Add("F", outsider);  // a parent that is not on the sheet
  // A joined before C, yet C, D and E stand ahead of it because a parent's whole subtree comes
  // before the next sibling. F's parent is unknown to the sheet, so F goes to the top level at the
  // end.
  EXPECT_EQ(Order(f.sheet.get()), (std::vector<std::string>{"G", "C", "D", "E", "A", "F"}));
  EXPECT_EQ(c->GetOwner(), g);
  f.sheet->AddObject(g);  // already there
  EXPECT_EQ(f.sheet->GetObjectCount(), 6);
}

TEST(GraphSheet, AVisitStopsWhenTheCallbackAnswers0) {
  SheetFixture f;
  f.Add("A");
  f.Add("B");
  int seen = 0;
  // The first call raises the counter to 1, which is not below 1, so the callback answers 0 and B
  // is never reached. Visit passes that 0 on.
  EXPECT_EQ(f.sheet->Visit(0, [](CQkGraphObject*, void* n) { return ++*static_cast<int*>(n) < 1 ? 1 : 0; }, &seen),
            0);
  EXPECT_EQ(seen, 1);
  // With no callback there is nothing to stop the visit, so it counts as completed.
  EXPECT_EQ(f.sheet->Visit(0, nullptr, nullptr), 1);
}

TEST(GraphSheet, TheControllerHearsOfObjectsJoiningLeavingAndChanging) {
  SheetFixture f;
  Named* g = f.Add("G");
  Named* a = f.Add("A");
  UtlRef<Listener> listener(new Listener);
  // G and A are already on the sheet; attaching reports them to the new controller, which is why
  // the log begins with both.
  f.sheet->AttachController(listener.get());
  Named* c = f.Add("C", g);
  f.sheet->ReportChange(a);
  // SetUpdating returns the earlier state, so callers can restore it instead of assuming it was
  // on.
  int previous = f.sheet->SetUpdating(0);
  EXPECT_EQ(previous, 1);
  f.sheet->ReportChange(a);  // held: not told
  f.sheet->SetUpdating(previous);
  f.sheet->RemoveObject(g);  // with its child
  f.sheet->RemoveObject(c);  // gone already
  EXPECT_EQ(listener->log, (std::vector<std::string>{"attach G", "attach A", "attach C", "change A", "detach G",
                                                      "detach C"}));
  EXPECT_EQ(Order(f.sheet.get()), std::vector<std::string>{"A"});
  f.sheet->DetachController(listener.get());
  f.sheet->RemoveObject(a);
  EXPECT_EQ(listener->log.size(), 6u);
}

TEST(GraphSheet, ReadinessWorkAndStatus) {
  SheetFixture f;
  EXPECT_EQ(f.sheet->IsReadyToDraw(), 1);
  EXPECT_EQ(f.sheet->HasPendingWork(), 0);
  f.sheet->SetReadyToDraw(0);
  f.sheet->SetPendingWork(5);
  EXPECT_EQ(f.sheet->IsReadyToDraw(), 0);
  // Pending work was set to 5 but is answered as a plain 1.
  EXPECT_EQ(f.sheet->HasPendingWork(), 1);
  CQkSheetStatus* status = f.sheet->GetStatusObject();
  ASSERT_NE(status, nullptr);
  status->SetPending(true);
  status->Complete();
  EXPECT_FALSE(status->IsPending());
  f.sheet->BeginDrawing();
  EXPECT_EQ(f.sheet->IsDrawing(), 1);
  f.sheet->EndDrawing();
  // An EndDrawing without its BeginDrawing leaves the sheet not drawing.
  f.sheet->EndDrawing();
  EXPECT_EQ(f.sheet->IsDrawing(), 0);
  UtlRef<CQkDocument> document(new CQkDocument);
  f.sheet->SetDocument(document.get());
  // One reference is held here and one by the sheet; setting nullptr gives the sheet's back.
  EXPECT_EQ(document->ReferenceCount(), 2);
  f.sheet->SetDocument(nullptr);
  EXPECT_EQ(document->ReferenceCount(), 1);
}

// The band tests work on closed rectangles, corners in any order.
TEST(BandTests, EnclosingAndMeeting) {
  const QkRect band{0, 0, 100, 100};
  struct Case {
    QkRect bounds;
    int encloses, meets;
    QkRect meeting;
  } cases[] = {
      {{10, 10, 90, 90}, 1, 1, {10, 10, 90, 90}},       {{0, 0, 100, 100}, 1, 1, {0, 0, 100, 100}},
      {{90, 10, 10, 90}, 1, 1, {10, 10, 90, 90}},       {{50, 50, 150, 150}, 0, 1, {50, 50, 100, 100}},
      {{100, 100, 200, 200}, 0, 1, {100, 100, 100, 100}}, {{101, 0, 200, 100}, 0, 0, {0, 0, 0, 0}},
      {{-50, -50, 200, 200}, 0, 1, {0, 0, 100, 100}},
  };
  // Edges count as inside: a rectangle equal to the band is enclosed, and one starting at (100,
  // 100) meets it in that single point, while one starting at x = 101 misses. Bounds larger than
  // the band are not enclosed, but their meeting is the whole band. Meetings come out with sorted
  // corners even where the bounds were reversed.
  for (const Case& c : cases) {
    EXPECT_EQ(GsysRectEncloses(band, c.bounds), c.encloses) << c.bounds.x0 << "," << c.bounds.y0;
    QkRect meeting{0, 0, 0, 0};
    EXPECT_EQ(GsysIntersectRect(&meeting, band, c.bounds), c.meets) << c.bounds.x0 << "," << c.bounds.y0;
    EXPECT_EQ(meeting.x0, c.meeting.x0);
    EXPECT_EQ(meeting.y0, c.meeting.y0);
    EXPECT_EQ(meeting.x1, c.meeting.x1);
    EXPECT_EQ(meeting.y1, c.meeting.y1);
  }
  const QkRect swapped{100, 100, 0, 0};
  EXPECT_EQ(GsysRectEncloses(swapped, {10, 10, 90, 90}), 1);
}

TEST(GraphSheet, VisitsTopmostFirstWithFlag1) {
  SheetFixture f;
  Named* g = f.Add("G");
  f.Add("C", g);
  f.Add("A");
  std::vector<std::string> seen;
  f.sheet->Visit(1,
                 [](CQkGraphObject* o, void* list) {
                   static_cast<std::vector<std::string>*>(list)->push_back(static_cast<Named*>(o)->name);
                   return 1;
                 },
                 &seen);
  // This is the exact reverse of the order with flag 0, so a child comes before its parent.
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "C", "G"}));
}

TEST(GraphSheet, ObjectsJoinTheCommandTree) {
  SheetFixture f;
  // This reference lets G be examined after the sheet has dropped it.
  UtlRef<Named> g(f.Add("G"));
  Named* c = f.Add("C", g.get());
  EXPECT_EQ(g->GetOwner(), f.sheet.get());
  // C hangs from G, so the sheet has one direct child although two objects are on it.
  EXPECT_EQ(f.sheet->GetChildCount(), 1);
  EXPECT_EQ(g->GetChild(0), c);
  EXPECT_EQ(c->GetRoot(), f.sheet.get());
  f.sheet->RemoveObject(g.get());
  EXPECT_EQ(f.sheet->GetObjectCount(), 0);
  EXPECT_EQ(f.sheet->GetChildCount(), 0);
  EXPECT_EQ(g->GetOwner(), nullptr);
  EXPECT_EQ(g->GetChild(0), c);  // its descendants stay its children
  // Leaving the sheet gave up every other reference to G.
  EXPECT_EQ(g->ReferenceCount(), 1);
}

}  // namespace

namespace {

TEST(GraphSheet, EveryAppliedValueIsAnObjectChangedNotice) {
  SheetFixture f;
  Named* g = f.Add("G");
  Named* c = f.Add("C", g);
  UtlRef<Listener> listener(new Listener);
  f.sheet->AttachController(listener.get());
  // Attaching has just logged G and C; clearing leaves the notices of the applied values alone.
  listener->log.clear();
  CQkAttrValue position(kGsysGraphPosition, QkPointValue{1, 2});
  EXPECT_EQ(position.Apply(c, nullptr), 1);
  UtlRef<Named> outsider(new Named("X"));
  EXPECT_EQ(position.Apply(outsider.get(), nullptr), 1);  // not on the sheet: no notice
  int previous = f.sheet->SetUpdating(0);
  EXPECT_EQ(position.Apply(g, nullptr), 1);  // held
  // Switching updates on again does not deliver the held notice for G, so the log still has one
  // entry.
  f.sheet->SetUpdating(previous);
  EXPECT_EQ(listener->log, std::vector<std::string>{"change C"});
  f.sheet->DetachController(listener.get());
}

TEST(GraphSheet, AProxyAppliesItsValuesAsOneUndoStep) {
  SheetFixture f;
  Named* g = f.Add("G");
  UtlRef<Named> outsider(new Named("X"));
  EXPECT_EQ(f.sheet->GetCommandProxy(outsider.get()), nullptr);
  EXPECT_EQ(f.sheet->GetChangeRecord(outsider.get()), nullptr);
  // The proxy comes with a reference for the caller, released below once the change is ended.
  CQkCommandProxy* proxy = f.sheet->GetCommandProxy(g);
  ASSERT_NE(proxy, nullptr);
  int before = CmdGetUndoCount(f.sheet.get());
  EXPECT_EQ(proxy->BeginChange(), 1);
  CQkAttrValue position(kGsysGraphPosition, QkPointValue{1, 2}), size(kGsysGraphSize, QkPointValue{3, 4});
  EXPECT_EQ(proxy->Apply(&position), 1);
  EXPECT_EQ(proxy->Apply(&size), 1);
  EXPECT_EQ(proxy->EndChange(), 1);
  proxy->ReleaseReference();
  // Two values applied between BeginChange and EndChange add one step, so the single undo below
  // sets both position and size back to 0.
  EXPECT_EQ(CmdGetUndoCount(f.sheet.get()), before + 1);
  EXPECT_FLOAT_EQ(g->GetPoint(kGsysGraphSize).x, 3);
  EXPECT_EQ(CmdUndo(f.sheet.get()), 1);
  EXPECT_FLOAT_EQ(g->GetPoint(kGsysGraphPosition).x, 0);
  EXPECT_FLOAT_EQ(g->GetPoint(kGsysGraphSize).x, 0);

  CQkChangeRecord* record = f.sheet->GetChangeRecord(g);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetObject(), g);
  record->ReleaseReference();
}

TEST(GraphSheet, AnActivatedSheetIsTheRootOfSetPaths) {
  UtlRef<CQkDocument> document(new CQkDocument);
  CQkDocument* previous = CmdGetCurrentDocument();
  // The current document is global state. A reference is taken because replacing it may drop the
  // last one, and the test has to put it back.
  if (previous) previous->AddReference();
  SheetFixture f;
  f.Add("G");
  f.sheet->SetDocument(document.get());
  f.sheet->Activate();
  EXPECT_EQ(CmdGetCurrentDocument(), document.get());
  EXPECT_EQ(CmdGetDocumentRoot(document.get()), f.sheet.get());
  EXPECT_EQ(CmdGetCurrentRoot(), f.sheet.get());
  // The root is cleared before the sheet goes, so that the document does not go on naming it.
  CmdSetDocumentRoot(document.get(), nullptr);
  CmdSetCurrentDocument(previous);
  if (previous) previous->ReleaseReference();
  f.sheet->SetDocument(nullptr);
}

}  // namespace
