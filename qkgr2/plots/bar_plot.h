// The bar plot: one bar a position, bars piled on each other or bars side
// by side, optionally with error bars from a Z vector or from the group
// statistics of replicate Y values; one "Bar" series item a series holds its
// fill style.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "graph2d/class_model.h"
#include "graph2d/graph2d.h"
#include "plots/plot_model.h"
#include "qkdrawers.h"
#include "qkgsys.h"

// Groupings (attribute 1032).
inline constexpr int16_t kQkUngroupedBars = 0;
inline constexpr int16_t kQkStackedBars = 1;
inline constexpr int16_t kQkGroupedBars = 2;

// Derived vectors.
inline constexpr int16_t kQkBarMean = 4, kQkBarError = 5, kQkBarLongX = 6, kQkBarLongY = 7, kQkBarLongZ = 8,
                         kQkBarStackSums = 9, kQkBarErrorEnds = 10, kQkBarSeqX = 11, kQkBarSeqY = 12;

// The fill style of one series of a bar plot.
class CQkByBar : public QkGraphClass<CQkByBar, CQkGraphObject> {
  QK_DECLARE_CLASS(CQkByBar)

 public:
  CQkByBar() = default;

  uint16_t GetIconId(int16_t) override { return 28307; }
  const char* const* GetAllowedParents() override;
  const char* GetCategoryName() override { return "Plot"; }

  QK_ACCESSORS(FillColor, int16_t, fillColor_)
  QK_ACCESSORS(FillPattern, int16_t, pattern_)
  QK_ACCESSORS(PatternColor, int16_t, patternColor_)
  QK_ACCESSORS(OutlineStyle, int16_t, outlineStyle_)
  QK_ACCESSORS(OutlineWidth, int16_t, outlineWidth_)
  QK_ACCESSORS(OutlineColor, int16_t, outlineColor_)

  // 1142, 1144, 1325, 1047, 1044, 1050 in that order.
  void GetFillValues(int16_t values[6]);
  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkByBar& other);

 private:
  int16_t fillColor_ = 0, pattern_ = 0, patternColor_ = 0;
  int16_t outlineStyle_ = 0, outlineWidth_ = 0, outlineColor_ = 0;
};

// The vectors standing for X, Y and the error values (-1 none).
struct QkBarVectors {
  int16_t x = 0, y = 1, error = -1;
};

// Positions, series and bars of a layout.
struct QkBarCounts {
  int32_t positions = 0, series = 0, bars = 0;
};

