// What the statistics commands' parsers share: the scan family of their
// texts, the column group and the output sheet.
#pragma once

#include <string>

#include "commands/command_framework.h"
#include "qkdsys.h"

// Lines of at most 10 tokens, then tokens split at blanks, commas, "=" and
// new lines, with "{...}" and quoted groups.
inline CommandFamily StatisticsFamily(KeywordList keywords) { return {keywords, kColumnCommandSets, 10, 25}; }

// The columns of a group's text in the sheet, missing ones reported and left
// out; an empty text is an empty list. Null (the command marked failed) when
// the text cannot be read or memory is short.
ColumnRefList* ColumnGroupList(CommandScan& scan, const std::string& text, int sheet);

// The sheet the results go to: the output sheet named (made and made
// current when there is none of that name; its code is reported), else the
// input sheet (223 when there is none). -1 after the report.
int StatisticsOutputSheet(CommandScan& scan, const std::string& outputName, int inputSheet);
