// The graph system's values that drawing uses: the units value and its
// conversion to and from inches, point values and their converters, the
// graph object and the graph sheet that holds them.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "qkcmd.h"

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
class CQkCoordConverter : public CQkConverter {
 public:
  explicit CQkCoordConverter(CQkUnitObject* units);
  ~CQkCoordConverter() override;
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  int ToSystem(const QkPointValue* value, QkPointValue* system) override;
  int FromSystem(const QkPointValue* system, QkPointValue* value) override;
  CQkUnitObject* GetUnitObject() const { return units_; }

 private:
  CQkUnitObject* units_;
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
  // The upper-left and lower-right handle points in sheet units (y up);
  // 1 when it has them.
  virtual int GetHandlePoint(QkPointValue* /*first*/, QkPointValue* /*second*/, QkRect* /*rect*/) { return 0; }
};

// The base of every plot; GsysIsPlot answers 1 for its instances.
class CQkPlotObject : public CQkGraphObject {};
int GsysIsPlot(CQkCmdObject* object);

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

// The graph sheet: its objects (counted) in stacking order, each object's
// children after it, and the controller of its view, which hears of objects
// joining, leaving and changing.
class CQkGraphSheet : public CQkCmdObject {
 public:
  CQkGraphSheet();
  ~CQkGraphSheet() override;
  int32_t GetTypeId() override;  // the type "GraphSheet"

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
  // An object changed: the controller is told (OnObjectChanged) while the
  // update switch is on.
  void ReportChange(CQkGraphObject* object);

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

// The sheet that holds the object, null when no sheet does. Insertion and
// the delete command of the command library join and leave through it
// (CmdSetInsertHandler, CmdSetObjectCommandHandler): the graph system
// installs both when it loads.
CQkGraphSheet* GsysFindSheetOf(const CQkCmdObject* object);
