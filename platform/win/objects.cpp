// The handle table and the objects: pens, brushes, regions, bitmaps.
#include <cstring>

#include "win_internal.h"

namespace win {
namespace {

// The table owns its objects, so whatever is left at exit is freed with it.
struct Entry {
  // None marks a free entry. The lookups below test it, so a freed handle is found to be empty.
  Kind kind = Kind::None;
  // The pointer has no type, so kind must say what it really is; Lookup compares kind before
  // handing it out. A shared_ptr made from a typed pointer still destroys that type.
  std::shared_ptr<void> object;
  // DeleteObject reports success for these but leaves them alive.
  bool stock = false;
  int selected = 0;  // DCs that have it selected
};

// A handle is an index into this vector. Creating a handle may move the entries, so don't hold a
// reference to one across NewHandle. Pointers to the objects themselves stay good, as the entries
// only point to them.
std::vector<Entry>& Table() {
  static std::vector<Entry> table(1);  // entry 0 is never used
  return table;
}
// Used as a stack: the number freed last is given out first, so an old handle can come to name a
// new object.
std::vector<HANDLE>& FreeList() {
  static std::vector<HANDLE> list;
  return list;
}

template <class T>
HANDLE Make(Kind kind, T* object) {
  return Adopt(kind, object);
}

// Indexed by stock object number. Numbers that MakeStock does not fill stay 0.
HGDIOBJ g_stock[SYSTEM_FONT + 1] = {};

void MakeStock() {
  // The white brush is made first, so its handle shows that the set exists and later calls return
  // at once.
  if (g_stock[WHITE_BRUSH]) return;
  const COLORREF grays[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                            RGB(0, 0, 0)};
  // The brush number also indexes grays, so the colours must stay in the order of the constants,
  // white to black.
  for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
    auto* b = new BrushObj;
    b->log = {BS_SOLID, grays[i], 0};
    g_stock[i] = Make(Kind::Brush, b);
  }
  auto* hollow = new BrushObj;
  hollow->log = {BS_HOLLOW, 0, 0};
  g_stock[NULL_BRUSH] = Make(Kind::Brush, hollow);
  const int penStyles[] = {PS_SOLID, PS_SOLID, PS_NULL};
  const COLORREF penColors[] = {RGB(255, 255, 255), RGB(0, 0, 0), 0};
  for (int i = 0; i < 3; ++i) {
    auto* p = new PenObj;
    p->log = {static_cast<UINT>(penStyles[i]), {0, 0}, penColors[i]};
    // Relies on the white, black and null pens having consecutive numbers, in the order of the two
    // arrays above.
    g_stock[WHITE_PEN + i] = Make(Kind::Pen, p);
  }
  auto* font = new FontObj;
  font->log.lfWeight = FW_NORMAL;
  std::strcpy(font->log.lfFaceName, "Arial");
  g_stock[SYSTEM_FONT] = Make(Kind::Font, font);
  // NewHandle makes ordinary entries, so the stock mark is set afterwards, through the table.
  for (HGDIOBJ h : g_stock)
    if (h) Table()[h].stock = true;
}

}  // namespace

// Reuses a freed number before growing the table. Returns 0 when no number is left, and the
// reference passed in is then dropped.
HANDLE NewHandle(Kind kind, std::shared_ptr<void> object) {
  auto& table = Table();
  HANDLE h;
  if (!FreeList().empty()) {
    h = FreeList().back();
    FreeList().pop_back();
  } else {
    // Handles stop at 65535: a table of 65535 entries can take one more, a table of 65536 cannot.
    if (table.size() > 0xFFFF) return 0;
    h = static_cast<HANDLE>(table.size());
    table.emplace_back();
  }
  table[h] = Entry{kind, std::move(object), false, 0};
  return h;
}

void FreeHandle(HANDLE handle) {
  auto& table = Table();
  // An entry that is already free is left alone. Putting its number on the list twice would give
  // two objects the same handle.
  if (!handle || handle >= table.size() || table[handle].kind == Kind::None) return;
  // The object is moved out and destroyed only when e goes out of scope, after the entry and the
  // list are up to date.
  Entry e = std::move(table[handle]);
  table[handle] = Entry{};
  FreeList().push_back(handle);
}

