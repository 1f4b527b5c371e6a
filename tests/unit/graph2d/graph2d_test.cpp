// The 2D graph, its axes and their ranges: children, storage, resizing,
// axes on demand, set-ups, converters and the range computation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph2d.h"
#include "qkdsys.h"
#include "qkgc.h"

namespace {

// Works on a sheet with a bare new graph G1. Tests that check places call F for a known geometry;
// the others keep the default one. The range tests compare the six numbers from Fields.
class Graph2D : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
    sheet_ = new CQkGraphSheet;
    sheet_->AddReference();
    graph_ = Make("G1");
  }
  void TearDown() override {
    sheet_->ReleaseReference();
    DsExit();
    UtlExit();
  }
  CQkGcGraph2D* Make(const char* name) {
    auto* graph = dynamic_cast<CQkGcGraph2D*>(CmdCreateObject(CmdGetTypeId("Graph2D"), sheet_, name, -1));
    if (graph) sheet_->AddObject(graph);
    return graph;
  }
  static void ExpectFields(CQkGcAxis2D* axis, const std::vector<float>& expected) {
    std::vector<float> got = Fields(axis);
    ASSERT_EQ(got.size(), expected.size());
    // The tolerance grows with the value: 1e-5 around 0, but about 0.028 at 2800, since a float
    // can't hold large numbers to a fixed number of decimals.
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], expected[i], 1e-5 * (1 + std::fabs(expected[i]))) << i;
  }
  CQkGcAxis2D* Axis(const char* path) { return dynamic_cast<CQkGcAxis2D*>(graph_->FindPath(path)); }
  static void Set(CQkCmdObject* object, uint16_t id, const std::string& text) {
    CQkAttrValue record(id);
    ASSERT_TRUE(record.Fill(object)) << id;
    ASSERT_TRUE(record.ReadText(text)) << id << " " << text;
    ASSERT_TRUE(record.Apply(object, nullptr)) << id;
  }
  // Puts the frame at 0.4, 0.2 with size 6 by 5 and the plot area 1, 1 inside it with size 4 by 3.
  // On the sheet the area runs from 1.4, 1.2 to 5.4, 4.2, which the expected points below build
  // on.
  void F() {
    Set(graph_, 1166, "{0.4, 0.2}");
    Set(graph_, 1167, "{6, 5}");
    Set(graph_, 1341, "{1, 1}");
    Set(graph_, 1014, "{4, 3}");
  }
  // A number attribute as a float: a 16-bit word or a float.
  static float Raw(CQkCmdObject* object, uint16_t id) {
    CQkAttrValue record(id);
    EXPECT_TRUE(record.Fill(object)) << id;
    return record.GetKind() == CQkAttrValue::kShort ? record.Short() : record.Float();
  }
  static std::vector<float> Fields(CQkGcAxis2D* axis) {
    const QkAxisRange& r = axis->GetRange();
    // This order is the one the lists of expected numbers follow: both ends, first and last tick,
    // then major and minor step.
    return {r.minimum, r.maximum, r.firstTick, r.lastTick, r.major, r.minor};
  }
  static std::string Point(CQkCoordConverter* converter, float x, float y) {
    QkPointValue out{0, 0};
    EXPECT_TRUE(converter->Forward({x, y}, &out));
    char text[64];
    // Six significant digits hide the float noise, so points can be compared as text.
    std::snprintf(text, sizeof text, "%.6g %.6g", out.x, out.y);
    return text;
  }
  // The axis's unit object, duplicated and moved to the axis's place.
  static std::string UnitPoint(CQkGcAxis2D* axis, float x, float y) {
    axis->GetPositionCode();
    auto* units = dynamic_cast<CQkCoordConverter*>(axis->GetUnitObject());
    EXPECT_NE(units, nullptr);
    // EXPECT does not stop the helper, so it has to leave by itself before the null pointer is
    // used.
    if (!units) return "";
    // TranslateConverter changes the converter it is given. Working on a duplicate keeps the
    // axis's own unit object in place for the next call.
    UtlRef<CQkCmdObject> copy(units->Duplicate());
    auto* moved = static_cast<CQkCoordConverter*>(copy.get());
    axis->TranslateConverter(moved);
    return Point(moved, x, y);
  }

  CQkGraphSheet* sheet_ = nullptr;
  CQkGcGraph2D* graph_ = nullptr;
};

