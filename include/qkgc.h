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
// Reads a state field by its member name; 0 for a name it does not know.
int QkGcGetStateField(const std::string& name, double* value);
// The state a new graph starts from: colours 1, lines solid and 1 wide, the
// default system on both axes ("%g", 0, 11, 1, 1, 10), scale 1.
void QkGcResetState();

// ---------------------------------------------------------------- call trace
// Where the line and symbol set-ups (LineStyle, LineWidth, Color1, Color2,
// SymbolHeight, SymbolKind, ModeA, ModeB) and each Polyline and Markers call
// are told, as "OP ARGS" with numbers in "%.6g"; a drawing call gives its
// count, the points, its words and the counter on entry. Null: nowhere.
using QkGcCallTrace = void (*)(const std::string& line);
void QkGcSetCallTrace(QkGcCallTrace trace);

// ---------------------------------------------------------------- set-up
void QkGcSetColor(int element, int16_t color);  // 1 lines, 2 fills, 98 the frame
void QkGcSetLineStyle(int16_t style);
void QkGcSetPenWidth(int16_t width);
void QkGcSetSymbol(int16_t kind);
void QkGcSetSymbolHeight(float height);  // in sheet length units
// Mode 1: switch A 0 and B 1; other modes A 1 and B 0.
void QkGcSetOutputMode(int16_t mode);
// Also the widest and tallest fields (0x316, 0x15c): the frame's size.
void QkGcSetFrame(int16_t x, int16_t y, int16_t width, int16_t height);
void QkGcSetCrossing(int16_t on);
void QkGcSetMajorGrid(int16_t horizontal, int16_t vertical);
// The position an outline ended at (whole data units, as the area drawer
// gives it): recorded in the state for what follows; nothing is drawn.
void QkGcSetPosition(int16_t x, int16_t y);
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
// Markers every |frequency|-th point by the same counter; the order word
// (whether the line went first) is the caller's and changes nothing here.
void QkGcMarkers(std::span<const float> x, std::span<const float> y, int16_t frequency, int16_t order,
                 int32_t* counter);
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
// coordinates xs and ys: marching squares, joined into polylines. Level k's
// line code (the last code serves the levels after it) 10000 + 1000w + 10c
// + s sets width, colour and style. With labels non-zero each line gets its
// level, formatted by the pattern, at its middle point, in the label colour
// (-1: the line's colour). While a fill is set (QkGcSetFill) the tracers
// fill the bands between successive levels instead, the band from level k
// up with level k's handle.
void QkGcContourEven(std::span<const float> z, int nx, int ny, std::span<const float> xs, std::span<const float> ys,
                     float first, float step, int count, std::span<const int32_t> lineCodes, int16_t labels = 0,
                     const char* pattern = nullptr);
void QkGcContourList(std::span<const float> z, int nx, int ny, std::span<const float> xs, std::span<const float> ys,
                     std::span<const float> levels, std::span<const int32_t> lineCodes, int16_t labels = 0,
                     const char* pattern = nullptr);
// The same over a data-system matrix: columns first .. first + nx - 1 of the
// sheet, ny rows each; 0 when a column is missing or short.
int QkGcContourMatrix(int32_t sheet, int32_t firstColumn, int nx, int ny, std::span<const float> xs,
                      std::span<const float> ys, std::span<const float> levels, std::span<const int32_t> lineCodes,
                      int16_t labels = 0, const char* pattern = nullptr);

// ---------------------------------------------------------------- fills
// Fill styles live in a table of the state's own; a handle is an entry's
// number from 1, and handle 0 draws in the state's colours (lines in colour
// 1, a solid fill in colour 2). Preparing a style gives three handles: 1
// fills only, 2 draws the outline only, 3 both. The fill takes colour
// fillColor in pattern (0 solid) with the pattern's lines in patternColor;
// there is no outline when the line style is 0 or less or the width -1.
// An equal style gets the handles it got before; a full table gives 0.
// The option word is taken for the callers and not used.
int QkGcPrepareFillStyle(int16_t lineStyle, int16_t lineWidth, int16_t lineColor, int16_t fillColor, int16_t pattern,
                         int16_t patternColor, int16_t option, int16_t* fill, int16_t* outline, int16_t* both);
// Forgets the state's fill styles and ends its fill.
void QkGcClearFillStyles();
// Sets up the contour fill: per level the handle to fill its band with (the
// fill-only handle, or the other where there is none). Empty spans end the
// fill.
void QkGcSetFill(std::span<const int16_t> both, std::span<const int16_t> fillOnly, int16_t option);
// 1 while a fill is set up.
int QkGcFilling();
// A closed outline through the points in the state's line; a fill with a
// handle's style. Missing points are left out; fewer than three draw nothing.
void QkGcPolygon(std::span<const float> x, std::span<const float> y);
void QkGcFillPolygon(std::span<const float> x, std::span<const float> y, int16_t handle);

