/*
 * Runs short scripts that call the information built-ins on a small command model and compares the
 * printed text, the filled columns or the reported messages. The model is registered after the
 * base fixture is set up and cleared before that is torn down, so a test may replace a class
 * without disturbing the next one. Tests of good calls compare their output, and the table of bad
 * calls demands that nothing is printed and that the exact messages appear. The last test leaves
 * the scripts aside and calls the lookup functions beneath them directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "column_support.h"
#include "engine_support.h"
#include "information_model.h"
#include "qkcmd.h"

namespace {

class Information : public ColumnScripts {
 protected:
  void SetUp() override {
    ColumnScripts::SetUp();
    RegisterInformationModel();
  }
  void TearDown() override {
    CmdClearInformationModel();
    ColumnScripts::TearDown();
  }
  // The numbers reported, with the text of each 346.
  std::vector<std::string> Numbers() const {
    std::vector<std::string> lines;
    // The text is kept for 346 only, the number that carries a written-out error. A message
    // without a position is marked, which tells the closing -350 from messages tied to a place in
    // the script.
    for (const UtlMessage& m : messages_.Messages())
      lines.push_back(std::to_string(m.number) + (m.number == 346 ? " " + m.argument : "") +
                      (m.line == kUtlNoPosition ? " (no position)" : ""));
    return lines;
  }
};

TEST_F(Information, NameListsAreSortedWithoutHiddenClasses) {
  // The argument is compared without regard to case and may name more than one kind: OPTION RANGE
  // joins both value sets in one sorted list, as names does. SubClass lists the same as class, and
  // an empty argument prints an empty line.
  ExpectRuns(std::vector<RunCase>{
      {"Print GetNameList(\"class\"), GetNameList(\"SubClass\"), GetNameList(\"command\"), "
       "GetNameList(\"range\"), GetNameList(\"OPTION RANGE\");",
       "Axis\nGraphSheet\nLonely\nAxis\nGraphSheet\nLonely\nExportGraph\nModify\nUndo\nPercent\nColors\nPercent\n"},
      {"Print GetNameList(\"option\"), GetNameList(\"names\"), GetNameList(\"\");", "Colors\nColors\nPercent\n\n"},
  });
}

TEST_F(Information, PropertyNamesAndValues) {
  // Without a property the values come in the order of the subcommands, one to a line. A class
  // without an object name means its default, GS0, whose empty Title is the last, empty line.
  // ExportGraph has no object, so the values are those of its definition: empty for File and PNG
  // for Format.
  ExpectRuns(std::vector<RunCase>{
      {"Print GetSubcommandNames(\"Modify GraphSheet\"), GetPropertyValue(\"GraphSheet\");",
       "Name\nWidth\nColor\nStyle\nSize\nOldScale\nTitle\nGS0\n50\nRed\nSolid\n50\n1\n\n"},
      {"Print GetPropertyValue(\"GraphSheet Name = GS1\", \"width\"), \"|\", GetPropertyValue(\"GraphSheet\", \"\") .;",
       "75|\n"},
      // The property command on a named object; a command's own definition.
      {"Print GetPropertyValue(\"Modify GraphSheet Name = GS1\", \"TITLE\"), \"|\", "
       "GetPropertyValue(\"ExportGraph\", \"format\") .;",
       "Sales|PNG\n"},
      {"Print GetPropertyValue(\"ExportGraph\"), GetSubcommandNames(\"Axis\");", "\nPNG\nName\n"},
  });
}

TEST_F(Information, RangesAndOptions) {
  // A range asked for as options comes back as one text, 0..100. Colors has a stored list, while
  // the options of Style are made by calling its function.
  ExpectRuns(std::vector<RunCase>{
      {"Print GetRangeValues(\"Percent\"), GetRangeValues(\"GraphSheet\", \"\");",
       "               0\n             100\n               M\n"},
      {"Print GetRangeValues(\"GraphSheet Name = GS1\", \"width\"), GetRangeValues(\"Colors\");",
       "               0\n             100\n               M\n"},
      // A property whose values are of no kind gives one empty element.
      {"Print GetOptionValues(\"Percent\"), GetOptionValues(\"Colors\"), "
       "GetOptionValues(\"GraphSheet Name = GS1\", \"Style\"), GetOptionValues(\"GraphSheet\", \"Title\");",
       "0..100\nRed\nGreen\nBlue\nSolid\nDash\n\n"},
      {"Print GetOptionValues(\"GraphSheet\", \"Width\"), GetOptionValues(\"GraphSheet\", \"\"), "
       "GetOptionValues(\"Nothing\");",
       "0..100\n\n\n"},
  });
}

TEST_F(Information, BadTargetsReportAndPushNothing) {
  const std::string M3 =
      "ERROR: In the function \"GetSubcommandNames\", the syntax of the first argument \"name\" is not recognized. "
      "This must be a command name, a class name, a class name followed by an object name, or a command name and "
      "class name followed by an object name: \"ExportGraph\", or \"GraphSheet\" or \"GraphSheet Name = GS1\" or "
      "\"Modify GraphSheet Name = GS1\".";
  // A target that cannot be resolved mostly gives a 346 and then -350, while an unknown property
  // of a good target gives the 346 alone. Color does exist, but it has options and no range, so
  // GetRangeValues reports it like an unknown property.
  struct Case {
    const char* call;
    std::vector<std::string> numbers;
  } cases[] = {
      {"GetSubcommandNames(\"GraphSheet name = GS1\")", {"346 " + M3, "-350 (no position)"}},
      {"GetSubcommandNames(\"Modify\")",
       {"346 ERROR: In the function \"GetSubcommandNames\", the specified command \"Modify\" is a property "
        "command. Its subcommands depend upon the object it is operating on. Therefore, you must specify a class "
        "and (optionally) a specific object.",
        "-350 (no position)"}},
      {"GetPropertyValue(\"Plot\")",
       {"346 ERROR: In the function \"GetPropertyValue\", the specified class or command name  \"Plot\" is not "
        "recognized.",
        "-350 (no position)"}},
      {"GetPropertyValue(\"Modify Plot\")",
       {"346 ERROR: In the function \"GetPropertyValue\", the specified class name  \"Plot\" is not recognized.",
        "-350 (no position)"}},
      {"GetPropertyValue(\"GraphSheet Name = GS9\")",
       {"346 ERROR: In the function \"GetPropertyValue\", the specified object (an GraphSheet) \"GS9\" does not "
        "exist.",
        "-350 (no position)"}},
      {"GetPropertyValue(\"Lonely\")",
       {"346 ERROR: In the function \"GetPropertyValue\", no default object exists for the specified class "
        "\"Lonely\".",
        "-350 (no position)"}},
      {"GetPropertyValue(\"Undo\")",
       {"346 ERROR: In the function \"GetPropertyValue\", the requested information cannot be displayed for the "
        "specified command \"Undo\".",
        "-350 (no position)"}},
      // A command that is no property command makes no record of an object.
      {"GetPropertyValue(\"ExportGraph GraphSheet\")", {"-350 (no position)"}},
      {"GetPropertyValue(\"GraphSheet\", \"Depth\")",
       {"346 ERROR: In the command \"GetPropertyValue\", the specified property (subcommand) \"Depth\" does not "
        "exist."}},
      {"GetRangeValues(\"GraphSheet\", \"Color\")",
       {"346 ERROR: In the command \"GetRangeValues\", the specified property (subcommand)  \"Color\" does not "
        "exist."}},
      {"GetOptionValues(\"GraphSheet Name = GS1\", \"Depth\")",
       {"346 ERROR: In the command \"GraphSheet Name = GS1\", the specified property (subcommand)  \"Depth\" does "
        "not exist."}},
      {"GetSubcommandNames(\"\")", {"-350 (no position)"}},
  };
  for (const Case& c : cases) {
    Clear();
    // A second item follows the bad call. As the output must stay empty, the failing call has to
    // end the statement before anything is printed.
    EXPECT_EQ(Run(std::string("Print ") + c.call + ", \"not reached\";"), -1) << c.call;
    EXPECT_EQ(output_.Text(), "") << c.call;
    EXPECT_EQ(Numbers(), c.numbers) << c.call;
  }
}

TEST_F(Information, TargetsFollowTheNameCompareButNameIsExact) {
  Clear();
  // The keyword Name has to be written exactly so; with a small n the target is not recognized,
  // and the message quotes the word as typed.
  EXPECT_EQ(Run("Print GetPropertyValue(\"graphsheet name = GS1\", \"Width\") .;"), -1);
  ASSERT_EQ(messages_.Count(), 2u);
  EXPECT_NE(messages_.Messages()[0].argument.find("argument \"name\""), std::string::npos);
  Clear();
  // Class and object names do ignore case by default, so graphsheet and gs1 find GraphSheet and
  // GS1.
  EXPECT_EQ(Run("Print GetPropertyValue(\"graphsheet Name = gs1\", \"Width\") .;"), 1);
  EXPECT_EQ(output_.Text(), "75\n");
  // With exact compares the same lower-case class name is no longer found.
  NameCompares exact(true);
  Clear();
  EXPECT_EQ(Run("Print GetPropertyValue(\"graphsheet\", \"Width\") .;"), -1);
  ASSERT_EQ(messages_.Count(), 2u);
  EXPECT_NE(messages_.Messages()[0].argument.find("name  \"graphsheet\""), std::string::npos);
}

TEST_F(Information, CommandInfoFillsFiveColumns) {
  // The built-in writes its results into the five columns and returns an empty string, which the
  // brackets make visible.
  ASSERT_EQ(Run("STRINGCOL n, v, k, d, s;\n"
                "STRING r = GetCommandInfo(\"GraphSheet Name = GS1\", n, v, k, d, s);\n"
                "Print \"[\", r, \"]\" .;"),
            1);
  EXPECT_EQ(output_.Text(), "[]\n");
  // A row across the five columns describes one subcommand: the second is Width, 75, Has Range,
  // 0..100, Optional.
  EXPECT_EQ(Cells("S", "n"), (std::vector<std::string>{"Name", "Width", "Color", "Style", "Size", "OldScale", "Title"}));
  EXPECT_EQ(Cells("S", "v"), (std::vector<std::string>{"GS1", "75", "Blue", "Dash", "75", "1", "Sales"}));
  EXPECT_EQ(Cells("S", "k"), (std::vector<std::string>{"", "Has Range", "Has Option List", "Has Option Function",
                                                       "", "", ""}));
  EXPECT_EQ(Cells("S", "d"), (std::vector<std::string>{"", "0..100", "Red, Green, Blue", "Solid, Dash", "", "", ""}));
  // The synonym and no-longer-used flags take the place of Optional or Required in this column.
  EXPECT_EQ(Cells("S", "s"), (std::vector<std::string>{"Optional", "Optional", "Optional", "Optional", "Synonym",
                                                       "No longer used", "Required"}));
  EXPECT_EQ(messages_.Count(), 0u);

  // Mode 3 writes the subcommand numbers; a command alone gives its definition.
  Clear();
  ASSERT_EQ(Run("STRINGCOL n, v, k, d, s;\nSTRING r = GetCommandInfo(\"ExportGraph\", n, v, k, d, s, 3);"), 1);
  EXPECT_EQ(Cells("S", "n"), (std::vector<std::string>{"File", "Format"}));
  EXPECT_EQ(Cells("S", "v"), (std::vector<std::string>{"1", "2"}));
  // File has no value set, so its description is empty, while the options of Format are joined
  // with commas.
  EXPECT_EQ(Cells("S", "d"), (std::vector<std::string>{"", "EPS, PNG, WMF"}));
  EXPECT_EQ(Cells("S", "s"), (std::vector<std::string>{"Required", "Optional"}));
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(Information, CommandInfoWithoutARecordSaysSo) {
  Clear();
  EXPECT_EQ(Run("STRINGCOL n, v, k, d, s;\nSTRING r = GetCommandInfo(\"Undo\", n, v, k, d, s);"), -1);
  // The record's own failure, then the built-in's.
  ASSERT_EQ(messages_.Count(), 3u);
  EXPECT_EQ(messages_.Messages()[0].number, 346);
  EXPECT_EQ(messages_.Messages()[1].number, -350);
  EXPECT_EQ(messages_.Messages()[2].number, -350);
  // Without a definition for Undo no record can be made, and the columns must stay empty instead
  // of being partly filled.
  EXPECT_TRUE(Cells("S", "n").empty());
}

TEST_F(Information, CommandRecordsOfTheModel) {
  auto exportGraph = CmdFindCommand("exportgraph");
  ASSERT_TRUE(exportGraph);
  // The first argument is the access mode, which the record gives back unchanged.
  UtlRef<CQkCommandRecord> record(CmdNewCommandRecord(3, *exportGraph));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetAccessMode(), 3);
  EXPECT_EQ(*record->GetSubcommandList(), (std::vector<int16_t>{1, 2}));
  std::string value;
  EXPECT_EQ(record->GetSubcommandValue(2, &value, nullptr), 1);
  EXPECT_EQ(value, "PNG");
  // Number 9 is not in the definition, and the result 0 says so, where 1 meant that a value was
  // found.
  EXPECT_EQ(record->GetSubcommandValue(9, &value, nullptr), 0);
  // Undo is a known command, but without a definition there is nothing to build a record from.
  EXPECT_FALSE(CmdNewCommandRecord(2, *CmdFindCommand("Undo")));

  EXPECT_EQ(CmdGetClassId("AXIS"), 101);
  EXPECT_EQ(CmdGetClassId("Plot"), -1);
  EXPECT_EQ(CmdFindObject(100, "gs1")->GetName(), "GS1");
  EXPECT_EQ(CmdGetDefaultInfoObject(100)->GetName(), "GS0");
  // Lonely is registered but has no default object, so the answer is null.
  EXPECT_EQ(CmdGetDefaultInfoObject(103), nullptr);
  EXPECT_EQ(CmdIsCommand("Modify"), 1);
  // A class registered again replaces the old entry, by name or by id.
  CmdRegisterClass(ClassOf(101, "Axes"));
  // The new class has the id of Axis, so the old name is gone and 101 now belongs to Axes.
  EXPECT_EQ(CmdGetClassId("Axis"), -1);
  EXPECT_EQ(CmdGetClassId("Axes"), 101);
  // A negative id is refused with 75; it would clash with the -1 that CmdGetClassId returns for an
  // unknown name.
  EXPECT_EQ(CmdRegisterClass(ClassOf(-1, "None")), 75);

  std::string text;
  // The set is described only if it is of the kind asked for, otherwise the result is 0. Large
  // numbers take the short exponent form, so 1000000 becomes 1e+06.
  EXPECT_EQ(CmdDescribeValueSet(RangeOf(0.5f, 1e6f), kCmdRangeValues, &text), 1);
  EXPECT_EQ(text, "0.5..1e+06");
  EXPECT_EQ(CmdDescribeValueSet(RangeOf(0, 1), kCmdOptionListValues, &text), 0);
}

}  // namespace
