// Data sheets and plots for the plot tests: the interpreter library open,
// sheets filled by name, vectors read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgsys.h"
#include "qkint.h"
#include "support/message_capture.h"

class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QKINTINIT();
    messages_ = std::make_unique<MessageCapture>();
  }
  void TearDown() override {
    messages_.reset();
    QKINTEXIT();
  }

  // A visible sheet of the name (made when missing): its number.
  static int Sheet(const char* name) {
    if (int sheet = CmdFindDataSheet(name)) return sheet;
    int16_t sheet = 0;
    EXPECT_EQ(CmdNewDataSheet(name, 1, &sheet), 0) << name;
    return sheet;
  }
  // A float column of the sheet, replaced when it exists (NAN: missing).
  static int Floats(int sheet, const char* name, const std::vector<double>& values) {
    int column = DsFindColumnByName(sheet, name);
    if (column > 0) DsClearColumn(sheet, column);
    else column = DsAppendColumn(sheet, 'F');
    EXPECT_GT(column, 0);
    DsCreateColumn(sheet, column, 'F');
    DsSetColumnName(sheet, column, name);
    for (size_t r = 0; r < values.size(); ++r)
      DsSetCellFloat(sheet, column, static_cast<int32_t>(r + 1),
                     std::isnan(values[r]) ? UtlMissingValue() : static_cast<float>(values[r]));
    return column;
  }
  static int Texts(int sheet, const char* name, const std::vector<std::string>& values) {
    int column = DsAppendColumn(sheet, 'S');
    DsSetColumnName(sheet, column, name);
    for (size_t r = 0; r < values.size(); ++r)
      DsSetCellString(sheet, column, static_cast<int32_t>(r + 1), values[r].c_str());
    return column;
  }
  // The float cells of the sheet's column of that name (NAN: missing).
  static std::vector<double> Column(int sheet, const char* name) {
    std::vector<double> values;
    const int column = sheet > 0 ? DsFindColumnByName(sheet, name) : 0;
    const COL* cells = column > 0 ? DsGetColumn(sheet, column) : nullptr;
    for (int32_t b = 0; cells && cells->type == 'F' && b < DsGetBlockCount(cells); ++b) {
      const auto* block = static_cast<const float*>(DsLockBlockForReading(cells, b));
      for (int32_t k = 0; k < DsGetBlockLength(cells, b); ++k)
        values.push_back(UtlIsMissing(block[k]) ? NAN : double(block[k]));
      DsUnlockBlock(cells, b);
    }
    return values;
  }
  static std::vector<double> Vector(CQkPlotBase& plot, int16_t vector) {
    std::vector<double> values;
    for (float v : plot.ReadVector(vector)) values.push_back(GsysIsMissingValue(v) ? NAN : double(v));
    return values;
  }
  // Binds the plot's vectors to the sheet's column texts.
  static void Bind(CQkPlotBase& plot, const char* sheet, std::vector<std::string> columns) {
    CString name = sheet;
    plot.SetDataSheet(&name);
    for (size_t v = 0; v < columns.size(); ++v) plot.SetColumnText(static_cast<int>(v), &columns[v]);
  }

  std::unique_ptr<MessageCapture> messages_;
};

// Values agree to the relative tolerance (NAN only with NAN).
inline void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected, double relative,
                         const std::string& what = "") {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << what << " at " << i;
      continue;
    }
    EXPECT_NEAR(actual[i], expected[i], std::abs(expected[i]) * relative + 1e-12) << what << " at " << i;
  }
}

// The columns of a fixture of ours, by header name.
inline std::vector<std::vector<double>> ReadPlotFixture(const std::string& name, size_t columns) {
  std::ifstream file(std::string(PLOTS_TEST_DATA) + "/" + name);
  EXPECT_TRUE(file) << name;
  std::vector<std::vector<double>> values(columns);
  bool header = true;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::istringstream cells(line);
    for (auto& column : values) {
      std::string cell;
      std::getline(cells, cell, ',');
      column.push_back(std::stod(cell));
    }
  }
  return values;
}
