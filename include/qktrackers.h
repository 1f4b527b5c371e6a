// The trackers of the sheet's objects and the drop feedback shapes. Handles
// and drag feedback are drawn exclusive-or (R2_NOTXORPEN, colour 0, width
// 0, the cosmetic dash 101): drawing twice erases them. The tracker base
// itself, CQkTracker, is in qksheet.h.
#pragma once

#include <cstdint>

#include "qksheet.h"

class CQkPlotDrawer;

// ---------------------------------------------------------------- library-wide switches
// Draw-mode bits: 1 draws handles only for graph sheets and objects in a
// graph, 2 draws no handles at all. 0 at start.
inline constexpr uint32_t kQkHandlesInGraphsOnly = 1;
inline constexpr uint32_t kQkNoHandles = 2;
uint32_t QkGetTrackerDrawMode();
uint32_t QkSetTrackerDrawMode(uint32_t flags);  // gives the previous flags
// A surface (counted) that replaces the host's sheet surface for handle
// drawing while set; null ends it.
void QkSetTrackerSurface(CQkDrawingSurface* surface);
CQkDrawingSurface* QkGetTrackerSurface();
// 1 for a graph sheet (with a parent) and for an object whose parent is a
// "Graph"; 0 for null and for an object without parent.
int QkIsGraphOrSheet(CQkCmdObject* object);

// ---------------------------------------------------------------- drag trackers
// Follows a drag: numbers it, keeps the geometry being dragged (a y-up
// rectangle), draws and erases the feedback around each step, tells the
// listener of every step and has the host repaint the area at the end.
// Calls with another drag id, and a second BeginTrack while tracking, are
// refused with 0.
class CQkDragTracker : public CQkTracker {
 public:
  explicit CQkDragTracker(CQkCmdItem* item);  // the item counted
  ~CQkDragTracker() override;

  int BeginTrack(intptr_t id) override;
  int TrackTo(intptr_t id) override;
  int EndTrack(intptr_t id) override;     // erases the feedback
  int CommitTrack(intptr_t id) override;  // leaves it, and re-reads the object
  CQkCmdItem* GetItem() override;
  void SetListener(CQkCmdObject* listener) override;  // counted; null for none
  CQkCmdObject* GetListener() override;

  // The point of a handle; by default one library-wide point at 0, 0.
  virtual POINT* GetHandlePoint(int16_t index);
  // Moves a handle by the offset through the listener; 1 when it did.
  virtual int MoveHandleBy(int16_t index, POINT offset);
  virtual void UpdateGeometry() {}

  int32_t GetDragId() const { return dragId_; }
  const QkRect& GetGeometry() const { return geometry_; }

 protected:
  int32_t dragId_ = 0;
  QkRect geometry_{0, 0, 0, 0};

 private:
  CQkCmdItem* item_;
  CQkCmdObject* listener_ = nullptr;
};

// ---------------------------------------------------------------- point trackers
// The handle of one point of a drag tracker (its parent, counted): tracking,
// offsets and moves go to the parent; it draws a box of +-4 device pixels
// around the parent's handle point, filled in colour 10 while the host shows
// handles, else 2 unless the parent's state is 0.
class CQkPointTracker : public CQkTracker {
 public:
  CQkPointTracker(CQkDragTracker* parent, int16_t index);
  CQkPointTracker(const CQkPointTracker& other);
  ~CQkPointTracker() override;
  virtual CQkPointTracker* Duplicate();  // a new copy (no reference held)

  CQkCmdItem* GetItem() override;
  int BeginTrack(intptr_t id) override;
  int TrackTo(intptr_t id) override;
  int EndTrack(intptr_t id) override;
  int CommitTrack(intptr_t id) override;
  int GetHandleOffset(const POINT* point, POINT* offset) override;
  int MoveBy(POINT offset) override;
  void DrawHandles(CQkDrawingSurface* surface) override;
  // The handle box; 0 without item, host or sheet surface.
  int GetBounds(QkRect* bounds) override;
  // A new copy when the point is in the box (edges included), else null.
  CQkCmdItem* HitTest(const POINT* point) override;
  void DrawOn(CQkDrawingSurface* surface) override;

  CQkDragTracker* GetParent() const { return parent_; }
  int16_t GetPointIndex() const { return index_; }

 protected:
  // Sets the handle's line and fill; false when there is no box to draw.
  bool PrepareHandle(CQkDrawingSurface* surface, QkRect* box);

 private:
  CQkDragTracker* parent_;
  int16_t index_;
};

