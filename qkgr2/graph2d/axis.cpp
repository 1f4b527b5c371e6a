// The 2D axis: its 26 attributes, computed range, label and title children,
// storage, copying, rescaling and its converter.
#include <cmath>
#include <cstring>

#include "graph2d.h"

namespace {

const uint16_t kAxisIds[] = {1183, 1084, 1085, 1270, 1028, 1110, 1024, 1020, 1149, 1226, 1243, 1242, 1263,
                             1262, 1029, 1247, 1246, 1248, 1424, 1244, 1245, 1267, 1266, 1268, 1264, 1265};
constexpr int kAxisCount = sizeof kAxisIds / sizeof kAxisIds[0];
constexpr size_t kShort = sizeof(int16_t), kFloat = sizeof(float), kValue = sizeof(CQkGraphValue);
const size_t kAxisSizes[kAxisCount] = {kShort, kShort, kShort, kShort, kFloat, kShort, kValue, kValue, kValue,
                                       kValue, sizeof(QkSpacingValue), kShort, kValue, kShort, kShort, kShort,
                                       kShort, kShort, kShort, kFloat, kShort, kShort, kShort, kShort, kFloat, kShort};

template <int I, class T>
int GetStub(CQkCmdTarget* target, void* value) {
  *static_cast<T*>(value) = *static_cast<T*>(static_cast<CQkGcAxis2D*>(target)->Member(I));
  return 1;
}
template <int I, class T>
int SetStub(CQkCmdTarget* target, void* value) {
  *static_cast<T*>(static_cast<CQkGcAxis2D*>(target)->Member(I)) = *static_cast<T*>(value);
  return 1;
}
#define QK_AXIS_PAIR(i, T) {static_cast<uint16_t>(kCmdGetAttribute + kAxisIds[i]), 0, GetStub<i, T>}, {static_cast<uint16_t>(kCmdSetAttribute + kAxisIds[i]), 0, SetStub<i, T>},
using S = int16_t;
using G = CQkGraphValue;
const QKCMDMAP_ENTRY kAxisEntries[] = {
    QK_AXIS_PAIR(0, S) QK_AXIS_PAIR(1, S) QK_AXIS_PAIR(2, S) QK_AXIS_PAIR(3, S) QK_AXIS_PAIR(4, float)
    QK_AXIS_PAIR(5, S) QK_AXIS_PAIR(6, G) QK_AXIS_PAIR(7, G) QK_AXIS_PAIR(8, G) QK_AXIS_PAIR(9, G)
    QK_AXIS_PAIR(10, QkSpacingValue) QK_AXIS_PAIR(11, S) QK_AXIS_PAIR(12, G) QK_AXIS_PAIR(13, S)
    QK_AXIS_PAIR(14, S) QK_AXIS_PAIR(15, S) QK_AXIS_PAIR(16, S) QK_AXIS_PAIR(17, S) QK_AXIS_PAIR(18, S)
    QK_AXIS_PAIR(19, float) QK_AXIS_PAIR(20, S) QK_AXIS_PAIR(21, S) QK_AXIS_PAIR(22, S) QK_AXIS_PAIR(23, S)
    QK_AXIS_PAIR(24, float) QK_AXIS_PAIR(25, S){0, 0, nullptr}};
#undef QK_AXIS_PAIR
const QKCMDMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};

const char* const kXParents[] = {"Graph2D", nullptr};
const char* const kYParents[] = {"Graph2D", nullptr};

// Attached under its type name, which is also its name.
void AddNamedChild(CQkCmdObject* parent, const char* typeName) {
  uint16_t cache[2] = {0, 0};
  CQkCmdObject* child = CmdCreateObjectByClassName(typeName, cache, "", "");
  if (!child) return;
  UtlRef<CQkCmdObject> hold(child);
  child->ReleaseReference();
  parent->AddChild(child, typeName, typeName);
}

}  // namespace

const QKCMDMAP CQkGcAxis2D::commandMap = {&CQkCmdTarget::commandMap, kAxisEntries};
const QKCMDMAP CQkAxis2dX::commandMap = {&CQkGcAxis2D::commandMap, kNoEntries};
const QKCMDMAP CQkAxis2dY::commandMap = {&CQkGcAxis2D::commandMap, kNoEntries};
const CRuntimeClass CQkAxis2dX::runtimeClass = {"CQkAxis2dX", sizeof(CQkAxis2dX), 0, CQkAxis2dX::CreateObject};
const CRuntimeClass CQkAxis2dY::runtimeClass = {"CQkAxis2dY", sizeof(CQkAxis2dY), 0, CQkAxis2dY::CreateObject};

