// drawscript: types drawing calls at a surface or at the device's DC and
// prints results, GDI traces, pixels, text metrics and metafile records.
//
//   drawscript [--device D] [--map sheet|text|none] [--surface dc|nodc|base|none]
//              [--trace] [--bbox L T R B] [--upi N] [-e TEXT] [-o F.png|F.wmf|F.pdf|F.eps]
//
// Surfaces over targets: rec[:T] records onto the list of record, Records
// and Replay (Replay draws it onto the target); batch:N[:T] draws in batches
// of N (Records shows the pending batch); comp:T[,T[,T]] hands every call to
// up to three targets. T is dc (the default), log (a dc that prints each
// call as "tK NAME ARGS -> RESULT", K its place), fail (prints, draws
// nothing, answers 0), base, rec (recording over a dc) or "-" (none, comp
// only). "target OP args" runs OP on the first target; Destroy drops the
// surface. The surface is destroyed at the end of the script, before -o.
//
// Lines come from TEXT or standard input; ";" also ends a line.
//
// Devices: window:WxH, bitmap:WxH, mono:WxH, printer:WxH@DPI, pdf:WxH@DPI
// (written to -o F.pdf), eps:WxH@DPI (written to -o F.eps) and metafile
// (recorded; a 640x480 bitmap at 96 dpi answers its queries; -o F.wmf with
// --bbox writes a placeable file). Sides are at most 16384 pixels,
// resolutions at most 1200 dpi.
// Besides surface operations and "gdi FUNC args": NAME = LogicalFont h w esc
// orient weight italic underline strikeout charset outprec clipprec quality
// pitch "face"; NAME = LoadMetafile "F"; NAME = OutlineFont dx dy (moves
// every glyph point); TextMetrics; FontFile; GlyphOutline "c"; DumpMetafile
// [NAME]; record OP args; Records; Replay; Echo text; Rings and Resolve L T R
// B followed by a poly-polygon (the ring lists and the polygon resolver).
#include <cxxabi.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "log_surface.h"
#include "qkdisplay.h"
#include "qkoutline.h"
#include "qkrecords.h"
#include "win/win.h"

namespace {

// Thrown by Fail from any depth of a line's handling and caught in main, where text goes to
// standard error and status becomes the exit code. Most failures use 2; a metafile that cannot be
// loaded uses 1.
struct Failure {
  std::string text;
  int status = 2;
};

// Marked noreturn so that callers can test for a bad case and go on without a return of their own;
// Number and Handle depend on it.
[[noreturn]] void Fail(const std::string& text, int status = 2) { throw Failure{text, status}; }

// The largest side of an image, in pixels.
constexpr int kMaxSide = 16384;

// A COLORREF keeps red in its lowest byte, so the parts are written out one by one to give the
// usual order: 0x0000FF prints as ff0000. Eight bytes hold the six digits and the terminator.
std::string Hex(COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// Splits at blanks, but keeps a quoted string as one token with its quotes on, which is how Text
// later tells a string from a bare word. There are no escapes, so a string cannot hold a quote. A
// quote in the middle of a word does not open a string: a"b c" gives two tokens.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) Fail("unterminated string");
      out.push_back(line.substr(i, end - i + 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !isspace(static_cast<unsigned char>(line[end]))) ++end;
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

// Constants by name, with or without their family's prefix.
const std::map<std::string, int>& Constants() {
  // Built at the first call and kept. The raster operations are unsigned in the headers, hence the
  // casts to int.
  static const std::map<std::string, int> table = {
      {"R2_BLACK", 1}, {"R2_NOTMERGEPEN", 2}, {"R2_MASKNOTPEN", 3}, {"R2_NOTCOPYPEN", 4}, {"R2_MASKPENNOT", 5},
      {"R2_NOT", 6}, {"R2_XORPEN", 7}, {"R2_NOTMASKPEN", 8}, {"R2_MASKPEN", 9}, {"R2_NOTXORPEN", 10},
      {"R2_NOP", 11}, {"R2_MERGENOTPEN", 12}, {"R2_COPYPEN", 13}, {"R2_MERGEPENNOT", 14}, {"R2_MERGEPEN", 15},
      {"R2_WHITE", 16}, {"TRANSPARENT", TRANSPARENT}, {"OPAQUE", OPAQUE}, {"ALTERNATE", ALTERNATE},
      {"WINDING", WINDING}, {"MM_TEXT", MM_TEXT}, {"MM_ANISOTROPIC", MM_ANISOTROPIC}, {"PS_SOLID", PS_SOLID},
      {"PS_DASH", PS_DASH}, {"PS_DOT", PS_DOT}, {"PS_DASHDOT", PS_DASHDOT}, {"PS_DASHDOTDOT", PS_DASHDOTDOT},
      {"PS_NULL", PS_NULL}, {"PS_INSIDEFRAME", PS_INSIDEFRAME}, {"BS_SOLID", BS_SOLID}, {"BS_HOLLOW", BS_HOLLOW},
      {"BS_NULL", BS_NULL}, {"BS_HATCHED", BS_HATCHED}, {"BS_PATTERN", BS_PATTERN},
      {"HS_HORIZONTAL", HS_HORIZONTAL}, {"HS_VERTICAL", HS_VERTICAL}, {"HS_FDIAGONAL", HS_FDIAGONAL},
      {"HS_BDIAGONAL", HS_BDIAGONAL}, {"HS_CROSS", HS_CROSS}, {"HS_DIAGCROSS", HS_DIAGCROSS},
      {"RGN_AND", RGN_AND}, {"RGN_OR", RGN_OR}, {"RGN_XOR", RGN_XOR}, {"RGN_DIFF", RGN_DIFF},
      {"RGN_COPY", RGN_COPY}, {"SRCCOPY", static_cast<int>(SRCCOPY)}, {"SRCAND", static_cast<int>(SRCAND)},
      {"SRCPAINT", static_cast<int>(SRCPAINT)}, {"SRCINVERT", static_cast<int>(SRCINVERT)},
      {"PATCOPY", static_cast<int>(PATCOPY)}, {"DCB_RESET", DCB_RESET}, {"DCB_ACCUMULATE", DCB_ACCUMULATE},
      {"DCB_ENABLE", DCB_ENABLE}, {"DCB_DISABLE", DCB_DISABLE}, {"HORZRES", HORZRES}, {"VERTRES", VERTRES},
      {"NUMCOLORS", NUMCOLORS}, {"BITSPIXEL", BITSPIXEL}, {"POLYGONALCAPS", POLYGONALCAPS},
      {"LOGPIXELSX", LOGPIXELSX}, {"LOGPIXELSY", LOGPIXELSY}, {"TECHNOLOGY", TECHNOLOGY},
      {"WHITE_BRUSH", WHITE_BRUSH}, {"BLACK_BRUSH", BLACK_BRUSH}, {"NULL_BRUSH", NULL_BRUSH},
      {"HOLLOW_BRUSH", HOLLOW_BRUSH}, {"WHITE_PEN", WHITE_PEN}, {"BLACK_PEN", BLACK_PEN}, {"NULL_PEN", NULL_PEN},
  };
  return table;
}

// Reads a decimal number, a hexadecimal one with 0x, or a constant's name, in that order. The sign
// is taken off first so that it works with both bases: -0x10 gives -16. Text that is no number is
// looked up whole, sign included, and fails if no name matches.
long Number(const std::string& t) {
  long v = 0;
  const char* b = t.data();
  const char* e = b + t.size();
  bool neg = false;
  if (b != e && *b == '-') neg = true, ++b;
  int base = 10;
  // std::from_chars does not accept the 0x prefix itself, so it is skipped here. At least one
  // character must follow it; a bare "0x" is read as decimal and then refused because of the x.
  if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) b += 2, base = 16;
  auto [p, ec] = std::from_chars(b, e, v, base);
  if (ec != std::errc() || p != e || b == e) {
    auto& c = Constants();
    auto it = c.find(t);
    if (it != c.end()) return it->second;
    for (const auto& [name, value] : c) {
      // A name without its prefix matches what follows the first underscore, and the map's
      // alphabetical order decides between families. NULL therefore means BS_NULL and not PS_NULL;
      // a pen style that shares its ending with a brush style needs its full name.
      size_t u = name.find('_');
      if (u != std::string::npos && name.compare(u + 1, std::string::npos, t) == 0) return value;
    }
    Fail("bad number: " + t);
  }
  return neg ? -v : v;
}

// Six hexadecimal digits in the order red, green, blue: ff8000 gives RGB(255, 128, 0). The text -1
// stands for 0xFFFFFFFF, which six digits could not express.
COLORREF Colour(const std::string& t) {
  if (t == "-1") return 0xFFFFFFFF;
  unsigned v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
  if (t.size() != 6 || ec != std::errc() || p != t.data() + t.size()) Fail("bad colour: " + t);
  return RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF);
}

// std::from_chars ignores the locale, so a script reads the same everywhere. The whole token must
// be used up: "1.5x" fails instead of reading as 1.5.
float Real(const std::string& t) {
  float v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) Fail("bad number: " + t);
  return v;
}

// Needs the quotes that Tokens left on. The size test keeps a single quote character from passing
// as both the first and the last.
std::string Text(const std::string& t) {
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') Fail("string expected: " + t);
  return t.substr(1, t.size() - 2);
}

// Reads the arguments of one line in order.
class Args {
 public:
  // from is the index of the first argument, past the operation and any "NAME =" or gdi words
  // before it.
  explicit Args(std::vector<std::string> tokens, size_t from) : t_(std::move(tokens)), i_(from) {}
  bool More() const { return i_ < t_.size(); }
  // Takes the next argument when it is word.
  bool Take(const char* word) {
    if (i_ >= t_.size() || t_[i_] != word) return false;
    ++i_;
    return true;
  }
  // The reference points into this object's own tokens, so it stays valid as reading goes on but
  // not beyond the life of the Args.
  const std::string& Next() {
    if (i_ >= t_.size()) Fail("missing argument");
    return t_[i_++];
  }
  int Int() { return static_cast<int>(Number(Next())); }
  // The width or height of an image.
  int Side() {
    int v = Int();
    if (v > kMaxSide) Fail("sides are at most " + std::to_string(kMaxSide) + " pixels");
    return v;
  }
  // Keeps the low 16 bits, as the coordinates have that width: 40000 becomes -25536.
  int16_t Short() { return static_cast<int16_t>(Int()); }
  COLORREF Col() { return Colour(Next()); }
  float Float() { return Real(Next()); }
  POINT Point() {
    int16_t x = Short();
    return {x, Short()};
  }
  QkRect Rect() {
    int16_t x0 = Short(), y0 = Short(), x1 = Short();
    return {x0, y0, x1, Short()};
  }
  std::vector<POINT> List() {
    int n = Int();
    if (n < 0) Fail("bad count");
    std::vector<POINT> pts;
    for (int i = 0; i < n; ++i) pts.push_back(Point());
    return pts;
  }
  // The line gives the number of polygons, then one count for each, then the points in one run: "2
  // 3 4" is followed by 3 + 4 = 7 points. Both vectors are appended to, so callers pass empty
  // ones.
  void PolyPolygon(std::vector<POINT>* pts, std::vector<int16_t>* counts) {
    int p = Int(), total = 0;
    if (p < 0) Fail("bad count");
    for (int i = 0; i < p; ++i) {
      counts->push_back(Short());
      total += counts->back();
    }
    for (int i = 0; i < total; ++i) pts->push_back(Point());
  }
  // Refuses leftover words. In Gdi and in most of Surface it runs after the operation, because
  // optional arguments are read while the call is being made; an extra word then fails the script
  // although the operation has taken place.
  void End() {
    if (More()) Fail("unexpected argument: " + t_[i_]);
  }

