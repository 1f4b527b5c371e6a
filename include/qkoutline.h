// Outline text and the polygon resolver: text runs drawn as filled glyph
// outlines, and even-odd polygon sets turned into simple polygons without
// holes that lie inside a rectangle.
//
// Points and counts cross this interface as 16-bit values; inside, ring
// lists, counts and boundary positions are 32-bit. Results "int" are as each
// call says.
#pragma once

#include <cstdint>

#include "qksurface.h"

// ---------------------------------------------------------------- ring lists
// One array of two-word entries. A ring is a header {n, flag} followed by n
// points {x, y}, the last equal to the first. A negative n marks a dropped
// ring: later steps skip it (its |n| points still follow) and the conversion
// back leaves it out. Flags: 0 as built; after nesting 1 an outer ring
// (clockwise with y growing downward) and 0 a hole (counter-clockwise).
struct QkRingEntry {
  int32_t a;  // header: the point count n; point: x
  int32_t b;  // header: the flag; point: y
};

// The rectangle of the resolver: left, top, right, bottom; points on its
// boundary are inside.
struct QkClipRect {
  int32_t left, top, right, bottom;
};

class QkRingList {
 public:
  QkRingList() = default;
  ~QkRingList();
  QkRingList(QkRingList&& other) noexcept;
  QkRingList& operator=(QkRingList&& other) noexcept;
  QkRingList(const QkRingList&) = delete;
  QkRingList& operator=(const QkRingList&) = delete;

  // Room for this many entries in all; 0 when the memory cannot be had.
  int Reserve(int32_t entries);
  // Appends a ring of n points (closing point included); 0 on failure.
  int Append(const QkRingEntry* points, int32_t n, int32_t flag);
  // A copy into out; 0 on failure.
  int CopyTo(QkRingList* out) const;
  void Clear();

  QkRingEntry* entries = nullptr;  // QKUTL memory block
  int32_t count = 0;               // entries in use
  int32_t rings = 0;               // rings, dropped ones included
  int32_t capacity = 0;
};

// The entry index of the ring after the one whose header is at `at`.
inline int32_t QkNextRing(const QkRingList& list, int32_t at) {
  int32_t n = list.entries[at].a;
  return at + 1 + (n < 0 ? -n : n);
}

// 1, or 0 with message 45502 "drawing polygon" when the list cannot grow.
int QkBuildRingList(const POINT* points, const int16_t* counts, int polygons, QkRingList* list);
// Splits every self-crossing ring in place; 1, or 0 with message 45502
// when the list cannot grow.
int QkSplitSelfCrossings(QkRingList* list);
// Splits the ring whose header is at `at` at its first crossing: 0 when it
// was split, 1 when it has none, -1 when the list cannot grow.
int QkSplitRingAtCrossing(QkRingList* list, int32_t at);
// The first crossing of a ring of n points in (l, j) order, by the index or
// by trying every pair (both find the same): 1 with l, j and the crossing,
// 0 when there is none, -1 when the index cannot be made.
struct QkRingCrossing {
  int32_t l, j;
  int32_t x, y;
  bool touching;  // the ring passes point l twice
};
int QkFindRingCrossing(const QkRingEntry* points, int32_t n, bool indexed, QkRingCrossing* out);
// Rewrites the list in nesting order with flags and orientations set: the
// number of outer rings, 0 for an empty list, -1 when memory runs out.
int QkNestRings(QkRingList* list, const QkClipRect& rect);
// 1 clockwise, -1 counter-clockwise, 0 undecided.
int QkRingOrientation(const QkRingEntry* points, int32_t n);
// Reverses the points in place, the first point staying first.
void QkReverseRing(QkRingEntry* points, int32_t n);
// New arrays (task memory) of every ring with a positive count, in list
// order; 0 when the list holds no point, an array cannot be made or a count
// does not fit 16 bits.
int QkRingListToPolyPolygon(const QkRingList& list, POINT** points, int16_t** counts, int16_t* polygons);

