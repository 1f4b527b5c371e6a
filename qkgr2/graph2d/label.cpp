// An axis's tick-label object: its 20 attributes, storage, copying and
// rescaling; and the axis titles, which add their registration, kind,
// category and unit object to the title base.
#include <cmath>
#include <cstring>

#include "graph2d.h"

namespace {

const uint16_t kLabelIds[] = {1220, 1215, 1198, 1199, 1208, 1224, 1209, 1225, 1307, 1383,
                              1404, 1219, 1378, 1210, 1157, 1162, 1156, 1150, 1151, 1152};
constexpr int kLabelCount = sizeof kLabelIds / sizeof kLabelIds[0];

template <int I, class T>
int GetStub(CQkCmdTarget* target, void* value) {
  *static_cast<T*>(value) = *static_cast<T*>(static_cast<CQkGcAxis2DLabel*>(target)->Member(I));
  return 1;
}
template <int I, class T>
int SetStub(CQkCmdTarget* target, void* value) {
  *static_cast<T*>(static_cast<CQkGcAxis2DLabel*>(target)->Member(I)) = *static_cast<T*>(value);
  return 1;
}
#define QK_LABEL_PAIR(i, T) {static_cast<uint16_t>(kCmdGetAttribute + kLabelIds[i]), 0, GetStub<i, T>}, {static_cast<uint16_t>(kCmdSetAttribute + kLabelIds[i]), 0, SetStub<i, T>},
using S = int16_t;
using G = CQkGraphValue;
const QKCMDMAP_ENTRY kLabelEntries[] = {
    QK_LABEL_PAIR(0, S) QK_LABEL_PAIR(1, S) QK_LABEL_PAIR(2, CString) QK_LABEL_PAIR(3, CString) QK_LABEL_PAIR(4, S)
    QK_LABEL_PAIR(5, S) QK_LABEL_PAIR(6, G) QK_LABEL_PAIR(7, G) QK_LABEL_PAIR(8, S) QK_LABEL_PAIR(9, QkCountCode)
    QK_LABEL_PAIR(10, S) QK_LABEL_PAIR(11, S) QK_LABEL_PAIR(12, float) QK_LABEL_PAIR(13, S) QK_LABEL_PAIR(14, CString)
    QK_LABEL_PAIR(15, S) QK_LABEL_PAIR(16, S) QK_LABEL_PAIR(17, S) QK_LABEL_PAIR(18, S) QK_LABEL_PAIR(19, S)
    {0, 0, nullptr}};
#undef QK_LABEL_PAIR
const QKCMDMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};

const char* const kXLabelParents[] = {"Axis2dX", nullptr};
const char* const kYLabelParents[] = {"Axis2dY", nullptr};

// The framework's type-name answer.
const char* TypeName(const CQkCmdObject* object) {
  CQkTypeDefinition* type = object->GetTypeDefinition();
  return type ? type->GetTypeName().c_str() : "";
}

}  // namespace

const QKCMDMAP CQkGcAxis2DLabel::commandMap = {&CQkCmdTarget::commandMap, kLabelEntries};
const QKCMDMAP CQkGcAxis2DLabelX::commandMap = {&CQkGcAxis2DLabel::commandMap, kNoEntries};
const QKCMDMAP CQkGcAxis2DLabelY::commandMap = {&CQkGcAxis2DLabel::commandMap, kNoEntries};
const CRuntimeClass CQkGcAxis2DLabelX::runtimeClass = {"CQkGcAxis2DLabelX", sizeof(CQkGcAxis2DLabelX), 0,
                                                       CQkGcAxis2DLabelX::CreateObject};
const CRuntimeClass CQkGcAxis2DLabelY::runtimeClass = {"CQkGcAxis2DLabelY", sizeof(CQkGcAxis2DLabelY), 0,
                                                       CQkGcAxis2DLabelY::CreateObject};

CQkGcAxis2DLabel::CQkGcAxis2DLabel() = default;

CQkGcAxis2DLabel::CQkGcAxis2DLabel(const CQkGcAxis2DLabel& other) : CQkGraphObject() {
  CopyFrom(other);
  decimals_ = {0, 0};
}

void* CQkGcAxis2DLabel::Member(int index) {
  void* members[kLabelCount] = {&kind_,    &option_, &column2_,      &column1_, &alignment_, &word1_,  &xGap_,
                                &yGap_,    &numberFormat_, &decimals_, &angle_,   &word2_,     &factor_, &exponent_,
                                &face_,    &fontSize_, &color_,      &bold_,    &italic_,    &underline_};
  return index >= 0 && index < kLabelCount ? members[index] : nullptr;
}

void CQkGcAxis2DLabel::CopyFrom(const CQkGcAxis2DLabel& other) {
  CopyBase(other);
  kind_ = other.kind_;
  option_ = other.option_;
  column2_ = other.column2_;
  column1_ = other.column1_;
  alignment_ = other.alignment_;
  word1_ = other.word1_;
  xGap_ = other.xGap_;
  yGap_ = other.yGap_;
  numberFormat_ = other.numberFormat_;
  decimals_ = other.decimals_;
  angle_ = other.angle_;
  word2_ = other.word2_;
  factor_ = other.factor_;
  exponent_ = other.exponent_;
  face_ = other.face_;
  fontSize_ = other.fontSize_;
  color_ = other.color_;
  bold_ = other.bold_;
  italic_ = other.italic_;
  underline_ = other.underline_;
}

const QKCMDMAP* CQkGcAxis2DLabel::GetCommandMap() const { return &commandMap; }