 private:
  std::vector<std::string> t_;
  size_t i_;
};

std::string Points(const POINT* p, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += std::to_string(p[i].x);
    s += ' ';
    s += std::to_string(p[i].y);
  }
  return s;
}

std::string Ints3(int a, int b, int c) { return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c); }

std::string RectText(int a, int b, int c, int d) {
  return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d);
}

// What one script name stands for. The pointers are counted references, while handle is a plain
// value without a count; a region or font takes precedence over handle when a name is looked up by
// Script::Handle.
struct Named {
  HANDLE handle = 0;               // an object made by a gdi line, or a metafile
  CQkGdiObject* region = nullptr;  // a region the surface handed out or keeps
  CQkLogicalFont* logical = nullptr;
  CQkGdiFont* font = nullptr;  // made from the logical font, or handed out by the surface
  CQkObject* outline = nullptr;  // an outline font

  // Handing out null empties a slot and gives up its reference. This must run before a name is
  // filled again, or the name could still answer with its earlier kind of object.
  void Clear() {
    QkHandOut<CQkObject>(&outline, nullptr);
    QkHandOut<CQkGdiObject>(&region, nullptr);
    QkHandOut<CQkLogicalFont>(&logical, nullptr);
    QkHandOut<CQkGdiFont>(&font, nullptr);
    handle = 0;
  }
};

// An empty map means the default for the device, chosen in Script's constructor. upi goes into the
// placeable file's header when a metafile is saved; its default equals the 455 units of the sheet
// mapping.
struct Options {
  std::string device = "window:640x480", map, surface = "dc", out;
  bool trace = false;
  bool hasBox = false;
  RECT box{};
  int upi = 455;
};

