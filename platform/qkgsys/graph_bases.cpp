// The bases of graphs, axes and titles, the graph's axes by number and the
// rescale switches.
#include <algorithm>
#include <cstring>

#include "qkgsys.h"

namespace {

// Gives graphs, axes and titles their attributes, each from a store built from a fixed list of
// ids. Exchanging or loading an attribute tries the store first and then the graph object base.
// Graph changes ask the owning sheet for a redraw, and axes are numbered by their place among the
// graph's children. The two rescale switches are shared by the whole process.
const uint16_t kGraphIds[] = {kGsysGraphPosition, kGsysGraphSize, kGsysPlotOrigin, kGsysPlotSize};
const uint16_t kAxisIds[] = {1019, 1017};
// The hidden flag last, so that titles stored before it load as they were.
const uint16_t kTitleIds[] = {kGsysTitleText, 1157, 1162, 1150, 1151, 1152, 1156, 1404, kGsysTitleX, kGsysTitleY, 1183};

// A base's own attributes first, the graph object's after them.
int ExchangeOwn(CQkGraphObject* self, CQkAttributeStore& store, CQkAttrValue* record, CQkObject* context, int get) {
  // Only -1 means that the store lacks the id. A 0 for a value of the wrong kind is final and does
  // not go on to the base.
  int mine = store.Exchange(record, get);
  // The qualified name reaches the base version directly, as a virtual call would come back to the
  // override that called here.
  return mine >= 0 ? mine : self->CQkGraphObject::ExchangeAttribute(record, context, get);
}

// Storing writes everything in one call with id 0, the base's values first. Loading comes one id
// at a time, and ids unknown to the store go to the base.
int SerializeOwn(CQkGraphObject* self, CQkAttributeStore& store, CArchive& archive, uint16_t id) {
  if (archive.IsStoring()) {
    // The whole object is written under id 0, so another id while storing succeeds without writing
    // anything.
    if (id != 0) return 1;
    self->CQkGraphObject::SerializeAttribute(archive, 0);
    store.Store(archive);
    return 1;
  }
  return store.Load(archive, id) ? 1 : self->CQkGraphObject::SerializeAttribute(archive, id);
}

int g_rescaleSymbols = 1;
int g_rescaleText = 1;

}  // namespace

// ---------------------------------------------------------------- attribute store
CQkAttributeStore::CQkAttributeStore(std::span<const uint16_t> ids) {
  // An id for which no value can be made gets no record, and Find later returns null for it.
  for (uint16_t id : ids)
    if (CQkAttrValue* record = CmdNewAttrValue(id)) records_.emplace_back(record);
}

CQkAttrValue* CQkAttributeStore::Find(uint16_t id) {
  for (auto& r : records_)
    if (r->GetAttributeId() == id) return r.get();
  return nullptr;
}

// Returns -1 if the id is not in the store, 0 if the kinds differ and 1 after a copy. A nonzero
// get copies from the store into the record, zero copies the other way.
int CQkAttributeStore::Exchange(CQkAttrValue* record, int get) {
  CQkAttrValue* mine = record ? Find(record->GetAttributeId()) : nullptr;
  if (!mine) return -1;
  if (mine->GetKind() != record->GetKind()) return 0;
  if (get) record->CopyValue(*mine);
  else mine->CopyValue(*record);
  return 1;
}

// Values are written in the order of the id list, so the order of the ids decides the order in the
// archive.
void CQkAttributeStore::Store(CArchive& archive) const {
  for (const auto& r : records_) CmdStoreTaggedValue(archive, r->GetAttributeId(), r->GetValue());
}

int CQkAttributeStore::Load(CArchive& archive, uint16_t id) {
  CQkAttrValue* mine = Find(id);
  if (!mine) return 0;
  CmdLoadTaggedValue(archive, id, mine->GetValue());
  return 1;
}

// Only ids present in both stores are copied; the others keep their values here.
void CQkAttributeStore::CopyFrom(const CQkAttributeStore& other) {
  for (const auto& theirs : other.records_)
    if (CQkAttrValue* mine = Find(theirs->GetAttributeId())) mine->CopyValue(*theirs);
}

