// The drawing surfaces of the graph editor: the one interface every graph
// object draws through, the surface that draws into a device context, the
// reference-counted GDI holder, the display-list record base, fonts and text
// layouts. The records themselves and the render queue are in qkrecords.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "qkcmd.h"
#include "qkgsys.h"
#include "qkutl.h"
#include "win/win.h"

// QkRect, the logical rectangle, is in qkcmd.h.

// What a device-context surface draws for.
enum QkOutputKind : int16_t {
  kQkOutputDirect = 1,     // direct drawing
  kQkOutputExact = 2,      // exact drawing on a device
  kQkOutputMetafile = 3,   // metafile for the clipboard and OLE
  kQkOutputExport = 4,     // metafile for export
  kQkOutputEps = 5,        // EPS
};

// Colour indices: 0-15 standard, 16-31 custom, 50-174 the table.
using QkColorIndex = int16_t;

// A reference-counted holder of one GDI handle, deleted with the holder.
class CQkGdiObject : public CQkObject, public CQkTaskAllocated {
 public:
  explicit CQkGdiObject(HGDIOBJ handle = 0) : handle(handle) {}
  ~CQkGdiObject() override;
  HGDIOBJ handle;
};

class CQkDrawingSurface;
class CQkPolyPolygonRecord;

// One recorded drawing call, replayed onto a surface.
class CQkDrawRecord : public CQkObject, public CQkTaskAllocated {
 public:
  virtual int Replay(CQkDrawingSurface* target);
  // Bounds in the logical units of the recorded call: 1 when written.
  virtual int16_t GetBounds(RECT* bounds);
};

// ---------------------------------------------------------------- fonts

// A font description: a LOGFONT and 94 bytes carried along with it, then a
// word. Heights are in the surface's logical units (455 per inch on sheets).
class CQkLogicalFont : public CQkObject, public CQkTaskAllocated {
 public:
  static constexpr size_t kExtraBytes = 94;
  static constexpr size_t kSerializedBytes = sizeof(LOGFONT) + kExtraBytes + 2;

  CQkLogicalFont();
  CQkLogicalFont(const CQkLogicalFont& other);
  CQkLogicalFont& operator=(const CQkLogicalFont& other);
  // A new copy, or null when there is no memory for one.
  CQkLogicalFont* Duplicate() const;
  // The 146 bytes, 16-bit fields little-endian. A face read without a
  // terminator in its 32 bytes gets one in its last byte.
  void Serialize(CArchive& archive);

  LOGFONT font{};
  BYTE extra[kExtraBytes]{};
  uint16_t word = 0;

  static const CRuntimeClass runtimeClass;  // "CQkLogicalFont", schema 0
};

// A GDI font made from a description. Its metrics are filled when it is
// selected into a surface.
class CQkGdiFont : public CQkObject, public CQkTaskAllocated {
 public:
  ~CQkGdiFont() override;
  // Makes a font into the holder (dropping what it held); 0 with the holder
  // empty when none could be made.
  static int Create(const CQkLogicalFont* font, CQkGdiFont** holder);

  HFONT handle = 0;
  CQkLogicalFont description;
  TEXTMETRIC metrics{};
};

// Resolves an even-odd polygon set against the rectangle into polygons to be
// drawn one by one. 1: ready (none to start with, arrays untouched; or the
// caller's arrays freed with the task hooks and replaced). 0: nothing to draw
// (the arrays may have been freed and set null). A bottom of 0 means the
// rectangle 0, 0, 6500, 6500.
int QkResolvePolyPolygon(POINT** points, int16_t** counts, int16_t* polygons, int16_t left, int16_t top,
                         int16_t right, int16_t bottom);

// An outline font a surface may hold (SetOutlineFont): while it does, text
// runs are drawn as filled glyph outlines, each control point passed through
// TransformPoint in the surface's logical units. A held object of another
// class draws them untransformed.
class CQkOutlineFont : public CQkObject, public CQkTaskAllocated {
 public:
  virtual void TransformPoint(float& x, float& y) = 0;
};

// An embedded item that draws itself; there is no OLE.
class CQkClientItem {
 public:
  virtual ~CQkClientItem() = default;
  virtual int Draw(CDC* dc, const RECT* rect, int aspect) = 0;
};

