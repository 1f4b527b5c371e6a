/*
 * Each override turns its arguments into one string and hands it, with a lambda that calls the
 * base class, to Void, Answer or Int, which is a short form of Answer. These share two pieces of
 * state: fail_ decides whether the lambda runs, and depth_ whether a line is printed. Void prints
 * before the drawing starts, Answer after the base has returned, because its line ends in the
 * result. The lambdas name CQkDCSurface explicitly, since a plain virtual call would come back to
 * the same override and recurse without end.
 */
#include "log_surface.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>

namespace {

std::string Num(long v) { return std::to_string(v); }

// Puts one space between the parts that have text. Empty parts leave no trace, so {"t1",
// "SaveClip", ""} gives "t1 SaveClip" with no trailing space, and callers can start from an empty
// string and append in a loop.
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// A null point is the single word "null" where a real one is two numbers, so (10, 20) gives "10
// 20".
std::string Pt(const POINT* p) { return p ? Num(p->x) + " " + Num(p->y) : "null"; }

std::string Rc(const QkRect* r) {
  return r ? Join({Num(r->x0), Num(r->y0), Num(r->x1), Num(r->y1)}) : "null";
}

// A null array or a count of zero or less gives an empty string, which Join then drops.
std::string Pts(const POINT* p, int n) {
  std::string out;
  for (int i = 0; p && i < n; ++i) out = Join({out, Pt(&p[i])});
  return out;
}

// A count, then the points: the form of the polygon lines.
std::string List(const POINT* p, int n) { return Join({Num(n), Pts(p, n)}); }

// Writes the number of polygons, then each polygon's point count, then the points of all polygons
// in one run. Counts {3, 4} give "2 3 4" followed by seven points, 14 numbers.
std::string PolyList(const POINT* p, const int16_t* c, int polygons) {
  std::string out = Num(polygons);
  int total = 0;
  for (int i = 0; c && i < polygons; ++i) {
    out = Join({out, Num(c[i])});
    // A negative count is still printed above but adds nothing here, so it can't reduce the number
    // of points read for the other polygons. With c null the total stays 0 and no points are read.
    total += c[i] > 0 ? c[i] : 0;
  }
  return Join({out, Pts(p, total)});
}

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// float, whatever the locale: 0.1f gives "0.1", not the digits of its double value.
std::string Real(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the string has to be built from the two ends.
  return std::string(buf, end);
}

// A COLORREF keeps red in its lowest byte, so the parts are taken out one by one to print red
// first: RGB(255, 128, 0), stored as 0x0080ff, gives "ff8000". Six digits and the terminator fit
// in the 8 bytes.
std::string Hex(COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// The quotes keep empty text visible as "", which Join would otherwise drop, and mark where text
// with spaces ends. The text between them is copied unchanged.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Attributes arrive by pointer, and null is printed as a word so that it can't be mistaken for the
// value 0. The colour index setters use this overload too.
std::string Value(const int16_t* v) { return v ? Num(*v) : "null"; }
std::string Value(const float* v) { return v ? Real(*v) : "null"; }

// Counts the calls the surface makes on itself while one runs.
struct Nested {
  // Raises the counter for the life of the object. The destructor lowers it on every way out of
  // the scope, an exception included, so one failed call doesn't silence the later ones.
  explicit Nested(int* depth) : depth(depth) { ++*depth; }
  ~Nested() { --*depth; }
  int* depth;
};

}  // namespace

LogSurface::LogSurface(CDC* dc, HWND window, int place, bool fail, Namer namer)
    : CQkDCSurface(dc, nullptr, window), place_(place), fail_(fail), namer_(std::move(namer)) {}

// With place_ 2, "MoveTo" and "10 20" become "t2 MoveTo 10 20".
std::string LogSurface::Line(const char* name, const std::string& args) const {
  return Join({"t" + Num(place_), name, args});
}

// Runs an operation without a result. The line goes out before base() runs, so it is printed even
// if the drawing then throws.
template <class F>
void LogSurface::Void(const char* name, const std::string& args, F base) {
  if (depth_ == 0) std::printf("%s\n", Line(name, args).c_str());
  // This test comes after the print, so a failing target still logs the call.
  if (fail_) return;
  // While base() runs, overrides it reaches through virtual calls find depth_ above 0 and do their
  // work without printing.
  Nested nested(&depth_);
  base();
}

// Runs an operation with a result and prints the line once the result is known. R has to be named
// by the caller because no parameter mentions it; show turns the result into text.
template <class R, class F, class Show>
R LogSurface::Answer(const char* name, const std::string& args, F base, Show show) {
  // Value initialisation gives 0 or a null pointer, which is what a failing target returns and
  // prints.
  R result{};
  if (!fail_) {
    // The inner braces matter: the count must be back at its old value before the test below. If
    // this object lived to the end of the method, depth_ would be at least 1 there and nothing
    // would be printed.
    Nested nested(&depth_);
    result = base();
  }
  if (depth_ == 0) std::printf("%s -> %s\n", Line(name, args).c_str(), show(result).c_str());
  return result;
}

template <class F>
int LogSurface::Int(const char* name, const std::string& args, F base) {
  return Answer<int>(name, args, base, [](int v) { return Num(v); });
}

// ---------------------------------------------------------------- clip

int LogSurface::GetClipBounds(QkRect* b) {
  // Only the return value is logged, not the rectangle written through b. On a failing target the
  // base isn't called, so *b keeps what the caller had in it. The other getters with an output
  // pointer work the same way.
  return Int("GetClipBounds", "", [&] { return CQkDCSurface::GetClipBounds(b); });
}
int LogSurface::SaveClip() {
  return Int("SaveClip", "", [&] { return CQkDCSurface::SaveClip(); });
}
int LogSurface::RestoreClip() {
  return Int("RestoreClip", "", [&] { return CQkDCSurface::RestoreClip(); });
}
int LogSurface::IntersectClipRect(const QkRect* r) {
  return Int("IntersectClipRect", Rc(r), [&] { return CQkDCSurface::IntersectClipRect(r); });
}
int LogSurface::IntersectClipRoundRect(const QkRect* r, const POINT* c) {
  return Int("IntersectClipRoundRect", Join({Rc(r), Pt(c)}),
             [&] { return CQkDCSurface::IntersectClipRoundRect(r, c); });
}
int LogSurface::IntersectClipPolygon(const POINT* p, int n) {
  return Int("IntersectClipPolygon", List(p, n), [&] { return CQkDCSurface::IntersectClipPolygon(p, n); });
}
int LogSurface::IntersectClipPolyPolygon(const POINT* p, const int16_t* c, int n) {
  // The arguments are one flat list, as in "1 3 0 0 9 0 9 9" for a single triangle.
  return Int("IntersectClipPolyPolygon", PolyList(p, c, n),
             [&] { return CQkDCSurface::IntersectClipPolyPolygon(p, c, n); });
}
int LogSurface::IntersectClipEllipse(const QkRect* r) {
  return Int("IntersectClipEllipse", Rc(r), [&] { return CQkDCSurface::IntersectClipEllipse(r); });
}
int LogSurface::IntersectClipChord(const QkRect* r, const POINT* a, const POINT* b) {
  return Int("IntersectClipChord", Join({Rc(r), Pt(a), Pt(b)}),
             [&] { return CQkDCSurface::IntersectClipChord(r, a, b); });
}
int LogSurface::IntersectClipPie(const QkRect* r, const POINT* a, const POINT* b) {
  return Int("IntersectClipPie", Join({Rc(r), Pt(a), Pt(b)}),
             [&] { return CQkDCSurface::IntersectClipPie(r, a, b); });
}
int LogSurface::SelectClipRegion(CQkGdiObject* region) {
  // The argument string is built before the depth test, so namer_ is also called for nested calls
  // whose line is not printed.
  return Int("SelectClipRegion", namer_(region), [&] { return CQkDCSurface::SelectClipRegion(region); });
}
int LogSurface::GetClipRegion(CQkGdiObject** holder) {
  return Int("GetClipRegion", "", [&] { return CQkDCSurface::GetClipRegion(holder); });
}
int LogSurface::SetSavedClipRegion(CQkGdiObject* region) {
  return Int("SetSavedClipRegion", namer_(region), [&] { return CQkDCSurface::SetSavedClipRegion(region); });
}
int LogSurface::GetSavedClipRegion(CQkGdiObject** holder) {
  return Int("GetSavedClipRegion", "", [&] { return CQkDCSurface::GetSavedClipRegion(holder); });
}
int LogSurface::CallOnScreen(QkScreenCallback callback, CQkObject* data) {
  // Neither argument is logged. A failing target doesn't pass the callback on, and calls made on
  // this surface before the base returns count as nested.
  return Int("CallOnScreen", "", [&] { return CQkDCSurface::CallOnScreen(callback, data); });
}
int LogSurface::SetClipRect(QkRect r) {
  // The rectangle comes by value, so this line can't show "null".
  return Int("SetClipRect", Rc(&r), [&] { return CQkDCSurface::SetClipRect(r); });
}
int LogSurface::GetClipRect(QkRect* r) {
  return Int("GetClipRect", "", [&] { return CQkDCSurface::GetClipRect(r); });
}

// ---------------------------------------------------------------- device

int LogSurface::SetRasterOp(int rop) {
  return Int("SetRasterOp", Num(rop), [&] { return CQkDCSurface::SetRasterOp(rop); });
}
int LogSurface::SetOutputKind(int kind) {
  return Int("SetOutputKind", Num(kind), [&] { return CQkDCSurface::SetOutputKind(kind); });
}
int LogSurface::LogicalToDevice(POINT* p, int n) {
  // Pts runs before the base gets the array, so the line shows the points as they were passed in,
  // even where the call changes them in place.
  return Int("LogicalToDevice", Pts(p, n), [&] { return CQkDCSurface::LogicalToDevice(p, n); });
}
int LogSurface::DeviceToLogical(POINT* p, int n) {
  return Int("DeviceToLogical", Pts(p, n), [&] { return CQkDCSurface::DeviceToLogical(p, n); });
}
int LogSurface::IsRectVisible(const QkRect* r) {
  return Int("IsRectVisible", Rc(r), [&] { return CQkDCSurface::IsRectVisible(r); });
}

// ---------------------------------------------------------------- drawing

void LogSurface::MoveTo(const POINT* p) {
  Void("MoveTo", Pt(p), [&] { CQkDCSurface::MoveTo(p); });
}
void LogSurface::LineTo(const POINT* p) {
  Void("LineTo", Pt(p), [&] { CQkDCSurface::LineTo(p); });
}
void LogSurface::DrawRectangle(const QkRect* r) {
  Void("DrawRectangle", Rc(r), [&] { CQkDCSurface::DrawRectangle(r); });
}
void LogSurface::DrawRoundRect(const QkRect* r, const POINT* c) {
  Void("DrawRoundRect", Join({Rc(r), Pt(c)}), [&] { CQkDCSurface::DrawRoundRect(r, c); });
}
void LogSurface::DrawArc(const QkRect* r, const POINT* a, const POINT* b) {
  Void("DrawArc", Join({Rc(r), Pt(a), Pt(b)}), [&] { CQkDCSurface::DrawArc(r, a, b); });
}
void LogSurface::DrawCircle(const POINT* c, float radius) {
  // A centre of (10, 20) and a radius of 2.5 give "10 20 2.5".
  Void("DrawCircle", Join({Pt(c), Real(radius)}), [&] { CQkDCSurface::DrawCircle(c, radius); });
}
void LogSurface::DrawEllipse(const QkRect* r) {
  Void("DrawEllipse", Rc(r), [&] { CQkDCSurface::DrawEllipse(r); });
}
void LogSurface::DrawPolyline(const POINT* p, int n) {
  // The count is printed as given even when p is null, so three points at null give just "3".
  Void("DrawPolyline", List(p, n), [&] { CQkDCSurface::DrawPolyline(p, n); });
}
void LogSurface::DrawPolygon(const POINT* p, int n) {
  Void("DrawPolygon", List(p, n), [&] { CQkDCSurface::DrawPolygon(p, n); });
}
void LogSurface::DrawPolyPolygon(const POINT* p, const int16_t* c, int n) {
  Void("DrawPolyPolygon", PolyList(p, c, n), [&] { CQkDCSurface::DrawPolyPolygon(p, c, n); });
}
void LogSurface::BeginPolyPolygon() {
  Void("BeginPolyPolygon", "", [&] { CQkDCSurface::BeginPolyPolygon(); });
}
void LogSurface::AddPolyPolygonPart(const POINT* p, int n) {
  Void("AddPolyPolygonPart", List(p, n), [&] { CQkDCSurface::AddPolyPolygonPart(p, n); });
}
void LogSurface::EndPolyPolygon() {
  Void("EndPolyPolygon", "", [&] { CQkDCSurface::EndPolyPolygon(); });
}
void LogSurface::DrawChord(const QkRect* r, const POINT* a, const POINT* b) {
  Void("DrawChord", Join({Rc(r), Pt(a), Pt(b)}), [&] { CQkDCSurface::DrawChord(r, a, b); });
}
void LogSurface::DrawPie(const QkRect* r, const POINT* a, const POINT* b) {
  Void("DrawPie", Join({Rc(r), Pt(a), Pt(b)}), [&] { CQkDCSurface::DrawPie(r, a, b); });
}

// ---------------------------------------------------------------- attributes

int LogSurface::SetLineWidth(const int16_t* v) {
  return Int("SetLineWidth", Value(v), [&] { return CQkDCSurface::SetLineWidth(v); });
}
int LogSurface::SetLineColor(const QkColorIndex* v) {
  return Int("SetLineColor", Value(v), [&] { return CQkDCSurface::SetLineColor(v); });
}
int LogSurface::SetLineStyle(const int16_t* v) {
  return Int("SetLineStyle", Value(v), [&] { return CQkDCSurface::SetLineStyle(v); });
}
int LogSurface::SetFillColor(const QkColorIndex* v) {
  return Int("SetFillColor", Value(v), [&] { return CQkDCSurface::SetFillColor(v); });
}
int LogSurface::SetFillPattern(const int16_t* v) {
  return Int("SetFillPattern", Value(v), [&] { return CQkDCSurface::SetFillPattern(v); });
}
int LogSurface::SetPatternLineStyle(const int16_t* v) {
  return Int("SetPatternLineStyle", Value(v), [&] { return CQkDCSurface::SetPatternLineStyle(v); });
}
int LogSurface::SetPatternLineWidth(const int16_t* v) {
  return Int("SetPatternLineWidth", Value(v), [&] { return CQkDCSurface::SetPatternLineWidth(v); });
}
int LogSurface::SetPatternColor(const QkColorIndex* v) {
  return Int("SetPatternColor", Value(v), [&] { return CQkDCSurface::SetPatternColor(v); });
}
int LogSurface::SetUnits(const QkUnitsValue* v) {
  // The value comes first and the code second, so 2.5 with code 1 gives "2.5 1"; null replaces
  // both with one word.
  return Int("SetUnits", v ? Join({Real(v->value), Num(v->code)}) : "null",
             [&] { return CQkDCSurface::SetUnits(v); });
}
int LogSurface::SetFaceNames(const CQkFaceNames* v) {
  std::string args = v ? "" : "null";
  // Four quoted names are written, unused ones as "", so a name keeps its position in the list.
  for (int i = 0; v && i < 4; ++i) args = Join({args, Quoted(v->names[i])});
  return Int("SetFaceNames", args, [&] { return CQkDCSurface::SetFaceNames(v); });
}
int LogSurface::SetCustomColors(const CQkColors16* v) {
  std::string args = v ? "" : "null";
  // Sixteen groups of six hex digits, in array order.
  for (int i = 0; v && i < 16; ++i) args = Join({args, Hex(v->colors[i])});
  return Int("SetCustomColors", args, [&] { return CQkDCSurface::SetCustomColors(v); });
}
int LogSurface::SetTextScale(const float* v) {
  return Int("SetTextScale", Value(v), [&] { return CQkDCSurface::SetTextScale(v); });
}
int LogSurface::SetScriptOffset(const float* v) {
  return Int("SetScriptOffset", Value(v), [&] { return CQkDCSurface::SetScriptOffset(v); });
}
int LogSurface::SetUnitLength(const float* v) {
  return Int("SetUnitLength", Value(v), [&] { return CQkDCSurface::SetUnitLength(v); });
}

// ---------------------------------------------------------------- text and fonts

void LogSurface::DrawText(const std::string& text, const POINT* p, int markup) {
  Void("DrawText", Join({Quoted(text), Pt(p), Num(markup)}), [&] { CQkDCSurface::DrawText(text, p, markup); });
}
int LogSurface::GetTextExtent(const std::string& text, SIZE* size, int markup) {
  // The measured size isn't in the line; only the call's return value follows the arrow.
  return Int("GetTextExtent", Join({Quoted(text), Num(markup)}),
             [&] { return CQkDCSurface::GetTextExtent(text, size, markup); });
}
int LogSurface::GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) {
  return Int("GetTextBounds", Join({Quoted(text), Num(markup)}),
             [&] { return CQkDCSurface::GetTextBounds(text, first, second, markup); });
}
int LogSurface::SelectFont(CQkGdiFont* font) {
  return Int("SelectFont", namer_(font), [&] { return CQkDCSurface::SelectFont(font); });
}
int LogSurface::GetFont(CQkGdiFont** holder) {
  return Int("GetFont", "", [&] { return CQkDCSurface::GetFont(holder); });
}
int LogSurface::SetOutlineFont(CQkObject* font) {
  // Tells only whether a font was given; namer_ isn't asked here.
  return Int("SetOutlineFont", font ? "object" : "null", [&] { return CQkDCSurface::SetOutlineFont(font); });
}
int LogSurface::GetOutlineFont(CQkObject** holder) {
  return Int("GetOutlineFont", "", [&] { return CQkDCSurface::GetOutlineFont(holder); });
}
COLORREF LogSurface::ColorIndexToRGB(QkColorIndex index) {
  // Hex serves as the show function, so a failing target's 0 appears as "000000" and not as "0".
  return Answer<COLORREF>("ColorIndexToRGB", Num(index), [&] { return CQkDCSurface::ColorIndexToRGB(index); },
                          Hex);
}

