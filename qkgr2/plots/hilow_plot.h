// The high-low plot: at every X a vertical stroke from the W (low) to the Z
// (high) value, with the line and the symbols through the (X, Y) points.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plots/basic_line_plot.h"

class CQkHiLowPlot : public QkGraphClass<CQkHiLowPlot, CQkBasicLinePlot> {
  QK_DECLARE_CLASS(CQkHiLowPlot)

 public:
  // Strokes 5 wide in colour 1.
  CQkHiLowPlot();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28072; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return &kQkHiLowLayout; }

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  // Vector 20: the columns of W, then those of Z, missing in a row where
  // X, W or Z is.
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t GetRangeVector(int16_t axis) override;
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;

  QK_ACCESSORS(BarWidth, int16_t, barWidth_)
  QK_ACCESSORS(BarColor, int16_t, barColor_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkHiLowPlot& other);

 private:
  int16_t barWidth_ = 5, barColor_ = 1;
};

// The high-low drawer's chunk: this many points a call.
inline constexpr int32_t kQkHiLowChunkPoints = 100;

struct QKHILOWCHUNK {
  float x[kQkHiLowChunkPoints], y[kQkHiLowChunkPoints], z[kQkHiLowChunkPoints], w[kQkHiLowChunkPoints];
  int16_t symbolFrequency, symbolLineWidth, symbolKind;
  float symbolSize;
  int16_t symbolColor, lineWidth, lineStyle, lineColor, outputMode, drawingOption, linesFirst;
  int32_t counter;
  int16_t barWidth, barColor;
  // The previous chunk's last point, which the next chunk's line starts at.
  float lastX, lastY;
  int16_t hasLast;
};

class CQkHiLowPlotDrawer : public CQkBasicLinePlotDrawer {
 public:
  CQkHiLowPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkBasicLinePlotDrawer(plot, owner) {}

  int Paint(CQkDrawingSurface* surface) override;
  // Line, strokes and symbols of a chunk; symbols, line and strokes with
  // the order flag 0. 1.
  virtual int16_t DrawHiLowChunk(int32_t count, int16_t unused, QKHILOWCHUNK* record);
  int OnVectorChunk(int32_t count, void* record) override {
    return DrawHiLowChunk(count, 0, static_cast<QKHILOWCHUNK*>(record));
  }
};
