// The box plot: box-and-whisker figures of the Y data, one box for all of
// it or one per X position cut to a whole number. Medians, hinges, fences,
// notches and outliers are computed once into derived vectors; the drawer
// reads them back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph2d/class_model.h"
#include "graph2d/graph2d.h"
#include "plot_model.h"
#include "qkdrawers.h"
#include "qkgsys.h"

// The eleven floats of one box: width factor, position, upper whisker end,
// upper hinge, median, lower hinge, lower whisker end, upper and lower notch
// ends, and the counts of inner and outer outliers.
inline constexpr int kQkBoxRecordSize = 11;
// At most this many inner and this many outer outliers are kept a box.
inline constexpr int kQkBoxOutlierLimit = 100;

struct QkBoxStatistics {
  float record[kQkBoxRecordSize] = {};
  std::vector<float> inner, outer;
};

// One box's figures from its values (sorted in place): the width factor is
// sqrt(n) / size factor in width mode 1, else 1. False when sorting reported
// a numeric error.
bool QkComputeBoxStatistics(std::span<float> values, double position, double sizeFactor, float coverage,
                            int16_t widthMode, float whiskerFactor, QkBoxStatistics* box);

// The hinge or median at the fraction p of n sorted values, as the box plot
// takes it (its limit on the weight included).
double QkBoxQuantile(const float* sorted, int32_t n, double p);

// What a box computation gives: the derived vectors 22, 23, 24 and 26.
struct QkBoxColumns {
  std::vector<float> info, inner, outer, axis;
  bool singleBox = false;
};

// The settings a box computation reads.
struct QkBoxSettings {
  CQkGraphValue start{0.0f, 1}, end{0.0f, 1};
  float whiskerFactor = 1.5f, coverage = 0.5f;
  int16_t widthMode = 0;
};

// The boxes of n values: by their positions (cut to whole numbers, within
// the range) when positions are given, else one box of all of them.
void QkComputeBoxes(const float* positions, const float* values, int32_t n, const QkBoxSettings& settings,
                    QkBoxColumns* out);

class CQkBoxPlot : public QkGraphClass<CQkBoxPlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkBoxPlot)

 public:
  CQkBoxPlot() = default;
  // A new box plot as the gallery, the editor and scripts make it: line
  // styles, symbols, whisker factor, coverage, box width and both range ends
  // automatic set. Loading and Clone do not come this way.
  static CQkCmdObject* Create();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28153; }
  uint32_t GetObjectFlags() override { return 0x1000001; }
  // Kind 0, or kind 2 while symbols rescale: the symbol size times the
  // factor. 1.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  int16_t GetScaleParticipation() override { return 1; }
  int16_t GetXAxisNumber() override { return xAxis_; }
  int16_t GetYAxisNumber() override { return yAxis_; }

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return &kQkBoxPlotLayout; }
  int16_t GetRangeVector(int16_t axis) override;
  int16_t AdjustMajorSpacingCode(int16_t direction, int16_t code) override {
    return direction == 0 && code == 1 ? 2 : code;
  }
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;
  float GetMinimumMargin(int16_t axis) override;
  int16_t GetLineStyle(int16_t flag, int16_t* style, int16_t* width, int16_t* colour, int16_t* order) override;
  int16_t SyncSettings(int16_t flag) override { return SyncBoxSettings(flag); }
  // 1 when a setting the boxes depend on changed since the last check.
  virtual int16_t SyncBoxSettings(int16_t request);

  QkBoxSettings GetBoxSettings();
  // Whether the last computation made one box of all values.
  bool MadeSingleBox() const { return singleBox_ != 0; }

  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(OutputMode, int16_t, outputMode_)
  QK_ACCESSORS(LineStyle, int16_t, lineStyle_)
  QK_ACCESSORS(LineWidth, int16_t, lineWidth_)
  QK_ACCESSORS(LineColor, int16_t, lineColor_)
  QK_ACCESSORS(MedianLineStyle, int16_t, medianStyle_)
  QK_ACCESSORS(SymbolKind, int16_t, innerSymbol_)
  QK_ACCESSORS(SymbolLineWidth, int16_t, symbolLineWidth_)
  QK_ACCESSORS(SymbolSize, float, symbolSize_)
  QK_ACCESSORS(SymbolColor, int16_t, symbolColor_)
  QK_ACCESSORS(OuterSymbol, int16_t, outerSymbol_)
  QK_ACCESSORS(Notched, int16_t, notched_)
  QK_ACCESSORS(BoxRangeStart, CQkGraphValue, start_)
  QK_ACCESSORS(WhiskerFactor, float, whiskerFactor_)
  QK_ACCESSORS(Coverage, float, coverage_)
  QK_ACCESSORS(BoxWidth, float, boxWidth_)
  QK_ACCESSORS(BoxRangeEnd, CQkGraphValue, end_)
  QK_ACCESSORS(BoxWidthMode, int16_t, widthMode_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkBoxPlot& other);

 private:
  int16_t ComputeBoxVectors();
  int16_t ComputeLongX();

  struct Cache {
    int16_t notched = 0;
    float whiskerFactor = 0, coverage = 0, boxWidth = 0;
    int16_t widthMode = 0;
    CQkGraphValue start{0.0f, 0}, end{0.0f, 0};
  } cache_;
  int16_t singleBox_ = 0;
  int16_t xAxis_ = 1, yAxis_ = 1;
  int16_t hidden_ = 0, outputMode_ = 0;
  int16_t lineStyle_ = 0, lineWidth_ = 0, lineColor_ = 0, medianStyle_ = 0;
  int16_t innerSymbol_ = 0, symbolLineWidth_ = 0;
  float symbolSize_ = 0.1f;
  int16_t symbolColor_ = 0, outerSymbol_ = 0, notched_ = 0;
  CQkGraphValue start_{0.0f, 0};
  float whiskerFactor_ = 0, coverage_ = 0, boxWidth_ = 0;
  CQkGraphValue end_{0.0f, 0};
  int16_t widthMode_ = 0;
};

// What the box drawer reads before it draws.
struct QkBoxDrawing {
  int16_t outputMode = 0, lineWidth = 0, lineStyle = 0, lineColor = 0, medianStyle = 0, notched = 0;
  float symbolSize = 0;
  int16_t symbolLineWidth = 0, symbolColor = 0, innerSymbol = 0, outerSymbol = 0;
  float boxWidth = 0;
  const float* record = nullptr;  // the box's 11 floats
  std::span<const float> inner, outer;
};

class CQkBoxPlotDrawer : public CQkDataPlotDrawer {
 public:
  CQkBoxPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkDataPlotDrawer(plot, owner) {}

  // Every stored box, in order.
  int Paint(CQkDrawingSurface* surface) override;
  int16_t GetPictureId() override { return 28153; }
  // Mode 1: switch A off and B on; others A on, B off.
  virtual void SetDrawMode(int16_t mode);
  virtual void DrawBox(const QkBoxDrawing& box);
};
