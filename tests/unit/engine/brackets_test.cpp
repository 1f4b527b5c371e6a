// Bracket indexing of float and text columns run as scripts, and the
// handlers called on a stack laid out by hand: the elements changed, what
// is reported for an element number a column does not take, and columns
// shared with other variables left as they were. Blocks hold eight floats
// or one text, so that index columns and text columns cross blocks.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "column_support.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

using Strings = std::vector<std::string>;

// A script, then the cells of the named column, the messages and the output.
struct Case {
  const char* text;
  const char* column;
  Strings cells;
  std::vector<Report> reports;
  const char* output;
};

class Brackets : public SmallBlockScripts {
 protected:
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      Clear();
      Run(std::string("DATASHEET S; FLOATCOL c = addseq(5) * 10;\n") + c.text);
      EXPECT_EQ(Cells("S", c.column), c.cells);
      EXPECT_EQ(Reports(), c.reports);
      EXPECT_EQ(output_.Text(), c.output);
    }
  }
  static Strings Texts(const COL* column) {
    Strings rows;
    for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
      const auto* cells = static_cast<const char*>(DsLockBlockForReading(column, b));
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) rows.emplace_back(cells + 32 * k);
      DsUnlockBlock(column, b);
    }
    return rows;
  }
  static Strings Floats(const COL* column) {
    Strings rows;
    for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
      const auto* cells = static_cast<const float*>(DsLockBlockForReading(column, b));
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(cells[k]));
        rows.push_back(std::bit_cast<uint32_t>(cells[k]) == 0xFFFFFFFFu ? "M" : text);
      }
      DsUnlockBlock(column, b);
    }
    return rows;
  }
};

TEST_F(Brackets, CompoundFormsChangeTheElementsTheyName) {
  const std::vector<Case> cases = {
      // A long index with a float value, then with a long value (the power
      // by a long is the integer power).
      {"c[2] -= 5; c[3] *= 2.0; c[4] /= 0.0; c[5] %= 3; c[1] ^= 0.5;", "c",
       {"3.16228", "15", "60", "inf", "2"}, {}, ""},
      {"c[1] += 2; c[2] -= 2; c[3] *= 2; c[4] /= 4; c[5] %= 7; c[1] ^= 2;", "c",
       {"144", "18", "60", "10", "1"}, {}, ""},
      {"c[3] %= 0; c[4] %= 3;", "c", {"10", "20", "M", "1", "50"}, {}, ""},
      // The integer power takes the whole 32-bit exponent.
      {"c = 0.5; c[1] = 2; FLOATCOL k = addseq(2); c[k] ^= 65536; c[3] ^= -65536;", "c",
       {"inf", "0", "inf", "0.5", "0.5"}, {}, ""},
      // An index column: rounded half away from zero; a row out of range
      // changes nothing and says nothing.
      {"FLOATCOL k = addseq(3, 0, 2.5); FLOATCOL v = addseq(3); c[k] += v; c[k] -= 1.5; c[k] *= 2; c[k] /= v;",
       "c", {"10", "20", "30.5", "40", "34.3333"}, {}, ""},
      {"FLOATCOL k = addseq(3, 9, -4); c[k] %= 7; c[k] ^= 0.5;", "c", {"1.73205", "20", "30", "40", "1"}, {}, ""},
      {"FLOATCOL k = addseq(2, 2, 0); FLOATCOL v = addseq(2, 0.5, 0); c[k] ^= v;", "c",
       {"10", "2.11474", "30", "40", "50"}, {}, ""},
      // Increments: ++c[k] and c[k]++ change each row named; the post form
      // gives the column as it was, a long index the element's value.
      {"FLOATCOL k = addseq(2, 1, 6); ++c[k]; c[k]--; Print c[k]++; Print c[1]--, c[1], --c[2], c[3]++ .;", "c",
       {"10", "19", "31", "40", "50"}, {},
       "              10\n              20\n              30\n              40\n              50\n"
       "        11        10        19        30\n"},
  };
  Check(cases);
}

TEST_F(Brackets, ElementsOfAColumnSharedWithAnotherVariableChangeOnlyInTheirOwn) {
  const std::vector<Case> cases = {
      {"FLOATCOL y = c; c[2] += 1; c[3]++; FLOATCOL k = addseq(1, 4, 0); c[k]++; c[k] -= 10; c[5] = 0;", "y",
       {"10", "20", "30", "40", "50"}, {}, ""},
      {"FLOATCOL y = c; FLOATCOL k = addseq(2, 1, 1); c[k] = 0; y[k] = 7; ++y[k];", "c",
       {"0", "0", "30", "40", "50"}, {}, ""},
      {"STRINGCOL s[3] = \"a\"; STRINGCOL t = s; FLOATCOL k = addseq(1, 3, 0); s[1] = \"b\"; s[k] += \"c\";", "t",
       {"a", "a", "a"}, {}, ""},
  };
  Check(cases);
}

