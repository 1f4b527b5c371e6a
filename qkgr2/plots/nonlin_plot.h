// The nonlinear curve-fit plot: a model of the user's with named parameters
// fitted to the data by nonlinear least squares, drawn with its curve and
// bands as the linear curve-fit plot draws them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plots/fit_plot.h"

class CQkNonlinCFPlot : public QkGraphClass<CQkNonlinCFPlot, CQkFitPlotBase> {
  QK_DECLARE_CLASS(CQkNonlinCFPlot)

 public:
  CQkNonlinCFPlot() = default;
  // The factory's object: 100 curve points over the data, at most 100
  // iterations, a line and a symbol at every point.
  static CQkCmdObject* Create();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28069; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  // From another kind of plot its line style and symbol step; from another
  // nonlinear plot nothing.
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;

  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t SyncSettings(int16_t flag) override { return CheckAttributeChanges(flag); }
  virtual int16_t CheckAttributeChanges(int16_t request);
  bool BeginFitPaint() override;

  QK_ACCESSORS(Model, CString, model_)
  QK_ACCESSORS(Parameters, CString, parameters_)
  QK_ACCESSORS(Weight, CString, weight_)
  QK_ACCESSORS(IterationLimit, int16_t, limit_)
  QK_ACCESSORS(SaveResults, int16_t, save_)
  QK_ACCESSORS(ResultSheet, CString, sheet_)
  QK_ACCESSORS(CurvePoints, QkCountCode, points_)
  QK_ACCESSORS(CurveStart, CQkGraphValue, start_)
  QK_ACCESSORS(CurveEnd, CQkGraphValue, end_)
  QK_ACCESSORS(CurveStep, CQkGraphValue, step_)
  QK_ACCESSORS(IterationSheet, CString, iterationSheet_)
  // Setting the file marks it as named by the current user; loading does not.
  virtual int GetIterationFile(CString* v) { return *v = iterationFile_, 1; }
  virtual int SetIterationFile(CString* v) { return iterationFile_ = *v, iterationFileNamed_ = true, 1; }
  QK_ACCESSORS(ShowIterations, int16_t, onScreen_)
  QK_ACCESSORS(ObjectiveTolerance, CString, objectiveTolerance_)
  QK_ACCESSORS(ParameterTolerance, CString, parameterTolerance_)
  QK_ACCESSORS(DerivativeTolerance, CString, partialTolerance_)
  QK_ACCESSORS(DerivativeDelta, CString, delta_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkNonlinCFPlot& other);

 protected:
  int16_t RunFit() override;
  int16_t LastFitVector() const override { return 13; }

 private:
  struct Cache {
    std::string model, parameters, weight, sheet, iterationSheet, iterationFile;
    std::string objectiveTolerance, parameterTolerance, partialTolerance, delta;
    QkCountCode points{0, 0};
    CQkGraphValue start{0.0f, 0}, end{0.0f, 0}, step{0.0f, 0};
    int16_t limit = 0, save = 0, onScreen = 0;
  } cache_;

  CString model_, parameters_, weight_;
  int16_t limit_ = 0, save_ = 0;
  CString sheet_;
  QkCountCode points_{0, 0};
  CQkGraphValue start_{0.0f, 0}, end_{0.0f, 0}, step_{0.0f, 0};
  CString iterationSheet_, iterationFile_;
  bool iterationFileNamed_ = false;
  int16_t onScreen_ = 0;
  CString objectiveTolerance_, parameterTolerance_, partialTolerance_, delta_;
};

class CQkNonlinCFPlotDrawer : public CQkLinearCFPlotDrawer {
 public:
  using CQkLinearCFPlotDrawer::CQkLinearCFPlotDrawer;
};
