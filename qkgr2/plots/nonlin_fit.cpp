/*
 * Carries out one nonlinear fit for a plot, from its settings to its stored curve.
 * QkRunNonlinearFit opens a result sheet, has the settings checked and turned into a request, and
 * passes that to the worker, which reports the numbers of the columns it wrote. Those columns are
 * then stored in the plot as vectors 8 and 9 for the curve, 10 and 11 for the band edges and 13
 * for all y values together. The sheet has to outlive these stores, since the columns are looked
 * up in it. Failures share one exit, which empties the same vectors and the outputs.
 */
#include "plots/nonlin_fit.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "plots/fit_curve.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

// One pointer shared by the fits of all plots; while it is null the runner calls NonLinLSRun.
QkNonlinearWorker g_worker = nullptr;

constexpr const char* kResultSheet = "__$$__";
// Models of this length or more, after the X reference went in, are refused.
constexpr size_t kModelCapacity = 280;

void Report(int number, const std::string& text = "") {
  UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition);
}

// The cast is needed because isalnum is undefined for the negative values a plain char may hold.
bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Tabs and line breaks are control characters too, so a model spread over several lines is
// refused.
bool HasForbiddenCharacter(const std::string& text) {
  for (char c : text)
    if (c == ';' || c == '{' || c == '}' || std::iscntrl(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The text the engine reports for a subcommand value it cannot read.
void ReportIllegal(const char* subcommand, const std::string& value) {
  Report(346, std::string("ERROR: In the command \"NonLinLS\", the value specified for the subcommand \"") +
                  subcommand + "\" is illegal or unrecognizable. The value specified is: " + value + ".");
}

std::vector<float> FloatColumn(const COL* column) {
  std::vector<float> values;
  // A null column or one that is not of type 'F' gives an empty result. Blocks are locked one at a
  // time, and a block that cannot be locked ends the copy with the values gathered so far.
  for (int32_t b = 0, blocks = column ? DsGetBlockCount(column) : 0; column && column->type == 'F' && b < blocks; ++b) {
    const auto* cells = static_cast<const float*>(DsLockBlockForReading(column, b));
    if (!cells) break;
    values.insert(values.end(), cells, cells + DsGetBlockLength(column, b));
    DsUnlockBlock(column, b);
  }
  return values;
}

std::vector<std::string> TextColumn(const COL* column) {
  std::vector<std::string> texts;
  char cell[kDsTextCellSize];
  // Rows of a text column count from 1, unlike the blocks above. A cell that cannot be read adds
  // nothing.
  for (int32_t i = 1; column && column->type == 'S' && i <= column->length; ++i)
    if (DsGetVectorString(column, i, cell) == 0) texts.push_back(cell);
  return texts;
}

// The result sheet of one run: the user's (kept) or an invisible one
// removed afterwards.
struct ResultSheet {
  int number = 0;
  bool temporary = false;
  ~ResultSheet() {
    // A sheet the user asked to keep has temporary false and is left alone.
    if (temporary && number) CmdRemoveInvisibleSheet(number);
  }
};

bool OpenResultSheet(const QkNonlinearFitArgs& a, ResultSheet* sheet) {
  // Saving needs a name as well: with save set but no name the results go to the invisible sheet.
  // An existing sheet of that name is used again, and a new one is made when none is found.
  if (a.save && !a.sheetName.empty()) {
    sheet->number = CmdFindDataSheet(a.sheetName.c_str());
    if (!sheet->number) {
      int16_t made = 0;
      if (CmdNewDataSheet(a.sheetName.c_str(), 1, &made) == 0) sheet->number = made;
    }
  } else {
    sheet->number = CmdNewInvisibleSheet(kResultSheet);
    sheet->temporary = sheet->number != 0;
  }
  return sheet->number > 0;
}

// The request from the plot's settings; false after reporting why no fit
// can be made.
bool BuildRequest(CQkPlotBase& plot, const QkNonlinearFitArgs& a, int resultSheet, NlsRequest* r) {
  if (HasForbiddenCharacter(a.model) || HasForbiddenCharacter(a.parameters)) {
    Report(10246, kQkNlsBadModelText);
    return false;
  }
  int16_t xSheet = 0, xColumn = 0, ySheet = 0, yColumn = 0;
  const bool haveX = plot.GetVectorReference(0, &xSheet, &xColumn) != 0;
  // Without a bound x there is no column to refer to, so the current data sheet is taken and any
  // _x in the model stays as written.
  r->dataSheet = haveX ? xSheet : CmdGetCurrentDataSheet();
  if (plot.GetVectorReference(1, &ySheet, &yColumn)) {
    r->depSheet = ySheet;
    r->depColumn = yColumn;
  }
  // The reference is one backslash and the column number: with x in column 3, "_x^2" becomes
  // "\3^2". The length is tested afterwards because this can make the text longer, for instance
  // when "_x" turns into "\12".
  r->model = haveX ? QkReplaceXName(a.model, "\\" + std::to_string(xColumn)) : a.model;
  if (r->model.size() >= kModelCapacity) {
    Report(603);
    return false;
  }
  r->parametersGiven = !a.parameters.empty();
  r->parameters = a.parameters;
  r->weight = Trimmed(a.weight);
  const struct {
    const std::string& text;
    const char* name;
    NlsTolerance* tolerance;
  } tolerances[] = {{a.objectiveTolerance, "ObjectiveFunctionTolerance", &r->objective},
                    {a.parameterTolerance, "ParameterTolerance", &r->parameter},
                    {a.partialTolerance, "PartialDerivativeTolerance", &r->partial}};
  // The first text that cannot be read is reported by its subcommand name and ends the request; an
  // empty text passes as not given.
  for (const auto& t : tolerances)
    if (!QkParseTolerance(t.text, true, t.tolerance)) {
      ReportIllegal(t.name, t.text);
      return false;
    }
  NlsTolerance delta;
  // A percentage is not accepted here, so "5%" is a legal tolerance but an illegal delta.
  if (!QkParseTolerance(a.delta, false, &delta)) {
    ReportIllegal("NumericalDerivativeDelta", a.delta);
    return false;
  }
  r->deltaGiven = delta.given;
  r->delta = delta.value;
  // 100 is the default in the arguments, so that value is passed on as "not given" and leaves the
  // limit to the worker.
  if (a.iterationLimit != 100) {
    r->iterationsGiven = true;
    r->maxIterations = a.iterationLimit;
  }
  r->rangeGiven = true;
  // The order is fixed: points, start, end, step. The point count becomes a float because it
  // shares the array with the others.
  r->range[0] = QkResolveAutoValue(a.points.code, static_cast<float>(a.points.count));
  r->range[1] = QkResolveAutoValue(a.start.code, a.start.value);
  r->range[2] = QkResolveAutoValue(a.end.code, a.end.value);
  r->range[3] = QkResolveAutoValue(a.step.code, a.step.value);
  r->outputSheet = resultSheet;
  r->iterationSheet = Trimmed(a.iterationSheet);
  const std::string file = Trimmed(a.iterationFile);
  // A refused file name does not stop the fit: it is reported, the path stays empty and the
  // request is completed without it.
  if (!file.empty()) {
    const std::string path = a.iterationFileNamed ? QkIterationFilePath(file) : "";
    if (path.empty())
      Report(10246, "The iteration file \"" + file +
                        "\" is not written: a curve fit writes only a file that the current user named, inside the "
                        "project directory.");
    r->iterationFile = path;
  }
  r->toScreen = a.onScreen != 0;
  if (!a.levels.empty()) {
    // The levels pass through a one-column matrix because NormalizeConfLevels works on that type.
    // The row count is read from the matrix afterwards, not from the input. A matrix that cannot
    // be made is raised as bad_alloc, which the runner catches.
    FLOATMAT* levels = NewFLOATMAT(static_cast<int16_t>(a.levels.size()), 1);
    if (!levels) throw std::bad_alloc();
    std::copy(a.levels.begin(), a.levels.end(), levels->Values());
    NormalizeConfLevels(levels, 0);
    r->levels.assign(levels->Values(), levels->Values() + levels->rows);
    FreeFLOATMAT(&levels);
    r->levelsGiven = !r->levels.empty();
  }
  return true;
}

}  // namespace

void QkSetNonlinearWorker(QkNonlinearWorker worker) { g_worker = worker; }

std::string QkReplaceXName(const std::string& model, const std::string& reference) {
  std::string out;
  out.reserve(model.size());
  for (size_t i = 0; i < model.size();) {
    // Tests the original text, not the output, so a reference already put in has no influence on
    // later matches. With "\2" as the reference, "_x + b_x*_X1" becomes "\2 + b_x*_X1": the second
    // name has a letter before it, the third a digit after it.
    const bool start = i == 0 || !IsNameCharacter(model[i - 1]);
    if (start && model[i] == '_' && i + 1 < model.size() && (model[i + 1] == 'x' || model[i + 1] == 'X') &&
        (i + 2 == model.size() || !IsNameCharacter(model[i + 2]))) {
      out += reference;
      i += 2;
    } else {
      out += model[i++];
    }
  }
  return out;
}

bool QkParseTolerance(const std::string& text, bool percentAllowed, NlsTolerance* tolerance) {
  std::string number = Trimmed(text);
  *tolerance = NlsTolerance{};
  // An empty text succeeds with given left false, which callers must tell apart from a given 0.
  if (number.empty()) return true;
  bool relative = false;
  if (percentAllowed && number.back() == '%') {
    // The number is kept as typed and not divided by 100: "5 %" gives the value 5 with relative
    // set. A lone "%" leaves no number and is refused below.
    relative = true;
    number = Trimmed(number.substr(0, number.size() - 1));
  }
  double value = 0;
  const char* begin = number.data();
  // from_chars does not accept a leading plus sign, so it is stepped over.
  if (!number.empty() && *begin == '+') ++begin;
  auto [end, error] = std::from_chars(begin, number.data() + number.size(), value);
  // The whole text has to be used up; "0.01abc" is refused although it starts with a number.
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return false;
  tolerance->given = true;
  tolerance->relative = relative;
  tolerance->value = value;
  return true;
}

std::string QkIterationFilePath(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return "";
  const fs::path relative(name);
  // Compared part by part, so a name such as "a..b" is allowed while "a/../b" is not.
  for (const fs::path& part : relative)
    if (part == "..") return "";
  std::error_code error;
  const fs::path project = fs::canonical(ProjGetDirectory(kProjProjectDir), error);
  if (error) return "";
  // The file itself need not exist yet: links are followed in the part of the path that does, and
  // the rest is appended.
  const fs::path resolved = fs::weakly_canonical(project / relative, error);
  if (error) return "";
  // The slash at the end keeps a neighbour with a longer name out: for the project /work/a, the
  // path /work/ab/f does not begin with "/work/a/". The size test excludes the project directory
  // itself.
  const std::string inside = project.string() + "/", path = resolved.string();
  if (path.size() <= inside.size() || path.compare(0, inside.size(), inside) != 0) return "";
  return path;
}

std::string QkFormatNlsParameters(const std::vector<std::string>& names, const std::vector<float>& estimates) {
  std::string text;
  for (size_t i = 0; i < names.size() && i < estimates.size(); ++i) {
    if (names[i].size() >= 70) continue;
    char value[40];
    std::snprintf(value, sizeof value, "%0.4G", double(estimates[i]));
    const std::string piece = names[i] + " = " + value + " ";
    // A piece that would not fit is left out, but the loop goes on, so a shorter one after it can
    // still be added. Estimates 1.5 and 0.25 for a and b give "a = 1.5 b = 0.25 ", with the blank
    // at the end.
    if (text.size() + piece.size() < 80) text += piece;
  }
  return text;
}

int16_t QkRunNonlinearFit(CQkPlotBase& plot, const QkNonlinearFitArgs& a, int16_t* bandCount, int32_t* bandLength,
                          std::string* parameterText) {
  *bandCount = 0;
  *bandLength = 0;
  parameterText->clear();
  auto fail = [&] {
    // Vector 12 is not in this list because it is not stored by this function.
    for (int16_t v : {8, 9, 10, 11, 13}) plot.StoreDerivedVector(v, {});
    *bandCount = 0;
    *bandLength = 0;
    parameterText->clear();
    return int16_t{0};
  };
  // Declared outside the try block so that the handler can still release them.
  COL* yData = nullptr;
  ColumnList* extent = nullptr;
  ColumnList* upper = nullptr;
  ColumnList* lower = nullptr;
  auto release = [&] {
    DsFreeColumnList(&extent);
    DsFreeColumnList(&upper);
    DsFreeColumnList(&lower);
    if (yData) DsReleaseObject(&yData);
  };
  try {
    ResultSheet sheet;
    if (!OpenResultSheet(a, &sheet)) {
      Report(10246, "Unable to create data sheet for NLS results");
      return fail();
    }
    NlsRequest request;
    if (!BuildRequest(plot, a, sheet.number, &request)) return fail();
    NlsResultColumns written;
    const int16_t code = (g_worker ? g_worker : NonLinLSRun)(request, &written);
    // A column number of 0 or less means that the worker wrote no such column. The fit counts as
    // made when the code is 0 and both curve columns are there.
    const COL* curveX = written.curveX > 0 ? DsGetColumn(sheet.number, written.curveX) : nullptr;
    const COL* curveY = written.curveY > 0 ? DsGetColumn(sheet.number, written.curveY) : nullptr;
    if (code != 0 || !curveX || !curveY) return fail();
    *parameterText = QkFormatNlsParameters(TextColumn(DsGetColumn(sheet.number, written.names)),
                                           FloatColumn(DsGetColumn(sheet.number, written.estimates)));
    const size_t levels = std::min(written.upper.size(), written.lower.size());
    // Room for the y data, the curve and two edges a level: three levels make 8. The edge lists
    // get one place more than needed, so their size is at least 1 without bands.
    extent = DsNewColumnList(static_cast<int32_t>(2 + 2 * levels));
    upper = DsNewColumnList(static_cast<int32_t>(levels + 1));
    lower = DsNewColumnList(static_cast<int32_t>(levels + 1));
    if (!extent || !upper || !lower) throw std::bad_alloc();
    yData = plot.ReadVectorAsColumn(1);
    if (yData && DsAppendToColumnList(extent, yData) != 0) throw std::bad_alloc();
    if (DsAppendToColumnList(extent, const_cast<COL*>(curveY)) != 0) throw std::bad_alloc();
    for (size_t i = 0; i < levels; ++i) {
      COL* up = DsGetColumn(sheet.number, written.upper[i]);
      COL* down = DsGetColumn(sheet.number, written.lower[i]);
      // A level with one edge missing is dropped whole, which keeps the two lists the same length
      // and in step.
      if (!up || !down) continue;
      if (DsAppendToColumnList(upper, up) != 0 || DsAppendToColumnList(lower, down) != 0) throw std::bad_alloc();
    }
    for (ColumnList* edges : {upper, lower})
      for (int16_t i = 0; i < edges->count; ++i)
        if (DsAppendToColumnList(extent, edges->columns[i]) != 0) throw std::bad_alloc();
    int ok = plot.StoreDerivedColumn(9, curveY);
    if (ok) *bandLength = curveY->length;
    ok = ok && plot.StoreDerivedColumn(8, curveX);
    *bandCount = static_cast<int16_t>(upper->count);
    if (ok && upper->count > 0) {
      ok = plot.StoreDerivedColumns(10, upper) && plot.StoreDerivedColumns(11, lower);
    } else if (ok) {
      // Without bands both vectors are emptied, so the edges of an earlier fit do not stay behind.
      plot.StoreDerivedVector(10, {});
      plot.StoreDerivedVector(11, {});
    }
    ok = ok && plot.StoreDerivedColumns(13, extent);
    // The lists are needed up to the store of vector 13 and are freed before fail() may run. A
    // failed store at any point empties the vectors already written.
    release();
    return ok ? int16_t{1} : fail();
  } catch (const std::bad_alloc&) {
    release();
    return fail();
  }
}