Kind KindOf(HANDLE handle) {
  auto& table = Table();
  return handle && handle < table.size() ? table[handle].kind : Kind::None;
}

// Null for handle 0, a number out of range, a freed entry or another kind. The pointer is not an
// owning one and must not be used after the handle is freed.
void* Lookup(HANDLE handle, Kind kind) {
  auto& table = Table();
  if (!handle || handle >= table.size() || table[handle].kind != kind) return nullptr;
  return table[handle].object.get();
}

bool IsStock(HGDIOBJ object) {
  auto& table = Table();
  return object && object < table.size() && table[object].stock;
}

// Additions and removals must balance: a count left above 0 makes DeleteObject refuse the object
// from then on. Handles out of range are ignored.
void NoteSelected(HGDIOBJ object, int delta) {
  auto& table = Table();
  if (object && object < table.size()) table[object].selected += delta;
}

bool IsSelected(HGDIOBJ object) {
  auto& table = Table();
  return object && object < table.size() && table[object].selected > 0;
}

std::string ObjectKindName(HGDIOBJ object) {
  switch (KindOf(object)) {
    case Kind::Pen: return "pen";
    case Kind::Brush: return "brush";
    case Kind::Region: return "region";
    case Kind::Bitmap: return "bitmap";
    case Kind::DC: return "dc";
    case Kind::Window: return "window";
    case Kind::Font: return "font";
    case Kind::MetaFile: return "metafile";
    default: return "null";
  }
}

