// Text layouts: lines, text pieces and styles in twips from a formatted text,
// drawn on a surface at 455 logical units per inch, turned about an origin.
#include <cmath>
#include <cstring>
#include <exception>

#include "qksurface.h"

namespace {

// Turns the items of a formatted text into a list of drawable elements and plays that list back on
// a surface. Build empties the list and has the source call ItemCallback, which scales positions
// and adds an element for a line, string or style item. Draw walks the elements in the order they
// were added and passes one QkTextDrawState along: a style selects the font and sets the shift
// that the strings after it use, so reordering elements changes the picture.
constexpr int64_t kUnitsPerInch = 455, kTwipsPerInch = 1440;

// Multiplies in 64 bits before dividing, and the division cuts the fraction: 1440 twips give 455,
// 720 give 227. The result must fit 16 bits, about 72 inches either way.
int16_t FromTwips(int64_t twips) { return static_cast<int16_t>(twips * kUnitsPerInch / kTwipsPerInch); }

}  // namespace

// Layout y runs down from the box's y1 edge while dy runs up, hence the subtraction. The angle is
// in tenths of a degree: at 900, a point 10 to the right of the origin lands 10 above it in y.
POINT CQkTextElement::Place(int px, int py, const QkRect* box, const POINT* origin, int16_t angle) {
  double dx = box->x0 + px - origin->x, dy = box->y1 - origin->y - py;
  float r = static_cast<float>(angle * 0.0017453278f);
  double c = std::cos(double(r)), s = std::sin(double(r));
  int x = static_cast<int>(dx * c - dy * s + 0.5), y = static_cast<int>(dx * s + dy * c + 0.5);
  return {static_cast<int16_t>(origin->x + x), static_cast<int16_t>(origin->y + y)};
}

void CQkTextLineElement::Draw(QkTextDrawState*, CQkDrawingSurface* surface, const QkRect* box, const POINT* origin,
                              int16_t angle) {
  POINT from = Place(x1, y1, box, origin, angle), to = Place(x2, y2, box, origin, angle);
  // Style 1, the solid line: under style 0 a DC surface draws no lines.
  int16_t style = 1;
  surface->SetLineColor(&color);
  surface->SetLineWidth(&width);
  surface->SetLineStyle(&style);
  surface->MoveTo(&from);
  surface->LineTo(&to);
}

void CQkTextStringElement::Draw(QkTextDrawState* state, CQkDrawingSurface* surface, const QkRect* box,
                                const POINT* origin, int16_t angle) {
  // A positive shift raises the text, because layout y runs down. The font is the one the latest
  // style element selected.
  POINT at = Place(x, y - state->shift, box, origin, angle);
  surface->SetLineColor(&color);
  surface->DrawText(text, &at, 0);
}

void CQkTextStyle::Draw(QkTextDrawState* state, CQkDrawingSurface* surface, const QkRect*, const POINT*,
                        int16_t drawAngle) {
  bool script = flags & 0x30;
  // Points become logical units with the fraction cut: 12 points give 5460 / 72 = 75, which a
  // script style then halves to 38.
  int32_t height = size * 455 / 72;
  int emOld = 0, leadingOld = 0;
  if (script) {
    CQkGdiFont* current = nullptr;
    // The old font's metrics must be read before the new font is selected, since the script shift
    // is built from them.
    if (surface->GetFont(&current) && current) {
      emOld = current->metrics.tmAscent - current->metrics.tmInternalLeading;
      leadingOld = current->metrics.tmInternalLeading;
    }
    QkHandOut<CQkGdiFont>(&current, nullptr);
    height = static_cast<int32_t>((height + 1) * 0.5);
  }
  CQkLogicalFont description;
  LOGFONT& lf = description.font;
  lf.lfHeight = static_cast<int16_t>(-height);
  lf.lfEscapement = lf.lfOrientation = static_cast<int16_t>((-(angle + drawAngle)) % 3600);
  lf.lfWeight = static_cast<int16_t>(flags & 2 ? 700 : 400);
  lf.lfItalic = flags & 4 ? 1 : 0;
  lf.lfUnderline = flags & 1 ? 1 : 0;
  lf.lfStrikeOut = flags & 8 ? 1 : 0;
  lf.lfCharSet = 1;
  lf.lfOutPrecision = 4;
  lf.lfClipPrecision = 16;
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  CQkGdiFont* made = nullptr;
  if (CQkGdiFont::Create(&description, &made)) surface->SelectFont(made);
  QkHandOut<CQkGdiFont>(&made, nullptr);
  // A plain style brings the text back to the base line; script styles in a row add to the shift
  // so far.
  if (!script) {
    state->shift = 0;
    return;
  }
  int ascent = 0;
  CQkGdiFont* now = nullptr;
  if (surface->GetFont(&now) && now) ascent = now->metrics.tmAscent;
  QkHandOut<CQkGdiFont>(&now, nullptr);
  int g = ascent - leadingOld;
  // With an old em height of 75, old leading 5 and new ascent 45, g is 40 and the half term is
  // -19.5. From shift 0, flag 0x10 then gives 55, raised, and the other script flag -19, lowered.
  if (flags & 0x10)
    state->shift = static_cast<int16_t>(state->shift + emOld + (1 - g) * 0.5);
  else
    state->shift = static_cast<int16_t>(state->shift + (1 - g) * 0.5);
}

