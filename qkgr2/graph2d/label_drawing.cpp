// Drawing a 2D axis's tick labels: their font and state words, column
// labels, the measuring and drawing passes and the label drawer.
#include <cmath>
#include <cstring>
#include <vector>

#include "axis_drawing.h"
#include "qkgc.h"

namespace {

// At most one hook is held, shared by all labels.
QkAxisPairHook g_pairHook = nullptr;
// The font of the latest LayoutAndDraw, handed to the hook; all zero until the first one.
LOGFONT g_lastFont{};

// Format words P and Q from the number format and the decimals.
void FormatWords(int16_t format, QkCountCode decimals, int16_t* p, int16_t* q) {
  // A non-zero code means automatic decimals, which put 0 in Q. With a count of 2, format 1 gives
  // P 1 and Q 3, and format 2 gives P 2 and Q 2. Format 0 ignores the decimals and gives the same
  // pair as format 1 with a count of 0.
  int16_t c = decimals.count, automatic = decimals.code != 0;
  switch (format) {
    case 0: *p = 1, *q = 1; break;
    case 1: *p = 1, *q = automatic ? 0 : QkSaturateWord(c + 1.0); break;
    case 3: *p = 3, *q = 0; break;
    case 4: *p = 2, *q = 0; break;
    default: *p = format, *q = automatic ? 0 : c; break;
  }
}

std::string Quoted(const std::vector<std::string>& texts) {
  // Puts a blank before each text, so the line can be appended to the log entry as it is. Quotes
  // inside a text are not escaped.
  std::string line;
  for (const std::string& t : texts) line += " \"" + t + "\"";
  return line;
}

// The extent of what the last label pass drew, kept in the label.
void KeepMeasuredSize(CQkGcAxis2DLabel* label, bool vertical) {
  // The box holds low x, high x, low y, high y. A box of 100, 180, 40, 60 gives a width of 80 and
  // a height of 20 before conversion. An inverted box means nothing was drawn, and the size kept
  // earlier then stays.
  const int16_t* b = QkGcState()->axisBox[vertical ? 1 : 0];
  if (b[1] < b[0] || b[3] < b[2]) return;
  label->SetLabelWidth(*QkLengthFromSheet(label, QkSaturateWord(static_cast<double>(b[1]) - b[0])));
  label->SetLabelHeight(*QkLengthFromSheet(label, QkSaturateWord(static_cast<double>(b[3]) - b[2])));
}

}  // namespace

QkAxisPairHook QkSetAxisPairHook(QkAxisPairHook hook) {
  // Handing back the previous hook lets a caller put it back afterwards; null switches the call
  // off.
  QkAxisPairHook previous = g_pairHook;
  g_pairHook = hook;
  return previous;
}

void QkCallAxisPairHook() {
  if (g_pairHook) g_pairHook(*QkGcState(), g_lastFont);
}

int CQkGcAxis2DLabel::ResolveGap(CQkGraphValue* gap, float tickLength, int16_t placement, const QkUnitsValue& units,
                                 int16_t code) {
  // Works on a copy, so the label's stored gap changes only through the assignment near the end.
  CQkGraphValue g = *gap;
  // An automatic gap starts afresh at 0.1 inch on each call, so the extras below never pile up.
  // With a tick of 0.1 inch and placement 1 it becomes 0.2 inch, and position code 1 then adds
  // topExtra_.
  if (g.code) {
    g.value = QkUnitsFromInches(units, 0.1f);
    if (placement == 1 || placement == 2) g.value += tickLength;
  }
  if (code == 1) g.value += QkUnitsFromInches(units, topExtra_);
  if (code == 2) g.value += QkUnitsFromInches(units, rightExtra_);
  // A fixed gap is returned with its extra but not stored, or the extra would be added again on
  // the next call. The choice of member must agree with LayoutAndDraw, which passes the x gap for
  // codes 0 and 2 and the y gap for 1 and 3.
  if (g.code) (code == 0 || code == 2 ? xGap_ : yGap_).value = g.value;
  *gap = g;
  return 1;
}

