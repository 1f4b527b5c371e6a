// The device-context surface: construction and release, clip regions,
// coordinate conversion and DC access.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "qkrecords.h"
#include "surface_internal.h"

namespace {
const QKCMDMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};

// Rectangle coordinates are 16 bits wide, and a plain cast would wrap: 40000 would become -25536,
// whereas here it becomes 32767. The 64-bit parameter lets callers add to a 32-bit value without
// overflow.
int16_t Saturated(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// DPtoLP of one device coordinate in 32 bits (rounded half away from zero,
// as the DC rounds): the 16-bit conversion saturates on large devices.
int32_t DeviceToLogical(int32_t device, int16_t viewportOrg, int16_t viewportExt, int16_t windowOrg,
                        int16_t windowExt) {
  // A zero extent has no scale and would divide by zero below, so each coordinate maps to the
  // window origin and PixelSize becomes 0.
  if (viewportExt == 0) return windowOrg;
  int64_t num = int64_t{device - viewportOrg} * windowExt, den = viewportExt;
  // Makes the divisor positive, so that the sign of num alone gives the sign of the result and the
  // rounding test can compare against den.
  if (den < 0) num = -num, den = -den;
  int64_t q = num / den, r = num % den;
  // Division truncates toward zero, so a remainder of half or more moves q one step away from it.
  // For 3/2, q = 1 and r = 1 give 2; for -3/2, q = -1 and r = -1 give -2.
  if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
  return static_cast<int32_t>(windowOrg + q);
}

// One device pixel in logical units: device coordinates 0 and 1 converted.
int32_t PixelSize(int16_t viewportOrg, int16_t viewportExt, int16_t windowOrg, int16_t windowExt) {
  // The result is signed and follows the axis: with both origins 0, a viewport extent of 10 and a
  // window extent of -100, coordinate 1 maps to -10 and 0 to 0, so the pixel is -10.
  return DeviceToLogical(1, viewportOrg, viewportExt, windowOrg, windowExt) -
         DeviceToLogical(0, viewportOrg, viewportExt, windowOrg, windowExt);
}
}  // namespace

const QKCMDMAP CQkDCSurface::commandMap = {&CQkDrawingSurface::commandMap, kNoEntries};

CQkDCSurface::CQkDCSurface(CDC* dc, void* owner, HWND window)
    : owner_(owner), window_(window), standardColors_(QkStandardColors()), tableColors_(QkTableColors()) {
  // A surface may be made without a DC. It then has no pen or brush, and methods that need a DC
  // test current_ first.
  if (!dc) return;
  // The handles are borrowed, not duplicated, which is why ReleaseDC ends by detaching them from
  // dc_.
  dc_.m_hDC = dc->m_hDC;
  dc_.m_hAttribDC = dc->m_hAttribDC;
  dc_.m_bPrinting = dc->m_bPrinting;
  current_ = &dc_;
  dc_.SetBkMode(OPAQUE);
  // Text output then starts at the DC's current position and advances it, instead of using the
  // coordinates in the call.
  dc_.SetTextAlign(TA_UPDATECP);
  // The colour lookup relies on the table pointers set in the initialiser list.
  MakePen(ColorIndexToRGB(0), 0, true);
  MakeBrush(ColorIndexToRGB(fillColor_), false);
}

CQkDCSurface::~CQkDCSurface() {
  // Comes first because it still uses the font, pen and brush. The class name makes it a direct
  // call, not a virtual one.
  CQkDCSurface::ReleaseDC();
  QkHandOut<CQkPolyPolygonRecord>(&pending_, nullptr);
  QkHandOut<CQkGdiObject>(&clip_, nullptr);
  QkHandOut<CQkGdiObject>(&savedClip_, nullptr);
  QkHandOut<CQkObject>(&outlineFont_, nullptr);
  QkHandOut<CQkGdiFont>(&font_, nullptr);
  FreeOverrides();  // one made after the DC was released
}

const QKCMDMAP* CQkDCSurface::GetCommandMap() const { return &commandMap; }

