// The 2D graph and its children: the graph, its X and Y axes, each axis's
// tick-label object and title, and the graph's drawer.
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <string>

#include "class_model.h"
#include "qkcmd.h"
#include "qkgsys.h"
#include "qksheet.h"

class CQkGcGraph2D;
class CQkGcAxis2D;
class QkNoticeOnce;

// ---------------------------------------------------------------- shared rules
// The value rounded to one significant digit ("%+.1e" with the digit after
// the point dropped); a result not above 0 gives 0.1.
float QkRoundToOneDigit(float value);
// The value when it is above 0, else 0.2.
float QkPositiveOrDefault(float value);
// A float as a 16-bit word of a file or the device: rounded toward zero,
// held to +-32767, NaN 0.
int16_t QkSaturateWord(double value);
// Framework exceptions (a numbered error, a short archive, memory running
// out) are shown and the operation goes on with what it made; others pass on.
inline bool QkIsFrameworkException(const std::exception& e) {
  return dynamic_cast<const CQkException*>(&e) || dynamic_cast<const CArchiveException*>(&e) ||
         dynamic_cast<const std::bad_alloc*>(&e);
}
#define QK_CATCH_FRAMEWORK                                               \
  catch (const std::exception& e) {                                      \
    if (!QkIsFrameworkException(e)) throw;                               \
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);                 \
  }

// The graph sheet the object is on: the one that lists it, else the one
// above it in the tree; null for none.
CQkGraphSheet* QkSheetOf(const CQkCmdObject* object);
// The drawing side's part of the 2D state, before a set-up: 455 device
// units to the inch, the page's width (the reference width) and height in
// device units. A null sheet gives the letter page.
void QkPrepare2DState(CQkGraphSheet* sheet);
// The 2D graph that holds the object (or is it); null for none.
CQkGcGraph2D* QkGraphOf(CQkCmdObject* object);
// Where the set-ups tell each call they make of the graphics output, as the
// probe's gc line for it; null for nowhere.
using QkGcLogSink = void (*)(const std::string& line);
void QkGraph2DSetGcLog(QkGcLogSink sink);

// ---------------------------------------------------------------- tick labels
// An accessor pair of an attribute member, get first; both return 1.
#define QK_ACCESSORS(Name, Type, member)                     \
  virtual int Get##Name(Type* v) { return *v = member, 1; } \
  virtual int Set##Name(Type* v) { return member = *v, 1; }

class CQkGcAxis2DLabel : public QkGraphClass<CQkGcAxis2DLabel, CQkGraphObject> {
  QK_DECLARE_CLASS(CQkGcAxis2DLabel)

