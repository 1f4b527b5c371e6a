/*
 * Checks how strings become columns and how lists of strings become script text. The first tests
 * run a script that defines x, evaluate strings against it and read the cells back block by block.
 * The later ones feed strings to the builders, as an array or one at a time from a source, and
 * compare the resulting text exactly. Every test also checks how many messages were captured.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file_runner.h"
#include "qkdsys.h"
#include "script_run.h"

namespace {

class ExpressionTexts : public ScriptRun {};

// The float cells of a column.
std::vector<float> Values(const COL* column) {
  std::vector<float> values;
  for (int32_t b = 0; b < DsGetBlockCount(column); ++b) {
    const auto* block = static_cast<const float*>(DsLockBlockForReading(column, b));
    // A block that locks as null adds no cells, so it shows up as a shorter vector. The cast is
    // unchecked, so pass float columns only.
    for (int32_t k = 0; block && k < DsGetBlockLength(column, b); ++k) values.push_back(block[k]);
  }
  return values;
}

TEST_F(ExpressionTexts, AnExpressionGivesItsColumnToTheCaller) {
  ASSERT_EQ(Run("FLOATCOL x[3] = 2;"), 1);
  // The slot starts at a real unit, so the null seen afterwards proves that the call wrote it.
  CodeUnit dummy;
  CodeUnit* slot = &dummy;
  COL* column = EvalExpressionString("x", &slot);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(Values(column), (std::vector<float>{2, 2, 2}));
  DsReleaseObject(&column);
  // A scalar is no column; nothing of it stays behind.
  EXPECT_EQ(EvalExpressionString("\"text\"", &slot), nullptr);
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(ExpressionTexts, TextsOver1024CharactersAreRefused) {
  ASSERT_EQ(Run("FLOATCOL x[3] = 2;"), 1);
  CodeUnit* slot = nullptr;
  // One letter and 1023 blanks make exactly 1024 characters, which still evaluates; the blank
  // added below makes 1025.
  std::string text = "x" + std::string(1023, ' ');
  COL* column = EvalExpressionString(text.c_str(), &slot);
  EXPECT_NE(column, nullptr);
  DsReleaseObject(&column);
  EXPECT_EQ(messages_.Count(), 0u);
  text += ' ';
  EXPECT_EQ(EvalExpressionString(text.c_str(), &slot), nullptr);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
  ResetRunStop();
}

// Hands out the texts in order.
class Texts : public CQkSequenceSource {
 public:
  explicit Texts(std::vector<const char*> texts) : texts_(std::move(texts)) {}
  // Once the texts run out it hands out empty strings, so reading on never leaves the vector.
  void NextText(const char** text) override { *text = next_ < texts_.size() ? texts_[next_++] : ""; }

 private:
  std::vector<const char*> texts_;
  size_t next_ = 0;
};

TEST_F(ExpressionTexts, AddSeqLines) {
  const char* x[5] = {"x", "10", "1", "auto", "2"};
  std::string line;
  int32_t count = 0;
  EXPECT_EQ(MakeAddSeqLine(&line, x, &count), 0);
  EXPECT_EQ(line, "x = addseq(10, 1, 2);\r\n");
  EXPECT_EQ(count, 10);
  // A numeric name becomes a column reference, 3 giving \3, and * leaves a member open just as
  // auto does.
  const char* number[5] = {"3", "4", "0", "*", "0.5"};
  EXPECT_EQ(MakeAddSeqLine(&line, number, &count), 0);
  EXPECT_EQ(line, "\\3 = addseq(4, 0, 0.5);\r\n");
  // Two members left open: reported, nothing written.
  const char* open[5] = {"y", "auto", "1", "auto", "2"};
  line = "kept";
  EXPECT_NE(MakeAddSeqLine(&line, open, &count), 0);
  EXPECT_EQ(line, "kept");
  EXPECT_EQ(messages_.Count(), 1u);
  ResetRunStop();
}

TEST_F(ExpressionTexts, SequenceScripts) {
  // Each row holds five texts for the first column, a grid flag, five for the second, a sheet name
  // and closing script text. In the grid row each line also carries the other column's count: 4
  // for x, -3 for y.
  const struct {
    std::vector<const char*> texts;
    const char* script;
  } cases[] = {
      // A grid of the two columns.
      {{"x", "3", "1", "auto", "1", "1", "y", "4", "0", "auto", "0.5", "", ""},
       "x = addseq(3, 1, 1, 4);\r\ny = addseq(4, 0, 0.5, -3);\r\n"},
      {{"x", "3", "1", "auto", "1", "0", "\x01", "", "", "", "", "S", "a = 1  "}, "x = addseq(3, 1, 1);\r\na = 1;"},
      {{"", "", "", "", "", "", "", "", "", "", "", "", "a = 1;  "}, "a = 1;  "},
      {{"", "", "", "", "", "", "", "", "", "", "", "", "   "}, ""},
      {{"", "", "", "", "", "", "", "", "", "", "", "Grid", ""}, "Create DataSheet Name = Grid;\r\n"},
  };
  for (const auto& c : cases) {
    Texts source(c.texts);
    std::string script = "old";
    EXPECT_EQ(BuildSequenceScript(&script, &source), 1);
    EXPECT_EQ(script, c.script);
  }
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(ExpressionTexts, NamesThatWouldChangeTheScriptAreRefused) {
  const struct {
    std::vector<const char*> texts;
    int message;
    const char* name;
  } cases[] = {
      {{"x;y", "3", "1", "auto", "1", "", "", "", "", "", "", "", ""}, 55, "x;y"},
      {{"x", "3", "1", "auto", "1", "", "a b", "3", "1", "auto", "1", "", ""}, 55, "a b"},
      {{"x*", "3", "1", "auto", "1", "", "", "", "", "", "", "", ""}, 55, "x*"},
      {{"x", "3", "1", "auto", "1", "", "", "", "", "", "", "S; x = 1", ""}, kDsBadSheetName, "S; x = 1"},
  };
  for (const auto& c : cases) {
    messages_.Clear();
    Texts source(c.texts);
    // A refusal empties the script, whereas MakeAddSeqLine keeps its old line. In the second row
    // the valid x line is dropped too.
    std::string script = "old";
    EXPECT_EQ(BuildSequenceScript(&script, &source), 0) << c.name;
    EXPECT_EQ(script, "") << c.name;
    ASSERT_EQ(messages_.Count(), 1u) << c.name;
    EXPECT_EQ(messages_.Last().number, c.message) << c.name;
    EXPECT_EQ(messages_.Last().argument, c.name);
    EXPECT_EQ(messages_.Last().line, 0);
    EXPECT_EQ(messages_.Last().column, 0);
    ResetRunStop();
  }
}

}  // namespace
