// The painting back end: QPainter on an RGB32 image, antialiasing off, with
// the pen, brush, raster operation and clip already resolved.
#include <QPainterPathStroker>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "win_internal.h"

namespace win {
namespace {

// The 8x8 bits of Qt's hatch patterns, read once so that an opaque hatch can
// paint its lines and gaps in one pass.
const QImage& HatchMask(int hatch) {
  static QImage masks[HS_DIAGCROSS + 1];
  QImage& m = masks[hatch];
  if (m.isNull()) {
    static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    m = QImage(8, 8, QImage::Format_RGB32);
    m.fill(Qt::white);
    QPainter p(&m);
    p.fillRect(QRect(0, 0, 8, 8), QBrush(Qt::black, styles[hatch]));
  }
  return m;
}

Qt::BrushStyle HatchStyle(int hatch) {
  static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                          Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  return styles[hatch];
}

// A two-colour texture: black bits of the mask in one colour, white in the other.
QBrush TwoColour(const QImage& mask, QRgb black, QRgb white) {
  QImage tex(mask.size(), QImage::Format_RGB32);
  for (int y = 0; y < mask.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(tex.scanLine(y));
    for (int x = 0; x < mask.width(); ++x) out[x] = (mask.pixel(x, y) & 0xFFFFFF) ? white : black;
  }
  return QBrush(tex);
}

QBrush MakeBrush(const DCObj& d, const BrushObj& b, bool* has) {
  *has = true;
  auto rgb = [&](COLORREF c) { return ToQColor(DeviceColor(d, c)).rgb(); };
  switch (b.log.lbStyle) {
    case BS_SOLID: return QBrush(QColor::fromRgb(rgb(b.log.lbColor)));
    case BS_HATCHED:
      if (d.bkMode == OPAQUE) return TwoColour(HatchMask(b.log.lbHatch), rgb(b.log.lbColor), rgb(d.bkColor));
      return QBrush(QColor::fromRgb(rgb(b.log.lbColor)), HatchStyle(b.log.lbHatch));
    case BS_PATTERN:
      if (b.patternMono) return TwoColour(*b.pattern, rgb(d.textColor), rgb(d.bkColor));
      if (d.Mono()) {
        QImage img = b.pattern->copy();
        for (int y = 0; y < img.height(); ++y)
          for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rgb(FromQRgb(img.pixel(x, y))));
        return QBrush(img);
      }
      return QBrush(*b.pattern);
    default: *has = false; return QBrush();
  }
}

void ForceColour(PaintState& st, int rop) {
  // R2_BLACK and R2_WHITE paint a fixed colour whatever the pen or brush.
  if (rop != R2_BLACK && rop != R2_WHITE) return;
  COLORREF c = rop == R2_BLACK ? 0 : RGB(255, 255, 255);
  st.pen.color = c;
  if (st.hasBrush) st.brush = QBrush(ToQColor(c));
}

QPen QtPen(const PaintPen& pen) {
  QPen p(ToQColor(pen.color));
  p.setWidth(pen.width);
  if (pen.width <= 1) {
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    switch (pen.style) {
      case PS_DASH: p.setDashPattern({18, 6}); break;
      case PS_DOT: p.setDashPattern({3, 3}); break;
      case PS_DASHDOT: p.setDashPattern({9, 6, 3, 6}); break;
      case PS_DASHDOTDOT: p.setDashPattern({9, 3, 3, 3, 3, 3}); break;
      default: break;
    }
  } else {
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  }
  return p;
}

QPainter* Begin(DCObj& d, const PaintState& st) {
  if (st.rop == R2_NOP || !d.canvas || d.canvas->closed) return nullptr;
  QPainter& p = d.canvas->Paint();
  if (st.hasClip)
    p.setClipRegion(st.clip);
  else
    p.setClipping(false);
  ApplyRop(p, st.rop);
  p.setBrushOrigin(0, 0);
  return &p;
}

bool g_fastPaths = true;
RasterFastPathCounts g_fastPathCounts;

// Drawing a pixel twice leaves what drawing it once does.
bool Idempotent(int rop) {
  switch (rop) {
    case R2_COPYPEN:
    case R2_BLACK:
    case R2_WHITE:
    case R2_NOTCOPYPEN:
    case R2_MASKPEN:
    case R2_MERGEPEN:
    case R2_MASKNOTPEN:
    case R2_MERGENOTPEN: return true;
    default: return false;
  }
}

bool FastRaster(const DCObj& d, const PaintState& st) {
  return g_fastPaths && d.canvas && !d.Vector() && !d.canvas->image.isNull() && Idempotent(st.rop);
}

// A long polyline goes out in pieces of this many points, so that no single
// stroke grows with the data (a wide pen's outline is filled at once). Each
// piece starts one point before the end of the previous one: the segment
// they share is drawn twice, and every joint is inside a piece, joined there
// as the whole line joins it. Wider pens are never dashed.
constexpr size_t kPiecePoints = 256;

void StrokeInPieces(QPainter& p, const QPen& pen, const std::vector<QPoint>& pts) {
  p.setPen(pen);
  for (size_t first = 0; first + 2 < pts.size(); first += kPiecePoints - 2, ++g_fastPathCounts.pieces)
    p.drawPolyline(pts.data() + first, static_cast<int>(std::min(kPiecePoints, pts.size() - first)));
}

// ---------------------------------------------------------------- stamped shapes
// A small filled and outlined shape (a marker, mostly) is drawn once into an
// image of its own and then copied wherever the same shape, colours and pen
// come again at a whole-pixel offset.
constexpr int kLargestStamp = 96;
constexpr size_t kStampCacheSize = 256;

void AppendBytes(std::string& key, const void* data, size_t n) { key.append(static_cast<const char*>(data), n); }

void AppendPath(std::string& key, const QPainterPath& path, QPointF origin) {
  const int fillRule = path.fillRule();
  AppendBytes(key, &fillRule, sizeof fillRule);
  const int n = path.elementCount();
  AppendBytes(key, &n, sizeof n);
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    const double v[3] = {double(e.type), e.x - origin.x(), e.y - origin.y()};
    AppendBytes(key, v, sizeof v);
  }
}

