// The information model over the registry: classes, commands and their
// subcommands, records of values, objects by class and path, value sets.
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using Information = ModelTest;

// The walk starts with position 0, which CmdNextSubcommand moves on, and ends when it returns the
// id 0. An id of 0 therefore can't belong to a subcommand.
std::vector<std::string> Names(const CQkSubcommandList* list) {
  std::vector<std::string> names;
  int position = 0;
  while (int16_t id = CmdNextSubcommand(list, &position)) names.push_back(CmdGetSubcommand(list, id)->name);
  return names;
}

// Reads on from wherever the record's iterator stands, until NextValue returns something other
// than 1. The iterator is fetched anew on each pass, so its position must outlast the call.
std::vector<std::string> Values(CQkInfoRecord* record) {
  std::vector<std::string> values;
  CString text;
  while (record->GetValueIterator()->NextValue(&text) == 1) values.push_back(text);
  return values;
}

TEST_F(Information, ListedTypesAreClasses) {
  std::vector<std::string> seen;
  // The walk is enclosed by a begin and an end call. The checks inside are EXPECTs, which don't
  // leave the function, so a failed one still reaches CmdEndClassWalk.
  CmdBeginClassWalk();
  for (int p = CmdFirstClass(); p; p = CmdNextClass(p)) {
    const CmdClassEntry* c = CmdGetClass(p);
    seen.push_back(c->name + "/" + c->displayName);
    EXPECT_EQ(c->id, CmdGetClassId(c->name.c_str()));
    EXPECT_FALSE(c->hidden);
  }
  CmdEndClassWalk();
  // The whole list is compared, so a further listed type or a different order fails here.
  EXPECT_EQ(seen, (std::vector<std::string>{"TestItem/Test Item", "TestItemSub/Test Item Sub"}));
  EXPECT_EQ(CmdGetClassId("testitemsub"), CmdGetTypeId("TestItemSub"));
  EXPECT_EQ(CmdGetClassId("SetTestLegacy"), -1);
}

TEST_F(Information, ObjectsAreFoundByClassAndPath) {
  CQkCmdObject* group = New("TestItem", "G");
  CQkCmdObject* sub = New("TestItemSub", "S1", group);
  // The result is the object itself, not a copy or a wrapper, so the pointers can be compared.
  EXPECT_EQ(CmdFindObject(CmdGetClassId("TestItem"), "g\\s1"), sub);
  EXPECT_EQ(CmdFindObject(CmdGetClassId("TestItemSub"), "G"), nullptr);
  EXPECT_EQ(CmdFindObject(CmdGetClassId("TestItem"), "Nowhere"), nullptr);
  // -1 is what CmdGetClassId gives for an unknown name, so a failed class lookup can be passed
  // straight on and finds nothing.
  EXPECT_EQ(CmdFindObject(-1, "G"), nullptr);
  // With 0 as the second argument a missing default object is not made, and the answer is null.
  EXPECT_EQ(CmdGetCommandManager()->GetDefaultObject(CmdGetClassId("TestItem"), 0), nullptr);
}

TEST_F(Information, ASetCommandOffersItsTypesAttributes) {
  UtlRef<CQkCommandEntry> command(CmdFindCommand("settestitem"));
  ASSERT_TRUE(command);
  EXPECT_EQ(CmdIsPropertyCommand(command->typeWord), 0);
  EXPECT_EQ(CmdGetCommandName(command.get()), "SetTestItem");
  // The second argument is the access mode, read back as 2 below. Without an object the record
  // takes its values from the default object: Offset gives "0" and AxisMinimum "Auto".
  UtlRef<CQkInfoRecord> record(CmdNewCommandRecord(1, 2, command.get(), command->GetCommandDefinition()));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetAccessMode(), 2);
  CQkSubcommandList* list = record->GetSubcommandList();
  // The order matters, because the values checked at the end of this test are matched to these
  // names by position.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Name", "Hidden", "Side", "Offset", "AxisMinimum", "FillColor",
                                                   "FillPattern", "LineStyle", "ResultSheet", "CurvePoints",
                                                   "PlotOrigin"}));
  EXPECT_EQ(CmdCountSubcommands(list), 11);
  const CmdSubcommand* name = CmdGetSubcommand(list, 1165);
  // Whether a subcommand is required is kept in flags2, while the option list flag is in flags.
  EXPECT_EQ(name->flags2 & kCmdSubRequired, kCmdSubRequired);
  const CmdSubcommand* hidden = CmdGetSubcommand(list, 1183);
  EXPECT_EQ(hidden->flags & kCmdSubOptionList, kCmdSubOptionList);
  EXPECT_EQ(hidden->value.options, (std::vector<std::string>{"No", "Yes"}));
  // A count attribute offers its named choices as options too, although it also holds plain
  // numbers, as the default "0" below shows.
  EXPECT_EQ(CmdGetSubcommand(list, 1283)->value.options, (std::vector<std::string>{"Auto", "Data"}));
  EXPECT_EQ(CmdGetSubcommand(list, 1028)->flags, 0);
  EXPECT_EQ(CmdGetSubcommand(list, 1341)->flags2, 0);
  // Without an object the values are the type's default object's.
  EXPECT_EQ(Values(record.get()),
            (std::vector<std::string>{"", "No", "Left/Lower", "0", "Auto", "Black", "Solid", "None", "", "0", "0, 0"}));
}

