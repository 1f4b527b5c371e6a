// The 2D graph: its default axes, axes on demand, its converters and the
// set-ups that axes and plots draw through, and resizing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph2d.h"
#include "qkgc.h"

namespace {

// The class record at QK_CLASS_RECORDS takes a command map, so the graph, which adds no entries,
// hands over one that holds just the end mark.
const QKCMDMAP_ENTRY kNoEntries[] = {QK_END_OF_MAP};
// The closing 0 is part of the list, which is why kGraphParams gives a count of 4 for three ids.
const uint16_t kGraphParamIds[] = {1783, 1780, 1781, 0};
const QKPARAMLIST kGraphParams = {4, kGraphParamIds};
// The frame's and the plot area's six drawing settings, the graph base's
// twelve words in order.
const uint16_t kWordIds[12] = {1048, 1900, 1901, 1902, 1903, 1904, 1905, 1906, 1907, 1908, 1909, 1910};
// The place in kWordIds is also the index that GetWord and SetWord take, so the order of the table
// must match the graph base's words. Ids outside the table give -1, which callers test before they
// use the result.
int WordIndex(uint16_t id) {
  for (int i = 0; i < 12; ++i)
    if (kWordIds[i] == id) return i;
  return -1;
}
// The type ids of the two axis classes, looked up by the graph's constructor. A negative value
// means not found yet, so the next graph constructed looks again. SetupPlotDrawing creates missing
// axes from them.
int32_t g_xAxisType = -1;
int32_t g_yAxisType = -1;

// The finite test also refuses NaN and infinity, which a quotient of two sizes can give.
bool Positive(float v) { return std::isfinite(v) && v > 0; }

// Packs an axis triple in base 25: x 1, y 1, z 0 gives (1 * 25 + 1) * 25 + 0 = 650. Keys stay
// distinct while y and z lie in 0 to 24 and x is not above 103; beyond that two triples can share
// a key.
uint16_t Key(int x, int y, int z) { return static_cast<uint16_t>((x * 25 + y) * 25 + z); }

// The log axis's lower end as it is set up: "%+.1e" with the digit after
// the point dropped, 0.1 when not above 0.
float LogLow(float minimum) { return QkRoundToOneDigit(minimum); }
// The fallback of 0.2 lies above LogLow's fallback of 0.1, so a log axis with no positive end
// still gets a range that is not empty.
float LogHigh(float maximum) { return maximum > 0 ? maximum : 0.2f; }

QkGcLogSink g_gcLog = nullptr;

std::string Text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string Quoted(const char* format) { return std::string("\"") + format + "\""; }

// The output's set-up calls, each told to the log as its gc line.
void SetFrame(double x, double y, double width, double height) {
  // Saturated before the call, so the log shows the very words the output received.
  int16_t f[4] = {QkGcSaturate(x), QkGcSaturate(y), QkGcSaturate(width), QkGcSaturate(height)};
  QkGcSetFrame(f[0], f[1], f[2], f[3]);
  if (g_gcLog)
    g_gcLog("gc frame " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + " " +
            std::to_string(f[3]));
}

void SetSystem(int axis, int16_t log, const char* format, float minimum, float maximum, float first, float step,
               float last) {
  QkGcSetAxisSystem(axis, log, format, minimum, maximum, first, step, last);
  if (g_gcLog)
    g_gcLog("gc system " + std::to_string(axis) + " " + std::to_string(log) + " " + Quoted(format) + " " +
            Text(minimum) + " " + Text(maximum) + " " + Text(first) + " " + Text(step) + " " + Text(last));
}

void SetColor(int element, int16_t color) {
  QkGcSetColor(element, color);
  if (g_gcLog) g_gcLog("gc color " + std::to_string(element) + " " + std::to_string(color));
}

// Created in a 2D graph, axes take their kind name and every other child the
// role "Plot".
std::string GraphChildRole(CQkCmdObject* parent, CQkCmdObject* child) {
  // Asks for both types: the parent has to be a 2D graph and the child must not be an axis before
  // "Plot" is given.
  if (!dynamic_cast<CQkGcGraph2D*>(parent) || dynamic_cast<CQkAxisBase*>(child)) return "";
  return "Plot";
}

// Installed while the library is loaded.
struct RoleHandler {
  RoleHandler() { previous = CmdSetChildRoleHandler(GraphChildRole); }
  ~RoleHandler() {
    // Taking the handler out yields the one installed at this moment. If other code has put in its
    // own since, that one goes back on the next line; otherwise the earlier handler stays in
    // force.
    CmdChildRoleHandler now = CmdSetChildRoleHandler(previous);
    if (now != GraphChildRole) CmdSetChildRoleHandler(now);
  }
  CmdChildRoleHandler previous = nullptr;
} g_roleHandler;

// The prepare step of everything in a 2D graph: the drawing side's state,
// then the plot set-up of the object's axes, or the frame set-up for an
// object that names none.
void Prepare2D(CQkGraphObject* object) {
  CQkGcGraph2D* graph = QkGraphOf(object);
  if (!graph) return;
  QkPrepare2DState(QkSheetOf(graph));
  int16_t x = 0, y = 0, z = 0;
  // The graph itself gets the frame set-up without being asked for axes; a child gets the plot
  // set-up when it reports a triple.
  if (object != graph && object->GetDrawingAxes(&x, &y, &z))
    graph->SetupPlotDrawing(x, y, z);
  else
    graph->SetupFrameDrawing();
}

struct PrepareHandler {
  PrepareHandler() { previous = GsysSetPrepareHandler(Prepare2D); }
  ~PrepareHandler() {
    GsysPrepareHandler now = GsysSetPrepareHandler(previous);
    if (now != Prepare2D) GsysSetPrepareHandler(now);
  }
  GsysPrepareHandler previous = nullptr;
} g_prepareHandler;

}  // namespace