std::shared_ptr<Canvas> NewCanvas(int width, int height, bool mono) {
  auto canvas = std::make_shared<Canvas>();
  // Sizes below 1 become 1, so the image is never empty by request. Monochrome canvases use 32-bit
  // pixels too; only the mono flag tells them apart.
  canvas->image = QImage(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
  canvas->image.fill(mono ? Qt::black : Qt::white);
  canvas->mono = mono;
  return canvas;
}

// The plus sign: 9x9, 1 bits white, five 0 bits at the centre.
const QImage& PlusSignBitmap() {
  static const QImage image = [] {
    QImage img(9, 9, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Pairs of x and y: the centre cell and its four neighbours.
    const int cells[5][2] = {{4, 4}, {3, 4}, {5, 4}, {4, 3}, {4, 5}};
    for (auto& c : cells) img.setPixel(c[0], c[1], qRgb(0, 0, 0));
    return img;
  }();
  return image;
}

}  // namespace win

using namespace win;

namespace {

HPEN NewPen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
  auto* p = new PenObj;
  // A negative width becomes 0, and the top byte of the colour is dropped.
  p->log = {static_cast<UINT>(style), {static_cast<int16_t>(width < 0 ? 0 : width), 0}, color & 0xFFFFFF};
  return Make(Kind::Pen, p);
}

const char* PenStyleName(UINT s) {
  // Indexed by the style value, so the order must follow the constants.
  static const char* const names[] = {"PS_SOLID", "PS_DASH",       "PS_DOT",        "PS_DASHDOT",
                                      "PS_DASHDOTDOT", "PS_NULL", "PS_INSIDEFRAME"};
  return s <= PS_INSIDEFRAME ? names[s] : "?";
}

const char* HatchName(int h) {
  static const char* const names[] = {"HS_HORIZONTAL", "HS_VERTICAL", "HS_FDIAGONAL",
                                      "HS_BDIAGONAL",  "HS_CROSS",    "HS_DIAGCROSS"};
  return h >= 0 && h <= HS_DIAGCROSS ? names[h] : "?";
}

void TraceRegion(const char* func, const std::string& args) {
  if (TraceOn()) Trace(std::string("gdi ") + func + " " + args);
}

HRGN NewRegion(const QRegion& r) {
  auto* obj = new RegionObj;
  obj->region = r;
  return Make(Kind::Region, obj);
}

int RegionType(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Takes the corners in any order. QRect includes its last column and row, so 1 is taken off to
// leave the right and bottom edges out: 10 to 30 covers 10 to 29, a width of 20. Equal edges give
// an empty rectangle.
QRect NormRect(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) {
  HPEN h = NewPen(style, width, color);
  if (h && TraceOn())
    Trace(std::string("gdi CreatePen ") + PenStyleName(style) + " " + std::to_string(width) + " " + ColorText(color));
  return h;
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  // Only the x part of the width is used.
  return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new BrushObj;
  b->log = {BS_SOLID, color & 0xFFFFFF, 0};
  HBRUSH h = Make(Kind::Brush, b);
  if (h && TraceOn()) Trace("gdi CreateSolidBrush " + ColorText(color));
  return h;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  LOGBRUSH lb{BS_HATCHED, color, hatch};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return 0;
  // Solid and pattern brushes go to their own functions, which check, create and trace them. For a
  // pattern, lbHatch holds a bitmap handle, not a hatch number.
  if (brush->lbStyle == BS_SOLID) return CreateSolidBrush(brush->lbColor);
  if (brush->lbStyle == BS_PATTERN) return CreatePatternBrush(static_cast<HBITMAP>(brush->lbHatch));
  auto* b = new BrushObj;
  std::string text;
  if (brush->lbStyle == BS_HOLLOW) {
    b->log = {BS_HOLLOW, 0, 0};
    text = "BS_HOLLOW";
  } else if (brush->lbStyle == BS_HATCHED && brush->lbHatch >= 0 && brush->lbHatch <= HS_DIAGCROSS) {
    b->log = {BS_HATCHED, brush->lbColor & 0xFFFFFF, brush->lbHatch};
    text = "BS_HATCHED " + ColorText(brush->lbColor) + " " + HatchName(brush->lbHatch);
  } else {
    delete b;
    // An unknown style or a hatch number out of range ends here without a handle.
    return 0;
  }
  HBRUSH h = Make(Kind::Brush, b);
  if (h && TraceOn()) Trace("gdi CreateBrushIndirect " + text);
  return h;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto* bm = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!bm) return 0;
  bm->canvas->Finish();
  auto* b = new BrushObj;
  b->log = {BS_PATTERN, 0, 0};
  // QImage copies share pixels until one side is written to. The brush therefore keeps the pattern
  // as it is now, even if the bitmap is later drawn on or deleted.
  b->pattern = std::make_shared<QImage>(bm->canvas->image);
  b->patternMono = bm->canvas->mono;
  HBRUSH h = Make(Kind::Brush, b);
  if (h && TraceOn()) Trace("gdi CreatePatternBrush bitmap");
  return h;
}

// Expects the header, colour table and pixels one after another. There is no length to check, so
// the caller must make sure that all of them are there, as the metafile player does.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  if (!packedDib || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER header;
  // Copied out because the packed bytes need not be aligned for the structure.
  std::memcpy(&header, packedDib, sizeof header);
  const BYTE* colors = static_cast<const BYTE*>(packedDib) + sizeof header;
  bool mono = header.biBitCount == 1;
  QImage image = ImageFromDib(header, colors, colors + DibColorBytes(header), true);
  if (image.isNull()) return 0;
  auto* b = new BrushObj;
  b->log = {BS_PATTERN, 0, 0};
  b->pattern = std::make_shared<QImage>(image);
  b->patternMono = mono;
  HBRUSH h = Make(Kind::Brush, b);
  if (h && TraceOn()) Trace("gdi CreateDIBPatternBrushPt " + Ints({image.width(), image.height()}));
  return h;
}

HGDIOBJ GetStockObject(int object) {
  MakeStock();
  // Numbers out of range and unfilled numbers inside it both give 0.
  return object >= 0 && object <= SYSTEM_FONT ? g_stock[object] : 0;
}

BOOL DeleteObject(HGDIOBJ object) {
  Kind k = KindOf(object);
  // DCs, windows and metafiles share the handle table but cannot be deleted here.
  if (k != Kind::Pen && k != Kind::Brush && k != Kind::Region && k != Kind::Bitmap && k != Kind::Font) return 0;
  if (IsStock(object)) return 1;
  // A selected object is kept and 0 is returned, so callers must select something else first.
  // Bitmaps have a mark of their own, selectedInto, tested next.
  if (IsSelected(object)) return 0;
  if (k == Kind::Bitmap && Get<BitmapObj>(object, k)->selectedInto) return 0;
  if (TraceOn()) Trace("gdi DeleteObject " + ObjectKindName(object));
  // Called while the handle still names the object; after FreeHandle the number may be given out
  // again.
  MetaObjectDeleted(object);
  FreeHandle(object);
  return 1;
}

