// The 2D graph and its children: the graph, its X and Y axes, each axis's
// tick-label object and title, and the graph's drawer.
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <string>

#include "qkcmd.h"
#include "qkgsys.h"
#include "qksheet.h"

class CQkGcGraph2D;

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

// The drawing side's part of the 2D state, before a set-up: 455 device
// units to the inch, the page's width (the reference width) and height in
// device units. A null sheet gives the letter page.
void QkPrepare2DState(CQkGraphSheet* sheet);
// Where the set-ups tell each call they make of the graphics output, as the
// probe's gc line for it; null for nowhere.
using QkGcLogSink = void (*)(const std::string& line);
void QkGraph2DSetGcLog(QkGcLogSink sink);

// ---------------------------------------------------------------- tick labels
class CQkGcAxis2DLabel : public CQkGraphObject {
 public:
  CQkGcAxis2DLabel();
  CQkGcAxis2DLabel(const CQkGcAxis2DLabel& other);
  const QKCMDMAP* GetCommandMap() const override;
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;
  void Serialize(CArchive& archive) override;
  CQkCmdObject* Clone() override;
  const char* GetKindName() override { return ""; }
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 59393; }
  virtual uint32_t GetObjectFlags() { return 0; }
  virtual const char* GetCategoryName() { return ""; }
  virtual const char* const* GetAllowedParents() { return nullptr; }
  CQkConverter* GetUnitObject() override;
  // kinds 0 and 1 the X gap, 0 and 2 the Y gap; kind 2 the font size too
  // while texts rescale. 1.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  void CopyFrom(const CQkGcAxis2DLabel& other);

  int GetLabelWidth(float* width) const;   // 1 when above 0
  int GetLabelHeight(float* height) const;
  int SetLabelWidth(float width) { return width_ = width, 1; }
  int SetLabelHeight(float height) { return height_ = height, 1; }
  CQkGraphValue GetXGap() const { return xGap_; }
  CQkGraphValue GetYGap() const { return yGap_; }
  int16_t GetFontSize() const { return fontSize_; }

  static const QKCMDMAP commandMap;
  // The 20 attribute members in their stream order, with their ids.
  void* Member(int index);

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

 protected:
  virtual CQkGcAxis2DLabel* NewSame() const { return new CQkGcAxis2DLabel; }

 private:
  float width_ = 0, height_ = 0;
  float topExtra_ = 0.1f, rightExtra_ = 0.25f;
};

class CQkGcAxis2DLabelX : public CQkGcAxis2DLabel {
 public:
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  void Serialize(CArchive& archive) override;
  const char* GetKindName() override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28300; }
  uint32_t GetObjectFlags() override { return 0x01000010; }
  const char* GetCategoryName() override { return "AxisX"; }
  const char* const* GetAllowedParents() override;
  static CQkCmdObject* Create() { return new CQkGcAxis2DLabelX; }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(new CQkGcAxis2DLabelX); }
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;

 protected:
  CQkGcAxis2DLabel* NewSame() const override { return new CQkGcAxis2DLabelX; }
};

class CQkGcAxis2DLabelY : public CQkGcAxis2DLabel {
 public:
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  void Serialize(CArchive& archive) override;
  const char* GetKindName() override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28301; }
  uint32_t GetObjectFlags() override { return 0x01000011; }
  const char* GetCategoryName() override { return "AxisY"; }
  const char* const* GetAllowedParents() override;
  static CQkCmdObject* Create() { return new CQkGcAxis2DLabelY; }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(new CQkGcAxis2DLabelY); }
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;

 protected:
  CQkGcAxis2DLabel* NewSame() const override { return new CQkGcAxis2DLabelY; }
};

// ---------------------------------------------------------------- axis titles
class CQkAxisTitle2D : public CQkTitleBase {
 public:
  void Serialize(CArchive& archive) override;
  const char* GetKindName() override { return GetObjectName().c_str(); }
  virtual uint32_t GetObjectFlags() { return 0x01000016; }
  virtual const char* GetCategoryName() = 0;
  virtual const char* const* GetAllowedParents() = 0;
  CQkConverter* GetUnitObject() override;
  // The graph: the owner of the title's axis.
  CQkCmdObject* GetContextObject() const;
  virtual int ReservedQuery(int32_t* answer) { return *answer = 0, 1; }
  // The title base's rescale: its font size in direction 2 while texts rescale.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);

 protected:
  CQkCmdObject* CloneAs(CQkAxisTitle2D* copy);
};

class CQkXAxisTitle : public CQkAxisTitle2D {
 public:
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  CQkCmdObject* Clone() override { return CloneAs(new CQkXAxisTitle); }
  uint16_t GetIconId(int16_t) override { return 28303; }
  const char* GetCategoryName() override { return "AxisX"; }
  const char* const* GetAllowedParents() override;
  static CQkCmdObject* Create() { return new CQkXAxisTitle; }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(new CQkXAxisTitle); }
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;
};

class CQkYAxisTitle : public CQkAxisTitle2D {
 public:
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  CQkCmdObject* Clone() override { return CloneAs(new CQkYAxisTitle); }
  uint16_t GetIconId(int16_t) override { return 28304; }
  const char* GetCategoryName() override { return "AxisY"; }
  const char* const* GetAllowedParents() override;
  static CQkCmdObject* Create() { return new CQkYAxisTitle; }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(new CQkYAxisTitle); }
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;
};

