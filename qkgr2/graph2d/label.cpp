// An axis's tick-label object: its 20 attributes, storage, copying and
// rescaling; and the axis titles, which add their registration, kind,
// category and unit object to the title base.
#include <cmath>
#include <cstring>

#include "graph2d.h"

namespace {

#define QK_LABEL_ATTRIBUTE(id, Value, Name) QK_ATTRIBUTE(id, CQkGcAxis2DLabel, Value, Name)
// Ties each attribute id to its value type and to the accessors named after the last argument. An
// attribute added here also needs a place in kOwnIds and in the member table of AttributeMember.
const QKCMDMAP_ENTRY kLabelEntries[] = {
    QK_LABEL_ATTRIBUTE(1220, int16_t, Kind),         QK_LABEL_ATTRIBUTE(1215, int16_t, Option),
    QK_LABEL_ATTRIBUTE(1198, CString, Column2),      QK_LABEL_ATTRIBUTE(1199, CString, Column1),
    QK_LABEL_ATTRIBUTE(1208, int16_t, Alignment),    QK_LABEL_ATTRIBUTE(1224, int16_t, Word1),
    QK_LABEL_ATTRIBUTE(1209, CQkGraphValue, XGap),   QK_LABEL_ATTRIBUTE(1225, CQkGraphValue, YGap),
    QK_LABEL_ATTRIBUTE(1307, int16_t, NumberFormat), QK_LABEL_ATTRIBUTE(1383, QkCountCode, Decimals),
    QK_LABEL_ATTRIBUTE(1404, int16_t, Angle),        QK_LABEL_ATTRIBUTE(1219, int16_t, Word2),
    QK_LABEL_ATTRIBUTE(1378, float, Factor),         QK_LABEL_ATTRIBUTE(1210, int16_t, Exponent),
    QK_LABEL_ATTRIBUTE(1157, CString, Face),         QK_LABEL_ATTRIBUTE(1162, int16_t, FontSize),
    QK_LABEL_ATTRIBUTE(1156, int16_t, Color),        QK_LABEL_ATTRIBUTE(1150, int16_t, Bold),
    QK_LABEL_ATTRIBUTE(1151, int16_t, Italic),       QK_LABEL_ATTRIBUTE(1152, int16_t, Underline),
    QK_END_OF_MAP};
#undef QK_LABEL_ATTRIBUTE
// The concrete labels and the titles add no attributes here; the twenty label attributes stay in
// the record of the shared base.
const QKCMDMAP_ENTRY kNoEntries[] = {QK_END_OF_MAP};
// The order is binding: AttributeMember uses an id's position here as the index into its own
// table.
const uint16_t kOwnIds[] = {1220, 1215, 1198, 1199, 1208, 1224, 1209, 1225, 1307, 1383,
                            1404, 1219, 1378, 1210, 1157, 1162, 1156, 1150, 1151, 1152, 0};
// The same ids as the label base type is given in graph2d_types.cpp, and the two lists below match
// the label and title lists there. A change on one side has to be made on the other.
const uint16_t kLabelParamIds[] = {1607, 1604, 1605, 1606, 1404, 1603, 1210, 1157, 1162, 1156, 1578, 0};
const QKPARAMLIST kLabelParams = {12, kLabelParamIds};
const uint16_t kLabelKindParamIds[] = {1796, 1797, 1798, 0};
const QKPARAMLIST kLabelKindParams = {4, kLabelKindParamIds};
const uint16_t kTitleParamIds[] = {1821, 1822, 0};
const QKPARAMLIST kTitleParams = {3, kTitleParamIds};

const char* const kXLabelParents[] = {"Axis2dX", nullptr};
const char* const kYLabelParents[] = {"Axis2dY", nullptr};

// The framework's type-name answer.
const char* TypeName(const CQkCmdObject* object) {
  // Before registration the getter gives null, and the answer is then a valid text instead of a
  // null pointer.
  CQkTypeDefinition* type = object->GetTypeDefinition();
  return type ? type->GetTypeName().c_str() : "";
}

}  // namespace

QK_ABSTRACT_CLASS_RECORDS(CQkGcAxis2DLabel, kLabelEntries, kLabelParams, kOwnIds)
QK_CLASS_RECORDS(CQkGcAxis2DLabelX, "Axis2DLabelX", "Set2DAxisLabelXSpecs", "2D Axis X Label", kNoEntries,
                 kLabelKindParams, nullptr)
QK_CLASS_RECORDS(CQkGcAxis2DLabelY, "Axis2DLabelY", "Set2DAxisLabelYSpecs", "2D Axis Y Label", kNoEntries,
                 kLabelKindParams, nullptr)
QK_CLASS_MODULE(AxisLabels, &CQkGcAxis2DLabel::classRecord, &CQkGcAxis2DLabelX::classRecord,
                &CQkGcAxis2DLabelY::classRecord)
QK_CLASS_RECORDS(CQkXAxisTitle, "XAxisTitle", "SetXAxisTitleSpecs", "X Axis Title", kNoEntries, kTitleParams, nullptr)
QK_CLASS_RECORDS(CQkYAxisTitle, "YAxisTitle", "SetYAxisTitleSpecs", "Y Axis Title", kNoEntries, kTitleParams, nullptr)
QK_CLASS_MODULE(XAxisTitle, &CQkXAxisTitle::classRecord)
QK_CLASS_MODULE(YAxisTitle, &CQkYAxisTitle::classRecord)

