// The text operators and built-ins: the number conversions both ways, the
// orders and joins of cells and scalars, case changes, REPLACE, and the
// column types each built-in refuses. Blocks hold eight floats or one text.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "builtins/string_functions.h"
#include "builtins/string_operators.h"
#include "column_support.h"
#include "qkutl.h"

namespace {

using Strings = std::vector<std::string>;

// This is the bit pattern with all 32 bits set, which is a NaN. It compares unequal even to
// itself, so checks against it go through the bits.
const float kM = std::bit_cast<float>(0xFFFFFFFFu);
const float kInf = std::numeric_limits<float>::infinity();

// The whole text has to be a number: what follows one is not skipped, so "12.5 " and "1 2" are
// missing, not 12.5 and 1. White space in front means the six ASCII characters; the UTF-8 no-break
// space before "1" is refused.
TEST(ParseFLOATText, TakesOnlyADecimalNumberWithLeadingWhiteSpace) {
  struct Case {
    const char* text;
    float value;  // kM: missing
  };
  const Case cases[] = {
      {" 12.5", 12.5f}, {"\t\n\v\f\r3", 3}, {"+7", 7}, {"-.5", -0.5f}, {"5.", 5}, {"+.5e1", 5}, {"1E3", 1000},
      {"2e-1", 0.2f}, {"0.1", 0.1f}, {"3.4028235e38", 3.4028235e38f}, {"0001", 1},
      // Beyond the float range: an infinity; below it, zero.
      {"1e39", kInf}, {"-1e39", -kInf}, {"1e400", kInf}, {"1e-50", 0.0f},
      // Anything else is missing.
      {"", kM}, {" ", kM}, {".", kM}, {"-", kM}, {"-.", kM}, {"12.5 ", kM}, {"12,5", kM}, {"1 2", kM}, {"1e", kM},
      {"1e+", kM}, {"e5", kM}, {"inf", kM}, {"nan", kM}, {"-infinity", kM}, {"0x10", kM}, {"1.5.2", kM},
      {"++1", kM}, {"\xC2\xA0" "1", kM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing bits lets a missing value match the expected one, and it also tells 0 from -0 in
    // the case of "1e-50".
    EXPECT_EQ(std::bit_cast<uint32_t>(ParseFLOATText(c.text)), std::bit_cast<uint32_t>(c.value));
  }
  EXPECT_EQ(std::bit_cast<uint32_t>(ParseFLOATText(nullptr)), 0xFFFFFFFFu);
  // -0 equals 0 as a number, so the sign bit alone shows that the minus was kept.
  EXPECT_TRUE(std::signbit(ParseFLOATText("-0")));
}

// The size includes the terminating zero: 32 leaves 31 characters and 1 leaves just the empty
// text. Ties go to the even digit, so with no decimals 2.5 gives "2" and 3.5 gives "4". A negative
// count of decimals means six. Missing gives an empty text, while a NaN with other bits is written
// as "-nan".
TEST(FormatFLOAT, WritesFixedDecimalsCutToTheRoomGiven) {
  struct Case {
    float value;
    int32_t decimals;
    size_t size;
    std::string text;
  };
  const std::string ones = "340282346638528859811704183484516925440";  // the largest float
  const Case cases[] = {
      {1.5f, 2, 256, "1.50"}, {kM, 2, 256, ""}, {2.5f, 0, 256, "2"}, {3.5f, 0, 256, "4"},
      {0.1f, 10, 256, "0.1000000015"}, {1.5f, -1, 256, "1.500000"}, {1.5f, INT32_MIN + 1, 256, "1.500000"},
      {-0.0f, 1, 256, "-0.0"}, {kInf, 3, 256, "inf"}, {-kInf, 0, 256, "-inf"},
      {std::bit_cast<float>(0xFFFFFFFCu), 1, 256, "-nan"},
      {3.4028235e38f, 2, 256, ones + ".00"},
      // A cell keeps 31 bytes, a scalar text 255, whatever the count asks.
      {3.4028235e38f, 2, 32, ones.substr(0, 31)}, {1e35f, 2, 32, "1000000040918478759629753193752"},
      {1.0f, 300, 256, "1." + std::string(253, '0')}, {1.0f, INT32_MAX, 256, "1." + std::string(253, '0')},
      {0.0f, 3, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.decimals) + " " + std::to_string(c.size));
    // The buffer is eight bytes longer than the size handed over, so a write just past the room
    // hits an 'x' that is checked below.
    std::vector<char> out(c.size + 8, 'x');
    size_t length = FormatFLOAT(c.value, c.decimals, out.data(), c.size);
    EXPECT_EQ(std::string(out.data()), c.text);
    // The length returned is that of the cut text, not the length wanted as snprintf would give:
    // the largest float with two decimals needs 42 characters, and in 32 bytes the result is 31.
    EXPECT_EQ(length, c.text.size());
    EXPECT_EQ(out[c.size], 'x');  // nothing past the room
  }
  // The smallest float has 149 exact decimals; the ones after them are 0.
  char out[256];
  // Bit pattern 1 is 2 to the power -149. "0." and 160 decimals make 162 characters; decimal k
  // stands at index k + 1, so index 148 begins decimals 147 to 149, "125", and 11 zeros follow.
  FormatFLOAT(std::bit_cast<float>(1u), 160, out, sizeof out);
  std::string text = out;
  ASSERT_EQ(text.size(), 162u);
  EXPECT_EQ(text.substr(0, 47), "0.000000000000000000000000000000000000000000001");
  EXPECT_EQ(text.substr(148), "125" + std::string(11, '0'));
}

TEST(TextCells, JoinsAndAppendsKeepThirtyOneBytesOnACharacterBoundary) {
  char cell[32];
  // The 36 characters are cut to 31, which leaves the last byte of the cell for the terminating
  // zero.
  CopyToSTRINGCell(cell, "abcdefghijklmnopqrstuvwxyz0123456789");
  EXPECT_STREQ(cell, "abcdefghijklmnopqrstuvwxyz01234");
  CopyToSTRINGCell(cell, "abcdefghijklmnopqrstuvwxyz012");
  AppendToSTRINGCell(cell, "\xE2\x82\xAC");  // 3 bytes do not fit after 29
  EXPECT_STREQ(cell, "abcdefghijklmnopqrstuvwxyz012");
  // Two bytes after 29 make exactly 31, so this character goes in whole.
  AppendToSTRINGCell(cell, "\xC3\xA9");
  EXPECT_STREQ(cell, "abcdefghijklmnopqrstuvwxyz012\xC3\xA9");
  AppendToSTRINGCell(cell, "x");
  EXPECT_EQ(std::strlen(cell), 31u);
  // A null source empties the cell and leaves nothing of the old text.
  CopyToSTRINGCell(cell, nullptr);
  EXPECT_STREQ(cell, "");

  // Unlike a cell, a join of scalars has no 31-byte limit. The result is a new allocation that the
  // caller gives back with UtlFree, and a null operand counts as an empty text.
  char* joined = ConcatStrings("abcdefghijklmnopqrst", "abcdefghijklmnopqrst");
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(std::strlen(joined), 40u);
  UtlFree(joined);
  joined = ConcatStrings(nullptr, "b");
  EXPECT_STREQ(joined, "b");
  UtlFree(joined);
}

// Runs each case behind one common opening that fills the columns s and t. Their rows differ on
// purpose: in the last letter, in case, in length ("ab" against "abc"), in a byte above 0x7F
// against "z", and not at all.
class TextOperators : public SmallBlockScripts {
 protected:
  struct Case {
    const char* text;
    const char* column;
    Strings cells;
  };
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      Clear();
      // The case's text is joined to the opening and run as one script, so it can use s and t
      // without declaring them. A run that succeeds returns 1.
      EXPECT_EQ(Run(std::string("DATASHEET S; STRINGCOL s[5], t[5];"
                                "s[1] = \"abc\"; s[2] = \"ABC\"; s[3] = \"ab\"; s[4] = \"\xC3\xA9\"; s[5] = \"b\";"
                                "t[1] = \"abd\"; t[2] = \"abc\"; t[3] = \"abc\"; t[4] = \"z\"; t[5] = \"b\";") +
                    c.text),
                1);
      EXPECT_EQ(Cells("S", c.column), c.cells);
      // A run can return 1 and still have reported something, so the messages are checked as well.
      EXPECT_EQ(Reported(), Strings{});
    }
  }
};