std::unordered_map<std::string, QImage>& StampCache() {
  static std::unordered_map<std::string, QImage> cache;
  return cache;
}

// The key of an ellipse or a small polygon: a few words, made before any
// path is built, so that a marker met again costs a look-up and a copy.
struct StampKey {
  std::array<int32_t, 32> words{};
  bool operator==(const StampKey&) const = default;
};

struct StampKeyHash {
  size_t operator()(const StampKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (int32_t w : k.words) h = (h ^ static_cast<uint32_t>(w)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

std::unordered_map<StampKey, QImage, StampKeyHash>& ShapeStampCache() {
  static std::unordered_map<StampKey, QImage, StampKeyHash> cache;
  return cache;
}

void DrawShape(QPainter& p, const PaintState& st, const QPainterPath& fill, const QPainterPath& outline);

// Where a shape whose paths span box is stamped; false to draw it directly.
bool StampRoom(const DCObj& d, const PaintState& st, const QRectF& box, QRect* room) {
  if (!FastRaster(d, st) || st.rop != R2_COPYPEN) return false;
  if (st.hasBrush && st.brush.style() != Qt::SolidPattern) return false;  // patterns hang on the brush origin
  const int pad = (st.pen.null ? 0 : st.pen.width) + 2;
  if (box.width() + 2 * pad > kLargestStamp || box.height() + 2 * pad > kLargestStamp) return false;
  const QPoint origin(static_cast<int>(std::floor(box.left())) - pad, static_cast<int>(std::floor(box.top())) - pad);
  // Lines crossing the device's edge are cut there first, which moves their
  // pixels: only shapes wholly inside are stamped.
  *room = QRect(origin, QSize(static_cast<int>(std::ceil(box.width())) + 2 * pad + 1,
                              static_cast<int>(std::ceil(box.height())) + 2 * pad + 1));
  return d.canvas->image.rect().contains(*room);
}

QImage MakeStamp(const PaintState& st, const QRect& room, const QPainterPath& fill, const QPainterPath& outline) {
  QImage image(room.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawShape(p, st, fill.translated(-room.topLeft()), outline.translated(-room.topLeft()));
  p.end();
  return image;
}

void CopyStamp(DCObj& d, const PaintState& st, const QRect& room, const QImage& image) {
  if (QPainter* p = Begin(d, st)) p->drawImage(room.topLeft(), image);
  ++g_fastPathCounts.stamps;
}

// The pen and brush words every key starts with.
int PaintWords(const PaintState& st, int32_t* w) {
  w[0] = st.pen.null;
  w[1] = st.pen.width;
  w[2] = st.pen.style;
  w[3] = st.hasBrush;
  w[4] = static_cast<int32_t>(st.pen.null ? 0 : ToQColor(st.pen.color).rgb());
  w[5] = static_cast<int32_t>(st.hasBrush ? st.brush.color().rgba() : 0);
  return 6;
}

// Stamps the shape when it qualifies; false to draw it directly.
bool StampShape(DCObj& d, const PaintState& st, const QPainterPath& fill, const QPainterPath& outline) {
  if (!FastRaster(d, st) || st.rop != R2_COPYPEN) return false;
  const QRectF box = (st.hasBrush ? fill.controlPointRect() : QRectF()) | outline.controlPointRect();
  QRect room;
  if (!StampRoom(d, st, box, &room)) return false;
  const QPoint origin = room.topLeft();
  std::string key;
  int32_t words[6];
  PaintWords(st, words);
  AppendBytes(key, words, sizeof words);
  if (st.hasBrush) AppendPath(key, fill, origin);
  AppendPath(key, outline, origin);
  auto& cache = StampCache();
  auto found = cache.find(key);
  if (found == cache.end()) {
    if (cache.size() >= kStampCacheSize) cache.clear();
    found = cache.emplace(std::move(key), MakeStamp(st, room, fill, outline)).first;
  }
  CopyStamp(d, st, room, found->second);
  return true;
}

// Looks a keyed shape up: describe writes, after the paint words, what the
// shape is relative to the stamp's origin; build makes its paths, only for a
// new stamp. False when the shape does not qualify.
template <class Describe, class Build>
bool StampKeyed(DCObj& d, const PaintState& st, const QRectF& box, Describe describe, Build build) {
  QRect room;
  if (!StampRoom(d, st, box, &room)) return false;
  StampKey key;
  describe(room.topLeft(), key.words.data() + PaintWords(st, key.words.data()));
  auto& cache = ShapeStampCache();
  auto found = cache.find(key);
  if (found == cache.end()) {
    if (cache.size() >= kStampCacheSize) cache.clear();
    QPainterPath fill, outline;
    build(fill, outline);
    found = cache.emplace(key, MakeStamp(st, room, fill, outline)).first;
  }
  CopyStamp(d, st, room, found->second);
  return true;
}

// A double as two words, exactly.
int32_t* PutDouble(int32_t* w, double v) {
  std::memcpy(w, &v, sizeof v);
  return w + 2;
}

}  // namespace

bool SetRasterFastPaths(bool on) {
  const bool was = g_fastPaths;
  g_fastPaths = on;
  g_fastPathCounts = {};
  StampCache().clear();
  ShapeStampCache().clear();
  return was;
}

RasterFastPathCounts GetRasterFastPathCounts() { return g_fastPathCounts; }

void ApplyRop(QPainter& p, int rop) {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  switch (rop) {
    case R2_NOTMERGEPEN: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case R2_MASKNOTPEN: mode = QPainter::RasterOp_NotSourceAndDestination; break;
    case R2_NOTCOPYPEN: mode = QPainter::RasterOp_NotSource; break;
    case R2_MASKPENNOT: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case R2_NOT: mode = QPainter::RasterOp_NotDestination; break;
    case R2_XORPEN: mode = QPainter::RasterOp_SourceXorDestination; break;
    case R2_NOTMASKPEN: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case R2_MASKPEN: mode = QPainter::RasterOp_SourceAndDestination; break;
    case R2_NOTXORPEN: mode = QPainter::RasterOp_NotSourceXorDestination; break;
    case R2_MERGENOTPEN: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case R2_MERGEPENNOT: mode = QPainter::RasterOp_SourceOrNotDestination; break;
    case R2_MERGEPEN: mode = QPainter::RasterOp_SourceOrDestination; break;
    default: break;  // R2_COPYPEN, and R2_BLACK and R2_WHITE with their colour forced
  }
  p.setCompositionMode(mode);
}

PaintState ResolveState(const DCObj& d, bool withPen, bool withBrush) {
  PaintState st;
  // Page devices have no raster operations: all but R2_NOP copy.
  st.rop = d.Vector() && d.rop2 != R2_NOP ? R2_COPYPEN : d.rop2;
  st.hasClip = d.hasClip;
  st.clip = d.clip;
  if (withPen) {
    if (auto* pen = Get<PenObj>(d.pen, Kind::Pen); pen && pen->log.lopnStyle != PS_NULL) {
      st.pen.null = false;
      st.pen.width = PenWidthPx(d, pen->log.lopnWidth.x);
      int style = static_cast<int>(pen->log.lopnStyle);
      // Styled pens are cosmetic: wider ones draw solid.
      st.pen.style = st.pen.width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT ? PS_SOLID : style;
      st.pen.color = DeviceColor(d, pen->log.lopnColor);
    }
  }
  if (withBrush) {
    if (auto* brush = Get<BrushObj>(d.brush, Kind::Brush)) st.brush = MakeBrush(d, *brush, &st.hasBrush);
  }
  ForceColour(st, st.rop);
  return st;
}

PaintState ResolveBrushOnly(const DCObj& d, HBRUSH brush) {
  PaintState st;
  st.rop = R2_COPYPEN;
  st.hasClip = d.hasClip;
  st.clip = d.clip;
  if (auto* b = Get<BrushObj>(brush, Kind::Brush)) st.brush = MakeBrush(d, *b, &st.hasBrush);
  return st;
}

void PaintFill(DCObj& d, const PaintState& st, const QPainterPath& fill) {
  if (!st.hasBrush) return;
  if (QPainter* p = Begin(d, st)) p->fillPath(fill, st.brush);
}

void PaintStroke(DCObj& d, const PaintState& st, const QPainterPath& outline, bool) {
  if (st.pen.null) return;
  if (QPainter* p = Begin(d, st)) p->strokePath(outline, QtPen(st.pen));
}

void PaintShape(DCObj& d, const PaintState& st, const QPainterPath& fill, const QPainterPath& outline, bool closed) {
  (void)closed;
  if (StampShape(d, st, fill, outline)) return;
  if (QPainter* p = Begin(d, st)) DrawShape(*p, st, fill, outline);
}

// A wide pen's outline lies half its width either side of the line box.
// When that puts its edges on pixel centres (an odd width about whole
// coordinates, or any inside-frame pen, whose box is shrunk by width - 1),
// the rasteriser settles those pixels by the rounding of where the ellipse
// is, so the same ellipse differs from place to place: such ellipses are
// never stamped.
namespace {
bool OutlineOnPixelCentres(const PaintState& st, const QRectF& lineBox) {
  if (st.pen.null || st.pen.width < 2) return false;
  const auto odd = [&](double edge) { return (std::llround(2 * edge) + st.pen.width) % 2 != 0; };
  return odd(lineBox.left()) || odd(lineBox.top());
}
}  // namespace

void PaintEllipseShape(DCObj& d, const PaintState& st, const QRectF& fillBox, const QRectF& lineBox) {
  auto build = [&](QPainterPath& fill, QPainterPath& outline) {
    fill.addEllipse(fillBox);
    outline.addEllipse(lineBox);
  };
  // An ellipse's control points span its box, when the box is not empty.
  if (lineBox.width() > 0 && lineBox.height() > 0 && !OutlineOnPixelCentres(st, lineBox)) {
    auto describe = [&](QPoint o, int32_t* w) {
      *w++ = 1;
      for (const QRectF& r : {fillBox, lineBox}) {
        w = PutDouble(w, r.left() - o.x());
        w = PutDouble(w, r.top() - o.y());
        w = PutDouble(w, r.width());
        w = PutDouble(w, r.height());
      }
    };
    if (StampKeyed(d, st, (st.hasBrush ? fillBox : QRectF()) | lineBox, describe, build)) return;
  }
  // Anything else is drawn where it is.
  QPainterPath fill, outline;
  build(fill, outline);
  if (QPainter* p = Begin(d, st)) DrawShape(*p, st, fill, outline);
}

void PaintPolygonShape(DCObj& d, const PaintState& st, const std::vector<QPoint>& pts, Qt::FillRule rule) {
  auto build = [&](QPainterPath& fill, QPainterPath& outline) {
    fill.setFillRule(rule);
    if (pts.size() < 2) return;
    QPolygonF f;
    f.reserve(static_cast<int>(pts.size()) + 1);
    for (const QPoint& p : pts) f << QPointF(p);
    f << f.first();
    fill.addPolygon(f);
    outline.addPolygon(f);
  };
  constexpr size_t kKeyedPoints = 11;  // what the key's words hold
  if (pts.size() >= 2 && pts.size() <= kKeyedPoints) {
    int x0 = pts[0].x(), x1 = x0, y0 = pts[0].y(), y1 = y0;
    for (const QPoint& p : pts) {
      x0 = std::min(x0, p.x());
      x1 = std::max(x1, p.x());
      y0 = std::min(y0, p.y());
      y1 = std::max(y1, p.y());
    }
    auto describe = [&](QPoint o, int32_t* w) {
      *w++ = 2;
      *w++ = rule;
      *w++ = static_cast<int32_t>(pts.size());
      for (const QPoint& p : pts) {
        *w++ = p.x() - o.x();
        *w++ = p.y() - o.y();
      }
    };
    if (StampKeyed(d, st, QRectF(QPointF(x0, y0), QPointF(x1, y1)), describe, build)) return;
  }
  QPainterPath fill, outline;
  build(fill, outline);
  PaintShape(d, st, fill, outline, true);
}

namespace {
void DrawShape(QPainter& painter, const PaintState& st, const QPainterPath& fill, const QPainterPath& outline) {
  QPainter* p = &painter;
  if (st.hasBrush) {
    if (st.rop != R2_COPYPEN && !st.pen.null) {
      // Under a raster operation a pixel must be painted once: the fill
      // leaves out what the outline covers.
      QPainterPathStroker stroker;
      stroker.setWidth(st.pen.width);
      p->fillPath(fill.subtracted(stroker.createStroke(outline)), st.brush);
    } else {
      p->fillPath(fill, st.brush);
    }
  }
  if (!st.pen.null) {
    p->setBrush(Qt::NoBrush);
    p->setPen(QtPen(st.pen));
    p->drawPath(outline);
  }
}
}  // namespace

void PaintRectShape(DCObj& d, const PaintState& st, const QRect& r) {
  if (r.isEmpty()) return;
  QPainter* p = Begin(d, st);
  if (!p) return;
  QRect outer = r;
  int w = st.pen.null ? 0 : st.pen.width;
  if (w > 1 && st.pen.style != PS_INSIDEFRAME) {
    int h = w / 2;
    outer = r.adjusted(-h, -h, h, h);
  }
  QRect inner = w ? outer.adjusted(w, w, -w, -w) : outer;
  if (st.hasBrush && inner.width() > 0 && inner.height() > 0) p->fillRect(inner, st.brush);
  if (!w) return;
  bool dashed = st.pen.style >= PS_DASH && st.pen.style <= PS_DASHDOTDOT;
  if (dashed) {
    p->setBrush(Qt::NoBrush);
    p->setPen(QtPen(st.pen));
    p->drawRect(QRect(outer.left(), outer.top(), outer.width() - 1, outer.height() - 1));
    return;
  }
  QBrush ink(ToQColor(st.pen.color));
  if (inner.width() <= 0 || inner.height() <= 0) {
    p->fillRect(outer, ink);
    return;
  }
  p->fillRect(QRect(outer.left(), outer.top(), outer.width(), w), ink);
  p->fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), outer.bottom() - inner.bottom()), ink);
  p->fillRect(QRect(outer.left(), inner.top(), w, inner.height()), ink);
  p->fillRect(QRect(inner.right() + 1, inner.top(), outer.right() - inner.right(), inner.height()), ink);
}

void PaintPolyline(DCObj& d, const PaintState& st, const std::vector<QPoint>& pts) {
  if (st.pen.null || pts.size() < 2) return;
  QPainter* p = Begin(d, st);
  if (!p) return;
  p->setBrush(Qt::NoBrush);
  // A thin dashed line stays whole: its dashes run on the pixels the
  // stroker draws after its joint corrections, which a piece cannot know,
  // and its cost is linear anyway.
  const bool thinDashed = st.pen.width <= 1 && st.pen.style >= PS_DASH && st.pen.style <= PS_DASHDOTDOT;
  if (pts.size() > kPiecePoints && !thinDashed && FastRaster(d, st)) return StrokeInPieces(*p, QtPen(st.pen), pts);
  p->setPen(QtPen(st.pen));
  p->drawPolyline(pts.data(), static_cast<int>(pts.size()));
}

}  // namespace win