// The fraction counts 65536ths and is added even to a negative whole part: value 2 with fract
// 32768 is 2.5, and value -1 with the same fract is -0.5. std::to_chars writes the shortest text
// that reads back, so traces stay short and stable.
std::string FixedText(const FIXED& f) {
  double v = f.value + f.fract / 65536.0;
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

std::string ClassName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates the name with malloc, so it is released with free. If it fails, the
  // raw type name is printed instead.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// A surface that turns each call into a display-list record on a queue.
class RecordProbe : public CQkDrawingSurface {
 public:
  // The queue is borrowed and must outlive the probe. Operations without an override here run the
  // base surface's version.
  explicit RecordProbe(CQkRenderQueue* queue) : queue_(queue) {}
  int SaveClip() override { return Put(new CQkSaveClipRecord); }
  int RestoreClip() override { return Put(new CQkRestoreClipRecord); }
  int IntersectClipRect(const QkRect* r) override { return Put(new CQkIntersectClipRectRecord(*r)); }
  int IntersectClipRoundRect(const QkRect* r, const POINT* c) override {
    return Put(new CQkIntersectClipRoundRectRecord(*r, *c));
  }
  int IntersectClipPolygon(const POINT* p, int n) override { return Put(new CQkIntersectClipPolygonRecord(p, n)); }
  int IntersectClipPolyPolygon(const POINT* p, const int16_t* c, int n) override {
    return Put(new CQkIntersectClipPolyPolygonRecord(p, c, n));
  }
  int IntersectClipEllipse(const QkRect* r) override { return Put(new CQkIntersectClipEllipseRecord(*r)); }
  int IntersectClipChord(const QkRect* r, const POINT* a, const POINT* b) override {
    return Put(new CQkIntersectClipChordRecord(*r, *a, *b));
  }
  int IntersectClipPie(const QkRect* r, const POINT* a, const POINT* b) override {
    return Put(new CQkIntersectClipPieRecord(*r, *a, *b));
  }
  int SelectClipRegion(CQkGdiObject* region) override { return Put(new CQkSelectClipRegionRecord(region)); }
  int SetSavedClipRegion(CQkGdiObject* region) override { return Put(new CQkSetSavedClipRegionRecord(region)); }
  int CallOnScreen(QkScreenCallback callback, CQkObject* data) override {
    return Put(new CQkCallOnScreenRecord(callback, data));
  }
  int SetRasterOp(int rop) override { return Put(new CQkSetRasterOpRecord(static_cast<int16_t>(rop))); }
  int SetOutputKind(int kind) override { return Put(new CQkSetOutputKindRecord(static_cast<int16_t>(kind))); }
  void DrawRectangle(const QkRect* r) override { Put(new CQkDrawRectangleRecord(*r)); }
  void DrawRoundRect(const QkRect* r, const POINT* c) override { Put(new CQkDrawRoundRectRecord(*r, *c)); }
  void DrawArc(const QkRect* r, const POINT* a, const POINT* b) override { Put(new CQkDrawArcRecord(*r, *a, *b)); }
  void DrawChord(const QkRect* r, const POINT* a, const POINT* b) override {
    Put(new CQkDrawChordRecord(*r, *a, *b));
  }
  void DrawPie(const QkRect* r, const POINT* a, const POINT* b) override { Put(new CQkDrawPieRecord(*r, *a, *b)); }
  void DrawCircle(const POINT* c, float radius) override { Put(new CQkDrawCircleRecord(*c, radius)); }
  void DrawEllipse(const QkRect* r) override { Put(new CQkDrawEllipseRecord(*r)); }
  void DrawPolyline(const POINT* p, int n) override { Put(new CQkDrawPolylineRecord(p, n)); }
  void DrawPolygon(const POINT* p, int n) override { Put(new CQkDrawPolygonRecord(p, n)); }
  void DrawPolyPolygon(const POINT* p, const int16_t* c, int n) override { Put(new CQkPolyPolygonRecord(p, c, n)); }
  int SetLineWidth(const int16_t* v) override { return Put(new CQkSetLineWidthRecord(*v)); }
  int SetLineColor(const QkColorIndex* v) override { return Put(new CQkSetLineColorRecord(*v)); }
  int SetLineStyle(const int16_t* v) override { return Put(new CQkSetLineStyleRecord(*v)); }
  int SetFillColor(const QkColorIndex* v) override { return Put(new CQkSetFillColorRecord(*v)); }
  int SetFillPattern(const int16_t* v) override { return Put(new CQkSetFillPatternRecord(*v)); }
  int SetPatternLineStyle(const int16_t* v) override { return Put(new CQkSetPatternLineStyleRecord(*v)); }
  int SetPatternLineWidth(const int16_t* v) override { return Put(new CQkSetPatternLineWidthRecord(*v)); }
  int SetPatternColor(const QkColorIndex* v) override { return Put(new CQkSetPatternColorRecord(*v)); }
  int SetUnits(const QkUnitsValue* v) override { return Put(new CQkSetUnitsRecord(*v)); }
  int SetFaceNames(const CQkFaceNames* v) override { return Put(new CQkSetFaceNamesRecord(*v)); }
  int SetCustomColors(const CQkColors16* v) override { return Put(new CQkSetCustomColorsRecord(*v)); }
  int SetTextScale(const float* v) override { return Put(new CQkSetTextScaleRecord(*v)); }
  int SetScriptOffset(const float* v) override { return Put(new CQkSetScriptOffsetRecord(*v)); }
  int SetUnitLength(const float* v) override { return Put(new CQkSetUnitLengthRecord(*v)); }
  void DrawText(const std::string& text, const POINT* p, int markup) override {
    Put(new CQkDrawTextRecord(text, p, static_cast<int16_t>(markup)));
  }
  int SelectFont(CQkGdiFont* font) override { return Put(new CQkSelectFontRecord(font)); }
  int SetOutlineFont(CQkObject* font) override { return Put(new CQkSetOutlineFontRecord(font)); }

 private:
  int Put(CQkDrawRecord* record) {
    // keep covers the record while it is handed over and drops this reference on return. From then
    // on the queue's own reference keeps the record alive until the queue is reset or destroyed.
    UtlRef<CQkDrawRecord> keep(record);
    queue_->Put(record);
    return 1;
  }
  CQkRenderQueue* queue_;
};

// An outline font that moves every control point by (dx, dy).
class ShiftedOutline : public CQkOutlineFont {
 public:
  ShiftedOutline(float dx, float dy) : dx_(dx), dy_(dy) {}
  void TransformPoint(float& x, float& y) override {
    x += dx_;
    y += dy_;
  }

 private:
  float dx_, dy_;
};

// Stands in for an embedded object: it draws nothing, but prints the rectangle and aspect it was
// asked for, which shows that DrawOleItem reached the item and with what values.
class ProbeItem : public CQkClientItem {
 public:
  int Draw(CDC*, const RECT* r, int aspect) override {
    std::printf("item: %s %d\n", RectText(r->left, r->top, r->right, r->bottom).c_str(), aspect);
    return 1;
  }
};

// Holds one device, the surface over it and the named objects of a script. The constructor sets up
// device, mapping and surface; Run then carries out one line at a time; Finish ends the surface,
// and Save may follow to write the output file. If a line throws, the destructor releases
// everything in the order the objects depend on each other.
class Script {
 public:
  explicit Script(const Options& options);
  ~Script();
  void Run(const std::string& line);
  void Save(const std::string& path);
  // The end of the script: the surface and its targets are destroyed.
  void Finish();

 private:
  // show is true when the line ended in "?", and keep is the name before "=", or empty.
  void Gdi(Args& a, const std::string& func, bool show, const std::string& keep);
  void Surface(Args& a, const std::string& op, CQkDrawingSurface* s, bool print);
  // Query, Probe, Polygons and Indirect return false for an operation they do not know and have
  // read no argument by then, so Run can offer the same Args to the next one.
  bool Query(Args& a, const std::string& op);
  bool Probe(Args& a, const std::string& op);
  bool Polygons(Args& a, const std::string& op);
  void Make(Args& a, const std::string& what, const std::string& name);
  void Record(Args& a, const std::string& op);
  HANDLE Handle(const std::string& name);
  CQkGdiObject* Region(const std::string& name);
  CQkGdiFont* Font(const std::string& name);
  void Keep(const std::string& name, CQkGdiObject* region);
  CQkDCSurface* DCSurface();
  const QImage& Image();
  HMETAFILE DeviceMetafile();
  void DumpMetafile(HMETAFILE metafile);

  Options options_;
  HWND window_ = 0;
  HDC dc_ = 0;
  HDC attrib_ = 0;  // a metafile device's attribute DC
  HBITMAP bitmap_ = 0;
  HBITMAP oldBitmap_ = 0;
  HMETAFILE closed_ = 0;  // the metafile device's recording, once closed
  std::string pdfPath_;
  bool pdfTemporary_ = false;
  // Couples the DC that is drawn on with the one that answers queries. They are the same DC except
  // for a metafile device, which cannot answer for itself.
  CDC pair_;
  // A counted reference kept by hand: taken at the end of the constructor, given back by
  // DropSurface or the destructor.
  CQkDrawingSurface* surface_ = nullptr;
  // True once a DC surface was made with the window. That surface returns the window's DC when it
  // is destroyed, so the destructor must not return it a second time.
  bool surfaceHasWindowDC_ = false;
  std::map<std::string, Named> names_;
  // Receives the records of "record" lines and of recording surfaces. Batched surfaces have a list
  // of their own.
  UtlRef<CQkRenderQueue> queue_{new CQkRenderQueue};

  // Recording, batched and composite surfaces and their targets.
  void MakeIndirect(const std::string& spec);
  CQkDrawingSurface* MakeTarget(const std::string& kind, int place);
  bool Indirect(Args& a, const std::string& op);
  void DropSurface();
  std::string NameOf(const void* object) const;
  std::vector<UtlRef<CQkDrawRecord>> Listed();
  // References to the surfaces that an indirect surface passes its calls to. Slots that the
  // surface text leaves out, or gives as "-", stay null.
  UtlRef<CQkDrawingSurface> targets_[3];
  UtlRef<CQkRenderQueue> list_;  // the list Records and Replay walk
  // Set for recording and batched surfaces: replaying onto the surface itself would only record
  // the calls again, so Replay draws on the first target instead.
  bool replayOnTarget_ = false;
  HDC lastHDC_ = 0;  // what the last GetHDC line was given
};

void TraceLine(const char* line, void*) { std::printf("%s\n", line); }

// WxH or WxH@DPI: a device's image takes at most 16384 pixels a side, and
// page devices at most 1200 dpi.
bool DeviceSize(const std::string& text, int* w, int* h, int* dpi) {
  // at is the shared reading position: each lambda moves it past what it accepted. Text such as
  // 320x200@300 is used up completely, and anything left over makes the size invalid. Without "@"
  // the caller's dpi keeps its value.
  const char* at = text.data();
  const char* end = at + text.size();
  auto number = [&](int* out, int most) {
    auto [p, ec] = std::from_chars(at, end, *out);
    at = p;
    // The upper limits also matter later, where the sides are narrowed to 16 bits: 16384 still
    // fits.
    return ec == std::errc() && *out >= 1 && *out <= most;
  };
  auto take = [&](char c) {
    if (at == end || *at != c) return false;
    ++at;
    return true;
  };
  if (!number(w, kMaxSide) || !take('x') || !number(h, kMaxSide)) return false;
  if (take('@') && !number(dpi, 1200)) return false;
  return at == end;
}

void Callback(CQkObject*) { std::printf("callback\n"); }

// The order matters: the device's DC comes first, then the mapping on it, then the surface that
// uses both, and tracing last. A device named without a size is 640x480 at 96 dpi.
Script::Script(const Options& options) : options_(options) {
  const std::string& device = options.device;
  const std::string& surface = options.surface;
  std::string kind = device.substr(0, device.find(':'));
  int w = 640, h = 480, dpi = 96;
  if (device.find(':') != std::string::npos && !DeviceSize(device.substr(device.find(':') + 1), &w, &h, &dpi))
    Fail("bad device: " + device);
  // A metafile device defaults to no mapping, because mapping calls made here would become records
  // at the start of the recording.
  std::string map = options.map.empty() ? (kind == "metafile" ? "none" : "sheet") : options.map;
  if (kind == "window") {
    window_ = CreateClientWindow(w, h);
    dc_ = GetDC(window_);
  } else if (kind == "bitmap" || kind == "mono") {
    dc_ = CreateCompatibleDC(0);
    bitmap_ = CreateBitmap(w, h, 1, kind == "mono" ? 1 : 24, nullptr);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    // Painted white so that untouched pixels have a known value for Pixel and CountPixels.
    RECT all{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    FillRect(dc_, &all, GetStockObject(WHITE_BRUSH));
  } else if (kind == "printer") {
    dc_ = CreatePrinterPageDC(w, h, dpi);
    pair_.m_bPrinting = 1;
  } else if (kind == "pdf" || kind == "eps") {
    // The page file: the -o file when it has the device's extension.
    pdfPath_ = options.out;
    // Only a file name that ends in the device's own extension is written directly. With --device
    // pdf, "-o page.pdf" is the page file, while "-o page.png" leaves the page in a temporary file
    // and is handled by Save.
    if (pdfPath_.size() < 4 || pdfPath_.compare(pdfPath_.size() - 4, 4, "." + kind) != 0) {
      char name[] = "/tmp/drawscript-XXXXXX";
      // mkstemp creates the file to reserve its name. The DC is given the name and not the
      // descriptor, so the descriptor is closed at once.
      int fd = mkstemp(name);
      if (fd < 0) Fail("no temporary file");
      close(fd);
      pdfPath_ = name;
      pdfTemporary_ = true;
    }
    dc_ = (kind == "pdf" ? &CreatePdfDC : &CreateEpsDC)(pdfPath_.c_str(), w, h, dpi);
    pair_.m_bPrinting = 1;
  } else if (kind == "metafile") {
    // Recorded into memory; a 640x480 bitmap at 96 dpi answers the queries.
    dc_ = CreateMetaFile(nullptr);
    attrib_ = CreateCompatibleDC(0);
    bitmap_ = CreateBitmap(640, 480, 1, 24, nullptr);
    oldBitmap_ = SelectObject(attrib_, bitmap_);
    // Whatever size was given, the bitmap is 480 pixels high, and the sheet mapping below places
    // its origin by h.
    h = 480;
  }
  if (!dc_) Fail("bad device: " + device);
  pair_.m_hDC = dc_;
  // Queries such as GetDeviceCaps and text metrics go to this DC, so a metafile device must supply
  // its bitmap's DC here.
  pair_.m_hAttribDC = attrib_ ? attrib_ : dc_;
  if (map == "sheet") {
    // The sheet mapping has 455 units to the inch, y growing upwards and the origin in the lower
    // left corner. On a 480 pixel high device at 96 dpi, the point (455, 455) lands at x = 96 and
    // y = 480 - 96 = 384. The mode is set before the extents, because GDI ignores extents in a
    // fixed mode such as MM_TEXT.
    int res = pair_.GetDeviceCaps(LOGPIXELSY);
    pair_.SetMapMode(MM_ANISOTROPIC);
    pair_.SetWindowOrg(0, 0);
    pair_.SetWindowExt(455, -455);
    pair_.SetViewportOrg(0, h);
    pair_.SetViewportExt(res, res);
  } else if (map != "text" && map != "none") {
    Fail("bad map: " + map);
  }
  if (surface == "dc") {
    surface_ = new CQkDCSurface(&pair_, nullptr, window_);
    surfaceHasWindowDC_ = window_ != 0;
  } else if (surface == "nodc")
    surface_ = new CQkDCSurface(nullptr, nullptr, 0);
  else if (surface == "base")
    surface_ = new CQkDrawingSurface;
  else if (surface.rfind("rec", 0) == 0 || surface.rfind("batch:", 0) == 0 || surface.rfind("comp:", 0) == 0)
    MakeIndirect(surface);
  else if (surface != "none")
    Fail("bad surface: " + surface);
  // The surface came from a plain new, so this is the script's own reference to it.
  if (surface_) surface_->AddReference();
  // Traced from here: what the script's lines do, not the setting up.
  if (options.trace) {
    WinSetTraceSink(&TraceLine, nullptr);
    WinTraceDC(dc_, true);
  }
}

// After Finish the surface and the targets are already gone and those steps do nothing. After a
// failed line they are still there, and must go before the DC they draw on.
Script::~Script() {
  // Stops the trace first, so that the calls made while tearing down are not printed.
  WinSetTraceSink(nullptr, nullptr);
  queue_->Reset();
  for (auto& [name, n] : names_) n.Clear();
  if (surface_) surface_->ReleaseReference();
  for (auto& t : targets_) t = UtlRef<CQkDrawingSurface>();
  if (window_) {
    // A DC surface made for the window gives the DC back itself.
    if (!surfaceHasWindowDC_) ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  } else if (attrib_) {
    // CloseMetaFile ends the recording DC in either case: earlier, when the recording was used, or
    // here, when it never was. What remains to delete is the metafile.
    DeleteMetaFile(closed_ ? closed_ : CloseMetaFile(dc_));
    // GDI does not delete a bitmap while it is selected, so the DC gets its first bitmap back
    // before DeleteObject.
    SelectObject(attrib_, oldBitmap_);
    DeleteDC(attrib_);
    DeleteObject(bitmap_);
  } else if (dc_) {
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
  }
  // Comes after the DC that writes the file has been deleted.
  if (pdfTemporary_) std::remove(pdfPath_.c_str());
}

// The metafile device's recording, closed at its first use.
HMETAFILE Script::DeviceMetafile() {
  // attrib_ is set for the metafile device alone, so it serves as the test for one. Closing ends
  // dc_ as well, so lines that draw belong before the first use of the recording.
  if (!attrib_) Fail("not a metafile device");
  if (!closed_) closed_ = CloseMetaFile(dc_);
  return closed_;
}

// Prints one line per record: its size in words, the function number in hexadecimal, then the
// parameters as signed numbers. A record of 5 words fills 10 bytes: three words hold size and
// function, and words 3 and 4 are the parameters.
void Script::DumpMetafile(HMETAFILE metafile) {
  std::vector<BYTE> bits = GetMetaFileBits(metafile);
  auto word = [&](size_t at) { return static_cast<uint16_t>(bits[at] | (bits[at + 1] << 8)); };
  // The first 18 bytes are the metafile's header. Each record starts with a 32-bit size, stored as
  // two words with the low one first, and a 16-bit function.
  for (size_t at = 18; at + 6 <= bits.size();) {
    uint32_t size = word(at) | (uint32_t(word(at + 2)) << 16);
    // A record cannot be shorter than its own three words. Stopping here also keeps a size of 0
    // from looping on the same spot, and a size beyond the end from being read past the buffer.
    if (size < 3 || at + 2 * size_t(size) > bits.size()) break;
    char function[8];
    std::snprintf(function, sizeof function, "%04x", word(at + 4));
    std::string line = std::to_string(size);
    line += ' ';
    line += function;
    for (uint32_t i = 3; i < size; ++i) {
      line += ' ';
      line += std::to_string(static_cast<int16_t>(word(at + 2 * i)));
    }
    std::printf("%s\n", line.c_str());
    at += 2 * size_t(size);
  }
  // The handle went with the bits; the name or the device keeps a new one.
  HMETAFILE again = SetMetaFileBits(std::move(bits));
  // Each place that held the old handle must get the new one, or a second DumpMetafile, or Save,
  // would use a dead handle.
  if (metafile == closed_) closed_ = again;
  for (auto& [name, n] : names_)
    if (n.handle == metafile) n.handle = again;
}

const QImage& Script::Image() {
  // A window keeps its own image, while other devices are asked through their DC. A device that
  // has no image fails here.
  QImage* img = window_ ? WinWindowImage(window_) : WinDeviceImage(dc_);
  if (!img) Fail("no image");
  return *img;
}

void Script::Save(const std::string& path) {
  // The extension alone selects the format: .wmf, .pdf and .eps need the matching device, and any
  // other name gets the device's image as a PNG.
  auto ends = [&](const char* tail) {
    size_t n = std::strlen(tail);
    return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
  };
  if (ends(".wmf")) {
    if (!options_.hasBox) Fail("-o F.wmf needs --bbox");
    std::vector<BYTE> bytes = WinPlaceableBits(DeviceMetafile(), &options_.box, static_cast<UINT>(options_.upi));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + path);
  } else if (ends(".pdf")) {
    // The two names are equal only when the constructor let the DC write straight to this path.
    // The test comes first, so EndDoc, which completes the document, is not called on a device of
    // another kind.
    if (pdfPath_ != path || EndDoc(dc_) <= 0) Fail("-o F.pdf needs --device pdf:WxH@DPI");
  } else if (ends(".eps")) {
    if (pdfPath_ != path) Fail("-o F.eps needs --device eps:WxH@DPI");
    if (EndDoc(dc_) <= 0) Fail("cannot write " + path);
  } else if (!Image().save(QString::fromStdString(path), "PNG")) {
    Fail("cannot write " + path);
  }
}

// The answer is a borrowed handle. The holder is asked first, because Region moves a region's
// handle out of the plain slot; "null" and "0" give a null handle without a lookup.
HANDLE Script::Handle(const std::string& name) {
  if (name == "null" || name == "0") return 0;
  auto it = names_.find(name);
  if (it == names_.end()) Fail("unknown name: " + name);
  const Named& n = it->second;
  return n.region ? n.region->handle : n.font ? n.font->handle : n.handle;
}

// The reference stays with the name. A known name that holds no font gives null, just as "null"
// does, while an unknown name fails.
CQkGdiFont* Script::Font(const std::string& name) {
  if (name == "null") return nullptr;
  auto it = names_.find(name);
  if (it == names_.end()) Fail("unknown name: " + name);
  return it->second.font;
}

CQkGdiObject* Script::Region(const std::string& name) {
  if (name == "null") return nullptr;
  auto it = names_.find(name);
  if (it == names_.end()) Fail("unknown name: " + name);
  Named& n = it->second;
  if (!n.region) {
    // A region made by a gdi line: the holder takes it over.
    if (GetObjectType(n.handle) != OBJ_REGION) Fail("not a region: " + name);
    n.region = new CQkGdiObject(n.handle);
    n.region->AddReference();
    // Leaves a single owner. Later lookups find the handle through the holder, and a second call
    // returns the same holder instead of wrapping the handle again.
    n.handle = 0;
  }
  return n.region;
}

void Script::Keep(const std::string& name, CQkGdiObject* region) {
  Named& n = names_[name];
  // The region may be the very one the name already holds. Without this reference Clear could
  // destroy it before it is stored again.
  UtlRef<CQkGdiObject> keep(region);
  n.Clear();
  QkHandOut(&n.region, region);
}

CQkDCSurface* Script::DCSurface() {
  auto* s = dynamic_cast<CQkDCSurface*>(surface_);
  if (!s) Fail("not a DC surface");
  return s;
}

// Sorts out the forms of a line: "NAME = OP args", "gdi FUNC args" and "OP args", with an optional
// "?" at the end. A blank line does nothing.
void Script::Run(const std::string& line) {
  std::vector<std::string> t = Tokens(line);
  if (t.empty()) return;
  std::string keep;
  size_t at = 0;
  // Needs three tokens, so that an operation follows the equals sign.
  if (t.size() >= 3 && t[1] == "=") {
    keep = t[0];
    at = 2;
  }
  // The "?" is removed for any line so that it is not taken for an argument, but only gdi lines
  // act on it; the other operations print by their own rules.
  bool show = t.back() == "?";
  if (show) t.pop_back();
  if (t.size() <= at) Fail("empty line");
  if (t[at] == "gdi") {
    if (t.size() <= at + 1) Fail("gdi function expected");
    std::string func = t[at + 1];
    Args a(t, at + 2);
    Gdi(a, func, show, keep);
    return;
  }
  Args a(t, at + 1);
  // Outside gdi lines, a name can be given only to what Make creates.
  if (!keep.empty()) {
    Make(a, t[at], keep);
    return;
  }
  // The first handler that knows the operation takes it. Surface comes last because it fails on an
  // unknown name instead of returning false; without a surface such a name is reported as "no
  // surface".
  if (Indirect(a, t[at]) || Query(a, t[at]) || Probe(a, t[at]) || Polygons(a, t[at])) return;
  if (!surface_) Fail("no surface");
  Surface(a, t[at], surface_, true);
}

// NAME = LogicalFont ... and NAME = LoadMetafile "F".
void Script::Make(Args& a, const std::string& what, const std::string& name) {
  if (what == "LogicalFont") {
    UtlRef<CQkLogicalFont> logical(new CQkLogicalFont);
    LOGFONT& lf = logical->font;
    // Arrays of field pointers read the fields in the order the script gives them: five 16-bit
    // values, then eight bytes, then the face name.
    int16_t* shorts[] = {&lf.lfHeight, &lf.lfWidth, &lf.lfEscapement, &lf.lfOrientation, &lf.lfWeight};
    for (int16_t* v : shorts) *v = a.Short();
    BYTE* bytes[] = {&lf.lfItalic,        &lf.lfUnderline,     &lf.lfStrikeOut, &lf.lfCharSet,
                     &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality,   &lf.lfPitchAndFamily};
    for (BYTE* v : bytes) *v = static_cast<BYTE>(a.Int());
    std::string face = Text(a.Next());
    // The line is checked to its end before the name is touched, so a faulty line does not destroy
    // what the name held.
    a.End();
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    Named& n = names_[name];
    n.Clear();
    QkHandOut(&n.logical, logical.get());
    // Makes the font that belongs to this description; the name keeps both, so it can be used
    // where a font or a font handle is expected.
    CQkGdiFont::Create(logical.get(), &n.font);
  } else if (what == "LoadMetafile") {
    std::string path = Text(a.Next());
    a.End();
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HMETAFILE m = WinReadPlaceable(bytes.data(), bytes.size(), nullptr, nullptr);
    // Bytes that are not a placeable metafile are tried as a plain one. A file that opens with D7
    // CD claims to be placeable, so if it could not be read as such it is not tried again as plain
    // bits.
    if (!m && !(bytes.size() >= 4 && bytes[0] == 0xD7 && bytes[1] == 0xCD)) m = SetMetaFileBits(bytes);
    if (!m) Fail("LoadMetafile failed", 1);
    Named& n = names_[name];
    n.Clear();
    n.handle = m;
  } else if (what == "OutlineFont") {
    float dx = a.Float(), dy = a.Float();
    a.End();
    // The reference keeps the new outline font alive until the name has taken its own.
    UtlRef<CQkObject> outline(new ShiftedOutline(dx, dy));
    Named& n = names_[name];
    n.Clear();
    QkHandOut(&n.outline, outline.get());
  } else {
    Fail("only gdi lines, LogicalFont, OutlineFont and LoadMetafile make objects");
  }
}

// Lines that ask the device's DC pair or keep display-list records.
bool Script::Probe(Args& a, const std::string& op) {
  // Text queries go to the attribute DC, since a recording metafile DC cannot answer them.
  HDC attrib = pair_.m_hAttribDC;
  if (op == "Echo") {
    std::string text;
    while (a.More()) text += (text.empty() ? "" : " ") + a.Next();
    std::printf("%s\n", text.c_str());
  } else if (op == "TextMetrics") {
    a.End();
    TEXTMETRIC tm{};
    if (!pair_.GetTextMetrics(&tm)) Fail("no text metrics");
    std::printf("TextMetrics: %d %d %d %d %d %d\n", tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading,
                tm.tmExternalLeading, tm.tmAveCharWidth);
  } else if (op == "FontFile") {
    a.End();
    std::string file = WinRealizedFontFile(attrib);
    // Prints the file name without its directory, so results do not depend on where fonts are
    // installed. Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole
    // text.
    std::printf("FontFile: %s\n", file.substr(file.rfind('/') + 1).c_str());
  } else if (op == "GlyphOutline") {
    std::string c = Text(a.Next());
    a.End();
    // Counts characters and not bytes, so one character stored in several bytes is accepted.
    std::u32string codes = WinTextCodes(c.data(), c.size());
    if (codes.size() != 1) Fail("one character expected");
    GLYPHMETRICS gm{};
    // Each pair is a FIXED with the fraction first, so {0, 1} is 1.0 and the matrix leaves the
    // outline as it is.
    MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // The first call has no buffer and returns the size needed. GDI_ERROR prints as -1; a size of
    // 0, as for a blank, means there are no points to list.
    DWORD size = GetGlyphOutline(attrib, codes[0], GGO_NATIVE, &gm, 0, nullptr, &identity);
    std::printf("GlyphOutline: %ld\n", size == GDI_ERROR ? -1L : static_cast<long>(size));
    if (size == GDI_ERROR || size == 0) return true;
    std::vector<BYTE> buffer(size);
    GetGlyphOutline(attrib, codes[0], GGO_NATIVE, &gm, size, buffer.data(), &identity);
    auto point = [&](size_t at) {
      POINTFX p;
      // Copied out, because an offset into the byte buffer need not have the alignment of a
      // POINTFX.
      std::memcpy(&p, buffer.data() + at, sizeof p);
      return FixedText(p.x) + " " + FixedText(p.y);
    };
    // The buffer is a run of polygons, each a header and then its curves; header.cb is the length
    // of both together. The start point sits 8 bytes into the header, after the length and the
    // type.
    for (size_t at = 0; at + sizeof(TTPOLYGONHEADER) <= size;) {
      TTPOLYGONHEADER header;
      std::memcpy(&header, buffer.data() + at, sizeof header);
      std::printf("polygon %s\n", point(at + 8).c_str());
      // A curve has a 2-byte type, a 2-byte count and 8 bytes per point, so a line through 3
      // points takes 4 + 24 = 28 bytes.
      for (size_t c = at + sizeof header; c + 4 <= at + header.cb;) {
        WORD type, count;
        std::memcpy(&type, buffer.data() + c, 2);
        std::memcpy(&count, buffer.data() + c + 2, 2);
        std::string line = type == TT_PRIM_LINE ? "line" : "qspline";
        for (WORD i = 0; i < count; ++i) {
          line += ' ';
          line += point(c + 4 + 8 * i);
        }
        std::printf("%s\n", line.c_str());
        c += 4 + 8 * size_t(count);
      }
      at += header.cb;
    }
  } else if (op == "DumpMetafile") {
    // Without a name it dumps the device's own recording, which closes it.
    HMETAFILE m = a.More() ? Handle(a.Next()) : DeviceMetafile();
    a.End();
    if (GetObjectType(m) != OBJ_METAFILE) Fail("not a metafile");
    DumpMetafile(m);
  } else if (op == "record") {
    Record(a, a.Next());
  } else if (op == "Records") {
    a.End();
    for (const auto& listed : Listed()) {
      CQkDrawRecord* record = listed.get();
      RECT b{};
      // Some records may have no bounds to give; those print "none" after the class name.
      std::string bounds = record->GetBounds(&b) ? RectText(b.left, b.top, b.right, b.bottom) : "none";
      std::printf("%s %s\n", ClassName(typeid(*record)).c_str(), bounds.c_str());
    }
  } else if (op == "Replay") {
    a.End();
    CQkDrawingSurface* onto = replayOnTarget_ ? targets_[0].get() : surface_;
    if (!onto) Fail("no surface");
    // Listed returns its own references, so a surface that records what it is asked to draw cannot
    // lengthen this loop.
    for (const auto& record : Listed()) onto->DrawRecord(record.get());
  } else {
    return false;
  }
  return true;
}

// Rings L T R B P COUNT... X Y...: the ring list built, split and nested
// against the rectangle; Resolve: the same set resolved into polygons.
bool Script::Polygons(Args& a, const std::string& op) {
  // Leaves before any argument is read, as Run's chain of handlers needs.
  if (op != "Rings" && op != "Resolve") return false;
  QkRect r = a.Rect();
  std::vector<POINT> pts;
  std::vector<int16_t> counts;
  a.PolyPolygon(&pts, &counts);
  a.End();
  for (int16_t count : counts)
    if (count < 0) Fail("bad count");
  auto points = [](const POINT* p, int n) { return std::to_string(n) + (n ? " " + Points(p, n) : ""); };
  if (op == "Rings") {
    QkRingList list;
    // Stays 0 when building or splitting fails, so the line reports no rings and the loop below
    // does not start.
    int k = 0;
    if (QkBuildRingList(pts.data(), counts.data(), static_cast<int>(counts.size()), &list) &&
        QkSplitSelfCrossings(&list))
      k = QkNestRings(&list, {r.x0, r.y0, r.x1, r.y1});
    std::printf("Rings: %d\n", k);
    for (int32_t at = 0; k > 0 && at < list.count; at = QkNextRing(list, at)) {
      // The entry at the start of a ring holds its number of points in a; the points are in the
      // entries after it. Rings without points are passed over, and QkNextRing finds the next
      // start.
      int32_t n = list.entries[at].a;
      if (n <= 0) continue;
      std::vector<POINT> ring;
      for (int32_t i = 1; i <= n; ++i)
        ring.push_back({static_cast<int16_t>(list.entries[at + i].a), static_cast<int16_t>(list.entries[at + i].b)});
      std::printf("ring %d %s\n", list.entries[at].b, points(ring.data(), n).c_str());
    }
    return true;
  }
  // The resolver frees the arrays it is given and makes new ones.
  auto* p = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * std::max<size_t>(pts.size(), 1)));
  // At least one element is requested, so that an empty set still has a block to hand over and
  // free.
  auto* c = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * std::max<size_t>(counts.size(), 1)));
  std::copy(pts.begin(), pts.end(), p);
  std::copy(counts.begin(), counts.end(), c);
  int16_t n = static_cast<int16_t>(counts.size());
  int result = QkResolvePolyPolygon(&p, &c, &n, r.x0, r.y0, r.x1, r.y1);
  std::printf("Resolve: %d\n", result);
  // at is the index of the polygon's first point and moves on by the count just printed: counts 3
  // and 4 start at points 0 and 3. p, c and n are the resolver's new values here, not those of the
  // line.
  for (int i = 0, at = 0; result && i < n; at += c[i++]) std::printf("polygon %s\n", points(p + at, c[i]).c_str());
  // Freed whether or not the resolver succeeded; p and c may no longer be the blocks allocated
  // above.
  UtlTaskFree(p);
  UtlTaskFree(c);
  return true;
}

