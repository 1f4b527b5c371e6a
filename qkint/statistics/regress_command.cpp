/*
 * Runs the REGRESS and ANOVA command texts and the POLYREG built-ins. For a command text,
 * CommandScan hands the words to a RegressParser, which only collects settings; its Finish then
 * checks them, appends the dependent to the column list and starts RunAnova or RunRegression.
 * RunRegression fits the columns and passes the record to WriteRegressionResults. The built-ins
 * skip the parser: they take their columns from the argument stack, call FitRegression directly
 * and push the predicted values as their result.
 */
#include "statistics/regress_command.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "builtins/toolbox.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_lists.h"
#include "engine/column_utilities.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/value_text.h"
#include "numerics/column_drivers.h"
#include "numerics/double_matrix.h"
#include "numerics/num_frame.h"
#include "qkint.h"
#include "qkutl.h"
#include "statistics/command_parts.h"
#include "statistics/result_columns.h"

namespace {

// RegressParser::Keyword switches on these positions, so they must follow the order of
// kRegressKeywords, and the first five must also match kAnovaKeywords.
enum RegressKeyword {
  kDataSheet,
  kOutputDS,
  kGroup,
  kOn,
  kNoConstant,
  kResiduals,
  kPredicted,
  kPredictionRange,
  kCurveType,
  kConfidenceBounds,
  kCorrelations,
  kOrder,
};
constexpr const char* kRegressKeywords[] = {"DataSheet",       "OutputDS",  "{",          "on",
                                            "NoConstant",      "Residuals", "Predicted",  "PredictionRange",
                                            "CurveType",       "ConfidenceBounds", "Correlations", "Order",
                                            nullptr};
// ANOVA knows the first five; the others are words it does not know.
constexpr const char* kAnovaKeywords[] = {"DataSheet", "OutputDS", "{", "on", "NoConstant", nullptr};
const CommandFamily kRegressFamily = StatisticsFamily(kRegressKeywords);
const CommandFamily kAnovaFamily = StatisticsFamily(kAnovaKeywords);

// The position of a word here picks its code in kCurveTypeCodes, so the two arrays must stay in
// step. "Log 10" is found at 6 and gives 2, the same as "Log"; "Polynomial" gives 0 like "Linear",
// the degree coming from Order.
constexpr const char* kCurveTypeWords[] = {"Linear", "Exponential", "Log", "Ln", "Power", "Polynomial",
                                           "Log 10", "Log e", nullptr};
constexpr int16_t kCurveTypeCodes[] = {0, 1, 2, 3, 4, 0, 2, 3};

// Collects the settings of one command text and runs nothing before Finish. Group and Dependent
// resolve columns against inputSheet_ as it stands when they are met, so a DataSheet setting
// affects only the columns after it.
class RegressParser : public CommandParser {
 public:
  explicit RegressParser(char kind) : kind_(kind), inputSheet_(FetchCurrentDataSheet()) {}
  ~RegressParser() override { DsFreeColumnRefList(list_); }

  bool Keyword(CommandScan& scan, int index) override {
    switch (index) {
      case kDataSheet: return DataSheet(scan);
      case kOutputDS: return scan.TakeValue(&outputName_);
      case kGroup: return Group(scan);
      // The word "on" is accepted wherever it stands and changes nothing.
      case kOn: return true;
      case kNoConstant: noConstant_ = true; return true;
      case kResiduals: residuals_ = true; return true;
      case kPredicted: predicted_ = true; return true;
      case kCorrelations: correlations_ = true; return true;
      // The flag is set inside the return expression, so it becomes true only when the list was
      // taken; Finish relies on it to know that there is text to parse.
      case kPredictionRange: return scan.TakeList(&rangeText_) && (haveRange_ = true);
      case kConfidenceBounds: return scan.TakeList(&levelText_) && (haveLevels_ = true);
      case kCurveType: return CurveType(scan);
      case kOrder: return Order(scan);
      default: return Dependent(scan);
    }
  }

