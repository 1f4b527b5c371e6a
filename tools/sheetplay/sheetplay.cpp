// sheetplay: a headless graph view over a sheet of toy boxes, driven by
// commands, printing what the sheet controller draws and holds.
//
//   sheetplay [--editor] [--window WxH] [--dpi N] [--setting N=V]...
//             [--no-output] [--trace] [--notices] [-e TEXT]
//
// --editor shows the toy sheet in the real graph view (editor_lines.cpp).
//
// Lines come from TEXT or standard input; ";" also ends a line. The client
// is W x H pixels (640x480) at N dots per inch (96), all page, mapped 455
// units per inch with y up from its lower-left corner. Sheet rectangles are
// XA YA XB YB in sheet units, device rectangles L T R B in pixels.
//
// Objects: box NAME XA YA XB YB [COLOUR] [nodrawer] [in GRAPH]; graph NAME
// XA YA XB YB; remove NAME; move NAME XA YA XB YB; units NAME in|cm|mm|pt;
// set ID V; unset ID; ready 0|1; busy 0|1; break.
// Controller: attach; detach; attachobj|change|queue|redraw|render NAME;
// invalidate MODE XA YA XB YB; paint L T R B; partial|autoredraw|requested
// 0|1; pump; length NAME|null V; lengthback NAME|null N.
// Queries: dump kind|drawers|queue|regions|flags|surface|sink|updating|ready|
// auto|page|bounds|view; pixel X Y; snapshot F.png.
//
// Plots and lines (a trailing "in G" makes a child of G): plot NAME XA YA XB
// YB [colour C] [line AX AY BX BY] [picture ID [cell K]]; line NAME AX AY BX
// BY [noend]; picture ID W H RRGGBB. Views: scroll DX DY; resize W H; echo
// TEXT. Queries: count RRGGBB L T R B; hit NAME X Y; dump cache NAME;
// cellorigin NAME; attr NAME ID. Trackers (sheet points): tracker NAME;
// drawon NAME; feedback NAME; dragimage NAME; thit NAME X Y; track NAME
// begin|to|end|commit ID; movehandle NAME I DX DY; moveby NAME DX DY;
// drawmode F. With --trace, the window DC's GDI calls and the listeners'
// calls are printed as they happen.
//
// Editing (see editing_lines.cpp; points in sheet units, each mouse line
// pumps first): press|move|release|dblclick|rpress X Y [shift] [ctrl];
// click X Y [...]; drag X0 Y0 X1 Y1 [...]. select|deselect|highlight|
// unhighlight NAME; clearselection; clearhighlights; selectall;
// showhandles; hidehandles; delete; undeletable NAME. tool ID; toolid.
// label NAME TEXT; common; apply TEXT. snap GX GY; snappoint X Y. entry N;
// first; foreach ORDER; dump objects|selection. view N [new]; use N. Drag
// events for the next OLE drag: dnd enter|over V X Y; dnd drop V X Y
// EFFECT; dnd leave V; dropdata V X Y HEX|self TOKEN. The palette: 41251,
// 41252 and 41255 lines, 41260 a box, 41261 a graph (all with cursors),
// 41262 the fill colour 12 applied to the selection. With --trace the toys
// print createtracker N, open N FLAG and rightclick N|sheet, and the sheet
// drag's calls print as sheetdrag CALL ARGS RESULT.
//
// Rendering (see render_lines.cpp): page W H [units U]|auto|none;
// servermode 0|1; rendertodc [CX CY]; print FILE; export FILE [CODE].
//
// Arranging (see arrange_lines.cpp): align CODE; distribute 1|2; stack
// forward|front|backward|back. Insertion: overlay [extent CX CY] [select
// S] [check C] (an item of that HIMETRIC extent in a new overlay);
// insertobject.
//
// Clipboard (see clip_lines.cpp): copy; copysheet; cut; paste;
// cachepicture; clipset MIME [HEX]; clipsave MIME; dump clipboard;
// unstorable NAME; breakafter N.
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <QImage>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "play.h"
#include "qknum.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkproj.h"

namespace sheetplay {

void Fail(const std::string& text) { throw Failure{text}; }

long Whole(const std::string& t, long low, long high) {
  long v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) Fail("bad number: " + t);
  if (v < low || v > high) Fail("out of range: " + t);
  return v;
}

float Real(const std::string& t) {
  float v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) Fail("bad number: " + t);
  return v;
}

