// The graph system's values that drawing uses: the units value and its
// conversion to and from inches, point values and their converters, the
// graph object and the graph sheet that holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

#include "qkcmd.h"

struct COL;
struct ColumnList;
struct DsResultHolder;
struct FLOATMAT;

// Six bytes as it is stored: a float, then the unit's code.
using QkUnitsValue = QkFloatCode;
static_assert(sizeof(QkUnitsValue) == 6);

inline constexpr int16_t kQkUnitsInches = 0;
inline constexpr int16_t kQkUnitsCentimetres = 1;
inline constexpr int16_t kQkUnitsMillimetres = 2;
inline constexpr int16_t kQkUnitsPoints = 3;

// A length in the value's unit to inches and back. A code this library does
// not know counts as inches.
float QkUnitsToInches(const QkUnitsValue& units, float length);
float QkUnitsFromInches(const QkUnitsValue& units, float inches);

// ---------------------------------------------------------------- sheet units
// Sheets are measured in 1/455 inch. Inches to sheet units: inches x 455.0
// + 0.5 truncated toward zero, held to the 16-bit range (NaN gives 0).
inline constexpr float kGsysInchesPerSheetUnit = 0.0021978023f;  // the float nearest 1/455
int16_t GsysInchesToSheet(double inches);
float GsysSheetToInches(int16_t units);  // units x kGsysInchesPerSheetUnit

// The smallest rectangle that holds both (each taken with its corners in
// any order); the result has x0 <= x1 and y0 <= y1.
QkRect GsysUnionRect(const QkRect& first, const QkRect& second);
// 1 when the point lies in the rectangle (corners in any order), its edges
// included.
int GsysPointInRect(const QkRect& rect, POINT point);
// The band tests, on closed rectangles with corners in any order. 1 when
// the bounds lie inside the band, edges included.
int GsysRectEncloses(const QkRect& band, const QkRect& bounds);
// 1 when the two meet (a shared edge or corner is enough), the meeting
// rectangle then in the result (x0 <= x1, y0 <= y1); 0 and the result left
// alone when they do not.
int GsysIntersectRect(QkRect* result, const QkRect& first, const QkRect& second);

// ---------------------------------------------------------------- point values and converters
// A point value (QkPointValue, in qkcmd.h): two floats in some unit. The
// graph system's own values are in inches; device point values are whole
// sheet units within 16 bits, the logical units of the sheet surface.

// Converts its own point values to the graph system's and back. Both
// answer 1 when they wrote the result.
class CQkConverter : public CQkCmdObject {
 public:
  virtual int ToSystem(const QkPointValue* value, QkPointValue* system) = 0;
  virtual int FromSystem(const QkPointValue* system, QkPointValue* value) = 0;
};

inline constexpr uint16_t kGsysUnitsAttribute = 1859;

// The unit object: lengths and points in the unit of its units value, which
// it answers as attribute 1859.
class CQkUnitObject : public CQkConverter {
 public:
  explicit CQkUnitObject(QkUnitsValue units = {0.0f, kQkUnitsInches}) : units_(units) {}
  const QKCMDMAP* GetCommandMap() const override;
  int ToSystem(const QkPointValue* value, QkPointValue* system) override;
  int FromSystem(const QkPointValue* system, QkPointValue* value) override;
  const QkUnitsValue& GetUnits() const { return units_; }
  void SetUnits(const QkUnitsValue& units) { units_ = units; }

  static const QKCMDMAP commandMap;

 private:
  QkUnitsValue units_;
};

// The coordinate converter: device point values (sheet units) to inches and
// back. It holds a unit object (counted), whose units it answers as its own.
//
// It is also an affine map of points, forward from an object's own
// coordinates: an axis of log type takes log10 first, then each component is
// scaled and offset, then the inner converter (when set) maps the result. A
// new Translate or Scale applies to points before the operations given
// earlier, so an axis's set-up reads outermost first.
class CQkCoordConverter : public CQkConverter {
 public:
  explicit CQkCoordConverter(CQkUnitObject* units = nullptr);
  ~CQkCoordConverter() override;
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int ToSystem(const QkPointValue* value, QkPointValue* system) override;
  int FromSystem(const QkPointValue* system, QkPointValue* value) override;
  CQkUnitObject* GetUnitObject() const { return units_; }

  void Translate(double dx, double dy);
  void Scale(double sx, double sy);
  void SetLogType(int axis, int log);  // axis 0 x, 1 y
  int GetLogType(int axis) const { return log_[axis & 1]; }
  void SetInner(CQkCoordConverter* inner);  // counted; null for none
  CQkCoordConverter* GetInner() const { return inner_; }
  // A new converter with the same operations, units and inner converter.
  CQkCmdObject* Duplicate() override;
  // 1 with the mapped point; 0 for a log axis's value <= 0 or a scale of 0
  // backward.
  int Forward(const QkPointValue& in, QkPointValue* out) const;
  int Backward(const QkPointValue& in, QkPointValue* out) const;

 private:
  CQkUnitObject* units_;
  CQkCoordConverter* inner_ = nullptr;
  double scale_[2] = {1, 1};
  double offset_[2] = {0, 0};
  int log_[2] = {0, 0};
};

// ---------------------------------------------------------------- outlines and hit shapes
// A rectangle's outline in point values: it contains a point on or within
// its edges, widened by the tolerance.
class CQkOutline {
 public:
  CQkOutline(QkPointValue a, QkPointValue b);
  int Contains(QkPointValue point, float tolerance) const;
  // Top-left, top-right, bottom-right, bottom-left (y grows downward).
  void GetCorners(QkPointValue corners[4]) const;

 private:
  float x0_, y0_, x1_, y1_;
};

// The hit shape of a line segment: it touches points within 125 units of
// the segment, and its box is the segment's widened by 30 on every side.
class CQkSegmentHitShape {
 public:
  static constexpr double kReach = 125;
  static constexpr float kBoxMargin = 30;
  CQkSegmentHitShape(QkPointValue a, QkPointValue b) : a_(a), b_(b) {}
  int Touches(QkPointValue point) const;
  void GetBox(QkPointValue* low, QkPointValue* high) const;