// ---------------------------------------------------------------- axes
// The six computed range fields.
struct QkAxisRange {
  float minimum = 0, maximum = 11, firstTick = 1, lastTick = 10, major = 1, minor = 0.5f;
};

class CQkGcAxis2D : public CQkAxisBase {
 public:
  explicit CQkGcAxis2D(int vertical);
  ~CQkGcAxis2D() override;
  const QKCMDMAP* GetCommandMap() const override;
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;
  void Serialize(CArchive& archive) override;
  CQkCmdObject* Clone() override;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  const char* GetKindName() override { return ""; }
  uint16_t GetIconId(int16_t flag) override;
  virtual uint32_t GetObjectFlags() { return IsVertical() ? 0x01000011 : 0x01000010; }
  virtual const char* const* GetAllowedParents() { return nullptr; }
  int GetAxisKind() const override { return IsVertical() ? 1 : 0; }
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;
  CQkConverter* GetUnitObject() override;
  void TranslateConverter(CQkCoordConverter* converter) override;

  int IsVertical() const { return positionCode_ == 0 || positionCode_ == 2; }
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
  void CopyAttributes(const CQkGcAxis2D& other);
  void* Member(int index);

  static const QKCMDMAP commandMap;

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

 protected:
  virtual CQkGcAxis2D* NewSame() const;

 private:
  void FreeTexts();
  UtlLockToken guard_ = 0;
  QkAxisRange range_;
  char* text1_ = nullptr;
  char* text2_ = nullptr;
  char* sheetText_ = nullptr;
  char* columnText_ = nullptr;
  int16_t positionCode_;
};

class CQkAxis2dX : public CQkGcAxis2D {
 public:
  CQkAxis2dX() : CQkGcAxis2D(0) {}
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  void Serialize(CArchive& archive) override;
  const char* GetKindName() override { return "AxisX"; }
  const char* const* GetAllowedParents() override;
  static CQkCmdObject* Create() { return new CQkAxis2dX; }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(new CQkAxis2dX); }
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;

 protected:
  CQkGcAxis2D* NewSame() const override { return new CQkAxis2dX; }
};

class CQkAxis2dY : public CQkGcAxis2D {
 public:
  CQkAxis2dY() : CQkGcAxis2D(1) {}
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  void Serialize(CArchive& archive) override;
  const char* GetKindName() override { return "AxisY"; }
  const char* const* GetAllowedParents() override;
  static CQkCmdObject* Create() { return new CQkAxis2dY; }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(new CQkAxis2dY); }
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;

 protected:
  CQkGcAxis2D* NewSame() const override { return new CQkAxis2dY; }
};

// ---------------------------------------------------------------- the graph
// Frame and plot-area drawing settings among the graph base's twelve words:
// line style, line colour, line width, fill pattern, fill colour, brush.
inline constexpr int kQkFrameWords = 0;
inline constexpr int kQkPlotAreaWords = 6;

class CQkGcGraph2D : public CQkGraphBase {
 public:
  CQkGcGraph2D();
  ~CQkGcGraph2D() override;
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;
  void Serialize(CArchive& archive) override;
  CQkCmdObject* Clone() override;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : 28302; }
  virtual uint32_t GetObjectFlags() { return 0x1000003; }
  int Rescale(float factor, int16_t flag, int16_t kind) override;
  void OnRangeChanged() override;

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
  // The new size: the children rescale by the change when both the old and
  // the new factors are finite and positive. 1.
  int SetGraphSize(const QkPointValue& size);
  // The geometry or an axis's range moved: converters are made anew.
  void GeometryChanged();
  void RangeChanged();

  static CQkCmdObject* Create() { return new CQkGcGraph2D; }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(new CQkGcGraph2D); }
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;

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
class CQkGraphOutline : public CQkConverterTarget {
 public:
  CQkGraphOutline(QkPointValue a, QkPointValue b) : a_(a), b_(b) {}
  ~CQkGraphOutline() override;
  int SetUnitObject(CQkConverter* units) override;
  int SetContext(CQkConverter* context) override;
  int GetPointList(POINT points[4]) const;
  int Contains(QkPointValue point, float tolerance) const { return CQkOutline(a_, b_).Contains(point, tolerance); }

 private:
  QkPointValue a_, b_;
  CQkConverter* units_ = nullptr;
  CQkConverter* context_ = nullptr;
};

class CQkGraph2DDrawer : public CQkDrawer {
 public:
  CQkGraph2DDrawer(CQkSheetController* host, CQkGcGraph2D* graph);
  ~CQkGraph2DDrawer() override;
  void BuildOutlines();
  int Paint(CQkDrawingSurface* surface) override;
  CQkGraphOutline* GetFrameOutline() const { return frame_; }
  CQkGraphOutline* GetPlotOutline() const { return plot_; }

 private:
  CQkGcGraph2D* Graph();
  void PaintOutline(CQkDrawingSurface* surface, CQkGraphOutline* outline, int words);
  CQkGraphOutline* frame_ = nullptr;
  CQkGraphOutline* plot_ = nullptr;
  int counter_ = 0;
};

// ---------------------------------------------------------------- registration
// The classes' type definitions, pages and run-time classes; counted.
void QkGraph2DRegister();
void QkGraph2DUnregister();
CQkTypeDefinition* QkGraph2DType();
CQkTypeDefinition* QkAxis2dXType();
CQkTypeDefinition* QkAxis2dYType();
