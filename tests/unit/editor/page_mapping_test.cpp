// The page view's arithmetic: mappings at zooms, fitted, printed and in
// place; the scroll range, bars and steps; pages that give no mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "qkpagemap.h"

namespace {

// Checks the arithmetic that places a page in a window or on paper, with QkPageValues and
// QkPageDevice as inputs. SetPageSize takes in the page for a device; Map then gives the extents
// and origins, and LayBars and ScrollTarget work from the same page, so SetPageSize comes first
// except where an unset page is the point. Page lengths are in inches: unitsPerInch turns them
// into logical units, lpx and lpy into device units. The expected numbers show fractions cut off
// along the way, so a change in the order of the roundings can show here.
constexpr int kAny = std::numeric_limits<int>::min();  // not checked

struct MappingCase {
  const char* name;
  float height, margin, zoom;
  int lpi, clientWidth, clientHeight;
  bool printing, inPlace;
  int winX, winY, vpX, vpY;
  int originX, originY;
  int totalX, totalY;
  int pageStepX, pageStepY, lineStepX, lineStepY;
};

// Zoom 1 traced: 96 / 455 is 0.2109, kept as 100 units to 21 pixels. The page is 816 x 1056
// pixels, centred at (1200 - 816) / 2 = 192 and (1300 - 1056) / 2 = 122. At zoom 2 its 1632 pixels
// overflow the client, so a tenth, 163, goes on either side: 1632 + 326 = 1958. A page step is a
// tenth of the total and a line step a tenth of that.
const MappingCase kMappings[] = {
    {"zoom 1", 11, 0, 1, 96, 1200, 1300, false, false, 100, 100, 21, 21, 192, 122, 1200, 1300, 120, 130, 12, 13},
    {"zoom 2", 11, 0, 2, 96, 1200, 1300, false, false, 100, 100, 42, 42, 163, 211, 1958, 2534, 195, 253, 19, 25},
    {"zoom 0.5", 11, 0, 0.5f, 96, 1200, 1300, false, false, 947, 947, 100, 100, 396, 386, 1200, 1300, 120, 130, 12,
     13},
    {"small client", 11, 0, 1, 96, 400, 300, false, false, 100, 100, 21, 21, 81, 105, 978, 1266, 97, 126, 9, 12},
    {"y up with margins", -11, 1, 1, 96, 1200, 1300, false, false, 100, 100, 21, -21, 288, 1082, 1200, 1300, kAny,
     kAny, kAny, kAny},
    {"fit", 11, 0, 0, 96, 400, 300, false, false, 1668, 1668, 100, 100, kAny, kAny, kAny, kAny, kAny, kAny, kAny,
     kAny},
    {"fit in place", 11, 0, 0, 96, 400, 300, false, true, 966, 1668, 100, 100, kAny, kAny, kAny, kAny, kAny, kAny,
     kAny, kAny},
};

QkPageValues Letter(float height, float margin, float zoom) {
  QkPageValues page;
  page.width = 8.5f;
  // A negative height makes y run upward: with 1-inch margins the origin then lies at 122 + 1056 -
  // 96 = 1082, near the page's bottom.
  page.height = height;
  page.top = page.bottom = page.left = page.right = margin;
  page.unitsPerInch = 455.0f;
  page.zoom = zoom;
  return page;
}

void ExpectIf(int expected, int actual, const char* what, const char* name) {
  if (expected != kAny) EXPECT_EQ(expected, actual) << name << ": " << what;
}

TEST(PageMapping, MapsThePageAtEachZoomFittedAndInPlace) {
  for (const MappingCase& c : kMappings) {
    QkPageDevice device;
    device.lpx = device.lpy = c.lpi;
    device.clientWidth = c.clientWidth;
    device.clientHeight = c.clientHeight;
    // In place, each axis is fitted by itself, 3867.5 units in 400 pixels giving 966 to 100;
    // otherwise both take the tighter one, 5005 in 300 giving 1668.
    device.inPlace = c.inPlace;
    QkPageMapping mapping;
    mapping.SetPageSize(Letter(c.height, c.margin, c.zoom), device);
    QkPageMap m = mapping.Map(device);
    EXPECT_EQ(c.winX, m.windowExtX) << c.name;
    EXPECT_EQ(c.winY, m.windowExtY) << c.name;
    EXPECT_EQ(c.vpX, m.viewportExtX) << c.name;
    EXPECT_EQ(c.vpY, m.viewportExtY) << c.name;
    ExpectIf(c.originX, m.originX, "origin x", c.name);
    ExpectIf(c.originY, m.originY, "origin y", c.name);
    ExpectIf(c.totalX, mapping.TotalDevice(0), "total x", c.name);
    ExpectIf(c.totalY, mapping.TotalDevice(1), "total y", c.name);
    ExpectIf(c.pageStepX, mapping.PageStep(0), "page step x", c.name);
    ExpectIf(c.pageStepY, mapping.PageStep(1), "page step y", c.name);
    ExpectIf(c.lineStepX, mapping.LineStep(0), "line step x", c.name);
    ExpectIf(c.lineStepY, mapping.LineStep(1), "line step y", c.name);
    EXPECT_EQ(c.zoom > 0 ? QkPageMapping::kModePage : QkPageMapping::kModeFit, mapping.Mode()) << c.name;
  }
}

TEST(PageMapping, PrintingIgnoresTheZoomCentresThePrintableAreaAndKeepsTheTotals) {
  QkPageDevice screen;
  screen.lpx = screen.lpy = 96;
  screen.clientWidth = 1200;
  screen.clientHeight = 1300;
  QkPageMapping mapping;
  mapping.SetPageSize(Letter(11, 0, 2), screen);
  const int totalX = mapping.TotalDevice(0), totalY = mapping.TotalDevice(1);
  QkPageDevice printer;
  printer.lpx = printer.lpy = 600;
  printer.printing = true;
  printer.horzSize = 203;
  printer.vertSize = 266;
  printer.scrollX = 50;  // no scroll offset on paper
  printer.scrollY = 70;
  QkPageMap m = mapping.Map(printer);
  EXPECT_EQ(100, m.windowExtX);
  EXPECT_EQ(100, m.windowExtY);
  // 600 / 455 gives 131; the zoom of 2 would have given 263.
  EXPECT_EQ(131, m.viewportExtX);
  EXPECT_EQ(131, m.viewportExtY);
  // 203 mm at 600 dots per inch is 4795 dots against the page's 5100, so the origin lies half the
  // difference, 152, outside the printable area.
  EXPECT_EQ(-152, m.originX);
  EXPECT_EQ(-158, m.originY);
  EXPECT_EQ(-152, m.viewportOrgX);
  EXPECT_EQ(-158, m.viewportOrgY);
  EXPECT_EQ(totalX, mapping.TotalDevice(0));
  EXPECT_EQ(totalY, mapping.TotalDevice(1));
}

TEST(PageMapping, TheViewportOriginIsTheOriginLessTheScrollPosition) {
  QkPageDevice device;
  device.lpx = device.lpy = 96;
  device.clientWidth = 384;
  device.clientHeight = 284;
  device.scrollY = 126;
  QkPageMapping mapping;
  mapping.SetPageSize(Letter(-11, 0, 1), device);
  QkPageMap m = mapping.Map(device);
  // The page is 1056 pixels high with a tenth, 105, as margin, and y runs up, so the origin is
  // 1161; the scroll of 126 takes it to 1035.
  EXPECT_EQ(1161, m.originY);
  EXPECT_EQ(1035, m.viewportOrgY);
  EXPECT_EQ(81, m.viewportOrgX);
}

TEST(PageMapping, LargePagesHaveTotalsBeyondSixteenBitsAndSaturatedOrigins) {
  QkPageDevice device;
  device.lpx = device.lpy = 96;
  device.clientWidth = 800;
  device.clientHeight = 600;
  QkPageValues page = Letter(-72, 0, 4);
  page.width = 72;
  QkPageMapping mapping;
  mapping.SetPageSize(page, device);
  // 72 inches x 96 x 4 is 27648 pixels; with a tenth on either side that is 33176, past the 32767
  // of a signed 16-bit value.
  EXPECT_EQ(27648 + 2 * 2764, mapping.TotalDevice(0));
  EXPECT_EQ(3317, mapping.PageStep(0));
  page.zoom = 5;
  mapping.SetPageSize(page, device);
  QkPageMap m = mapping.Map(device);
  EXPECT_EQ(3456 + 34560, m.originY);
  EXPECT_EQ(INT16_MAX, m.viewportOrgY);  // the origin saturates where GDI takes it
}

// A page that was never set, or one whose scale or resolution is not
// positive, keeps both extents at 100 and gives only finite results.
TEST(PageMapping, AnAxisWithoutAPositiveScaleKeepsItsExtentsAt100) {
  struct Case {
    const char* name;
    float width, unitsPerInch, zoom;
    int lpx;
  } cases[] = {
      {"never set", 0, 0, 0, 96},
      {"units per inch 0", 8.5f, 0, 1, 96},
      {"negative units per inch", 8.5f, -455, 0.5f, 96},
      {"resolution 0", 8.5f, 455, 1, 0},
      {"negative zoom", 8.5f, 455, -1, 96},
      {"infinite width", std::numeric_limits<float>::infinity(), 455, 1, 96},
      {"nan zoom", 8.5f, 455, std::numeric_limits<float>::quiet_NaN(), 96},
  };
  for (const Case& c : cases) {
    QkPageValues page;
    page.width = c.width;
    page.height = 11;
    page.unitsPerInch = c.unitsPerInch;
    page.zoom = c.zoom;
    QkPageDevice device;
    device.lpx = c.lpx;
    device.lpy = 96;
    device.clientWidth = 400;
    device.clientHeight = 300;
    QkPageMapping mapping;
    if (std::string(c.name) != "never set") mapping.SetPageSize(page, device);
    QkPageMap m = mapping.Map(device);
    // An ordered comparison with nan is false, so !(zoom >= 0) catches it where zoom < 0 does not.
    // The infinite width does not come in here; for it only the total is checked.
    if (c.unitsPerInch <= 0 || c.lpx <= 0 || !(c.zoom >= 0) || c.zoom < 0) {
      EXPECT_EQ(100, m.windowExtX) << c.name;
      EXPECT_EQ(100, m.viewportExtX) << c.name;
    }
    EXPECT_GE(mapping.TotalDevice(0), 0) << c.name;
    EXPECT_LE(mapping.TotalDevice(0), std::numeric_limits<int32_t>::max()) << c.name;
  }
  // Nan and minus infinity give 0, a value too large stops at the limit, and ordinary fractions
  // are cut toward zero.
  EXPECT_EQ(0, QkPageMapping::ToInt(std::nan("")));
  EXPECT_EQ(0, QkPageMapping::ToInt(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), QkPageMapping::ToInt(1e300));
  EXPECT_EQ(-2, QkPageMapping::ToInt(-2.9));
}

TEST(PageMapping, BarsComeForTheAxesThatOverflowAndOneMayBringTheOther) {
  QkPageDevice device;
  device.lpx = device.lpy = 96;
  struct Case {
    int width, height;
    bool horizontal, vertical;
    int rangeX, rangeY;
  } cases[] = {
      {400, 300, true, true, 594, 982},   // both
      {1200, 1300, false, false, 0, 0},   // the page fits
      {820, 600, true, true, 16, 682},    // the vertical bar's width brings in the horizontal
      {600, 1300, true, true, 394, 16},   // the horizontal bar's height brings in the vertical
      {16, 16, false, false, 0, 0},       // no room for bars
  };
  for (const Case& c : cases) {
    device.clientWidth = c.width;
    device.clientHeight = c.height;
    QkPageMapping mapping;
    mapping.SetPageSize(Letter(11, 0, 1), device);
    // A range is the total less the client that the bar leaves: 978 - (400 - 16) = 594. At 820
    // wide the 816-pixel page fits until the vertical bar takes 16 and leaves 804; the total is
    // then the client's 820, giving a range of 16.
    QkPageBars bars = mapping.LayBars(c.width, c.height, 16);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(c.horizontal, bars.horizontal);
    EXPECT_EQ(c.vertical, bars.vertical);
    EXPECT_EQ(c.rangeX, bars.rangeX);
    EXPECT_EQ(c.rangeY, bars.rangeY);
  }
}

TEST(PageMapping, ScrollCodesStepAndStopAtTheEnds) {
  QkPageDevice device;
  device.lpx = device.lpy = 96;
  device.clientWidth = 384;
  device.clientHeight = 284;
  QkPageMapping mapping;
  mapping.SetPageSize(Letter(-11, 0, 1), device);
  struct Step {
    int code, thumb, expected;
  } steps[] = {{QkPageMapping::kPageDown, 0, 126}, {QkPageMapping::kThumbTrack, 500, 126},
               {QkPageMapping::kThumbPosition, 200, 200}, {QkPageMapping::kBottom, 0, 982},
               {QkPageMapping::kLineDown, 0, 982}, {QkPageMapping::kLineUp, 0, 970},
               {QkPageMapping::kTop, 0, 0}, {QkPageMapping::kPageUp, 0, 0},
               {QkPageMapping::kThumbPosition, 5000, 982}, {99, 0, 982}};
  int position = 0;
  for (const Step& s : steps) {
    // Each step starts where the last one ended, so the order of the table matters. Tracking the
    // thumb moves nothing, a target past the end stops at 982, as 5000 does, and the unknown code
    // 99 leaves the position alone.
    position = mapping.ScrollTarget(1, s.code, s.thumb, position, 982);
    EXPECT_EQ(s.expected, position) << "code " << s.code;
  }
  EXPECT_EQ(9, mapping.ScrollTarget(0, QkPageMapping::kLineDown, 0, 0, 594));
}

TEST(PageMapping, ThePrintableRectangleIsInLogicalUnits) {
  QkPageValues page = Letter(-11, 0, 1);
  page.top = 1;
  page.bottom = 0.5f;
  page.left = 0.75f;
  page.right = 0.25f;
  QkPageMapping mapping;
  mapping.SetPageSize(page, QkPageDevice{});
  int32_t l = 0, b = 0, r = 0, t = 0;
  mapping.GetPageExtent(&l, &b, &r, &t);
  EXPECT_EQ(341, l);
  EXPECT_EQ(227, b);
  // Fits width and margin being cut to whole units before subtracting: 3867 - 113 = 3754, where
  // cutting 3753.75 at the end would give 3753.
  EXPECT_EQ(3754, r);
  EXPECT_EQ(4550, t);
}

}  // namespace
