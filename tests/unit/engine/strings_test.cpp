/*
 * Checks the engine's small text helpers: name comparison, bounded copies and appends, keyword
 * search, allocated copies, output and the message prefix. How names compare is a shared setting
 * that a NameCompares object holds for its scope; NameCompare and FindKeyword follow it, so their
 * tests create one first. The tests of DupString and OutputText likewise set up the state those
 * calls use: a position, a failing allocation or an output target.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/strings.h"
#include "engine_support.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

TEST(NameCompare, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(FoldedNameCompare("Abs", "aBS"), 0);
  EXPECT_LT(FoldedNameCompare("abc", "abd"), 0);
  EXPECT_GT(FoldedNameCompare("b", "A"), 0);
  EXPECT_LT(FoldedNameCompare("ab", "abc"), 0);
  // "[" lies between "Z" and "a": after "Z" exactly, before it folded.
  EXPECT_GT(ExactNameCompare("[", "Z"), 0);
  // Folding goes to lower case: "Z" becomes "z" (0x7A), which is above "[" (0x5B). Folding to
  // upper case would turn this order round.
  EXPECT_LT(FoldedNameCompare("[", "Z"), 0);
  // UTF-8 bytes compare unsigned and are never folded.
  EXPECT_NE(FoldedNameCompare("\xC3\x84", "\xC3\xA4"), 0);  // Ä, ä
  EXPECT_GT(FoldedNameCompare("\xC3\xA4", "z"), 0);
  EXPECT_EQ(FoldedNameCompareN("ABCx", "abcy", 3), 0);
  EXPECT_NE(FoldedNameCompareN("ABCx", "abcy", 4), 0);
  // The count is an upper limit; the comparison ends at the terminating zero even when the count
  // goes on to 10.
  EXPECT_EQ(FoldedNameCompareN("ab", "ab", 10), 0);
  EXPECT_NE(ExactNameCompare("Abs", "abs"), 0);
}

TEST(NameCompare, HooksFollowTheSwitch) {
  {
    // The block ends the exact setting before the folded one begins.
    NameCompares exact(true);
    EXPECT_TRUE(NameComparesAreExact());
    EXPECT_NE(NameCompare("ABS", "abs"), 0);
    EXPECT_NE(NameCompareN("ABS", "abs", 2), 0);
  }
  NameCompares folded(false);
  EXPECT_EQ(NameCompare("ABS", "abs"), 0);
  EXPECT_EQ(NameCompareN("ABx", "aby", 2), 0);
}

TEST(StringHelpers, BoundedCopyAndAppend) {
  char d[16] = "zzzzzzzzzzzzzzz";
  // The size comes first and includes the terminating zero, so 5 keeps four characters.
  CopyStringBounded(5, d, "abcdef");
  EXPECT_STREQ(d, "abcd");
  CopyStringBounded(5, d, "abc");
  EXPECT_STREQ(d, "abc");

  char s[16] = "abc";
  // The size is that of the whole buffer, not of the room left: of 8 bytes "abc" and the zero take
  // 4, so "defg" fits and "h" is dropped.
  AppendStringBounded(8, s, "defgh");
  EXPECT_STREQ(s, "abcdefg");
  char t[16] = "abc";
  AppendStringBounded(8, t, "de");
  EXPECT_STREQ(t, "abcde");
}

TEST(StringHelpers, AppendCutsTextsLongerThan16Bits) {
  // The lengths' sum would wrap below the buffer size in 16 bits.
  std::string text(65530, 'x');
  char buffer[8] = "abc";
  // As a signed 16-bit number 3 + 65530 would be -3 and seem to fit into 8 bytes.
  AppendStringBounded(sizeof buffer, buffer, text.c_str());
  EXPECT_STREQ(buffer, "abcxxxx");
}

TEST(StringHelpers, FindKeyword) {
  const char* const list[] = {"on", "", "off", nullptr};
  NameCompares folded(false);
  EXPECT_EQ(FindKeyword("on", list), 0);
  EXPECT_EQ(FindKeyword("off", list), -1);  // the empty entry ends the list
  EXPECT_EQ(FindKeyword("ON", list), 0);
  // The folded setting is still in scope here; the newer object decides.
  NameCompares exact(true);
  EXPECT_EQ(FindKeyword("ON", list), -1);
  EXPECT_EQ(FindKeyword("on", list), 0);
}

TEST(StringHelpers, DupString) {
  char* copy = DupString("text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  UtlFree(copy);

  CurrentPosition position(3, 14);
  MessageCapture messages;
  // The next allocation fails, so DupString has to return null and report once, at the position
  // set above.
  UtlFailNextAllocations(1);
  EXPECT_EQ(DupString("text"), nullptr);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 45504);
  EXPECT_EQ(messages.Last().line, 3);
  EXPECT_EQ(messages.Last().column, 14);
}

TEST(StringHelpers, OutputTextGoesToTheCurrentTarget) {
  CQkCaptureSink* sink = new CQkCaptureSink;
  // This reference keeps the sink alive after it stops being the target, so its text can still be
  // read below. The next line holds the earlier target in the same way until it is put back.
  UtlRef<CQkObject> hold(sink);
  UtlRef<CQkObject> before(UtlGetOutputTarget());
  UtlSetOutputTarget(sink);
  OutputText("one ");
  OutputText("two");
  UtlSetOutputTarget(before.get());
  EXPECT_EQ(sink->Text(), "one two");
}

TEST(MessagePrefix, CutTo63BytesOnACharacterBoundary) {
  InterpContext context;
  SetMessagePrefix(&context, "Command: CaseSen, Subcommand: ");
  EXPECT_EQ(context.messagePrefix, "Command: CaseSen, Subcommand: ");
  SetMessagePrefix(&context, std::string(70, 'a'));
  EXPECT_EQ(context.messagePrefix, std::string(63, 'a'));
  // A two-byte character straddling byte 63 is left out whole.
  SetMessagePrefix(&context, std::string(62, 'a') + "\xC3\xA4" + "b");
  EXPECT_EQ(context.messagePrefix, std::string(62, 'a'));
}

}  // namespace
