// The DC front end: GDI's state, the mapping, and the calls that hand
// device-space primitives to the painting back end.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "win/paint.h"
#include "win_internal.h"

namespace win {

// Implements GDI's device contexts over Qt. State lives in DCObj; a drawing call typically finds
// the DC, traces, and either writes a metafile record and stops, or maps its points to pixels,
// resolves pen and brush, paints, and reports the touched box to Accumulate. Setters on a
// recording DC write a record and normally change the state as well. Selected pens, brushes and
// fonts are counted through NoteSelected, and creating, selecting, saving, restoring and dropping
// must keep those counts balanced. CDC's methods spread setters over an output and an attribute
// DC.
int32_t RoundDiv(int64_t num, int64_t den) {
  // A zero divisor gives 0, so a zero extent maps everything to the origin instead of trapping.
  if (den == 0) return 0;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int64_t q = num / den, r = num % den;
  // Halves round away from zero: 7 / 2 has quotient 3 and remainder 1, giving 4, and -7 / 2 gives
  // -4. Mirrored coordinates therefore round alike.
  if (2 * std::llabs(r) >= den) q += num < 0 ? -1 : 1;
  return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Clamps instead of wrapping, for results handed back as 16-bit coordinates: 40000 becomes 32767.
int16_t Saturate(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Takes off the window origin, scales by viewport over window extent, then adds the viewport
// origin. With window extent 1000, viewport extent 500 and viewport origin 10, x = 101 gives 50.5,
// rounded to 51, so 61.
int32_t LPtoDPx(const DCObj& d, int32_t x) { return d.vox + RoundDiv(int64_t(x - d.wox) * d.vex, d.wex); }
int32_t LPtoDPy(const DCObj& d, int32_t y) { return d.voy + RoundDiv(int64_t(y - d.woy) * d.vey, d.wey); }
// The inverse swaps the two extents. Rounding keeps it from being exact: with the numbers above,
// 61 comes back as 102, not 101.
int32_t DPtoLPx(const DCObj& d, int32_t x) { return d.wox + RoundDiv(int64_t(x - d.vox) * d.wex, d.vex); }
int32_t DPtoLPy(const DCObj& d, int32_t y) { return d.woy + RoundDiv(int64_t(y - d.voy) * d.wey, d.vey); }

QPoint ToDevice(const DCObj& d, int32_t x, int32_t y) { return QPoint(LPtoDPx(d, x), LPtoDPy(d, y)); }

QRect DeviceRect(const DCObj& d, int l, int t, int r, int b) {
  // A negative extent can swap the corners, so they are put in order after mapping. The right and
  // bottom edges are outside the result: 10 to 20 is ten pixels wide.
  int x0 = LPtoDPx(d, l), y0 = LPtoDPy(d, t), x1 = LPtoDPx(d, r), y1 = LPtoDPy(d, b);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

int PenWidthPx(const DCObj& d, int logicalWidth) {
  // The horizontal scale alone sets the width, whatever the vertical one is. A width of 0, or one
  // that scales below a pixel, still gives 1.
  int px = RoundDiv(int64_t(std::abs(logicalWidth)) * std::abs(d.vex), std::abs(d.wex));
  return px < 1 ? 1 : px;
}

COLORREF DeviceColor(const DCObj& d, COLORREF c) {
  c &= 0xFFFFFF;
  if (!d.Mono()) return c;
  // The weights add up to 1000, so the limit is a brightness of 128 out of 255. Pure red gives
  // 76245 and turns black; pure green gives 149685 and turns white.
  return 299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c) >= 128000 ? RGB(255, 255, 255) : 0;
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQRgb(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

// A metafile DC without a canvas answers with the screen's size, so clipping and device queries
// have an area to work with.
int DCObj::Width() const { return canvas ? canvas->Width() : meta ? kScreenWidth : 0; }
int DCObj::Height() const { return canvas ? canvas->Height() : meta ? kScreenHeight : 0; }

QRegion VisibleClip(const DCObj& d) {
  QRegion device(0, 0, d.Width(), d.Height());
  return d.hasClip ? d.clip.intersected(device) : device;
}

// The bounds gather all that is drawn; the window shows only what the clip
// let through, so only that needs showing again.
void Accumulate(DCObj& d, const QRect& box) {
  if ((d.boundsFlags & DCB_ENABLE) && !box.isEmpty()) d.bounds = d.bounds.united(box);
  if (!d.window || box.isEmpty()) return;
  QRect shown = box & QRect(0, 0, d.Width(), d.Height());
  // The clip's bounding rectangle stands for the clip here, so more may be shown again than was
  // drawn, but not less.
  if (d.hasClip) shown &= d.clip.boundingRect();
  if (!shown.isEmpty()) NoteDrawn(d.window, shown);
}

}  // namespace win

using namespace win;

namespace {

void TraceLine(const char* func, const std::string& args) {
  Trace(std::string("gdi ") + func + (args.empty() ? "" : " ") + args);
}

// The arguments are formatted only when the DC is traced: untraced drawing,
// a marker at a time, must not pay for the text.
#define TRACE_CALL(dc, func, ...)                       \
  do {                                                 \
    if (Traced(dc)) TraceLine((func), (__VA_ARGS__)); \
  } while (0)

const char* RopName(int rop) {
  static const char* const names[] = {"0",           "R2_BLACK",      "R2_NOTMERGEPEN", "R2_MASKNOTPEN",
                                      "R2_NOTCOPYPEN", "R2_MASKPENNOT", "R2_NOT",         "R2_XORPEN",
                                      "R2_NOTMASKPEN", "R2_MASKPEN",   "R2_NOTXORPEN",   "R2_NOP",
                                      "R2_MERGENOTPEN", "R2_COPYPEN",  "R2_MERGEPENNOT", "R2_MERGEPEN",
                                      "R2_WHITE"};
  // Index 0 is a filler, as the operations count from 1.
  return rop >= 1 && rop <= 16 ? names[rop] : "?";
}

std::string BltRopName(DWORD rop) {
  switch (rop) {
    case SRCCOPY: return "SRCCOPY";
    case SRCAND: return "SRCAND";
    case SRCPAINT: return "SRCPAINT";
    case SRCINVERT: return "SRCINVERT";
    case PATCOPY: return "PATCOPY";
    default: return std::to_string(rop);
  }
}

// A row ANDed or ORed with a source row, two pixels at a time. Where the
// source changes nothing (white under AND, black under OR) the destination
// is not touched, so a sparse plot's repaint mostly reads its two bitmaps.
// The rows never overlap: a blit onto itself reads a copy.
template <bool And>
void CombineRow(QRgb* out, const QRgb* in, int n) {
  constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
  // The source value that leaves two opaque pixels as they are: all ones under AND, opaque black
  // under OR.
  constexpr uint64_t kSame = And ? ~0ull : kAlpha;
  int k = 0;
  for (; k + 2 <= n; k += 2) {
    uint64_t source, target;
    // Two 32-bit pixels are moved as one 64-bit word; memcpy makes that legal for a row aligned to
    // four bytes only.
    std::memcpy(&source, in + k, sizeof source);
    if (source == kSame) continue;
    std::memcpy(&target, out + k, sizeof target);
    target = And ? (target & source) | kAlpha : target | source;
    std::memcpy(out + k, &target, sizeof target);
  }
  // The last pixel of a row with an odd count.
  for (; k < n; ++k) out[k] = And ? (out[k] & in[k]) | 0xFF000000u : out[k] | in[k];
}

}  // namespace

namespace win {

DCObj* NewDC(HDC* handle) {
  auto* d = new DCObj;
  *handle = Adopt(Kind::DC, d);
  // Callers test the returned pointer, since the handle is zero in this case.
  if (!*handle) return nullptr;
  d->pen = GetStockObject(BLACK_PEN);
  d->brush = GetStockObject(WHITE_BRUSH);
  d->font = GetStockObject(SYSTEM_FONT);
  // The default objects are counted like selected ones, so that SelectObject and DropDC can take
  // the count off without a special case.
  NoteSelected(d->pen, 1);
  NoteSelected(d->brush, 1);
  NoteSelected(d->font, 1);
  return d;
}

void DropDC(HDC handle) {
  DCObj* d = DCOf(handle);
  if (!d) return;
  NoteSelected(d->pen, -1);
  NoteSelected(d->brush, -1);
  NoteSelected(d->font, -1);
  // Each saved level holds counts of its own, so levels not restored are given back here.
  for (auto& s : d->saved) {
    NoteSelected(s->pen, -1);
    NoteSelected(s->brush, -1);
    NoteSelected(s->font, -1);
  }
  // Marks the bitmap as free, so that another memory DC may select it.
  if (auto* bm = Get<BitmapObj>(d->bitmap, Kind::Bitmap)) bm->selectedInto = 0;
  if (d->canvas) d->canvas->Finish();
  d->canvas.reset();  // a page device's document is complete now
  // The handle is copied out because d must not be used after FreeHandle. The default bitmap goes
  // last, when no DC refers to it any more.
  HBITMAP def = d->defaultBitmap;
  FreeHandle(handle);
  if (def) DeleteObject(def);
}

}  // namespace win

namespace {

// Device box of a polygon's points, as GDI counts a figure's extent.
QRect PointsBox(const std::vector<QPoint>& pts, int penWidth) {
  if (pts.empty()) return QRect();
  int x0 = pts[0].x(), x1 = x0, y0 = pts[0].y(), y1 = y0;
  for (const QPoint& p : pts) {
    x0 = std::min(x0, p.x());
    x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y());
    y1 = std::max(y1, p.y());
  }
  int h = penWidth / 2;
  // The pen reaches half its width to each side. QRect built from two points includes both, so
  // points from 10 to 20 with a pen of 3 cover 9 to 21.
  return QRect(QPoint(x0 - h, y0 - h), QPoint(x1 + h, y1 + h));
}

std::vector<QPoint> DevicePoints(const DCObj& d, const POINT* points, int count) {
  std::vector<QPoint> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) out.push_back(ToDevice(d, points[i].x, points[i].y));
  return out;
}

// A DC that draws: one with a device that is open, or a metafile DC.
DCObj* Drawable(HDC dc) {
  DCObj* d = DCOf(dc);
  return d && ((d->canvas && !d->canvas->closed) || d->meta) ? d : nullptr;
}


// Qt measures arc angles in degrees, counter-clockwise as the device shows
// them, on the ellipse's own parameter.
double ArcAngle(const QRectF& r, QPointF p) {
  double a = r.width() / 2, b = r.height() / 2;
  // Device y grows downward, so the vertical difference is turned round to make upward positive.
  double dx = p.x() - r.center().x(), dy = r.center().y() - p.y();
  if (a <= 0 || b <= 0 || (dx == 0 && dy == 0)) return 0;
  // Weighting by the opposite half axis gives the ellipse's parameter, not the angle seen. With
  // half axes 20 and 10, a point 20 right and 10 up gives 45 degrees, though it is seen at about
  // 27.
  double t = std::atan2(dy * a, dx * b) * 180.0 / M_PI;
  return t < 0 ? t + 360 : t;
}

enum class ArcKind { Arc, Chord, Pie };

BOOL ArcShape(HDC dc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  static const char* const names[] = {"Arc", "Chord", "Pie"};
  DCObj* d = Drawable(dc);
  if (!d) return 0;
  TRACE_CALL(dc, names[static_cast<int>(kind)], Ints({l, t, r, b, xs, ys, xe, ye}));
  if (Recording(*d)) {
    // In the order of ArcKind, as the names above are; a new kind needs an entry in both.
    static const uint16_t functions[] = {0x0817, 0x0830, 0x081A};
    // Records hold the arguments from last to first, here and in the other drawing calls.
    MetaWrite(*d, functions[static_cast<int>(kind)], {ye, xe, ys, xs, b, r, t, l});
    return 1;
  }
  if (d->rop2 == R2_NOP) return 1;
  QRect box = DeviceRect(*d, l, t, r, b);
  if (box.isEmpty()) return 1;
  QRectF fillBox(box);
  // The outline runs through pixel positions, so its box is one smaller each way and the line
  // falls on the last row and column inside the figure's box.
  QRectF lineBox(box.left(), box.top(), box.width() - 1, box.height() - 1);
  QPoint ps = ToDevice(*d, xs, ys), pe = ToDevice(*d, xe, ye);
  // Both angles come from the fill's box, so fill and outline begin and end in the same
  // directions.
  double a0 = ArcAngle(fillBox, ps), a1 = ArcAngle(fillBox, pe);
  double sweep = a1 - a0;
  // The arc runs counter-clockwise from start to end. From 350 to 10 degrees the difference is
  // -340, so the sweep is 20; equal ends give the full ellipse.
  if (sweep <= 0) sweep += 360;
  auto build = [&](const QRectF& rb) {
    QPainterPath path;
    if (kind == ArcKind::Pie) {
      path.moveTo(rb.center());
      path.arcTo(rb, a0, sweep);
      path.closeSubpath();
    } else {
      // Moves to the arc's start first, as arcTo would otherwise draw a line there from the path's
      // origin.
      path.arcMoveTo(rb, a0);
      path.arcTo(rb, a0, sweep);
      if (kind == ArcKind::Chord) path.closeSubpath();
    }
    return path;
  };
  PaintState st = ResolveState(*d, true, kind != ArcKind::Arc);
  PaintShape(*d, st, build(fillBox), build(lineBox), kind != ArcKind::Arc);
  Accumulate(*d, box);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- DCs

HDC CreateCompatibleDC(HDC dc) {
  DCObj* source = dc ? DCOf(dc) : nullptr;
  // Zero is accepted and means 96 dpi; a handle that is no DC is refused.
  if (dc && !source) return 0;
  HDC handle;
  DCObj* d = NewDC(&handle);
  if (!d) return 0;
  d->memory = true;
  d->dpi = source ? source->dpi : 96;
  // A new memory DC draws on a one-pixel monochrome bitmap until the caller selects another. The
  // DC owns it and DropDC deletes it, whichever bitmap is selected by then.
  d->defaultBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
  d->bitmap = d->defaultBitmap;
  auto* bm = Get<BitmapObj>(d->bitmap, Kind::Bitmap);
  bm->selectedInto = handle;
  d->canvas = bm->canvas;
  return handle;
}

HDC CreatePrinterPageDC(int width, int height, int dpi) {
  if (width <= 0 || height <= 0 || dpi <= 0 || dpi > 1200) return 0;
  HDC handle;
  DCObj* d = NewDC(&handle);
  if (!d) return 0;
  d->printer = true;
  d->dpi = dpi;
  d->canvas = NewCanvas(width, height, false);
  return handle;
}

BOOL DeleteDC(HDC dc) {
  DCObj* d = DCOf(dc);
  // A window's DC is refused here and has to go back through ReleaseDC.
  if (!d || d->window) return 0;
  DropDC(dc);
  return 1;
}

HDC GetDC(HWND window) {
  if (!window) return NewScreenDC();
  auto* w = Get<WindowObj>(window, Kind::Window);
  if (!w) return 0;
  HDC handle;
  DCObj* d = NewDC(&handle);
  if (!d) return 0;
  d->window = window;
  // The canvas is shared with the window, so drawing lands there directly and outlives the DC.
  d->canvas = w->canvas;
  d->dpi = WinScreenDpi();
  return handle;
}

int ReleaseDC(HWND window, HDC dc) {
  if (!window) return ReleaseScreenDC(dc);
  DCObj* d = DCOf(dc);
  // The DC must have been made for this very window.
  if (!d || !d->window || d->window != window) return 0;
  DropDC(dc);
  return 1;
}

QImage* WinDeviceImage(HDC dc) {
  DCObj* d = DCOf(dc);
  if (!d || !d->canvas || d->Vector()) return nullptr;
  // Ends pending painting so that the pixels are complete. The pointer leads into the canvas and
  // is good only as long as that canvas is.
  d->canvas->Finish();
  return &d->canvas->image;
}

int GetDeviceCaps(HDC dc, int index) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  switch (index) {
    case TECHNOLOGY: return d->meta ? DT_METAFILE : d->printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return d->Width();
    case VERTRES: return d->Height();
    // Pixels to millimetres at 25.4 to the inch: 960 pixels at 96 dpi are 254 mm.
    case HORZSIZE: return static_cast<int>(std::lround(d->Width() * 25.4 / d->dpi));
    case VERTSIZE: return static_cast<int>(std::lround(d->Height() * 25.4 / d->dpi));
    case BITSPIXEL: return d->Mono() ? 1 : 24;
    case PLANES: return 1;
    case NUMCOLORS: return d->Mono() ? 2 : 256;
    case POLYGONALCAPS: return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE;
    case RASTERCAPS: return RC_BITBLT;
    case LOGPIXELSX:
    case LOGPIXELSY: return d->dpi;
    default: return 0;
  }
}

int SaveDC(HDC dc) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  TRACE_CALL(dc, "SaveDC", "");
  if (Recording(*d)) MetaWrite(*d, 0x001E, {});
  // The values are matched to SavedState by position, so this list and the struct's fields must
  // keep the same order.
  auto s = std::make_unique<SavedState>(SavedState{d->mapMode, d->wox, d->woy, d->wex, d->wey, d->vox, d->voy,
                                                   d->vex, d->vey, d->rop2, d->bkMode, d->bkColor, d->textColor,
                                                   d->textAlign, d->curX, d->curY, d->polyFill, d->pen, d->brush,
                                                   d->font, d->real, d->hasClip, d->clip});
  // A saved level counts its objects too, so they stay counted as in use after others are
  // selected.
  NoteSelected(s->pen, 1);
  NoteSelected(s->brush, 1);
  NoteSelected(s->font, 1);
  d->saved.push_back(std::move(s));
  // The result is the level's number from 1, which RestoreDC accepts as a positive argument.
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  int n = static_cast<int>(d->saved.size());
  // A negative number counts back from the latest level. With three saved, -1 gives index 2 and 1
  // gives index 0; 0 gives -1 and is refused.
  int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return 0;
  TRACE_CALL(dc, "RestoreDC", std::to_string(saved));
  if (Recording(*d)) MetaWrite(*d, 0x0127, {saved});
  // Taken out before the resize below destroys this level and the later ones.
  SavedState s = std::move(*d->saved[index]);
  // Levels above the restored one are discarded as well, so their counts go too. The handles are
  // plain numbers and can still be read from the level just moved.
  for (int i = index; i < n; ++i) {
    NoteSelected(d->saved[i]->pen, -1);
    NoteSelected(d->saved[i]->brush, -1);
    NoteSelected(d->saved[i]->font, -1);
  }
  d->saved.resize(index);
  NoteSelected(d->pen, -1);
  NoteSelected(d->brush, -1);
  NoteSelected(d->font, -1);
  // The selected bitmap and the gathered bounds are not part of a saved level and stay as they
  // are.
  d->mapMode = s.mapMode;
  d->wox = s.wox, d->woy = s.woy, d->wex = s.wex, d->wey = s.wey;
  d->vox = s.vox, d->voy = s.voy, d->vex = s.vex, d->vey = s.vey;
  d->rop2 = s.rop2, d->bkMode = s.bkMode, d->bkColor = s.bkColor, d->textColor = s.textColor;
  d->textAlign = s.textAlign, d->curX = s.curX, d->curY = s.curY, d->polyFill = s.polyFill;
  // A pen or brush deleted meanwhile falls back to the default.
  d->pen = KindOf(s.pen) == Kind::Pen ? s.pen : GetStockObject(BLACK_PEN);
  d->brush = KindOf(s.brush) == Kind::Brush ? s.brush : GetStockObject(WHITE_BRUSH);
  // The font and its realised form belong together: both come back, or both are dropped for the
  // system font.
  if (KindOf(s.font) == Kind::Font) {
    d->font = s.font;
    d->real = s.real;
  } else {
    d->font = GetStockObject(SYSTEM_FONT);
    d->real.reset();
  }
  // Counted by what is now in the DC, not by what was saved, since a fallback may have been taken.
  NoteSelected(d->pen, 1);
  NoteSelected(d->brush, 1);
  NoteSelected(d->font, 1);
  d->hasClip = s.hasClip;
  d->clip = s.clip;
  return 1;
}

// ---------------------------------------------------------------- mapping

int SetMapMode(HDC dc, int mode) {
  DCObj* d = DCOf(dc);
  if (!d || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) return 0;
  TRACE_CALL(dc, "SetMapMode", mode == MM_TEXT ? "MM_TEXT" : "MM_ANISOTROPIC");
  if (Recording(*d)) MetaWrite(*d, 0x0103, {mode});
  int old = d->mapMode;
  d->mapMode = mode;
  // Pixels one to one. The origins are left alone, so an offset set earlier still holds in
  // MM_TEXT.
  if (mode == MM_TEXT) d->wex = d->wey = d->vex = d->vey = 1;
  return old;
}

int GetMapMode(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? d->mapMode : 0;
}

namespace {
// One body for the four origin and extent setters; the member pointers tell it which pair to
// change. The old pair is returned packed, x in the low word.
DWORD SetPair(HDC dc, const char* name, uint16_t function, int32_t DCObj::*px, int32_t DCObj::*py, int x, int y,
              bool extent) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  DWORD old = MAKELONG(Saturate(d->*px), Saturate(d->*py));
  // A metafile keeps every call; its player decides what holds.
  if (Recording(*d)) MetaWrite(*d, function, {y, x});
  // Outside MM_ANISOTROPIC, or with a zero, an extent is left unchanged. Refusing zero keeps the
  // divisors of the mapping functions from being set to 0 directly.
  if (extent && (d->mapMode != MM_ANISOTROPIC || x == 0 || y == 0)) return old;
  TRACE_CALL(dc, name, Ints({x, y}));
  d->*px = static_cast<int16_t>(x);
  d->*py = static_cast<int16_t>(y);
  return old;
}
DWORD GetPair(HDC dc, int32_t DCObj::*px, int32_t DCObj::*py) {
  DCObj* d = DCOf(dc);
  return d ? MAKELONG(Saturate(d->*px), Saturate(d->*py)) : 0;
}
}  // namespace

DWORD SetWindowOrg(HDC dc, int x, int y) {
  return SetPair(dc, "SetWindowOrg", 0x020B, &DCObj::wox, &DCObj::woy, x, y, false);
}
DWORD SetWindowExt(HDC dc, int x, int y) {
  return SetPair(dc, "SetWindowExt", 0x020C, &DCObj::wex, &DCObj::wey, x, y, true);
}
DWORD SetViewportOrg(HDC dc, int x, int y) {
  return SetPair(dc, "SetViewportOrg", 0x020D, &DCObj::vox, &DCObj::voy, x, y, false);
}
DWORD SetViewportExt(HDC dc, int x, int y) {
  return SetPair(dc, "SetViewportExt", 0x020E, &DCObj::vex, &DCObj::vey, x, y, true);
}
DWORD GetWindowOrg(HDC dc) { return GetPair(dc, &DCObj::wox, &DCObj::woy); }
DWORD GetWindowExt(HDC dc) { return GetPair(dc, &DCObj::wex, &DCObj::wey); }
DWORD GetViewportOrg(HDC dc) { return GetPair(dc, &DCObj::vox, &DCObj::voy); }
DWORD GetViewportExt(HDC dc) { return GetPair(dc, &DCObj::vex, &DCObj::vey); }

// Converts in place and clamps to 16 bits. A count of zero succeeds, even without an array.
BOOL LPtoDP(HDC dc, POINT* points, int count) {
  DCObj* d = DCOf(dc);
  if (!d || (count > 0 && !points)) return 0;
  for (int i = 0; i < count; ++i)
    points[i] = {Saturate(LPtoDPx(*d, points[i].x)), Saturate(LPtoDPy(*d, points[i].y))};
  return 1;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  DCObj* d = DCOf(dc);
  if (!d || (count > 0 && !points)) return 0;
  for (int i = 0; i < count; ++i)
    points[i] = {Saturate(DPtoLPx(*d, points[i].x)), Saturate(DPtoLPy(*d, points[i].y))};
  return 1;
}

// ---------------------------------------------------------------- attributes

int SetROP2(HDC dc, int rop) {
  DCObj* d = DCOf(dc);
  if (!d || rop < R2_BLACK || rop > R2_WHITE) return 0;
  TRACE_CALL(dc, "SetROP2", RopName(rop));
  if (Recording(*d)) MetaWrite(*d, 0x0104, {rop});
  // Returns the operation in force before the call, so that a caller can put it back.
  return std::exchange(d->rop2, rop);
}
int GetROP2(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? d->rop2 : 0;
}

int SetBkMode(HDC dc, int mode) {
  DCObj* d = DCOf(dc);
  if (!d || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  TRACE_CALL(dc, "SetBkMode", mode == OPAQUE ? "OPAQUE" : "TRANSPARENT");
  if (Recording(*d)) MetaWrite(*d, 0x0102, {mode});
  return std::exchange(d->bkMode, mode);
}
int GetBkMode(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? d->bkMode : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  DCObj* d = DCOf(dc);
  // Stored colours are cut to 24 bits, so this value cannot be mistaken for an old colour.
  if (!d) return 0x80000000;
  TRACE_CALL(dc, "SetBkColor", ColorText(color));
  // A record's parameters are 16-bit words, so the colour takes two, low word first: 0x123456 is
  // written as 0x3456 and 0x12.
  if (Recording(*d)) MetaWrite(*d, 0x0201, {int(color & 0xFFFF), int((color >> 16) & 0xFF)});
  return std::exchange(d->bkColor, color & 0xFFFFFF);
}
COLORREF GetBkColor(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? d->bkColor : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DCObj* d = DCOf(dc);
  if (!d) return 0x80000000;
  TRACE_CALL(dc, "SetTextColor", ColorText(color));
  if (Recording(*d)) MetaWrite(*d, 0x0209, {int(color & 0xFFFF), int((color >> 16) & 0xFF)});
  return std::exchange(d->textColor, color & 0xFFFFFF);
}
COLORREF GetTextColor(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? d->textColor : 0;
}

UINT SetTextAlign(HDC dc, UINT align) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  TRACE_CALL(dc, "SetTextAlign", std::to_string(align));
  if (Recording(*d)) MetaWrite(*d, 0x012E, {int(align)});
  return std::exchange(d->textAlign, align);
}
UINT GetTextAlign(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? d->textAlign : 0;
}

int SetPolyFillMode(HDC dc, int mode) {
  DCObj* d = DCOf(dc);
  if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
  TRACE_CALL(dc, "SetPolyFillMode", mode == WINDING ? "WINDING" : "ALTERNATE");
  if (Recording(*d)) MetaWrite(*d, 0x0106, {mode});
  return std::exchange(d->polyFill, mode);
}
int GetPolyFillMode(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? d->polyFill : 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  // Pens, brushes and fonts differ only in the member they replace, so they share the code after
  // the switch. Regions and bitmaps return from within it.
  HGDIOBJ* slot = nullptr;
  switch (KindOf(object)) {
    case Kind::Pen: slot = &d->pen; break;
    case Kind::Brush: slot = &d->brush; break;
    case Kind::Font: slot = &d->font; break;
    case Kind::Region: {
      // As in GDI: selecting a region selects a copy as the clip.
      int type = SelectClipRgn(dc, object);
      // For a region the answer is the clip's type and not an earlier object, so it must not be
      // passed back to SelectObject.
      return type == ERROR ? 0 : static_cast<HGDIOBJ>(type);
    }
    case Kind::Bitmap: {
      auto* bm = Get<BitmapObj>(object, Kind::Bitmap);
      // Bitmaps go into memory DCs only, and into one at a time; choosing the one already selected
      // here is allowed.
      if (!d->memory || (bm->selectedInto && bm->selectedInto != dc)) return 0;
      TRACE_CALL(dc, "SelectObject", "bitmap");
      // Painting still pending on the old bitmap is ended before the canvas is exchanged.
      if (d->canvas) d->canvas->Finish();
      HBITMAP old = d->bitmap;
      // The old bitmap is released before the new one is marked. In the other order, selecting the
      // same bitmap again would leave it marked as free.
      if (auto* prev = Get<BitmapObj>(old, Kind::Bitmap)) prev->selectedInto = 0;
      bm->selectedInto = dc;
      d->bitmap = object;
      d->canvas = bm->canvas;
      return old;
    }
    default: return 0;
  }
  TRACE_CALL(dc, "SelectObject", ObjectKindName(object));
  if (Recording(*d)) MetaSelect(*d, object);
  HGDIOBJ old = *slot;
  // The new object is counted before the old one is let go, so selecting the same object again
  // does not pass through zero.
  NoteSelected(object, 1);
  NoteSelected(old, -1);
  *slot = object;
  // The realised font follows the selected handle, so it is made anew for this DC at once.
  if (slot == &d->font) RealizeFont(*d);
  return old;
}

HGDIOBJ GetCurrentObject(HDC dc, int kind) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  switch (kind) {
    case OBJ_PEN: return d->pen;
    case OBJ_BRUSH: return d->brush;
    case OBJ_BITMAP: return d->bitmap;
    case OBJ_FONT: return d->font;
    default: return 0;
  }
}

