// Outline text: each character of a run is taken as its TrueType outline
// from the attribute DC, its control points are placed, turned and passed
// through the outline font's transform, its splines are flattened at device
// resolution, and the contours are filled as one poly-polygon.
//
// The native outline, as GetGlyphOutline gives it, contour by contour:
//
//   TTPOLYGONHEADER  cb (bytes of the contour, header included), dwType 24,
//                    pfxStart (16.16 x, y)
//   TTPOLYCURVE      wType 1 line or 2 quadratic spline, cpfx, cpfx points
//   TTPOLYCURVE      ... up to cb bytes
//
// A glyph becomes one polygon per contour: its start, the points its curves
// emit and the start again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "polygon_internal.h"
#include "surface_internal.h"

namespace {

// Draws a run of text by filling the outlines of its characters. QkDrawOutlineText sets line and
// fill, enlarges a small font, and takes each character through LoadGlyph, BuildPolygons and Draw
// on one shared CQkGlyphOutline. BuildPolygons overwrites the loaded control points with placed
// ones, so a glyph has to be loaded again before it is built again. Its counting and writing walks
// both go through WalkOutline and EmitCurve, which keeps the allocated and written point numbers
// equal. Splines are cut into points by QkFlattenQuadratic, which hands them back through a
// callback.
constexpr int kMostCharacters = 199;  // a run draws at most these

int32_t ToFixed(double v) {
  double f = std::trunc(v * 65536.0);
  return static_cast<int32_t>(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}
// Joins the signed whole part and the unsigned fraction: -0.5 is held as value -1 and fract 32768,
// which gives -32768. The shift is unsigned so that no negative number is shifted.
int32_t Raw(const FIXED& f) { return int32_t(uint32_t(uint16_t(f.value)) << 16 | f.fract); }
double FromFixed(const FIXED& f) { return Raw(f) / 65536.0; }
FIXED Fixed(int32_t v) { return {static_cast<uint16_t>(v & 0xFFFF), static_cast<int16_t>(uint32_t(v) >> 16)}; }
int16_t Short(double v) { return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0)); }

int Escapement(CQkDrawingSurface* surface) {
  CQkGdiFont* font = nullptr;
  surface->GetFont(&font);
  int escapement = font ? font->description.font.lfEscapement : 0;
  QkHandOut<CQkGdiFont>(&font, nullptr);
  return escapement;
}

// Calls visit(point) for every control point of the outline, and
// curve(type, points, count) for every curve, contour by contour between
// start(point) and end().
template <class Start, class Curve, class End>
void WalkOutline(BYTE* buffer, uint32_t size, Start start, Curve curve, End end) {
  for (uint32_t at = 0; at + sizeof(TTPOLYGONHEADER) <= size;) {
    TTPOLYGONHEADER header;
    std::memcpy(&header, buffer + at, sizeof header);
    // A cb of 0 would keep the walk from advancing, and one beyond the remaining bytes would lead
    // it past the buffer; a bad size ends the walk.
    if (header.cb < sizeof header || header.cb > size - at) break;
    if (header.dwType == TT_POLYGON_TYPE) {
      start(reinterpret_cast<POINTFX*>(buffer + at + 8));
      for (uint32_t c = at + sizeof header; c + 4 <= at + header.cb;) {
        WORD type, count;
        std::memcpy(&type, buffer + c, 2);
        std::memcpy(&count, buffer + c + 2, 2);
        uint32_t bytes = 4 + 8u * count;
        if (bytes > at + header.cb - c) break;
        curve(type, reinterpret_cast<POINTFX*>(buffer + c + 4), count);
        c += bytes;
      }
      end();
    }
    at += header.cb;
  }
}