int GetObjectType(HGDIOBJ object) {
  switch (KindOf(object)) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Region: return OBJ_REGION;
    case Kind::Bitmap: return OBJ_BITMAP;
    // The metafile test comes first, so it decides when a DC is also marked as memory. Windows
    // fall to the default and give 0.
    case Kind::DC: return DCOf(object)->meta ? OBJ_METADC : DCOf(object)->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Font: return OBJ_FONT;
    case Kind::MetaFile: return OBJ_METAFILE;
    default: return 0;
  }
}

int GetObject(HGDIOBJ object, int size, void* out) {
  // A null out asks for the size needed. A buffer that is too small gets nothing and returns 0,
  // not a partial copy.
  auto copy = [&](const auto& value) {
    int n = static_cast<int>(sizeof(value));
    if (!out) return n;
    if (size < n) return 0;
    std::memcpy(out, &value, sizeof(value));
    return n;
  };
  switch (KindOf(object)) {
    case Kind::Pen: return copy(Get<PenObj>(object, Kind::Pen)->log);
    case Kind::Brush: return copy(Get<BrushObj>(object, Kind::Brush)->log);
    case Kind::Font: return copy(Get<FontObj>(object, Kind::Font)->log);
    case Kind::Bitmap: {
      const QImage& img = Get<BitmapObj>(object, Kind::Bitmap)->canvas->image;
      bool mono = Get<BitmapObj>(object, Kind::Bitmap)->canvas->mono;
      BITMAP bm{0, img.width(), img.height(), 0, 1, static_cast<BYTE>(mono ? 1 : 24)};
      // Rows are rounded up to 16-bit words. A monochrome row of 17 pixels takes 4 bytes; a colour
      // row of 3 pixels has 9 bytes and takes 10.
      bm.bmWidthBytes = mono ? ((img.width() + 15) / 16) * 2 : ((img.width() * 3 + 1) / 2) * 2;
      return copy(bm);
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------- regions

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  HRGN h = NewRegion(QRegion(NormRect(left, top, right, bottom)));
  if (h) TraceRegion("CreateRectRgn", Ints({left, top, right, bottom}));
  return h;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : 0;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  HRGN h = NewRegion(QRegion(NormRect(left, top, right, bottom), QRegion::Ellipse));
  if (h) TraceRegion("CreateEllipticRgn", Ints({left, top, right, bottom}));
  return h;
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
  return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : 0;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  QRect r = NormRect(left, top, right, bottom);
  QPainterPath path;
  // Width and height are those of the whole corner ellipse, while addRoundedRect wants radii, so
  // they are halved.
  path.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height()), std::abs(width) / 2.0,
                      std::abs(height) / 2.0);
  HRGN h = NewRegion(QRegion(path.toFillPolygon().toPolygon()));
  if (h) TraceRegion("CreateRoundRectRgn", Ints({left, top, right, bottom, width, height}));
  return h;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 2) return 0;
  QPolygon poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  // Any mode other than WINDING fills by the odd-even rule.
  HRGN h = NewRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
  if (h) TraceRegion("CreatePolygonRgn", PointsText(points, count) + (fillMode == WINDING ? " WINDING" : " ALTERNATE"));
  return h;
}