// ---------------------------------------------------------------- clipping and bounds

int SelectClipRgn(HDC dc, HRGN region) {
  DCObj* d = DCOf(dc);
  if (!d) return ERROR;
  auto* r = Get<RegionObj>(region, Kind::Region);
  // Zero takes the clip away; a handle that is no region is an error and leaves the clip as it
  // was.
  if (region && !r) return ERROR;
  TRACE_CALL(dc, "SelectClipRgn", region ? "region" : "null");
  if (Recording(*d)) MetaSelectClip(*d, r ? &r->region : nullptr);
  d->hasClip = r != nullptr;
  // The region is taken in device pixels, without the logical mapping that the rectangle calls
  // below apply.
  d->clip = r ? r->region : QRegion();
  return RegionTypeOf(VisibleClip(*d));
}

namespace {
int CombineClipRect(HDC dc, const char* name, uint16_t function, int l, int t, int r, int b, bool exclude) {
  DCObj* d = DCOf(dc);
  if (!d) return ERROR;
  TRACE_CALL(dc, name, Ints({l, t, r, b}));
  if (Recording(*d)) MetaWrite(*d, function, {b, r, t, l});
  QRegion box(DeviceRect(*d, l, t, r, b));
  // Without a clip the whole device area is the starting point, so excluding a rectangle leaves
  // the rest of the device.
  QRegion current = d->hasClip ? d->clip : QRegion(0, 0, d->Width(), d->Height());
  d->clip = exclude ? current.subtracted(box) : current.intersected(box);
  d->hasClip = true;
  return RegionTypeOf(VisibleClip(*d));
}
}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return CombineClipRect(dc, "IntersectClipRect", 0x0416, left, top, right, bottom, false);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return CombineClipRect(dc, "ExcludeClipRect", 0x0415, left, top, right, bottom, true);
}