namespace {

std::string Hex(COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// rrggbb as a Qt colour value.
QRgb Colour(const std::string& t) {
  unsigned v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
  if (t.size() != 6 || ec != std::errc() || p != t.data() + t.size()) Fail("rrggbb expected: " + t);
  return qRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string Box(long a, long b, long c, long d) {
  return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d);
}

// ---------------------------------------------------------------- the toys

// The sheet's attributes: 16-bit or float values by id.
struct AttributeKind {
  uint16_t id;
  bool isFloat;
};
constexpr AttributeKind kAttributes[] = {
    {kQkAttrPageColor, false},   {kQkAttrIncludePage, false},  {kQkAttrAutoRedraw, false},
    {kQkAttrTextScale, true},    {kQkAttrScriptOffset, true},  {kQkAttrUnitLength, true},
    {kQkAttrMarginBottom, true}, {kQkAttrMarginLeft, true},    {kQkAttrMarginRight, true},
    {kQkAttrMarginTop, true},    {kQkAttrShowMargins, false},
};

const AttributeKind* FindAttribute(uint16_t id) {
  for (const AttributeKind& a : kAttributes)
    if (a.id == id) return &a;
  return nullptr;
}

}  // namespace

ToySheet::ToySheet() { Set(kQkAttrPageColor, 15); }

int ToySheet::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  uint16_t id = record ? record->GetAttributeId() : 0;
  if (id == kGsysUnitsAttribute || id == kQkAttrPageWidth || id == kQkAttrPageHeight) {
    if (!get || !page.present) return 0;
    if (id == kGsysUnitsAttribute) {
      if (record->GetKind() != CQkAttrValue::kFloatCode) return 0;
      record->FloatCode() = {0.0f, page.units};
      return 1;
    }
    if (record->GetKind() != CQkAttrValue::kFloat) return 0;
    record->Float() = id == kQkAttrPageWidth ? page.width : page.height;
    record->SetAutomatic(page.automatic);
    return 1;
  }
  const AttributeKind* kind = record ? FindAttribute(record->GetAttributeId()) : nullptr;
  if (!kind) return CQkGraphSheet::ExchangeAttribute(record, context, get);
  bool wantFloat = record->GetKind() == CQkAttrValue::kFloat;
  if ((record->GetKind() != CQkAttrValue::kShort && !wantFloat) || wantFloat != kind->isFloat) return 0;
  auto it = values_.find(kind->id);
  if (get) {
    if (it == values_.end()) return 0;
    if (wantFloat)
      record->Float() = static_cast<float>(it->second);
    else
      record->Short() = static_cast<int16_t>(it->second);
  } else {
    values_[kind->id] = wantFloat ? record->Float() : record->Short();
  }
  return 1;
}

void ToySheet::KeepPageForFile() {
  if (!page.present) return;
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, page.units});
  CQkAttrValue width(kQkAttrPageWidth, QkFloatCode{page.width, int16_t(page.automatic ? 1 : 0)});
  CQkAttrValue height(kQkAttrPageHeight, QkFloatCode{page.height, int16_t(page.automatic ? 1 : 0)});
  for (CQkAttrValue* value : {&units, &width, &height}) CQkGraphSheet::ExchangeAttribute(value, nullptr, 0);
  for (uint16_t id : {kQkAttrMarginBottom, kQkAttrMarginLeft, kQkAttrMarginRight, kQkAttrMarginTop}) {
    auto it = values_.find(id);
    if (it == values_.end()) continue;
    CQkAttrValue margin(id, static_cast<float>(it->second));
    CQkGraphSheet::ExchangeAttribute(&margin, nullptr, 0);
  }
}

CQkEditCommand* ToySheet::GetEditCommand(CQkGraphObject* object) {
  auto it = edits.find(object);
  return it == edits.end() ? nullptr : it->second.get();
}

uint16_t ToySheet::GetIconId(int16_t) { return 1; }

int ToySheet::RightClick(int16_t) {
  if (TraceOn()) std::printf("rightclick sheet\n");
  return 1;
}

// ---------------------------------------------------------------- the view

void ProbeView::SetPageMapping(CDC* dc, int flag) {
  ++mappings_;
  if (!dc) return;
  if (trace_) WinTraceDC(dc->m_hDC, true);
  if (editor_) {
    CGraphView::SetPageMapping(dc, flag);
    return;
  }
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowOrg(0, 0);
  dc->SetWindowExt(455, -455);
  dc->SetViewportOrg(-scrollX_, height_ - scrollY_);
  dc->SetViewportExt(dpi_, dpi_);
}

int ProbeView::DrawPageBackground(CDC* dc) {
  if (!editor_ || trace_) std::printf("background\n");
  if (!editor_) {
    // The probe's page is the whole client, in the sheet's page colour.
    if (!dc || !dc->m_hDC || dc->IsPrinting()) return 1;
    COLORREF color = GetPageColor();
    GetController()->GetPageColor(&color, nullptr, nullptr);
    RECT client{0, 0, 0, 0};
    GetClientRect(GetWindow(), &client);
    HDC out = dc->m_hDC;
    int saved = SaveDC(out);
    SetMapMode(out, MM_TEXT);
    SetWindowOrg(out, 0, 0);
    SetViewportOrg(out, 0, 0);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(out, &client, brush);
    DeleteObject(brush);
    RestoreDC(out, saved);
    return 1;
  }
  return CGraphView::DrawPageBackground(dc);
}

