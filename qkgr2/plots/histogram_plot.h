// The histogram: one data vector counted into bars, the bar left edges and
// heights kept as derived vectors 20 ("_HISTX") and 21 ("_HISTY").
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

// Given bar counts above this are chosen automatically.
inline constexpr int16_t kQkHistogramMostBars = 1000;
// A computed count from this on is refused (one bar).
inline constexpr float kQkHistogramBarLimit = 8000.0f;

// The binning settings as the attributes give them; a set flag makes the
// item automatic.
struct QkHistogramSettings {
  int16_t mode = 0;           // 1189: 1, or any other value
  int16_t normalisation = 0;  // 1190: 0 density, 1 count, 2 fraction, 3 percent
  int16_t count = 0, countAuto = 0;
  float width = 0.0f;
  int16_t widthAuto = 0;
  float minimum = 0.0f;
  int16_t minimumAuto = 0;
  float maximum = 0.0f;
  int16_t maximumAuto = 0;
};

// The two passes over the values, fed chunk by chunk: Scan every chunk,
// then Resolve, then Count every chunk again, then Heights.
class QkHistogramPass {
 public:
  explicit QkHistogramPass(const QkHistogramSettings& settings);

  // The range and the ascents of the chunk (pairs of neighbouring values
  // both present, within the chunk). Missing values are passed over.
  void Scan(std::span<const float> values);
  // Settles range, width and count; false when nothing is to be counted
  // (no value, or a range below 0), and the vectors are then empty.
  bool Resolve();
  void Count(std::span<const float> values);
  // count + 1 left edges and heights, the last height 0.
  void Results(std::vector<float>* edges, std::vector<float>* heights) const;

  int32_t Bars() const { return bars_; }
  float Width() const { return width_; }
  float Minimum() const { return minimum_; }
  float Maximum() const { return maximum_; }
  int32_t Steps() const { return steps_; }
  int32_t Total() const { return total_; }

 private:
  QkHistogramSettings settings_;
  float seenMinimum_ = 3.36998e38f, seenMaximum_ = -3.36998e38f;
  bool seen_ = false;
  int32_t steps_ = 1;
  float minimum_ = 0, maximum_ = 0, width_ = 0;
  int32_t bars_ = 0;
  int32_t total_ = 0;
  std::vector<int32_t> counts_;
};

// The bar width both automatic items start from: a provisional count from
// the ascents, then a width of 2^p times a power of ten.
float QkChooseBarWidth(double minimum, double maximum, int32_t steps);
// The range widened to whole half widths, with one half width more.
void QkWidenRange(float width, double minimum, double maximum, double* newMinimum, double* newMaximum);

class CQkHistogramPlot : public QkGraphClass<CQkHistogramPlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkHistogramPlot)

 public:
  // Filled bars (colour 9) with an outline; axes 1.
  CQkHistogramPlot();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t) override { return 28073; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  int16_t GetScaleParticipation() override { return 1; }
  int16_t GetXAxisNumber() override { return xAxis_; }
  int16_t GetYAxisNumber() override { return yAxis_; }
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return &kQkHistogramLayout; }

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t GetRangeVector(int16_t axis) override;
  int16_t SyncSettings(int16_t flag) override { return SyncBinSettings(flag); }
  virtual int16_t SyncBinSettings(int16_t request);
  int GetFillAttributes(int32_t index, int16_t values[6]) override;
  // Bars stand on 0: no Y minimum above it and no margin below.
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;
  float GetMinimumMargin(int16_t axis) override;

  QkHistogramSettings GetBinSettings();

  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(OutputMode, int16_t, outputMode_)
  QK_ACCESSORS(FillColor, int16_t, fillColor_)
  QK_ACCESSORS(FillPattern, int16_t, fillPattern_)
  QK_ACCESSORS(PatternColor, int16_t, patternColor_)
  QK_ACCESSORS(OutlineStyle, int16_t, outlineStyle_)
  QK_ACCESSORS(OutlineWidth, int16_t, outlineWidth_)
  QK_ACCESSORS(OutlineColor, int16_t, outlineColor_)
  QK_ACCESSORS(BarStyle, int16_t, barStyle_)
  QK_ACCESSORS(BinningMode, int16_t, mode_)
  QK_ACCESSORS(Normalization, int16_t, normalisation_)
  QK_ACCESSORS(RangeMinimum, CQkGraphValue, minimum_)
  QK_ACCESSORS(RangeMaximum, CQkGraphValue, maximum_)
  QK_ACCESSORS(BinWidth, CQkGraphValue, width_)
  QK_ACCESSORS(BinCount, QkCountCode, count_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkHistogramPlot& other);

 private:
  // The binning settings at the last check.
  QkHistogramSettings cache_;

  int16_t xAxis_ = 1, yAxis_ = 1;
  int16_t hidden_ = 0, outputMode_ = 0;
  int16_t fillColor_ = 9, fillPattern_ = 0, patternColor_ = 0;
  int16_t outlineStyle_ = 1, outlineWidth_ = 0, outlineColor_ = 0;
  int16_t barStyle_ = 0, mode_ = 0, normalisation_ = 0;
  CQkGraphValue minimum_{0.0f, 0}, maximum_{0.0f, 0}, width_{0.0f, 0};
  QkCountCode count_{0, 0};
};

class CQkHistogramPlotDrawer : public CQkDataPlotDrawer {
 public:
  CQkHistogramPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkDataPlotDrawer(plot, owner) {}

  int Paint(CQkDrawingSurface* surface) override;
  virtual void SetOutputMode(int16_t mode);
  // The bars between the edges; 0 with fewer than two points.
  virtual int16_t DrawBars(std::span<const float> edges, std::span<const float> heights, int16_t mode,
                           int16_t barStyle, const int16_t handles[3], int32_t points);
};