// The points a contour's curves emit after the point before them.
template <class Emit>
void EmitCurve(WORD type, const POINTFX* pts, int count, int32_t (&current)[2], Emit emit) {
  if (type == TT_PRIM_LINE) {
    for (int i = 0; i < count; ++i) {
      emit(Raw(pts[i].x), Raw(pts[i].y));
      current[0] = Raw(pts[i].x), current[1] = Raw(pts[i].y);
    }
  } else if (type == TT_PRIM_QSPLINE) {
    // The last point of a spline record is its end on the curve, not a control, so 3 points make
    // two splines.
    for (int i = 0; i + 1 < count; ++i) {
      int32_t control[2] = {Raw(pts[i].x), Raw(pts[i].y)};
      int32_t to[2] = {Raw(pts[i + 1].x), Raw(pts[i + 1].y)};
      // Between two neighbouring controls the curve passes through their midpoint: x 0 and 65536
      // meet at 32768. The last spline ends on the given point instead. The sum is 64-bit because
      // two 32-bit coordinates can overflow.
      if (i + 1 < count - 1) {
        to[0] = static_cast<int32_t>((int64_t(control[0]) + to[0]) >> 1);
        to[1] = static_cast<int32_t>((int64_t(control[1]) + to[1]) >> 1);
      }
      QkFlattenQuadratic(current, control, to, -1,
                         [](int32_t x, int32_t y, void* data) { (*static_cast<Emit*>(data))(x, y); }, &emit);
      current[0] = to[0], current[1] = to[1];
    }
  }
}

// Emits the 2^level points after the first one, which the caller already has; the last lands on
// (x2, y2). Coordinates come in with 6 fractional bits and leave as 16.16. A negative level is
// replaced by one chosen from the bend.
void Flatten(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int level,
             QkFixedPointSink sink, void* data) {
  int64_t ddx = x0 - 2 * x1 + x2, ddy = y0 - 2 * y1 + y2;
  if (level < 0) {
    int64_t ax = std::llabs(ddx), ay = std::llabs(ddy);
    int64_t flatness = 2 * std::max(ax, ay) + std::min(ax, ay);
    // Halving the parameter step divides the deviation by four, so each added level shifts
    // flatness by 2 bits. A bend of 640 (10 units) along one axis gives 1280, then 320, then 80:
    // level 3, 8 points. The cap of 8 limits a spline to 256 points.
    level = 1;
    while (flatness > 128) ++level, flatness >>= 2;
    level = std::min(level, 8);
  }
  // At level 6 the shift below would be -2, so the spline is halved until level 5, where it is 0.
  // Level 8 thus becomes 8 pieces of 32 points.
  if (level >= 6) {
    int64_t qx = (x0 + x1 + 1) >> 1, qy = (y0 + y1 + 1) >> 1;
    int64_t rx = (x1 + x2 + 1) >> 1, ry = (y1 + y2 + 1) >> 1;
    int64_t mx = (x0 + 2 * x1 + x2 + 2) >> 2, my = (y0 + 2 * y1 + y2 + 2) >> 2;
    Flatten(x0, y0, qx, qy, mx, my, level - 1, sink, data);
    Flatten(mx, my, rx, ry, x2, y2, level - 1, sink, data);
    return;
  }
  // Forward differences at scale N^2, N = 2^level points.
  int64_t n = int64_t(1) << level;
  int64_t vx = x0 * n * n, vy = y0 * n * n;
  // The step from k = 0 to 1; later steps grow by 2 * ddx. With x 0, 64, 128 at level 1, vx runs
  // 0, 256, 512, and a shift of 8 gives 65536 and 131072, that is 1.0 and 2.0.
  int64_t fx = ddx - (x0 - x1) * 2 * n, fy = ddy - (y0 - y1) * 2 * n;
  int shift = 10 - 2 * level;
  for (int64_t k = 0; k < n; ++k) {
    vx += fx, vy += fy;
    auto back = [&](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v * (int64_t(1) << shift), INT32_MIN, INT32_MAX));
    };
    sink(back(vx), back(vy), data);
    fx += 2 * ddx, fy += 2 * ddy;
  }
}

}  // namespace

