// FREQUENCIES and CORRELATIONS: one parser; frequency tables of each listed
// column, and the correlation matrix of the listed columns.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/value_text.h"
#include "numerics/binning.h"
#include "numerics/column_stats.h"
#include "numerics/double_matrix.h"
#include "numerics/num_frame.h"
#include "numerics/regression.h"
#include "qkint.h"
#include "qkutl.h"
#include "statistics/command_parts.h"
#include "statistics/result_columns.h"

namespace {

// The values are positions in kFrequencyKeywords, and the parser switches on them, so a word added
// or moved in one must be added or moved in the other. CORRELATIONS relies on the first four
// keeping their places.
enum FrequencyKeyword {
  kDataSheet,
  kOutputDS,
  kGroup,
  kFor,
  kMinVal,
  kMaxVal,
  kUpperBound,
  kLowerBound,
  kCounts,
  kDensities,
  kFrequencies,
  kProportions,
  kPercents,
  kIntervalWidth,
  kNumberofIntervals,
  kDataType,
  kType,
};
constexpr const char* kFrequencyKeywords[] = {"DataSheet",  "OutputDS",      "{",          "for",
                                              "MinVal",     "MaxVal",        "UpperBound", "LowerBound",
                                              "Counts",     "Densities",     "Frequencies", "Proportions",
                                              "Percents",   "IntervalWidth", "NumberofIntervals", "DataType",
                                              "Type",       nullptr};
// CORRELATIONS knows the first four; the others are words it does not know.
constexpr const char* kCorrelationKeywords[] = {"DataSheet", "OutputDS", "{", "for", nullptr};
const CommandFamily kFrequencyFamily = StatisticsFamily(kFrequencyKeywords);
const CommandFamily kCorrelationFamily = StatisticsFamily(kCorrelationKeywords);
constexpr const char* kDataTypeWords[] = {"CONTINUOUS", "INTEGER", nullptr};

// Bits, so that one command can ask for several tables at once; they are written in the order
// fixed in FrequencyTable, not in the order of the words.
enum Output { kOutCounts = 1, kOutDensities = 2, kOutProportions = 4, kOutPercents = 8 };

// The settings shared by all columns of one command. A from, to or width counts only when its
// automatic flag is false.
struct FrequencyRequest {
  int32_t sheet = -1;
  float from = 0.0f, to = 0.0f, width = 0.0f;
  bool fromAuto = true, toAuto = true, widthAuto = true;
  double count = -1.0;  // -1: automatic
  bool integer = false;
  int outputs = 0;
};

// Compares the bits, so the result does not depend on how float equality treats the marker.
bool IsAuto(float value) { return UtlFloatBits(value) == kUtlAutoBits; }

// One column's table; 0, or a code (kCodeReported after its message).
int16_t FrequencyTable(int16_t listSheet, int16_t listColumn, const FrequencyRequest& request) {
  if (UtlPollUserBreak()) return kCodeUserBreak;
  COL* column = DsGetColumn(listSheet, listColumn);
  if (!column) return kCodeColumnMissing;
  if (column->type != 'F') return kCodeNotFloat;
  float from = request.fromAuto ? GetCOLMin(column) : request.from;
  float to = request.toAuto ? GetCOLMax(column) : request.to;
  // The negated test also refuses a range that is not a number. A column holding one repeated
  // value has range 0 when both ends are automatic, and gives 197.
  const double range = double(to) - double(from);
  if (!(range > 0.0)) return 197;
  double width = request.width;
  double count = request.count;
  // Neither width nor number was given: the width comes from how many distinct values there are,
  // or from the column length when that count fails.
  if (request.widthAuto && count < 0) {
    int32_t n = DistinctValueCount(column);
    if (n < 0) n = column->length;
    width = NiceBinWidth(from, to, n);
    // Only automatic ends take the widened limits; an end the user gave stays exactly where it was
    // put.
    if (!request.integer && (request.fromAuto || request.toAuto)) {
      float wideFrom = from, wideTo = to;
      ExpandAutoRange(float(width), &wideFrom, &wideTo);
      if (request.fromAuto) from = wideFrom;
      if (request.toAuto) to = wideTo;
    }
  } else if (request.widthAuto) {
    // The number is given and the width follows from it. Integer data counts both ends, hence the
    // 1: values 1 to 10 in 3 intervals give ceil(10 / 3) = 4, while continuous data gives 9 / 3 =
    // 3.
    if (!(count > 0)) return 196;
    width = request.integer ? std::ceil((range + 1.0) / count) : range / count;
  }
  if (!(width > 0.0)) return 196;
  // The span is taken again because the ends may have been widened above. From 0 to 10 with width
  // 3, continuous data needs ceil(3.33) = 4 intervals. A width and a number that are both given
  // skip this.
  if (count < 0) {
    const double span = double(to) - double(from);
    count = request.integer ? std::ceil((span + 1.0) / width) : std::ceil(span / width);
  }
  // An integer width below 1 becomes 0 here and is refused by the next test.
  if (request.integer) width = std::floor(width);
  // Counts are 32-bit, the number of intervals is kept to the field's range.
  if (!(width > 0.0) || !(count > 0) || count > kMaxBins) return 196;
  const int32_t bins = static_cast<int32_t>(count);

  char base[kResultNameSize];
  ColumnNameOrNumber(listSheet, listColumn, base);
  std::vector<float> values;
  std::vector<int32_t> counts;
  try {
    values.resize(size_t(bins));
    counts.assign(size_t(bins), 0);
  } catch (const std::bad_alloc&) {
    return kCodeReported;  // ends the command without a message
  }
  // These are the lower ends of the intervals: from 0 with width 2.5 they run 0, 2.5, 5.
  // Multiplying by i keeps rounding errors from adding up over many intervals.
  for (int32_t i = 0; i < bins; ++i) values[size_t(i)] = static_cast<float>(double(from) + i * width);
  int16_t code = 0;
  // Writes whatever values holds at the moment under the base name plus the suffix. Each call
  // starts from a fresh copy of the name and from position 0.
  auto write = [&](const char* suffix) {
    char name[kResultNameSize];
    std::memcpy(name, base, sizeof base);
    int16_t at = 0;
    return WriteFloatsAsResultColumn(request.sheet, &at, 'F', name, suffix, values.data(), bins, &code) >= 0;
  };
  // The breaks must go out first, because fill reuses the same buffer for the tables below.
  if (!write("_BRKS")) return code;
  int32_t total = 0;
  // A value at an automatic upper end belongs to the last interval; ends
  // that were given stay half-open.
  CountIntoBins(column, counts.data(), &total, &code, from, to, float(width), bins, request.toAuto);
  if (code) return code;
  const int outputs = request.outputs ? request.outputs : kOutCounts;
  const double missing = NumMissingDouble();
  auto fill = [&](auto value) {
    for (int32_t i = 0; i < bins; ++i) values[size_t(i)] = NumStoreFloat(value(counts[size_t(i)]));
  };
  // With nothing counted there is no share to give, so the result is missing instead of a division
  // by zero. For 5 of 20 values the share is 0.25.
  auto share = [&](int32_t c) { return total >= 1 ? double(c) / total : missing; };
  if (outputs & kOutCounts) {
    fill([](int32_t c) { return double(c); });
    if (!write("_CNT")) return code;
  }
  if (outputs & kOutProportions) {
    fill(share);
    if (!write("_FREQ")) return code;
  }
  if (outputs & kOutDensities) {
    // Dividing by the width makes the bar areas comparable: a share of 0.25 over width 2 is a
    // density of 0.125.
    fill([&](int32_t c) { return share(c) / width; });
    if (!write("_DEN")) return code;
  }
  if (outputs & kOutPercents) {
    fill([&](int32_t c) { return 100.0 * share(c); });
    if (!write("_PCNT")) return code;
  }
  return 0;
}

int16_t Correlations(const ColumnRefList* list, int32_t sheet) {
  ColumnList* columns = nullptr;
  if (int status = DsColumnListFromRefs(list, &columns)) return static_cast<int16_t>(status);
  int16_t code = 0;
  DoubleMatrix* matrix = CorrelationMatrixOfCOLs(columns, &code);
  // The column list serves only the matrix, so it is released before the results are written,
  // whether or not the matrix was made.
  DsFreeColumnList(&columns);
  // No matrix and no code becomes kCodeReported, which makes Finish fail the command without a
  // message.
  if (matrix) WriteCorrelationColumns(matrix, sheet, list, 0, "", false, &code);
  else if (!code) code = kCodeReported;
  FreeDoubleMatrix(&matrix);
  return code;
}

// Keyword collects the settings as the words come and Finish does the work once the text has been
// read. The parser owns list_ and frees it.
class FrequencyParser : public CommandParser {
 public:
  explicit FrequencyParser(char kind) : kind_(kind), inputSheet_(FetchCurrentDataSheet()) {}
  ~FrequencyParser() override { DsFreeColumnRefList(list_); }

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return DataSheet(scan);
      case kOutputDS: return scan.TakeValue(&outputName_);
      case kGroup: return Group(scan);
      case kFor: return true;
      case kCounts: request_.outputs |= kOutCounts; return true;
      case kDensities: request_.outputs |= kOutDensities; return true;
      case kFrequencies:
      case kProportions: request_.outputs |= kOutProportions; return true;
      case kPercents: request_.outputs |= kOutPercents; return true;
      case kDataType:
      case kType: return DataType(scan);
      case kMinVal:
      case kLowerBound: return Number(scan, &request_.from, &request_.fromAuto);
      case kMaxVal:
      case kUpperBound: return Number(scan, &request_.to, &request_.toAuto);
      case kIntervalWidth: return Number(scan, &request_.width, &request_.widthAuto);
      case kNumberofIntervals: {
        float count = 0.0f;
        bool automatic = false;
        if (!Number(scan, &count, &automatic)) return false;
        // A fraction is cut off, so 4.9 means 4 intervals; 0.5 becomes 0, which FrequencyTable
        // refuses with 196.
        request_.count = automatic ? -1.0 : std::trunc(double(count));
        return true;
      }
      default: return scan.Error(73, scan.Word());
    }
  }

  void Finish(CommandScan& scan) override {
    if (scan.Failed()) return;
    if (UserBreakReported()) return scan.MarkFailed();
    // The list is checked before the output sheet is chosen, because choosing may create a sheet
    // and a command that cannot run should not leave one behind. No group gives 110, a group
    // without columns 231.
    if (!list_) return scan.CommandError(110);
    if (list_->count == 0) return scan.CommandError(231);
    request_.sheet = StatisticsOutputSheet(scan, outputName_, inputSheet_);
    if (request_.sheet < 0) return scan.MarkFailed();
    int16_t code = 0;
    if (kind_ == 'C') {
      code = Correlations(list_, request_.sheet);
    } else {
      // The first code ends the loop; tables already written for earlier columns stay.
      for (int16_t i = 0; i < list_->count && !code; ++i)
        code = FrequencyTable(list_->sheets[i], list_->columns[i], request_);
    }
    if (code && code != kCodeReported) scan.CommandError(code);
    else if (code) scan.MarkFailed();
  }

 private:
  bool DataSheet(CommandScan& scan) {
    std::string name;
    if (!scan.TakeValue(&name)) return false;
    if (++dataSheets_ > 1) return scan.Error(222);
    // The lookup wants the address of a writable pointer, so it gets a heap copy, and what the
    // pointer holds afterwards is freed.
    char* text = DupString(name.c_str());
    if (!text) return scan.Error(20046);
    int error = 0;
    inputSheet_ = GetDataSheetByName(&text, &error);
    UtlFree(text);
    if (inputSheet_ < 0) scan.Error(inputSheet_, name);
    return true;
  }

  // The columns are looked up in the input sheet known at this moment, so a sheet named after the
  // group does not affect it. A second group replaces the first.
  bool Group(CommandScan& scan) {
    std::string text;
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    DsFreeColumnRefList(list_);
    list_ = ColumnGroupList(scan, text, inputSheet_);
    return list_ != nullptr;
  }

  bool DataType(CommandScan& scan) {
    std::string word;
    if (!scan.TakeValue(&word)) return false;
    int found = FindKeyword(word.c_str(), kDataTypeWords);
    if (found < 0) return scan.Error(73, word);
    request_.integer = found == 1;
    return true;
  }

  bool Number(CommandScan& scan, float* value, bool* automatic) {
    std::string text;
    if (!scan.TakeValue(&text)) return false;
    int error = 0;
    float v = StringToFLOAT(text.c_str(), kValueAuto, &error);
    // The automatic marker may itself test as missing, so it is let through here; another missing
    // value is an error, 92 when the conversion gave no code.
    if (UtlIsMissing(v) && !IsAuto(v)) return scan.Error(error ? error : 92, text);
    *automatic = IsAuto(v);
    *value = v;
    return true;
  }

  char kind_;
  int inputSheet_;
  std::string outputName_;
  ColumnRefList* list_ = nullptr;
  FrequencyRequest request_;
  int dataSheets_ = 0;
};

int16_t RunFrequencyCommand(char kind) {
  const char* text = GetSTRINGArg(1);
  // The text is copied before PopArgs, so parsing does not depend on the argument stack still
  // holding it.
  std::string copy = text ? text : "";
  const int column = GetLONGArg(2);
  PopArgs(2);
  FrequencyParser parser(kind);
  CommandScan scan(kind == 'C' ? kCorrelationFamily : kFrequencyFamily, copy.c_str(), GetCurrentLine(), column);
  return scan.Run(parser) ? 1 : -1;
}

}  // namespace

int16_t fn_FREQUENCIESc() { return RunFrequencyCommand('F'); }
int16_t fn_CORRELATIONSc() { return RunFrequencyCommand('C'); }