TEST_F(Information, AnObjectsRecordHoldsItsValues) {
  CQkCmdObject* item = New("TestItem", "T1");
  // Run gives 1 for the one command here. The quotes keep the sheet name together and are not part
  // of the value, which reads back as My sheet.
  ASSERT_EQ(Run("SetTestItem Name = T1, Offset = 0.25, ResultSheet = \"My sheet\""), 1);
  UtlRef<CQkInfoRecord> record(CmdNewObjectCommandRecord(1, item));
  ASSERT_TRUE(record);
  std::vector<std::string> values = Values(record.get());
  // Stops before the indexing if the count is off. The indexes follow the subcommand order: 0
  // Name, 3 Offset, 8 ResultSheet.
  ASSERT_EQ(values.size(), 11u);
  EXPECT_EQ(values[0], "T1");
  EXPECT_EQ(values[3], "0.25");
  EXPECT_EQ(values[8], "My sheet");
  CString text;
  EXPECT_EQ(record->GetSubcommandValue(1028, &text, nullptr), 1);
  EXPECT_EQ(text, "0.25");
  // 1862 is not among the subcommands of TestItem, so the answer is 0.
  EXPECT_EQ(record->GetSubcommandValue(1862, &text, nullptr), 0);
  // The root object gets no command record, so callers have to expect null.
  EXPECT_EQ(CmdNewObjectCommandRecord(1, root_), nullptr);
}

TEST_F(Information, EveryRegisteredCommandIsACommand) {
  // Registers a bare name without a definition, which the checks below rely on.
  CmdRegisterCommand("Undo");
  std::vector<std::string> names;
  for (int p = CmdFirstCommand(); p; p = CmdNextCommand(p)) {
    // The reference is held by UtlRef for one pass of the loop and released at its end.
    UtlRef<CQkCommandEntry> command(CmdGetCommand(p));
    names.push_back(CmdGetCommandName(command.get()));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "SetTestItemSub"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Undo"), names.end());
  UtlRef<CQkCommandEntry> undo(CmdFindCommand("UNDO"));
  ASSERT_TRUE(undo);
  EXPECT_EQ(undo->GetCommandDefinition(), nullptr);
  // Without a definition there are no subcommands to offer, so no record is made.
  EXPECT_EQ(CmdNewCommandRecord(1, 2, undo.get(), nullptr), nullptr);
  CmdUnregisterCommand("Undo");
  EXPECT_EQ(CmdFindCommand("Undo"), nullptr);

  // The older command set's command offers its parameters.
  UtlRef<CQkCommandEntry> legacy(CmdFindCommand("SetTestLegacy"));
  // Null is passed for the definition here as well, but this command has parameters of its own and
  // still gets a record.
  UtlRef<CQkInfoRecord> record(CmdNewCommandRecord(1, 2, legacy.get(), nullptr));
  EXPECT_EQ(Names(record->GetSubcommandList()),
            (std::vector<std::string>{"Name", CmdFindAttribute(3051)->keyword}));

  // A property command, as another library registers one.
  CmdRegisterCommand("Modify");
  // The type word is set together with the definition, and it is what CmdIsPropertyCommand tests.
  CmdSetCommandDefinition("Modify", new CQkCommandDefinition("Modify"), kCmdCommandProperty);
  UtlRef<CQkCommandEntry> modify(CmdFindCommand("modify"));
  EXPECT_EQ(CmdIsPropertyCommand(modify->typeWord), 1);
  // Takes the definition away and makes the command plain again before its name is unregistered.
  CmdSetCommandDefinition("Modify", nullptr, kCmdCommandPlain);
  CmdUnregisterCommand("Modify");
}

TEST_F(Information, ValueSets) {
  int kind = 0;
  const CmdValueDescriptor* colours = CmdFindValueSet("colors", &kind);
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(kind, kCmdValueOptionList);
  std::string described = CmdDescribeValueSet(colours, kind);
  // 26 characters reach just into the third name: 11 for Transparent, 2 for the separator, 5 for
  // Black, 2 more, and 6 for "Dark B".
  EXPECT_EQ(described.substr(0, 26), "Transparent, Black, Dark B");
  const CmdValueDescriptor* yesNo = CmdFindValueSet("YesNo", &kind);
  EXPECT_EQ(CmdDescribeValueSet(yesNo, kind), "No, Yes");
  EXPECT_NE(CmdFindValueSet("LineStyles", &kind), nullptr);
  EXPECT_NE(CmdFindValueSet("FillPatterns", &kind), nullptr);
  EXPECT_EQ(CmdFindValueSet("Nothing", &kind), nullptr);
  // kind still held the option list value from the lookups before, so this shows that a failed
  // lookup resets it to 0.
  EXPECT_EQ(kind, 0);

  CmdValueDescriptor percent;
  percent.kind = kCmdValueRange;
  // The lower end is left at its initial value, which the description "0..100" shows to be 0.
  percent.high = 100;
  CmdRegisterValueSet("Percent", percent);
  const CmdValueDescriptor* found = CmdFindValueSet("percent", &kind);
  EXPECT_EQ(CmdDescribeValueSet(found, kind), "0..100");
  CmdValueDescriptor styles;
  styles.kind = kCmdValueOptionFunction;
  // The options come from a function that fills the holder and returns 1. The description below
  // shows the texts it supplied.
  styles.function = [](CQkOptionHolder* holder, int32_t) {
    holder->options = {"Solid", "Dash"};
    return 1;
  };
  CmdRegisterValueSet("Styles", styles);
  found = CmdFindValueSet("Styles", &kind);
  EXPECT_EQ(CmdDescribeValueSet(found, kind), "Solid, Dash");
  std::vector<std::string> names;
  // Sets registered here and sets taken from the catalogue come up in the same walk, which ends at
  // position 0.
  for (int p = CmdFirstValueSet(); p; p = CmdNextValueSet(p)) names.push_back(CmdGetValueSet(p)->name);
  EXPECT_NE(std::find(names.begin(), names.end(), "Percent"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "YesNo"), names.end());
}

}  // namespace