 private:
  QkPointValue a_, b_;
};

// Something a drawer prepares with a unit object and a coordinate context,
// such as a hit shape. Both answer non-zero when taken.
class CQkConverterTarget : public CQkObject {
 public:
  virtual int SetUnitObject(CQkConverter* units) = 0;
  virtual int SetContext(CQkConverter* context) = 0;
};

// ---------------------------------------------------------------- graph objects
class CQkGraphObject : public CQkCmdObject {
 public:
  // The object's drawer for the host, or null. Drawable classes make one of
  // their own after asking the host's SuppressDrawers. New: the caller takes
  // the first reference.
  virtual CQkCmdItem* CreateDrawer(CQkSheetController* /*host*/) { return nullptr; }
  // The converter of the object's own units to inches, or null; the caller
  // takes its own reference when it keeps it.
  virtual CQkConverter* GetUnitObject() { return nullptr; }
  // Data dragged over the object: whether it takes the drop, and the drop
  // effect it wants; 0 when it does not (the defaults).
  virtual int32_t AcceptDrop(intptr_t /*data*/, intptr_t /*keyState*/, intptr_t /*effect*/) { return 0; }
  virtual int32_t GetDropEffect(intptr_t /*data*/, intptr_t /*keyState*/, intptr_t /*effect*/) { return 0; }

  // Placing: the object takes a point (in its own units) as its position;
  // 1 when it did.
  virtual int TrackPoint(const QkPointValue* /*point*/, int32_t /*first*/, int32_t /*second*/) { return 0; }
  // What a palette's prototype answers. The icon id of its command (the
  // flag 0 after a click); whether it takes the geometry dragged from start
  // to end (graph-system units), giving its reference position; and a size
  // and a position in its own units, with a change record or none.
  virtual uint16_t GetIconId(int16_t /*flag*/) { return 0; }
  virtual int QueryGeometry(const QkPointValue* /*start*/, const QkPointValue* /*end*/, QkPointValue* /*position*/) {
    return 0;
  }
  virtual int SetSize(const QkPointValue* /*size*/, CQkChangeRecord* /*record*/) { return 0; }
  virtual int PlaceAt(const QkPointValue* /*position*/, CQkChangeRecord* /*record*/) { return 0; }
  // Takes the prototype's attributes; a replacement object when the object
  // had to be replaced (no reference held), else null.
  virtual CQkGraphObject* ApplyPrototype(CQkGraphObject* /*prototype*/) { return nullptr; }
  // The upper-left and lower-right corners and the anchor (the point
  // TrackPoint places) in sheet units, y up; 1 when it has them.
  virtual int GetHandlePoint(QkPointValue* /*first*/, QkPointValue* /*second*/, QkPointValue* /*anchor*/) { return 0; }
  // Whether arranging may move the object by the alignment code; 0 declines.
  virtual int AcceptsAlignment(int16_t /*code*/) { return 0; }
  // Overlays: an item's extent in HIMETRIC ((0, 0) for none); linking an
  // overlay and the item it shows, each to the other; the overlay's check
  // that it can show its item. 1 on success.
  virtual int GetExtentHimetric(SIZE* extent) {
    if (extent) *extent = {0, 0};
    return 0;
  }
  virtual int LinkOverlay(CQkGraphObject* /*other*/) { return 0; }
  virtual int CheckOverlay() { return 0; }
  // The item an overlay shows (null for none), and the overlay's notice
  // that its item's aspect changed.
  virtual CQkGraphObject* GetOverlayItem() { return nullptr; }
  virtual void OnItemAspectChange() {}
  // This object takes the place of the other: what it keeps of it; the
  // object that stays (this one here), null for no other.
  virtual CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) { return other ? this : nullptr; }
  // The graph sheet that holds it, null for none.
  class CQkGraphSheet* GetSheet() const;
  // The type id of the graph that must hold it (0: any); whether it makes
  // no drawer; a text it shows beside its data (1 when one was copied).
  virtual uint16_t GetGraphTypeId() { return 0; }
  virtual int16_t IsDrawerSuppressed() { return 0; }
  virtual int GetAnnotationText(std::string* /*text*/) { return 0; }
  // The axes of these indices are to recompute their ranges: passed to the
  // graph object that holds this one, up to the graph, which answers for
  // its axes.
  virtual void RefreshAxes(int x, int y, int z);
  // What the tree and the editor ask of every graph object: its flags and
  // edit state (0 by default), the name of its category ("" by default)
  // and the type names of the objects that may own it, a list ended by a
  // null pointer (null: no list).
  virtual uint32_t GetObjectFlags() { return 0; }
  virtual int16_t GetEditState() { return 0; }
  virtual const char* GetCategoryName() { return ""; }
  virtual const char* const* GetAllowedParents() { return nullptr; }
  // Prepares the object for drawing (paint routines call it before they
  // read attributes or vectors): the installed prepare handler runs on it;
  // without one nothing happens.
  virtual void PrepareUnits();
  // The numbers (from 1) of the X, Y and Z axes the object draws against;
  // 0 when it draws against none (the default).
  virtual int GetDrawingAxes(int16_t* /*x*/, int16_t* /*y*/, int16_t* /*z*/) { return 0; }
  // The offset from the tracked point to the object's anchor, and moving
  // the anchor by an adjusted offset; 0 (the defaults) when it has none.
  virtual int GetAnchorPoint(float* /*x*/, float* /*y*/) { return 0; }
  virtual int MoveAnchor(QkPointValue* /*offset*/) { return 0; }
  // A child tells its holder of a change by a code; the default ignores it.
  virtual void OnChildNotify(CQkGraphObject* /*child*/, int32_t /*code*/) {}
};

