// What scripts leave in the data sheets: the cells of a column, and the
// messages reported as short lines.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script_run.h"

class ColumnScripts : public ScriptRun {
 protected:
  // The column's cells: floats as "%g" ("M" when missing), texts as they are.
  // Empty when the sheet or the column holds none.
  std::vector<std::string> Cells(const char* sheetName, const char* columnName) const {
    std::vector<std::string> cells;
    int32_t sheet = DsFindSheetByName(context_->dataSet, sheetName);
    int column = sheet > 0 ? DsFindColumnByName(sheet, columnName) : 0;
    COL* values = column > 0 ? DsGetColumn(sheet, column) : nullptr;
    for (int32_t b = 0; values && b < DsGetBlockCount(values); ++b) {
      const auto* block = static_cast<const char*>(DsLockBlockForReading(values, b));
      for (int32_t k = 0; block && k < DsGetBlockLength(values, b); ++k) {
        if (values->type == 'S') {
          cells.emplace_back(block + k * 32);
          continue;
        }
        float value;
        std::memcpy(&value, block + k * 4, sizeof value);
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        cells.emplace_back(bits == 0xFFFFFFFFu ? "M" : text);
      }
    }
    return cells;
  }
  // The messages as "number text" lines.
  std::vector<std::string> Reported() const {
    std::vector<std::string> lines;
    for (const UtlMessage& message : messages_.Messages())
      lines.push_back(std::to_string(message.number) + " " + message.argument);
    return lines;
  }
};

// Columns of eight floats a block, so that every walk crosses blocks; the
// lock fault is disarmed and no column may outlive the test.
class SmallBlockScripts : public ColumnScripts {
 protected:
  void SetUp() override {
    ASSERT_EQ(DsSetBlockBytes(32), 0);
    ColumnScripts::SetUp();
  }
  void TearDown() override {
    DsFailAfter(DsFault::kLockBlock, -1);
    ColumnScripts::TearDown();
    EXPECT_EQ(DsSetBlockBytes(kDsDefaultBlockBytes), 0) << "a column outlived the test";
  }
};
