// Contour lines: marching squares over a grid, crossings joined into
// polylines level by level; or the bands between levels filled cell by cell.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "internal.h"
#include "qkdsys.h"
#include "qkgsys.h"

namespace {

// Turns a grid of values into contour drawing on the current surface, with z stored row by row and
// x running fastest. The public drawing calls gather values from spans or sheet columns and end in
// Trace, which either fills the band above a level or sets a line style and draws that level's
// lines. LevelLines does the marching squares and joins the pieces, and TraceLevel maps them to
// the device and labels them. FillBand clips cells to the band instead. Trace and QkGcContourLines
// check sizes with Fits first, since the code beneath them indexes the spans unchecked.
struct Grid {
  std::span<const float> z;
  int nx, ny;
  std::span<const float> xs, ys;
  float At(int i, int j) const { return z[static_cast<size_t>(j) * nx + i]; }
};

struct Crossing {
  float x, y;
};

// The crossing of the level on the edge from node a to node b, by linear
// interpolation.
Crossing Interpolate(float xa, float ya, float za, float xb, float yb, float zb, float level) {
  // With za 1, zb 3 and level 2.5, t is 0.75, three quarters of the way to b. Equal ends would
  // divide by zero, so they take the midpoint.
  float t = zb == za ? 0.5f : (level - za) / (zb - za);
  return {xa + t * (xb - xa), ya + t * (yb - ya)};
}

// Sets width, colour and style from a line code; the colour it gives, or
// -1 for a code below 10000.
int SetLineCode(int32_t code) {
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface || code < 10000) return -1;
  // The code packs its parts as decimal digits on top of 10000: 12034 gives width 2, colour 3 and
  // style 4.
  int16_t width = static_cast<int16_t>((code - 10000) / 1000);
  QkColorIndex color = static_cast<QkColorIndex>((code % 1000) / 10);
  int16_t style = static_cast<int16_t>(code % 10);
  surface->SetLineWidth(&width);
  surface->SetLineColor(&color);
  surface->SetLineStyle(&style);
  return color;
}

struct Labels {
  int16_t on;
  const char* pattern;
  int lineColor;
};

// The level's text centred on the line's middle point; text takes the fill
// colour on the surfaces.
void Label(CQkDrawingSurface* surface, const std::vector<POINT>& line, float level, const Labels& labels) {
  NumericsWork* s = QkGcState();
  if (!labels.on || line.empty()) return;
  const char* pattern = labels.pattern && *labels.pattern ? labels.pattern : s->contourFormat;
  std::string text = QkGcFormatNumber(pattern, level);
  SIZE size{0, 0};
  surface->GetTextExtent(text, &size, 0);
  // The middle is taken by point count, not by length along the line: 4 or 5 points both give
  // index 2.
  POINT middle = line[line.size() / 2];
  POINT at{QkGcSaturate(middle.x - size.cx / 2.0), QkGcSaturate(middle.y - size.cy / 2.0)};
  // A labelColor of -1 makes the label follow its line's colour. If the result is still negative,
  // the surface keeps the fill colour it had.
  QkColorIndex color = static_cast<QkColorIndex>(s->labelColor == -1 ? labels.lineColor : s->labelColor);
  if (color >= 0) surface->SetFillColor(&color);
  surface->DrawText(text, &at, 0);
}

