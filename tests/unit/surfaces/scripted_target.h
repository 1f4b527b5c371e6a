// A target whose answers are scripted: every call is written to a shared log
// as "tK NAME ARGS", and every operation with a result answers `answer`, or
// its own entry in `answers` (GetTargetSurface: itself when non-zero).
// Outputs are written only on a non-zero answer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qksurface.h"

// Test double for a drawing surface that draws nothing: tests compare the log's lines to see which
// calls reached which target, with what arguments and in what order. Methods turn their arguments
// into text with the private formatters and pass it to Int, which logs and then looks up the
// scripted answer, or to Log alone where there is no result. The few methods that fill outputs ask
// Answer first and use the place, so a test can tell which target supplied a value. No call
// changes the script, so repeated calls get the same answer until the test edits the fields.
class ScriptedTarget : public CQkDrawingSurface {
 public:
  // The log is borrowed and must outlive the target. Targets given the same log interleave their
  // lines there, told apart by place.
  ScriptedTarget(std::vector<std::string>* log, int place) : log_(log), place_(place) {}
  // Clears the font through QkHandOut, the helper GetFont also uses to fill a caller's holder.
  ~ScriptedTarget() override { QkHandOut<CQkGdiFont>(&font, nullptr); }

  long answer = 1;
  // Keys must match the method name exactly as logged; a key that matches none has no effect, and
  // that method falls back to `answer`.
  std::map<std::string, long> answers;
  CQkGdiFont* font = nullptr;  // what GetFont hands out
  // Objects without an entry are logged as "object", so two unnamed ones look alike in the log.
  std::map<const void*, std::string> names;  // how objects are logged

