/*
 * Checks how drawers turn a title's text, position, font and colour into calls on a drawing
 * surface. The surfaces here draw nothing: they write the calls down as strings, so a test
 * compares lists. A title in inches gives the positions, the host's converter brings them to sheet
 * units, and the drawer passes the results to the surface. The title tests give the host its
 * converter before they make the drawer. The last test follows the reference count of an object
 * held by a plot drawer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qkdrawers.h"
#include "sheet_fixture.h"

namespace {

using sheet_test::Host;

// Texts are 10 units a character by 20; each DrawText is noted.
class TextLog : public CQkDrawingSurface {
 public:
  void DrawText(const std::string& text, const POINT* baseline, int) override {
    drawn.push_back(text + " " + std::to_string(baseline->x) + " " + std::to_string(baseline->y));
  }
  // The width depends only on the character count, so expected extents can be worked out by hand:
  // "Time" is 4 x 10 = 40 wide and 20 high.
  int GetTextExtent(const std::string& text, SIZE* size, int) override {
    *size = {static_cast<LONG>(10 * text.size()), 20};
    return 1;
  }
  int SelectFont(CQkGdiFont* font) override {
    const LOGFONT& f = font->description.font;
    fonts.push_back(std::string(f.lfFaceName) + " " + std::to_string(f.lfHeight) + " " + std::to_string(f.lfWeight) +
                    " " + std::to_string(f.lfEscapement));
    return 1;
  }
  std::vector<std::string> drawn;
  std::vector<std::string> fonts;
};

// A title in inches whose default place is (1, 2) in, noting the extent
// (inches) it was asked for.
class InchTitle : public CQkTitleBase {
 public:
  CQkConverter* GetUnitObject() override { return units.get(); }
  int GetDefaultPosition(float length, float thickness, float* x, float* y) override {
    asked = {length, thickness};
    *x = 1;
    *y = 2;
    return 1;
  }
  UtlRef<CQkConverter> units{new CQkUnitObject({0.0f, kQkUnitsInches})};
  QkPointValue asked{0, 0};
};

void UseSheetUnits(Host& host) {
  UtlRef<CQkUnitObject> units(new CQkUnitObject);
  host.converter = UtlRef<CQkConverter>(new CQkCoordConverter(units.get()));
}

TEST(TitleDrawer, DrawsTheResolvedTextAtItsPositionInSheetUnits) {
  UtlRef<InchTitle> title(new InchTitle);
  Host host;
  UseSheetUnits(host);
  UtlRef<CQkTitleDrawer> drawer(new CQkTitleDrawer(title.get(), &host));
  TextLog surface;
  QkRect bounds{0, 0, 0, 0};
  EXPECT_EQ(drawer->Paint(&surface), 0);  // no text yet
  EXPECT_EQ(drawer->GetBounds(&bounds), 0);
  title->SetText("Time");
  EXPECT_EQ(drawer->Paint(&surface), 1);
  title->SetPositionX(0.5f);
  EXPECT_EQ(drawer->Paint(&surface), 1);
  // One inch is 455 sheet units here, so the default (1, 2) lands at (455, 910). Setting x alone
  // to 0.5 gives 227.5, rounded to 228, while y keeps its default.
  EXPECT_EQ(surface.drawn, (std::vector<std::string>{"Time 455 910", "Time 228 910"}));
  // 12 points are 76 sheet units high.
  EXPECT_EQ(surface.fonts, (std::vector<std::string>{"Arial -76 400 0", "Arial -76 400 0"}));
  CQkAttrValue bold(1150, int16_t{1}), size(1162, int16_t{24}), angle(1404, int16_t{90});
  for (CQkAttrValue* v : {&bold, &size, &angle}) ASSERT_EQ(title->ExchangeAttribute(v, nullptr, 0), 1);
  EXPECT_EQ(drawer->Paint(&surface), 1);
  // 24 points are 24 / 72 x 455 = 151.67, rounded to 152 and negated, as LOGFONT takes a character
  // height. Bold is weight 700, and 90 degrees become 900 because lfEscapement counts tenths of a
  // degree.
  EXPECT_EQ(surface.fonts.back(), "Arial -152 700 900");
  // 40 by 20 sheet units, in inches.
  EXPECT_NEAR(title->asked.x, 40.0 / 455, 1e-4);
  EXPECT_NEAR(title->asked.y, 20.0 / 455, 1e-4);
  ASSERT_EQ(drawer->GetBounds(&bounds), 1);
  // The box starts at the drawn place and takes the measured extent as it is: 228 + 40 = 268 in x
  // and 910 + 20 = 930 in y.
  EXPECT_EQ(bounds.x0, 228);
  EXPECT_EQ(bounds.x1, 268);
  EXPECT_EQ(bounds.y1, 930);
}

// Notes the text colour calls among the texts.
class ColourLog : public TextLog {
 public:
  int SetTextColor(const QkColorIndex* color) override {
    drawn.push_back(color ? "colour " + std::to_string(*color) : "colour none");
    return 1;
  }
};

TEST(TitleDrawer, DrawsInTheTitlesTextColourAndEndsItAfter) {
  UtlRef<InchTitle> title(new InchTitle);
  Host host;
  UseSheetUnits(host);
  UtlRef<CQkTitleDrawer> drawer(new CQkTitleDrawer(title.get(), &host));
  ColourLog surface;
  title->SetText("Time");
  EXPECT_EQ(drawer->Paint(&surface), 1);  // black until set
  CQkAttrValue red(1156, int16_t{12});
  ASSERT_EQ(title->ExchangeAttribute(&red, nullptr, 0), 1);
  EXPECT_EQ(drawer->Paint(&surface), 1);
  EXPECT_EQ(surface.drawn, (std::vector<std::string>{"colour 0", "Time 455 910", "colour none", "colour 12",
                                                     "Time 455 910", "colour none"}));
}

TEST(DataPlotDrawer, HoldsOneOutsideObjectAndHasNoBoundsWithoutAnImage) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  Host host;
  UtlRef<CQkObject> held(new CQkObject);
  {
    UtlRef<CQkDataPlotDrawer> drawer(new CQkDataPlotDrawer(plot.get(), &host));
    EXPECT_EQ(drawer->GetPlot(), plot.get());
    drawer->SetHeldObject(held.get());
    // One reference is the test's own and one the drawer's. Handing over the same object again
    // must leave the count at 2; when the inner block ends, the drawer goes and the count falls to
    // 1.
    EXPECT_EQ(held->ReferenceCount(), 2);
    drawer->SetHeldObject(held.get());  // the same again
    EXPECT_EQ(held->ReferenceCount(), 2);
    QkRect bounds{0, 0, 0, 0};
    EXPECT_EQ(drawer->GetBounds(&bounds), 0);
  }
  EXPECT_EQ(held->ReferenceCount(), 1);
}

}  // namespace
