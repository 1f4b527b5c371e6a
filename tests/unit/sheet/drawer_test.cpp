/*
 * Checks the plain drawer between its object and its host: when it paints, what it tells the host,
 * and how it converts points. The object supplies bounds and units, the host supplies the surface
 * and the sheet's converter, and each test leaves out one or more of them to see the call do
 * nothing or answer 0. Where order matters, object and host write to one shared log.
 */
#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace {

using sheet_test::Drawer;
using sheet_test::Host;
using sheet_test::Object;
using sheet_test::ViewFixture;

UtlRef<CQkConverter> InchesUnits() { return UtlRef<CQkConverter>(new CQkUnitObject({0.0f, kQkUnitsInches})); }

UtlRef<CQkConverter> SheetContext() {
  UtlRef<CQkUnitObject> units(new CQkUnitObject);
  return UtlRef<CQkConverter>(new CQkCoordConverter(units.get()));
}

TEST(Drawer, RedrawPaintsOnlyOnTheHostsSheetSurface) {
  UtlRef<Object> object(new Object("A"));
  Host host;
  UtlRef<Drawer> drawer(new Drawer(object.get(), &host));
  // The host has no surface yet, so Redraw must return without painting.
  drawer->Redraw();
  EXPECT_EQ(drawer->paints, 0);

  UtlRef<CQkDrawingSurface> surface(new CQkDrawingSurface);
  host.surface = surface.get();
  drawer->Redraw();
  EXPECT_EQ(drawer->paints, 1);
  EXPECT_EQ(surface->ReferenceCount(), 1);  // the call's reference is given back
}

TEST(Drawer, InvalidateBoundsWithoutBoundsAnswers0AndTouchesNoRegion) {
  ViewFixture f;
  Object* object = f.Add("A");
  object->hasBounds = false;
  f.Attach();
  auto* drawer = static_cast<Drawer*>(f.Controller()->GetDrawer(object));
  ASSERT_NE(drawer, nullptr);
  RECT box{};
  // Mode picks the region, so both modes are tried and both regions looked at each time. With
  // bounds, mode 0 marks region 0 and leaves region 1 empty.
  for (int16_t mode : {0, 1}) {
    EXPECT_EQ(drawer->InvalidateBounds(mode), 0);
    EXPECT_EQ(f.Controller()->GetRegionBox(0, &box), 0);
    EXPECT_EQ(f.Controller()->GetRegionBox(1, &box), 0);
  }
  object->hasBounds = true;
  EXPECT_EQ(drawer->InvalidateBounds(0), 1);
  EXPECT_EQ(f.Controller()->GetRegionBox(0, &box), 1);
  EXPECT_EQ(f.Controller()->GetRegionBox(1, &box), 0);
}

TEST(Drawer, InvalidateBoundsWithoutHostAnswers0) {
  UtlRef<Object> object(new Object("A"));
  UtlRef<Drawer> drawer(new Drawer(object.get(), nullptr));
  EXPECT_EQ(drawer->InvalidateBounds(0), 0);
}

TEST(Drawer, RenderWithoutHostDrawsTheContentsOnceAndNothingElse) {
  std::vector<std::string> log;
  UtlRef<Object> object(new Object("A"));
  object->log = &log;
  UtlRef<Drawer> drawer(new Drawer(object.get(), nullptr));
  drawer->Render();
  // Without a host there is nobody to tell, so the log has no "invalidate" around the contents.
  EXPECT_EQ(log, std::vector<std::string>{"contents A"});
  EXPECT_EQ(drawer->paints, 0);
}

TEST(Drawer, RenderTellsTheHostBeforeAndAfterTheContents) {
  std::vector<std::string> log;
  UtlRef<Object> object(new Object("A"));
  object->log = &log;
  Host host;
  // Host and object share one vector; two separate logs could not show that the contents come
  // between the two notices.
  host.log = &log;
  UtlRef<Drawer> drawer(new Drawer(object.get(), &host));
  drawer->Render();
  EXPECT_EQ(log, (std::vector<std::string>{"invalidate", "contents A", "invalidate"}));
}

TEST(Drawer, TransformsGoFromInchesToSheetUnitsAndBack) {
  UtlRef<Object> object(new Object("A"));
  object->units = InchesUnits();
  Host host;
  host.converter = SheetContext();
  UtlRef<Drawer> drawer(new Drawer(object.get(), &host));
  QkPointValue start{1.25f, 2.5f}, sheet{0, 0}, back{0, 0};
  drawer->TransformForward(&start, &sheet);
  // At 455 units to the inch, 1.25 gives 568.75 and 2.5 gives 1137.5; whole units are stored, so
  // 569 and 1138.
  EXPECT_EQ(sheet.x, 569.0f);
  EXPECT_EQ(sheet.y, 1138.0f);
  drawer->TransformBackward(&sheet, &back);
  // The rounding cannot be undone: 2.5 comes back as 1138 / 455, about 2.5011. That is off by half
  // a unit, so a tolerance of one unit is enough.
  EXPECT_NEAR(back.x, start.x, 1.0 / 455);
  EXPECT_NEAR(back.y, start.y, 1.0 / 455);
}