// Takes 16.16 points when level is negative. With a level given the coordinates are not shifted,
// so they must already have 6 fractional bits for 16.16 to come out.
void QkFlattenQuadratic(const int32_t (&p0)[2], const int32_t (&p1)[2], const int32_t (&p2)[2], int level,
                        QkFixedPointSink sink, void* data) {
  int64_t v[6] = {p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]};
  if (level < 0)
    for (int64_t& c : v) c >>= 10;  // 6 fractional bits are kept
  Flatten(v[0], v[1], v[2], v[3], v[4], v[5], level, sink, data);
}

// ---------------------------------------------------------------- the glyph record

CQkGlyphOutline::~CQkGlyphOutline() { CQkGlyphOutline::ReleaseOutline(); }

int16_t CQkGlyphOutline::GetBounds(RECT*) { return 0; }

void CQkGlyphOutline::FreePolygons() {
  UtlTaskFree(std::exchange(points, nullptr));
  UtlTaskFree(std::exchange(counts, nullptr));
  polygons = 0;
  totalPoints = 0;
}

// Polygons go with the outline they were built from. LoadGlyph starts here, so after a failed load
// BuildPolygons and Draw find nothing, and the previous character is not drawn again.
void CQkGlyphOutline::ReleaseOutline() {
  UtlFree(std::exchange(outline, nullptr));
  outlineSize = 0;
  code = 0;
  FreePolygons();
}

