/*
 * Provides simple boxes, lines and plots that print what is asked of them, so that a sheet's
 * drawing, tracking and editing can be followed as text. Boxes and lines hold their geometry as
 * float points and hand out drawers, which read the object again on each call; the drawers of
 * boxes and lines in turn create the trackers. During a track the edit command gathers attribute
 * values, and EndTrack writes them into the object and reports the change once. Palette handlers
 * build prototypes without extent, which SetSize and PlaceAt then shape. Two process-wide flags
 * decide which lines are printed.
 */
#include "item_toys.h"

#include <algorithm>
#include <cmath>

namespace sheetplay {

// Returned by reference, so a caller switches the flag by assigning to the call; TraceOn works the
// same way but starts off.
bool& EventLinesOn() {
  static bool on = true;
  return on;
}

bool& TraceOn() {
  static bool on = false;
  return on;
}

// A null object fails the cast too and ends as "?". A toy answers with its own name even when that
// is empty.
const std::string& NameOf(CQkCmdObject* object) {
  static const std::string unknown = "?";
  auto* toy = dynamic_cast<Toy*>(object);
  if (toy) return toy->Name();
  // The graph system's own objects go by their instance names.
  return object && !object->GetObjectName().empty() ? object->GetObjectName() : unknown;
}

int IdentityUnits::ToSystem(const QkPointValue* value, QkPointValue* system) {
  if (!value || !system) return 0;
  *system = *value;
  return 1;
}

int IdentityUnits::FromSystem(const QkPointValue* system, QkPointValue* value) {
  if (!system || !value) return 0;
  *value = *system;
  return 1;
}

IdentityUnits* Identity() {
  static IdentityUnits* units = [] {
    auto* made = new IdentityUnits;
    // The extra reference is never given back, so balanced AddReference and release calls by users
    // cannot bring the count to zero.
    made->AddReference();  // kept for the process
    return made;
  }();
  return units;
}

CQkConverter* SheetUnits() {
  // Without a unit object of its own it has no units attribute, so lengths
  // stay sheet units too.
  static CQkCoordConverter* units = [] {
    auto* made = new CQkCoordConverter(nullptr);
    made->AddReference();
    return made;
  }();
  return units;
}

namespace {

void Trace(const std::string& line) {
  if (TraceOn()) std::printf("%s\n", line.c_str());
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The cast does not clamp, so the
// rounded value has to fit 16 bits.
int16_t Whole(float v) { return static_cast<int16_t>(std::lround(v)); }

// A drawer's closed bounds as its hit test: the drawer itself when hit.
CQkCmdItem* HitBounds(CQkCmdItem* drawer, const POINT* point) {
  // A missing point, or a drawer that reports no bounds, counts as a miss.
  QkRect bounds{0, 0, 0, 0};
  return point && drawer->GetBounds(&bounds) && GsysPointInRect(bounds, *point) ? drawer : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the edit command

void ToyEdit::Say(const std::string& call) const { Trace("listener " + NameOf(object_) + " " + call); }

// The area to repaint, told to the controller also while the sheet holds
// its reports back for a drag.
void ToyEdit::Changed() {
  // An object that is not on the sheet, such as one already taken off, is not reported.
  if (!sheet_ || !sheet_->Contains(object_)) return;
  if (CQkSheetController* controller = sheet_->GetController()) controller->OnObjectChanged(object_);
}

int ToyEdit::ExchangeAttribute(CQkAttrValue* record, CQkObject* originator, int get) {
  // Only point values being written are taken; a read gets 0, because this command holds pending
  // values and not the object's current ones.
  if (!record || get || record->GetKind() != CQkAttrValue::kPoint) return 0;
  QkPointValue value = record->Point();
  char text[64];
  std::snprintf(text, sizeof text, "attr %u %g %g", record->GetAttributeId(), value.x, value.y);
  Say(text);
  kept_[record->GetAttributeId()] = value;
  if (auto* target = dynamic_cast<CQkCmdTarget*>(originator)) {
    // For the position, id 1341, the echo is command 21341. It points at the local copy, so the
    // receiver can use the pointer only during the call, and whatever it does to the value leaves
    // the kept one alone.
    QkCommandRecord echo{static_cast<uint16_t>(kCmdSetAttribute + record->GetAttributeId()), &value};
    target->ExecuteCommand(&echo);
  }
  return 1;
}

int ToyEdit::BeginTrack(intptr_t) {
  Say("BeginTrack");
  // Values left from an earlier track would otherwise be written by this one's EndTrack.
  kept_.clear();
  return 1;
}

int ToyEdit::TrackTo(intptr_t) {
  Say("TrackTo");
  return 1;
}

int ToyEdit::EndTrack(intptr_t) {
  Say("EndTrack");
  // The map runs in ascending id order, so a box gets its size (1014) before its position (1341).
  // A value sent many times during the drag is written once, as it was last.
  for (const auto& [id, value] : kept_) {
    CQkAttrValue record(id, value);
    record.Apply(object_, this);
  }
  kept_.clear();
  Changed();
  return 1;
}

int ToyEdit::CommitTrack(intptr_t) {
  Say("CommitTrack");
  // Unlike EndTrack, this drops the kept values without writing them to the object or reporting a
  // change.
  kept_.clear();
  return 1;
}

int ToyEdit::Commit() {
  Changed();
  return 1;
}

void ToyEdit::SetLabel(const std::string& label) {
  // Setting the label reports nothing by itself; Commit sends the report.
  if (auto* toy = dynamic_cast<Toy*>(object_)) toy->SetLabel(label);
}

int ToyLabelCommand::Accepts(CQkCmdObject* object, int32_t, int32_t) {
  auto* toy = dynamic_cast<Toy*>(object);
  if (!toy || !toy->HasLabel()) return 0;
  // Accepting an object overwrites the text held so far, so GetText and ApplyTo work with the
  // label of the object accepted last. A refusal leaves the text as it was.
  text_ = toy->Label();
  return 1;
}

int ToyLabelCommand::ApplyTo(CQkEditCommand* edit, CQkObject*, int16_t) {
  auto* toy = dynamic_cast<ToyEdit*>(edit);
  if (!toy) return 0;
  toy->SetLabel(text_);
  return 1;
}

// ---------------------------------------------------------------- boxes and graphs

ToyBox::ToyBox(std::string name, QkRect rect, int16_t colour, bool drawer, bool graph, uint16_t command)
    : colour_(colour), drawer_(drawer), graph_(graph), command_(command) {
  SetName(std::move(name));
  SetRect(rect);
}

// Both edges are rounded on their own, not the size: position 0.4 with size 1.2 gives edges 0 and
// 2, a width of 2 although the size alone would round to 1.
QkRect ToyBox::Rect() const {
  return {Whole(position_.x), Whole(position_.y), Whole(position_.x + size_.x), Whole(position_.y + size_.y)};
}

// The corners are not sorted, so x0 = 10 and x1 = 4 give a width of -6, and Rect returns the same
// 10 and 4.
void ToyBox::SetRect(const QkRect& rect) {
  position_ = {static_cast<float>(rect.x0), static_cast<float>(rect.y0)};
  size_ = {static_cast<float>(rect.x1 - rect.x0), static_cast<float>(rect.y1 - rect.y0)};
}

int ToyBox::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  if (!record) return 0;
  uint16_t id = record->GetAttributeId();
  if (id != kAttrPosition && id != kAttrSize) return CQkGraphObject::ExchangeAttribute(record, context, get);
  if (record->GetKind() != CQkAttrValue::kPoint) return 0;
  // One reference serves reading and writing. The kind is checked first, so a record of another
  // kind changes nothing on either side.
  QkPointValue& value = id == kAttrPosition ? position_ : size_;
  if (get)
    record->Point() = value;
  else
    value = record->Point();
  return 1;
}

CQkCmdItem* ToyBox::CreateDrawer(CQkSheetController* host) {
  if (!drawer_ || (host && host->SuppressDrawers())) return nullptr;
  return new BoxDrawer(this, host);
}

CQkCmdObject* ToyBox::Duplicate() {
  auto* copy = new ToyBox("", Rect(), colour_, drawer_, graph_, command_);
  // The constructor got the rounded Rect; copying the floats restores fractions, so a position of
  // 10.4 does not become 10 in the copy.
  copy->position_ = position_;
  copy->size_ = size_;
  return copy;
}

int ToyBox::RightClick(int16_t) {
  Trace("rightclick " + Name());
  return 1;
}

int ToyBox::QueryGeometry(const QkPointValue* start, const QkPointValue*, QkPointValue* position) {
  if (!start || !position) return 0;
  *position = *start;
  return 1;
}

int ToyBox::SetSize(const QkPointValue* size, CQkChangeRecord*) {
  if (!size) return 0;
  size_ = *size;
  return 1;
}

int ToyBox::PlaceAt(const QkPointValue* position, CQkChangeRecord*) {
  if (!position) return 0;
  position_ = *position;
  return 1;
}

// Only a ToyFill has an effect, recolouring the box in place. Null comes back in either case, so
// the result does not tell whether the colour was taken.
CQkGraphObject* ToyBox::ApplyPrototype(CQkGraphObject* prototype) {
  auto* fill = dynamic_cast<ToyFill*>(prototype);
  if (!fill) return nullptr;
  colour_ = fill->Colour();
  if (CQkGraphSheet* sheet = GsysFindSheetOf(this)) sheet->ReportChange(this);  // drawn again
  return nullptr;
}

int ToyBox::TrackPoint(const QkPointValue* point, int32_t, int32_t) { return PlaceAt(point, nullptr); }

int ToyBox::GetHandlePoint(QkPointValue* first, QkPointValue* second, QkPointValue* anchor) {
  if (!first || !second || !anchor) return 0;
  // Negative sizes are sorted out here, with the larger y as the top: a Rect of 10, 20, 30, 5
  // gives (10, 20) and (30, 5). The corners are rounded, the anchor is the exact position.
  QkRect r = Rect();
  *first = {static_cast<float>(std::min(r.x0, r.x1)), static_cast<float>(std::max(r.y0, r.y1))};
  *second = {static_cast<float>(std::max(r.x0, r.x1)), static_cast<float>(std::min(r.y0, r.y1))};
  *anchor = position_;
  return 1;
}

int BoxDrawer::GetBounds(QkRect* bounds) {
  if (bounds) *bounds = box_->Rect();
  return 1;
}

void BoxDrawer::DrawContents() {
  if (EventLinesOn()) std::printf("contents %s\n", box_->Name().c_str());
}

int BoxDrawer::Paint(CQkDrawingSurface* surface) {
  if (EventLinesOn()) std::printf("paint %s\n", box_->Name().c_str());
  int16_t fill = box_->Colour(), line = 0, style = 1;
  surface->SetFillColor(&fill);
  surface->SetLineColor(&line);
  surface->SetLineStyle(&style);
  QkRect rect = box_->Rect();
  surface->DrawRectangle(&rect);
  return 1;
}

CQkCmdItem* BoxDrawer::HitTest(const POINT* point) { return HitBounds(this, point); }

CQkCmdItem* BoxDrawer::CreateTracker() {
  Trace("createtracker " + box_->Name());
  // Both kinds of tracker name the two attributes that ToyBox::ExchangeAttribute answers itself;
  // only a graph adds 1166 and 1167 where a box passes zeros.
  if (box_->IsGraph()) return new CQkRectTracker(this, 1, kAttrPosition, kAttrSize, 1166, 1167, 0);
  return new CQkRectTracker(this, 1, kAttrPosition, kAttrSize, 0, 0, 0);
}

int BoxDrawer::DoubleClick(int16_t mode) {
  Trace("open " + box_->Name() + " " + std::to_string(mode));
  return 1;
}

// ---------------------------------------------------------------- plots

CQkCmdItem* ToyPlot::CreateDrawer(CQkSheetController* host) {
  if (host && host->SuppressDrawers()) return nullptr;
  return new PlotDrawer(this, host);
}

int PlotDrawer::GetBounds(QkRect* bounds) {
  if (!bounds) return 0;
  *bounds = plot_->Spec().bounds;
  return 1;
}

int PlotDrawer::Paint(CQkDrawingSurface* surface) {
  if (EventLinesOn()) std::printf("paint %s\n", plot_->Name().c_str());
  const PlotSpec& spec = plot_->Spec();
  // A plot without a line still counts as painted, and its paint line has been printed by then.
  if (!surface || !spec.hasLine) return 1;
  int16_t colour = spec.colour, width = 0, style = 1;
  surface->SetLineColor(&colour);
  surface->SetLineWidth(&width);
  surface->SetLineStyle(&style);
  surface->MoveTo(&spec.a);
  surface->LineTo(&spec.b);
  return 1;
}

// ---------------------------------------------------------------- lines

ToyLine::ToyLine(std::string name, POINT a, POINT b, bool hasEnd, uint16_t command) : command_(command) {
  SetName(std::move(name));
  points_[kQkAttrLineStart] = {static_cast<float>(a.x), static_cast<float>(a.y)};
  // Without an end the id stays out of the map and b is ignored. The other methods rely on that
  // absence: End falls back to the start, and ExchangeAttribute passes the id to the base class.
  if (hasEnd) points_[kQkAttrLineEnd] = {static_cast<float>(b.x), static_cast<float>(b.y)};
}

int ToyLine::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  if (!record) return 0;
  auto it = points_.find(record->GetAttributeId());
  if (it == points_.end()) return CQkGraphObject::ExchangeAttribute(record, context, get);
  if (record->GetKind() != CQkAttrValue::kPoint) return 0;
  if (get)
    record->Point() = it->second;
  else
    it->second = record->Point();
  return 1;
}

QkPointValue ToyLine::End() const {
  auto end = points_.find(kQkAttrLineEnd);
  return end == points_.end() ? Start() : end->second;
}

QkRect ToyLine::Bounds() const {
  // Each end goes in as a rectangle whose corners coincide, so the line may run in any direction.
  QkPointValue a = Start(), b = End();
  return GsysUnionRect({Whole(a.x), Whole(a.y), Whole(a.x), Whole(a.y)}, {Whole(b.x), Whole(b.y), Whole(b.x), Whole(b.y)});
}

CQkCmdItem* ToyLine::CreateDrawer(CQkSheetController* host) {
  if (host && host->SuppressDrawers()) return nullptr;
  return new LineDrawer(this, host);
}

CQkCmdObject* ToyLine::Duplicate() {
  auto* copy = new ToyLine("", {0, 0}, {0, 0}, true, command_);
  // Replaces the whole map, so a line without an end yields a copy without one, although the
  // constructor was told to make it.
  copy->points_ = points_;
  return copy;
}

int ToyLine::RightClick(int16_t) {
  Trace("rightclick " + Name());
  return 1;
}

int ToyLine::QueryGeometry(const QkPointValue* start, const QkPointValue*, QkPointValue* position) {
  if (!start || !position) return 0;
  *position = *start;
  return 1;
}

int ToyLine::SetSize(const QkPointValue* size, CQkChangeRecord*) {
  if (!size) return 0;
  QkPointValue start = Start();
  // Gives a line without an end its end. Start (10, 20) and size (5, -3) put it at (15, 17).
  points_[kQkAttrLineEnd] = {start.x + size->x, start.y + size->y};
  return 1;
}

int ToyLine::PlaceAt(const QkPointValue* position, CQkChangeRecord*) {
  if (!position) return 0;
  // Both points are read before the start is overwritten, since the offset between them must
  // survive: (0, 0) to (10, 5) placed at (3, 4) ends at (13, 9).
  QkPointValue start = Start(), end = End();
  points_[kQkAttrLineStart] = *position;
  // The check matters because indexing the map would create an end that the line never had.
  if (points_.count(kQkAttrLineEnd))
    points_[kQkAttrLineEnd] = {position->x + end.x - start.x, position->y + end.y - start.y};
  return 1;
}

int ToyLine::TrackPoint(const QkPointValue* point, int32_t, int32_t) { return PlaceAt(point, nullptr); }

int LineDrawer::GetBounds(QkRect* bounds) {
  if (!bounds) return 0;
  *bounds = line_->Bounds();
  return 1;
}

int LineDrawer::Paint(CQkDrawingSurface*) {
  if (EventLinesOn()) std::printf("paint %s\n", line_->Name().c_str());
  return 1;
}

CQkCmdItem* LineDrawer::HitTest(const POINT* point) { return HitBounds(this, point); }

CQkCmdItem* LineDrawer::CreateTracker() {
  Trace("createtracker " + line_->Name());
  return new CQkLineTracker(1, this);
}

int LineDrawer::DoubleClick(int16_t mode) {
  Trace("open " + line_->Name() + " " + std::to_string(mode));
  return 1;
}

// ---------------------------------------------------------------- the palette

CQkGraphObject* ToyHandler::CreateObject() {
  // The command is handed on to the prototype, whose GetIconId returns it. An unknown command
  // yields null.
  switch (command_) {
    case 41251:
    case 41252:
    case 41255: return new ToyLine("", {0, 0}, {0, 0}, true, command_);
    case 41260: return new ToyBox("", {0, 0, 0, 0}, 9, true, false, command_);
    case 41261: return new ToyBox("", {0, 0, 0, 0}, -1, true, true, command_);
    case 41262: return new ToyFill(command_, 12);
    default: return nullptr;
  }
}

CQkExtensionRegistry* NewToyRegistry() {
  auto* registry = new CQkExtensionRegistry;
  for (uint16_t command : {41251, 41252, 41255, 41260, 41261, 41262}) {
    UtlRef<ToyHandler> handler(new ToyHandler(command));
    // These commands exceed 32767, so the keys turn negative: 41251 is stored under -24285. A
    // lookup has to convert the command in the same way.
    registry->SetAt(static_cast<int16_t>(command), handler.get());
    if (command != 41262) WinRegisterCursor(command);
  }
  return registry;
}

}  // namespace sheetplay
