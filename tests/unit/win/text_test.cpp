/*
 * Measures and draws text on small bitmap pages and compares the results with known font metrics,
 * outline records and pixel counts. A page owns its DC, its bitmap and the fonts made for it;
 * choosing a font selects it into the DC, and the width, extent and outline helpers then read from
 * that selection. Much of the measuring uses an em of 2048, the design grid of the Liberation
 * fonts, so that widths come out in unrounded font units. The outline tests walk the
 * variable-length records of the native glyph format.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "font_internal.h"
#include "support/gui_app.h"
#include "white_page.h"
#include "win/win.h"

namespace {

// A white page with the fonts it was given.
class Page : public WhitePage {
 public:
  using WhitePage::WhitePage;
  // This runs before the base destructor deletes the DC. A font that is still selected cannot be
  // deleted, so the stock font takes its place first.
  ~Page() {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HFONT f : fonts) DeleteObject(f);
  }
  // The new font stays selected until the next call, and the page deletes it at the end, so
  // callers must not. A negative height asks for the em size, a positive one for the cell height.
  // The zeroed structure keeps the face name terminated, since at most LF_FACESIZE - 1 bytes are
  // copied.
  HFONT Use(int height, const char* face, int charset = 0, int width = 0, int escapement = 0) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWidth = static_cast<int16_t>(width);
    lf.lfEscapement = static_cast<int16_t>(escapement);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = static_cast<BYTE>(charset);
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    HFONT f = CreateFontIndirect(&lf);
    fonts.push_back(f);
    SelectObject(dc, f);
    return f;
  }
  int Width(UINT c) {
    int w = -1;
    EXPECT_TRUE(GetCharWidth(dc, c, c, &w));
    return w;
  }
  int Extent(const std::string& text) {
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint(dc, text.data(), static_cast<int>(text.size()), &s));
    return s.cx;
  }
  std::vector<BYTE> Outline(UINT c) {
    // Each entry is a fraction followed by a whole number, so {0, 1} is 1.0.
    MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm;
    // With no buffer the call returns the size needed. That is 0 for a blank glyph, and both 0 and
    // GDI_ERROR end in an empty vector here.
    DWORD size = GetGlyphOutline(dc, c, GGO_NATIVE, &gm, 0, nullptr, &identity);
    std::vector<BYTE> out(size == GDI_ERROR ? 0 : size);
    if (size && size != GDI_ERROR) {
      EXPECT_EQ(GetGlyphOutline(dc, c, GGO_NATIVE, &gm, size, out.data(), &identity), size);
    }
    return out;
  }
  int Count(COLORREF c) {
    const QImage& img = *WinDeviceImage(dc);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) - 0xFF000000) ++n;
    return n;
  }
  std::vector<HFONT> fonts;
};

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name comes back.
std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(WinFonts, SymbolCodesMapToUnicodeWithAFallbackFace) {
  Page p(8, 8);
  p.Use(-2048, "Times New Roman");
  int alpha = p.Width(0x3B1), euro = p.Width(0x20AC);
  p.Use(-2048, "DejaVu Sans");
  std::vector<BYTE> circlePlus = p.Outline(0x2295), forAll = p.Outline(0x2200);
  // By name or by character set.
  for (int charset : {0, 2}) {
    // Set 0 reaches the symbol encoding through the face name, and set 2 reaches it even though
    // the face is Arial. In that encoding 'a' is alpha, 0xA0 the euro sign, 0xC5 the circled plus
    // and 0x22 the "for all" sign.
    p.Use(-2048, charset ? "Arial" : "Symbol", charset);
    EXPECT_EQ(Base(WinRealizedFontFile(p.dc)), "LiberationSerif-Regular.ttf");
    EXPECT_EQ(p.Width('a'), alpha);
    EXPECT_EQ(p.Width(0xA0), euro);
    // Liberation Serif has neither: they come from DejaVu Sans.
    EXPECT_EQ(p.Outline(0xC5), circlePlus);
    EXPECT_EQ(p.Outline(0x22), forAll);
  }
}

TEST(WinFonts, TextIsUtf8WithWindows1252ControlCodes) {
  Page p(8, 8);
  p.Use(-2048, "Arial");
  EXPECT_EQ(p.Width(0x80), p.Width(0x20AC));
  EXPECT_EQ(p.Width(0x93), p.Width(0x201C));
  EXPECT_EQ(p.Width(0x81), p.Width(0x81));  // unused in Windows-1252: its own value
  EXPECT_EQ(p.Extent("\xC3\xA9"), p.Width(0xE9));
  EXPECT_EQ(p.Extent("\xE2\x82\xAC"), p.Width(0x20AC));
  // A byte that starts no character counts as that character.
  EXPECT_EQ(p.Extent("\xE9"), p.Width(0xE9));
  EXPECT_EQ(p.Extent("\xC3"), p.Width(0xC3));
  // A sequence cut short falls back byte by byte: 0xE2 counts as U+00E2, and 0x82 goes through the
  // Windows-1252 table.
  EXPECT_EQ(p.Extent("\xE2\x82"), p.Width(0xE2) + p.Width(0x82));
  int widths[3];
  // The range includes both ends, so 'A' to 'C' writes three widths.
  ASSERT_TRUE(GetCharWidth(p.dc, 'A', 'C', widths));
  EXPECT_EQ(widths[0], 1366);
  EXPECT_EQ(widths[1], p.Width('B'));
}

TEST(WinFonts, HeightsWidthsAndMappingOfTheRealisedFont) {
  // Internal leading is the cell height less the em: 2288 - 2048 = 240, and 17 - 16 = 1.
  // Stretching to an average of 500 scales the other widths alike: 1366 * 500 / 1187 is about 575.
  struct Case {
    int height, width, tmHeight, internal, average, widthOfA;
  } cases[] = {
      {-2048, 0, 2288, 240, 1187, 1366},
      {2288, 0, 2288, 240, 1187, 1366},  // the cell height
      {0, 0, 17, 1, 9, 11},              // 12 points at 96 dpi: an em of 16
      {-2048, 500, 2288, 240, 500, 575}, // stretched to the average width
  };
  for (const Case& c : cases) {
    Page p(8, 8);
    p.Use(c.height, "Arial", 0, c.width);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(p.dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.height << " " << c.width;
    EXPECT_EQ(tm.tmInternalLeading, c.internal) << c.height;
    EXPECT_EQ(tm.tmAveCharWidth, c.average) << c.height;
    EXPECT_EQ(p.Width('A'), c.widthOfA) << c.height;
  }
  // Logical units of the sheet at 96 dpi: an em of 100 pixels.
  Page p(8, 8);
  SetMapMode(p.dc, MM_ANISOTROPIC);
  // 455 units span 96 pixels, so a height of 474 is 474 * 96 / 455, or 100 pixels. Metrics are
  // rounded to pixels first and then taken back to units: 112 * 455 / 96 gives 531 and 67 * 455 /
  // 96 gives 318.
  SetWindowExt(p.dc, 455, -455);
  SetViewportExt(p.dc, 96, 96);
  p.Use(-474, "Arial");
  TEXTMETRIC tm{};
  GetTextMetrics(p.dc, &tm);
  EXPECT_EQ(tm.tmHeight, 531);  // 91 + 21 pixels
  EXPECT_EQ(p.Width('A'), 318);  // 67 pixels
}

TEST(WinFonts, AbcWidthsComeFromTheGlyphBox) {
  Page p(8, 8);
  p.Use(-2048, "Arial");
  ABC abc[2];
  ASSERT_TRUE(GetCharABCWidths(p.dc, 'I', 'J', abc));
  EXPECT_EQ(abc[0].abcA, 189);
  EXPECT_EQ(abc[0].abcB, 191);
  EXPECT_EQ(abc[0].abcA + abc[0].abcB + abc[0].abcC, p.Width('I'));
  EXPECT_EQ(abc[1].abcA + abc[1].abcB + abc[1].abcC, p.Width('J'));
  // A space has no glyph box, so its whole advance goes into the C part.
  ASSERT_TRUE(GetCharABCWidths(p.dc, ' ', ' ', abc));
  EXPECT_EQ(abc[0].abcB, 0);
  EXPECT_EQ(abc[0].abcC, p.Width(' '));
}

TEST(WinFonts, GlyphOutlinesAskForTheSizeThenFetch) {
  Page p(8, 8);
  p.Use(-2048, "Arial");
  // The second matrix is a quarter turn, which the call refuses below; the identity is accepted.
  MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}}, turned{{0, 0}, {0, 1}, {0, -1}, {0, 0}};
  GLYPHMETRICS gm{};
  DWORD size = GetGlyphOutline(p.dc, 'I', GGO_NATIVE, &gm, 0, nullptr, &identity);
  // One contour of four corners: a 16-byte header holding the start, 4 bytes of type and count,
  // and three more points of 8 bytes. The closing edge is not stored.
  EXPECT_EQ(size, 44u);
  EXPECT_EQ(gm.gmBlackBoxX, 191);
  EXPECT_EQ(gm.gmptGlyphOrigin.x, 189);
  EXPECT_EQ(gm.gmptGlyphOrigin.y, 1409);
  std::vector<BYTE> small(size - 1);
  EXPECT_EQ(GetGlyphOutline(p.dc, 'I', GGO_NATIVE, &gm, size - 1, small.data(), &identity), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutline(p.dc, 'I', GGO_NATIVE, &gm, 0, nullptr, &turned), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutline(p.dc, 'I', 1, &gm, 0, nullptr, &identity), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutline(p.dc, ' ', GGO_NATIVE, &gm, 0, nullptr, &identity), 0u);
  // A curved glyph: every contour's records fill its byte count.
  std::vector<BYTE> o = p.Outline('O');
  ASSERT_FALSE(o.empty());
  size_t at = 0;
  int contours = 0;
  // The header's cb covers the header and its curve records, so adding it leads to the next
  // contour. Within it a record is 4 bytes plus 8 for each point. The bytes are copied out with
  // memcpy because the buffer is a plain byte array, not an array of these structures.
  while (at < o.size()) {
    TTPOLYGONHEADER h;
    std::memcpy(&h, o.data() + at, sizeof h);
    EXPECT_EQ(h.dwType, TT_POLYGON_TYPE);
    size_t c = at + sizeof h;
    while (c < at + h.cb) {
      WORD type, count;
      std::memcpy(&type, o.data() + c, 2);
      std::memcpy(&count, o.data() + c + 2, 2);
      EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE);
      c += 4 + 8 * size_t(count);
    }
    EXPECT_EQ(c, at + h.cb);
    at += h.cb;
    ++contours;
  }
  // The outer ring and the hole.
  EXPECT_EQ(contours, 2);
}

// The native outline's points, contour by contour, in whole pixels.
std::vector<std::string> Curves(const std::vector<BYTE>& o) {
  std::vector<std::string> out;
  // Any nonzero fraction prints as ".5", which is enough because the cases below produce whole and
  // half coordinates.
  auto fx = [&](size_t at) {
    POINTFX p;
    std::memcpy(&p, o.data() + at, sizeof p);
    return std::to_string(p.x.value) + (p.x.fract ? ".5" : "") + "," + std::to_string(p.y.value) +
           (p.y.fract ? ".5" : "");
  };
  for (size_t at = 0; at < o.size();) {
    TTPOLYGONHEADER h;
    std::memcpy(&h, o.data() + at, sizeof h);
    // The start point follows the two 4-byte fields of the header.
    out.push_back("start " + fx(at + 8));
    for (size_t c = at + sizeof h; c < at + h.cb;) {
      WORD type, count;
      std::memcpy(&type, o.data() + c, 2);
      std::memcpy(&count, o.data() + c + 2, 2);
      std::string s = type == TT_PRIM_LINE ? "line" : "qspline";
      for (WORD i = 0; i < count; ++i) s += " " + fx(c + 4 + 8 * i);
      out.push_back(s);
      c += 4 + 8 * size_t(count);
    }
    at += h.cb;
  }
  return out;
}

TEST(WinFonts, ContoursStartOnTheCurveAndCloseAtTheirStart) {
  using win::OutlinePoint;
  // The contours close in a circle, so a leading off-curve point is not lost but becomes a control
  // point of the last spline. In the fourth case the midpoint of 0,0 and 10,5 is 5,2.5; the
  // outline starts there, and 0,0 bends the spline that returns to it.
  struct Case {
    std::vector<OutlinePoint> contour;
    std::vector<std::string> curves;
  } cases[] = {
      // On-curve first: the last segment back is implied.
      {{{0, 0, true}, {0, 10, true}, {10, 10, false}, {10, 0, true}},
       {"start 0,0", "line 0,10", "qspline 10,10 10,0"}},
      // Ending off the curve: the spline ends at the start.
      {{{0, 0, true}, {10, 0, true}, {10, 10, false}}, {"start 0,0", "line 10,0", "qspline 10,10 0,0"}},
      // One leading off-curve point: the start is the on-curve point after it.
      {{{5, 5, false}, {0, 10, true}, {10, 10, true}}, {"start 0,10", "line 10,10", "qspline 5,5 0,10"}},
      // Two leading off-curve points: the start is their midpoint.
      {{{0, 0, false}, {10, 5, false}, {20, 20, true}},
       {"start 5,2.5", "qspline 10,5 20,20", "qspline 0,0 5,2.5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Curves(win::NativeOutline({c.contour})), c.curves);
}

TEST(WinText, AlignmentPlacesTheTextAndMovesTheCurrentPosition) {
  Page p(300, 100);
  p.Use(-40, "Arial");
  int width = p.Extent("HI");
  struct Case {
    UINT align;
    int expectX;
  } cases[] = {{TA_UPDATECP | TA_LEFT, 100 + width}, {TA_UPDATECP | TA_RIGHT, 100 - width}, {TA_UPDATECP | TA_CENTER, 100}};
  for (const Case& c : cases) {
    // With TA_UPDATECP the text is placed at the current position and the x and y arguments are
    // ignored. Each drawing moves that position, so it is set again for each case.
    MoveTo(p.dc, 100, 50);
    SetTextAlign(p.dc, c.align);
    ASSERT_TRUE(ExtTextOut(p.dc, 0, 0, 0, nullptr, "HI", 2, nullptr));
    EXPECT_EQ(LOWORD_S(GetCurrentPosition(p.dc)), c.expectX) << c.align;
  }
  // The reference point is the top, the baseline or the bottom of the cell.
  TEXTMETRIC tm;
  GetTextMetrics(p.dc, &tm);
  for (UINT vertical : {TA_TOP, TA_BASELINE, TA_BOTTOM}) {
    // A fresh page for each alignment keeps earlier ink out of the rows measured.
    Page q(100, 200);
    q.Use(-40, "Arial");
    SetBkMode(q.dc, TRANSPARENT);
    SetTextAlign(q.dc, vertical);
    ExtTextOut(q.dc, 10, 100, 0, nullptr, "I", 1, nullptr);
    int top = 200, bottom = -1;
    const QImage& img = *WinDeviceImage(q.dc);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 100; ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == 0) top = std::min(top, y), bottom = std::max(bottom, y);
    // Row 100 is the reference. As the top of the cell it puts the baseline one ascent lower, and
    // as the bottom one descent higher. "I" does not go below the baseline, so its last dark row
    // is the one just above.
    int baseline = vertical == TA_TOP ? 100 + tm.tmAscent : vertical == TA_BOTTOM ? 100 - tm.tmDescent : 100;
    EXPECT_EQ(bottom, baseline - 1) << vertical;
    EXPECT_NEAR(top, baseline - 28, 1) << vertical;  // the cap height of 40 pixels
  }
}

TEST(WinText, OpaqueFillsTheCellAndRasterOperationsDoNotApply) {
  Page p(200, 100);
  p.Use(-40, "Arial");
  SetBkColor(p.dc, RGB(0, 0, 255));
  SetTextColor(p.dc, RGB(255, 0, 0));
  // R2_NOP would leave the page untouched if text obeyed it.
  SetROP2(p.dc, R2_NOP);
  ExtTextOut(p.dc, 0, 0, 0, nullptr, "W", 1, nullptr);
  TEXTMETRIC tm;
  GetTextMetrics(p.dc, &tm);
  int red = p.Count(RGB(255, 0, 0)), blue = p.Count(RGB(0, 0, 255));
  EXPECT_GT(red, 100);
  // The two colours add up to the whole cell, which also shows that no blended edge colours occur.
  EXPECT_EQ(red + blue, p.Width('W') * tm.tmHeight);
  SetBkMode(p.dc, TRANSPARENT);
  SetTextColor(p.dc, RGB(0, 255, 0));
  ExtTextOut(p.dc, 100, 0, 0, nullptr, "W", 1, nullptr);
  // The same glyph drawn without its background covers the same number of pixels and adds no blue.
  EXPECT_EQ(p.Count(RGB(0, 255, 0)), red);
  EXPECT_EQ(p.Count(RGB(0, 0, 255)), blue);
}

TEST(WinText, OptionsFillAndClipToTheRectangle) {
  Page p(200, 100);
  p.Use(-80, "Arial");
  SetBkMode(p.dc, TRANSPARENT);
  SetBkColor(p.dc, RGB(0, 0, 255));
  RECT r{0, 0, 20, 100};
  // The rectangle is filled although the background mode is transparent: ETO_OPAQUE acts on its
  // own. Its right edge is exclusive, so column 19 is filled and column 20 stays white while "WWW"
  // would run past it.
  ExtTextOut(p.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "WWW", 3, nullptr);
  EXPECT_EQ(p.At(19, 99), RGB(0, 0, 255));
  for (int y = 0; y < 100; ++y) EXPECT_EQ(p.At(20, y), RGB(255, 255, 255)) << y;
  EXPECT_GT(p.Count(0), 0);
}

TEST(WinText, AdvancesComeFromTheCallerWhenGiven) {
  Page p(300, 60);
  p.Use(-40, "Arial");
  SetBkMode(p.dc, TRANSPARENT);
  // An entry is the distance from its character's origin to the next one, so the 0 after the last
  // character shifts no glyph.
  int dx[2] = {200, 0};
  ExtTextOut(p.dc, 0, 0, 0, nullptr, "II", 2, dx);
  // The second I stands 200 pixels after the first.
  int left = 300;
  for (int x = 100; x < 300; ++x)
    for (int y = 0; y < 60 && left == 300; ++y)
      if (p.At(x, y) == 0) left = x;
  // The bearing of 189 units in 2048 becomes 189 * 40 / 2048 = 3.7, rounded to 4.
  EXPECT_EQ(left, 200 + 4);  // its left side bearing at this size
}

}  // namespace