// A plot answering fixed data for the range computation.
class FixedPlot : public CQkPlotBase {
 public:
  FixedPlot(float low, float high) : low_(low), high_(high) {}
  float GetDataMinimum(int16_t) override { return low_; }
  float GetDataMaximum(int16_t) override { return high_; }
  // With no positive low end it answers the largest float, so that any real positive value from
  // another plot would be smaller.
  float GetSmallestPositive(int16_t) override { return low_ > 0 ? low_ : 3.4028235e38f; }
  int GetAxisTexts(int16_t, std::string* first, std::string* second) override {
    // Until Texts was called it answers 0 and leaves both strings untouched, like a plot that has
    // no texts to offer.
    if (!texts_) return 0;
    *first = first_;
    *second = second_;
    return 1;
  }
  void Texts(std::string first, std::string second) {
    texts_ = true;
    first_ = std::move(first);
    second_ = std::move(second);
  }

 private:
  float low_, high_;
  bool texts_ = false;
  std::string first_, second_;
};

TEST_F(Graph2D, ANewGraphHasOneAxisOfEachKindWithALabelAndATitle) {
  ASSERT_NE(graph_, nullptr);
  std::vector<std::string> lines;
  // Writes the tree as lines of name, type and role, with the children of an axis indented, so one
  // comparison covers the order, the nesting and the number of children.
  for (int i = 0; i < graph_->GetChildCount(); ++i) {
    CQkCmdObject* axis = graph_->GetChild(i);
    lines.push_back(axis->GetObjectName() + " " + axis->GetTypeDefinition()->GetTypeName() + " " +
                    graph_->GetChildRole(i));
    for (int j = 0; j < axis->GetChildCount(); ++j)
      lines.push_back("  " + axis->GetChild(j)->GetObjectName() + " " +
                      axis->GetChild(j)->GetTypeDefinition()->GetTypeName() + " " + axis->GetChildRole(j));
  }
  const std::vector<std::string> expected = {
      "Axis2dX1 Axis2dX AxisX",      "  Axis2DLabelX Axis2DLabelX Axis2DLabelX", "  XAxisTitle XAxisTitle XAxisTitle",
      "Axis2dY1 Axis2dY AxisY",      "  Axis2DLabelY Axis2DLabelY Axis2DLabelY", "  YAxisTitle YAxisTitle YAxisTitle"};
  EXPECT_EQ(lines, expected);
  // Copies, not the default objects themselves.
  EXPECT_NE(graph_->GetAxis(0, 1), CmdGetDefaultObject(CmdGetTypeId("Axis2dX"), 0));
  // The stored codes are those of side 0 for each kind: 3 for an X axis and 0 for a Y axis.
  EXPECT_EQ(graph_->GetAxis(0, 1)->GetStoredPositionCode(), 3);
  EXPECT_EQ(graph_->GetAxis(1, 1)->GetStoredPositionCode(), 0);
  EXPECT_EQ(graph_->GetIconId(1), 0);
  EXPECT_EQ(graph_->GetIconId(0), 28302);
}

TEST_F(Graph2D, AnAxisStoresItsOwnEntriesAfterTheBasesInTheirOrder) {
  CQkGcAxis2D* axis = graph_->GetAxis(0, 1);
  Set(axis, 1183, "-1");
  CArchive archive;
  CmdStoreTaggedEntries(archive, axis);
  const std::vector<BYTE>& bytes = archive.Stored();
  ASSERT_GT(bytes.size(), 12u);
  // Compares the very end of the archive, so an entry added after the last one or a change in
  // their order fails here.
  const std::vector<BYTE> tail(bytes.end() - 12, bytes.end());
  EXPECT_EQ(tail, (std::vector<BYTE>{0xf0, 0x04, 0xcd, 0xcc, 0x4c, 0x3d, 0xf1, 0x04, 0x01, 0x00, 0x00, 0x00}));
  // 26 own entries; the first is the hide flag as a 32-bit -1.
  size_t own = 0;
  // The search keeps the last match, and the bound of six bytes keeps the comparison below inside
  // the archive.
  for (size_t at = 0; at + 6 <= bytes.size(); ++at)
    if (bytes[at] == 0x9f && bytes[at + 1] == 0x04) own = at;
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + own, bytes.begin() + own + 6),
            (std::vector<BYTE>{0x9f, 0x04, 0xff, 0xff, 0xff, 0xff}));
}