CQkGcGraph2D* QkGraphOf(CQkCmdObject* object) {
  // Starts at the object itself and climbs through the owners, so the innermost graph wins.
  for (CQkCmdObject* o = object; o; o = o->GetOwner())
    if (auto* graph = dynamic_cast<CQkGcGraph2D*>(o)) return graph;
  return nullptr;
}

void QkGraph2DSetGcLog(QkGcLogSink sink) { g_gcLog = sink; }

void QkGcLogLine(const std::string& line) {
  if (g_gcLog) g_gcLog(line);
}

QK_CLASS_RECORDS(CQkGcGraph2D, "Graph2D", "SetGraph2DSpecs", "Graph2D Properties", kNoEntries, kGraphParams, nullptr)
QK_CLASS_MODULE(Graph2D, &CQkGcGraph2D::classRecord)

int16_t QkSaturateWord(double value) {
  // NaN has to be caught first: it fails both comparisons below and would reach the cast, whose
  // result is then undefined.
  if (std::isnan(value)) return 0;
  if (value >= 32767) return 32767;
  if (value <= -32767) return -32767;
  // The cast drops the fraction, so 12.9 gives 12 and -12.9 gives -12. The limits above keep the
  // value inside the 16-bit range.
  return static_cast<int16_t>(value);
}

CQkGraphSheet* QkSheetOf(const CQkCmdObject* object) {
  if (CQkGraphSheet* sheet = GsysFindSheetOf(object)) return sheet;
  for (const CQkCmdObject* o = object; o; o = o->GetOwner())
    if (auto* sheet = dynamic_cast<CQkGraphSheet*>(const_cast<CQkCmdObject*>(o))) return sheet;
  return nullptr;
}

void QkPrepare2DState(CQkGraphSheet* sheet) {
  NumericsWork* s = QkGcState();
  if (!s) return;
  // Letter size, used as it stands when there is no sheet: 8.5 * 455 = 3867.5 becomes the word
  // 3867, and 11 * 455 becomes 5005.
  float width = 8.5f, height = 11.0f;
  if (sheet) sheet->GetPageSizeInches(&width, &height);
  s->scale = 455;
  s->referenceWidth = QkSaturateWord(width * 455.0);
  s->pageWidthWord = s->referenceWidth;
  s->pageHeightWord = QkSaturateWord(height * 455.0);
}