CQkGcAxis2D::CQkGcAxis2D(int vertical) : positionCode_(vertical ? 0 : 3) {
  try {
    AddNamedChild(this, vertical ? "Axis2DLabelY" : "Axis2DLabelX");
    AddNamedChild(this, vertical ? "YAxisTitle" : "XAxisTitle");
  }
  QK_CATCH_FRAMEWORK
}

CQkGcAxis2D::~CQkGcAxis2D() { FreeTexts(); }

void CQkGcAxis2D::FreeTexts() {
  for (char** text : {&text1_, &text2_, &sheetText_, &columnText_}) {
    UtlFree(*text);
    *text = nullptr;
  }
}

void* CQkGcAxis2D::Member(int index) {
  void* members[kAxisCount] = {&hidden_,     &crossing_,  &crossed_,       &side_,      &offset_,    &opposite_,
                               &minimum_,    &maximum_,   &firstTick_,     &lastTick_,  &major_,     &majorMode_,
                               &minor_,      &minorMode_, &log_,           &majorGrid_, &gridA_,     &majorGridStyle_,
                               &placement_,  &majorLength_, &majorStyle_,  &minorGrid_, &gridB_,     &minorGridStyle_,
                               &minorLength_, &minorStyle_};
  return index >= 0 && index < kAxisCount ? members[index] : nullptr;
}

const QKCMDMAP* CQkGcAxis2D::GetCommandMap() const { return &commandMap; }

int CQkGcAxis2D::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  if (record)
    for (uint16_t id : kAxisIds)
      if (id == record->GetAttributeId()) return CQkCmdObject::ExchangeAttribute(record, context, get);
  return CQkAxisBase::ExchangeAttribute(record, context, get);
}

int CQkGcAxis2D::SerializeAttribute(CArchive& archive, uint16_t id) {
  if (archive.IsStoring()) {
    if (id != 0) return 1;
    CQkAxisBase::SerializeAttribute(archive, 0);
    for (int i = 0; i < kAxisCount; ++i) CmdStoreTaggedValue(archive, kAxisIds[i], Member(i));
    return 1;
  }
  for (int i = 0; i < kAxisCount; ++i)
    if (kAxisIds[i] == id) {
      CmdLoadTaggedValue(archive, id, Member(i));
      return 1;
    }
  return CQkAxisBase::SerializeAttribute(archive, id);
}

void CQkGcAxis2D::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  // The stored children replace those the constructor made.
  if (!archive.IsStoring())
    while (GetChildCount() > 0) RemoveChild(GetChild(GetChildCount() - 1));
  CQkAxisBase::Serialize(archive);
  if (archive.IsStoring())
    archive.WriteInt16(positionCode_);
  else
    positionCode_ = archive.ReadInt16();
}

void CQkGcAxis2D::CopyAttributes(const CQkGcAxis2D& other) {
  for (int i = 0; i < kAxisCount; ++i) std::memcpy(Member(i), const_cast<CQkGcAxis2D&>(other).Member(i), kAxisSizes[i]);
}

CQkGcAxis2D* CQkGcAxis2D::NewSame() const { return new CQkAxis2dX; }

