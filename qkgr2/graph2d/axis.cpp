// The 2D axis: its 26 attributes, computed range, label and title children,
// storage, copying, rescaling and its converter.
#include <cmath>
#include <cstring>

#include "graph2d.h"

namespace {

// Holds a 2D axis's attributes as plain members and reaches them by numeric id, so that copying
// and lookup run off shared tables. The constructor makes the label and title children, which
// GetLabel and GetTitle later find by type name; loading discards them first. positionCode_
// carries the orientation from construction on. GetPositionCode brings it into line with side_,
// while the converter methods read it as it stands.
constexpr int kAxisCount = 26;
constexpr size_t kShort = sizeof(int16_t), kFloat = sizeof(float), kValue = sizeof(CQkGraphValue);
// Entry i is the size of attribute kOwnIds[i] and of members[i] in AttributeMember, so a new
// attribute needs the same place in the three lists. Index 4, for instance, is id 1028, the float
// offset_. A size missing at the end would be 0, and CopyFrom would copy nothing for that id.
const size_t kAxisSizes[kAxisCount] = {kShort, kShort, kShort, kShort, kFloat, kShort, kValue, kValue, kValue,
                                       kValue, sizeof(QkSpacingValue), kShort, kValue, kShort, kShort, kShort,
                                       kShort, kShort, kShort, kFloat, kShort, kShort, kShort, kShort, kFloat, kShort};

#define QK_AXIS_ATTRIBUTE(id, Value, Name) QK_ATTRIBUTE(id, CQkGcAxis2D, Value, Name)
const QKCMDMAP_ENTRY kAxisEntries[] = {
    QK_AXIS_ATTRIBUTE(1183, int16_t, Hidden),          QK_AXIS_ATTRIBUTE(1084, int16_t, Crossing),
    QK_AXIS_ATTRIBUTE(1085, int16_t, CrossedAxis),     QK_AXIS_ATTRIBUTE(1270, int16_t, Side),
    QK_AXIS_ATTRIBUTE(1028, float, Offset),            QK_AXIS_ATTRIBUTE(1110, int16_t, OppositeMode),
    QK_AXIS_ATTRIBUTE(1024, CQkGraphValue, Minimum),   QK_AXIS_ATTRIBUTE(1020, CQkGraphValue, Maximum),
    QK_AXIS_ATTRIBUTE(1149, CQkGraphValue, FirstTickValue), QK_AXIS_ATTRIBUTE(1226, CQkGraphValue, LastTickValue),
    QK_AXIS_ATTRIBUTE(1243, QkSpacingValue, MajorSpacing), QK_AXIS_ATTRIBUTE(1242, int16_t, MajorSpacingMode),
    QK_AXIS_ATTRIBUTE(1263, CQkGraphValue, MinorSpacing), QK_AXIS_ATTRIBUTE(1262, int16_t, MinorSpacingMode),
    QK_AXIS_ATTRIBUTE(1029, int16_t, ScaleType),       QK_AXIS_ATTRIBUTE(1247, int16_t, MajorGrid),
    QK_AXIS_ATTRIBUTE(1246, int16_t, MajorGridValue),  QK_AXIS_ATTRIBUTE(1248, int16_t, MajorGridStyle),
    QK_AXIS_ATTRIBUTE(1424, int16_t, TickPlacement),   QK_AXIS_ATTRIBUTE(1244, float, MajorTickLength),
    QK_AXIS_ATTRIBUTE(1245, int16_t, MajorTickStyle),  QK_AXIS_ATTRIBUTE(1267, int16_t, MinorGrid),
    QK_AXIS_ATTRIBUTE(1266, int16_t, MinorGridValue),  QK_AXIS_ATTRIBUTE(1268, int16_t, MinorGridStyle),
    QK_AXIS_ATTRIBUTE(1264, float, MinorTickLength),   QK_AXIS_ATTRIBUTE(1265, int16_t, MinorTickStyle),
    QK_END_OF_MAP};
#undef QK_AXIS_ATTRIBUTE
const QKCMDMAP_ENTRY kNoEntries[] = {QK_END_OF_MAP};
const uint16_t kAxisParamIds[] = {1183, 1537, 1540, 1666, 1662, 1665, 1029, 1584, 1661, 1585, 1664, 0};
// The count takes in the closing zero: eleven ids and the 0 make 12, as three ids and the 0 make 4
// below.
const QKPARAMLIST kAxisParams = {12, kAxisParamIds};
const uint16_t kAxisKindParamIds[] = {1774, 1775, 1776, 0};
const QKPARAMLIST kAxisKindParams = {4, kAxisKindParamIds};
const uint16_t kOwnIds[] = {1183, 1084, 1085, 1270, 1028, 1110, 1024, 1020, 1149, 1226, 1243, 1242, 1263,
                            1262, 1029, 1247, 1246, 1248, 1424, 1244, 1245, 1267, 1266, 1268, 1264, 1265, 0};

const char* const kXParents[] = {"Graph2D", nullptr};
const char* const kYParents[] = {"Graph2D", nullptr};

// Attached under its type name, which is also its name.
void AddNamedChild(CQkCmdObject* parent, const char* typeName) {
  uint16_t cache[2] = {0, 0};
  CQkCmdObject* child = CmdCreateObjectByClassName(typeName, cache, "", "");
  if (!child) return;
  // hold takes its own reference before the one from creation is given up, so the child lives
  // until AddChild has it.
  UtlRef<CQkCmdObject> hold(child);
  child->ReleaseReference();
  parent->AddChild(child, typeName, typeName);
}

}  // namespace

