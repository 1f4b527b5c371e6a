// The poly-polygon record.
#include <new>

#include "qksurface.h"

CQkPolyPolygonRecord::CQkPolyPolygonRecord(const POINT* points, const int16_t* counts, int polygons) {
  if (!points || !counts || polygons <= 0) return;
  int total = 0;
  for (int i = 0; i < polygons; ++i) total += counts[i] > 0 ? counts[i] : 0;
  try {
    points_ = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * (total > 0 ? total : 1)));
    counts_ = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * polygons));
  } catch (const std::bad_alloc&) {
    // A record without arrays draws nothing and has no bounds.
    UtlTaskFree(std::exchange(points_, nullptr));
    return;
  }
  std::copy(points, points + total, points_);
  std::copy(counts, counts + polygons, counts_);
  pointCount_ = total;
  polygons_ = polygons;
}

CQkPolyPolygonRecord::~CQkPolyPolygonRecord() {
  UtlTaskFree(points_);
  UtlTaskFree(counts_);
}

void CQkPolyPolygonRecord::Append(const POINT* points, int count) {
  if (!points || count < 0) return;
  auto* p = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * (pointCount_ + count + 1)));
  int16_t* c;
  try {
    c = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * (polygons_ + 1)));
  } catch (...) {
    UtlTaskFree(p);
    throw;
  }
  std::copy(points_, points_ + pointCount_, p);
  std::copy(points, points + count, p + pointCount_);
  std::copy(counts_, counts_ + polygons_, c);
  c[polygons_] = static_cast<int16_t>(count);
  UtlTaskFree(points_);
  UtlTaskFree(counts_);
  points_ = p;
  counts_ = c;
  pointCount_ += count;
  ++polygons_;
}

int CQkPolyPolygonRecord::Replay(CQkDrawingSurface* target) {
  if (target && points_ && counts_) target->DrawPolyPolygon(points_, counts_, polygons_);
  return 0;
}

int16_t CQkPolyPolygonRecord::GetBounds(RECT* bounds) {
  if (!bounds || !points_ || pointCount_ == 0) return 0;
  RECT r{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (int i = 1; i < pointCount_; ++i) {
    r.left = std::min(r.left, points_[i].x);
    r.top = std::min(r.top, points_[i].y);
    r.right = std::max(r.right, points_[i].x);
    r.bottom = std::max(r.bottom, points_[i].y);
  }
  *bounds = r;
  return 1;
}