// record OP ARGS: the record of the surface operation, onto the queue.
void Script::Record(Args& a, const std::string& op) {
  // Handled apart because the record needs both ends of the line, while the surface's LineTo is
  // given just the end: "record LineTo 0 0 10 5".
  if (op == "LineTo") {
    POINT from = a.Point(), to = a.Point();
    a.End();
    UtlRef<CQkDrawRecord> record(new CQkLineToRecord(from, to));
    queue_->Put(record.get());
    return;
  }
  RecordProbe probe(queue_.get());
  probe.AddReference();  // on the stack: never deleted by its count
  // Goes through the same argument reading as a real surface call, so a record line takes the same
  // words. Nothing is printed, since only the queued record matters.
  Surface(a, op, &probe, false);
}

// ---------------------------------------------------------------- recording, batched and composite surfaces
// rec[:T], batch:N[:T] and comp:T[,T[,T]], where a target T is dc, log,
// fail, base, rec (a recording surface over a dc) or, for comp only, "-".

void Script::MakeIndirect(const std::string& spec) {
  // Fail throws, so the code after a call to bad() can count on a valid text.
  auto bad = [&]() { Fail("bad surface: " + spec); };
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    size_t colon = spec.find(':', from);
    // When no colon is left, colon is npos and the length runs to the end of the text: "rec:log"
    // gives "rec" and "log".
    parts.push_back(spec.substr(from, colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // The constructor sends anything that starts with "rec" here, so the exact word is tested now; a
  // text such as "record" ends as a bad surface.
  if (parts[0] == "rec" && parts.size() <= 2) {
    targets_[0] = UtlRef<CQkDrawingSurface>(MakeTarget(parts.size() == 2 ? parts[1] : "dc", 1));
    if (!targets_[0]) bad();
    surface_ = new CQkRecordingSurface(targets_[0].get(), queue_.get());
    list_ = queue_;
    replayOnTarget_ = true;
  } else if (parts[0] == "batch" && (parts.size() == 2 || parts.size() == 3)) {
    int limit = 0;
    const std::string& n = parts[1];
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), limit);
    // The limit must be a whole 16-bit number, as the surface takes it in that width. Zero and
    // negative limits are passed on.
    if (n.empty() || ec != std::errc() || p != n.data() + n.size() || limit < INT16_MIN || limit > INT16_MAX) bad();
    targets_[0] = UtlRef<CQkDrawingSurface>(MakeTarget(parts.size() == 3 ? parts[2] : "dc", 1));
    if (!targets_[0]) bad();
    auto* batch = new CQkBatchedSurface(targets_[0].get(), static_cast<int16_t>(limit));
    surface_ = batch;
    // Points at the list in which the surface gathers its batch, so Records shows what has not
    // been drawn yet.
    list_ = UtlRef<CQkRenderQueue>(batch->GetList());
    replayOnTarget_ = true;
  } else if (parts[0] == "comp" && parts.size() == 2) {
    std::vector<std::string> kinds;
    std::stringstream list(parts[1]);
    for (std::string kind; std::getline(list, kind, ',');) kinds.push_back(kind);
    // std::getline gives no empty piece after a final comma, so that comma is tested by itself.
    // The test for an empty list comes first, which keeps back() from being called on an empty
    // text.
    if (kinds.empty() || kinds.size() > 3 || parts[1].back() == ',') bad();
    for (size_t k = 0; k < kinds.size(); ++k)
      if (kinds[k] != "-") {
        // The place is counted from 1 and includes the gaps: in "comp:-,log" the log target prints
        // as t2.
        targets_[k] = UtlRef<CQkDrawingSurface>(MakeTarget(kinds[k], static_cast<int>(k) + 1));
        if (!targets_[k]) bad();
      }
    surface_ = new CQkCompositeSurface(targets_[0].get(), targets_[1].get(), targets_[2].get());
    // replayOnTarget_ stays false, so Replay draws the script's queue through the composite
    // surface to its targets.
    list_ = queue_;
  } else {
    bad();
  }
}

