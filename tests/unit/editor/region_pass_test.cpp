// The controller's region pass over a graph view: a sheet repainted piece by
// piece looks exactly as when it is drawn whole, with overlapping objects,
// wide pens, rotated text and selected objects, and a small expose paints
// only the objects whose bounds meet it.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/widget_app.h"
#include "qkgsys.h"
#include "qktrackers.h"
#include "qkview.h"
#include "win/paint.h"

namespace {

constexpr uint16_t kPosition = 1341, kSize = 1014;

void Pump() {
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
}

CQkConverter* SheetUnits() {
  static CQkCoordConverter* units = [] {
    auto* made = new CQkCoordConverter(nullptr);
    made->AddReference();
    return made;
  }();
  return units;
}

// A rectangle, a line (corner to corner) or a text at the rectangle's first
// corner, with its pen width and colour; the text's angle in tenths of a
// degree. Position and size are its tracker's attributes.
struct Look {
  enum Kind { kBox, kLine, kText } kind = kBox;
  QkRect rect{0, 0, 0, 0};
  int16_t colour = 0, pen = 0, angle = 0;
  bool hollow = false;
};

class Shape : public CQkGraphObject {
 public:
  explicit Shape(const Look& look) : look(look) {}
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  CQkConverter* GetUnitObject() override { return SheetUnits(); }
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override {
    uint16_t id = record ? record->GetAttributeId() : 0;
    if (id != kPosition && id != kSize) return CQkGraphObject::ExchangeAttribute(record, context, get);
    if (record->GetKind() != CQkAttrValue::kPoint || !get) return 0;
    const QkRect& r = look.rect;
    record->Point() = id == kPosition ? QkPointValue{static_cast<float>(r.x0), static_cast<float>(r.y0)}
                                      : QkPointValue{static_cast<float>(r.x1 - r.x0), static_cast<float>(r.y1 - r.y0)};
    return 1;
  }
  Look look;
  int paints = 0;
  bool boundsHold = true;
};

// Its bounds hold all it draws: half the pen beyond a box or line, and the
// whole circle a rotated text may sweep.
class ShapeDrawer : public CQkDrawer {
 public:
  ShapeDrawer(Shape* shape, CQkSheetController* host) : CQkDrawer(shape, host), shape_(shape) {}
  int GetBounds(QkRect* bounds) override {
    const Look& l = shape_->look;
    int16_t grow = l.kind == Look::kText ? 2000 : static_cast<int16_t>(l.pen / 2 + 1);
    const QkRect r = l.kind == Look::kText ? QkRect{l.rect.x0, l.rect.y0, l.rect.x0, l.rect.y0} : l.rect;
    *bounds = {static_cast<int16_t>(std::min(r.x0, r.x1) - grow), static_cast<int16_t>(std::min(r.y0, r.y1) - grow),
               static_cast<int16_t>(std::max(r.x0, r.x1) + grow), static_cast<int16_t>(std::max(r.y0, r.y1) + grow)};
    return 1;
  }
  int BoundsHoldDrawing() override { return shape_->boundsHold; }
  CQkCmdItem* CreateTracker() override { return new CQkRectTracker(this, 1, kPosition, kSize, 0, 0, 0); }
  int Paint(CQkDrawingSurface* surface) override {
    ++shape_->paints;
    const Look& l = shape_->look;
    int16_t colour = l.colour, pen = l.pen, solid = 1, none = -1;
    surface->SetLineWidth(&pen);
    surface->SetLineColor(l.kind == Look::kBox ? &none : &colour);
    surface->SetLineStyle(&solid);
    if (l.kind == Look::kBox) {
      int16_t line = 0;
      surface->SetLineColor(&line);
      surface->SetFillColor(l.hollow ? &none : &colour);
      surface->DrawRectangle(&l.rect);
    } else if (l.kind == Look::kLine) {
      POINT a{l.rect.x0, l.rect.y0}, b{l.rect.x1, l.rect.y1};
      surface->MoveTo(&a);
      surface->LineTo(&b);
    } else {
      CQkLogicalFont description;
      std::strncpy(description.font.lfFaceName, "DejaVu Sans", LF_FACESIZE - 1);
      description.font.lfHeight = -300;
      description.font.lfEscapement = l.angle;
      CQkGdiFont *font = nullptr, *previous = nullptr;
      surface->GetFont(&previous);
      if (CQkGdiFont::Create(&description, &font)) surface->SelectFont(font);
      surface->SetTextColor(&colour);
      POINT at{l.rect.x0, l.rect.y0};
      surface->DrawText("Tilted", &at, 0);
      surface->SetTextColor(nullptr);
      if (previous) {
        surface->SelectFont(previous);
        previous->ReleaseReference();
      }
      if (font) font->ReleaseReference();
    }
    return 1;
  }

