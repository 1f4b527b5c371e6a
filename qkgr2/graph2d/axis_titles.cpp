// The axis titles' default places beside their axes, their text macros and
// their drawer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graph2d.h"
#include "qkdrawers.h"
#include "qkdsys.h"
#include "qkgrc.h"

namespace {

// Title places are graph coordinates: through the graph's unit object to
// the sheet, then the host's context to the device.
class CQkAxisTitleDrawer : public CQkTitleDrawer {
 public:
  CQkAxisTitleDrawer(CQkAxisTitle2D* title, CQkSheetController* host) : CQkTitleDrawer(title, host) {}
  // A point goes graph units, then inches, then device. The destination is left unwritten when the
  // title has no 2D graph with a unit converter, when there is no object context, or when the
  // units refuse the point.
  void TransformForward(const QkPointValue* source, QkPointValue* destination) override {
    CQkCoordConverter* units = Units();
    CQkConverter* context = GetObjectContext();
    QkPointValue inches{0, 0};
    if (units && context && source && destination && units->Forward(*source, &inches))
      context->FromSystem(&inches, destination);
  }
  // The same two steps in reverse order: the context must undo the device mapping before the
  // graph's units can take the point.
  void TransformBackward(const QkPointValue* source, QkPointValue* destination) override {
    CQkCoordConverter* units = Units();
    CQkConverter* context = GetObjectContext();
    QkPointValue inches{0, 0};
    if (units && context && source && destination && context->ToSystem(source, &inches))
      units->Backward(inches, destination);
  }

 private:
  // Looked up again at each call and not kept, so a change of the graph's unit object takes effect
  // at once. Null when a link in the chain from title to graph to converter is absent.
  CQkCoordConverter* Units() {
    auto* title = dynamic_cast<CQkAxisTitle2D*>(GetGraphObject());
    auto* graph = title ? dynamic_cast<CQkGcGraph2D*>(title->GetContextObject()) : nullptr;
    return graph ? dynamic_cast<CQkCoordConverter*>(graph->GetUnitObject()) : nullptr;
  }
};

}  // namespace

CQkCmdItem* CQkAxisTitle2D::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkAxisTitleDrawer(this, host);
}

// Length runs along the axis and thickness across it. An X title's y is its edge nearer zero, but
// a Y title's x is its far edge, so the text covers x - thickness to x. Returns 0, writing
// nothing, unless the title belongs to a 2D axis on a 2D graph and both outputs are given.
int CQkAxisTitle2D::GetDefaultPosition(float length, float thickness, float* x, float* y) {
  auto* axis = dynamic_cast<CQkGcAxis2D*>(GetOwner());
  auto* graph = axis ? dynamic_cast<CQkGcGraph2D*>(axis->GetOwner()) : nullptr;
  if (!graph || !x || !y) return 0;
  const QkPointValue size = graph->GetPoint(kGsysPlotSize), extent = graph->GetPoint(kGsysGraphSize),
                     origin = graph->GetPoint(kGsysPlotOrigin);
  float offset = 0;
  int16_t side = 0;
  axis->GetOffset(&offset);
  axis->GetSide(&side);
  const bool vertical = IsYTitle();
  float e = 0;
  // Room the tick labels take between axis and title: their measured width for a Y axis, their
  // height for an X axis, plus their gap. Without a label it stays 0.
  if (auto* label = dynamic_cast<CQkGcAxis2DLabel*>(axis->FindChild(vertical ? "Axis2DLabelY" : "Axis2DLabelX", 1))) {
    float measured = 0;
    if (vertical)
      label->GetLabelWidth(&measured);
    else
      label->GetLabelHeight(&measured);
    // A gap's value counts only when its code is 0; with another code 0.1 stands in for it.
    CQkGraphValue gap = vertical ? label->GetXGap() : label->GetYGap();
    e = measured + (gap.code == 0 ? gap.value : 0.1f);
  }
  if (vertical && e < 0) e = 0;
  const float d = offset + e, ox = origin.x, oy = origin.y, w = size.x, h = size.y, gx = extent.x, gy = extent.y;
  const float L = length, T = thickness;
  if (!vertical) {
    float px = ox + (w - L) * 0.5f;
    // The title is centred in the margin left outside the labels, and pushed against them when
    // there is no room. On side 0 with oy 1, T 0.2 and d 0.3, half of the remaining 0.5 gives y
    // 0.25.
    float py = side ? oy + h + d + std::max(0.0f, (gy - h - oy - T - d) * 0.5f) : std::max(0.0f, (oy - T - d) * 0.5f);
    *y = py < 0 ? 0 : py;
    *x = px < 0.1f ? 0.1f : px;
    return 1;
  }
  // T is added because x is the far edge. On side 0 with ox 1, d 0.3 and T 0.2, x is 0.2 + 0.25 =
  // 0.45: the title covers 0.25 to 0.45, with 0.25 free on both sides.
  float px = side ? ox + w + d + T + std::max(0.0f, (gx - w - ox - d - T) * 0.5f) : T + std::max(0.0f, (ox - d - T) * 0.5f);
  float py = oy + (h - L) * 0.5f;
  *y = py < 0 ? 0 : py;
  // Keeps the whole thickness on the graph. The limit to the graph's width comes last, so it wins
  // when the title is thicker than the graph is wide.
  if (px < T) px = T;
  if (px > gx) px = gx;
  *x = px;
  return 1;
}

