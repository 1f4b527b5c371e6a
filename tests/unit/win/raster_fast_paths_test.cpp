// Long polylines in pieces and shapes stamped from cached images give the
// very pixels of drawing them directly.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "white_page.h"
#include "win_internal.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::vector<BYTE> Pixels(const WhitePage& page) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biBitCount = 24;
  std::vector<BYTE> bits(static_cast<size_t>((kWidth * 3 + 3) / 4 * 4) * kHeight);
  EXPECT_EQ(GetDIBits(page.dc, page.bm, 0, kHeight, bits.data(), &info, DIB_RGB_COLORS), kHeight);
  return bits;
}

// The pixels of the drawing made with the fast paths on and off, and how
// many pixels the drawing changed.
struct BothWays {
  std::vector<BYTE> fast, direct;
  size_t inked = 0;
  win::RasterFastPathCounts used;  // by the fast drawing
};
BothWays DrawBothWays(const std::function<void(HDC)>& draw) {
  BothWays result;
  for (bool fast : {true, false}) {
    const bool was = win::SetRasterFastPaths(fast);
    WhitePage page(kWidth, kHeight);
    draw(page.dc);
    (fast ? result.fast : result.direct) = Pixels(page);
    if (fast) result.used = win::GetRasterFastPathCounts();
    win::SetRasterFastPaths(was);
  }
  for (BYTE b : result.direct) result.inked += b != 0xFF;
  return result;
}

// Where two drawings differ first, as "x,y", or "" when they agree.
std::string FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  const size_t row = static_cast<size_t>((kWidth * 3 + 3) / 4 * 4);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return std::to_string(i % row / 3) + "," + std::to_string(kHeight - 1 - int(i / row));
  return a.size() == b.size() ? "" : "size";
}

std::vector<POINT> RandomWalk(int n, unsigned seed, int step) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> move(-step, step);
  std::vector<POINT> pts;
  int x = kWidth / 2, y = kHeight / 2;
  for (int i = 0; i < n; ++i) {
    x = std::clamp(x + move(random), 5, kWidth - 6);
    y = std::clamp(y + move(random), 5, kHeight - 6);
    pts.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
  }
  return pts;
}

TEST(RasterFastPaths, LongPolylinesInPiecesKeepEveryPixel) {
  const struct {
    int style, width, step;
    bool clipped;
  } cases[] = {{PS_SOLID, 1, 9, false},  {PS_DASH, 1, 9, false},  {PS_DOT, 1, 30, false},
               {PS_DASHDOT, 1, 4, false}, {PS_DASHDOTDOT, 1, 9, false}, {PS_SOLID, 3, 9, false},
               {PS_SOLID, 6, 40, false},  {PS_SOLID, 1, 9, true},  {PS_SOLID, 4, 9, true},
               {PS_DASH, 1, 9, true}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    const std::vector<POINT> pts = RandomWalk(2000, seed++, c.step);
    BothWays both = DrawBothWays([&](HDC dc) {
      if (c.clipped) IntersectClipRect(dc, 100, 80, 500, 400);
      HGDIOBJ pen = SelectObject(dc, CreatePen(c.style, c.width, RGB(200, 30, 60)));
      Polyline(dc, pts.data(), static_cast<int>(pts.size()));
      DeleteObject(SelectObject(dc, pen));
    });
    EXPECT_GT(both.inked, 1000u);
    EXPECT_EQ(both.used.pieces, c.style == PS_SOLID ? 8u : 0u) << "style " << c.style << " width " << c.width;
    EXPECT_EQ(FirstDifference(both.fast, both.direct), "") << "style " << c.style << " width " << c.width;
  }
}