int CQkGcAxis2DLabel::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  return CQkGraphObject::ExchangeAttribute(record, context, get);
}

int CQkGcAxis2DLabel::SerializeAttribute(CArchive& archive, uint16_t id) {
  if (archive.IsStoring()) {
    if (id != 0) return 1;
    CQkGraphObject::SerializeAttribute(archive, 0);
    for (int i = 0; i < kLabelCount; ++i) CmdStoreTaggedValue(archive, kLabelIds[i], Member(i));
    return 1;
  }
  for (int i = 0; i < kLabelCount; ++i)
    if (kLabelIds[i] == id) {
      CmdLoadTaggedValue(archive, id, Member(i));
      return 1;
    }
  return CQkGraphObject::SerializeAttribute(archive, id);
}

void CQkGcAxis2DLabel::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkGraphObject::Serialize(archive);
}

CQkCmdObject* CQkGcAxis2DLabel::Clone() {
  CQkGcAxis2DLabel* copy = NewSame();
  copy->CopyFrom(*this);
  return copy;
}

CQkConverter* CQkGcAxis2DLabel::GetUnitObject() {
  auto* axis = dynamic_cast<CQkGraphObject*>(GetOwner());
  return axis ? axis->GetUnitObject() : nullptr;
}

int CQkGcAxis2DLabel::Rescale(float factor, int16_t, int16_t kind) {
  if (kind == 0 || kind == 1) xGap_.value *= factor;
  if (kind == 0 || kind == 2) yGap_.value *= factor;
  if (kind == 2 && QkRescaleTextQuery()) fontSize_ = QkSaturateWord(std::trunc(factor * fontSize_ + 0.5));
  return 1;
}

int CQkGcAxis2DLabel::GetLabelWidth(float* width) const {
  if (!(width_ > 0)) return 0;
  *width = width_;
  return 1;
}

int CQkGcAxis2DLabel::GetLabelHeight(float* height) const {
  if (!(height_ > 0)) return 0;
  *height = height_;
  return 1;
}

const CRuntimeClass* CQkGcAxis2DLabelX::GetRuntimeClass() const { return &runtimeClass; }
const CRuntimeClass* CQkGcAxis2DLabelY::GetRuntimeClass() const { return &runtimeClass; }
const QKCMDMAP* CQkGcAxis2DLabelX::GetCommandMap() const { return &commandMap; }
const QKCMDMAP* CQkGcAxis2DLabelY::GetCommandMap() const { return &commandMap; }
const char* CQkGcAxis2DLabelX::GetKindName() { return TypeName(this); }
const char* CQkGcAxis2DLabelY::GetKindName() { return TypeName(this); }
const char* const* CQkGcAxis2DLabelX::GetAllowedParents() { return kXLabelParents; }
const char* const* CQkGcAxis2DLabelY::GetAllowedParents() { return kYLabelParents; }

void CQkGcAxis2DLabelX::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkGcAxis2DLabel::Serialize(archive);
}

void CQkGcAxis2DLabelY::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkGcAxis2DLabel::Serialize(archive);
}

// ---------------------------------------------------------------- titles

namespace {
const char* const kXTitleParents[] = {"Axis2dX", nullptr};
const char* const kYTitleParents[] = {"Axis2dY", nullptr};
}  // namespace

const QKCMDMAP CQkXAxisTitle::commandMap = {&CQkCmdTarget::commandMap, kNoEntries};
const QKCMDMAP CQkYAxisTitle::commandMap = {&CQkCmdTarget::commandMap, kNoEntries};
const CRuntimeClass CQkXAxisTitle::runtimeClass = {"CQkXAxisTitle", sizeof(CQkXAxisTitle), 0,
                                                   CQkXAxisTitle::CreateObject};
const CRuntimeClass CQkYAxisTitle::runtimeClass = {"CQkYAxisTitle", sizeof(CQkYAxisTitle), 0,
                                                   CQkYAxisTitle::CreateObject};

void CQkAxisTitle2D::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkTitleBase::Serialize(archive);
}

CQkCmdObject* CQkAxisTitle2D::GetContextObject() const {
  CQkCmdObject* axis = GetOwner();
  return axis ? axis->GetOwner() : nullptr;
}

CQkConverter* CQkAxisTitle2D::GetUnitObject() {
  auto* graph = dynamic_cast<CQkGraphBase*>(GetContextObject());
  return graph ? graph->GetConverter() : nullptr;
}

int CQkAxisTitle2D::Rescale(float factor, int16_t, int16_t kind) {
  CQkAttrValue* size = GetFontAttribute(1162);
  if (size && kind == 2 && QkRescaleTextQuery()) size->Short() = QkSaturateWord(std::trunc(factor * size->Short() + 0.5));
  return 1;
}

CQkCmdObject* CQkAxisTitle2D::CloneAs(CQkAxisTitle2D* copy) {
  copy->CopyTitleBase(*this);
  return copy;
}

const CRuntimeClass* CQkXAxisTitle::GetRuntimeClass() const { return &runtimeClass; }
const CRuntimeClass* CQkYAxisTitle::GetRuntimeClass() const { return &runtimeClass; }
const QKCMDMAP* CQkXAxisTitle::GetCommandMap() const { return &commandMap; }
const QKCMDMAP* CQkYAxisTitle::GetCommandMap() const { return &commandMap; }
const char* const* CQkXAxisTitle::GetAllowedParents() { return kXTitleParents; }
const char* const* CQkYAxisTitle::GetAllowedParents() { return kYTitleParents; }
