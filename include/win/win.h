// The GDI-like drawing layer: device contexts, pens, brushes, regions,
// bitmaps, windows, fonts and text, metafiles, and PDF and printer pages,
// painted with Qt; and the few class-library stand-ins the callers use. Coordinates and results are 16-bit as
// the callers expect; the arithmetic inside is 32-bit. Handles are 16-bit
// values of one table: 0 is failure, and a handle of the wrong kind fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QPrinter;

using BOOL = int;
using UINT = unsigned int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using COLORREF = uint32_t;  // 0x00bbggrr
constexpr BOOL FALSE = 0, TRUE = 1;

using HANDLE = uint16_t;
using HGDIOBJ = HANDLE;
using HPEN = HANDLE;
using HBRUSH = HANDLE;
using HRGN = HANDLE;
using HBITMAP = HANDLE;
using HFONT = HANDLE;
using HDC = HANDLE;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMETAFILE = HANDLE;

struct POINT {
  int16_t x;
  int16_t y;
};
struct RECT {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
};
struct SIZE {
  int16_t cx;
  int16_t cy;
};

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }
constexpr DWORD MAKELONG(int low, int high) {
  return static_cast<DWORD>(static_cast<uint16_t>(low)) | (static_cast<DWORD>(static_cast<uint16_t>(high)) << 16);
}
constexpr int16_t LOWORD_S(DWORD v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int16_t HIWORD_S(DWORD v) { return static_cast<int16_t>(v >> 16); }

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// Binary raster operations.
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Ternary raster operations that BitBlt takes.
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                PATCOPY = 0x00F00021;

// Background modes and poly-fill modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int ALTERNATE = 1, WINDING = 2;

// Text alignment (kept for the text functions).
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
               TA_BOTTOM = 8, TA_BASELINE = 24;

// Pens.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6;
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};

// Brushes.
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  int lbHatch;  // the hatch, or the pattern bitmap for BS_PATTERN
};

// Stock objects. The system font is every DC's first font.
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13;

// Object kinds (GetObjectType).
constexpr int OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_METADC = 4, OBJ_FONT = 6, OBJ_BITMAP = 7,
              OBJ_REGION = 8, OBJ_METAFILE = 9, OBJ_MEMDC = 10;

// Regions.
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

// Bounds accumulation.
constexpr UINT DCB_RESET = 1, DCB_ACCUMULATE = 2, DCB_SET = 3, DCB_ENABLE = 4, DCB_DISABLE = 8;

// Device capabilities.
constexpr int TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
              NUMCOLORS = 24, POLYGONALCAPS = 32, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90;
constexpr int DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5;
constexpr int PC_POLYGON = 1, PC_RECTANGLE = 2, PC_WINDPOLYGON = 4, PC_SCANLINE = 8;
constexpr int RC_BITBLT = 1;

// Bitmaps and device-independent bitmaps.
struct BITMAP {
  int bmType;
  int bmWidth;
  int bmHeight;
  int bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[2];  // room for the 1-bit colour table
};
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD BI_RGB = 0;

// The built-in bitmap resource: a 9x9 plus sign (0 bits are the sign).
constexpr int kWinPlusBitmapId = 2104;

// Fonts. LOGFONT and TEXTMETRIC have the 16-bit fields of the time.
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
  int16_t lfHeight;  // negative: the character height; positive: the cell height; 0: 12 points
  int16_t lfWidth;   // non-zero: the average character width
  int16_t lfEscapement;  // tenths of a degree, from logical +x toward logical -y
  int16_t lfOrientation;
  int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONT) == 50);
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2;
constexpr int FW_NORMAL = 400, FW_BOLD = 700;

struct TEXTMETRIC {
  int16_t tmHeight;
  int16_t tmAscent;
  int16_t tmDescent;
  int16_t tmInternalLeading;
  int16_t tmExternalLeading;
  int16_t tmAveCharWidth;
  int16_t tmMaxCharWidth;
  int16_t tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int16_t tmOverhang;
  int16_t tmDigitizedAspectX;
  int16_t tmDigitizedAspectY;
};
// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means a variable pitch, as in GDI.
constexpr BYTE TMPF_FIXED_PITCH = 1, TMPF_VECTOR = 2, TMPF_TRUETYPE = 4;

struct ABC {
  int16_t abcA;
  uint16_t abcB;
  int16_t abcC;
};

