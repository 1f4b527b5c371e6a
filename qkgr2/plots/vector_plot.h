// The vector plot: one arrow per row, from its begin to its end point, given
// directly or as angle and length from the row's point.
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

// Where a polar arrow lies on its point (attribute 1499); any other value
// centres it there.
inline constexpr int16_t kQkArrowBegins = 1;
inline constexpr int16_t kQkArrowEnds = 2;

class CQkVectorPlot : public QkGraphClass<CQkVectorPlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkVectorPlot)

 public:
  // Solid arrows with a closed head 0.1 long and wide, lengths as given.
  CQkVectorPlot() = default;

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28154; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  int16_t GetScaleParticipation() override { return 1; }
  const char* const* GetAllowedParents() override;
  int16_t GetXAxisNumber() override { return xAxis_; }
  int16_t GetYAxisNumber() override { return yAxis_; }
  virtual int16_t GetThirdAxisNumber() { return thirdAxis_; }
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return &kQkVectorPlotLayout; }
  // Kind 0 scales head size and width; 2 the size and 1 the width while
  // symbols rescale. 1.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  int16_t GetLineStyle(int16_t flag, int16_t* style, int16_t* width, int16_t* colour, int16_t* order) override;
  // Rebinding the end or angle columns makes the arrows stale too.
  int SetColumnText(int vector, CString* text) override;

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t GetRangeVector(int16_t axis) override;
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;
  int16_t SyncSettings(int16_t flag) override { return SyncVectorSettings(flag); }
  virtual int16_t SyncVectorSettings(int16_t request);
  // One polar arrow's begin and end.
  virtual void ComputeEndPoints(float x, float y, float angle, float length, int16_t unit, float factor,
                                int16_t placement, float* beginX, float* beginY, float* endX, float* endY);

  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(ThirdAxisNumber, int16_t, thirdAxis_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(OutputMode, int16_t, outputMode_)
  QK_ACCESSORS(LineStyle, int16_t, lineStyle_)
  QK_ACCESSORS(LineWidth, int16_t, lineWidth_)
  QK_ACCESSORS(LineColor, int16_t, lineColor_)
  QK_ACCESSORS(ArrowCode1, int16_t, code1_)
  QK_ACCESSORS(ArrowOption, int16_t, option_)
  QK_ACCESSORS(ArrowCode2, int16_t, code2_)
  QK_ACCESSORS(HeadSize, float, headSize_)
  QK_ACCESSORS(HeadWidth, float, headWidth_)
  QK_ACCESSORS(VectorForm, int16_t, form_)
  QK_ACCESSORS(Placement, int16_t, placement_)
  QK_ACCESSORS(AngleUnit, int16_t, unit_)
  QK_ACCESSORS(LengthFactor, float, factor_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkVectorPlot& other);

 private:
  int16_t ComputePolar();
  int16_t ComputeLong(int16_t vector);

  // The settings the arrows depend on, at the last check.
  struct Cache {
    int16_t unit = 0, form = 0;
    float factor = 0.0f;
    int16_t placement = 0;
  } cache_;

  int16_t xAxis_ = 1, yAxis_ = 1, thirdAxis_ = 1;
  int16_t hidden_ = 0, outputMode_ = 0;
  int16_t lineStyle_ = 1, lineWidth_ = 0, lineColor_ = 0;
  int16_t code1_ = 2, option_ = 0, code2_ = 0;
  float headSize_ = 0.1f, headWidth_ = 0.1f;
  int16_t form_ = 0, placement_ = 0, unit_ = 0;
  float factor_ = 1.0f;
};

inline constexpr int32_t kQkVectorChunkPoints = 50;

struct QKVECTORCHUNK {
  float beginX[kQkVectorChunkPoints], beginY[kQkVectorChunkPoints];
  float endX[kQkVectorChunkPoints], endY[kQkVectorChunkPoints];
  int16_t code1, option, code2;
  float headSize, headWidth;
  int16_t lineWidth, lineStyle, lineColor, outputMode;
};

class CQkVectorPlotDrawer : public CQkDataPlotDrawer, public CQkVectorChunkSink {
 public:
  CQkVectorPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkDataPlotDrawer(plot, owner) {}

  int Paint(CQkDrawingSurface* surface) override;
  virtual void SetOutputMode(int16_t mode);
  // Style 0 or less: ok 0. A colour outside 0..99 is 1.
  virtual void SetLineAttributes(int16_t style, int16_t width, int16_t colour, int16_t* ok);
  // The chunk's arrows. 1.
  virtual int16_t DrawChunk(int32_t count, int16_t unused, QKVECTORCHUNK* record);
  int OnVectorChunk(int32_t count, void* record) override {
    return DrawChunk(count, 0, static_cast<QKVECTORCHUNK*>(record));
  }
};