 public:
  CQkGcAxis2DLabel() = default;
  // As CopyFrom, with the decimals (1383) back at 0.
  CQkGcAxis2DLabel(const CQkGcAxis2DLabel& other);
  void Serialize(CArchive& archive) override;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  const char* GetKindName() override { return ""; }
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 59393; }
  CQkConverter* GetUnitObject() override;
  // Kinds 0 and 1 the X gap, 0 and 2 the Y gap; kind 2 the font size too
  // while texts rescale. 1.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  void CopyFrom(const CQkGcAxis2DLabel& other);
  void* AttributeMember(uint16_t id);

  QK_ACCESSORS(Kind, int16_t, kind_)
  QK_ACCESSORS(Option, int16_t, option_)
  QK_ACCESSORS(Column2, CString, column2_)
  QK_ACCESSORS(Column1, CString, column1_)
  QK_ACCESSORS(Alignment, int16_t, alignment_)
  QK_ACCESSORS(Word1, int16_t, word1_)
  QK_ACCESSORS(XGap, CQkGraphValue, xGap_)
  QK_ACCESSORS(YGap, CQkGraphValue, yGap_)
  QK_ACCESSORS(NumberFormat, int16_t, numberFormat_)
  QK_ACCESSORS(Decimals, QkCountCode, decimals_)
  QK_ACCESSORS(Angle, int16_t, angle_)
  QK_ACCESSORS(Word2, int16_t, word2_)
  QK_ACCESSORS(Factor, float, factor_)
  QK_ACCESSORS(Exponent, int16_t, exponent_)
  QK_ACCESSORS(Face, CString, face_)
  QK_ACCESSORS(FontSize, int16_t, fontSize_)
  QK_ACCESSORS(Color, int16_t, color_)
  QK_ACCESSORS(Bold, int16_t, bold_)
  QK_ACCESSORS(Italic, int16_t, italic_)
  QK_ACCESSORS(Underline, int16_t, underline_)

  int GetLabelWidth(float* width) const;  // 1 when above 0
  int GetLabelHeight(float* height) const;
  int SetLabelWidth(float width) { return width_ = width, 1; }
  int SetLabelHeight(float height) { return height_ = height, 1; }
  // The gap across the axis (X gap for codes 0 and 2, Y gap for 1 and 3),
  // resolved: an automatic one is 0.1 inch plus the tick length for
  // placements 1 and 2, written back; the top and right sides add their
  // extras. 1.
  virtual int ResolveGap(CQkGraphValue* gap, float tickLength, int16_t placement, const QkUnitsValue& units,
                         int16_t code);
  void SetExtras(float top, float right) { topExtra_ = top, rightExtra_ = right; }
  CQkGraphValue GetXGap() const { return xGap_; }
  CQkGraphValue GetYGap() const { return yGap_; }
  int16_t GetFontSize() const { return fontSize_; }

 private:
  int16_t kind_ = 0, option_ = 0;
  CString column2_, column1_;
  int16_t alignment_ = 0, word1_ = 0;
  CQkGraphValue xGap_{0.1f, 1}, yGap_{0.1f, 1};
  int16_t numberFormat_ = 0;
  QkCountCode decimals_{0, 0};
  int16_t angle_ = 0, word2_ = 0;
  float factor_ = 0.8f;
  int16_t exponent_ = 0;
  CString face_ = "Arial";
  int16_t fontSize_ = 12, color_ = 0, bold_ = 0, italic_ = 0, underline_ = 0;
  // Measured by the drawer, not attributes.
  float width_ = 0, height_ = 0;
  float topExtra_ = 0.1f, rightExtra_ = 0.25f;
};

class CQkGcAxis2DLabelX : public QkGraphClass<CQkGcAxis2DLabelX, CQkGcAxis2DLabel> {
  QK_DECLARE_CLASS(CQkGcAxis2DLabelX)

 public:
  const char* GetKindName() override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28300; }
  uint32_t GetObjectFlags() override { return 0x01000010; }
  const char* GetCategoryName() override { return "AxisX"; }
  const char* const* GetAllowedParents() override;
};

class CQkGcAxis2DLabelY : public QkGraphClass<CQkGcAxis2DLabelY, CQkGcAxis2DLabel> {
  QK_DECLARE_CLASS(CQkGcAxis2DLabelY)

 public:
  const char* GetKindName() override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28301; }
  uint32_t GetObjectFlags() override { return 0x01000011; }
  const char* GetCategoryName() override { return "AxisY"; }
  const char* const* GetAllowedParents() override;
};

// ---------------------------------------------------------------- axis titles
// What both axis titles add to the title base.
class CQkAxisTitle2D : public CQkTitleBase {
 public:
  const char* GetKindName() override { return GetObjectName().c_str(); }
  uint32_t GetObjectFlags() override { return 0x01000016; }
  CQkConverter* GetUnitObject() override;
  // The graph: the owner of the title's axis.
  CQkCmdObject* GetContextObject() const;
  virtual int ReservedQuery(int32_t* answer) { return *answer = 0, 1; }
  // The font size in direction 2 while texts rescale. 1.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  // Beside the axis, outside its labels; FALSE without an axis on a graph.
  int GetDefaultPosition(float length, float thickness, float* x, float* y) override;
  // The text macros ("@Auto", "@Column", ...) from the axis's data.
  int ResolveText(CString* out, const CString& source, int flag) override;
  virtual int IsYTitle() const { return 0; }
};

class CQkXAxisTitle : public QkGraphClass<CQkXAxisTitle, CQkAxisTitle2D> {
  QK_DECLARE_CLASS(CQkXAxisTitle)

 public:
  uint16_t GetIconId(int16_t) override { return 28303; }
  const char* GetCategoryName() override { return "AxisX"; }
  const char* const* GetAllowedParents() override;
};

class CQkYAxisTitle : public QkGraphClass<CQkYAxisTitle, CQkAxisTitle2D> {
  QK_DECLARE_CLASS(CQkYAxisTitle)

