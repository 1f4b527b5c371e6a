// The error-bar plot: a line-type plot with an error bar at every point,
// the errors from Z and W or from the group statistics of replicate values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plots/basic_line_plot.h"

// Error directions (attribute 1126); any other value draws no error bar.
inline constexpr int16_t kQkErrorBoth = 0;
inline constexpr int16_t kQkErrorPlus = 1;
inline constexpr int16_t kQkErrorMinus = 2;

// The limits of one error bar. Direction 0: value - minus to value + plus;
// 1: value to value + plus; 2: value - minus to value; any other direction
// value to value (no bar). A missing value, or a missing error the direction
// uses, makes both limits missing (1.0e30). True when there is a bar.
bool QkErrorLimits(float value, float plus, float minus, int16_t direction, float* lower, float* upper);

class CQkErrorBarPlot : public QkGraphClass<CQkErrorBarPlot, CQkBasicLinePlot> {
  QK_DECLARE_CLASS(CQkErrorBarPlot)

 public:
  // Error bars drawn solid (1127 = 1), the level 0.95.
  CQkErrorBarPlot() = default;

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : orientation_ ? 28071 : 28070; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  // Kinds 0 and 1 scale the caps, 0 and 2 the symbols. 1.
  int Rescale(float factor, int16_t flag, int16_t kind) override;
  // Another error-bar plot's orientation.
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;
  const QKCOLUMNLAYOUT* GetColumnLayout() override;

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t GetRangeVector(int16_t axis) override;
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;
  int16_t SyncSettings(int16_t flag) override { return SyncStatisticsSettings(flag); }
  virtual int16_t SyncStatisticsSettings(int16_t request);

  QK_ACCESSORS(ErrorLineStyle, int16_t, errorStyle_)
  QK_ACCESSORS(ErrorLineWidth, int16_t, errorWidth_)
  QK_ACCESSORS(ErrorLineColor, int16_t, errorColor_)
  QK_ACCESSORS(CapSize, float, capSize_)
  QK_ACCESSORS(Orientation, int16_t, orientation_)
  QK_ACCESSORS(ErrorDirection, int16_t, direction_)
  QK_ACCESSORS(ErrorStatistic, int16_t, errorStatistic_)
  QK_ACCESSORS(ConfidenceLevel, float, level_)
  QK_ACCESSORS(CentreStatistic, int16_t, centreStatistic_)
  QK_ACCESSORS(SaveResults, int16_t, copyToSheet_)
  QK_ACCESSORS(ResultSheet, CString, resultSheet_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkErrorBarPlot& other);

 private:
  int16_t ComputeLimits();

  // The settings the derived vectors depend on, at the last check.
  struct Cache {
    int16_t centreStatistic = 0, errorStatistic = 0;
    float level = 0.0f;
    int16_t copyToSheet = 0;
    std::string resultSheet;
    int16_t direction = 0, orientation = 0;
  } cache_;

  int16_t errorStyle_ = 1, errorWidth_ = 0, errorColor_ = 0;
  float capSize_ = 0.0f;
  int16_t orientation_ = 0, direction_ = 0;
  int16_t errorStatistic_ = 0;
  float level_ = 0.95f;
  int16_t centreStatistic_ = 0, copyToSheet_ = 0;
  CString resultSheet_;
};

// The error-bar drawer's chunk: this many points a call.
inline constexpr int32_t kQkErrorBarChunkPoints = 25;

// What the error-bar paint hands to the chunk walker.
struct QKERRBARCHUNK {
  float x[kQkErrorBarChunkPoints], y[kQkErrorBarChunkPoints];
  float plus[kQkErrorBarChunkPoints], minus[kQkErrorBarChunkPoints];
  float centre[kQkErrorBarChunkPoints], spread[kQkErrorBarChunkPoints];
  int16_t symbolFrequency, symbolLineWidth, symbolKind;
  float symbolSize;
  int16_t symbolColor, lineWidth, lineStyle, lineColor, outputMode, drawingOption, linesFirst;
  int32_t counter;
  int16_t errorWidth, errorColor, errorStyle;
  float capSize;
  int16_t direction, orientation;
  int16_t xVector, yVector, plusVector, minusVector;
  // The previous chunk's last point, which the next chunk's line starts at.
  float lastX, lastY;
  int16_t hasLast;
  // With neither error bars nor symbols drawn, the line gathered over the
  // chunks and drawn in pieces (null otherwise).
  std::vector<float>*pendingX, *pendingY;
};

class CQkErrorBarPlotDrawer : public CQkBasicLinePlotDrawer {
 public:
  CQkErrorBarPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkBasicLinePlotDrawer(plot, owner) {}

  int Paint(CQkDrawingSurface* surface) override;
  // The line, the error bars and the symbols of a chunk, in the order the
  // record's flag says. 1.
  virtual int16_t DrawErrorChunk(int32_t count, int16_t unused, QKERRBARCHUNK* record);
  virtual void DrawOneErrorBar(float x, float y, float plus, float minus, int16_t direction, int16_t orientation);
  virtual void DrawErrorBars(std::span<const float> x, std::span<const float> y, std::span<const float> plus,
                             std::span<const float> minus, int16_t direction, int16_t orientation, int16_t style,
                             int16_t width, int16_t colour, float capSize);
  int OnVectorChunk(int32_t count, void* record) override {
    return DrawErrorChunk(count, 0, static_cast<QKERRBARCHUNK*>(record));
  }

 private:
  // Draws the gathered line, keeping its last point for the next piece.
  void FlushLine(QKERRBARCHUNK* record);
};
