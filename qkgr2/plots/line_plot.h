// The line/scatter plot: symbols and a connecting line, or a smoothed curve
// (spline, LOWESS or robust fit) computed into derived vectors and drawn in
// place of the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plots/basic_line_plot.h"
#include "plots/smoothing.h"

class CQkLinePlot : public QkGraphClass<CQkLinePlot, CQkBasicLinePlot> {
  QK_DECLARE_CLASS(CQkLinePlot)

 public:
  CQkLinePlot() = default;

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  // Curves by kind (28053-28055); else by line style and symbol frequency.
  uint16_t GetIconId(int16_t flag) override;
  uint32_t GetObjectFlags() override { return 0x01000001; }
  const char* const* GetAllowedParents() override;
  // Another line plot's line style, kind and symbol frequency, as one change
  // of the sheet; any other plot's place with a line and symbols.
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  std::string GetLegendText() override { return legend_; }
  // The curve of the current kind, whatever vector is asked for.
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  // A spline's extent counts for the axes; LOWESS and robust curves do not.
  int16_t GetRangeVector(int16_t axis) override;
  float GetSmallestPositive(int16_t axis) override;
  int16_t SyncSettings(int16_t flag) override { return SyncSmoothingSettings(flag); }
  // 1 when a setting the curve depends on changed since the last check.
  virtual int16_t SyncSmoothingSettings(int16_t request);

  // The settings as the attributes hold them.
  QkSmoothingSettings GetSmoothingSettings();

  QK_ACCESSORS(LegendText, CString, legend_)
  QK_ACCESSORS(Smoothing, int16_t, kind_)
  QK_ACCESSORS(CurvePoints, int16_t, points_)
  QK_ACCESSORS(LeftEndSlope, CQkGraphValue, left_)
  QK_ACCESSORS(RightEndSlope, CQkGraphValue, right_)
  QK_ACCESSORS(SmoothIterations, int16_t, iterations_)
  QK_ACCESSORS(SmoothSpan, float, span_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkLinePlot& other);

 private:
  // The settings at the last check.
  struct Cache {
    int16_t kind = 0, points = 0;
    CQkGraphValue left{0.0f, 0}, right{0.0f, 0};
    int16_t iterations = 0;
    float span = 0.0f;
    std::string legend;
  } cache_;

  CString legend_;
  int16_t kind_ = 0;
  int16_t points_ = 100;
  CQkGraphValue left_{0.0f, 1}, right_{0.0f, 1};
  int16_t iterations_ = 1;
  float span_ = 0.3f;
};

// What the line plot's paint hands to DrawCurveChunk.
struct QKLINEPLOTCHUNK {
  float *x, *y, *curveX, *curveY;
  int16_t symbolFrequency, symbolLineWidth, symbolKind;
  float symbolSize;
  int16_t symbolColor, lineWidth, lineStyle, lineColor, outputMode, drawingOption, linesFirst;
  int16_t kind;
  int32_t curveCount;  // the curve points read
  int32_t counter;     // the symbol counter, 0 at the start
  int32_t capacity;    // of the X and Y buffers
  // The previous chunk's last point, which the next chunk's line starts at.
  float lastX, lastY;
  int16_t hasLast;
};

class CQkLinePlotDrawer : public CQkBasicLinePlotDrawer {
 public:
  CQkLinePlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkBasicLinePlotDrawer(plot, owner) {}

  // The points with their line, or with the plot's curve in its place.
  int Paint(CQkDrawingSurface* surface) override;
  // One chunk of points: the line through them (or the curve), and the
  // symbols at them, in the order the record's flag says. 1.
  virtual int16_t DrawCurveChunk(int32_t count, int16_t unused, QKLINEPLOTCHUNK* record);
  int OnVectorChunk(int32_t count, void* record) override {
    return DrawCurveChunk(count, 0, static_cast<QKLINEPLOTCHUNK*>(record));
  }
  // The cached picture's id: the plot's icon.
  int16_t GetPictureId() override;

 private:
  UtlRef<CQkObject> held_;
};