// What PrepareUnits runs: a graph plug-in's set-ups. The setter gives the
// previous handler; null removes it.
using GsysPrepareHandler = void (*)(CQkGraphObject* object);
GsysPrepareHandler GsysSetPrepareHandler(GsysPrepareHandler handler);

// ---------------------------------------------------------------- plot data
// A value counts as missing when it is the data system's missing pattern,
// not finite, or of magnitude 1.0e30 or more; readers that must give every
// row write 1.0e30 for it.
inline constexpr float kGsysMissing = 1.0e30f;
// NaN patterns (the missing one among them) fail the compare too.
inline bool GsysIsMissingValue(float value) { return !(value < kGsysMissing && value > -kGsysMissing); }

inline constexpr uint16_t kGsysDataSheetAttribute = 1912;
inline constexpr uint16_t kGsysXColumnAttribute = 1913;  // 1914 Y, 1915 Z, 1916 W
inline constexpr uint16_t kGsysDerivedLockAttribute = 1917;
inline constexpr int kGsysInputVectors = 4;

// One vector a reader fills: its number and the floats it may write.
struct QkVectorBuffer {
  int16_t vector;
  std::span<float> values;
};

// Receives the chunks of ReadVectorsInChunks; an override in a subclass is
// what runs. Answering 0 stops the walk.
class CQkVectorChunkSink {
 public:
  virtual ~CQkVectorChunkSink() = default;
  virtual int OnVectorChunk(int32_t count, void* record) = 0;
};

// A plot class's column layout: five words the framework reads.
struct QKCOLUMNLAYOUT {
  int16_t words[5];
};

// The base of every plot; GsysIsPlot answers 1 for its instances.
//
// Vectors 0-3 are the X, Y, Z and W data: the columns its column texts name
// (blank-separated names, or \N for column N) in its data sheet. Higher
// numbers are derived vectors, kept in an invisible sheet of the plot's own,
// made at the first store and removed with the plot. A vector marked stale
// is computed once, by ComputeDerivedData, when it is next read or measured.
class CQkPlotBase : public CQkGraphObject {
 public:
  CQkPlotBase();
  ~CQkPlotBase() override;
  const QKCMDMAP* GetCommandMap() const override;
  static const QKCMDMAP commandMap;

  // The base's attributes: data sheet, the four column texts, the lock.
  virtual int GetDataSheet(CString* v) { return *v = dataSheet_, 1; }
  // Binding a vector anew makes it and its dependants stale; another data
  // sheet rebinds all four.
  virtual int SetDataSheet(CString* v);
  virtual int GetColumnText(int vector, CString* v) { return *v = columns_[vector & 3], 1; }
  virtual int SetColumnText(int vector, CString* v);
  virtual int GetDerivedLock(int16_t* v) { return *v = locked_, 1; }
  virtual int SetDerivedLock(int16_t* v) { return locked_ = *v, 1; }

  virtual int16_t IsDerivedDataLocked() { return locked_ ? 1 : 0; }
  // Marks the vector stale, and with it each of the class's own derived
  // vectors whose source list (GetDerivedColumnInfo) holds it.
  virtual void InvalidateVector(int16_t vector);
  virtual void RefreshVector(int16_t vector) { stale_.erase(vector); }
  virtual int32_t GetVectorLength(int16_t vector);      // values of all its columns
  virtual int32_t GetVectorRowCount(int16_t vector);    // its longest column
  virtual int32_t GetVectorColumnCount(int16_t vector);
  virtual int32_t GetVectorColumnLength(int16_t vector, int32_t column);  // 0-based
  virtual int16_t GetDerivedColumnKind(int16_t vector) { return vector < kGsysInputVectors ? 1 : 0; }
  // A plot taking another plot's place keeps its data sheet and column texts.
  CQkGraphObject* TakeOverAttributes(CQkGraphObject* other) override;
  // The suffix of a derived vector's column ("_V" and its number by
  // default); for an input vector the text of its columns.
  virtual std::string GetDerivedColumnName(int16_t vector);
  // Computes and stores derived vectors; the base has none to compute.
  virtual int16_t ComputeDerivedData(int16_t /*vector*/, int16_t, int16_t, int16_t, int16_t) { return 0; }
  // Posts an update of the stale vectors, then a redraw.
  virtual void RequestRecompute();
  void UpdateStaleVectors();  // each stale vector computed once

  // Rows of the vectors, dropping each row where any of them is missing,
  // from *first on; at most maximum rows and never past a buffer. The rows
  // copied; *last becomes the row after the last one read.
  int32_t ReadVectorRows(int32_t* first, int32_t* last, int32_t maximum, int source,
                         std::span<const QkVectorBuffer> vectors);
  // All rows, missing values as 1.0e30, chunk by chunk into the buffers
  // (a chunk never exceeds the smallest buffer); the sink hears each chunk.
  // 1, or 0 when the sink stopped the walk or no buffer has room.
  int ReadVectorsInChunks(CQkVectorChunkSink* sink, void* record, int32_t chunkSize, int option,
                          std::span<const QkVectorBuffer> vectors);
  // Stores a derived vector; an empty span empties it. 1, or 0 when the
  // derived-data sheet or its column cannot be made.
  int StoreDerivedVector(int16_t vector, std::span<const float> values);
  // The derived-vector builder: the source's first rowCount rows (all of
  // them when it has fewer; 1, 2, ... rowCount for an empty source), all of
  // it repeatCount times. 1, or 0 for counts below 1 or a failed store.
  int BuildDerivedVector(int16_t target, int16_t source, int32_t rowCount, int32_t repeatCount);
  // A vector's values, all its columns after one another.
  std::vector<float> ReadVector(int16_t vector);
  // Its smallest and largest value, missing values passed over; 0 when it
  // has none. The flag is the caller's.
  virtual int GetVectorMinimum(int16_t vector, float* value, int16_t flag);
  virtual int GetVectorMaximum(int16_t vector, float* value, int16_t flag);
  int16_t GetDerivedSheet() const { return derivedSheet_; }
  // What the plug-in's plot classes answer. The derived vectors the class
  // computes (they start stale; none by default); its settings check, 1
  // when a setting its derived data depend on changed; the vector giving
  // its extent along an axis (0, 1 or 2; by default that vector); the units
  // prepared before a paint reads vectors.
  virtual std::span<const int16_t> GetOwnDerivedVectors() { return {}; }
  virtual int16_t SyncSettings(int16_t /*flag*/) { return 0; }
  virtual int16_t GetRangeVector(int16_t axis) { return axis; }
  void PrepareUnits() override { CQkGraphObject::PrepareUnits(); }  // the installed set-up