// Both colour ranges go back to the built-in tables: ColorIndexToRGB needs no
// DC, so nothing may point at a freed table afterwards.
void CQkDCSurface::FreeOverrides() {
  UtlTaskFree(std::exchange(tableOverride_, nullptr));
  UtlTaskFree(std::exchange(standardOverride_, nullptr));
  tableOverrideOn_ = standardOverrideOn_ = 0;
  tableColors_ = QkTableColors();
  standardColors_ = QkStandardColors();
}

void CQkDCSurface::ReleaseDC() {
  if (current_) {
    // Must run while current_ is still set.
    SelectFont(nullptr);
    HDC out = dc_.m_hDC;
    // GDI objects must not be deleted while selected into a DC, so the previous pen and brush go
    // back in before ours are deleted.
    if (previousPen_) ::SelectObject(out, previousPen_);
    if (pen_) DeleteObject(pen_);
    if (previousBrush_) ::SelectObject(out, previousBrush_);
    if (brush_) DeleteObject(brush_);
    previousPen_ = pen_ = previousBrush_ = brush_ = 0;
    // The DC is returned to the system just when a window was given; otherwise it stays with
    // whoever supplied it.
    if (window_) ::ReleaseDC(window_, out);
    FreeOverrides();
    // Marks the surface as released: a second call skips the block, and the drawing and clip
    // methods that test current_ answer 0.
    current_ = nullptr;
  }
  // Without this the CDC destructor would delete a DC that this object does not own.
  dc_.Detach();
}

// Tells whether clip regions are really selected into the DC. If not, SelectClipRegion just
// remembers the region in clip_.
bool CQkDCSurface::SelectsClip() const {
  return (outputKind_ == kQkOutputDirect && !dc_.m_bPrinting) || outputKind_ == kQkOutputExact;
}

bool CQkDCSurface::UsesPatternBrushes() const {
  // Kinds 1, 3, 4 and 5 say yes whatever the DC is and kind 2 says no; other kinds follow the
  // printing flag.
  bool kinds = outputKind_ == 1 || outputKind_ == 3 || outputKind_ == 4 || outputKind_ == 5;
  return kinds || (outputKind_ != 2 && dc_.m_bPrinting);
}

int CQkDCSurface::NumColors() { return current_ ? dc_.GetDeviceCaps(NUMCOLORS) : 0; }

// ---------------------------------------------------------------- clip

int CQkDCSurface::GetClipBounds(QkRect* bounds) {
  if (!current_ || !bounds) return 0;
  RECT box{};
  dc_.GetClipBox(&box);
  HDC attrib = dc_.m_hAttribDC;
  // These calls pack x in the low word and y in the high word. The mapping is read from the
  // attribute DC.
  DWORD wo = GetWindowOrg(attrib), we = GetWindowExt(attrib), vo = GetViewportOrg(attrib),
        ve = GetViewportExt(attrib);
  int32_t dx = PixelSize(LOWORD_S(vo), LOWORD_S(ve), LOWORD_S(wo), LOWORD_S(we));
  // The box grows by one pixel on each side. As dy carries the sign of the axis, this works for y
  // up too: with dy = -10, a bottom of -200 becomes -210 and a top of 0 becomes 10.
  int32_t dy = PixelSize(HIWORD_S(vo), HIWORD_S(ve), HIWORD_S(wo), HIWORD_S(we));
  *bounds = {Saturated(int64_t{box.left} - dx), Saturated(int64_t{box.bottom} + dy), Saturated(int64_t{box.right} + dx),
             Saturated(int64_t{box.top} - dy)};
  return 1;
}

int CQkDCSurface::SaveClip() {
  // Shares the object instead of copying it. That holds because IntersectClipWith builds a new
  // region and leaves the one in clip_ alone.
  SetSavedClipRegion(clip_);
  return 1;
}

int CQkDCSurface::RestoreClip() { return SelectClipRegion(savedClip_); }

