// The registry fills the information model: listed types are classes with
// their objects found by path, Set commands are commands with the types'
// attributes as subcommands, and the catalogue's enumerations are value sets.
#include <gtest/gtest.h>

#include <algorithm>

#include "model_fixture.h"

namespace {

using InformationFeed = ModelTest;

// Keeps the order of the subcommands, so the tests compare order as well as content.
std::vector<std::string> Names(const std::vector<CmdSubcommand>& subcommands) {
  std::vector<std::string> names;
  for (const CmdSubcommand& s : subcommands) names.push_back(s.name);
  return names;
}

TEST_F(InformationFeed, ListedTypesAreClasses) {
  auto item = CmdFindClass(CmdGetTypeId("TestItem"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name, "TestItem");
  EXPECT_EQ(item->displayName, "Test Item");
  EXPECT_FALSE(item->hidden);
  // Class names are looked up without regard to case, and a class's id is the id of its type.
  EXPECT_EQ(CmdGetClassId("testitemsub"), CmdGetTypeId("TestItemSub"));
  // SetTestLegacy is a command and not a listed type, so asking for its class gives -1.
  EXPECT_EQ(CmdGetClassId("SetTestLegacy"), -1);
  EXPECT_EQ(Names(item->subcommands),
            (std::vector<std::string>{"Name", "Hidden", "Side", "Offset", "AxisMinimum", "FillColor", "FillPattern",
                                      "LineStyle", "ResultSheet", "CurvePoints", "PlotOrigin"}));
  // The indexes follow the list above: 0 is Name, 1 Hidden, 3 Offset and 4 AxisMinimum.
  EXPECT_TRUE(item->subcommands[0].required);
  EXPECT_EQ(item->subcommands[1].flags & kCmdSubOptionList, kCmdSubOptionList);
  EXPECT_EQ(item->subcommands[1].values.options, (std::vector<std::string>{"No", "Yes"}));
  EXPECT_EQ(item->subcommands[3].flags, 0);
  EXPECT_EQ(item->subcommands[4].value, "Auto");
}

TEST_F(InformationFeed, ObjectsAreFoundByClassAndPath) {
  CQkCmdObject* group = New("TestItem", "G");
  CQkCmdObject* sub = New("TestItemSub", "S1", group);
  ASSERT_TRUE(Set(sub, 1028, "0.25"));  // doubled by the subclass
  // Asking for TestItem also finds an object of the subclass TestItemSub, and the path ignores
  // case. The reverse fails below: G is a plain TestItem, so the class TestItemSub does not find
  // it.
  UtlRef<CQkInfoObject> found(CmdFindObject(CmdGetClassId("TestItem"), "g\\s1"));
  ASSERT_TRUE(found);
  // The name is the full path in the object's own spelling, not the spelling searched for.
  EXPECT_EQ(found->GetName(), "G\\S1");
  EXPECT_EQ(CmdFindObject(CmdGetClassId("TestItemSub"), "G"), nullptr);
  EXPECT_EQ(CmdFindObject(CmdGetClassId("TestItem"), "Nowhere"), nullptr);

  UtlRef<CQkCommandRecord> record(CmdNewObjectCommandRecord(found.get()));
  ASSERT_TRUE(record);
  // The loop asks the record for its iterator on each pass, so the position has to be kept between
  // calls for it to end.
  std::vector<std::string> values;
  std::string text;
  while (record->GetValueIterator()->NextValue(&text) == 1) values.push_back(text);
  // Guards the indexing below. Offset is at index 3 and shows 0.5, twice the 0.25 that was set.
  ASSERT_EQ(values.size(), 11u);
  EXPECT_EQ(values[0], "G\\S1");
  EXPECT_EQ(values[3], "0.5");
  EXPECT_EQ(record->GetSubcommandValue(1183, &text, nullptr), 1);
  EXPECT_EQ(text, "No");

  // The default object is the class's once it was made.
  EXPECT_EQ(CmdGetDefaultInfoObject(CmdGetClassId("TestItem")), nullptr);
  // The second argument, 1, asks for the default object to be made if there is none.
  ASSERT_NE(CmdGetDefaultObject(CmdGetTypeId("TestItem"), 1), nullptr);
  EXPECT_NE(CmdGetDefaultInfoObject(CmdGetClassId("TestItem")), nullptr);
}

TEST_F(InformationFeed, SetCommandsAndLegacyCommandsAreCommands) {
  auto set = CmdFindCommand("settestitem");
  ASSERT_TRUE(set);
  EXPECT_FALSE(set->property);
  ASSERT_TRUE(set->definition);
  EXPECT_EQ(set->definition->name, "SetTestItem");
  // The same 11 attributes that the class TestItem lists as its subcommands.
  EXPECT_EQ(set->definition->subcommands.size(), 11u);
  auto legacy = CmdFindCommand("SetTestLegacy");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(Names(legacy->definition->subcommands),
            (std::vector<std::string>{"Name", CmdFindAttribute(3051)->keyword}));
}

// Value sets are found by name. The description of an option list joins its texts with a comma and
// a space, as in "No, Yes".
TEST_F(InformationFeed, EnumerationsAreValueSets) {
  for (const char* name : {"Colors", "LineStyles", "FillPatterns", "YesNo", "Sides"}) {
    const CmdValueSet* set = CmdFindValueSet(name);
    ASSERT_NE(set, nullptr) << name;
    EXPECT_EQ(set->kind, kCmdOptionListValues) << name;
  }
  std::string text;
  ASSERT_EQ(CmdDescribeValueSet(*CmdFindValueSet("YesNo"), kCmdOptionListValues, &text), 1);
  EXPECT_EQ(text, "No, Yes");
}

TEST_F(InformationFeed, UnlistingTakesClassesAndCommandsOut) {
  // The id is taken while the type is still registered, so that the class can be asked for by id
  // afterwards.
  int32_t id = CmdGetTypeId("TestItem");
  QkUnregisterTestTypes();
  EXPECT_FALSE(CmdFindClass(id));
  EXPECT_FALSE(CmdFindCommand("SetTestItem"));
  EXPECT_FALSE(CmdFindCommand("SetTestLegacy"));
  // Registering again brings the command back, so unregistering leaves nothing behind that blocks
  // the name.
  QkRegisterTestTypes();
  EXPECT_TRUE(CmdFindCommand("SetTestItem"));
}

}  // namespace
