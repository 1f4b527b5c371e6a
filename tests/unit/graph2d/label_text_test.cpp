// Tick labels and titles drawn on a real surface: turned labels placed and
// measured by their turned box, the log exponent in its own smaller font,
// and hidden titles neither drawn nor hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "axis_drawing.h"
#include "graph2d_fixture.h"
#include "qkdsys.h"
#include "qkgc.h"
#include "qksurface.h"
#include "support/gui_app.h"
#include "win/win.h"

namespace {

std::vector<std::string> g_trace;
void Keep(const char* line, void*) { g_trace.emplace_back(line); }

class LabelText : public GraphFixture {
 protected:
  void SetUp() override {
    GraphFixture::SetUp();
    if (HasFatalFailure()) return;
    for (CQkGcAxis2D* axis : {X(), Y()}) {
      Set(axis, 1024, "0");
      Set(axis, 1020, "10");
      axis->ComputeRange();
    }
    dc_ = CreateCompatibleDC(0);
    bitmap_ = CreateBitmap(64, 64, 1, 24, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    pair_.m_hDC = pair_.m_hAttribDC = dc_;
    surface_ = new CQkDCSurface(&pair_, nullptr, 0);
    surface_->AddReference();
    WinTraceDC(dc_, true);
    g_trace.clear();
    WinSetTraceSink(Keep, nullptr);
  }
  void TearDown() override {
    WinSetTraceSink(nullptr, nullptr);
    surface_->ReleaseReference();
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    pair_.m_hDC = pair_.m_hAttribDC = 0;
    GraphFixture::TearDown();
  }
  CQkGcAxis2D* X() { return graph_->GetAxis(0, 1); }
  CQkGcAxis2D* Y() { return graph_->GetAxis(1, 1); }

  // The label's widest and tallest, from its painted pass.
  struct Extent {
    int widest, tallest;
  };
  Extent PaintLabel(CQkGcAxis2D* axis) {
    g_trace.clear();
    UtlRef<CQkCmdItem> drawer(axis->GetLabel()->CreateDrawer(nullptr));
    EXPECT_TRUE(static_cast<CQkDrawer*>(drawer.get())->Paint(surface_));
    return {QkGcState()->extentWidth, static_cast<int>(QkGcState()->extentHeight)};
  }
  // Where the text's baseline starts, from the trace of its last drawing.
  static bool DrawnAt(const std::string& text, int* x, int* y) {
    bool found = false;
    for (const std::string& line : g_trace) {
      int a = 0, b = 0, options = 0;
      char drawn[64] = {};
      if (std::sscanf(line.c_str(), "gdi ExtTextOut %d %d %d \"%63[^\"]\"", &a, &b, &options, drawn) == 4 &&
          text == drawn)
        *x = a, *y = b, found = true;
    }
    return found;
  }
  // The escapements and heights of the fonts made, in order.
  static std::vector<std::pair<int, int>> FontsMade() {
    std::vector<std::pair<int, int>> fonts;
    for (const std::string& line : g_trace) {
      int height = 0, width = 0, escapement = 0;
      if (std::sscanf(line.c_str(), "gdi CreateFontIndirect %d %d %d", &height, &width, &escapement) == 3)
        fonts.emplace_back(height, escapement);
    }
    return fonts;
  }

  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ old_ = 0;
  CDC pair_;
  CQkDrawingSurface* surface_ = nullptr;
};

TEST_F(LabelText, TurnedLabelsTakeTheExtentOfTheirTurnedBox) {
  const Extent upright = PaintLabel(X());
  ASSERT_GT(upright.widest, 0);
  ASSERT_GT(upright.tallest, 0);
  // The widest label, "10", is the tallest too when turned.
  const struct {
    int angle;
    double cosine, sine;
  } cases[] = {{90, 0, 1}, {-90, 0, 1}, {270, 0, 1}, {-30, std::cos(M_PI / 6), 0.5}, {45, M_SQRT1_2, M_SQRT1_2},
               {180, 1, 0}, {370, std::cos(M_PI / 18), std::sin(M_PI / 18)}};
  for (const auto& c : cases) {
    Set(X()->GetLabel(), 1404, std::to_string(c.angle));
    const Extent turned = PaintLabel(X());
    EXPECT_NEAR(turned.widest, upright.widest * c.cosine + upright.tallest * c.sine, 1.5) << c.angle;
    EXPECT_NEAR(turned.tallest, upright.widest * c.sine + upright.tallest * c.cosine, 1.5) << c.angle;
    // Drawn in a font turned counter-clockwise by the angle.
    const int escapement = -(c.angle % 360) * 10;
    bool made = false;
    for (auto [height, e] : FontsMade()) made = made || (height == -75 && e == escapement);
    EXPECT_TRUE(made) << c.angle;
  }
  Set(X()->GetLabel(), 1404, "0");
  const Extent again = PaintLabel(X());
  EXPECT_EQ(again.widest, upright.widest);
  // Upright labels need no font but the label's own, in each pass.
  for (auto font : FontsMade()) EXPECT_EQ(font, std::make_pair(-75, 0));
}

TEST_F(LabelText, ATurnedLabelSitsAtItsTickAndGap) {
  // Upright, "5" is centred at its tick, its box's top at the gap below the
  // axis line and its baseline a fifth of its height above the box's foot.
  const Extent upright = PaintLabel(X());
  const double h = upright.tallest, tick = 637 + 1820 * 0.5;
  int x0 = 0, y0 = 0;
  ASSERT_TRUE(DrawnAt("5", &x0, &y0));
  const double halfWidth = tick - x0, gapEdge = y0 + 0.8 * h;
  EXPECT_NEAR(gapEdge, 546 - 45, 1.5);
  // A quarter turn: the text runs up toward the axis, its box as tall as
  // the text was wide and centred at the tick.
  Set(X()->GetLabel(), 1404, "90");
  PaintLabel(X());
  int x = 0, y = 0;
  ASSERT_TRUE(DrawnAt("5", &x, &y));
  EXPECT_NEAR(x, tick - h / 2 + 0.8 * h, 1.5);
  EXPECT_NEAR(y, gapEdge - 2 * halfWidth, 1.5);
  // Turned back the other way it hangs from its start, under the axis.
  Set(X()->GetLabel(), 1404, "-90");
  PaintLabel(X());
  ASSERT_TRUE(DrawnAt("5", &x, &y));
  EXPECT_NEAR(x, tick - h / 2 + 0.2 * h, 1.5);
  EXPECT_NEAR(y, gapEdge, 1.5);
}

TEST_F(LabelText, TurnedYLabelsKeepTheirGapFromTheAxis) {
  const Extent upright = PaintLabel(Y());
  Set(Y()->GetLabel(), 1404, "90");
  const Extent turned = PaintLabel(Y());
  EXPECT_NEAR(turned.widest, upright.tallest, 1.5);
  // The box's right edge stays at the gap left of the line.
  const int16_t* box = QkGcState()->axisBox[1];
  int x = 0, y = 0;
  ASSERT_TRUE(DrawnAt("5", &x, &y));
  EXPECT_NEAR(box[1], 637 - 45, 1.5);
  EXPECT_NEAR(x, box[1] - 0.2 * upright.tallest, 1.5);
}

TEST_F(LabelText, LogExponentsHaveTheirOwnFontAtTheLabelFactor) {
  Set(X(), 1029, "1");
  Set(X(), 1024, "1");
  Set(X(), 1020, "1000");
  X()->ComputeRange();
  for (auto [factor, height] : {std::pair{"0.8", -60}, std::pair{"0.5", -37}}) {
    Set(X()->GetLabel(), 1378, factor);
    PaintLabel(X());
    // Each pass makes the label's font, then the exponent's.
    const std::vector<std::pair<int, int>> pass = {{-75, 0}, {height, 0}};
    EXPECT_EQ(FontsMade(), (std::vector<std::pair<int, int>>{pass[0], pass[1], pass[0], pass[1]})) << factor;
    // "10" in the label's font, the exponent raised after it.
    int x10 = 0, y10 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(DrawnAt("2", &x2, &y2));
    // The "10" drawn just before that exponent.
    auto exponent = std::find_if(g_trace.begin(), g_trace.end(),
                                 [](const std::string& line) { return line.find(" \"2\"") != std::string::npos; });
    g_trace.erase(exponent, g_trace.end());
    ASSERT_TRUE(DrawnAt("10", &x10, &y10));
    EXPECT_GT(x2, x10 + 20);
    EXPECT_LT(x2, x10 + 200);
    EXPECT_GT(y2, y10 + 10);
  }
  // The exponent's width is measured in its font: the smaller it is, the
  // narrower the widest label.
  Set(X()->GetLabel(), 1378, "0.8");
  const int wide = PaintLabel(X()).widest;
  Set(X()->GetLabel(), 1378, "0.4");
  EXPECT_LT(PaintLabel(X()).widest, wide);
}

TEST_F(LabelText, AHiddenTitleIsNeitherDrawnNorHit) {
  CQkAxisTitle2D* title = X()->GetTitle();
  ASSERT_NE(title, nullptr);
  title->SetText("Time");
  UtlRef<CQkCmdItem> item(title->CreateDrawer(nullptr));
  auto* drawer = static_cast<CQkDrawer*>(item.get());
  g_trace.clear();
  ASSERT_TRUE(drawer->Paint(surface_));
  int x = 0, y = 0;
  ASSERT_TRUE(DrawnAt("Time", &x, &y));
  QkRect bounds{};
  ASSERT_TRUE(drawer->GetBounds(&bounds));
  const POINT inside{static_cast<int16_t>((bounds.x0 + bounds.x1) / 2),
                     static_cast<int16_t>((bounds.y0 + bounds.y1) / 2)};
  EXPECT_EQ(drawer->HitTest(&inside), drawer);
  const POINT outside{static_cast<int16_t>(bounds.x1 + 5), inside.y};
  EXPECT_EQ(drawer->HitTest(&outside), nullptr);

  Set(title, 1183, "Yes");
  EXPECT_EQ(title->GetHidden(), 1);
  EXPECT_EQ(drawer->HitTest(&inside), nullptr);
  g_trace.clear();
  EXPECT_TRUE(drawer->Paint(surface_));
  EXPECT_FALSE(DrawnAt("Time", &x, &y));
  EXPECT_FALSE(drawer->GetBounds(&bounds));

  // The flag travels with copies and is stored with the title.
  UtlRef<CQkCmdObject> copy(title->Clone());
  CQkAttrValue hidden(1183);
  ASSERT_TRUE(hidden.Fill(copy.get()));
  EXPECT_EQ(hidden.WriteText(), "Yes");
}

TEST_F(LabelText, TheYTitleIsHitAlongItsTurnedText) {
  CQkAxisTitle2D* title = Y()->GetTitle();
  title->SetText("A rather long signal title");
  UtlRef<CQkCmdItem> item(title->CreateDrawer(nullptr));
  auto* drawer = static_cast<CQkDrawer*>(item.get());
  ASSERT_TRUE(drawer->Paint(surface_));
  QkRect bounds{};
  ASSERT_TRUE(drawer->GetBounds(&bounds));
  // Up the left side: taller than wide.
  EXPECT_GT(bounds.y1 - bounds.y0, 3 * (bounds.x1 - bounds.x0));
}

}  // namespace