TEST_F(Graph2D, ACopiedAxisHasItsOwnChildrenAndTheSameValues) {
  CQkGcAxis2D* axis = graph_->GetAxis(1, 1);
  Set(axis, 1028, "0.75");
  Set(axis, 1029, "1");
  UtlRef<CQkCmdObject> copy(axis->Clone());
  auto* clone = dynamic_cast<CQkAxis2dY*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_FLOAT_EQ(Raw(clone, 1028), 0.75f);
  EXPECT_EQ(Raw(clone, 1029), 1);
  ASSERT_EQ(clone->GetChildCount(), 2);
  // Different pointers show a deep copy; with shared children, a change to the copy's label would
  // also change the original's.
  EXPECT_NE(clone->GetChild(0), axis->GetChild(0));
}

// Side 0 gives code 3 for X and 0 for Y. The other sides tried, 1, 2 and 5, all give the opposite
// code, 1 for X and 2 for Y, so a side beyond 1 is not an error. The side never turns an axis:
// IsVertical follows its kind.
TEST_F(Graph2D, TheSideGivesThePositionCode) {
  struct Case {
    int kind;
    const char* side;
    int16_t code;
    uint16_t icon;
  } cases[] = {{0, "0", 3, 41312}, {0, "1", 1, 41312}, {0, "2", 1, 41312},
               {1, "0", 0, 41313}, {1, "1", 2, 41313}, {1, "5", 2, 41313}};
  for (const Case& c : cases) {
    CQkGcAxis2D* axis = graph_->GetAxis(c.kind, 1);
    Set(axis, 1270, c.side);
    EXPECT_EQ(axis->GetPositionCode(), c.code) << c.kind << " " << c.side;
    EXPECT_EQ(axis->IsVertical(), c.kind) << c.kind << " " << c.side;
    EXPECT_EQ(axis->GetIconId(0), c.icon);
    EXPECT_EQ(axis->GetIconId(1), 0);
  }
}

TEST_F(Graph2D, AnAxisTakesOverOnlyTheSideAndOppositeModeThatDiffer) {
  CQkGcAxis2D* axis = graph_->GetAxis(0, 1);
  // Made without a parent, so the UtlRef is what keeps it alive and frees it.
  UtlRef<CQkCmdObject> other(CmdCreateObject(CmdGetTypeId("Axis2dX"), nullptr, "X9", -1));
  auto* source = dynamic_cast<CQkGcAxis2D*>(other.get());
  ASSERT_NE(source, nullptr);
  Set(axis, 1028, "0.5");
  // The 1028 values differ already, yet the call leaves the axis at 0.5.
  EXPECT_EQ(axis->TakeOverAttributes(source), axis);
  EXPECT_FLOAT_EQ(Raw(axis, 1028), 0.5f);
  Set(source, 1270, "1");
  Set(source, 1110, "2");
  Set(source, 1028, "2");
  EXPECT_EQ(axis->TakeOverAttributes(source), axis);
  EXPECT_EQ(Raw(axis, 1270), 1);
  EXPECT_EQ(Raw(axis, 1110), 2);
  // The source now has 2 here, but 1028 is not among the attributes taken over, even in a call
  // that does change the other two.
  EXPECT_FLOAT_EQ(Raw(axis, 1028), 0.5f);
  EXPECT_EQ(axis->TakeOverAttributes(nullptr), nullptr);
}

TEST_F(Graph2D, AnAxisRescalesItsLengthsInEveryDirection) {
  CQkGcAxis2D* axis = graph_->GetAxis(0, 1);
  auto* label = dynamic_cast<CQkGcAxis2DLabel*>(graph_->FindPath("Axis2dX1\\Axis2DLabelX"));
  Set(axis, 1028, "0.5");
  // The axis's own lengths take the factor whatever the direction: 1244 goes from 0.15 to 0.3.
  // Direction 0 scales the label's X gap.
  axis->Rescale(2, 0, 1);
  EXPECT_FLOAT_EQ(Raw(axis, 1028), 1.0f);
  EXPECT_FLOAT_EQ(Raw(axis, 1244), 0.3f);
  EXPECT_FLOAT_EQ(Raw(axis, 1264), 0.1f);
  EXPECT_FLOAT_EQ(label->GetXGap().value, 0.1f);
  // Direction 1 scales the label's Y gap and leaves its X gap at 0.1, while the axis's lengths
  // still grow, 1028 from 1 to 3.
  axis->Rescale(3, 1, 2);
  EXPECT_FLOAT_EQ(Raw(axis, 1028), 3.0f);
  EXPECT_FLOAT_EQ(Raw(axis, 1244), 0.9f);
  EXPECT_FLOAT_EQ(label->GetYGap().value, 0.3f);
  EXPECT_FLOAT_EQ(label->GetXGap().value, 0.1f);
  EXPECT_EQ(label->GetFontSize(), 36);
}

