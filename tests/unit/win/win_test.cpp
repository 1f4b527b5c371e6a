/*
 * Exercises the drawing layer through its handles: coordinate mapping, object lifetime, raster
 * operations, bitmap transfer, pens, shapes, brushes and regions. Most tests draw on a memory DC
 * with its own bitmap and then read device pixels straight from the image behind it, so that a
 * mapping under test cannot distort the reading. Objects made in a test are selected, used,
 * swapped back for the previous ones and then deleted, because deletion fails while an object is
 * selected.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "win/win.h"

namespace {

// A memory DC on a bitmap of its own, white unless asked otherwise.
class Bitmap {
 public:
  Bitmap(int w, int h, int bits = 24, COLORREF fill = RGB(255, 255, 255)) {
    dc = CreateCompatibleDC(0);
    bm = CreateBitmap(w, h, 1, bits, nullptr);
    // A memory DC draws on the bitmap selected into it, so this has to come before the fill.
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(fill);
    RECT all{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~Bitmap() {
    // The bitmap can be deleted once the DC has let go of it, hence this order.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // The device pixel, whatever the mapping.
  COLORREF At(int x, int y) const {
    // The channels are taken apart and rebuilt because QRgb holds red in the high colour byte and
    // COLORREF in the low one.
    QRgb p = WinDeviceImage(dc)->pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  }
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
};

// Sets up a sheet with its origin at the bottom left and y running up, 455 units to the inch. With
// height 96 and 96 dpi, y = 455 lands on row 96 - 96 = 0.
void SheetMapping(HDC dc, int height, int dpi) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 455, -455);
  SetViewportOrg(dc, 0, height);
  SetViewportExt(dc, dpi, dpi);
}

TEST(WinMapping, RoundsHalfAwayFromZeroBothWays) {
  struct Case {
    int wex, vex, logical, device;
  } cases[] = {
      {2, 1, 1, 1},    {2, 1, -1, -1}, {2, 1, 3, 2},  {2, 1, -3, -2},
      {455, 96, 455, 96}, {455, 96, 2, 0}, {455, 96, 3, 1}, {-2, 1, 1, -1},
  };
  Bitmap b(4, 4);
  SetMapMode(b.dc, MM_ANISOTROPIC);
  for (const Case& c : cases) {
    SetWindowExt(b.dc, c.wex, c.wex);
    SetViewportExt(b.dc, c.vex, c.vex);
    POINT p{static_cast<int16_t>(c.logical), static_cast<int16_t>(c.logical)};
    ASSERT_TRUE(LPtoDP(b.dc, &p, 1));
    EXPECT_EQ(p.x, c.device) << c.wex << " " << c.vex << " " << c.logical;
  }
  // The way back: window 455 over viewport 96.
  SetWindowExt(b.dc, 455, 455);
  SetViewportExt(b.dc, 96, 96);
  POINT d{1, -1};
  DPtoLP(b.dc, &d, 1);
  EXPECT_EQ(d.x, 5);
  EXPECT_EQ(d.y, -5);
}

TEST(WinMapping, ResultsSaturateAt16Bits) {
  Bitmap b(4, 4);
  SetMapMode(b.dc, MM_ANISOTROPIC);
  SetWindowExt(b.dc, 1, 1);
  SetViewportExt(b.dc, 100, 100);
  POINT p[2] = {{1000, -1000}, {3, 3}};
  LPtoDP(b.dc, p, 2);
  // 1000 * 100 does not fit a 16-bit coordinate and stops at the limit instead of wrapping. The
  // second point of the same call is unaffected.
  EXPECT_EQ(p[0].x, 32767);
  EXPECT_EQ(p[0].y, -32768);
  EXPECT_EQ(p[1].x, 300);
}

TEST(WinMapping, ExtentsOnlyApplyAnisotropic) {
  Bitmap b(4, 4);
  SetWindowExt(b.dc, 10, 10);  // MM_TEXT keeps extents of 1
  // The origin does apply in MM_TEXT: 5 - 2 = 3 and 5 - 3 = 2.
  SetWindowOrg(b.dc, 2, 3);
  POINT p{5, 5};
  LPtoDP(b.dc, &p, 1);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 2);
}

TEST(WinHandles, ZeroAndWrongKindsFail) {
  Bitmap b(4, 4);
  HRGN region = CreateRectRgn(0, 0, 2, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_EQ(SelectObject(0, pen), 0);
  EXPECT_EQ(SelectObject(b.dc, 0), 0);
  EXPECT_EQ(SelectObject(b.dc, b.dc), 0);
  // A pen where a region belongs is reported as ERROR, so handles are checked for their kind as
  // well as for zero.
  EXPECT_EQ(CombineRgn(region, pen, region, RGN_OR), ERROR);
  EXPECT_EQ(FillRect(b.dc, nullptr, 0), 0);
  // DeleteObject refuses a DC; that is the work of DeleteDC.
  EXPECT_EQ(DeleteObject(b.dc), 0);
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  EXPECT_EQ(GetObjectType(region), OBJ_REGION);
  EXPECT_EQ(GetObjectType(b.dc), OBJ_MEMDC);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0);
  EXPECT_FALSE(DeleteObject(pen));
  DeleteObject(region);
}

TEST(WinHandles, SelectedObjectsAreNotDeleted) {
  Bitmap b(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(b.dc, brush);
  // The refused delete leaves the brush usable, so it can be deleted once the old one is back.
  EXPECT_FALSE(DeleteObject(brush));
  SelectObject(b.dc, old);
  EXPECT_TRUE(DeleteObject(brush));
}

// Each binary raster operation is its Boolean function of pen P and screen D.
TEST(WinRaster, Rop2CodesAreTheirBooleanFunctions) {
  // The bits of the two values pair up in all four ways: 0xF0 with 0xAA already gives 1-1, 1-0,
  // 0-1 and 0-0. Each of the sixteen functions therefore yields a different result.
  const uint32_t P = 0x00F0CC, D = 0x00AA55;  // COLORREFs
  auto f = [&](int rop) -> uint32_t {
    // The mask cuts the high byte that ~ would set, as a COLORREF here has 24 bits.
    uint32_t m = 0xFFFFFF;
    switch (rop) {
      case R2_BLACK: return 0;
      case R2_NOTMERGEPEN: return ~(P | D) & m;
      case R2_MASKNOTPEN: return ~P & D & m;
      case R2_NOTCOPYPEN: return ~P & m;
      case R2_MASKPENNOT: return P & ~D & m;
      case R2_NOT: return ~D & m;
      case R2_XORPEN: return (P ^ D) & m;
      case R2_NOTMASKPEN: return ~(P & D) & m;
      case R2_MASKPEN: return P & D;
      case R2_NOTXORPEN: return ~(P ^ D) & m;
      case R2_NOP: return D;
      case R2_MERGENOTPEN: return (~P | D) & m;
      case R2_COPYPEN: return P;
      case R2_MERGEPENNOT: return (P | ~D) & m;
      case R2_MERGEPEN: return P | D;
      default: return m;
    }
  };
  // The loop relies on the codes being consecutive from R2_BLACK to R2_WHITE.
  for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    Bitmap b(8, 8, 24, D);
    HBRUSH brush = CreateSolidBrush(P);
    HGDIOBJ oldBrush = SelectObject(b.dc, brush);
    // Without an outline the brush alone covers the square, so the brush colour plays the part of
    // P.
    HGDIOBJ oldPen = SelectObject(b.dc, GetStockObject(NULL_PEN));
    SetROP2(b.dc, rop);
    Rectangle(b.dc, 0, 0, 8, 8);
    EXPECT_EQ(b.At(4, 4), f(rop)) << "rop " << rop;
    SelectObject(b.dc, oldBrush);
    SelectObject(b.dc, oldPen);
    DeleteObject(brush);
  }
}

TEST(WinRaster, MonochromeThresholdsColours) {
  // The cases fit weights of 299, 587 and 114 for red, green and blue: green 219 gives 128553 and
  // turns white, green 218 gives 127966 and stays black. Full red reaches just 76245.
  struct Case {
    COLORREF color;
    COLORREF shown;
  } cases[] = {
      {RGB(255, 255, 255), RGB(255, 255, 255)}, {RGB(0, 0, 0), 0},
      {RGB(128, 128, 128), RGB(255, 255, 255)},  // 128000 exactly
      {RGB(127, 128, 128), 0},                   {RGB(0, 219, 0), RGB(255, 255, 255)}, {RGB(0, 218, 0), 0},
      {RGB(255, 0, 0), 0},
  };
  Bitmap mono(4, 4, 1);
  EXPECT_EQ(GetDeviceCaps(mono.dc, NUMCOLORS), 2);
  EXPECT_EQ(GetDeviceCaps(mono.dc, BITSPIXEL), 1);
  // SetPixel returns the colour the device really shows, not the one asked for.
  for (const Case& c : cases) EXPECT_EQ(SetPixel(mono.dc, 1, 1, c.color), c.shown) << std::hex << c.color;
}

TEST(WinRaster, BlitsBetweenMonochromeAndColour) {
  Bitmap mono(2, 1, 1, RGB(255, 255, 255));
  SetPixel(mono.dc, 0, 0, 0);
  Bitmap colour(2, 1);
  SetTextColor(colour.dc, RGB(255, 0, 0));
  SetBkColor(colour.dc, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(colour.At(0, 0), RGB(255, 0, 0));  // 0 bits: text colour
  EXPECT_EQ(colour.At(1, 0), RGB(0, 0, 255));  // 1 bits: background colour

  Bitmap back(2, 1, 1, 0);
  // Going to monochrome, the source DC's background colour decides: pixels equal to it become 1
  // and the others 0.
  SetBkColor(colour.dc, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(back.dc, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(back.At(0, 0), 0u);
  EXPECT_EQ(back.At(1, 0), RGB(255, 255, 255));  // the background colour becomes 1

  Bitmap target(2, 1, 24, RGB(0, 255, 0));
  BitBlt(target.dc, 0, 0, 2, 1, colour.dc, 0, 0, SRCINVERT);
  // Green on the target combined by exclusive or with the red source pixel gives yellow.
  EXPECT_EQ(target.At(0, 0), RGB(255, 255, 0));
  EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 1, colour.dc, 0, 0, 0x00BB0226));
}

TEST(WinBitmaps, DibRowsAreBottomUpAndPadded) {
  Bitmap b(3, 2);
  // Row 1 of two is the bottom one, and a DIB stores it first.
  SetPixel(b.dc, 0, 1, RGB(1, 2, 3));  // bottom row, first pixel
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biBitCount = 24;
  // Three pixels take 9 bytes and are padded to 12. The 0xEE filler shows that the padding is
  // written as zeros and not skipped. Width and height are left at 0 in the header, yet the size
  // comes back as 2 * 12 = 24.
  std::vector<BYTE> bits(2 * 12, 0xEE);
  ASSERT_EQ(GetDIBits(b.dc, b.bm, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 24u);
  EXPECT_EQ(bits[0], 3);  // blue, green, red
  EXPECT_EQ(bits[1], 2);
  EXPECT_EQ(bits[2], 1);
  EXPECT_EQ(bits[9], 0);  // padding
  EXPECT_EQ(bits[12], 0xFF);

  info.bmiHeader.biBitCount = 1;
  std::vector<BYTE> mono(2 * 4, 0xEE);
  ASSERT_EQ(GetDIBits(b.dc, b.bm, 0, 2, mono.data(), &info, DIB_RGB_COLORS), 2);
  // The leftmost pixel sits in the highest bit: 0 1 1 followed by zeros is 0x60. The white row
  // above gives 0xE0 and starts at byte 4, as rows are padded to 32 bits.
  EXPECT_EQ(mono[0], 0x60);  // 0 1 1: the dark pixel is 0
  EXPECT_EQ(mono[1], 0);
  EXPECT_EQ(mono[4], 0xE0);
  EXPECT_EQ(info.bmiColors[1].rgbRed, 255);
}

TEST(WinDevice, CapsFollowTheDevice) {
  Bitmap b(33, 17);
  EXPECT_EQ(GetDeviceCaps(b.dc, HORZRES), 33);
  EXPECT_EQ(GetDeviceCaps(b.dc, VERTRES), 17);
  EXPECT_EQ(GetDeviceCaps(b.dc, NUMCOLORS), 256);
  EXPECT_EQ(GetDeviceCaps(b.dc, BITSPIXEL), 24);
  EXPECT_TRUE(GetDeviceCaps(b.dc, POLYGONALCAPS) & PC_WINDPOLYGON);
  HDC page = CreatePrinterPageDC(850, 1100, 100);
  EXPECT_EQ(GetDeviceCaps(page, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(page, TECHNOLOGY), DT_RASPRINTER);
  DeleteDC(page);
  EXPECT_EQ(CreatePrinterPageDC(100, 100, 2400), 0);
}

TEST(WinDevice, ClipBoxAndBoundsKeepTheirCornersUnordered) {
  Bitmap b(96, 96);
  SheetMapping(b.dc, 96, 96);
  RECT box{};
  EXPECT_EQ(GetClipBox(b.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 455);  // y up: the top is the larger y
  EXPECT_EQ(box.bottom, 0);
  // Bounds are gathered from drawing made after this call, so it comes before the rectangle.
  // Reading them with DCB_RESET also empties them, which is why the second read reports DCB_RESET.
  SetBoundsRect(b.dc, nullptr, DCB_ENABLE | DCB_RESET);
  Rectangle(b.dc, 0, 0, 100, 100);
  RECT bounds{};
  EXPECT_EQ(GetBoundsRect(b.dc, &bounds, DCB_RESET), DCB_SET);
  EXPECT_EQ(bounds.top, 100);
  EXPECT_EQ(bounds.bottom, 0);
  EXPECT_EQ(GetBoundsRect(b.dc, &bounds, 0), DCB_RESET);
}

TEST(WinPens, WidthsScaleAndInsideFrameStaysInside) {
  Bitmap b(40, 40);
  HPEN pen = CreatePen(PS_INSIDEFRAME, 4, 0);
  HGDIOBJ old = SelectObject(b.dc, pen);
  HGDIOBJ oldBrush = SelectObject(b.dc, GetStockObject(NULL_BRUSH));
  // The far edges are exclusive, so the figure covers pixels 10 to 29. The 4-pixel frame lies
  // wholly within: 10 to 13 are dark and 14 is the first inner pixel.
  Rectangle(b.dc, 10, 10, 30, 30);
  EXPECT_EQ(b.At(9, 9), RGB(255, 255, 255));
  EXPECT_EQ(b.At(10, 10), 0u);
  EXPECT_EQ(b.At(13, 20), 0u);
  EXPECT_EQ(b.At(14, 20), RGB(255, 255, 255));
  EXPECT_EQ(b.At(29, 29), 0u);
  EXPECT_EQ(b.At(30, 30), RGB(255, 255, 255));

  // A logical width of 10 at 96 dpi over 455 units is 2 pixels.
  SelectObject(b.dc, old);
  DeleteObject(pen);
  // 10 * 96 / 455 is 2.1 pixels. Column 5 crosses the line well inside its ends, so the dark
  // pixels there are its thickness.
  pen = CreatePen(PS_SOLID, 10, 0);
  SelectObject(b.dc, pen);
  SheetMapping(b.dc, 40, 96);
  MoveTo(b.dc, 0, 50);
  LineTo(b.dc, 150, 50);
  int dark = 0;
  for (int y = 0; y < 40; ++y) dark += b.At(5, y) == 0;
  EXPECT_EQ(dark, 2);
  SelectObject(b.dc, old);
  SelectObject(b.dc, oldBrush);
  DeleteObject(pen);
}

TEST(WinPens, CosmeticDashesAreInPixels) {
  struct Case {
    int style;
    std::vector<int> runs;  // on, off, on, ...
  } cases[] = {
      {PS_DASH, {18, 6, 18}}, {PS_DOT, {3, 3, 3}}, {PS_DASHDOT, {9, 6, 3, 6, 9}}, {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3, 9}},
  };
  for (const Case& c : cases) {
    Bitmap b(60, 3);
    // Width 0 makes a one-pixel pen whatever the mapping.
    HPEN pen = CreatePen(c.style, 0, 0);
    HGDIOBJ old = SelectObject(b.dc, pen);
    MoveTo(b.dc, 0, 1);
    LineTo(b.dc, 59, 1);
    std::vector<int> runs;
    bool on = true;
    int n = 0;
    // A run is stored when the next one begins, so the expected runs must end before the line
    // does: the longest list sums to 42 of 60 pixels. The pixel that ends a run counts as the
    // first of the next, which is why n restarts at 1.
    for (int x = 0; x < 60 && runs.size() < c.runs.size(); ++x) {
      bool dark = b.At(x, 1) == 0;
      if (dark == on) {
        ++n;
      } else {
        runs.push_back(n);
        on = dark;
        n = 1;
      }
    }
    EXPECT_EQ(runs, c.runs) << "style " << c.style;
    SelectObject(b.dc, old);
    DeleteObject(pen);
  }
}

TEST(WinShapes, PiesRunCounterClockwiseAsShown) {
  Bitmap b(40, 40);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(b.dc, brush);
  // From the right (3 o'clock) to the top (12 o'clock): the upper-right quarter.
  Pie(b.dc, 0, 0, 40, 40, 40, 20, 20, 0);
  // The samples lie 8 pixels from the centre at 20,20 along the diagonals; y grows downwards, so
  // row 12 is above it.
  EXPECT_EQ(b.At(28, 12), RGB(255, 0, 0));
  EXPECT_EQ(b.At(28, 28), RGB(255, 255, 255));
  EXPECT_EQ(b.At(12, 12), RGB(255, 255, 255));
  SelectObject(b.dc, old);
  DeleteObject(brush);
}

TEST(WinShapes, NopDrawsNothingAndSavedStateComesBack) {
  Bitmap b(8, 8);
  int saved = SaveDC(b.dc);
  SetROP2(b.dc, R2_NOP);
  // The previous brush is not kept, because RestoreDC brings it back along with the raster
  // operation.
  SelectObject(b.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(b.dc, 0, 0, 8, 8);
  EXPECT_EQ(b.At(4, 4), RGB(255, 255, 255));
  ASSERT_TRUE(RestoreDC(b.dc, saved));
  EXPECT_EQ(GetROP2(b.dc), R2_COPYPEN);
  EXPECT_EQ(GetCurrentObject(b.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  // Restoring used up the saved level, so the same number fails the second time.
  EXPECT_FALSE(RestoreDC(b.dc, saved));
}

TEST(WinBrushes, MonochromePatternsPaintBothColours) {
  Bitmap b(18, 9);
  HBITMAP plus = LoadBitmap(0, kWinPlusBitmapId);
  HBRUSH brush = CreatePatternBrush(plus);
  // The brush goes on working after its bitmap is deleted, so it does not depend on this handle.
  DeleteObject(plus);
  SetTextColor(b.dc, RGB(255, 0, 0));
  SetBkColor(b.dc, RGB(0, 0, 255));
  SetBkMode(b.dc, TRANSPARENT);  // pattern brushes paint both anyway
  RECT all{0, 0, 18, 9};
  FillRect(b.dc, &all, brush);
  EXPECT_EQ(b.At(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(b.At(13, 3), RGB(255, 0, 0));
  EXPECT_EQ(b.At(0, 0), RGB(0, 0, 255));
  int red = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) red += b.At(x, y) == RGB(255, 0, 0);
  // The plus takes the text colour, five pixels in the first 9 by 9 block, and the rest takes the
  // background colour.
  EXPECT_EQ(red, 5);
  DeleteObject(brush);
}

TEST(WinRegions, CodesAndCopies) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN e = CreateEllipticRgn(0, 0, 10, 10);
  // The destination must be an existing region, so an empty one is made first and then overwritten
  // by each combination.
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  // The code describes the result: cutting the square to the ellipse is no longer a rectangle, a
  // copy of the square is, and two squares apart share nothing. RGN_COPY needs no second source.
  EXPECT_EQ(CombineRgn(d, a, e, RGN_AND), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(d, a, 0, RGN_COPY), SIMPLEREGION);
  HRGN far = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(CombineRgn(d, a, far, RGN_AND), NULLREGION);
  RECT box{};
  EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  for (HRGN r : {a, e, d, far}) DeleteObject(r);
}

}  // namespace
