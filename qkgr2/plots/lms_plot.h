// The LMS regression plot: the data as symbols with a least-median-of-
// squares line, which a statistics server fits over DDE. Without a server
// the line joins the data points.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plots/line_plot.h"

class CQkLMSRegPlot : public QkGraphClass<CQkLMSRegPlot, CQkBasicLinePlot> {
  QK_DECLARE_CLASS(CQkLMSRegPlot)

 public:
  CQkLMSRegPlot() = default;
  // A new plot as the gallery, the editor and scripts make it: a line and
  // symbols at every point. Loading and Clone do not come this way.
  static CQkCmdObject* Create();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28055; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  const char* const* GetAllowedParents() override;
  // Another plot's line style and symbol frequency, then the base's take-over.
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;
  // The fitted equation: 1 with it, 0 while there is none.
  int GetAnnotationText(std::string* text) override;

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  std::string GetLegendText() override { return legend_; }
  // Both line vectors whichever is asked for; other vectors are not its own.
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override {
    return vector == 14 || vector == 15 ? FitThroughServer() : 0;
  }
  int16_t GetRangeVector(int16_t axis) override;
  int16_t SyncSettings(int16_t flag) override { return SyncFitSettings(flag); }
  // 1 when the legend text or 1291 changed since the last check.
  virtual int16_t SyncFitSettings(int16_t request);
  // Both line vectors: the server's line over the X range, or the data
  // themselves when no server fits one.
  virtual int16_t FitThroughServer();

  QK_ACCESSORS(LegendText, CString, legend_)
  QK_ACCESSORS(NoConstant, int16_t, noConstant_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkLMSRegPlot& other);

 private:
  int16_t cachedNoConstant_ = 0;
  std::string cachedLegend_;
  std::string equation_;
  CString legend_;
  int16_t noConstant_ = 0;
};

// The equation text of a line: "a + b*x" (the slope's sign between them),
// or "b*x" alone when the constant is left out.
std::string QkLineEquationText(float intercept, float slope, bool slopeOnly);

class CQkLMSRegPlotDrawer : public CQkLinePlotDrawer {
 public:
  CQkLMSRegPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkLinePlotDrawer(plot, owner) {}

  // The data as symbols and the stored line through its two points.
  int Paint(CQkDrawingSurface* surface) override;
  int16_t GetPictureId() override { return 28055; }
};
