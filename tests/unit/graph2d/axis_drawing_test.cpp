// Axis drawing: the prepare step, the state an axis and its labels load for
// the axis pair, saturation, opposite-side passes, gaps, label texts and
// the titles' places and macros.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "axis_drawing.h"
#include "graph2d_fixture.h"
#include "qkdsys.h"
#include "qkgc.h"

namespace {

// What the state held at each axis-pair call.
struct Call {
  NumericsWork state;
  LOGFONT font;
};
std::vector<Call> g_calls;
void Keep(const NumericsWork& state, const LOGFONT& font) { g_calls.push_back({state, font}); }

class AxisDrawing : public GraphFixture {
 protected:
  void SetUp() override {
    GraphFixture::SetUp();
    if (HasFatalFailure()) return;
    g_calls.clear();
    previous_ = QkSetAxisPairHook(Keep);
  }
  void TearDown() override {
    QkSetAxisPairHook(previous_);
    GraphFixture::TearDown();
  }
  CQkGcAxis2D* X() { return graph_->GetAxis(0, 1); }
  CQkGcAxis2D* Y() { return graph_->GetAxis(1, 1); }
  // Paints the label through its own drawer; the calls are kept.
  void PaintLabel(CQkGcAxis2D* axis) {
    g_calls.clear();
    UtlRef<CQkCmdItem> drawer(axis->GetLabel()->CreateDrawer(nullptr));
    ASSERT_NE(drawer.get(), nullptr);
    static_cast<CQkDrawer*>(drawer.get())->Paint(nullptr);
  }
  void PaintAxis(CQkGcAxis2D* axis) {
    g_calls.clear();
    UtlRef<CQkCmdItem> drawer(axis->CreateDrawer(nullptr));
    static_cast<CQkDrawer*>(drawer.get())->Paint(nullptr);
  }

  QkAxisPairHook previous_ = nullptr;
};

// A plot drawing against the second Y axis.
class SecondAxisPlot : public CQkPlotBase {
 public:
  int16_t GetYAxisNumber() override { return 2; }
};

TEST_F(AxisDrawing, PreparingSetsUpTheObjectsAxesOrTheFrame) {
  NumericsWork* s = QkGcState();
  QkGcResetState();
  s->frameFlag = 0;
  // Outside any graph nothing is set up.
  UtlRef<CQkGcAxis2DLabelX> loose(new CQkGcAxis2DLabelX);
  loose->PrepareUnits();
  EXPECT_EQ(s->scale, 1);
  EXPECT_EQ(s->frameFlag, 0);
  // An axis prepares the frame: the plot area is the output's frame.
  X()->PrepareUnits();
  EXPECT_EQ(s->scale, 455);
  EXPECT_EQ(s->frameFlag, 1);
  EXPECT_EQ(s->frameX, 637);
  EXPECT_EQ(s->frameY, 546);
  // A plot prepares its own axes, made on demand.
  UtlRef<SecondAxisPlot> plot(new SecondAxisPlot);
  graph_->AddChild(plot.get(), "Plot", "P");
  EXPECT_EQ(graph_->GetAxis(1, 2), nullptr);
  plot->PrepareUnits();
  ASSERT_NE(graph_->GetAxis(1, 2), nullptr);
}

TEST_F(AxisDrawing, LabelSettingsReachTheStateAtTheDrawingCall) {
  struct Case {
    bool y;
    uint16_t id;
    const char* value;
    int16_t NumericsWork::*word;
    int index;
    int16_t expected;
  };
  // The angle keeps its sign; Y labels exchange alignments 1 and 2.
  const Case cases[] = {
      {false, 1404, "370", nullptr, 0, 10}, {false, 1404, "-30", nullptr, 0, -30},
      {true, 1208, "1", nullptr, 1, 2},     {true, 1208, "2", nullptr, 1, 1},
      {true, 1208, "3", nullptr, 1, 3},     {false, 1208, "1", nullptr, 0, 1},
  };
  for (const Case& c : cases) {
    CQkGcAxis2D* axis = c.y ? Y() : X();
    Set(axis->GetLabel(), c.id, c.value);
    PaintLabel(axis);
    ASSERT_EQ(g_calls.size(), 2u) << c.id << " " << c.value;
    const NumericsWork& at = g_calls.back().state;
    int16_t got = c.id == 1404 ? at.labelAngle[c.index] : at.labelAlign[c.index];
    EXPECT_EQ(got, c.expected) << c.id << " " << c.value;
    EXPECT_EQ(at.axisSelect, c.y ? 16 : 8);
  }
}

TEST_F(AxisDrawing, TheLabelFontAndColourFollowTheLabel) {
  Set(X()->GetLabel(), 1162, "12");
  Set(X()->GetLabel(), 1156, "5");
  Set(X()->GetLabel(), 1150, "1");
  PaintLabel(X());
  ASSERT_EQ(g_calls.size(), 2u);
  // 12 x 455 / 72 = 75.8, truncated.
  EXPECT_EQ(g_calls[1].state.extentHeight, 75);
  EXPECT_EQ(g_calls[1].font.lfHeight, -75);
  EXPECT_EQ(g_calls[1].font.lfWeight, 700);
  EXPECT_STREQ(g_calls[1].font.lfFaceName, "Arial");
  // Measured first, then drawn in the label's colour.
  EXPECT_EQ(g_calls[0].state.labelColor, -1);
  EXPECT_EQ(g_calls[1].state.labelColor, 5);
  // Kind 2 draws no labels.
  Set(X()->GetLabel(), 1220, "2");
  PaintLabel(X());
  EXPECT_EQ(g_calls[1].state.labelColor, -1);
}

TEST_F(AxisDrawing, FormatWordsComeFromTheNumberFormatAndDecimals) {
  struct Case {
    const char* format;
    const char* decimals;
    int16_t p, q;
  };
  const Case cases[] = {{"0", "{2, 0}", 1, 1}, {"1", "{2, 0}", 1, 3}, {"1", "{2, 1}", 1, 0},
                        {"3", "{2, 0}", 3, 0}, {"4", "{2, 0}", 2, 0}, {"6", "{2, 0}", 6, 2}};
  for (const Case& c : cases) {
    Set(Y()->GetLabel(), 1307, c.format);
    CQkAttrValue decimals(1383);
    ASSERT_TRUE(decimals.Fill(Y()->GetLabel()));
    QkCountCode count{static_cast<int16_t>(c.decimals[1] - '0'), static_cast<int16_t>(c.decimals[4] - '0')};
    CQkAttrValue set(1383, count);
    ASSERT_TRUE(set.Apply(Y()->GetLabel(), nullptr));
    PaintLabel(Y());
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back().state.formatP[1], c.p) << c.format << " " << c.decimals;
    EXPECT_EQ(g_calls.back().state.formatQ[1], c.q) << c.format << " " << c.decimals;
  }
}