// Takes ownership of the region: the new holder deletes it, or it is deleted here if the holder
// cannot be allocated. A null region, from a failed create call, gives 0.
int CQkDCSurface::IntersectClipWith(HRGN region) {
  if (!region) return 0;
  CQkGdiObject* made = nullptr;
  try {
    made = new CQkGdiObject(region);
  } catch (const std::bad_alloc&) {
    DeleteObject(region);
    return 0;
  }
  made->AddReference();
  // Combines into the new region, not into clip_, since savedClip_ or another holder may refer to
  // the same object.
  if (clip_) CombineRgn(made->handle, clip_->handle, made->handle, RGN_AND);
  int result = SelectClipRegion(made);
  made->ReleaseReference();
  return result;
}

int CQkDCSurface::IntersectClipRect(const QkRect* rect) {
  if (!current_ || !rect) return 0;
  POINT c[2] = {{rect->x0, rect->y1}, {rect->x1, rect->y0}};
  // GDI regions are in device units, so the corners are converted before the region is made.
  dc_.LPtoDP(c, 2);
  return IntersectClipWith(CreateRectRgn(c[0].x, c[0].y, c[1].x, c[1].y));
}

int CQkDCSurface::IntersectClipRoundRect(const QkRect* rect, const POINT* corner) {
  if (!current_ || !rect || !corner) return 0;
  POINT c[4] = {{rect->x0, rect->y1}, {rect->x1, rect->y0}, {0, corner->y}, {corner->x, 0}};
  dc_.LPtoDP(c, 4);
  // The corner size is the difference of two converted points, so the origins cancel. With 2
  // pixels per unit, y upward, zero origins and a corner of (20,10), the points become (0,-20) and
  // (40,0), giving w = 40 and h = 20.
  int w = c[3].x - c[2].x, h = c[3].y - c[2].y;
  return IntersectClipWith(CreateRoundRectRgn(c[0].x, c[0].y, c[1].x, c[1].y, w, h));
}

int CQkDCSurface::IntersectClipEllipse(const QkRect* rect) {
  if (!current_ || !rect) return 0;
  POINT c[2] = {{rect->x0, rect->y1}, {rect->x1, rect->y0}};
  dc_.LPtoDP(c, 2);
  return IntersectClipWith(CreateEllipticRgn(c[0].x, c[0].y, c[1].x, c[1].y));
}

int CQkDCSurface::IntersectClipPolygon(const POINT* points, int count) {
  if (!current_ || !points || count <= 0) return 0;
  POINT* copy = nullptr;
  try {
    copy = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * count));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // LPtoDP converts in place and the caller's points are const.
  std::copy(points, points + count, copy);
  dc_.LPtoDP(copy, count);
  HRGN region = CreatePolygonRgn(copy, count, dc_.GetPolyFillMode());
  // The region keeps its own form of the outline, so the points can go before it is used.
  UtlTaskFree(copy);
  return IntersectClipWith(region);
}

int CQkDCSurface::IntersectClipPolyPolygon(const POINT*, const int16_t*, int) { return 0; }

namespace {
// The chord or pie clip figure: the chord polygon closed, or with the centre.
int ChordClipFigure(const QkRect& rect, POINT start, POINT end, bool pie, POINT* out) {
  int n = QkChordPolygon(rect, start, end, out);
  if (!n) return 0;
  if (pie) out[n++] = {static_cast<int16_t>((rect.x0 + rect.x1) / 2), static_cast<int16_t>((rect.y0 + rect.y1) / 2)};
  out[n++] = out[0];
  return n;
}
}  // namespace

int CQkDCSurface::IntersectClipChord(const QkRect* rect, const POINT* start, const POINT* end) {
  if (!current_ || !rect || !start || !end || !IntersectClipEllipse(rect)) return 0;
  // Equal points define no chord, so the clip stays at the whole ellipse applied above.
  if (start->x == end->x && start->y == end->y) return 1;
  // Eight is enough: the chord polygon has at most two ends and three corners, the pie adds the
  // centre, and closing adds one more, which makes 7.
  POINT figure[8];
  int n = ChordClipFigure(*rect, *start, *end, false, figure);
  return n ? IntersectClipPolygon(figure, n) : 1;
}