// Draws the handle as a shape in the box: 0 rectangle, 1 circle, 2-5 a
// triangle pointing up, down, left or right; other shapes draw nothing.
class CQkShapedPointTracker : public CQkPointTracker {
 public:
  CQkShapedPointTracker(CQkDragTracker* parent, int16_t index, int16_t shape);
  CQkShapedPointTracker(const CQkShapedPointTracker& other);
  CQkPointTracker* Duplicate() override;
  void DrawOn(CQkDrawingSurface* surface) override;
  int16_t GetShape() const { return shape_; }

 private:
  int16_t shape_;
};

// ---------------------------------------------------------------- line trackers
// The two end points of a line object (attributes 1395 and 1124, graph
// points): handles 0 and 1, the line between them as feedback. A handle
// move is applied to the listener as a new start or end point; the points
// change only when the object is re-read and through the set commands
// 21395 and 21124 that the listener echoes back.
inline constexpr uint16_t kQkAttrLineStart = 1395;
inline constexpr uint16_t kQkAttrLineEnd = 1124;

class CQkLineTracker : public CQkDragTracker {
 public:
  CQkLineTracker(int16_t value, CQkCmdItem* item);  // the value is not used

  const QKCMDMAP* GetCommandMap() const override;
  void UpdateFromObject() override;
  void UpdateGeometry() override;  // the stored points become the current ones
  POINT* GetHandlePoint(int16_t index) override;  // the stored start (0) or end
  int GetHandleOffset(const POINT* point, POINT* offset) override;
  // The current start as a graph point: two floats written to the address.
  int32_t QueryInfo(intptr_t out) override;
  int MoveHandleBy(int16_t index, POINT offset) override;
  int MoveBy(POINT offset) override;
  void DrawOn(CQkDrawingSurface* surface) override;
  void DrawHandles(CQkDrawingSurface* surface) override;
  CQkCmdItem* HitTest(const POINT* point) override;
  int GetBounds(QkRect* bounds) override;
  int InvalidateBounds(int16_t mode) override;

  virtual int SetStoredStart(const QkPointValue* point);
  virtual int SetStoredEnd(const QkPointValue* point);

  POINT GetCurrentStart() const { return start_; }
  POINT GetCurrentEnd() const { return end_; }

  static const QKCMDMAP commandMap;

 private:
  int ApplyPoint(uint16_t id, POINT point);
  POINT start_{0, 0}, end_{0, 0}, storedStart_{0, 0}, storedEnd_{0, 0};
};

// ---------------------------------------------------------------- rectangle trackers
// The box of an object placed by a position and a size attribute (graph
// points), optionally with an inner box (an offset and a second size):
// eight handles, 0-3 the midpoints of the top, right, bottom and left sides
// and 4-7 the corners from the lower left round, the outline through the
// corners as feedback. Moves become attribute changes applied to the
// listener, which echoes them back as the set commands 20000 + id. With
// inner mode 0 the box is placed at position + inner offset; otherwise the
// inner offset is an absolute point that scales with the box.
class CQkRectTracker : public CQkDragTracker {
 public:
  // The value after the item is not used. The inner box is there when both
  // of its ids are non-zero.
  CQkRectTracker(CQkCmdItem* item, int16_t value, uint16_t positionId, uint16_t sizeId, uint16_t innerOffsetId,
                 uint16_t innerSizeId, int16_t innerMode);

  int ExecuteCommand(const QkCommandRecord* command) override;
  void UpdateFromObject() override;
  void UpdateGeometry() override;
  POINT* GetHandlePoint(int16_t index) override;  // 0-7; the caller keeps to them
  // The point's offset from handle 4, the box origin.
  int GetHandleOffset(const POINT* point, POINT* offset) override;
  // Two floats: the box origin with a non-zero inner mode, else the inner offset.
  int32_t QueryInfo(intptr_t out) override;
  int MoveHandleBy(int16_t index, POINT offset) override;
  int MoveBy(POINT offset) override;
  int EndTrack(intptr_t id) override;
  void DrawOn(CQkDrawingSurface* surface) override;
  void DrawHandles(CQkDrawingSurface* surface) override;
  int InvalidateBounds(int16_t mode) override;
  int GetBounds(QkRect* bounds) override;
  // A handle (a new point tracker), else null; a click inside the inner box
  // of the object being clicked may deselect this tracker.
  CQkCmdItem* HitTest(const POINT* point) override;

  const QkPointValue& GetBoxOrigin() const { return origin_; }
  const QkPointValue& GetBoxSize() const { return size_; }
  const QkPointValue& GetInnerOffset() const { return innerOffset_; }
  const QkPointValue& GetInnerSize() const { return innerSize_; }
  int HasInnerBox() const { return innerBox_; }