// The level's lines over the grid in data coordinates: open lines from
// their ends first, then closed ones.
std::vector<std::vector<Crossing>> LevelLines(const Grid& g, float level) {
  // Edge ids: 2·node for the edge to the right, 2·node + 1 for the edge up.
  std::map<long, Crossing> points;
  std::vector<std::pair<long, long>> segments;
  auto node = [&](int i, int j) { return static_cast<long>(j) * g.nx + i; };
  // Two cells that share an edge compute the same id for it, which is how their segments are later
  // found to meet. With nx 4, node (1, 2) is 9, so its right edge is 18 and its upward edge 19.
  // The crossing is interpolated on first use and then reused, so both cells get the identical
  // point.
  auto edge = [&](int i, int j, bool up) -> long {
    long id = 2 * node(i, j) + (up ? 1 : 0);
    if (!points.count(id)) {
      int i2 = up ? i : i + 1, j2 = up ? j + 1 : j;
      points[id] = Interpolate(g.xs[i], g.ys[j], g.At(i, j), g.xs[i2], g.ys[j2], g.At(i2, j2), level);
    }
    return id;
  };
  for (int j = 0; j + 1 < g.ny; ++j)
    for (int i = 0; i + 1 < g.nx; ++i) {
      float z00 = g.At(i, j), z10 = g.At(i + 1, j), z01 = g.At(i, j + 1), z11 = g.At(i + 1, j + 1);
      // One missing corner drops the whole cell, so lines end at the border of a hole in the data.
      if (GsysIsMissingValue(z00) || GsysIsMissingValue(z10) || GsysIsMissingValue(z01) || GsysIsMissingValue(z11))
        continue;
      // The cell's edges in turn: bottom, right, top, left.
      std::vector<long> cut;
      // A corner exactly on the level counts as above it, because the test is a strict less-than.
      // Going round the four corners, the side changes an even number of times, so cut holds 0, 2
      // or 4 edges. Ends on different sides also have different values, so Interpolate has a real
      // slope here.
      if ((z00 < level) != (z10 < level)) cut.push_back(edge(i, j, false));
      if ((z10 < level) != (z11 < level)) cut.push_back(edge(i + 1, j, true));
      if ((z01 < level) != (z11 < level)) cut.push_back(edge(i, j + 1, false));
      if ((z00 < level) != (z01 < level)) cut.push_back(edge(i, j, true));
      if (cut.size() == 2) {
        segments.push_back({cut[0], cut[1]});
      } else if (cut.size() == 4) {
        // A saddle: the centre's side decides which corners join.
        float centre = (z00 + z10 + z01 + z11) / 4;
        // With z00 and z11 at 3, the other two at 0 and level 1, the centre is 1.5, on z00's side.
        // The pairs are then bottom with right and top with left, which cut off the two low
        // corners and leave the high ones connected. The pairing relies on the order in which cut
        // was filled.
        if ((centre < level) == (z00 < level)) {
          segments.push_back({cut[0], cut[1]});
          segments.push_back({cut[2], cut[3]});
        } else {
          segments.push_back({cut[0], cut[3]});
          segments.push_back({cut[1], cut[2]});
        }
      }
    }
  // Maps an edge to the segments that end on it. An edge belongs to at most two cells and is used
  // once in each, so it has one entry where a line ends and two where it goes on.
  std::multimap<long, size_t> ends;
  for (size_t k = 0; k < segments.size(); ++k) {
    ends.insert({segments[k].first, k});
    ends.insert({segments[k].second, k});
  }
  std::vector<bool> used(segments.size(), false);
  std::vector<std::vector<Crossing>> lines;
  // Follows unused segments from edge to edge, starting with segment k, and stores the joined
  // line. The edge from must be one of k's two ends, or the first step would go the wrong way. On
  // a closed line the last step comes back to from, so its first point is repeated at the end.
  auto walk = [&](size_t k, long from) {
    std::vector<Crossing> line{points[from]};
    long at = from;
    while (true) {
      used[k] = true;
      long next = segments[k].first == at ? segments[k].second : segments[k].first;
      line.push_back(points[next]);
      at = next;
      bool found = false;
      for (auto [it, stop] = ends.equal_range(at); it != stop; ++it)
        if (!used[it->second]) {
          k = it->second;
          found = true;
          break;
        }
      if (!found) break;
    }
    lines.push_back(std::move(line));
  };
  // Open lines must go first: a walk started in the middle of one would run to one end and leave
  // the rest as a separate line. Walking from one end marks all its segments used, so the other
  // end does not start it again.
  for (size_t k = 0; k < segments.size(); ++k)
    for (long e : {segments[k].first, segments[k].second})
      if (!used[k] && ends.count(e) == 1) walk(k, e);
  // What is left has two segments at each edge, so these are closed loops and may start anywhere.
  for (size_t k = 0; k < segments.size(); ++k)
    if (!used[k]) walk(k, segments[k].first);
  return lines;
}