// Glyph outlines: 16.16 fixed-point values, y up.
struct FIXED {
  uint16_t fract;
  int16_t value;
};
struct POINTFX {
  FIXED x;
  FIXED y;
};
struct MAT2 {
  FIXED eM11, eM12, eM21, eM22;
};
struct GLYPHMETRICS {
  uint16_t gmBlackBoxX;
  uint16_t gmBlackBoxY;
  POINT gmptGlyphOrigin;
  int16_t gmCellIncX;
  int16_t gmCellIncY;
};
// The native outline: per contour a header, then its lines and splines.
struct TTPOLYGONHEADER {
  DWORD cb;  // the contour's bytes, header included
  DWORD dwType;
  POINTFX pfxStart;
};
struct TTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];  // cpfx points
};
constexpr UINT GGO_NATIVE = 2;
constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr WORD TT_PRIM_LINE = 1, TT_PRIM_QSPLINE = 2;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

constexpr UINT ETO_OPAQUE = 2, ETO_CLIPPED = 4;

// Metafiles.
constexpr UINT BS_DIBPATTERN = 5;
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;

// Print jobs.
struct DOCINFO {
  const char* lpszDocName;
  const char* lpszOutput;
};

// ---------------------------------------------------------------- objects
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HGDIOBJ GetStockObject(int object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectType(HGDIOBJ object);
// BITMAP for bitmaps, LOGPEN for pens, LOGBRUSH for brushes, LOGFONT for
// fonts; the bytes written.
int GetObject(HGDIOBJ object, int size, void* out);

// ---------------------------------------------------------------- regions
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
// Whether any part of the rectangle (either corner order) lies in the region.
BOOL RectInRegion(HRGN region, const RECT* rect);

// ---------------------------------------------------------------- bitmaps
// The brush of a packed DIB (header, colours, rows); a 1-bit one is a
// monochrome pattern, painted in the text and background colours.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A new bitmap of the resource (see resources below); 0 for an unknown id.
HBITMAP LoadBitmap(HINSTANCE instance, int resourceId);
// Rows bottom-up, padded to 4 bytes with zeros; 1 and 24 bits per pixel.
// With null bits only the header is completed. The rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// ---------------------------------------------------------------- windows
// A window is a client area of the given size with an RGB32 image behind it.
HWND CreateClientWindow(int width, int height);
BOOL DestroyWindow(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
// Gives the client a new size, keeping the pixels that still fit and
// filling the rest white; 0 for no window or a size below 1.
BOOL WinResizeWindow(HWND window, int width, int height);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// ---------------------------------------------------------------- device contexts
HDC CreateCompatibleDC(HDC dc);  // null dc: compatible with the screen
// A raster printer page of the given size in pixels and resolution, white.
HDC CreatePrinterPageDC(int width, int height, int dpi);
// Page devices that answer as printers: a PDF file whose pages are the given
// size in device pixels at the resolution, without margins; and the caller's
// printer, on its full page. Every raster operation but R2_NOP paints as
// R2_COPYPEN on them. Resolutions above 1200 dpi are refused.
HDC CreatePdfDC(const char* path, int width, int height, int dpi);
// The same as an EPS file of one page, written when the document ends (or
// the DC is deleted): EndDoc gives -1 when it cannot be written. Text is
// PostScript text in the standard fonts' names, its strings read as
// PostScript string bodies (an escape pair is one character and takes the
// escaped character's width).
HDC CreateEpsDC(const char* path, int width, int height, int dpi);
HDC CreatePrinterDC(QPrinter* printer);
// Thin print-job calls: > 0 on success.
int StartDoc(HDC dc, const DOCINFO* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);  // the document is complete
int AbortDoc(HDC dc);
BOOL DeleteDC(HDC dc);
// The image a DC paints on (the window's, the selected bitmap's or the
// page's), with every pending painting finished; null for other DCs.
QImage* WinDeviceImage(HDC dc);
QImage* WinBitmapImage(HBITMAP bitmap);
QImage* WinWindowImage(HWND window);

int GetDeviceCaps(HDC dc, int index);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD GetWindowOrg(HDC dc);
DWORD GetWindowExt(HDC dc);
DWORD GetViewportOrg(HDC dc);
DWORD GetViewportExt(HDC dc);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

int SetROP2(HDC dc, int rop);
int GetROP2(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, int kind);

int SelectClipRgn(HDC dc, HRGN region);  // the DC keeps a copy
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* rect);
BOOL RectVisible(HDC dc, const RECT* rect);
UINT SetBoundsRect(HDC dc, const RECT* rect, UINT flags);
UINT GetBoundsRect(HDC dc, RECT* rect, UINT flags);

DWORD MoveTo(HDC dc, int x, int y);  // gives the previous position
DWORD GetCurrentPosition(HDC dc);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);  // 0xFFFFFFFF outside the device
// Paints a DIB's source rectangle (rows counted from the bottom) into the
// destination rectangle; SRCCOPY, SRCAND, SRCPAINT, SRCINVERT.
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---------------------------------------------------------------- fonts and text
// A font is realised when it is selected into a DC, with the DC's mapping of
// that moment: faces through fontconfig (Arial, Times New Roman and Courier
// New as the Liberation faces; "Symbol" or SYMBOL_CHARSET maps its codes to
// Unicode), metrics unhinted from the font file, advances rounded to whole
// device pixels. Text is UTF-8 with one character per code point; code points
// 0x80-0x9F are read as their Windows-1252 characters. Results are in the
// DC's logical units.
HFONT CreateFontIndirect(const LOGFONT* font);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// One width per code point of first..last.
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths);
BOOL GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* widths);
BOOL GetTextExtentPoint(HDC dc, const char* text, int bytes, SIZE* size);
// dx, when given, holds one advance per code point. Text alignment, the
// background mode and the clip apply; the raster operation does not.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT bytes, const int* dx);
BOOL TextOut(HDC dc, int x, int y, const char* text, int bytes);
// GGO_NATIVE with the identity matrix: the size with a null buffer, then the
// outline of the realised font in device pixels.
DWORD GetGlyphOutline(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, void* buffer,
                      const MAT2* matrix);
