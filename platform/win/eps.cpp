// The EPS page device: a paint device whose engine writes PostScript, so
// that a DC on it draws as on any page device. The file, written whole when
// the document ends:
//
//   %!PS-Adobe-3.0 EPSF-3.0
//   %%BoundingBox: 0 0 W H        the page in points, rounded up
//   %%LanguageLevel: 2
//   %%EndComments
//   %%BeginProlog                 QkDict: short path operators, the
//   ...                           Windows-1252 encoding and the re-encoding
//   %%EndProlog                   procedure
//   QkDict begin gsave            user space in device pixels, y downward
//   0 H translate s -s scale
//   gsave                         the clip level: each new clip is a
//   ...                           grestore gsave and a union of rectangles
//   grestore grestore end
//   showpage
//   %%EOF
//
// Paths fill with eofill or fill by their rule; hatched and pattern brushes
// become PatternType 1 patterns of their cells, defined once at first use;
// pens keep their width and dashes; images are RGB images; text is
// PostScript text shown with xshow. Nothing depends on the time, so the same
// drawing gives the same bytes.
#include "eps_internal.h"

#include <QPaintEngine>
#include <QPainterPath>

#include <strings.h>

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "font_internal.h"

namespace win {
namespace {

// A number as PostScript reads it, to three decimals, independent of the locale.
std::string Num(double v, int decimals = 3) {
  // Rounding comes first so that the zero test sees the final value: -0.0004 rounds to -0, is
  // replaced by 0 and prints as 0.
  double scale = std::pow(10.0, decimals);
  double r = std::round(v * scale) / scale;
  if (r == 0) r = 0;  // no "-0"
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
  std::string s(buf, end);
  // Trailing zeros go only when there is a point, so 12.500 becomes 12.5 and 3.000 becomes 3,
  // while a 100 printed with no decimals keeps its zeros.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string Rgb(COLORREF c) {
  return Num(GetRValue(c) / 255.0, 4) + " " + Num(GetGValue(c) / 255.0, 4) + " " + Num(GetBValue(c) / 255.0, 4);
}

std::string Rgb(const QColor& c) { return Rgb(RGB(c.red(), c.green(), c.blue())); }

// The glyph names of Windows-1252, codes 0x20-0xFF.
const char* const kEncoding[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle", "parenleft",
    "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three", "four",
    "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A",
    "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c",
    "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y",
    "z", "braceleft", "bar", "braceright", "asciitilde", ".notdef",
    // 0x80
    "Euro", ".notdef", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl", "circumflex",
    "perthousand", "Scaron", "guilsinglleft", "OE", ".notdef", "Zcaron", ".notdef", ".notdef", "quoteleft",
    "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash", "tilde", "trademark", "scaron",
    "guilsinglright", "oe", ".notdef", "zcaron", "Ydieresis",
    // 0xA0
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis", "copyright",
    "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron", "degree", "plusminus",
    "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered", "cedilla", "onesuperior",
    "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown", "Agrave", "Aacute",
    "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis",
    "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde",
    "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn",
    "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave",
    "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde", "ograve",
    "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
    "udieresis", "yacute", "thorn", "ydieresis"};

std::string Prolog() {
  // The r operator takes x y w h and adds one closed rectangle to the path: 10 20 30 40 r runs
  // through (10,20), (40,20), (40,60) and (10,60). It starts no new path, so several in a row
  // build a union.
  std::string s =
      "%%BeginProlog\n"
      "/QkDict 40 dict def QkDict begin\n"
      "/m {moveto} bind def /l {lineto} bind def /c {curveto} bind def /h {closepath} bind def\n"
      "/n {newpath} bind def /f {fill} bind def /ef {eofill} bind def /s {stroke} bind def\n"
      "/rgb {setrgbcolor} bind def\n"
      "/r {4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} bind def\n"
      "/QkEncoding [";
  // An encoding has 256 entries; kEncoding starts at code 0x20, so the 32 codes below it are
  // filled in here.
  for (int i = 0; i < 32; ++i) s += (i % 8 ? " " : "\n") + std::string("/.notdef");
  for (int i = 0; i < 224; ++i) s += (i % 8 ? " /" : "\n/") + std::string(kEncoding[i]);
  // QkWin copies a font's dictionary without its FID entry, which belongs to the original font,
  // puts in QkEncoding and leaves the copy on the stack for definefont.
  s += "\n] def\n"
       "/QkWin {dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
       " /Encoding QkEncoding def currentdict end} bind def\n"
       "end\n"
       "%%EndProlog\n";
  return s;
}

// A string literal that nothing can leave: parentheses and backslashes
// escaped, bytes outside 32-126 in octal.
std::string Literal(const std::string& bytes) {
  std::string out = "(";
  for (unsigned char b : bytes) {
    if (b == '(' || b == ')' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 32 || b > 126) {
      char oct[8];
      // Three digits are always written, so a digit that follows is not read as part of the code:
      // byte 233 and then the character 1 give \3511.
      std::snprintf(oct, sizeof oct, "\\%03o", b);
      out += oct;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out + ")";
}

}  // namespace

// ---------------------------------------------------------------- the engine

class EpsEngine : public QPaintEngine {
 public:
  // Claiming every feature keeps QPainter from emulating them; transforms, brushes and clips
  // arrive through updateState, and this class must apply them itself.
  EpsEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

  // Painting may begin and end several times over one document: nothing is reset, and body_ keeps
  // growing until EpsDevice::Write reads it.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& state) override {
    QPaintEngine::DirtyFlags flags = state.state();
    if (flags & DirtyPen) pen_ = state.pen();
    if (flags & DirtyBrush) brush_ = state.brush();
    if (flags & DirtyTransform) transform_ = state.transform();
    if (flags & DirtyClipRegion) Clip(state.clipOperation(), state.clipRegion(), state.transform());
    // A clip path is flattened to a polygon with whole-number corners, so the clip stays a region
    // that SyncClip can write as rectangles.
    if (flags & DirtyClipPath)
      Clip(state.clipOperation(), QRegion(state.clipPath().toFillPolygon().toPolygon(), Qt::OddEvenFill),
           state.transform());
    // Comes last because Clip turns clipping on by itself, and an explicit switch in the same
    // update must win.
    if (flags & DirtyClipEnabled) clipOn_ = state.isClipEnabled();
  }

  void drawPath(const QPainterPath& path) override {
    // From here on the path is in device pixels, which Fill and Stroke expect. The fill goes first
    // so that the outline lies on top.
    QPainterPath p = transform_.isIdentity() ? path : transform_.map(path);
    if (brush_.style() != Qt::NoBrush) Fill(p);
    if (pen_.style() != Qt::NoPen) Stroke(p);
  }

  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      // Each rectangle is a path of its own, so overlapping ones paint over each other instead of
      // cancelling out under the odd-even rule.
      QPainterPath p;
      p.addRect(rects[i]);
      drawPath(p);
    }
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) drawRects(std::array<QRectF, 1>{QRectF(rects[i])}.data(), 1);
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
    // A polyline stays open and is not filled, whatever the brush. It bypasses drawPath, so the
    // transform is applied here.
    if (mode == PolylineMode) {
      if (pen_.style() != Qt::NoPen) Stroke(transform_.map(p));
      return;
    }
    p.closeSubpath();
    p.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(p);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    QList<QPointF> pts;
    for (int i = 0; i < count; ++i) pts.push_back(points[i]);
    drawPolygon(pts.data(), count, mode);
  }

  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
    QImage part = image.copy(sr.toAlignedRect()).convertToFormat(QImage::Format_RGB32);
    if (part.isNull() || r.isEmpty()) return;
    // Must precede the gsave below: SyncClip writes a grestore, which would otherwise undo that
    // gsave and not the clip level.
    SyncClip();
    std::string& o = body_;
    o += "gsave\n";
    if (!transform_.isIdentity()) o += Matrix(transform_) + " concat\n";
    // Image paints a unit square, and this places it: for a target of 10, 20, 30, 40 the corner
    // (1,1) lands on (40,60), before the transform.
    o += Num(r.x()) + " " + Num(r.y()) + " translate " + Num(r.width()) + " " + Num(r.height()) + " scale\n";
    o += Image(part) + "grestore\n";
  }
  void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override {
    drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
  }

  void ShowText(const EpsText& t) {
    // The text brings its own clip in device pixels, which takes the place of the engine's until
    // the state changes again.
    clip_ = t.clip;
    clipOn_ = true;
    SyncClip();
    std::string name = t.font;
    if (t.reencode) {
      name += "-Win";
      // Defined once per re-encoded name. The definition outlives the grestore in SyncClip, which
      // brings back graphics state but not defined fonts.
      if (fonts_.insert(name).second) body_ += "/" + name + " /" + t.font + " findfont QkWin definefont pop\n";
    }
    std::string& o = body_;
    o += "gsave [" + Num(t.along.x(), 6) + " " + Num(t.along.y(), 6) + " " + Num(t.down.x(), 6) + " " +
         Num(t.down.y(), 6) + " " + Num(t.origin.x()) + " " + Num(t.origin.y()) + "] concat\n";
    // User space has y downward, so the font matrix negates its vertical scale to keep letters
    // upright.
    o += "/" + name + " findfont [" + Num(t.em * t.stretch) + " 0 0 " + Num(-t.em) + " 0 0] makefont setfont\n";
    o += Rgb(t.color) + " rgb 0 0 m\n" + Literal(t.bytes) + " [";
    // xshow takes one advance for each byte of the string, so advances and bytes must be of equal
    // length.
    for (size_t i = 0; i < t.advances.size(); ++i) o += (i ? " " : "") + Num(t.advances[i]);
    o += "] xshow grestore\n";
  }

  std::string Body() const { return body_; }

 private:
  void Clip(Qt::ClipOperation op, const QRegion& region, const QTransform& m) {
    // The region is taken to device pixels at once, so a later change of transform does not move
    // the clip.
    QRegion r = m.isIdentity() ? region : m.map(region);
    if (op == Qt::NoClip) {
      clipOn_ = false;
    } else if (op == Qt::IntersectClip && clipOn_) {
      clip_ = clip_.intersected(r);
    } else {
      clip_ = r;
      clipOn_ = true;
    }
  }

  // The page's clip made what the painter's is, by going back to the clip
  // level and clipping anew.
  void SyncClip() {
    bool want = clipOn_;
    // Nothing is written while page and painter agree; with clipping off on both sides the stored
    // regions do not matter.
    if (want == writtenOn_ && (!want || clip_ == written_)) return;
    // A PostScript clip can only shrink, so the full page is regained by restoring the level that
    // Write opened and saving it again. Colour and line settings go back as well, so each drawing
    // sets its own.
    body_ += "grestore gsave\n";
    if (want) {
      body_ += "n";
      int k = 0;
      for (const QRect& r : clip_) {
        body_ += (k++ % 6 ? " " : "\n") + std::to_string(r.x()) + " " + std::to_string(r.y()) + " " +
                 std::to_string(r.width()) + " " + std::to_string(r.height()) + " r";
      }
      if (clip_.isEmpty()) body_ += " 0 0 m 0 0 l";
      // clip leaves the current path in place; n clears it before the next drawing.
      body_ += "\nclip n\n";
    }
    writtenOn_ = want;
    written_ = clip_;
  }

  static std::string Matrix(const QTransform& m) {
    return "[" + Num(m.m11(), 6) + " " + Num(m.m12(), 6) + " " + Num(m.m21(), 6) + " " + Num(m.m22(), 6) + " " +
           Num(m.dx()) + " " + Num(m.dy()) + "]";
  }

  void PathOps(const QPainterPath& p) {
    std::string& o = body_;
    o += "n";
    int k = 0;
    for (int i = 0; i < p.elementCount(); ++i) {
      const QPainterPath::Element& e = p.elementAt(i);
      o += k++ % 6 ? " " : "\n";
      if (e.isMoveTo()) {
        o += Num(e.x) + " " + Num(e.y) + " m";
      } else if (e.isLineTo()) {
        o += Num(e.x) + " " + Num(e.y) + " l";
      } else if (e.isCurveTo() && i + 2 < p.elementCount()) {
        // A Qt curve takes three elements: the first control point, then the second and the end
        // point, which the loop must step over.
        const QPainterPath::Element &b = p.elementAt(i + 1), &d = p.elementAt(i + 2);
        o += Num(e.x) + " " + Num(e.y) + " " + Num(b.x) + " " + Num(b.y) + " " + Num(d.x) + " " + Num(d.y) + " c";
        i += 2;
      }
    }
    o += "\n";
  }

  void Fill(const QPainterPath& p) {
    SyncClip();
    PathOps(p);
    // For a new pattern Paint appends the definition to body_ before it returns, so the definition
    // precedes the setpattern text added here.
    body_ += Paint(brush_);
    body_ += p.fillRule() == Qt::OddEvenFill ? " ef\n" : " f\n";
  }

  void Stroke(const QPainterPath& p) {
    SyncClip();
    PathOps(p);
    // Widths below 1, the zero width of a cosmetic pen among them, are drawn one device pixel
    // wide.
    double w = std::max(1.0, pen_.widthF());
    std::string dash = "[]";
    if (pen_.style() != Qt::SolidLine) {
      dash = "[";
      QList<qreal> pattern = pen_.dashPattern();
      // Qt counts dashes in pen widths, PostScript in user units: 4 and 2 at width 3 become 12 and
      // 6.
      for (qsizetype i = 0; i < pattern.size(); ++i) dash += (i ? " " : "") + Num(pattern[i] * w);
      dash += "]";
    }
    auto cap = pen_.capStyle() == Qt::RoundCap ? "1" : pen_.capStyle() == Qt::SquareCap ? "2" : "0";
    auto join = pen_.joinStyle() == Qt::RoundJoin ? "1" : pen_.joinStyle() == Qt::BevelJoin ? "2" : "0";
    body_ += Rgb(pen_.color()) + " rgb " + Num(w) + " setlinewidth " + cap + " setlinecap " + join +
             " setlinejoin " + dash + " 0 setdash s\n";
  }

  // The colour or pattern of a brush, set.
  std::string Paint(const QBrush& b) {
    Qt::BrushStyle style = b.style();
    bool gradient = style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern ||
                    style == Qt::ConicalGradientPattern;
    if (style == Qt::SolidPattern || gradient) return Rgb(b.color()) + " rgb";
    std::string key, proc;
    int w = 8, h = 8;
    if (style == Qt::TexturePattern) {
      QImage tile = b.textureImage().convertToFormat(QImage::Format_RGB32);
      w = tile.width(), h = tile.height();
      if (w <= 0 || h <= 0) return Rgb(b.color()) + " rgb";
      proc = std::to_string(w) + " " + std::to_string(h) + " scale\n" + Image(tile, true);
    } else {
      // Qt's hatch of the cell in the brush's colour, the rest untouched.
      QImage cell(8, 8, QImage::Format_RGB32);
      cell.fill(Qt::white);
      {
        QPainter painter(&cell);
        painter.fillRect(QRect(0, 0, 8, 8), QBrush(Qt::black, style));
      }
      std::string hex;
      for (int y = 0; y < 8; ++y) {
        // The leftmost pixel is bit 7: black at x 0 and 7 gives 0x81, written 81.
        unsigned byte = 0;
        for (int x = 0; x < 8; ++x)
          if (!(cell.pixel(x, y) & 0xFFFFFF)) byte |= 0x80u >> x;
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
      }
      proc = Rgb(b.color()) + " rgb 8 8 true [1 0 0 1 0 0] <" + hex + "> imagemask\n";
    }
    // The key holds the whole procedure, colour included, so two brushes share a pattern only when
    // they would paint the same cell.
    key = std::to_string(w) + "x" + std::to_string(h) + ":" + proc;
    auto [it, fresh] = patterns_.emplace(key, "QkP" + std::to_string(patterns_.size() + 1));
    if (fresh) {
      std::string cells = std::to_string(w) + " " + std::to_string(h);
      // The step equals the cell size, so cells meet without gaps. PaintProc first pops the
      // pattern dictionary that PostScript pushes. The matrix in force is the page's own, since
      // paths are mapped beforehand, so one pattern unit is one device pixel.
      body_ += "/" + it->second + " << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + cells +
               "] /XStep " + std::to_string(w) + " /YStep " + std::to_string(h) + "\n/PaintProc {pop\n" + proc +
               "} >> matrix makepattern def\n";
    }
    return it->second + " setpattern";
  }

  // An RGB image of the unit square, rows from the top: its samples follow
  // in the file, or, inside a procedure, in a string.
  static std::string Image(const QImage& image, bool inProcedure = false) {
    int w = image.width(), h = image.height();
    // ImageMatrix takes the unit square to w by h samples; with y downward the first row is at the
    // top. A pattern procedure cannot read its samples from currentfile, because it runs later and
    // perhaps repeatedly.
    std::string o = "/DeviceRGB setcolorspace << /ImageType 1 /Width " + std::to_string(w) + " /Height " +
                    std::to_string(h) + " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" +
                    std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0] /DataSource " +
                    (inProcedure ? "<" : "currentfile /ASCIIHexDecode filter >> image\n");
    static const char* const kHex = "0123456789abcdef";
    int column = 0;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        for (int v : {qRed(row[x]), qGreen(row[x]), qBlue(row[x])}) {
          o += kHex[v >> 4];
          o += kHex[v & 15];
        }
        if (++column == 24) o += '\n', column = 0;
      }
    }
    // The > closes the hex string in a procedure, and in the file it marks the end of data for the
    // filter.
    return o + (inProcedure ? "> >> image\n" : ">\n");
  }

  QPen pen_;
  QBrush brush_;
  QTransform transform_;
  // clip_ is what the painter wants and written_ what the page has, both in device pixels;
  // SyncClip compares them.
  QRegion clip_, written_;
  bool clipOn_ = false, writtenOn_ = false;
  std::map<std::string, std::string> patterns_;
  std::set<std::string> fonts_;
  std::string body_;
};

