// The class pattern: records, accessors through the command map, the tagged
// stream, version words and registration, on two small classes built to it.
#include "class_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Has one attribute of each value type used here: a short, a float and a graph value. Its
// accessors are virtual so that a subclass can replace one without a new map entry.
class CQkPatternItem : public QkGraphClass<CQkPatternItem, CQkGraphObject> {
  QK_DECLARE_CLASS(CQkPatternItem)

 public:
  // The comma expression does the assignment first and then returns 1, the success result that
  // ExecuteCommand passes on.
  virtual int GetHidden(int16_t* v) { return *v = hidden_, 1; }
  virtual int SetHidden(int16_t* v) { return hidden_ = *v, 1; }
  virtual int GetOffset(float* v) { return *v = offset_, 1; }
  virtual int SetOffset(float* v) { return offset_ = *v, 1; }
  virtual int GetMinimum(CQkGraphValue* v) { return *v = minimum_, 1; }
  virtual int SetMinimum(CQkGraphValue* v) { return minimum_ = *v, 1; }

  // Gives the address of the field behind an attribute id, or null for an id this class does not
  // own. The pointed-to type must fit the one named for that id in kItemEntries.
  void* AttributeMember(uint16_t id) {
    switch (id) {
      case 1183: return &hidden_;
      case 1028: return &offset_;
      case 1024: return &minimum_;
    }
    return nullptr;
  }
  // The base part is copied first, then the own fields. A new field has to be added here too, or
  // copies made this way keep its default.
  void CopyFrom(const CQkPatternItem& other) {
    QkGraphClass::CopyFrom(other);
    hidden_ = other.hidden_;
    offset_ = other.offset_;
    minimum_ = other.minimum_;
  }

 private:
  int16_t hidden_ = 0;
  float offset_ = 0;
  CQkGraphValue minimum_ = {0, 1};
};

// Overrides the get accessor of 1028: the map entry must reach it. Its
// kind is a name of its own, as the axes' are.
class CQkPatternSub : public QkGraphClass<CQkPatternSub, CQkPatternItem> {
  QK_DECLARE_CLASS(CQkPatternSub)

 public:
  // Only reading is replaced. The inherited setter still stores into offset_, so a set of 3
  // succeeds and a get still answers 42.
  int GetOffset(float* v) override { return *v = 42, 1; }
  const char* GetKindName() override { return "SubKind"; }
};

// No own attributes at all.
class CQkPatternEmpty : public QkGraphClass<CQkPatternEmpty, CQkGraphObject> {
  QK_DECLARE_CLASS(CQkPatternEmpty)
};

// One entry serves both directions of an attribute: command 10000 + id reads and 20000 + id
// writes, so 1028 answers to 11028 and 21028.
const QKCMDMAP_ENTRY kItemEntries[] = {QK_ATTRIBUTE(1183, CQkPatternItem, int16_t, Hidden),
                                       QK_ATTRIBUTE(1028, CQkPatternItem, float, Offset),
                                       QK_ATTRIBUTE(1024, CQkPatternItem, CQkGraphValue, Minimum), QK_END_OF_MAP};
// The list ends in 0 and the count below includes that end mark: three ids make 4, and the empty
// list makes 1.
const uint16_t kItemParamIds[] = {1183, 1028, 1024, 0};
const QKPARAMLIST kItemParams = {4, kItemParamIds};
// This order is the order of the attributes in the stream, so rearranging it changes the stored
// bytes.
const uint16_t kItemOwn[] = {1183, 1028, 1024, 0};
// A class without attributes still needs its end marks, since a map or id list is never of length
// zero.
const QKCMDMAP_ENTRY kNoEntries[] = {QK_END_OF_MAP};
const uint16_t kNoIds[] = {0};
const QKPARAMLIST kNoParams = {1, kNoIds};

}  // namespace

// The three strings are the type name, the command name and the page caption. The last argument
// lists the own attributes to store and is null for the two classes that have none.
QK_CLASS_RECORDS(CQkPatternItem, "PatternItem", "SetPatternItem", "Pattern Item", kItemEntries, kItemParams, kItemOwn)
QK_CLASS_RECORDS(CQkPatternSub, "PatternSub", "SetPatternSub", "Pattern Sub", kNoEntries, kNoParams, nullptr)
QK_CLASS_RECORDS(CQkPatternEmpty, "PatternEmpty", "SetPatternEmpty", "Pattern Empty", kNoEntries, kNoParams, nullptr)

namespace {

class ClassModel : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    // A base class is registered before its subclass, as the order of records_ ensures; the
    // subclass's type then has the base's type to refer to.
    for (QkClassRecord* r : records_) QkRegisterClass(r);
  }
  void TearDown() override {
    // Goes backwards so that PatternSub leaves before PatternItem, its base, and all of it happens
    // before UtlExit.
    for (int i = 2; i >= 0; --i) QkUnregisterClass(records_[i]);
    UtlExit();
  }

  static std::string Hex(CArchive& archive) {
    std::string hex;
    // Room for two hex digits and the terminating null.
    char byte[4];
    for (BYTE b : archive.Stored()) {
      std::snprintf(byte, sizeof byte, "%02x", b);
      hex += (hex.empty() ? "" : " ") + std::string(byte);
    }
    return hex;
  }

  QkClassRecord* records_[3] = {&CQkPatternItem::classRecord, &CQkPatternSub::classRecord,
                                &CQkPatternEmpty::classRecord};
};