int CQkDCSurface::IntersectClipPie(const QkRect* rect, const POINT* start, const POINT* end) {
  if (!current_ || !rect || !start || !end || !IntersectClipEllipse(rect)) return 0;
  if (start->x == end->x && start->y == end->y) return 1;
  POINT figure[8];
  int n = ChordClipFigure(*rect, *start, *end, true, figure);
  // When the line yields no polygon, the ellipse alone remains as the clip and still counts as
  // success.
  return n ? IntersectClipPolygon(figure, n) : 1;
}

int CQkDCSurface::SelectClipRegion(CQkGdiObject* region) {
  if (!current_) return 0;
  // Stored before the test below, so GetClipRegion and later intersections work even when the DC
  // is not clipped.
  QkHandOut(&clip_, region);
  if (!SelectsClip()) return 0;
  HDC out = dc_.m_hDC;
  if (region) return ::SelectClipRgn(out, region->handle) != ERROR ? 1 : 0;
  // No region means no clipping: a rectangle over the whole device area is selected instead.
  HRGN whole = CreateRectRgn(0, 0, ::GetDeviceCaps(out, HORZRES), ::GetDeviceCaps(out, VERTRES));
  int type = ::SelectClipRgn(out, whole);
  // SelectClipRgn works on a copy, so the region can be deleted at once.
  DeleteObject(whole);
  return type != ERROR ? 1 : 0;
}

int CQkDCSurface::GetClipRegion(CQkGdiObject** holder) {
  if (holder) QkHandOut(holder, clip_);
  return 1;
}

int CQkDCSurface::GetSavedClipRegion(CQkGdiObject** holder) {
  if (holder) QkHandOut(holder, savedClip_);
  return 1;
}

int CQkDCSurface::SetSavedClipRegion(CQkGdiObject* region) {
  // The previous saved object takes a copy of the region; whoever else holds
  // it sees the new shape.
  if (region && region->handle && savedClip_ && savedClip_->handle)
    CombineRgn(savedClip_->handle, region->handle, 0, RGN_COPY);
  QkHandOut(&savedClip_, region);
  return 1;
}

int CQkDCSurface::CallOnScreen(QkScreenCallback callback, CQkObject* data) {
  if (current_ && !dc_.m_bPrinting && callback) callback(data);
  return 1;
}

int CQkDCSurface::SetClipRect(QkRect rect) {
  // Just stored for GetClipRect; the clip region of the DC is not touched.
  clipRect_ = rect;
  return 1;
}

int CQkDCSurface::GetClipRect(QkRect* rect) {
  if (rect) *rect = clipRect_;
  return 1;
}

// ---------------------------------------------------------------- state and conversion

int CQkDCSurface::SetRasterOp(int rop) { return current_ ? dc_.SetROP2(rop) : 0; }

int CQkDCSurface::SetOutputKind(int kind) {
  int old = outputKind_;
  // Kind 0 changes nothing, so SetOutputKind(0) reads the current kind.
  if (kind) outputKind_ = static_cast<int16_t>(kind);
  return old;
}

int CQkDCSurface::LogicalToDevice(POINT* points, int count) { return current_ ? dc_.LPtoDP(points, count) : 0; }
int CQkDCSurface::DeviceToLogical(POINT* points, int count) { return current_ ? dc_.DPtoLP(points, count) : 0; }

int CQkDCSurface::IsRectVisible(const QkRect* rect) {
  if (!current_ || !rect) return 0;
  RECT r{rect->x0, rect->y0, rect->x1, rect->y1};
  return RectVisible(dc_.m_hDC, &r);
}

HDC CQkDCSurface::GetHDC() { return current_ ? dc_.m_hDC : 0; }
// GetHDC lends the surface's own handle, so there is nothing to give back here; the DC lives until
// ReleaseDC.
int CQkDCSurface::ReleaseHDC(HDC) { return 1; }
int CQkDCSurface::IsPrinting() { return current_ ? dc_.m_bPrinting : 0; }

int CQkDCSurface::DrawOleItem(CQkClientItem* item, const QkRect* rect, int aspect) {
  if (!rect) return 0;
  RECT r{rect->x0, rect->y1, rect->x1, rect->y0};
  return current_ && item ? item->Draw(current_, &r, aspect) : 0;
}

