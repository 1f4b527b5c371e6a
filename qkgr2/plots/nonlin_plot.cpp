/*
 * Holds the settings of a nonlinear curve fit, notices when they change and starts the fit.
 * CheckAttributeChanges compares the settings with cached copies, and RunFit gathers them into one
 * argument structure for QkRunNonlinearFit, which stores the curve and the bands back in this
 * plot. The band count, band length and annotation are members that the runner fills in. Painting
 * begins with BeginFitPaint, which decides whether there is something to draw and whether the
 * settings are still those last checked.
 */
#include "plots/nonlin_plot.h"

#include <new>

#include "plots/nonlin_fit.h"
#include "qkutl.h"

namespace {

using P = CQkNonlinCFPlot;
// The same seventeen ids stand in kOwnIds and AttributeMember. The type given here must match the
// member whose address AttributeMember returns, since that is a plain void pointer.
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1271, P, CString, Model),
    QK_ATTRIBUTE(1311, P, CString, Parameters),
    QK_ATTRIBUTE(1470, P, CString, Weight),
    QK_ATTRIBUTE(1254, P, int16_t, IterationLimit),
    QK_ATTRIBUTE(1365, P, int16_t, SaveResults),
    QK_ATTRIBUTE(1366, P, CString, ResultSheet),
    QK_ATTRIBUTE(1283, P, QkCountCode, CurvePoints),
    QK_ATTRIBUTE(1349, P, CQkGraphValue, CurveStart),
    QK_ATTRIBUTE(1348, P, CQkGraphValue, CurveEnd),
    QK_ATTRIBUTE(1347, P, CQkGraphValue, CurveStep),
    QK_ATTRIBUTE(1304, P, CString, IterationSheet),
    QK_ATTRIBUTE(1305, P, CString, IterationFile),
    QK_ATTRIBUTE(1306, P, int16_t, ShowIterations),
    QK_ATTRIBUTE(1290, P, CString, ObjectiveTolerance),
    QK_ATTRIBUTE(1312, P, CString, ParameterTolerance),
    QK_ATTRIBUTE(1323, P, CString, DerivativeTolerance),
    QK_ATTRIBUTE(1277, P, CString, DerivativeDelta),
    QK_END_OF_MAP};
// Ten ids and the closing 0, which the count of 11 includes.
const uint16_t kParamIds[] = {1556, 1634, 1554, 1555, 1557, 1752, 1787, 1788, 1789, 1735, 0};
const QKPARAMLIST kParams = {11, kParamIds};
const uint16_t kOwnIds[] = {1271, 1311, 1470, 1254, 1365, 1366, 1283, 1349, 1348,
                            1347, 1304, 1305, 1306, 1290, 1312, 1323, 1277, 0};


}  // namespace

QK_CLASS_RECORDS(CQkNonlinCFPlot, "NonlinearCFPlot", "SetNonlinCFPlot", "Nonlinear Curve Fitting", kEntries, kParams,
                 kOwnIds)
QK_CLASS_MODULE(NonlinCFPlot, &CQkNonlinCFPlot::classRecord)

CQkCmdObject* CQkNonlinCFPlot::Create() {
  auto* plot = new CQkNonlinCFPlot;
  // The helper fills in the curve's points, start, end and step through their addresses; the limit
  // is set separately. BuildRequest treats its value of 100 as not given.
  QkSetFitPlotInitialValues(*plot, &plot->points_, &plot->start_, &plot->end_, &plot->step_);
  plot->limit_ = 100;
  return plot;
}

CQkCmdItem* CQkNonlinCFPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkNonlinCFPlotDrawer(this, host);
}

