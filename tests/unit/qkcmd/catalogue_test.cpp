// The attribute catalogue: which ids it holds, their keywords, types and
// defaults, and that the texts the older command set's conversions write
// read into the attributes they are meant for.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "qkcmd.h"

namespace {

// The ids the graph classes, their pages and the older command set use.
const uint16_t kUsedIds[] = {
    143,  1003, 1005, 1008, 1009, 1010, 1013, 1014, 1017, 1019, 1020, 1024, 1028, 1029, 1031, 1032, 1033, 1034,
    1037, 1044, 1047, 1048, 1050, 1055, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1070, 1071,
    1073, 1079, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1096, 1099, 1104, 1106, 1108, 1109, 1110, 1112,
    1124, 1125, 1126, 1127, 1128, 1130, 1131, 1133, 1135, 1142, 1143, 1144, 1148, 1149, 1150, 1151, 1152,
    1156, 1157, 1162, 1164, 1165, 1166, 1167, 1168, 1171, 1176, 1177, 1178, 1179, 1180, 1181, 1183, 1189,
    1190, 1191, 1194, 1196, 1198, 1199, 1203, 1207, 1208, 1209, 1210, 1215, 1219, 1220, 1224, 1225, 1226,
    1227, 1230, 1232, 1233, 1236, 1237, 1238, 1239, 1240, 1241, 1242, 1243, 1244, 1245, 1246, 1247, 1248,
    1254, 1255, 1257, 1259, 1260, 1262, 1263, 1264, 1265, 1266, 1267, 1268, 1270, 1271, 1272, 1274, 1275,
    1276, 1277, 1278, 1280, 1283, 1284, 1285, 1286, 1287, 1288, 1289, 1290, 1291, 1299, 1302, 1303, 1304,
    1305, 1306, 1307, 1309, 1311, 1312, 1323, 1325, 1329, 1330, 1331, 1332, 1340, 1341, 1344, 1345, 1347,
    1348, 1349, 1350, 1351, 1352, 1353, 1355, 1356, 1357, 1360, 1362, 1363, 1364, 1365, 1366, 1371, 1378,
    1381, 1382, 1383, 1386, 1391, 1395, 1396, 1397, 1398, 1399, 1400, 1402, 1404, 1405, 1406, 1424, 1458,
    1459, 1460, 1461, 1463, 1464, 1465, 1466, 1470, 1471, 1472, 1476, 1477, 1478, 1483, 1484, 1485, 1490,
    1491, 1499, 1500, 1504, 1505, 1506, 1512, 1513, 1530, 1537, 1540, 1549, 1551, 1552, 1553, 1554, 1555,
    1556, 1557, 1578, 1584, 1585, 1588, 1603, 1604, 1605, 1606, 1607, 1610, 1612, 1630, 1631, 1633, 1634,
    1646, 1652, 1661, 1662, 1664, 1665, 1666, 1682, 1691, 1692, 1693, 1698, 1699, 1700, 1703, 1704, 1708,
    1709, 1710, 1714, 1715, 1716, 1735, 1749, 1750, 1751, 1752, 1755, 1774, 1775, 1776, 1780, 1781, 1783,
    1784, 1785, 1786, 1787, 1788, 1789, 1796, 1797, 1798, 1799, 1800, 1821, 1822, 1849, 1850, 1858, 1859,
    1860, 1861, 1862, 1863, 1875, 1876, 1877, 1882, 1883, 1886, 3003, 3006, 3009, 3011, 3012, 3013, 3014,
    3015, 3016, 3017, 3018, 3019, 3020, 3021, 3022, 3023, 3024, 3025, 3028, 3029, 3031, 3032, 3033, 3034,
    3035, 3038, 3039, 3040, 3048, 3049, 3050, 3051, 3054, 3055, 3056, 3057, 3058, 3059, 3060, 3061, 3062,
    3063, 3064, 3066, 3067, 3068, 3069, 3070, 3071, 3072, 3082, 3083, 3084, 3085, 3086, 3087, 3088, 3089,
    3090, 3091, 3092, 3095, 3096, 3102, 3103, 3104, 3105, 3106, 3107, 3108, 3112, 3114, 3115, 3116, 3119,
    3120, 3122, 3123, 3124, 3125, 3126, 3127, 3128, 3132, 3134, 3135, 3136, 3139, 3140, 3153, 3160, 3161,
    3162, 3163, 3164, 6001,
};

// Walks kUsedIds and takes two records through a round trip: the first writes its default as text,
// the second reads that text. The ASSERT checks end the whole test at the first bad id, while the
// EXPECT checks let the loop go on to the next one.
TEST(Catalogue, EveryUsedIdHasAKeywordATypeAndADefault) {
  for (uint16_t id : kUsedIds) {
    const CmdAttributeRow* row = CmdFindAttribute(id);
    // Has to be an ASSERT, because the following checks dereference row.
    ASSERT_NE(row, nullptr) << id;
    EXPECT_NE(row->keyword[0], '\0') << id;
    EXPECT_NE(row->meaning[0], '\0') << id;
    // Comparing the two conditions tests both directions at once: a group must have type None, and
    // a row with type None must be a group.
    EXPECT_EQ(row->type == CmdValueType::None, row->kind == CmdAttrKind::Group) << id;
    // A record made from the id alone holds the default, and its text reads back to it.
    CQkAttrValue record(id);
    // A second record is needed because reading the text back into the first would not show
    // whether the text alone carries the value.
    CQkAttrValue again(id);
    ASSERT_EQ(again.ReadText(record.WriteText()), 1) << id << " " << record.WriteText();
    EXPECT_TRUE(again.SameValue(record)) << id;
  }
  // An id without a row gives null, not a placeholder row. 3000 lies in the gap between 1886 and
  // 3003 in kUsedIds.
  EXPECT_EQ(CmdFindAttribute(3000), nullptr);
  EXPECT_EQ(CmdFindAttribute(0), nullptr);
}

// Pins the value type of one sample id per type, so that a changed row shows up here and not in
// the parts that read the value.
TEST(Catalogue, TypesTheGraphPartsRelyOn) {
  struct Case {
    uint16_t id;
    CmdValueType type;
  };
  const Case cases[] = {
      {1395, CmdValueType::Point},      {1124, CmdValueType::Point},  {143, CmdValueType::Text},
      {1024, CmdValueType::GraphValue}, {1243, CmdValueType::Spacing}, {1283, CmdValueType::CountCode},
      {1383, CmdValueType::Decimals},   {1859, CmdValueType::Units},   {1073, CmdValueType::Colors},
      {1164, CmdValueType::Faces},      {1183, CmdValueType::Int16},   {1028, CmdValueType::Float},
      {6001, CmdValueType::None},
  };
  // The lookup result is dereferenced without a null check, so an id added to cases must have a
  // catalogue row. The present ones are in kUsedIds, which the test above looks up.
  for (const Case& c : cases) EXPECT_EQ(CmdFindAttribute(c.id)->type, c.type) << c.id;
  // Masking with the flag and comparing with that same flag leaves the row free to carry other
  // flags as well.
  EXPECT_EQ(CmdFindAttribute(1165)->flags & kCmdAttrRequired, kCmdAttrRequired);
  EXPECT_EQ(CmdFindAttribute(1371)->flags & kCmdAttrNoLongerUsed, kCmdAttrNoLongerUsed);
}

// Goes through the rows by index, not by id, so rows that kUsedIds doesn't name are checked too.
TEST(Catalogue, KeywordsAreUniqueUpperCamelCaseAndShort) {
  std::set<std::string> seen;
  for (int i = 0; i < CmdGetAttributeCount(); ++i) {
    const CmdAttributeRow* row = CmdGetAttributeRow(i);
    std::string keyword = row->keyword;
    // The limit of 31 counts characters without the terminating zero.
    EXPECT_LE(keyword.size(), 31u) << keyword;
    // The cast matters because the cctype functions are undefined for negative values, which a
    // plain char may hold.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(keyword[0]))) << keyword;
    for (char c : keyword) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << keyword;
    // Keeps to the spelling "Color", as in FillColor. The search is case-sensitive and looks for
    // the capitalised form that starts a word inside a keyword.
    EXPECT_EQ(keyword.find("Colour"), std::string::npos) << keyword;
    std::string folded;
    for (char c : keyword) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lookup by keyword ignores case, so two keywords that differ just in case would be ambiguous.
    // They fold to the same string, and insert then reports false for the second one.
    EXPECT_TRUE(seen.insert(folded).second) << keyword;
    if (i > 0) {
      // Strictly less means the rows are in ascending order of id and that no id occurs twice.
      EXPECT_LT(CmdGetAttributeRow(i - 1)->id, row->id);
    }
  }
}

// Checks a fixed set of pairs in both directions, id to keyword and keyword to id, so renaming one
// of these keywords fails here.
TEST(Catalogue, FixedKeywords) {
  struct Case {
    uint16_t id;
    const char* keyword;
  };
  const Case cases[] = {
      {1165, "Name"},       {1183, "Hidden"},     {1270, "Side"},        {1028, "Offset"},
      {1024, "AxisMinimum"}, {1142, "FillColor"}, {1144, "FillPattern"}, {1325, "PatternColor"},
      {1236, "LineStyle"},  {1366, "ResultSheet"}, {1283, "CurvePoints"}, {1341, "PlotOrigin"},
      {1237, "LineColor"},  {1050, "OutlineColor"}, {1066, "BandLineColor"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CmdFindAttribute(c.id)->keyword, c.keyword);
    EXPECT_EQ(CmdFindAttributeByKeyword(c.keyword)->id, c.id);
  }
  // Lookup folds case: "fILLcOLOR" finds the row of FillColor, 1142.
  EXPECT_EQ(CmdFindAttributeByKeyword("fILLcOLOR")->id, 1142);
  // The whole keyword has to match. "Sidee" begins with the existing keyword "Side" (1270) and
  // still finds nothing.
  EXPECT_EQ(CmdFindAttributeByKeyword("Sidee"), nullptr);
}

// Expands each group row and looks its members up again. A member must have a row and must be a
// plain attribute, so a group may not turn up in the expanded list.
TEST(Catalogue, GroupsStandForAttributesOfTheCatalogue) {
  int groups = 0;
  for (int i = 0; i < CmdGetAttributeCount(); ++i) {
    const CmdAttributeRow* row = CmdGetAttributeRow(i);
    if (row->kind != CmdAttrKind::Group) continue;
    ++groups;
    for (uint16_t member : CmdExpandGroup(row->id)) {
      const CmdAttributeRow* m = CmdFindAttribute(member);
      // Stops here on a missing member, since m is dereferenced next. The message gives the
      // group's id and then the member's.
      ASSERT_NE(m, nullptr) << row->id << " names " << member;
      EXPECT_EQ(m->kind, CmdAttrKind::Attribute) << row->id << " names " << member;
    }
  }
  // Without this the test would pass on a catalogue with no group rows, because the loop above
  // would check nothing.
  EXPECT_GT(groups, 0);
  // A member group stands for its own members.
  EXPECT_EQ(CmdExpandGroup(1752), (std::vector<uint16_t>{1912, 1913, 1914, 1915, 1916}));
  // 1183 is a plain attribute, and expanding it gives an empty list, not a list holding the id
  // itself.
  EXPECT_TRUE(CmdExpandGroup(1183).empty());
}

// Every text the older command set's conversions write, with the attribute
// it is written to.
TEST(Catalogue, LegacyOutputTextsReadIntoTheirTargets) {
  struct Case {
    uint16_t id;
    const char* text;
  };
  const Case cases[] = {
      {1048, "Solid"},        {1048, "None"},      {1110, "With ticks"},  {1110, "None"},
      {1183, "Yes"},          {1183, "No"},        {1270, "Right/Upper"}, {1219, "Yes"},
      {1219, "No"},           {1220, "Scientific"}, {1220, "Mixed"},      {1220, "Auto"},
      {1220, "Decimal"},      {1220, "Column"},    {1220, "None"},        {1383, "Auto"},
      {1032, "Grouped"},      {1325, "Transparent"}, {1142, "Transparent"}, {1144, "Empty"},
      {1044, "Transparent"},  {1142, "Bright White"}, {1047, "Solid"},    {1047, "None"},
      {1236, "None"},         {1875, "Yes"},       {1365, "No"},          {1365, "Yes"},
      {1283, "Auto"},         {1283, "Data"},      {1347, "Auto"},        {1347, "Data"},
      {1348, "Auto"},         {1348, "Data"},      {1349, "Auto"},        {1349, "Data"},
      {1081, "0.01"},         {1286, "Auto"},      {1287, "Auto"},        {1288, "DataGrid "},
      {1289, "DataGrid "},    {1179, "21"},        {1024, "2.5"},         {1020, "DataMax"},
      {1243, "Auto"},         {1243, "0.5"},       {1014, "{1.5, 2}"},
  };
  for (const Case& c : cases) {
    // A new record per case keeps the result of one text from affecting the next. The texts are
    // kept exactly as written, including the trailing space in "DataGrid " and the braces in
    // "{1.5, 2}".
    CQkAttrValue record(c.id);
    EXPECT_EQ(record.ReadText(c.text), 1) << c.id << " " << c.text;
  }
  // Colour indices 0-15 are written in the colour attributes' own texts.
  const char* patterns[] = {"X X", "xxx", "+++", "===", "| |", "/ /", ":::", "|||", "\\\\ ", "___"};
  // These texts are three characters long, and their spaces count as part of them. The escaped
  // entry is two backslashes and a space.
  for (const char* pattern : patterns) EXPECT_EQ(CQkAttrValue(1144).ReadText(pattern), 1) << pattern;
  // Writes the index through PatternColor (1325) and reads the text through FillColor (1142).
  // Getting the same index back shows that the two attributes agree on the text for it.
  for (int16_t index = 0; index <= 15; ++index) {
    CQkAttrValue written(1325, index);
    CQkAttrValue read(1142);
    EXPECT_EQ(read.ReadText(written.WriteText()), 1);
    EXPECT_EQ(read.Short(), index);
  }
}

// Several texts may stand for one value, but writing picks a single one. A record therefore need
// not give back the text it was read from.
TEST(Catalogue, SynonymTextsAreReadButNotWritten) {
  CQkAttrValue kind(1220);
  ASSERT_EQ(kind.ReadText("Scientific"), 1);
  EXPECT_EQ(kind.Short(), 0);
  // "Scientific" is stored as 0, and 0 is written as "Numbers".
  EXPECT_EQ(kind.WriteText(), "Numbers");
  CQkAttrValue width(1044);
  ASSERT_EQ(width.ReadText("Transparent"), 1);
  // Attribute 1044 takes the name "Transparent" but writes the number behind it, -1.
  EXPECT_EQ(width.WriteText(), "-1");
}

// Each size of a refined contour grid has a text of its own, so the data
// grid's size can be chosen by name, as the legacy commands write it.
TEST(Catalogue, RefinedGridSizesReadAndWriteTheirOwnCodes) {
  struct Case {
    const char* text;
    int16_t code;
    const char* written;
  };
  const Case cases[] = {{"Auto", 1, "Auto"}, {"DataGrid ", 2, "DataGrid"}, {"datagrid", 2, "DataGrid"}};
  // Both ids must give the same codes. "DataGrid " and "datagrid" show that a trailing space and
  // letter case make no difference on reading, while writing gives "DataGrid" for both.
  for (uint16_t id : {1288, 1289}) {
    for (const Case& c : cases) {
      CQkAttrValue grid(id);
      ASSERT_EQ(grid.ReadText(c.text), 1) << id << " " << c.text;
      EXPECT_EQ(grid.CountCode().code, c.code) << c.text;
      EXPECT_EQ(grid.WriteText(), c.written);
    }
  }
}

TEST(Catalogue, ValueSetsOfTheInformationModel) {
  for (const char* name : {"Colors", "LineStyles", "FillPatterns", "YesNo"}) {
    int table = CmdFindTextTable(name);
    // Zero or less counts as not found, so valid table numbers start at 1.
    ASSERT_GT(table, 0) << name;
    EXPECT_STREQ(CmdTextTableValueSet(table), name);
  }
  const CmdTableText* texts = nullptr;
  // Found here in lower case, although the value set is named "Colors". The assertion on the count
  // also protects the indexing below, where 32 is the last of 33 entries.
  ASSERT_EQ(CmdGetTableTexts(CmdFindTextTable("colors"), &texts), 33);
  EXPECT_STREQ(texts[0].text, "Transparent");
  EXPECT_STREQ(texts[16].text, "Bright White");
  EXPECT_STREQ(texts[32].text, "Custom16");
}

// Ties the size declared for a type to the bytes a default record really puts into an archive. If
// the two drift apart, code that relies on the declared size would misplace whatever follows.
TEST(Catalogue, StreamSizesAreWhatRecordsStore) {
  for (int i = 0; i < CmdGetAttributeCount(); ++i) {
    const CmdAttributeRow* row = CmdGetAttributeRow(i);
    int size = CmdStreamSize(row->type);
    // Types without a positive size have nothing to compare with and are skipped.
    if (size <= 0) continue;
    CArchive archive;
    CQkAttrValue(row->id).StoreValue(archive);
    EXPECT_EQ(archive.Stored().size(), static_cast<size_t>(size)) << row->id;
  }
}

}  // namespace

namespace {

// The caller owns the record the factory returns, hence the unique_ptr. The kind of the record
// follows from the id.
TEST(Catalogue, TheRecordFactoryKnowsOnlyCatalogueIds) {
  std::unique_ptr<CQkAttrValue> point(CmdNewAttrValue(1341));
  ASSERT_TRUE(point);
  EXPECT_EQ(point->GetKind(), CQkAttrValue::kPoint);
  std::unique_ptr<CQkAttrValue> name(CmdNewAttrValue(1165));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->GetKind(), CQkAttrValue::kText);
  EXPECT_EQ(CmdNewAttrValue(3000), nullptr);
  // This id is listed in kUsedIds and so has a row, yet the factory returns null for it: having a
  // row is not enough.
  EXPECT_EQ(CmdNewAttrValue(1610), nullptr);  // a page section
}

}  // namespace
