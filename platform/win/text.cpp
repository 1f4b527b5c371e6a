// Text output: glyphs placed at our own advances and painted with Qt's raw
// fonts from the same files, aligned as GDI aligns them.
#include <QGlyphRun>

#include <cmath>

#include "eps_internal.h"
#include "font_internal.h"

namespace win {

// Turns a byte string into characters and places them on a device context. ExtTextOut decodes the
// text and realizes the font, then either hands everything to the metafile recorder or works out
// glyph offsets, alignment and baseline direction in device pixels. From there the text goes to an
// EPS page as a string, to other vector pages as glyph runs, and to images as filled outlines.
// Explicit advances count decoded characters, not bytes, so the decoding decides how many entries
// are read.
std::u32string DecodeText(const char* text, size_t bytes) {
  // Indexed by the number of continuation bytes, it gives the smallest value that needs such a
  // length. E0 80 80 decodes to 0, below 0x800, and is refused.
  static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  std::u32string out;
  out.reserve(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < bytes) {
    unsigned char b = p[i];
    int extra = 0;
    char32_t c = b;
    if (b >= 0xC2 && b <= 0xDF) extra = 1, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) extra = 2, c = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) extra = 3, c = b & 0x07;
    // A sequence cut off by the end of the text is refused here, before the loop could read past
    // it.
    bool valid = i + extra < bytes;
    for (int k = 1; valid && k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    valid = valid && c >= least[extra] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    if (extra > 0 && valid) {
      out.push_back(c);
      i += extra + 1;
    } else {
      // A byte that starts no character stands for its own value.
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

// Expects valid code points and does not check them. U+20AC becomes E2 82 AC. A stray byte E9 that
// DecodeText let through comes back as C3 A9, so a round trip may change the bytes.
std::string EncodeText(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace win

using namespace win;

namespace {

// The baseline's direction on the device: the escapement turns it from
// logical +x toward logical -y, and the mapping's signs carry it over. Quarter
// turns are exact.
QPointF BaselineDirection(const DCObj& d, int escapement) {
  // Brings negative and large angles into 0 to 3599: -900 becomes 2700.
  int tenths = ((escapement % 3600) + 3600) % 3600;
  double c, s;
  switch (tenths) {
    case 0: c = 1, s = 0; break;
    case 900: c = 0, s = 1; break;
    case 1800: c = -1, s = 0; break;
    case 2700: c = 0, s = -1; break;
    default: {
      double a = tenths * M_PI / 1800.0;
      c = std::cos(a), s = std::sin(a);
    }
  }
  // An axis is mirrored when its window and viewport extents differ in sign. With neither
  // mirrored, an escapement of 900 gives (0, -1), which is straight up on a device whose y grows
  // downward.
  double sx = (d.vex < 0) != (d.wex < 0) ? -1 : 1, sy = (d.vey < 0) != (d.wey < 0) ? -1 : 1;
  return QPointF(c * sx, -s * sy);
}

}  // namespace

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT bytes, const int* dx) {
  DCObj* d = DCOf(dc);
  // A metafile context needs no canvas; any other needs one that is still open.
  if (!d || (!d->meta && (!d->canvas || d->canvas->closed)) || (bytes > 0 && !text)) return 0;
  std::u32string codes = DecodeText(text, bytes);
  if (Traced(dc)) {
    std::string args = Ints({x, y, static_cast<int>(options)}) + " \"" + std::string(text, bytes) + "\"";
    for (size_t i = 0; dx && i < codes.size(); ++i) {
      args += ' ';
      args += std::to_string(dx[i]);
    }
    Trace("gdi ExtTextOut " + args);
  }
  RealFont* real = Realized(*d);
  if (!real) return 0;
  RealFont& f = *real;
  if (Recording(*d)) {
    // The advances go with the text, so that any player places it as we do.
    std::vector<int> own;
    if (!dx) {
      // Turns device advances into logical units, the unit in which dx is given: 12 pixels with a
      // window extent of 1000 and a viewport extent of 500 become 24.
      for (char32_t c : codes) own.push_back(RoundDiv(int64_t(f.Advance(c)) * std::abs(d->wex), std::abs(d->vex)));
      dx = own.data();
    }
    MetaTextOut(*d, x, y, options, rect, codes, dx);
    return 1;
  }
  // An EPS page reads the string as a PostScript string body: an escape
  // pair is one character with the escaped character's width.
  std::vector<int> bodyDx;
  bool eps = d->canvas->eps != nullptr;
  if (eps) {
    std::u32string read;
    for (size_t i = 0; i < codes.size(); ++i) {
      // The backslash is skipped together with its own advance. One at the very end has no partner
      // and stays as a character.
      if (codes[i] == '\\' && i + 1 < codes.size()) ++i;
      read.push_back(codes[i]);
      if (dx) bodyDx.push_back(dx[i]);
    }
    codes = std::move(read);
    if (dx) dx = bodyDx.data();
  }
  // Glyph offsets along the baseline, in device pixels.
  std::vector<double> offsets(codes.size() + 1, 0.0);
  double scaleX = std::abs(double(d->vex) / d->wex);
  if (dx) {
    int64_t sum = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
      // The running sum is rounded, not each advance, so errors do not pile up. At a scale of 0.5,
      // advances 3, 3, 3 give offsets 0, 2, 3 and a width of 5, where separate rounding would
      // reach 6.
      offsets[i] = std::lround(sum * scaleX);
      sum += dx[i];
    }
    offsets[codes.size()] = std::lround(sum * scaleX);
  } else {
    for (size_t i = 0; i < codes.size(); ++i) offsets[i + 1] = offsets[i] + f.Advance(codes[i]);
  }
  double width = offsets[codes.size()];
  bool updateCP = d->textAlign & TA_UPDATECP;
  // With TA_UPDATECP the x and y arguments are ignored and the current position is used.
  QPointF ref = updateCP ? QPointF(ToDevice(*d, d->curX, d->curY)) : QPointF(ToDevice(*d, x, y));
  QPointF u = BaselineDirection(*d, f.log.lfEscapement);
  QPointF v(-u.y(), u.x());  // down, as the glyphs see it
  // TA_CENTER and TA_BASELINE contain the bits of TA_RIGHT and TA_BOTTOM, so each can mask its own
  // axis.
  UINT horizontal = d->textAlign & TA_CENTER, vertical = d->textAlign & TA_BASELINE;
  double shift = horizontal == TA_RIGHT ? width : horizontal == TA_CENTER ? width / 2 : 0;
  // Distance from the reference point down to the baseline. With ascent 12 and descent 3, top
  // alignment moves it 12 down and bottom alignment 3 up.
  double drop = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -f.tm.tmDescent : f.tm.tmAscent;
  QPointF origin = ref - shift * u + drop * v;
  // Right-aligned text moves the position back by its width, and centred text leaves it where it
  // was.
  if (updateCP && horizontal != TA_CENTER) {
    QPointF to = ref + (horizontal == TA_RIGHT ? -width : width) * u;
    d->curX = Saturate(DPtoLPx(*d, static_cast<int32_t>(std::lround(to.x()))));
    d->curY = Saturate(DPtoLPy(*d, static_cast<int32_t>(std::lround(to.y()))));
  }

  QPainter& p = d->canvas->Paint();
  QRegion clip = VisibleClip(*d);
  QRect box;
  if (rect) box = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
  if (rect && (options & ETO_CLIPPED)) clip = clip.intersected(box);
  // The clip, the opaque box and the cell are in device pixels, so they are dealt with before the
  // glyph frame is set.
  p.setClipRegion(clip);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QColor bk = ToQColor(DeviceColor(*d, d->bkColor));
  if (rect && (options & ETO_OPAQUE)) p.fillRect(box, bk);
  QPolygonF cell;
  cell << origin - f.tm.tmAscent * v << origin - f.tm.tmAscent * v + width * u
       << origin + f.tm.tmDescent * v + width * u << origin + f.tm.tmDescent * v;
  if (d->bkMode == OPAQUE) {
    // The cell may be turned, so it is filled as a path and not as a rectangle.
    QPainterPath path;
    path.addPolygon(cell);
    p.fillPath(path, bk);
  }

  // The glyph frame: x along the baseline (before the stretch), y down.
  QTransform frame;
  frame.translate(origin.x(), origin.y());
  frame.rotate(std::atan2(u.y(), u.x()) * 180.0 / M_PI);
  // Qt applies the last step first: points are stretched along the baseline, then turned, then
  // moved.
  frame.scale(f.stretch, 1);
  p.save();
  p.setTransform(frame);
  QColor ink = ToQColor(DeviceColor(*d, d->textColor));
  p.setPen(ink);
  // Page devices keep real text; images get the glyphs filled as outlines,
  // which keeps them free of antialiasing.
  QPainterPath glyphs;
  glyphs.setFillRule(Qt::WindingFill);
  if (eps) {
    EpsText t;
    t.font = EpsFontName(f.log, f.symbol);
    t.reencode = !f.symbol;
    for (size_t i = 0; i < codes.size(); ++i) {
      t.bytes += static_cast<char>(EpsByte(codes[i], f.symbol));
      t.advances.push_back(offsets[i + 1] - offsets[i]);
    }
    t.origin = origin, t.along = u, t.down = v;
    t.em = f.em, t.stretch = f.stretch;
    t.color = DeviceColor(*d, d->textColor);
    t.clip = clip;
    d->canvas->eps->ShowText(t);
  }
  // Each pass takes only the characters that Lookup finds in its file. Both use the same offsets,
  // so glyphs from the two files fall into place between each other.
  for (int file = 0; file < 2 && !eps; ++file) {
    if (!f.files[file]) continue;
    QVector<quint32> indexes;
    QVector<QPointF> positions;
    for (size_t i = 0; i < codes.size(); ++i) {
      Glyph g = f.Lookup(codes[i]);
      if (g.file != file) continue;
      indexes.push_back(g.index);
      // The frame multiplies x by the stretch, so it is divided out here: offset 40 at stretch 0.8
      // is stored as 50 and lands on 40 again. The rule length below is treated the same way.
      positions.push_back(QPointF(offsets[i] / f.stretch, 0));
    }
    if (indexes.isEmpty()) continue;
    if (d->Vector()) {
      QGlyphRun run;
      run.setRawFont(f.PageRaw(file));
      run.setGlyphIndexes(indexes);
      run.setPositions(positions);
      p.drawGlyphRun(QPointF(0, 0), run);
    } else {
      const QRawFont& raw = f.Raw(file);
      for (int i = 0; i < indexes.size(); ++i) glyphs.addPath(raw.pathForGlyph(indexes[i]).translated(positions[i]));
    }
  }
  if (!glyphs.isEmpty()) p.fillPath(glyphs, ink);
  const FontFile& file = *f.files[0];
  double s = f.Scale(0), length = width / f.stretch;
  auto rule = [&](double top, int thickness) {
    // Thin rules are kept at least one unit thick, so they do not vanish at small sizes.
    p.fillRect(QRectF(0, top, length, std::max(1.0, std::round(thickness * s))), ink);
  };
  // The position is negated because the frame's y axis points down. The metrics are those of the
  // first file, even under characters drawn from the second.
  if (f.log.lfUnderline) rule(std::round(-file.underlinePosition * s), file.underlineThickness);
  if (f.log.lfStrikeOut) rule(std::round(-file.strikeoutPosition * s), file.strikeoutSize);
  p.restore();
  // Reports the whole text cell, rounded outward to full pixels, not just the inked part.
  Accumulate(*d, cell.boundingRect().toAlignedRect());
  return 1;
}

// The length of the result is the number of advances ExtTextOut reads from dx for the same text.
std::u32string WinTextCodes(const char* text, size_t bytes) { return DecodeText(text, bytes); }

BOOL TextOut(HDC dc, int x, int y, const char* text, int bytes) {
  // A negative count is refused before the cast, which would turn -1 into a huge length.
  return bytes >= 0 && ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(bytes), nullptr);
}
