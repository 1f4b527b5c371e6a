// drawscript: types drawing calls at a surface or at the device's DC and
// prints results, GDI traces and pixels.
//
//   drawscript [--device D] [--map sheet|text] [--surface dc|nodc|base|none]
//              [--trace] [-e TEXT] [-o F.png]
//
// Lines come from TEXT or standard input; ";" also ends a line.
#include <QGuiApplication>
#include <QImage>

#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qksurface.h"
#include "win/win.h"

namespace {

struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

std::string Hex(COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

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

long Number(const std::string& t) {
  long v = 0;
  const char* b = t.data();
  const char* e = b + t.size();
  bool neg = false;
  if (b != e && *b == '-') neg = true, ++b;
  int base = 10;
  if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) b += 2, base = 16;
  auto [p, ec] = std::from_chars(b, e, v, base);
  if (ec != std::errc() || p != e || b == e) {
    auto& c = Constants();
    auto it = c.find(t);
    if (it != c.end()) return it->second;
    for (const auto& [name, value] : c) {
      size_t u = name.find('_');
      if (u != std::string::npos && name.compare(u + 1, std::string::npos, t) == 0) return value;
    }
    Fail("bad number: " + t);
  }
  return neg ? -v : v;
}

COLORREF Colour(const std::string& t) {
  if (t == "-1") return 0xFFFFFFFF;
  unsigned v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
  if (t.size() != 6 || ec != std::errc() || p != t.data() + t.size()) Fail("bad colour: " + t);
  return RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF);
}

float Real(const std::string& t) {
  float v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) Fail("bad number: " + t);
  return v;
}

std::string Text(const std::string& t) {
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') Fail("string expected: " + t);
  return t.substr(1, t.size() - 2);
}

// Reads the arguments of one line in order.
class Args {
 public:
  explicit Args(std::vector<std::string> tokens, size_t from) : t_(std::move(tokens)), i_(from) {}
  bool More() const { return i_ < t_.size(); }
  const std::string& Next() {
    if (i_ >= t_.size()) Fail("missing argument");
    return t_[i_++];
  }
  int Int() { return static_cast<int>(Number(Next())); }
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
  void PolyPolygon(std::vector<POINT>* pts, std::vector<int16_t>* counts) {
    int p = Int(), total = 0;
    if (p < 0) Fail("bad count");
    for (int i = 0; i < p; ++i) {
      counts->push_back(Short());
      total += counts->back();
    }
    for (int i = 0; i < total; ++i) pts->push_back(Point());
  }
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

std::string RectText(int a, int b, int c, int d) {
  return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d);
}

struct Named {
  HANDLE handle = 0;
  CQkGdiObject* region = nullptr;  // a region the surface handed out or keeps
};

class ProbeItem : public CQkClientItem {
 public:
  int Draw(CDC*, const RECT* r, int aspect) override {
    std::printf("item: %s %d\n", RectText(r->left, r->top, r->right, r->bottom).c_str(), aspect);
    return 1;
  }
};

class Script {
 public:
  Script(const std::string& device, const std::string& map, const std::string& surface, bool trace);
  ~Script();
  void Run(const std::string& line);
  void Save(const std::string& path);

 private:
  void Gdi(Args& a, const std::string& func, bool show, const std::string& keep);
  void Surface(Args& a, const std::string& op);
  bool Query(Args& a, const std::string& op);
  HANDLE Handle(const std::string& name);
  CQkGdiObject* Region(const std::string& name);
  void Keep(const std::string& name, CQkGdiObject* region);
  CQkDCSurface* DCSurface();
  const QImage& Image();

  HWND window_ = 0;
  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HBITMAP oldBitmap_ = 0;
  CDC pair_;
  CQkDrawingSurface* surface_ = nullptr;
  bool surfaceHasWindowDC_ = false;
  std::map<std::string, Named> names_;
};

void TraceLine(const char* line, void*) { std::printf("%s\n", line); }