// Null for a kind that is not a target. Every DC surface knows the window,
// as the dc surface does (its line widths depend on it); the first one
// destroyed gives the window's DC back.
CQkDrawingSurface* Script::MakeTarget(const std::string& kind, int place) {
  if (kind == "base") return new CQkDrawingSurface;
  if (kind != "dc" && kind != "log" && kind != "fail" && kind != "rec") return nullptr;
  // Each kind that gets this far contains a DC surface made with the window, so the flag is set
  // for them all. A base target has returned already and leaves the window's DC to the destructor.
  surfaceHasWindowDC_ = window_ != 0;
  if (kind == "dc") return new CQkDCSurface(&pair_, nullptr, window_);
  if (kind == "rec") return new CQkRecordingSurface(new CQkDCSurface(&pair_, nullptr, window_), queue_.get());
  // The callback looks names up when a call is printed, so names given later are found as well. It
  // captures this script, so the surface must not outlive it.
  return new LogSurface(&pair_, window_, place, kind == "fail", [this](const void* o) { return NameOf(o); });
}

// "target OP ARGS" and "Destroy".
bool Script::Indirect(Args& a, const std::string& op) {
  if (op == "target") {
    if (!targets_[0]) Fail("no target");
    std::string name = a.Next();
    Surface(a, name, targets_[0].get(), true);
  } else if (op == "Destroy") {
    a.End();
    if (!surface_) Fail("no surface");
    // The targets keep their own references, so "target" lines still work afterwards, while lines
    // for the surface fail.
    DropSurface();
  } else {
    return false;
  }
  return true;
}

void Script::DropSurface() {
  if (surface_) surface_->ReleaseReference();
  // Cleared so that Finish and the destructor do not release the same reference again.
  surface_ = nullptr;
}

// Tracing stops first, so the end of the surface is not printed as part of the script. The surface
// goes before its targets, and main calls Save afterwards, so whatever a surface still draws as it
// ends is in the saved file.
void Script::Finish() {
  WinSetTraceSink(nullptr, nullptr);
  DropSurface();
  for (auto& t : targets_) t = UtlRef<CQkDrawingSurface>();
}

// Lets the log print a script's own names instead of addresses, which would change from run to
// run. Only fonts and regions are looked up; any other object is "object".
std::string Script::NameOf(const void* object) const {
  if (!object) return "null";
  for (const auto& [name, n] : names_)
    if (n.font == object || n.region == object) return name;
  return "object";
}

// The records of the list in order. A running list is left running, with the
// same records: a batched surface flushes early once its list is stopped.
std::vector<UtlRef<CQkDrawRecord>> Script::Listed() {
  CQkRenderQueue* list = list_ ? list_.get() : queue_.get();
  // Remembered before Stop, because the list has to be put back in the state it was found in.
  bool running = !list->IsStopped();
  list->Stop();
  std::vector<UtlRef<CQkDrawRecord>> records;
  for (QueuePosition at = list->WaitHead(); at;)
    records.emplace_back(static_cast<CQkDrawRecord*>(list->WaitNext(&at)));
  if (running) {
    // The vector holds a reference to each record, so they survive the reset and go back in the
    // same order.
    list->Reset();
    for (const auto& record : records) list->Put(record.get());
  }
  return records;
}