TEST_F(Graph2D, ResizingRescalesTheChildrenOnlyByFinitePositiveFactors) {
  // Has to come before the lengths below, because a change of size would rescale them as well.
  Set(graph_, 1167, "{4, 3}");
  Set(Axis("Axis2dX1"), 1244, "0.15");
  Set(Axis("Axis2dY1"), 1028, "0.5");
  auto* xLabel = dynamic_cast<CQkGcAxis2DLabel*>(graph_->FindPath("Axis2dX1\\Axis2DLabelX"));
  auto* yLabel = dynamic_cast<CQkGcAxis2DLabel*>(graph_->FindPath("Axis2dY1\\Axis2DLabelY"));
  Set(xLabel, 1209, "0.1");
  Set(yLabel, 1225, "0.1");
  // The width doubles and the height stays, so the factor is 2 across and 1 down. The lengths of
  // both axes double, as does the X label's X gap, but the Y label's Y gap keeps its 0.1.
  Set(graph_, 1167, "{8, 3}");
  EXPECT_FLOAT_EQ(Raw(Axis("Axis2dX1"), 1244), 0.3f);
  EXPECT_FLOAT_EQ(Raw(Axis("Axis2dY1"), 1028), 1.0f);
  EXPECT_FLOAT_EQ(xLabel->GetXGap().value, 0.2f);
  EXPECT_FLOAT_EQ(yLabel->GetYGap().value, 0.1f);
  // A zero width is stored, rescales nothing, and the next size starts from it.
  Set(graph_, 1167, "{0, 3}");
  // Going from 0 to 4 has no finite factor, and from 8 to 0 the factor was 0. Neither is applied,
  // so 1244 stays at 0.3 instead of becoming 0 or infinite.
  Set(graph_, 1167, "{4, 3}");
  EXPECT_FLOAT_EQ(Raw(Axis("Axis2dX1"), 1244), 0.3f);
  EXPECT_FLOAT_EQ(graph_->GetPoint(kGsysGraphSize).x, 4.0f);
}

TEST_F(Graph2D, FurtherAxesAreMadeOnDemandAndAFirstAxisSitsOnTheEdge) {
  QkPrepare2DState(sheet_);
  // Asking for X axis 3 makes both axes 2 and 3. The second goes to side 1, opposite the first;
  // the third returns to side 0 and is moved out by 0.4 so as not to lie on the first.
  graph_->SetupPlotDrawing(3, 1, 1);
  ASSERT_NE(Axis("Axis2dX2"), nullptr);
  ASSERT_NE(Axis("Axis2dX3"), nullptr);
  EXPECT_EQ(Raw(Axis("Axis2dX2"), 1270), 1);
  EXPECT_FLOAT_EQ(Raw(Axis("Axis2dX3"), 1028), 0.4f);
  EXPECT_EQ(Raw(Axis("Axis2dX3"), 1270), 0);
  int before = graph_->GetChildCount();
  // A number as high as 9 makes no axis at all, not even those in between.
  graph_->SetupPlotDrawing(9, 1, 1);
  EXPECT_EQ(graph_->GetChildCount(), before);

  CQkGcGraph2D* other = Make("G2");
  // Without its first axis the graph makes a new one on demand, with offset 0 and side 0.
  other->RemoveChild(other->GetAxis(0, 1));
  other->SetupPlotDrawing(1, 1, 1);
  ASSERT_NE(other->GetAxis(0, 1), nullptr);
  EXPECT_EQ(Raw(other->GetAxis(0, 1), 1028), 0.0f);
  EXPECT_EQ(Raw(other->GetAxis(0, 1), 1270), 0);
}

