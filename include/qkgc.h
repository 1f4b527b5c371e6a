// The graphics output: drawing in data coordinates on the task's current
// drawing surface, with the 2D state in the task's work record.
//
// Data map into the frame: x to frameX + round((x - min)·width/(max - min)),
// y likewise with y up; a log direction maps log10 of each term, and a value
// <= 0 there counts as missing. Equal ends map to the frame's start. Device
// coordinates round half away from zero and saturate at +-32767.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qknum.h"
#include "qksurface.h"

// The task's work record, or null without one.
NumericsWork* QkGcState();
// Sets a state field by its member name ("majorTickLength"); 0 for a name it
// does not know.
int QkGcSetStateField(const std::string& name, double value);
// The state a new graph starts from: colours 1, lines solid and 1 wide, the
// default system on both axes ("%g", 0, 11, 1, 1, 10), scale 1.
void QkGcResetState();

// ---------------------------------------------------------------- set-up
void QkGcSetColor(int element, int16_t color);  // 1 lines, 2 fills, 98 the frame
void QkGcSetLineStyle(int16_t style);
void QkGcSetPenWidth(int16_t width);
void QkGcSetSymbol(int16_t kind);
void QkGcSetSymbolHeight(float height);  // in sheet length units
// Mode 1: switch A 0 and B 1; other modes A 1 and B 0.
void QkGcSetOutputMode(int16_t mode);
void QkGcSetFrame(int16_t x, int16_t y, int16_t width, int16_t height);
void QkGcSetCrossing(int16_t on);
void QkGcSetMajorGrid(int16_t horizontal, int16_t vertical);
// Texts for successive major labels of an axis (0 X, 1 Y); an empty list
// resets to formatted numbers.
void QkGcSetCustomLabels(int axis, std::span<const std::string> texts);
// One direction's system: its number format, minimum, maximum, first tick,
// step and last tick; log directions take decades and ignore the step.
void QkGcSetAxisSystem(int axis, int16_t logarithmic, const char* format, float minimum, float maximum, float first,
                       float step, float last);
void QkGcSetLinearSystem(const char* formatX, float minX, float maxX, float firstX, float stepX, float lastX,
                         const char* formatY, float minY, float maxY, float firstY, float stepY, float lastY);

// ---------------------------------------------------------------- mapping and drawing
// 1 with the device point; 0 when a coordinate is missing.
int QkGcMap(float x, float y, POINT* device);
int16_t QkGcSaturate(double value);  // rounds half away from zero, held to +-32767

// A polyline per run of at least two non-missing points. A negative
// frequency -f draws markers instead: a point is marked when the counter,
// which goes up by one a point and carries across calls, is a multiple of f.
void QkGcPolyline(std::span<const float> x, std::span<const float> y, int16_t frequency, int32_t* counter);
// The state's symbol at a point: kinds 0-7 square, circle, triangle up,
// triangle down, diamond, plus, cross, star; 8-12 the first five filled;
// others the square. Its height is symbolHeight times the scale.
void QkGcSymbol(float x, float y);
// A segment in data coordinates (mode 3).
void QkGcSegment(float x1, float y1, float x2, float y2, int16_t mode);
// An error bar: the bar between the ends, caps the symbol height wide.
void QkGcErrorBar(float x, float xLow, float xHigh, float y, float yLow, float yHigh);

// The axes of the present system, each with its line, ticks, grid and
// labels; each resets the box words to (32767, -32767) and widens them by
// what it draws.
void QkGcDrawAxes();
void QkGcDrawAxis(int axis);

// Contours of a grid of nx by ny values (row by row, y outer) at the node
// coordinates xs and ys: marching squares, joined into polylines. Each
// level's line code 10000 + 1000w + 10c + s sets width, colour and style.
void QkGcContourEven(std::span<const float> z, int nx, int ny, std::span<const float> xs, std::span<const float> ys,
                     float first, float step, int count, int32_t lineCode);
void QkGcContourList(std::span<const float> z, int nx, int ny, std::span<const float> xs, std::span<const float> ys,
                     std::span<const float> levels, int32_t lineCode);
// The same over a data-system matrix: columns first .. first + nx - 1 of the
// sheet, ny rows each; 0 when a column is missing or short.
int QkGcContourMatrix(int32_t sheet, int32_t firstColumn, int nx, int ny, std::span<const float> xs,
                      std::span<const float> ys, std::span<const float> levels, int32_t lineCode);
