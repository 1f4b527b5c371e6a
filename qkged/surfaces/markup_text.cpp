// Text on the device-context surface: DrawText, GetTextExtent and
// GetTextBounds with or without markup, the markup parser that splits a text
// into runs with their fonts and baselines, the drawing of one run (as
// device text, as glyph outlines, placed for metafiles, adapted for EPS),
// and the PostScript face names and escapes.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "qkoutline.h"
#include "surface_internal.h"

namespace {

// A run holds at most 139 characters; a full run forces output character by
// character from then on.
constexpr size_t kRunLimit = 139;
constexpr int kMostLevels = 4;

// The run of digits at `at`, moved past: 0 when there is none, else 1 with
// the value, or 2 when it does not fit 32 bits.
int ReadNumber(const std::u32string& codes, size_t* at, uint32_t* value) {
  size_t i = *at;
  uint64_t v = 0;
  bool big = false;
  while (i < codes.size() && codes[i] >= '0' && codes[i] <= '9') {
    v = v * 10 + (codes[i] - '0');
    // Clamping at each excess digit keeps v within 64 bits however long the number is, and the
    // remaining digits are still consumed.
    if (v > UINT32_MAX) big = true, v = UINT32_MAX;
    ++i;
  }
  if (i == *at) return 0;
  *at = i;
  *value = static_cast<uint32_t>(v);
  return big ? 2 : 1;
}

int DrawRun(int x, int y, const char* text, const QkRect*, void* data) {
  return static_cast<CQkDCSurface*>(data)->DrawTextRun(x, y, text);
}

struct Union {
  bool have = false;
  QkRect box{};
};

int MeasureRun(int, int, const char*, const QkRect* box, void* data) {
  auto* u = static_cast<Union*>(data);
  // The first box is taken whole; merging it with the empty start box would pull the origin into
  // the result.
  if (!u->have) {
    u->box = *box;
    u->have = true;
  } else {
    u->box = {std::min(u->box.x0, box->x0), std::min(u->box.y0, box->y0), std::max(u->box.x1, box->x1),
              std::max(u->box.y1, box->y1)};
  }
  return 1;
}

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// ---------------------------------------------------------------- the parser

int QkTextMarkup(CQkDCSurface* s, int x0, int y0, const char* text, QkTextRunCallback callback, void* data) {
  // Splits the text at its formatting codes and hands each piece to callback with its turned
  // baseline start and its unturned box. Fonts and the text colour change on the way: the font is
  // put back here, the colour by DrawText and MarkupBox. Returns 1 when at least one piece went
  // out.
  if (!s || !s->current_ || !s->font_ || !text) return 0;
  CDC& dc = s->dc_;
  // Held for the whole walk: code \0 takes its face name from this font, and it is selected again
  // at the end.
  UtlRef<CQkGdiFont> start(s->font_);
  CQkLogicalFont desc(start->description);
  LOGFONT& lf = desc.font;
  CQkGdiFont* made = nullptr;  // the last font made here, while it is selected

  int w2 = 2 * start->metrics.tmAveCharWidth;
  int level = 0, direction = 0;
  // For each level, h is the font height without its sign, e the em height and o the baseline's
  // offset, positive upward. They are kept so that closing a level finds the earlier height and
  // offset again.
  int h[kMostLevels + 1] = {std::abs(lf.lfHeight)}, e[kMostLevels + 1] = {}, o[kMostLevels + 1] = {};
  int em = start->metrics.tmAscent - start->metrics.tmInternalLeading, descent = start->metrics.tmDescent;
  e[0] = em;
  double scale = s->textScale_ != 0 ? s->textScale_ : 1, lift = s->scriptOffset_;
  double turn = -lf.lfEscapement * 0.0017453292522222224, c = std::cos(turn), d = std::sin(turn);
  int x = x0, offset = 0, outputs = 0;
  bool perCharacter = false;

  std::u32string codes = WinTextCodes(text, std::strlen(text)), run;
  // x and offset stay in unturned coordinates. The rotation is applied just to the point handed
  // out, so its rounding does not add up from piece to piece.
  auto output = [&](const std::u32string& piece, int width) {
    // Rounded half up, so that an unturned run below the baseline lies on
    // its offset exactly.
    int dx = x - x0, dy = offset;
    int px = x0 + static_cast<int>(std::floor(dx * c - dy * d + 0.5));
    int py = y0 + static_cast<int>(std::floor(dx * d + dy * c + 0.5));
    // y0 is the lower edge and y1 the upper one. The sums are made in 64 bits so that Clamp16 sees
    // their true value.
    QkRect box{Clamp16(x), Clamp16(int64_t(y0) + offset - descent), Clamp16(int64_t(x) + width),
               Clamp16(int64_t(y0) + offset + em)};
    callback(px, py, QkUtf8(piece).c_str(), &box, data);
    x += width;
    ++outputs;
  };
  // Sends the gathered text out in the font, offset and colour still in force, so it has to run
  // before these change. A null callback just drops the text.
  auto flush = [&] {
    if (callback && !run.empty()) {
      if (perCharacter) {
        for (char32_t ch : run) {
          std::string one = QkUtf8(std::u32string(1, ch));
          SIZE size{};
          dc.GetTextExtent(one.data(), static_cast<int>(one.size()), &size);
          output(std::u32string(1, ch), size.cx);
        }
      } else {
        int width = 0;
        bool widths = true;
        // Adds up the single widths. Once one query fails the rest are skipped, and the whole run
        // is measured in one call.
        for (char32_t ch : run) {
          int w = 0;
          widths = widths && dc.GetCharWidth(ch, ch, &w);
          width += w;
        }
        if (!widths) {
          std::string all = QkUtf8(run);
          SIZE size{};
          dc.GetTextExtent(all.data(), static_cast<int>(all.size()), &size);
          width = size.cx;
        }
        output(run, width);
      }
    }
    run.clear();
  };
  // Selects a font of the description; the previous one stays on failure.
  auto select = [&] {
    CQkGdiFont* font = nullptr;
    if (!CQkGdiFont::Create(&desc, &font)) return;
    s->SelectFont(font);
    // The previous font is let go after SelectFont has replaced it in the device context.
    QkHandOut(&made, font);
    QkHandOut<CQkGdiFont>(&font, nullptr);
  };

  size_t i = 0;
  for (bool done = false; !done;) {
    // due asks for a flush and remake for a new font; moved marks a changed level, fresh one just
    // opened, and upward its direction. They are acted on after the switch in a fixed order:
    // flush, height, font, offset, colour.
    bool due = false, remake = false, moved = false, upward = false, fresh = false;
    int colour = -1;
    if (i >= codes.size()) {
      done = true;
      due = !run.empty();
    } else {
      char32_t ch = codes[i++];
      uint32_t n = 0;
      switch (ch) {
        case '#':
          lf.lfWeight = static_cast<int16_t>(lf.lfWeight == 700 ? 400 : 700);
          due = remake = true;
          break;
        case '`':
          lf.lfItalic = lf.lfItalic ? 0 : 1;
          due = remake = true;
          break;
        case '^':
          lf.lfWidth = static_cast<int16_t>(lf.lfWidth ? 0 : w2);
          due = remake = true;
          break;
        case '[':
        case ']': {
          int toward = ch == '[' ? 1 : -1;
          due = true;
          // A bracket opens a level unless it runs against the present direction, when it closes
          // one: in a[b]c the ] takes level 1 back to 0. With all levels in use, an opening
          // bracket just ends the run.
          if (direction != -toward && level < kMostLevels) {
            ++level;
            h[level] = static_cast<int>(h[level - 1] * scale + 0.5);
            direction = toward;
            moved = fresh = true;
            upward = toward > 0;
          } else if (direction == -toward && level > 0) {
            --level;
            moved = true;
          }
          break;
        }
        case '\\': {
          int got = ReadNumber(codes, &i, &n);
          // Code 0 goes back to the starting face and 1 to 4 pick a stored name; other numbers are
          // consumed without effect.
          if (got == 1 && n <= 4) {
            const std::string& face = n == 0 ? std::string(start->description.font.lfFaceName)
                                             : s->faceNames_.names[n - 1];
            std::memset(lf.lfFaceName, 0, LF_FACESIZE);
            std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
            due = remake = true;
          }
          break;
        }
        case '|':
          if (ReadNumber(codes, &i, &n)) {
            colour = static_cast<int>(std::min<uint32_t>(n, INT16_MAX));
            due = true;
          }
          break;
        case '~':
          // Code 0 would end the run's text: it is ignored like any other
          // number out of range.
          if (ReadNumber(codes, &i, &n) == 1 && n >= 1 && n <= 255) run += static_cast<char32_t>(n);
          break;
        case '@':
          // Takes the next character literally, so @# yields #; an @ at the very end yields
          // nothing.
          if (i < codes.size()) run += codes[i++];
          break;
        default:
          run += ch;
      }
    }
    // Set before the flush, so the text in front of the first formatting code also goes out
    // character by character. A short text without such codes stays one run.
    if (due && !done) perCharacter = true;
    if (run.size() >= kRunLimit) due = perCharacter = true;
    if (due) flush();
    bool wideAgain = false;
    if (moved) {
      // Back on the base level, either bracket may open a level again.
      if (level == 0) direction = 0;
      lf.lfHeight = static_cast<int16_t>(-h[level]);
      offset = o[level];
      remake = true;
      // The wide width depends on the new height: the font is first made with width 0 to read its
      // average width, then again with twice that.
      if (lf.lfWidth != 0) lf.lfWidth = 0, wideAgain = true;
    }
    if (remake) {
      select();
      if (wideAgain) {
        w2 = 2 * s->font_->metrics.tmAveCharWidth;
        lf.lfWidth = static_cast<int16_t>(w2);
        select();
      }
      em = s->font_->metrics.tmAscent - s->font_->metrics.tmInternalLeading;
      descent = s->font_->metrics.tmDescent;
    }
    if (fresh) {
      // Needs the new font's em, so it follows the selection. With e 20 and o 0 on level 0, a new
      // em of 12 and lift 0.5, an upward level lies at 14 and a downward one at -5.
      e[level] = em;
      o[level] = upward ? static_cast<int>(e[level - 1] + o[level - 1] - em * lift + 0.5)
                        : static_cast<int>(o[level - 1] - em * lift + 0.5);
      offset = o[level];
    }
    // Comes after the flush, so earlier text keeps its colour.
    if (colour >= 0) dc.SetTextColor(s->ColorIndexToRGB(static_cast<QkColorIndex>(colour)));
  }
  // The starting font goes back in before made gives up the last one selected.
  s->SelectFont(start.get());
  QkHandOut<CQkGdiFont>(&made, nullptr);
  return outputs > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- drawing and measuring

void CQkDCSurface::DrawText(const std::string& text, const POINT* baseline, int markup) {
  if (!current_ || !font_ || TextColorIndex() < 0) return;
  int mode = dc_.SetBkMode(TRANSPARENT);
  UINT align = dc_.SetTextAlign(TA_BASELINE);
  COLORREF color = dc_.SetTextColor(ColorIndexToRGB(TextColorIndex()));
  POINT at = baseline ? *baseline : POINT{0, 0};
  if (markup)
    QkTextMarkup(this, at.x, at.y, text.c_str(), &DrawRun, this);
  else
    DrawTextRun(at.x, at.y, text);
  if (current_) dc_.SetTextColor(color);
  dc_.SetTextAlign(align);
  dc_.SetBkMode(mode);
}

namespace {
// The box of a markup text from its baseline start, or none.
bool MarkupBox(CQkDCSurface* s, CDC& dc, const std::string& text, QkRect* box) {
  COLORREF color = dc.GetTextColor();  // colour codes change it
  Union u;
  // Measuring from (0,0) with the parser used for drawing makes the box relative to the baseline
  // start.
  int any = QkTextMarkup(s, 0, 0, text.c_str(), &MeasureRun, &u);
  dc.SetTextColor(color);
  *box = u.box;
  return any && u.have;
}
}  // namespace

int CQkDCSurface::GetTextExtent(const std::string& text, SIZE* size, int markup) {
  if (!current_ || !font_ || !size) return 0;
  UINT align = dc_.SetTextAlign(TA_BASELINE);
  int ok = 0;
  if (markup) {
    QkRect box;
    if (MarkupBox(this, dc_, text, &box)) {
      *size = {Clamp16(int64_t(box.x1) - box.x0), Clamp16(int64_t(box.y1) - box.y0)};
      ok = 1;
    }
  } else {
    SIZE extent{};
    if (dc_.GetTextExtent(text.data(), static_cast<int>(text.size()), &extent)) {
      *size = {extent.cx, static_cast<int16_t>(font_->metrics.tmAscent + font_->metrics.tmDescent)};
      ok = 1;
    }
  }
  dc_.SetTextAlign(align);
  return ok;
}

int CQkDCSurface::GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) {
  if (!first || !second || !current_ || !font_) return 0;
  if (markup) {
    UINT align = dc_.SetTextAlign(TA_BASELINE);
    QkRect box;
    bool ok = MarkupBox(this, dc_, text, &box);
    dc_.SetTextAlign(align);
    if (!ok) return 0;
    *first = {box.x0, box.y0};
    *second = {box.x1, box.y1};
    return 1;
  }
  SIZE size{};
  // Supplies just the width; the heights come from the font, with the descent below the baseline
  // and the ascent above it.
  if (!GetTextExtent(text, &size, 0)) return 0;
  *first = {0, static_cast<int16_t>(-font_->metrics.tmDescent)};
  *second = {size.cx, font_->metrics.tmAscent};
  return 1;
}

int CQkDCSurface::DrawTextRun(int x, int y, const std::string& text) {
  if (!current_ || !font_) return 0;
  if (outlineFont_) {
    // The outline text sets the attributes of its filled glyphs; they are
    // set back here, as a surface's callers expect of any drawing.
    int16_t style = lineStyle_, width = lineWidth_, pattern = fillPattern_;
    QkColorIndex line = lineColor_, fill = fillColor_;
    POINT at{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    QkOutlineTextRequest request{this, &dc_, outputKind_, TextColorIndex(), text.c_str(), &at};
    QkDrawOutlineText(&request);
    SetLineStyle(&style);
    SetLineWidth(&width);
    SetFillPattern(&pattern);
    SetLineColor(&line);
    SetFillColor(&fill);
    return 1;
  }
  // Keeps hold of the real font while SelectFont puts temporary ones into font_; it is selected
  // again at the end.
  UtlRef<CQkGdiFont> font(font_);
  int escapement = font->description.font.lfEscapement;
  DWORD origin = dc_.GetWindowOrg(), extent = dc_.GetWindowExt();
  int ox = LOWORD_S(origin), oy = HIWORD_S(origin), ex = LOWORD_S(extent), ey = HIWORD_S(extent);
  bool eps = outputKind_ == kQkOutputEps;
  if (eps) {
    // The PostScript face, whose widths the layer takes from the same files.
    CQkLogicalFont mapped(font->description);
    QkMapPostScriptFace(mapped.font.lfFaceName);
    CQkGdiFont* made = nullptr;
    if (CQkGdiFont::Create(&mapped, &made)) SelectFont(made);
    QkHandOut<CQkGdiFont>(&made, nullptr);
  }
  // One width per character drawn; an escape's backslash takes none.
  std::u32string codes = WinTextCodes(text.data(), text.size());
  std::vector<int> widths;
  widths.reserve(codes.size());
  bool haveWidths = true;
  for (char32_t c : codes) {
    int w = 0;
    haveWidths = haveWidths && dc_.GetCharWidth(c, c, &w);
    // Must match what QkEscapePostScriptText escapes: a(b is drawn as a\(b and needs four widths,
    // with 0 for the backslash.
    if (eps && (c == '(' || c == ')' || c == '\\')) widths.push_back(0);
    widths.push_back(w);
  }
  std::string drawn = text;
  if (eps) {
    char* escaped = nullptr;
    if (QkEscapePostScriptText(text.c_str(), &escaped)) {
      drawn = escaped;
      UtlTaskFree(escaped);
    }
  }
  // Metafiles get rotated text with y growing downward, as their players
  // expect, and the escapement turned to match.
  bool flip = (outputKind_ == kQkOutputMetafile || outputKind_ == kQkOutputExport) && escapement != 0 && oy > 0;
  int atY = y;
  if (flip) {
    dc_.SetWindowOrg(0, 0);
    dc_.SetWindowExt(ex, oy);
    CQkLogicalFont turned(font->description);
    turned.font.lfEscapement = static_cast<int16_t>(-turned.font.lfEscapement);
    turned.font.lfOrientation = static_cast<int16_t>(-turned.font.lfOrientation);
    CQkGdiFont* made = nullptr;
    if (CQkGdiFont::Create(&turned, &made)) SelectFont(made);
    QkHandOut<CQkGdiFont>(&made, nullptr);
    // Mirrors y within the height oy set as the extent above: with oy 1000, y 300 becomes 700.
    atY = oy - y;
  }
  // One missing width drops the whole array, and ExtTextOut then spaces the text itself.
  dc_.ExtTextOut(x, atY, 0, nullptr, drawn.data(), static_cast<UINT>(drawn.size()),
                 haveWidths && !widths.empty() ? widths.data() : nullptr);
  if (flip) {
    dc_.SetWindowOrg(ox, oy);
    dc_.SetWindowExt(ex, ey);
  }
  if (flip || eps) SelectFont(font.get());
  return 1;
}

// ---------------------------------------------------------------- PostScript

void QkMapPostScriptFace(char* face, size_t size) {
  if (!face || size == 0) return;
  static const char* const kFaces[][2] = {{"Arial", "Helvetica"}, {"Courier New", "Courier"},
                                          {"Times New Roman", "Times"}};
  // The comparison takes in the terminator, so Arial Black is not mapped as Arial.
  for (const auto& pair : kFaces)
    if (std::strncmp(face, pair[0], size) == 0 && std::strlen(pair[1]) < size) {
      std::strcpy(face, pair[1]);
      break;
    }
  // Done even when no name matched, so the caller gets a terminated string within LF_FACESIZE.
  face[std::min<size_t>(size, LF_FACESIZE) - 1] = 0;
}

int QkEscapePostScriptText(const char* text, char** out) {
  *out = nullptr;
  if (!text) return 0;
  size_t n = std::strlen(text), special = 0;
  for (size_t i = 0; i < n; ++i) special += text[i] == '(' || text[i] == ')' || text[i] == '\\';
  // A result of 0 with a null *out tells the caller to use the text as it is.
  if (!special) return 0;
  // f(x) has four characters, two of them to escape, which makes 7 bytes with the terminator. The
  // caller frees the copy with UtlTaskFree.
  char* copy = static_cast<char*>(UtlTaskAlloc(n + special + 1));
  char* p = copy;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '(' || text[i] == ')' || text[i] == '\\') *p++ = '\\';
    *p++ = text[i];
  }
  *p = 0;
  *out = copy;
  return 1;
}