TEST_F(Graph2D, TheFrameSetUpFillsTheStateAndTheOutputFrame) {
  F();
  QkPrepare2DState(sheet_);
  graph_->SetupFrameDrawing();
  NumericsWork* s = QkGcState();
  EXPECT_EQ(s->tickSize, 3);
  // The ratio is the frame's width over the reference width: 2730 / 3867 = 0.705974.
  EXPECT_NEAR(s->frameRatio, 0.705974, 1e-6);
  EXPECT_EQ(s->frameFlag, 1);
  // Inches times 455: 6 gives 2730 and 5 gives 2275; the origin 0.4, 0.2 gives 182, 91.
  EXPECT_EQ(s->graphFrameWidth, 2730);
  EXPECT_EQ(s->graphFrameHeight, 2275);
  EXPECT_EQ(s->graphFrameX, 182);
  EXPECT_EQ(s->graphFrameY, 91);
  EXPECT_EQ(s->referenceWidth, 3867);
  POINT p{0, 0};
  // The default range runs from 0 to 11, so 0, 0 and 11, 11 are the corners of the plot area: 1.4
  // * 455 = 637 and 1.2 * 455 = 546, then 5.4 * 455 = 2457 and 4.2 * 455 = 1911.
  ASSERT_TRUE(QkGcMap(0, 0, &p));
  EXPECT_EQ(p.x, 637);
  EXPECT_EQ(p.y, 546);
  ASSERT_TRUE(QkGcMap(11, 11, &p));
  EXPECT_EQ(p.x, 2457);
  EXPECT_EQ(p.y, 1911);
  // No reference width: the ratio is 1, never a division by zero.
  s->referenceWidth = 0;
  graph_->SetupFrameDrawing();
  EXPECT_EQ(s->frameRatio, 1.0f);
  // The tick size follows the ratio: 5 at a ratio of 1, and 3 above, where 5 * 0.706 = 3.53 is cut
  // to a whole number.
  EXPECT_EQ(s->tickSize, 5);
}

TEST_F(Graph2D, WordsFromHugeOrUndefinedFloatsSaturate) {
  // A frame far wider than 16 bits of device units, and tick counts of 1e9.
  Set(graph_, 1166, "{-100000, 0.5}");
  Set(graph_, 1167, "{100000, 5}");
  QkPrepare2DState(sheet_);
  graph_->SetupFrameDrawing();
  // 100000 inches are 45500000 units, far beyond a 16-bit word. The limits are symmetric, so the
  // negative origin stops at -32767 and not at -32768.
  EXPECT_EQ(QkGcState()->graphFrameWidth, 32767);
  EXPECT_EQ(QkGcState()->graphFrameX, -32767);
  CQkGcAxis2D* axis = graph_->GetAxis(0, 1);
  // Built directly from a value instead of text, to bring in counts of either sign that no word
  // can hold.
  CQkAttrValue spacing(1243, QkSpacingValue{1e9f, -1e9f, 0});
  ASSERT_TRUE(spacing.Apply(axis, nullptr));
  axis->ComputeRange();
  EXPECT_TRUE(std::isfinite(axis->GetAxisMaximum()));
}

TEST_F(Graph2D, TheFrameColourFallsBackToTheFillColourThenTo15) {
  QkPrepare2DState(sheet_);
  struct Case {
    int16_t line, fill, expected;
  } cases[] = {{4, 3, 4}, {20, 3, 3}, {20, -1, 15}, {-1, 16, 15}};
  for (const Case& c : cases) {
    // Writes the words directly, so colours out of range reach the set-up without passing through
    // an attribute record.
    graph_->SetWord(kQkFrameWords + 1, c.line);
    graph_->SetWord(kQkFrameWords + 4, c.fill);
    graph_->SetupFrameDrawing();
    EXPECT_EQ(QkGcState()->frameColor, c.expected) << c.line << " " << c.fill;
  }
}

