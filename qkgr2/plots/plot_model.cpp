/*
 * Carries the steps that plot classes share between a changed setting and a drawn curve. A paint
 * first syncs the plot's settings; a settings check that ends in Finish marks vectors stale and
 * may request a recomputation, and QkComputeDerivedData then reads vectors 0 and 1, runs the
 * class's computation and stores or empties its derived vectors. The computation reports trouble
 * through the error word in the task's shared work record, so that word is cleared before it and
 * read straight after. The symbol height takes its drawing scale from the same record.
 */
#include "plot_model.h"

#include <algorithm>
#include <new>

#include "graph2d/graph2d.h"
#include "qkgrc.h"
#include "qknum.h"
#include "qkutl.h"

const QKCOLUMNLAYOUT* QkBarPlotLayout(int16_t kind1032, int16_t errors1109) {
  if (kind1032 == 1) return &kQkBarSingleLayout;
  if (kind1032 == 2) return errors1109 ? &kQkBarGroupedErrorLayout : &kQkBarGroupedLayout;
  return errors1109 ? &kQkBarOtherErrorLayout : &kQkBarOtherLayout;
}

const QKCOLUMNLAYOUT* QkErrorBarPlotLayout(int16_t caps1131) {
  return caps1131 ? &kQkErrorBarCappedLayout : &kQkErrorBarLayout;
}

// The two vectors are invalidated here and not left to Finish, so a new legend text takes effect
// on them even when Finish answers 0 for a locked plot.
void QkSettingsCheck::CompareLegend(std::string& cache, const std::string& value) {
  if (cache == value) return;
  cache = value;
  changed_ = true;
  plot_.InvalidateVector(0);
  plot_.InvalidateVector(1);
}

int16_t QkSettingsCheck::Finish(std::span<const int16_t> derived, int16_t flag) {
  // The lock is tested before the change, and by now the caches already hold the new values.
  if (plot_.IsDerivedDataLocked()) return 0;
  if (!changed_) return 0;
  plot_.InvalidateVector(0);
  plot_.InvalidateVector(1);
  for (int16_t v : derived) plot_.InvalidateVector(v);
  if (flag) plot_.RequestRecompute();
  return 1;
}

void QkStoreEmptyVectors(CQkPlotBase& plot, std::span<const int16_t> derived) {
  for (int16_t v : derived) plot.StoreDerivedVector(v, {});
}

namespace {

// A stale error word would make this computation's results look failed.
void ClearNumericErrors() {
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* work = task ? task->pSharedContext : nullptr;
  if (!work) return;
  work->errorWord = 0;
  for (NumErrorEntry& entry : work->errorTable) entry = NumErrorEntry{};
}

int16_t NumericErrorWord() {
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* work = task ? task->pSharedContext : nullptr;
  return work ? work->errorWord : 0;
}

// Vectors 0 and 1 as points; false when there are none to compute with.
bool ReadPoints(CQkPlotBase& plot, QkPlotPoints* points) {
  const int32_t lengthX = plot.GetVectorLength(0), lengthY = plot.GetVectorLength(1);
  if (lengthX <= 0 && lengthY <= 0) return false;
  // With both vectors present the shorter one sets the rows: lengths 10 and 7 give 7. With one of
  // them empty the other decides: 10 and 0 give 10.
  const int32_t n = lengthX > 0 && lengthY > 0 ? std::min(lengthX, lengthY) : std::max(lengthX, lengthY);
  if (n >= kQkPlotPointLimit) return false;
  // The buffers below refer to this storage, so both arrays need their full size before the read
  // and may not be resized until it is over.
  points->x.assign(static_cast<size_t>(n), 0.0f);
  points->y.assign(static_cast<size_t>(n), 0.0f);
  std::vector<QkVectorBuffer> buffers;
  if (lengthX > 0) buffers.push_back({0, points->x});
  if (lengthY > 0) buffers.push_back({1, points->y});
  int32_t first = 0, last = 0;
  points->count = plot.ReadVectorRows(&first, &last, n, 1, buffers);
  // The missing vector's values are the row numbers.
  std::vector<float>& numbers = lengthX > 0 ? points->y : points->x;
  if (lengthX <= 0 || lengthY <= 0)
    for (int32_t i = 0; i < points->count; ++i) numbers[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  // The read can return fewer rows than the n asked for, so the arrays are cut to match count.
  points->x.resize(static_cast<size_t>(points->count));
  points->y.resize(static_cast<size_t>(points->count));
  return points->count > 0;
}

}  // namespace

int16_t QkComputeDerivedData(CQkPlotBase& plot, std::span<const int16_t> derived,
                             const std::function<bool(const QkPlotPoints&, QkDerivedResults*)>& compute) {
  ClearNumericErrors();
  try {
    QkPlotPoints points;
    if (!ReadPoints(plot, &points)) {
      QkStoreEmptyVectors(plot, derived);
      return 0;
    }
    QkDerivedResults results;
    const bool made = compute(points, &results);
    // An error word above 0 discards the results even when the computation itself returned true.
    if (!made || NumericErrorWord() > 0) {
      QkStoreEmptyVectors(plot, derived);
    } else {
      // A derived vector the computation left out is emptied too.
      for (int16_t v : derived) {
        auto found = std::find_if(results.begin(), results.end(), [v](const auto& r) { return r.first == v; });
        plot.StoreDerivedVector(v, found == results.end() ? std::span<const float>() : found->second);
      }
    }
  } catch (const std::bad_alloc&) {
    QkStoreEmptyVectors(plot, derived);
    return 0;
  }
  // Reached also when the computation gave no results, but not after the early returns above.
  QkReportPendingErrors("");
  return 1;
}

bool QkBeginPlotPaint(CQkPlotBase* plot, int16_t hidden) {
  if (!plot) return false;
  // The settings are synced before the hidden test, so a hidden plot still notices changes and
  // requests its recomputation.
  if (plot->SyncSettings(1)) return false;
  if (hidden == 1) return false;
  plot->PrepareUnits();
  return true;
}

int16_t QkPlotLengthToSheet(CQkCmdObject* object, float length) {
  // Inches stand unless the object has a sheet whose own units replace them.
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, kQkUnitsInches});
  if (CQkGraphSheet* sheet = QkSheetOf(object)) units.Fill(sheet);
  return GsysInchesToSheet(QkUnitsToInches(units.FloatCode(), length));
}

float QkPlotSymbolHeight(CQkCmdObject* object, float length) {
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* work = task ? task->pSharedContext : nullptr;
  const float scale = work && work->scale != 0 ? work->scale : 1.0f;
  // The length is already in whole sheet units when it is divided, so the fraction comes only from
  // the scale.
  return QkPlotLengthToSheet(object, length) / scale;
}
