// Types, commands and pages in the registry: names without case, refusals
// that change nothing, commands that come and go with their types, default
// objects and creation by name.
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using Registry = ModelTest;

// A refused listing must leave no trace. The number of types and the registry generation are noted
// first and compared after both refusals, and neither the new type name nor the new command may be
// found.
TEST_F(Registry, TypeNamesIgnoreCaseAndAClashIsRefused) {
  int32_t id = CmdGetTypeId("TestItem");
  ASSERT_GE(id, 0);
  EXPECT_EQ(CmdGetTypeId("testitem"), id);
  EXPECT_EQ(CmdGetTypeDefinition(id), QkTestItemType());
  uint16_t generation = CmdGetRegistryGeneration();
  size_t types = CmdListedTypes().size();

  CQkTypeDefinition shout("TESTITEM", "SetShout", nullptr, nullptr, 0, CQkTestItem::Create, 0, CmdRunSetCommand, 1);
  EXPECT_EQ(CmdListType(&shout), 75);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
  EXPECT_NE(messages_.Last().text.find("TESTITEM"), std::string::npos);
  // A command name known but for case is refused the same way.
  CQkTypeDefinition command("Other", "settestitem", nullptr, nullptr, 0, CQkTestItem::Create, 0, CmdRunSetCommand, 1);
  EXPECT_EQ(CmdListType(&command), 75);

  EXPECT_EQ(CmdGetTypeId("TESTITEM"), id);
  EXPECT_EQ(CmdGetTypeId("Other"), -1);
  EXPECT_EQ(CmdIsCommand("SetShout"), 0);
  EXPECT_EQ(CmdListedTypes().size(), types);
  EXPECT_EQ(CmdGetRegistryGeneration(), generation);
  EXPECT_EQ(CmdListType(QkTestItemType()), 75);  // listed already
}

TEST_F(Registry, ListedTypesAndLegacyPagesRegisterTheirCommands) {
  EXPECT_EQ(CmdIsCommand("SetTestItem"), 1);
  EXPECT_EQ(CmdIsCommand("settestitemsub"), 1);
  // The older command set's command is known, its type is not listed.
  EXPECT_EQ(CmdIsCommand("SetTestLegacy"), 1);
  // The command is reached through its page, so it runs without a type; asking for a type id under
  // that name gives -1.
  EXPECT_EQ(CmdGetTypeId("SetTestLegacy"), -1);
  EXPECT_EQ(CmdFindPageByCommand("SETTESTLEGACY")->GetKind(), kCmdPageHandler);
  EXPECT_EQ(CmdFindPage(QkTestItemType())->GetCaption(), "Test Item");

  // An abstract type lists without a command and is found by no name.
  CQkTypeDefinition abstract("", "", nullptr, QkTestItemType(), 0, nullptr, 0, CmdRunSetCommand, 1);
  EXPECT_EQ(CmdListType(&abstract), 0);
  EXPECT_GE(abstract.GetTypeId(), 0);
  EXPECT_EQ(CmdGetTypeId(""), -1);
}

TEST_F(Registry, UnlistingTakesTheCommandAway) {
  {
    // The definition lives in this block, and its destruction takes it off the registry; nothing
    // unlists it explicitly.
    CQkTypeDefinition extra("Extra", "SetExtra", nullptr, nullptr, 0, CQkTestItem::Create, 0, CmdRunSetCommand, 1);
    ASSERT_EQ(CmdListType(&extra), 0);
    EXPECT_EQ(CmdIsCommand("SetExtra"), 1);
  }
  EXPECT_EQ(CmdIsCommand("SetExtra"), 0);
  EXPECT_EQ(CmdGetTypeId("Extra"), -1);

  QkUnregisterTestTypes();
  EXPECT_EQ(CmdIsCommand("SetTestItem"), 0);
  EXPECT_EQ(CmdIsCommand("SetTestLegacy"), 0);
  // An unknown command returns -1, unlike the 0 of a known command whose text is refused.
  EXPECT_EQ(CmdRunCommandText(1, "Name = T1, Hidden = Yes", "SetTestItem"), -1);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 346);
  EXPECT_NE(messages_.Last().text.find("is not available"), std::string::npos);
  // Registers the types again, since TearDown unregisters them once more.
  QkRegisterTestTypes();
  EXPECT_EQ(CmdIsCommand("SetTestItem"), 1);
}