TEST_F(Brackets, AnElementNumberAColumnDoesNotTakeIsReportedWithItsNumber) {
  const std::vector<Case> cases = {
      {"Print c[0] .;", "c", {"10", "20", "30", "40", "50"}, {{162, 2, 0, ""}}, ""},
      {"c[6] += 1;", "c", {"10", "20", "30", "40", "50"}, {{162, 2, 6, ""}}, ""},
      {"c[-2]++;", "c", {"10", "20", "30", "40", "50"}, {{162, 2, -2, ""}}, ""},
      // Every row of an index column is tried; a NaN index has no number.
      {"FLOATCOL k = addseq(3, -2.5, 4); FLOATCOL v = addseq(3, 7, 1); c[k] = v;", "c",
       {"10", "8", "30", "40", "50"}, {{162, 2, -3, ""}, {162, 2, 6, ""}}, ""},
      {"FLOATCOL k = addseq(2); k[1] = MISSING; c[k] = 0;", "c", {"10", "0", "30", "40", "50"}, {{162, 2, -1, ""}}, ""},
      {"FLOATCOL k = addseq(2, 3e9, 0); c[k] = 0;", "c", {"10", "20", "30", "40", "50"},
       {{162, 2, -1, ""}, {162, 2, -1, ""}}, ""},
      {"FLOATCOL k = addseq(2); FLOATCOL v = addseq(3); c[k] = v;", "c", {"10", "20", "30", "40", "50"},
       {{157, 2, -1, ""}}, ""},
      // A data sheet's cell: a row past the end lengthens the column.
      {"c[7] = 1;", "c", {"10", "20", "30", "40", "50", "M", "1"}, {}, ""},
      {"c[-1] = 1;", "c", {"10", "20", "30", "40", "50"}, {{100, 2, -1, ""}}, ""},
      // An untyped name takes the column type of its value first.
      {"x[2] = 3;", "x", {"M", "3"}, {}, ""},
      {"t[2] = \"b\";", "t", {"", "b"}, {}, ""},
  };
  Check(cases);
}

TEST_F(Brackets, TextElementsAreReadStoredAndAppendedToAtThirtyOneBytes) {
  const std::vector<Case> cases = {
      {"STRINGCOL s[4] = \"x\"; FLOATCOL k = addseq(2, 1.5, 2); s[k] = \"y\"; s[1] += \"z\";", "s",
       {"xz", "y", "x", "y"}, {}, ""},
      {"STRINGCOL s[3] = \"x\"; STRINGCOL v = ftos(addseq(3)); FLOATCOL k = addseq(3, 3, -1); s[k] = v; s[k] += v;",
       "s", {"33", "22", "11"}, {}, ""},
      // Cut on a character boundary: é does not fit after 30 bytes.
      {"STRINGCOL s[2] = \"abcdefghijklmnopqrstuvwxyz0123\"; s[1] += \"\xC3\xA9\"; s[2] = \"\xC3\xA9\" + s[1];", "s",
       {"abcdefghijklmnopqrstuvwxyz0123", "\xC3\xA9" "abcdefghijklmnopqrstuvwxyz012"}, {}, ""},
      {"STRINGCOL s[2] = \"a\"; FLOATCOL k = addseq(3, 0, 1); s[k] += \"b\"; Print s[2] + \"!\" .;", "s",
       {"ab", "ab"}, {}, "ab!\n"},
      {"STRINGCOL s[2] = \"a\"; FLOATCOL k = addseq(2, 2, 1); s[k] = \"b\";", "s", {"a", "b"}, {{162, 2, 3, ""}}, ""},
      {"STRINGCOL s[2] = \"a\"; s[3] += \"b\";", "s", {"a", "a"}, {{162, 2, 3, ""}}, ""},
      {"STRINGCOL s[2] = \"a\"; s[4] = \"b\";", "s", {"a", "a", "", "b"}, {}, ""},
  };
  Check(cases);
}

// ---------------------------------------------------------------- handlers on a laid-out stack

