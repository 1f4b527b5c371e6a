// Text forms of attribute values, beyond the probe's cases: number limits,
// floats written shortest, quotes, coded values, spacings and records.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "qkcmd.h"

namespace {

struct Case {
  uint16_t id;
  const char* in;
  const char* out;  // null: the text is illegal
};

TEST(TextForms, ReadAndWrittenBack) {
  const Case cases[] = {
      // 16-bit numbers keep to their range; signs and blanks are allowed.
      {1085, "-32768", "-32768"},
      {1085, "32767", "32767"},
      {1085, " +5 ", "5"},
      {1085, "32768", nullptr},
      {1085, "5.0", nullptr},
      {1085, "", nullptr},
      {1085, "0x10", nullptr},
      // Floats: the shortest text that reads back, in the C locale.
      {1028, "0.1", "0.1"},
      {1028, "1,5", nullptr},
      {1028, "3.4028235e38", "3.4028235e+38"},
      {1028, "1e39", nullptr},
      {1028, "nan", nullptr},
      {1028, "-0", "-0"},
      // Coded values: a number is code 0; a code text keeps the number.
      {1209, "0.25", "0.25"},
      {1209, "auto", "Auto"},
      {1859, "centimeters", "Centimeters"},
      {1859, "2", "Inches"},
      {1383, "3", "3"},
      {1383, "Auto", "Auto"},
      {1243, "{1, 4}", "1, 4"},
      {1243, "2", "2, 0"},
      {1243, "DataMax", "DataMax"},
      // Points: braces optional; "*" and values beyond the mark are not set.
      {1341, "1, 2", "1, 2"},
      {1341, "{*, -1}", "*, -1"},
      {1341, "{3.3e38, 0}", "*, 0"},
      {1341, "{1 2}", nullptr},
      // Texts lose the quotes around them; a doubled quote stands for one.
      {1366, "\"a \"\"b\"\"\"", "a \"b\""},
      {1366, "plain", "plain"},
      // Enumerations compare without case and trimmed, and take integers.
      {1270, " right/upper ", "Right/Upper"},
      {1270, "7", "7"},
      {1270, "Up", nullptr},
      {1236, "101", "Thin Dot"},
      {1236, "-2", "-2"},
      {1237, "-32768", "Transparent"},
      {1237, "31", "Custom16"},
      {1237, "32", "32"},
  };
  for (const Case& c : cases) {
    CQkAttrValue record(c.id);
    if (!c.out) {
      std::string before = record.WriteText();
      EXPECT_EQ(record.ReadText(c.in), 0) << c.id << " [" << c.in << "]";
      EXPECT_EQ(record.WriteText(), before) << c.id;
      continue;
    }
    ASSERT_EQ(record.ReadText(c.in), 1) << c.id << " [" << c.in << "]";
    EXPECT_EQ(record.WriteText(), c.out) << c.id << " [" << c.in << "]";
  }
}

TEST(TextForms, CodesKeepTheNumber) {
  CQkAttrValue minimum(1024);
  ASSERT_EQ(minimum.ReadText("-3.5"), 1);
  ASSERT_EQ(minimum.ReadText("DataMin"), 1);
  EXPECT_EQ(minimum.FloatCode().value, -3.5f);
  EXPECT_EQ(minimum.FloatCode().code, 2);
  CQkAttrValue points(1283, QkCountCode{40, 0});
  ASSERT_EQ(points.ReadText("Data"), 1);
  EXPECT_EQ(points.CountCode().count, 40);
  EXPECT_EQ(points.CountCode().code, 2);
}

TEST(TextForms, RecordsOfColoursAndFaces) {
  CQkColors16 colours;
  colours.colors[0] = RGB(1, 2, 3);
  colours.colors[15] = RGB(255, 255, 255);
  CQkAttrValue custom(1073, colours);
  CQkAttrValue back(1073);
  ASSERT_EQ(back.ReadText(custom.WriteText()), 1) << custom.WriteText();
  EXPECT_TRUE(back.SameValue(custom));
  EXPECT_EQ(back.ReadText("{1, 2}"), 0);

  CQkFaceNames faces;
  faces.names[0] = "Arial";
  faces.names[1] = "Times New Roman";
  faces.names[3] = "a,b";
  CQkAttrValue named(1164, faces);
  CQkAttrValue read(1164);
  ASSERT_EQ(read.ReadText(named.WriteText()), 1) << named.WriteText();
  EXPECT_TRUE(read.SameValue(named));
}

TEST(TextForms, FloatsAndQuotes) {
  EXPECT_EQ(CmdFormatFloat(1e-7f), "1e-07");
  EXPECT_EQ(CmdFormatFloat(0.25f), "0.25");
  EXPECT_EQ(CmdFormatFloat(1.0f / 3.0f), "0.33333334");
  EXPECT_EQ(CmdQuoteValueText("plain"), "plain");
  EXPECT_EQ(CmdQuoteValueText("My sheet"), "\"My sheet\"");
  EXPECT_EQ(CmdQuoteValueText("a=b"), "\"a=b\"");
  EXPECT_EQ(CmdQuoteValueText("{x}"), "\"{x}\"");
  EXPECT_EQ(CmdQuoteValueText("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CmdQuoteValueText(""), "\"\"");
}

TEST(TextForms, RecordsOfAnotherKindUseTheirOwnForm) {
  // A record made with a kind its id's type does not have still reads and
  // writes numbers in its own kind.
  CQkAttrValue odd(1183, 2.5f);
  EXPECT_EQ(odd.WriteText(), "2.5");
  ASSERT_EQ(odd.ReadText("0.75"), 1);
  EXPECT_EQ(odd.Float(), 0.75f);
  CQkAttrValue unknown(3000, int16_t{4});
  EXPECT_EQ(unknown.WriteText(), "4");
}

}  // namespace