// The code points of a text as the text calls read it.
std::u32string WinTextCodes(const char* text, size_t bytes);
// The font file the DC's font was realised from; empty without a font.
std::string WinRealizedFontFile(HDC dc);

// ---------------------------------------------------------------- metafiles
// A metafile DC records standard Windows 3.x records in memory. Objects are
// written when first selected and deleted in the metafile when deleted. Alone
// it answers queries as a 96-dpi display.
HDC CreateMetaFile(const char* file);  // null only: files are written with the bits
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);
// Plays every record through the DC's calls, with the DC's state saved and
// restored around it; the objects the metafile made are deleted. 0 when a
// record is malformed (playback stops there).
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
// The metafile's bytes; the handle is gone afterwards. Empty for no metafile.
std::vector<BYTE> GetMetaFileBits(HMETAFILE metafile);
// A metafile of the bytes, whose header is checked; 0 when they are none.
HMETAFILE SetMetaFileBits(std::vector<BYTE> bits);
// Placeable files: the 22-byte header (key, bounding box, units per inch,
// checksum) and the metafile's bytes.
std::vector<BYTE> WinPlaceableBits(HMETAFILE metafile, const RECT* box, UINT unitsPerInch);
// 0 when the key, the checksum or the metafile is wrong.
HMETAFILE WinReadPlaceable(const BYTE* data, size_t size, RECT* box, UINT* unitsPerInch);

// ---------------------------------------------------------------- window services
BOOL ValidateRect(HWND window, const RECT* rect);  // null: the whole client; 0 for no window
// Message numbers from 0xC000 on, one per name (letter case ignored); 0 for
// no name.
UINT RegisterWindowMessage(const char* name);

// Key flags of mouse messages.
constexpr UINT MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8;

// The lock keys' state: bit 0 set while the key's lock is on. Under xcb it
// comes from the X server's indicators; elsewhere every lock reads off. A
// test hook answers instead when installed (null removes it).
constexpr int VK_CAPITAL = 0x14, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;
int16_t GetKeyState(int key);
using WinKeyStateHook = int16_t (*)(int key);
WinKeyStateHook WinSetKeyStateHook(WinKeyStateHook hook);