QK_ABSTRACT_CLASS_RECORDS(CQkGcAxis2D, kAxisEntries, kAxisParams, kOwnIds)
QK_CLASS_RECORDS(CQkAxis2dX, "Axis2dX", "SetAxis2dXSpecs", "X Axis", kNoEntries, kAxisKindParams, nullptr)
QK_CLASS_RECORDS(CQkAxis2dY, "Axis2dY", "SetAxis2dYSpecs", "Y Axis", kNoEntries, kAxisKindParams, nullptr)
QK_CLASS_MODULE(AxisBase, &CQkGcAxis2D::classRecord)
QK_CLASS_MODULE(Axis2dX, &CQkAxis2dX::classRecord)
QK_CLASS_MODULE(Axis2dY, &CQkAxis2dY::classRecord)

CQkGcAxis2D::CQkGcAxis2D(int vertical) : positionCode_(static_cast<int16_t>(vertical ? 0 : 3)) {
  try {
    // These type names must stay the ones GetLabel and GetTitle search for, or the children would
    // not be found.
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

// Finds the id's place in kOwnIds and returns the member at the same place, or null for an id not
// listed.
void* CQkGcAxis2D::AttributeMember(uint16_t id) {
  void* members[] = {&hidden_,      &crossing_,  &crossed_,    &side_,           &offset_,    &opposite_,
                     &minimum_,     &maximum_,   &firstTick_,  &lastTick_,       &major_,     &majorMode_,
                     &minor_,       &minorMode_, &log_,        &majorGrid_,      &gridA_,     &majorGridStyle_,
                     &placement_,   &majorLength_, &majorStyle_, &minorGrid_,    &gridB_,     &minorGridStyle_,
                     &minorLength_, &minorStyle_};
  for (int i = 0; kOwnIds[i]; ++i)
    if (kOwnIds[i] == id) return members[i];
  return nullptr;
}

void CQkGcAxis2D::Serialize(CArchive& archive) {
  // The stored children replace those the constructor made.
  if (!archive.IsStoring())
    while (GetChildCount() > 0) RemoveChild(GetChild(GetChildCount() - 1));
  // The position code follows the base class's data in both directions; moving it on one path
  // alone would make loading read the wrong bytes.
  QkGraphClass::Serialize(archive);
  if (archive.IsStoring())
    archive.WriteInt16(positionCode_);
  else
    positionCode_ = archive.ReadInt16();
}

// Copies raw bytes, so an attribute's type must be one that memcpy may copy, not one that owns
// memory. positionCode_ is not in the table: the target keeps its orientation and picks up the
// copied side at its next GetPositionCode.
void CQkGcAxis2D::CopyFrom(const CQkGcAxis2D& other) {
  QkGraphClass::CopyFrom(other);
  for (int i = 0; kOwnIds[i]; ++i)
    std::memcpy(AttributeMember(kOwnIds[i]), const_cast<CQkGcAxis2D&>(other).AttributeMember(kOwnIds[i]), kAxisSizes[i]);
}

uint16_t CQkGcAxis2D::GetIconId(int16_t flag) {
  if (flag) return 0;
  return IsVertical() ? 41313 : 41312;
}

// Codes are 0 left, 1 top, 2 right, 3 bottom. The old code supplies the orientation, side_ the
// side, and the result is stored: with side_ 1 a bottom axis goes from 3 to 1 and a left one from
// 0 to 2, and side_ 0 brings them back.
int16_t CQkGcAxis2D::GetPositionCode() {
  bool x = positionCode_ == 1 || positionCode_ == 3;
  // Any side but 0 is the right or upper one.
  if (side_ == 0)
    positionCode_ = x ? 3 : 0;
  else
    positionCode_ = x ? 1 : 2;
  return positionCode_;
}

// Scales the offset and tick lengths but not the range or spacing, which are data values. The
// label and title follow when flag is set.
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
  // The call must stay on the left: it refreshes positionCode_, which the right operand then
  // reads.
  bool x = GetPositionCode() == 1 || positionCode_ == 3;
  return dynamic_cast<CQkGcAxis2DLabel*>(FindChild(x ? "Axis2DLabelX" : "Axis2DLabelY", 1));
}

CQkAxisTitle2D* CQkGcAxis2D::GetTitle() {
  bool x = GetPositionCode() == 1 || positionCode_ == 3;
  return dynamic_cast<CQkAxisTitle2D*>(FindChild(x ? "XAxisTitle" : "YAxisTitle", 1));
}

// Takes just the side and the opposite mode from another axis; an object of another class goes to
// the base method, and null gives null. When both values already agree it returns before changing
// or reporting anything.
CQkGraphObject* CQkGcAxis2D::TakeOverAttributes(CQkGraphObject* other) {
  if (!other) return nullptr;
  auto* axis = dynamic_cast<CQkGcAxis2D*>(other);
  if (!axis) return QkGraphClass::TakeOverAttributes(other);
  try {
    CQkGraphSheet* sheet = QkSheetOf(this);
    if (!sheet || (axis->side_ == side_ && axis->opposite_ == opposite_)) return this;
    CQkAttrValue side(1270, axis->side_), opposite(1110, axis->opposite_);
    bool sides = axis->side_ != side_, modes = axis->opposite_ != opposite_;
    // One change of the sheet's; an axis the sheet does not list takes the
    // values as they are.
    UtlRef<CQkCommandProxy> proxy(sheet->GetCommandProxy(this));
    if (proxy) {
      proxy->ReleaseReference();
      proxy->BeginChange();
      if (sides) proxy->Apply(&side);
      if (modes) proxy->Apply(&opposite);
      proxy->EndChange();
    } else {
      if (sides) side.Apply(this, nullptr);
      if (modes) opposite.Apply(this, nullptr);
    }
    sheet->ReportChange(this);
  }
  QK_CATCH_FRAMEWORK
  return this;
}

CQkConverter* CQkGcAxis2D::GetUnitObject() {
  CQkCmdObject* owner = GetOwner();
  // A 2D graph supplies a converter for the corner named by the position code, another
  // CQkGraphBase owner its single one. With neither as owner the result is null.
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
  // A vertical axis is moved along x and a horizontal one along y, so the offset shifts the axis
  // off its line, not along it.
  if (positionCode_ == 0 || positionCode_ == 2) converter->Translate(offset_, 0.0);
  else if (positionCode_ == 1 || positionCode_ == 3) converter->Translate(0.0, offset_);
}

// ---------------------------------------------------------------- X and Y

const char* const* CQkAxis2dX::GetAllowedParents() { return kXParents; }
const char* const* CQkAxis2dY::GetAllowedParents() { return kYParents; }