 public:
  uint16_t GetIconId(int16_t) override { return 28304; }
  const char* GetCategoryName() override { return "AxisY"; }
  int IsYTitle() const override { return 1; }
  // The point's x moved by the anchor offset's second coordinate, and its y,
  // become the title's placed position. 1.
  int TrackPoint(const QkPointValue* point, int32_t first, int32_t second) override;
  // Counter-clockwise on the page: the escapement turns from +x toward -y,
  // which runs down a page whose y runs up.
  int16_t GetTextTurn() override { return -90; }
  const char* const* GetAllowedParents() override;
};

// ---------------------------------------------------------------- axes
// The six computed range fields.
struct QkAxisRange {
  float minimum = 0, maximum = 11, firstTick = 1, lastTick = 10, major = 1, minor = 0.5f;
};

class CQkGcAxis2D : public QkGraphClass<CQkGcAxis2D, CQkAxisBase> {
  QK_DECLARE_CLASS(CQkGcAxis2D)

 public:
  explicit CQkGcAxis2D(int vertical = 0);
  ~CQkGcAxis2D() override;
  void Serialize(CArchive& archive) override;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  const char* GetKindName() override { return ""; }
  uint16_t GetIconId(int16_t flag) override;
  uint32_t GetObjectFlags() override { return IsVertical() ? 0x01000011 : 0x01000010; }
  int GetAxisKind() const override { return IsVertical() ? 1 : 0; }
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;
  CQkConverter* GetUnitObject() override;
  void TranslateConverter(CQkCoordConverter* converter) override;
  void CopyFrom(const CQkGcAxis2D& other);
  void* AttributeMember(uint16_t id);

  QK_ACCESSORS(Hidden, int16_t, hidden_)
  QK_ACCESSORS(Crossing, int16_t, crossing_)
  QK_ACCESSORS(CrossedAxis, int16_t, crossed_)
  QK_ACCESSORS(Side, int16_t, side_)
  QK_ACCESSORS(Offset, float, offset_)
  QK_ACCESSORS(OppositeMode, int16_t, opposite_)
  QK_ACCESSORS(Minimum, CQkGraphValue, minimum_)
  QK_ACCESSORS(Maximum, CQkGraphValue, maximum_)
  QK_ACCESSORS(FirstTickValue, CQkGraphValue, firstTick_)
  QK_ACCESSORS(LastTickValue, CQkGraphValue, lastTick_)
  QK_ACCESSORS(MajorSpacing, QkSpacingValue, major_)
  QK_ACCESSORS(MajorSpacingMode, int16_t, majorMode_)
  QK_ACCESSORS(MinorSpacing, CQkGraphValue, minor_)
  QK_ACCESSORS(MinorSpacingMode, int16_t, minorMode_)
  QK_ACCESSORS(ScaleType, int16_t, log_)
  QK_ACCESSORS(MajorGrid, int16_t, majorGrid_)
  QK_ACCESSORS(MajorGridValue, int16_t, gridA_)
  QK_ACCESSORS(MajorGridStyle, int16_t, majorGridStyle_)
  QK_ACCESSORS(TickPlacement, int16_t, placement_)
  QK_ACCESSORS(MajorTickLength, float, majorLength_)
  QK_ACCESSORS(MajorTickStyle, int16_t, majorStyle_)
  QK_ACCESSORS(MinorGrid, int16_t, minorGrid_)
  QK_ACCESSORS(MinorGridValue, int16_t, gridB_)
  QK_ACCESSORS(MinorGridStyle, int16_t, minorGridStyle_)
  QK_ACCESSORS(MinorTickLength, float, minorLength_)
  QK_ACCESSORS(MinorTickStyle, int16_t, minorStyle_)