TEST_F(Brackets, AReadThatIsRefusedPushesTheMissingValueAndTheEmptyText) {
  CodeAssembler code;
  code.Push(code.ColumnVariable("c", 'F')).ConstantLong(0);
  ASSERT_EQ(Run("DATASHEET S; FLOATCOL c = addseq(3); STRINGCOL s = ftos(addseq(3));"), 1);
  ASSERT_EQ(Execute(code), 1);
  g_elementLoop.floatValue = 7.0f;
  std::strcpy(g_elementLoop.stringValue, "zz");
  EXPECT_EQ(fn_RHS_BRACKETFl(), 1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{162, 1, 0, ""}}));
  ASSERT_EQ(StackCount(), 1u);
  EXPECT_EQ(std::bit_cast<uint32_t>(GetFLOATArg(1)), 0xFFFFFFFFu);

  Clear();
  CodeAssembler text;
  text.Push(text.ColumnVariable("s", 'S')).ConstantLong(0);
  UtlResetRunStop();
  ASSERT_EQ(Execute(text), 1);
  EXPECT_EQ(fn_RHS_BRACKETSl(), 1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{162, 1, 0, ""}}));
  ASSERT_EQ(StackCount(), 1u);
  ASSERT_EQ(GetArgType(1), 's');
  EXPECT_STREQ(GetSTRINGArg(1), "");
}

TEST_F(Brackets, RowsAnIndexColumnCannotReadStayAsTheNewColumnWasMade) {
  CodeAssembler code;
  code.Push(code.ColumnVariable("c", 'F')).Push(code.ColumnVariable("k", 'F')).Call(code.Fixed("RHS_BRACKETFF"));
  ASSERT_EQ(Run("DATASHEET S; FLOATCOL c = addseq(3) * 10; STRINGCOL s = ftos(addseq(3));"
                "FLOATCOL k = addseq(11, -1.5, 0.5);"),
            1);
  ASSERT_EQ(Execute(code), -1);  // 162 stops the run after the step
  ASSERT_EQ(StackCount(), 1u);
  EXPECT_EQ(Floats(GetCOLArg(1, nullptr, false, false)),
            (Strings{"0", "0", "0", "0", "10", "10", "20", "20", "30", "30", "0"}));
  // Halves away from zero: -1.5 is -2, -0.5 is -1, 0.5 is 1; 3.5 is 4, past the end.
  std::vector<Report> refused = {{162, 1, -2, ""}, {162, 1, -1, ""}, {162, 1, -1, ""}, {162, 1, 0, ""}, {162, 1, 4, ""}};
  EXPECT_EQ(Reports(), refused);

  // The text form reports nothing.
  Clear();
  UtlResetRunStop();
  CodeAssembler text;
  text.Push(text.ColumnVariable("s", 'S')).Push(text.ColumnVariable("k", 'F')).Call(text.Fixed("RHS_BRACKETSF"));
  ASSERT_EQ(Execute(text), 1);
  EXPECT_EQ(Texts(GetCOLArg(1, nullptr, false, false)), (Strings{"", "", "", "", "1", "1", "2", "2", "3", "3", ""}));
  EXPECT_EQ(Reports(), std::vector<Report>{});
}

// A column a temporary holds is no sheet's: its elements take 1 to its
// length only.
TEST_F(Brackets, ATemporaryColumnTakesOnlyItsOwnElements) {
  CodeAssembler code;
  code.ConstantFloat(3).Call(code.Fixed("ADDSEQf")).ConstantLong(2).ConstantFloat(9);
  ASSERT_EQ(Execute(code), 1);
  COL* temporary = GetCOLArg(3, nullptr, false, false);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(fn_BR_ASSIGNFlf(), 1);
  EXPECT_EQ(GetFLOATArg(1), 9.0f);
  EXPECT_EQ(Floats(temporary), (Strings{"1", "9", "3"}));

  CodeAssembler past;
  past.ConstantFloat(3).Call(past.Fixed("ADDSEQf")).ConstantLong(4).ConstantLong(5);
  ASSERT_EQ(Execute(past), 1);
  temporary = GetCOLArg(3, nullptr, false, false);
  EXPECT_EQ(fn_BR_ASSIGNFll(), 1);
  EXPECT_EQ(Floats(temporary), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Reports(), (std::vector<Report>{{162, 0, 4, ""}}));

  Clear();
  UtlResetRunStop();
  CodeAssembler text;
  text.ConstantFloat(2).Call(text.Fixed("ADDSEQf")).Call(text.Fixed("FTOSF")).ConstantLong(3).ConstantString("q");
  ASSERT_EQ(Execute(text), 1);
  temporary = GetCOLArg(3, nullptr, false, false);
  EXPECT_EQ(fn_BR_ASSIGNSls(), 1);
  EXPECT_EQ(Texts(temporary), (Strings{"1", "2"}));
  EXPECT_EQ(Reports(), (std::vector<Report>{{162, 0, 3, ""}}));
  EXPECT_STREQ(GetSTRINGArg(1), "q");
}

}  // namespace