void TraceLevel(const Grid& g, float level, const Labels& labels) {
  CQkDrawingSurface* surface = QkGcSurface();
  for (const std::vector<Crossing>& crossings : LevelLines(g, level)) {
    std::vector<POINT> line;
    POINT p;
    for (const Crossing& c : crossings)
      if (QkGcMap(c.x, c.y, &p)) line.push_back(p);
    // Points that do not map were left out above, and fewer than two remaining points make no line
    // and get no label.
    if (line.size() >= 2 && surface) {
      surface->DrawPolyline(line.data(), static_cast<int>(line.size()));
      Label(surface, line, level, labels);
    }
  }
}

// A corner or crossing of a cell's outline, with its value.
struct Vertex {
  float x, y, z;
};

// Keeps the part of the outline where z is at least (above) or at most the
// level, crossings interpolated along its edges.
std::vector<Vertex> Clip(const std::vector<Vertex>& in, float level, bool above) {
  std::vector<Vertex> out;
  // Points exactly on the level are inside for both directions, so neighbouring bands share their
  // boundary.
  auto inside = [&](const Vertex& v) { return above ? v.z >= level : v.z <= level; };
  for (size_t k = 0; k < in.size(); ++k) {
    const Vertex& a = in[k];
    const Vertex& b = in[(k + 1) % in.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      // The ends lie on different sides, so their values differ and the division is sound. With
      // a.z 1, b.z 5 and level 2, t is 0.25. The new vertex stores the level itself as its z, so a
      // second clip at another level can interpolate from it.
      float t = (level - a.z) / (b.z - a.z);
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), level});
    }
  }
  return out;
}

// Fills, cell by cell, where lo <= z <= hi (hi NaN: no top).
void FillBand(const Grid& g, float lo, float hi, int16_t handle) {
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface) return;
  bool styled = false;
  std::vector<POINT> points;
  for (int j = 0; j + 1 < g.ny; ++j)
    for (int i = 0; i + 1 < g.nx; ++i) {
      // The corners go round the cell, not row by row, because Clip treats neighbours in the list
      // as the ends of an edge.
      std::vector<Vertex> cell = {{g.xs[i], g.ys[j], g.At(i, j)},
                                  {g.xs[i + 1], g.ys[j], g.At(i + 1, j)},
                                  {g.xs[i + 1], g.ys[j + 1], g.At(i + 1, j + 1)},
                                  {g.xs[i], g.ys[j + 1], g.At(i, j + 1)}};
      bool missing = false;
      for (const Vertex& v : cell) missing = missing || GsysIsMissingValue(v.z);
      if (missing) continue;
      cell = Clip(cell, lo, true);
      // The second clip works on the result of the first. If hi is below lo nothing survives, so
      // levels should rise for their bands to show.
      if (!std::isnan(hi)) cell = Clip(cell, hi, false);
      points.clear();
      for (const Vertex& v : cell) {
        POINT p;
        if (!QkGcMap(v.x, v.y, &p)) continue;
        // Different data points can land on the same device point. Repeats are dropped here, and
        // those that match the first point just below, so that the count of three tests for a real
        // outline before it is closed.
        if (!points.empty() && points.back().x == p.x && points.back().y == p.y) continue;
        points.push_back(p);
      }
      while (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y)
        points.pop_back();
      if (points.size() < 3) continue;
      points.push_back(points.front());
      // The style is set when the first polygon is ready, and once for the whole band. A handle
      // that draws nothing ends the band here.
      if (!styled && !QkGcApplyFillStyle(surface, handle)) return;
      styled = true;
      surface->DrawPolygon(points.data(), static_cast<int>(points.size()));
    }
}