CQkGcGraph2D::CQkGcGraph2D() {
  for (int i = 0; i < 12; ++i) SetWord(i, CQkAttrValue(kWordIds[i]).Short());
  // From here on converter_ is replaced but not cleared, and GetCornerConverter relies on that
  // when it duplicates it without a null test.
  MakeConverter();
  if (g_xAxisType < 0) g_xAxisType = CmdGetTypeId("Axis2dX");
  if (g_yAxisType < 0) g_yAxisType = CmdGetTypeId("Axis2dY");
  // A framework exception here is shown and leaves a graph without one or both default axes, so
  // code that uses GetAxis must expect null.
  try {
    struct Default {
      int32_t type;
      const char* name;
      const char* role;
    } defaults[] = {{g_xAxisType, "Axis2dX1", "AxisX"}, {g_yAxisType, "Axis2dY1", "AxisY"}};
    for (const Default& d : defaults) {
      CQkCmdObject* prototype = d.type >= 0 ? CmdGetDefaultObject(d.type, 1) : nullptr;
      UtlRef<CQkCmdObject> holdPrototype(prototype);
      // The graph gets a copy because the default object serves as the pattern for later graphs
      // too; the name and state set below must not land on it.
      CQkCmdObject* axis = prototype ? prototype->Duplicate() : nullptr;
      if (!axis) continue;
      UtlRef<CQkCmdObject> hold(axis);
      axis->SetInstanceState(1);
      axis->SetObjectName(d.name);
      AddChild(axis, d.role, d.name);
    }
  }
  QK_CATCH_FRAMEWORK
}

CQkGcGraph2D::~CQkGcGraph2D() {
  DropAxisConverters();
  // The corner converters are made on first demand and may still be null here.
  for (CQkCoordConverter* c : {converter_, units_, upper_, lower_})
    if (c) c->ReleaseReference();
}


// Builds the pair from the stored position: units_ moves by plus the position, converter_ by minus
// the position with units_ as its inner converter. Call it after the position is stored, since it
// reads the attribute back.
void CQkGcGraph2D::MakeConverter() {
  QkPointValue position = GetPoint(kGsysGraphPosition);
  auto* units = new CQkCoordConverter;
  units->AddReference();
  units->Translate(position.x, position.y);
  auto* converter = new CQkCoordConverter;
  converter->AddReference();
  converter->Translate(-position.x, -position.y);
  converter->SetInner(units);
  // The old pair is let go after the new one is complete, so an exception while building leaves
  // the members as they were.
  if (converter_) converter_->ReleaseReference();
  if (units_) units_->ReleaseReference();
  converter_ = converter;
  units_ = units;
}

void CQkGcGraph2D::DropAxisConverters() {
  // Gives back the one reference per entry that MakeAxisConverter took. Pointers from
  // GetCachedAxisConverter carry no reference of their own, so a caller must not keep one across a
  // geometry or range change.
  for (auto& [key, converter] : axisConverters_) converter->ReleaseReference();
  axisConverters_.clear();
}

void CQkGcGraph2D::GeometryChanged() {
  MakeConverter();
  // The corner converters are not released, just marked; the next GetCornerConverter call gives
  // the same objects new inner converters.
  cornersStale_ = true;
  DropAxisConverters();
}

// The graph and corner converters depend on the geometry alone, so a new range leaves them valid.
void CQkGcGraph2D::RangeChanged() { DropAxisConverters(); }

void CQkGcGraph2D::OnRangeChanged() {
  if (CQkGraphSheet* sheet = QkSheetOf(this)) sheet->ReportChange(this);
}

void CQkGcGraph2D::OnChildUpdated(CQkGraphObject*) { OnRangeChanged(); }


