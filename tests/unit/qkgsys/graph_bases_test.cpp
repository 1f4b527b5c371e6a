/*
 * Exercises the base classes for graphs, axes and titles, and the free functions around them:
 * rescaling, axis numbering, legacy conversions, column labels, float arrays and the library
 * start-up. Small subclasses supply or record what the bases ask of their hooks, and attribute
 * values are mostly set and read through CQkAttrValue records. The rescale switches and the
 * start-up count are shared by the whole process, so the tests that change them put them back
 * before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qkdsys.h"
#include "qkgsys.h"

namespace {

using Conversion = int16_t (*)(uint16_t legacyId, uint16_t attributeId, std::string* text);

class TestGraph : public CQkGraphBase {};

class TestAxis : public CQkAxisBase {
 public:
  explicit TestAxis(int kind) : kind_(kind) {}
  int GetAxisKind() const override { return kind_; }
  // The shift by 5 makes it visible that PrepareConverter has called this hook.
  void TranslateConverter(CQkCoordConverter* converter) override { converter->Translate(5, 0); }

 private:
  int kind_;
};

// Answers a default position and notes the extent it was asked for.
class PlacedTitle : public CQkTitleBase {
 public:
  int GetDefaultPosition(float length, float thickness, float* x, float* y) override {
    asked = {length, thickness};
    *x = 7;
    *y = 8;
    return 1;
  }
  QkPointValue asked{0, 0};
};

// Counts the changes its sheet reports.
class Counter : public CQkSheetController {
 public:
  CQkDrawingSurface* GetSheetSurface() override { return nullptr; }
  void SetPassSurface(CQkDrawingSurface*) override {}
  CQkConverter* GetConverter() override { return nullptr; }
  void SetConverter(CQkConverter*) override {}
  void SetSnapGrid(const SIZE*) override {}
  void SnapPoint(POINT*) override {}
  CQkCmdItem* GetSelectedAncestor(CQkCmdItem* entry) override { return entry; }
  int DeleteSelection() override { return 0; }
  // The pointers serve only for comparing identity and order; the other overrides are there
  // because the interface demands them.
  int OnObjectChanged(CQkGraphObject* object) override {
    changed.push_back(object);
    return 1;
  }
  std::vector<CQkGraphObject*> changed;
};

QkPointValue PointOf(CQkCmdObject* object, uint16_t id) {
  CQkAttrValue record(id);
  EXPECT_EQ(record.Fill(object), 1) << id;
  return record.Point();
}

TEST(GraphBase, RescaleScalesPositionSizeAndPlotAreaByKind) {
  struct Case {
    int16_t kind;
    // From the position 1, 2 and a factor of 2, kind 0 scales both coordinates, 1 only x, 2 only y
    // and 3 neither.
    float x, y;
  } cases[] = {{0, 2, 4}, {1, 2, 2}, {2, 1, 4}, {3, 1, 2}};
  const uint16_t ids[] = {kGsysGraphPosition, kGsysGraphSize, kGsysPlotOrigin, kGsysPlotSize};
  for (const Case& c : cases) {
    // A fresh graph for each kind keeps the factors from multiplying.
    UtlRef<TestGraph> graph(new TestGraph);
    for (uint16_t id : ids) {
      CQkAttrValue value(id, QkPointValue{1, 2});
      ASSERT_EQ(graph->ExchangeAttribute(&value, nullptr, 0), 1);
    }
    EXPECT_EQ(graph->Rescale(2, 0, c.kind), 1);
    for (uint16_t id : ids) {
      QkPointValue p = PointOf(graph.get(), id);
      EXPECT_FLOAT_EQ(p.x, c.x) << c.kind << " " << id;
      EXPECT_FLOAT_EQ(p.y, c.y) << c.kind << " " << id;
    }
  }
}

TEST(GraphBase, TracksAPartAndAsksForARedrawWhenItsRangeOrAChildChanges) {
  UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
  UtlRef<TestGraph> graph(new TestGraph);
  sheet->AddObject(graph.get());
  UtlRef<Counter> counter(new Counter);
  sheet->AttachController(counter.get());
  graph->SetTrackedPart(1, 0);
  int16_t first = -1, second = -1;
  graph->GetTrackedPart(&first, &second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  graph->OnRangeChanged();
  graph->OnChildUpdated(nullptr);
  // One entry comes from the range and one from the child, and both name the graph itself, not the
  // child.
  EXPECT_EQ(counter->changed, (std::vector<CQkGraphObject*>{graph.get(), graph.get()}));
  // The counter is declared last and so is destroyed first, which is why the sheet lets go of it
  // here.
  sheet->DetachController(counter.get());
}

TEST(AxisBase, NumbersCountWithinTheirRoleAndFindTheAxis) {
  UtlRef<TestGraph> graph(new TestGraph);
  UtlRef<TestAxis> x1(new TestAxis(0)), y1(new TestAxis(1)), x2(new TestAxis(0));
  graph->AddChild(x1.get(), "Axis2dX", "Axis2dX1");
  graph->AddChild(y1.get(), "Axis2dY", "Axis2dY1");
  graph->AddChild(x2.get(), "Axis2dX", "Axis2dX2");
  EXPECT_EQ(x1->GetAxisNumber(), 1);
  EXPECT_EQ(y1->GetAxisNumber(), 1);
  // The third child is only the second with the role "Axis2dX", so it gets number 2.
  EXPECT_EQ(x2->GetAxisNumber(), 2);
  struct Case {
    int number, kind;
    // Numbers start at 1. A number beyond the axes of that kind, like 0, finds nothing.
    CQkAxisBase* axis;
  } cases[] = {{1, 0, x1.get()}, {2, 0, x2.get()}, {1, 1, y1.get()}, {2, 1, nullptr}, {0, 0, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(QkGetAxisByNumber(graph.get(), c.number, c.kind), c.axis) << c.number;
  UtlRef<TestAxis> alone(new TestAxis(0));
  // Without a parent there is nothing to count in, and the number is 0.
  EXPECT_EQ(alone->GetAxisNumber(), 0);
}

TEST(AxisBase, LineAttributesAndTheConverterHook) {
  UtlRef<TestAxis> axis(new TestAxis(0));
  axis->SetLineStyle(2);
  axis->SetLineWidth(3);
  CQkAttrValue style(1019), width(1017);
  EXPECT_EQ(style.Fill(axis.get()), 1);
  EXPECT_EQ(width.Fill(axis.get()), 1);
  EXPECT_EQ(style.WriteText(), "Dot");
  EXPECT_EQ(width.Short(), 3);
  UtlRef<CQkCoordConverter> converter(new CQkCoordConverter);
  EXPECT_EQ(axis->PrepareConverter(converter.get()), 1);
  QkPointValue out{0, 0};
  // The origin goes through the axis's shift and must come out at x = 5.
  ASSERT_EQ(converter->Forward({0, 0}, &out), 1);
  EXPECT_FLOAT_EQ(out.x, 5);
  EXPECT_EQ(axis->PrepareConverter(nullptr), 0);
}

TEST(TitleBase, PlacedCoordinatesStayAndAutomaticOnesAreAsked) {
  UtlRef<PlacedTitle> title(new PlacedTitle);
  QkPointValue at{0, 0};
  // Both automatic at first.
  ASSERT_EQ(title->GetPosition(3, 1, &at), 1);
  EXPECT_FLOAT_EQ(at.x, 7);
  EXPECT_FLOAT_EQ(at.y, 8);
  EXPECT_FLOAT_EQ(title->asked.x, 3);
  EXPECT_FLOAT_EQ(title->asked.y, 1);
  // Only x is placed now, so y still comes from the default position.
  title->SetPositionX(2);
  ASSERT_EQ(title->GetPosition(3, 1, &at), 1);
  EXPECT_FLOAT_EQ(at.x, 2);
  EXPECT_FLOAT_EQ(at.y, 8);
  UtlRef<CQkTitleBase> plain(new CQkTitleBase);
  // With both coordinates automatic and no default position the call fails, so callers must check
  // the result before using the point.
  EXPECT_EQ(plain->GetPosition(3, 1, &at), 0);  // nobody answers the default
}

TEST(TitleBase, ResolveTextGivesANonEmptyTextWhenAsked) {
  UtlRef<CQkTitleBase> title(new CQkTitleBase);
  title->SetText("Time");
  CString out = "old";
  // Not being asked and having an empty text both return 0 and leave the output alone, which is
  // why it starts as "old".
  EXPECT_EQ(title->ResolveText(&out, title->GetText(), 0), 0);
  EXPECT_EQ(title->ResolveText(&out, "", 1), 0);
  EXPECT_EQ(out, "old");
  EXPECT_EQ(title->ResolveText(&out, title->GetText(), 1), 1);
  EXPECT_EQ(out, "Time");
  CQkAttrValue text(kGsysTitleText);
  EXPECT_EQ(text.Fill(title.get()), 1);
  EXPECT_EQ(text.Text(), "Time");
}

// Bases with classes of their own, so that their records can be read.
template <class Base>
class Stored : public Base {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  // The version goes ahead of the base's own data, in storing and in loading alike.
  void Serialize(CArchive& archive) override {
    this->SerializeVersion(archive);
    Base::Serialize(archive);
  }
  // The cast comes before the pointer turns into void*, because it then carries no type that could
  // adjust it to the CQkCmdObject base.
  static void* Create() { return static_cast<CQkCmdObject*>(new Stored); }
  static const CRuntimeClass runtimeClass;
};
template <>
const CRuntimeClass Stored<CQkGraphBase>::runtimeClass = {"StoredGraph", sizeof(Stored), 0, Create};
template <>
const CRuntimeClass Stored<CQkAxisBase>::runtimeClass = {"StoredAxis", sizeof(Stored), 0, Create};
template <>
const CRuntimeClass Stored<CQkTitleBase>::runtimeClass = {"StoredTitle", sizeof(Stored), 0, Create};

TEST(Bases, TheirAttributesGoThroughTheirRecords) {
  struct Check {
    uint16_t id;
    const char* text;
  };
  // Sets the attributes, stores the object, loads it again and compares texts. The given texts
  // must already be in the form WriteText produces, since they serve as both input and
  // expectation.
  auto roundTrip = [](CQkCmdObject* object, const CRuntimeClass* type, std::vector<Check> checks) {
    for (const Check& c : checks) {
      CQkAttrValue value(c.id);
      ASSERT_EQ(value.ReadText(c.text), 1) << c.id;
      ASSERT_EQ(object->ExchangeAttribute(&value, nullptr, 0), 1) << c.id;
    }
    // The class has to be registered for the loader to create the object.
    CmdRegisterObjectClass(type);
    CArchive out;
    ASSERT_EQ(CmdStoreRecord(out, object), 1);
    CArchive in(out.Stored().data(), out.Stored().size());
    CQkCmdObject* made = CmdLoadRecord(in);
    // This precedes the null check, so a failed load does not leave the class registered.
    CmdUnregisterObjectClass(type);
    ASSERT_NE(made, nullptr);
    UtlRef<CQkCmdObject> loaded(made);
    for (const Check& c : checks) {
      CQkAttrValue value(c.id);
      ASSERT_EQ(value.Fill(loaded.get()), 1) << c.id;
      EXPECT_EQ(value.WriteText(), c.text) << c.id;
    }
  };
  UtlRef<Stored<CQkGraphBase>> graph(new Stored<CQkGraphBase>);
  roundTrip(graph.get(), &Stored<CQkGraphBase>::runtimeClass,
            {{kGsysGraphPosition, "1, 2"}, {kGsysGraphSize, "3, 4"}, {kGsysPlotOrigin, "0.5, 0.25"},
             {kGsysPlotSize, "2, 1"}});
  UtlRef<Stored<CQkAxisBase>> axis(new Stored<CQkAxisBase>);
  roundTrip(axis.get(), &Stored<CQkAxisBase>::runtimeClass, {{1019, "Dash Dot"}, {1017, "3"}});
  UtlRef<Stored<CQkTitleBase>> title(new Stored<CQkTitleBase>);
  roundTrip(title.get(), &Stored<CQkTitleBase>::runtimeClass,
            {{kGsysTitleText, "Time"}, {1162, "14"}, {1150, "Yes"}, {kGsysTitleX, "1.5"}, {kGsysTitleY, "Auto"}});
}

TEST(RescaleQueries, SwitchesGiveTheirPreviousState) {
  EXPECT_EQ(QkRescaleSymbolsQuery(), 1);
  EXPECT_EQ(QkRescaleTextQuery(), 1);
  int symbols = -1, text = -1;
  // The previous states, both 1, come back through the pointers and are what the second call uses
  // to restore them.
  QkSetRescaleOptions(0, 1, &symbols, &text);
  EXPECT_EQ(QkRescaleSymbolsQuery(), 0);
  EXPECT_EQ(QkRescaleTextQuery(), 1);
  QkSetRescaleOptions(symbols, text);
  EXPECT_EQ(QkRescaleSymbolsQuery(), 1);
}

TEST(LegacyConversions, WriteTheIntegerInTheTargetsForm) {
  struct Case {
    Conversion conversion;
    uint16_t attribute;
    const char* in;
    int16_t result;
    const char* out;
  } cases[] = {
      {QkGrConvertLegacyA, 1013, "1", 1, "Yes"},      {QkGrConvertLegacyA, 1013, "0", 1, "No"},
      {QkGrConvertLegacyC, 1162, "14", 1, "14"},      {QkGrConvertLegacyB, 1237, "-1", 1, "Transparent"},
      {QkGrConvertLegacyB, 1237, "2", 1, "Dark Green"}, {QkGrConvertLegacyB, 1019, "2", 1, "Dot"},
      {QkGrConvertLegacyB, 1019, "-1", 1, "-1"},      {QkGrConvertLegacyA, 1013, "Yes?", 0, "Yes?"},
      {QkGrConvertLegacyB, 1050, "", 0, ""},
  };
  // The target attribute decides the form: "2" becomes "Dark Green" for 1237 but "Dot" for 1019,
  // and "-1" has a name only for the former. A text that is not an integer returns 0 and stays as
  // it was.
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(c.conversion(0, c.attribute, &text), c.result) << c.attribute << " " << c.in;
    EXPECT_EQ(text, c.out) << c.attribute << " " << c.in;
  }
}

class ColumnLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
    int16_t sheet = 0;
    ASSERT_EQ(CmdNewDataSheet("Labels", 1, &sheet), 0);
    int names = DsAppendColumn(sheet, 'S');
    DsSetColumnName(sheet, names, "names");
    int values = DsAppendColumn(sheet, 'F');
    DsSetColumnName(sheet, values, "values");
    const char* texts[] = {"north", "south", ""};
    const float numbers[] = {1.5f, kGsysMissing, 20};
    for (int32_t r = 0; r < 3; ++r) {
      // Rows are numbered from 1 in the cell functions.
      DsSetCellString(sheet, names, r + 1, texts[r]);
      DsSetCellFloat(sheet, values, r + 1, numbers[r]);
    }
  }
  void TearDown() override {
    DsExit();
    UtlExit();
  }
};

TEST_F(ColumnLabels, ReadTextsAndNumbersOfTheNamedColumn) {
  struct Case {
    const char* sheet;
    const char* column;
    int result;
    std::vector<std::string> labels;
  } cases[] = {
      {"Labels", "NAMES", 1, {"north", "south", ""}},
      {"Labels", "\\2", 1, {"1.5", "", "20"}},
      {"Labels", "values names", 1, {"1.5", "", "20"}},  // the first column named
      {"Labels", "none", 0, {}},
      {"Nowhere", "names", 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    // A missing number gives an empty label, so the following rows keep their places: 1.5,
    // missing, 20 become "1.5", "" and "20". An unknown sheet or column returns 0 and no labels.
    EXPECT_EQ(QkReadColumnLabels(&labels, c.sheet, c.column, 1), c.result) << c.column;
    EXPECT_EQ(labels, c.labels) << c.column;
  }
}

TEST(FloatArrays, ComeFromTheTaskHooks) {
  float* block = QkAllocFloatArray(3);
  ASSERT_NE(block, nullptr);
  // Writing the last element shows that the size counts floats, not bytes.
  block[2] = 1.5f;  // all three are there (ASan)
  // The block comes from the task's allocator and has to go back through its matching free.
  UtlTaskFree(block);
  EXPECT_EQ(QkAllocFloatArray(0), nullptr);
  EXPECT_EQ(QkAllocFloatArray(-4), nullptr);
}

TEST(Startup, IsCountedAndKeepsTheHandlersWhileAnyStartHolds) {
  int loaded = GsysGetStartupCount();
  ASSERT_GE(loaded, 1);  // the library starts itself once when it loads
  // The handler is read by swapping in null and putting the old one back at once.
  CmdInsertHandler ours = CmdSetInsertHandler(nullptr);
  CmdSetInsertHandler(ours);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(GsysStartup(), 1);
  EXPECT_EQ(QkGrStartup(), 1);
  EXPECT_EQ(QkGrStartup(), 1);
  // One count is GsysStartup's own; the two calls of QkGrStartup together add only one more.
  EXPECT_EQ(GsysGetStartupCount(), loaded + 2);
  EXPECT_EQ(QkGrShutdown(), 1);
  EXPECT_EQ(QkGrShutdown(), 1);
  // QkGrStartup keeps a count of its own, so a third shut-down finds nothing left and returns 0
  // without touching the library's count.
  EXPECT_EQ(QkGrShutdown(), 0);
  EXPECT_EQ(GsysShutdown(), 1);
  EXPECT_EQ(GsysGetStartupCount(), loaded);
  // The last shut-down takes the handlers away; a new start-up brings them back.
  for (int i = 0; i < loaded; ++i) EXPECT_EQ(GsysShutdown(), 1);
  EXPECT_EQ(GsysShutdown(), 0);
  CmdInsertHandler after = CmdSetInsertHandler(nullptr);
  CmdSetInsertHandler(after);
  EXPECT_NE(after, ours);
  // With the last start gone, the library's classes can no longer be created by name.
  EXPECT_EQ(CmdCreateObjectOfClass("CQkGraphSheet"), nullptr);
  // Brings back as many starts as were taken, so that later tests find the count they began with.
  for (int i = 0; i < loaded; ++i) GsysStartup();
  // Setting a handler returns the one in place, so getting ours back shows that the start-up has
  // installed it again.
  EXPECT_EQ(CmdSetInsertHandler(ours), ours);
  CQkCmdObject* made = CmdCreateObjectOfClass("CQkGraphSheet");
  ASSERT_NE(made, nullptr);
  UtlRef<CQkCmdObject> keep(made);
}

}  // namespace
