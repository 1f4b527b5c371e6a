// The curve-fit plots: what the linear and the nonlinear one share (eight
// band children, the levels of the enabled ones, the band vectors and their
// drawing), and the linear curve-fit plot, which fits a polynomial,
// exponential, logarithmic or power curve.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plots/basic_line_plot.h"
#include "plots/conf_band.h"

// The shared part; it has no attributes of its own and is not a type.
class CQkFitPlotBase : public CQkBasicLinePlot {
 public:
  int SyncChildItems() { return QkSyncBandChildren(*this); }
  // The equation or parameter text of the last fit; 1 when it is not empty.
  int GetAnnotationText(std::string* text) override {
    if (annotation_.empty()) return 0;
    *text = annotation_;
    return 1;
  }
  int16_t GetBandCount() const { return bandCount_; }
  int32_t GetBandLength() const { return bandLength_; }
  // Y: the extent vector 13 when the plot has data and it is not empty
  // after a settings check; else 1. Axis 2: 2; others 0.
  int16_t GetRangeVector(int16_t axis) override;
  // Invalidating the data or the curve makes the fit stale too.
  void InvalidateVector(int16_t vector) override;
  // Whether a paint goes on: the checks each plot makes first.
  virtual bool BeginFitPaint() = 0;
  // Derived vectors 8 up to the class's last one: kind 2, computed from 0
  // and 1, named "_PREDX", "_PREDY", "_CBUP", "_CBDN", "_CBX", "_YMINMAX",
  // "_SeqX", "_SeqY".
  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  // Another plot's line style (1236) and symbol step (1398), read through
  // value records, then the plot base's take-over.
  CQkGraphObject* TakeOverLineAttributes(CQkGraphObject* other);

 protected:
  // Runs the fit, which stores 8 to 11 and 13.
  virtual int16_t RunFit() = 0;
  // The class's last derived vector (15 or 13).
  virtual int16_t LastFitVector() const = 0;
  bool IsFitVector(int16_t vector) const { return vector >= 8 && vector <= LastFitVector(); }
  // Vector 12: vector 8 once per band; the fit runs first when it is stale.
  int16_t BuildBandX();
  bool RefreshLevels() { return QkRefreshBandLevels(*this, &cachedLevels_); }

  std::vector<float> cachedLevels_;
  int16_t bandCount_ = 0;
  int32_t bandLength_ = 0;
  std::string annotation_;
  bool fitCurrent_ = false;
};

class CQkLinearCFPlot : public QkGraphClass<CQkLinearCFPlot, CQkFitPlotBase> {
  QK_DECLARE_CLASS(CQkLinearCFPlot)

 public:
  CQkLinearCFPlot() = default;
  // The factory's object: a straight line of 100 points over the data, drawn
  // with a line and a symbol at every point.
  static CQkCmdObject* Create();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override;
  uint32_t GetObjectFlags() override { return 0x01000001; }
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;

  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t SyncSettings(int16_t flag) override { return CheckAttributeChanges(flag); }
  virtual int16_t CheckAttributeChanges(int16_t request);
  bool BeginFitPaint() override;

  QK_ACCESSORS(FitKind, int16_t, fitKind_)
  QK_ACCESSORS(NoConstant, int16_t, noConstant_)
  QK_ACCESSORS(PolynomialOrder, int16_t, order_)
  QK_ACCESSORS(SaveResults, int16_t, save_)
  QK_ACCESSORS(ResultSheet, CString, sheet_)
  QK_ACCESSORS(CurvePoints, QkCountCode, points_)
  QK_ACCESSORS(CurveStart, CQkGraphValue, start_)
  QK_ACCESSORS(CurveEnd, CQkGraphValue, end_)
  QK_ACCESSORS(CurveStep, CQkGraphValue, step_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkLinearCFPlot& other);

 protected:
  int16_t RunFit() override;
  int16_t LastFitVector() const override { return 15; }

 private:
  struct Cache {
    int16_t fitKind = 0, noConstant = 0, order = 0;
    QkCountCode points{0, 0};
    CQkGraphValue start{0.0f, 0}, end{0.0f, 0}, step{0.0f, 0};
    std::string sheet;
  } cache_;

  int16_t fitKind_ = 0, noConstant_ = 0, order_ = 0, save_ = 0;
  CString sheet_;
  QkCountCode points_{0, 0};
  CQkGraphValue start_{0.0f, 0}, end_{0.0f, 0}, step_{0.0f, 0};
};

// Sameness of the curve settings: the code, and the number while the code
// says it counts.
bool QkSameCurveCount(const QkCountCode& a, const QkCountCode& b);
bool QkSameCurveValue(const CQkGraphValue& a, const CQkGraphValue& b);
// The initial values both curve-fit factories give.
void QkSetFitPlotInitialValues(CQkFitPlotBase& plot, QkCountCode* points, CQkGraphValue* start, CQkGraphValue* end,
                               CQkGraphValue* step);

// What the curve-fit drawers hand to their chunk routine.
struct QKFITCHUNK {
  float* x = nullptr;
  float* y = nullptr;
  int32_t capacity = 0;
  int16_t symbolFrequency = 0, symbolLineWidth = 0, symbolKind = -1;
  float symbolSize = 0;
  int16_t symbolColor = 0, lineWidth = 0, lineStyle = 0, lineColor = 0, outputMode = 0, drawingOption = 0,
          linesFirst = 0;
  int32_t counter = 0;
  // The previous chunk's last point, which the next chunk's line starts at.
  float lastX = 0, lastY = 0;
  int16_t hasLast = 0;
};

class CQkLinearCFPlotDrawer : public CQkBasicLinePlotDrawer {
 public:
  CQkLinearCFPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkBasicLinePlotDrawer(plot, owner) {}

  // The data, the fitted curve and the enabled bands' edges, the data on
  // top when 1059 is set.
  int Paint(CQkDrawingSurface* surface) override;
  // Symbols first, then the line; 1.
  virtual int16_t DrawFitChunk(int32_t count, QKFITCHUNK* record);
  int OnVectorChunk(int32_t count, void* record) override {
    return DrawFitChunk(count, static_cast<QKFITCHUNK*>(record));
  }

 private:
  void DrawData(CQkFitPlotBase* plot, QKFITCHUNK record);
  void DrawBands(CQkFitPlotBase* plot, const QKFITCHUNK& settings);
};
