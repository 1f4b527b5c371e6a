// sheetplay: a headless graph view over a sheet of toy boxes, driven by
// commands, printing what the sheet controller draws and holds.
//
//   sheetplay [--window WxH] [--dpi N] [--setting N=V]... [--no-output]
//             [--trace] [--notices] [-e TEXT]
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
#include <QGuiApplication>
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

#include "qknum.h"
#include "qkproj.h"
#include "qksheet.h"
#include "qkview.h"

namespace {

struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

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

std::string Hex(COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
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
    {kQkAttrPageColor, false},  {kQkAttrIncludePage, false}, {kQkAttrAutoRedraw, false},
    {kQkAttrTextScale, true},   {kQkAttrScriptOffset, true}, {kQkAttrUnitLength, true},
};

const AttributeKind* FindAttribute(uint16_t id) {
  for (const AttributeKind& a : kAttributes)
    if (a.id == id) return &a;
  return nullptr;
}

class ToySheet : public CQkGraphSheet {
 public:
  ToySheet() { values_[kQkAttrPageColor] = 15; }
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override {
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
  void Set(uint16_t id, double value) { values_[id] = value; }
  void Unset(uint16_t id) { values_.erase(id); }

 private:
  std::map<uint16_t, double> values_;
};

class ToyBox : public CQkGraphObject {
 public:
  ToyBox(std::string name, QkRect rect, int16_t colour, bool drawer)
      : name_(std::move(name)), rect_(rect), colour_(colour), drawer_(drawer) {}
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  CQkConverter* GetUnitObject() override { return units_.get(); }
  void SetUnits(int16_t code) { units_ = UtlRef<CQkUnitObject>(new CQkUnitObject({0.0f, code})); }
  const std::string& Name() const { return name_; }
  const QkRect& Rect() const { return rect_; }
  void SetRect(const QkRect& rect) { rect_ = rect; }
  int16_t Colour() const { return colour_; }

 private:
  std::string name_;
  QkRect rect_;
  int16_t colour_;  // -1: no fill
  bool drawer_;
  UtlRef<CQkUnitObject> units_;
};

class BoxDrawer : public CQkDrawer {
 public:
  BoxDrawer(ToyBox* box, CQkSheetController* host) : CQkDrawer(box, host), box_(box) {}
  int GetBounds(QkRect* bounds) override {
    if (bounds) *bounds = box_->Rect();
    return 1;
  }
  void DrawContents() override { std::printf("contents %s\n", box_->Name().c_str()); }
  int Paint(CQkDrawingSurface* surface) override {
    std::printf("paint %s\n", box_->Name().c_str());
    int16_t fill = box_->Colour(), line = 0, style = 1;
    surface->SetFillColor(&fill);
    surface->SetLineColor(&line);
    surface->SetLineStyle(&style);
    QkRect rect = box_->Rect();
    surface->DrawRectangle(&rect);
    return 1;
  }

 private:
  ToyBox* box_;  // the graph object, held by the base
};

CQkCmdItem* ToyBox::CreateDrawer(CQkSheetController* host) {
  if (!drawer_ || (host && host->SuppressDrawers())) return nullptr;
  return new BoxDrawer(this, host);
}

// The view: the sheet map at the probe's resolution, and what it is asked.
class ProbeView : public CGraphView {
 public:
  ProbeView(HWND window, int dpi, int height, bool trace)
      : CGraphView(window, nullptr), dpi_(dpi), height_(height), trace_(trace) {}
  void SetPageMapping(CDC* dc, int) override {
    ++mappings_;
    if (!dc) return;
    if (trace_) WinTraceDC(dc->m_hDC, true);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(455, -455);
    dc->SetViewportOrg(0, height_);
    dc->SetViewportExt(dpi_, dpi_);
  }
  int DrawPageBackground(CDC* dc) override {
    std::printf("background\n");
    return CGraphView::DrawPageBackground(dc);
  }
  void OnPageChanged(CDC*) override { ++pageChanges_; }
  int Mappings() const { return mappings_; }
  int PageChanges() const { return pageChanges_; }

 private:
  int dpi_;
  int height_;
  bool trace_;
  int mappings_ = 0;
  int pageChanges_ = 0;
};

// ---------------------------------------------------------------- the script

struct Options {
  int width = 640, height = 480, dpi = 96;
  bool output = true, trace = false, notices = false;
};

class Play {
 public:
  explicit Play(const Options& options);
  ~Play();
  void Run(const std::string& line);

 private:
  void MakeBox(std::vector<std::string>& t, bool graph);
  ToyBox* Object(const std::string& name);
  CQkDrawer* DrawerOf(const std::string& name);
  QkRect Rect(const std::vector<std::string>& t, size_t at);
  int Switch(const std::string& t);
  void Dump(const std::string& what);
  int SurfaceNumber(CQkDrawingSurface* surface);