CQkCmdItem* CQkGcAxis2DLabel::CreateDrawer(CQkSheetController* host) {
  // A suppressed label gets no drawer, so callers must accept null.
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkAxis2DLabelDrawer(this, host);
}

int CQkAxis2DLabelDrawer::LayoutAndDraw(CQkDrawingSurface* surface, int draw, const char* text1,
                                        const char* text2) {
  CQkGcAxis2DLabel* label = Label();
  auto* axis = label ? dynamic_cast<CQkGcAxis2D*>(label->GetOwner()) : nullptr;
  CQkGraphSheet* sheet = axis ? QkSheetOf(label) : nullptr;
  // A label outside an axis, or an axis without a sheet, cannot be laid out; the 0 also stops the
  // callers' second pass.
  if (!sheet) return 0;
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, 0});
  units.Fill(sheet);
  const QkUnitsValue& unit = units.FloatCode();
  int16_t kind, option, alignment, word1, format, angle, word2, exponent, size, colour, bold, italic, underline;
  CString column1, column2, face;
  CQkGraphValue xGap, yGap;
  QkCountCode decimals;
  float factor;
  label->GetKind(&kind), label->GetOption(&option), label->GetColumn2(&column2), label->GetColumn1(&column1);
  label->GetAlignment(&alignment), label->GetWord1(&word1), label->GetXGap(&xGap), label->GetYGap(&yGap);
  label->GetNumberFormat(&format), label->GetDecimals(&decimals), label->GetAngle(&angle);
  label->GetWord2(&word2), label->GetFactor(&factor), label->GetExponent(&exponent), label->GetFace(&face);
  label->GetFontSize(&size), label->GetColor(&colour), label->GetBold(&bold), label->GetItalic(&italic);
  label->GetUnderline(&underline);
  label->PrepareUnits();
  NumericsWork* s = QkGcState();
  const double scale = s->scale;
  // Points to device units, at 72 points to the inch: size 12 at a scale of 600 gives 100.
  const float height = static_cast<float>(QkSaturateWord(size * scale / 72));
  s->extentHeight = height;

  CQkLogicalFont logical;
  LOGFONT& lf = logical.font;
  // A negative lfHeight asks for a character height instead of a cell height.
  lf.lfHeight = static_cast<int16_t>(-static_cast<int>(height));
  lf.lfWeight = bold ? 700 : 400;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfCharSet = 1;
  lf.lfOutPrecision = 4;
  lf.lfClipPrecision = 16;
  // A longer face name is cut, leaving the last element for the terminator.
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  g_lastFont = lf;
  CQkGdiFont *font = nullptr, *previous = nullptr;
  // Fetched before the new font is selected, so that it can be put back at the end. With no
  // surface the layout runs on without selecting a font.
  if (surface) surface->GetFont(&previous);
  bool selected = CQkGdiFont::Create(&logical, &font) && surface && surface->SelectFont(font);

  float major = 0, minor = 0;
  int16_t placement = 0;
  axis->GetMajorTickLength(&major), axis->GetMinorTickLength(&minor), axis->GetTickPlacement(&placement);
  const float tick = std::max(major, minor);
  const int16_t code = axis->GetPositionCode();
  // Index into the per-axis arrays: 0 for position codes 1 and 3, otherwise 1.
  const int d = code == 1 || code == 3 ? 0 : 1;

  int16_t passKind = kind;
  std::string first = column1, second = column2;
  // Texts from the plot stand in for the label's own columns only when both are given and the kind
  // is 0. The kind is changed for this pass alone, not in the label.
  if (text1 && text2 && kind == 0) passKind = 1, first = text1, second = text2;
  // Colour -1 marks a pass that only measures. Kind 2 gets it below even when drawing.
  s->labelColor = draw ? colour : -1;
  bool custom = false;
  if (passKind == 1) {
    std::vector<std::string> texts;
    if (QkReadColumnLabels(&texts, first.c_str(), second.c_str(), 1) && !texts.empty()) {
      QkGcSetCustomLabels(d, texts);
      QkGcLogLine("gc custom " + std::to_string(d) + " " + std::to_string(texts.size()) + Quoted(texts));
      custom = true;
      notice_.Clear();
    } else {
      notice_.Report("columns " + first + "\n" + second, 10246,
                     "Cannot create column labels.  Out of memory or can't find column.");
    }
  } else {
    notice_.Clear();
  }
  if (passKind == 2) s->labelColor = -1;

  int16_t p = 1, q = 1;
  FormatWords(format, decimals, &p, &q);
  // One gap runs along the axis and the other across it. Only the one across goes through
  // ResolveGap, which adds tick length and extras; at a scale of 600 a gap of 0.2 inch becomes
  // 120. A position code outside 0 to 3 enters neither branch.
  if (d == 1 && (code == 0 || code == 2)) {
    s->axisSelect = 16;
    s->gapCode[1] = yGap.code;
    s->gapValue[1] = QkSaturateWord(QkUnitsToInches(unit, yGap.value) * scale);
    label->ResolveGap(&xGap, tick, placement, unit, code);
    int16_t across = QkSaturateWord(QkUnitsToInches(unit, xGap.value) * scale);
    s->labelOffset[1] = s->yLine = across;
    s->layoutSwitch[1] = 0;
  } else if (d == 0 && (code == 1 || code == 3)) {
    s->axisSelect = 8;
    s->gapCode[0] = xGap.code;
    s->gapValue[0] = QkSaturateWord(QkUnitsToInches(unit, xGap.value) * scale);
    label->ResolveGap(&yGap, tick, placement, unit, code);
    int16_t across = QkSaturateWord(QkUnitsToInches(unit, yGap.value) * scale);
    s->labelOffset[0] = s->xLine = across;
    s->layoutSwitch[0] = 0;
  }
  if (code >= 0 && code <= 3) {
    // The remainder keeps its sign: 450 becomes 90 and -90 stays -90.
    s->labelAngle[d] = static_cast<int16_t>(angle % 360);
    // For index 1 the alignments 1 and 2 change places, since 3 - 1 is 2 and 3 - 2 is 1; other
    // values pass unchanged.
    s->labelAlign[d] = d == 1 && (alignment == 1 || alignment == 2) ? static_cast<int16_t>(3 - alignment) : alignment;
    s->labelWord1[d] = word1;
    s->labelWord2[d] = word2;
    s->labelFactor = factor;
    s->formatP[d] = p;
    s->formatQ[d] = q;
    s->labelStyle[d] = exponent == 0 ? 3 : 0;
    s->labelWords[0] = 0;
    if (d == 0) s->labelWords[1] = s->labelWords[2] = 0;
  }
  {
    // The inner block ends the surface's time as the current one as soon as the axis has been
    // drawn.
    QkCurrentSurface current(surface);
    axis->DrawAxis(1, option, passKind, &notice_);
  }
  // The list ends with the pass, set or not.
  QkGcSetCustomLabels(d, {});
  if (passKind == 1 || custom) QkGcLogLine("gc custom " + std::to_string(d) + " 0");
  // The old font goes back before either reference is released, so the surface is not left with a
  // font this pass has let go.
  if (selected && previous) surface->SelectFont(previous);
  if (previous) previous->ReleaseReference();
  if (font) font->ReleaseReference();
  return 1;
}

