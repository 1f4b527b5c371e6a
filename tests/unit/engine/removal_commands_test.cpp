/*
 * Feeds name texts to DataSheetRemovalCommand and compares the bytes it adds to the current
 * frame's unit with bytes assembled by hand. The fixture lends its own unit to the frame for the
 * length of a test. Bad texts must leave the unit empty and report a position, and making a sheet
 * current also acts at once, while compiling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler.h"
#include "commands/removal_commands.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

// A unit being compiled: the current frame's unit while the test runs.
class NameCommands : public RunningContext {
 protected:
  void SetUp() override {
    RunningContext::SetUp();
    // Comes after the base set-up, which provides the context and its frame.
    context_->currentFrame->unit = code_.Unit();
  }
  void TearDown() override {
    // The unit belongs to code_, so the frame lets go of it before the context is torn down.
    context_->currentFrame->unit = nullptr;
    RunningContext::TearDown();
  }
  // The code the instructions for these names and this instruction make.
  std::vector<uint8_t> Expected(std::initializer_list<const char*> names, Instruction instruction) {
    CodeAssembler expected;
    // One string constant and one instruction for each name, in the order of the text.
    for (const char* name : names) expected.ConstantString(name).Op(instruction);
    return Code(expected.Unit());
  }
  static std::vector<uint8_t> Code(const CodeUnit* unit) {
    const auto* bytes = static_cast<const uint8_t*>(unit->code->data);
    // A copy, so resetting the unit's count later does not change it.
    return std::vector<uint8_t>(bytes, bytes + unit->code->count);
  }

  CodeAssembler code_;
};

TEST_F(NameCommands, OpenDSCompilesOneGroupOfInstructionsPerName) {
  struct Case {
    const char* text;
    std::initializer_list<const char*> names;
  };
  // Names may stand alone, in braces with commas or line breaks between them, or after "datasheet
  // =".
  for (const Case& c : {Case{"{A, B}", {"A", "B"}}, Case{"C", {"C"}}, Case{"datasheet = D", {"D"}},
                        Case{"{E\n F}", {"E", "F"}}}) {
    // Discards the code of the previous case, so the comparison covers this text alone.
    code_.Unit()->code->count = 0;
    MessageCapture messages;
    EXPECT_EQ(DataSheetRemovalCommand(c.text, 1, 8, kOpenDataSheets), 1) << c.text;
    EXPECT_EQ(Code(code_.Unit()), Expected(c.names, Instruction::CREATE_DATASHEET)) << c.text;
    EXPECT_EQ(messages.Count(), 0u);
  }
}

TEST_F(NameCommands, BadNameTextsAreReportedAndCompileNothing) {
  struct Case {
    const char* text;
    int number;
    const char* argument;
    int column;
  };
  // The text starts at column 8 and the reported column is 8 plus an offset: B in "A B" is at
  // offset 2, hence 10, and B in "A {B}" at offset 3, hence 11.
  for (const Case& c : {Case{"A B", 73, "B", 10}, Case{"datasheet D", 64, "", 8}, Case{"A {B}", 73, "", 11}}) {
    code_.Unit()->code->count = 0;
    MessageCapture messages;
    EXPECT_EQ(DataSheetRemovalCommand(c.text, 1, 8, kOpenDataSheets), 0) << c.text;
    ASSERT_EQ(messages.Count(), 1u) << c.text;
    EXPECT_EQ(messages.Last().number, c.number) << c.text;
    EXPECT_EQ(messages.Last().argument, c.argument) << c.text;
    EXPECT_EQ(messages.Last().line, 1);
    EXPECT_EQ(messages.Last().column, c.column) << c.text;
    EXPECT_EQ(code_.Unit()->code->count, 0u);
  }
}

TEST_F(NameCommands, CurrentDSMakesAnExistingSheetCurrentWhileCompiling) {
  int16_t other = 0;
  ASSERT_EQ(DsNewDataSheet(context_->dataSet, "Other", &other, -1), 0);
  // Starts from the other sheet, so that the change made by the command can be seen.
  ASSERT_EQ(SetCurrentDataSheet(sheet_), 0);
  EXPECT_EQ(DataSheetRemovalCommand("Other", 1, 11, kCurrentDataSheet), 1);
  EXPECT_EQ(FetchCurrentDataSheet(), other);
  EXPECT_EQ(Code(code_.Unit()), Expected({"Other"}, Instruction::SET_CURRENTDS));
  // A sheet still to come is no error while compiling.
  code_.Unit()->code->count = 0;
  MessageCapture messages;
  EXPECT_EQ(DataSheetRemovalCommand("Later", 1, 11, kCurrentDataSheet), 1);
  EXPECT_EQ(messages.Count(), 0u);
  // The unknown name left the current sheet as it was, but its instruction is still compiled.
  EXPECT_EQ(FetchCurrentDataSheet(), other);
  EXPECT_EQ(Code(code_.Unit()), Expected({"Later"}, Instruction::SET_CURRENTDS));
}

}  // namespace