  // Derived vectors over data-system columns. A stored vector keeps copies
  // of the columns (values shared until written), one column each, in
  // order; a null column, an empty one or an empty list empties it. 1, or 0
  // for an input vector, a null list or a store that cannot be made.
  int StoreDerivedColumn(int16_t vector, const COL* column);
  int StoreDerivedColumns(int16_t vector, const ColumnList* list);
  // A new float column (one use, the caller's) of all the vector's values;
  // null when it has none or memory is short.
  COL* ReadVectorAsColumn(int16_t vector);
  // The vector's columns in order, no uses taken (free the list with
  // DsFreeColumnList); null when it has none or memory is short.
  ColumnList* ReadVectorAsColumnList(int16_t vector);
  // The place of the vector's first column: 1 with both numbers, else 0.
  int GetVectorReference(int16_t vector, int16_t* sheet, int16_t* column);
  // The name of the sheet that holds the vector: the data sheet (the current
  // one when none is named), or the plot's derived-data sheet; "" for none.
  virtual std::string GetVectorSheetName(int16_t vector);
  // The columns a column text names in the named sheet (the current one for
  // an empty name), as the input vectors are bound; the flag is the
  // caller's. Null when none is found.
  virtual ColumnList* GetVectorColumnList(const CString& sheet, const CString& columns, int16_t flag);

  // What plot classes answer for themselves; the base's answers follow.
  // The smallest value above 0, missing values passed over: 1, or 0 for none.
  virtual int GetVectorSmallestPositive(int16_t vector, float* value, int16_t flag);
  // The vectors a derived vector is computed from, and their count: the base
  // computes none (0, with no sources).
  virtual int16_t GetDerivedColumnInfo(int16_t /*vector*/, std::vector<int16_t>* sources, int16_t* count) {
    if (sources) sources->clear();
    if (count) *count = 0;
    return 0;
  }
  virtual std::string GetLegendText() { return ""; }
  virtual const QKCOLUMNLAYOUT* GetColumnLayout() { return nullptr; }
  virtual int16_t QueryAxisOption(int16_t /*option*/, int16_t /*axis*/) { return 0; }
  // Area-type plots' fill entries: their count, an entry's caption (1 when
  // written) and its fill colour, pattern, third fill word, outline style,
  // width and colour (1142, 1144, 1325, 1047, 1044, 1050).
  virtual int32_t GetFillEntryCount() { return 0; }
  virtual int GetFillEntryCaption(int32_t /*index*/, std::string* /*caption*/) { return 0; }
  virtual int GetFillAttributes(int32_t /*index*/, int16_t /*values*/[6]) { return 0; }
  // Symbol and line attributes for outside users: 1 when written.
  virtual int16_t GetSymbolStyle(int16_t /*flag*/, int16_t* /*kind*/, int16_t* /*width*/, int16_t* /*colour*/,
                                 float* /*size*/) {
    return 0;
  }
  virtual int16_t GetLineStyle(int16_t /*flag*/, int16_t* /*style*/, int16_t* /*width*/, int16_t* /*colour*/,
                               int16_t* /*order*/) {
    return 0;
  }
  // What an axis's range computation asks of a plot, by direction (0 X,
  // 1 Y): by default the extremes of that direction's vector (the starting
  // values when it has none), margins of 0.1, its least value above 0,
  // minor ticks allowed, no forced log minimum, the codes left as they are,
  // no axis texts, taking part in the scale, on axes 1 and 1.
  virtual float GetDataMinimum(int16_t direction) {
    float v = 3.4028235e38f;
    return GetVectorMinimum(direction, &v, 0) ? v : 3.4028235e38f;
  }
  virtual float GetDataMaximum(int16_t direction) {
    float v = -3.4028235e38f;
    return GetVectorMaximum(direction, &v, 0) ? v : -3.4028235e38f;
  }
  virtual float GetMinimumMargin(int16_t /*direction*/) { return 0.1f; }
  virtual float GetMaximumMargin(int16_t /*direction*/) { return 0.1f; }
  virtual float GetSmallestPositive(int16_t direction) {
    float least = 3.4028235e38f;
    for (float v : ReadVector(direction))
      if (!GsysIsMissingValue(v) && v > 0 && v < least) least = v;
    return least;
  }
  virtual int16_t GetMinorTicksAllowed(int16_t /*direction*/) { return 1; }
  virtual int16_t HasForcedLogMinimum(int16_t /*direction*/) { return 0; }
  virtual float GetForcedLogMinimum(int16_t /*direction*/) { return 0; }
  virtual int16_t AdjustMinimumCode(int16_t /*direction*/, int16_t code) { return code; }
  virtual int16_t AdjustMaximumCode(int16_t /*direction*/, int16_t code) { return code; }
  virtual int16_t AdjustFirstTickCode(int16_t /*direction*/, int16_t code) { return code; }
  virtual int16_t AdjustLastTickCode(int16_t /*direction*/, int16_t code) { return code; }
  virtual int16_t AdjustMajorSpacingCode(int16_t /*direction*/, int16_t code) { return code; }
  virtual int16_t AdjustMinorSpacingCode(int16_t /*direction*/, int16_t code) { return code; }
  // 1 with the two texts of the axis's tick labels.
  virtual int GetAxisTexts(int16_t /*direction*/, std::string* /*first*/, std::string* /*second*/) { return 0; }
  virtual int16_t GetScaleParticipation() { return 1; }
  virtual int16_t GetXAxisNumber() { return axisNumbers_[0]; }
  virtual int16_t GetYAxisNumber() { return axisNumbers_[1]; }
  int GetDrawingAxes(int16_t* x, int16_t* y, int16_t* z) override {
    *x = GetXAxisNumber(), *y = GetYAxisNumber(), *z = 1;
    return 1;
  }
  void SetAxisNumbers(int16_t x, int16_t y) {
    axisNumbers_[0] = x;
    axisNumbers_[1] = y;
  }

