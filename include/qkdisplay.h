// Surfaces that draw nothing themselves: the recording surface, which turns
// every call into a display-list record; the batched surface, which draws its
// records onto a target a batch at a time; and the composite, which hands
// every call to up to three targets.
#pragma once

#include <cstdint>
#include <string>

#include "qkrecords.h"

// ---------------------------------------------------------------- recording

// Records every drawing, clip and attribute call onto its list, in call
// order, and asks its target for what cannot wait for a replay: text
// measurement, the device context and the target surface. With no list
// attached nothing is recorded. A record that could not be made or appended
// (std::bad_alloc, CArchiveException) is lost and its call reports 0; any
// other exception passes on.
class CQkRecordingSurface : public CQkDrawingSurface {
 public:
  // The target may be null; a reference is added to it.
  explicit CQkRecordingSurface(CQkDrawingSurface* target);
  CQkRecordingSurface(CQkDrawingSurface* target, CQkRenderQueue* list);
  // Stops the list, hands back a device context still held, then lets go
  // of the target, the fonts and the list.
  ~CQkRecordingSurface() override;

  const QKCMDMAP* GetCommandMap() const override;

  // Takes a reference to the list (not null), drops the previous one and
  // resets the new one: empty and running.
  void SetList(CQkRenderQueue* list);
  CQkRenderQueue* GetList() const { return list_; }

  // Recorded; 1, also without a list, or 0 when the record was lost.
  int SaveClip() override;
  int RestoreClip() override;
  int IntersectClipRect(const QkRect* rect) override;
  int IntersectClipRoundRect(const QkRect* rect, const POINT* corner) override;
  int IntersectClipPolygon(const POINT* points, int count) override;
  int IntersectClipPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  int IntersectClipEllipse(const QkRect* rect) override;
  int IntersectClipChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  int IntersectClipPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  int SelectClipRegion(CQkGdiObject* region) override;
  int SetSavedClipRegion(CQkGdiObject* region) override;
  int CallOnScreen(QkScreenCallback callback, CQkObject* data) override;
  int SetLineWidth(const int16_t* width) override;
  int SetLineColor(const QkColorIndex* color) override;
  int SetLineStyle(const int16_t* style) override;
  int SetFillColor(const QkColorIndex* color) override;
  int SetTextColor(const QkColorIndex* color) override;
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
  // Once recorded, the font becomes the current font (the outline font).
  int SelectFont(CQkGdiFont* font) override;
  int SetOutlineFont(CQkObject* font) override;

  // MoveTo only moves the current point; LineTo records a line from it.
  void MoveTo(const POINT* point) override;
  void LineTo(const POINT* point) override;
  void DrawRectangle(const QkRect* rect) override;
  void DrawRoundRect(const QkRect* rect, const POINT* corner) override;
  void DrawArc(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawCircle(const POINT* centre, float radius) override;
  void DrawEllipse(const QkRect* rect) override;
  void DrawPolyline(const POINT* points, int count) override;
  void DrawPolygon(const POINT* points, int count) override;
  void DrawPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  void DrawChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawText(const std::string& text, const POINT* baseline, int markup) override;
  // Parts gather into one pending poly-polygon, appended at the end.
  void BeginPolyPolygon() override;
  void AddPolyPolygonPart(const POINT* points, int count) override;
  void EndPolyPolygon() override;
  // Appends the record itself; 0 for a null record or when it was lost.
  int DrawRecord(CQkDrawRecord* record) override;
  // The previous raster operation; the new one is kept even when lost.
  int SetRasterOp(int rop) override;
  int SetOutputKind(int kind) override;  // 0

  // Answered here, not recorded.
  int SetClipRect(QkRect rect) override;    // 1
  int GetClipRect(QkRect* rect) override;   // 1, the rectangle untouched
  COLORREF ColorIndexToRGB(QkColorIndex index) override;  // 0
  int GetFont(CQkGdiFont** holder) override;
  int GetOutlineFont(CQkObject** holder) override;
  // Measured on the target with the current font, the target's own font put
  // back afterwards: the target's answer, 0 without a target or when the
  // target has no font.
  int GetTextExtent(const std::string& text, SIZE* size, int markup) override;
  int GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) override;
  // The target's device context, taken at the first of nested calls and
  // handed back at the last; 0 without a target. ReleaseHDC gives 0 for a
  // handle other than the one kept.
  HDC GetHDC() override;
  int ReleaseHDC(HDC dc) override;
  CQkDrawingSurface* GetTargetSurface() override;  // no reference added

