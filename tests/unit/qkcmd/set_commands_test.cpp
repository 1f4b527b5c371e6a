// The generic handler of attribute-setting commands: positions of its
// messages, the tokens it reads, and commands of the older command set.
#include <gtest/gtest.h>

#include "catalogue_internal.h"
#include "model_fixture.h"

namespace {

using SetCommands = ModelTest;

// Kept at namespace scope so that the hook, a lambda without captures, can read it.
int g_line = 10;

TEST_F(SetCommands, MessagesPointAtTheirTokens) {
  New("TestItem", "T1");
  CmdEngineHooks hooks;
  hooks.currentLine = [] { return g_line; };
  CmdSetEngineHooks(hooks);
  // The text starts at column 12 of line 10; its second line counts from 1.
  CmdRunCommandText(12, "Name = T1, Sidee = 1,\n   Hidden = maybe", "SetTestItem");
  // The hooks are global. They are put back before the first ASSERT, which could otherwise leave
  // the test with them still set.
  CmdSetEngineHooks(CmdEngineHooks{});
  ASSERT_EQ(messages_.Count(), 2u);
  EXPECT_EQ(messages_.Messages()[0].number, 73);
  EXPECT_EQ(messages_.Messages()[0].line, 10);
  EXPECT_EQ(messages_.Messages()[0].column, 12 + 11);
  EXPECT_EQ(messages_.Messages()[1].number, 346);
  EXPECT_EQ(messages_.Messages()[1].line, 11);
  EXPECT_EQ(messages_.Messages()[1].column, 13);
  // A missing Name has no position.
  messages_.Clear();
  CmdSetEngineHooks(hooks);
  CmdRunCommandText(12, "Offset = 1", "SetTestItem");
  CmdSetEngineHooks(CmdEngineHooks{});
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().line, kUtlNoPosition);
}

TEST_F(SetCommands, TokensKeepGroupsAndSkipComments) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
    int status;
  };
  // Blanks, newlines and commas separate tokens and are dropped, so "a,,b" gives no empty token,
  // while "=" is a token of its own. Braces, parentheses and quotes keep their contents whole,
  // nested groups and doubled quotes included. Status 59 means a group or quote left open, 60 a
  // closing brace with no opening one.
  const Case cases[] = {
      {"a=b", {"a", "=", "b"}, 0},
      {"a,,b\n c", {"a", "b", "c"}, 0},
      {"P = {1.5, 1}, Q = (x, y)", {"P", "=", "{1.5, 1}", "Q", "=", "(x, y)"}, 0},
      {"R = \"a, \"\"b\"\" = c\"", {"R", "=", "\"a, \"\"b\"\" = c\""}, 0},
      {"a /* b, c */ d // e\n f", {"a", "d", "f"}, 0},
      {"x = {1, {2}}", {"x", "=", "{1, {2}}"}, 0},
      {"x = {1, 2", {}, 59},
      {"x = \"open", {}, 59},
      {"x = 1}", {}, 60},
  };
  for (const Case& c : cases) {
    std::vector<CmdToken> tokens;
    EXPECT_EQ(CmdSplitCommandText(c.text, &tokens), c.status) << c.text;
    if (c.status) continue;
    std::vector<std::string> texts;
    for (const CmdToken& t : tokens) texts.push_back(t.text);
    EXPECT_EQ(texts, c.tokens) << c.text;
  }
}

// Each text gives Offset a value of 2 beside a mistake, and 1028 must still read "0" afterwards,
// with no undo step. The numbers tell the mistakes apart: 73 for a keyword missing or not usable
// here, 64 for no "=", 460 for no value and 346 for a value out of range.
TEST_F(SetCommands, AllPairsAreCheckedBeforeAnyIsApplied) {
  CQkCmdObject* item = New("TestItem", "T1");
  struct Case {
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"Name = T1, Offset = 2, = 3", 73},
      {"Name = T1, Offset 2, Hidden = Yes", 64},
      {"Name = T1, Offset = 2, Hidden =", 460},
      {"Name = T1, Offset = 2, Smoothing = 1", 73},  // in the catalogue, not on this type
      {"Name = T1, Offset = 2, Name2 = 1", 73},
      {"Name = T1, Offset = 2, FillColor = 40000", 346},
  };
  for (const Case& c : cases) {
    messages_.Clear();
    EXPECT_EQ(CmdRunCommandText(1, c.text, "SetTestItem"), 0) << c.text;
    ASSERT_GE(messages_.Count(), 1u) << c.text;
    EXPECT_EQ(messages_.Last().number, c.number) << c.text;
    EXPECT_EQ(Get(item, 1028), "0") << c.text;
  }
  EXPECT_EQ(CmdGetUndoCount(), 0);
  // Quoted paths and values, and keywords in any case.
  messages_.Clear();
  // The quoted value holds " = " and must stay one token, not start another pair.
  EXPECT_EQ(CmdRunCommandText(1, "name = \"t1\", OFFSET = 2, resultsheet = \"a = b\"", "settestitem"), 1);
  EXPECT_EQ(messages_.Count(), 0u);
  EXPECT_EQ(Get(item, 1028), "2");
  EXPECT_EQ(Get(item, 1366), "a = b");
}

TEST_F(SetCommands, LegacyCommandsHandTheirPairsToTheHandler) {
  CQkCmdObject* item = New("TestItem", "T1");
  int calls = 0;
  CQkCmdObject* target = nullptr;
  std::vector<CmdParameterPair> seen;
  // The lambda refers to locals of this test; TearDown removes the observer.
  QkSetLegacyObserver([&](CQkCmdObject* t, const std::vector<CmdParameterPair>& parameters) {
    ++calls;
    target = t;
    seen = parameters;
  });
  const char* keyword = CmdFindAttribute(3051)->keyword;
  ASSERT_EQ(Run(std::string("SetTestLegacy Name = T1, ") + keyword + " = 3"), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(target, item);
  // Name is used up in finding the target, so the handler sees the other pair alone, its value
  // still as text.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, 3051);
  EXPECT_EQ(seen[0].text, "3");
  // The parameter's own record reads the text as its 16-bit value.
  CQkAttrValue record(seen[0].id);
  ASSERT_EQ(record.ReadText(seen[0].text), 1);
  EXPECT_EQ(record.GetKind(), CQkAttrValue::kShort);
  EXPECT_EQ(record.Short(), 3);

  // Neither failure reaches the handler: Hidden is not one of this command's parameters, and no
  // object is called T5.
  EXPECT_EQ(Run("SetTestLegacy Name = T1, Hidden = Yes"), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(messages_.Last().number, 73);
  EXPECT_EQ(Run("SetTestLegacy Name = T5, Hidden = Yes"), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