 protected:
  void CopyPlotBase(const CQkPlotBase& other);

 private:
  struct ColumnRef {
    int32_t sheet, column;
  };
  std::vector<ColumnRef> Columns(int16_t vector);
  int StoreColumns(int16_t vector, std::vector<COL*> columns);  // takes the columns' uses
  void MakeCurrent(int16_t vector);
  std::string DerivedColumnName(int16_t vector);

  CString dataSheet_;
  CString columns_[kGsysInputVectors];
  int16_t locked_ = 0;
  int16_t derivedSheet_ = 0;
  std::set<int16_t> stale_;
  // A derived vector's places after its first: kept (empty when not used)
  // so that no other vector takes them; the first `used` hold its columns.
  struct MoreColumns {
    std::vector<int32_t> places;
    size_t used = 0;
  };
  std::map<int16_t, MoreColumns> moreColumns_;
  bool computing_ = false;
  bool primed_ = false;  // the own derived vectors were first marked stale
  void Prime();
  UtlRef<CQkDeferredCall> update_;
  int16_t axisNumbers_[2] = {1, 1};
};
using CQkPlotObject = CQkPlotBase;

// ---------------------------------------------------------------- graph rules
// The tick-label number format (at most 9 characters and a NUL): "%g" on a
// log axis; "%.Af" for a label argument A above 0; else "%.df" with d the
// fewest decimals (at most 6) that show the first tick and the interval
// exactly, to 1e-6 of each.
void QkTickLabelFormat(int16_t argumentB, int16_t argumentA, float firstTick, float interval, int16_t logarithmic,
                       char format[10]);

// A new series, area or level item's fill colour (1142), pattern (1144) and
// third fill word (1325) by index: kind 1 (ungrouped bars) (9, 0, 0) at every
// index; kind 2 (areas and levels) colours cycling through fourteen with
// (0, 0). 1, or 0 for another kind.
int QkDefaultFill(int kind, int index, int16_t values[3]);

// The numbers of the two level texts (1232, then 1530), blanks or commas
// between them: 1 with the list, 0 when a word is not a number.
int QkParseLevelList(const char* first, const char* second, std::vector<float>* levels);
// 1 when the list is finite, strictly ascending and holds at most 100.
int QkCheckLevelList(std::span<const float> levels);
int GsysIsPlot(CQkCmdObject* object);

// ---------------------------------------------------------------- gridding
// A contour plot's grids, kept in its derived vectors; grid values run row
// by row, y outer. A size or range end with code 0 is fixed, any other
// code automatic. Each answers 1, or 0 when nothing was made.

// The rows of x, y and z (one length, x and y never missing) hold each pair
// of nx distinct x by ny distinct y exactly once.
int QkIsRegularGrid(CQkPlotBase* plot, int16_t x, int16_t y, int16_t z, int32_t* nx, int32_t* ny);
// Automatic: round(sqrt(n)) held to 3..50; fixed: the count, at least 2.
int QkGridSizeRule(QkCountCode xSize, QkCountCode ySize, int32_t n, int32_t* nx, int32_t* ny);
// The fixed ends, or the vector's own (missing values passed over);
// 0 when the minimum is not below the maximum.
int QkGridRangeRule(CQkPlotBase* plot, int16_t vector, QkFloatCode low, QkFloatCode high, float* minimum,
                    float* maximum);
// A regular grid's axis: the source's distinct values, ascending, when
// there are count of them.
int QkBuildGridAxis(CQkPlotBase* plot, int16_t target, int16_t source, int32_t count);
int QkCopyVector(CQkPlotBase* plot, int16_t source, int16_t target);  // all its rows
// A regular grid from its sources: triples (x, y, z of one length, each pair
// once, in any order), positions (nx x values, ny y values, nx * ny z
// values) or z alone (x and y empty; sizes from the codes, or, both
// automatic, the rows and columns of a z of several columns; positions
// 1..n). The targets get the positions ascending and each z at its cell,
// x fastest, missing values in their place. Fixed sizes must agree with the
// data. 1 with the sizes, or 0 when the data form no regular grid.
int QkArrangeRegularGrid(CQkPlotBase* plot, const int16_t sources[3], QkCountCode xSize, QkCountCode ySize,
                         const int16_t targets[3], int32_t* nx, int32_t* ny);
// Scattered x, y, z (the first n rows, rows with a missing value left out)
// onto nx by ny even nodes by inverse-distance weights of the power (2 when
// it is 0 or less), distances taken on the unit square.
int QkGridScattered(CQkPlotBase* plot, int32_t n, float xMinimum, float xMaximum, int32_t nx, float yMinimum,
                    float yMaximum, int32_t ny, int16_t power, const int16_t sources[3], const int16_t targets[3]);
// The nodes of a grid within its fixed ends (an automatic end cuts nothing).
int QkCutGrid(CQkPlotBase* plot, const int16_t sources[3], QkFloatCode xLow, QkFloatCode xHigh, QkFloatCode yLow,
              QkFloatCode yHigh, const int16_t targets[3]);
