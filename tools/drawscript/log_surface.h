// drawscript's logging targets: a device-context surface that prints each
// call it is given as "tK NAME ARGS" in the script's own argument forms, with
// " -> RESULT" for operations with a result. The failing kind prints the same
// lines but draws nothing and answers 0 to every operation with a result.
// Calls the surface makes on itself while it works are not printed; a record
// given to DrawRecord prints the calls it replays.
#pragma once

#include <functional>
#include <string>

#include "qksurface.h"

// Overrides the surface's operations one by one. An operation of the base that isn't overridden
// here prints no line of its own and doesn't raise depth_, so the overrides it calls do print. A
// new override must go through Void, Answer or Int to keep the count and the failing mode right.
class LogSurface : public CQkDCSurface {
 public:
  // The name a font or region goes by in the script ("null" for none).
  using Namer = std::function<std::string(const void* object)>;
  // The dc and window go to the base class, place becomes the K of "tK", and fail picks the
  // failing kind for the object's whole life. The namer must hold a callable, because calling an
  // empty std::function throws.
  LogSurface(CDC* dc, HWND window, int place, bool fail, Namer namer);

  // On a failing target an output argument, here and in the other getters, is left as the caller
  // set it, so the return value has to be checked first.
  int GetClipBounds(QkRect* bounds) override;
  int SaveClip() override;
  int RestoreClip() override;
  int IntersectClipRect(const QkRect* rect) override;
  int IntersectClipRoundRect(const QkRect* rect, const POINT* corner) override;
  int IntersectClipPolygon(const POINT* points, int count) override;
  int IntersectClipPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  int IntersectClipEllipse(const QkRect* rect) override;
  int IntersectClipChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  int IntersectClipPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  // The namer sees the address of the CQkGdiObject, while SelectFont passes that of the
  // CQkGdiFont. A namer that looks objects up by address must store them under the same pointer
  // types.
  int SelectClipRegion(CQkGdiObject* region) override;
  int GetClipRegion(CQkGdiObject** holder) override;
  int SetSavedClipRegion(CQkGdiObject* region) override;
  int GetSavedClipRegion(CQkGdiObject** holder) override;
  int CallOnScreen(QkScreenCallback callback, CQkObject* data) override;
  int SetClipRect(QkRect rect) override;
  int GetClipRect(QkRect* rect) override;
  int SetRasterOp(int rop) override;
  int SetOutputKind(int kind) override;
  // Logs the points as they were before the conversion.
  int LogicalToDevice(POINT* points, int count) override;
  int DeviceToLogical(POINT* points, int count) override;
  int IsRectVisible(const QkRect* rect) override;
  void MoveTo(const POINT* point) override;
  void LineTo(const POINT* point) override;
  void DrawRectangle(const QkRect* rect) override;
  void DrawRoundRect(const QkRect* rect, const POINT* corner) override;
  void DrawArc(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawCircle(const POINT* centre, float radius) override;
  void DrawEllipse(const QkRect* rect) override;
  void DrawPolyline(const POINT* points, int count) override;
  void DrawPolygon(const POINT* points, int count) override;
  // The length of points is the sum of the positive counts; the logging reads that many.
  void DrawPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  void BeginPolyPolygon() override;
  void AddPolyPolygonPart(const POINT* points, int count) override;
  void EndPolyPolygon() override;
  void DrawChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  int SetLineWidth(const int16_t* width) override;
  int SetLineColor(const QkColorIndex* color) override;
  int SetLineStyle(const int16_t* style) override;
  int SetFillColor(const QkColorIndex* color) override;
  int SetFillPattern(const int16_t* pattern) override;
  int SetPatternLineStyle(const int16_t* style) override;
  int SetPatternLineWidth(const int16_t* width) override;
  int SetPatternColor(const QkColorIndex* color) override;
  int SetUnits(const QkUnitsValue* units) override;
  int SetFaceNames(const CQkFaceNames* faces) override;
  int SetCustomColors(const CQkColors16* colors) override;
  int SetTextScale(const float* scale) override;
  int SetScriptOffset(const float* offset) override;
  int SetUnitLength(const float* length) override;
  void DrawText(const std::string& text, const POINT* baseline, int markup) override;
  int GetTextExtent(const std::string& text, SIZE* size, int markup) override;
  int GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) override;
  int SelectFont(CQkGdiFont* font) override;
  int GetFont(CQkGdiFont** holder) override;
  int SetOutlineFont(CQkObject* font) override;
  int GetOutlineFont(CQkObject** holder) override;
  // Answers 0, which is black, on a failing target.
  COLORREF ColorIndexToRGB(QkColorIndex index) override;
  HDC GetHDC() override;
  int ReleaseHDC(HDC dc) override;
  int IsPrinting() override;
  uint32_t SetSurfaceFlags(uint32_t flags) override;
  uint32_t GetSurfaceFlags() override;
  CQkDrawingSurface* GetTargetSurface() override;
  int DrawOleItem(CQkClientItem* item, const QkRect* rect, int aspect) override;

 private:
  // Builds the part of the line before any " -> "; printing is left to Void and Answer.
  std::string Line(const char* name, const std::string& args) const;
  // These templates are defined in the .cpp, so only code there can use them.
  template <class F>
  void Void(const char* name, const std::string& args, F base);
  template <class R, class F, class Show>
  R Answer(const char* name, const std::string& args, F base, Show show);
  template <class F>
  int Int(const char* name, const std::string& args, F base);

  // Number after the "t" at the start of each line, which tells apart several targets that write
  // to the same output.
  int place_;
  // When set, the base class is not called by any override.
  bool fail_;
  Namer namer_;
  // How many base calls are running right now. Lines are printed only at 0, and Nested alone
  // changes it, so it returns to 0 after each outermost call.
  int depth_ = 0;
};
