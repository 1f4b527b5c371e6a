// The page view's arithmetic: doubles on the stored floats, one conversion
// to integers that truncates toward zero.
#include <algorithm>
#include <cmath>
#include <limits>

#include "qkpagemap.h"

// NaN and infinities become 0, and values beyond 32 bits stop at the nearest limit, because
// casting them directly would be undefined. So -2.7 gives -2 and 3e9 gives 2147483647.
int32_t QkPageMapping::ToInt(double value) {
  if (!std::isfinite(value)) return 0;
  value = std::trunc(value);
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Saturates instead of wrapping: 40000 becomes 32767, not a negative number.
int16_t QkPageMapping::To16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// The page and mode are stored first because Map reads page_. Map then fills totalDevice_ for a
// screen device, and the scroll steps come from that: a total of 1056 pixels gives a page step of
// 105 and a line step of 10.
void QkPageMapping::SetPageSize(const QkPageValues& page, const QkPageDevice& screen) {
  page_ = page;
  mode_ = page.zoom > 0 ? kModePage : kModeFit;
  totalLogical_[0] = ToInt(std::fabs(static_cast<double>(page.width) * page.unitsPerInch));
  totalLogical_[1] = ToInt(std::fabs(static_cast<double>(page.height) * page.unitsPerInch));
  Map(screen);
  for (int axis = 0; axis < 2; ++axis) {
    pageStep_[axis] = totalDevice_[axis] / 10;
    lineStep_[axis] = pageStep_[axis] / 10;
  }
}

namespace {

// One axis's extents: a factor below 1 grows the window extent, one from 1
// on the viewport's; without a usable factor or scale both stay 100.
void Extents(double zoom, double unitsPerInch, int pixelsPerInch, int sign, int16_t* window, int16_t* viewport) {
  // The negated comparisons also turn away NaN. With 100 units and 96 pixels per inch, zoom 0.5
  // gives a window extent of trunc(100 / 0.48) = 208, while zoom 2 gives a viewport extent of 192.
  // The sign goes on the extent that changes, which is enough to reverse the axis.
  if (!(zoom > 0) || !(unitsPerInch > 0) || pixelsPerInch <= 0) return;
  if (zoom < 1)
    *window = QkPageMapping::To16(QkPageMapping::ToInt(100.0 / (zoom / unitsPerInch * pixelsPerInch)) * sign);
  else
    *viewport = QkPageMapping::To16(QkPageMapping::ToInt(100.0 * zoom / unitsPerInch * pixelsPerInch) * sign);
}

}  // namespace

// For a screen this also rewrites totalDevice_, which LayBars reads later; a printing call leaves
// those totals alone.
QkPageMap QkPageMapping::Map(const QkPageDevice& d) {
  QkPageMap m;
  const double width = page_.width, height = page_.height, u = page_.unitsPerInch;
  const int sx = width >= 0 ? 1 : -1, sy = height >= 0 ? 1 : -1;
  const double pw1 = std::fabs(width * d.lpx), ph1 = std::fabs(height * d.lpy);
  const double availableX = d.printing ? pw1 : d.clientWidth, availableY = d.printing ? ph1 : d.clientHeight;
  double zx = 1, zy = 1;
  // Printing keeps both factors at 1, so the page comes out at its real size whatever the zoom.
  if (d.printing) {
  } else if (page_.zoom != 0) {
    zx = zy = page_.zoom;
  } else {
    // Zoom 0 fits the page to the client area: an 816-pixel page in 408 pixels gives 0.5. In
    // place, each axis keeps its own factor; otherwise the smaller one serves both, so the whole
    // page shows undistorted.
    zx = pw1 != 0 ? availableX / pw1 : availableX;
    zy = ph1 != 0 ? availableY / ph1 : availableY;
    if (!d.inPlace) zx = zy = std::min(zx, zy);
  }
  Extents(zx, u, d.lpx, sx, &m.windowExtX, &m.viewportExtX);
  Extents(zy, u, d.lpy, sy, &m.windowExtY, &m.viewportExtY);

  const int32_t pwD = ToInt(std::fabs(width * zx * d.lpx)), phD = ToInt(std::fabs(height * d.lpy * zy));
  const int32_t topD = ToInt(page_.top * d.lpy * zy), bottomD = ToInt(page_.bottom * d.lpy * zy);
  const int32_t leftD = ToInt(page_.left * zx * d.lpx), rightD = ToInt(page_.right * zx * d.lpx);
  // The sums are 64-bit because ToInt may have returned a 32-bit limit, and subtracting margins
  // from that could overflow.
  const int64_t cw = int64_t{pwD} - leftD - rightD, ch = int64_t{phD} - topD - bottomD;
  int64_t ox = 0, oy = 0;
  if (!d.printing) {
    // The gap around the page is a tenth of its size, or half the spare room when the page fits. A
    // page of 800 pixels gets 80 on each side in a 600-pixel client, 960 in all, but 100 on each
    // side in a 1000-pixel one.
    int64_t gx = pwD / 10, gy = phD / 10;
    if (d.clientWidth >= pwD) gx = (int64_t{d.clientWidth} - pwD) / 2;
    if (d.clientHeight >= phD) gy = (int64_t{d.clientHeight} - phD) / 2;
    totalDevice_[0] = ToInt(static_cast<double>(pwD + 2 * gx));
    totalDevice_[1] = ToInt(static_cast<double>(phD + 2 * gy));
    // On a reversed axis the logical origin belongs at the far edge of the area inside the
    // margins, hence the added cw.
    ox = gx + leftD + (sx < 0 ? cw : 0);
    oy = gy + topD + (sy < 0 ? ch : 0);
    m.originX = ToInt(static_cast<double>(ox));
    m.originY = ToInt(static_cast<double>(oy));
    // Scrolling moves only the viewport origin; originX and originY stay unscrolled.
    m.viewportOrgX = To16(ToInt(static_cast<double>(ox - d.scrollX)));
    m.viewportOrgY = To16(ToInt(static_cast<double>(oy - d.scrollY)));
  } else {
    // The printable area is taken as centred on the paper.
    const int64_t px = (int64_t{pwD} - ToInt(d.horzSize * (1 / 25.4) * d.lpx * zx)) / 2;
    const int64_t py = (int64_t{phD} - ToInt(d.vertSize * (1 / 25.4) * d.lpy * zy)) / 2;
    // Printer coordinates start at the corner of the printable area, so the strip outside it is
    // taken off: paper 5100 pixels wide with 4800 printable gives px = 150, and a left margin of
    // 300 starts at 150.
    ox = leftD - px + (sx < 0 ? cw : 0);
    oy = topD - py + (sy < 0 ? ch : 0);
    m.originX = ToInt(static_cast<double>(ox));
    m.originY = ToInt(static_cast<double>(oy));
    m.viewportOrgX = To16(m.originX);
    m.viewportOrgY = To16(m.originY);
  }
  return m;
}

// Leaves page_ and the scroll steps as they were; fit mode alone makes LayBars return no bars.
void QkPageMapping::SetFitToWindow(int32_t cx, int32_t cy, int clientWidth, int clientHeight) {
  mode_ = kModeFit;
  totalLogical_[0] = cx;
  totalLogical_[1] = cy;
  totalDevice_[0] = clientWidth;
  totalDevice_[1] = clientHeight;
}

// Edges are measured from the lower left corner, y upwards, and null pointers are skipped. At 100
// units per inch, a width of 8.5 and a right margin of 0.5 give right = 850 - 50 = 800.
void QkPageMapping::GetPageExtent(int32_t* left, int32_t* bottom, int32_t* right, int32_t* top) const {
  const double u = page_.unitsPerInch;
  if (left) *left = ToInt(u * page_.left);
  if (bottom) *bottom = ToInt(u * page_.bottom);
  if (right) *right = ToInt(std::fabs(u * page_.width)) - ToInt(u * page_.right);
  if (top) *top = ToInt(std::fabs(u * page_.height)) - ToInt(u * page_.top);
}

QkPageBars QkPageMapping::LayBars(int width, int height, int extent) const {
  QkPageBars bars;
  bars.clientWidth = width;
  bars.clientHeight = height;
  if (mode_ == kModeFit || width <= extent || height <= extent) return bars;
  if (totalDevice_[0] > bars.clientWidth) {
    bars.horizontal = true;
    bars.clientHeight -= extent;
  }
  if (totalDevice_[1] > bars.clientHeight) {
    bars.vertical = true;
    bars.clientWidth -= extent;
    // The vertical bar has just narrowed the client, so the width is tested again. With a 500 by
    // 400 client, bars of 16 and totals of 490 by 450, only the height overflows at first; then
    // 490 exceeds 484, both bars show, and the ranges are 6 and 66.
    if (!bars.horizontal && totalDevice_[0] > bars.clientWidth) {
      bars.horizontal = true;
      bars.clientHeight -= extent;
    }
  }
  if (bars.horizontal) bars.rangeX = totalDevice_[0] - bars.clientWidth;
  if (bars.vertical) bars.rangeY = totalDevice_[1] - bars.clientHeight;
  return bars;
}

int32_t QkPageMapping::ScrollTarget(int bar, int code, int32_t thumb, int32_t current, int32_t maximum) const {
  const int axis = bar == 0 ? 0 : 1;
  int64_t next = current;
  switch (code) {
    case kLineUp: next -= lineStep_[axis]; break;
    case kLineDown: next += lineStep_[axis]; break;
    case kPageUp: next -= pageStep_[axis]; break;
    case kPageDown: next += pageStep_[axis]; break;
    case kThumbPosition: next = thumb; break;
    case kTop: next = 0; break;
    case kBottom: next = maximum; break;
    default: return current;  // thumb tracking and unknown codes
  }
  // A negative maximum counts as 0, which keeps the clamp's bounds in order. The 64-bit sum cannot
  // overflow before it is clamped.
  return static_cast<int32_t>(std::clamp<int64_t>(next, 0, std::max<int32_t>(maximum, 0)));
}