// ---------------------------------------------------------------- clipping to a rectangle
// The position of a point on the boundary, growing counter-clockwise (y
// downward) from 0 at the right-bottom corner: the right side first, then
// the top, the left, and any other point as on the bottom.
int32_t QkBoundaryPosition(const QkClipRect& rect, int32_t x, int32_t y);
// 1 right, 2 top, 3 left, 4 bottom of a position taken modulo the perimeter.
int QkBoundarySide(const QkClipRect& rect, int32_t position);

// One edge against the rectangle: 0 inside, 1 enters, 2 leaves, 3 crosses,
// 4 outside, 5 enters at a single point, 6 leaves from a single point; p
// and r are the clipped start and end.
int QkClipSegment(const QkClipRect& rect, POINT from, POINT to, POINT* p, POINT* r);
// Does the rectangle's right-top corner lie inside the ring?
bool QkRectInsideRing(const QkClipRect& rect, const QkRingEntry* points, int32_t n);
// Clips a nested list in place: the number of outer rings left, 0 when none
// is left, -1 when memory runs out (the list is then emptied).
int QkClipRingsToRect(QkRingList* list, const QkClipRect& rect);
// Replaces a clipped list that has holes by its vertical strips: the number
// of rings, -1 when memory runs out.
int QkCutHolesIntoStrips(QkRingList* list, const QkClipRect& rect);

// ---------------------------------------------------------------- outline text
// What a surface hands the outline-text driver.
struct QkOutlineTextRequest {
  CQkDrawingSurface* surface;
  CDC* dc;  // its attribute DC is the one asked
  int16_t kind;
  QkColorIndex color;
  const char* text;  // UTF-8, one glyph per code point
  const POINT* position;  // the run's baseline start, logical
};

// Draws the run as filled glyph polygons: at most 199 characters, resolved
// into simple polygons on kinds 4 and 5.
void QkDrawOutlineText(const QkOutlineTextRequest* request);

// Emits the points of one quadratic spline after its start point, in 16.16
// fixed point. Level -1 takes 16.16 points and chooses the subdivision from
// the curve's flatness; a level of 0 or more takes points already shifted
// right by 10 bits, as the halves of a split are passed on.
using QkFixedPointSink = void (*)(int32_t x, int32_t y, void* data);
void QkFlattenQuadratic(const int32_t (&p0)[2], const int32_t (&p1)[2], const int32_t (&p2)[2], int level,
                        QkFixedPointSink sink, void* data);

// Moves the position to the origin of the last character of the text so
// far: its width from the attribute DC, divided by the scale, along the
// font's escapement.
void QkAdvanceByPrefix(CQkDrawingSurface* surface, CDC* dc, POINT* position, const std::u32string& prefix,
                       float scale);

// One glyph at a time, as the driver reuses it for every character of a run.
class CQkGlyphOutline : public CQkDrawRecord {
 public:
  ~CQkGlyphOutline() override;
  int16_t GetBounds(RECT* bounds) override;  // 0: it has no bounds
  // Frees the outline and the polygons; the code and the size become 0.
  virtual void ReleaseOutline();
  // Fills the polygons through the surface, resolved first on kinds 4 and up.
  virtual void Draw(int kind, CQkDrawingSurface* surface);

  // The character's outline from the attribute DC; released when it fails.
  void LoadGlyph(CDC* dc, uint32_t character);
  // The polygons in logical units at the origin, the outline scaled back by
  // (scaleX, scaleY) from a small-text font.
  void BuildPolygons(float scaleX, float scaleY, POINT origin, CQkDrawingSurface* surface, CDC* dc);

  uint32_t code = 0;
  ABC widths{};
  GLYPHMETRICS metrics{};
  BYTE* outline = nullptr;  // QKUTL memory block
  uint32_t outlineSize = 0;
  POINT* points = nullptr;  // task memory, so that the resolver can replace them
  int16_t* counts = nullptr;
  int16_t polygons = 0;
  int32_t totalPoints = 0;

 private:
  void FreePolygons();
};