// Refined sizes: code 0 the count and 1 (Auto) 2n - 1, each held to
// 3..200; 2 (DataGrid) the source's own n, as it is. 0 when a source has
// fewer than two nodes.
int QkSplineSizeRule(QkCountCode xSize, QkCountCode ySize, int32_t nx, int32_t ny, int32_t* outX, int32_t* outY);
// Natural cubic splines along X, then along Y, onto even nodes from the
// first to the last source node, each line through its present nodes. A
// node is missing when a corner of its source cell is. 0 unless the axes
// ascend and z holds nx * ny values.
int QkSplineGrid(CQkPlotBase* plot, const int16_t sources[3], int32_t nxOut, int32_t nyOut, const int16_t targets[3]);

// ---------------------------------------------------------------- graph, axis and title bases
// Records of a base's own attributes, at their catalogue defaults until set.
class CQkAttributeStore {
 public:
  explicit CQkAttributeStore(std::span<const uint16_t> ids);
  // -1 when the id is not one of these; else 1, or 0 when the kinds differ.
  int Exchange(CQkAttrValue* record, int get);
  void Store(CArchive& archive) const;    // each as a tagged value
  int Load(CArchive& archive, uint16_t id);  // 1 when the id is one of these
  void CopyFrom(const CQkAttributeStore& other);
  CQkAttrValue* Find(uint16_t id);

 private:
  std::vector<std::unique_ptr<CQkAttrValue>> records_;
};

inline constexpr uint16_t kGsysGraphPosition = 1166;
inline constexpr uint16_t kGsysGraphSize = 1167;
inline constexpr uint16_t kGsysPlotOrigin = 1341;
inline constexpr uint16_t kGsysPlotSize = 1014;

// The base of graphs: position, size, plot-area origin and size (sheet
// length units), twelve settings words, the converter (made at first use)
// and the part a tracker moves.
class CQkGraphBase : public CQkGraphObject {
 public:
  CQkGraphBase();
  ~CQkGraphBase() override;
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;

  // Scales position, size, plot origin and plot size: kind 0 both
  // components, 1 x, 2 y; the flag is the caller's. 1.
  virtual int Rescale(float factor, int16_t flag, int16_t kind);
  virtual void SetTrackedPart(int16_t first, int16_t second);
  void GetTrackedPart(int16_t* first, int16_t* second) const;
  // A range changed, or a child changed: the graph asks for a redraw.
  virtual void OnRangeChanged();
  virtual void OnChildUpdated(CQkGraphObject* child);
  void RequestRedraw();

  QkPointValue GetPoint(uint16_t id);  // one of the four point attributes
  void SetPoint(uint16_t id, QkPointValue value);
  int16_t GetWord(int index) const { return words_[index % 12]; }
  void SetWord(int index, int16_t value) { words_[index % 12] = value; }
  CQkCoordConverter* GetConverter();  // the graph's own; no reference for the caller

 protected:
  void CopyGraphBase(const CQkGraphBase& other);

 private:
  CQkAttributeStore store_;
  int16_t words_[12] = {};
  int16_t tracked_[2] = {0, 0};
  CQkCoordConverter* converter_ = nullptr;
};

// The base of axes: line style (1019), line width (1017) and a size. Its
// number is its 1-based place among its graph's children of its role.
class CQkAxisBase : public CQkGraphObject {
 public:
  CQkAxisBase();
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;

  int16_t GetLineStyle();
  void SetLineStyle(int16_t style);
  int16_t GetLineWidth();
  void SetLineWidth(int16_t width);
  float GetSize() const { return size_; }
  void SetSize(float size) { size_ = size; }
  virtual int GetAxisKind() const { return 0; }  // 0 X, 1 Y
  int GetAxisNumber() const;                      // 0 when it has no graph
  // Moves the converter to the axis's own place; the base leaves it. A
  // drawer setting up the converter calls PrepareConverter, which calls it.
  virtual void TranslateConverter(CQkCoordConverter* /*converter*/) {}
  int PrepareConverter(CQkCoordConverter* converter);

 protected:
  void CopyAxisBase(const CQkAxisBase& other);

 private:
  CQkAttributeStore store_;
  float size_ = 0;
};

// The graph's axis of the kind (0 X, 1 Y) and number (from 1), or null.
CQkAxisBase* QkGetAxisByNumber(CQkCmdObject* graph, int number, int kind);

inline constexpr uint16_t kGsysTitleText = 1918;
inline constexpr uint16_t kGsysTitleX = 1476;
inline constexpr uint16_t kGsysTitleY = 1500;

// The base of titles: text, font (face 1157, size 1162, bold, italic and
// underline 1150-1152, colour 1156, angle 1404) and position (1476, 1500:
// graph values, a non-zero code placing it by GetDefaultPosition).
class CQkTitleBase : public CQkGraphObject {
 public:
  CQkTitleBase();
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;

  CString GetText();
  void SetText(const CString& text);
  int16_t GetHidden();  // 1183: non-zero, the title is neither drawn nor hit
  // The position in sheet units for a title of length and thickness; 1
  // when answered. A placed coordinate is kept, an automatic one asked of
  // GetDefaultPosition (which the base does not answer).
  int GetPosition(float length, float thickness, QkPointValue* position);
  void SetPositionX(float x);  // placed (code 0)
  void SetPositionY(float y);
  virtual int GetDefaultPosition(float /*length*/, float /*thickness*/, float* /*x*/, float* /*y*/) { return 0; }
  // The text shown: the source itself when it is not empty; 0 for an empty
  // one or the flag 0.
  virtual int ResolveText(CString* out, const CString& source, int flag);
  // Degrees the text is turned by before its angle, as an escapement.
  virtual int16_t GetTextTurn() { return 0; }
  CQkAttrValue* GetFontAttribute(uint16_t id) { return store_.Find(id); }

 protected:
  void CopyTitleBase(const CQkTitleBase& other);

 private:
  CQkAttributeStore store_;
};

// Whether a rescale of a graph reaches its symbols and its texts (both by
// default); the setter gives the previous pair.
int QkRescaleSymbolsQuery();
int QkRescaleTextQuery();
void QkSetRescaleOptions(int symbols, int text, int* previousSymbols = nullptr, int* previousText = nullptr);