CQkGcAxis2DLabel::CQkGcAxis2DLabel(const CQkGcAxis2DLabel& other) : QkGraphClass() {
  // The base part is default-built first, and CopyFrom then brings over both the base's values and
  // the label's.
  CopyFrom(other);
  // Has to follow CopyFrom, which would overwrite it. A label made by copy construction thus
  // starts with decimals {0, 0}, while a plain CopyFrom carries the other label's decimals over.
  decimals_ = {0, 0};
}

void* CQkGcAxis2DLabel::AttributeMember(uint16_t id) {
  // Runs parallel to kOwnIds. Id 1209 stands at index 6 there, and index 6 here is xGap_. The
  // result is untyped, so the caller must know the value type from the attribute map. An id
  // outside the list gives null.
  void* members[] = {&kind_,  &option_, &column2_, &column1_, &alignment_, &word1_,    &xGap_,
                     &yGap_,  &numberFormat_, &decimals_, &angle_, &word2_,    &factor_, &exponent_,
                     &face_,  &fontSize_, &color_, &bold_,    &italic_,    &underline_};
  for (int i = 0; kOwnIds[i]; ++i)
    if (kOwnIds[i] == id) return members[i];
  return nullptr;
}

void CQkGcAxis2DLabel::CopyFrom(const CQkGcAxis2DLabel& other) {
  // The twenty attributes follow one by one. The measured width and height are not among them, so
  // this label's own stay until its next measuring.
  QkGraphClass::CopyFrom(other);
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

void CQkGcAxis2DLabel::Serialize(CArchive& archive) { QkGraphClass::Serialize(archive); }

CQkConverter* CQkGcAxis2DLabel::GetUnitObject() {
  // The cast gives null both for a label without an owner and for an owner of another class, so
  // either case ends in a null unit object.
  auto* axis = dynamic_cast<CQkGraphObject*>(GetOwner());
  return axis ? axis->GetUnitObject() : nullptr;
}

int CQkGcAxis2DLabel::Rescale(float factor, int16_t, int16_t kind) {
  // Kind 0 scales both gaps, 1 the horizontal one and 2 the vertical one; another kind changes
  // nothing and still answers 1.
  if (kind == 0 || kind == 1) xGap_.value *= factor;
  if (kind == 0 || kind == 2) yGap_.value *= factor;
  // The font size follows one kind only, so that a rescale done in separate passes for 1 and 2
  // changes it once. Adding 0.5 before the cut rounds to nearest: 13 at factor 0.75 is 9.75, then
  // 10.25, and becomes 10.
  if (kind == 2 && QkRescaleTextQuery()) fontSize_ = QkSaturateWord(std::trunc(factor * fontSize_ + 0.5));
  return 1;
}

int CQkGcAxis2DLabel::GetLabelWidth(float* width) const {
  // Until a positive width has been measured the call answers 0 and leaves the caller's variable
  // untouched. Written this way round, the test turns away a NaN as well.
  if (!(width_ > 0)) return 0;
  *width = width_;
  return 1;
}

int CQkGcAxis2DLabel::GetLabelHeight(float* height) const {
  if (!(height_ > 0)) return 0;
  *height = height_;
  return 1;
}

const char* CQkGcAxis2DLabelX::GetKindName() { return TypeName(this); }
const char* CQkGcAxis2DLabelY::GetKindName() { return TypeName(this); }
const char* const* CQkGcAxis2DLabelX::GetAllowedParents() { return kXLabelParents; }
const char* const* CQkGcAxis2DLabelY::GetAllowedParents() { return kYLabelParents; }

// ---------------------------------------------------------------- titles

namespace {
const char* const kXTitleParents[] = {"Axis2dX", nullptr};
const char* const kYTitleParents[] = {"Axis2dY", nullptr};
}  // namespace

CQkCmdObject* CQkAxisTitle2D::GetContextObject() const {
  // A title belongs to an axis and the axis to the graph, so the context is two owners up; without
  // an axis it is null.
  CQkCmdObject* axis = GetOwner();
  return axis ? axis->GetOwner() : nullptr;
}

CQkConverter* CQkAxisTitle2D::GetUnitObject() {
  auto* graph = dynamic_cast<CQkGraphBase*>(GetContextObject());
  return graph ? graph->GetConverter() : nullptr;
}

int CQkAxisTitle2D::Rescale(float factor, int16_t, int16_t kind) {
  // A title has no gaps to scale here, so only its font size changes, in place through the
  // reference that Short() gives and with the rounding used for labels.
  CQkAttrValue* size = GetFontAttribute(1162);
  if (size && kind == 2 && QkRescaleTextQuery()) size->Short() = QkSaturateWord(std::trunc(factor * size->Short() + 0.5));
  return 1;
}

const char* const* CQkXAxisTitle::GetAllowedParents() { return kXTitleParents; }
const char* const* CQkYAxisTitle::GetAllowedParents() { return kYTitleParents; }