// ---------------------------------------------------------------- bars
// Bars at positions x[0 .. positions-1]; the values are series after series
// (the columns one after another), so a position has bars / positions of
// them. Bar (position k, series i) takes y[i·positions + k], error[the same]
// and the handles at k·series + i. With one X a bar (more bars than
// positions and x as long as y) all go position by position instead: bar
// k·series + i takes x, y, error and the handles at that index. Kinds: 0
// ungrouped, 1 stacked, 2 side by side, and 10 more for no outline (the
// fill-only handle). Bars stand on 0, or on the Y axis minimum when 0 is
// outside its range. Codes:
//   1000  per-bar handles; widths are the fraction width of the smallest
//         spacing of the positions (a tenth of the X range for a single
//         one), side-by-side bars each leaving the fraction gap of their
//         slot empty;
//   11    adjacent histogram bars: x holds the left edges, each bar edgeWidth
//         wide (with edgeWidth 0 it ends at the next edge, the last as wide
//         as the one before), one set of handles for all;
//   111   the same bars filled only, then one stepped outline, edge to edge;
//   others the state's colours.
// An error, where given and not missing, draws an error bar from the bar's
// end, with caps the symbol height. A missing position or height draws no
// bar (its slot stays, a stack goes on over it), a missing error no error
// bar. Traced as "BarChart P B KIND CODE WIDTH GAP x ... y ... [e ...]".
struct QkGcBarStyles {
  std::span<const int16_t> fill, outline, both;
};
void QkGcBarChart(int32_t positions, std::span<const float> x, std::span<const float> y,
                  std::span<const float> error, int32_t bars, float width, int16_t kind, int16_t code,
                  const QkGcBarStyles& styles, float gap, float edgeWidth);

// ---------------------------------------------------------------- arrows
// A shaft from begin to end in data coordinates in the state's line, with
// heads as the code text's digits say: the first the end's head, the second
// the start's, each 0 none, 1 open, 2 closed, 3 filled in colour 2. The head
// is headLength sheet length units long (times the scale) and its half
// width the length / ratio; a ratio not finite or <= 0 draws the shaft
// alone. The option word is taken for the callers and not used.
void QkGcArrow(float x1, float y1, float x2, float y2, float ratio, float headLength, const char* code,
               int16_t option);

// ---------------------------------------------------------------- 3D and fonts
// The 3D set-up and its switch are recorded in the state; nothing is drawn
// differently.
void QkGcSetup3D(int16_t kind, int32_t view, int16_t option);
void QkGcSwitch3D(int16_t on);
// Selects a label font into the surface (null: the current one): its height
// is the truncation of size / 72 times the state's units per inch, kept in
// the state; weight 700 when bold, else 400. 0 when no font could be made.
int QkGcSelectLabelFont(const char* face, float size, int16_t bold, int16_t italic, int16_t underline,
                        CQkDrawingSurface* surface = nullptr);

// ---------------------------------------------------------------- the axis pair
// The frame an axis pair draws in, in sheet length units: the graph frame's
// corner (graphFrameX, graphFrameY) plus scale x the origin, and scale x
// the size, rounded half away from zero. (QkGcSetFrame, the set-ups' frame
// call, also gives the widest and tallest fields 0x316 and 0x15c the
// frame's width and height.)
void QkGcSetFrameOrigin(float x, float y);
void QkGcSetFrameSize(float width, float height);
// One direction of a pair: its number format (null or empty: "%g"), range,
// first tick, step and last tick; a log direction takes decades.
struct QkGcAxisSpec {
  const char* format;
  float minimum, maximum, first, step, last;
  int16_t logarithmic;
};
// Draws what byte 0xbc selects of the pair: 2 or 4 the horizontal or the
// vertical line with its ticks and grids, 8 or 16 their labels, 0 all.
// Horizontal axes lie on the frame's bottom edge and vertical ones on its
// left edge; byte 0x16e = 1 puts the outside up or right. Lines, ticks and
// grids are in element 98's colour; grids start the offset word back from
// the line and cross the frame. Labels stand the gap word off the line in
// the colour word 0x5e (-1: measured, not drawn) and the selected font,
// formatted by the format words; custom labels replace the numbers. Each
// drawn part widens its direction's box, and a label pass leaves its widest
// label in 0x316 and its tallest in 0x15c. Both directions' systems become
// the state's.
void QkGcDrawAxisPair(const QkGcAxisSpec& horizontal, const QkGcAxisSpec& vertical);
// The label text of a value by the format words: P 1 with Q >= 2 Q - 1
// decimals, P 2 scientific, P 3 "%g", else the tick format.
std::string QkGcLabelText(int16_t p, int16_t q, const char* tickFormat, double value);