// Cursors: the stock arrow and the registered ones (see resources below),
// one handle each. SetCursor gives the previous one.
using HCURSOR = HANDLE;
constexpr int IDC_ARROW = 32512, IDC_WAIT = 32514;
HCURSOR LoadCursor(HINSTANCE instance, int id);  // 0 for an unknown cursor
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The arrow and the table's cursors are shared and stay loaded: 1 for a
// cursor handle, 0 for anything else.
BOOL DestroyCursor(HCURSOR cursor);
// The pointer's position in device units, as the last SetCursorPos (or the
// window system) put it; 0, 0 at start.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The wait cursor while a long command runs: current for the guard's life,
// and shown over the application's windows when there are any; the cursor
// before it comes back at the end. Guards nest.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR previous_;
  bool shown_;
};

// Mouse capture. The window system's implicit grab already sends a pressed
// button's moves to its window; this records which window asked for them.
HWND SetCapture(HWND window);  // gives the previous one
BOOL ReleaseCapture();
HWND GetCapture();  // 0 when none has it

// ---------------------------------------------------------------- resources
// Bitmaps and cursors by 16-bit id (1-65535) in one table for the process,
// which the libraries fill with theirs when they load; the plus sign is
// there from the start. Registering an id again replaces its resource.
constexpr int RT_CURSOR = 1, RT_BITMAP = 2;
constexpr HINSTANCE kWinResourceModule = 1;  // the module every resource is found in
// The image is copied; a mono one loads as a 1-bit bitmap. 0 for a bad id
// or a null image.
BOOL WinRegisterBitmap(int id, const QImage& image, bool mono = false);
BOOL WinRegisterCursor(int id);
BOOL WinUnregisterResource(int type, int id);  // 0 when there was none
// The module that holds a resource of the type and id; 0 when none does.
HINSTANCE AfxFindResourceHandle(int id, int type);
// Strings by 16-bit id, in a table beside the bitmaps: registering an id
// again replaces its text (0 for a bad id or a null text). LoadString copies
// the text, cut to size - 1 bytes on a character boundary and ended by 0,
// and gives the bytes copied; 0 for an id without a string or no buffer.
BOOL WinRegisterString(int id, const char* text);
BOOL WinUnregisterString(int id);  // 0 when there was none
int LoadString(HINSTANCE instance, UINT id, char* buffer, int size);

// ---------------------------------------------------------------- OLE
// The least of the component model the callers use: counted interfaces,
// drop targets registered per window, and external locks, each holding one
// reference to its object.
using ULONG = uint32_t;
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);

class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;  // the count left

 protected:
  ~IUnknown() = default;
};

class COleDataSource;
// A window's drop target: the entries a drag calls while it passes over the
// window (the window system's adapter, WinAcceptDrops below, calls them).
// The key state has MK_* bits, the point is in screen coordinates and the
// effect word carries DROPEFFECT_* bits in, the chosen effect out. The
// defaults take nothing.
class IDropTarget : public IUnknown {
 public:
  virtual HRESULT DragEnter(COleDataSource* /*data*/, DWORD /*keyState*/, POINT /*screen*/, DWORD* effect) {
    if (effect) *effect = 0;
    return S_OK;
  }
  virtual HRESULT DragOver(DWORD /*keyState*/, POINT /*screen*/, DWORD* effect) {
    if (effect) *effect = 0;
    return S_OK;
  }
  virtual HRESULT DragLeave() { return S_OK; }
  virtual HRESULT Drop(COleDataSource* /*data*/, DWORD /*keyState*/, POINT /*screen*/, DWORD* effect) {
    if (effect) *effect = 0;
    return S_OK;
  }

 protected:
  ~IDropTarget() = default;
};

HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);
// lock: one lock more, holding a reference; else one less, releasing it.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);
IDropTarget* WinGetDropTarget(HWND window);  // null when none is registered
int WinGetExternalLocks(IUnknown* object);

// Interface identifiers.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4,
                     DROPEFFECT_SCROLL = 0x80000000;

class QMimeData;

// A metafile picture: its mapping mode, its size in 0.01 mm and the
// metafile. The clipboard format 3 of other systems; here it stays in the
// process with its data source.
struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
};
constexpr UINT CF_METAFILEPICT = 3;

// The data offered by a drag or the clipboard: bytes by MIME type, held in
// a QMimeData, and further interfaces by identifier. Counted; the last
// Release deletes it.
class COleDataSource : public IUnknown {
 public:
  COleDataSource();
  virtual ~COleDataSource();
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;
  ULONG AddRef() override;
  ULONG Release() override;
  // IID_IUnknown gives the source itself, an added identifier its
  // interface, each with a reference; else E_NOINTERFACE and null.
  virtual HRESULT QueryInterface(const IID& iid, void** object);
  void AddInterface(const IID& iid, IUnknown* object);  // not counted