TEST_F(ClassModel, RegistrationListsTypeCommandPageAndRunTimeClass) {
  int32_t id = CmdGetTypeId("PatternSub");
  ASSERT_GE(id, 0);
  CQkTypeDefinition* sub = CmdGetTypeDefinition(id);
  EXPECT_EQ(sub, CQkPatternSub::classRecord.type);
  EXPECT_EQ(sub->GetCommandName(), "SetPatternSub");
  EXPECT_EQ(sub->GetBase(), CQkPatternItem::classRecord.type);
  EXPECT_EQ(sub->GetVersion(), 1);
  EXPECT_TRUE(CmdIsCommand("SetPatternItem"));
  ASSERT_NE(CmdFindPage(sub), nullptr);
  EXPECT_EQ(CmdFindPage(sub)->GetCaption(), "Pattern Sub");
  EXPECT_EQ(CQkPatternSub::runtimeClass.m_pBaseClass, &CQkPatternItem::runtimeClass);
  // The run-time chain ends at PatternItem, although in C++ the class derives from CQkGraphObject.
  EXPECT_EQ(CQkPatternItem::runtimeClass.m_pBaseClass, nullptr);
  EXPECT_EQ(CQkPatternSub::commandMap.base, &CQkPatternItem::commandMap);

  // This lookup goes by the C++ class name, not by the type name "PatternSub" used above.
  UtlRef<CQkCmdObject> made(CmdCreateObjectOfClass("CQkPatternSub"));
  ASSERT_NE(made.get(), nullptr);
  EXPECT_EQ(made->GetTypeDefinition(), sub);
}

TEST_F(ClassModel, UnregisteringTakesTheClassOutAgain) {
  // No other class here derives from PatternEmpty, so it can go alone. Its type, command and class
  // name must all stop resolving, and the record's type pointer returns to null.
  QkUnregisterClass(&CQkPatternEmpty::classRecord);
  EXPECT_EQ(CmdGetTypeDefinition(CmdGetTypeId("PatternEmpty")), nullptr);
  EXPECT_EQ(CmdFindTypeByCommand("SetPatternEmpty"), nullptr);
  EXPECT_FALSE(CmdIsCommand("SetPatternEmpty"));
  EXPECT_EQ(CmdCreateObjectOfClass("CQkPatternEmpty"), nullptr);
  EXPECT_EQ(CQkPatternEmpty::classRecord.type, nullptr);
  QkRegisterClass(&CQkPatternEmpty::classRecord);  // TearDown takes it out once more
}

TEST_F(ClassModel, TheGetEntryOfASubclassReachesItsOverride) {
  UtlRef<CQkCmdObject> item(CQkPatternItem::Create());
  UtlRef<CQkCmdObject> sub(CQkPatternSub::Create());
  for (CQkCmdObject* o : {item.get(), sub.get()}) {
    float value = 3;
    // The record carries the address of value, not the number, so the variable must live until the
    // command has run.
    QkCommandRecord set{20000 + 1028, &value};
    EXPECT_EQ(o->ExecuteCommand(&set), 1);
  }
  float got = 0;
  QkCommandRecord get{10000 + 1028, &got};
  EXPECT_EQ(item->ExecuteCommand(&get), 1);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(sub->ExecuteCommand(&get), 1);
  EXPECT_EQ(got, 42);
  // Filling a record also goes through the virtual getter: it yields 42, although offset_ holds 3.
  CQkAttrValue record(1028);
  ASSERT_TRUE(record.Fill(sub.get()));
  EXPECT_EQ(record.Float(), 42);
}

TEST_F(ClassModel, TheStreamHoldsOwnAttributesAfterTheBaseInTheirOrder) {
  UtlRef<CQkCmdObject> item(CQkPatternItem::Create());
  int16_t hidden = -1;
  CQkGraphValue minimum = {2.5f, 3};
  QkCommandRecord setHidden{20000 + 1183, &hidden}, setMinimum{20000 + 1024, &minimum};
  item->ExecuteCommand(&setHidden);
  item->ExecuteCommand(&setMinimum);
  CArchive archive;
  // Each entry is the id, low byte first, then the value: 1183 is 0x049F and gives 9f 04. The
  // offset was never set, yet its zero is written. The minimum ends the stream with code 3 as 03
  // 00 and 2.5 as 00 00 20 40.
  CmdStoreTaggedEntries(archive, item.get());
  // -1 in four bytes; the graph value's code before its float.
  EXPECT_EQ(Hex(archive), "9f 04 ff ff ff ff 04 04 00 00 00 00 00 04 03 00 00 00 20 40");

  CArchive nonzero;
  // With hidden_ at -1 this call returns 1 and leaves the archive empty; the bytes above came from
  // CmdStoreTaggedEntries.
  EXPECT_EQ(item->SerializeAttribute(nonzero, 1183), 1);
  EXPECT_TRUE(nonzero.Stored().empty());
  CArchive empty;
  UtlRef<CQkCmdObject> none(CQkPatternEmpty::Create());
  CmdStoreTaggedEntries(empty, none.get());
  EXPECT_EQ(Hex(empty), "");
}

