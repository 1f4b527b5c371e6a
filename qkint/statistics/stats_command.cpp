// STATS: descriptive statistics of float columns, written one result column
// per variable (labels in "_STATS") or one per statistic ("_VARIABLES" and
// "_MEAN", "_GEO_MEAN" and so on), or both.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "numerics/column_stats.h"
#include "numerics/column_walks.h"
#include "numerics/distributions.h"
#include "numerics/double_matrix.h"
#include "numerics/num_frame.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"
#include "statistics/command_parts.h"
#include "statistics/result_columns.h"

namespace {

// The values are positions in kStatsKeywords, so the two must change together: Min is 4, TotalObs
// 14 and ConfidenceInterval 4 + 11 = 15.
enum StatsKeyword {
  kDataSheet,
  kOutputDS,
  kGroup,
  kFor,
  kFirstStatistic,  // Min .. TotalObs follow in flag order
  kConfidenceInterval = kFirstStatistic + 11,
  kByResult,
  kByVariable,
};
constexpr const char* kStatsKeywords[] = {"DataSheet", "OutputDS", "{",         "for",
                                          "Min",       "Max",      "Sum",       "Mean",
                                          "GeometricMean", "Variance", "StdDev", "StdErr",
                                          "Median",    "ValidObs", "TotalObs",  "ConfidenceInterval",
                                          "ByResult",  "ByVariable", nullptr};
const CommandFamily kStatsFamily = StatisticsFamily(kStatsKeywords);

// The statistics in flag order; the keywords list Variance before Median.
enum Statistic { kMin, kMax, kSum, kMean, kGeoMean, kMedian, kVariance, kStdDev, kStdErr, kValidObs, kTotalObs, kStatistics };
// Translates a keyword's place among the statistics into its flag. Median is keyword 12, place 12
// - 4 = 8, and entry 8 is kMedian, although kMedian itself is 5.
constexpr Statistic kKeywordStatistic[] = {kMin, kMax, kSum, kMean, kGeoMean, kVariance,
                                           kStdDev, kStdErr, kMedian, kValidObs, kTotalObs};
// Indexed by Statistic. These texts also give the column names of the by-result output, so
// changing a label renames a result column.
constexpr const char* kRowLabels[kStatistics] = {"Min",       "Max",       "Sum",       "Mean",
                                                 "Geo. Mean", "Median",    "Variance",  "Std. Dev.",
                                                 "Std. Err.", "Valid Obs.", "Total Obs."};

struct StatsOptions {
  bool flags[kStatistics] = {};
  bool byResult = false;
  bool byVariable = false;
  // Stays true until a statistic or an interval is asked for; then only what was asked for is
  // computed.
  bool all = true;
  double level = NAN;  // percent; NaN when not asked for
  std::string intervalName;  // the interval column's name when a caller fixes it
};

bool HasLevel(const StatsOptions& o) { return !std::isnan(o.level); }
// The level as labels and names show it: a whole percent, half away from 0.
int RoundedLevel(const StatsOptions& o) { return static_cast<int>(std::round(o.level)); }

// ---------------------------------------------------------------- one column's walk
// Sums are taken about the first valid value, so that a large mean keeps the
// digits of the spread.
struct ColumnSums {
  int32_t n = 0;
  float min = 0.0f, max = 0.0f;
  double shift = 0.0;
  long double sum = 0.0L, sumSquares = 0.0L, logSum = 0.0L;
  bool anyNegative = false, anyZero = false;
};
// The block walk takes a function without arguments, so the sums reach it through this pointer. It
// is set just around the walk, and one walk at a time can use it.
ColumnSums* g_sums;

void AccumulateStats() {
  ColumnSums& s = *g_sums;
  ElementLoopState& loop = g_elementLoop;
  for (int32_t k = 0; k < loop.valuesInBlock; ++k, ++loop.sourceBlock) {
    const float v = *loop.sourceBlock;
    if (UtlIsMissing(v)) continue;
    // The first valid value becomes the shift; its own d is 0, and n is already 1 afterwards.
    if (s.n++ == 0) s.shift = v;
    if (v < s.min) s.min = v;
    if (v > s.max) s.max = v;
    // For 1000001, 1000002 and 1000003 the differences are 0, 1 and 2, giving sum 3 and sumSquares
    // 5 in place of squares near 10^12.
    const long double d = static_cast<long double>(v) - s.shift;
    s.sum += d;
    s.sumSquares += d * d;
    // Logarithms are summed for positive values only; zeros and negatives are remembered as flags
    // and decide the geometric mean later.
    if (v > 0.0f) s.logSum += std::log10(static_cast<long double>(v));
    else if (v < 0.0f) s.anyNegative = true;
    else s.anyZero = true;
  }
}

// The values of the selected rows for one column, in table order.
std::vector<double> ColumnStatistics(COL* column, const StatsOptions& o, int16_t* code) {
  ColumnSums s;
  // Start marks that the first valid value is meant to replace. They cannot reach the results,
  // since min and max are stored only from two values on.
  s.min = UtlFloatFromBits(kNoMinimumBits);
  s.max = UtlFloatFromBits(kNoMaximumBits);
  g_sums = &s;
  g_elementLoop.source = column;
  const bool walked = ForEachBlockOfSourceCOL(AccumulateStats);
  g_sums = nullptr;
  // The computation still runs to its end, so the caller gets a vector of the full length, but the
  // code keeps the table from being written.
  if (!walked) *code = kCodeReported;
  const double missing = NumMissingDouble();
  const double n = s.n;
  double values[kStatistics];
  std::fill(values, values + kStatistics, missing);
  double variance = missing;
  // With fewer than two valid values everything but the two counts stays missing, the mean and the
  // minimum included.
  if (s.n >= 2) {
    const double mean = s.shift + static_cast<double>(s.sum / n);
    // The shift cancels out of the spread: sums 3 and 5 over three values give (5 - 9/3) / 2 = 1.
    // Rounding could leave a tiny negative number for nearly equal values, and the clamp keeps the
    // square roots below defined.
    variance = std::max(0.0, static_cast<double>((s.sumSquares - s.sum * s.sum / n) / (n - 1.0)));
    values[kMin] = s.min;
    values[kMax] = s.max;
    // The shift is put back once for each value: 1000001 * 3 + 3 = 3000006.
    values[kSum] = static_cast<double>(s.shift * n + s.sum);
    values[kMean] = mean;
    // A negative value makes the mean missing, even beside a zero; otherwise a zero makes it 0.
    // For 1, 10 and 100 the logarithms sum to 3, and 10^(3/3) = 10.
    values[kGeoMean] = s.anyNegative ? missing : s.anyZero ? 0.0 : std::pow(10.0, static_cast<double>(s.logSum / n));
    values[kVariance] = variance;
    values[kStdDev] = std::sqrt(variance);
    values[kStdErr] = std::sqrt(variance / n);
    // The median cannot come from running sums and needs work of its own on the column, so it is
    // computed only when asked for.
    if (o.flags[kMedian]) values[kMedian] = MedianOfCOL(column, code);
  }
  values[kValidObs] = n;
  // Counts every row of the column, missing values included, unlike ValidObs.
  values[kTotalObs] = column->length;
  // The chosen values are packed in flag order with the interval last. SelectedLabels and
  // WriteStatsByResult go through the flags in the same order, which is what keeps labels and
  // values together.
  std::vector<double> rows;
  for (int i = 0; i < kStatistics; ++i)
    if (o.flags[i]) rows.push_back(values[i]);
  if (HasLevel(o)) {
    // The share left outside the interval is split over both tails: level 95 gives p = 0.025. The
    // stored value is the half-width, t with n - 1 degrees of freedom times the standard error, to
    // be taken on either side of the mean.
    const float p = static_cast<float>((1.0 - o.level * 0.01) * 0.5);
    rows.push_back(s.n >= 2 ? -double(StudentTInverse(p, float(n - 1.0))) * std::sqrt(variance / n) : missing);
  }
  // A statistic that is not a finite number is stored as missing.
  for (double& v : rows)
    if (!std::isfinite(v)) v = missing;
  return rows;
}

// ---------------------------------------------------------------- writing
std::vector<const char*> SelectedLabels(const StatsOptions& o, std::string* levelLabel) {
  std::vector<const char*> labels;
  for (int i = 0; i < kStatistics; ++i)
    if (o.flags[i]) labels.push_back(kRowLabels[i]);
  if (HasLevel(o)) {
    char text[32];
    std::snprintf(text, sizeof text, "%d Conf Int", RoundedLevel(o));
    *levelLabel = text;
    // The list keeps a pointer into *levelLabel, so the caller's string must outlive the labels
    // and stay unchanged while they are used.
    labels.push_back(levelLabel->c_str());
  }
  return labels;
}

struct FloatColumn {
  int16_t sheet;
  int16_t column;
};

int16_t WriteStatsByVariable(const DoubleMatrix* table, const std::vector<FloatColumn>& columns,
                             const StatsOptions& o, int32_t sheet) {
  std::string levelLabel;
  std::vector<const char*> labels = SelectedLabels(o, &levelLabel);
  int16_t labelColumn = 0;
  // The labels go first; if they cannot be written, no variable's column is touched.
  if (!WriteLabelColumn(labels.data(), int32_t(labels.size()), &labelColumn, "_STATS", sheet, 12))
    return kCodeReported;
  int16_t code = 0;
  for (size_t j = 0; j < columns.size(); ++j) {
    char base[kResultNameSize];
    ColumnNameOrNumber(columns[j].sheet, columns[j].column, base);
    int16_t column = 0;
    // Table columns count from 1 here and from 0 in At(), hence j + 1. A variable "dose" gets the
    // column "dose_STAT".
    if (WriteMatrixColumnAsResult(sheet, &column, base, "_STAT", table, int32_t(j) + 1, &code) < 0) return code;
  }
  return 0;
}

int16_t WriteStatsByResult(const DoubleMatrix* table, const std::vector<FloatColumn>& columns,
                           const StatsOptions& o, int32_t sheet) {
  // The table has one column per variable. Turned over, each statistic is a column whose rows
  // follow the variables, in step with "_VARIABLES".
  DoubleMatrix* t = TransposeDoubleMatrix(table);
  if (!t) return kCodeReported;
  ColumnRefList* names = DsNewColumnRefList(int32_t(columns.size()));
  int16_t code = names ? 0 : kCodeNoMemory;
  for (size_t j = 0; j < columns.size() && !code; ++j)
    if (DsAddColumnRef(names, columns[j].sheet, columns[j].column)) code = kCodeNoMemory;
  int16_t column = 0;
  if (!code) WriteVariableNamesColumn(names, sheet, &column, "_VARIABLES", false, false, &code);
  DsFreeColumnRefList(names);
  int32_t c = 1;
  for (int i = 0; i < kStatistics && !code; ++i) {
    if (!o.flags[i]) continue;
    std::string name = "_";
    // Dots are dropped here and blanks become '_' in the write: "Geo. Mean" gives "_GEO MEAN" and
    // then "_GEO_MEAN".
    for (const char* l = kRowLabels[i]; *l; ++l)
      if (*l != '.') name += static_cast<char>(std::toupper(static_cast<unsigned char>(*l)));
    char base[kResultNameSize];
    CopyStringBounded(sizeof base, base, name.c_str());
    column = 0;
    // c moves on only for chosen statistics, since the table has no column for the others. After
    // the loop it stands at the interval's column.
    WriteMatrixColumnAsResult(sheet, &column, base, "", t, c++, &code);
  }
  if (!code && HasLevel(o)) {
    char base[kResultNameSize];
    // The name shows the rounded level while the values use the exact one: 97.5 is named
    // "_98CONF_INT".
    if (o.intervalName.empty()) std::snprintf(base, sizeof base, "_%dCONF_INT", RoundedLevel(o));
    else CopyStringBounded(sizeof base, base, o.intervalName.c_str());
    column = 0;
    WriteMatrixColumnAsResult(sheet, &column, base, "", t, c, &code);
  }
  FreeDoubleMatrix(&t);
  // The message is shown here, so the caller is told kCodeReported and does not show it again.
  if (code && code != kCodeReported) UtlReportMessage(code, "", kUtlNoPosition, kUtlNoPosition);
  return code ? kCodeReported : 0;
}

// False after a failure was reported.
bool ComputeStatsTable(const ColumnRefList* list, int32_t sheet, StatsOptions& o, int line, int column) {
  if (o.all) {
    std::fill(std::begin(o.flags), std::end(o.flags), true);
    // The default set leaves out the geometric mean; it has to be asked for by name.
    o.flags[kGeoMean] = false;
  }
  if (!o.byResult && !o.byVariable) o.byVariable = true;
  // rows must equal the length of the vector ColumnStatistics returns, one per flag and one for
  // the interval, because the copy loop below reads exactly that many values.
  int32_t rows = HasLevel(o) ? 1 : 0;
  for (bool flag : o.flags) rows += flag;
  std::vector<FloatColumn> columns;
  for (int16_t i = 0; i < list->count; ++i) {
    const COL* column = DsGetColumn(list->sheets[i], list->columns[i]);
    // Columns of other types are passed over without a message.
    if (column && column->type == 'F') columns.push_back({list->sheets[i], list->columns[i]});
  }
  DoubleMatrix* table = NewDoubleMatrix(rows, int32_t(columns.size()));
  int16_t code = table ? 0 : kCodeReported;
  for (size_t j = 0; j < columns.size() && !code; ++j) {
    if (UtlPollUserBreak()) {
      code = kCodeUserBreak;
      break;
    }
    std::vector<double> values = ColumnStatistics(DsGetColumn(columns[j].sheet, columns[j].column), o, &code);
    for (int32_t r = 0; r < rows; ++r) table->At(r, int32_t(j)) = values[size_t(r)];
  }
  // Writing starts after the last column has been computed, so results put into the input sheet
  // cannot change the values they are computed from.
  if (!code && o.byVariable) code = WriteStatsByVariable(table, columns, o, sheet);
  if (!code && o.byResult) code = WriteStatsByResult(table, columns, o, sheet);
  FreeDoubleMatrix(&table);
  ReportStatisticsCode(code, line, column);
  return code == 0;
}

// ---------------------------------------------------------------- the parser
class StatsParser : public CommandParser {
 public:
  StatsParser() : inputSheet_(FetchCurrentDataSheet()) {}
  ~StatsParser() override { DsFreeColumnRefList(list_); }