  // Checks what was collected, from missing parts to column types, then runs the analysis. The
  // output sheet is asked for only after the columns have passed.
  void Finish(CommandScan& scan) override {
    if (scan.Failed()) return;
    if (UserBreakReported()) return scan.MarkFailed();
    if (!haveGroup_) return scan.CommandError(110);
    if (!haveDependent_) return scan.CommandError(207);
    if (dependent_.kind != 1 && dependent_.kind != 3) return scan.CommandError(206);
    // Must precede the append below, after which the list can no longer be empty.
    if (list_->count == 0) return scan.CommandError(230);
    // The dependent goes last because both analyses take the last item as the dependent and the
    // ones before it as factors or independents.
    if (DsAddColumnRef(list_, dependent_.sheet, dependent_.column) != 0) return scan.MarkFailed();
    if (CheckFloatCOLs(list_)) return scan.MarkFailed();
    int sheet = StatisticsOutputSheet(scan, outputName_, inputSheet_);
    if (sheet < 0) return scan.MarkFailed();
    // ANOVA ends here: the numbers for levels and range are parsed for a regression only.
    if (kind_ == 'A') return RunAnova(list_, sheet, scan.CommandLine(), scan.CommandColumn());

    FLOATMAT* levels = nullptr;
    // Levels has to run before the call to RunRegression, since it can switch predicted_ on.
    if (haveLevels_ && !(levels = Levels(scan))) return scan.MarkFailed();
    FLOATMAT* range = nullptr;
    if (haveRange_ && !(range = Range(scan))) {
      // Ownership passes to RunRegression only with the call below, so the levels are still this
      // method's to free.
      FreeFLOATMAT(&levels);
      return scan.MarkFailed();
    }
    RunRegression(list_, sheet, order_, !noConstant_, residuals_, predicted_, correlations_, curveType_, levels,
                  range, scan.CommandLine(), scan.CommandColumn());
  }

 private:
  bool DataSheet(CommandScan& scan) {
    // Noted before TakeValue moves the scan on; Dependent needs to know whether the text opened
    // with this keyword.
    if (scan.TokenIndex() == 0) dataSheetFirst_ = true;
    std::string name;
    if (!scan.TakeValue(&name)) return false;
    // Two settings are accepted, the later one replacing the sheet; a third gives 222.
    if (++dataSheets_ > 2) return scan.Error(222);
    // GetDataSheetByName takes the address of a char pointer, so it is given a separate copy,
    // which is freed right after.
    char* text = DupString(name.c_str());
    if (!text) return scan.Error(20046);
    int error = 0;
    inputSheet_ = GetDataSheetByName(&text, &error);
    UtlFree(text);
    return true;
  }

  bool Group(CommandScan& scan) {
    std::string text;
    // Only a stopped scan ends the group here; otherwise the text goes on to ColumnGroupList, even
    // when nothing was taken.
    if (!scan.TakeNext(&text) && scan.Stopped()) return false;
    haveGroup_ = true;
    // A second group replaces the first, whose list is owned here and has to be freed.
    DsFreeColumnRefList(list_);
    list_ = ColumnGroupList(scan, text, inputSheet_);
    return list_ != nullptr;
  }

  bool CurveType(CommandScan& scan) {
    std::string word;
    if (!scan.TakeValue(&word)) return false;
    int found = FindKeyword(word.c_str(), kCurveTypeWords);
    if (found < 0) return scan.Error(323, word);
    curveType_ = kCurveTypeCodes[found];
    return true;
  }

  bool Order(CommandScan& scan) {
    std::string value;
    if (!scan.TakeValue(&value)) return false;
    double order = DsParseNumber(value.c_str());
    // Written as a negated comparison so that NaN is refused along with values below 1.
    if (!(order >= 1.0)) return scan.Error(220, value);
    // Fractions are cut off and the value is limited before it is narrowed: 2.9 becomes 2 and
    // 40000 becomes 32767.
    order_ = static_cast<int16_t>(std::min(std::trunc(order), 32767.0));
    return true;
  }

  // The dependent is the first word, or the fourth after "DataSheet = name".
  bool Dependent(CommandScan& scan) {
    const int position = scan.TokenIndex();
    // The words "DataSheet", "=" and the name hold positions 0 to 2, which puts the dependent at
    // 3. The flag and the count make sure that those three words really were the opening setting.
    const bool first = position == 0 || (position == 3 && dataSheets_ == 1 && dataSheetFirst_);
    if (!first || haveDependent_) return scan.Error(73, scan.Word());
    // The outcome is not judged here; Finish looks at the kind of the parsed item and answers 206
    // when it does not fit.
    ParseSingleColumn(&dependent_, scan.Word().c_str(), static_cast<int16_t>(inputSheet_), scan.Line(),
                      scan.Column());
    haveDependent_ = true;
    return true;
  }

  // The number list of a group, or null after its message.
  FLOATMAT* Numbers(CommandScan& scan, const std::string& text, int32_t flags, int code) {
    int error = 0;
    FLOATMAT* numbers = ParseNumberList(text.c_str(), flags, &error);
    if (!numbers) {
      // Two messages are given: what is wrong with the text, then the code of the keyword it
      // belongs to.
      scan.CommandError(error ? error : 20046, text);
      scan.CommandError(code);
    }
    return numbers;
  }

