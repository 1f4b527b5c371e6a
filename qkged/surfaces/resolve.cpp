// Polygon resolution against a rectangle. For now each polygon is clipped on
// its own (Sutherland-Hodgman) and no holes are cut; the result and the
// ownership of the arrays are those of the full resolver.
#include <cmath>
#include <new>
#include <vector>

#include "qksurface.h"

namespace {

struct Edge {
  int axis;     // 0: x, 1: y
  double at;
  bool keepAbove;
};

bool Inside(const POINT& p, const Edge& e) {
  double v = e.axis == 0 ? p.x : p.y;
  return e.keepAbove ? v >= e.at : v <= e.at;
}

POINT Crossing(const POINT& a, const POINT& b, const Edge& e) {
  double t = e.axis == 0 ? (e.at - a.x) / double(b.x - a.x) : (e.at - a.y) / double(b.y - a.y);
  double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
  if (e.axis == 0) x = e.at;
  else y = e.at;
  return {static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y))};
}

std::vector<POINT> ClipPolygon(std::vector<POINT> poly, const Edge (&edges)[4]) {
  for (const Edge& e : edges) {
    if (poly.empty()) break;
    std::vector<POINT> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const POINT& cur = poly[i];
      const POINT& prev = poly[(i + poly.size() - 1) % poly.size()];
      bool ci = Inside(cur, e), pi = Inside(prev, e);
      if (ci) {
        if (!pi) out.push_back(Crossing(prev, cur, e));
        out.push_back(cur);
      } else if (pi) {
        out.push_back(Crossing(prev, cur, e));
      }
    }
    poly.swap(out);
  }
  return poly;
}

}  // namespace

int QkResolvePolyPolygon(POINT** points, int16_t** counts, int16_t* polygons, int16_t left, int16_t top,
                         int16_t right, int16_t bottom) {
  if (!points || !counts || !polygons || *polygons <= 0) return 1;
  if (bottom == 0) left = 0, top = 0, right = 6500, bottom = 6500;
  double x0 = std::min(left, right), x1 = std::max(left, right);
  double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  const Edge edges[4] = {{0, x0, true}, {0, x1, false}, {1, y0, true}, {1, y1, false}};
  std::vector<POINT> allPoints;
  std::vector<int16_t> allCounts;
  const POINT* at = *points;
  for (int i = 0; i < *polygons; ++i) {
    int n = std::max<int>((*counts)[i], 0);
    std::vector<POINT> clipped = ClipPolygon(std::vector<POINT>(at, at + n), edges);
    at += n;
    if (clipped.size() < 3) continue;
    clipped.push_back(clipped.front());
    allPoints.insert(allPoints.end(), clipped.begin(), clipped.end());
    allCounts.push_back(static_cast<int16_t>(clipped.size()));
  }
  UtlTaskFree(std::exchange(*points, nullptr));
  UtlTaskFree(std::exchange(*counts, nullptr));
  *polygons = 0;
  if (allCounts.empty()) return 0;
  try {
    *points = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * allPoints.size()));
    *counts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * allCounts.size()));
  } catch (const std::bad_alloc&) {
    UtlTaskFree(std::exchange(*points, nullptr));
    return 0;
  }
  std::copy(allPoints.begin(), allPoints.end(), *points);
  std::copy(allCounts.begin(), allCounts.end(), *counts);
  *polygons = static_cast<int16_t>(allCounts.size());
  return 1;
}