// Row 4 shows the unsigned order: "é" begins with 0xC3, which is 195 unsigned but negative as a
// signed char, and it has to come after "z". With the scalar on the left the order must turn round
// too: s < "abc" holds in rows 2 and 3, "abc" < s in rows 4 and 5.
TEST_F(TextOperators, CellsCompareByUnsignedBytes) {
  const std::vector<Case> cases = {
      {"FLOATCOL r = s < t;", "r", {"1", "1", "1", "0", "0"}},
      {"FLOATCOL r = s <= t;", "r", {"1", "1", "1", "0", "1"}},
      {"FLOATCOL r = s > t;", "r", {"0", "0", "0", "1", "0"}},
      {"FLOATCOL r = s >= t;", "r", {"0", "0", "0", "1", "1"}},
      {"FLOATCOL r = s == t;", "r", {"0", "0", "0", "0", "1"}},
      {"FLOATCOL r = s != t;", "r", {"1", "1", "1", "1", "0"}},
      // A cell against a scalar on either side.
      {"FLOATCOL r = s < \"abc\";", "r", {"0", "1", "1", "0", "0"}},
      {"FLOATCOL r = \"abc\" < s;", "r", {"0", "0", "0", "1", "1"}},
      {"FLOATCOL r = s >= \"b\";", "r", {"0", "0", "0", "1", "1"}},
      {"FLOATCOL r = \"b\" >= s;", "r", {"1", "1", "1", "0", "1"}},
      {"FLOATCOL r = s > \"ab\";", "r", {"1", "0", "0", "1", "1"}},
      {"FLOATCOL r = \"ab\" > s;", "r", {"0", "1", "0", "0", "0"}},
      {"FLOATCOL r = s <= \"ab\";", "r", {"0", "1", "1", "0", "0"}},
      {"FLOATCOL r = \"ab\" <= s;", "r", {"1", "0", "1", "1", "1"}},
      {"FLOATCOL r = s == \"ab\";", "r", {"0", "0", "1", "0", "0"}},
      {"FLOATCOL r = \"b\" == s;", "r", {"0", "0", "0", "0", "1"}},
      {"FLOATCOL r = s != \"b\";", "r", {"1", "1", "1", "1", "0"}},
      {"FLOATCOL r = \"b\" != s;", "r", {"1", "1", "1", "1", "0"}},
  };
  Check(cases);
  Clear();
  // The results alternate between 1 and 0, so a comparison that is turned round changes the text.
  // The last two place the empty text before "a".
  ASSERT_EQ(Run("Print \"a\" == \"a\", \"a\" != \"a\", \"a\" <= \"b\", \"b\" <= \"a\", \"a\" >= \"\", \"\" > \"a\" .;"), 1);
  EXPECT_EQ(output_.Text(), "101010\n");  // longs print without padding
}