// ---------------------------------------------------------------- graph base
CQkGraphBase::CQkGraphBase() : store_(kGraphIds) {}

CQkGraphBase::~CQkGraphBase() {
  if (converter_) converter_->ReleaseReference();
}

int CQkGraphBase::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  return ExchangeOwn(this, store_, record, context, get);
}

int CQkGraphBase::SerializeAttribute(CArchive& archive, uint16_t id) { return SerializeOwn(this, store_, archive, id); }

QkPointValue CQkGraphBase::GetPoint(uint16_t id) {
  CQkAttrValue* record = store_.Find(id);
  return record ? record->Point() : QkPointValue{0, 0};
}

void CQkGraphBase::SetPoint(uint16_t id, QkPointValue value) {
  if (CQkAttrValue* record = store_.Find(id)) record->Point() = value;
}

// Kind 0 scales both coordinates, 1 only x and 2 only y. With factor 2 and kind 1, (3,4) becomes
// (6,4). Another kind changes nothing and still returns 1.
int CQkGraphBase::Rescale(float factor, int16_t, int16_t kind) {
  for (uint16_t id : kGraphIds) {
    QkPointValue p = GetPoint(id);
    if (kind == 0 || kind == 1) p.x *= factor;
    if (kind == 0 || kind == 2) p.y *= factor;
    SetPoint(id, p);
  }
  return 1;
}

void CQkGraphBase::SetTrackedPart(int16_t first, int16_t second) {
  tracked_[0] = first;
  tracked_[1] = second;
}

void CQkGraphBase::GetTrackedPart(int16_t* first, int16_t* second) const {
  if (first) *first = tracked_[0];
  if (second) *second = tracked_[1];
}

void CQkGraphBase::RequestRedraw() {
  // A graph that is on no sheet has nobody to tell, so the request is dropped.
  if (CQkGraphSheet* sheet = GsysFindSheetOf(this)) sheet->ReportChange(this);
}

void CQkGraphBase::OnRangeChanged() { RequestRedraw(); }
void CQkGraphBase::OnChildUpdated(CQkGraphObject*) { RequestRedraw(); }

// Made on first use. The graph keeps its own reference until its destructor, and the caller gets
// the pointer without one of its own.
CQkCoordConverter* CQkGraphBase::GetConverter() {
  if (!converter_) {
    converter_ = new CQkCoordConverter;
    converter_->AddReference();
  }
  return converter_;
}

// The converter and the tracked part are not copied here, so the copy makes its own converter when
// asked for one.
void CQkGraphBase::CopyGraphBase(const CQkGraphBase& other) {
  CopyBase(other);
  store_.CopyFrom(other.store_);
  std::copy(std::begin(other.words_), std::end(other.words_), words_);
}

// ---------------------------------------------------------------- axis base
CQkAxisBase::CQkAxisBase() : store_(kAxisIds) {}

int CQkAxisBase::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  return ExchangeOwn(this, store_, record, context, get);
}

int CQkAxisBase::SerializeAttribute(CArchive& archive, uint16_t id) { return SerializeOwn(this, store_, archive, id); }

// The line accessors use the found record directly, so 1019 and 1017 must stay in kAxisIds.
int16_t CQkAxisBase::GetLineStyle() { return store_.Find(1019)->Short(); }
void CQkAxisBase::SetLineStyle(int16_t style) { store_.Find(1019)->Short() = style; }
int16_t CQkAxisBase::GetLineWidth() { return store_.Find(1017)->Short(); }
void CQkAxisBase::SetLineWidth(int16_t width) { store_.Find(1017)->Short() = width; }

// Counts the children of the same role up to and including this one. With the roles A, B, A the
// third child is number 2. An axis without an owner, or not among its owner's children, gives 0.
int CQkAxisBase::GetAxisNumber() const {
  CQkCmdObject* graph = GetOwner();
  int at = graph ? graph->IndexOfChild(this) : -1;
  if (at < 0) return 0;
  const std::string& role = graph->GetChildRole(at);
  int number = 0;
  for (int i = 0; i <= at; ++i)
    if (graph->GetChildRole(i) == role) ++number;
  return number;
}