POINT ProbeView::ToDevice(POINT sheet) {
  UtlRef<CQkDrawingSurface> surface(GetController()->GetSheetSurface());
  if (surface) {
    surface->LogicalToDevice(&sheet, 1);
    return sheet;
  }
  auto scale = [&](int v) { return static_cast<int>(std::lround(v * static_cast<double>(dpi_) / 455.0)); };
  return {static_cast<int16_t>(scale(sheet.x) - scrollX_), static_cast<int16_t>(height_ - scrollY_ - scale(sheet.y))};
}

// ---------------------------------------------------------------- the script

Play* Play::current = nullptr;

Play::Play(const Options& options) : options_(options) {
  View& first = views_[1];
  current = this;
  if (options.editor) {
    MakeEditorView(first, nullptr);
  } else {
    first.window = CreateClientWindow(options.width, options.height);
    if (!first.window) Fail("cannot make the window");
    first.view = std::make_unique<ProbeView>(first.window, options.dpi, options.height, options.trace);
    first.sheet = UtlRef<ToySheet>(new ToySheet);
    first.ownsSheet = true;
    first.view->GetController()->SetHandlesShown(1);  // views start with their selection feedback on
  }
  Use(1);
  previousInsert_ = CmdSetInsertHandler(InsertToy);
  previousObjectCommand_ = CmdSetObjectCommandHandler(DeleteToy);
  WinSetDragDriver(PlayDrag, this);
  StartDrops();
}

Play::~Play() {
  WinSetDragDriver(nullptr, nullptr);
  EndDrops();
  CmdSetInsertHandler(previousInsert_);
  CmdSetObjectCommandHandler(previousObjectCommand_);
  current = nullptr;
  for (auto& [number, view] : views_) {
    if (!view.attached) continue;
    CQkGraphSheetController* controller = view.view->GetController();
    if (view.ownsSheet) view.sheet->DetachController(controller);
    controller->SetView(nullptr);
  }
  surfaces_.clear();
  trackers_.clear();
  if (options_.editor) {
    EndExport();
    EndCommands();
    EndFrames();
  }
  widget_ = nullptr;
  for (auto& [number, view] : views_) view.widget.reset();
  for (auto& [number, view] : views_) view.view.reset();
  for (auto& [number, view] : views_) view.sheet->edits.clear();
  listeners_.clear();
  objects_.clear();
  for (auto& [number, view] : views_) DestroyWindow(view.window);
  if (document_) CmdSetCurrentDocument(nullptr);
  document_ = UtlRef<CQkDocument>();
  for (auto& [number, view] : views_) view.document = UtlRef<CQkDocument>();
  if (main_) {
    QkDestroyEditorWindow(main_);
    CmdSetApp(nullptr);
  }
}

void Play::Use(int number) {
  View& view = views_.at(number);
  current_ = number;
  window_ = view.window;
  view_ = view.view.get();
  controller_ = view_->GetController();
  sheet_ = view.sheet.get();
  if (view.widget) {
    widget_ = view.widget.get();
    document_ = view.document;
    CmdSetCurrentDocument(document_.get());
  }
}