  int IsVertical() const { return positionCode_ == 0 || positionCode_ == 2; }
  int IsLogarithmic() const { return log_ != 0; }
  int16_t GetPositionCode();
  int16_t GetStoredPositionCode() const { return positionCode_; }
  // The range computation: the six fields and the four texts from the
  // attributes and the plots on the axis. 1 when any of them changed.
  virtual int ComputeRange();
  const QkAxisRange& GetRange() const { return range_; }
  float GetAxisMinimum() const { return range_.minimum; }
  float GetAxisMaximum() const { return range_.maximum; }
  float GetFirstTick() const { return range_.firstTick; }
  float GetLastTick() const { return range_.lastTick; }
  float GetMajorInterval() const { return range_.major; }
  float GetMinorInterval() const { return range_.minor; }
  int GetPlotText1(const char** text) const { return *text = text1_, text1_ != nullptr; }
  int GetPlotText2(const char** text) const { return *text = text2_, text2_ != nullptr; }
  int GetSheetNameText(const char** text) const { return *text = sheetText_, sheetText_ != nullptr; }
  int GetColumnNameText(const char** text) const { return *text = columnText_, columnText_ != nullptr; }
  UtlLockToken* GetGuard() { return &guard_; }
  CQkGcAxis2DLabel* GetLabel();
  CQkAxisTitle2D* GetTitle();
  // Loads the 2D state from the axis and its graph and draws the axis pair
  // of its direction; label arguments A and B go to the tick format. A
  // log-range notice goes through the notice when one is given. 0 when the
  // sheet, the graph or its geometry is missing.
  int DrawAxis(int draw, int16_t argumentA, int16_t argumentB, QkNoticeOnce* notice = nullptr);
  // Prepared, with the log-range notice of X axes off.
  void DrawForLayout();

 private:
  void FreeTexts();
  int16_t hidden_ = 0, crossing_ = 0, crossed_ = 0, side_ = 0;
  float offset_ = 0;
  int16_t opposite_ = 0;
  CQkGraphValue minimum_{0, 1}, maximum_{0, 1}, firstTick_{0, 1}, lastTick_{0, 1};
  QkSpacingValue major_{0, 0, 1};
  int16_t majorMode_ = 0;
  CQkGraphValue minor_{0, 1};
  int16_t minorMode_ = 0, log_ = 0, majorGrid_ = 0, gridA_ = 0, majorGridStyle_ = 1, placement_ = 0;
  float majorLength_ = 0.15f;
  int16_t majorStyle_ = 1, minorGrid_ = 0, gridB_ = 0, minorGridStyle_ = 1;
  float minorLength_ = 0.05f;
  int16_t minorStyle_ = 1;
  UtlLockToken guard_ = 0;
  QkAxisRange range_;
  char* text1_ = nullptr;
  char* text2_ = nullptr;
  char* sheetText_ = nullptr;
  char* columnText_ = nullptr;
  int16_t positionCode_;
};

class CQkAxis2dX : public QkGraphClass<CQkAxis2dX, CQkGcAxis2D> {
  QK_DECLARE_CLASS(CQkAxis2dX)

 public:
  CQkAxis2dX() : QkGraphClass(0) {}
  const char* GetKindName() override { return "AxisX"; }
  const char* const* GetAllowedParents() override;
};

class CQkAxis2dY : public QkGraphClass<CQkAxis2dY, CQkGcAxis2D> {
  QK_DECLARE_CLASS(CQkAxis2dY)

 public:
  CQkAxis2dY() : QkGraphClass(1) {}
  const char* GetKindName() override { return "AxisY"; }
  const char* const* GetAllowedParents() override;
};

// ---------------------------------------------------------------- the graph
// Frame and plot-area drawing settings among the graph base's twelve words:
// line style, line colour, line width, fill pattern, fill colour, brush.
inline constexpr int kQkFrameWords = 0;
inline constexpr int kQkPlotAreaWords = 6;

class CQkGcGraph2D : public QkGraphClass<CQkGcGraph2D, CQkGraphBase> {
  QK_DECLARE_CLASS(CQkGcGraph2D)