bool Fits(const Grid& g) {
  // The tests for at least 2 come first, so that no negative size reaches the unsigned casts and
  // the product.
  return g.nx >= 2 && g.ny >= 2 && g.z.size() >= static_cast<size_t>(g.nx) * g.ny &&
         g.xs.size() >= static_cast<size_t>(g.nx) && g.ys.size() >= static_cast<size_t>(g.ny);
}

// A list shorter than the levels repeats its last code. An empty one gives 0, which SetLineCode
// refuses, so the surface's line stays as it is.
int32_t CodeOf(std::span<const int32_t> codes, size_t k) {
  if (codes.empty()) return 0;
  return codes[std::min(k, codes.size() - 1)];
}

// Draws the levels, each line's style set by lineStyle(k), which gives its
// colour or -1.
template <class Style>
void Trace(const Grid& g, std::span<const float> levels, Style lineStyle, int16_t labels, const char* pattern) {
  if (!Fits(g)) return;
  for (size_t k = 0; k < levels.size(); ++k) {
    float level = levels[k];
    // A skipped level still uses up its index, so later levels keep their own line styles and fill
    // handles.
    if (GsysIsMissingValue(level)) continue;
    if (QkGcFilling()) {
      float hi = NAN;
      // The band's top is the next level that is not missing: levels 1, missing, 5 give the band 1
      // to 5. The last level finds none, so hi stays NaN and the band is open upwards.
      for (size_t next = k + 1; next < levels.size() && std::isnan(hi); ++next)
        if (!GsysIsMissingValue(levels[next])) hi = levels[next];
      FillBand(g, level, hi, static_cast<int16_t>(QkGcFillHandle(k)));
      continue;
    }
    int color = lineStyle(k);
    TraceLevel(g, level, Labels{labels, pattern, color < 0 ? QkGcState()->lineColor : color});
  }
}

// The counterpart of SetLineCode for styles already split into width, colour and style, with the
// last entry repeated for further levels.
int SetLevelLine(std::span<const QkGcLevelLine> lines, size_t k) {
  CQkDrawingSurface* surface = QkGcSurface();
  if (!surface || lines.empty()) return -1;
  QkGcLevelLine line = lines[std::min(k, lines.size() - 1)];
  QkColorIndex color = static_cast<QkColorIndex>(line.color);
  surface->SetLineWidth(&line.width);
  surface->SetLineColor(&color);
  surface->SetLineStyle(&line.style);
  return line.color;
}

}  // namespace

// Returns the joined lines in data coordinates without touching a surface. A grid that is too
// small or has short spans gives an empty result.
std::vector<std::vector<std::pair<float, float>>> QkGcContourLines(std::span<const float> z, int nx, int ny,
                                                                   std::span<const float> xs,
                                                                   std::span<const float> ys, float level) {
  Grid g{z, nx, ny, xs, ys};
  std::vector<std::vector<std::pair<float, float>>> lines;
  if (!Fits(g)) return lines;
  for (const std::vector<Crossing>& crossings : LevelLines(g, level)) {
    lines.emplace_back();
    for (const Crossing& c : crossings) lines.back().emplace_back(c.x, c.y);
  }
  return lines;
}

// Splits the digits as SetLineCode does, but without its lower limit: 13125 gives width 3, colour
// 12 and style 5.
QkGcLevelLine QkGcLevelLineFromCode(int32_t code) {
  return {static_cast<int16_t>((code - 10000) / 1000), static_cast<int16_t>((code % 1000) / 10),
          static_cast<int16_t>(code % 10)};
}