void Callback(CQkObject*) { std::printf("callback\n"); }

Script::Script(const std::string& device, const std::string& map, const std::string& surface, bool trace) {
  std::string kind = device.substr(0, device.find(':'));
  int w = 640, h = 480, dpi = 96;
  if (device.find(':') != std::string::npos) {
    std::string size = device.substr(device.find(':') + 1);
    if (std::sscanf(size.c_str(), "%dx%d@%d", &w, &h, &dpi) < 2 || w <= 0 || h <= 0) Fail("bad device: " + device);
  }
  if (kind == "window") {
    window_ = CreateClientWindow(w, h);
    dc_ = GetDC(window_);
  } else if (kind == "bitmap" || kind == "mono") {
    dc_ = CreateCompatibleDC(0);
    bitmap_ = CreateBitmap(w, h, 1, kind == "mono" ? 1 : 24, nullptr);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    FillRect(dc_, &all, GetStockObject(WHITE_BRUSH));
  } else if (kind == "printer") {
    dc_ = CreatePrinterPageDC(w, h, dpi);
    pair_.m_bPrinting = 1;
  }
  if (!dc_) Fail("bad device: " + device);
  pair_.m_hDC = pair_.m_hAttribDC = dc_;
  if (map == "sheet") {
    int res = GetDeviceCaps(dc_, LOGPIXELSY);
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowOrg(dc_, 0, 0);
    SetWindowExt(dc_, 455, -455);
    SetViewportOrg(dc_, 0, h);
    SetViewportExt(dc_, res, res);
  } else if (map != "text") {
    Fail("bad map: " + map);
  }
  if (surface == "dc") {
    surface_ = new CQkDCSurface(&pair_, nullptr, window_);
    surfaceHasWindowDC_ = window_ != 0;
  } else if (surface == "nodc")
    surface_ = new CQkDCSurface(nullptr, nullptr, 0);
  else if (surface == "base")
    surface_ = new CQkDrawingSurface;
  else if (surface != "none")
    Fail("bad surface: " + surface);
  if (surface_) surface_->AddReference();
  // Traced from here: what the script's lines do, not the setting up.
  if (trace) {
    WinSetTraceSink(&TraceLine, nullptr);
    WinTraceDC(dc_, true);
  }
}

Script::~Script() {
  WinSetTraceSink(nullptr, nullptr);
  for (auto& [name, n] : names_)
    if (n.region) n.region->ReleaseReference();
  if (surface_) surface_->ReleaseReference();
  if (window_) {
    // A DC surface made for the window gives the DC back itself.
    if (!surfaceHasWindowDC_) ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  } else if (dc_) {
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
  }
}

const QImage& Script::Image() {
  QImage* img = window_ ? WinWindowImage(window_) : WinDeviceImage(dc_);
  if (!img) Fail("no image");
  return *img;
}

void Script::Save(const std::string& path) {
  if (!Image().save(QString::fromStdString(path), "PNG")) Fail("cannot write " + path);
}

HANDLE Script::Handle(const std::string& name) {
  if (name == "null" || name == "0") return 0;
  auto it = names_.find(name);
  if (it == names_.end()) Fail("unknown name: " + name);
  return it->second.region ? it->second.region->handle : it->second.handle;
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
    n.handle = 0;
  }
  return n.region;
}

void Script::Keep(const std::string& name, CQkGdiObject* region) {
  Named& n = names_[name];
  QkHandOut(&n.region, region);
  n.handle = 0;
}

CQkDCSurface* Script::DCSurface() {
  auto* s = dynamic_cast<CQkDCSurface*>(surface_);
  if (!s) Fail("not a DC surface");
  return s;
}

void Script::Run(const std::string& line) {
  std::vector<std::string> t = Tokens(line);
  if (t.empty()) return;
  std::string keep;
  size_t at = 0;
  if (t.size() >= 3 && t[1] == "=") {
    keep = t[0];
    at = 2;
  }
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
  if (!keep.empty()) Fail("only gdi lines make objects");
  Args a(t, at + 1);
  if (Query(a, t[at])) return;
  if (!surface_) Fail("no surface");
  Surface(a, t[at]);
}

