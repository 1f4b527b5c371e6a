// The contour plot: X, Y and Z arranged as a regular grid or gridded from
// scattered points, cut to fixed ranges and refined by splines, drawn as
// contour lines or filled contours with one "Contour" item per level.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph2d/class_model.h"
#include "graph2d/graph2d.h"
#include "plots/plot_model.h"
#include "qkdrawers.h"
#include "qkgc.h"
#include "qkgsys.h"

class CQkContourPlot : public QkGraphClass<CQkContourPlot, CQkPlotBase> {
  QK_DECLARE_CLASS(CQkContourPlot)

 public:
  // Ten automatic levels over an automatic grid refined to its own size,
  // labels in 8-point Arial with one decimal; the caches match.
  CQkContourPlot();

  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override;
  uint32_t GetObjectFlags() override { return 0x01000001; }
  int16_t GetScaleParticipation() override { return 1; }
  int16_t GetXAxisNumber() override { return xAxis_; }
  int16_t GetYAxisNumber() override { return yAxis_; }
  virtual int16_t GetThirdAxisNumber() { return thirdAxis_; }
  const QKCOLUMNLAYOUT* GetColumnLayout() override { return &kQkContourPlotLayout; }
  // Kind 2 while fonts rescale: the label size times the factor, rounded.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  // 3D graphs are outside this system: the plot always lives in a 2D graph.
  uint16_t GetGraphTypeId() override;
  // Another contour plot's 1143, 1112, 1391 and 1207 as one change; a move
  // into a 3D graph is refused with a notice. 0 (no new graph is made).
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;