 private:
  void ComputeHandles();
  int ApplyPoint(uint16_t id, QkPointValue value);
  QkRect SheetBox(QkPointValue origin, QkPointValue size);

  uint16_t positionId_, sizeId_, innerOffsetId_, innerSizeId_;
  int16_t innerMode_;
  int16_t innerBox_;
  CQkGraphObject* object_ = nullptr;  // not counted
  QkPointValue origin_{0, 0}, size_{0, 0}, innerOffset_{0, 0}, innerSize_{0, 0};
  QkPointValue graphHandles_[8]{};
  POINT handles_[8]{};
};

// ---------------------------------------------------------------- the plot's tracker
// One handle at the plot drawer's image offset; the plot cannot be moved or
// resized through it, and ending a drag commits it.
class CQkSingleHandleTracker : public CQkDragTracker {
 public:
  CQkSingleHandleTracker(CQkCmdItem* item, int16_t value);  // the value is not used

  void UpdateFromObject() override;
  void UpdateGeometry() override;
  POINT* GetHandlePoint(int16_t index) override;  // index 0 or 1
  CQkCmdItem* HitTest(const POINT* point) override;
  int GetBounds(QkRect* bounds) override;
  void DrawOn(CQkDrawingSurface* surface) override;
  void DrawHandles(CQkDrawingSurface*) override {}
  int InvalidateBounds(int16_t mode) override;
  int EndTrack(intptr_t id) override;  // as CommitTrack
  int GetHandleOffset(const POINT*, POINT*) override { return 0; }
  int MoveBy(POINT) override { return 0; }
  int MoveHandleBy(int16_t, POINT) override { return 0; }

 private:
  POINT current_[2]{{0, 0}, {0, 0}};
  POINT stored_[2]{{0, 0}, {0, 0}};
};

// ---------------------------------------------------------------- drop feedback
// The shape of one object that could take data dragged over the sheet. It
// asks the object's owner (its graph object at construction, not counted)
// about the drop, and shows and hides itself by drawing exclusive-or.
class CQkFeedback {
 public:
  explicit CQkFeedback(CQkCmdItem* object);  // counted
  virtual ~CQkFeedback();
  CQkFeedback(const CQkFeedback&) = delete;
  CQkFeedback& operator=(const CQkFeedback&) = delete;

  // A new state redraws a shown feedback: hidden, changed, shown.
  virtual void SetState(int16_t state);
  // The owner's GetDropEffect(a, b, e); c and d are not passed on.
  virtual int32_t NotifyOwner(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e);
  virtual int32_t QueryOwner(intptr_t a, intptr_t b, intptr_t c);  // the owner's AcceptDrop
  virtual void Show();
  virtual void Hide();
  virtual int HitTest(const POINT* point) = 0;
  virtual void Draw() = 0;
  virtual void Update(intptr_t, intptr_t, intptr_t) {}
  virtual CQkGraphObject* GetOwner() { return owner_; }

  CQkCmdItem* GetObject() const { return object_; }
  int16_t IsShown() const { return shown_; }
  int16_t GetState() const { return state_; }

 protected:
  CQkCmdItem* object_;
  CQkGraphObject* owner_;
  int16_t shown_ = 0;
  int16_t state_ = 0;
};

// A rectangle (two corners) or a quadrilateral (four), drawn 2 device
// pixels outward (value 0) or inward while its state is not 0.
class CQkShapeFeedback : public CQkFeedback {
 public:
  CQkShapeFeedback(CQkCmdItem* object, POINT first, POINT second, int16_t value);
  CQkShapeFeedback(CQkCmdItem* object, const POINT (&corners)[4], int16_t value);
  // The rectangle by QKGSYS's test (edges in); the quadrilateral strictly
  // between both pairs of opposite edges.
  int HitTest(const POINT* point) override;
  void Draw() override;

  int16_t GetKind() const { return kind_; }  // 0 rectangle, 1 quadrilateral
  const POINT* GetPoints() const { return points_; }

 private:
  int16_t value_;
  int16_t kind_;
  POINT points_[4]{{0, 0}, {0, 0}, {0, 0}, {0, 0}};
};

// A plot's silhouette (its drawer's DrawDragImage), visible exactly while
// its state is not 0.
class CQkPlotDragFeedback : public CQkFeedback {
 public:
  explicit CQkPlotDragFeedback(CQkPlotDrawer* drawer);
  void SetState(int16_t state) override;
  void Show() override {}
  void Hide() override {}
  int HitTest(const POINT* point) override;
  void Draw() override;
};

// 1 when c lies strictly left of the direction a to b (y up), computed in
// double.
int QkSideOfLine(POINT a, POINT b, POINT c);
POINT* QkCopyPoint(POINT* destination, const POINT* source);