  Options options_;
  HWND window_;
  UtlRef<ToySheet> sheet_{new ToySheet};
  std::unique_ptr<ProbeView> view_;
  CQkGraphSheetController* controller_;
  std::map<std::string, UtlRef<ToyBox>> objects_;
  std::vector<UtlRef<CQkDrawingSurface>> surfaces_;  // kept, so that each has its own address
  bool attached_ = false;
};

Play::Play(const Options& options) : options_(options) {
  window_ = CreateClientWindow(options.width, options.height);
  if (!window_) Fail("cannot make the window");
  view_ = std::make_unique<ProbeView>(window_, options.dpi, options.height, options.trace);
  controller_ = view_->GetController();
}

Play::~Play() {
  if (attached_) {
    sheet_->DetachController(controller_);
    controller_->SetView(nullptr);
  }
  surfaces_.clear();
  view_.reset();
  objects_.clear();
  DestroyWindow(window_);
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

ToyBox* Play::Object(const std::string& name) {
  auto it = objects_.find(name);
  if (it == objects_.end()) Fail("unknown object: " + name);
  return it->second.get();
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
  ToyBox* parent = nullptr;
  size_t i = 6;
  if (!graph && i < t.size() && t[i] != "nodrawer" && t[i] != "in")
    colour = static_cast<int16_t>(Whole(t[i++], -1, 32767));
  if (!graph && i < t.size() && t[i] == "nodrawer") drawer = false, ++i;
  if (!graph && i < t.size() && t[i] == "in") {
    if (++i >= t.size()) Fail("missing argument");
    parent = Object(t[i++]);
  }
  if (i < t.size()) Fail("unexpected argument: " + t[i]);
  UtlRef<ToyBox> box(new ToyBox(name, rect, colour, drawer));
  objects_[name] = box;
  sheet_->AddObject(box.get(), parent);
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
      names += " " + static_cast<ToyBox*>(object)->Name();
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

void Play::Run(const std::string& line) {
  std::vector<std::string> t = Tokens(line);
  if (t.empty()) return;
  const std::string& op = t[0];
  if (op == "box" || op == "graph") {
    if (op == "graph") Need(t, 6);
    MakeBox(t, op == "graph");
  } else if (op == "remove") {
    Need(t, 2);
    sheet_->RemoveObject(Object(t[1]));
    for (auto it = objects_.begin(); it != objects_.end();)
      it = sheet_->Contains(it->second.get()) ? std::next(it) : objects_.erase(it);
  } else if (op == "move") {
    Need(t, 6);
    ToyBox* box = Object(t[1]);
    box->SetRect(Rect(t, 2));
    sheet_->ReportChange(box);
  } else if (op == "units") {
    Need(t, 3);
    static const std::map<std::string, int16_t> codes = {
        {"in", kQkUnitsInches}, {"cm", kQkUnitsCentimetres}, {"mm", kQkUnitsMillimetres}, {"pt", kQkUnitsPoints}};
    auto it = codes.find(t[2]);
    if (it == codes.end()) Fail("unknown units: " + t[2]);
    Object(t[1])->SetUnits(it->second);
  } else if (op == "set" || op == "unset") {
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
    if (attached_) Fail("already attached");
    controller_->SetSheet(sheet_.get());
    sheet_->AttachController(controller_);
    controller_->SetView(view_.get());
    attached_ = true;
  } else if (op == "detach") {
    Need(t, 1);
    if (!attached_) Fail("not attached");
    sheet_->DetachController(controller_);
    controller_->SetView(nullptr);
    attached_ = false;
  } else if (op == "attachobj" || op == "change" || op == "queue") {
    Need(t, 2);
    ToyBox* box = Object(t[1]);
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
    if (op == "partial")
      controller_->SetPartialRedraw(on);
    else if (op == "autoredraw")
      controller_->SetAutoRedraw(on);
    else
      controller_->SetRedrawPending(on);
  } else if (op == "pump") {
    Need(t, 1);
    while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  } else if (op == "length" || op == "lengthback") {
    Need(t, 3);
    ToyBox* box = t[1] == "null" ? nullptr : Object(t[1]);
    if (op == "length")
      std::printf("length: %d\n", QkLengthToSheet(box, Real(t[2])));
    else
      std::printf("lengthback: %g\n", *QkLengthFromSheet(box, static_cast<int16_t>(Whole(t[2], -32768, 32767))));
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
  } else {
    Fail("unknown command: " + op);
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------- host hooks

void PrintMessage(const UtlMessage& m, void*) {
  std::fflush(stdout);
  std::fprintf(stderr, "sheetplay: %s %d: %s\n", m.severity == UtlSeverity::Warning ? "warning" : "error", m.number,
               m.text.c_str());
}

void PrintTrace(const char* line, void*) { std::printf("%s\n", line); }

void PrintNotice(int notice, CQkObject*, intptr_t) {
  if (notice == kUtlNoticeEndOfDrawing) std::printf("notice end-of-drawing\n");
  if (notice == kUtlNoticeIdle) std::printf("notice idle\n");
}

[[noreturn]] void Usage(const std::string& text) {
  std::fprintf(stderr, "sheetplay: %s\n", text.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  Options options;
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
    } else if (arg == "--dpi") {
      options.dpi = whole(next(), 32767);
    } else if (arg == "--setting") {
      std::string v = next();
      if (!ProjSetSettingFromText(v.c_str())) Usage("--setting takes N=V");
    } else if (arg == "--no-output") {
      options.output = false;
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

  UtlSetMessageSink(PrintMessage, nullptr);
  static NumericsWork numericsWork{};
  UtlGetTaskData()->pSharedContext = &numericsWork;
  if (options.output) {
    UtlRef<CQkObject> stdoutTarget(new CQkObject);  // a plain object: the default writer
    UtlSetOutputTarget(stdoutTarget.get());
  }
  if (options.trace) WinSetTraceSink(PrintTrace, nullptr);
  if (options.notices) UtlSetNoticeHook(PrintNotice);

  int lineNo = 0;
  int status = 0;
  try {
    Play play(options);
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
  WinSetTraceSink(nullptr, nullptr);
  UtlSetOutputTarget(nullptr);
  std::fflush(stdout);
  return status;
}
