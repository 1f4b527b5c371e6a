/*
 * Checks the single line FormatMessageLine makes of a source name and a message: position,
 * severity, number, then text. Make fills the message through the library's own severity and text
 * functions, and the tests compare the prefix or the whole line.
 */
#include <gtest/gtest.h>

#include "host_output.h"

namespace {

// The severity depends on the argument as well as the number: 346 is a warning with a text
// starting WARNING: and an error with one starting ERROR:.
UtlMessage Make(int number, int line, int column, const char* argument) {
  UtlMessage m;
  m.number = number;
  m.severity = UtlMessageSeverity(number, argument);
  m.argument = argument;
  m.text = UtlFormatMessage(number, argument);
  m.line = line;
  m.column = column;
  return m;
}

TEST(MessageLine, PositionsAndSeverity) {
  std::string error = FormatMessageLine("s.qvs", Make(130, 3, 5, ""));
  EXPECT_EQ(error.rfind("s.qvs:3:5: error 130: ", 0), 0u) << error;
  std::string warning = FormatMessageLine("<text>", Make(10511, 1, 1, "L9"));
  EXPECT_EQ(warning.rfind("<text>:1:1: warning 10511: ", 0), 0u) << warning;
  EXPECT_NE(warning.find("L9"), std::string::npos);
  std::string nowhere = FormatMessageLine("s.qvs", Make(20046, -1, -1, ""));
  EXPECT_EQ(nowhere.rfind("s.qvs: error 20046: ", 0), 0u) << nowhere;
  std::string lineZero = FormatMessageLine("s.qvs", Make(20046, 0, 3, ""));
  EXPECT_EQ(lineZero.rfind("s.qvs: error 20046: ", 0), 0u) << lineZero;
  std::string lineOnly = FormatMessageLine("s.qvs", Make(75, 7, -1, "x"));
  EXPECT_EQ(lineOnly.rfind("s.qvs:7: error 75: ", 0), 0u) << lineOnly;
}

TEST(MessageLine, MultiLineTextsBecomeOneLine) {
  std::string line = FormatMessageLine("a.qvs", Make(346, 2, 0, "\nWARNING: The file \"x\" \ncould not be found.\n"));
  EXPECT_EQ(line, "a.qvs:2:0: warning 346: WARNING: The file \"x\" could not be found.");
  // Blanks that are no line break stay as the text has them.
  line = FormatMessageLine("a.qvs", Make(346, 2, -1, "ERROR: the name  \"x\"\t is  odd.  "));
  EXPECT_EQ(line, "a.qvs:2: error 346: ERROR: the name  \"x\" is  odd.");
}

}  // namespace
