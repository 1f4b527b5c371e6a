// Attribute-setting commands written in scripts reach their targets through
// the command library, with messages at their tokens' lines and columns.
#include <gtest/gtest.h>

#include "qkcmd.h"
#include "script_run.h"
#include "test_types.h"

namespace {

// Gives each test one object of type TestItem, named T1, below the document's root.
class SetCommandScripts : public ScriptRun {
 protected:
  void SetUp() override {
    ScriptRun::SetUp();
    QkRegisterTestTypes();
    root_ = new CQkCmdObject;
    // The fixture holds its own references to the root and the document, and TearDown gives them
    // back.
    root_->AddReference();
    document_ = new CQkDocument;
    document_->AddReference();
    CmdSetDocumentRoot(document_, root_);
    CmdSetCurrentDocument(document_);
    // Works only once the test types are registered, since the type id is looked up by name.
    item_ = CmdCreateObject(CmdGetTypeId("TestItem"), root_, "T1", -1);
  }
  void TearDown() override {
    CmdSetCurrentDocument(nullptr);
    document_->ReleaseReference();
    root_->ReleaseReference();
    QkUnregisterTestTypes();
    ScriptRun::TearDown();
  }
  // Reads an attribute straight from the object as text, or "(none)" when the object cannot fill
  // it.
  std::string Get(uint16_t id) {
    CQkAttrValue record(id);
    return record.Fill(item_) ? record.WriteText() : "(none)";
  }

  CQkCmdObject* root_ = nullptr;
  CQkDocument* document_ = nullptr;
  CQkCmdObject* item_ = nullptr;
};

TEST_F(SetCommandScripts, AScriptReachesItsTarget) {
  EXPECT_EQ(Run("SetTestItem Name = T1, Hidden = Yes;"), 1);
  EXPECT_EQ(messages_.Count(), 0u);
  EXPECT_EQ(Get(1183), "Yes");
  // Names match in any case, and the semicolon inside the quotes does not end the command.
  EXPECT_EQ(Run("settestitem name = t1, PlotOrigin = {1.5, 1}, ResultSheet = \"My; sheet\";"), 1);
  EXPECT_EQ(Get(1341), "1.5, 1");
  EXPECT_EQ(Get(1366), "My; sheet");
  // Two commands count as two undo steps, although each sets two attributes.
  EXPECT_EQ(CmdGetUndoCount(), 2);
}

TEST_F(SetCommandScripts, MessagesPointIntoTheCommand) {
  Run("LONG x = 1;\nSetTestItem Name = T1,\n  Sidee = 1, Offset = 2;");
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 73);
  EXPECT_EQ(messages_.Last().line, 3);
  // Sidee follows two blanks on the third line, so columns count from 1.
  EXPECT_EQ(messages_.Last().column, 3);
  EXPECT_EQ(Get(1028), "0");
}

TEST_F(SetCommandScripts, TheInformationBuiltInsSeeTheTypesAndObjects) {
  ASSERT_EQ(Run("SetTestItem Name = T1, Offset = 0.25;"), 1);
  Clear();
  EXPECT_EQ(Run("Print GetPropertyValue(\"TestItem Name = T1\", \"offset\"), \" \", "
                "GetPropertyValue(\"TestItem Name = T1\", \"Side\") .;"),
            1);
  // Side was never set, so its starting value is printed as a word.
  EXPECT_EQ(output_.Text(), "0.25 Left/Lower\n");
  EXPECT_EQ(messages_.Count(), 0u);
}

}  // namespace