TEST_F(Graph2D, ALogAxisSetsTheOutputUpWithItsOneDigitLowerEnd) {
  F();
  CQkGcAxis2D* x = Axis("Axis2dX1");
  Set(x, 1029, "1");
  Set(x, 1024, "0.0345");
  Set(x, 1020, "120");
  x->ComputeRange();
  // The lower end 0.0345 is cut to one digit, 0.03, while the first tick stays at 0.0345. The
  // major step is a tenth of the span, (120 - 0.03) / 10 = 11.997, and the minor one half of that.
  ExpectFields(x, {0.03f, 120, 0.0345f, 120, 11.997f, 5.9985f});
  QkPrepare2DState(sheet_);
  graph_->SetupPlotDrawing(1, 1, 1);
  POINT p{0, 0};
  ASSERT_TRUE(QkGcMap(0.03f, 0, &p));
  EXPECT_EQ(p.x, 637);
  EXPECT_EQ(p.y, 546);
  ASSERT_TRUE(QkGcMap(120, 11, &p));
  EXPECT_EQ(p.x, 2457);
  EXPECT_EQ(p.y, 1911);
  // Across, the place goes by logarithm: log10(0.3 / 0.03) = 1 out of log10(120 / 0.03) = 3.602,
  // and 637 + 1820 / 3.602 gives 1142. Down, it is linear: 2.2 of 11 is a fifth, 546 + 1365 / 5 =
  // 819.
  ASSERT_TRUE(QkGcMap(0.3f, 2.2f, &p));
  EXPECT_EQ(p.x, 1142);
  EXPECT_EQ(p.y, 819);
}

TEST_F(Graph2D, AxesConvertThroughTheirCornerAndOffset) {
  F();
  Set(Axis("Axis2dX1"), 1028, "0.5");
  Set(Axis("Axis2dY1"), 1028, "0.25");
  auto add = [&](const char* type, const char* name, const char* offset) {
    CQkCmdObject* axis = CmdCreateObject(CmdGetTypeId(type), graph_, name, -1);
    ASSERT_NE(axis, nullptr);
    Set(axis, 1270, "1");
    Set(axis, 1028, offset);
  };
  add("Axis2dX", "XT", "0.5");
  add("Axis2dY", "YR", "0.25");
  // An offset moves an axis away from the plot area: 1.2 - 0.5 = 0.7 for the first X axis and 4.2
  // + 0.5 = 4.7 for the one on side 1. Likewise the Y axes lie at 1.4 - 0.25 = 1.15 and 5.4 + 0.25
  // = 5.65.
  EXPECT_EQ(UnitPoint(Axis("Axis2dX1"), 0, 0), "1.4 0.7");
  EXPECT_EQ(UnitPoint(Axis("XT"), -4, 0), "1.4 4.7");
  EXPECT_EQ(UnitPoint(Axis("Axis2dY1"), 0, -3), "1.15 4.2");
  EXPECT_EQ(UnitPoint(Axis("YR"), 0, -3), "5.65 1.2");
  EXPECT_EQ(Point(graph_->GetCachedAxisConverter(1, 1, 1), 11, 11), "5.4 4.2");
  // Moving the plot area by 1 inch has to move the axis too, so its place can't be kept from the
  // earlier call.
  Set(graph_, 1341, "{2, 1}");
  EXPECT_EQ(UnitPoint(Axis("Axis2dX1"), 0, 0), "2.4 0.7");
}

TEST_F(Graph2D, AChangedRangeDropsTheCachedAxisConverter) {
  F();
  CQkCoordConverter* before = graph_->GetCachedAxisConverter(1, 1, 1);
  ASSERT_NE(before, nullptr);
  // The same pointer twice shows that the converter is cached and not built for each call.
  EXPECT_EQ(graph_->GetCachedAxisConverter(1, 1, 1), before);
  Set(Axis("Axis2dX1"), 1029, "1");
  Axis("Axis2dX1")->ComputeRange();
  CQkCoordConverter* after = graph_->GetCachedAxisConverter(1, 1, 1);
  ASSERT_NE(after, nullptr);
  // The pointers are not compared, since a new converter could get the address of a dropped one.
  // The log type shows that it was rebuilt from the new range.
  EXPECT_EQ(after->GetLogType(0), 1);
}

