// Row expressions and selection vectors. Commands select rows by a row list
// or by "if (condition)", a condition evaluated over a sheet's rows into a
// float column (a row mask) that selects the rows whose value is neither 0.0
// nor missing. GENERATEROWEXPRSELVEC (qkint.h) turns either into a vector.
#pragma once

#include <cstdint>

#include "qkint.h"

struct COL;
struct CodeUnit;
struct ColumnList;

// The text from the "(" of a row expression ("if" under the name compare,
// blanks, then "("), or null for a row list (also for a blank text). "if"
// followed by anything but "(" is error 76 and null.
const char* ParseRowExpression(const char* text, int16_t* error);
// Evaluates the condition in the running unit, leaving its column on the
// argument stack. 1 on success; 0 after the run's messages, or 173 when it
// gave no float column.
int RunRowExpression(const char* text);
// What running a condition adds to the running unit (the records its
// compile declares, the temporaries it makes, the names it pools) is given
// back when the scope ends, so that a command run in a loop leaves the unit
// as it found it. The condition's column must be off the stack by then.
class RowExpressionScope {
 public:
  RowExpressionScope();
  ~RowExpressionScope();
  RowExpressionScope(const RowExpressionScope&) = delete;
  RowExpressionScope& operator=(const RowExpressionScope&) = delete;

 private:
  CodeUnit* unit_;
  uint32_t variables_ = 0, temporaries_ = 0, names_ = 0;
  uint16_t declared_ = 0;
};
// The column the top argument names, or null. When the list holds that
// column, the argument is replaced by a copy that later walks of it read
// while the command changes the sheet; the column named is the result.
COL* TakeRowMask(const ColumnList* list);
// Deletes ('D') or inserts an empty row before ('I') every row the mask on
// top of the argument stack selects, in every column of the sheet, all in
// one edit; the mask's entry then goes. A break (20273) or a bad block (75)
// while the mask is read, or the data system's refusal (reported at the
// current line), leaves the sheet as it was. 1, or 0.
int InsertDeleteSelectedRows(int32_t sheet, char mode);
// Sets the rows of each range to 1.0 in the vector. 1, or 0 after 75 (no
// vector or ranges, or a vector of length 0) or 100 (a row outside it).
int MarkRangesInVector(COL* vector, const ColRowRangeList* ranges);
// vector := 1.0 where the vector or the mask is neither 0.0 nor missing,
// else 0.0; the lengths must be equal (157). 1 or 0.
int OrColumnsInto(COL* vector, COL* mask);