  // Replaces the format's bytes.
  void CacheData(const char* format, const void* bytes, size_t size);
  // 1 with the format's bytes, 0 when the source does not offer it.
  BOOL GetData(const char* format, std::vector<BYTE>* bytes) const;
  const QMimeData* GetMimeData() const { return data_; }
  // The picture, whose metafile the source owns from then on (a second
  // picture replaces the first); null while it has none.
  void CacheMetafilePict(const METAFILEPICT& picture);
  const METAFILEPICT* GetMetafilePict() const { return picture_.hMF ? &picture_ : nullptr; }
  // Puts the source on the clipboard (OleSetClipboard).
  HRESULT SetClipboard();

  // The modal drag of this source (DoDragDrop below); the effect the drop
  // took, DROPEFFECT_NONE when it was cancelled.
  DROPEFFECT DoDragDrop(DROPEFFECT allowed);

 private:
  QMimeData* data_;
  std::vector<std::pair<IID, IUnknown*>> interfaces_;
  ULONG references_ = 0;
  METAFILEPICT picture_{0, 0, 0, 0};
};

// ---------------------------------------------------------------- the clipboard
// One data source at a time, holding a reference. With a GUI application its
// bytes are offered to other programs through the window system's
// clipboard too, and what another program put there is read back.
HRESULT OleSetClipboard(COleDataSource* source);  // null empties it
// The source on the clipboard while it is still this process's; no
// reference added.
COleDataSource* WinGetClipboardSource();
int CountClipboardFormats();  // the byte formats, and the picture

// What the clipboard offers, read through its formats.
class COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject() { Release(); }
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;
  // The clipboard's data, 1 when it holds any.
  BOOL AttachClipboard();
  void Release();
  BOOL IsDataAvailable(const char* format) const;
  BOOL GetData(const char* format, std::vector<BYTE>* bytes) const;
  std::vector<std::string> GetFormats() const;  // in the order offered
  // The picture of a source of this process; null otherwise.
  const METAFILEPICT* GetMetafilePict() const;

 private:
  // The clipboard's source, or a copy of another program's data; a
  // reference held.
  COleDataSource* source_ = nullptr;
};

// Pictures of a metafile for other programs, width x height pixels: the
// metafile is played with the viewport at (0, 0) and that size, so its own
// window records place it. PNG is over white; SVG at the resolution given.
// Empty on failure.
std::vector<BYTE> WinMetafileToPng(HMETAFILE metafile, int width, int height);
std::vector<BYTE> WinMetafileToSvg(HMETAFILE metafile, int width, int height, int dpi);

// Runs a drag of the source modally and gives DRAGDROP_S_DROP with the
// effect taken, or DRAGDROP_S_CANCEL with DROPEFFECT_NONE. The drop source
// is the default one (null). A driver, when set, plays the drag instead of
// the window system: probes and tests script it. Without a driver the drag
// is the window system's (QDrag over a copy of the data); without a GUI
// application it is cancelled at once.
HRESULT DoDragDrop(COleDataSource* source, void* dropSource, DROPEFFECT allowed, DROPEFFECT* effect);
// Drops over a window's widget reach the window's registered drop target:
// Qt's drag events become DragEnter, DragOver, DragLeave and Drop with
// Qt's copy, move and link actions as the effect bits and Ctrl as
// MK_CONTROL. Windows without a widget take no drops from Qt.
void WinAcceptDrops(HWND window);
// Screen to client coordinates of a window: through its widget, unchanged
// for a window without one.
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
// WM_MDIACTIVATE for the frame that holds the window's widget: the nearest
// enclosing MDI child becomes its area's active one. 0 when the widget sits
// in no MDI child.
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
BOOL WinActivateMdiFrame(HWND window);
using WinDragDriver = HRESULT (*)(COleDataSource* source, DROPEFFECT allowed, DROPEFFECT* effect, void* data);
void WinSetDragDriver(WinDragDriver driver, void* data);  // null: the window system