// ---------------------------------------------------------------- the rest

HDC LogSurface::GetHDC() {
  // The handle's value can differ from run to run, so the line only says whether there is one. The
  // caller still gets the real handle.
  return Answer<HDC>("GetHDC", "", [&] { return CQkDCSurface::GetHDC(); },
                     [](HDC dc) { return std::string(dc ? "1" : "0"); });
}
int LogSurface::ReleaseHDC(HDC dc) {
  // The handle is left out of the line, again because its value isn't repeatable.
  return Int("ReleaseHDC", "", [&] { return CQkDCSurface::ReleaseHDC(dc); });
}
int LogSurface::IsPrinting() {
  return Int("IsPrinting", "", [&] { return CQkDCSurface::IsPrinting(); });
}
uint32_t LogSurface::SetSurfaceFlags(uint32_t flags) {
  // The flags and the result are both printed in decimal, so 0x10 shows as 16.
  return Answer<uint32_t>("SetSurfaceFlags", Num(flags), [&] { return CQkDCSurface::SetSurfaceFlags(flags); },
                          [](uint32_t v) { return Num(v); });
}
uint32_t LogSurface::GetSurfaceFlags() {
  return Answer<uint32_t>("GetSurfaceFlags", "", [&] { return CQkDCSurface::GetSurfaceFlags(); },
                          [](uint32_t v) { return Num(v); });
}
CQkDrawingSurface* LogSurface::GetTargetSurface() {
  // As with GetHDC, the pointer is reduced to 1 or 0 in the line but returned whole.
  return Answer<CQkDrawingSurface*>("GetTargetSurface", "", [&] { return CQkDCSurface::GetTargetSurface(); },
                                    [](CQkDrawingSurface* s) { return std::string(s ? "1" : "0"); });
}
int LogSurface::DrawOleItem(CQkClientItem* item, const QkRect* r, int aspect) {
  // The item itself isn't logged, so two items drawn with the same rectangle and aspect give equal
  // lines.
  return Int("DrawOleItem", Join({Rc(r), Num(aspect)}),
             [&] { return CQkDCSurface::DrawOleItem(item, r, aspect); });
}
