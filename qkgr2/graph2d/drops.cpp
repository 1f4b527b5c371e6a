// The 2D graph's drops: what it takes, the axis pair its crossing squares
// lend the dragged object, and the insertion of what is dropped.
#include "drops.h"

#include <algorithm>

#include "graph2d.h"

// ---------------------------------------------------------------- drag data

CQkDragMap::~CQkDragMap() { Clear(); }

// The reference taken here is the one Clear gives back, so the two must stay paired. A null object
// still makes an entry: HasEntry then answers 1 for the kind while Resolve answers null.
void CQkDragMap::Add(uint16_t kind, CQkCmdObject* object) {
  if (object) object->AddReference();
  entries_.push_back({kind, object});
}

void CQkDragMap::Clear() {
  for (Entry& e : entries_)
    if (e.object) e.object->ReleaseReference();
  entries_.clear();
}

int CQkDragMap::HasEntry(uint16_t kind) {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.kind == kind; }) ? 1 : 0;
}

// Stops at the first entry of the kind even when its object is null, so a later entry of the same
// kind is not reached.
CQkCmdObject* CQkDragMap::Resolve(uint16_t kind) {
  for (const Entry& e : entries_)
    if (e.kind == kind) return e.object;
  return nullptr;
}

// The order of kinds decides, not the order of the data's entries: with entries 7 and 16 and kinds
// {16, 17, 7} the answer is 16. Null data fails the cast and gives 0.
uint16_t QkFirstDragKind(CQkObject* data, std::initializer_list<uint16_t> kinds) {
  auto* drag = dynamic_cast<CQkDragData*>(data);
  if (!drag) return 0;
  for (uint16_t kind : kinds)
    if (drag->HasEntry(kind)) return kind;
  return 0;
}

CQkCmdObject* QkResolveDrag(CQkObject* data, std::initializer_list<uint16_t> kinds) {
  auto* drag = dynamic_cast<CQkDragData*>(data);
  if (!drag) return nullptr;
  // An entry that does not resolve does not end the search; the next kind is tried, unlike in
  // QkFirstDragKind, which looks at presence alone.
  for (uint16_t kind : kinds)
    if (drag->HasEntry(kind))
      if (CQkCmdObject* object = drag->Resolve(kind)) return object;
  return nullptr;
}

namespace {

// A numeric attribute of any width as a double, and back.
double Number(CQkAttrValue& record) {
  switch (record.GetKind()) {
    case CQkAttrValue::kShort: return record.Short();
    case CQkAttrValue::kFloat: return record.Float();
    case CQkAttrValue::kLong: return record.Long();
    case CQkAttrValue::kFloatCode: return record.FloatCode().value;
    default: return 0;
  }
}

// The integer kinds drop the fraction, so 0.4 written to a short or long attribute becomes 0.
void SetNumber(CQkAttrValue& record, double value) {
  switch (record.GetKind()) {
    case CQkAttrValue::kShort: record.Short() = static_cast<int16_t>(value); break;
    case CQkAttrValue::kFloat: record.Float() = static_cast<float>(value); break;
    case CQkAttrValue::kLong: record.Long() = static_cast<int32_t>(value); break;
    case CQkAttrValue::kFloatCode: record.FloatCode() = {static_cast<float>(value), 0}; break;
    default: break;
  }
}

// An attribute that cannot be filled reads as 0, which callers cannot tell from a stored 0.
double Read(CQkCmdObject* object, uint16_t id) {
  CQkAttrValue record(id);
  return record.Fill(object) ? Number(record) : 0;
}

int Write(CQkCmdObject* object, uint16_t id, double value) {
  CQkAttrValue record(id);
  // The record has not been filled here, so the kind SetNumber switches on is the one the record
  // has from its id alone.
  SetNumber(record, value);
  return record.Apply(object, nullptr);
}

constexpr uint16_t kAxisOffset = 1028;
constexpr uint16_t kAxisSide = 1270;
constexpr uint16_t kAxisOpposite = 1110;
// The order must match lent in NotifyOwner, which pairs values with these ids by index.
constexpr uint16_t kAxisPair[3] = {1362, 1363, 1013};  // X axis, Y axis, then the switch that uses them

}  // namespace

// ---------------------------------------------------------------- crossing squares

CQkGraph2DFeedback::CQkGraph2DFeedback(CQkCmdItem* owner, POINT first, POINT second, int16_t xAxis, int16_t yAxis)
    : CQkShapeFeedback(owner, first, second, 0), first_(first), second_(second), xAxis_(xAxis), yAxis_(yAxis) {}