// The view's order: the sheet, its controller when the view owns it, the
// window, and the pointer tool the view starts with.
void Play::Attach(View& view) {
  CQkGraphSheetController* controller = view.view->GetController();
  controller->SetSheet(view.sheet.get());
  if (view.ownsSheet) view.sheet->AttachController(controller);
  controller->SetView(view.view.get());
  controller->SelectTool(kQkPointerTool);
  view.attached = true;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

void Need(const std::vector<std::string>& t, size_t count) {
  if (t.size() < count) Fail("missing argument");
  if (t.size() > count) Fail("unexpected argument: " + t[count]);
}

QkRect Play::Rect(const std::vector<std::string>& t, size_t at) {
  auto v = [&](size_t i) { return static_cast<int16_t>(Whole(t[at + i], -32768, 32767)); };
  int16_t xa = v(0), ya = v(1), xb = v(2), yb = v(3);
  return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

int Play::Switch(const std::string& t) {
  if (t != "0" && t != "1") Fail("0 or 1 expected: " + t);
  return t == "1";
}

CQkGraphObject* Play::Object(const std::string& name) {
  auto it = objects_.find(name);
  if (it == objects_.end()) Fail("unknown object: " + name);
  return it->second.get();
}

ToyBox* Play::BoxNamed(const std::string& name) {
  auto* box = dynamic_cast<ToyBox*>(Object(name));
  if (!box) Fail(name + " is no box");
  return box;
}

CQkPlotDrawer* Play::PlotDrawerOf(const std::string& name) {
  auto* drawer = dynamic_cast<CQkPlotDrawer*>(DrawerOf(name));
  if (!drawer) Fail(name + " is no plot");
  return drawer;
}

CQkTracker* Play::TrackerOf(const std::string& name) {
  Object(name);
  auto it = trackers_.find(name);
  if (it == trackers_.end()) Fail(name + " has no tracker");
  return it->second.get();
}

POINT Play::Point(const std::vector<std::string>& t, size_t at) {
  return {static_cast<int16_t>(Whole(t[at], -32768, 32767)), static_cast<int16_t>(Whole(t[at + 1], -32768, 32767))};
}

const QImage& Play::Window() { return *WinWindowImage(window_); }

void Play::AddObject(const std::string& name, CQkGraphObject* object, CQkGraphObject* parent) {
  UtlRef<CQkGraphObject> hold(object);
  objects_[name] = hold;
  UtlRef<ToyEdit> edit(new ToyEdit(object, sheet_));
  listeners_[name] = edit;
  sheet_->edits[object] = edit;
  sheet_->AddObject(object, parent);
}

// Out of its sheet with its descendants, and out of every table here.
void Play::RemoveObject(CQkGraphObject* object) {
  UtlRef<CQkGraphObject> keep(object);
  auto* sheet = dynamic_cast<ToySheet*>(GsysFindSheetOf(object));
  if (!sheet) return;
  sheet->RemoveObject(object);
  for (auto it = objects_.begin(); it != objects_.end();) {
    if (GsysFindSheetOf(it->second.get())) {
      ++it;
      continue;
    }
    sheet->edits.erase(it->second.get());
    trackers_.erase(it->first);
    listeners_.erase(it->first);
    it = objects_.erase(it);
  }
}

// A trailing "in G": the parent, and where the words before it end.
CQkGraphObject* Play::ParentAt(const std::vector<std::string>& t, size_t* end) {
  *end = t.size();
  if (t.size() >= 2 && t[t.size() - 2] == "in") {
    *end = t.size() - 2;
    return Object(t.back());
  }
  return nullptr;
}

void Play::MakePlot(const std::vector<std::string>& t) {
  size_t end = 0;
  CQkGraphObject* parent = ParentAt(t, &end);
  if (end < 6) Fail("missing argument");
  const std::string& name = t[1];
  if (name == "null") Fail("null is no name");
  if (objects_.count(name)) Fail("object exists: " + name);
  sheetplay::PlotSpec spec;
  spec.bounds = Rect(t, 2);
  size_t i = 6;
  auto need = [&](size_t n) {
    if (i + n > end) Fail("missing argument");
  };
  if (i < end && t[i] == "colour") {
    need(2);
    spec.colour = static_cast<int16_t>(Whole(t[i + 1], -1, 32767));
    i += 2;
  }
  if (i < end && t[i] == "line") {
    need(5);
    spec.hasLine = true;
    spec.a = Point(t, i + 1);
    spec.b = Point(t, i + 3);
    i += 5;
  }
  if (i < end && t[i] == "picture") {
    need(2);
    spec.picture = static_cast<int16_t>(Whole(t[i + 1], 1, 32767));
    i += 2;
    if (i < end && t[i] == "cell") {
      need(2);
      spec.cell = static_cast<int16_t>(Whole(t[i + 1], 0, 32767));
      i += 2;
    }
  }
  if (i < end) Fail("unexpected argument: " + t[i]);
  AddObject(name, new sheetplay::ToyPlot(name, spec), parent);
}

void Play::MakeLine(const std::vector<std::string>& t) {
  size_t end = 0;
  CQkGraphObject* parent = ParentAt(t, &end);
  if (end < 6) Fail("missing argument");
  const std::string& name = t[1];
  if (name == "null") Fail("null is no name");
  if (objects_.count(name)) Fail("object exists: " + name);
  bool hasEnd = true;
  if (end == 7 && t[6] == "noend")
    hasEnd = false;
  else if (end > 6)
    Fail("unexpected argument: " + t[6]);
  AddObject(name, new sheetplay::ToyLine(name, Point(t, 2), Point(t, 4), hasEnd), parent);
}

CQkDrawer* Play::DrawerOf(const std::string& name) {
  auto* drawer = dynamic_cast<CQkDrawer*>(controller_->GetDrawer(Object(name)));
  if (!drawer) Fail(name + " has no drawer");
  return drawer;
}

void Play::MakeBox(std::vector<std::string>& t, bool graph) {
  if (t.size() < 6) Fail("missing argument");
  const std::string& name = t[1];
  if (name == "null") Fail("null is no name");
  if (objects_.count(name)) Fail("object exists: " + name);
  QkRect rect = Rect(t, 2);
  int16_t colour = graph ? -1 : 9;
  bool drawer = true;
  CQkGraphObject* parent = nullptr;
  size_t i = 6;
  if (!graph && i < t.size() && t[i] != "nodrawer" && t[i] != "in")
    colour = static_cast<int16_t>(Whole(t[i++], -1, 32767));
  if (!graph && i < t.size() && t[i] == "nodrawer") drawer = false, ++i;
  if (!graph && i < t.size() && t[i] == "in") {
    if (++i >= t.size()) Fail("missing argument");
    parent = Object(t[i++]);
  }
  if (i < t.size()) Fail("unexpected argument: " + t[i]);
  AddObject(name, new ToyBox(name, rect, colour, drawer, graph), parent);
}

int Play::SurfaceNumber(CQkDrawingSurface* surface) {
  for (size_t i = 0; i < surfaces_.size(); ++i)
    if (surfaces_[i].get() == surface) return static_cast<int>(i + 1);
  surfaces_.emplace_back(surface);
  return static_cast<int>(surfaces_.size());
}

void Play::Dump(const std::string& what) {
  if (what == "kind") {
    std::printf("kind: %d\n", controller_->GetOutputKind());
  } else if (what == "drawers") {
    std::string names;
    for (const auto& [name, box] : objects_)  // the map is sorted by name
      if (controller_->GetDrawer(box.get())) names += " " + name;
    std::printf("drawers:%s\n", names.empty() ? " none" : names.c_str());
  } else if (what == "queue") {
    std::string names;
    for (CQkGraphObject* object : controller_->GetRedrawQueue())
      names += " " + NameOf(object);
    std::printf("queue:%s\n", names.empty() ? " none" : names.c_str());
  } else if (what == "regions") {
    const char* labels[2] = {"invalid", "feedback"};
    for (int mode = 0; mode < 2; ++mode) {
      RECT box{};
      if (controller_->GetRegionBox(mode, &box))
        std::printf("%s: %s\n", labels[mode], Box(box.left, box.top, box.right, box.bottom).c_str());
      else
        std::printf("%s: none\n", labels[mode]);
    }
  } else if (what == "flags") {
    std::printf("flags: invalid %d in-loop %d\n", controller_->IsInvalid(), controller_->IsInLoop());
  } else if (what == "surface") {
    UtlRef<CQkDrawingSurface> surface(controller_->GetSheetSurface());
    if (surface)
      std::printf("surface: %d\n", SurfaceNumber(surface.get()));
    else
      std::printf("surface: none\n");
  } else if (what == "sink") {
    std::printf("sink: %d\n", CQkGraphSheetController::GetSinkState());
  } else if (what == "updating") {
    std::printf("updating: %d\n", sheet_->IsUpdating());
  } else if (what == "ready") {
    std::printf("ready: %d\n", controller_->IsSheetReady());
  } else if (what == "auto") {
    std::printf("auto: %d\n", controller_->GetAutoRedraw());
  } else if (what == "page") {
    COLORREF color = 0;
    int16_t index = 0, include = 0;
    controller_->GetPageColor(&color, &index, &include);
    std::printf("page: %s %d %d\n", Hex(color).c_str(), index, include);
  } else if (what == "bounds") {
    QkRect b{};
    if (controller_->GetDrawnBounds(&b))
      std::printf("bounds: 1 %s\n", Box(std::min(b.x0, b.x1), std::min(b.y0, b.y1), std::max(b.x0, b.x1),
                                       std::max(b.y0, b.y1)).c_str());
    else
      std::printf("bounds: 0\n");
  } else if (what == "view") {
    std::printf("view: SetPageMapping %d OnPageChanged %d\n", view_->Mappings(), view_->PageChanges());
  } else {
    Fail("unknown dump: " + what);
  }
}

// Plots, lines, pictures, the view's scrolling and size, and the queries on
// them; false for a line that is none of these.
bool Play::RunItem(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "plot") {
    MakePlot(t);
  } else if (op == "line") {
    MakeLine(t);
  } else if (op == "picture") {
    Need(t, 5);
    int id = static_cast<int>(Whole(t[1], 1, 32767));
    int width = static_cast<int>(Whole(t[2], 1, 4096)), height = static_cast<int>(Whole(t[3], 1, 4096));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(Colour(t[4])));
    WinRegisterBitmap(id, image);
  } else if (op == "scroll" || op == "resize") {
    Need(t, 3);
    if (op == "scroll") {
      view_->Scroll(static_cast<int>(Whole(t[1], -32768, 32767)), static_cast<int>(Whole(t[2], -32768, 32767)));
    } else {
      int width = static_cast<int>(Whole(t[1], 1, 4096)), height = static_cast<int>(Whole(t[2], 1, 4096));
      WinResizeWindow(window_, width, height);
      view_->SetHeight(height);
    }
    RECT client{0, 0, 0, 0};
    GetClientRect(window_, &client);
    view_->OnPaint(&client);
  } else if (op == "echo") {
    std::string text;
    for (size_t i = 1; i < t.size(); ++i) text += (i > 1 ? " " : "") + t[i];
    std::printf("%s\n", text.c_str());
  } else if (op == "count") {
    Need(t, 6);
    QRgb want = Colour(t[1]) & 0xFFFFFF;
    const QImage& image = Window();
    auto v = [&](size_t i) { return static_cast<int>(Whole(t[i], -32768, 32767)); };
    long n = 0;
    for (int y = std::max(v(3), 0); y < std::min(v(5), image.height()); ++y)
      for (int x = std::max(v(2), 0); x < std::min(v(4), image.width()); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == want) ++n;
    std::printf("count: %ld\n", n);
  } else if (op == "hit") {
    Need(t, 4);
    POINT p = Point(t, 2);
    CQkCmdItem* hit = DrawerOf(t[1])->HitTest(&p);
    std::printf("hit: %s\n", hit ? NameOf(hit->GetGraphObject()).c_str() : "none");
  } else if (op == "cellorigin") {
    Need(t, 2);
    POINT origin{0, 0};
    PlotDrawerOf(t[1])->GetGridCellOrigin(&origin);
    std::printf("cellorigin: %d %d\n", origin.x, origin.y);
  } else if (op == "attr") {
    Need(t, 3);
    auto id = static_cast<uint16_t>(Whole(t[2], 0, 65535));
    CQkAttrValue value(id, QkPointValue{0, 0});
    if (value.Fill(Object(t[1])))
      std::printf("attr: %g %g\n", value.Point().x, value.Point().y);
    else
      std::printf("attr: none\n");
  } else if (op == "dump" && t.size() == 3 && t[1] == "cache") {
    CQkPlotDrawer* drawer = PlotDrawerOf(t[2]);
    const RECT& d = drawer->GetDeviceRect();
    POINT offset{0, 0};
    drawer->GetImageOffset(&offset);
    std::printf("cache %s: image %d ink %d size %d %d offset %d %d\n", t[2].c_str(), drawer->GetImageFlag(),
                drawer->GetInkFlag(), d.right - d.left, d.bottom - d.top, offset.x, offset.y);
  } else {
    return false;
  }
  return true;
}

