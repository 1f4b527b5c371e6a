// The graph command library: linear axis scaling, column specifications and
// the report of pending numeric errors.
#pragma once

#include <cstdint>
#include <string_view>

// Scales a linear axis. Each end comes from its code: 0 the stored value
// (*minimum, *maximum), 1 or 2 the data's own end, 3 the other end; the
// first and last ticks are stored (code 0) or the ends. Equal ends become
// 0.5v and 1.5v (-1 and 1 for 0). A non-zero end code widens its end by its
// margin times the range. The major interval is the stored one (code 0 in
// interval mode), the range over the first count (code 0 otherwise, count
// above 0; the ends stay as they are), or else the 1, 2 or 5 times a power of
// ten nearest a tenth of the range; then automatic ends round outward to it
// and automatic ticks inward. A forced minimum replaces the minimum first.
void QkLinearAxisScaling(float dataMinimum, float dataMaximum, float* minimum, float* maximum, float* firstTick,
                         float* lastTick, float* major, int16_t* firstCount, int16_t secondCount, int16_t intervalMode,
                         float smallestPositive, int16_t minimumCode, int16_t maximumCode, int16_t firstTickCode,
                         int16_t lastTickCode, int16_t majorCode, int16_t forcedFlag, float forcedMinimum,
                         float minimumMargin, float maximumMargin);

// A sheet by name and the first column the text names (a name, case
// ignored, or \N): 0 with both numbers, 1 without the sheet, 2 without the
// column.
int QkParseColumnSpec(const char* sheetName, const char* columnText, int16_t* sheet, int16_t* column);

// Reports each message of the task's numeric error table once, in order,
// then empties the table and clears the error word. The text is the
// messages' argument (each entry's module when empty).
void QkReportPendingErrors(std::string_view text);