bool Script::Query(Args& a, const std::string& op) {
  // Tested before Image is called: Image fails on a device without an image, and other operations
  // must still reach their handlers there.
  if (op != "Pixel" && op != "DevPixel" && op != "CountPixels" && op != "DumpDIB") return false;
  const QImage& img = Image();
  // QImage does not accept coordinates beyond its edges, so these are answered with a word that
  // cannot be mistaken for a colour.
  auto at = [&](int x, int y) -> std::string {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return "outside";
    return Hex(RGB(qRed(img.pixel(x, y)), qGreen(img.pixel(x, y)), qBlue(img.pixel(x, y))));
  };
  if (op == "Pixel" || op == "DevPixel") {
    POINT p = a.Point();
    a.End();
    // Pixel takes a point in the script's units and maps it to the device; DevPixel takes the
    // device pixel as given.
    if (op == "Pixel") LPtoDP(dc_, &p, 1);
    std::printf("%s: %s\n", op.c_str(), at(p.x, p.y).c_str());
    return true;
  }
  if (op == "CountPixels") {
    COLORREF c = a.Col();
    QkRect r = a.Rect();
    a.End();
    long n = 0;
    // The rectangle is in device pixels, includes its left and top edges but not its right and
    // bottom ones, and is cut to the image: 0 0 10 10 covers at most 100 pixels. The comparison
    // drops the alpha byte and puts the colour into Qt's order, with red highest.
    for (int y = std::max<int>(r.y0, 0); y < std::min<int>(r.y1, img.height()); ++y)
      for (int x = std::max<int>(r.x0, 0); x < std::min<int>(r.x1, img.width()); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == static_cast<QRgb>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)))
          ++n;
    std::printf("CountPixels: %ld\n", n);
    return true;
  }
  if (op == "DumpDIB") {
    int bits = a.Int();
    a.End();
    if (bits != 1 && bits != 24) Fail("DumpDIB takes 1 or 24");
    // A device drawn into a bitmap is read directly; other devices are copied into a temporary
    // bitmap first.
    HBITMAP bm = bitmap_;
    HDC mem = 0;
    HBITMAP old = 0;
    if (!bm) {
      // Copy the device into a bitmap first, pixel for pixel.
      mem = CreateCompatibleDC(dc_);
      bm = CreateCompatibleBitmap(dc_, img.width(), img.height());
      old = SelectObject(mem, bm);
      // The device's mapping and clipping would shift or cut the copy, so both are reset for it.
      // Saving and restoring the DC gives the script's settings back.
      int saved = SaveDC(dc_);
      SetMapMode(dc_, MM_TEXT);
      SetWindowOrg(dc_, 0, 0);
      SetViewportOrg(dc_, 0, 0);
      SelectClipRgn(dc_, 0);
      BitBlt(mem, 0, 0, img.width(), img.height(), dc_, 0, 0, SRCCOPY);
      RestoreDC(dc_, saved);
      SelectObject(mem, old);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    // With no buffer, GetDIBits just fills in the header. Its biSizeImage then gives the room that
    // the second call needs.
    GetDIBits(dc_, bm, 0, 0, nullptr, &info, DIB_RGB_COLORS);
    std::vector<BYTE> data(info.bmiHeader.biSizeImage);
    int rows = GetDIBits(dc_, bm, 0, img.height(), data.data(), &info, DIB_RGB_COLORS);
    // The header: width, rows, bits per pixel, the size of the bits, then the palette.
    std::string header = RectText(static_cast<int>(info.bmiHeader.biWidth), rows, bits,
                                  static_cast<int>(info.bmiHeader.biSizeImage));
    // The header's colour count is also held to the size of the array, so a larger count cannot
    // read past it.
    for (DWORD i = 0; i < info.bmiHeader.biClrUsed && i < std::size(info.bmiColors); ++i) {
      const RGBQUAD& c = info.bmiColors[i];
      header += " " + Hex(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    std::printf("DumpDIB: %s\n", header.c_str());
    // Rows are printed as stored, with their padding: DIB rows are filled up to 4 bytes, so 3
    // pixels at 24 bits take 12 bytes and not 9. No rows means no division.
    size_t rowBytes = rows ? data.size() / rows : 0;
    for (int r = 0; r < rows; ++r) {
      std::string s;
      char b[3];
      for (size_t i = 0; i < rowBytes; ++i) {
        std::snprintf(b, sizeof b, "%02x", data[r * rowBytes + i]);
        s += b;
      }
      std::printf("%s\n", s.c_str());
    }
    // mem is set only when a copy was made, so the device's own bitmap is not deleted here.
    if (mem) {
      DeleteDC(mem);
      DeleteObject(bm);
    }
    return true;
  }
  return false;
}

// Reads the arguments of one GDI function, calls it and keeps the answer as text; the line prints
// it only when it ended in "?". Calls through pair_ can reach the attribute DC too, as CDC's
// members do, while calls with dc_ reach the drawing DC alone.
void Script::Gdi(Args& a, const std::string& f, bool show, const std::string& keep) {
  std::string result;
  HANDLE made = 0;
  bool makes = false;
  // Creation functions answer 1 or 0, since handle values could differ between runs. Setting makes
  // is what allows the line to give its result a name.
  auto handle = [&](HANDLE h) {
    made = h;
    makes = true;
    result = h ? "1" : "0";
  };
  auto num = [&](long v) { result = std::to_string(v); };
  auto rect = [&](int type, const RECT& r) { result = std::to_string(type) + " " + RectText(r.left, r.top, r.right, r.bottom); };
  if (f == "SetROP2") num(SetROP2(dc_, a.Int()));
  else if (f == "GetROP2") num(GetROP2(dc_));
  else if (f == "SetBkMode") num(pair_.SetBkMode(a.Int()));
  else if (f == "SetBkColor") result = Hex(pair_.SetBkColor(a.Col()));
  else if (f == "SetTextColor") result = Hex(pair_.SetTextColor(a.Col()));
  else if (f == "GetTextColor") result = Hex(pair_.GetTextColor());
  else if (f == "SetPolyFillMode") num(pair_.SetPolyFillMode(a.Int()));
  else if (f == "SetMapMode") num(pair_.SetMapMode(a.Int()));
  else if (f == "SetWindowOrg" || f == "SetWindowExt" || f == "SetViewportOrg" || f == "SetViewportExt") {
    // The arguments are read into variables first; C++ does not fix the order in which the
    // arguments of a call are evaluated.
    int x = a.Int(), y = a.Int();
    DWORD old = f == "SetWindowOrg" ? pair_.SetWindowOrg(x, y) : f == "SetWindowExt" ? pair_.SetWindowExt(x, y)
                : f == "SetViewportOrg" ? pair_.SetViewportOrg(x, y) : pair_.SetViewportExt(x, y);
    // The old pair comes back packed, x in the low word and y in the high one. The signed forms
    // are needed so that an extent of -455 prints as such and not as 65081.
    result = std::to_string(LOWORD_S(old)) + " " + std::to_string(HIWORD_S(old));
  } else if (f == "LPtoDP" || f == "DPtoLP") {
    std::vector<POINT> pts;
    while (a.More()) pts.push_back(a.Point());
    if (f == "LPtoDP") LPtoDP(dc_, pts.data(), static_cast<int>(pts.size()));
    else DPtoLP(dc_, pts.data(), static_cast<int>(pts.size()));
    result = Points(pts.data(), static_cast<int>(pts.size()));
  } else if (f == "MoveTo") {
    // x must be read before y, and two reads inside one call could happen in either order.
    int x = a.Int();
    DWORD old = MoveTo(dc_, x, a.Int());
    result = std::to_string(LOWORD_S(old)) + " " + std::to_string(HIWORD_S(old));
  } else if (f == "LineTo") {
    int x = a.Int();
    num(LineTo(dc_, x, a.Int()));
  } else if (f == "Rectangle" || f == "Ellipse") {
    QkRect r = a.Rect();
    num(f == "Rectangle" ? Rectangle(dc_, r.x0, r.y0, r.x1, r.y1) : Ellipse(dc_, r.x0, r.y0, r.x1, r.y1));
  } else if (f == "RoundRect") {
    QkRect r = a.Rect();
    POINT c = a.Point();
    num(RoundRect(dc_, r.x0, r.y0, r.x1, r.y1, c.x, c.y));
  } else if (f == "Arc" || f == "Chord" || f == "Pie") {
    QkRect r = a.Rect();
    POINT s = a.Point(), e = a.Point();
    auto fn = f == "Arc" ? &Arc : f == "Chord" ? &Chord : &Pie;
    num(fn(dc_, r.x0, r.y0, r.x1, r.y1, s.x, s.y, e.x, e.y));
  } else if (f == "Polygon" || f == "Polyline") {
    std::vector<POINT> pts = a.List();
    num((f == "Polygon" ? &Polygon : &Polyline)(dc_, pts.data(), static_cast<int>(pts.size())));
  } else if (f == "PolyPolygon") {
    std::vector<POINT> pts;
    std::vector<int16_t> counts;
    a.PolyPolygon(&pts, &counts);
    // The GDI function takes its counts as int, while the surfaces and Args use 16 bits, so they
    // are copied over.
    std::vector<int> c(counts.begin(), counts.end());
    num(PolyPolygon(dc_, pts.data(), c.data(), static_cast<int>(c.size())));
  } else if (f == "FillRect") {
    QkRect r = a.Rect();
    RECT rr{r.x0, r.y0, r.x1, r.y1};
    num(FillRect(dc_, &rr, Handle(a.Next())));
  } else if (f == "PatBlt") {
    // The four numbers are x, y, width and height here, not two corners: "10 10 20 5" covers 20 by
    // 5 units from (10, 10). BitBlt reads its target the same way.
    QkRect r = a.Rect();
    num(PatBlt(dc_, r.x0, r.y0, r.x1, r.y1, static_cast<DWORD>(a.Int())));
  } else if (f == "BitBlt") {
    QkRect r = a.Rect();
    HDC src = Handle(a.Next());
    POINT s = a.Point();
    num(BitBlt(dc_, r.x0, r.y0, r.x1, r.y1, src, s.x, s.y, static_cast<DWORD>(a.Int())));
  } else if (f == "SetPixel") {
    POINT p = a.Point();
    result = Hex(SetPixel(dc_, p.x, p.y, a.Col()));
  } else if (f == "GetPixel") {
    POINT p = a.Point();
    result = Hex(GetPixel(dc_, p.x, p.y));
  } else if (f == "CreatePen") {
    int style = a.Int(), width = a.Int();
    handle(CreatePen(style, width, a.Col()));
  } else if (f == "CreateSolidBrush") handle(CreateSolidBrush(a.Col()));
  else if (f == "CreateHatchBrush") {
    int hatch = a.Int();
    handle(CreateHatchBrush(hatch, a.Col()));
  } else if (f == "CreateBrushIndirect") {
    // Colour and hatch may be left out and are then 0.
    LOGBRUSH lb{};
    lb.lbStyle = static_cast<UINT>(a.Int());
    if (a.More()) lb.lbColor = a.Col();
    if (a.More()) lb.lbHatch = a.Int();
    handle(CreateBrushIndirect(&lb));
  } else if (f == "CreatePatternBrush") handle(CreatePatternBrush(Handle(a.Next())));
  else if (f == "LoadBitmap") handle(LoadBitmap(0, a.Int()));
  else if (f == "CreateBitmap") {
    int w = a.Side(), h = a.Side(), planes = a.Int();
    handle(CreateBitmap(w, h, planes, a.Int(), nullptr));
  } else if (f == "CreateCompatibleBitmap") {
    int w = a.Side();
    handle(CreateCompatibleBitmap(dc_, w, a.Side()));
  } else if (f == "CreateCompatibleDC") handle(CreateCompatibleDC(dc_));
  else if (f == "GetStockObject") handle(GetStockObject(a.Int()));
  else if (f == "SelectObject") {
    HGDIOBJ old = pair_.SelectObject(Handle(a.Next()));
    result = old ? "1" : "0";
  } else if (f == "DeleteObject") num(DeleteObject(Handle(a.Next())));
  else if (f == "CreateRectRgn" || f == "CreateEllipticRgn") {
    QkRect r = a.Rect();
    handle((f == "CreateRectRgn" ? &CreateRectRgn : &CreateEllipticRgn)(r.x0, r.y0, r.x1, r.y1));
  } else if (f == "CreateRoundRectRgn") {
    QkRect r = a.Rect();
    POINT c = a.Point();
    handle(CreateRoundRectRgn(r.x0, r.y0, r.x1, r.y1, c.x, c.y));
  } else if (f == "CreatePolygonRgn") {
    std::vector<POINT> pts = a.List();
    // The fill mode at the end is optional and defaults to ALTERNATE.
    handle(CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), a.More() ? a.Int() : ALTERNATE));
  } else if (f == "CombineRgn") {
    HRGN d = Handle(a.Next()), x = Handle(a.Next()), y = Handle(a.Next());
    num(CombineRgn(d, x, y, a.Int()));
  } else if (f == "SelectClipRgn") num(SelectClipRgn(dc_, Handle(a.Next())));
  else if (f == "GetClipBox") {
    RECT r{};
    int type = GetClipBox(dc_, &r);
    rect(type, r);
  } else if (f == "GetRgnBox") {
    RECT r{};
    int type = GetRgnBox(Handle(a.Next()), &r);
    rect(type, r);
  } else if (f == "RectVisible") {
    QkRect r = a.Rect();
    RECT rr{r.x0, r.y0, r.x1, r.y1};
    num(RectVisible(dc_, &rr));
  } else if (f == "GetDeviceCaps") num(pair_.GetDeviceCaps(a.Int()));
  else if (f == "SetBoundsRect") {
    int flags = a.Int();
    RECT r{};
    // The flags come first on the line because the rectangle may be missing, in which case a null
    // pointer is passed.
    bool withRect = a.More();
    if (withRect) {
      QkRect q = a.Rect();
      r = {q.x0, q.y0, q.x1, q.y1};
    }
    num(SetBoundsRect(dc_, withRect ? &r : nullptr, flags));
  } else if (f == "GetBoundsRect") {
    RECT r{};
    int flags = a.More() ? a.Int() : 0;
    int type = GetBoundsRect(dc_, &r, flags);
    rect(type, r);
  } else if (f == "SaveDC") num(SaveDC(dc_));
  else if (f == "RestoreDC") num(RestoreDC(dc_, a.Int()));
  else if (f == "SetTextAlign") num(pair_.SetTextAlign(static_cast<UINT>(a.Int())));
  else if (f == "IntersectClipRect" || f == "ExcludeClipRect") {
    QkRect r = a.Rect();
    num((f == "IntersectClipRect" ? &IntersectClipRect : &ExcludeClipRect)(dc_, r.x0, r.y0, r.x1, r.y1));
  } else if (f == "CreateFontIndirect") {
    LOGFONT lf{};
    int16_t* shorts[] = {&lf.lfHeight, &lf.lfWidth, &lf.lfEscapement, &lf.lfOrientation, &lf.lfWeight};
    for (int16_t* v : shorts) *v = a.Short();
    BYTE* bytes[] = {&lf.lfItalic,        &lf.lfUnderline,     &lf.lfStrikeOut, &lf.lfCharSet,
                     &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality,   &lf.lfPitchAndFamily};
    for (BYTE* v : bytes) *v = static_cast<BYTE>(a.Int());
    // Copies one character less than the array holds; lf starts out zeroed, so a long face name is
    // cut and still ends in a terminator.
    std::strncpy(lf.lfFaceName, Text(a.Next()).c_str(), LF_FACESIZE - 1);
    handle(CreateFontIndirect(&lf));
  } else if (f == "GetCharWidth" || f == "GetCharABCWidths") {
    UINT first = static_cast<UINT>(a.Int()), last = static_cast<UINT>(a.Int());
    // The order is tested first because the subtraction is unsigned and would wrap. The limit
    // allows 1024 characters, and the vectors need last - first + 1 places: 32 to 126 is 95.
    if (last < first || last - first > 1023) Fail("bad character range");
    std::vector<int> widths(last - first + 1);
    std::vector<ABC> abc(last - first + 1);
    BOOL ok = f == "GetCharWidth" ? pair_.GetCharWidth(first, last, widths.data())
                                  : GetCharABCWidths(pair_.m_hAttribDC, first, last, abc.data());
    result = ok ? "" : "0";
    for (size_t i = 0; ok && i < widths.size(); ++i) {
      if (!result.empty()) result += ' ';
      result += f == "GetCharWidth" ? std::to_string(widths[i])
                                    : Ints3(abc[i].abcA, abc[i].abcB, abc[i].abcC);
    }
  } else if (f == "GetTextExtent") {
    std::string text = Text(a.Next());
    SIZE size{};
    BOOL ok = pair_.GetTextExtent(text.data(), static_cast<int>(text.size()), &size);
    result = ok ? std::to_string(size.cx) + " " + std::to_string(size.cy) : "0";
  } else if (f == "ExtTextOut") {
    int x = a.Int(), y = a.Int();
    UINT options = static_cast<UINT>(a.Int());
    RECT rect{};
    // The line has a rectangle only when the options ask for one. With other options the words
    // after them are the text, so options must be known before reading on.
    bool withRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    if (withRect) {
      QkRect q = a.Rect();
      rect = {q.x0, q.y0, q.x1, q.y1};
    }
    std::string text = Text(a.Next());
    std::vector<int> dx;
    while (a.More()) dx.push_back(a.Int());
    // The layer reads one width per character.
    if (!dx.empty() && dx.size() != WinTextCodes(text.data(), text.size()).size())
      Fail("ExtTextOut takes one width per character of the text");
    num(pair_.ExtTextOut(x, y, options, withRect ? &rect : nullptr, text.data(), static_cast<UINT>(text.size()),
                         dx.empty() ? nullptr : dx.data()));
  } else if (f == "TextOut") {
    int x = a.Int(), y = a.Int();
    std::string text = Text(a.Next());
    num(TextOut(dc_, x, y, text.data(), static_cast<int>(text.size())));
  } else if (f == "PlayMetaFile") num(PlayMetaFile(dc_, Handle(a.Next())));
  else if (f == "StartPage") num(StartPage(dc_));
  else if (f == "EndPage") num(EndPage(dc_));
  else Fail("unknown gdi function: " + f);
  a.End();
  if (!keep.empty()) {
    // Tested after the call, once it is known whether a handle was made. A creation that failed is
    // still stored, and the name then stands for a null handle.
    if (!makes) Fail(f + " makes no object");
    names_[keep] = Named{made, nullptr};
  }
  if (show) std::printf("%s: %s\n", f.c_str(), result.c_str());
}