int CQkGcGraph2D::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  // A null record counts as id 0, which is not in the word table, so the record is not touched
  // before the base class gets it.
  uint16_t id = record ? record->GetAttributeId() : 0;
  if (int word = WordIndex(id); word >= 0) {
    if (record->GetKind() != CQkAttrValue::kShort) return 0;
    if (get)
      record->Short() = GetWord(word);
    else
      SetWord(word, record->Short());
    return 1;
  }
  bool geometry = id == kGsysGraphPosition || id == kGsysGraphSize || id == kGsysPlotOrigin || id == kGsysPlotSize;
  // Reads and attributes that do not move the geometry need no follow-up and go straight to the
  // base.
  if (get || !geometry) return QkGraphClass::ExchangeAttribute(record, context, get);
  if (record->GetKind() != CQkAttrValue::kPoint) return 0;
  // The graph size takes its own path because the children rescale with it; the other three points
  // are just stored.
  int result = id == kGsysGraphSize ? SetGraphSize(record->Point())
                                    : QkGraphClass::ExchangeAttribute(record, context, get);
  // Has to follow the store, because MakeConverter reads the position from the attributes.
  GeometryChanged();
  return result;
}

int CQkGcGraph2D::SetGraphSize(const QkPointValue& size) {
  QkPointValue now = GetPoint(kGsysGraphSize);
  // Without a positive earlier size there is no factor to rescale by, so the children keep their
  // lengths and the size alone is stored.
  if (now.x > 0 && now.y > 0) {
    // Going from 4 by 3 to 6 by 3 gives the factors 1.5 and 1, passed on as kind 1 for X and kind
    // 2 for Y.
    float xFactor = size.x / now.x, yFactor = size.y / now.y;
    // A zero or negative size would wipe every length of the children for good.
    if (Positive(xFactor) && Positive(yFactor)) {
      try {
        for (int i = 0; i < GetChildCount(); ++i) {
          CQkCmdObject* child = GetChild(i);
          if (auto* axis = dynamic_cast<CQkGcAxis2D*>(child)) {
            axis->Rescale(xFactor, 1, 1);
            axis->Rescale(yFactor, 1, 2);
          } else if (auto* graph = dynamic_cast<CQkGraphBase*>(child)) {
            graph->Rescale(xFactor, 1, 1);
            graph->Rescale(yFactor, 1, 2);
          }
        }
      }
      QK_CATCH_FRAMEWORK
    }
  }
  // Stored last, since the factors come from the old size. The converters are not renewed here;
  // ExchangeAttribute does that after the call.
  SetPoint(kGsysGraphSize, size);
  return 1;
}

int CQkGcGraph2D::Rescale(float factor, int16_t flag, int16_t kind) {
  CQkGraphBase::Rescale(factor, flag, kind);
  if (flag) {
    // With the flag set, the first axis of each direction is rescaled too. SetGraphSize, in
    // contrast, goes through every child axis and nested graph.
    if (CQkGcAxis2D* x = GetAxis(0, 1)) x->Rescale(factor, flag, kind);
    if (CQkGcAxis2D* y = GetAxis(1, 1)) y->Rescale(factor, flag, kind);
  }
  GeometryChanged();
  return 1;
}

int CQkGcGraph2D::SerializeAttribute(CArchive& archive, uint16_t id) {
  if (archive.IsStoring()) {
    // Storing happens in one pass under id 0: the base's values first, then the twelve words, each
    // tagged with its id. Other ids write nothing.
    if (id != 0) return 1;
    QkGraphClass::SerializeAttribute(archive, 0);
    for (int i = 0; i < 12; ++i) {
      int16_t word = GetWord(i);
      CmdStoreTaggedValue(archive, kWordIds[i], &word);
    }
    return 1;
  }
  // When loading, the id tells which value is next, so one call reads one word or leaves the id to
  // the base.
  if (int word = WordIndex(id); word >= 0) {
    int16_t value = 0;
    CmdLoadTaggedValue(archive, id, &value);
    SetWord(word, value);
    return 1;
  }
  return QkGraphClass::SerializeAttribute(archive, id);
}