namespace {

enum Macro { kPlain = 0, kAuto = 1, kDescription = 2, kName = 3, kColumn = 4, kSpec = 5 };

// Matches the start of the text without regard to case and ignores what follows, so "@autoscale"
// counts as @Auto. No name in the table begins another, so their order does not affect the result.
Macro MacroOf(const std::string& text) {
  static const struct {
    const char* name;
    Macro kind;
  } kMacros[] = {{"@Auto", kAuto},  {"@Description", kDescription}, {"@Note", kDescription},
                 {"@Name", kName},  {"@Spec", kSpec},               {"@Column", kColumn}};
  for (const auto& m : kMacros) {
    size_t n = std::strlen(m.name);
    if (text.size() >= n && strncasecmp(text.c_str(), m.name, n) == 0) return m.kind;
  }
  return kPlain;
}

}  // namespace

// Plain text is copied and a macro is replaced by what its axis's column supplies. On a return of
// 0 the output is untouched if the work stopped before the column lookup, but emptied if the
// lookup itself gave nothing.
int CQkAxisTitle2D::ResolveText(CString* out, const CString& source, int flag) {
  if (!flag || !out) return 0;
  // Plain text is cut to 119 characters as well, not just macros.
  const std::string text = std::string(source).substr(0, 119);
  const Macro kind = MacroOf(text);
  if (kind == kPlain) {
    if (text.empty()) return 0;
    *out = text;
    return 1;
  }
  auto* axis = dynamic_cast<CQkGcAxis2D*>(GetOwner());
  const char* column = nullptr;
  if (!axis || !axis->GetColumnNameText(&column) || !column || !*column) return 0;
  // Answered before the sheet is looked up, so @Spec works for an axis that has a column text but
  // no usable sheet text.
  if (kind == kSpec) {
    *out = column;
    return 1;
  }
  const char* sheetText = nullptr;
  int16_t sheet = 0, number = 0;
  if (!axis->GetSheetNameText(&sheetText) || !sheetText || QkParseColumnSpec(sheetText, column, &sheet, &number) != 0)
    return 0;
  char buffer[256] = "";
  char sheetName[64] = "";
  std::string shown;
  bool failed = false;
  // Also fills sheetName, which the @Auto case compares afterwards. Sheet Data with column 3 gives
  // Data@\3.
  auto sheetColumn = [&]() {
    DsSheetNameByNumber(sheet, sheetName);
    char formatted[128];
    std::snprintf(formatted, sizeof formatted, "%s@\\%d", sheetName, number);
    return std::string(formatted);
  };
  switch (kind) {
    case kDescription:
      failed = DsGetColumnDescription(sheet, number, buffer, sizeof buffer) != 0;
      shown = buffer;
      break;
    case kName:
      failed = DsGetColumnName(sheet, number, buffer) != 0;
      shown = buffer;
      break;
    case kColumn:
      shown = sheetColumn();
      break;
    default:  // @Auto: the description, else the name, else the column's place
      // An empty description or name counts as missing and passes to the next choice, whereas
      // @Description and @Name alone end in failure.
      if (DsGetColumnDescription(sheet, number, buffer, sizeof buffer) == 0 && *buffer) {
        shown = buffer;
      } else if (DsGetColumnName(sheet, number, buffer) == 0 && *buffer) {
        shown = buffer;
      } else {
        shown = sheetColumn();
        // Must follow sheetColumn(), which sets sheetName. When the comparison gives 0, the number
        // alone is shown, such as 3.
        if (CmdCompareWithCurrentSheet(sheetName) == 0) shown = std::to_string(number);
      }
      break;
  }
  if (failed || shown.empty()) {
    *out = "";
    return 0;
  }
  *out = shown;
  return 1;
}

int CQkYAxisTitle::TrackPoint(const QkPointValue* point, int32_t, int32_t) {
  if (!point) return 0;
  float ax = 0, ay = 0;
  // Without an anchor both values count as 0, so the title goes to the point itself.
  if (!GetAnchorPoint(&ax, &ay)) ax = ay = 0;
  SetPositionX(point->x + ay);
  SetPositionY(point->y);
  return 1;
}