// ---------------------------------------------------------------- the device

EpsDevice::EpsDevice(std::string path, int width, int height, int dpi)
    : path_(std::move(path)), width_(width), height_(height), dpi_(dpi), engine_(std::make_unique<EpsEngine>()) {}

EpsDevice::~EpsDevice() = default;

QPaintEngine* EpsDevice::paintEngine() const { return engine_.get(); }

int EpsDevice::metric(PaintDeviceMetric m) const {
  switch (m) {
    case PdmWidth: return width_;
    case PdmHeight: return height_;
    case PdmWidthMM: return static_cast<int>(std::lround(width_ * 25.4 / dpi_));
    case PdmHeightMM: return static_cast<int>(std::lround(height_ * 25.4 / dpi_));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return 0;
  }
}

// Goes to the engine without a QPainter, so font, colour, clip and position all come from the
// EpsText.
void EpsDevice::ShowText(const EpsText& text) { engine_->ShowText(text); }

bool EpsDevice::Write() {
  double scale = 72.0 / dpi_;
  // The small amount taken off before ceil keeps rounding noise from adding a point:
  // 144.00000000000003 still gives 144.
  std::string out = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " +
                    std::to_string(static_cast<long>(std::ceil(width_ * scale - 1e-9))) + " " +
                    std::to_string(static_cast<long>(std::ceil(height_ * scale - 1e-9))) +
                    "\n%%LanguageLevel: 2\n%%EndComments\n" + Prolog();
  // Moves the origin to the top left corner and flips y. The second gsave is the clip level that
  // SyncClip replaces; the closing grestores pair with both.
  out += "QkDict begin gsave\n0 " + Num(height_ * scale, 6) + " translate " + Num(scale, 6) + " " +
         Num(-scale, 6) + " scale\ngsave\n";
  out += engine_->Body();
  out += "grestore grestore end\nshowpage\n%%EOF\n";
  std::ofstream file(path_, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  // False after a failed open, write or close, since each of them leaves the stream in a failed
  // state.
  return static_cast<bool>(file);
}

// ---------------------------------------------------------------- names and encodings

std::string EpsFontName(const LOGFONT& lf, bool symbol) {
  if (symbol) return "Symbol";
  // Bit 0 is bold and bit 1 italic: weight 700 with italic gives 3, for Arial
  // Helvetica-BoldOblique.
  int style = (lf.lfWeight >= 600 ? 1 : 0) | (lf.lfItalic ? 2 : 0);
  struct Family {
    const char* faces[2];
    const char* names[4];
  };
  static const Family kFamilies[] = {
      {{"Arial", "Helvetica"}, {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
      {{"Times New Roman", "Times"}, {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
      {{"Courier New", "Courier"}, {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
  };
  char face[LF_FACESIZE];
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  // A face name that fills the field may lack its terminator, so the last byte is forced to zero.
  face[LF_FACESIZE - 1] = 0;
  for (const Family& f : kFamilies)
    if (strcasecmp(face, f.faces[0]) == 0 || strcasecmp(face, f.faces[1]) == 0) return f.names[style];
  // A name token: no blanks, and none of the characters that would end it.
  std::string name;
  for (const char* p = face; *p; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    if (ch > 32 && ch < 127 && !std::strchr("()<>[]{}/%", ch)) name += static_cast<char>(ch);
  }
  if (name.empty()) name = "Helvetica";
  static const char* const kStyles[] = {"", "-Bold", "-Italic", "-BoldItalic"};
  return name + kStyles[style];
}

unsigned char EpsByte(char32_t c, bool symbol) {
  if (symbol) {
    // A c that is already a Symbol code stays as it is; otherwise the codes are searched for the
    // one that stands for c.
    if (c >= 0x20 && c <= 0xFF && SymbolChar(c)) return static_cast<unsigned char>(c);
    for (unsigned k = 0x20; k <= 0xFF; ++k)
      if (SymbolChar(k) == c) return static_cast<unsigned char>(k);
    return '?';
  }
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  if (c >= 0x80 && c <= 0x9F) return Windows1252Char(c) ? static_cast<unsigned char>(c) : '?';
  // Unicode characters that the code page keeps in this range are found by search: U+20AC gives
  // 0x80.
  for (unsigned k = 0x80; k <= 0x9F; ++k)
    if (Windows1252Char(k) == c) return static_cast<unsigned char>(k);
  return '?';
}

}  // namespace win