void CQkGcGraph2D::Serialize(CArchive& archive) {
  // The stored axes replace those the constructor made.
  if (!archive.IsStoring())
    while (GetChildCount() > 0) RemoveChild(GetChild(GetChildCount() - 1));
  QkGraphClass::Serialize(archive);
  // The converters still reflect the position the constructor started with, so they are made again
  // from the loaded one.
  if (!archive.IsStoring()) GeometryChanged();
}

CQkCmdObject* CQkGcGraph2D::Clone() {
  // A new graph brings its two default axes. They are removed first, or the copied axes would come
  // after them and the axis indices would shift.
  auto* copy = new CQkGcGraph2D;
  while (copy->GetChildCount() > 0) copy->RemoveChild(copy->GetChild(copy->GetChildCount() - 1));
  copy->CopyGraphBase(*this);
  // Copies go in child order under their old roles, because GetAxis finds an axis by role and
  // index. A child whose Clone gives null is left out.
  for (int i = 0; i < GetChildCount(); ++i)
    if (CQkCmdObject* child = GetChild(i)->Clone()) {
      UtlRef<CQkCmdObject> holdChild(child);
      copy->AddChild(child, GetChildRole(i), GetChild(i)->GetObjectName());
    }
  // CopyGraphBase comes after the constructor made the converters, so they must be rebuilt for the
  // copied position.
  copy->GeometryChanged();
  return copy;
}

CQkCmdItem* CQkGcGraph2D::CreateDrawer(CQkSheetController* host) {
  if (host && host->SuppressDrawers()) return nullptr;
  return new CQkGraph2DDrawer(host, this);
}

CQkGcAxis2D* CQkGcGraph2D::GetAxis(int kind, int index) const {
  // Kind 0 is X and 1 is Y; other kinds give null. Indices count from 1 within the role, so the
  // first X axis is (0, 1).
  if (kind != 0 && kind != 1) return nullptr;
  return dynamic_cast<CQkGcAxis2D*>(FindChild(kind == 0 ? "AxisX" : "AxisY", index));
}

void CQkGcGraph2D::BuildCornerConverters(CQkCoordConverter* converter) {
  if (!converter) return;
  QkPointValue position = GetPoint(kGsysGraphPosition), origin = GetPoint(kGsysPlotOrigin),
               size = GetPoint(kGsysPlotSize);
  try {
    // This moves the caller's converter itself, so pass a copy, as GetCornerConverter does;
    // handing in converter_ would shift the whole graph.
    converter->Translate(position.x, position.y);
    auto* a = static_cast<CQkCoordConverter*>(converter->Duplicate());
    UtlRef<CQkCoordConverter> holdA(a);
    auto* b = static_cast<CQkCoordConverter*>(converter->Duplicate());
    UtlRef<CQkCoordConverter> holdB(b);
    // An existing corner converter is kept and given a new inner one, so whoever holds a reference
    // to it follows the new geometry.
    if (!lower_) {
      lower_ = new CQkCoordConverter;
      lower_->AddReference();
    }
    a->Translate(origin.x, origin.y);
    // Turns both directions round, so that offsets from the lower corner grow away from the plot
    // area. At the upper corner that is already so. With origin (1, 1) and size (6, 4) the two
    // corners lie at (1, 1) and (7, 5).
    a->Scale(-1.0, -1.0);
    lower_->SetInner(a);
    if (!upper_) {
      upper_ = new CQkCoordConverter;
      upper_->AddReference();
    }
    b->Translate(origin.x + size.x, origin.y + size.y);
    upper_->SetInner(b);
    // Reached when nothing threw; after an exception the mark stays and the next request builds
    // again.
    cornersStale_ = false;
  }
  QK_CATCH_FRAMEWORK
}

int CQkGcGraph2D::GetCornerConverter(CQkCoordConverter** holder, int corner) {
  if (!holder) return 0;
  *holder = nullptr;
  if (corner < 0 || corner > 3) return 0;
  if (cornersStale_ || !lower_ || !upper_) {
    auto* copy = static_cast<CQkCoordConverter*>(converter_->Duplicate());
    UtlRef<CQkCoordConverter> hold(copy);
    BuildCornerConverters(copy);
  }
  // Corners 0 and 3 share the lower converter, 1 and 2 the upper one.
  CQkCoordConverter* chosen = corner == 0 || corner == 3 ? lower_ : upper_;
  if (!chosen) return 0;
  // The caller receives a counted reference and has to release it.
  chosen->AddReference();
  *holder = chosen;
  return 1;
}