  // The rectangle is only read for the log and keeps the caller's values whatever the answer, so
  // it must be initialised before the call.
  int GetClipBounds(QkRect* b) override { return Int("GetClipBounds", R(b)); }
  int SaveClip() override { return Int("SaveClip", ""); }
  int RestoreClip() override { return Int("RestoreClip", ""); }
  int IntersectClipRect(const QkRect* r) override { return Int("IntersectClipRect", R(r)); }
  int IntersectClipRoundRect(const QkRect* r, const POINT* c) override {
    return Int("IntersectClipRoundRect", R(r) + " " + P(c, 1));
  }
  int IntersectClipPolygon(const POINT* p, int n) override { return Int("IntersectClipPolygon", P(p, n)); }
  int IntersectClipPolyPolygon(const POINT* p, const int16_t* c, int n) override {
    return Int("IntersectClipPolyPolygon", Poly(p, c, n));
  }
  int IntersectClipEllipse(const QkRect* r) override { return Int("IntersectClipEllipse", R(r)); }
  int IntersectClipChord(const QkRect* r, const POINT* a, const POINT* b) override {
    return Int("IntersectClipChord", R(r) + " " + P(a, 1) + " " + P(b, 1));
  }
  int IntersectClipPie(const QkRect* r, const POINT* a, const POINT* b) override {
    return Int("IntersectClipPie", R(r) + " " + P(a, 1) + " " + P(b, 1));
  }
  int SelectClipRegion(CQkGdiObject* g) override { return Int("SelectClipRegion", H(g)); }
  // The holder is left untouched even on a non-zero answer; the same holds for GetSavedClipRegion
  // and GetOutlineFont.
  int GetClipRegion(CQkGdiObject**) override { return Int("GetClipRegion", ""); }
  int SetSavedClipRegion(CQkGdiObject* g) override { return Int("SetSavedClipRegion", H(g)); }
  int GetSavedClipRegion(CQkGdiObject**) override { return Int("GetSavedClipRegion", ""); }
  // The callback is not run; the log shows only whether data came with it.
  int CallOnScreen(QkScreenCallback, CQkObject* d) override { return Int("CallOnScreen", d ? "data" : "null"); }
  int SetClipRect(QkRect r) override { return Int("SetClipRect", R(&r)); }
  int GetClipRect(QkRect* r) override {
    // A fixed rectangle with four different values, so swapped sides would show in a test. The
    // caller's incoming values are not logged.
    if (Answer("GetClipRect")) *r = {1, 2, 3, 4};
    return Int("GetClipRect", "");
  }
  int SetRasterOp(int rop) override { return Int("SetRasterOp", std::to_string(rop)); }
  int SetOutputKind(int kind) override { return Int("SetOutputKind", std::to_string(kind)); }
  // Converting adds the place to each x.
  int LogicalToDevice(POINT* p, int n) override { return Convert("LogicalToDevice", p, n); }
  int DeviceToLogical(POINT* p, int n) override { return Convert("DeviceToLogical", p, n); }
  int IsRectVisible(const QkRect* r) override { return Int("IsRectVisible", R(r)); }
  // Drawing calls return nothing, so they go straight to Log and entries for them in `answers` are
  // not consulted.
  void MoveTo(const POINT* p) override { Log("MoveTo", P(p, 1)); }
  void LineTo(const POINT* p) override { Log("LineTo", P(p, 1)); }
  void DrawRectangle(const QkRect* r) override { Log("DrawRectangle", R(r)); }
  void DrawRoundRect(const QkRect* r, const POINT* c) override { Log("DrawRoundRect", R(r) + " " + P(c, 1)); }
  void DrawArc(const QkRect* r, const POINT* a, const POINT* b) override {
    Log("DrawArc", R(r) + " " + P(a, 1) + " " + P(b, 1));
  }
  void DrawCircle(const POINT* c, float radius) override {
    // std::to_string prints a float with six decimals: a radius of 2.5 is logged as "2.500000".
    Log("DrawCircle", P(c, 1) + " " + std::to_string(radius));
  }
  void DrawEllipse(const QkRect* r) override { Log("DrawEllipse", R(r)); }
  void DrawPolyline(const POINT* p, int n) override { Log("DrawPolyline", P(p, n)); }
  void DrawPolygon(const POINT* p, int n) override { Log("DrawPolygon", P(p, n)); }
  void DrawPolyPolygon(const POINT* p, const int16_t* c, int n) override {
    Log("DrawPolyPolygon", Poly(p, c, n));
  }
  void BeginPolyPolygon() override { Log("BeginPolyPolygon", ""); }
  void AddPolyPolygonPart(const POINT* p, int n) override { Log("AddPolyPolygonPart", P(p, n)); }
  void EndPolyPolygon() override { Log("EndPolyPolygon", ""); }
  void DrawChord(const QkRect* r, const POINT* a, const POINT* b) override {
    Log("DrawChord", R(r) + " " + P(a, 1) + " " + P(b, 1));
  }
  void DrawPie(const QkRect* r, const POINT* a, const POINT* b) override {
    Log("DrawPie", R(r) + " " + P(a, 1) + " " + P(b, 1));
  }
  // The setters log the value pointed to, not the pointer, so v must not be null; SetTextColor is
  // the one that accepts null.
  int SetLineWidth(const int16_t* v) override { return Int("SetLineWidth", std::to_string(*v)); }
  int SetLineColor(const QkColorIndex* v) override { return Int("SetLineColor", std::to_string(*v)); }
  int SetLineStyle(const int16_t* v) override { return Int("SetLineStyle", std::to_string(*v)); }
  int SetFillColor(const QkColorIndex* v) override { return Int("SetFillColor", std::to_string(*v)); }
  int SetFillPattern(const int16_t* v) override { return Int("SetFillPattern", std::to_string(*v)); }
  int SetPatternLineStyle(const int16_t* v) override { return Int("SetPatternLineStyle", std::to_string(*v)); }
  int SetPatternLineWidth(const int16_t* v) override { return Int("SetPatternLineWidth", std::to_string(*v)); }
  int SetPatternColor(const QkColorIndex* v) override { return Int("SetPatternColor", std::to_string(*v)); }
  int SetTextColor(const QkColorIndex* v) override { return Int("SetTextColor", v ? std::to_string(*v) : "none"); }
  int SetUnits(const QkUnitsValue* v) override {
    return Int("SetUnits", std::to_string(v->value) + " " + std::to_string(v->code));
  }
  // Only the first name is logged, and SetCustomColors likewise logs only the first colour;
  // differences in later entries don't show.
  int SetFaceNames(const CQkFaceNames* v) override { return Int("SetFaceNames", v->names[0]); }
  int SetCustomColors(const CQkColors16* v) override { return Int("SetCustomColors", std::to_string(v->colors[0])); }
  int SetTextScale(const float* v) override { return Int("SetTextScale", std::to_string(*v)); }
  int SetScriptOffset(const float* v) override { return Int("SetScriptOffset", std::to_string(*v)); }
  int SetUnitLength(const float* v) override { return Int("SetUnitLength", std::to_string(*v)); }
  void DrawText(const std::string& text, const POINT* p, int markup) override {
    Log("DrawText", text + " " + P(p, 1) + " " + std::to_string(markup));
  }
  int GetTextExtent(const std::string& text, SIZE* size, int markup) override {
    // The width comes from the place and the height from the answer: place 2 with answer 7 gives
    // 20 by 7.
    if (long a = Answer("GetTextExtent")) *size = {static_cast<int16_t>(10 * place_), static_cast<int16_t>(a)};
    return Int("GetTextExtent", text + " " + std::to_string(markup));
  }
  int GetTextBounds(const std::string& text, POINT* first, POINT*, int markup) override {
    // Only the first point is written, with the place as its x; the second stays as the caller
    // left it.
    if (Answer("GetTextBounds")) *first = {static_cast<int16_t>(place_), 0};
    return Int("GetTextBounds", text + " " + std::to_string(markup));
  }
  int SelectFont(CQkGdiFont* f) override { return Int("SelectFont", H(f)); }
  int GetFont(CQkGdiFont** holder) override {
    // With `font` unset the holder is handed null although the result is still non-zero.
    if (Answer("GetFont")) QkHandOut(holder, font);
    return Int("GetFont", "");
  }
  int SetOutlineFont(CQkObject* f) override { return Int("SetOutlineFont", H(f)); }
  int GetOutlineFont(CQkObject**) override { return Int("GetOutlineFont", ""); }
  COLORREF ColorIndexToRGB(QkColorIndex index) override {
    // The scripted answer is itself the colour, so the default answer gives 1 for any index.
    return static_cast<COLORREF>(Int("ColorIndexToRGB", std::to_string(index)));
  }
  // The handle is just a number that identifies the target: place 1 gives 41. A zero answer gives
  // 0.
  HDC GetHDC() override { return Int("GetHDC", "") ? static_cast<HDC>(40 + place_) : 0; }
  // The handle passed in is not logged.
  int ReleaseHDC(HDC) override { return Int("ReleaseHDC", ""); }
  int IsPrinting() override { return Int("IsPrinting", ""); }
  // Returns the scripted answer, not the previous flags; nothing is stored for GetSurfaceFlags to
  // read back.
  uint32_t SetSurfaceFlags(uint32_t f) override { return Int("SetSurfaceFlags", std::to_string(f)); }
  uint32_t GetSurfaceFlags() override { return Int("GetSurfaceFlags", ""); }
  CQkDrawingSurface* GetTargetSurface() override { return Int("GetTargetSurface", "") ? this : nullptr; }
  // The item is left out of the log; only the rectangle and aspect appear.
  int DrawOleItem(CQkClientItem*, const QkRect* r, int aspect) override {
    return Int("DrawOleItem", R(r) + " " + std::to_string(aspect));
  }

