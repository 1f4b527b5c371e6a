// The reference line: a horizontal or vertical line across a 2D graph's
// plot area at a data value of one of its axes, and its drawer.
#pragma once

#include <cstdint>

#include "graph2d.h"

class CQkRefLine : public QkGraphClass<CQkRefLine, CQkGraphObject> {
  QK_DECLARE_CLASS(CQkRefLine)

 public:
  // Members the gallery does not set take the catalogue's defaults.
  CQkRefLine();
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  const char* GetKindName() override { return GetObjectName().c_str(); }
  uint16_t GetIconId(int16_t flag) override { return flag ? 0 : orientation_ == 1 ? 41266 : 41260; }
  uint32_t GetObjectFlags() override { return 0x01000001; }
  const char* GetCategoryName() override { return "Graph"; }
  const char* const* GetAllowedParents() override;
  // The position becomes the point's y (horizontal) or x; 1.
  int TrackPoint(const QkPointValue* point, int32_t first, int32_t second) override;
  // The same, applied with the change record when one is given.
  int TrackPointWith(const QkPointValue* point, CQkChangeRecord* change, int32_t first, int32_t second);
  // The line's length along its axis as an offset across the other.
  int GetAnchorPoint(float* x, float* y) override;
  int MoveAnchor(QkPointValue*) override { return 1; }  // nothing moves
  int16_t GetScaleParticipation() { return 1; }
  // Data coordinates of its axes to inches: the graph's converter of the
  // two axes; null without graph or axes.
  CQkConverter* GetUnitObject() override;
  // Its X and Y axis numbers, and 1.
  int GetDrawingAxes(int16_t* x, int16_t* y, int16_t* z) override {
    *x = xAxis_, *y = yAxis_, *z = 1;
    return 1;
  }
  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkRefLine& other);

  QK_ACCESSORS(LineStyle, int16_t, style_)
  QK_ACCESSORS(LineWidth, int16_t, width_)
  QK_ACCESSORS(LineColor, int16_t, color_)
  QK_ACCESSORS(Orientation, int16_t, orientation_)
  QK_ACCESSORS(Position, CQkGraphValue, position_)
  QK_ACCESSORS(Extent, CQkGraphValue, extent_)
  QK_ACCESSORS(XAxisNumber, int16_t, xAxis_)
  QK_ACCESSORS(YAxisNumber, int16_t, yAxis_)
  QK_ACCESSORS(Hidden, int16_t, hidden_)

  int16_t GetOrientation() const { return orientation_; }
  int16_t GetXAxis() const { return xAxis_; }
  int16_t GetYAxis() const { return yAxis_; }
  // Where the line starts along its axis (that axis's minimum) and how
  // long it is (the extent, or the axis's range); 0.0 and 1.0 and 0
  // without graph or axis.
  int GetLineSpan(float* start, float* length, int16_t orientation, CQkGraphValue extent, int16_t xAxis,
                  int16_t yAxis);
  // Half the range of the axis across the line, also stored as the
  // position's value (its code stays); 1.0 and 0 without graph or axis.
  int GetAutoPosition(float* position, int16_t orientation, int16_t xAxis, int16_t yAxis);
  // The two ends in data coordinates, as painted.
  void GetSegment(QkPointValue* start, QkPointValue* end);
  CQkGcAxis2D* FindAxis(int kind, int16_t number);

 private:
  int16_t style_, width_, color_, orientation_;
  CQkGraphValue position_{0.0f, 0}, extent_{0.0f, 0};
  int16_t xAxis_, yAxis_, hidden_;
};

// The segment a reference line drawer hits: two ends in the line's data
// coordinates, taken to the device through the line's unit object and the
// drawer's context.
class CQkSegmentShape : public CQkPreparedTarget {
 public:
  CQkSegmentShape(QkPointValue start, QkPointValue end) : start_(start), end_(end) {}
  // Within 125 device units of the segment.
  int Touches(POINT point) const;
  // The segment's box widened by 30 on every side.
  void GetBox(QkRect* box) const;
  void GetEnds(QkPointValue* start, QkPointValue* end) const;

 private:
  CQkSegmentHitShape Device() const;
  QkPointValue start_, end_;
};

class CQkRefLineDrawer : public CQkDrawer {
 public:
  CQkRefLineDrawer(CQkSheetController* host, CQkRefLine* line);
  ~CQkRefLineDrawer() override;
  CQkCmdItem* HitTest(const POINT* point) override;
  int GetBounds(QkRect* bounds) override;
  CQkCmdItem* CreateTracker() override;  // a position tracker of 1876
  int Paint(CQkDrawingSurface* surface) override;
  void DrawContents() override;  // builds the hit shape
  void TransformForward(const QkPointValue* source, QkPointValue* destination) override;
  void TransformBackward(const QkPointValue* source, QkPointValue* destination) override;
  CQkSegmentShape* GetHitShape() const { return shape_; }

 private:
  CQkRefLine* Line();
  CQkSegmentShape* shape_ = nullptr;
};
