// The drawer bases the graph plug-ins build on: the data plot drawer and
// the title drawer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qkdrawers.h"
#include "qkgsys.h"

CQkDataPlotDrawer::CQkDataPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkPlotDrawer(plot, owner) {}

CQkDataPlotDrawer::~CQkDataPlotDrawer() { SetHeldObject(nullptr); }

CQkPlotBase* CQkDataPlotDrawer::GetPlot() { return dynamic_cast<CQkPlotBase*>(GetGraphObject()); }

void CQkDataPlotDrawer::SetHeldObject(CQkObject* object) {
  if (object) object->AddReference();
  if (held_) held_->ReleaseReference();
  held_ = object;
}

int CQkDataPlotDrawer::GetBounds(QkRect* bounds) {
  if (!bounds || !HasImage()) return 0;
  const RECT& r = GetDrawnBounds();
  *bounds = {static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
             static_cast<int16_t>(r.bottom)};
  return 1;
}

CQkTitleDrawer::CQkTitleDrawer(CQkTitleBase* title, CQkSheetController* owner) : CQkDrawer(title, owner) {}

namespace {

int16_t Clamp16(double v) {
  if (!(v > -32767)) return -32767;
  return v < 32767 ? static_cast<int16_t>(std::lround(v)) : int16_t{32767};
}

int16_t Word(CQkTitleBase* title, uint16_t id) {
  CQkAttrValue* value = title->GetFontAttribute(id);
  return value ? value->Short() : int16_t{0};
}

// The title's font: its face, its size in points as a character height in
// sheet units, bold, italic, underline and angle.
void DescribeFont(CQkTitleBase* title, CQkLogicalFont* font) {
  LOGFONT& f = font->font;
  if (CQkAttrValue* face = title->GetFontAttribute(1157))
    std::strncpy(f.lfFaceName, face->Text().c_str(), LF_FACESIZE - 1);
  f.lfHeight = Clamp16(-Word(title, 1162) * 455.0 / 72);
  f.lfWeight = Word(title, 1150) ? 700 : 400;
  f.lfItalic = Word(title, 1151) ? 1 : 0;
  f.lfUnderline = Word(title, 1152) ? 1 : 0;
  f.lfEscapement = Clamp16((Word(title, 1404) + title->GetTextTurn()) * 10.0);
}

}  // namespace

int CQkTitleDrawer::Paint(CQkDrawingSurface* surface) {
  auto* title = dynamic_cast<CQkTitleBase*>(GetGraphObject());
  CString shown;
  if (title && title->GetHidden()) {
    hasDrawn_ = false;  // nothing drawn, nothing to hit
    return 1;
  }
  if (!surface || !title || !title->ResolveText(&shown, title->GetText(), 1)) return 0;
  // Measured and drawn in the title's font; the surface's own comes back after.
  CQkLogicalFont description;
  DescribeFont(title, &description);
  CQkGdiFont *font = nullptr, *previous = nullptr;
  surface->GetFont(&previous);
  bool selected = CQkGdiFont::Create(&description, &font) && surface->SelectFont(font);
  int drawn = DrawTitle(surface, title, shown);
  if (selected && previous) surface->SelectFont(previous);
  if (previous) previous->ReleaseReference();
  if (font) font->ReleaseReference();
  return drawn;
}

int CQkTitleDrawer::DrawTitle(CQkDrawingSurface* surface, CQkTitleBase* title, const CString& shown) {
  SIZE extent{0, 0};
  surface->GetTextExtent(shown, &extent, 0);
  // The extent in the title's own units, for its default position.
  QkPointValue origin{0, 0}, corner{static_cast<float>(extent.cx), static_cast<float>(extent.cy)}, o = origin,
                                 c = corner;
  TransformBackward(&origin, &o);
  TransformBackward(&corner, &c);
  QkPointValue at{0, 0}, sheet{0, 0};
  if (!title->GetPosition(std::fabs(c.x - o.x), std::fabs(c.y - o.y), &at)) return 0;
  TransformForward(&at, &sheet);
  POINT baseline{Clamp16(sheet.x), Clamp16(sheet.y)};
  // In the title's text colour; the surface's texts follow its line colour after.
  QkColorIndex colour = Word(title, 1156);
  surface->SetTextColor(&colour);
  surface->DrawText(shown, &baseline, 0);
  surface->SetTextColor(nullptr);
  // The text's box turned about its baseline's start as the escapement
  // turns it (from +x toward -y).
  CQkGdiFont* now = nullptr;
  surface->GetFont(&now);
  const double turn = now ? now->description.font.lfEscapement * 3.14159265358979 / 1800 : 0;
  QkHandOut<CQkGdiFont>(&now, nullptr);
  const double cosine = std::cos(turn), sine = -std::sin(turn);
  const double w = extent.cx, h = extent.cy;
  double x0 = baseline.x, x1 = baseline.x, y0 = baseline.y, y1 = baseline.y;
  const double corners[3][2] = {{w, 0}, {0, h}, {w, h}};
  for (const auto& corner : corners) {
    const double x = baseline.x + corner[0] * cosine - corner[1] * sine;
    const double y = baseline.y + corner[0] * sine + corner[1] * cosine;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  drawn_ = {Clamp16(x0), Clamp16(y0), Clamp16(x1), Clamp16(y1)};
  hasDrawn_ = true;
  return 1;
}

CQkCmdItem* CQkTitleDrawer::HitTest(const POINT* point) {
  auto* title = dynamic_cast<CQkTitleBase*>(GetGraphObject());
  if (!point || !hasDrawn_ || !title || title->GetHidden()) return nullptr;
  return GsysPointInRect(drawn_, *point) ? this : nullptr;
}

int CQkTitleDrawer::GetBounds(QkRect* bounds) {
  if (!bounds || !hasDrawn_) return 0;
  *bounds = drawn_;
  return 1;
}