// ---------------------------------------------------------------- tracing
// Calls that draw or change the state of a traced DC, and every object
// creation and deletion while a sink is set, are written as "gdi FUNC args"
// lines: colours as rrggbb, constants by name, objects by kind.
using WinTraceSink = void (*)(const char* line, void* data);
void WinSetTraceSink(WinTraceSink sink, void* data);
void WinTraceDC(HDC dc, bool traced);

// ---------------------------------------------------------------- the device-context pair
// An output DC that drawing goes to, an attribute DC that queries ask, and the
// printing flag. Setters go to both DCs.
class CDC {
 public:
  HDC m_hDC = 0;
  HDC m_hAttribDC = 0;
  BOOL m_bPrinting = 0;

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL IsPrinting() const { return m_bPrinting; }
  void Attach(HDC dc) { m_hDC = m_hAttribDC = dc; }
  void Detach() { m_hDC = m_hAttribDC = 0; }
  // A temporary object over the handle (both DCs), kept for the process;
  // null for 0.
  static CDC* FromHandle(HDC dc);

  int SetMapMode(int mode);
  int SetROP2(int rop);
  int SetBkMode(int mode);
  COLORREF SetBkColor(COLORREF color);
  COLORREF SetTextColor(COLORREF color);
  UINT SetTextAlign(UINT align);
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const;
  int GetDeviceCaps(int index) const;
  BOOL LPtoDP(POINT* points, int count) const;
  BOOL DPtoLP(POINT* points, int count) const;
  int GetClipBox(RECT* rect) const;
  HGDIOBJ SelectObject(HGDIOBJ object);
  DWORD SetWindowOrg(int x, int y);
  DWORD SetWindowExt(int x, int y);
  DWORD SetViewportOrg(int x, int y);
  DWORD SetViewportExt(int x, int y);
  DWORD GetWindowOrg() const;
  DWORD GetWindowExt() const;
  COLORREF GetTextColor() const;
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
  BOOL GetCharWidth(UINT first, UINT last, int* widths) const;
  BOOL GetTextExtent(const char* text, int bytes, SIZE* size) const;
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT bytes, const int* dx);
};

// ---------------------------------------------------------------- class library stand-ins
// Strings are UTF-8.
using CString = std::string;

// The run-time class registry: classes register by name at load, and objects
// are made by name.
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  void* (*m_pfnCreateObject)();  // a new object of the class
  const CRuntimeClass* m_pBaseClass = nullptr;  // null at the root
  // The class itself or one it derives from.
  bool IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
      if (c == base) return true;
    return false;
  }
};
// A name registered twice keeps its first class.
void WinRegisterClass(const CRuntimeClass* runtimeClass);
void WinUnregisterClass(const CRuntimeClass* runtimeClass);
const CRuntimeClass* WinFindClass(const char* name);

// Raised when an archive runs out of bytes.
class CArchiveException : public std::exception {
 public:
  const char* what() const noexcept override { return "end of archive"; }
};

// A byte archive that stores into a buffer or loads from one.
class CArchive {
 public:
  CArchive() = default;  // storing
  CArchive(const BYTE* data, size_t size) : loading_(true), data_(data), size_(size) {}
  bool IsStoring() const { return !loading_; }
  bool IsLoading() const { return loading_; }
  void Write(const void* bytes, size_t count);
  // The bytes read, fewer at the end.
  size_t Read(void* bytes, size_t count);
  // Reads exactly count bytes or raises CArchiveException.
  void ReadAll(void* bytes, size_t count);
  const std::vector<BYTE>& Stored() const { return stored_; }

  // Little-endian values. Every read checks the bytes left first and raises
  // CArchiveException when the archive is short, consuming nothing.
  void WriteUInt16(uint16_t value);
  void WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }
  void WriteUInt32(uint32_t value);
  void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
  void WriteFloat(float value);
  uint16_t ReadUInt16();
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  uint32_t ReadUInt32();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  float ReadFloat();
  // Archive strings: UTF-8 bytes after their length, one byte below 0xFF,
  // else 0xFF and 16 bits below 0xFFFF, else 0xFF 0xFF 0xFF and 32 bits.
  void WriteString(std::string_view text);
  std::string ReadString();
  // Bytes not yet read, and a skip that raises like a read.
  size_t Remaining() const { return loading_ ? size_ - at_ : 0; }
  void Skip(size_t count);
  size_t Position() const { return at_; }

 private:
  bool loading_ = false;
  const BYTE* data_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;
  std::vector<BYTE> stored_;
};