// The trackers: made with the drawer's CreateTracker, each listened to by
// its object's edit command. False for a line that is no tracker line.
bool Play::RunTracker(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "tracker") {
    Need(t, 2);
    auto* made = dynamic_cast<CQkTracker*>(DrawerOf(t[1])->CreateTracker());
    UtlRef<CQkTracker> tracker(made);
    if (tracker) {
      tracker->SetListener(listeners_[t[1]].get());
      trackers_[t[1]] = tracker;
    }
    std::printf("tracker: %d\n", tracker ? 1 : 0);
  } else if (op == "drawon") {
    Need(t, 2);
    CQkGraphSheetController::DrawSelectionFeedback(TrackerOf(t[1]), controller_);
  } else if (op == "feedback") {
    Need(t, 2);
    TrackerOf(t[1])->DrawFeedback();
  } else if (op == "dragimage") {
    Need(t, 2);
    PlotDrawerOf(t[1])->DrawDragImage();
  } else if (op == "thit") {
    Need(t, 4);
    POINT p = Point(t, 2);
    UtlRef<CQkCmdItem> hit(TrackerOf(t[1])->HitTest(&p));
    if (auto* handle = dynamic_cast<CQkPointTracker*>(hit.get()))
      std::printf("thit: %d\n", handle->GetPointIndex());
    else
      std::printf("thit: none\n");
  } else if (op == "track") {
    Need(t, 4);
    CQkTracker* tracker = TrackerOf(t[1]);
    intptr_t id = Whole(t[3], -2147483647L - 1, 2147483647L);
    int result = 0;
    if (t[2] == "begin")
      result = tracker->BeginTrack(id);
    else if (t[2] == "to")
      result = tracker->TrackTo(id);
    else if (t[2] == "end")
      result = tracker->EndTrack(id);
    else if (t[2] == "commit")
      result = tracker->CommitTrack(id);
    else
      Fail("begin, to, end or commit expected: " + t[2]);
    std::printf("track: %d\n", result);
  } else if (op == "movehandle") {
    Need(t, 5);
    auto* tracker = dynamic_cast<CQkDragTracker*>(TrackerOf(t[1]));
    if (!tracker) Fail(t[1] + " has no drag tracker");
    auto index = static_cast<int16_t>(Whole(t[2], -32768, 32767));
    std::printf("movehandle: %d\n", tracker->MoveHandleBy(index, Point(t, 3)));
  } else if (op == "moveby") {
    Need(t, 4);
    std::printf("moveby: %d\n", TrackerOf(t[1])->MoveBy(Point(t, 2)));
  } else if (op == "drawmode") {
    Need(t, 2);
    auto flags = static_cast<uint32_t>(Whole(t[1], 0, 0xFFFFFFFFL));
    std::printf("drawmode: %u\n", QkSetTrackerDrawMode(flags));
  } else {
    return false;
  }
  return true;
}

