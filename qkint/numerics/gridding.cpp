// Gridding of scattered points. Coordinates are normalised to [0, 1]; the
// fine grid has nxf by nyf nodes and (nxf - 1) by (nyf - 1) cells, cell
// (cx, cy) numbered cx + cy (nxf - 1) and lying to the upper right of node
// (cx, cy). Every computed node gathers candidates cell by cell in a square
// spiral, a full group of eight cells at a time, until a triangle of them
// passes the shape test; the node takes the value of its plane.
#include "numerics/gridding.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <vector>

#include "numerics/num_frame.h"
#include "numerics/work_arrays.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr const char* kModule = "r3plt";
constexpr int32_t kArraysNoCell = 32000;
constexpr int32_t kVectorsNoCell = -1;
constexpr int32_t kMaxCandidates = 100;
constexpr int32_t kMaxSteps = 5000;
constexpr double kFloatEpsilon = 1.0 / (1 << 23);
constexpr int kTooManyStepsMessage = 441;
constexpr int kTooManyCandidatesMessage = 433;
constexpr int32_t kPointsPerCell = 3;

// How the search of one node ended.
enum class Step { kGoOn, kTooManySteps, kTooManyCandidates, kBreak };

// The triangle search's state: the work record's for GridVectors, this
// module's for GridArrays.
struct SearchState {
  int32_t& second;
  int32_t& third;
  int32_t& ranked;
  int16_t& restart;
};
struct ArraysSearch {
  int32_t second = 0;
  int32_t third = 0;
  int32_t ranked = 0;
  int16_t restart = 0;
};
ArraysSearch g_arraysSearch;
#ifndef NDEBUG
bool g_arraysRunning = false;
#endif

// The candidates of one node with their squared distances to it.
struct Candidates {
  NumArray<float> x, y, z, d2;
  int32_t count = 0;
  bool Allocate() { return AllocateAll(kMaxCandidates, kModule, 220, x, y, z, d2); }
  GridPoint At(int32_t i) const { return {x[size_t(i)], y[size_t(i)], z[size_t(i)]}; }
  void Add(double px, double py, double pz) {
    x[size_t(count)] = static_cast<float>(px);
    y[size_t(count)] = static_cast<float>(py);
    z[size_t(count)] = static_cast<float>(pz);
    ++count;
  }
  void Swap(int32_t i, int32_t j) {
    std::swap(x[size_t(i)], x[size_t(j)]);
    std::swap(y[size_t(i)], y[size_t(j)]);
    std::swap(z[size_t(i)], z[size_t(j)]);
    std::swap(d2[size_t(i)], d2[size_t(j)]);
  }
};

void StartRun(NumericsWork* work) {
  work->firstSearch = 1.0f;
  work->searchPhase = 0;
  work->spiralRing = 0;
  work->spiralStep = 0;
  work->shapeFactor = 3.0f;
  work->newNode = 1;
  work->currentCell = 0;
}

// Fine nodes along an axis of `computed` nodes `step` apart: at least 2.
int64_t FineNodes(int32_t computed, int32_t step) {
  return std::max<int64_t>(int64_t{std::max(computed, 1) - 1} * std::max(step, 1) + 1, 2);
}

double NodeCoordinate(int32_t k, int32_t nodes) { return double(k) / (nodes - 1); }

// The cell along an axis of a normalised coordinate. A point belongs to the
// grid from 0 to 1, allowing for the float rounding of its normalisation at
// the right edge, and a point on that edge belongs to the last cell.
bool CellAlong(float v, int32_t nodes, int32_t* cell) {
  if (!(v >= 0.0f) || !(v <= 1.0f + 4 * kFloatEpsilon)) return false;
  const int32_t k = static_cast<int32_t>(double(nodes - 1) * v + 0.0000002);
  *cell = std::min(k, nodes - 2);
  return true;
}