int32_t CQkGraph2DFeedback::NotifyOwner(intptr_t data, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
  CQkCmdObject* dragged = QkResolveDrag(reinterpret_cast<CQkObject*>(data), {1, 7, 8, 14, 15, 18, 19, 9, 31, 20});
  if (!dragged) return CQkShapeFeedback::NotifyOwner(data, b, c, d, e);
  // Keeps the dragged object alive through the owner's notification, since it is written to again
  // afterwards.
  UtlRef<CQkCmdObject> hold(dragged);
  const double lent[3] = {static_cast<double>(xAxis_), static_cast<double>(yAxis_), 1};
  double kept[3];
  // All three values are read before the first write, so kept is the state before the loan. The
  // square of X axis 2 and Y axis 1 then lends 2, 1 and 1 for the length of the base call.
  for (int i = 0; i < 3; ++i) kept[i] = Read(dragged, kAxisPair[i]);
  for (int i = 0; i < 3; ++i) Write(dragged, kAxisPair[i], lent[i]);
  int32_t answer = CQkShapeFeedback::NotifyOwner(data, b, c, d, e);
  for (int i = 0; i < 3; ++i) Write(dragged, kAxisPair[i], kept[i]);
  return answer;
}

// ---------------------------------------------------------------- the graph's drop operations

int32_t CQkGcGraph2D::GetDropEffect(intptr_t data, intptr_t keyState, intptr_t effect) {
  auto* out = reinterpret_cast<int32_t*>(effect);
  auto* drag = reinterpret_cast<CQkObject*>(data);
  int32_t taken = 0;
  // An entry's presence is enough here; whether it resolves shows only at the drop. The answers
  // line up with the actions of QkAcceptGraphDrop, 1 to copy and 2 to move: 3 is both together, 2
  // is the move alone.
  if (QkFirstDragKind(drag, {16, 17, 31, 7, 8, 14, 15, 18, 19, 9, 20, 1}))
    taken = 3;
  else if (QkFirstDragKind(drag, {21, 22, 23}))
    taken = 2;
  else
    return QkGraphClass::GetDropEffect(data, keyState, effect);
  if (out) *out = taken;
  return 1;
}

int32_t CQkGcGraph2D::AcceptDrop(intptr_t action, intptr_t data, intptr_t source) {
  CQkCmdObject* inserted = nullptr;
  if (QkAcceptGraphDrop(this, action, reinterpret_cast<CQkObject*>(data), reinterpret_cast<CQkObject*>(source),
                        &inserted) < 0)
    return QkGraphClass::AcceptDrop(action, data, source);
  // Success is judged by the inserted object, not by the returned number, which only serves to
  // send a negative answer to the base class.
  return inserted ? 1 : 0;
}

// -1 for what the graph-object base handles.
int QkAcceptGraphDrop(CQkGcGraph2D* graph, intptr_t action, CQkObject* data, CQkObject* /*source*/,
                      CQkCmdObject** inserted) {
  // Cleared first so that every early return leaves the caller with null.
  if (inserted) *inserted = nullptr;
  if (!graph) return 0;
  try {
    int axisKind = -1;
    CQkCmdObject* dragged = nullptr;
    if (uint16_t kind = QkFirstDragKind(data, {16, 17}); kind && (dragged = QkResolveDrag(data, {kind})))
      axisKind = kind == 16 ? 0 : 1;
    if (!dragged) dragged = QkResolveDrag(data, {21, 22, 23});
    if (!dragged) dragged = QkResolveDrag(data, {7, 8, 14, 15, 18, 19, 9, 31, 20, 1});
    // Nothing has been changed yet at this point, so the base class can still take the drop over
    // after -1.
    if (!dragged || (action != 1 && action != 2)) return -1;
    UtlRef<CQkCmdObject> hold(dragged);
    UtlRef<CQkCmdObject> insert;
    if (action == 1) {
      CQkCmdObject* copy = dragged->Duplicate();
      if (!copy) return 0;
      // The reference owns the copy from here on, so a later return without an insertion releases
      // it.
      insert = UtlRef<CQkCmdObject>(copy);
      if (axisKind >= 0) {
        // A copy beside axes on its side (or opposite ones) moves out by 0.4
        // for each of them.
        double side = Read(dragged, kAxisSide);
        int count = 1;
        // Axes are numbered from 1 and the first null ends the walk. With two matching axes count
        // reaches 3 and the copy's offset becomes 0.8; with none the copy keeps the offset it was
        // duplicated with. A dragged axis that belongs to this graph is counted too.
        for (int i = 1; CQkGcAxis2D* axis = graph->GetAxis(axisKind, i); ++i)
          if (Read(axis, kAxisSide) == side || Read(axis, kAxisOpposite) != 0) ++count;
        if (count > 1) Write(copy, kAxisOffset, (count - 1) * 0.4);
      }
    } else {
      insert = hold;
    }
    // Tested before the change begins, so a refused object leaves no change open and, in a move,
    // stays with its old parent.
    if (!dynamic_cast<CQkGraphObject*>(insert.get())) return 0;
    CmdBeginChange(graph, 0);
    // The object leaves its old parent before it goes into the graph; hold and insert keep it
    // alive in between.
    if (action == 2 && insert->GetOwner()) CmdDeleteObject(insert.get());
    int done = CmdInsertObject(kCmdInsertPlot, insert.get(), graph, "", -1, 0x10000, inserted);
    CmdEndChange(graph, 0);
    return done;
  }
  QK_CATCH_FRAMEWORK
  return 0;
}
