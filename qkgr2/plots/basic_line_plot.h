// The base of every plot that draws its points as symbols joined by a line,
// and its drawer, which walks the points in chunks.
#pragma once

#include <cstdint>
#include <span>

#include "graph2d/class_model.h"
#include "graph2d/graph2d.h"
#include "plot_model.h"
#include "qkdrawers.h"
#include "qkgsys.h"

// The line drawers' chunk: this many points a call of DrawChunk.
inline constexpr int32_t kQkLineChunkPoints = 5;

// A line colour outside 0..99 is drawn in this one.
inline constexpr int16_t kQkFallbackLineColor = 95;
// Symbols smaller than this are not drawn.
inline constexpr float kQkSmallestSymbol = 1.0e-6f;

class CQkBasicLinePlot : public QkGraphClass<CQkBasicLinePlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkBasicLinePlot)

 public:
  // Axes 1, symbols 0.1 high; the rest 0 until set.
  CQkBasicLinePlot();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28051; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  // Kind 0, or kind 2 while symbols rescale: the symbol size times the
  // factor. 1.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  int16_t GetScaleParticipation() override { return 1; }
  int16_t GetXAxisNumber() override { return xAxis_; }
  int16_t GetYAxisNumber() override { return yAxis_; }
  virtual int16_t GetThirdAxisNumber() { return thirdAxis_; }
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return &kQkLineTypeLayout; }
  // Kind -1 when the frequency is 0 or less. 0 and nothing written for a
  // non-zero flag.
  int16_t GetSymbolStyle(int16_t flag, int16_t* kind, int16_t* width, int16_t* colour, float* size) override;
  int16_t GetLineStyle(int16_t flag, int16_t* style, int16_t* width, int16_t* colour, int16_t* order) override;

  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(ThirdAxisNumber, int16_t, thirdAxis_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(OutputMode, int16_t, outputMode_)
  QK_ACCESSORS(LineStyle, int16_t, lineStyle_)
  QK_ACCESSORS(LineWidth, int16_t, lineWidth_)
  QK_ACCESSORS(LineColor, int16_t, lineColor_)
  QK_ACCESSORS(DrawingOption, int16_t, drawingOption_)
  QK_ACCESSORS(LinesFirst, int16_t, linesFirst_)
  QK_ACCESSORS(SymbolKind, int16_t, symbolKind_)
  QK_ACCESSORS(SymbolLineWidth, int16_t, symbolLineWidth_)
  QK_ACCESSORS(SymbolSize, float, symbolSize_)
  QK_ACCESSORS(SymbolColor, int16_t, symbolColor_)
  QK_ACCESSORS(SymbolFrequency, int16_t, symbolFrequency_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkBasicLinePlot& other);

 private:
  int16_t xAxis_ = 1, yAxis_ = 1, thirdAxis_ = 1;
  int16_t hidden_ = 0, outputMode_ = 0;
  int16_t lineStyle_ = 0, lineWidth_ = 0, lineColor_ = 0;
  int16_t drawingOption_ = 0, linesFirst_ = 0;
  int16_t symbolKind_ = 0, symbolLineWidth_ = 0;
  float symbolSize_ = 0.1f;
  int16_t symbolColor_ = 0, symbolFrequency_ = 0;
};

// What the basic paint hands to the chunk walker and DrawChunk reads.
struct QKLINECHUNK {
  float x[kQkLineChunkPoints];
  float y[kQkLineChunkPoints];
  int16_t symbolFrequency, symbolLineWidth, symbolKind;
  float symbolSize;
  int16_t symbolColor, lineWidth, lineStyle, lineColor, outputMode, drawingOption, linesFirst;
  int32_t counter;  // the symbol counter, 0 at the start, advanced by the markers
  // The previous chunk's last point, which the next chunk's line starts at.
  float lastX, lastY;
  int16_t hasLast;
  UtlRef<CQkObject> held[2];  // released after the walk
};

// The line and symbol settings every line-type drawer reads before its walk,
// into any chunk record with these fields.
template <class Record>
void QkReadLineSettings(CQkBasicLinePlot* plot, Record* record) {
  plot->GetSymbolFrequency(&record->symbolFrequency);
  plot->GetSymbolLineWidth(&record->symbolLineWidth);
  plot->GetSymbolKind(&record->symbolKind);
  plot->GetSymbolSize(&record->symbolSize);
  plot->GetSymbolColor(&record->symbolColor);
  plot->GetLineWidth(&record->lineWidth);
  plot->GetLineStyle(&record->lineStyle);
  plot->GetLineColor(&record->lineColor);
  plot->GetOutputMode(&record->outputMode);
  plot->GetDrawingOption(&record->drawingOption);
  plot->GetLinesFirst(&record->linesFirst);
}

class CQkBasicLinePlotDrawer : public CQkDataPlotDrawer, public CQkVectorChunkSink {
 public:
  CQkBasicLinePlotDrawer(CQkPlotBase* plot, CQkSheetController* owner);

  // The whole plot, chunk by chunk.
  int Paint(CQkDrawingSurface* surface) override;
  // Mode 1: switch A off and B on; others A on, B off.
  virtual void SetOutputMode(int16_t mode);
  // Style 0 or less: ok 0 and nothing set.
  virtual void SetLineAttributes(int16_t style, int16_t width, int16_t colour, int16_t* ok);
  // Kind below 0 or a size below kQkSmallestSymbol: ok 0.
  virtual void SetSymbolAttributes(int16_t kind, int16_t width, int16_t colour, float size, int16_t* ok);
  virtual void DrawLines(std::span<const float> x, std::span<const float> y, int16_t mode, int16_t style,
                         int16_t width, int16_t colour);
  virtual void DrawSymbols(std::span<const float> x, std::span<const float> y, int32_t* counter, int16_t mode,
                           int16_t frequency, int16_t kind, int16_t width, float size, int16_t colour, int16_t order);
  // One chunk: its line (from the previous chunk's last point unless either
  // is missing) and its symbols, in the order the record's flag says. 1.
  virtual int16_t DrawChunk(int32_t count, int16_t unused, QKLINECHUNK* record);

  int OnVectorChunk(int32_t count, void* record) override {
    return DrawChunk(count, 0, static_cast<QKLINECHUNK*>(record));
  }
};