int CQkGcGraph2D::MakeAxisConverter(int x, int y, int z, CQkCoordConverter** holder) {
  CQkGcAxis2D* xAxis = GetAxis(0, x);
  CQkGcAxis2D* yAxis = GetAxis(1, y);
  if (!holder || !xAxis || !yAxis || !converter_) return 0;
  UtlRef<CQkGcAxis2D> holdX(xAxis), holdY(yAxis);
  try {
    CQkCoordConverter* inner = converter_->GetInner();
    // The inner converter carries the graph's position. It is duplicated so that the axis
    // converter does not share the one units_ points to.
    auto* copy = inner ? static_cast<CQkCoordConverter*>(inner->Duplicate()) : new CQkCoordConverter;
    UtlRef<CQkCoordConverter> holdCopy(copy);
    auto* made = new CQkCoordConverter;
    made->AddReference();
    // The holder is read before it is written: it must contain null or a counted converter, which
    // is released here.
    if (*holder) (*holder)->ReleaseReference();
    *holder = made;
    made->SetInner(copy);
    if (xAxis->IsLogarithmic()) made->SetLogType(0, 1);
    if (yAxis->IsLogarithmic()) made->SetLogType(1, 1);
    SetupAxisConverter(made, x, y, z);
    return 1;
  }
  QK_CATCH_FRAMEWORK
  return 0;
}

void CQkGcGraph2D::SetupAxisConverter(CQkCoordConverter* converter, int x, int y, int z) {
  CQkGcAxis2D* xAxis = GetAxis(0, x);
  CQkGcAxis2D* yAxis = GetAxis(1, y);
  NumericsWork* s = QkGcState();
  // Reset before the checks, so a missing axis leaves scales of 1 and not those of the previous
  // plot.
  if (s) s->xScale = s->yScale = 1;
  if (!converter || !xAxis || !yAxis) return;
  auto cached = axisConverters_.find(Key(x, y, z));
  if (cached != axisConverters_.end()) {
    // The converter being set up may be a different object from the cached one for this triple, so
    // the cached one's log settings are brought up to date as well.
    cached->second->SetLogType(0, xAxis->IsLogarithmic());
    cached->second->SetLogType(1, yAxis->IsLogarithmic());
  }
  QkPointValue origin = GetPoint(kGsysPlotOrigin), size = GetPoint(kGsysPlotSize);
  // The steps act on a value in reverse order: minus the low end, times the scale, plus the plot
  // origin. With a range of 0 to 11 on a plot 5.5 wide starting at 1, the scale is 0.5 and the
  // value 4 lands at 4 * 0.5 + 1 = 3.
  converter->Translate(origin.x, origin.y);
  auto ends = [](CQkGcAxis2D* axis, double* low, double* high) {
    *low = axis->GetAxisMinimum();
    *high = axis->GetAxisMaximum();
    // Log axes are scaled in decades: 1 to 1000 becomes 0 to 3, so a plot 6 wide gets 2 per
    // decade. An end not above 0 has no logarithm and is left as it is.
    if (axis->IsLogarithmic()) {
      if (*low > 0) *low = std::log10(*low);
      if (*high > 0) *high = std::log10(*high);
    }
  };
  double xLow, xHigh, yLow, yHigh;
  ends(xAxis, &xLow, &xHigh);
  ends(yAxis, &yLow, &yHigh);
  // An empty range would divide by zero, so it takes the scale 1.
  double xScale = xHigh - xLow != 0 ? size.x / (xHigh - xLow) : 1.0;
  double yScale = yHigh - yLow != 0 ? size.y / (yHigh - yLow) : 1.0;
  if (s) {
    s->xScale = static_cast<float>(xScale);
    s->yScale = static_cast<float>(yScale);
  }
  converter->Scale(xScale, yScale);
  converter->Translate(-xLow, -yLow);
}