void Play::Run(const std::string& line) {
  std::vector<std::string> t = Tokens(line);
  if (t.empty()) return;
  const std::string& op = t[0];
  if (options_.editor && RunExport(t)) {
  } else if (op == "box" || op == "graph") {
    if (op == "graph") Need(t, 6);
    MakeBox(t, op == "graph");
  } else if (op == "remove") {
    Need(t, 2);
    RemoveObject(Object(t[1]));
  } else if (op == "move" && t.size() == 6) {  // shorter ones are the mouse's
    ToyBox* box = BoxNamed(t[1]);
    box->SetRect(Rect(t, 2));
    sheet_->ReportChange(box);
  } else if (op == "units") {
    Need(t, 3);
    static const std::map<std::string, int16_t> codes = {
        {"in", kQkUnitsInches}, {"cm", kQkUnitsCentimetres}, {"mm", kQkUnitsMillimetres}, {"pt", kQkUnitsPoints}};
    auto it = codes.find(t[2]);
    if (it == codes.end()) Fail("unknown units: " + t[2]);
    BoxNamed(t[1])->SetUnits(it->second);
  } else if ((op == "set" && !(options_.editor && t.size() >= 4)) || op == "unset") {
    Need(t, op == "set" ? 3 : 2);
    auto id = static_cast<uint16_t>(Whole(t[1], 0, 65535));
    const AttributeKind* kind = FindAttribute(id);
    if (!kind) Fail("unknown attribute: " + t[1]);
    if (op == "unset")
      sheet_->Unset(id);
    else
      sheet_->Set(id, kind->isFloat ? Real(t[2]) : static_cast<double>(Whole(t[2], -32768, 32767)));
  } else if (op == "ready" || op == "busy") {
    Need(t, 2);
    if (op == "ready")
      sheet_->SetReadyToDraw(Switch(t[1]));
    else
      sheet_->SetPendingWork(Switch(t[1]));
  } else if (op == "break") {
    Need(t, 1);
    UtlRequestUserBreak();
  } else if (op == "attach") {
    Need(t, 1);
    if (views_.at(current_).attached) Fail("already attached");
    Attach(views_.at(current_));
  } else if (op == "detach") {
    Need(t, 1);
    View& view = views_.at(current_);
    if (!view.attached) Fail("not attached");
    if (view.ownsSheet) sheet_->DetachController(controller_);
    controller_->SetView(nullptr);
    view.attached = false;
  } else if (op == "attachobj" || op == "change" || op == "queue") {
    Need(t, 2);
    CQkGraphObject* box = Object(t[1]);
    if (op == "attachobj")
      controller_->AttachObject(box);
    else if (op == "change")
      controller_->OnObjectChanged(box);
    else
      controller_->QueueObjectRedraw(box);
  } else if (op == "redraw" || op == "render") {
    Need(t, 2);
    CQkDrawer* drawer = DrawerOf(t[1]);
    if (op == "redraw")
      drawer->Redraw();
    else
      drawer->Render();
  } else if (op == "invalidate") {
    Need(t, 6);
    auto v = [&](size_t i) { return static_cast<int16_t>(Whole(t[i], -32768, 32767)); };
    QkRect rect{v(2), v(3), v(4), v(5)};  // as given: the controller puts the corners in order
    QkInvalidateSheetRect(controller_, v(1), &rect);
  } else if (op == "paint") {
    Need(t, 5);
    auto v = [&](size_t i) { return static_cast<int16_t>(Whole(t[i], -32768, 32767)); };
    RECT update{v(1), v(2), v(3), v(4)};
    view_->OnPaint(&update);
  } else if (op == "partial" || op == "autoredraw" || op == "requested") {
    Need(t, 2);
    int on = Switch(t[1]);
    if (op == "partial") {
      controller_->SetPartialRedraw(on);
    } else if (op == "autoredraw") {
      controller_->SetAutoRedraw(on);
      sheet_->Set(kQkAttrAutoRedraw, on);
    } else {
      controller_->SetRedrawPending(on);
    }
  } else if (op == "pump") {
    Need(t, 1);
    while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  } else if (op == "length" || op == "lengthback") {
    Need(t, 3);
    CQkGraphObject* box = t[1] == "null" ? nullptr : Object(t[1]);
    if (op == "length")
      std::printf("length: %d\n", QkLengthToSheet(box, Real(t[2])));
    else
      std::printf("lengthback: %g\n", *QkLengthFromSheet(box, static_cast<int16_t>(Whole(t[2], -32768, 32767))));
  } else if (op == "dump" && t.size() == 3 && t[1] == "cache") {
    RunItem(t);
  } else if (op == "dump" && t.size() == 2 && t[1] == "pagemap" && options_.editor) {
    DumpPageMap();
  } else if (op == "dump" && t.size() == 2 && (t[1] == "objects" || t[1] == "selection")) {
    RunSelection(t);
  } else if (op == "dump" && t.size() == 2 && t[1] == "clipboard") {
    DumpClipboard();
  } else if (op == "dump" && t.size() == 2 && (t[1] == "grid" || t[1] == "resolution") && options_.editor) {
    RunCommands(t);
  } else if (op == "dump") {
    Need(t, 2);
    Dump(t[1]);
  } else if (op == "pixel") {
    Need(t, 3);
    QImage* image = WinWindowImage(window_);
    long x = Whole(t[1], 0, image->width() - 1), y = Whole(t[2], 0, image->height() - 1);
    QRgb p = image->pixel(static_cast<int>(x), static_cast<int>(y));
    std::printf("pixel: %s\n", Hex(RGB(qRed(p), qGreen(p), qBlue(p))).c_str());
  } else if (op == "snapshot") {
    Need(t, 2);
    if (!WinWindowImage(window_)->save(QString::fromStdString(t[1]), "PNG")) Fail("cannot write " + t[1]);
  } else if ((options_.editor && (RunItemLines(t) || RunCommands(t) || RunPrint(t) || RunFrames(t) || RunDrops(t) || RunEditor(t))) || RunItem(t) || RunTracker(t) || RunMouse(t) || RunSelection(t) || RunViews(t) || RunRender(t) ||
             RunClipboard(t) || RunArrange(t)) {
  } else {
    Fail("unknown command: " + op);
  }
  std::fflush(stdout);
}

}  // namespace sheetplay