using QkScreenCallback = void (*)(CQkObject* data);

// The drawing interface. Every operation has a default, so a surface
// overrides only what it does. Results "int" are 1 for success, 0 otherwise.
class CQkDrawingSurface : public CQkCmdTarget {
 public:
  CQkDrawingSurface();
  ~CQkDrawingSurface() override;

  const QKCMDMAP* GetCommandMap() const override;

  virtual int GetClipBounds(QkRect* bounds);
  virtual int SaveClip();
  virtual int RestoreClip();
  virtual int IntersectClipRect(const QkRect* rect);
  virtual int IntersectClipRoundRect(const QkRect* rect, const POINT* corner);
  virtual int IntersectClipPolygon(const POINT* points, int count);
  virtual int IntersectClipPolyPolygon(const POINT* points, const int16_t* counts, int polygons);
  virtual int IntersectClipEllipse(const QkRect* rect);
  virtual int IntersectClipChord(const QkRect* rect, const POINT* start, const POINT* end);
  virtual int IntersectClipPie(const QkRect* rect, const POINT* start, const POINT* end);
  virtual int SelectClipRegion(CQkGdiObject* region);
  virtual int GetClipRegion(CQkGdiObject** holder);
  virtual int SetSavedClipRegion(CQkGdiObject* region);
  virtual int GetSavedClipRegion(CQkGdiObject** holder);
  virtual int CallOnScreen(QkScreenCallback callback, CQkObject* data);
  virtual int SetClipRect(QkRect rect);
  virtual int GetClipRect(QkRect* rect);
  virtual int SetRasterOp(int rop);
  virtual int SetOutputKind(int kind);
  virtual int LogicalToDevice(POINT* points, int count);
  virtual int DeviceToLogical(POINT* points, int count);
  virtual int IsRectVisible(const QkRect* rect);
  virtual void MoveTo(const POINT* point);
  virtual void LineTo(const POINT* point);
  virtual void DrawRectangle(const QkRect* rect);
  virtual void DrawRoundRect(const QkRect* rect, const POINT* corner);
  virtual void DrawArc(const QkRect* rect, const POINT* start, const POINT* end);
  virtual void DrawCircle(const POINT* centre, float radius);
  virtual void DrawEllipse(const QkRect* rect);
  virtual void DrawPolyline(const POINT* points, int count);
  virtual void DrawPolygon(const POINT* points, int count);
  virtual void DrawPolyPolygon(const POINT* points, const int16_t* counts, int polygons);
  virtual void BeginPolyPolygon();
  virtual void AddPolyPolygonPart(const POINT* points, int count);
  virtual void EndPolyPolygon();
  virtual void DrawChord(const QkRect* rect, const POINT* start, const POINT* end);
  virtual void DrawPie(const QkRect* rect, const POINT* start, const POINT* end);
  virtual int DrawRecord(CQkDrawRecord* record);
  virtual int SetLineWidth(const int16_t* width);
  virtual int SetLineColor(const QkColorIndex* color);
  virtual int SetLineStyle(const int16_t* style);
  virtual int SetFillColor(const QkColorIndex* color);
  virtual int SetFillPattern(const int16_t* pattern);
  virtual int SetPatternLineStyle(const int16_t* style);
  virtual int SetPatternLineWidth(const int16_t* width);
  virtual int SetPatternColor(const QkColorIndex* color);
  virtual int SetUnits(const QkUnitsValue* units);
  virtual int SetFaceNames(const CQkFaceNames* faces);
  virtual int SetCustomColors(const CQkColors16* colors);
  virtual int SetTextScale(const float* scale);
  virtual int SetScriptOffset(const float* offset);
  virtual int SetUnitLength(const float* length);
  virtual void DrawText(const std::string& text, const POINT* baseline, int markup);
  virtual int GetTextExtent(const std::string& text, SIZE* size, int markup);
  virtual int GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup);
  virtual int SelectFont(CQkGdiFont* font);
  virtual int GetFont(CQkGdiFont** holder);
  virtual int SetOutlineFont(CQkObject* font);
  virtual int GetOutlineFont(CQkObject** holder);
  virtual COLORREF ColorIndexToRGB(QkColorIndex index);
  virtual HDC GetHDC();
  virtual int ReleaseHDC(HDC dc);
  virtual int IsPrinting();
  virtual uint32_t SetSurfaceFlags(uint32_t flags);
  virtual uint32_t GetSurfaceFlags();
  virtual CQkDrawingSurface* GetTargetSurface();
  virtual int DrawOleItem(CQkClientItem* item, const QkRect* rect, int aspect);
  // Texts in this colour from now on; null: in the line colour again, as a
  // surface starts.
  virtual int SetTextColor(const QkColorIndex* color);

  static const QKCMDMAP commandMap;

 private:
  uint32_t flags_ = 0;
};

