// The area plot: one or more series over common X values drawn as filled
// areas, stacked or each from its own values, one "Area" item per series.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph2d/class_model.h"
#include "graph2d/graph2d.h"
#include "plots/plot_model.h"
#include "qkdrawers.h"
#include "qkgsys.h"

class CQkAreaPlot : public QkGraphClass<CQkAreaPlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkAreaPlot)

 public:
  CQkAreaPlot() = default;

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28068; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  int16_t GetScaleParticipation() override { return 1; }
  int16_t GetXAxisNumber() override { return xAxis_; }
  int16_t GetYAxisNumber() override { return yAxis_; }
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return &kQkAreaPlotLayout; }

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t SyncSettings(int16_t flag) override { return SyncStackSettings(flag); }
  int16_t GetRangeVector(int16_t axis) override;
  // The extent of the vector GetRangeVector names (the stacked sums when
  // the series stack).
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;
  float GetMinimumMargin(int16_t) override { return 0.0f; }
  float GetMaximumMargin(int16_t axis) override { return axis == 1 ? CQkPlotBase::GetMaximumMargin(axis) : 0.0f; }
  int16_t GetMinorTicksAllowed(int16_t axis) override { return axis == 0 ? 0 : 1; }
  int32_t GetFillEntryCount() override;
  int GetFillAttributes(int32_t index, int16_t values[6]) override;

  // 1 when 1272 changed since the last check.
  virtual int16_t SyncStackSettings(int16_t request);
  // One "Area" item per series. 1, or 0 when an item could not be made.
  virtual int16_t SyncChildItems();
  // Per series: its fill handles and its outline. The synchronisation's
  // answer.
  virtual int16_t BuildSeriesStyles(int16_t* fill1, int16_t* fill3, int16_t* fill2, int16_t* style, int16_t* width,
                                    int16_t* colour, int16_t count);
  // 0 when both counts are 0, their quotient when both are given, else 1.
  virtual void GetSeriesCount(int32_t xCount, int32_t yCount, int16_t* count);
  // Reverses both arrays from..to (inclusive).
  virtual void ReverseRange(float* x, float* y, int16_t from, int16_t to);

  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(OutputMode, int16_t, outputMode_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(AreaFill, int16_t, fill_)
  QK_ACCESSORS(Stacking, int16_t, stacking_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkAreaPlot& other);

 private:
  int16_t StackSeries();

  int16_t cachedStacking_ = 0;
  int16_t xAxis_ = 1, yAxis_ = 1, outputMode_ = 0, hidden_ = 0, fill_ = 0, stacking_ = 0;
};

// What Paint hands to DrawChunk.
struct QKAREADRAW {
  float *x = nullptr, *y = nullptr;
  int16_t fillType = 0, mode = 0;
  float firstX = 0, firstY = 0;
  int32_t position = 0, pointsPerSeries = 0;
  const int16_t *fill1 = nullptr, *fill3 = nullptr, *fill2 = nullptr;
  const int16_t *style = nullptr, *width = nullptr, *colour = nullptr;
  int16_t seriesCount = 0, series = 0;
  int16_t continuation = 0;  // set for the chunks after a walk's first
  int32_t counter = 0;
};

class CQkAreaPlotDrawer : public CQkDataPlotDrawer, public CQkVectorChunkSink {
 public:
  CQkAreaPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkDataPlotDrawer(plot, owner) {}

  int Paint(CQkDrawingSurface* surface) override;
  // No outline for a style of 0 or less or a width of -1.
  virtual void SetOutlineStyle(int16_t style, int16_t width, int16_t colour, int16_t* enable);
  virtual void SetOutputMode(int16_t mode);
  // Piece flags: 1 first, 4 continued, 2 last (the position wraps).
  virtual void ClassifyChunk(int16_t* flags, int16_t continuation, int32_t* position, int32_t pointsPerSeries,
                             int16_t count);
  virtual void FillChunk(QKAREADRAW* r, int32_t n, int16_t flags, int16_t fill1, int16_t fill3, int16_t fill2);
  virtual void OutlineChunk(QKAREADRAW* r, int32_t n, int16_t flags);
  virtual int16_t DrawChunk(QKAREADRAW* record, int16_t continuation, int32_t count);
  int OnVectorChunk(int32_t count, void* record) override;
};
