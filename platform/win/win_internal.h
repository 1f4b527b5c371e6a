// Inside the drawing layer: the handle table, the objects, the DC front end
// and the painting back end.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

class QAbstractScrollArea;
class QPdfWriter;
class QPrinter;

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/win.h"

namespace win {

enum class Kind : uint8_t { None, Pen, Brush, Region, Bitmap, DC, Window, Font, MetaFile, Cursor };

class EpsDevice;

// What DCs paint on: an image, or a page of a PDF file, an EPS file or a
// printer. One painter stays open while drawing goes on; whoever reads an
// image's pixels ends it first. A page device's painter ends only with the
// document.
struct Canvas {
  QImage image;
  bool mono = false;
  std::unique_ptr<QPainter> painter;
  // Page devices.
  std::unique_ptr<QPdfWriter> pdf;
  std::unique_ptr<EpsDevice> eps;  // one page: further pages draw on it too
  QPaintDevice* svg = nullptr;     // a picture's generator, the caller's
  QPrinter* printer = nullptr;
  QSize pageSize;  // device pixels
  bool pageEnded = false;  // EndPage came; the next drawing or StartPage opens a page
  bool closed = false;
  bool failed = false;  // the document could not be written
  bool Vector() const { return pdf || eps || printer || svg; }
  int Width() const { return Vector() ? pageSize.width() : image.width(); }
  int Height() const { return Vector() ? pageSize.height() : image.height(); }
  Canvas();
  QPainter& Paint();
  void Finish();  // images: ends the painter
  void Close();   // ends the painter for good (the document of a page device)
  ~Canvas();
};

struct PenObj {
  LOGPEN log{};
};

struct BrushObj {
  LOGBRUSH log{};
  std::shared_ptr<QImage> pattern;  // BS_PATTERN: the bitmap's pixels when made
  bool patternMono = false;
};

struct BitmapObj {
  std::shared_ptr<Canvas> canvas;
  HDC selectedInto = 0;
};

struct RegionObj {
  QRegion region;
};

struct SavedState;
struct RealFont;

// What a metafile DC has recorded.
struct MetaRecorder {
  std::vector<uint16_t> words;   // the records after the header
  uint32_t maxRecord = 3;        // the end record's
  std::vector<HGDIOBJ> objects;  // the metafile's object table; 0 is free
};

struct FontObj {
  LOGFONT log{};
};

struct MetaFileObj {
  std::vector<BYTE> bits;  // header and records, as validated
};

struct DCObj {
  // The device.
  std::shared_ptr<Canvas> canvas;  // the window's or page's; a memory DC's comes from its bitmap
  bool memory = false;
  bool printer = false;
  HWND window = 0;
  int dpi = 96;
  HBITMAP bitmap = 0;   // a memory DC's selected bitmap
  HBITMAP defaultBitmap = 0;

  // GDI's state.
  int mapMode = MM_TEXT;
  int32_t wox = 0, woy = 0, wex = 1, wey = 1, vox = 0, voy = 0, vex = 1, vey = 1;
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  UINT textAlign = 0;
  int32_t curX = 0, curY = 0;  // logical
  int polyFill = ALTERNATE;
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  std::shared_ptr<RealFont> real;  // the font as realised for this DC at selection
  bool hasClip = false;
  QRegion clip;  // device pixels
  UINT boundsFlags = DCB_DISABLE;
  QRect bounds;  // device pixels
  std::vector<std::unique_ptr<SavedState>> saved;
  bool traced = false;
  std::unique_ptr<MetaRecorder> meta;  // a metafile DC records instead of painting