// The marker shapes of the graph library: closed ones hollow or filled,
// strokes; centred on c with half size h.
void Marker(HDC dc, int kind, POINT c, int h) {
  auto at = [&](int dx, int dy) { return POINT{static_cast<int16_t>(c.x + dx), static_cast<int16_t>(c.y + dy)}; };
  auto stroke = [&](POINT a, POINT b) {
    POINT line[2] = {a, b};
    Polyline(dc, line, 2);
  };
  switch (kind) {
    case 0: {
      POINT p[5] = {at(-h, -h), at(h, -h), at(h, h), at(-h, h), at(-h, -h)};
      Polygon(dc, p, 5);
      break;
    }
    case 1: Ellipse(dc, c.x - h, c.y - h, c.x + h, c.y + h); break;
    case 2:
    case 3: {
      const int d = kind == 2 ? -1 : 1;
      POINT p[4] = {at(0, d * h), at(h, -d * h), at(-h, -d * h), at(0, d * h)};
      Polygon(dc, p, 4);
      break;
    }
    case 4: {
      POINT p[5] = {at(0, h), at(h, 0), at(0, -h), at(-h, 0), at(0, h)};
      Polygon(dc, p, 5);
      break;
    }
    case 5:
      stroke(at(-h, 0), at(h, 0));
      stroke(at(0, -h), at(0, h));
      break;
    case 6:
      stroke(at(-h, -h), at(h, h));
      stroke(at(-h, h), at(h, -h));
      break;
    default:
      stroke(at(-h, 0), at(h, 0));
      stroke(at(0, -h), at(0, h));
      stroke(at(-h, -h), at(h, h));
      stroke(at(-h, h), at(h, -h));
      break;
  }
}

TEST(RasterFastPaths, StampedMarkersKeepEveryPixel) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> x(-20, kWidth + 20), y(-20, kHeight + 20);
  std::vector<POINT> centres;
  for (int i = 0; i < 150; ++i) centres.push_back({static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random))});
  for (int kind = 0; kind <= 7; ++kind)
    for (bool filled : {false, true})
      for (int h : {2, 5, 13})
        for (int width : {1, 3}) {
          BothWays both = DrawBothWays([&](HDC dc) {
            IntersectClipRect(dc, 3, 3, kWidth - 40, kHeight - 30);
            HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, width, RGB(0, 0, 255)));
            HGDIOBJ brush = SelectObject(dc, filled ? CreateSolidBrush(RGB(255, 0, 0)) : GetStockObject(NULL_BRUSH));
            for (POINT c : centres) Marker(dc, kind, c, h);
            DeleteObject(SelectObject(dc, pen));
            HGDIOBJ made = SelectObject(dc, brush);
            if (filled) DeleteObject(made);
          });
          EXPECT_GT(both.inked, 100u);
          // Strokes stay strokes; most closed shapes are inside the page.
          // A circle's 3-wide outline has its edges on pixel centres, so it is
          // drawn where it is.
          if (kind == 1 && width == 3) EXPECT_EQ(both.used.stamps, 0u);
          else if (kind <= 4) EXPECT_GT(both.used.stamps, 100u) << "kind " << kind;
          else EXPECT_EQ(both.used.stamps, 0u);
          EXPECT_EQ(FirstDifference(both.fast, both.direct), "")
              << "kind " << kind << " filled " << filled << " size " << h << " width " << width;
        }
}

TEST(RasterFastPaths, OneCacheKeepsMixedMarkersApart) {
  // Polygons of one box (square, diamond, a self-crossing star under both
  // fill rules) and circles, in changing pens, brushes and sizes, share one
  // cache: each must find its own stamp.
  BothWays both = DrawBothWays([&](HDC dc) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(30, kWidth - 30), y(30, kHeight - 30), pick(0, 1 << 20);
    for (int i = 0; i < 600; ++i) {
      const int r = pick(random), h = 3 + r % 3;
      const POINT c{static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random))};
      const COLORREF ink = (r >> 2) % 2 ? RGB(0, 0, 255) : RGB(0, 128, 0);
      HGDIOBJ pen = SelectObject(dc, CreatePen((r >> 3) % 2 ? PS_INSIDEFRAME : PS_SOLID, 1 + (r >> 4) % 3, ink));
      HGDIOBJ brush = SelectObject(dc, (r >> 6) % 2 ? CreateSolidBrush(RGB(255, (r >> 7) % 2 * 200, 0))
                                                    : GetStockObject(NULL_BRUSH));
      SetPolyFillMode(dc, (r >> 8) % 2 ? WINDING : ALTERNATE);
      if ((r >> 9) % 3 == 0) {
        const auto at = [&](int dx, int dy) { return POINT{static_cast<int16_t>(c.x + dx), static_cast<int16_t>(c.y + dy)}; };
        POINT star[6] = {at(0, -h), at(h, h), at(-h, -h / 3), at(h, -h / 3), at(-h, h), at(0, -h)};
        Polygon(dc, star, 6);
      } else {
        Marker(dc, (r >> 9) % 3 == 1 ? 0 : 4, c, h);
      }
      DeleteObject(SelectObject(dc, pen));
      HGDIOBJ made = SelectObject(dc, brush);
      if ((r >> 6) % 2) DeleteObject(made);
    }
    // Circles of the same boxes join them in the cache, in solid pens 0 to 2
    // wide (whose stamps are kept) and pens whose outline is drawn in place.
    for (int i = 0; i < 300; ++i) {
      const int r = pick(random), h = 3 + r % 3;
      const POINT c{static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random))};
      HGDIOBJ pen = SelectObject(dc, CreatePen((r >> 3) % 4 == 0 ? PS_INSIDEFRAME : PS_SOLID, (r >> 5) % 4,
                                               (r >> 2) % 2 ? RGB(0, 0, 255) : RGB(0, 128, 0)));
      HGDIOBJ brush = SelectObject(dc, (r >> 7) % 2 ? CreateSolidBrush(RGB(255, (r >> 8) % 2 * 200, 0))
                                                    : GetStockObject(NULL_BRUSH));
      Marker(dc, 1, c, h);
      DeleteObject(SelectObject(dc, pen));
      HGDIOBJ made = SelectObject(dc, brush);
      if ((r >> 7) % 2) DeleteObject(made);
    }
  });
  // Most polygons, and the circles whose outline is off pixel centres.
  EXPECT_GT(both.used.stamps, 750u);
  EXPECT_EQ(FirstDifference(both.fast, both.direct), "");
}