void CQkGlyphOutline::LoadGlyph(CDC* dc, uint32_t character) {
  ReleaseOutline();
  try {
    HDC attrib = dc->m_hAttribDC;
    ::GetCharABCWidths(attrib, character, character, &widths);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // With no buffer the call only tells the size needed. A blank has no outline and draws
    // nothing, yet later characters keep their place because the advance is measured from the
    // text.
    DWORD size = ::GetGlyphOutline(attrib, character, GGO_NATIVE, &metrics, 0, nullptr, &identity);
    if (size == 0 || size == GDI_ERROR) return;
    outline = static_cast<BYTE*>(UtlAlloc(size));
    if (!outline) return;
    outlineSize = size;
    DWORD got = ::GetGlyphOutline(attrib, character, GGO_NATIVE, &metrics, size, outline, &identity);
    if (got == 0 || got == GDI_ERROR) {
      ReleaseOutline();
      return;
    }
    code = character;
  } catch (const std::exception& e) {
    ReleaseOutline();
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
}

void CQkGlyphOutline::BuildPolygons(float scaleX, float scaleY, POINT origin, CQkDrawingSurface* surface, CDC* dc) {
  FreePolygons();
  if (!outline || outlineSize == 0) return;
  try {
    int angle = ((-Escapement(surface)) % 3600 + 3600) % 3600;
    CQkObject* held = nullptr;
    surface->GetOutlineFont(&held);
    UtlRef<CQkObject> keep(held);
    QkHandOut<CQkObject>(&held, nullptr);
    auto* transform = dynamic_cast<CQkOutlineFont*>(keep.get());

    // Logical units per device unit, from the attribute DC's extents.
    HDC attrib = dc->m_hAttribDC;
    // Each extent packs x in the low word and y in the high one. A window of 1440 on a viewport of
    // 96 gives 15 logical units per device unit; the sign is dropped.
    DWORD we = ::GetWindowExt(attrib), ve = ::GetViewportExt(attrib);
    auto ratio = [](int16_t w, int16_t v) { return v ? std::fabs(float(w) / float(v)) : 1.0f; };
    float rx = ratio(LOWORD_S(we), LOWORD_S(ve)), ry = ratio(HIWORD_S(we), HIWORD_S(ve));
    double c = std::cos(angle * 3.141592654 / 1800), s = std::sin(angle * 3.141592654 / 1800);

    // The outline in device units of the surface, placed and turned.
    auto place = [&](POINTFX* p) {
      // Device units times rx are logical units, and dividing by the scale undoes the enlarged
      // font: 32 device units at rx 15 and scale 2 become 240.
      float x = float(FromFixed(p->x) * (rx / scaleX)), y = float(FromFixed(p->y) * (ry / scaleY));
      float tx, ty;
      switch (angle) {
        case 0: tx = x, ty = y; break;
        case 900: tx = -y, ty = x; break;
        case 1800: tx = -x, ty = -y; break;
        case 2700: tx = y, ty = -x; break;
        default: tx = float(x * c - y * s), ty = float(x * s + y * c);
      }
      tx += origin.x, ty += origin.y;
      if (transform) transform->TransformPoint(tx, ty);
      // Back to device units, 240 to 16 in that example, so that the flattening tolerance is a
      // device distance whatever the mapping.
      p->x = Fixed(ToFixed(tx * (1 / rx)));
      p->y = Fixed(ToFixed(ty * (1 / ry)));
    };
    WalkOutline(
        outline, outlineSize, place,
        [&](WORD, POINTFX* pts, int count) {
          for (int i = 0; i < count; ++i) place(&pts[i]);
        },
        [] {});

    // Counted first, then emitted in logical units.
    QkBlock<int32_t> perContour;
    int32_t current[2] = {0, 0}, counted = 0;
    bool ok = true;
    auto tally = [&](int32_t, int32_t) { ++counted; };
    WalkOutline(
        outline, outlineSize,
        [&](POINTFX* p) {
          current[0] = Raw(p->x), current[1] = Raw(p->y);
          // The start counts as one point and its closing repeat as another: a contour with one
          // line record of 3 points counts 5.
          counted = 1;
        },
        [&](WORD type, POINTFX* pts, int count) { EmitCurve(type, pts, count, current, tally); },
        [&] { ok = ok && perContour.Push(counted + 1); });
    if (!ok || perContour.empty() || perContour.size() > INT16_MAX) return;
    size_t total = 0;
    for (int32_t n : perContour) total += n;
    counts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * perContour.size()));
    std::memset(counts, 0, sizeof(int16_t) * perContour.size());
    points = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * total));
    std::memset(points, 0, sizeof(POINT) * total);
    for (size_t k = 0; k < perContour.size(); ++k) {
      if (perContour[k] > INT16_MAX) {
        FreePolygons();
        return;
      }
      counts[k] = static_cast<int16_t>(perContour[k]);
    }
    polygons = static_cast<int16_t>(perContour.size());
    totalPoints = static_cast<int32_t>(total);
    POINT* out = points;
    POINT first{};
    // out is not checked against total, so this walk must emit exactly what the tally walk
    // counted; a change to one needs the same change in the other.
    auto emit = [&](int32_t x, int32_t y) { *out++ = {Short(rx * double(x) / 65536), Short(ry * double(y) / 65536)}; };
    WalkOutline(
        outline, outlineSize,
        [&](POINTFX* p) {
          current[0] = Raw(p->x), current[1] = Raw(p->y);
          emit(current[0], current[1]);
          first = out[-1];
        },
        [&](WORD type, POINTFX* pts, int count) { EmitCurve(type, pts, count, current, emit); },
        [&] { *out++ = first; });
  } catch (const std::bad_alloc&) {
    FreePolygons();
  } catch (const std::exception& e) {
    FreePolygons();
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
}

void CQkGlyphOutline::Draw(int kind, CQkDrawingSurface* surface) {
  if (!points || totalPoints == 0 || !surface) return;
  if (kind >= kQkOutputExport) {
    // Exported outputs get hole-free polygons; a bottom of 0 keeps them all.
    if (!QkResolvePolyPolygon(&points, &counts, &polygons, 0, 0, 0, 0)) return;
    // The resolver gets the addresses of the arrays and of the count, so the total is summed again
    // from what it left.
    totalPoints = 0;
    for (int16_t i = 0; i < polygons; ++i) totalPoints += counts[i];
  }
  surface->DrawPolyPolygon(points, counts, polygons);
}

// ---------------------------------------------------------------- the driver

