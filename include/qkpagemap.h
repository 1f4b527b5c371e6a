// The page view's arithmetic, apart from any window or DC: where a page of
// paper lands on a screen or printer at a zoom or fitted, how large the
// scroll range is, how the bars are laid out and where a scroll goes.
#pragma once

#include <cstdint>

// The page as SetPageSize receives it: inches, a negative size reversing
// its axis; margins top, bottom, left, right; zoom 0 fits the window.
struct QkPageValues {
  float width = 0, height = 0;
  float top = 0, bottom = 0, left = 0, right = 0;
  float unitsPerInch = 0;
  float zoom = 0;
  int16_t showMargins = 0;
};

// What the device and the window bring to one mapping.
struct QkPageDevice {
  int lpx = 0, lpy = 0;                  // pixels per inch
  int clientWidth = 0, clientHeight = 0;  // the client area as it is now
  bool printing = false;
  bool inPlace = false;
  int horzSize = 0, vertSize = 0;  // a printer's printable area in mm
  int32_t scrollX = 0, scrollY = 0;
};

// One mapping: the extents and the viewport origin as the DC takes them.
struct QkPageMap {
  int16_t windowExtX = 100, windowExtY = 100;
  int16_t viewportExtX = 100, viewportExtY = 100;
  int32_t originX = 0, originY = 0;          // device, before scrolling
  int16_t viewportOrgX = 0, viewportOrgY = 0;  // the origin less the scroll position
};

// Which bars a window needs and what is left of its client.
struct QkPageBars {
  bool horizontal = false, vertical = false;
  int clientWidth = 0, clientHeight = 0;
  int32_t rangeX = 0, rangeY = 0;  // 0 for a hidden bar
};

class QkPageMapping {
 public:
  // Map modes.
  static constexpr int16_t kModeNone = 0, kModeFit = -1, kModePage = 8;
  // Scroll-bar codes.
  enum { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
         kTop = 6, kBottom = 7 };

  // Truncates toward zero; non-finite values give 0, others saturate.
  static int32_t ToInt(double value);
  static int16_t To16(int32_t value);  // saturated

  // Stores the page, picks the mode, and sets the total sizes and the
  // steps from a mapping for the screen.
  void SetPageSize(const QkPageValues& page, const QkPageDevice& screen);
  // The mapping for a device; on a screen the total device size follows.
  QkPageMap Map(const QkPageDevice& device);
  // Fit mode with its logical size; the total device size is the client's.
  void SetFitToWindow(int32_t cx, int32_t cy, int clientWidth, int clientHeight);
  // The printable rectangle in the page's logical units.
  void GetPageExtent(int32_t* left, int32_t* bottom, int32_t* right, int32_t* top) const;
  // The bars for a client of the size without bars, each bar taking
  // extent pixels.
  QkPageBars LayBars(int width, int height, int extent) const;
  // Where a bar's scroll code takes a position: clamped to 0..maximum;
  // thumb tracking stays where it is.
  int32_t ScrollTarget(int bar, int code, int32_t thumb, int32_t current, int32_t maximum) const;

  const QkPageValues& Page() const { return page_; }
  int16_t Mode() const { return mode_; }
  int32_t TotalLogical(int axis) const { return totalLogical_[axis]; }
  int32_t TotalDevice(int axis) const { return totalDevice_[axis]; }
  int32_t PageStep(int axis) const { return pageStep_[axis]; }
  int32_t LineStep(int axis) const { return lineStep_[axis]; }

 private:
  QkPageValues page_;
  int16_t mode_ = kModeNone;
  int32_t totalLogical_[2] = {0, 0};
  int32_t totalDevice_[2] = {0, 0};
  int32_t pageStep_[2] = {0, 0};
  int32_t lineStep_[2] = {0, 0};
};
