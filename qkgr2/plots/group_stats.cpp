// Group statistics by structured calls into the interpreter library: names of
// sheets and columns come from files, so none is ever pasted into a command.
#include "plots/group_stats.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgsys.h"
#include "qkint.h"
#include "qknum.h"

namespace {

constexpr const char* kTransposeSheet = "__TRN__";
constexpr const char* kResultSheet = "__RES__";
constexpr const char* kUnstackSheet = "__UNS__";
constexpr int kExistingColumns = 1;  // AddColRangeToList adds existing columns only
constexpr float kDefaultLevel = 0.95f;

// What one call holds; released on every way out, the temporary sheets in
// the order they are named.
struct CallState {
  int transpose = 0, result = 0, unstack = 0;
  ColumnRefList* values = nullptr;
  ColumnRefList* block = nullptr;
  ColumnRefList* replicates = nullptr;
  ColRowRangeList* rows = nullptr;

  ~CallState() {
    FreeColRowRangeList(rows);
    DsFreeColumnRefList(values);
    DsFreeColumnRefList(block);
    DsFreeColumnRefList(replicates);
    for (int sheet : {transpose, result, unstack})
      if (sheet) CmdRemoveInvisibleSheet(sheet);
  }
};

// The vector's columns as the plot binds them: its data sheet (the current
// one when it names none), each word of its column text a name or \N.
ColumnRefList* InputVectorColumns(CQkPlotBase& plot, int16_t vector) {
  if (vector < 0 || vector >= kGsysInputVectors) return nullptr;
  CString sheetName, text;
  plot.GetDataSheet(&sheetName);
  plot.GetColumnText(vector, &text);
  const int sheet = sheetName.empty() ? CmdGetCurrentDataSheet() : CmdFindDataSheet(sheetName.c_str());
  if (!sheet) return nullptr;
  std::vector<int> columns;
  std::istringstream words(text);
  for (std::string w; words >> w;) {
    int column = 0;
    if (w.size() > 1 && w[0] == '\\') {
      column = std::atoi(w.c_str() + 1);
      if (column <= 0 || !DsColumnExists(sheet, column)) column = 0;
    } else {
      column = DsFindColumnByName(sheet, w.c_str());
    }
    if (column > 0) columns.push_back(column);
  }
  if (columns.empty()) return nullptr;
  ColumnRefList* list = DsNewColumnRefList(static_cast<int32_t>(columns.size()));
  for (size_t i = 0; list && i < columns.size(); ++i)
    if (DsAddColumnRef(list, sheet, columns[i]) != 0) {
      DsFreeColumnRefList(list);
      return nullptr;
    }
  return list;
}

int32_t ColumnLength(const ColumnRefList* list, int i) {
  const COL* column = DsGetColumn(list->sheets[i], list->columns[i]);
  return column ? column->length : 0;
}

// Every column of the sheet; null when it has none.
ColumnRefList* SheetColumns(int sheet) {
  int16_t last = 0;
  if (DsGetLastColumn(sheet, &last) != 0 || last < 1) return nullptr;
  ColumnRefList* list = DsNewColumnRefList(last);
  if (list && (!AddColRangeToList(sheet, kExistingColumns, 1, last, list) || list->count == 0)) {
    DsFreeColumnRefList(list);
    return nullptr;
  }
  return list;
}

// The float values of the result sheet's column of that name; false when it
// has no such float column.
bool ReadResultColumn(int sheet, const std::string& name, std::vector<float>* values, const COL** column) {
  const int number = DsFindColumnByName(sheet, name.c_str());
  const COL* col = number > 0 ? DsGetColumn(sheet, number) : nullptr;
  if (!col || col->type != 'F' || col->length < 1) return false;
  values->clear();
  for (int32_t b = 0, blocks = DsGetBlockCount(col); b < blocks; ++b) {
    const auto* cells = static_cast<const float*>(DsLockBlockForReading(col, b));
    if (!cells) return false;
    values->insert(values->end(), cells, cells + DsGetBlockLength(col, b));
    DsUnlockBlock(col, b);
  }
  *column = col;
  return true;
}

// The user's copy: the column of that name takes the values, or a new float
// column of the name after the sheet's last.
bool CopyToUserSheet(int sheet, const std::string& name, const COL* values) {
  int column = DsFindColumnByName(sheet, name.c_str());
  if (column <= 0) {
    column = DsAppendColumn(sheet, 'F');
    if (column <= 0 || DsSetColumnName(sheet, column, name.c_str()) != 0) return false;
  }
  return DsStoreColumn(sheet, column, const_cast<COL*>(values)) == 0;
}

int Compute(CQkPlotBase& plot, int16_t valueVector, int16_t centreVector, int16_t errorVector, int32_t positions,
            int16_t centreStatistic, int16_t errorStatistic, float level, int16_t copyToSheet,
            const std::string& sheetName) {
  if (positions < 1) return 0;
  if (!(level > 0.0f && level < 1.0f)) level = kDefaultLevel;
  CallState call;
  call.values = InputVectorColumns(plot, valueVector);
  if (!call.values) return 0;

  int userSheet = 0;
  if (copyToSheet) {
    if (!sheetName.empty()) userSheet = CmdFindDataSheet(sheetName.c_str());
    if (!userSheet) userSheet = std::max(CmdNewDataSheet(sheetName.c_str()), 0);
  }

  call.result = CmdNewInvisibleSheet(kResultSheet);
  if (!call.result) return 0;
  call.transpose = CmdNewInvisibleSheet(kTransposeSheet);
  if (!call.transpose) return 0;
  call.rows = NewColRowRangeList(1);
  if (!call.rows || !AddColRowRange(call.rows, static_cast<int16_t>(call.transpose), 1, -1)) return 0;

  // One column longer than the positions holds the replicates stacked.
  const ColumnRefList* block = call.values;
  if (call.values->count == 1 &&
      static_cast<uint32_t>(ColumnLength(call.values, 0)) > static_cast<uint32_t>(positions)) {
    call.unstack = CmdNewInvisibleSheet(kUnstackSheet);
    if (!call.unstack) return 0;
    if (UnstackColumnByNumber(static_cast<int16_t>(call.values->sheets[0]), static_cast<int16_t>(call.values->columns[0]),
                              static_cast<int16_t>(call.unstack), 1, positions) != 0)
      return 0;
    call.block = SheetColumns(call.unstack);
    if (!call.block) return 0;
    block = call.block;
  }

  // Each position becomes one column of its replicates.
  TransposeBlockData(block, call.rows, static_cast<int16_t>(call.transpose), 1, 1, 0);
  call.replicates = SheetColumns(call.transpose);
  if (!call.replicates) return 0;

  StatsRequest request;
  request.mean = request.geometricMean = request.stdDev = request.stdErr = request.median = 1;
  request.byResult = 1;
  request.level = level;
  if (StatsOnColumns(call.replicates, call.result, request) != 0) return 0;

  const std::string centreName = centreStatistic == kQkCentreGeometricMean ? "_GEO_MEAN"
                                 : centreStatistic == kQkCentreMedian      ? "_MEDIAN"
                                                                           : "_MEAN";
  const std::string errorName = errorStatistic == kQkErrorStandardError        ? "_STD_ERR"
                                : errorStatistic == kQkErrorConfidenceInterval ? ConfIntColumnName(level)
                                                                               : "_STD_DEV";
  std::vector<float> centre, error;
  const COL* centreColumn = nullptr;
  const COL* errorColumn = nullptr;
  if (!ReadResultColumn(call.result, centreName, &centre, &centreColumn) ||
      !ReadResultColumn(call.result, errorName, &error, &errorColumn))
    return 0;
  if (!plot.StoreDerivedVector(centreVector, centre)) return 0;
  plot.RefreshVector(centreVector);
  if (!plot.StoreDerivedVector(errorVector, error)) return 0;
  plot.RefreshVector(errorVector);
  if (userSheet && (!CopyToUserSheet(userSheet, plot.GetDerivedColumnName(centreVector), centreColumn) ||
                    !CopyToUserSheet(userSheet, plot.GetDerivedColumnName(errorVector), errorColumn)))
    return 0;
  return 1;
}

}  // namespace

int QkComputeGroupStatistics(CQkPlotBase& plot, int16_t valueVector, int16_t centreVector, int16_t errorVector,
                             int32_t positions, int16_t centreStatistic, int16_t errorStatistic, float level,
                             int16_t copyToSheet, std::string sheetName) {
  int result = 0;
  try {
    result = Compute(plot, valueVector, centreVector, errorVector, positions, centreStatistic, errorStatistic, level,
                     copyToSheet, sheetName);
  } catch (const std::bad_alloc&) {
    result = 0;
  }
  // A failure leaves no values of earlier data behind.
  if (!result) {
    plot.StoreDerivedVector(centreVector, {});
    plot.StoreDerivedVector(errorVector, {});
  }
  return result;
}