// Runs one operation on s, which may be the script's surface, a target or the probe that records.
// Operations with an answer leave a number in result and perhaps details in out; those without one
// clear hasResult and print nothing.
void Script::Surface(Args& a, const std::string& op, CQkDrawingSurface* s, bool print) {
  std::string out;
  bool hasResult = true;
  long result = 0;
  // Describes a region by its bounding box, because its handle would mean nothing in the output.
  auto region = [&](CQkGdiObject* r) {
    if (!r || !r->handle) return std::string("null");
    RECT box{};
    GetRgnBox(r->handle, &box);
    return RectText(box.left, box.top, box.right, box.bottom);
  };
  // The setters take a pointer to their value, so v must have exactly the type the setter points
  // to; that is why the calls below choose between Short and Float. End runs before the setter
  // here, so an extra word stops the change.
  auto value = [&](auto setter, auto v) {
    a.End();
    result = (s->*setter)(&v);
  };
  if (op == "GetClipBounds" || op == "GetClipRect") {
    QkRect r{};
    result = op == "GetClipBounds" ? s->GetClipBounds(&r) : s->GetClipRect(&r);
    out = RectText(r.x0, r.y0, r.x1, r.y1);
  } else if (op == "SaveClip") result = s->SaveClip();
  else if (op == "RestoreClip") result = s->RestoreClip();
  else if (op == "IntersectClipRect" || op == "IntersectClipEllipse") {
    QkRect r = a.Rect();
    result = op == "IntersectClipRect" ? s->IntersectClipRect(&r) : s->IntersectClipEllipse(&r);
  } else if (op == "IntersectClipRoundRect") {
    QkRect r = a.Rect();
    POINT c = a.Point();
    result = s->IntersectClipRoundRect(&r, &c);
  } else if (op == "IntersectClipPolygon") {
    std::vector<POINT> pts = a.List();
    result = s->IntersectClipPolygon(pts.data(), static_cast<int>(pts.size()));
  } else if (op == "IntersectClipPolyPolygon") {
    std::vector<POINT> pts;
    std::vector<int16_t> counts;
    a.PolyPolygon(&pts, &counts);
    result = s->IntersectClipPolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size()));
  } else if (op == "IntersectClipChord" || op == "IntersectClipPie") {
    QkRect r = a.Rect();
    POINT p = a.Point(), q = a.Point();
    result = op == "IntersectClipChord" ? s->IntersectClipChord(&r, &p, &q) : s->IntersectClipPie(&r, &p, &q);
  } else if (op == "SelectClipRegion" || op == "SetSavedClipRegion") {
    CQkGdiObject* r = Region(a.Next());
    result = op == "SelectClipRegion" ? s->SelectClipRegion(r) : s->SetSavedClipRegion(r);
  } else if (op == "GetClipRegion" || op == "GetSavedClipRegion") {
    std::string name = a.Next();
    // The getter fills holder with a reference that belongs to this code. The name takes its own
    // through Keep, and this one is then released.
    CQkGdiObject* holder = nullptr;
    result = op == "GetClipRegion" ? s->GetClipRegion(&holder) : s->GetSavedClipRegion(&holder);
    out = region(holder);
    Keep(name, holder);
    if (holder) holder->ReleaseReference();
  } else if (op == "CallOnScreen") result = s->CallOnScreen(&Callback, nullptr);
  else if (op == "SetClipRect") result = s->SetClipRect(a.Rect());
  else if (op == "SetRasterOp") result = s->SetRasterOp(a.Int());
  else if (op == "SetOutputKind") result = s->SetOutputKind(a.Int());
  else if (op == "LogicalToDevice" || op == "DeviceToLogical") {
    std::vector<POINT> pts;
    while (a.More()) pts.push_back(a.Point());
    int n = static_cast<int>(pts.size());
    result = op == "LogicalToDevice" ? s->LogicalToDevice(pts.data(), n) : s->DeviceToLogical(pts.data(), n);
    out = Points(pts.data(), n);
  } else if (op == "IsRectVisible") {
    QkRect r = a.Rect();
    result = s->IsRectVisible(&r);
  } else if (op == "MoveTo" || op == "LineTo") {
    POINT p = a.Point();
    hasResult = false;
    if (op == "MoveTo") s->MoveTo(&p);
    else s->LineTo(&p);
  } else if (op == "DrawRectangle" || op == "DrawEllipse") {
    QkRect r = a.Rect();
    hasResult = false;
    if (op == "DrawRectangle") s->DrawRectangle(&r);
    else s->DrawEllipse(&r);
  } else if (op == "DrawRoundRect") {
    QkRect r = a.Rect();
    POINT c = a.Point();
    hasResult = false;
    s->DrawRoundRect(&r, &c);
  } else if (op == "DrawArc" || op == "DrawChord" || op == "DrawPie") {
    QkRect r = a.Rect();
    POINT p = a.Point(), q = a.Point();
    hasResult = false;
    // These name the base class's functions, but a call through a member pointer is still virtual,
    // so the surface's own override runs.
    auto fn = op == "DrawArc" ? &CQkDrawingSurface::DrawArc
              : op == "DrawChord" ? &CQkDrawingSurface::DrawChord : &CQkDrawingSurface::DrawPie;
    (s->*fn)(&r, &p, &q);
  } else if (op == "DrawCircle") {
    POINT c = a.Point();
    hasResult = false;
    s->DrawCircle(&c, a.Float());
  } else if (op == "DrawPolyline" || op == "DrawPolygon" || op == "AddPolyPolygonPart") {
    std::vector<POINT> pts = a.List();
    int n = static_cast<int>(pts.size());
    hasResult = false;
    if (op == "DrawPolyline") s->DrawPolyline(pts.data(), n);
    else if (op == "DrawPolygon") s->DrawPolygon(pts.data(), n);
    else s->AddPolyPolygonPart(pts.data(), n);
  } else if (op == "DrawPolyPolygon") {
    std::vector<POINT> pts;
    std::vector<int16_t> counts;
    a.PolyPolygon(&pts, &counts);
    hasResult = false;
    s->DrawPolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size()));
  } else if (op == "BeginPolyPolygon" || op == "EndPolyPolygon") {
    hasResult = false;
    if (op == "BeginPolyPolygon") s->BeginPolyPolygon();
    else s->EndPolyPolygon();
  } else if (op == "SetLineWidth") value(&CQkDrawingSurface::SetLineWidth, a.Short());
  else if (op == "SetLineColor") value(&CQkDrawingSurface::SetLineColor, a.Short());
  else if (op == "SetLineStyle") value(&CQkDrawingSurface::SetLineStyle, a.Short());
  else if (op == "SetFillColor") value(&CQkDrawingSurface::SetFillColor, a.Short());
  else if (op == "SetFillPattern") value(&CQkDrawingSurface::SetFillPattern, a.Short());
  else if (op == "SetPatternLineStyle") value(&CQkDrawingSurface::SetPatternLineStyle, a.Short());
  else if (op == "SetPatternLineWidth") value(&CQkDrawingSurface::SetPatternLineWidth, a.Short());
  else if (op == "SetPatternColor") value(&CQkDrawingSurface::SetPatternColor, a.Short());
  else if (op == "SetTextScale") value(&CQkDrawingSurface::SetTextScale, a.Float());
  else if (op == "SetScriptOffset") value(&CQkDrawingSurface::SetScriptOffset, a.Float());
  else if (op == "SetUnitLength") value(&CQkDrawingSurface::SetUnitLength, a.Float());
  else if (op == "SetUnits") {
    float v = a.Float();
    value(&CQkDrawingSurface::SetUnits, QkUnitsValue{v, a.Short()});
  } else if (op == "SetFaceNames") {
    CQkFaceNames faces;
    for (auto& name : faces.names) name = Text(a.Next());
    value(&CQkDrawingSurface::SetFaceNames, faces);
  } else if (op == "SetCustomColors") {
    CQkColors16 colors;
    for (COLORREF& c : colors.colors) c = a.Col();
    value(&CQkDrawingSurface::SetCustomColors, colors);
  } else if (op == "DrawText") {
    std::string text = Text(a.Next());
    POINT p{};
    // The word null in place of the point passes a null pointer, which is not the same as the
    // point 0 0.
    bool noPoint = a.Take("null");
    if (!noPoint) p = a.Point();
    hasResult = false;
    s->DrawText(text, noPoint ? nullptr : &p, a.More() ? a.Int() : 0);
  } else if (op == "GetTextExtent") {
    std::string text = Text(a.Next());
    SIZE size{};
    result = s->GetTextExtent(text, &size, a.More() ? a.Int() : 0);
    out = std::to_string(size.cx) + " " + std::to_string(size.cy);
  } else if (op == "GetTextBounds") {
    std::string text = Text(a.Next());
    POINT p[2] = {};
    result = s->GetTextBounds(text, &p[0], &p[1], a.More() ? a.Int() : 0);
    out = Points(p, 2);
  } else if (op == "SelectFont") {
    result = s->SelectFont(Font(a.Next()));
  } else if (op == "GetFont") {
    std::string name = a.Next();
    CQkGdiFont* holder = nullptr;
    result = s->GetFont(&holder);
    Named& n = names_[name];
    // holder still has its reference while the name is cleared, so a font the name already held
    // survives being stored again. The last line then gives that reference up.
    n.Clear();
    QkHandOut(&n.font, holder);
    QkHandOut<CQkGdiFont>(&holder, nullptr);
  } else if (op == "SetOutlineFont") {
    std::string name = a.Next();
    CQkObject* outline = nullptr;
    if (name != "null") {
      auto it = names_.find(name);
      // Fonts and outline fonts share the same names, so a name that exists but holds no outline
      // font is refused too.
      if (it == names_.end() || !it->second.outline) Fail("not an outline font: " + name);
      outline = it->second.outline;
    }
    result = s->SetOutlineFont(outline);
  } else if (op == "GetOutlineFont") {
    CQkObject* holder = nullptr;
    result = s->GetOutlineFont(&holder);
    out = holder ? "object" : "null";
    if (holder) holder->ReleaseReference();
  } else if (op == "ColorIndexToRGB") {
    int16_t index = a.Short();
    // This branch prints a colour and returns early, so it has to check for extra arguments
    // itself.
    a.End();
    COLORREF c = s->ColorIndexToRGB(index);
    if (print) std::printf("ColorIndexToRGB: %s\n", Hex(c).c_str());
    return;
  } else if (op == "GetHDC") {
    // Remembered because a script cannot write a handle down; ReleaseHDC hands this one back and
    // ignores the argument it may be given.
    lastHDC_ = s->GetHDC();
    result = lastHDC_ ? 1 : 0;
  } else if (op == "ReleaseHDC") {
    if (a.More()) a.Next();
    result = s->ReleaseHDC(lastHDC_);
  } else if (op == "IsPrinting") result = s->IsPrinting();
  else if (op == "SetSurfaceFlags") result = static_cast<long>(s->SetSurfaceFlags(static_cast<uint32_t>(a.Int())));
  else if (op == "GetSurfaceFlags") result = static_cast<long>(s->GetSurfaceFlags());
  else if (op == "GetTargetSurface") result = s->GetTargetSurface() ? 1 : 0;
  else if (op == "DrawOleItem") {
    QkRect r = a.Rect();
    ProbeItem item;
    result = s->DrawOleItem(&item, &r, a.More() ? a.Int() : 1);
  } else if (op == "ExecuteCommand") {
    int id = a.Int();
    // These three commands take a float and the others a 16-bit number, so the value is read
    // accordingly. The record points at a local variable and is good only until this call returns.
    bool real = id == 0x5567 || id == 0x5566 || id == 0x524E;
    int16_t v16 = 0;
    float vf = 0;
    if (real) vf = a.Float();
    else v16 = a.Short();
    QkCommandRecord cmd{static_cast<uint16_t>(id), real ? static_cast<void*>(&vf) : static_cast<void*>(&v16)};
    result = s->ExecuteCommand(&cmd);
  } else if (op == "OverrideTableColors" || op == "OverrideStandardColors") {
    int on = a.Int();
    COLORREF c = a.Col();
    // These functions belong to the DC surface and not to the common base, so they are reached
    // through DCSurface, which fails for other surfaces.
    result = op == "OverrideTableColors" ? DCSurface()->OverrideTableColors(on, c)
                                         : DCSurface()->OverrideStandardColors(on, c);
  } else if (op == "ReleaseDC") {
    hasResult = false;
    DCSurface()->ReleaseDC();
  } else {
    Fail("unknown operation: " + op);
  }
  a.End();
  if (!hasResult || !print) return;
  // The details follow only a result other than 0, since a failed query has nothing to show:
  // "GetClipBounds: 1 0 0 640 480", or just "GetClipBounds: 0".
  std::printf("%s: %ld%s%s\n", op.c_str(), result, result && !out.empty() ? " " : "", result ? out.c_str() : "");
}

}  // namespace