// A data sheet by name and the first column the text names (a name, case
// ignored, or \N): 0 with both numbers, 1 without the sheet, 2 without the
// column.
int GsysResolveColumn(const char* sheetName, const char* columnText, int16_t* sheet, int16_t* column);

// A block of count floats through the task's allocation hook, freed with
// UtlTaskFree; null for a count of 0 or less, or when memory runs out.
float* QkAllocFloatArray(int32_t count);

// Appends a float matrix to a result holder (made when *holder is null):
// column j of the matrix after the values of the holder's column j, a
// float column made for each one the holder lacks. 1, or 0 (no matrix, a
// text column, no memory) with the holder's columns as they were.
int QkAppendMatrixToHolder(DsResultHolder** holder, const FLOATMAT* matrix);

// Tick labels from the cells of a column: the first text names the data
// sheet, the second the column (a name, case ignored, or \N); the flag 1
// reads every row. Text cells as they are, numbers in the C locale's %g,
// missing cells empty. 1 with the labels, 0 without the sheet or column.
int QkReadColumnLabels(std::vector<std::string>* labels, const char* first, const char* second, int flag);

// The three value conversions of the legacy commands (the legacy
// conversion contract): the text read as a 16-bit integer and written in
// the target attribute's text form; B writes -1 as "Transparent" for a
// colour. 0 leaves the attribute when the text is not an integer.
int16_t QkGrConvertLegacyA(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkGrConvertLegacyB(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkGrConvertLegacyC(uint16_t legacyId, uint16_t attributeId, std::string* text);
// What conversions of the plug-ins share with them: the text as the legacy
// parameter's 16-bit integer, and a 16-bit value in the target attribute's
// own text form (the number as it stands for an attribute of another type).
bool QkGrReadLegacyInteger(uint16_t legacyId, const std::string& text, int16_t* value);
std::string QkGrWriteTargetText(uint16_t attributeId, int16_t value);

// Start-up and shut-down of the graph system and its bases, counted: the
// first start-up installs the sheet's insertion and delete handlers and
// registers the graph-sheet class; the last shut-down removes them. Each
// may be called any number of times; shut-down gives 1, or 0 when the
// library was not started.
int GsysStartup();
int GsysShutdown();
int GsysGetStartupCount();
int QkGrStartup();
int QkGrShutdown();

// The status of a sheet's last drawing: pending until the drawing code
// completes it.
class CQkSheetStatus : public CQkCmdObject {
 public:
  bool IsPending() const { return pending_; }
  void SetPending(bool pending) { pending_ = pending; }
  void Complete() { pending_ = false; }

 private:
  bool pending_ = false;
};

// Visits stop when the callback answers 0.
using GsysVisitFn = int (*)(CQkGraphObject* object, void* context);

inline constexpr const char* kGsysGraphSheetType = "GraphSheet";
class CQkGraphSheet;

// Graph-sheet files: "QKGS", version 1, the sheet's record and a CRC-32.
// A save writes a temporary file beside the target and renames it; a load
// checks every length and the checksum and builds the whole sheet before
// it gives it. Both report message 346 with the cause when they fail: the
// save gives 0, the load null (a new sheet, no reference held, otherwise).
int GsysSaveGraphSheet(CQkGraphSheet* sheet, const std::string& path);
CQkGraphSheet* GsysLoadGraphSheet(const std::string& path);

// The graph sheet: its objects (counted) in stacking order, each object's
// children after it, and the controller of its view, which hears of objects
// joining, leaving and changing.
class CQkGraphSheet : public CQkCmdObject {
 public:
  CQkGraphSheet();
  ~CQkGraphSheet() override;
  int32_t GetTypeId() override;  // the type "GraphSheet"

  // The page attributes: units (1859), page width and height (1860, 1861,
  // graph values whose code 1 is automatic), margins (1350-1353) and the
  // drawing words 1010, 1073, 1164, 1862, 1863, 1070, 1882 and 1883.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkCmdObject* Clone() override;
  void Serialize(CArchive& archive) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;
  // The page in inches; an automatic dimension is that of the letter page,
  // 8.5 by 11 inches.
  void GetPageSizeInches(float* width, float* height);
  static const CRuntimeClass runtimeClass;

  // Adds the object after its parent's last descendant (at the end without
  // a parent or when the parent is not here). An object in no tree yet
  // becomes a child of the parent, or of the sheet; an attached controller
  // is told (AttachObject). An object already here stays where it is.
  void AddObject(CQkGraphObject* object, CQkGraphObject* parent = nullptr);
  // Takes the object and its descendants out, the object out of the tree
  // too when the sheet or an object on it holds it; each leaves through the
  // controller's DetachObject. Nothing for an object that is not here.
  void RemoveObject(CQkGraphObject* object);
  bool Contains(const CQkGraphObject* object) const;
  int GetObjectCount() const { return static_cast<int>(objects_.size()); }
  // Every object, nested ones too: flags 0 in stacking order (a parent
  // before its children), 1 in the reverse order (topmost first). 0 when
  // the callback stopped the visit, else 1. Objects added or removed
  // meanwhile are not seen.
  int Visit(int flags, GsysVisitFn visit, void* context);
  // The objects directly on the sheet of the kind name, in stacking order;
  // n counts from 1. Null past the last.
  CQkGraphObject* GetChildOfKind(const char* kind, int n);
  // The object that holds the sheet's graphs: the sheet itself.
  virtual CQkCmdObject* GetGraphContainer() { return this; }
  // The help context's low word when no object of the sheet is selected.
  virtual uint16_t GetIconId(int16_t /*flag*/) { return 0; }
  // An object changed: the controller is told (OnObjectChanged) while the
  // update switch is on.
  void ReportChange(CQkGraphObject* object);
  // Stacking: the object, its descendants with it, moved among the objects
  // of its parent one place toward the front or back, or to the very front
  // or back. 1 when it moved.
  enum StackMove { kStackForward, kStackToFront, kStackBackward, kStackToBack };
  int Restack(CQkGraphObject* object, StackMove move);

  // Changes to its objects. A change record of an object here (counted,
  // for the caller to release), null for any other; and the command proxy
  // of an object, through which values apply as one undo step. Every value
  // applied to an object under the sheet is an object-changed notice.
  CQkChangeRecord* GetChangeRecord(CQkGraphObject* object);
  class CQkCommandProxy* GetCommandProxy(CQkGraphObject* object);
  // The sheet becomes the root that Set paths start from: its document's
  // root, and that document the current one (the current document's root
  // when it has none of its own).
  void Activate();

  // Pasting other programs' pictures goes to the handler the editor
  // installs (GsysSetForeignPasteHandler); without one nothing is taken.
  int CanPasteData(COleDataObject* data) override;
  int PasteData(COleDataObject* data) override;

  // The update switch, 1 when made; gives the previous state.
  int SetUpdating(int on);
  int IsUpdating() const { return updating_; }
  // Whether the sheet can be drawn now, and whether it has work pending.
  virtual int IsReadyToDraw() { return ready_; }
  virtual int HasPendingWork() { return pendingWork_; }
  void SetReadyToDraw(int ready) { ready_ = ready ? 1 : 0; }
  void SetPendingWork(int pending) { pendingWork_ = pending ? 1 : 0; }
  virtual CQkSheetStatus* GetStatusObject() { return status_; }
  virtual void BeginDrawing() { ++drawing_; }
  virtual void EndDrawing() {
    if (drawing_ > 0) --drawing_;
  }
  int IsDrawing() const { return drawing_ > 0; }

  CQkDocument* GetDocument() const { return document_; }
  void SetDocument(CQkDocument* document);  // counted; null for none

  // What editing the sheet's objects asks of it: the edit command of an
  // object (null here: its trackers then have no listener), the notice that
  // the sheet is about to change, and an object handed over with three
  // values (the selection's notice).
  virtual CQkEditCommand* GetEditCommand(CQkGraphObject* /*object*/) { return nullptr; }
  virtual void OnChange(int16_t /*how*/) {}
  virtual void OnObjectNotice(CQkGraphObject* /*object*/, int32_t /*first*/, int32_t /*second*/, int16_t /*third*/) {}

  // Visits the objects with the controller's AttachObject and keeps the
  // controller (not counted) for objects that join and leave later.
  void AttachController(CQkSheetController* controller);
  void DetachController(CQkSheetController* controller);  // forgets it
  CQkSheetController* GetController() const { return controller_; }

 private:
  void AdoptLoadedObjects(CQkCmdObject* parent);

  std::vector<std::unique_ptr<CQkAttrValue>> attributes_;
  using Objects = std::list<CQkGraphObject*>;
  Objects objects_;
  std::unordered_map<const CQkGraphObject*, Objects::iterator> places_;
  CQkSheetController* controller_ = nullptr;
  CQkDocument* document_ = nullptr;
  CQkSheetStatus* status_;
  int updating_ = 1;
  int ready_ = 1;
  int pendingWork_ = 0;
  int drawing_ = 0;
};

// An object's changes as its sheet's command: values applied between
// BeginChange and EndChange make one undo step. Counted; the sheet gives
// new ones.
class CQkCommandProxy : public CQkCmdObject {
 public:
  CQkCommandProxy(CQkGraphSheet* sheet, CQkGraphObject* object);
  ~CQkCommandProxy() override;
  int BeginChange();
  int Apply(CQkAttrValue* value);  // 1 when the object took it
  int EndChange();
  CQkGraphObject* GetObject() const { return object_; }

 private:
  CQkGraphSheet* sheet_;
  CQkGraphObject* object_;
  CQkChangeRecord* record_;
};

// The sheet that holds the object, null when no sheet does. Insertion and
// the delete command of the command library join and leave through it
// (CmdSetInsertHandler, CmdSetObjectCommandHandler): the graph system
// installs both when it loads.
CQkGraphSheet* GsysFindSheetOf(const CQkCmdObject* object);

// The handler of pasted foreign pictures: with paste 0 whether the data
// offers one, else pastes it; 1 when taken. Gives the previous one.
using GsysForeignPasteHandler = int (*)(CQkGraphSheet* sheet, COleDataObject* data, int paste);
GsysForeignPasteHandler GsysSetForeignPasteHandler(GsysForeignPasteHandler handler);

// ---------------------------------------------------------------- annotation classes
// The least classes of the objects the editor's commands create: "Arc",
// "Arrow", "Ellipse", "ErrorBar", "Line", "Radius", "Box", "DateStamp",
// "CommentDate", "Symbol", "Legend", "Overlay", "Grid3D" (each a graph
// object with its attributes at their catalogue defaults), "MainTitle" and
// "Subtitle" (titles) and "Graph3D" (a graph). Each has its Set command and
// one page. Their objects answer their instance name as kind name (their
// type name while unnamed) and 0x01000000 plus their data kind as flags.
// Drawing goes through the plain drawer the editor installs.
inline constexpr uint16_t kGsysObjectPosition = 1302;
inline constexpr uint16_t kGsysObjectSize = 1381;
void GsysRegisterAnnotationTypes();    // counted; the first call lists them
void GsysUnregisterAnnotationTypes();  // the last call takes them out
// The attribute an object stores for an id (a format synonym's own id), or
// the id itself.
uint16_t GsysCanonicalAttribute(uint16_t id);
// The drawer of an annotation object, made by the host's factory; null
// without one.
using GsysPlainDrawerFactory = CQkCmdItem* (*)(CQkGraphObject* object, CQkSheetController* host);
GsysPlainDrawerFactory GsysSetPlainDrawerFactory(GsysPlainDrawerFactory factory);  // gives the previous one
// The type name of an annotation object; "" for any other object.
const char* GsysAnnotationType(CQkCmdObject* object);