// The result's place sets the limit: a column cell holds 31 bytes, a STRING variable takes the
// whole join.
TEST_F(TextOperators, JoinsOfCellsAreCutAndJoinsOfScalarsAreWhole) {
  const std::vector<Case> cases = {
      {"STRINGCOL j = s + t;", "j", {"abcabd", "ABCabc", "ababc", "\xC3\xA9z", "bb"}},
      {"STRINGCOL j = s + \"!\";", "j", {"abc!", "ABC!", "ab!", "\xC3\xA9!", "b!"}},
      {"STRINGCOL j = \"!\" + s;", "j", {"!abc", "!ABC", "!ab", "!\xC3\xA9", "!b"}},
      {"s += t; s += \"#\";", "s", {"abcabd#", "ABCabc#", "ababc#", "\xC3\xA9z#", "bb#"}},
            // The second é does not fit after 30 bytes; one byte more does.
      {"STRINGCOL u[2] = \"abcdefghijklmnopqrstuvwxyz01\"; u += \"\xC3\xA9\xC3\xA9\"; STRINGCOL j = u + u;", "j",
       {"abcdefghijklmnopqrstuvwxyz01\xC3\xA9" "a", "abcdefghijklmnopqrstuvwxyz01\xC3\xA9" "a"}},
  };
  Check(cases);
  Clear();
  // Here a is both source and target, and its 20 bytes become 40, more than a cell could hold. The
  // value of (b += "y") is the new text, and b read after it in the same Print is already changed,
  // hence "xy" twice.
  ASSERT_EQ(Run("STRING a = \"abcdefghijklmnopqrst\"; a += a; Print a .; STRING b = \"x\"; Print \"<\", (b += \"y\"), b .;"),
            1);
  EXPECT_EQ(output_.Text(), "abcdefghijklmnopqrstabcdefghijklmnopqrst\n<xyxy\n");
}