int main(int argc, char** argv) {
  // A headless probe: without a display Qt would abort, so draw offscreen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Must exist before the script makes windows, images or fonts. Qt takes its own options out of
  // argc and argv, so the loop below sees what is left.
  QGuiApplication app(argc, argv);
  Options options;
  std::string text;
  bool haveText = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advances the loop's own index, so a value is not read again as an option. It leaves by exit,
    // as no script exists yet that would need cleaning up.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "drawscript: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&]() {
      std::string v = next();
      int n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || p != v.data() + v.size()) {
        std::fprintf(stderr, "drawscript: %s takes numbers\n", arg.c_str());
        std::exit(2);
      }
      return n;
    };
    if (arg == "--device") options.device = next();
    else if (arg == "--map") options.map = next();
    else if (arg == "--surface") options.surface = next();
    else if (arg == "--trace") options.trace = true;
    else if (arg == "--bbox") {
      int l = number(), t = number(), r = number(), b = number();
      // Narrowed to the 16 bits of a RECT's sides.
      options.box = {static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
      options.hasBox = true;
    } else if (arg == "--upi") options.upi = number();
    else if (arg == "-e") text = next(), haveText = true;
    else if (arg == "-o") options.out = next();
    else {
      std::fprintf(stderr, "drawscript: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  // Standard input is read to its end, and only when no -e was given, so a script in the arguments
  // does not wait for input.
  if (!haveText) {
    std::stringstream in;
    in << std::cin.rdbuf();
    text = in.str();
  }
  int lineNo = 0;
  try {
    // Lives inside the try block, so a failed line has the device and surface torn down before the
    // message is printed.
    Script script(options);
    std::string line;
    // Goes one step past the last character, so a final line without a line end is run too.
    for (size_t i = 0; i <= text.size(); ++i) {
      // Pieces are cut before quotes are looked at, so a quoted text cannot contain a semicolon.
      // Each piece counts as a line: in "Echo a; Echo b" the second is number 2.
      if (i == text.size() || text[i] == '\n' || text[i] == ';') {
        ++lineNo;
        script.Run(line);
        line.clear();
      } else {
        line += text[i];
      }
    }
    script.Finish();
    if (!options.out.empty()) script.Save(options.out);
  } catch (const Failure& f) {
    // Pushes out the results so far, so they come before the message when both streams go to the
    // same place.
    std::fflush(stdout);
    std::fprintf(stderr, "drawscript:%d: %s\n", lineNo, f.text.c_str());
    return f.status;
  }
  return 0;
}