  bool Keyword(CommandScan& scan, int index) override {
    if (index >= kFirstStatistic && index < kConfidenceInterval) {
      options_.flags[kKeywordStatistic[index - kFirstStatistic]] = true;
      options_.all = false;
      // Returning here keeps the statistics out of the switch, which handles the remaining
      // keywords.
      return true;
    }
    switch (index) {
      case kDataSheet: return DataSheet(scan);
      case kOutputDS: return scan.TakeValue(&outputName_);
      case kGroup: return Group(scan);
      case kFor: return true;
      case kConfidenceInterval: return Level(scan);
      case kByResult: options_.byResult = true; return true;
      case kByVariable: options_.byVariable = true; return true;
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    // Nothing is computed or written unless the whole command was read without failure. The checks
    // that follow go from the missing group to the empty one, and the output sheet is settled only
    // after both have passed.
    if (scan.Failed()) return;
    if (UserBreakReported()) return scan.MarkFailed();
    if (!list_) return scan.CommandError(110);
    if (list_->count == 0) return scan.CommandError(231);
    int sheet = StatisticsOutputSheet(scan, outputName_, inputSheet_);
    if (sheet < 0) return scan.MarkFailed();
    if (!ComputeStatsTable(list_, sheet, options_, scan.CommandLine(), scan.CommandColumn())) scan.MarkFailed();
  }

 private:
  bool DataSheet(CommandScan& scan) {
    std::string name;
    if (!scan.TakeValue(&name)) return false;
    if (++dataSheets_ > 1) return scan.Error(222);
    // The lookup takes the address of the pointer, so it is given a separate allocated copy, freed
    // through the same variable.
    char* text = DupString(name.c_str());
    if (!text) return scan.Error(20046);
    int error = 0;
    inputSheet_ = GetDataSheetByName(&text, &error);
    UtlFree(text);
    if (inputSheet_ < 0) scan.Error(inputSheet_, name);  // reported; not a failure by itself
    return true;
  }

  bool Group(CommandScan& scan) {
    std::string text;
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    DsFreeColumnRefList(list_);
    // The columns are resolved against the sheet known at this point, so a DataSheet option acts
    // on the group only when it comes before it. A later group replaces an earlier one, whose list
    // was freed above.
    list_ = ColumnGroupList(scan, text, inputSheet_);
    return list_ != nullptr;
  }

  bool Level(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    const double level = DsParseNumber(value.c_str());
    // The accepted range lies strictly between 0 and 100, for both ways of writing a level: 0.95
    // and 95 both end as 95, while 1 is taken as one percent.
    if (std::isnan(level) || level <= 0.0 || level >= 100.0) return scan.Error(468, value);
    // A fraction is the level itself; the label alone rounds its percent.
    options_.level = level < 1.0 ? level * 100.0 : level;
    options_.all = false;
    return true;
  }

  int inputSheet_;
  std::string outputName_;
  ColumnRefList* list_ = nullptr;
  StatsOptions options_;
  int dataSheets_ = 0;
};

}  // namespace

int16_t StatsCommand(const char* text, int line, int column) {
  StatsParser parser;
  CommandScan scan(kStatsFamily, text, line, column);
  // Run drives the parser's Keyword and Finish; the result is 0 for success and 1 for failure.
  return scan.Run(parser) ? 0 : 1;
}

std::string ConfIntColumnName(double level) {
  char name[kResultNameSize];
  // Takes the level as a fraction and rounds it to a whole percent: 0.95 gives 95.5, cut to 95,
  // and 0.999 gives 100.4, cut to 100.
  std::snprintf(name, sizeof name, "_%dCONF_INT", static_cast<int>(level * 100.0 + 0.5));
  return name;
}

int16_t StatsOnColumns(const ColumnRefList* list, int32_t sheet, const StatsRequest& request) {
  StatsOptions o;
  // Listed in the order of Statistic, because the loop below copies by index; median therefore
  // stands before variance.
  const int16_t flags[kStatistics] = {request.min,    request.max,      request.sum,     request.mean,
                                      request.geometricMean, request.median, request.variance, request.stdDev,
                                      request.stdErr, request.validObs, request.totalObs};
  for (int i = 0; i < kStatistics; ++i) {
    o.flags[i] = flags[i] != 0;
    if (o.flags[i]) o.all = false;
  }
  o.byResult = request.byResult != 0;
  o.byVariable = request.byVariable != 0;
  if (request.level != 0.0) {
    // Only fractions are taken here, unlike in the command text: 95 is refused. Written as a
    // negated range so that NaN is refused too, and 0 means no interval.
    if (!(request.level > 0.0 && request.level < 1.0)) {
      UtlReportMessage(468, "", kUtlNoPosition, kUtlNoPosition);
      return 1;
    }
    // The interval is the one asked for, not its rounded percent.
    o.level = request.level * 100.0;
    o.intervalName = ConfIntColumnName(request.level);
    o.all = false;
  }
  if (!list || list->count == 0) {
    UtlReportMessage(231, "", kUtlNoPosition, kUtlNoPosition);
    return 1;
  }
  // With no statistic and no level requested, o.all is still true and the default set is computed.
  return ComputeStatsTable(list, sheet, o, kUtlNoPosition, kUtlNoPosition) ? 0 : 1;
}

int16_t fn_STATSc() {
  const char* text = GetSTRINGArg(1);
  // The text is copied while the argument is still on the stack, because it is used after PopArgs.
  std::string copy = text ? text : "";
  const int column = GetLONGArg(2);
  PopArgs(2);
  // Turns the command's 0 or 1 into the function's own result: 1 for success, -1 for failure.
  return StatsCommand(copy.c_str(), GetCurrentLine(), column) ? -1 : 1;
}