// The destination must already be a region; its contents are replaced. It may also be one of the
// sources, since each operation builds its result before assigning it.
int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode) {
  auto* d = Get<RegionObj>(dest, Kind::Region);
  auto* a = Get<RegionObj>(first, Kind::Region);
  // RGN_COPY ignores the second region. Using the first in its place lets the null check below
  // pass when second is 0.
  auto* b = mode == RGN_COPY ? a : Get<RegionObj>(second, Kind::Region);
  if (!d || !a || !b) return ERROR;
  switch (mode) {
    case RGN_AND: d->region = a->region.intersected(b->region); break;
    case RGN_OR: d->region = a->region.united(b->region); break;
    case RGN_XOR: d->region = a->region.xored(b->region); break;
    case RGN_DIFF: d->region = a->region.subtracted(b->region); break;
    case RGN_COPY: d->region = a->region; break;
    // An unknown mode leaves the destination as it was.
    default: return ERROR;
  }
  return RegionType(d->region);
}

// Converts from QRect, whose right and bottom are the last pixels inside, to a RECT with edges
// just outside: a box covering 10 to 29 gives 10 and 30. An empty region gives all zeros and
// NULLREGION.
int GetRgnBox(HRGN region, RECT* box) {
  auto* r = Get<RegionObj>(region, Kind::Region);
  if (!r || !box) return ERROR;
  QRect b = r->region.boundingRect();
  if (r->region.isEmpty()) b = QRect();
  *box = {Saturate(b.left()), Saturate(b.top()), Saturate(b.isEmpty() ? b.left() : b.right() + 1),
          Saturate(b.isEmpty() ? b.top() : b.bottom() + 1)};
  if (r->region.isEmpty()) *box = {0, 0, 0, 0};
  return RegionType(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto* r = Get<RegionObj>(region, Kind::Region);
  return r && r->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  auto* r = Get<RegionObj>(region, Kind::Region);
  if (!r || !rect) return FALSE;
  QRect q = NormRect(rect->left, rect->top, rect->right, rect->bottom);
  // An empty rectangle touches nothing, even when it lies inside the region.
  return !q.isEmpty() && r->region.intersects(q);
}

namespace win {
int RegionTypeOf(const QRegion& r) { return RegionType(r); }
// Gives other files a way to NewRegion, which is local to this one; the metafile player stores its
// regions through it.
HRGN MakeRegionHandle(const QRegion& r) { return NewRegion(r); }
}  // namespace win

// ---------------------------------------------------------------- bitmaps

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
    return 0;
  auto* bm = new BitmapObj;
  bool mono = bitsPerPixel == 1;
  bm->canvas = NewCanvas(width, height, mono);
  if (mono) bm->canvas->image.fill(Qt::black);
  if (bits && mono) {
    // Rows of 16-bit words, as the device-dependent format of the time had them.
    const auto* b = static_cast<const BYTE*>(bits);
    int rowBytes = ((width + 15) / 16) * 2;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the top bit of a byte, so x = 10 is bit 0x20 of byte 1. Set bits
        // become white, clear ones black.
        bool one = b[y * rowBytes + x / 8] & (0x80 >> (x % 8));
        bm->canvas->image.setPixel(x, y, one ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      }
  }
  HBITMAP h = Make(Kind::Bitmap, bm);
  if (h && TraceOn()) Trace("gdi CreateBitmap " + Ints({width, height, static_cast<int>(planes), static_cast<int>(bitsPerPixel)}));
  return h;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  DCObj* d = DCOf(dc);
  if (!d || width <= 0 || height <= 0) return 0;
  auto* bm = new BitmapObj;
  bm->canvas = NewCanvas(width, height, d->Mono());
  if (d->Mono()) bm->canvas->image.fill(Qt::black);
  HBITMAP h = Make(Kind::Bitmap, bm);
  if (h && TraceOn()) Trace("gdi CreateCompatibleBitmap " + Ints({width, height}));
  return h;
}