TEST_F(AxisDrawing, LabelTextsFollowTheFormatWords) {
  struct Case {
    int16_t p, q;
    double value;
    const char* text;
  };
  const Case cases[] = {{1, 3, 2.5, "2.50"}, {1, 1, 2.5, "2.5"}, {2, 0, 1500, "1.500000e+03"},
                        {2, 2, 1500, "1.50e+03"}, {3, 0, 0.25, "0.25"}, {0, 0, 7, "7.0"}};
  for (const Case& c : cases) EXPECT_EQ(QkGcLabelText(c.p, c.q, "%.1f", c.value), c.text) << c.p << " " << c.q;
}

TEST_F(AxisDrawing, StateWordsSaturateForLongLengthsAndUndefinedOnes) {
  float huge = 1.0e6f, undefined = std::numeric_limits<float>::quiet_NaN(), minus = -1.0e6f;
  X()->SetMajorTickLength(&huge);
  X()->SetMinorTickLength(&minus);
  PaintAxis(X());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].state.majorTickLength, 32767);
  EXPECT_EQ(g_calls[0].state.minorTickLength, -32767);
  X()->SetMajorTickLength(&undefined);
  X()->SetOffset(&huge);
  PaintAxis(X());
  EXPECT_EQ(g_calls[0].state.majorTickLength, 0);
  EXPECT_EQ(g_calls[0].state.axisOffset[0], 32767);
  // A label font of 32767 points is a height beyond 16 bits.
  Set(Y()->GetLabel(), 1162, "32767");
  PaintLabel(Y());
  EXPECT_EQ(g_calls.back().font.lfHeight, -32767);
}

TEST_F(AxisDrawing, AnOppositeAxisDrawsTheOtherSideFirstThenItsOwn) {
  NumericsWork* s = QkGcState();
  s->passBytes[0] = 7;
  s->labelColor = 9;
  struct Case {
    const char* mode;
    uint8_t firstSide;
    int16_t firstColour;
  };
  // Mode 2 keeps the colour word; the others measure the far side only.
  const Case cases[] = {{"2", 1, 9}, {"1", 1, -1}};
  for (const Case& c : cases) {
    Set(X(), 1110, c.mode);
    UtlRef<CQkCmdItem> drawer(X()->CreateDrawer(nullptr));
    g_calls.clear();
    X()->PrepareUnits();
    s->labelColor = 9;
    s->axisSelect = 2;
    X()->DrawAxis(1, 0, 0);
    ASSERT_EQ(g_calls.size(), 2u) << c.mode;
    EXPECT_EQ(g_calls[0].state.labelSide, c.firstSide) << c.mode;
    EXPECT_EQ(g_calls[0].state.passBytes[0], 0) << c.mode;
    EXPECT_EQ(g_calls[0].state.labelColor, c.firstColour) << c.mode;
    EXPECT_EQ(g_calls[1].state.labelSide, 0) << c.mode;
    EXPECT_EQ(g_calls[1].state.passBytes[0], 7) << c.mode;
    EXPECT_EQ(g_calls[1].state.labelColor, 9) << c.mode;
    // The top pass's frame sits on the plot's upper edge.
    EXPECT_EQ(g_calls[0].state.frameY, 1911) << c.mode;
    EXPECT_EQ(g_calls[1].state.frameY, 546) << c.mode;
  }
}