  int16_t GetDerivedColumnKind(int16_t vector) override;
  int16_t GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) override;
  std::string GetDerivedColumnName(int16_t vector) override;
  std::span<const int16_t> GetOwnDerivedVectors() override;
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override;
  int16_t SyncSettings(int16_t flag) override { return SyncGridSettings(flag); }
  int16_t GetRangeVector(int16_t axis) override;
  int16_t AdjustMinimumCode(int16_t, int16_t code) override { return code == 1 ? 2 : code; }
  int16_t AdjustMaximumCode(int16_t, int16_t code) override { return code == 1 ? 3 : code; }
  float GetDataMinimum(int16_t axis) override;
  float GetDataMaximum(int16_t axis) override;
  float GetMinimumMargin(int16_t axis) override { return axis == 0 || axis == 1 ? 0.0f : 0.1f; }
  int32_t GetFillEntryCount() override;
  int GetFillEntryCaption(int32_t index, std::string* caption) override;
  int GetFillAttributes(int32_t index, int16_t values[6]) override;

  // 1 when a grid setting changed since the last check.
  virtual int16_t SyncGridSettings(int16_t request);
  virtual int16_t PrepareIrregularGrid(int32_t n, float* xMinimum, float* xMaximum, int16_t* xSize,
                                       float* yMinimum, float* yMaximum, int16_t* ySize);
  // 1 when the grid is cut to a fixed range end (never a scattered one).
  virtual int16_t IsTruncated();
  // The level count and, when the individual list is on and sound, the
  // list. 1.
  virtual int16_t GetLevelSpecification(int16_t* count, int16_t* individual, std::vector<float>* list);
  // First, last and interval of even levels; 0 for no count or no Z.
  virtual int16_t ComputeLevelRange(CQkGraphValue firstLevel, CQkGraphValue lastLevel, int16_t count, float* first,
                                    float* last, float* interval);
  // Each level's line record and, when fill arrays are given, its fill
  // handles (A fills only, B with the outline). 1, or 0.
  virtual int16_t BuildLevelStyles(std::vector<QkGcLevelLine>* lines, std::vector<int16_t>* fillB,
                                   std::vector<int16_t>* fillA, int16_t count);
  virtual int16_t FormatLabelPattern(std::string* pattern, int16_t format, int16_t decimals);
  // One "Contour" item per level. 1, or 0 when an item could not be made.
  virtual int16_t SyncChildItems();

  // The Z vector the last drawing used.
  int16_t GetDrawnZVector() const { return drawnZ_; }
  void SetDrawnZVector(int16_t v) { drawnZ_ = v; }

  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(ThreeD, int16_t, threeD_)
  QK_ACCESSORS(ThirdAxisNumber, int16_t, thirdAxis_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(OutputMode, int16_t, outputMode_)
  QK_ACCESSORS(FirstLevel, CQkGraphValue, firstLevel_)
  QK_ACCESSORS(LastLevel, CQkGraphValue, lastLevel_)
  QK_ACCESSORS(LevelCount, int16_t, levelCount_)
  QK_ACCESSORS(IndividualLevels, int16_t, individual_)
  QK_ACCESSORS(LevelList, CString, levelList_)
  QK_ACCESSORS(LevelList2, CString, levelList2_)
  QK_ACCESSORS(LinesOverFill, int16_t, linesOverFill_)
  QK_ACCESSORS(Filled, int16_t, filled_)
  QK_ACCESSORS(GridSizeX, QkCountCode, gridX_)
  QK_ACCESSORS(SplineGridX, QkCountCode, splineX_)
  QK_ACCESSORS(GridXMinimum, CQkGraphValue, xMinimum_)
  QK_ACCESSORS(GridXMaximum, CQkGraphValue, xMaximum_)
  QK_ACCESSORS(DataArrangement, int16_t, arrangement_)
  QK_ACCESSORS(GriddingParameter, int16_t, power_)
  QK_ACCESSORS(GridSizeY, QkCountCode, gridY_)
  QK_ACCESSORS(SplineGridY, QkCountCode, splineY_)
  QK_ACCESSORS(GridYMinimum, CQkGraphValue, yMinimum_)
  QK_ACCESSORS(GridYMaximum, CQkGraphValue, yMaximum_)
  QK_ACCESSORS(LabelControl, int16_t, labelControl_)
  QK_ACCESSORS(LabelNumberFormat, int16_t, labelFormat_)
  QK_ACCESSORS(LabelDecimals, int16_t, labelDecimals_)
  QK_ACCESSORS(FontFace, CString, fontFace_)
  QK_ACCESSORS(FontSize, int16_t, fontSize_)
  QK_ACCESSORS(TextColor, int16_t, textColor_)
  QK_ACCESSORS(AutoTextColor, int16_t, autoTextColor_)
  QK_ACCESSORS(Bold, int16_t, bold_)
  QK_ACCESSORS(Italic, int16_t, italic_)
  QK_ACCESSORS(Underline, int16_t, underline_)

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkContourPlot& other);

 private:
  int16_t Grid();
  int16_t Cut();
  int16_t CutGrid();  // from the grid as it stands
  int16_t Spline();

  // The grid settings at the last check.
  struct Cache {
    QkCountCode gridX{0, 1}, gridY{0, 1}, splineX{0, 2}, splineY{0, 2};
    int16_t arrangement = 0;
    CQkGraphValue xMinimum{0.0f, 1}, xMaximum{0.0f, 1}, yMinimum{0.0f, 1}, yMaximum{0.0f, 1};
    int16_t power = 2;
  } cache_;
  int16_t drawnZ_ = 17;
  int16_t irregular_ = 0;

  int16_t xAxis_ = 1, yAxis_ = 1, threeD_ = 0, thirdAxis_ = 1, hidden_ = 0, outputMode_ = 0;
  CQkGraphValue firstLevel_{0.0f, 1}, lastLevel_{0.0f, 1};
  int16_t levelCount_ = 10, individual_ = 0;
  CString levelList_, levelList2_;
  int16_t linesOverFill_ = 0, filled_ = 0;
  QkCountCode gridX_{0, 1}, splineX_{0, 2};
  CQkGraphValue xMinimum_{0.0f, 1}, xMaximum_{0.0f, 1};
  int16_t arrangement_ = 0, power_ = 2;
  QkCountCode gridY_{0, 1}, splineY_{0, 2};
  CQkGraphValue yMinimum_{0.0f, 1}, yMaximum_{0.0f, 1};
  int16_t labelControl_ = 0, labelFormat_ = 0, labelDecimals_ = 1;
  CString fontFace_ = "Arial";
  int16_t fontSize_ = 8, textColor_ = 0, autoTextColor_ = 0, bold_ = 0, italic_ = 0, underline_ = 0;
};

// What Paint hands to DrawContours.
struct QKCONTOURDRAW {
  std::span<const float> x, y, z;
  int32_t zSheet = 0, zColumn = 0;  // the Z column when Z is read as a matrix
  int16_t mode = 0;
  int16_t xCount = 0, yCount = 0;
  int32_t zCount = 0;
  float first = 0, interval = 0, last = 0;
  float xMinimum = 0, xMaximum = 0, yMinimum = 0, yMaximum = 0;
  int16_t levelCount = 0, linesOverFill = 0, filled = 0, individual = 0;
  std::span<const QkGcLevelLine> lines;
  std::span<const int16_t> fillB, fillA;
  std::span<const float> levelList;
  int16_t labelControl = 0;
  std::string labelPattern;
};

class CQkContourPlotDrawer : public CQkDataPlotDrawer {
 public:
  CQkContourPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner) : CQkDataPlotDrawer(plot, owner) {}

  int Paint(CQkDrawingSurface* surface) override;
  virtual void SetOutputMode(int16_t mode);
  // The fill pass (when filled) and the line pass (when not filled, or
  // lines over the fill).
  virtual void DrawContours(const QKCONTOURDRAW& record, int16_t unused, int32_t count);
  virtual int SelectLabelFont(const std::string& face, int16_t unused, int16_t underline, int16_t italic,
                              int16_t bold, int16_t size, CQkDrawingSurface* surface);
};
