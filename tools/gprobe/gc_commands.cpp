// The graphics-output commands of gprobe:
//
//   trace on|off                  the current surface prints each call
//   gc frame X Y W H
//   gc state FIELD VALUE          a field of the 2D state, by name
//   gc linear FMT MIN MAX FIRST STEP LAST FMT MIN MAX FIRST STEP LAST
//   gc logx MIN MAX, gc logy MIN MAX
//   gc polyline N X... Y... [FREQ]  with FREQ < 0 markers; the counter carries
//   gc counter N
//   gc symbol X Y, gc segment X1 Y1 X2 Y2, gc errorbar X XLO XHI Y YLO YHI
//   gc labels AXIS [TEXT...]      the custom labels of axis 0 or 1
//   gc axes, gc axis 0|1, gc box  (box: left bottom right top)
//   gc grid NX NY X... Y... Z...  the grid the contour commands trace
//   gc contour even FIRST STEP COUNT CODE
//   gc contour list CODE LEVEL...
//   gc contour matrix SHEET CODE LEVEL...  the grid's Z from the sheet's
//                                 first NX columns
//   (CODE: a line code, or codes a level joined by commas)
//   gc contour labels N [PATTERN] the label control and pattern of later
//                                 contour commands
//   gc get FIELD                  prints a state field
//   gc fillstyle LS LW LC FC PAT PC   prints the handles: fill outline both
//   gc fill H... | gc fill off    the contour fill, a fill handle a level
//   gc polygon N X... Y..., gc fillpolygon H N X... Y...
//   gc barstyle [H1 H2 H3]        adds a bar's handles; alone, clears them
//   gc bars KIND CODE WIDTH GAP EDGEWIDTH P X... B Y... [E...]
//   gc arrow X1 Y1 X2 Y2 RATIO LENGTH CODE OPTION
//   gc setup3d KIND VIEW OPTION, gc switch3d ON
//   gc position X Y               the set-up's position (whole units)
//   gc font FACE SIZE BOLD ITALIC UNDERLINE
//
// The trace prints calls in logical units as drawscript writes them; a text
// measures 10 units a character by 20.
#include "gc_commands.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "qkcmd.h"
#include "qkgc.h"
#include "qkutl.h"