// The pointer leads to the bitmap's own image, so writing through it changes the bitmap. It is
// good only while the bitmap exists.
QImage* WinBitmapImage(HBITMAP bitmap) {
  auto* bm = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!bm) return nullptr;
  bm->canvas->Finish();
  return &bm->canvas->image;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  auto* bm = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!DCOf(dc) || !bm || !info || usage != DIB_RGB_COLORS) return 0;
  bm->canvas->Finish();
  const QImage& img = bm->canvas->image;
  BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount == 1 ? 1 : h.biBitCount == 24 ? 24 : 0;
  // A bit count of 0 asks for the bitmap's own depth. Otherwise 1 and 24 are accepted, and a
  // monochrome bitmap can be read as 24 bits or a colour one as 1.
  if (h.biBitCount == 0) bpp = bm->canvas->mono ? 1 : 24;
  if (!bpp) return 0;
  int width = img.width(), height = img.height();
  // DIB rows are padded to 32 bits: 10 pixels take 32 bytes at 24 bits and 4 bytes at 1 bit.
  uint32_t rowBytes = ((width * bpp + 31) / 32) * 4;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = BI_RGB;
  h.biSizeImage = rowBytes * height;
  // Writes two colours, but BITMAPINFO declares room for one, so a caller that may get 1-bit data
  // must allocate space for the second.
  if (bpp == 1) {
    info->bmiColors[0] = {0, 0, 0, 0};
    info->bmiColors[1] = {255, 255, 255, 0};
    h.biClrUsed = 2;
  }
  // Without a buffer the call only fills in the header and returns the number of rows.
  if (!bits) return height;
  if (start >= static_cast<UINT>(height)) return 0;
  // The check above keeps this subtraction from wrapping. Rows asked for beyond the top of the
  // image are cut off.
  UINT n = std::min<UINT>(lines, height - start);
  auto* out = static_cast<BYTE*>(bits);
  for (UINT i = 0; i < n; ++i) {
    // DIB row (start + i) counts from the bottom.
    int y = height - 1 - static_cast<int>(start + i);
    BYTE* row = out + i * rowBytes;
    // Clears the padding, and the pixel bits too, since the 1-bit branch only sets the white ones.
    std::memset(row, 0, rowBytes);
    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      QRgb p = src[x];
      // The weights add up to 1000, so the limit lies at grey 128: grey 127 gives 127000 and is
      // black. Pure green gives 149685 and is white, pure red 76245 and is black.
      if (bpp == 1) {
        // Monochrome sources are pure black and white; colour ones are
        // thresholded like a monochrome device.
        bool white = 299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p) >= 128000;
        if (white) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else {
        // DIB pixels are stored blue, green, red.
        row[x * 3] = static_cast<BYTE>(qBlue(p));
        row[x * 3 + 1] = static_cast<BYTE>(qGreen(p));
        row[x * 3 + 2] = static_cast<BYTE>(qRed(p));
      }
    }
  }
  return static_cast<int>(n);
}

// ---------------------------------------------------------------- windows

HWND CreateClientWindow(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  auto* w = new WindowObj;
  w->canvas = NewCanvas(width, height, false);
  return Make(Kind::Window, w);
}

BOOL DestroyWindow(HWND window) {
  if (KindOf(window) != Kind::Window) return 0;
  // Runs while the handle still names the window.
  ForgetWindowPaint(window);
  FreeHandle(window);
  return 1;
}

// Keeps the old picture at the top left: growing adds white, shrinking cuts off the right and
// bottom. A size below 1 is refused and changes nothing.
BOOL WinResizeWindow(HWND window, int width, int height) {
  auto* w = Get<WindowObj>(window, Kind::Window);
  if (!w || width <= 0 || height <= 0) return 0;
  w->canvas->Finish();
  QImage resized(width, height, QImage::Format_RGB32);
  resized.fill(Qt::white);
  {
    // The inner block ends the painter before the image is copied below.
    QPainter p(&resized);
    p.drawImage(0, 0, w->canvas->image);
  }
  // Only the image inside the canvas is replaced, so whoever shares the canvas sees the new size.
  w->canvas->image = resized;
  w->store.reset();
  return 1;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  auto* w = Get<WindowObj>(window, Kind::Window);
  if (!w || !rect) return 0;
  *rect = {0, 0, Saturate(w->canvas->image.width()), Saturate(w->canvas->image.height())};
  return 1;
}

// The pointer leads to the image inside the canvas, so after WinResizeWindow it shows the resized
// picture. Pixel addresses and sizes taken from it earlier are out of date by then.
QImage* WinWindowImage(HWND window) {
  auto* w = Get<WindowObj>(window, Kind::Window);
  if (!w) return nullptr;
  w->canvas->Finish();
  return &w->canvas->image;
}