// Stores object in a counted holder: a reference to the new object first,
// then the old one's dropped. A null object leaves the holder empty.
template <class T>
void QkHandOut(T** holder, T* object) {
  if (object) object->AddReference();
  T* old = *holder;
  *holder = object;
  if (old) old->ReleaseReference();
}

class CQkDCSurface;

// ---------------------------------------------------------------- markup text
// Codes in a text drawn or measured with the markup flag (every other
// character is text; N is the run of digits after the code):
//   #  bold on/off            `  italic on/off        ^  wide characters on/off
//   [  up a superscript level, or back from a subscript (four levels at most)
//   ]  down a subscript level, or back from a superscript
//   \N face: 0 the text's own, 1-4 the surface's face names
//   |N text colour of colour index N     ~N the character of code N (1-255)
//   @  the next character is text
// A code without its digits is dropped; other numbers are read and ignored.

// A run as it is output: where its baseline starts (turned about the start
// point by the font's escapement), its text, and its box in the text's own
// frame (x0, baseline - descent, x0 + width, baseline + em height).
using QkTextRunCallback = int (*)(int x, int y, const char* text, const QkRect* box, void* data);

// Splits the text into runs of one font and baseline and hands each to the
// callback (null: parse only), the surface's fonts and text colour changed
// as the codes say; the starting font is selected again at the end. 1 when
// at least one run was output.
int QkTextMarkup(CQkDCSurface* surface, int x, int y, const char* text, QkTextRunCallback callback, void* data);

// "Arial" becomes "Helvetica", "Courier New" "Courier" and "Times New
// Roman" "Times" (exact comparison); the name's 32nd byte becomes 0 always.
void QkMapPostScriptFace(char* face, size_t size = LF_FACESIZE);
// 1 and a copy (task memory, freed with UtlTaskFree) with a backslash before
// each "(", ")" and "\"; 0 and null when the text holds none of them.
int QkEscapePostScriptText(const char* text, char** out);

// The surface that draws into a device context.
class CQkDCSurface : public CQkDrawingSurface {
 public:
  // dc may be null (then the surface has no DC and fails quietly); window,
  // when given, gets the DC back at ReleaseDC.
  CQkDCSurface(CDC* dc, void* owner, HWND window);
  ~CQkDCSurface() override;

  const QKCMDMAP* GetCommandMap() const override;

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
  int SelectClipRegion(CQkGdiObject* region) override;
  int GetClipRegion(CQkGdiObject** holder) override;
  int SetSavedClipRegion(CQkGdiObject* region) override;
  int GetSavedClipRegion(CQkGdiObject** holder) override;
  int CallOnScreen(QkScreenCallback callback, CQkObject* data) override;
  int SetClipRect(QkRect rect) override;
  int GetClipRect(QkRect* rect) override;
  int SetRasterOp(int rop) override;
  int SetOutputKind(int kind) override;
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
  int SetOutlineFont(CQkObject* font) override;
  int GetOutlineFont(CQkObject** holder) override;
  COLORREF ColorIndexToRGB(QkColorIndex index) override;
  HDC GetHDC() override;
  int ReleaseHDC(HDC dc) override;
  int IsPrinting() override;
  int DrawOleItem(CQkClientItem* item, const QkRect* rect, int aspect) override;
  int SetTextColor(const QkColorIndex* color) override;
  virtual void ReleaseDC();

  // Every colour of a range answered as one colour while on; the word is
  // returned.
  int OverrideTableColors(int on, COLORREF color);
  int OverrideStandardColors(int on, COLORREF color);

