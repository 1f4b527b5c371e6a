// REPLICATE and SHIFTCELLS (the handlers are in opcode_handlers.h): a float
// column repeated whole or value by value, and a copy of a float or text
// column with its cells shifted from a row on. ReplicateCOL, which serves
// REPLICATE, is an export (qkint.h).
#pragma once