int GetClipBox(HDC dc, RECT* rect) {
  DCObj* d = DCOf(dc);
  if (!d || !rect) return ERROR;
  QRegion visible = VisibleClip(*d);
  QRect box = visible.isEmpty() ? QRect() : visible.boundingRect();
  int l = 0, t = 0, r = 0, b = 0;
  // QRect's right and bottom are the last pixels inside, while RECT's edges lie one past them:
  // pixels 0 to 99 give 0 and 100.
  if (!visible.isEmpty()) l = box.left(), t = box.top(), r = box.right() + 1, b = box.bottom() + 1;
  // The corners are converted one by one and left unordered: with y up the
  // top is the larger y.
  *rect = {Saturate(DPtoLPx(*d, l)), Saturate(DPtoLPy(*d, t)), Saturate(DPtoLPx(*d, r)), Saturate(DPtoLPy(*d, b))};
  return RegionTypeOf(visible);
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  DCObj* d = DCOf(dc);
  if (!d || !rect) return 0;
  QRect r = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
  return VisibleClip(*d).intersects(r) ? 1 : 0;
}

UINT SetBoundsRect(HDC dc, const RECT* rect, UINT flags) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  // The answer has two independent parts: whether gathering was on, and whether any bounds were
  // held, both from before this call.
  UINT old = (d->boundsFlags & DCB_ENABLE ? DCB_ENABLE : DCB_DISABLE) | (d->bounds.isEmpty() ? DCB_RESET : DCB_SET);
  TRACE_CALL(dc, "SetBoundsRect", std::to_string(flags));
  // The reset comes first, so a call that also accumulates starts afresh from its own rectangle.
  if (flags & DCB_RESET) d->bounds = QRect();
  if ((flags & DCB_ACCUMULATE) && rect) {
    QRect r = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
    if (!r.isEmpty()) d->bounds = d->bounds.united(r);
  }
  if (flags & DCB_ENABLE) d->boundsFlags = DCB_ENABLE;
  // Tested last, so it wins if both flags are given.
  if (flags & DCB_DISABLE) d->boundsFlags = DCB_DISABLE;
  return old;
}

