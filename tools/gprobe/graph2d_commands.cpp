// gprobe's lines of the 2D graph:
//
//   range PATH                 computes the axis's range: its six fields ("%.6g")
//   axistexts PATH             the axis's four texts, "(null)" for none
//   plotaxes P X Y             the plot's X and Y axis numbers
//   setupframe G, setup G X Y Z   the graph's frame or plot set-up, after the
//                              drawing side's preparation of the 2D state
//   gc map X Y                 a data point through the output's mapping
//   gclog on|off               the set-ups' output calls as gc lines
//   unitconv PATH X Y          a point through a translated duplicate of the
//                              object's unit object
//   conv G X Y Z PX PY         a point through the graph's axis converter
//   framestyle G frame|plot LS LC LW FP FC BR   the six drawing settings
//   png F W H DPI              the sheet's graphs and their plots on a white W x H bitmap
//                              in the sheet map, saved as PNG
//   pixel X Y                  the last picture's colour there ("rrggbb")
//   state2d                    the 2D state's set-up fields
#include "graph2d_commands.h"

#include "axis_commands.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include <QImage>

#include "graph2d.h"
#include "probe_words.h"
#include "qkgc.h"
#include "qksurface.h"
#include "win/win.h"

namespace {

using namespace probe;

std::unique_ptr<QImage> g_picture;

void LogLine(const std::string& line) { Print(line); }

void Range(CQkGcAxis2D* axis) {
  axis->ComputeRange();
  const QkAxisRange& r = axis->GetRange();
  Print(G(r.minimum) + " " + G(r.maximum) + " " + G(r.firstTick) + " " + G(r.lastTick) + " " + G(r.major) + " " +
        G(r.minor));
}

void Texts(CQkGcAxis2D* axis) {
  const char* t = nullptr;
  auto text = [&](int got) { return std::string(got ? t : "(null)"); };
  Print("text1: " + text(axis->GetPlotText1(&t)));
  Print("text2: " + text(axis->GetPlotText2(&t)));
  Print("sheet: " + text(axis->GetSheetNameText(&t)));
  Print("column: " + text(axis->GetColumnNameText(&t)));
}

void Show(CQkCoordConverter* converter, double x, double y) {
  QkPointValue out{0, 0};
  if (!converter || !converter->Forward({static_cast<float>(x), static_cast<float>(y)}, &out))
    return Print("none");
  Print(G(out.x) + " " + G(out.y));
}

void UnitConv(CQkGraphObject* object, double x, double y) {
  if (auto* axis = dynamic_cast<CQkGcAxis2D*>(object)) axis->GetPositionCode();
  auto* units = dynamic_cast<CQkCoordConverter*>(object->GetUnitObject());
  if (!units) return Print("none");
  UtlRef<CQkCmdObject> copy(units->Duplicate());
  auto* moved = static_cast<CQkCoordConverter*>(copy.get());
  if (auto* axis = dynamic_cast<CQkAxisBase*>(object)) axis->PrepareConverter(moved);
  Show(moved, x, y);
}

void State2D() {
  NumericsWork* s = QkGcState();
  if (!s) throw Bad{"no 2D state"};
  Print("tick " + G(s->tickSize) + " ratio " + G(s->frameRatio) + " scale " + G(s->scale) + " flag " +
        std::to_string(s->frameFlag) + " frame " + std::to_string(s->graphFrameWidth) + " " +
        std::to_string(s->graphFrameHeight) + " " + std::to_string(s->graphFrameX) + " " +
        std::to_string(s->graphFrameY) + " ref " + std::to_string(s->referenceWidth) + " xscale " + G(s->xScale) +
        " yscale " + G(s->yScale));
}

void FrameStyle(CQkGcGraph2D* graph, const std::vector<std::string>& w) {
  int first = w[2] == "frame" ? kQkFrameWords : w[2] == "plot" ? kQkPlotAreaWords : -1;
  if (first < 0) throw Bad{"frame or plot: " + w[2]};
  for (int i = 0; i < 6; ++i) graph->SetWord(first + i, static_cast<int16_t>(Whole(w[3 + i], -32768, 32767)));
}

// Every graph on the sheet, drawn as the render job draws: its set-up, then
// its drawer's outlines and paint.
struct PaintContext {
  CQkDrawingSurface* surface;
};

// A plot of a 2D graph: the graph's set-up for its axes, then its drawer's
// paint on the surface made current.
void PaintPlot(CQkPlotBase* plot, PaintContext* context) {
  auto* graph = dynamic_cast<CQkGcGraph2D*>(plot->GetOwner());
  UtlRef<CQkCmdItem> item(plot->CreateDrawer(nullptr));
  auto* drawer = dynamic_cast<CQkDrawer*>(item.get());
  if (!graph || !drawer) return;
  // The axes scale to the data first, as the editor has them before a paint.
  for (int kind = 0; kind < 2; ++kind)
    if (CQkGcAxis2D* axis = graph->GetAxis(kind, kind == 0 ? plot->GetXAxisNumber() : plot->GetYAxisNumber()))
      axis->ComputeRange();
  graph->SetupPlotDrawing(plot->GetXAxisNumber(), plot->GetYAxisNumber(), 0);
  CQkDrawingSurface* saved = UtlGetTaskData()->pCurrentSurface;
  UtlGetTaskData()->pCurrentSurface = context->surface;
  drawer->Paint(context->surface);
  UtlGetTaskData()->pCurrentSurface = saved;
}

// The graphs below the object, parents before their children, and their
// plots.
void PaintGraphs(CQkCmdObject* object, PaintContext* context) {
  for (int i = 0; i < object->GetChildCount(); ++i) {
    CQkCmdObject* child = object->GetChild(i);
    if (auto* graph = dynamic_cast<CQkGcGraph2D*>(child)) {
      UtlRef<CQkGraph2DDrawer> drawer(new CQkGraph2DDrawer(nullptr, graph));
      drawer->BuildOutlines();
      drawer->Paint(context->surface);
    } else if (auto* plot = dynamic_cast<CQkPlotBase*>(child)) {
      PaintPlot(plot, context);
    } else if (auto* item = dynamic_cast<CQkGraphObject*>(child); item && QkGraphOf(item)) {
      // The graph's axes, labels, titles and plots, each through its drawer.
      if (auto* drawer = dynamic_cast<CQkDrawer*>(ProbeDrawerOf(item))) {
        drawer->Render();
        drawer->Paint(context->surface);
      }
    }
    PaintGraphs(child, context);
  }
}

void Png(CQkCmdObject* root, const std::vector<std::string>& w) {
  auto* sheet = dynamic_cast<CQkGraphSheet*>(root);
  if (!sheet) throw Bad{"the root is not a graph sheet"};
  ProbeEnsureGuiApplication();
  int width = static_cast<int>(Whole(w[2], 1, 4096)), height = static_cast<int>(Whole(w[3], 1, 4096));
  int dpi = static_cast<int>(Whole(w[4], 1, 2400));
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(width, height, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  CDC pair;
  pair.m_hDC = dc;
  pair.m_hAttribDC = dc;
  pair.SetMapMode(MM_ANISOTROPIC);
  pair.SetWindowOrg(0, 0);
  pair.SetWindowExt(455, -455);
  pair.SetViewportOrg(0, height);
  pair.SetViewportExt(dpi, dpi);
  {
    UtlRef<CQkDrawingSurface> surface(new CQkDCSurface(&pair, nullptr, 0));
    QkPrepare2DState(sheet);
    PaintContext context{surface.get()};
    PaintGraphs(sheet, &context);
  }
  QImage* image = WinDeviceImage(dc);
  if (!image) throw Bad{"no picture"};
  g_picture = std::make_unique<QImage>(image->copy());
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  pair.m_hDC = pair.m_hAttribDC = 0;
  if (!g_picture->save(QString::fromStdString(w[1]), "PNG")) throw Bad{"cannot write " + w[1]};
}

void Pixel(const std::vector<std::string>& w) {
  if (!g_picture) throw Bad{"no picture yet"};
  int x = static_cast<int>(Whole(w[1], 0, g_picture->width() - 1));
  int y = static_cast<int>(Whole(w[2], 0, g_picture->height() - 1));
  char text[8];
  std::snprintf(text, sizeof text, "%06x", g_picture->pixel(x, y) & 0xFFFFFFu);
  Print(text);
}

}  // namespace

std::string RunGraph2DCommand(const std::vector<std::string>& w, const GraphObjectFinder& find, bool* handled) {
  *handled = true;
  const std::string& c = w[0];
  try {
    if (c == "range" && w.size() == 2) return Range(As<CQkGcAxis2D>(find, w[1], "an axis")), "";
    if (c == "axistexts" && w.size() == 2) return Texts(As<CQkGcAxis2D>(find, w[1], "an axis")), "";
    if (c == "plotaxes" && w.size() == 4) {
      As<CQkPlotBase>(find, w[1], "a plot")
          ->SetAxisNumbers(static_cast<int16_t>(Whole(w[2], -32768, 32767)),
                           static_cast<int16_t>(Whole(w[3], -32768, 32767)));
      return "";
    }
    if (c == "setupframe" && w.size() == 2) {
      auto* graph = As<CQkGcGraph2D>(find, w[1], "a 2D graph");
      QkPrepare2DState(QkSheetOf(graph));
      graph->SetupFrameDrawing();
      return "";
    }
    if (c == "setup" && w.size() == 5) {
      auto* graph = As<CQkGcGraph2D>(find, w[1], "a 2D graph");
      int x = static_cast<int>(Whole(w[2], -32768, 32767)), y = static_cast<int>(Whole(w[3], -32768, 32767));
      int z = static_cast<int>(Whole(w[4], -32768, 32767));
      QkPrepare2DState(QkSheetOf(graph));
      graph->SetupPlotDrawing(x, y, z);
      return "";
    }
    if (c == "gc" && w.size() == 4 && w[1] == "map") {
      POINT p{0, 0};
      if (!QkGcMap(static_cast<float>(Real(w[2])), static_cast<float>(Real(w[3])), &p)) return Print("missing"), "";
      return Print(std::to_string(p.x) + " " + std::to_string(p.y)), "";
    }
    if (c == "gclog" && w.size() == 2 && (w[1] == "on" || w[1] == "off"))
      return QkGraph2DSetGcLog(w[1] == "on" ? LogLine : nullptr), "";
    if (c == "unitconv" && w.size() == 4)
      return UnitConv(As<CQkGraphObject>(find, w[1], "a graph object"), Real(w[2]), Real(w[3])), "";
    if (c == "conv" && w.size() == 7) {
      auto* graph = As<CQkGcGraph2D>(find, w[1], "a 2D graph");
      int x = static_cast<int>(Whole(w[2], 0, 24)), y = static_cast<int>(Whole(w[3], 0, 24));
      int z = static_cast<int>(Whole(w[4], 0, 24));
      return Show(graph->GetCachedAxisConverter(x, y, z), Real(w[5]), Real(w[6])), "";
    }
    if (c == "framestyle" && w.size() == 9) return FrameStyle(As<CQkGcGraph2D>(find, w[1], "a 2D graph"), w), "";
    if (c == "png" && w.size() == 5) return Png(find("."), w), "";
    if (c == "pixel" && w.size() == 3) return Pixel(w), "";
    if (c == "state2d" && w.size() == 1) return State2D(), "";
  } catch (const Bad& bad) {
    return bad.text;
  }
  *handled = false;
  return "";
}
