// sheetplay's toys: boxes, graphs, plots and lines, the edit command every
// object listens through, the palette's prototypes and the label command.
// Boxes, graphs and lines are measured in sheet units: their unit object
// converts sheet units to inches and back. Plots keep identity converters.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

#include "qkdrawers.h"
#include "qktools.h"
#include "qktrackers.h"
#include "qkview.h"

namespace sheetplay {

// With --trace the toys print what they are asked: "createtracker N",
// "open N FLAG", "rightclick N|sheet" and the listeners' lines.
bool& TraceOn();
// The drawing lines (contents, paint): always, but only with --trace in the
// editor's mode.
bool& EventLinesOn();

// What every toy answers: its name, and a label that the label command
// reads and sets.
class Toy {
 public:
  virtual ~Toy() = default;
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool HasLabel() const { return hasLabel_; }
  const std::string& Label() const { return label_; }
  void SetLabel(std::string label) {
    label_ = std::move(label);
    hasLabel_ = true;
  }

 private:
  std::string name_;
  std::string label_;
  bool hasLabel_ = false;
};

const std::string& NameOf(CQkCmdObject* object);  // "?" for a stranger

class IdentityUnits : public CQkConverter {
 public:
  int ToSystem(const QkPointValue* value, QkPointValue* system) override;
  int FromSystem(const QkPointValue* system, QkPointValue* value) override;
};

IdentityUnits* Identity();  // one for the process, never freed
CQkConverter* SheetUnits();  // sheet units and inches; one for the process

// The edit command: it echoes each attribute applied to it back to the
// originator as the set command 20000 + id and keeps the value; EndTrack
// writes the kept values into the object, which then counts as changed;
// BeginTrack and CommitTrack drop them. Begin and Commit let format
// commands through. With trace on it prints "listener NAME CALL ..." lines.
class ToyEdit : public CQkEditCommand {
 public:
  ToyEdit(CQkGraphObject* object, CQkGraphSheet* sheet) : object_(object), sheet_(sheet) {}
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* originator, int get) override;
  int BeginTrack(intptr_t tracker) override;
  int TrackTo(intptr_t tracker) override;
  int EndTrack(intptr_t tracker) override;
  int CommitTrack(intptr_t tracker) override;
  int Begin(CQkObject*) override { return 1; }
  int Commit() override;
  void SetLabel(const std::string& label);

 private:
  void Say(const std::string& call) const;
  void Changed();
  CQkGraphObject* object_;  // the listener lives no longer than its object
  CQkGraphSheet* sheet_;
  std::map<uint16_t, QkPointValue> kept_;
};

// The label command behind "common" and "apply": it takes objects that
// have a label and applies its text as their label.
class ToyLabelCommand : public CQkValueCommand {
 public:
  explicit ToyLabelCommand(std::string text = {}) : text_(std::move(text)) {}
  int Accepts(CQkCmdObject* object, int32_t, int32_t) override;
  CString GetText() override { return text_; }
  int ApplyTo(CQkEditCommand* edit, CQkObject* originator, int16_t flag) override;

 private:
  std::string text_;
};

// box and graph: a position (1341, the lower-left corner) and a size
// (1014), both graph points; graphs are of the kind "Graph". A prototype
// knows the palette command it stands for.
inline constexpr uint16_t kAttrPosition = 1341;
inline constexpr uint16_t kAttrSize = 1014;

class ToyBox : public CQkGraphObject, public Toy {
 public:
  ToyBox(std::string name, QkRect rect, int16_t colour, bool drawer, bool graph, uint16_t command = 0);
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  CQkConverter* GetUnitObject() override { return units_ ? units_.get() : SheetUnits(); }
  const char* GetKindName() override { return graph_ ? "Graph" : "Box"; }
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  CQkCmdObject* Duplicate() override;
  int RightClick(int16_t mode) override;
  // A box drawn by a line answers the palette's box tool.
  uint16_t GetIconId(int16_t) override { return command_ ? command_ : 41260; }
  int QueryGeometry(const QkPointValue* start, const QkPointValue* end, QkPointValue* position) override;
  int SetSize(const QkPointValue* size, CQkChangeRecord* record) override;
  int PlaceAt(const QkPointValue* position, CQkChangeRecord* record) override;
  CQkGraphObject* ApplyPrototype(CQkGraphObject* prototype) override;
  int TrackPoint(const QkPointValue* point, int32_t, int32_t) override;
  // Corners (left, top), (right, bottom) and the anchor, the position, in
  // sheet units; every alignment is taken.
  int GetHandlePoint(QkPointValue* first, QkPointValue* second, QkPointValue* anchor) override;
  int AcceptsAlignment(int16_t) override { return 1; }
  // The clipboard (clip_lines.cpp): tag 1 for boxes, 2 for graphs; the box
  // itself as its archive form unless it was made unstorable.
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  void Serialize(CArchive& archive) override;
  uint32_t GetClipboardTag() override { return graph_ ? 2 : 1; }
  CQkCmdObject* GetArchiveForm() override;
  static const CRuntimeClass runtimeClass;  // "ToyBox"