// Case changes leave "é" alone. Without a count ftos writes no decimals, so -0.5 gives "-0" and
// 0.5 gives "0". A text given to replace must equal the whole cell: "ab" is replaced, "abc" is
// not. With a column of flags, -1 replaces just as 1 and 3 do.
TEST_F(TextOperators, CaseChangesConversionsAndReplaceWorkOnEveryCell) {
  const std::vector<Case> cases = {
      {"STRINGCOL j = uppercase(s);", "j", {"ABC", "ABC", "AB", "\xC3\xA9", "B"}},
      {"STRINGCOL j = lowercase(s);", "j", {"abc", "abc", "ab", "\xC3\xA9", "b"}},
      {"STRINGCOL n[4] = \"1e3\"; n[2] = \" -2.5\"; n[3] = \"x\"; n[4] = \"\"; FLOATCOL f = stof(n);", "f",
       {"1000", "-2.5", "M", "M"}},
      {"FLOATCOL f = addseq(3, -0.5, 1); f[3] = MISSING; STRINGCOL j = ftos(f);", "j", {"-0", "0", ""}},
      {"FLOATCOL f = addseq(2, 1e35, 0); STRINGCOL j = ftos(f, 2.9);", "j",
       {"1000000040918478759629753193752", "1000000040918478759629753193752"}},
      {"STRINGCOL j = replace(s, \"ab\", \"\xC3\xA9\");", "j", {"abc", "ABC", "\xC3\xA9", "\xC3\xA9", "b"}},
      {"STRINGCOL j = replace(s, \"abcdefghijklmnopqrstuvwxyz01234567\", \"no\");", "j",
       {"abc", "ABC", "ab", "\xC3\xA9", "b"}},
      // A flag that is 0, missing or infinite keeps the cell.
      {"FLOATCOL f = addseq(5, -1, 1); f[2] = 1 / 0.0; f[4] = MISSING; STRINGCOL j = replace(s, f, \"z\");", "j",
       {"z", "ABC", "z", "\xC3\xA9", "z"}},
  };
  Check(cases);
  Clear();
  // The third item is still "MiX", so the functions leave their argument unchanged. The number
  // from stof is padded to ten characters; the text from ftos follows it without padding.
  ASSERT_EQ(Run("STRING t = \"MiX\"; Print uppercase(t), lowercase(t), t, stof(\"2.5\"), ftos(2.5, 1) .;"), 1);
  EXPECT_EQ(output_.Text(), "MIXmixMiX       2.52.5\n");
}

// The run-time look-up finds no form for these types (141); the handlers
// refuse them themselves all the same.
TEST_F(TextOperators, BuiltInsRefuseColumnsOfTheOtherTypeAndRowCountsThatDiffer) {
  struct Refusal {
    const char* opcode;
    char column;  // the type of the column argument
    Strings reported;
  };
  const Refusal cases[] = {
      {"UPPERCASES", 'F', {"75 invalid data types"}}, {"LOWERCASES", 'F', {"75 invalid data types"}},
      {"STOFS", 'F', {"75 invalid data types"}},      {"FTOSF", 'S', {"75 invalid data types"}},
  };
  // These columns have to outlast Clear(), because the cases below use f and s without declaring
  // them again.
  ASSERT_EQ(Run("DATASHEET S; FLOATCOL f = addseq(2); STRINGCOL s[2] = \"1\";"), 1);
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.opcode);
    Clear();
    // The case before this one ended in an error, so the run stop is reset first for this case to
    // run on its own.
    UtlResetRunStop();
    // Code put together by hand with a fixed opcode goes straight to the handler, without a
    // look-up by argument type.
    CodeAssembler code;
    code.Push(code.ColumnVariable(c.column == 'F' ? "f" : "s", c.column)).Call(code.Fixed(c.opcode));
    EXPECT_EQ(Execute(code), -1);
    EXPECT_EQ(Reported(), c.reported);
    // The refusal leaves the stack one deep, as it was after the single push.
    EXPECT_EQ(StackCount(), 1u);
  }
  // The s declared above has two rows, while g and t have three, so each of these meets a
  // difference in row counts.
  const char* unequal[] = {
      "FLOATCOL g = addseq(3); Print replace(s, g, \"z\");",
      "STRINGCOL t[3] = \"1\"; Print s == t;",
      "STRINGCOL t[3] = \"1\"; Print s + t;",
  };
  for (const char* text : unequal) {
    SCOPED_TRACE(text);
    Clear();
    UtlResetRunStop();
    EXPECT_EQ(Run(text), -1);
    // The message number is followed by a blank and an empty argument.
    EXPECT_EQ(Reported(), Strings{"157 "});
    // The difference is found before Print has written anything.
    EXPECT_EQ(output_.Text(), "");
  }
}

// Both counts of decimals are far more than 255 bytes can hold. 1e38 as a float has 38 digits,
// which with the point make 39 bytes, so 216 zeros fill the rest; "0.5" takes 3 bytes and leaves
// 252.
TEST_F(TextOperators, AScalarTextOfAnyCountOfDecimalsIsCutAt255Bytes) {
  ASSERT_EQ(Run("Print ftos(1e38, 300) .; Print ftos(0.5, 1e9) .;"), 1);
  std::string want = "99999996802856924650656260769173209088." + std::string(255 - 39, '0') + "\n" + "0." +
                     "5" + std::string(252, '0') + "\n";
  EXPECT_EQ(output_.Text(), want);
}

}  // namespace