namespace {

using sheetplay::Failure;
using sheetplay::Options;
using sheetplay::Play;

// ---------------------------------------------------------------- host hooks

void PrintMessage(const UtlMessage& m, void*) {
  std::fflush(stdout);
  std::fprintf(stderr, "sheetplay: %s %d: %s\n", m.severity == UtlSeverity::Warning ? "warning" : "error", m.number,
               m.text.c_str());
}

// The editor's boxes: every message on standard output.
void PrintEditorMessage(const UtlMessage& m, void*) { std::printf("message %d: %s\n", m.number, m.text.c_str()); }

int AnswerModal(QkModalRun* run) { return Play::AnswerDialog(run); }

void PrintTrace(const char* line, void*) { std::printf("%s\n", line); }

void PrintNotice(int notice, CQkObject*, intptr_t) {
  if (notice == kUtlNoticeEndOfDrawing) std::printf("notice end-of-drawing\n");
  if (notice == kUtlNoticeIdle) std::printf("notice idle\n");
  if (notice == kUtlNoticeSelectionChanged) std::printf("notice selection\n");
}

[[noreturn]] void Usage(const std::string& text) {
  std::fprintf(stderr, "sheetplay: %s\n", text.c_str());
  std::exit(2);
}

}  // namespace

// The offscreen platform says what a window system would do that it cannot;
// such notes are no fault of the script.
static QtMessageHandler g_qtHandler = nullptr;
static void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (g_qtHandler) g_qtHandler(type, context, text);
}

