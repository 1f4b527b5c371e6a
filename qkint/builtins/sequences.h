// ADDSEQ: float columns of arithmetic sequences (the handlers are in
// opcode_handlers.h). The sequence's running value and step are the
// element-loop state's sum and step, kept in double; each cell is the
// running value rounded to a float.
#pragma once
