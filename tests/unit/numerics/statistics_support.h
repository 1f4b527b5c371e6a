// Statistics commands run through the engine on columns of sheet S that
// the test fills, with the result columns read back by name.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/column_support.h"
#include "numerics_support.h"

class StatisticsScripts : public SmallBlockScripts {
 protected:
  // A float column of the name in sheet S (NAN: a missing cell).
  void Floats(const char* name, const std::vector<double>& values) {
    int column = DsFindColumnByName(sheet_, name);
    if (column <= 0) {
      column = DsAppendColumn(sheet_, 'F');
      ASSERT_EQ(DsSetColumnName(sheet_, column, name), 0);
    }
    // A column filled before keeps no rows beyond the new values.
    if (COL* old = DsGetColumn(sheet_, column)) {
      ASSERT_EQ(DsSetColumnLength(old, int32_t(values.size()), 1), 0);
    }
    for (size_t row = 0; row < values.size(); ++row) {
      float value = std::isnan(values[row]) ? UtlMissingValue() : static_cast<float>(values[row]);
      ASSERT_EQ(DsSetCellFloat(sheet_, column, static_cast<int32_t>(row + 1), value), 0);
    }
  }
  // The float cells of a column of sheet S (NAN for missing); empty when
  // there is no such column.
  std::vector<double> Values(const char* name) const {
    std::vector<double> values;
    const int column = DsFindColumnByName(sheet_, name);
    const COL* cells = column > 0 ? DsGetColumn(sheet_, column) : nullptr;
    for (int32_t b = 0; cells && cells->type == 'F' && b < DsGetBlockCount(cells); ++b) {
      const auto* block = static_cast<const float*>(DsLockBlockForReading(cells, b));
      for (int32_t k = 0; k < DsGetBlockLength(cells, b); ++k)
        values.push_back(UtlIsMissing(block[k]) ? NAN : double(block[k]));
      DsUnlockBlock(cells, b);
    }
    return values;
  }
  std::vector<std::string> Texts(const char* name) const { return Cells("S", name); }
  int ColumnNumber(const char* name) const { return DsFindColumnByName(sheet_, name); }
  // The names of sheet S's columns from the first on.
  std::vector<std::string> ColumnNames() const {
    std::vector<std::string> names;
    int16_t last = 0;
    DsGetLastColumn(sheet_, &last);
    for (int c = 1; c <= last; ++c) {
      char name[kDsNameSize] = "";
      DsGetColumnName(sheet_, c, name);
      names.emplace_back(name);
    }
    return names;
  }
  // Runs the text, which must end without a message.
  void RunClean(const std::string& text) {
    Clear();
    EXPECT_EQ(Run(text), 1) << text;
    EXPECT_EQ(Reported(), std::vector<std::string>{}) << text;
  }
  // Runs the text, which must fail with the first message's number.
  void RunFailing(const std::string& text, int number) {
    Clear();
    EXPECT_EQ(Run(text), -1) << text;
    ASSERT_FALSE(messages_.Messages().empty()) << text;
    EXPECT_EQ(messages_.Messages().front().number, number) << text;
  }

  ScopedNumericsWork work_;

};

// The values of a result column of the fit, and the expected ones, agree to
// the relative tolerance (missing only with missing).
inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double relative,
                       double absolute = 0.0) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << "row " << i << ": " << actual[i];
    } else {
      EXPECT_NEAR(actual[i], expected[i], std::fabs(expected[i]) * relative + absolute) << "row " << i;
    }
  }
}