bool Script::Query(Args& a, const std::string& op) {
  const QImage& img = Image();
  auto at = [&](int x, int y) -> std::string {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return "outside";
    return Hex(RGB(qRed(img.pixel(x, y)), qGreen(img.pixel(x, y)), qBlue(img.pixel(x, y))));
  };
  if (op == "Pixel" || op == "DevPixel") {
    POINT p = a.Point();
    a.End();
    if (op == "Pixel") LPtoDP(dc_, &p, 1);
    std::printf("%s: %s\n", op.c_str(), at(p.x, p.y).c_str());
    return true;
  }
  if (op == "CountPixels") {
    COLORREF c = a.Col();
    QkRect r = a.Rect();
    a.End();
    long n = 0;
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
    HBITMAP bm = bitmap_;
    HDC mem = 0;
    HBITMAP old = 0;
    if (!bm) {
      // Copy the device into a bitmap first, pixel for pixel.
      mem = CreateCompatibleDC(dc_);
      bm = CreateCompatibleBitmap(dc_, img.width(), img.height());
      old = SelectObject(mem, bm);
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
    GetDIBits(dc_, bm, 0, 0, nullptr, &info, DIB_RGB_COLORS);
    std::vector<BYTE> data(info.bmiHeader.biSizeImage);
    int rows = GetDIBits(dc_, bm, 0, img.height(), data.data(), &info, DIB_RGB_COLORS);
    std::printf("DumpDIB: %d %d %d\n", static_cast<int>(info.bmiHeader.biWidth), rows, bits);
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
    if (mem) {
      DeleteDC(mem);
      DeleteObject(bm);
    }
    return true;
  }
  return false;
}

void Script::Gdi(Args& a, const std::string& f, bool show, const std::string& keep) {
  std::string result;
  HANDLE made = 0;
  bool makes = false;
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
  else if (f == "SetPolyFillMode") num(pair_.SetPolyFillMode(a.Int()));
  else if (f == "SetMapMode") num(pair_.SetMapMode(a.Int()));
  else if (f == "SetWindowOrg" || f == "SetWindowExt" || f == "SetViewportOrg" || f == "SetViewportExt") {
    int x = a.Int(), y = a.Int();
    DWORD old = f == "SetWindowOrg" ? SetWindowOrg(dc_, x, y) : f == "SetWindowExt" ? SetWindowExt(dc_, x, y)
                : f == "SetViewportOrg" ? SetViewportOrg(dc_, x, y) : SetViewportExt(dc_, x, y);
    result = std::to_string(LOWORD_S(old)) + " " + std::to_string(HIWORD_S(old));
  } else if (f == "LPtoDP" || f == "DPtoLP") {
    std::vector<POINT> pts;
    while (a.More()) pts.push_back(a.Point());
    if (f == "LPtoDP") LPtoDP(dc_, pts.data(), static_cast<int>(pts.size()));
    else DPtoLP(dc_, pts.data(), static_cast<int>(pts.size()));
    result = Points(pts.data(), static_cast<int>(pts.size()));
  } else if (f == "MoveTo") {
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
    std::vector<int> c(counts.begin(), counts.end());
    num(PolyPolygon(dc_, pts.data(), c.data(), static_cast<int>(c.size())));
  } else if (f == "FillRect") {
    QkRect r = a.Rect();
    RECT rr{r.x0, r.y0, r.x1, r.y1};
    num(FillRect(dc_, &rr, Handle(a.Next())));
  } else if (f == "PatBlt") {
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
    LOGBRUSH lb{};
    lb.lbStyle = static_cast<UINT>(a.Int());
    if (a.More()) lb.lbColor = a.Col();
    if (a.More()) lb.lbHatch = a.Int();
    handle(CreateBrushIndirect(&lb));
  } else if (f == "CreatePatternBrush") handle(CreatePatternBrush(Handle(a.Next())));
  else if (f == "LoadBitmap") handle(LoadBitmap(0, a.Int()));
  else if (f == "CreateBitmap") {
    int w = a.Int(), h = a.Int(), planes = a.Int();
    handle(CreateBitmap(w, h, planes, a.Int(), nullptr));
  } else if (f == "CreateCompatibleBitmap") {
    int w = a.Int();
    handle(CreateCompatibleBitmap(dc_, w, a.Int()));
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
  else Fail("unknown gdi function: " + f);
  a.End();
  if (!keep.empty()) {
    if (!makes) Fail(f + " makes no object");
    names_[keep] = Named{made, nullptr};
  }
  if (show) std::printf("%s: %s\n", f.c_str(), result.c_str());
}

void Script::Surface(Args& a, const std::string& op) {
  CQkDrawingSurface* s = surface_;
  std::string out;
  bool hasResult = true;
  long result = 0;
  auto region = [&](CQkGdiObject* r) {
    if (!r || !r->handle) return std::string("null");
    RECT box{};
    GetRgnBox(r->handle, &box);
    return RectText(box.left, box.top, box.right, box.bottom);
  };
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
    POINT p = a.Point();
    hasResult = false;
    s->DrawText(text, &p, a.More() ? a.Int() : 0);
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
    if (a.Next() != "null") Fail("fonts are not made here");
    result = s->SelectFont(nullptr);
  } else if (op == "SetOutlineFont") {
    if (a.Next() != "null") Fail("outline fonts are not made here");
    result = s->SetOutlineFont(nullptr);
  } else if (op == "GetOutlineFont") {
    CQkObject* holder = nullptr;
    result = s->GetOutlineFont(&holder);
    out = holder ? "object" : "null";
    if (holder) holder->ReleaseReference();
  } else if (op == "ColorIndexToRGB") {
    int16_t index = a.Short();
    a.End();
    std::printf("ColorIndexToRGB: %s\n", Hex(s->ColorIndexToRGB(index)).c_str());
    return;
  } else if (op == "GetHDC") result = s->GetHDC() ? 1 : 0;
  else if (op == "ReleaseHDC") {
    if (a.More()) a.Next();
    result = s->ReleaseHDC(s->GetHDC());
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
    result = op == "OverrideTableColors" ? DCSurface()->OverrideTableColors(on, c)
                                         : DCSurface()->OverrideStandardColors(on, c);
  } else if (op == "ReleaseDC") {
    hasResult = false;
    DCSurface()->ReleaseDC();
  } else {
    Fail("unknown operation: " + op);
  }
  a.End();
  if (!hasResult) return;
  std::printf("%s: %ld%s%s\n", op.c_str(), result, result && !out.empty() ? " " : "", result ? out.c_str() : "");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  std::string device = "window:640x480", map = "sheet", surface = "dc", text, png;
  bool trace = false, haveText = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "drawscript: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--device") device = next();
    else if (arg == "--map") map = next();
    else if (arg == "--surface") surface = next();
    else if (arg == "--trace") trace = true;
    else if (arg == "-e") text = next(), haveText = true;
    else if (arg == "-o") png = next();
    else {
      std::fprintf(stderr, "drawscript: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (!haveText) {
    std::stringstream in;
    in << std::cin.rdbuf();
    text = in.str();
  }
  int lineNo = 0;
  try {
    Script script(device, map, surface, trace);
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n' || text[i] == ';') {
        ++lineNo;
        script.Run(line);
        line.clear();
      } else {
        line += text[i];
      }
    }
    if (!png.empty()) script.Save(png);
  } catch (const Failure& f) {
    std::fflush(stdout);
    std::fprintf(stderr, "drawscript:%d: %s\n", lineNo, f.text.c_str());
    return 2;
  }
  return 0;
}