// Bars numbered position by position: the bar of series i at position k is
// bar k·series + i.
class CQkBarPlot : public QkGraphClass<CQkBarPlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkBarPlot)

 public:
  CQkBarPlot() = default;

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override;
  uint32_t GetObjectFlags() override { return 0x01000001; }
  int16_t GetScaleParticipation() override { return 1; }
  int16_t GetXAxisNumber() override { return xAxis_; }
  int16_t GetYAxisNumber() override { return yAxis_; }
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return QkBarPlotLayout(grouping_, errorBars_); }
  // Another bar plot's error-bar switch and grouping (and, from an
  // ungrouped one, its bar form), as one change of the sheet.
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;
  // Rescale kinds 0 and 1 scale the cap size. 1.
  int Rescale(float factor, int16_t flag, int16_t kind);

  // Derived data.
  std::span<const int16_t> GetOwnDerivedVectors() override;
  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t SyncSettings(int16_t flag) override { return SyncStatisticsSettings(flag); }
  // 1 when a setting the derived data depend on changed since the last check.
  virtual int16_t SyncStatisticsSettings(int16_t request);
  // The stack sums (vector 9: per position the sum and the least of 0 and
  // the values) or the error ends (vector 10: Y plus error, and Y) of the
  // record's buffers; 1, or 0 when there is nothing to sum.
  struct StackPass {
    std::span<const float> first, second;  // X or error values; Y values
    std::vector<float> sums, lows;         // the two result columns
    int32_t series = 1;
    int16_t sum = 0;  // 1 for vector 9
    int32_t positions = 0;
  };
  virtual int16_t SumStackedValues(int32_t count, int16_t unused, StackPass* pass);
  // Settles grouping, positions, series and bars from the X and Y lengths
  // and the Y rows; a grouping without enough Y values becomes ungrouped.
  // The bar count.
  virtual int32_t ComputeBarLayout(int32_t lengthX, int32_t lengthY, int32_t rowsY, int16_t* grouping,
                                   QkBarCounts* counts);
  // The vectors that stand for X, Y and the errors; 0 when neither X nor Y
  // has data.
  virtual int16_t ResolveVectorLayout(QkBarVectors* vectors);
  // Keeps one "Bar" item a series. 1, or 0 when an item could not be made.
  virtual int16_t SyncChildItems();
  // Three fill-style handles a bar from its series' item. 1, or what
  // SyncChildItems answered.
  virtual int16_t FillSeriesStyles(std::span<int16_t> fill, std::span<int16_t> outline, std::span<int16_t> both,
                                   int32_t series, int32_t bars);
  int32_t GetFillEntryCount() override;
  int GetFillAttributes(int32_t index, int16_t values[6]) override;

  // The axes' questions.
  int16_t GetRangeVector(int16_t axis) override;
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;
  float GetMinimumMargin(int16_t axis) override;
  float GetMaximumMargin(int16_t axis) override;
  int16_t GetMinorTicksAllowed(int16_t axis) override { return axis == 0 ? 0 : 1; }
  int16_t AdjustMajorSpacingCode(int16_t axis, int16_t code) override { return axis == 0 && code == 1 ? 2 : code; }

  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(OutputMode, int16_t, outputMode_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(Grouping, int16_t, grouping_)
  QK_ACCESSORS(BarWidth, float, width_)
  QK_ACCESSORS(BarSpacing, float, spacing_)
  QK_ACCESSORS(BarForm, int16_t, form_)
  QK_ACCESSORS(ErrorBars, int16_t, errorBars_)
  QK_ACCESSORS(ErrorStatistic, int16_t, errorStatistic_)
  QK_ACCESSORS(ConfidenceLevel, float, level_)
  QK_ACCESSORS(CenterStatistic, int16_t, centre_)
  QK_ACCESSORS(CapSize, float, capSize_)
  QK_ACCESSORS(SaveResults, int16_t, copy_)
  QK_ACCESSORS(ResultSheet, CString, sheet_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkBarPlot& other);

 private:
  // Computes the own derived vectors among them now.
  void ComputeSources(std::initializer_list<int16_t> vectors);
  int16_t ComputeSequence(int16_t vector);
  int16_t ComputeLongVectors(int16_t vector);
  int16_t ComputeExtentVector(int16_t vector);
  // The range vector's extreme, or the fallback when it has none.
  float RangeEnd(int16_t axis, bool largest);

  // The settings at the last check.
  struct Cache {
    int16_t grouping = 0, form = 0, errorBars = 0, centre = 0, errorStatistic = 0;
    float level = 0.0f;
    int16_t copy = 0;
    std::string sheet;
  } cache_;

  int16_t xAxis_ = 1, yAxis_ = 1, outputMode_ = 0, hidden_ = 0, grouping_ = 0;
  float width_ = 0.8f, spacing_ = 0.0f;
  int16_t form_ = 0, errorBars_ = 0, errorStatistic_ = 0;
  float level_ = 0.95f;
  int16_t centre_ = 0;
  float capSize_ = 0.0f;
  int16_t copy_ = 0;
  CString sheet_;
};

// What the paint hands to DrawBars.
struct QKBARDRAW {
  std::span<const float> x, y, error;  // the values read; error empty without error bars
  float width = 0, spacing = 0;
  int16_t form = 0, grouping = 0, outputMode = 0, errorFlag = 0;
  float capSize = 0;
  QkBarCounts counts;
  std::span<const int16_t> fill, outline, both;
  QkBarVectors vectors;
};

class CQkBarPlotDrawer : public CQkDataPlotDrawer {
 public:
  CQkBarPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkDataPlotDrawer(plot, owner) {}

  // Settles the layout, reports what it cannot draw, and draws the bars in
  // one call of the bar-chart primitive.
  int Paint(CQkDrawingSurface* surface) override;
  // Mode 1: switch A off and B on; others A on, B off.
  virtual void SetOutputMode(int16_t mode);
  // The bar-chart primitive's call. 1.
  virtual int16_t DrawBars(int32_t count, int16_t unused, const QKBARDRAW* record);
  int16_t GetPictureId() override;
};