  void DrawText(const std::string& text, const POINT* baseline, int markup) override;
  int GetTextExtent(const std::string& text, SIZE* size, int markup) override;
  int GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) override;
  int SelectFont(CQkGdiFont* font) override;
  int GetFont(CQkGdiFont** holder) override;
  // Draws one run at its baseline start with the selected font: as glyph
  // outlines while an outline font is held, else as device text (on EPS
  // output with PostScript faces and escapes).
  int DrawTextRun(int x, int y, const std::string& text);
  friend int QkTextMarkup(CQkDCSurface* surface, int x, int y, const char* text, QkTextRunCallback callback,
                          void* data);

  static const QKCMDMAP commandMap;

  // Read-only views for callers that test the state.
  bool HasDC() const { return current_ != nullptr; }
  int OutputKind() const { return outputKind_; }
  int16_t UnitLength() const { return unitLength_; }
  const CQkFaceNames& FaceNames() const { return faceNames_; }

 protected:
  // Does the surface select clip regions into the DC?
  bool SelectsClip() const;
  // Does it use pattern brushes for its output?
  bool UsesPatternBrushes() const;
  int MakePen(COLORREF color, int width, bool draw);
  int MakeBrush(COLORREF color, bool solid);
  int IntersectClipWith(HRGN region);
  int DrawPatternLines(const QkRect* bounds);
  void PolygonLine(POINT from, POINT to);
  void DrawJoin(POINT l, POINT m, POINT n, int width);
  void ArcOutline(const QkRect* rect, const POINT* start, const POINT* end);
  void DrawSector(const QkRect* rect, const POINT* start, const POINT* end, bool pie);
  void OutputPolyPolygon(const POINT* points, const int16_t* counts, int polygons, bool withClip);
  int EffectiveWidth(int width);
  void FreeOverrides();
  // Lines drawn as polygons: filled in the line colour with a thin outline.
  struct Ink {
    int16_t width, style, pattern;
    QkColorIndex fill;
  };
  Ink UseLineInk();
  void RestoreInk(const Ink& ink);
  // A shape goes to GDI at once when a GDI pen can draw its outline.
  bool DirectPath() const;
  // The layered path's fill: line width 0, and the shape without an outline
  // (and without its pattern unless keepPattern) when there is a fill.
  void FillLayer(bool keepPattern, const std::function<void()>& gdi);
  bool HasPatternLines() const { return fillPattern_ != 0 && patternColor_ != -1; }
  int NumColors();
  QkColorIndex TextColorIndex() const { return ownTextColor_ ? textColor_ : lineColor_; }

 private:
  void* owner_;
  HWND window_;
  CDC* current_ = nullptr;
  CDC dc_;

  int16_t lineColor_ = 0, lineWidth_ = 0, lineStyle_ = 1, fillColor_ = -1, fillPattern_ = 0;
  int16_t patternLineStyle_ = 1, patternLineWidth_ = 0, patternColor_ = 0, outputKind_ = 1;
  int16_t textColor_ = 0;
  bool ownTextColor_ = false;  // texts in textColor_, not the line colour

  HPEN previousPen_ = 0, pen_ = 0;
  HBRUSH previousBrush_ = 0, brush_ = 0;

  POINT current_point_{0, 0}, previous_point_{0, 0};
  int16_t dashPhase_ = 0, continuation_ = 0, joinStyle_ = 0;

  CQkObject* outlineFont_ = nullptr;
  CQkGdiFont* font_ = nullptr;
  bool fontsReplaced_ = false;
  HFONT replacedOutFont_ = 0, replacedAttribFont_ = 0;
  CQkGdiObject* savedClip_ = nullptr;
  CQkGdiObject* clip_ = nullptr;

  COLORREF* tableOverride_ = nullptr;
  COLORREF* standardOverride_ = nullptr;
  int16_t tableOverrideOn_ = 0, standardOverrideOn_ = 0;
  const COLORREF* standardColors_;
  const COLORREF* tableColors_;

  CQkPolyPolygonRecord* pending_ = nullptr;
  QkUnitsValue units_{0.0f, 0};
  CQkColors16 customColors_;
  CQkFaceNames faceNames_;
  float textScale_ = 0, scriptOffset_ = 0;
  int16_t unitLength_ = 0;
  QkRect clipRect_{0, 0, 0, 0};
};

