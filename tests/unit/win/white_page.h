// A white bitmap DC in pixels for the tests of the drawing layer.
#pragma once

#include "win/win.h"

class WhitePage {
 public:
  WhitePage(int w, int h) {
    dc = CreateCompatibleDC(0);
    bm = CreateBitmap(w, h, 1, 24, nullptr);
    old = SelectObject(dc, bm);
    RECT all{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  }
  ~WhitePage() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  WhitePage(const WhitePage&) = delete;
  WhitePage& operator=(const WhitePage&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }

  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
};