  // Converts the levels to fractions in place, so 95 becomes 0.95 while 0.95 and 1 stay as they
  // are. One missing or out-of-range level refuses the whole list.
  FLOATMAT* Levels(CommandScan& scan) {
    FLOATMAT* levels = Numbers(scan, levelText_, 0, 324);
    if (!levels) return nullptr;
    const int32_t n = levels->rows * levels->cols;
    // Bounds belong to predicted values, so any level also asks for the predicted column.
    if (n > 0) predicted_ = true;
    for (int32_t i = 0; i < n; ++i) {
      float& v = levels->Values()[i];
      if (UtlIsMissing(v) || v < 0.0f || v > 100.0f) {
        FreeFLOATMAT(&levels);
        scan.CommandError(324);
        return nullptr;
      }
      if (v > 1.0f) v = static_cast<float>(v * 0.01);  // a percentage
    }
    return levels;
  }

  // Brings the range into the four-number form {count, from, to, by}. Three numbers such as {50,
  // 0, 0.5} become {50, 0, auto, 0.5}; any count other than three or four is refused.
  FLOATMAT* Range(CommandScan& scan) {
    FLOATMAT* numbers = Numbers(scan, rangeText_, kValueAuto | kValueData, 325);
    if (!numbers) return nullptr;
    const int32_t n = numbers->rows * numbers->cols;
    FLOATMAT* range = n == 3 || n == 4 ? NewFLOATMAT(4, 1) : nullptr;
    if (range) {
      const float* v = numbers->Values();
      float* r = range->Values();
      if (n == 3) {
        // count, from and by: the end follows from them.
        r[0] = v[0], r[1] = v[1], r[2] = UtlFloatFromBits(kUtlAutoBits), r[3] = v[2];
      } else {
        r[0] = v[0], r[1] = v[1], r[2] = v[2], r[3] = v[3];
        predicted_ = true;
      }
    }
    FreeFLOATMAT(&numbers);
    // With an accepted count, a null range can only mean that the allocation failed, hence 20046
    // rather than 325.
    if (!range) scan.CommandError(n == 3 || n == 4 ? 20046 : 325);
    return range;
  }

  char kind_;
  // Starts as the sheet current when the parser is made and is replaced by each DataSheet setting.
  int inputSheet_;
  std::string outputName_;
  std::string rangeText_;
  std::string levelText_;
  // Owned by the parser: RunAnova and RunRegression only borrow it, and the destructor frees it.
  ColumnRefList* list_ = nullptr;
  ColumnItem dependent_;
  int dataSheets_ = 0;
  bool dataSheetFirst_ = false;
  bool haveGroup_ = false;
  bool haveDependent_ = false;
  bool haveRange_ = false;
  bool haveLevels_ = false;
  bool noConstant_ = false;
  bool residuals_ = false;
  bool predicted_ = false;
  bool correlations_ = false;
  int16_t curveType_ = 0;
  // Stays 0 without an Order setting, which makes the output an ordinary regression; values above
  // 0 mean a polynomial.
  int16_t order_ = 0;
};

}  // namespace

int RunRegressAnovaCommand(const char* text, int line, int column, char kind) {
  RegressParser parser(kind);
  CommandScan scan(kind == 'A' ? kAnovaFamily : kRegressFamily, text, line, column);
  return scan.Run(parser) ? 0 : 1;
}

void RunRegression(const ColumnRefList* list, int32_t sheet, int16_t order, int16_t hasConstant,
                   int16_t wantResiduals, int16_t wantPredicted, int16_t wantCorrelations, int16_t curveType,
                   FLOATMAT* levels, FLOATMAT* rangeSpec, int line, int column) {
  ColumnList* columns = nullptr;
  // The fit is never reached on this path, so both matrices taken over from the caller are freed
  // here.
  if (int status = DsColumnListFromRefs(list, &columns)) {
    FreeFLOATMAT(&levels);
    FreeFLOATMAT(&rangeSpec);
    ReportStatisticsCode(static_cast<int16_t>(status), line, column);
    return;
  }
  int16_t code = 0;
  RegressionResult* record = FitRegression(columns, order, hasConstant, wantResiduals, wantPredicted,
                                           wantCorrelations, curveType, levels, rangeSpec, &code);
  FreeFLOATMAT(&rangeSpec);
  // The writer runs only after a clean fit and reports through the same code, so one call below
  // covers both steps.
  if (!code) WriteRegressionResults(record, list, sheet, wantResiduals, wantPredicted, wantCorrelations, &code);
  ReportStatisticsCode(code, line, column);
  FreeRegressionResult(&record);
}