  void SetUnits(int16_t code) { units_ = UtlRef<CQkUnitObject>(new CQkUnitObject({0.0f, code})); }
  QkRect Rect() const;  // corners as the position and size give them
  void SetRect(const QkRect& rect);
  const QkPointValue& Position() const { return position_; }
  const QkPointValue& Size() const { return size_; }
  int16_t Colour() const { return colour_; }
  bool IsGraph() const { return graph_; }
  virtual const char* KindText() const { return graph_ ? "graph" : "box"; }  // as dumps name it

 private:
  QkPointValue position_;
  QkPointValue size_;
  int16_t colour_;  // -1: no fill
  bool drawer_;
  bool graph_;
  uint16_t command_;
  UtlRef<CQkUnitObject> units_;
};

class BoxDrawer : public CQkDrawer {
 public:
  BoxDrawer(ToyBox* box, CQkSheetController* host) : CQkDrawer(box, host), box_(box) {}
  int GetBounds(QkRect* bounds) override;
  void DrawContents() override;
  int Paint(CQkDrawingSurface* surface) override;
  CQkCmdItem* HitTest(const POINT* point) override;  // the closed bounds
  CQkCmdItem* CreateTracker() override;
  int DoubleClick(int16_t mode) override;

 private:
  ToyBox* box_;  // the graph object, held by the base
};

// The fill prototype: applied to an object it gives the object its colour.
class ToyFill : public CQkGraphObject, public Toy {
 public:
  ToyFill(uint16_t command, int16_t colour) : command_(command), colour_(colour) {}
  uint16_t GetIconId(int16_t) override { return command_; }
  int16_t Colour() const { return colour_; }

 private:
  uint16_t command_;
  int16_t colour_;
};

// plot N x0 y0 x1 y1 [colour C] [line ax ay bx by] [picture ID [cell K]]
struct PlotSpec {
  QkRect bounds{0, 0, 0, 0};
  int16_t colour = 0;
  bool hasLine = false;
  POINT a{0, 0}, b{0, 0};
  int16_t picture = 0;
  int16_t cell = 0;
};

class ToyPlot : public CQkPlotObject, public Toy {
 public:
  ToyPlot(std::string name, const PlotSpec& spec) : spec_(spec) { SetName(std::move(name)); }
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  CQkConverter* GetUnitObject() override { return Identity(); }
  const PlotSpec& Spec() const { return spec_; }

 private:
  PlotSpec spec_;
};

class PlotDrawer : public CQkPlotDrawer {
 public:
  PlotDrawer(ToyPlot* plot, CQkSheetController* host) : CQkPlotDrawer(plot, host), plot_(plot) {}
  int GetBounds(QkRect* bounds) override;
  int Paint(CQkDrawingSurface* surface) override;
  int16_t GetPictureId() override { return plot_->Spec().picture; }
  int16_t GetAuxiliary() override { return plot_->Spec().cell; }
  CQkConverter* GetObjectContext() override { return Identity(); }

 private:
  ToyPlot* plot_;  // the graph object, held by the base
};

// line N ax ay bx by [noend]: attributes 1395 and 1124 as graph points. As
// a prototype a size sets the end to start + size and a place moves the
// line so that it starts there.
class ToyLine : public CQkGraphObject, public Toy {
 public:
  ToyLine(std::string name, POINT a, POINT b, bool hasEnd, uint16_t command = 0);
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  CQkConverter* GetUnitObject() override { return SheetUnits(); }
  CQkCmdObject* Duplicate() override;
  int RightClick(int16_t mode) override;
  uint16_t GetIconId(int16_t) override { return command_; }
  int QueryGeometry(const QkPointValue* start, const QkPointValue* end, QkPointValue* position) override;
  int SetSize(const QkPointValue* size, CQkChangeRecord* record) override;
  int PlaceAt(const QkPointValue* position, CQkChangeRecord* record) override;
  int TrackPoint(const QkPointValue* point, int32_t, int32_t) override;
  QkRect Bounds() const;
  QkPointValue Start() const { return points_.at(kQkAttrLineStart); }
  QkPointValue End() const;  // the start when there is no end

 private:
  std::map<uint16_t, QkPointValue> points_;
  uint16_t command_;
};

class LineDrawer : public CQkDrawer {
 public:
  LineDrawer(ToyLine* line, CQkSheetController* host) : CQkDrawer(line, host), line_(line) {}
  int GetBounds(QkRect* bounds) override;
  int Paint(CQkDrawingSurface* surface) override;
  CQkCmdItem* HitTest(const POINT* point) override;  // the closed bounds
  CQkCmdItem* CreateTracker() override;
  int DoubleClick(int16_t mode) override;

 private:
  ToyLine* line_;
};

// The palette: 41251, 41252 and 41255 make lines, 41260 a box, 41261 a
// graph, each with a cursor; 41262, without a cursor, the fill colour 12.
class ToyHandler : public CQkExtensionHandler {
 public:
  explicit ToyHandler(uint16_t command) : command_(command) {}
  CQkGraphObject* CreateObject() override;

 private:
  uint16_t command_;
};
// A registry of the six, with the cursors of the five that have one
// registered in the resource table.
CQkExtensionRegistry* NewToyRegistry();

}  // namespace sheetplay