int CQkAxisBase::PrepareConverter(CQkCoordConverter* converter) {
  if (!converter) return 0;
  TranslateConverter(converter);
  return 1;
}

void CQkAxisBase::CopyAxisBase(const CQkAxisBase& other) {
  CopyBase(other);
  store_.CopyFrom(other.store_);
  size_ = other.size_;
}

// Numbers start at 1 and count within a role, while the kind is compared separately, so both must
// match. Children that are not axes are skipped.
CQkAxisBase* QkGetAxisByNumber(CQkCmdObject* graph, int number, int kind) {
  if (!graph || number < 1) return nullptr;
  for (int i = 0; i < graph->GetChildCount(); ++i) {
    auto* axis = dynamic_cast<CQkAxisBase*>(graph->GetChild(i));
    if (axis && axis->GetAxisKind() == kind && axis->GetAxisNumber() == number) return axis;
  }
  return nullptr;
}

// ---------------------------------------------------------------- title base
CQkTitleBase::CQkTitleBase() : store_(kTitleIds) {}

int CQkTitleBase::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  return ExchangeOwn(this, store_, record, context, get);
}

int CQkTitleBase::SerializeAttribute(CArchive& archive, uint16_t id) { return SerializeOwn(this, store_, archive, id); }

CString CQkTitleBase::GetText() { return store_.Find(kGsysTitleText)->Text(); }
void CQkTitleBase::SetText(const CString& text) { store_.Find(kGsysTitleText)->Text() = text; }

// Falls back to 0, not hidden, when the store holds no record for the flag.
int16_t CQkTitleBase::GetHidden() {
  CQkAttrValue* hidden = store_.Find(1183);
  return hidden ? hidden->Short() : int16_t{0};
}

// Code 0 marks the coordinate as set explicitly, so GetPosition takes it in place of the default.
void CQkTitleBase::SetPositionX(float x) { store_.Find(kGsysTitleX)->FloatCode() = {x, 0}; }
void CQkTitleBase::SetPositionY(float y) { store_.Find(kGsysTitleY)->FloatCode() = {y, 0}; }

// Each coordinate is resolved by itself. If x is 2 with code 0, y has a nonzero code and the
// default is (5,-1), the result is (2,-1).
int CQkTitleBase::GetPosition(float length, float thickness, QkPointValue* position) {
  QkFloatCode x = store_.Find(kGsysTitleX)->FloatCode(), y = store_.Find(kGsysTitleY)->FloatCode();
  QkPointValue at{x.value, y.value};
  if (x.code != 0 || y.code != 0) {
    float dx = 0, dy = 0;
    // The default is asked for only when a coordinate needs it, and its failure leaves the
    // caller's position untouched.
    if (!GetDefaultPosition(length, thickness, &dx, &dy)) return 0;
    if (x.code != 0) at.x = dx;
    if (y.code != 0) at.y = dy;
  }
  if (position) *position = at;
  return 1;
}

// Copies the source unchanged. A result of 0, for a zero flag, an empty source or no output,
// leaves the output as it was.
int CQkTitleBase::ResolveText(CString* out, const CString& source, int flag) {
  if (!flag || source.empty() || !out) return 0;
  *out = source;
  return 1;
}

void CQkTitleBase::CopyTitleBase(const CQkTitleBase& other) {
  CopyBase(other);
  store_.CopyFrom(other.store_);
}

// ---------------------------------------------------------------- rescale switches
int QkRescaleSymbolsQuery() { return g_rescaleSymbols; }
int QkRescaleTextQuery() { return g_rescaleText; }

// The old settings are handed out before the change, so a caller can pass them back later to
// restore them. Nonzero values are kept as 1.
void QkSetRescaleOptions(int symbols, int text, int* previousSymbols, int* previousText) {
  if (previousSymbols) *previousSymbols = g_rescaleSymbols;
  if (previousText) *previousText = g_rescaleText;
  g_rescaleSymbols = symbols ? 1 : 0;
  g_rescaleText = text ? 1 : 0;
}