// 0 with the triangle chosen, 1 when more candidates are wanted. The
// candidates already ranked keep their places; the new ones are ranked by
// their distance to the node behind them. With collapse, candidates at the
// node itself make the triangle, collapsed onto the node with their mean z.
int TriangleSearch(Candidates& c, double nx, double ny, SearchState s, bool collapse, GridPoint* triangle) {
  NumericsWork* work = NumGetWork();
  if (work->firstSearch != 0.0f) {
    work->firstSearch = 0.0f;
    s.restart = 1;
  }
  if (s.restart) {
    s.ranked = s.second = s.third = 0;
    s.restart = 0;
  }
  const int32_t count = c.count;
  for (int32_t i = s.ranked; i < count; ++i) {
    const double dx = c.x[size_t(i)] - nx;
    const double dy = c.y[size_t(i)] - ny;
    c.d2[size_t(i)] = static_cast<float>(dx * dx + dy * dy);
  }
  if (count != 3) {
    for (int32_t end = count; end > s.ranked + 1; --end)
      for (int32_t i = s.ranked; i + 1 < end; ++i)
        if (c.d2[size_t(i)] > c.d2[size_t(i + 1)]) c.Swap(i, i + 1);
  }
  s.ranked = count;
  if (collapse) {
    int32_t on = 0;
    double zSum = 0.0;
    for (; on < count && std::sqrt(double(c.d2[size_t(on)])) < kFloatEpsilon; ++on) zSum += c.z[size_t(on)];
    if (on > 0) {
      triangle[0] = triangle[1] = triangle[2] = {nx, ny, zSum / on};
      s.restart = 1;
      return 0;
    }
  }
  auto tried = [&](int32_t a, int32_t b, int32_t d) {
    if (a >= count || b >= count || d >= count) return false;
    triangle[0] = c.At(a);
    triangle[1] = c.At(b);
    triangle[2] = c.At(d);
    return TriangleShapeOK(triangle[0], triangle[1], triangle[2]);
  };
  for (;;) {
    if (tried(0, s.second + 1, s.third + 2)) {
      // Three candidates are never enough: a good one is tried again first
      // once there are more.
      if (count == 3) return 1;
      s.restart = 1;
      return 0;
    }
    if (count == 3) {
      ++s.third;
      return 1;
    }
    if (s.third > count - 4) return 1;
    if (tried(0, s.second + 2, s.third + 3) || tried(1, s.second + 2, s.third + 3)) {
      s.restart = 1;
      return 0;
    }
    if (s.third < count - 4) {
      ++s.third;
      continue;
    }
    if (s.third > 1) s.second = s.third - 1;
    return 1;
  }
}

// Points of one cell as candidates: each point itself (method 0), or one
// inverse-distance centre of them, the node itself when a point lies on it.
// The user break is polled after each point.
Step AddCellPoints(Candidates& c, const GridPoint* points, int32_t k, int method, double nx, double ny) {
  if (method == 0) {
    for (int32_t i = 0; i < k; ++i) {
      if (c.count == kMaxCandidates) return Step::kTooManyCandidates;
      c.Add(points[i].x, points[i].y, points[i].z);
      if (UtlPollUserBreak()) return Step::kBreak;
    }
    return Step::kGoOn;
  }
  double sx = 0, sy = 0, sz = 0, sw = 0, onZ = 0;
  int32_t on = 0;
  for (int32_t i = 0; i < k; ++i) {
    const double d = std::hypot(points[i].x - nx, points[i].y - ny);
    if (d < kFloatEpsilon) {
      onZ += points[i].z;
      ++on;
    } else {
      sx += points[i].x / d;
      sy += points[i].y / d;
      sz += points[i].z / d;
      sw += 1.0 / d;
    }
    if (UtlPollUserBreak()) return Step::kBreak;
  }
  if (k == 0) return Step::kGoOn;
  if (c.count == kMaxCandidates) return Step::kTooManyCandidates;
  if (on > 0) {
    c.Add(nx, ny, onZ / on);
  } else if (sw != 0.0) {
    c.Add(sx / sw, sy / sw, sz / sw);
  }
  return Step::kGoOn;
}