  ~DCObj();
  int Width() const;
  int Height() const;
  bool Mono() const { return canvas && canvas->mono; }
  bool Vector() const { return canvas && canvas->Vector(); }
};

struct SavedState {
  int mapMode;
  int32_t wox, woy, wex, wey, vox, voy, vex, vey;
  int rop2, bkMode;
  COLORREF bkColor, textColor;
  UINT textAlign;
  int32_t curX, curY;
  int polyFill;
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  std::shared_ptr<RealFont> real;
  bool hasClip;
  QRegion clip;
};

struct WindowObj {
  std::shared_ptr<Canvas> canvas;
  // Once the window scrolls, its image is a view into a larger store, so
  // that a scroll moves the view and not the pixels. Null until then and
  // after a resize.
  std::shared_ptr<QImage> store;
  QPoint origin;  // the view's top left in the store
};

// The handle table.
// The table owns the object: it is freed with its handle, or at exit.
HANDLE NewHandle(Kind kind, std::shared_ptr<void> object);
template <class T>
HANDLE Adopt(Kind kind, T* object) {
  return NewHandle(kind, std::shared_ptr<void>(object, [](void* p) { delete static_cast<T*>(p); }));
}
void FreeHandle(HANDLE handle);
Kind KindOf(HANDLE handle);
void* Lookup(HANDLE handle, Kind kind);
template <class T>
T* Get(HANDLE handle, Kind kind) {
  return static_cast<T*>(Lookup(handle, kind));
}
inline DCObj* DCOf(HDC dc) { return Get<DCObj>(dc, Kind::DC); }
// A DC with the default objects selected, and its end.
DCObj* NewDC(HDC* handle);
void DropDC(HDC handle);
bool IsStock(HGDIOBJ object);
void NoteSelected(HGDIOBJ object, int delta);
bool IsSelected(HGDIOBJ object);
int RegionTypeOf(const QRegion& r);
HRGN MakeRegionHandle(const QRegion& r);

// Mapping: our own arithmetic, 64-bit, rounding half away from zero, results
// saturated to 16 bits.
int32_t RoundDiv(int64_t num, int64_t den);
int16_t Saturate(int64_t v);
int32_t LPtoDPx(const DCObj& dc, int32_t x);
int32_t LPtoDPy(const DCObj& dc, int32_t y);
int32_t DPtoLPx(const DCObj& dc, int32_t x);
int32_t DPtoLPy(const DCObj& dc, int32_t y);
QPoint ToDevice(const DCObj& dc, int32_t x, int32_t y);
QRect DeviceRect(const DCObj& dc, int l, int t, int r, int b);  // normalised, exclusive
int PenWidthPx(const DCObj& dc, int logicalWidth);

// Colours as the device shows them.
COLORREF DeviceColor(const DCObj& dc, COLORREF color);
QColor ToQColor(COLORREF color);
COLORREF FromQRgb(QRgb rgb);

// The painting back end: device-space primitives with pen, brush, ROP and
// clip resolved.
struct PaintPen {
  bool null = true;
  int style = PS_SOLID;
  int width = 1;  // device pixels
  COLORREF color = 0;
};
struct PaintState {
  int rop = R2_COPYPEN;
  PaintPen pen;
  bool hasBrush = false;
  QBrush brush;
  QBrush bkFill;  // drawn under a hatch when OPAQUE
  bool hasBkFill = false;
  bool hasClip = false;
  QRegion clip;
};
PaintState ResolveState(const DCObj& dc, bool withPen, bool withBrush);
PaintState ResolveBrushOnly(const DCObj& dc, HBRUSH brush);
void PaintFill(DCObj& dc, const PaintState& st, const QPainterPath& fill);
void PaintStroke(DCObj& dc, const PaintState& st, const QPainterPath& outline, bool closed);
void PaintShape(DCObj& dc, const PaintState& st, const QPainterPath& fill, const QPainterPath& outline, bool closed);
void PaintRectShape(DCObj& dc, const PaintState& st, const QRect& r);
// Ellipses and small polygons, the markers mostly, as PaintShape draws them;
// a stamped one is found before its paths are built.
void PaintEllipseShape(DCObj& dc, const PaintState& st, const QRectF& fillBox, const QRectF& lineBox);
void PaintPolygonShape(DCObj& dc, const PaintState& st, const std::vector<QPoint>& pts, Qt::FillRule rule);
void PaintPolyline(DCObj& dc, const PaintState& st, const std::vector<QPoint>& pts);
// Image canvases stroke long polylines in pieces and stamp small shapes from
// cached images, pixel for pixel as the direct way; tests switch it off to
// compare. The previous setting.
bool SetRasterFastPaths(bool on);
// How often each fast path ran since the last SetRasterFastPaths.
struct RasterFastPathCounts {
  size_t pieces = 0, stamps = 0;
};
RasterFastPathCounts GetRasterFastPathCounts();
void Accumulate(DCObj& dc, const QRect& deviceBox);
void ApplyRop(QPainter& p, int rop);

// Tracing.
bool TraceOn();
bool Traced(HDC dc);
void Trace(const std::string& line);
std::string ObjectKindName(HGDIOBJ object);
std::string ColorText(COLORREF c);
std::string PointsText(const POINT* pts, int n);
std::string Ints(std::initializer_list<int> values);

// Bitmaps.
std::shared_ptr<Canvas> NewCanvas(int width, int height, bool mono);
const QImage& PlusSignBitmap();
// Device-independent bitmaps, 1, 4, 8 or 24 bits per pixel, uncompressed.
// The bytes of the colour table and of the rows; 0 for a header we do not read.
size_t DibColorBytes(const BITMAPINFOHEADER& header);
size_t DibBitsBytes(const BITMAPINFOHEADER& header);
// The image of a header with its colours and rows; a 1-bit one with bitsOnly
// gives 0 bits black and 1 bits white whatever its colours.
QImage ImageFromDib(const BITMAPINFOHEADER& header, const BYTE* colors, const BYTE* bits, bool bitsOnly);
// A packed DIB (header, colours, rows) of the image: 1 bit black and white when mono, else 24.
std::vector<BYTE> DibFromImage(const QImage& image, bool mono);

// Windows' paint records: a window gone, a box drawn on its DC (its widget
// repaints it), the screen's DCs, the widget showing a window.
void ForgetWindowPaint(HWND window);
void NoteDrawn(HWND window, const QRect& box);
HDC NewScreenDC();
int ReleaseScreenDC(HDC dc);  // 0 for no screen DC
void AttachWindowView(HWND window, QAbstractScrollArea* view);
// Moves the window image's pixels by dx, dy, the uncovered ones white. Copies
// taken of the image before keep what they had.
void ScrollWindowImage(WindowObj& window, int dx, int dy);

// The size of a screen, as DCs without a device answer.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// Fonts.
FontObj* FontOf(HFONT font);
// The DC's selected font realised with its mapping of now.
void RealizeFont(DCObj& dc);
// The DC's realised font, realised first when it has none yet; null when no
// font file could be had.
RealFont* Realized(DCObj& dc);
void DropFontSelection(DCObj& dc);

// Metafiles: the recorder of a metafile DC and the deletion hook.
bool Recording(const DCObj& dc);
void MetaWrite(DCObj& dc, uint16_t function, const std::vector<int>& params);
// The head's words followed by the points as x, y pairs.
std::vector<int> MetaPoints(std::vector<int> head, const POINT* points, int count);
void MetaSelect(DCObj& dc, HGDIOBJ object);
void MetaSelectClip(DCObj& dc, const QRegion* region);
void MetaTextOut(DCObj& dc, int x, int y, UINT options, const RECT* rect, const std::u32string& text,
                 const int* dx);
void MetaStretchDib(DCObj& dc, const int (&rect)[8], const std::vector<BYTE>& packedDib, DWORD rop);
void MetaObjectDeleted(HGDIOBJ object);
QRegion VisibleClip(const DCObj& dc);

// Text: UTF-8 to code points, each invalid byte taken as its own value.
std::u32string DecodeText(const char* text, size_t bytes);
std::string EncodeText(const std::u32string& text);

}  // namespace win
