// The test types, built to the pattern every registered class follows:
// accessor pairs reached through command-map stubs, a tagged stream of the
// own attributes after the base's, a version word, and registration.
#include "test_types.h"

#include <memory>

namespace {

// Each stub reaches the accessor through the virtual table, so a subclass's
// override is what the map runs.
#define QK_TEST_STUB(name, type)                                         \
  int Stub##name(CQkCmdTarget* target, void* value) {                    \
    return static_cast<CQkTestItem*>(target)->name(static_cast<type*>(value)); \
  }
// The value arrives as an untyped pointer, so the type named here must be the one the accessor
// takes; the compiler cannot check what the map's caller passes.
QK_TEST_STUB(GetHidden, int16_t)
QK_TEST_STUB(SetHidden, int16_t)
QK_TEST_STUB(GetSide, int16_t)
QK_TEST_STUB(SetSide, int16_t)
QK_TEST_STUB(GetOffset, float)
QK_TEST_STUB(SetOffset, float)
QK_TEST_STUB(GetMinimum, QkFloatCode)
QK_TEST_STUB(SetMinimum, QkFloatCode)
QK_TEST_STUB(GetFillColor, int16_t)
QK_TEST_STUB(SetFillColor, int16_t)
QK_TEST_STUB(GetFillPattern, int16_t)
QK_TEST_STUB(SetFillPattern, int16_t)
QK_TEST_STUB(GetLineStyle, int16_t)
QK_TEST_STUB(SetLineStyle, int16_t)
QK_TEST_STUB(GetResultSheet, CString)
QK_TEST_STUB(SetResultSheet, CString)
QK_TEST_STUB(GetCurvePoints, QkCountCode)
QK_TEST_STUB(SetCurvePoints, QkCountCode)
QK_TEST_STUB(GetPlotOrigin, QkPointValue)
QK_TEST_STUB(SetPlotOrigin, QkPointValue)
#undef QK_TEST_STUB

#define QK_TEST_PAIR(id, name) {kCmdGetAttribute + id, 0, StubGet##name}, {kCmdSetAttribute + id, 0, StubSet##name},
const QKCMDMAP_ENTRY kItemEntries[] = {
    QK_TEST_PAIR(1183, Hidden) QK_TEST_PAIR(1270, Side) QK_TEST_PAIR(1028, Offset) QK_TEST_PAIR(1024, Minimum)
        QK_TEST_PAIR(1142, FillColor) QK_TEST_PAIR(1144, FillPattern) QK_TEST_PAIR(1236, LineStyle)
            QK_TEST_PAIR(1366, ResultSheet) QK_TEST_PAIR(1283, CurvePoints) QK_TEST_PAIR(1341, PlotOrigin){0, 0, nullptr}};
#undef QK_TEST_PAIR
// Only the closing entry: the subclass adds no accessors, and its map refers to CQkTestItem's map
// for the inherited ones.
const QKCMDMAP_ENTRY kSubEntries[] = {{0, 0, nullptr}};

// The order must match the members array in SerializeAttribute, which pairs the two by index. The
// closing zero ends the loops there.
const uint16_t kItemIds[] = {1183, 1270, 1028, 1024, 1142, 1144, 1236, 1366, 1283, 1341, 0};
// Ten ids and the closing zero make 11; an added id must raise this count as well.
const QKPARAMLIST kItemParams = {11, kItemIds};
const uint16_t kSubIds[] = {0};
const QKPARAMLIST kSubParams = {1, kSubIds};
const uint16_t kLegacyIds[] = {1165, 3051, 0};
const QKPARAMLIST kLegacyParams = {3, kLegacyIds};

// While this is empty, LegacyHandler falls back to DefaultObserver.
QkLegacyObserver g_observer;

// Writes one line with the target's path and the parameters in their given order, such as "legacy
// PATH 1165=abc 3051=2"; a null target shows as "(none)".
void DefaultObserver(CQkCmdObject* target, const std::vector<CmdParameterPair>& parameters) {
  std::string line = "legacy " + (target ? target->GetPath() : std::string("(none)"));
  for (const CmdParameterPair& p : parameters) line += " " + std::to_string(p.id) + "=" + p.text;
  UtlWriteOutputText(line + "\n");
}

// The handler is passed only the target. The parameters come from the command library's current
// set, which must therefore be filled before the call, as RunLegacyCommandLine does.
int LegacyHandler(CQkCmdObject* target) {
  if (g_observer)
    g_observer(target, CmdGetCurrentParameters());
  else
    DefaultObserver(target, CmdGetCurrentParameters());
  return 1;
}