// The search at node (col, row): gather(cell, nx, ny, candidates) adds the
// cell's candidates. *value gets the node's value when it gives kGoOn.
template <class Gather>
Step SearchNode(int32_t col, int32_t row, int32_t nxf, int32_t nyf, int32_t noCell, Candidates& c, SearchState s,
                bool collapse, Gather gather, double* value) {
  NumericsWork* work = NumGetWork();
  const double nx = NodeCoordinate(col, nxf);
  const double ny = NodeCoordinate(row, nyf);
  int32_t need = 3;
  c.count = 0;
  GridPoint triangle[3];
  for (int32_t steps = 1;; ++steps) {
    if (steps > kMaxSteps) return Step::kTooManySteps;
    // A full group of eight cells has been visited.
    if (work->searchPhase == 1 && c.count >= need) {
      if (TriangleSearch(c, nx, ny, s, collapse, triangle) == 0) break;
      need = c.count + 1;
      continue;
    }
    work->currentCell = SpiralNextCell(col, row, nxf, nyf, noCell);
    if (work->currentCell == noCell) continue;
    if (Step step = gather(work->currentCell, nx, ny, c); step != Step::kGoOn) return step;
  }
  *value = PlaneValue(triangle, nx, ny);
  return Step::kGoOn;
}

// Node coordinates in data units: the k-th of n from low to high.
float NodePosition(float low, float high, int32_t k, int32_t n) {
  return n > 1 ? static_cast<float>(low + (double(high) - low) * k / (n - 1)) : low;
}

// ---------------------------------------------------------------- the data-system variant

// Cell numbers and rows are 32-bit integers kept as the bits of float
// cells; their order as floats is theirs as integers.
float IntCell(int32_t v) { return std::bit_cast<float>(v); }
int32_t CellInt(float v) { return std::bit_cast<int32_t>(v); }

bool NotANumber(float v) { return (std::bit_cast<uint32_t>(v) & 0x7F800000u) == 0x7F800000u; }

// A failure of the data-system variant: reported, and the run failed.
void Fail(int code) {
  UtlReportMessage(code, "", kUtlNoPosition, kUtlNoPosition);
  NumGetWork()->errorWord = 1;
}

