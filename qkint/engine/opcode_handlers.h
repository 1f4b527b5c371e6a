// Declarations of the opcode handlers that opcodes.inc names.
#pragma once

#include <cstdint>

// Assignment with an untyped side: 2 destination, 1 source.
int16_t fn_ASSIGNUU();
// String assignment: 2 destination, 1 source.
int16_t fn_ASSIGNss();
// Column assignment: 2 destination, 1 source column or scalar.
int16_t fn_ASSIGNFF();
int16_t fn_ASSIGNSS();
int16_t fn_ASSIGNFf();
int16_t fn_ASSIGNFl();
int16_t fn_ASSIGNSs();
// Bracket assignment with an untyped destination: 3 destination, 2 index,
// 1 value.
int16_t fn_BR_ASSIGNUUU();
// CURRENTDSNAME: the current data sheet's name, pushed as a string.
int16_t fn_CURRENTDSNAMEv();
// PRINTCOL of (sheet, column), (sheet, name) and a column specification of
// the current sheet; the last printed column's length is pushed.
int16_t fn_PRINTCOLll();
int16_t fn_PRINTCOLls();
int16_t fn_PRINTCOLs();

// Statistics built-ins. median: the valid values' median (f); valid: their
// count (l). SORTFVEC (X[, OUT]) and SORT2FVEC (X, Y[, OX, OY]) store the
// sorted valid values in X (and Y) or the output variables and give the
// number of values or rows dropped.
int16_t fn_MEDIANF();
int16_t fn_VALIDF();
int16_t fn_SORTFVECF();
int16_t fn_SORTFVECFF();
int16_t fn_SORT2FVECFF();
int16_t fn_SORT2FVECFFFF();

// Commands; each finds its text as argument 1 and its column as argument 2.
// PRINT prints the scalar below them instead (a Print item's value).
int16_t fn_PRINTc();
int16_t fn_SHOWc();         // the listing the first word of its text names
int16_t fn__TESTCOM1c();    // does nothing
int16_t fn___PARSECOM_c();  // an application command: its name is argument 3

// Script files and texts run from a script. The ExecuteScriptFile forms post
// the file's run, which comes after the running script; ExecuteString
// compiles and runs its statements at once in the running unit.
int16_t fn_EXECUTESCRIPTFILEs();    // (name)
int16_t fn_EXECUTESCRIPTFILEsl();   // (name, keep output)
int16_t fn_EXECUTESCRIPTFILEssl();  // (name, output file, clear globals)
int16_t fn_EXECUTESCRIPTFILEsll();  // (name, output named after it, clear globals)
int16_t fn_EXECUTESTRINGs();
int16_t fn_REDIRECTOUTPUTc();  // FILE = name [TRACE] redirects the output, OFF ends it

// Column commands: whole columns copied, moved, appended, stacked and
// exchanged between the places two column groups name.
int16_t fn_COPYCOLc();
int16_t fn_MOVECOLc();
int16_t fn_APPENDCOLc();
int16_t fn_STACKCOLc();
int16_t fn_EXCHANGECOLc();