TEST_F(AxisDrawing, MinorDivisionsAndAnOffsetRightAxis) {
  CQkAttrValue minor(1263, QkFloatCode{0.001f, 0});
  ASSERT_TRUE(minor.Apply(Y(), nullptr));
  Set(Y(), 1262, "1");  // the minor spacing is an interval
  Set(Y(), 1270, "1");
  float offset = 0.1f;
  Y()->SetOffset(&offset);
  Y()->ComputeRange();
  PaintAxis(Y());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].state.minorCount[1], 1);
  EXPECT_EQ(g_calls[0].state.axisOffset[1], -45);
  // origin x + width + offset: 0.4 + 1 + 4 + 0.1 inches.
  EXPECT_EQ(g_calls[0].state.frameX, QkGcSaturate(182 + 455.0 * (1.0f + 4.0f + 0.1f)));
}

TEST_F(AxisDrawing, AutomaticGapsResolveAndAreWrittenBack) {
  CQkGcAxis2DLabel* label = Y()->GetLabel();
  QkUnitsValue inches{0.0f, kQkUnitsInches};
  CQkGraphValue gap = label->GetXGap();
  ASSERT_TRUE(label->ResolveGap(&gap, 0.05f, 1, inches, 0));
  EXPECT_NEAR(gap.value, 0.15f, 1e-6);
  EXPECT_NEAR(label->GetXGap().value, 0.15f, 1e-6);
  EXPECT_EQ(label->GetXGap().code, 1);
  // Placement 0 adds no tick; the right side adds its extra.
  label->SetExtras(0.1f, 0.25f);
  gap = label->GetXGap();
  label->ResolveGap(&gap, 0.05f, 0, inches, 2);
  EXPECT_NEAR(gap.value, 0.35f, 1e-6);
  // A fixed gap stays the label's.
  CQkGraphValue fixed{0.3f, 0};
  label->SetXGap(&fixed);
  gap = fixed;
  label->ResolveGap(&gap, 0.05f, 1, inches, 0);
  EXPECT_NEAR(gap.value, 0.3f, 1e-6);
  EXPECT_NEAR(label->GetXGap().value, 0.3f, 1e-6);
}

TEST_F(AxisDrawing, TitlesSitBesideTheirAxesOnEitherSide) {
  auto* x = dynamic_cast<CQkAxisTitle2D*>(X()->GetTitle());
  auto* y = dynamic_cast<CQkAxisTitle2D*>(Y()->GetTitle());
  ASSERT_TRUE(x && y);
  float px = 0, py = 0;
  Set(X(), 1270, "1");
  ASSERT_TRUE(x->GetDefaultPosition(2, 0.2f, &px, &py));
  // Above the plot: 1 + 3 + 0.1, plus half the room left above.
  EXPECT_NEAR(px, 2, 1e-6);
  EXPECT_NEAR(py, 4.1f + (5 - 3 - 1 - 0.2f - 0.1f) * 0.5f, 1e-5);
  Set(Y(), 1270, "1");
  ASSERT_TRUE(y->GetDefaultPosition(2, 0.2f, &px, &py));
  EXPECT_NEAR(px, 1 + 4 + 0.1f + 0.2f + (6 - 4 - 1 - 0.1f - 0.2f) * 0.5f, 1e-5);
  EXPECT_NEAR(py, 1.5f, 1e-6);
  // A title of no axis has no place.
  UtlRef<CQkXAxisTitle> loose(new CQkXAxisTitle);
  px = py = -1;
  EXPECT_FALSE(loose->GetDefaultPosition(2, 0.2f, &px, &py));
  EXPECT_EQ(px, -1);
}

TEST_F(AxisDrawing, TitleTextsAreCutAt119Characters) {
  auto* x = dynamic_cast<CQkAxisTitle2D*>(X()->GetTitle());
  CString shown;
  EXPECT_TRUE(x->ResolveText(&shown, std::string(200, 'a'), 1));
  EXPECT_EQ(shown.size(), 119u);
  EXPECT_FALSE(x->ResolveText(&shown, "Plain", 0));
  EXPECT_FALSE(x->ResolveText(&shown, "", 1));
  // A macro without data resolves to nothing.
  EXPECT_FALSE(x->ResolveText(&shown, "@Auto", 1));
}

}  // namespace