 private:
  static std::string R(const QkRect* r) {
    return std::to_string(r->x0) + " " + std::to_string(r->y0) + " " + std::to_string(r->x1) + " " +
           std::to_string(r->y1);
  }
  // Every point of the polygons, then how many polygons there are.
  static std::string Poly(const POINT* p, const int16_t* c, int n) {
    // Only the sum of the counts reaches the log: counts {3, 4} give "7", the seven points, then
    // "2", and {4, 3} would read the same.
    int total = 0;
    for (int i = 0; i < n; ++i) total += c[i];
    return P(p, total) + " " + std::to_string(n);
  }
  static std::string P(const POINT* p, int n) {
    // The count comes first, so one point (3, 4) reads "1 3 4" and an empty list reads "0",
    // distinct from "null".
    if (!p) return "null";
    std::string out = std::to_string(n);
    for (int i = 0; i < n; ++i) out += " " + std::to_string(p[i].x) + " " + std::to_string(p[i].y);
    return out;
  }
  std::string H(const void* object) const {
    auto it = names.find(object);
    return it != names.end() ? it->second : object ? "object" : "null";
  }
  long Answer(const std::string& name) const {
    auto it = answers.find(name);
    // Presence decides, not value, so an entry of 0 scripts a failure while `answer` stays
    // non-zero.
    return it != answers.end() ? it->second : answer;
  }
  void Log(const char* name, const std::string& args) {
    // Without arguments no trailing space is added: "t1 SaveClip".
    log_->push_back("t" + std::to_string(place_) + " " + name + (args.empty() ? "" : " " + args));
  }
  int Int(const char* name, const std::string& args) {
    Log(name, args);
    return static_cast<int>(Answer(name));
  }
  int Convert(const char* name, POINT* p, int n) {
    // Logged before the points are shifted, so the line shows the caller's input. With place 2,
    // the point (10, 5) is logged as "1 10 5" and comes back as (12, 5).
    Log(name, P(p, n));
    long a = Answer(name);
    // A zero answer stops the loop at once and leaves the points unchanged.
    for (int i = 0; a && i < n; ++i) p[i].x = static_cast<int16_t>(p[i].x + place_);
    return static_cast<int>(a);
  }
  std::vector<std::string>* log_;
  int place_;
};