void QkAdvanceByPrefix(CQkDrawingSurface* surface, CDC* dc, POINT* position, const std::u32string& prefix,
                       float scale) {
  if (prefix.empty() || !position) return;
  // The last character starts at the width of the prefix less its own width: 50 and 12 at scale 2
  // give 19. For a single character both are equal and the position stays.
  std::string all = QkUtf8(prefix), last = QkUtf8(prefix.substr(prefix.size() - 1));
  SIZE whole{}, one{};
  HDC attrib = dc->m_hAttribDC;
  if (!::GetTextExtentPoint(attrib, all.data(), static_cast<int>(all.size()), &whole) ||
      !::GetTextExtentPoint(attrib, last.data(), static_cast<int>(last.size()), &one))
    return;
  double d = std::trunc((whole.cx - one.cx) / double(scale) + 0.5);
  double a = -Escapement(surface) * 3.141592654 / 1800;
  // Rounded half up, as the runs of markup text are placed, so that a
  // turned run keeps its advances whichever way it points.
  position->x = static_cast<int16_t>(position->x + std::floor(d * std::cos(a) + 0.5));
  position->y = static_cast<int16_t>(position->y + std::floor(d * std::sin(a) + 0.5));
}

// Selects the earlier font back at the end, but leaves the line and fill attributes it set.
// request->position is read and not moved.
void QkDrawOutlineText(const QkOutlineTextRequest* request) {
  if (!request || !request->surface || !request->dc || !request->text || !request->position) return;
  CQkDrawingSurface* surface = request->surface;
  int16_t one = 1, zero = 0;
  QkColorIndex color = request->color;
  surface->SetLineStyle(&one);
  surface->SetLineWidth(&zero);
  surface->SetFillPattern(&zero);
  surface->SetLineColor(&color);
  surface->SetFillColor(&color);

  CQkGlyphOutline* made = nullptr;
  try {
    made = new CQkGlyphOutline;
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return;
  }
  UtlRef<CQkGlyphOutline> glyph(made);
  CQkGdiFont* font = nullptr;
  CQkGdiFont* small = nullptr;
  try {
    surface->GetFont(&font);
    float scale = 1;
    // Text under 32 device units is outlined from a font 32 units high.
    if (font) {
      int h = std::abs(font->description.font.lfHeight);
      POINT a[2] = {{0, 0}, {0, static_cast<int16_t>(h)}};
      surface->LogicalToDevice(a, 2);
      // A font 240 units high at 15 logical units per device unit has 16 device units; 32 device
      // units are l = 480, so scale becomes 2, which QkAdvanceByPrefix and BuildPolygons divide
      // out again.
      if (h > 0 && std::abs(a[0].y - a[1].y) < 32) {
        POINT b[2] = {{0, 0}, {32, 32}};
        surface->DeviceToLogical(b, 2);
        int l = std::abs(b[0].y - b[1].y);
        CQkLogicalFont copy(font->description);
        copy.font.lfHeight = static_cast<int16_t>(-l);
        copy.font.lfWidth = static_cast<int16_t>(std::trunc(double(copy.font.lfWidth) * l / h));
        if (l > 0 && CQkGdiFont::Create(&copy, &small)) {
          surface->SelectFont(small);
          scale = float(l) / float(h);
        }
      }
    }
    std::u32string text = WinTextCodes(request->text, std::strlen(request->text)), prefix;
    for (size_t k = 0; k < text.size() && k < kMostCharacters && text[k]; ++k) {
      // Each character is placed from the start of the run by the whole prefix, so rounding does
      // not add up along the text.
      POINT at = *request->position;
      prefix += text[k];
      QkAdvanceByPrefix(surface, request->dc, &at, prefix, scale);
      glyph->LoadGlyph(request->dc, text[k]);
      glyph->BuildPolygons(scale, scale, at, surface, request->dc);
      glyph->Draw(request->kind, surface);
    }
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
  // Reached after an exception too; the enlarged font is deselected before its reference is given
  // up.
  if (small) surface->SelectFont(font);
  QkHandOut<CQkGdiFont>(&small, nullptr);
  QkHandOut<CQkGdiFont>(&font, nullptr);
}
