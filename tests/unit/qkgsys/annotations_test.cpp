/*
 * Covers the registered annotation types: their flags and base classes, attribute access, copying,
 * storing and the counting of registrations. Objects are made through the type's factory, as found
 * by its name, and the tests set and read values as text through attribute records. The fixture
 * holds one registration during each test, and objects must be made while it lasts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qkgsys.h"

namespace {

class Annotations : public ::testing::Test {
 protected:
  void SetUp() override { GsysRegisterAnnotationTypes(); }
  void TearDown() override { GsysUnregisterAnnotationTypes(); }
  static UtlRef<CQkGraphObject> Make(const char* type) {
    CQkTypeDefinition* definition = CmdGetTypeDefinition(CmdGetTypeId(type));
    EXPECT_NE(definition, nullptr) << type;
    // An unknown type, or an object that is not a CQkGraphObject, ends up as an empty reference,
    // so callers can test the result.
    auto* object = definition ? dynamic_cast<CQkGraphObject*>(definition->GetFactory()()) : nullptr;
    return UtlRef<CQkGraphObject>(object);
  }
  static std::string Text(CQkCmdObject* object, uint16_t id) {
    std::unique_ptr<CQkAttrValue> record(CmdNewAttrValue(id));
    // "none" stands for an attribute the object does not answer, which is how the tests check that
    // one is absent.
    return record->Fill(object) ? record->WriteText() : "none";
  }
  static void Set(CQkCmdObject* object, uint16_t id, const char* text) {
    std::unique_ptr<CQkAttrValue> record(CmdNewAttrValue(id));
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(record->ReadText(text));
    ASSERT_TRUE(object->ExchangeAttribute(record.get(), nullptr, 0));
  }
};

TEST_F(Annotations, EachTypeAnswersItsDataKindAndItsBase) {
  struct Row {
    const char* type;
    uint32_t flags;
    bool title, graph;
  };
  const Row rows[] = {
      {"Arc", 0x01000007, false, false},       {"Arrow", 0x01000008, false, false},
      {"Ellipse", 0x01000009, false, false},   {"ErrorBar", 0x0100000E, false, false},
      {"Line", 0x0100000F, false, false},      {"Radius", 0x01000012, false, false},
      {"Box", 0x01000013, false, false},       {"Overlay", 0x01000014, false, false},
      {"Legend", 0x01000015, false, false},    {"MainTitle", 0x01000016, true, false},
      {"Subtitle", 0x01000016, true, false},   {"CommentDate", 0x01000017, false, false},
      {"DateStamp", 0x01000017, false, false}, {"Symbol", 0x0100001F, false, false},
      {"Graph3D", 0x01000003, false, true},    {"Grid3D", 0, false, false},
  };
  // Each type must also have a page and be reachable through its command, such as "SetBox" for
  // "Box".
  for (const Row& row : rows) {
    UtlRef<CQkGraphObject> object = Make(row.type);
    ASSERT_TRUE(object) << row.type;
    EXPECT_EQ(object->GetObjectFlags(), row.flags) << row.type;
    EXPECT_EQ(dynamic_cast<CQkTitleBase*>(object.get()) != nullptr, row.title) << row.type;
    EXPECT_EQ(dynamic_cast<CQkGraphBase*>(object.get()) != nullptr, row.graph) << row.type;
    EXPECT_STREQ(GsysAnnotationType(object.get()), row.type);
    EXPECT_NE(CmdFindPage(object->GetTypeDefinition()), nullptr) << row.type;
    EXPECT_NE(CmdFindTypeByCommand((std::string("Set") + row.type).c_str()), nullptr) << row.type;
  }
}

TEST_F(Annotations, TheKindNameIsTheInstanceNameOnceThereIsOne) {
  UtlRef<CQkGraphObject> box = Make("Box");
  EXPECT_STREQ(box->GetKindName(), "Box");
  box->SetObjectName("Frame");
  EXPECT_STREQ(box->GetKindName(), "Frame");
}

TEST_F(Annotations, TheFormatAttributesAreTheFillStylesOtherNames) {
  UtlRef<CQkGraphObject> box = Make("Box");
  Set(box.get(), 1061, "Red");
  Set(box.get(), 1332, "3");
  Set(box.get(), 1330, "Blue");
  // Each value is written under one id and read under another: 1061 as 1142, 1332 as 1044 and 1330
  // as 1050. Ids 1062 and 1144 were not set, so only their agreement is checked.
  EXPECT_EQ(Text(box.get(), 1142), "Red");
  EXPECT_EQ(Text(box.get(), 1044), "3");
  EXPECT_EQ(Text(box.get(), 1050), "Blue");
  EXPECT_EQ(Text(box.get(), 1062), Text(box.get(), 1144));
  // A shape has no text attributes; a comment no fill.
  EXPECT_EQ(Text(box.get(), 1150), "none");
  EXPECT_EQ(Text(Make("CommentDate").get(), 1142), "none");
}

TEST_F(Annotations, CopiesAndStoredFormsKeepTheValues) {
  UtlRef<CQkGraphObject> legend = Make("Legend");
  Set(legend.get(), 1230, "4, 3");
  Set(legend.get(), 1183, "Yes");
  UtlRef<CQkCmdObject> copy(legend->Clone());
  EXPECT_EQ(Text(copy.get(), 1230), "4, 3");
  EXPECT_EQ(Text(copy.get(), 1183), "Yes");
  EXPECT_STREQ(copy->GetRuntimeClass()->m_lpszClassName, "CQkLegend");

  CArchive out;
  ASSERT_EQ(CmdStoreRecord(out, legend.get()), 1);
  // The reading archive is built on the bytes held by out, which therefore stays in scope until
  // loading is done.
  CArchive in(out.Stored().data(), out.Stored().size());
  UtlRef<CQkCmdObject> loaded(CmdLoadRecord(in));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Text(loaded.get(), 1230), "4, 3");
  EXPECT_EQ(Text(loaded.get(), 1183), "Yes");
}

TEST_F(Annotations, TheTypesGoWithTheirLastRegistration) {
  // Counting SetUp's registration, the holders go from 1 to 2, back to 1, where the type must
  // still be known, and then to 0, where its definition is gone.
  GsysRegisterAnnotationTypes();
  GsysUnregisterAnnotationTypes();
  EXPECT_GE(CmdGetTypeId("Symbol"), 0);
  GsysUnregisterAnnotationTypes();
  EXPECT_EQ(CmdGetTypeDefinition(CmdGetTypeId("Symbol")), nullptr);
  GsysRegisterAnnotationTypes();  // for TearDown
}

}  // namespace