  static const QKCMDMAP commandMap;

 protected:
  // Builds the record and appends it: 1, or 0 when it was lost.
  template <class Make>
  int Record(Make make);
  // Measures with the current font selected into the target.
  template <class Measure>
  int MeasureOnTarget(Measure measure);

  CQkRenderQueue* list_ = nullptr;
  CQkPolyPolygonRecord* pending_ = nullptr;
  POINT point_{0, 0};
  CQkGdiFont* font_ = nullptr;
  CQkDrawingSurface* target_;
  int16_t dcCount_ = 0;
  HDC dc_ = 0;
  int16_t rop_ = R2_COPYPEN;
  CQkObject* outlineFont_ = nullptr;
};

// ---------------------------------------------------------------- batched

// A recording surface with a queue of its own, drawn onto the target once it
// holds as many records as the limit. Each batch starts from the attributes,
// font and clip in force when it began; after each flush during drawing a
// user break is raised to the caller (CQkUserBreak), once the batch is drawn.
// What is left is drawn when the surface is destroyed; a break pending then
// stays pending.
class CQkBatchedSurface : public CQkRecordingSurface {
 public:
  CQkBatchedSurface(CQkDrawingSurface* target, int16_t limit);
  ~CQkBatchedSurface() override;

  const QKCMDMAP* GetCommandMap() const override;

  // Recorded, then the flush check when recording succeeded: 1, else 0.
  int SaveClip() override;
  int RestoreClip() override;
  int IntersectClipRect(const QkRect* rect) override;
  int IntersectClipRoundRect(const QkRect* rect, const POINT* corner) override;
  int IntersectClipPolygon(const POINT* points, int count) override;
  int IntersectClipPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  int IntersectClipEllipse(const QkRect* rect) override;
  int IntersectClipChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  int IntersectClipPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  int SelectClipRegion(CQkGdiObject* region) override;
  int SetSavedClipRegion(CQkGdiObject* region) override;
  int CallOnScreen(QkScreenCallback callback, CQkObject* data) override;
  // Recorded, then the flush check.
  void LineTo(const POINT* point) override;
  void DrawRectangle(const QkRect* rect) override;
  void DrawRoundRect(const QkRect* rect, const POINT* corner) override;
  void DrawArc(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawCircle(const POINT* centre, float radius) override;
  void DrawEllipse(const QkRect* rect) override;
  void DrawPolyline(const POINT* points, int count) override;
  void DrawPolygon(const POINT* points, int count) override;
  void DrawPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  void EndPolyPolygon() override;
  void DrawChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  // Recorded, the value kept as the current one, then the flush check.
  int SetLineWidth(const int16_t* width) override;
  int SetLineColor(const QkColorIndex* color) override;
  int SetLineStyle(const int16_t* style) override;
  int SetFillColor(const QkColorIndex* color) override;
  int SetFillPattern(const int16_t* pattern) override;
  int SetPatternLineStyle(const int16_t* style) override;
  int SetPatternLineWidth(const int16_t* width) override;
  int SetPatternColor(const QkColorIndex* color) override;
  // Recorded; the kind given before (0 the first time).
  int SetOutputKind(int kind) override;
  // Recorded; the font becomes current even when the record was lost.
  int SelectFont(CQkGdiFont* font) override;
  // The first of nested calls draws what is pending first.
  HDC GetHDC() override;
  int IsPrinting() override;  // the target's answer, 0 without one
  // Replays the record onto this surface, call by call.
  int DrawRecord(CQkDrawRecord* record) override;

  // After the interface: plain text, then two operations that answer 0.
  virtual void DrawPlainText(const std::string& text, const POINT* baseline);
  virtual int ReservedOperation1(void* first, void* second);
  virtual int ReservedOperation2(void* first, void* second);

  static const QKCMDMAP commandMap;

 private:
  // An attribute as it was when the batch began, and as it is now.
  struct Pair {
    int16_t start, current;
  };
  // Flushes when the list holds the limit, or when it is stopped and not
  // empty; the user-break poll follows unless poll is false.
  void FlushCheck(bool poll = true);
  void Flush();
  int SetPair(Pair* pair, const int16_t* value, int recorded);
  int AfterClip(int recorded);

  int16_t limit_;
  Pair lineColor_{0, 0}, lineWidth_{1, 1}, lineStyle_{1, 1}, fillColor_{0, 0}, fillPattern_{0, 0};
  Pair patternColor_{0, 0}, patternLineStyle_{0, 0}, patternLineWidth_{0, 0};
  int16_t outputKind_ = 0;
  CQkGdiFont* startFont_ = nullptr;
  CQkGdiObject* startSavedClip_ = nullptr;
  CQkGdiObject* startClip_ = nullptr;
  int16_t flushing_ = 0;
  int16_t startRop_ = R2_COPYPEN;
};

// ---------------------------------------------------------------- composite

// Copies the four words of a rectangle; gives the destination.
QkRect* QkCopyRect(QkRect* destination, const QkRect* source);

// Hands every call to up to three targets, in the order first, second,
// third; null targets are skipped. Setters and clips answer 1 when any
// target did; SetRasterOp and SetOutputKind give the last present target's
// answer; GetTextExtent stops at the first target that measured;
// GetClipRect, GetTextBounds and ColorIndexToRGB ask the first target only;
// GetTargetSurface gives the first non-null answer. Device contexts,
// printing, flags, clip regions and records are the base surface's.
class CQkCompositeSurface : public CQkDrawingSurface {
 public:
  CQkCompositeSurface(CQkDrawingSurface* first, CQkDrawingSurface* second, CQkDrawingSurface* third);
  ~CQkCompositeSurface() override;