// Owns the type definitions and pages between registering and unregistering. Members are destroyed
// in reverse order, so if they are still set at program exit, the pages go before the types they
// point to and sub goes before item.
struct Types {
  std::unique_ptr<CQkTypeDefinition> item;
  std::unique_ptr<CQkTypeDefinition> sub;
  std::unique_ptr<CQkTypeDefinition> legacy;
  std::unique_ptr<CQkPropertyPageDef> itemPage;
  std::unique_ptr<CQkPropertyPageDef> subPage;
  std::unique_ptr<CQkPropertyPageDef> legacyPage;
  // How many registrations are still open; the objects exist while it is above zero.
  int uses = 0;
};

Types& T() {
  static Types types;
  return types;
}

}  // namespace

// ---------------------------------------------------------------- TestItem

const CRuntimeClass CQkTestItem::runtimeClass = {"CQkTestItem", sizeof(CQkTestItem), 0, CQkTestItem::CreateObject};
const QKCMDMAP CQkTestItem::commandMap = {&CQkCmdTarget::commandMap, kItemEntries};

CQkTestItem::CQkTestItem() {
  // Every attribute starts at the catalogue's default.
  CQkAttrValue v1183(1183), v1270(1270), v1028(1028), v1024(1024), v1142(1142), v1144(1144), v1236(1236), v1366(1366),
      v1283(1283), v1341(1341);
  // Each record was built from its id alone and is read with the accessor for that attribute's
  // kind, which must also fit the member's type.
  hidden_ = v1183.Short();
  side_ = v1270.Short();
  offset_ = v1028.Float();
  minimum_ = v1024.FloatCode();
  fillColor_ = v1142.Short();
  fillPattern_ = v1144.Short();
  lineStyle_ = v1236.Short();
  resultSheet_ = v1366.Text();
  curvePoints_ = v1283.CountCode();
  plotOrigin_ = v1341.Point();
}

const CRuntimeClass* CQkTestItem::GetRuntimeClass() const { return &runtimeClass; }
// Null while the test types are not registered, even for an object that still exists.
CQkTypeDefinition* CQkTestItem::GetTypeDefinition() const { return T().item.get(); }
const QKCMDMAP* CQkTestItem::GetCommandMap() const { return &commandMap; }

CQkCmdObject* CQkTestItem::Create() { return new CQkTestItem; }
// The pointer is turned into a CQkCmdObject pointer before it becomes void*, so a caller must cast
// it back to exactly that type; the address of the derived object need not be the same.
void* CQkTestItem::CreateObject() { return static_cast<CQkCmdObject*>(new CQkTestItem); }

// Copies the base's part and then each attribute. An attribute added to the class must be added
// here too, or clones lose its value.
void CQkTestItem::CopyFrom(const CQkTestItem& other) {
  CopyBase(other);
  hidden_ = other.hidden_;
  side_ = other.side_;
  offset_ = other.offset_;
  minimum_ = other.minimum_;
  fillColor_ = other.fillColor_;
  fillPattern_ = other.fillPattern_;
  lineStyle_ = other.lineStyle_;
  resultSheet_ = other.resultSheet_;
  curvePoints_ = other.curvePoints_;
  plotOrigin_ = other.plotOrigin_;
}

CQkCmdObject* CQkTestItem::Clone() {
  auto* copy = new CQkTestItem;
  copy->CopyFrom(*this);
  return copy;
}

// The version goes first and the base's data after it. The same calls serve storing and loading,
// so their order fixes the layout of the stream.
void CQkTestItem::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkCmdObject::Serialize(archive);
}

// Works differently in the two directions. When storing, id 0 writes the base's attributes and
// then all ten of its own, and any other id writes nothing. When loading, each call reads the one
// attribute named by id, and ids not listed here go to the base.
int CQkTestItem::SerializeAttribute(CArchive& archive, uint16_t id) {
  // Entry i is the member for kItemIds[i]: id 1028 is at index 2 and so reaches offset_. The
  // pointers are untyped, so a wrong order would compile and mix up the values.
  void* members[] = {&hidden_,      &side_,      &offset_,       &minimum_,     &fillColor_,
                     &fillPattern_, &lineStyle_, &resultSheet_, &curvePoints_, &plotOrigin_};
  if (archive.IsStoring()) {
    if (id != 0) return 1;
    CQkCmdObject::SerializeAttribute(archive, 0);
    for (int i = 0; kItemIds[i]; ++i) CmdStoreTaggedValue(archive, kItemIds[i], members[i]);
    return 1;
  }
  for (int i = 0; kItemIds[i]; ++i)
    if (kItemIds[i] == id) {
      CmdLoadTaggedValue(archive, id, members[i]);
      return 1;
    }
  return CQkCmdObject::SerializeAttribute(archive, id);
}