// ---------------------------------------------------------------- text layouts

// The state one drawing of a layout shares among its elements.
struct QkTextDrawState {
  int16_t shift = 0;  // the baseline shift of scripts
};

// An element of a text layout, in layout coordinates: x to the right and y
// down from the upper-left corner of the layout's box.
class CQkTextElement : public CQkObject, public CQkTaskAllocated {
 public:
  // Draws into the box (sheet coordinates, y up), turned by the angle in
  // tenths of a degree about the origin.
  virtual void Draw(QkTextDrawState* state, CQkDrawingSurface* surface, const QkRect* box, const POINT* origin,
                    int16_t angle) = 0;
  // Where a layout point goes on the sheet.
  static POINT Place(int px, int py, const QkRect* box, const POINT* origin, int16_t angle);
};

class CQkTextLineElement : public CQkTextElement {
 public:
  void Draw(QkTextDrawState* state, CQkDrawingSurface* surface, const QkRect* box, const POINT* origin,
            int16_t angle) override;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  QkColorIndex color = 0;
  int16_t width = 0;
};

class CQkTextStringElement : public CQkTextElement {
 public:
  void Draw(QkTextDrawState* state, CQkDrawingSurface* surface, const QkRect* box, const POINT* origin,
            int16_t angle) override;
  CString text;
  int16_t x = 0, y = 0;
  QkColorIndex color = 0;
};

// Selects the font of a style: flags 1 underline, 2 bold, 4 italic, 8
// strikeout, 0x10 superscript, 0x20 subscript.
class CQkTextStyle : public CQkTextElement {
 public:
  void Draw(QkTextDrawState* state, CQkDrawingSurface* surface, const QkRect* box, const POINT* origin,
            int16_t angle) override;
  CString face;
  int16_t flags = 0;
  int16_t size = 0;   // points
  int16_t angle = 0;  // tenths of a degree
};

// The items a text source enumerates; lengths in twips.
struct QkTextBoxItem {  // type 1
  int32_t left, top, right, bottom;
};
struct QkTextLineItem {  // type 3
  int32_t x1, y1, x2, y2;
  int16_t width;
};
struct QkTextStringItem {  // type 4
  int32_t x, y;
  int32_t reserved;
  const char* text;
};
struct QkTextStyleItem {  // type 5
  const char* face;
  int16_t flags, size, angle;
};
using QkTextItemCallback = int (*)(int16_t type, const void* item, int16_t first, int16_t second, void* data);

// A formatted text that hands out its items one by one.
class CQkTextSource {
 public:
  virtual ~CQkTextSource() = default;
  virtual void EnumerateItems(QkTextItemCallback callback, void* data) = 0;
};

// A layout: its elements in order, and its extent in logical units.
class CQkTextElementList : public CQkObject, public CQkTaskAllocated {
 public:
  int Add(CQkTextElement* element);
  // 0 for a null source, which keeps the list; else the list is built anew.
  int Build(CQkTextSource* source);
  int Draw(CQkDrawingSurface* surface, const QkRect* box, const POINT* origin, int16_t angle);
  int GetExtent(int16_t* width, int16_t* height) const;
  int SetExtent(int16_t width, int16_t height);
  int GetCount() const { return elements_.GetCount(); }
  // The source's callback: 0 when making the item's element raised.
  static int ItemCallback(int16_t type, const void* item, int16_t first, int16_t second, void* data);

 private:
  CQkList elements_{10};
  int16_t width_ = 0, height_ = 0;
};

// The chord polygon of a rectangle and two points: the part of the rectangle
// on the right of the line start -> end, walked counter-clockwise with y up.
// Gives the number of points (at most 6), 0 when there is none.
int QkChordPolygon(const QkRect& rect, POINT start, POINT end, POINT* out);

// The per-task holder of the current-surface slot, registered at load.
class CQkCurrentSurfaceSlot : public CQkTaskHolder, public CQkTaskAllocated {
 public:
  static int Factory(CQkTaskHolder** holder);
  void OnTaskInit() override;
  void OnTaskRelease() override {}
  void OnTaskIdle() override;
  void OnTaskEnter() override {}
  void OnTaskLeave() override {}

 private:
  CQkDrawingSurface* surface_ = nullptr;
};