class Cursor {
 public:
  explicit Cursor(DsRowCursor* cursor) : cursor_(cursor) {}
  ~Cursor() { DsCloseRowCursor(&cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  DsRowCursor* get() const { return cursor_; }
  int Read(int32_t row, int32_t n, float* records) {
    int code = DsSetCursorRow(cursor_, row);
    return code ? code : DsReadCursorRows(cursor_, n, records);
  }
  int Write(int32_t row, int32_t n, const float* records) {
    int code = DsSetCursorRow(cursor_, row);
    return code ? code : DsWriteCursorRows(cursor_, n, records);
  }

 private:
  DsRowCursor* cursor_;
};

class Columns {
 public:
  ~Columns() {
    for (COL*& column : columns_) DsFreeColumn(&column);
    DsFreeColumnList(&list_);
  }
  bool Add(COL* column) {
    if (!column) return false;
    columns_.push_back(column);
    return true;
  }
  COL* operator[](size_t i) const { return columns_[i]; }
  // A list of the columns from `first` on; false when memory is short.
  ColumnList* List(size_t first) {
    DsFreeColumnList(&list_);
    list_ = DsNewColumnList(static_cast<int32_t>(columns_.size() - first));
    for (size_t i = first; list_ && i < columns_.size(); ++i)
      if (DsAppendToColumnList(list_, columns_[i]) != 0) DsFreeColumnList(&list_);
    return list_;
  }

 private:
  std::vector<COL*> columns_;
  ColumnList* list_ = nullptr;
};

constexpr int32_t kChunk = 1024;  // rows a pass reads at a time

// Pass 1: each row's cell (1-based, 0 for none) from its normalised
// coordinates, which are stored back.
int NumberCells(ColumnList* points, int32_t n, const float* low, const double* scale, int32_t nxf, int32_t nyf) {
  int code = 0;
  Cursor cursor(DsOpenListRowCursor(points, &code));
  if (code) return code;
  std::vector<float> records(size_t(kChunk) * 4);
  for (int32_t first = 1; first <= n; first += kChunk) {
    const int32_t rows = std::min(kChunk, n - first + 1);
    if ((code = cursor.Read(first, rows, records.data()))) return code;
    for (int32_t r = 0; r < rows; ++r) {
      float* record = &records[size_t(r) * 4];
      int32_t cell = 0;
      if (!NotANumber(record[0]) && !NotANumber(record[1]) && !NotANumber(record[2])) {
        for (int axis = 0; axis < 2; ++axis)
          record[axis] = static_cast<float>((double(record[axis]) - low[axis]) * scale[axis]);
        int32_t cx = 0, cy = 0;
        if (CellAlong(record[0], nxf, &cx) && CellAlong(record[1], nyf, &cy)) cell = cx + cy * (nxf - 1) + 1;
      }
      record[3] = IntCell(cell);
    }
    if ((code = cursor.Write(first, rows, records.data()))) return code;
  }
  return 0;
}

// Pass 3: the 1-based row of each cell's first point, 0 for an empty cell.
int FindCellStarts(COL* cells, int32_t n, COL* starts) {
  int code = 0;
  Cursor rows(DsOpenRowCursor(cells, &code));
  if (code) return code;
  Cursor out(DsOpenRowCursor(starts, &code));
  if (code) return code;
  std::vector<float> chunk(kChunk);
  int32_t previous = 0;
  for (int32_t first = 1; first <= n; first += kChunk) {
    const int32_t count = std::min(kChunk, n - first + 1);
    if ((code = rows.Read(first, count, chunk.data()))) return code;
    for (int32_t r = 0; r < count; ++r) {
      const int32_t cell = CellInt(chunk[size_t(r)]);
      if (cell > 0 && cell != previous) {
        const float start = IntCell(first + r);
        if ((code = out.Write(cell, 1, &start))) return code;
      }
      previous = cell;
    }
  }
  return 0;
}

}  // namespace

int32_t SpiralNextCell(int32_t a, int32_t b, int32_t nxf, int32_t nyf, int32_t none) {
  NumericsWork* work = NumGetWork();
  if (work->newNode) {
    work->spiralRing = 0;
    work->spiralStep = 0;
    work->searchPhase = 1;
  }
  const int32_t r = work->spiralRing;
  const int32_t s = work->spiralStep;
  int32_t col = 0;
  int32_t row = 0;
  bool skipped = false;
  switch (work->searchPhase) {
    case 1: col = a + r; row = b + s; break;
    case 2: col = a + s; row = b + r; skipped = s == r; break;
    case 3: col = a - s - 1; row = b + r; break;
    case 4: col = a - r - 1; row = b + s; skipped = s == r; break;
    case 5: col = a - r - 1; row = b - s - 1; break;
    case 6: col = a - s - 1; row = b - r - 1; skipped = s == r; break;
    case 7: col = a + s; row = b - r - 1; break;
    default: col = a + r; row = b - s - 1; skipped = s == r; break;
  }
  const bool outside = col < 0 || col > nxf - 2 || row < 0 || row > nyf - 2;
  const int32_t cell = skipped || outside ? none : col + row * (nxf - 1);
  work->newNode = 0;
  if (work->searchPhase >= 8) {
    work->searchPhase = 1;
    if (s < r) {
      ++work->spiralStep;
    } else {
      ++work->spiralRing;
      work->spiralStep = 0;
    }
  } else {
    ++work->searchPhase;
  }
  return cell;
}

bool TriangleShapeOK(const GridPoint& p1, const GridPoint& p2, const GridPoint& p3) {
  const NumericsWork* work = NumGetWork();
  const double h = work ? work->shapeFactor : 3.0;
  const double base = std::hypot(p2.x - p1.x, p2.y - p1.y);
  if (base == 0.0) return false;
  const double middle = std::hypot(p3.x - (p1.x + p2.x) / 2, p3.y - (p1.y + p2.y) / 2);
  const double height = std::fabs((p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x)) / base;
  if (height < base / h) return false;
  return height <= base * h && height * h * 0.5 >= middle;
}

double PlaneValue(const GridPoint* t, double x, double y) {
  const double d = (t[1].y - t[2].y) * t[0].x + (t[2].y - t[0].y) * t[1].x + (t[0].y - t[1].y) * t[2].x;
  if (std::fabs(d) < 1e-100) return (t[0].z + t[1].z + t[2].z) / 3;
  const double l1 = ((t[1].y - t[2].y) * (x - t[2].x) + (t[2].x - t[1].x) * (y - t[2].y)) / d;
  const double l2 = ((t[2].y - t[0].y) * (x - t[2].x) + (t[0].x - t[2].x) * (y - t[2].y)) / d;
  return l1 * t[0].z + l2 * t[1].z + (1.0 - l1 - l2) * t[2].z;
}

void SetGridShapeFactor(float factor) {
  if (NumericsWork* work = NumGetWork()) work->shapeFactor = factor;
}

void GridArrays(float* x, float* y, float* z, int32_t n, int32_t xstep, int32_t ystep, float xmin, float xmax,
                int32_t nxc, float ymin, float ymax, int32_t nyc, float* gx, float* gy, float* gz, int method) {
  NumericsWork* work = NumGetWork();
  if (!work) return;
#ifndef NDEBUG
  assert(!g_arraysRunning && "GridArrays is not reentrant");
  g_arraysRunning = true;
  struct Done {
    ~Done() { g_arraysRunning = false; }
  } done;
#endif
  StartRun(work);
  xstep = std::max(xstep, 1);
  ystep = std::max(ystep, 1);
  const int64_t nxf64 = FineNodes(nxc, xstep);
  const int64_t nyf64 = FineNodes(nyc, ystep);
  const int64_t cells = (nxf64 - 1) * (nyf64 - 1);
  struct CellTable {
    NumericsWork* work;
    ~CellTable() {
      NumFreeArraySet(work->cellTable);
      work->cellTable = nullptr;
    }
  } table{work};
  work->cellTable = cells < INT32_MAX ? NumAllocArraySet(kPointsPerCell, size_t(cells), sizeof(int32_t)) : nullptr;
  if (!work->cellTable) {
    NumReportError('F', kNumNoMemory, kModule, 165);
    return;
  }
  const auto nxf = static_cast<int32_t>(nxf64);
  const auto nyf = static_cast<int32_t>(nyf64);
  NumArray<float> nodeX, nodeY;
  if (!AllocateAll(size_t(nxf), kModule, 173, nodeX) || !AllocateAll(size_t(nyf), kModule, 173, nodeY)) return;
  for (int32_t k = 0; k < nxf; ++k) nodeX[size_t(k)] = static_cast<float>(NodeCoordinate(k, nxf));
  for (int32_t k = 0; k < nyf; ++k) nodeY[size_t(k)] = static_cast<float>(NodeCoordinate(k, nyf));
  if (xmax == xmin) xmax = xmin + 1.0f;
  if (ymax == ymin) ymax = ymin + 1.0f;
  const double sx = 1.0 / (double(xmax) - xmin);
  const double sy = 1.0 / (double(ymax) - ymin);
  for (int32_t p = 0; p < n; ++p) {
    x[p] = static_cast<float>((double(x[p]) - xmin) * sx);
    y[p] = static_cast<float>((double(y[p]) - ymin) * sy);
  }
  struct Restore {
    float *x, *y;
    int32_t n;
    float xmin, ymin;
    double sx, sy;
    ~Restore() {
      for (int32_t p = 0; p < n; ++p) {
        x[p] = static_cast<float>(xmin + x[p] / sx);
        y[p] = static_cast<float>(ymin + y[p] / sy);
      }
    }
  } restore{x, y, n, xmin, ymin, sx, sy};
  Candidates c;
  if (!c.Allocate()) return;
  auto** index = reinterpret_cast<int32_t**>(work->cellTable);
  for (int32_t p = 0; p < n; ++p) {
    int32_t cx = 0, cy = 0;
    if (!CellAlong(x[p], nxf, &cx) || !CellAlong(y[p], nyf, &cy)) continue;
    const int32_t cell = cx + cy * (nxf - 1);
    for (int e = 0; e < kPointsPerCell; ++e) {
      if (index[e][cell] != 0) continue;
      index[e][cell] = p + 1;  // the first three of a cell are kept
      break;
    }
  }
  auto gather = [&](int32_t cell, double nx, double ny, Candidates& into) {
    GridPoint points[kPointsPerCell];
    int32_t k = 0;
    // Method 0 takes two points of a cell, the other method all three.
    const int32_t most = method == 0 ? 2 : kPointsPerCell;
    for (; k < most && index[k][cell] != 0; ++k) {
      const int32_t p = index[k][cell] - 1;
      points[k] = {x[p], y[p], z[p]};
    }
    return AddCellPoints(into, points, k, method, nx, ny);
  };
  SearchState state{g_arraysSearch.second, g_arraysSearch.third, g_arraysSearch.ranked, g_arraysSearch.restart};
  int32_t next = 0;
  for (int32_t j = 0; j < std::max(nyc, 1); ++j) {
    for (int32_t i = 0; i < std::max(nxc, 1); ++i) {
      double value = 0.0;
      switch (SearchNode(i * xstep, j * ystep, nxf, nyf, kArraysNoCell, c, state, false, gather, &value)) {
        case Step::kGoOn: break;
        case Step::kTooManySteps: NumReportError('F', 12, kModule, 256); return;
        case Step::kTooManyCandidates: NumReportError('F', 13, kModule, method == 0 ? 360 : 321); return;
        case Step::kBreak: NumReportError('E', kNumUserBreak, kModule, method == 0 ? 365 : 314); return;
      }
      if (work->errorWord > 0) return;
      work->newNode = 1;
      gz[next++] = static_cast<float>(value);
    }
  }
  for (int32_t k = 0; k < nxc; ++k) gx[k] = NodePosition(xmin, xmax, k, nxc);
  for (int32_t k = 0; k < nyc; ++k) gy[k] = NodePosition(ymin, ymax, k, nyc);
}

void GridVectors(const COL* x, const COL* y, const COL* z, int32_t n, int32_t xstep, int32_t ystep, float xmin,
                 float xmax, int32_t nxc, float ymin, float ymax, int32_t nyc, COL* gz, int method) {
  NumericsWork* work = NumGetWork();
  if (!work) return;
  StartRun(work);
  work->triRestart = 1;
  xstep = std::max(xstep, 1);
  ystep = std::max(ystep, 1);
  const int64_t nxf64 = FineNodes(nxc, xstep);
  const int64_t nyf64 = FineNodes(nyc, ystep);
  const int64_t cells = (nxf64 - 1) * (nyf64 - 1);
  Columns columns;
  // The points are worked on in copies: x, y, z, then the cell of each.
  if (cells >= INT32_MAX || !columns.Add(DsCopyColumn(x)) || !columns.Add(DsCopyColumn(y)) ||
      !columns.Add(DsCopyColumn(z)) || !columns.Add(DsNewColumn(n, 'F')))
    return Fail(kCodeNoMemory);
  const auto nxf = static_cast<int32_t>(nxf64);
  const auto nyf = static_cast<int32_t>(nyf64);
  if (xmax == xmin) xmax = xmin + 1.0f;
  if (ymax == ymin) ymax = ymin + 1.0f;
  const float low[2] = {xmin, ymin};
  const double scale[2] = {1.0 / (double(xmax) - xmin), 1.0 / (double(ymax) - ymin)};
  ColumnList* points = columns.List(0);
  if (!points) return Fail(kCodeNoMemory);
  if (int code = NumberCells(points, n, low, scale, nxf, nyf)) return Fail(code);
  ColumnList* keys = DsNewColumnList(1);
  if (!keys || DsAppendToColumnList(keys, columns[3]) != 0) {
    DsFreeColumnList(&keys);
    return Fail(kCodeNoMemory);
  }
  int code = SortCOLsByKeys(points, points, keys, "a");
  DsFreeColumnList(&keys);
  if (code) return Fail(code);
  if (!columns.Add(DsNewColumn(static_cast<int32_t>(cells), 'F'))) return Fail(kCodeNoMemory);
  if ((code = FindCellStarts(columns[3], n, columns[4]))) return Fail(code);
  Cursor rows(DsOpenListRowCursor(points, &code));
  if (code) return Fail(code);
  Cursor starts(DsOpenRowCursor(columns[4], &code));
  if (code) return Fail(code);
  Cursor out(DsOpenRowCursor(gz, &code));
  if (code) return Fail(code);
  Candidates c;
  if (!c.Allocate()) return Fail(kCodeNoMemory);
  int cursorCode = 0;
  auto gather = [&](int32_t cell, double nx, double ny, Candidates& into) {
    float start = 0.0f;
    GridPoint points[kPointsPerCell];
    int32_t k = 0;
    if ((cursorCode = starts.Read(cell + 1, 1, &start))) return Step::kBreak;
    if (const int32_t first = CellInt(start); first > 0) {
      float records[kPointsPerCell * 4];
      const int32_t wanted = std::min(kPointsPerCell, n - first + 1);
      if ((cursorCode = rows.Read(first, wanted, records))) return Step::kBreak;
      for (; k < wanted && CellInt(records[k * 4 + 3]) == cell + 1; ++k)
        points[k] = {records[k * 4], records[k * 4 + 1], records[k * 4 + 2]};
    }
    return AddCellPoints(into, points, k, method, nx, ny);
  };
  SearchState state{work->triSecond, work->triThird, work->triRanked, work->triRestart};
  for (int32_t j = 0; j < std::max(nyc, 1); ++j) {
    for (int32_t i = 0; i < std::max(nxc, 1); ++i) {
      double value = 0.0;
      switch (SearchNode(i * xstep, j * ystep, nxf, nyf, kVectorsNoCell, c, state, true, gather, &value)) {
        case Step::kGoOn: break;
        case Step::kTooManySteps: return Fail(kTooManyStepsMessage);
        case Step::kTooManyCandidates: return Fail(kTooManyCandidatesMessage);
        case Step::kBreak: return Fail(cursorCode ? cursorCode : kCodeUserBreak);
      }
      work->newNode = 1;
      const float stored = static_cast<float>(value);
      if ((code = out.Write(j * std::max(nxc, 1) + i + 1, 1, &stored))) return Fail(code);
    }
  }
}

bool GridArraysChecked(float* x, float* y, float* z, int32_t n, int32_t xstep, int32_t ystep, float xmin,
                       float xmax, int32_t nxc, float ymin, float ymax, int32_t nyc, float* gx, float* gy, float* gz,
                       int method) {
  GridArrays(x, y, z, n, xstep, ystep, xmin, xmax, nxc, ymin, ymax, nyc, gx, gy, gz, method);
  if (NumGetWork()->errorWord <= 0) return true;
  UtlReportMessage(346, "There was an error in computing the gridded data.");
  return false;
}

bool GridVectorsChecked(const COL* x, const COL* y, const COL* z, int32_t n, int32_t xstep, int32_t ystep,
                        float xmin, float xmax, int32_t nxc, float ymin, float ymax, int32_t nyc, COL* gz,
                        int method) {
  GridVectors(x, y, z, n, xstep, ystep, xmin, xmax, nxc, ymin, ymax, nyc, gz, method);
  if (NumGetWork()->errorWord <= 0) return true;
  UtlReportMessage(346, "There was an error in computing the gridded data.");
  return false;
}