int CQkAxis2DLabelDrawer::Paint(CQkDrawingSurface* surface) {
  CQkGcAxis2DLabel* label = Label();
  auto* axis = label ? dynamic_cast<CQkGcAxis2D*>(label->GetOwner()) : nullptr;
  if (!axis) return 0;
  int16_t hidden = 0;
  axis->GetHidden(&hidden);
  // A hidden axis counts as painted: the answer is 1 and nothing is drawn.
  if (hidden) return 1;
  const char *text1 = nullptr, *text2 = nullptr;
  axis->GetPlotText1(&text1);
  axis->GetPlotText2(&text2);
  // The first pass only measures. Its extents, divided by the scale, become the label's extras,
  // which ResolveGap needs in the second pass to place the text.
  if (!LayoutAndDraw(surface, 0, text1, text2)) return 0;
  NumericsWork* s = QkGcState();
  label->SetExtras(s->extentHeight / s->scale, s->extentWidth / s->scale);
  // Measured on the painted surface too, for the title beside it.
  if (surface) KeepMeasuredSize(label, axis->IsVertical());
  return LayoutAndDraw(surface, 1, text1, text2);
}

CQkCmdItem* CQkAxis2DLabelDrawer::HitTest(const POINT* point) {
  if (!point) return nullptr;
  // A hit on the mirrored labels answers with the same drawer as a hit on the main ones.
  if ((label_.valid && GsysPointInRect(label_.rect, *point)) ||
      (opposite_.valid && GsysPointInRect(opposite_.rect, *point)))
    return this;
  return nullptr;
}