// ---------------------------------------------------------------- handlers
namespace {

int16_t RunCommandHandler(char kind) {
  const char* text = GetSTRINGArg(1);
  // Copied first, because PopArgs takes away the argument that holds the text.
  std::string copy = text ? text : "";
  const int column = GetLONGArg(2);
  PopArgs(2);
  return RunRegressAnovaCommand(copy.c_str(), GetCurrentLine(), column, kind) ? -1 : 1;
}

// Where the four-argument form's coefficients go.
struct CoefficientTarget {
  // The argument's variable, needed when the coefficients go into an object and not into a sheet
  // column.
  uint16_t index = 0;
  ColumnRefTarget place;
};

// Writes the first column of the coefficient matrix, either as a new column object stored in the
// argument's variable or into a data sheet column.
int16_t WriteCoefficients(const RegressionResult* record, CoefficientTarget& target) {
  const DoubleMatrix* b = record->coefficients;
  FLOATMAT* values = b ? NewFLOATMAT(b->rows, 1) : nullptr;
  if (!values) return kCodeNoMemory;
  int16_t code = 0;
  DoubleMatrixColumnToFloats(b, 1, values->Values(), &code);
  if (!code && target.place.sheet == kObjectSheet) {
    COL* column = FLOATMATToCOL(values, &code);
    if (column) {
      StoreCOLInArg(column, target.index, &code);
      DsReleaseObject(&column);
    }
  } else if (!code) {
    // A position of 0 stands for a column that does not exist yet. WriteArrayToCol gives its
    // number back through the pointer, and that new column then gets the name used in the
    // argument.
    int16_t at = static_cast<int16_t>(target.place.columnFound ? target.place.column : 0);
    if (!WriteArrayToCol(static_cast<int16_t>(target.place.sheet), &at, values->rows, values->Values(), 'F'))
      code = kCodeReported;
    else if (!target.place.columnFound)
      DsSetColumnName(target.place.sheet, at, target.place.columnText.c_str());
  }
  FreeFLOATMAT(&values);
  return code;
}

// The order is the top argument, or the second when the coefficient target lies above it. These
// are popped first, which leaves the two columns as the arguments for COLArgsToColumnList.
int16_t PolyRegBuiltin(bool withCoefficients) {
  if (UserBreakReported()) return -1;
  CoefficientTarget target;
  uint32_t orderArg = 1;
  if (withCoefficients) {
    std::string text;
    // The target is resolved while its argument is still on the stack; the later write uses only
    // what is saved in target.
    if (!GetArgRecord(1, &target.index) ||
        GetColumnRefOfVar(CurrentUnit(), target.index, &target.place, &text, true) != 1)
      return -1;
    orderArg = 2;
  }
  const int32_t order = GetLONGArg(orderArg);
  PopArgs(orderArg);
  ColumnList* list = COLArgsToColumnList(2);
  if (!list) return -1;
  std::swap(list->columns[0], list->columns[1]);  // x, then y
  int16_t code = 0;
  // Clamped before narrowing, so an order of 70000 becomes 32767 instead of wrapping round to
  // 4464.
  const int16_t order16 = static_cast<int16_t>(std::clamp<int32_t>(order, INT16_MIN, INT16_MAX));
  // Fits with a constant, asking for predicted values but not for residuals or correlations, and
  // with curve type 0, no levels and no range.
  RegressionResult* record = FitRegression(list, order16, 1, 0, 1, 0, 0, nullptr, nullptr, &code);
  int16_t result = -1;
  if (!code && record && record->predicted) {
    if (withCoefficients) code = WriteCoefficients(record, target);
    PopArgs(2);
    // Pushed after the two columns are popped, so the result takes their place. The handler
    // returns 1 only when the coefficients, if wanted, were written and the push succeeded.
    if (!code && PushCOLResult('F', record->predicted)) result = 1;
  }
  ReportStatisticsCode(code, GetCurrentLine(), kUtlNoPosition);
  FreeRegressionResult(&record);
  return result;
}

}  // namespace

int16_t fn_REGRESSc() { return RunCommandHandler('R'); }
int16_t fn_ANOVAc() { return RunCommandHandler('A'); }
int16_t fn_POLYREGFFl() { return PolyRegBuiltin(false); }
int16_t fn_POLYREGFFlF() { return PolyRegBuiltin(true); }
