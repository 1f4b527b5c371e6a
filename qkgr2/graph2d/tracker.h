// The position tracker: drags a line-shaped object (an axis, its tick
// labels, a reference line) along one direction, keeping the dragged
// attribute as one number measured from an origin point; and the way the
// plug-in's drawers convert points between an object's own coordinates and
// the device.
#pragma once

#include <cstdint>

#include "qkgsys.h"
#include "qksheet.h"
#include "qktrackers.h"

class CQkGcAxis2D;
class CQkGcAxis2DLabel;

// Through the object's unit object (its own map into inches when it is a
// coordinate converter, else its units) and then the drawer's context; the
// destination is left alone when either is missing or a map fails.
void QkGraphTransformForward(CQkDrawer* drawer, const QkPointValue* source, QkPointValue* destination);
void QkGraphTransformBackward(CQkDrawer* drawer, const QkPointValue* source, QkPointValue* destination);
// The same with a given map in place of the object's unit object.
void QkForwardThrough(CQkConverter* units, CQkConverter* context, const QkPointValue* source,
                      QkPointValue* destination);
void QkBackwardThrough(CQkConverter* units, CQkConverter* context, const QkPointValue* source,
                       QkPointValue* destination);
// Direction 0: the line is vertical and moves along x; 1: it is horizontal
// and moves along y.
class CQkPositionTracker : public CQkDragTracker {
 public:
  // The word after the drawer is not used. The graph-value flag says the
  // attribute is a graph value (float and code) rather than a float; with
  // the re-origin flag a refresh renews the origin from a fresh tracker of
  // the drawer.
  CQkPositionTracker(CQkDrawer* drawer, int16_t unused, int16_t direction, QkPointValue origin, float length,
                     uint16_t attribute, int16_t graphValue, int16_t handleShape, int16_t reOrigin);
  ~CQkPositionTracker() override;

  // The set command of the attribute (20000 + id) gives the value; any
  // other goes to the base routing.
  int ExecuteCommand(const QkCommandRecord* command) override;
  // The handle (a new handle tracker, the caller's) when the point is in
  // its box, else null.
  CQkCmdItem* HitTest(const POINT* point) override;
  // The handle's box united with the line's; 0 without a box.
  int GetBounds(QkRect* bounds) override;
  int GetOrigin(float* x, float* y) const;
  // Re-reads the value (and with the re-origin flag the origin) from the
  // object and rebuilds the line; a missing object or attribute leaves them.
  void UpdateFromObject() override;
  CQkDrawer* GetDrawer();
  // Along the direction only: the point's distance from the handle.
  int GetHandleOffset(const POINT* point, POINT* offset) override;
  // The handle moved by the offset becomes the new value, applied to the
  // listener with this tracker as originator; 0 without a listener.
  int MoveBy(POINT offset) override;
  int MoveHandleBy(int16_t index, POINT offset) override;  // MoveBy; the index is not used
  void DrawOn(CQkDrawingSurface* surface) override;        // the handle in its shape
  void DrawHandles(CQkDrawingSurface* surface) override;   // the line, as drag feedback
  POINT* GetHandlePoint(int16_t index) override;           // the handle, whatever the index
  void UpdateGeometry() override;                          // UpdateLine
  // The line's two device ends from origin, value and length, and the
  // handle halfway between them.
  virtual void UpdateLine();

  int16_t GetDirection() const { return direction_; }
  uint16_t GetAttribute() const { return attribute_; }
  float GetValue() const { return value_; }
  float GetLength() const { return length_; }
  POINT GetStart() const { return start_; }
  POINT GetEnd() const { return end_; }
  int16_t GetHandleShape() const { return handleShape_; }

 private:
  uint16_t attribute_;
  float value_ = 0;
  float length_;
  QkPointValue origin_;
  POINT start_{0, 0}, end_{0, 0}, handle_{0, 0};
  int16_t direction_;
  int16_t graphValue_;
  int16_t reOrigin_;
  int16_t constructing_ = 1;
  int16_t handleShape_;
};

// The midpoint of two device coordinates, the sum taken in 32 bits and
// halved toward zero.
int16_t QkHandleMidpoint(int16_t first, int16_t second);

// The trackers an axis drawer and a tick-label drawer make: the axis's
// offset (1028) from the plot edge, or the labels' gap (1209 for vertical
// axes, 1225 for horizontal ones) as a graph value; the line runs along the
// plot's side, from the crossed axis's 0 when the axis crosses one. Null
// without the axis's graph, for an unknown side or without memory.
CQkCmdItem* QkNewAxisTracker(CQkDrawer* drawer, CQkGcAxis2D* axis);
CQkCmdItem* QkNewLabelTracker(CQkDrawer* drawer, CQkGcAxis2DLabel* label);