UINT GetBoundsRect(HDC dc, RECT* rect, UINT flags) {
  DCObj* d = DCOf(dc);
  if (!d || !rect) return 0;
  UINT result = d->bounds.isEmpty() ? DCB_RESET : DCB_SET;
  // The bounds are kept in device pixels and converted by the mapping in force now, which need not
  // be the one used while drawing.
  if (d->bounds.isEmpty()) {
    *rect = {0, 0, 0, 0};
  } else {
    const QRect& b = d->bounds;
    *rect = {Saturate(DPtoLPx(*d, b.left())), Saturate(DPtoLPy(*d, b.top())), Saturate(DPtoLPx(*d, b.right() + 1)),
             Saturate(DPtoLPy(*d, b.bottom() + 1))};
  }
  // Cleared after the answer is filled in, so one call can fetch the bounds and start a new
  // gathering.
  if (flags & DCB_RESET) d->bounds = QRect();
  return result;
}

// ---------------------------------------------------------------- lines and shapes

DWORD MoveTo(HDC dc, int x, int y) {
  DCObj* d = DCOf(dc);
  if (!d) return 0;
  TRACE_CALL(dc, "MoveTo", Ints({x, y}));
  if (Recording(*d)) MetaWrite(*d, 0x0214, {y, x});
  DWORD old = MAKELONG(Saturate(d->curX), Saturate(d->curY));
  // The position is kept in logical units and mapped only when a line is drawn, so a later change
  // of mapping moves its place on the device.
  d->curX = static_cast<int16_t>(x);
  d->curY = static_cast<int16_t>(y);
  return old;
}