// A second argument of 0 only looks, and 1 makes the object if there is none. The pointer returned
// is borrowed: the count of 1 belongs to the type, so callers must not release it.
TEST_F(Registry, TheDefaultObjectIsMadeOnceOnRequest) {
  int32_t id = CmdGetTypeId("TestItem");
  EXPECT_EQ(CmdGetDefaultObject(id, 0), nullptr);
  CQkCmdObject* first = CmdGetDefaultObject(id, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CmdGetDefaultObject(id, 1), first);
  EXPECT_EQ(CmdGetDefaultObject(id, 0), first);
  EXPECT_EQ(first->ReferenceCount(), 1);  // the type's own
  EXPECT_EQ(CmdGetDefaultObject(-1, 1), nullptr);
  // A copy of it is an object of its own.
  UtlRef<CQkCmdObject> copy(first->Duplicate());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), first);
  EXPECT_EQ(first->ReferenceCount(), 1);
}

TEST_F(Registry, CreationByNameKeepsItsCacheWords) {
  // The first word caches the type id and the second the registry generation it was looked up in.
  // Zeros stand for nothing cached yet.
  uint16_t cache[2] = {0, 0};
  CQkCmdObject* made = CmdCreateObjectByClassName("testitemsub", cache, "Named", "");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ReferenceCount(), 1);
  EXPECT_EQ(made->GetObjectName(), "Named");
  EXPECT_EQ(made->GetTypeDefinition(), QkTestItemSubType());
  EXPECT_EQ(cache[0], CmdGetTypeId("TestItemSub"));
  EXPECT_EQ(cache[1], CmdGetRegistryGeneration());
  // Creation by class name hands the caller a reference, which has to be released by hand, unlike
  // an object made under a parent.
  made->ReleaseReference();

  // Stale words are renewed after the registry moved.
  cache[0] = static_cast<uint16_t>(CmdGetTypeId("TestItem"));
  cache[1] = static_cast<uint16_t>(CmdGetRegistryGeneration() - 1);
  made = CmdCreateObjectByClassName("TestItemSub", cache);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTypeDefinition(), QkTestItemSubType());
  made->ReleaseReference();
  uint16_t fresh[2] = {0, 0};
  EXPECT_EQ(CmdCreateObjectByClassName("NoSuchType", fresh), nullptr);
  // A failed lookup does not record a generation, so the next call looks the name up again.
  EXPECT_EQ(fresh[1], 0);
}

TEST_F(Registry, CreationByTypeIdTakesParentNameAndPosition) {
  int32_t id = CmdGetTypeId("TestItem");
  CQkCmdObject* a = CmdCreateObject(id, root_, "A", -1);
  CQkCmdObject* c = CmdCreateObject(id, root_, "C", 0xFFFF, 7, 8, 9, 10);
  // Positions count from 0, and both -1 and 0xFFFF append. After A and C, inserting B at 1 puts it
  // between them.
  CQkCmdObject* b = CmdCreateObject(id, root_, "B", 1);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(root_->GetChild(0), a);
  EXPECT_EQ(root_->GetChild(1), b);
  EXPECT_EQ(root_->GetChild(2), c);
  EXPECT_EQ(root_->GetChildRole(1), "TestItem");
  EXPECT_EQ(b->ReferenceCount(), 1);
  // This name has a command but no type, so the id passed is -1 and nothing is created.
  EXPECT_EQ(CmdCreateObject(CmdGetTypeId("SetTestLegacy"), root_, "X", -1), nullptr);
}

}  // namespace

namespace {

// A name can hold an id before there is a definition for it. Ids kept by callers stay valid
// through listing and unlisting, but the definition behind them is null outside that time, so it
// must be checked on use.
TEST_F(Registry, ANameGivenAnIdKeepsItWhenItsTypeIsListed) {
  int32_t reserved = CmdRegisterType("LaterType");
  ASSERT_GE(reserved, 0);
  EXPECT_EQ(CmdGetTypeId("latertype"), reserved);
  EXPECT_EQ(CmdGetTypeDefinition(reserved), nullptr);
  EXPECT_EQ(CmdRegisterType("TestItem"), CmdGetTypeId("TestItem"));
  {
    CQkTypeDefinition later("LaterType", "SetLaterType", nullptr, nullptr, 0, CQkTestItem::Create, 0, CmdRunSetCommand,
                            1);
    ASSERT_EQ(CmdListType(&later), 0);
    EXPECT_EQ(later.GetTypeId(), reserved);
    EXPECT_EQ(CmdGetTypeDefinition(reserved), &later);
    // Declared after the definition, so it is destroyed first and does not outlive its type.
    UtlRef<CQkCmdObject> object(CmdCreateObject(reserved, nullptr, "", -1));
    ASSERT_TRUE(object);
  }
  // The name keeps its id after the type went.
  EXPECT_EQ(CmdGetTypeId("LaterType"), reserved);
  EXPECT_EQ(CmdGetTypeDefinition(reserved), nullptr);
  EXPECT_EQ(CmdRegisterType(""), -1);
}

}  // namespace