CQkCmdObject* CQkGcAxis2D::Clone() {
  CQkGcAxis2D* copy = nullptr;
  try {
    copy = NewSame();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  copy->CopyAxisBase(*this);
  copy->CopyAttributes(*this);
  return copy;
}

CQkCmdItem* CQkGcAxis2D::CreateDrawer(CQkSheetController*) { return nullptr; }

uint16_t CQkGcAxis2D::GetIconId(int16_t flag) {
  if (flag) return 0;
  return IsVertical() ? 41313 : 41312;
}

int16_t CQkGcAxis2D::GetPositionCode() {
  bool x = positionCode_ == 1 || positionCode_ == 3;
  if (side_ == 0) positionCode_ = x ? 3 : 0;
  else if (side_ == 1) positionCode_ = x ? 1 : 2;
  return positionCode_;
}

int CQkGcAxis2D::Rescale(float factor, int16_t flag, int16_t kind) {
  offset_ *= factor;
  majorLength_ *= factor;
  minorLength_ *= factor;
  if (flag) {
    if (CQkGcAxis2DLabel* label = GetLabel()) label->Rescale(factor, flag, kind);
    if (CQkAxisTitle2D* title = GetTitle()) title->Rescale(factor, flag, kind);
  }
  return 1;
}

CQkGcAxis2DLabel* CQkGcAxis2D::GetLabel() {
  bool x = GetPositionCode() == 1 || positionCode_ == 3;
  return dynamic_cast<CQkGcAxis2DLabel*>(FindChild(x ? "Axis2DLabelX" : "Axis2DLabelY", 1));
}

CQkAxisTitle2D* CQkGcAxis2D::GetTitle() {
  bool x = GetPositionCode() == 1 || positionCode_ == 3;
  return dynamic_cast<CQkAxisTitle2D*>(FindChild(x ? "XAxisTitle" : "YAxisTitle", 1));
}

CQkGraphObject* CQkGcAxis2D::TakeOverAttributes(CQkGraphObject* other) {
  if (!other) return nullptr;
  auto* axis = dynamic_cast<CQkGcAxis2D*>(other);
  if (!axis) return CQkGraphObject::TakeOverAttributes(other);
  try {
    CQkGraphSheet* sheet = GetSheet();
    if (!sheet) return this;
    if (axis->side_ == side_ && axis->opposite_ == opposite_) return this;
    UtlRef<CQkChangeRecord> change(sheet->GetChangeRecord(this));
    if (change) change->ReleaseReference();
    CQkCommandProxy* proxy = sheet->GetCommandProxy(this);
    UtlRef<CQkCommandProxy> hold(proxy);
    if (proxy) {
      proxy->ReleaseReference();
      proxy->BeginChange();
      if (axis->side_ != side_) {
        CQkAttrValue value(1270, axis->side_);
        proxy->Apply(&value);
      }
      if (axis->opposite_ != opposite_) {
        CQkAttrValue value(1110, axis->opposite_);
        proxy->Apply(&value);
      }
      proxy->EndChange();
    }
    sheet->ReportChange(this);
  }
  QK_CATCH_FRAMEWORK
  return this;
}

CQkConverter* CQkGcAxis2D::GetUnitObject() {
  CQkCmdObject* owner = GetOwner();
  if (auto* graph = dynamic_cast<CQkGcGraph2D*>(owner)) {
    CQkCoordConverter* corner = nullptr;
    if (!graph->GetCornerConverter(&corner, positionCode_)) return nullptr;
    corner->ReleaseReference();  // the graph keeps its own
    return corner;
  }
  if (auto* base = dynamic_cast<CQkGraphBase*>(owner)) return base->GetConverter();
  return nullptr;
}

void CQkGcAxis2D::TranslateConverter(CQkCoordConverter* converter) {
  if (!converter) return;
  if (positionCode_ == 0 || positionCode_ == 2) converter->Translate(offset_, 0.0);
  else if (positionCode_ == 1 || positionCode_ == 3) converter->Translate(0.0, offset_);
}

// ---------------------------------------------------------------- X and Y

const QKCMDMAP* CQkAxis2dX::GetCommandMap() const { return &commandMap; }
const QKCMDMAP* CQkAxis2dY::GetCommandMap() const { return &commandMap; }
const CRuntimeClass* CQkAxis2dX::GetRuntimeClass() const { return &runtimeClass; }
const CRuntimeClass* CQkAxis2dY::GetRuntimeClass() const { return &runtimeClass; }
CQkTypeDefinition* CQkAxis2dX::GetTypeDefinition() const { return QkAxis2dXType(); }
CQkTypeDefinition* CQkAxis2dY::GetTypeDefinition() const { return QkAxis2dYType(); }
const char* const* CQkAxis2dX::GetAllowedParents() { return kXParents; }
const char* const* CQkAxis2dY::GetAllowedParents() { return kYParents; }

void CQkAxis2dX::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkGcAxis2D::Serialize(archive);
}

void CQkAxis2dY::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkGcAxis2D::Serialize(archive);
}