int CQkAxis2DLabelDrawer::GetBounds(QkRect* bounds) {
  if (!bounds || !label_.valid) return 0;
  *bounds = opposite_.valid ? GsysUnionRect(label_.rect, opposite_.rect) : label_.rect;
  return 1;
}

int CQkAxis2DLabelDrawer::GetSecondBounds(QkRect* bounds) {
  if (!bounds || !opposite_.valid) return 0;
  *bounds = opposite_.rect;
  return 1;
}

void CQkAxis2DLabelDrawer::DrawContents() {
  // Cleared first, so that an early return leaves no old rectangle to hit.
  label_.valid = 0;
  opposite_.valid = 0;
  CQkGcAxis2DLabel* label = Label();
  auto* axis = label ? dynamic_cast<CQkGcAxis2D*>(label->GetOwner()) : nullptr;
  if (!axis) return;
  CQkSheetController* host = GetHost();
  UtlRef<CQkDrawingSurface> surface(host ? host->GetSheetSurface() : nullptr);
  QkCurrentSurface current(surface.get());
  const char *text1 = nullptr, *text2 = nullptr;
  axis->GetPlotText1(&text1);
  axis->GetPlotText2(&text2);
  if (!LayoutAndDraw(surface.get(), 0, text1, text2)) return;
  NumericsWork* s = QkGcState();
  label->SetExtras(s->extentHeight / s->scale, s->extentWidth / s->scale);
  // Both passes measure only: the first supplies the extras and the second gives the box as it
  // stands with them applied.
  if (!LayoutAndDraw(surface.get(), 0, text1, text2)) return;
  const bool vertical = axis->IsVertical();
  const int16_t* b = s->axisBox[vertical ? 1 : 0];
  // The box is ordered x, x, y, y and the rectangle x, y, x, y, hence the crossed indices.
  label_.rect = {b[0], b[2], b[1], b[3]};
  // Nothing drawn leaves no rectangle to hit.
  if (b[1] < b[0] || b[3] < b[2]) return;
  KeepMeasuredSize(label, vertical);
  label_.valid = 1;
  int16_t opposite = 0;
  axis->GetOppositeMode(&opposite);
  QkRect plot;
  if (opposite && QkPlotAreaDeviceRect(QkGraphOf(axis), &plot)) {
    QkRect r = label_.rect;
    // Mirrors the label rectangle about the middle of the plot area. With a plot from 100 to 500
    // and labels from 60 to 90, the mirrored ones run from 600 - 90 = 510 to 600 - 60 = 540.
    // Taking the far edge first keeps low before high.
    QkRect m = vertical ? QkRect{QkSaturateWord(plot.x0 + plot.x1 - r.x1), r.y0, QkSaturateWord(plot.x0 + plot.x1 - r.x0), r.y1}
                        : QkRect{r.x0, QkSaturateWord(plot.y0 + plot.y1 - r.y1), r.x1, QkSaturateWord(plot.y0 + plot.y1 - r.y0)};
    if (m.x1 >= m.x0 && m.y1 >= m.y0) opposite_ = {m, 1};
  }
}
