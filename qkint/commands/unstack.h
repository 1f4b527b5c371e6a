// UNSTACKCOL, which cuts one column into consecutive row blocks, each stored
// as a column of a destination list, and REVERSE; both copy rows with
// ExtractRows. UnstackColCommand and UnstackColumnByNumber are in qkint.h.
#pragma once

#include <cstdint>

#include "qkdsys.h"

struct COLLIST;

// A new column of the source's type holding rows first..last, or rows
// last..first in reverse order when last < first (last is cut to the
// length). Null when first lies beyond the length (status 0), memory is
// short (20046) or a block cannot be reached (75).
COL* ExtractRows(const COL* column, int32_t first, int32_t last, int* status);

// The work of UNSTACKCOL on parsed lists: every failure is reported at the
// line and column with the message text. 1, or 0 after an error (a warning
// alone still gives 1).
int UnstackColumn(const ColumnRefList* source, const COLLIST* destination, const COLLIST* lengths,
                  const char* messageText, int line, int column);
