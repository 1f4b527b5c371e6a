// Command statements: raw texts and columns for the handlers, application
// commands through the command library, and Print items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine_support.h"
#include "qkcmd.h"
#include "script_run.h"

namespace {

using Commands = ScriptRun;

// Holds what the latest handler call was given. It is global because the registered handler is a
// plain function that cannot reach the fixture.
struct Seen {
  std::string name;
  std::string text;
  int column = 0;
  int calls = 0;
};
Seen g_seen;

int RecordCommand(int column, const char* text, const char* name) {
  // The old count is read before the assignment replaces the record, so calls goes up by one; a
  // test that expects 1 clears the record first.
  g_seen = {name, text, column, g_seen.calls + 1};
  return 1;
}

TEST_F(Commands, ApplicationCommandsGetTheirTextAndColumn) {
  CmdRegisterCommand("Foo", RecordCommand);
  struct Case {
    const char* script;
    const char* text;
    int shift;  // columns after the first case's
  };
  // Blanks behind the name are not part of the text but move its column: three instead of one give
  // a shift of 2. A ";" inside quotes or a comment does not end the statement.
  const Case cases[] = {
      {"Foo a, b;", "a, b", 0},
      {"Foo   a;", "a", 2},
      {"Foo \"x;y\" /* ; */ z;", "\"x;y\" /* ; */ z", 0},
  };
  int column = -1;
  for (const Case& c : cases) {
    g_seen = {};
    EXPECT_EQ(Run(c.script), 1) << c.script;
    EXPECT_EQ(g_seen.calls, 1) << c.script;
    EXPECT_EQ(g_seen.name, "Foo") << c.script;
    EXPECT_EQ(g_seen.text, c.text) << c.script;
    // The first case sets the base column that the later shifts are added to.
    if (column < 0) column = g_seen.column;
    EXPECT_EQ(g_seen.column, column + c.shift) << c.script;
  }
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(Commands, AnApplicationCommandWithoutHandler) {
  CmdRegisterCommand("NoHandler");
  // The command is found in spite of its case, and the message shows the name as the script wrote
  // it.
  EXPECT_EQ(Run("noHANDLER 1 2;"), -1);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 346);
  // A name is data, never a format.
  EXPECT_EQ(messages_.Last().text, "ERROR: The application command \"noHANDLER\" is not available.");
  Clear();
  EXPECT_EQ(CmdRunCommandText(1, "x", "%s%n"), -1);
  EXPECT_EQ(messages_.Last().text, "ERROR: The application command \"%s%n\" is not available.");
}

TEST_F(Commands, CommandNamesFollowTheNameCompare) {
  CmdRegisterCommand("Foo", RecordCommand);
  EXPECT_EQ(CmdIsCommand("FOO"), 1);
  NameCompares exact(true);
  EXPECT_EQ(CmdIsCommand("FOO"), 0);
  EXPECT_EQ(CmdIsCommand("Foo"), 1);
}

// The interpreter's own commands find the text as argument 1 and the
// column as argument 2.
TEST_F(Commands, OwnCommandsGetTheirTextAndColumn) {
  // These are static because a member function of a local struct cannot use the test's automatic
  // variables.
  static std::string text;
  static int32_t column = 0;
  struct Probe {
    static int16_t Handler() {
      text = GetSTRINGArg(1) ? GetSTRINGArg(1) : "(null)";
      column = GetLONGArg(2);
      return 1;
    }
  };
  ScopedOpcodeHandler probe(OpcodeNamed("_TESTCOM1c"), Probe::Handler);
  EXPECT_EQ(Run("x = 1;\n  _TestCom1   some, text ;"), 1);
  EXPECT_EQ(text, "some, text ");
  EXPECT_EQ(column, 15);  // where "some" starts
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(Commands, TracedUnderDebugBitOne) {
  EXPECT_EQ(Run("#pragma Debug 1\n_TestCom1 t;"), 1);
  const std::string& out = output_.Text();
  size_t start = out.find("In Commands(), start\n");
  size_t push = out.find("In Commands(), before Push\n");
  size_t end = out.find("In Commands(), at end: ps = t\n");
  // Finding the last text is enough. A missing one gives npos, the largest size_t, so the two
  // comparisons below would fail for it.
  ASSERT_NE(end, std::string::npos) << out;
  EXPECT_LT(start, push);
  EXPECT_LT(push, end);
}

TEST_F(Commands, PrintItems) {
  const RunCase cases[] = {
      {"Print MISSING;", "         M"},
      {"Print 1.5, -2;", "       1.5-2"},
      {"Print zz.;", "Unknown or uninitialized print object.\n\n"},
      {"Print , .;", "\n"},
      {"Print 1,\n 2 .\n;", "12\n"},
  };
  ExpectRuns(cases);
}

TEST_F(Commands, BadPrintItems) {
  // Each failure gives two reports: the fault at its own place, then 302 with the whole statement,
  // at the statement's first line and without a column.
  const FailureCase cases[] = {
      {"Print 1,\n  );", {{154, 2, 3, ""}, {302, 1, -1, "Print 1,\n  );"}}},
      {"Print \"a\" \"b\";", {{129, 1, 11, "b"}, {302, 1, -1, "Print \"a\" \"b\";"}}},
      {"Print 1 +;", {{145, 1, 9, ""}, {302, 1, -1, "Print 1 +;"}}},
  };
  ExpectFailures(cases);
}

}  // namespace