TEST_F(ClassModel, RecordsCopyAndLoadBackWithTheVersionFlag) {
  UtlRef<CQkCmdObject> item(CQkPatternItem::Create());
  item->SetObjectName("P1");
  int16_t hidden = -1;
  float offset = 0.25f;
  QkCommandRecord setHidden{20000 + 1183, &hidden}, setOffset{20000 + 1028, &offset};
  item->ExecuteCommand(&setHidden);
  item->ExecuteCommand(&setOffset);

  UtlRef<CQkCmdObject> copy(item->Clone());
  ASSERT_NE(copy.get(), nullptr);
  CQkAttrValue copied(1028);
  ASSERT_TRUE(copied.Fill(copy.get()));
  EXPECT_EQ(copied.Float(), 0.25f);
  EXPECT_EQ(copy->GetObjectName(), "P1");

  CArchive out;
  ASSERT_EQ(CmdStoreRecord(out, item.get()), 1);
  std::vector<BYTE> bytes = out.Stored();
  {
    // The unchanged bytes are loaded first, to show that a matching version leaves the mismatch
    // flag clear.
    CArchive in(bytes.data(), bytes.size());
    UtlRef<CQkCmdObject> loaded(CmdLoadRecord(in));
    ASSERT_NE(loaded.get(), nullptr);
    CQkAttrValue h(1183);
    ASSERT_TRUE(h.Fill(loaded.get()));
    EXPECT_EQ(h.Short(), -1);
    EXPECT_EQ(loaded->GetStateFlags() & kCmdStateVersionMismatch, 0);
  }
  // The version word follows the class name and its schema.
  size_t at = 2 + std::string("CQkPatternItem").size() + 2;
  // The offset is 2 + 14 + 2 = 18. Checking for version 1 there guards against patching some other
  // byte if the layout moves.
  ASSERT_EQ(bytes[at], 1);
  bytes[at] = 2;
  CArchive in(bytes.data(), bytes.size());
  UtlRef<CQkCmdObject> other(CmdLoadRecord(in));
  ASSERT_NE(other.get(), nullptr);
  // A different version only marks the object: loading still succeeds and the offset read below is
  // intact.
  EXPECT_EQ(other->GetStateFlags() & kCmdStateVersionMismatch, kCmdStateVersionMismatch);
  CQkAttrValue o(1028);
  ASSERT_TRUE(o.Fill(other.get()));
  EXPECT_EQ(o.Float(), 0.25f);
}

TEST_F(ClassModel, InsertedObjectsGetTheirRoleAndKeepOnlyAFreeName) {
  UtlRef<CQkCmdObject> parent(new CQkCmdObject);
  // The cases share one parent and depend on their order. A given name comes first, then the
  // object's own; if a sibling has it, the type name plus a number is used. So "a" clashes with
  // "A" and becomes PatternItem1, and the second "B" becomes PatternItem2.
  struct Case {
    CQkCmdObject* object;
    const char* ownName;
    const char* given;
    const char* name;
    const char* role;
  } cases[] = {
      {CQkPatternItem::Create(), "", "A", "A", "Plot"},
      {CQkPatternItem::Create(), "", "a", "PatternItem1", "Plot"},  // taken, case ignored
      {CQkPatternItem::Create(), "B", nullptr, "B", "Plot"},
      {CQkPatternItem::Create(), "B", nullptr, "PatternItem2", "Plot"},
      {CQkPatternSub::Create(), "", "S", "S", "SubKind"},
  };
  for (const Case& c : cases) {
    UtlRef<CQkCmdObject> hold(c.object);
    c.object->SetObjectName(c.ownName);
    CQkCmdObject* inserted = nullptr;
    ASSERT_EQ(CmdInsertObject(kCmdInsertPlot, c.object, parent.get(), c.given, -1, 0, &inserted), 1) << c.name;
    EXPECT_EQ(inserted, c.object);
    int at = parent->IndexOfChild(c.object);
    EXPECT_EQ(c.object->GetObjectName(), c.name);
    // The items take the role "Plot" from the insertion, while the subclass, having its own kind
    // name, goes in as "SubKind".
    EXPECT_EQ(parent->GetChildRole(at), c.role) << c.name;
  }
  // Made by type id, a child goes under its kind name.
  CQkCmdObject* made = CmdCreateObject(CmdGetTypeId("PatternSub"), parent.get(), "", -1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(parent->GetChildRole(parent->IndexOfChild(made)), "SubKind");
  // The empty name passed in leads to a generated one, built from the type name and not from the
  // kind name that serves as the role.
  EXPECT_EQ(made->GetObjectName(), "PatternSub1");
}

}  // namespace