  const QKCMDMAP* GetCommandMap() const override;

  int SaveClip() override;
  int RestoreClip() override;
  int IntersectClipRect(const QkRect* rect) override;
  int IntersectClipRoundRect(const QkRect* rect, const POINT* corner) override;
  int IntersectClipPolygon(const POINT* points, int count) override;
  int IntersectClipPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  int IntersectClipEllipse(const QkRect* rect) override;
  int IntersectClipChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  int IntersectClipPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  int SelectClipRegion(CQkGdiObject* region) override;
  int SetSavedClipRegion(CQkGdiObject* region) override;
  int CallOnScreen(QkScreenCallback callback, CQkObject* data) override;
  int SetClipRect(QkRect rect) override;
  // Each target converts its own copy of the points; the caller gets the
  // first successful conversion.
  int LogicalToDevice(POINT* points, int count) override;
  int DeviceToLogical(POINT* points, int count) override;
  int IsRectVisible(const QkRect* rect) override;
  int SetLineWidth(const int16_t* width) override;
  int SetLineColor(const QkColorIndex* color) override;
  int SetLineStyle(const int16_t* style) override;
  int SetFillColor(const QkColorIndex* color) override;
  int SetTextColor(const QkColorIndex* color) override;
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
  int SelectFont(CQkGdiFont* font) override;
  // Every target writes the one holder: the last present target's object.
  int GetFont(CQkGdiFont** holder) override;
  int SetOutlineFont(CQkObject* font) override;
  int GetOutlineFont(CQkObject** holder) override;

  void MoveTo(const POINT* point) override;
  void LineTo(const POINT* point) override;
  void DrawRectangle(const QkRect* rect) override;
  void DrawRoundRect(const QkRect* rect, const POINT* corner) override;
  void DrawArc(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawCircle(const POINT* centre, float radius) override;
  void DrawEllipse(const QkRect* rect) override;
  void DrawPolyline(const POINT* points, int count) override;
  void DrawPolygon(const POINT* points, int count) override;
  void DrawPolyPolygon(const POINT* points, const int16_t* counts, int polygons) override;
  void BeginPolyPolygon() override;
  void AddPolyPolygonPart(const POINT* points, int count) override;
  void EndPolyPolygon() override;
  void DrawChord(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawPie(const QkRect* rect, const POINT* start, const POINT* end) override;
  void DrawText(const std::string& text, const POINT* baseline, int markup) override;

  int SetRasterOp(int rop) override;
  int SetOutputKind(int kind) override;
  int GetTextExtent(const std::string& text, SIZE* size, int markup) override;
  int GetClipRect(QkRect* rect) override;
  int GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) override;
  COLORREF ColorIndexToRGB(QkColorIndex index) override;
  CQkDrawingSurface* GetTargetSurface() override;

  static const QKCMDMAP commandMap;

 private:
  template <class Call>
  int AnySuccess(Call call);
  template <class Call>
  void Broadcast(Call call);
  template <class Call>
  int Convert(POINT* points, int count, Call call);

  CQkDrawingSurface* targets_[3];
};