int CQkDCSurface::SetOutlineFont(CQkObject* font) {
  QkHandOut(&outlineFont_, font);
  return 1;
}

int CQkDCSurface::GetOutlineFont(CQkObject** holder) {
  if (holder) QkHandOut(holder, outlineFont_);
  return 1;
}

// Widens a line to at least one screen pixel. A span of 100 pixels is converted to keep the
// fraction: if it is 1250 units, a pixel is 12.5, rounded up to 13, so width 5 becomes 13 and
// width 20 stays.
int CQkDCSurface::EffectiveWidth(int width) {
  if (!window_ || !current_) return width;
  POINT p[2] = {{0, 0}, {100, 100}};
  dc_.DPtoLP(p, 2);
  int pixel = static_cast<int>(std::ceil(std::abs(p[1].x - p[0].x) * 0.01));
  return std::max(width, pixel);
}

// ---------------------------------------------------------------- the chord polygon

int QkChordPolygon(const QkRect& r, POINT p, POINT q, POINT* out) {
  // Finds the two points where the line through p and q crosses the rectangle, then walks the
  // corners between them. Returns the number of points written, or 0 if there is no usable chord.
  if (r.x0 == r.x1 || r.y0 == r.y1 || (p.x == q.x && p.y == q.y)) return 0;
  POINT c[2];
  int side[2];
  int found = 0;
  auto add = [&](int x, int y, int s) {
    POINT pt{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    // A line through a corner meets two sides at one point; counting it twice would hide the real
    // second crossing.
    if (found == 1 && pt.x == c[0].x && pt.y == c[0].y) return;
    if (found < 2) c[found] = pt, side[found++] = s;
  };
  int xmin = std::min(r.x0, r.x1), xmax = std::max(r.x0, r.x1);
  int ymin = std::min(r.y0, r.y1), ymax = std::max(r.y0, r.y1);
  // Vertical and horizontal lines are handled apart because one of the slopes below would divide
  // by zero.
  if (p.x == q.x) {
    if (p.x < r.x0 || p.x > r.x1) return 0;
    add(p.x, r.y0, 1);
    add(p.x, r.y1, 3);
  } else if (p.y == q.y) {
    if (p.y < r.y0 || p.y > r.y1) return 0;
    add(r.x0, p.y, 0);
    add(r.x1, p.y, 2);
  } else {
    double sx = double(q.y - p.y) / double(q.x - p.x), sy = double(q.x - p.x) / double(q.y - p.y);
    for (int s = 0; s < 4 && found < 2; ++s) {
      int x, y;
      if (s == 0 || s == 2) {
        x = s == 0 ? r.x0 : r.x1;
        y = static_cast<int16_t>(static_cast<int>(p.y + (x - p.x) * sx));
      } else {
        y = s == 1 ? r.y0 : r.y1;
        x = static_cast<int16_t>(static_cast<int>(p.x + (y - p.y) * sy));
      }
      // Keeps crossings on the rectangle itself and drops those on the extension of a side.
      if (x >= xmin && x <= xmax && y >= ymin && y <= ymax) add(x, y, s);
    }
  }
  if (found < 2) return 0;
  long dot = long(q.x - p.x) * (c[1].x - c[0].x) + long(q.y - p.y) * (c[1].y - c[0].y);
  // Orders the crossings in the direction from p to q, so swapping p and q selects the other part
  // of the rectangle.
  int first = dot >= 0 ? 0 : 1, last = 1 - first;
  int n = 0;
  out[n++] = c[first];
  auto append = [&](POINT pt) {
    if (pt.x != out[n - 1].x || pt.y != out[n - 1].y) out[n++] = pt;
  };
  const POINT corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  // Corner s joins side s to the next side. For the rectangle (0,0)-(100,100) with p = (50,0) and
  // q = (50,100), the walk goes from side 1 to side 3 and gives (50,0), (100,0), (100,100),
  // (50,100).
  for (int s = side[first]; s != side[last]; s = (s + 1) % 4) append(corners[s]);
  append(c[last]);
  return n;
}