// ---------------------------------------------------------------- TestItemSub

const CRuntimeClass CQkTestItemSub::runtimeClass = {"CQkTestItemSub", sizeof(CQkTestItemSub), 0,
                                                    CQkTestItemSub::CreateObject};
const QKCMDMAP CQkTestItemSub::commandMap = {&CQkTestItem::commandMap, kSubEntries};

const CRuntimeClass* CQkTestItemSub::GetRuntimeClass() const { return &runtimeClass; }
CQkTypeDefinition* CQkTestItemSub::GetTypeDefinition() const { return T().sub.get(); }
const QKCMDMAP* CQkTestItemSub::GetCommandMap() const { return &commandMap; }
CQkCmdObject* CQkTestItemSub::Create() { return new CQkTestItemSub; }
void* CQkTestItemSub::CreateObject() { return static_cast<CQkCmdObject*>(new CQkTestItemSub); }

// Overridden so that the copy is a CQkTestItemSub; the inherited Clone would make a plain
// CQkTestItem. CopyFrom serves unchanged because the attributes are all in the base.
CQkCmdObject* CQkTestItemSub::Clone() {
  auto* copy = new CQkTestItemSub;
  copy->CopyFrom(*this);
  return copy;
}

// CQkTestItem::Serialize calls SerializeVersion again, so the stream passes through two version
// steps before the common data.
void CQkTestItemSub::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkTestItem::Serialize(archive);
}

// ---------------------------------------------------------------- registration

void QkRegisterTestTypes() {
  Types& t = T();
  // Later calls only raise the count, so two registrations need two calls of QkUnregisterTestTypes
  // before anything is removed.
  if (t.uses++ > 0) return;
  CmdRegisterObjectClass(&CQkTestItem::runtimeClass);
  CmdRegisterObjectClass(&CQkTestItemSub::runtimeClass);
  t.item = std::make_unique<CQkTypeDefinition>("TestItem", "SetTestItem", &kItemParams, nullptr, 0, CQkTestItem::Create,
                                               0, CmdRunSetCommand, 1);
  CmdListType(t.item.get());
  t.itemPage = std::make_unique<CQkPropertyPageDef>(kCmdPageCaption, t.item.get(), "Test Item", nullptr);
  CmdListPage(t.itemPage.get());
  // Takes the item type as its base, so that one must have been made first.
  t.sub = std::make_unique<CQkTypeDefinition>("TestItemSub", "SetTestItemSub", &kSubParams, t.item.get(), 0,
                                              CQkTestItemSub::Create, 0, CmdRunSetCommand, 1);
  CmdListType(t.sub.get());
  t.subPage = std::make_unique<CQkPropertyPageDef>(kCmdPageCaption, t.sub.get(), "Test Item Sub", nullptr);
  CmdListPage(t.subPage.get());
  // The older command set: the type is not listed, only its page.
  t.legacy = std::make_unique<CQkTypeDefinition>("SetTestLegacy", "SetTestLegacy", &kLegacyParams, nullptr, 0, nullptr,
                                                 0, CmdRunSetCommand, 1);
  t.legacyPage = std::make_unique<CQkPropertyPageDef>(kCmdPageHandler, t.legacy.get(), "", LegacyHandler);
  CmdListPage(t.legacyPage.get());
}

void QkUnregisterTestTypes() {
  Types& t = T();
  // A call without an open registration does nothing, and the count cannot fall below zero.
  if (t.uses == 0 || --t.uses > 0) return;
  // Pages go before their types, the last registered first.
  t.legacyPage.reset();
  t.legacy.reset();
  t.subPage.reset();
  t.sub.reset();
  t.itemPage.reset();
  t.item.reset();
  // The subclass is taken out before its base, the reverse of registration.
  CmdUnregisterObjectClass(&CQkTestItemSub::runtimeClass);
  CmdUnregisterObjectClass(&CQkTestItem::runtimeClass);
}

// These three give borrowed pointers, null before registration and no longer valid after the last
// unregistration.
CQkTypeDefinition* QkTestItemType() { return T().item.get(); }
CQkTypeDefinition* QkTestItemSubType() { return T().sub.get(); }
CQkTypeDefinition* QkTestLegacyType() { return T().legacy.get(); }

// Replaces the former observer; an empty function brings back the default output.
void QkSetLegacyObserver(QkLegacyObserver observer) { g_observer = std::move(observer); }