int CQkTextElementList::Add(CQkTextElement* element) {
  elements_.AddTail(element);
  return 1;
}

int CQkTextElementList::Build(CQkTextSource* source) {
  if (!source) return 0;
  elements_.RemoveAll();
  source->EnumerateItems(&CQkTextElementList::ItemCallback, this);
  return 1;
}

// The list comes back through data, as a static callback has no object. Item types without a case
// are passed over; a std::exception is reported here and answered with 0 instead of travelling
// through the source.
int CQkTextElementList::ItemCallback(int16_t type, const void* item, int16_t, int16_t, void* data) {
  auto* list = static_cast<CQkTextElementList*>(data);
  try {
    switch (type) {
      case 1: {
        auto* box = static_cast<const QkTextBoxItem*>(item);
        list->SetExtent(FromTwips(int64_t(box->right) - box->left), FromTwips(int64_t(box->bottom) - box->top));
        break;
      }
      case 3: {
        auto* line = static_cast<const QkTextLineItem*>(item);
        UtlRef<CQkTextLineElement> e(new CQkTextLineElement);
        e->x1 = FromTwips(line->x1), e->y1 = FromTwips(line->y1);
        e->x2 = FromTwips(line->x2), e->y2 = FromTwips(line->y2);
        e->width = line->width;
        list->Add(e.get());
        break;
      }
      case 4: {
        auto* piece = static_cast<const QkTextStringItem*>(item);
        UtlRef<CQkTextStringElement> e(new CQkTextStringElement);
        e->text = piece->text ? piece->text : "";
        e->x = FromTwips(piece->x), e->y = FromTwips(piece->y);
        list->Add(e.get());
        break;
      }
      case 5: {
        auto* style = static_cast<const QkTextStyleItem*>(item);
        UtlRef<CQkTextStyle> e(new CQkTextStyle);
        e->face = style->face ? style->face : "";
        e->flags = style->flags, e->size = style->size, e->angle = style->angle;
        list->Add(e.get());
        break;
      }
      default: break;
    }
  } catch (const std::exception& error) {
    UtlShowException(error, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
  return 1;
}

int CQkTextElementList::Draw(CQkDrawingSurface* surface, const QkRect* box, const POINT* origin, int16_t angle) {
  // A fresh state for this drawing, so a shift left by a closing script style does not carry into
  // the next one.
  QkTextDrawState state;
  for (QkPosition at = elements_.GetHeadPosition(); at;)
    static_cast<CQkTextElement*>(elements_.GetNext(at))->Draw(&state, surface, box, origin, angle);
  return 1;
}

int CQkTextElementList::GetExtent(int16_t* width, int16_t* height) const {
  if (width) *width = width_;
  if (height) *height = height_;
  return 1;
}

int CQkTextElementList::SetExtent(int16_t width, int16_t height) {
  width_ = width;
  height_ = height;
  return 1;
}