CQkCoordConverter* CQkGcGraph2D::GetCachedAxisConverter(int x, int y, int z) {
  uint16_t key = Key(x, y, z);
  auto found = axisConverters_.find(key);
  if (found != axisConverters_.end()) return found->second;
  CQkCoordConverter* made = nullptr;
  // A failure is not remembered, so the triple works as soon as its axes exist.
  if (!MakeAxisConverter(x, y, z, &made)) return nullptr;
  // The reference MakeAxisConverter took passes to the map; DropAxisConverters gives it back.
  axisConverters_[key] = made;
  return made;
}

void CQkGcGraph2D::ConvertLengths(QkPointValue* points, int count) {
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, 0});
  units.Fill(QkSheetOf(this));
  for (int i = 0; i < count; ++i)
    points[i] = {QkUnitsToInches(units.FloatCode(), points[i].x), QkUnitsToInches(units.FloatCode(), points[i].y)};
}

void CQkGcGraph2D::SetupFrameDrawing() {
  CQkGraphSheet* sheet = QkSheetOf(this);
  NumericsWork* s = QkGcState();
  // The scale and reference width used below come from QkPrepare2DState, which has to run before
  // this, as Prepare2D does.
  if (!sheet || !s) return;
  QkPointValue p[4] = {GetPoint(kGsysPlotOrigin), GetPoint(kGsysPlotSize), GetPoint(kGsysGraphPosition),
                       GetPoint(kGsysGraphSize)};
  ConvertLengths(p, 4);
  const float scale = s->scale;
  s->graphFrameWidth = QkSaturateWord(scale * p[3].x);
  s->graphFrameHeight = QkSaturateWord(scale * p[3].y);
  s->graphFrameX = QkSaturateWord(scale * p[2].x);
  s->graphFrameY = QkSaturateWord(scale * p[2].y);
  s->xScale = s->yScale = 1;
  // A page without a width would make the ratio infinite.
  s->frameRatio = s->referenceWidth > 0 ? static_cast<float>(s->graphFrameWidth) / s->referenceWidth : 1.0f;
  // A graph 6 inches wide on the letter page has the ratio 2730 / 3867, about 0.706; times 5 that
  // is 3.53, cut to 3.
  s->tickSize = std::trunc(s->frameRatio * 5.0f);
  // The output's frame is the plot area: its origin is relative to the graph, so the graph's own
  // position is added.
  SetFrame(s->graphFrameX + scale * p[0].x, s->graphFrameY + scale * p[0].y, scale * p[1].x, scale * p[1].y);
  s->frameFlag = 1;
  SetSystem(0, 0, "%g", 0, 11, 1, 1, 10);
  SetSystem(1, 0, "%g", 0, 11, 1, 1, 10);
  int16_t first = GetWord(kQkFrameWords + 1), second = GetWord(kQkFrameWords + 4);
  // The frame's line colour is taken when it is in 0 to 15, else its fill colour under the same
  // test, else 15. Colour 0 counts as a valid choice.
  SetColor(98, first >= 0 && first <= 15 ? first : second >= 0 && second <= 15 ? second : 15);
}