 private:
  Shape* shape_;
};

CQkCmdItem* Shape::CreateDrawer(CQkSheetController* host) { return new ShapeDrawer(this, host); }

// A graph view at half size on 640 x 480 (the sheet's 11 x 8.5 in page,
// centred), with the shapes added in order (the later on top).
struct Sheet {
  Sheet() : window(CreateClientWindow(640, 480)) {
    CmdSetDocumentRoot(document.get(), sheet.get());
    view = new CGraphView(window, document.get());
  }
  ~Sheet() {
    delete view;
    DestroyWindow(window);
  }
  Shape* Add(const Look& look) {
    UtlRef<Shape> shape(new Shape(look));
    sheet->AddObject(shape.get());
    shapes.push_back(shape.get());
    return shape.get();
  }
  void Show() {
    view->OnInitialUpdate();
    view->SetZoom(0.5f);
    Pump();
  }
  void Select(Shape* shape) {
    CQkGraphSheetController* c = view->GetController();
    c->Select(c->GetDrawer(shape));
    Pump();
  }
  // What the window shows after its image was spoilt and the rectangles
  // were exposed one after another, each drawn before the next.
  QImage Repaint(const std::vector<RECT>& pieces) {
    WinWindowImage(window)->fill(0xFFFF00FF);
    for (const RECT& piece : pieces) {
      InvalidateRect(window, &piece, TRUE);
      Pump();
    }
    return WinWindowImage(window)->copy();
  }
  QImage RepaintWhole() { return Repaint({RECT{0, 0, 640, 480}}); }
  std::vector<RECT> Tiles(int width, int height) const {
    std::vector<RECT> tiles;
    for (int y = 0; y < 480; y += height)
      for (int x = 0; x < 640; x += width) tiles.push_back({x, y, std::min(x + width, 640), std::min(y + height, 480)});
    return tiles;
  }

  HWND window;
  UtlRef<CQkDocument> document{new CQkDocument};
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
  CGraphView* view;
  std::vector<Shape*> shapes;
};

// The first pixel where two pictures differ, for the failure message.
std::string FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "the sizes differ";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        char text[80];
        std::snprintf(text, sizeof text, "at %d,%d: %06x against %06x", x, y, a.pixel(x, y) & 0xFFFFFF,
                      b.pixel(x, y) & 0xFFFFFF);
        return text;
      }
  return "";
}

void AddScene(Sheet& s) {
  s.Add({Look::kBox, {500, 500, 2000, 1500}, 12, 0});
  s.Add({Look::kBox, {1500, 1000, 3000, 2500}, 9, 0});          // over the first
  s.Add({Look::kBox, {3200, 400, 4200, 1400}, 10, 160, 0, true});  // a wide pen round nothing
  s.Add({Look::kLine, {300, 3000, 2500, 3600}, 1, 200});        // a wide diagonal
  s.Add({Look::kLine, {1800, 2600, 1800, 3700}, 4, 0});         // a hairline across it
  s.Add({Look::kText, {3400, 2400, 0, 0}, 2, 0, 300});
  s.Add({Look::kText, {3900, 3000, 0, 0}, 5, 0, 1200});
  s.Add({Look::kBox, {2300, 1900, 3600, 3300}, 14, 40, 0, true});  // over the text
}

TEST(RegionPass, APieceByPieceRepaintMatchesTheWholeDrawing) {
  Sheet s;
  AddScene(s);
  s.Show();
  s.Select(s.shapes[0]);
  s.Select(s.shapes[2]);
  s.Select(s.shapes[5]);
  QImage whole = s.RepaintWhole();
  // The scene is there: the top box's colour in its middle, a wide pen's.
  ASSERT_NE(whole.pixel(320, 240), whole.pixel(5, 5));
  struct Cut {
    int width, height;
  };
  for (Cut cut : {Cut{37, 29}, Cut{16, 16}, Cut{640, 3}, Cut{5, 480}}) {
    SCOPED_TRACE(std::to_string(cut.width) + "x" + std::to_string(cut.height));
    QImage pieces = s.Repaint(s.Tiles(cut.width, cut.height));
    EXPECT_EQ(FirstDifference(pieces, whole), "");
  }
}

TEST(RegionPass, ASmallExposePaintsOnlyTheObjectsItMeets) {
  Sheet s;
  AddScene(s);
  s.Show();
  Shape* blind = s.Add({Look::kBox, {4500, 3400, 4600, 3500}, 3, 0});
  blind->boundsHold = false;  // painted whatever the region
  Pump();
  s.RepaintWhole();
  for (Shape* shape : s.shapes) shape->paints = 0;
  // Device (20, 20) is on the desktop left of the page, far from every shape.
  s.Repaint({RECT{20, 20, 36, 36}});
  for (size_t i = 0; i + 1 < s.shapes.size(); ++i) EXPECT_EQ(s.shapes[i]->paints, 0) << "shape " << i;
  EXPECT_EQ(blind->paints, 1);
  // A region one pixel beyond the first box's right edge still reaches it
  // through the invalidation margin; the second box is met too.
  UtlRef<CQkDrawingSurface> surface(s.view->GetController()->GetSheetSurface());
  POINT edge[2] = {{2000, 1200}, {1500, 1200}};
  surface->LogicalToDevice(edge, 2);
  for (Shape* shape : s.shapes) shape->paints = 0;
  s.Repaint({RECT{edge[0].x + 1, edge[0].y, edge[0].x + 2, edge[0].y + 1}});
  EXPECT_EQ(s.shapes[0]->paints, 1);
  EXPECT_EQ(s.shapes[1]->paints, 1);
  EXPECT_EQ(s.shapes[3]->paints, 0);
}

}  // namespace