int main(int argc, char** argv) {
  g_qtHandler = qInstallMessageHandler(FilterQtMessages);
  // A headless probe: without a display Qt would abort, so draw offscreen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Options options;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--editor") options.editor = true;
  std::unique_ptr<QGuiApplication> app(options.editor ? new QApplication(argc, argv)
                                                      : new QGuiApplication(argc, argv));
  bool sized = false;
  std::string text;
  bool haveText = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    auto whole = [&](const std::string& v, int high) {
      int n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || p != v.data() + v.size() || v.empty() || n < 1 || n > high)
        Usage(arg + " takes a number from 1 to " + std::to_string(high));
      return n;
    };
    if (arg == "--window") {
      std::string v = next();
      size_t x = v.find('x');
      if (x == std::string::npos) Usage("--window takes WxH");
      options.width = whole(v.substr(0, x), 4096);
      options.height = whole(v.substr(x + 1), 4096);
      sized = true;
    } else if (arg == "--dpi") {
      options.dpi = whole(next(), 32767);
    } else if (arg == "--setting") {
      std::string v = next();
      if (!ProjSetSettingFromText(v.c_str())) Usage("--setting takes N=V");
    } else if (arg == "--no-output") {
      options.output = false;
    } else if (arg == "--editor") {
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--notices") {
      options.notices = true;
    } else if (arg == "-e") {
      text = next();
      haveText = true;
    } else {
      Usage("unknown option " + arg);
    }
  }
  if (!haveText) {
    std::stringstream in;
    in << std::cin.rdbuf();
    text = in.str();
  }

  if (options.editor && !sized) options.width = 800, options.height = 600;
  UtlSetMessageSink(options.editor ? PrintEditorMessage : PrintMessage, nullptr);
  if (options.editor) QkSetModalDriver(AnswerModal);
  static NumericsWork numericsWork{};
  UtlGetTaskData()->pSharedContext = &numericsWork;
  if (options.output) {
    UtlRef<CQkObject> stdoutTarget(new CQkObject);  // a plain object: the default writer
    UtlSetOutputTarget(stdoutTarget.get());
  }
  if (options.trace) WinSetTraceSink(PrintTrace, nullptr);
  sheetplay::TraceOn() = options.trace;
  sheetplay::EventLinesOn() = !options.editor || options.trace;
  UtlRef<CQkExtensionRegistry> registry(sheetplay::NewToyRegistry());
  QkSetExtensionRegistry(registry.get());
  if (options.notices) UtlSetNoticeHook(PrintNotice);

  int lineNo = 0;
  int status = 0;
  try {
    Play play(options);
    // Notices are the script's: none are printed while the views go.
    struct Quiet {
      ~Quiet() { UtlSetNoticeHook(nullptr); }
    } quiet;
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n' || text[i] == ';') {
        ++lineNo;
        play.Run(line);
        line.clear();
      } else {
        line += text[i];
      }
    }
  } catch (const Failure& f) {
    std::fflush(stdout);
    std::fprintf(stderr, "sheetplay:%d: %s\n", lineNo, f.text.c_str());
    status = 2;
  }
  QkSetExtensionRegistry(nullptr);
  WinSetTraceSink(nullptr, nullptr);
  UtlSetOutputTarget(nullptr);
  std::fflush(stdout);
  return status;
}