DWORD GetCurrentPosition(HDC dc) {
  DCObj* d = DCOf(dc);
  return d ? MAKELONG(Saturate(d->curX), Saturate(d->curY)) : 0;
}

BOOL LineTo(HDC dc, int x, int y) {
  DCObj* d = Drawable(dc);
  if (!d) return 0;
  TRACE_CALL(dc, "LineTo", Ints({x, y}));
  // Both ends are mapped before the position moves on, since the line starts at the old one.
  std::vector<QPoint> pts = {ToDevice(*d, d->curX, d->curY), ToDevice(*d, x, y)};
  d->curX = static_cast<int16_t>(x);
  d->curY = static_cast<int16_t>(y);
  if (Recording(*d)) {
    MetaWrite(*d, 0x0213, {y, x});
    return 1;
  }
  if (d->rop2 == R2_NOP) return 1;
  PaintState st = ResolveState(*d, true, false);
  // A thin line holds its first pixel and leaves out its last. Qt paints
  // an upright or level one from its smaller end, so one drawn toward the
  // smaller end moves by a pixel.
  if (st.pen.width <= 1) {
    // A line from (5,10) up to (5,4) becomes (5,11) to (5,5). Painted from the smaller end without
    // its last pixel, it covers rows 5 to 10: the start is drawn and the end is not.
    if (pts[0].x() == pts[1].x() && pts[1].y() < pts[0].y()) pts = {pts[0] + QPoint(0, 1), pts[1] + QPoint(0, 1)};
    if (pts[0].y() == pts[1].y() && pts[1].x() < pts[0].x()) pts = {pts[0] + QPoint(1, 0), pts[1] + QPoint(1, 0)};
  }
  PaintPolyline(*d, st, pts);
  Accumulate(*d, PointsBox(pts, st.pen.width));
  return 1;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  DCObj* d = Drawable(dc);
  // A single point makes no line. The current position is neither used nor moved.
  if (!d || !points || count < 2) return 0;
  TRACE_CALL(dc, "Polyline", PointsText(points, count));
  if (Recording(*d)) {
    MetaWrite(*d, 0x0325, MetaPoints({count}, points, count));
    return 1;
  }
  if (d->rop2 == R2_NOP) return 1;
  std::vector<QPoint> pts = DevicePoints(*d, points, count);
  PaintState st = ResolveState(*d, true, false);
  PaintPolyline(*d, st, pts);
  Accumulate(*d, PointsBox(pts, st.pen.width));
  return 1;
}

