/*
 * Checks how command texts are split into tokens, how a token's place maps back to a script line
 * and column, and how a value written as "*name" is replaced by what the variable holds. The
 * scanning tests pass a text and a collection of character sets to SCANSTRING and read the rows of
 * the matrix, which point into the scanned text, so that text must outlive the matrix. The
 * position tests feed a matrix of the line split to LINECOLVALUES. The indirection tests need a
 * running context and set their variables before they resolve. A matrix is freed with
 * DELETECHARPMAT, unless it went into a scan that failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler.h"
#include "engine/command_scan.h"
#include "engine/strings.h"
#include "qkint.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

// The tokens of a scanner result as the text they cover.
std::vector<std::string> Tokens(const CHARPMAT* matrix) {
  std::vector<std::string> tokens;
  // The second pointer of a row addresses the token's last character, so 1 is added to get the
  // open end that the string constructor takes. A null matrix gives an empty list, which lets the
  // failing cases be compared without a branch of their own.
  for (int32_t i = 0; matrix && i < matrix->rows; ++i) tokens.emplace_back(matrix->row[i][0], matrix->row[i][1] + 1);
  return tokens;
}

// A scan that succeeds leaves both error and message at 0; one that fails gives a kScan code
// together with the number of the message to show.
struct ScanCase {
  const char* text;
  std::vector<std::string> tokens;  // empty when the scan fails
  int error;
  int message;
};

class BlockCommandScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(BlockCommandScan, SplitsTokensOrFails) {
  const ScanCase& c = GetParam();
  // No case expects -99, so a scan that left either output unset would fail the comparisons.
  int error = -99;
  int message = -99;
  CHARPMAT* matrix = SCANSTRING(nullptr, c.text, kBlockCommandSets, 10, &error, &message);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(matrix != nullptr, c.error == 0);
  EXPECT_EQ(Tokens(matrix), c.tokens);
  DELETECHARPMAT(matrix);
}

// A comma separates and gives no token, so "a,,b" has two tokens, while "=" is a token even
// without blanks around it. The opener of a group is a token, the inside is one token with its
// commas and blanks, and the closer is dropped: "{a, b}" gives "{" and "a, b". A text of blanks
// fails like an empty one.
INSTANTIATE_TEST_SUITE_P(
    Texts, BlockCommandScan,
    ::testing::Values(ScanCase{"columns = {a, b}, from = 1", {"columns", "=", "{", "a, b", "from", "=", "1"}, 0, 0},
                      ScanCase{"a,,b", {"a", "b"}, 0, 0},
                      ScanCase{"a=b", {"a", "=", "b"}, 0, 0},
                      ScanCase{"a = b", {"a", "=", "b"}, 0, 0},
                      ScanCase{"(x y) z", {"(", "x y", "z"}, 0, 0},
                      ScanCase{"{x", {}, kScanNotClosed, 59},
                      ScanCase{"x}", {}, kScanStrayCloser, 60},
                      ScanCase{"   ", {}, kScanNoToken, 61},
                      ScanCase{"", {}, kScanNoToken, 61}));

TEST(CommandScan, OneTokenEndsAtTheTextsLastCharacter) {
  const char* text = "abc";
  int error = 0;
  int message = 0;
  CHARPMAT* matrix = SCANSTRING(nullptr, text, kBlockCommandSets, 10, &error, &message);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->rows, 1);
  EXPECT_EQ(matrix->row[0][0], text);
  // For three characters the end pointer is text + 2, the "c" itself; text + 3 would be the
  // terminating null.
  EXPECT_EQ(matrix->row[0][1], text + 2);
  DELETECHARPMAT(matrix);
}

TEST(CommandScan, GroupsOpenedAndClosedByDifferentCountsAreRefused) {
  ScanSets sets = kBlockCommandSets;
  // The change is made to a copy, so the shared sets stay as they are for the other tests.
  sets.closers = "}";
  int error = 0;
  int message = 0;
  // The text holds no group at all, so the refusal comes from the sets and not from what is
  // scanned.
  EXPECT_EQ(SCANSTRING(nullptr, "a", sets, 10, &error, &message), nullptr);
  EXPECT_EQ(error, kScanGroupMismatch);
  EXPECT_EQ(message, 58);
}

TEST(CommandScan, KeptQuotesStayWithTheirTokenAndGetScanTokenDropsThem) {
  const char* text = "name = \"my file.txt\"";
  int error = 0;
  int message = 0;
  CHARPMAT* matrix = SCANSTRING(nullptr, text, kSubcommandTableSets, 35, &error, &message);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(Tokens(matrix), (std::vector<std::string>{"name", "=", "\"my file.txt\""}));
  int flag = 0;
  // Tokens are counted from 0, so 2 is the quoted one. The result is a separate text that the
  // caller frees with UtlFree.
  char* token = GetScanToken(2, matrix, &flag);
  EXPECT_STREQ(token, "my file.txt");
  EXPECT_EQ(flag, 0);
  UtlFree(token);
  DELETECHARPMAT(matrix);
}

TEST(CommandScan, EscapesInsideQuotesAreDecodedWhenTakenOut) {
  // The escaped quote neither ends the group nor the token.
  const char* text = "f = \"a\\\"b\\tc\\q\"";
  int error = 0;
  int message = 0;
  CHARPMAT* matrix = SCANSTRING(nullptr, text, kColumnCommandSets, 10, &error, &message);
  ASSERT_NE(matrix, nullptr);
  ASSERT_EQ(matrix->rows, 3);
  int substrError = 0;
  // The scan leaves the escapes as they stand, and taking the token out decodes them: the escaped
  // quote becomes a quote and the "t" escape a tab.
  char* token = BASESUBSTR(2, matrix, &substrError);
  EXPECT_STREQ(token, "a\"b\tc\\q");  // an unknown escape keeps its backslash
  UtlFree(token);
  // Three rows have the indexes 0 to 2, so 3 is the first one out of range. It gives null and an
  // error code, and there is nothing to free.
  EXPECT_EQ(BASESUBSTR(3, matrix, &substrError), nullptr);
  EXPECT_EQ(substrError, kSubstrBadIndex);
  DELETECHARPMAT(matrix);
}

TEST(CommandScan, QuoteCharacterRunsAreNotSplit) {
  int error = 0;
  int message = 0;
  // The quoted run keeps its blank and its quotes and joins the "d" that touches it, while the
  // comma behind still separates.
  CHARPMAT* matrix = SCANSTRING(nullptr, "a \"b c\"d, e", kSpecificationSets, 50, &error, &message);
  EXPECT_EQ(Tokens(matrix), (std::vector<std::string>{"a", "\"b c\"d", "e"}));
  DELETECHARPMAT(matrix);
  // A quote left open fails with the same error and message number as an open brace does.
  EXPECT_EQ(SCANSTRING(nullptr, "a \"b", kSpecificationSets, 50, &error, &message), nullptr);
  EXPECT_EQ(error, kScanNotClosed);
  EXPECT_EQ(message, 59);
}

TEST(CommandScan, AMatrixGrowsPastItsStepAndIsReused) {
  std::string text;
  // Makes t0 to t29, each with a comma behind it; the last comma adds no empty token, so 30 are
  // expected.
  for (int i = 0; i < 30; ++i) text += "t" + std::to_string(i) + ",";
  int error = 0;
  int message = 0;
  CHARPMAT* matrix = SCANSTRING(nullptr, text.c_str(), kBlockCommandSets, 2, &error, &message);
  ASSERT_NE(matrix, nullptr);
  std::vector<std::string> tokens = Tokens(matrix);
  ASSERT_EQ(tokens.size(), 30u);
  EXPECT_EQ(tokens[29], "t29");
  // The old matrix is passed in and the variable takes the result. The 30 earlier rows must be
  // gone, or stale tokens would follow "x" and "y".
  matrix = SCANSTRING(matrix, "x y", kBlockCommandSets, 2, &error, &message);
  EXPECT_EQ(Tokens(matrix), (std::vector<std::string>{"x", "y"}));
  // A failing scan frees the matrix it was given.
  EXPECT_EQ(SCANSTRING(matrix, "}", kBlockCommandSets, 2, &error, &message), nullptr);
}

TEST(CommandScan, NoMemoryForTheMatrixIsReportedOnce) {
  MessageCapture messages;
  int error = 0;
  int message = -99;
  UtlFailNextAllocations(1);
  EXPECT_EQ(SCANSTRING(nullptr, "a b", kBlockCommandSets, 2, &error, &message), nullptr);
  // The failure count is cleared right after the scan, so that the allocations made by the checks
  // cannot be hit.
  UtlFailNextAllocations(0);
  EXPECT_EQ(error, kScanNoMemory);
  // The scan has already reported 20046 itself. A message number of 0 tells the caller that
  // nothing is left to report, which keeps the failure from being shown twice.
  EXPECT_EQ(message, 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 20046);
  // Growing: the header, the row table and the cells are made, then the
  // cells cannot grow.
  messages.Clear();
  // With a step of 1 the three tokens cannot fit into the first cells, so the scan gets as far as
  // allocation 4.
  UtlFailAllocationAt(4);
  EXPECT_EQ(SCANSTRING(nullptr, "a b c", kBlockCommandSets, 1, &error, &message), nullptr);
  UtlFailAllocationAt(0);
  EXPECT_EQ(error, kScanNoMemory);
  EXPECT_EQ(message, 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 20046);
}

TEST(CommandScan, ScanStringReportReportsTheScannedTextAtThePosition) {
  MessageCapture messages;
  int error = 0;
  // The line and column given are used as they are. The stray closer is two characters into the
  // text, which would be column 5, yet the message says 3.
  EXPECT_EQ(ScanStringReport(nullptr, "a }", kBlockCommandSets, 10, &error, 7, 3), nullptr);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 60);
  EXPECT_EQ(messages.Last().argument, "a }");
  EXPECT_EQ(messages.Last().line, 7);
  EXPECT_EQ(messages.Last().column, 3);
}

// ---------------------------------------------------------------- positions

struct PositionCase {
  size_t offset;  // in the text
  int lines;      // added to the counter
  int column;
};

class LineColumnValues : public ::testing::TestWithParam<PositionCase> {};

TEST_P(LineColumnValues, MapTokensToScriptLinesAndColumns) {
  // A command text of three lines that starts at line 10, column 5.
  const char* text = "one two\nthree\nfo ur";
  int error = 0;
  int message = 0;
  CHARPMAT* lines = SCANSTRING(nullptr, text, kLineSplitSets, 10, &error, &message);
  ASSERT_NE(lines, nullptr);
  int line = 10;
  // The counter goes in as the line where the text starts and comes out as the line of the token.
  // The start column counts on the first line only: "two" at offset 4 gives 5 + 4 = 9, while on
  // later lines columns start again at 1.
  EXPECT_EQ(LINECOLVALUES(lines, text + GetParam().offset, text, 5, &line), GetParam().column);
  EXPECT_EQ(line, 10 + GetParam().lines);
  DELETECHARPMAT(lines);
}

// The second line begins at offset 8 and the third at 14, so 14 + 2 lies two line breaks down, at
// column 2 + 1 = 3.
INSTANTIATE_TEST_SUITE_P(Offsets, LineColumnValues,
                         ::testing::Values(PositionCase{4, 0, 9},     // "two" on the first line
                                           PositionCase{0, 0, 5},     // the text's start
                                           PositionCase{8, 1, 1},     // "three"
                                           PositionCase{14 + 2, 2, 3}));  // "ur" at offset 2 of the third line

TEST(LineColumnValues, BlankLinesAreCounted) {
  // Blank lines give no rows of the line split, yet they are script lines.
  struct Case {
    const char* text;
    size_t offset;
    int lines;
    int column;
  };
  // In "one\n\nthree" offset 5 comes after two line breaks, so 2 is added although only one row
  // precedes it. In the second text offset 6 is the "c", the fourth character of a line that
  // starts at offset 3.
  for (const Case& c : {Case{"one\n\nthree", 5, 2, 1}, Case{"\n\n\nab cd", 6, 3, 4}, Case{"a\n\n\n\nb\nc", 7, 5, 1},
                        Case{"a\n\nb c", 5, 2, 3}}) {
    int error = 0;
    int message = 0;
    CHARPMAT* lines = SCANSTRING(nullptr, c.text, kLineSplitSets, 10, &error, &message);
    ASSERT_NE(lines, nullptr);
    int line = 10;
    EXPECT_EQ(LINECOLVALUES(lines, c.text + c.offset, c.text, 5, &line), c.column) << c.text;
    EXPECT_EQ(line, 10 + c.lines) << c.text;
    DELETECHARPMAT(lines);
  }
}

TEST(LineColumnValues, AStartWithoutColumnGivesNoColumnOnTheFirstLine) {
  const char* text = "a b\nc";
  int error = 0;
  int message = 0;
  CHARPMAT* lines = SCANSTRING(nullptr, text, kLineSplitSets, 10, &error, &message);
  int line = 3;
  // An unknown start column cannot be added to, so it is handed back unchanged for a token on the
  // first line.
  EXPECT_EQ(LINECOLVALUES(lines, text + 2, text, kUtlNoPosition, &line), kUtlNoPosition);
  EXPECT_EQ(line, 3);
  // Behind the line break the column no longer depends on where the text started, so it is known
  // again. The counter still holds 3 from the first call and goes to 4.
  EXPECT_EQ(LINECOLVALUES(lines, text + 4, text, kUtlNoPosition, &line), 1);
  EXPECT_EQ(line, 4);
  DELETECHARPMAT(lines);
}

TEST(LineColumnValues, APositionBeforeTheFirstLineHasNoColumn) {
  const char* text = "\nx";
  int error = 0;
  int message = 0;
  CHARPMAT* lines = SCANSTRING(nullptr, text, kLineSplitSets, 10, &error, &message);
  int line = 4;
  // The first row begins at offset 1, after the line break, so offset 0 lies before it. The result
  // is -1 and the counter is not moved.
  EXPECT_EQ(LINECOLVALUES(lines, text, text, 1, &line), -1);
  EXPECT_EQ(line, 4);
  DELETECHARPMAT(lines);
}

// ---------------------------------------------------------------- indirection

class Indirection : public RunningContext {};

TEST_F(Indirection, ChainsEndAtTheFirstValueThatNamesNoVariable) {
  ASSERT_EQ(SetGlobalSTRING("v", "*w"), 1);
  ASSERT_EQ(SetGlobalSTRING("w", "e"), 1);
  ASSERT_EQ(SetGlobalFLOAT("f", 2.5f), 1);
  ASSERT_EQ(SetGlobalLONG("n", 7), 1);
  struct Case {
    const char* text;
    const char* result;
  };
  // "*v" leads to "*w" and then to "e", which has no star and ends the chain. Numbers are turned
  // into text. A starred name without a variable stays as written, and "v" without a star is not
  // looked up although the variable exists. The result is 1 in each case, so it does not tell
  // whether something was replaced.
  for (const Case& c : {Case{"*v", "e"}, Case{"*v.x", "*v.x"}, Case{"*f", "2.5"}, Case{"*n", "7"},
                        Case{"*nobody", "*nobody"}, Case{"v", "v"}}) {
    // The function may put another text in place of this one, so it gets an allocated copy, and
    // whatever the pointer holds afterwards is freed.
    char* text = DupString(c.text);
    int error = 0;
    EXPECT_EQ(TESTFORINDIRECTION(&text, &error), 1) << c.text;
    EXPECT_STREQ(text, c.result);
    EXPECT_EQ(error, 0);
    UtlFree(text);
  }
}

TEST_F(Indirection, ChainsThatComeBackOrRunOnAreRefused) {
  ASSERT_EQ(SetGlobalSTRING("v", "*v"), 1);
  ASSERT_EQ(SetGlobalSTRING("p", "*q"), 1);
  ASSERT_EQ(SetGlobalSTRING("q", "*p"), 1);
  // Eleven links: one more than a chain may follow.
  for (int i = 0; i <= kIndirectionDepth; ++i)
    ASSERT_EQ(SetGlobalSTRING(("c" + std::to_string(i)).c_str(), "*c" + std::to_string(i + 1)), 1);
  // The chain from c0 does have an end, so it is refused for its length and not for a name that is
  // missing.
  ASSERT_EQ(SetGlobalSTRING("c11", "end"), 1);
  ASSERT_EQ(SetGlobalSTRING("d1", "*d2"), 1);  // ten links are followed
  // d2 to d9 each name the next variable and d10 holds "end", so "*d1" reads ten variables, d1 to
  // d10.
  for (int i = 2; i <= kIndirectionDepth; ++i)
    ASSERT_EQ(SetGlobalSTRING(("d" + std::to_string(i)).c_str(), i < kIndirectionDepth ? "*d" + std::to_string(i + 1) : "end"), 1);

  for (const char* start : {"*v", "*p", "*c0"}) {
    char* text = DupString(start);
    int error = 0;
    EXPECT_EQ(TESTFORINDIRECTION(&text, &error), -1) << start;
    EXPECT_EQ(error, 75);
    // A refused chain leaves the text untouched, so the caller can still show it and still has to
    // free it.
    EXPECT_STREQ(text, start);
    UtlFree(text);
  }
  char* text = DupString("*d1");
  int error = 0;
  EXPECT_EQ(TESTFORINDIRECTION(&text, &error), 1);
  EXPECT_STREQ(text, "end");
  UtlFree(text);
}

TEST_F(Indirection, GetScanTokenReportsAFailedChainWithoutPosition) {
  ASSERT_EQ(SetGlobalSTRING("v", "*v"), 1);
  MessageCapture messages;
  int error = 0;
  int message = 0;
  CHARPMAT* matrix = SCANSTRING(nullptr, "*v", kSpecificationSets, 50, &error, &message);
  int flag = 0;
  // A failed chain still gives a token, the text as it was scanned, which must be freed like a
  // good one. Only the flag tells the two apart.
  char* token = GetScanToken(0, matrix, &flag);
  EXPECT_STREQ(token, "*v");
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
  EXPECT_EQ(messages.Last().argument, "*v");
  EXPECT_EQ(messages.Last().line, kUtlNoPosition);
  UtlFree(token);
  DELETECHARPMAT(matrix);
}

TEST_F(Indirection, AValueIsCutToTheBufferOnACharacterBoundary) {
  std::string value = std::string(257, 'a') + "\xC3\xA9\xC3\xA9";  // 261 bytes
  ASSERT_EQ(SetGlobalSTRING("long", value), 1);
  std::string resolved;
  int error = 0;
  // The text may have one byte less than the size. A size of 260 allows 259 bytes, which is 257
  // letters and one whole two-byte character. A size of 259 allows 258, where the cut would fall
  // inside that character, so it moves back to 257.
  EXPECT_EQ(ResolveIndirection("*long", &resolved, 260, &error), 1);
  EXPECT_EQ(resolved, value.substr(0, 259));
  EXPECT_EQ(ResolveIndirection("*long", &resolved, 259, &error), 1);
  EXPECT_EQ(resolved, value.substr(0, 257));  // the cut does not split the é
}

TEST_F(Indirection, ARunningUnitsVariablesComeFirstAndACopyNotRunningResolvesNothing) {
  ASSERT_EQ(SetGlobalSTRING("v", "global"), 1);
  CodeAssembler code;
  uint16_t index = code.Local("v", 's', 0);
  VariableRecord* local = UnitVariable(code.Unit(), index);
  // No code runs here that would assign the local, so its uninitialised mark is taken off by hand
  // before it gets a value.
  local->kindFlags &= static_cast<uint8_t>(~kVarFlagUninitialised);
  local->text = DupString("local");
  code.ConstantLong(1);

  std::string value;
  int error = 0;
  code.Unit()->inUse = 0;
  ASSERT_EQ(PrepareProgram(context_, code.Unit()), 0);
  code.Unit()->inUse = 0;  // as a copy is before its run is prepared
  // With inUse at 0 the result is an empty text: neither the unit's own v nor the global one is
  // used, and the call still returns 1.
  EXPECT_EQ(ResolveIndirection("*v", &value, 260, &error), 1);
  EXPECT_EQ(value, "");
  code.Unit()->inUse = 1;
  // The same unit with inUse at 1 gives its local value, which hides the global of the same name.
  EXPECT_EQ(ResolveIndirection("*v", &value, 260, &error), 1);
  EXPECT_EQ(value, "local");
}

}  // namespace
