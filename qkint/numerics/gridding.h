// Gridding of scattered points (x, y, z): at every computed node the points
// of nearby cells, gathered in a square spiral, until a well-shaped
// triangle of them is found; the node takes the value of its plane.
// GridArrays keeps the points and a cell index in memory (three points a
// cell at most); GridVectors sorts data-system columns by cell instead.
#pragma once

#include <cstdint>

#include "qkdsys.h"

// The cell the spiral search gives next around node (a, b) of a grid of nxf
// by nyf nodes, or `none` when that place of the spiral lies outside the
// grid; the search state is the work record's.
int32_t SpiralNextCell(int32_t a, int32_t b, int32_t nxf, int32_t nyf, int32_t none);

// The triangle test of the search, with the work record's shape factor h:
// the apex P3 at least base / h and at most base * h from the base P1P2,
// and near the base's middle (its distance to the middle at most 1.5 of its
// height for h = 3).
struct GridPoint {
  double x;
  double y;
  double z;
};
bool TriangleShapeOK(const GridPoint& p1, const GridPoint& p2, const GridPoint& p3);
// The plane of the three points at (x, y); the mean z for a triangle of no
// area.
double PlaneValue(const GridPoint* triangle, double x, double y);

// Each gridding run starts from 3.0.
void SetGridShapeFactor(float factor);

// Grids the n points onto nxc by nyc nodes from (xmin, ymin) to (xmax,
// ymax) (equal bounds widened by 1), computing every xstep-th and
// ystep-th node of the fine grid; method 0 takes up to two points of each
// cell as candidates, any other method one inverse-distance centre per
// cell. gx, gy and gz (row after row) get the nodes and their values. The
// points are normalised in place while it runs. Failures in the error word
// (F 9, F 12 more than 5000 search steps at a node, F 13 more than 100
// candidates, E 50). Not reentrant.
void GridArrays(float* x, float* y, float* z, int32_t n, int32_t xstep, int32_t ystep, float xmin, float xmax,
                int32_t nxc, float ymin, float ymax, int32_t nyc, float* gx, float* gy, float* gz, int method);
// The same over float columns of n rows (rows with a missing value left
// out; up to three points of a cell as candidates for method 0) into the
// float vector gz of nxc * nyc values. Failures are reported (441, 433,
// 20273, 20046, a data-system code) and set the error word.
void GridVectors(const COL* x, const COL* y, const COL* z, int32_t n, int32_t xstep, int32_t ystep, float xmin,
                 float xmax, int32_t nxc, float ymin, float ymax, int32_t nyc, COL* gz, int method);

// The built-in's calls: false after 346 "There was an error in computing
// the gridded data." when the error word is above 0 afterwards.
bool GridArraysChecked(float* x, float* y, float* z, int32_t n, int32_t xstep, int32_t ystep, float xmin,
                       float xmax, int32_t nxc, float ymin, float ymax, int32_t nyc, float* gx, float* gy, float* gz,
                       int method);
bool GridVectorsChecked(const COL* x, const COL* y, const COL* z, int32_t n, int32_t xstep, int32_t ystep,
                        float xmin, float xmax, int32_t nxc, float ymin, float ymax, int32_t nyc, COL* gz,
                        int method);