TEST(Drawer, TransformsWithAConverterMissingLeaveTheDestination) {
  struct Case {
    bool units;
    bool context;
  };
  for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    UtlRef<Object> object(new Object("A"));
    if (c.units) object->units = InchesUnits();
    Host host;
    if (c.context) host.converter = SheetContext();
    UtlRef<Drawer> drawer(new Drawer(object.get(), &host));
    // A value neither conversion of 1 would plausibly give, so it still being there shows that
    // neither direction wrote anything.
    QkPointValue source{1, 1}, destination{-7, -7};
    drawer->TransformForward(&source, &destination);
    drawer->TransformBackward(&source, &destination);
    EXPECT_EQ(destination.x, -7.0f);
    EXPECT_EQ(destination.y, -7.0f);
  }
}

// Keeps what it is handed as plain pointers, to be compared only while the object and the host
// still hold the converters. SetContext answers 7 and SetUnitObject 1, so the result shows whose
// answer SetupConverter passes on.
class Target : public CQkConverterTarget {
 public:
  int SetUnitObject(CQkConverter* u) override {
    units = u;
    return 1;
  }
  int SetContext(CQkConverter* c) override {
    context = c;
    return 7;
  }
  CQkConverter* units = nullptr;
  CQkConverter* context = nullptr;
};

TEST(Drawer, SetupConverterHandsOverUnitsThenContext) {
  UtlRef<Object> object(new Object("A"));
  Host host;
  UtlRef<Drawer> drawer(new Drawer(object.get(), &host));
  UtlRef<Target> target(new Target);
  EXPECT_EQ(drawer->SetupConverter(target.get()), 0);  // neither
  object->units = InchesUnits();
  EXPECT_EQ(drawer->SetupConverter(target.get()), 0);  // no context
  // The units were there but were not handed over: both converters must be found before the target
  // is touched, so it is never left half set up.
  EXPECT_EQ(target->units, nullptr);
  host.converter = SheetContext();
  EXPECT_EQ(drawer->SetupConverter(target.get()), 7);
  EXPECT_EQ(target->units, object->units.get());
  EXPECT_EQ(target->context, host.converter.get());
}

TEST(Drawer, HoldsItsObjectAndANullObjectIsAllowed) {
  int destroyed = 0;
  auto* object = new Object("A");
  object->destroyed = &destroyed;
  // A new object starts with no references. This one is the test's own, so the drawer's makes 2,
  // and the object survives the drawer until the release below.
  object->AddReference();
  {
    UtlRef<Drawer> drawer(new Drawer(object, nullptr));
    EXPECT_EQ(object->ReferenceCount(), 2);
  }
  EXPECT_EQ(object->ReferenceCount(), 1);
  object->ReleaseReference();
  EXPECT_EQ(destroyed, 1);

  UtlRef<Drawer> empty(new Drawer(nullptr, nullptr));
  EXPECT_EQ(empty->GetGraphObject(), nullptr);
  EXPECT_EQ(empty->GetObjectContext(), nullptr);
  empty->Redraw();
  empty->Render();
  // The one run comes from Render; Redraw draws no contents.
  EXPECT_EQ(empty->contents, 1);
}

TEST(Drawer, DefaultsOfTheBase) {
  // The base class itself, with neither object nor host. Its answers of 0 or null are what a
  // derived drawer gives for whatever it does not override, and the null arguments must be
  // accepted.
  UtlRef<CQkDrawer> drawer(new CQkDrawer(nullptr, nullptr));
  QkRect bounds{1, 2, 3, 4};
  EXPECT_EQ(drawer->GetBounds(&bounds), 0);
  EXPECT_EQ(drawer->HitTest(nullptr), nullptr);
  EXPECT_EQ(drawer->CreateTracker(), nullptr);
  EXPECT_EQ(drawer->CreateDragFeedback(nullptr, nullptr), 0);
  EXPECT_EQ(drawer->QueryInfo(5), 0);
  EXPECT_EQ(drawer->Draw(nullptr), 0);
  EXPECT_EQ(drawer->GetAuxiliary(), 0);
}

}  // namespace