namespace {
void AddPolygon(QPainterPath& fill, QPainterPath& line, const std::vector<QPoint>& pts, size_t from, size_t n) {
  // A polygon of fewer than two points adds nothing, but the caller still steps over its points.
  if (n < 2) return;
  QPolygonF f, l;
  f.reserve(static_cast<int>(n) + 1);
  l.reserve(static_cast<int>(n) + 1);
  for (size_t i = from; i < from + n; ++i) {
    f << QPointF(pts[i]);
    l << QPointF(pts[i]);
  }
  // Repeating the first point closes the figure, as QPainterPath does not close a polygon by
  // itself.
  f << f.first();
  l << l.first();
  fill.addPolygon(f);
  line.addPolygon(l);
}
}  // namespace

BOOL Polygon(HDC dc, const POINT* points, int count) {
  DCObj* d = Drawable(dc);
  if (!d || !points || count < 2) return 0;
  TRACE_CALL(dc, "Polygon", PointsText(points, count));
  if (Recording(*d)) {
    MetaWrite(*d, 0x0324, MetaPoints({count}, points, count));
    return 1;
  }
  if (d->rop2 == R2_NOP) return 1;
  std::vector<QPoint> pts = DevicePoints(*d, points, count);
  PaintState st = ResolveState(*d, true, true);
  PaintPolygonShape(*d, st, pts, d->polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  // A null pen draws no outline, so the box is not widened for it.
  Accumulate(*d, PointsBox(pts, st.pen.null ? 0 : st.pen.width));
  return 1;
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons) {
  DCObj* d = Drawable(dc);
  if (!d || !points || !counts || polygons < 1) return 0;
  int total = 0;
  for (int i = 0; i < polygons; ++i) {
    // Negative counts are refused before the sum is used as the number of points to read.
    if (counts[i] < 0) return 0;
    total += counts[i];
  }
  if (Traced(dc)) {
    std::string args = std::to_string(polygons);
    for (int i = 0; i < polygons; ++i) {
      args += ' ';
      args += std::to_string(counts[i]);
    }
    // The points without their count.
    std::string pts = PointsText(points, total);
    // The text begins with the point count; copying from the first space on leaves it out, as the
    // counts are already listed.
    size_t space = pts.find(' ');
    if (space != std::string::npos) args.append(pts, space, std::string::npos);
    TRACE_CALL(dc, "PolyPolygon", args);
  }
  if (Recording(*d)) {
    // The record's head is the number of polygons followed by each one's point count; the points
    // come after it in one run.
    std::vector<int> head = {polygons};
    head.insert(head.end(), counts, counts + polygons);
    MetaWrite(*d, 0x0538, MetaPoints(std::move(head), points, total));
    return 1;
  }
  if (d->rop2 == R2_NOP) return 1;
  std::vector<QPoint> pts = DevicePoints(*d, points, total);
  // The polygons share one path so that the fill rule works across them: under ALTERNATE, one
  // lying inside another leaves a hole.
  QPainterPath fill, line;
  fill.setFillRule(d->polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  size_t at = 0;
  for (int i = 0; i < polygons; ++i) {
    AddPolygon(fill, line, pts, at, counts[i]);
    at += counts[i];
  }
  PaintState st = ResolveState(*d, true, true);
  PaintShape(*d, st, fill, line, true);
  Accumulate(*d, PointsBox(pts, st.pen.null ? 0 : st.pen.width));
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DCObj* d = Drawable(dc);
  if (!d) return 0;
  TRACE_CALL(dc, "Rectangle", Ints({left, top, right, bottom}));
  if (Recording(*d)) {
    MetaWrite(*d, 0x041B, {bottom, right, top, left});
    return 1;
  }
  if (d->rop2 == R2_NOP) return 1;
  QRect r = DeviceRect(*d, left, top, right, bottom);
  PaintState st = ResolveState(*d, true, true);
  PaintRectShape(*d, st, r);
  Accumulate(*d, r);
  return 1;
}

namespace {
BOOL RoundedShape(HDC dc, const char* name, int l, int t, int r, int b, int w, int h, bool ellipse) {
  DCObj* d = Drawable(dc);
  if (!d) return 0;
  TRACE_CALL(dc, name, ellipse ? Ints({l, t, r, b}) : Ints({l, t, r, b, w, h}));
  if (Recording(*d)) {
    if (ellipse)
      MetaWrite(*d, 0x0418, {b, r, t, l});
    else
      MetaWrite(*d, 0x061C, {h, w, b, r, t, l});
    return 1;
  }
  if (d->rop2 == R2_NOP) return 1;
  QRect box = DeviceRect(*d, l, t, r, b);
  if (box.isEmpty()) return 1;
  PaintState st = ResolveState(*d, true, true);
  int inset = 0;
  auto* pen = Get<PenObj>(d->pen, Kind::Pen);
  // A frame pen has to stay inside the box, so the outline moves in by half of the width less one
  // on each side. A width of 5 gives an inset of 4: the line starts 2 pixels further in and its
  // box is 4 smaller.
  if (!st.pen.null && pen && pen->log.lopnStyle == PS_INSIDEFRAME) inset = st.pen.width - 1;
  QRectF fillBox(box);
  QRectF lineBox(box.left() + inset / 2.0, box.top() + inset / 2.0, box.width() - 1 - inset,
                 box.height() - 1 - inset);
  if (ellipse) {
    PaintEllipseShape(*d, st, fillBox, lineBox);
    Accumulate(*d, box);
    return 1;
  }
  // Subtracting the mapped zero leaves a length free of the origins. The argument is the corner
  // ellipse's full width, so half of it is the radius.
  double rx = std::abs(LPtoDPx(*d, w) - LPtoDPx(*d, 0)) / 2.0;
  double ry = std::abs(LPtoDPy(*d, h) - LPtoDPy(*d, 0)) / 2.0;
  auto build = [&](const QRectF& rb) {
    QPainterPath p;
    // Each radius stops at half the box, where the opposite corners meet.
    p.addRoundedRect(rb, std::min(rx, rb.width() / 2), std::min(ry, rb.height() / 2));
    return p;
  };
  PaintShape(*d, st, build(fillBox), build(lineBox), true);
  Accumulate(*d, box);
  return 1;
}
}  // namespace

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return RoundedShape(dc, "RoundRect", left, top, right, bottom, width, height, false);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return RoundedShape(dc, "Ellipse", left, top, right, bottom, 0, 0, true);
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DCObj* d = Drawable(dc);
  if (!d || !rect || KindOf(brush) != Kind::Brush) return 0;
  TRACE_CALL(dc, "FillRect", Ints({rect->left, rect->top, rect->right, rect->bottom}) + " brush");
  if (Recording(*d)) {
    // A metafile has no FillRect: the brush is selected for a pattern fill.
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
    // The former brush is selected again, so that both the DC and the recording go on with it.
    SelectObject(dc, old);
    return 1;
  }
  QRect r = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
  // The given brush is used without being selected, so the DC's own brush and the counts stay
  // untouched.
  PaintState st = ResolveBrushOnly(*d, brush);
  QPainterPath path;
  path.addRect(QRectF(r));
  PaintFill(*d, st, path);
  Accumulate(*d, r);
  return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  DCObj* d = Drawable(dc);
  if (!d || rop != PATCOPY) return 0;
  TRACE_CALL(dc, "PatBlt", Ints({x, y, width, height}) + " PATCOPY");
  if (Recording(*d)) {
    // The operation takes two words, low one first, ahead of the reversed arguments.
    MetaWrite(*d, 0x061D, {int(PATCOPY & 0xFFFF), int(PATCOPY >> 16), height, width, y, x});
    return 1;
  }
  // Width and height may be negative; DeviceRect puts the corners in order.
  QRect r = DeviceRect(*d, x, y, x + width, y + height);
  PaintState st = ResolveBrushOnly(*d, d->brush);
  QPainterPath path;
  path.addRect(QRectF(r));
  PaintFill(*d, st, path);
  Accumulate(*d, r);
  return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xs, int ys, DWORD rop) {
  DCObj* d = Drawable(dest);
  if (!d) return 0;
  // Handled before the source is looked at, because a pattern fill needs none and the source
  // handle may be zero.
  if (rop == PATCOPY) {
    TRACE_CALL(dest, "BitBlt", Ints({x, y, width, height}) + " null 0 0 PATCOPY");
    return PatBlt(dest, x, y, width, height, PATCOPY);
  }
  DCObj* s = Drawable(source);
  if (!s || !s->canvas || s->Vector() || (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT))
    return 0;
  TRACE_CALL(dest, "BitBlt", Ints({x, y, width, height}) + " dc " + Ints({xs, ys}) + " " + BltRopName(rop));
  QRect to = DeviceRect(*d, x, y, x + width, y + height);
  QRect fromBox = DeviceRect(*s, xs, ys, xs + width, ys + height);
  // Only the corner is taken from the source's mapping; the size is the destination's. Pixels are
  // copied one to one and nothing is stretched, even if the two DCs have different scales.
  QPoint from = fromBox.topLeft();
  // Ends painting on the source so that its image can be read directly.
  s->canvas->Finish();
  if (Recording(*d) || d->Vector()) {
    // The source pixels as a bitmap, in the destination's colours.
    QImage part = s->canvas->image.copy(QRect(from, to.size()));
    if (s->Mono() && !d->Mono()) {
      QRgb text = ToQColor(d->textColor).rgb(), bk = ToQColor(d->bkColor).rgb();
      // A monochrome source has no colours of its own: its black pixels take the destination's
      // text colour and the others its background colour.
      for (int yy = 0; yy < part.height(); ++yy)
        for (int xx = 0; xx < part.width(); ++xx) part.setPixel(xx, yy, (part.pixel(xx, yy) & 0xFFFFFF) ? bk : text);
    }
    if (Recording(*d)) {
      MetaStretchDib(*d, {x, y, width, height, 0, 0, part.width(), part.height()}, DibFromImage(part, false), rop);
      return 1;
    }
    QPainter& p = d->canvas->Paint();
    if (d->hasClip)
      p.setClipRegion(d->clip);
    else
      p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(to.topLeft(), part);
    Accumulate(*d, to);
    return 1;
  }
  d->canvas->Finish();
  QImage src = s->canvas->image;  // a shallow copy, so a blit onto itself reads the old pixels
  QImage& dst = d->canvas->image;
  // Limited to the device as well as to the clip, so the rows and columns written below exist in
  // the image.
  QRegion clip = VisibleClip(*d).intersected(to);
  bool srcMono = s->Mono(), dstMono = d->Mono();
  QRgb text = ToQColor(d->textColor).rgb(), bk = ToQColor(d->bkColor).rgb();
  QRgb srcBk = ToQColor(s->bkColor).rgb() & 0xFFFFFF;
  // Row by row through the scan lines: the source pixel is turned into the
  // destination's colours, then combined by the operation.
  auto convert = [&](QRgb sp) -> QRgb {
    if (srcMono && !dstMono) return (sp & 0xFFFFFF) ? bk : text;
    // From colour to monochrome, pixels of the source's background colour turn white and the rest
    // black.
    if (!srcMono && dstMono) return (sp & 0xFFFFFF) == srcBk ? 0xFFFFFFFF : 0xFF000000;
    return sp;
  };
  const QRgb outside = dstMono ? 0xFFFFFFFF : bk;
  for (const QRect& part : clip) {
    for (int yy = part.top(); yy <= part.bottom(); ++yy) {
      int sy = from.y() + (yy - to.top());
      // The first scanLine call detaches this image from the shallow copy when both are the same
      // bitmap, and from then on src keeps the old pixels.
      auto* out = reinterpret_cast<QRgb*>(dst.scanLine(yy));
      const QRgb* in = sy >= 0 && sy < src.height() ? reinterpret_cast<const QRgb*>(src.constScanLine(sy)) : nullptr;
      int x0 = part.left(), x1 = part.right() + 1;
      // The source column is xx + dx. A source 50 wide, read from column 0 and put at 10, has dx =
      // -10, so columns 10 to 59 lie inside it, cut further to this part.
      int dx = from.x() - to.left();
      // The source columns inside the bitmap; the rest reads as outside.
      int in0 = std::clamp(-dx, x0, x1), in1 = std::clamp(src.width() - dx, x0, x1);
      // A row above or below the source has no pixels to read, so the first loop fills its whole
      // span with the outside value.
      if (!in) in0 = in1 = x1;
      auto combine = [&](int xx, QRgb sp) {
        QRgb dp = out[xx];
        switch (rop) {
          case SRCAND: dp &= sp; break;
          case SRCPAINT: dp |= sp; break;
          case SRCINVERT: dp ^= sp; break;
          default: dp = sp; break;
        }
        // XOR of two opaque pixels clears the alpha byte, so it is set again after each operation.
        out[xx] = dp | 0xFF000000;
      };
      for (int xx = x0; xx < in0; ++xx) combine(xx, convert(outside));
      // A mask over black text and a white background is a plain AND.
      bool plainMask = srcMono && !dstMono && rop == SRCAND && bk == 0xFFFFFFFF && text == 0xFF000000;
      // Both sides have the same kind of colours, so no pixel needs converting and the row can be
      // combined as words.
      if (srcMono == dstMono && rop == SRCPAINT) {
        CombineRow<false>(out + in0, in + in0 + dx, in1 - in0);
      } else if ((srcMono == dstMono || plainMask) && rop == SRCAND) {
        CombineRow<true>(out + in0, in + in0 + dx, in1 - in0);
      } else if (srcMono && !dstMono && rop == SRCAND) {
        // Each pixel chooses one of two colours and is ANDed with it, without going through the
        // general lambdas.
        for (int xx = in0; xx < in1; ++xx) out[xx] = (out[xx] & ((in[xx + dx] & 0xFFFFFF) ? bk : text)) | 0xFF000000;
      } else {
        for (int xx = in0; xx < in1; ++xx) combine(xx, convert(in[xx + dx]));
      }
      for (int xx = std::max(in1, x0); xx < x1; ++xx) combine(xx, convert(outside));
    }
  }
  Accumulate(*d, to);
  return 1;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DCObj* d = Drawable(dc);
  if (!d) return 0xFFFFFFFF;
  TRACE_CALL(dc, "SetPixel", Ints({x, y}) + " " + ColorText(color));
  if (Recording(*d)) {
    MetaWrite(*d, 0x041F, {int(color & 0xFFFF), int((color >> 16) & 0xFF), y, x});
    return color & 0xFFFFFF;
  }
  QPoint p = ToDevice(*d, x, y);
  // A point outside the visible area is not drawn, and the answer is the same as for a failure.
  if (!VisibleClip(*d).contains(p)) return 0xFFFFFFFF;
  // The colour really placed is returned: on a monochrome device that is black or white, whatever
  // was asked for.
  COLORREF c = DeviceColor(*d, color);
  if (d->Vector()) {
    QPainter& painter = d->canvas->Paint();
    // The point has already been tested against the clip, so the painter need not test it again.
    painter.setClipping(false);
    painter.fillRect(QRect(p, QSize(1, 1)), ToQColor(c));
  } else {
    d->canvas->Finish();
    d->canvas->image.setPixel(p, ToQColor(c).rgb());
  }
  Accumulate(*d, QRect(p, QSize(1, 1)));
  return c;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DCObj* d = Drawable(dc);
  if (!d || !d->canvas || d->Vector()) return 0xFFFFFFFF;
  QPoint p = ToDevice(*d, x, y);
  // Tested against the device and not the clip, so a pixel that is clipped away can still be read.
  if (!QRect(0, 0, d->Width(), d->Height()).contains(p)) return 0xFFFFFFFF;
  d->canvas->Finish();
  return FromQRgb(d->canvas->image.pixel(p));
}

// ---------------------------------------------------------------- the DC pair

namespace {
// Setters go to both DCs of the pair; the attribute DC's answer is kept.
template <class R, class... A>
R Both(const CDC& c, R (*fn)(HDC, A...), R fail, A... args) {
  R old = fail;
  // The output DC is called first so that the attribute DC's answer replaces its own. If both are
  // the same handle it is called once, since a second call would report the value just set as the
  // old one.
  if (c.m_hDC && c.m_hDC != c.m_hAttribDC) old = fn(c.m_hDC, args...);
  if (c.m_hAttribDC) old = fn(c.m_hAttribDC, args...);
  return old;
}
}  // namespace

int CDC::SetMapMode(int mode) { return Both(*this, &::SetMapMode, 0, mode); }
int CDC::SetROP2(int rop) { return Both(*this, &::SetROP2, 0, rop); }
int CDC::SetBkMode(int mode) { return Both(*this, &::SetBkMode, 0, mode); }
COLORREF CDC::SetBkColor(COLORREF color) { return Both(*this, &::SetBkColor, COLORREF(0x80000000), color); }
COLORREF CDC::SetTextColor(COLORREF color) { return Both(*this, &::SetTextColor, COLORREF(0x80000000), color); }
UINT CDC::SetTextAlign(UINT align) { return Both(*this, &::SetTextAlign, 0u, align); }
int CDC::SetPolyFillMode(int mode) { return Both(*this, &::SetPolyFillMode, 0, mode); }
HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return Both(*this, &::SelectObject, HGDIOBJ(0), object); }
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hAttribDC); }
// Questions go to the attribute DC, as the output DC may be a metafile, which records but has no
// device of its own to describe.
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }
BOOL CDC::LPtoDP(POINT* points, int count) const { return ::LPtoDP(m_hAttribDC, points, count); }
BOOL CDC::DPtoLP(POINT* points, int count) const { return ::DPtoLP(m_hAttribDC, points, count); }
// The output DC holds the clip the surfaces select, unless it is a metafile,
// which answers nothing of its own.
int CDC::GetClipBox(RECT* rect) const {
  DCObj* out = DCOf(m_hDC);
  return ::GetClipBox(out && out->meta && m_hAttribDC ? m_hAttribDC : m_hDC, rect);
}
DWORD CDC::SetWindowOrg(int x, int y) { return Both(*this, &::SetWindowOrg, DWORD(0), x, y); }
DWORD CDC::SetWindowExt(int x, int y) { return Both(*this, &::SetWindowExt, DWORD(0), x, y); }
DWORD CDC::SetViewportOrg(int x, int y) { return Both(*this, &::SetViewportOrg, DWORD(0), x, y); }
DWORD CDC::SetViewportExt(int x, int y) { return Both(*this, &::SetViewportExt, DWORD(0), x, y); }
DWORD CDC::GetWindowOrg() const { return ::GetWindowOrg(m_hAttribDC); }
DWORD CDC::GetWindowExt() const { return ::GetWindowExt(m_hAttribDC); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const { return ::GetTextMetrics(m_hAttribDC, metrics); }
BOOL CDC::GetCharWidth(UINT first, UINT last, int* widths) const {
  return ::GetCharWidth(m_hAttribDC, first, last, widths);
}
BOOL CDC::GetTextExtent(const char* text, int bytes, SIZE* size) const {
  return ::GetTextExtentPoint(m_hAttribDC, text, bytes, size);
}
BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT bytes, const int* dx) {
  // Drawing goes to the output DC alone; on both, the text could appear twice.
  return ::ExtTextOut(m_hDC, x, y, options, rect, text, bytes, dx);
}