void QkGcContourLevels(std::span<const float> z, int nx, int ny, std::span<const float> xs, std::span<const float> ys,
                       std::span<const float> levels, std::span<const QkGcLevelLine> lines, int16_t labels,
                       const char* pattern) {
  Trace(Grid{z, nx, ny, xs, ys}, levels, [&](size_t k) { return SetLevelLine(lines, k); }, labels, pattern);
}

int QkGcContourColumn(int32_t sheet, int32_t column, int nx, int ny, std::span<const float> xs,
                      std::span<const float> ys, std::span<const float> levels, std::span<const QkGcLevelLine> lines,
                      int16_t labels, const char* pattern) {
  const COL* col = DsGetColumn(sheet, column);
  if (nx < 2 || ny < 2 || !col || col->type != 'F') return 0;
  // Widened before multiplying, so that large nx and ny do not overflow 32 bits.
  const int64_t n = static_cast<int64_t>(nx) * ny;
  if (col->length < n) return 0;
  std::vector<float> z;
  z.reserve(static_cast<size_t>(n));
  for (int32_t b = 0, blocks = DsGetBlockCount(col); b < blocks && static_cast<int64_t>(z.size()) < n; ++b) {
    const auto* cells = static_cast<const float*>(DsLockBlockForReading(col, b));
    // The last block is cut to what the grid still needs: for 10 values in blocks of 6, it takes 6
    // and then 4.
    int64_t take = std::min<int64_t>(DsGetBlockLength(col, b), n - static_cast<int64_t>(z.size()));
    // A block that cannot be read is filled with missing values, so the values after it keep their
    // grid positions.
    if (cells) z.insert(z.end(), cells, cells + take);
    else z.insert(z.end(), static_cast<size_t>(take), kGsysMissing);
    DsUnlockBlock(col, b);
  }
  QkGcContourLevels(z, nx, ny, xs, ys, levels, lines, labels, pattern);
  return 1;
}

void QkGcContourList(std::span<const float> z, int nx, int ny, std::span<const float> xs, std::span<const float> ys,
                     std::span<const float> levels, std::span<const int32_t> lineCodes, int16_t labels,
                     const char* pattern) {
  Trace(Grid{z, nx, ny, xs, ys}, levels, [&](size_t k) { return SetLineCode(CodeOf(lineCodes, k)); }, labels,
        pattern);
}

void QkGcContourEven(std::span<const float> z, int nx, int ny, std::span<const float> xs, std::span<const float> ys,
                     float first, float step, int count, std::span<const int32_t> lineCodes, int16_t labels,
                     const char* pattern) {
  std::vector<float> levels;
  // Each level is computed from first, so rounding errors do not add up: first 10, step 5 and
  // count 3 give 10, 15 and 20. At most 1000 levels are made.
  for (int k = 0; k < count && k < 1000; ++k) levels.push_back(first + k * step);
  QkGcContourList(z, nx, ny, xs, ys, levels, lineCodes, labels, pattern);
}

int QkGcContourMatrix(int32_t sheet, int32_t firstColumn, int nx, int ny, std::span<const float> xs,
                      std::span<const float> ys, std::span<const float> levels, std::span<const int32_t> lineCodes,
                      int16_t labels, const char* pattern) {
  if (nx < 2 || ny < 2) return 0;
  std::vector<float> z(static_cast<size_t>(nx) * ny);
  for (int i = 0; i < nx; ++i) {
    // Column firstColumn + i holds the values at x index i, and its rows run along y. They are
    // turned into the row-by-row order that Grid reads, with sheet rows counted from 1. An
    // unsuitable column returns 0 before anything is drawn.
    const COL* col = DsGetColumn(sheet, firstColumn + i);
    if (!col || col->type != 'F' || col->length < ny) return 0;
    for (int j = 0; j < ny; ++j) DsGetVectorFloat(col, j + 1, &z[static_cast<size_t>(j) * nx + i]);
  }
  QkGcContourList(z, nx, ny, xs, ys, levels, lineCodes, labels, pattern);
  return 1;
}
