/*
 * Checks how a message number and its text become a severity, a shown text, a position and a stop
 * of the run. Reports land in a MessageCapture, whose last entry the tests read back. Stops, the
 * run state and a waiting user break outlast the call that caused them and show as separate bits
 * of one attention word.
 */
#include <gtest/gtest.h>

#include "qkutl.h"
#include "support/message_capture.h"

namespace {

// Values handed out by Line and Column, which serve as position providers; they are set before the
// report that asks for them.
int g_line = 0;
int g_column = 0;
int Line() { return g_line; }
int Column() { return g_column; }

TEST(Messages, ErrorStopsTheRunWarningDoesNot) {
  MessageCapture messages;
  UtlReportMessage(10511, "L1", 1, 1);
  EXPECT_EQ(messages.Last().severity, UtlSeverity::Warning);
  EXPECT_FALSE(UtlIsRunStopped());
  EXPECT_EQ(UtlGetStopCount(), 0);

  UtlReportMessage(130, "x", 3, 5);
  EXPECT_EQ(messages.Last().severity, UtlSeverity::Error);
  EXPECT_TRUE(UtlIsRunStopped());
  EXPECT_EQ(UtlGetStopCount(), 1);
  // The reset clears the stop and its count together.
  UtlResetRunStop();
  EXPECT_FALSE(UtlIsRunStopped());
  EXPECT_EQ(UtlGetStopCount(), 0);
}

TEST(Messages, RunStateIsAStopRequest) {
  MessageCapture messages;
  UtlSetRunState(1);
  EXPECT_TRUE(UtlIsRunStopped());
  EXPECT_EQ(UtlGetRunState(), 1);
  // A run state stops the run without counting as an error, and it sends no message.
  EXPECT_EQ(UtlGetStopCount(), 0);
  UtlResetRunStop();
  EXPECT_FALSE(UtlIsRunStopped());
  EXPECT_EQ(messages.Count(), 0u);
}

struct SeverityCase {
  int number;
  const char* text;
  UtlSeverity severity;
};

// GoogleTest finds this overload by argument type and uses it to name a failing case; without it
// the struct would be printed as raw bytes.
void PrintTo(const SeverityCase& c, std::ostream* os) { *os << c.number << " \"" << c.text << "\""; }

class MessageSeverity : public ::testing::TestWithParam<SeverityCase> {};

TEST_P(MessageSeverity, FollowsNumberAndPrefix) {
  const SeverityCase& c = GetParam();
  EXPECT_EQ(UtlMessageSeverity(c.number, c.text), c.severity) << c.number << " " << c.text;
}

// The edges are 10000 and 19999, both warnings, and 20000, an error; a negative number is an error
// too. For 346 the text decides: "WARNING:" counts at the start, even after a line break, but not
// behind "Note ", where the result stays Error.
INSTANTIATE_TEST_SUITE_P(
    Numbers, MessageSeverity,
    ::testing::Values(SeverityCase{75, "x", UtlSeverity::Error}, SeverityCase{20046, "", UtlSeverity::Error},
                      SeverityCase{10511, "L", UtlSeverity::Warning}, SeverityCase{19999, "", UtlSeverity::Warning},
                      SeverityCase{10000, "", UtlSeverity::Warning}, SeverityCase{20000, "", UtlSeverity::Error},
                      SeverityCase{-5, "", UtlSeverity::Error}, SeverityCase{346, "ERROR: bad", UtlSeverity::Error},
                      SeverityCase{346, "WARNING: odd", UtlSeverity::Warning},
                      SeverityCase{346, "\nWARNING: the file", UtlSeverity::Warning},
                      SeverityCase{346, "Note WARNING: ", UtlSeverity::Error}));

TEST(Messages, TextArgumentIsNeverAFormat) {
  MessageCapture messages;
  // Used as a format, this text would make %s read and %n write through arguments that nobody
  // passed.
  UtlReportMessage(75, "%s%n%d%%", 1, 1);
  EXPECT_EQ(messages.Last().argument, "%s%n%d%%");
  EXPECT_NE(messages.Last().text.find("%s%n%d%%"), std::string::npos);
  // A whole-message number shows the argument exactly as given.
  UtlReportMessage(346, "ERROR: 100% of %s", 1, 1);
  EXPECT_EQ(messages.Last().text, "ERROR: 100% of %s");
}

TEST(Messages, EveryNumberHasAText) {
  EXPECT_TRUE(UtlHasMessageText(75));
  EXPECT_TRUE(UtlHasMessageText(20046));
  EXPECT_FALSE(UtlFormatMessage(75, "").empty());
  // Numbers outside the catalogue still say what they are.
  EXPECT_EQ(UtlFormatMessage(32767, "abc"), "Message 32767: abc");
}

TEST(Messages, DefaultPositionComesFromTheProviders) {
  MessageCapture messages;
  // With no provider installed, a report without a position carries kUtlNoPosition for both line
  // and column.
  UtlReportMessage(75, "none");
  EXPECT_EQ(messages.Last().line, kUtlNoPosition);
  EXPECT_EQ(messages.Last().column, kUtlNoPosition);

  UtlPositionProvider oldLine = UtlSetLineProvider(Line);
  UtlPositionProvider oldColumn = UtlSetColumnProvider(Column);
  g_line = 12;
  g_column = 4;
  UtlReportMessage(75, "here");
  EXPECT_EQ(messages.Last().line, 12);
  EXPECT_EQ(messages.Last().column, 4);
  // An explicit position wins over the installed providers, which would have given 12 and 4.
  UtlReportMessageAt(75, "there", 2, 9);
  EXPECT_EQ(messages.Last().line, 2);
  EXPECT_EQ(messages.Last().column, 9);
  // The setter returns the provider it replaces, so putting the old one back also proves that Line
  // was installed.
  EXPECT_EQ(UtlSetLineProvider(oldLine), Line);
  EXPECT_EQ(UtlSetColumnProvider(oldColumn), Column);
}

TEST(Messages, ShownExceptionsBecomeMessages) {
  MessageCapture messages;
  try {
    UtlRaiseError(-350, -1, -1);
  } catch (const std::exception& e) {
    // The error was raised with -1 for line and column, so the 4 seen below comes from this call.
    UtlShowException(e, 4, 2);
  }
  EXPECT_EQ(messages.Last().number, -350);
  EXPECT_EQ(messages.Last().line, 4);
  // Running out of memory has its own number, 45504; an exception without a number becomes 75 with
  // its what() text as the argument.
  UtlShowException(std::bad_alloc(), -1, -1);
  EXPECT_EQ(messages.Last().number, 45504);
  UtlShowException(std::runtime_error("odd"), -1, -1);
  EXPECT_EQ(messages.Last().number, 75);
  EXPECT_EQ(messages.Last().argument, "odd");
}

TEST(UserBreak, PollConsumesOneRequest) {
  EXPECT_FALSE(UtlPollUserBreak());
  UtlRequestUserBreak();
  EXPECT_TRUE(UtlUserBreakPending());
  EXPECT_TRUE(UtlPollUserBreak());
  EXPECT_FALSE(UtlUserBreakPending());
  EXPECT_FALSE(UtlPollUserBreak());
}

// The one word a loop tests is set exactly while a stop is pending or a
// break waits, whichever way each came and went.
TEST(UserBreak, AttentionWordFollowsStopsAndBreaks) {
  MessageCapture messages;
  // Holding the reference is enough: each load sees the current flags without another library
  // call.
  const std::atomic<uint32_t>& attention = UtlRunAttention();
  EXPECT_EQ(attention.load(), 0u);
  UtlReportMessage(10511, "a warning", 1, 1);
  EXPECT_EQ(attention.load(), 0u);
  UtlReportMessage(130, "x", 1, 1);
  EXPECT_EQ(attention.load(), kUtlAttentionStop);
  // The word holds flags, not the state's value: state 3 adds just the kUtlAttentionRunState bit.
  // At the end of the test, setting state 0 clears that bit without a reset.
  UtlSetRunState(3);
  EXPECT_EQ(attention.load(), kUtlAttentionStop | kUtlAttentionRunState);
  UtlRequestUserBreak();
  EXPECT_EQ(attention.load(), kUtlAttentionStop | kUtlAttentionRunState | kUtlAttentionBreak);
  UtlResetRunStop();
  EXPECT_EQ(attention.load(), kUtlAttentionBreak);  // the break outlives the reset
  EXPECT_TRUE(UtlPollUserBreak());
  EXPECT_EQ(attention.load(), 0u);
  UtlSetRunState(1);
  UtlSetRunState(0);
  EXPECT_EQ(attention.load(), 0u);
}

}  // namespace