TEST(RasterFastPaths, StampedCirclesMatchDirectOnesForEveryPen) {
  // Pen widths 0 to 5, centred and inside-frame, hollow and filled, boxes
  // of odd and even sides, flat ones too: a stamp copied to any whole-pixel
  // place must leave the pixels drawing there directly leaves. An outline
  // whose edges fall on pixel centres (odd widths, and every inside-frame
  // pen from 2 up) is drawn where it is.
  for (int width = 0; width <= 5; ++width)
    for (int style : {PS_SOLID, PS_INSIDEFRAME})
      for (bool filled : {false, true}) {
        BothWays both = DrawBothWays([&](HDC dc) {
          std::mt19937 random(static_cast<unsigned>(width * 4 + (style == PS_SOLID ? 0 : 2) + filled));
          std::uniform_int_distribution<int> x(30, kWidth - 60), y(30, kHeight - 60), side(1, 21);
          HGDIOBJ pen = SelectObject(dc, CreatePen(style, width, RGB(0, 0, 255)));
          HGDIOBJ brush = SelectObject(dc, filled ? CreateSolidBrush(RGB(255, 0, 0)) : GetStockObject(NULL_BRUSH));
          for (int i = 0; i < 600; ++i) {
            const int l = x(random), t = y(random), w = side(random), h = side(random);
            Ellipse(dc, l, t, l + w, t + h);
          }
          DeleteObject(SelectObject(dc, pen));
          HGDIOBJ made = SelectObject(dc, brush);
          if (filled) DeleteObject(made);
        });
        const std::string pen =
            "width " + std::to_string(width) + (style == PS_SOLID ? " solid" : " inside-frame") + (filled ? " filled" : " hollow");
        EXPECT_GT(both.inked, 1000u) << pen;
        const bool onCentres = width >= 2 && (style == PS_INSIDEFRAME || width % 2 == 1);
        if (onCentres) EXPECT_EQ(both.used.stamps, 0u) << pen;
        else EXPECT_GT(both.used.stamps, 500u) << pen;
        EXPECT_EQ(FirstDifference(both.fast, both.direct), "") << pen;
      }
}

TEST(RasterFastPaths, RasterOperationsThatInvertDrawDirectly) {
  // Under XOR a pixel drawn twice comes back: only the direct way is right.
  const std::vector<POINT> pts = RandomWalk(2000, 99, 9);
  BothWays both = DrawBothWays([&](HDC dc) {
    SetROP2(dc, R2_XORPEN);
    HGDIOBJ pen = SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    Polyline(dc, pts.data(), static_cast<int>(pts.size()));
    for (POINT c : pts) Marker(dc, 0, c, 3);
    DeleteObject(SelectObject(dc, pen));
  });
  EXPECT_EQ(FirstDifference(both.fast, both.direct), "");
  EXPECT_EQ(both.used.pieces + both.used.stamps, 0u);
}

}  // namespace