namespace {

std::string Num(long v) { return std::to_string(v); }

std::string Real(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

std::string Points(const POINT* p, int n) {
  std::string out = Num(n);
  for (int i = 0; p && i < n; ++i) out += " " + Num(p[i].x) + " " + Num(p[i].y);
  return out;
}

class TraceSurface : public CQkDrawingSurface {
 public:
  void DrawPolyline(const POINT* p, int n) override { Put("DrawPolyline " + Points(p, n)); }
  void DrawPolygon(const POINT* p, int n) override { Put("DrawPolygon " + Points(p, n)); }
  void DrawRectangle(const QkRect* r) override {
    Put("DrawRectangle " + Num(r->x0) + " " + Num(r->y0) + " " + Num(r->x1) + " " + Num(r->y1));
  }
  void DrawCircle(const POINT* c, float radius) override {
    Put("DrawCircle " + Num(c->x) + " " + Num(c->y) + " " + Real(radius));
  }
  void MoveTo(const POINT* p) override { Put("MoveTo " + Num(p->x) + " " + Num(p->y)); }
  void LineTo(const POINT* p) override { Put("LineTo " + Num(p->x) + " " + Num(p->y)); }
  int SetLineWidth(const int16_t* v) override { return Put("SetLineWidth " + Num(*v)), 1; }
  int SetLineColor(const QkColorIndex* v) override { return Put("SetLineColor " + Num(*v)), 1; }
  int SetLineStyle(const int16_t* v) override { return Put("SetLineStyle " + Num(*v)), 1; }
  int SetFillColor(const QkColorIndex* v) override { return Put("SetFillColor " + Num(*v)), 1; }
  int SetFillPattern(const int16_t* v) override { return Put("SetFillPattern " + Num(*v)), 1; }
  int SetPatternColor(const QkColorIndex* v) override { return Put("SetPatternColor " + Num(*v)), 1; }
  int SetTextColor(const QkColorIndex* v) override { return Put(v ? "SetTextColor " + Num(*v) : "SetTextColor none"), 1; }
  int SelectFont(CQkGdiFont* font) override {
    const LOGFONT& f = font->description.font;
    Put("SelectFont LogicalFont " + Num(f.lfHeight) + " " + Num(f.lfWidth) + " " + Num(f.lfEscapement) + " " +
        Num(f.lfOrientation) + " " + Num(f.lfWeight) + " " + Num(f.lfItalic) + " " + Num(f.lfUnderline) + " " +
        Num(f.lfStrikeOut) + " " + Num(f.lfCharSet) + " " + Num(f.lfOutPrecision) + " " + Num(f.lfClipPrecision) +
        " " + Num(f.lfQuality) + " " + Num(f.lfPitchAndFamily) + " \"" + f.lfFaceName + "\"");
    return 1;
  }
  void DrawText(const std::string& text, const POINT* p, int markup) override {
    Put("DrawText \"" + text + "\" " + Num(p->x) + " " + Num(p->y) + " " + Num(markup));
  }
  int GetTextExtent(const std::string& text, SIZE* size, int markup) override {
    size->cx = static_cast<int32_t>(10 * text.size());
    size->cy = 20;
    Put("GetTextExtent \"" + text + "\" " + Num(markup) + " -> 1");
    return 1;
  }

 private:
  static void Put(const std::string& line) { std::printf("%s\n", line.c_str()); }
};

struct State {
  std::unique_ptr<NumericsWork> work;
  UtlRef<TraceSurface> trace;
  int32_t counter = 0;
  int nx = 0, ny = 0;
  std::vector<float> xs, ys, z;
  int16_t labels = 0;
  std::string pattern;
  std::vector<int16_t> barFill, barOutline, barBoth;
};

State& S() {
  static State state;
  return state;
}

struct Bad {
  std::string text;
};

double Number(const std::string& text) {
  double v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size()) throw Bad{"not a number: " + text};
  return v;
}

long Whole(const std::string& text, long low, long high) {
  double v = Number(text);
  if (v != static_cast<long>(v) || v < low || v > high)
    throw Bad{"not a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text};
  return static_cast<long>(v);
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

void Need(const std::vector<std::string>& w, size_t n) {
  if (w.size() != n) throw Bad{"wrong number of arguments for gc " + w[1]};
}

std::vector<float> Floats(const std::vector<std::string>& w, size_t from, size_t count) {
  if (from + count > w.size()) throw Bad{"too few values"};
  std::vector<float> v;
  for (size_t i = 0; i < count; ++i) v.push_back(static_cast<float>(Number(w[from + i])));
  return v;
}

void EnsureWork() {
  State& s = S();
  if (s.work) return;
  s.work = std::make_unique<NumericsWork>();
  UtlGetTaskData()->pSharedContext = s.work.get();
  QkGcResetState();
}

std::vector<int32_t> Codes(const std::string& text) {
  std::vector<int32_t> codes;
  size_t at = 0;
  while (true) {
    size_t comma = text.find(',', at);
    codes.push_back(static_cast<int32_t>(Whole(text.substr(at, comma - at), 0, 99999)));
    if (comma == std::string::npos) return codes;
    at = comma + 1;
  }
}

void Contour(const std::vector<std::string>& w) {
  State& s = S();
  if (w.size() < 3) throw Bad{"gc contour even|list|matrix|labels ..."};
  if (w[2] == "labels" && (w.size() == 4 || w.size() == 5)) {
    s.labels = static_cast<int16_t>(Whole(w[3], -32767, 32767));
    s.pattern = w.size() == 5 ? Unquoted(w[4]) : "";
    return;
  }
  if (s.nx < 2 || s.ny < 2) throw Bad{"no grid"};
  const char* pattern = s.pattern.empty() ? nullptr : s.pattern.c_str();
  if (w[2] == "even") {
    Need(w, 7);
    QkGcContourEven(s.z, s.nx, s.ny, s.xs, s.ys, static_cast<float>(Number(w[3])), static_cast<float>(Number(w[4])),
                    static_cast<int>(Whole(w[5], 0, 1000)), Codes(w[6]), s.labels, pattern);
  } else if (w[2] == "list" && w.size() >= 4) {
    QkGcContourList(s.z, s.nx, s.ny, s.xs, s.ys, Floats(w, 4, w.size() - 4), Codes(w[3]), s.labels, pattern);
  } else if (w[2] == "matrix" && w.size() >= 5) {
    int sheet = CmdFindDataSheet(w[3].c_str());
    if (!sheet) throw Bad{"no sheet " + w[3]};
    if (!QkGcContourMatrix(sheet, 1, s.nx, s.ny, s.xs, s.ys, Floats(w, 5, w.size() - 5), Codes(w[4]), s.labels,
                           pattern))
      throw Bad{"the sheet does not hold the grid"};
  } else {
    throw Bad{"gc contour even|list|matrix|labels ..."};
  }
}

int16_t Short(const std::string& text) { return static_cast<int16_t>(Whole(text, -32767, 32767)); }

// gc fillstyle, fill, polygon, fillpolygon, barstyle, bars, arrow, setup3d,
// switch3d, position, font and get; false for another command.
bool FillsAndShapes(const std::vector<std::string>& w) {
  State& s = S();
  const std::string& op = w[1];
  if (op == "get") {
    Need(w, 3);
    double v = 0;
    if (!QkGcGetStateField(w[2], &v)) throw Bad{"no state field " + w[2]};
    std::printf("%s %g\n", w[2].c_str(), v);
  } else if (op == "fillstyle") {
    Need(w, 8);
    int16_t h[3] = {0, 0, 0};
    QkGcPrepareFillStyle(Short(w[2]), Short(w[3]), Short(w[4]), Short(w[5]), Short(w[6]), Short(w[7]), 1, &h[0], &h[1],
                         &h[2]);
    std::printf("handles %d %d %d\n", h[0], h[1], h[2]);
  } else if (op == "fill") {
    std::vector<int16_t> handles;
    if (!(w.size() == 3 && w[2] == "off")) {
      if (w.size() < 3) throw Bad{"gc fill H... | gc fill off"};
      for (size_t i = 2; i < w.size(); ++i) handles.push_back(Short(w[i]));
    }
    QkGcSetFill({}, handles, 0);
  } else if (op == "polygon" || op == "fillpolygon") {
    size_t at = op == "polygon" ? 2 : 3;
    if (w.size() < at + 1) throw Bad{"gc " + op + " [H] N X... Y..."};
    size_t n = static_cast<size_t>(Whole(w[at], 0, 10000));
    if (w.size() != at + 1 + 2 * n) throw Bad{"gc " + op + " [H] N X... Y..."};
    std::vector<float> x = Floats(w, at + 1, n), y = Floats(w, at + 1 + n, n);
    if (op == "polygon") QkGcPolygon(x, y);
    else QkGcFillPolygon(x, y, Short(w[2]));
  } else if (op == "barstyle") {
    if (w.size() == 2) {
      s.barFill.clear();
      s.barOutline.clear();
      s.barBoth.clear();
      return true;
    }
    Need(w, 5);
    s.barFill.push_back(Short(w[2]));
    s.barOutline.push_back(Short(w[3]));
    s.barBoth.push_back(Short(w[4]));
  } else if (op == "bars") {
    const char* usage = "gc bars KIND CODE WIDTH GAP EDGEWIDTH P X... B Y... [E...]";
    if (w.size() < 8) throw Bad{usage};
    size_t p = static_cast<size_t>(Whole(w[7], 1, 10000));
    if (w.size() < 9 + p) throw Bad{usage};
    size_t b = static_cast<size_t>(Whole(w[8 + p], 1, 10000));
    size_t rest = w.size() - 9 - p;
    if (rest != b && rest != 2 * b) throw Bad{usage};
    std::vector<float> x = Floats(w, 8, p), y = Floats(w, 9 + p, b);
    std::vector<float> e = rest == 2 * b ? Floats(w, 9 + p + b, b) : std::vector<float>();
    std::vector<float> v = Floats(w, 4, 3);
    QkGcBarChart(static_cast<int32_t>(p), x, y, e, static_cast<int32_t>(b), v[0], Short(w[2]), Short(w[3]),
                 QkGcBarStyles{s.barFill, s.barOutline, s.barBoth}, v[1], v[2]);
  } else if (op == "arrow") {
    Need(w, 10);
    std::vector<float> v = Floats(w, 2, 6);
    std::string code = Unquoted(w[8]);
    QkGcArrow(v[0], v[1], v[2], v[3], v[4], v[5], code.c_str(), Short(w[9]));
  } else if (op == "setup3d") {
    Need(w, 5);
    QkGcSetup3D(Short(w[2]), static_cast<int32_t>(Whole(w[3], -2147483647, 2147483647)), Short(w[4]));
  } else if (op == "switch3d") {
    Need(w, 3);
    QkGcSwitch3D(Short(w[2]));
  } else if (op == "position") {
    Need(w, 4);
    QkGcSetPosition(Short(w[2]), Short(w[3]));
  } else if (op == "font") {
    Need(w, 7);
    std::string face = Unquoted(w[2]);
    if (face.size() >= LF_FACESIZE) throw Bad{"a face name has at most 31 characters"};
    if (!QkGcSelectLabelFont(face.c_str(), static_cast<float>(Number(w[3])), Short(w[4]), Short(w[5]), Short(w[6])))
      std::printf("no font\n");
  } else {
    return false;
  }
  return true;
}

void Gc(const std::vector<std::string>& w) {
  State& s = S();
  EnsureWork();
  if (w.size() < 2) throw Bad{"gc OP ..."};
  const std::string& op = w[1];
  if (op == "frame") {
    Need(w, 6);
    QkGcSetFrame(static_cast<int16_t>(Whole(w[2], -32767, 32767)), static_cast<int16_t>(Whole(w[3], -32767, 32767)),
                 static_cast<int16_t>(Whole(w[4], -32767, 32767)), static_cast<int16_t>(Whole(w[5], -32767, 32767)));
  } else if (op == "state") {
    Need(w, 4);
    if (!QkGcSetStateField(w[2], Number(w[3]))) throw Bad{"no state field " + w[2]};
  } else if (op == "linear") {
    Need(w, 14);
    std::string fx = Unquoted(w[2]), fy = Unquoted(w[8]);
    std::vector<float> x = Floats(w, 3, 5), y = Floats(w, 9, 5);
    QkGcSetLinearSystem(fx.c_str(), x[0], x[1], x[2], x[3], x[4], fy.c_str(), y[0], y[1], y[2], y[3], y[4]);
  } else if (op == "logx" || op == "logy") {
    Need(w, 4);
    std::vector<float> r = Floats(w, 2, 2);
    QkGcSetAxisSystem(op == "logx" ? 0 : 1, 1, "%g", r[0], r[1], r[0], 0, r[1]);
  } else if (op == "polyline") {
    if (w.size() < 3) throw Bad{"gc polyline N X... Y... [FREQ]"};
    size_t n = static_cast<size_t>(Whole(w[2], 0, 100000));
    if (w.size() != 3 + 2 * n && w.size() != 4 + 2 * n) throw Bad{"gc polyline N X... Y... [FREQ]"};
    int16_t frequency = w.size() == 4 + 2 * n ? static_cast<int16_t>(Whole(w.back(), -32767, 0)) : 0;
    QkGcPolyline(Floats(w, 3, n), Floats(w, 3 + n, n), frequency, &s.counter);
  } else if (op == "counter") {
    Need(w, 3);
    s.counter = static_cast<int32_t>(Whole(w[2], 0, 1000000));
  } else if (op == "symbol") {
    Need(w, 4);
    QkGcSymbol(static_cast<float>(Number(w[2])), static_cast<float>(Number(w[3])));
  } else if (op == "segment") {
    Need(w, 6);
    std::vector<float> v = Floats(w, 2, 4);
    QkGcSegment(v[0], v[1], v[2], v[3], 3);
  } else if (op == "errorbar") {
    Need(w, 8);
    std::vector<float> v = Floats(w, 2, 6);
    QkGcErrorBar(v[0], v[1], v[2], v[3], v[4], v[5]);
  } else if (op == "labels" && w.size() >= 3) {
    std::vector<std::string> texts;
    for (size_t i = 3; i < w.size(); ++i) texts.push_back(Unquoted(w[i]));
    QkGcSetCustomLabels(static_cast<int>(Whole(w[2], 0, 1)), texts);
  } else if (op == "axes") {
    Need(w, 2);
    QkGcDrawAxes();
  } else if (op == "axis") {
    Need(w, 3);
    QkGcDrawAxis(static_cast<int>(Whole(w[2], 0, 1)));
  } else if (op == "box") {
    Need(w, 2);
    NumericsWork* st = QkGcState();
    std::printf("box %d %d %d %d\n", st->boxLeft, st->boxBottom, st->boxRight, st->boxTop);
  } else if (op == "grid" && w.size() >= 4) {
    long nx = Whole(w[2], 2, 1000), ny = Whole(w[3], 2, 1000);
    size_t n = static_cast<size_t>(nx + ny + nx * ny);
    if (w.size() != 4 + n) throw Bad{"gc grid NX NY X... Y... Z..."};
    s.nx = static_cast<int>(nx);
    s.ny = static_cast<int>(ny);
    s.xs = Floats(w, 4, static_cast<size_t>(nx));
    s.ys = Floats(w, 4 + static_cast<size_t>(nx), static_cast<size_t>(ny));
    s.z = Floats(w, 4 + static_cast<size_t>(nx + ny), static_cast<size_t>(nx * ny));
  } else if (op == "contour") {
    Contour(w);
  } else if (!FillsAndShapes(w)) {
    throw Bad{"unknown gc command " + op};
  }
}

}  // namespace

std::string RunGcCommand(const std::vector<std::string>& w) {
  try {
    if (w[0] == "trace") {
      if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) throw Bad{"trace on|off"};
      EnsureWork();
      State& s = S();
      if (w[1] == "on" && !s.trace) s.trace = UtlRef<TraceSurface>(new TraceSurface);
      UtlGetTaskData()->pCurrentSurface = w[1] == "on" ? s.trace.get() : nullptr;
      return "";
    }
    Gc(w);
    return "";
  } catch (const Bad& bad) {
    return bad.text;
  }
}

void EndGcCommands() {
  State& s = S();
  QkTaskData* task = UtlGetTaskData();
  if (task->pCurrentSurface == s.trace.get()) task->pCurrentSurface = nullptr;
  if (task->pSharedContext == s.work.get()) task->pSharedContext = nullptr;
  s.trace = UtlRef<TraceSurface>();
  s.work.reset();
}