CQkGraphObject* CQkNonlinCFPlot::TakeOverAttributes(CQkGraphObject* other) {
  // Null and plots of this same class are turned away before anything is taken over.
  if (!other || dynamic_cast<CQkNonlinCFPlot*>(other)) return nullptr;
  try {
    return TakeOverLineAttributes(other);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int16_t CQkNonlinCFPlot::CheckAttributeChanges(int16_t request) {
  QkSettingsCheck check(*this);
  bool levelsSeen = false;  // a change of the enabled bands' levels counts as any other
  check.Compare(levelsSeen, RefreshLevels());
  check.Compare(cache_.model, static_cast<const std::string&>(model_));
  check.Compare(cache_.parameters, static_cast<const std::string&>(parameters_));
  check.Compare(cache_.weight, static_cast<const std::string&>(weight_));
  check.Compare(cache_.sheet, static_cast<const std::string&>(sheet_));
  check.Compare(cache_.iterationSheet, static_cast<const std::string&>(iterationSheet_));
  check.Compare(cache_.iterationFile, static_cast<const std::string&>(iterationFile_));
  check.Compare(cache_.objectiveTolerance, static_cast<const std::string&>(objectiveTolerance_));
  check.Compare(cache_.parameterTolerance, static_cast<const std::string&>(parameterTolerance_));
  check.Compare(cache_.partialTolerance, static_cast<const std::string&>(partialTolerance_));
  check.Compare(cache_.delta, static_cast<const std::string&>(delta_));
  // These four are structures, so each comparison is given the function that decides whether two
  // of them are the same.
  check.Compare(cache_.points, points_, QkSameCurveCount);
  check.Compare(cache_.start, start_, QkSameCurveValue);
  check.Compare(cache_.end, end_, QkSameCurveValue);
  check.Compare(cache_.step, step_, QkSameCurveValue);
  check.Compare(cache_.limit, limit_);
  check.Compare(cache_.save, save_);
  check.Compare(cache_.onScreen, onScreen_);
  // The plot's own derived vectors are passed as a whole, because a single run of the fit replaces
  // the curve, the bands and vector 13 together.
  return check.Finish(GetOwnDerivedVectors(), request);
}

int16_t CQkNonlinCFPlot::ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) {
  switch (vector) {
    // Vector 12 has its own builder. The other five come out of one run, so a request for any of
    // them stores all five.
    case 12: return BuildBandX();
    case 8:
    case 9:
    case 10:
    case 11:
    case 13: return RunFit();
    default: return 0;
  }
}

int16_t CQkNonlinCFPlot::RunFit() {
  // Set before anything is tried, so it is also true after an empty model or a failed fit.
  fitCurrent_ = true;
  if (model_.empty()) return 0;
  QkNonlinearFitArgs a;
  a.model = model_;
  a.parameters = parameters_;
  a.weight = weight_;
  a.iterationLimit = limit_;
  a.save = save_;
  a.sheetName = sheet_;
  a.points = points_;
  a.start = start_;
  a.end = end_;
  a.step = step_;
  a.iterationSheet = iterationSheet_;
  a.iterationFile = iterationFile_;
  // Goes along with the file name: without it the runner reports the name and writes no file.
  a.iterationFileNamed = iterationFileNamed_;
  a.onScreen = onScreen_;
  a.objectiveTolerance = objectiveTolerance_;
  a.parameterTolerance = parameterTolerance_;
  a.partialTolerance = partialTolerance_;
  a.delta = delta_;
  // The children are brought up to date first, because the band levels are collected from the plot
  // right after.
  SyncChildItems();
  try {
    a.levels = QkCollectBandLevels(*this);
  } catch (const std::bad_alloc&) {
    // Running out of memory here costs the bands, not the fit: the levels stay empty and the run
    // goes on without them.
    UtlReportMessage(45502, "confidence bounds", kUtlNoPosition, kUtlNoPosition);
  }
  // The members are passed as outputs, so a failed run also clears the old annotation and sets
  // both band numbers to 0.
  return QkRunNonlinearFit(*this, a, &bandCount_, &bandLength_, &annotation_);
}

bool CQkNonlinCFPlot::BeginFitPaint() {
  // Data and visibility are tested before the model, so a plot that is hidden or has no data does
  // not ask the user for a model.
  if (GetVectorLength(0) <= 0 && GetVectorLength(1) <= 0) return false;
  int16_t hidden = 0;
  GetHidden(&hidden);
  if (hidden == 1) return false;
  if (model_.empty()) {
    UtlReportMessage(10246, "Please double-click on the plot icon and specify the model and parameters to estimate.",
                     kUtlNoPosition, kUtlNoPosition);
    return false;
  }
  // A change found here makes the result false, so this paint is given up.
  return !CheckAttributeChanges(1);
}

void* CQkNonlinCFPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 1271: return &model_;
    case 1311: return &parameters_;
    case 1470: return &weight_;
    case 1254: return &limit_;
    case 1365: return &save_;
    case 1366: return &sheet_;
    case 1283: return &points_;
    case 1349: return &start_;
    case 1348: return &end_;
    case 1347: return &step_;
    case 1304: return &iterationSheet_;
    case 1305: return &iterationFile_;
    case 1306: return &onScreen_;
    case 1290: return &objectiveTolerance_;
    case 1312: return &parameterTolerance_;
    case 1323: return &partialTolerance_;
    case 1277: return &delta_;
    default: return CQkBasicLinePlot::AttributeMember(id);
  }
}

void CQkNonlinCFPlot::CopyFrom(const CQkNonlinCFPlot& other) {
  // The base's part comes first. The cached settings, the annotation and the band numbers are not
  // copied here, since they belong to the target's own checks and runs.
  QkGraphClass::CopyFrom(other);
  model_ = other.model_;
  parameters_ = other.parameters_;
  weight_ = other.weight_;
  limit_ = other.limit_;
  save_ = other.save_;
  sheet_ = other.sheet_;
  points_ = other.points_;
  start_ = other.start_;
  end_ = other.end_;
  step_ = other.step_;
  iterationSheet_ = other.iterationSheet_;
  iterationFile_ = other.iterationFile_;
  // Copied with the file name, so a copy may write the iteration file whenever the original may.
  iterationFileNamed_ = other.iterationFileNamed_;
  onScreen_ = other.onScreen_;
  objectiveTolerance_ = other.objectiveTolerance_;
  parameterTolerance_ = other.parameterTolerance_;
  partialTolerance_ = other.partialTolerance_;
  delta_ = other.delta_;
}