void CQkGcGraph2D::SetupPlotDrawing(int x, int y, int z) {
  CQkGraphSheet* sheet = QkSheetOf(this);
  NumericsWork* s = QkGcState();
  if (!sheet || !s) return;
  if (x <= 0) x = 1;
  if (y <= 0) y = 1;
  (void)z;
  CQkGcAxis2D* xAxis = GetAxis(0, x);
  CQkGcAxis2D* yAxis = GetAxis(1, y);
  try {
    struct Kind {
      CQkGcAxis2D* axis;
      int index;
      int32_t type;
      const char* role;
      const char* pattern;
    } kinds[] = {{xAxis, x, g_xAxisType, "AxisX", "Axis2dX%d"}, {yAxis, y, g_yAxisType, "AxisY", "Axis2dY%d"}};
    for (const Kind& k : kinds) {
      // Axes are made on demand up to index 8; a higher index with no axis stays missing and ends
      // in the frame set-up.
      if (k.axis || k.index > 8) continue;
      int n = 0;
      CountChildren(k.role, &n);
      // Fills the gap up to the wanted index: with one X axis present and index 3 asked for,
      // Axis2dX2 and Axis2dX3 are made.
      for (int i = n; i < k.index; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, k.pattern, i + 1);
        CQkCmdObject* made = CmdCreateObject(k.type, this, name, 0xFFFF, 0, 0x10000, 0, 0);
        auto* axis = dynamic_cast<CQkGcAxis2D*>(made);
        if (!axis) continue;
        // The first axis is recreated where it always sat: on the plot area's edge.
        if (i == 1) {
          // The second axis goes to the other side of the plot area.
          int16_t side = 1;
          axis->SetSide(&side);
        } else if (i > 1) {
          CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, 0});
          units.Fill(sheet);
          // From the third axis on, each sits 0.4 inch further out: 0.4 for the third, 0.8 for the
          // fourth, converted to the sheet's units.
          float offset = QkUnitsFromInches(units.FloatCode(), (i - 1) * 0.4f);
          axis->SetOffset(&offset);
        }
      }
    }
  }
  QK_CATCH_FRAMEWORK
  if (!xAxis) xAxis = GetAxis(0, x);
  // Looked up again because the loop above may just have created it.
  if (!yAxis) yAxis = GetAxis(1, y);
  // Must come before the frame call below, which uses the graph position this stores in the state.
  // If an axis is still missing, its default ranges remain in effect.
  SetupFrameDrawing();
  if (!xAxis || !yAxis) return;
  QkPointValue p[2] = {GetPoint(kGsysPlotOrigin), GetPoint(kGsysPlotSize)};
  ConvertLengths(p, 2);
  const float scale = s->scale;
  SetFrame(s->graphFrameX + scale * p[0].x, s->graphFrameY + scale * p[0].y, scale * p[1].x, scale * p[1].y);
  const QkAxisRange& rx = xAxis->GetRange();
  const QkAxisRange& ry = yAxis->GetRange();
  bool xLog = xAxis->IsLogarithmic(), yLog = yAxis->IsLogarithmic();
  // A log axis passes its two ends again as first and last tick, with step 0; the computed ticks
  // and major interval serve linear axes.
  if (xLog)
    SetSystem(0, 1, "", LogLow(rx.minimum), LogHigh(rx.maximum), LogLow(rx.minimum), 0, LogHigh(rx.maximum));
  else
    SetSystem(0, 0, "", rx.minimum, rx.maximum, rx.firstTick, rx.major, rx.lastTick);
  if (yLog)
    SetSystem(1, 1, "", LogLow(ry.minimum), LogHigh(ry.maximum), LogLow(ry.minimum), 0, LogHigh(ry.maximum));
  else
    SetSystem(1, 0, "", ry.minimum, ry.maximum, ry.firstTick, ry.major, ry.lastTick);
}

// Takes the index first and the kind second, the reverse of GetAxis. A graph on no sheet, a
// missing axis or an attribute that cannot be filled gives 0.
int CQkGcGraph2D::TestAxisValueCode(int index, int kind) {
  CQkGcAxis2D* axis = QkSheetOf(this) ? GetAxis(kind, index) : nullptr;
  if (!axis) return 0;
  CQkAttrValue value(1243);
  if (!value.Fill(axis)) return 0;
  return value.Spacing().code == 3 ? 1 : 0;
}

void CQkGcGraph2D::RefreshAxes(int x, int y, int) {
  CQkGraphSheet* sheet = QkSheetOf(this);
  if (!sheet) return;
  // Each axis is looked up by itself, so a missing one does not keep the other from being
  // reported.
  if (CQkGcAxis2D* axis = GetAxis(0, x)) sheet->ReportChange(axis);
  if (CQkGcAxis2D* axis = GetAxis(1, y)) sheet->ReportChange(axis);
}