TEST(RangeRules, OneDigitAndPositiveDefaults) {
  struct Case {
    float value, expected;
  } cases[] = {{0.0372f, 0.03f}, {950, 900}, {0.0345f, 0.03f}, {0.996f, 1.0f}, {-5, 0.1f}, {0, 0.1f}, {0.794f, 0.7f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(QkRoundToOneDigit(c.value), c.expected) << c.value;
  EXPECT_FLOAT_EQ(QkPositiveOrDefault(3), 3);
  EXPECT_FLOAT_EQ(QkPositiveOrDefault(-1), 0.2f);
  EXPECT_FLOAT_EQ(QkPositiveOrDefault(0), 0.2f);
}

// Fractions are cut towards zero on both sides, 12.9 to 12 and -12.9 to -12, and an undefined
// number becomes 0.
TEST(RangeRules, FileWordsSaturate) {
  EXPECT_EQ(QkSaturateWord(1e9), 32767);
  EXPECT_EQ(QkSaturateWord(-1e9), -32767);
  EXPECT_EQ(QkSaturateWord(std::nan("")), 0);
  EXPECT_EQ(QkSaturateWord(12.9), 12);
  EXPECT_EQ(QkSaturateWord(-12.9), -12);
}

struct RangeCase {
  float low, high;  // no plot when low > high
  std::vector<std::pair<uint16_t, std::string>> settings;
  // In the order of Fields.
  std::vector<float> expected;
};

// Without a plot the data count as 1 to 10. The major step is a tenth of the span between the
// ticks or, on a log axis or with equal ends, between the range ends: (4682.96 - 1) / 10 =
// 468.196. Equal ends spread to half and one and a half times the value, so 40 gives 20 to 60.
// 1263 divides the major step into minor ones: 4 gives 0.25, and 0 gives a step of 0 instead of a
// division by zero.
TEST_F(Graph2D, RangesFollowTheCodesAndThePlots) {
  const RangeCase cases[] = {
      {1, 0, {}, {0, 11, 1, 10, 1, 0.5f}},
      {1, 0, {{1029, "1"}}, {0.7f, 12.5893f, 1, 10, 1.18893f, 0.594463f}},
      {3, 2400, {}, {-400, 2800, 200, 2400, 200, 100}},
      {3, 2400, {{1029, "1"}}, {1, 4682.96f, 3, 2400, 468.196f, 234.098f}},
      {2, 40, {{1029, "1"}, {1024, "DataMax"}}, {20, 60, 40, 40, 4, 2}},
      {1, 0, {{1029, "1"}, {1024, "5"}, {1020, "5"}}, {2.5f, 7.5f, 5, 5, 0.5f, 0.25f}},
      {1, 0, {{1263, "4"}}, {0, 11, 1, 10, 1, 0.25f}},
      {1, 0, {{1263, "0"}}, {0, 11, 1, 10, 1, 0}},
  };
  int n = 0;
  for (const RangeCase& c : cases) {
    // A new graph for each case, so no plot or setting carries over from the one before.
    CQkGcGraph2D* graph = Make(("R" + std::to_string(++n)).c_str());
    if (c.low <= c.high) {
      auto* plot = new FixedPlot(c.low, c.high);
      // The local reference keeps the plot alive on its own account, whatever the graph does with
      // the child.
      UtlRef<CQkPlotBase> hold(plot);
      graph->AddChild(plot, "Plot", "P");
    }
    CQkGcAxis2D* axis = graph->GetAxis(0, 1);
    for (const auto& [id, text] : c.settings) Set(axis, id, text);
    axis->ComputeRange();
    SCOPED_TRACE(n);
    ExpectFields(axis, c.expected);
  }
}

TEST_F(Graph2D, ARangeComesFromTheVectorOfAPlotOnTheAxis) {
  int16_t number = 0;
  ASSERT_EQ(CmdNewDataSheet("S", 1, &number), 0);
  int column = DsAppendColumn(number, 'F');
  DsSetColumnName(number, column, "x");
  const float values[] = {3, UtlMissingValue(), 2400};
  // Cell rows count from 1. The undefined value in the middle must be skipped, so that the range
  // equals that of a plot from 3 to 2400.
  for (int r = 0; r < 3; ++r) DsSetCellFloat(number, column, r + 1, values[r]);
  auto* plot = new CQkPlotBase;
  UtlRef<CQkPlotBase> hold(plot);
  CString sheet = "S", x = "x";
  plot->SetDataSheet(&sheet);
  plot->SetColumnText(0, &x);
  graph_->AddChild(plot, "Plot", "P");
  CQkGcAxis2D* axis = graph_->GetAxis(0, 1);
  axis->ComputeRange();
  EXPECT_EQ(Fields(axis), (std::vector<float>{-400, 2800, 200, 2400, 200, 100}));
  const char* text = nullptr;
  // Computing the range also notes where the data came from, so the names are read only
  // afterwards.
  ASSERT_TRUE(axis->GetSheetNameText(&text));
  EXPECT_STREQ(text, "S");
  ASSERT_TRUE(axis->GetColumnNameText(&text));
  EXPECT_STREQ(text, "x");
  // The Y axis reads the plot's Y vector, which has no values.
  graph_->GetAxis(1, 1)->ComputeRange();
  EXPECT_EQ(Fields(graph_->GetAxis(1, 1)), (std::vector<float>{0, 11, 1, 10, 1, 0.5f}));
}

TEST_F(Graph2D, OnlyTheFirstPlotWithTextsGivesThemCutAt119Bytes) {
  auto* first = new FixedPlot(1, 2);
  auto* second = new FixedPlot(1, 2);
  UtlRef<CQkPlotBase> h1(first), h2(second);
  // 118 ASCII bytes then a two-byte character that 119 bytes would split.
  std::string longText = std::string(118, 'a') + "\xc3\xa9" + "z";
  first->Texts(longText, "b");
  second->Texts("c", "d");
  graph_->AddChild(first, "Plot", "P1");
  // Added second, so its texts "c" and "d" must not replace those of the first plot.
  graph_->AddChild(second, "Plot", "P2");
  CQkGcAxis2D* axis = graph_->GetAxis(0, 1);
  axis->ComputeRange();
  const char* text = nullptr;
  ASSERT_TRUE(axis->GetPlotText1(&text));
  EXPECT_EQ(std::string(text), std::string(118, 'a'));
  ASSERT_TRUE(axis->GetPlotText2(&text));
  EXPECT_STREQ(text, "b");
}

TEST_F(Graph2D, AHeldGuardLeavesTheFieldsAndOnlyAChangeReports) {
  CQkGcAxis2D* axis = graph_->GetAxis(0, 1);
  Set(axis, 1029, "1");
  // Holds the guard as a computation in progress would. The one below then has to give up, answer
  // 0 and leave the default fields, although 1029 already asks for a log range.
  ASSERT_TRUE(UtlTryLock(axis->GetGuard()));
  EXPECT_EQ(axis->ComputeRange(), 0);
  EXPECT_EQ(Fields(axis), (std::vector<float>{0, 11, 1, 10, 1, 0.5f}));
  // The refused call must not release a lock that it did not take.
  EXPECT_EQ(*axis->GetGuard(), 1u);
  UtlClearLock(axis->GetGuard());
  EXPECT_EQ(axis->ComputeRange(), 1);
  // Nothing changed since the last call, so this is 0 as well: a caller can't tell a held guard
  // from an unchanged range by the answer alone.
  EXPECT_EQ(axis->ComputeRange(), 0);
  EXPECT_EQ(*axis->GetGuard(), 0u);
}

TEST_F(Graph2D, TheDrawerOutlinesTheFrameAndThePlotAreaOnTheSheet) {
  F();
  CQkGraph2DDrawer drawer(nullptr, graph_);
  drawer.BuildOutlines();
  ASSERT_NE(drawer.GetFrameOutline(), nullptr);
  ASSERT_NE(drawer.GetPlotOutline(), nullptr);
  // Each outline has four points. Points 0 and 2 are opposite corners, so checking these two fixes
  // the whole rectangle.
  POINT frame[4], plot[4];
  ASSERT_EQ(drawer.GetFrameOutline()->GetPointList(frame), 4);
  ASSERT_EQ(drawer.GetPlotOutline()->GetPointList(plot), 4);
  EXPECT_EQ(frame[0].x, GsysInchesToSheet(0.4));
  EXPECT_EQ(frame[0].y, GsysInchesToSheet(0.2));
  // The far corner is origin plus size, 0.4 + 6 and 0.2 + 5. It is converted by the same function
  // as the near one, so rounding to sheet units can't make a difference.
  EXPECT_EQ(frame[2].x, GsysInchesToSheet(6.4));
  EXPECT_EQ(frame[2].y, GsysInchesToSheet(5.2));
  EXPECT_EQ(plot[0].x, GsysInchesToSheet(1.4));
  EXPECT_EQ(plot[0].y, GsysInchesToSheet(1.2));
  EXPECT_EQ(plot[2].x, GsysInchesToSheet(5.4));
  EXPECT_EQ(plot[2].y, GsysInchesToSheet(4.2));
}

}  // namespace