 public:
  CQkGcGraph2D();
  ~CQkGcGraph2D() override;
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;
  void Serialize(CArchive& archive) override;
  // A graph of the same geometry and settings with copies of the children.
  CQkCmdObject* Clone() override;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28302; }
  uint32_t GetObjectFlags() override { return 0x1000003; }
  int Rescale(float factor, int16_t flag, int16_t kind) override;
  // A range or a child changed: the sheet above the graph is told.
  void OnRangeChanged() override;
  void OnChildUpdated(CQkGraphObject* child) override;
  // Dragged data (a CQkDragData) over the graph: the effect it takes (3
  // copy or move, 2 move only) written to the 32-bit effect, 1 when it
  // takes the data. The drop (action 1 copy, 2 move) inserts the object.
  int32_t GetDropEffect(intptr_t data, intptr_t keyState, intptr_t effect) override;
  int32_t AcceptDrop(intptr_t action, intptr_t data, intptr_t source) override;

  // The graph's converter (sheet coordinates through the graph) and its
  // unit object (graph coordinates to the sheet); no reference for the caller.
  CQkCoordConverter* GetGraphConverter() const { return converter_; }
  CQkConverter* GetUnitObject() override { return units_; }
  CQkGcAxis2D* GetAxis(int kind, int index) const;
  int GetCornerConverter(CQkCoordConverter** holder, int corner);
  void BuildCornerConverters(CQkCoordConverter* converter);
  int MakeAxisConverter(int x, int y, int z, CQkCoordConverter** holder);
  void SetupAxisConverter(CQkCoordConverter* converter, int x, int y, int z);
  // The cached axis converter of the triple (made on first demand), no
  // reference for the caller; null when an axis is missing.
  CQkCoordConverter* GetCachedAxisConverter(int x, int y, int z);
  void SetupFrameDrawing();
  void SetupPlotDrawing(int x, int y, int z);
  int TestAxisValueCode(int index, int kind);
  void RefreshAxes(int x, int y, int z);
  // The new size: the children rescale by the change when both factors are
  // finite and positive; the size is stored in any case. 1.
  int SetGraphSize(const QkPointValue& size);
  // The geometry or an axis's range moved: the converters are made anew.
  void GeometryChanged();
  void RangeChanged();

 private:
  void MakeConverter();
  void ConvertLengths(QkPointValue* points, int count);
  void DropAxisConverters();
  CQkCoordConverter* converter_ = nullptr;
  CQkCoordConverter* units_ = nullptr;
  CQkCoordConverter* lower_ = nullptr;
  CQkCoordConverter* upper_ = nullptr;
  bool cornersStale_ = true;
  std::map<uint16_t, CQkCoordConverter*> axisConverters_;
};

// A rectangle's outline on the sheet (inches, y up), prepared with the
// unit object and the drawer's context; its point list is in the context's
// device units.
// A converter target that keeps (counted) the unit object and the context
// it is prepared with.
class CQkPreparedTarget : public CQkConverterTarget {
 public:
  ~CQkPreparedTarget() override;
  int SetUnitObject(CQkConverter* units) override;
  int SetContext(CQkConverter* context) override;

 protected:
  CQkConverter* units_ = nullptr;
  CQkConverter* context_ = nullptr;
};

class CQkGraphOutline : public CQkPreparedTarget {
 public:
  CQkGraphOutline(QkPointValue a, QkPointValue b) : a_(a), b_(b) {}
  int GetPointList(POINT points[4]) const;
  // A device point back through the context (sheet units without one).
  int ContainsDevice(POINT point, float tolerance) const;
  int Contains(QkPointValue point, float tolerance) const { return CQkOutline(a_, b_).Contains(point, tolerance); }

 private:
  QkPointValue a_, b_;
};

class CQkGraph2DDrawer : public CQkDrawer {
 public:
  CQkGraph2DDrawer(CQkSheetController* host, CQkGcGraph2D* graph);
  ~CQkGraph2DDrawer() override;
  void BuildOutlines();
  void Render() override { BuildOutlines(); }
  int Paint(CQkDrawingSurface* surface) override;
  // This drawer for a point (device units) in the plot area, which it
  // notes, or in the frame; else null.
  CQkCmdItem* HitTest(const POINT* point) override;
  int GetBounds(QkRect* bounds) override;  // the frame's, in device units
  // The rectangle tracker of the plot area after a hit in it, else of the
  // frame (the caller's).
  CQkCmdItem* CreateTracker() override;
  // A square at each axis crossing for a dragged plot, else the frame's
  // rectangle for anything the graph takes; 1 when it added one.
  int CreateDragFeedback(CQkObject* data, CQkFeedbackList* list) override;
  // Points of the graph's sheet coordinates to the device and back.
  void TransformForward(const QkPointValue* source, QkPointValue* destination) override;
  void TransformBackward(const QkPointValue* source, QkPointValue* destination) override;
  int16_t GetAuxiliary() override { return static_cast<int16_t>(++counter_); }
  int IsPlotAreaHit() const { return plotAreaHit_; }
  CQkGraphOutline* GetFrameOutline() const { return frame_; }
  CQkGraphOutline* GetPlotOutline() const { return plot_; }

 private:
  CQkGcGraph2D* Graph();
  void PaintOutline(CQkDrawingSurface* surface, CQkGraphOutline* outline, int words);
  int16_t plotAreaHit_ = 0;
  CQkGraphOutline* frame_ = nullptr;
  CQkGraphOutline* plot_ = nullptr;
  int counter_ = 0;
};
