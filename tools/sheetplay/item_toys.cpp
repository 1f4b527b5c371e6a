#include "item_toys.h"

namespace sheetplay {

const std::string& NameOf(CQkCmdObject* object) {
  static const std::string unknown = "?";
  auto* toy = dynamic_cast<Toy*>(object);
  return toy ? toy->Name() : unknown;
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
    made->AddReference();  // kept for the process
    return made;
  }();
  return units;
}

// ---------------------------------------------------------------- the edit command

void ToyEdit::Say(const std::string& call) const {
  if (trace_) std::printf("listener %s %s\n", NameOf(object_).c_str(), call.c_str());
}

int ToyEdit::ExchangeAttribute(CQkAttrValue* record, CQkObject* originator, int get) {
  if (!record || get || record->GetKind() != CQkAttrValue::kPoint) return 0;
  QkPointValue value = record->Point();
  char text[64];
  std::snprintf(text, sizeof text, "attr %u %g %g", record->GetAttributeId(), value.x, value.y);
  Say(text);
  kept_[record->GetAttributeId()] = value;
  if (auto* target = dynamic_cast<CQkCmdTarget*>(originator)) {
    QkCommandRecord echo{static_cast<uint16_t>(kCmdSetAttribute + record->GetAttributeId()), &value};
    target->ExecuteCommand(&echo);
  }
  return 1;
}

int ToyEdit::BeginTrack(intptr_t) {
  Say("BeginTrack");
  kept_.clear();
  return 1;
}

int ToyEdit::TrackTo(intptr_t) {
  Say("TrackTo");
  return 1;
}

int ToyEdit::EndTrack(intptr_t) {
  Say("EndTrack");
  for (const auto& [id, value] : kept_) {
    CQkAttrValue record(id, value);
    record.Apply(object_, this);
  }
  kept_.clear();
  if (sheet_) sheet_->ReportChange(object_);
  return 1;
}

int ToyEdit::CommitTrack(intptr_t) {
  Say("CommitTrack");
  kept_.clear();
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
  std::printf("paint %s\n", plot_->Name().c_str());
  const PlotSpec& spec = plot_->Spec();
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

ToyLine::ToyLine(std::string name, POINT a, POINT b, bool hasEnd) : name_(std::move(name)) {
  points_[kQkAttrLineStart] = {static_cast<float>(a.x), static_cast<float>(a.y)};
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

QkRect ToyLine::Bounds() const {
  QkPointValue a = points_.at(kQkAttrLineStart);
  auto end = points_.find(kQkAttrLineEnd);
  QkPointValue b = end == points_.end() ? a : end->second;
  auto v = [](float f) { return static_cast<int16_t>(f); };
  return GsysUnionRect({v(a.x), v(a.y), v(a.x), v(a.y)}, {v(b.x), v(b.y), v(b.x), v(b.y)});
}

CQkCmdItem* ToyLine::CreateDrawer(CQkSheetController* host) {
  if (host && host->SuppressDrawers()) return nullptr;
  return new LineDrawer(this, host);
}

int LineDrawer::GetBounds(QkRect* bounds) {
  if (!bounds) return 0;
  *bounds = line_->Bounds();
  return 1;
}

int LineDrawer::Paint(CQkDrawingSurface*) {
  std::printf("paint %s\n", line_->Name().c_str());
  return 1;
}

}  // namespace sheetplay
