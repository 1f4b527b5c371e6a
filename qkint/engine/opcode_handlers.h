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

// Arithmetic with a float column operand: a new column, or for the compound
// assignments, the increments and unary plus the changed column itself. The
// scalar ^= forms store into their variable; FACTORIALl pushes a float.
int16_t fn_POWFF(), fn_POWFf(), fn_POWFl(), fn_POWfF(), fn_POWlF();
int16_t fn_MULTFF(), fn_MULTFf(), fn_MULTFl(), fn_MULTfF(), fn_MULTlF();
int16_t fn_DIVFF(), fn_DIVFf(), fn_DIVFl(), fn_DIVfF(), fn_DIVlF();
int16_t fn_MODFF(), fn_MODFl(), fn_MODlF();
int16_t fn_PLUSFF(), fn_PLUSFf(), fn_PLUSFl(), fn_PLUSfF(), fn_PLUSlF();
int16_t fn_MINUSFF(), fn_MINUSFf(), fn_MINUSFl(), fn_MINUSfF(), fn_MINUSlF();
int16_t fn_PLUS_ASNFF(), fn_PLUS_ASNFf(), fn_PLUS_ASNFl();
int16_t fn_MINUS_ASNFF(), fn_MINUS_ASNFf(), fn_MINUS_ASNFl();
int16_t fn_MULT_ASNFF(), fn_MULT_ASNFf(), fn_MULT_ASNFl();
int16_t fn_DIV_ASNFF(), fn_DIV_ASNFf(), fn_DIV_ASNFl();
int16_t fn_MOD_ASNFF(), fn_MOD_ASNFl();
int16_t fn_HAT_ASNFF(), fn_HAT_ASNFf(), fn_HAT_ASNFl();
int16_t fn_HAT_ASNff(), fn_HAT_ASNfl(), fn_HAT_ASNlf(), fn_HAT_ASNll();
int16_t fn_UPLUSF(), fn_NEGATEF(), fn_PRE_INCF(), fn_PRE_DECF(), fn_POST_INCF(), fn_POST_DECF();
int16_t fn_FACTORIALF(), fn_FACTORIALl();
// Comparisons and logical operators with a float column operand: a new
// column of 1.0 and 0.0 (NOT copies missing values and infinities).
int16_t fn_GEQFF(), fn_GEQFf(), fn_GEQFl(), fn_GEQfF(), fn_GEQlF();
int16_t fn_LEQFF(), fn_LEQFf(), fn_LEQFl(), fn_LEQfF(), fn_LEQlF();
int16_t fn_GTFF(), fn_GTFf(), fn_GTFl(), fn_GTfF(), fn_GTlF();
int16_t fn_LTFF(), fn_LTFf(), fn_LTFl(), fn_LTfF(), fn_LTlF();
int16_t fn_EQFF(), fn_EQFf(), fn_EQFl(), fn_EQfF(), fn_EQlF();
int16_t fn_NEQFF(), fn_NEQFf(), fn_NEQFl(), fn_NEQfF(), fn_NEQlF();
int16_t fn_ANDFF(), fn_ANDFf(), fn_ANDFl(), fn_ANDfF(), fn_ANDlF();
int16_t fn_ORFF(), fn_ORFf(), fn_ORFl(), fn_ORfF(), fn_ORlF();
int16_t fn_NOTF();
// ADDSEQ(n[, start, step[, k]]): a new float column of a sequence.
int16_t fn_ADDSEQf(), fn_ADDSEQfff(), fn_ADDSEQffff();

// Bracket indexing of float columns: c[i] and c[d] (a new column) read;
// c[i] = v, c[d] = v and the compound forms write and push the target (the
// long-index forms push the element's value); ++c[d] pushes the changed
// column, c[d]++ a copy from before.
int16_t fn_RHS_BRACKETFF(), fn_RHS_BRACKETFl();
int16_t fn_BR_ASSIGNFFF(), fn_BR_ASSIGNFFf(), fn_BR_ASSIGNFFl(), fn_BR_ASSIGNFlf(), fn_BR_ASSIGNFll();
int16_t fn_BR_PLUS_ASNFFF(), fn_BR_PLUS_ASNFFf(), fn_BR_PLUS_ASNFFl(), fn_BR_PLUS_ASNFlf(), fn_BR_PLUS_ASNFll();
int16_t fn_BR_MINUS_ASNFFF(), fn_BR_MINUS_ASNFFf(), fn_BR_MINUS_ASNFFl(), fn_BR_MINUS_ASNFlf(), fn_BR_MINUS_ASNFll();
int16_t fn_BR_MULT_ASNFFF(), fn_BR_MULT_ASNFFf(), fn_BR_MULT_ASNFFl(), fn_BR_MULT_ASNFlf(), fn_BR_MULT_ASNFll();
int16_t fn_BR_DIV_ASNFFF(), fn_BR_DIV_ASNFFf(), fn_BR_DIV_ASNFFl(), fn_BR_DIV_ASNFlf(), fn_BR_DIV_ASNFll();
int16_t fn_BR_MOD_ASNFFF(), fn_BR_MOD_ASNFFl(), fn_BR_MOD_ASNFll();
int16_t fn_BR_HAT_ASNFFF(), fn_BR_HAT_ASNFFf(), fn_BR_HAT_ASNFFl(), fn_BR_HAT_ASNFlf(), fn_BR_HAT_ASNFll();
int16_t fn_BR_PRE_INCFF(), fn_BR_PRE_INCFl(), fn_BR_PRE_DECFF(), fn_BR_PRE_DECFl();
int16_t fn_BR_POST_INCFF(), fn_BR_POST_INCFl(), fn_BR_POST_DECFF(), fn_BR_POST_DECFl();
// Texts: comparisons (a float column of 1.0 and 0.0, or a long for two
// scalars), joins, and the bracket forms of text columns.
int16_t fn_EQSS(), fn_EQSs(), fn_EQsS(), fn_EQss(), fn_NEQSS(), fn_NEQSs(), fn_NEQsS(), fn_NEQss();
int16_t fn_GEQSS(), fn_GEQSs(), fn_GEQsS(), fn_GEQss(), fn_LEQSS(), fn_LEQSs(), fn_LEQsS(), fn_LEQss();
int16_t fn_GTSS(), fn_GTSs(), fn_GTsS(), fn_GTss(), fn_LTSS(), fn_LTSs(), fn_LTsS(), fn_LTss();
int16_t fn_PLUSSS(), fn_PLUSSs(), fn_PLUSsS(), fn_PLUSss();
int16_t fn_PLUS_ASNSS(), fn_PLUS_ASNSs(), fn_PLUS_ASNss();
int16_t fn_RHS_BRACKETSF(), fn_RHS_BRACKETSl();
int16_t fn_BR_ASSIGNSFS(), fn_BR_ASSIGNSFs(), fn_BR_ASSIGNSls();
int16_t fn_BR_PLUS_ASNSFS(), fn_BR_PLUS_ASNSFs(), fn_BR_PLUS_ASNSls();
// Text built-ins: case changes, text to number and back, REPLACE(column,
// old text or flags, new text).
int16_t fn_UPPERCASES(), fn_UPPERCASEs(), fn_LOWERCASES(), fn_LOWERCASEs();
int16_t fn_STOFS(), fn_STOFs();
int16_t fn_FTOSF(), fn_FTOSFf(), fn_FTOSf(), fn_FTOSff();
int16_t fn_REPLACESss(), fn_REPLACESFs();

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
// POLYREG (X, Y, order[, C]): the fitted polynomial's values; C gets the
// coefficients, the constant first.
int16_t fn_POLYREGFFl();
int16_t fn_POLYREGFFlF();
// Statistics commands: regression, analysis of variance, descriptive
// statistics, frequency tables and correlations, written as result columns.
int16_t fn_REGRESSc();
int16_t fn_ANOVAc();
int16_t fn_STATSc();
int16_t fn_FREQUENCIESc();
int16_t fn_CORRELATIONSc();
// NonLinLS and its test word: nonlinear least squares.
int16_t fn_NONLINLSc();
int16_t fn__TESTCOM2c();
// Splines, smoothers and gridding: a new float column of the result; GX,
// GY and GZ are column variables that get the output positions (and GZ the
// grid too). SPLINE2D (X, Y, NOUT, GX[, YP1, YPN]); SPLINE3D (X, Y, Z,
// NXOUT, GX, NYOUT, GY[, BIG]); SMOOTHLOWESS (X, Y[, ...]) as its forms
// read; SMOOTHSAVGOL (X[, W[, D]]); SMOOTHWTAV (X, WT); SMOOTHWLS_IP (X,
// Y[, ...]); GRIDCS (X, Y, Z, NX, NY, GX, GY, GZ[, ...]).
int16_t fn_SPLINE2DFFfF(), fn_SPLINE2DFFfFff(), fn_SPLINE3DFFFlFlF(), fn_SPLINE3DFFFlFlFl();
int16_t fn_SMOOTHLOWESSFF(), fn_SMOOTHLOWESSFFf(), fn_SMOOTHLOWESSFFff(), fn_SMOOTHLOWESSFFfF();
int16_t fn_SMOOTHLOWESSFFfFff(), fn_SMOOTHLOWESSFFfFffff();
int16_t fn_SMOOTHSAVGOLF(), fn_SMOOTHSAVGOLFl(), fn_SMOOTHSAVGOLFll(), fn_SMOOTHWTAVFF();
int16_t fn_SMOOTHWLS_IPFF(), fn_SMOOTHWLS_IPFFll(), fn_SMOOTHWLS_IPFFlF(), fn_SMOOTHWLS_IPFFlFll();
int16_t fn_GRIDCSFFFffFFF(), fn_GRIDCSFFFffFFFff(), fn_GRIDCSFFFffFFFffff(), fn_GRIDCSFFFffFFFffffff();
int16_t fn_GRIDCSFFFffFFFffffffff();
int16_t fn_SORTc();  // Sort Columns = {...} by their own values or by key columns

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

// Block, row and removal commands: blocks of rows copied, deleted, inserted,
// moved and transposed; rows copied, moved, exchanged, deleted and
// inserted; columns deleted, cleared, packed and removed; sheets removed and
// cleared, files deleted, user functions removed.
int16_t fn_COPYBLOCKc(), fn_DELETEBLOCKc(), fn_INSERTBLOCKc(), fn_MOVEBLOCKc(), fn_TRANSPOSEBLOCKc();
int16_t fn_COPYROWc(), fn_MOVEROWc(), fn_EXCHANGEROWc(), fn_DELETEROWc(), fn_INSERTROWc();
int16_t fn_DELETECOLc(), fn_CLEARCOLc(), fn_PACKCOLc(), fn_REMOVECOLc();
int16_t fn_REMOVEDSc(), fn_DELETEDSc(), fn_CLEARDSc(), fn_DELETEFILEc(), fn_REMOVEFUNCTIONc();

// System and diagnostic built-ins. GETCOLNAME and GETCOLUMN read names of
// the current (or a named) sheet; the text built-ins count bytes; TESTIF
// prints, beeps and stops the run when asked; GETENV and PUTENV use the
// live environment; DOS runs a shell command; DISPLAY lists data sheets.
int16_t fn_GETCOLNAMEl(), fn_GETCOLUMNs(), fn_GETCOLUMNss();
int16_t fn_LENGTHs(), fn_STRLENs(), fn_SUBSTRsll(), fn_SUBSTRsl(), fn_STRINDEXss();
int16_t fn_TESTIFlsll(), fn_GETENVs(), fn_PUTENVs(), fn_GETQUVAPATHs(), fn_OSVERv(), fn_GETSECONDSv();
int16_t fn_SETDEBUGSTATEl();
int16_t fn_DISPLAYc(), fn_DOSc(), fn_HEAPCHECKc();
// _ZTEST_ leaves the stack as it is.
int16_t fn__ZTEST_();
// Information built-ins: what the command model holds.
int16_t fn_GETPROPERTYVALUEs(), fn_GETPROPERTYVALUEss();
int16_t fn_GETRANGEVALUESs(), fn_GETRANGEVALUESss();
int16_t fn_GETOPTIONVALUESs(), fn_GETOPTIONVALUESss();
int16_t fn_GETSUBCOMMANDNAMESs(), fn_GETNAMELISTs();
int16_t fn_GETCOMMANDINFOsSSSSS(), fn_GETCOMMANDINFOsSSSSSl();

// Application services: pause, invisible sheets, the trimmed copy of a
// column, documents and graph sheets, text files, project paths, commands
// run by name, and the built-ins without function, which give the empty
// value of their result type.
int16_t fn_PAUSEl(), fn_CREATEINVISIBLEDATASHEETs(), fn_REMOVEINVISIBLEDATASHEETs();
int16_t fn_TRIMMISSINGSF(), fn_TRIMMISSINGSS();
int16_t fn_MARKDOCUMENTASMODIFIEDsl(), fn_UPDATENUMORAGRAPHls();
int16_t fn_LOADFILEINTOSTRINGs(), fn_LOADFILEINTOSTRINGss(), fn_SETQUVAPATHss(), fn_EXECUTECOMMANDss();
int16_t fn_GETUSERSTRINGSS(), fn_GETUSERSTRINGSs(), fn_GETUSERSTRINGSSs(), fn_DISPLAYDIALOGsSS();
int16_t fn__FINDMEMLEAKl(), fn__FINDMEMLEAKsll();
// DDE built-ins (without DDE each reports it; DDEInitiate then gives 0, the
// others nothing) and the message handlers of the command library.
int16_t fn_DDEINITIATEss(), fn_DDEINITIATEsss(), fn_DDEINITIATEsssl(), fn_DDETERMINATEl(), fn_DDEENABLEl();
int16_t fn_DDEEXECUTEls(), fn_DDEADVISElss(), fn_DDEPOKElss(), fn_DDEREQUESTlss(), fn_DDEWARMlss();
int16_t fn_REGISTERMESSAGEHANDLERss(), fn_REGISTERMESSAGEHANDLERls();
int16_t fn_UNREGISTERMESSAGEHANDLERss(), fn_UNREGISTERMESSAGEHANDLERls();
// Calls into other libraries: argument 1 is the letters of every argument.
int16_t fn_CALLDLLFUNCTION_(), fn_CALLINTERFACEFUNCTION_();
// Commands that only announce themselves on the debugger output.
int16_t fn_CURRENTGRAPHc(), fn_LOADSCREENSHOWc(), fn_PRINTSCREENSHOWc();
// IMPORT: a data file read into a data sheet.
int16_t fn_IMPORTc();

// Numeric built-ins of float columns: a new column of the function's
// values (missing where the argument is), or for the tests and LENGTH a
// long. DIFF(c, k) differences k times; FIND gives the rows of the values
// that are neither 0 nor missing; MISSINGS(n) n missing values.
int16_t fn_ABSF(), fn_ACOSF(), fn_ASINF(), fn_ATANF(), fn_COSF(), fn_COSHF(), fn_EXPF();
int16_t fn_LNF(), fn_LOGF(), fn_SINF(), fn_SINHF(), fn_SQRTF(), fn_TANF(), fn_TANHF();
int16_t fn_ATAN2FF(), fn_ATAN2ff();
int16_t fn_CEILF(), fn_FLOORF(), fn_ROUNDF(), fn_TRUNCF(), fn_RADTODEGF(), fn_DEGTORADF();
int16_t fn_MISSTOREALFf(), fn_REALTOMISSFf(), fn_REPLACEFff(), fn_REPLACEFFf();
int16_t fn_CUMSUMF(), fn_DIFFF(), fn_DIFFFl();
int16_t fn_ALLFF(), fn_ANYFF(), fn_ANYMISSINGSF(), fn_FINDF(), fn_LENGTHF(), fn_LENGTHS();
int16_t fn_MISSINGSl();
// Seeded random columns (n[, seed]) of uniform and normal deviates.
int16_t fn_RANDUNIFORMl(), fn_RANDUNIFORMll(), fn_RANDNORMALl(), fn_RANDNORMALll();
// REPLICATE(c, count) and SHIFTCELLS(c, row, shift[, fill]): new columns.
int16_t fn_REPLICATEFl();
int16_t fn_SHIFTCELLSFll(), fn_SHIFTCELLSFllf(), fn_SHIFTCELLSFlll(), fn_SHIFTCELLSSll(), fn_SHIFTCELLSSlls();
// Special functions and distribution tails over scalars (a float) and
// float columns (a new column).
int16_t fn_BESSELF(), fn_BESSELFf(), fn_BESSELFff(), fn_BESSELf(), fn_BESSELff(), fn_BESSELfff();
int16_t fn_CDFCHICFf(), fn_CDFCHICFF(), fn_CDFCHICfF(), fn_CDFCHICff();
int16_t fn_CDFFCFff(), fn_CDFFCFFF(), fn_CDFFCfff();
int16_t fn_CDFINVNF(), fn_CDFINVNf();
int16_t fn_CDFINVTFf(), fn_CDFINVTFF(), fn_CDFINVTfF(), fn_CDFINVTff();
int16_t fn_CDFNF(), fn_CDFNf(), fn_CDFNCF(), fn_CDFNCf();
int16_t fn_CDFTCFf(), fn_CDFTCFF(), fn_CDFTCfF(), fn_CDFTCff();
int16_t fn_GAMMAF(), fn_GAMMAf(), fn_LOGGAMMAF(), fn_LOGGAMMAf();
int16_t fn_INCBETAFFF(), fn_INCBETAFFFf(), fn_INCBETAfff(), fn_INCBETAffff();
int16_t fn_INCGAMMAFF(), fn_INCGAMMAFFf(), fn_INCGAMMAff(), fn_INCGAMMAfff();
// Summaries of a float column: a float.
int16_t fn_MINF(), fn_MAXF(), fn_SUMF(), fn_MEANF(), fn_VARF();

// Data-sheet commands on columns and rows: transposes, conversion and fill,
// display formats, inserted and respecified columns, unstacking; and
// REVERSE, a column with its rows in reverse order.
int16_t fn_TRANSPOSECOLc(), fn_TRANSPOSEROWc();
int16_t fn_CONVERTc(), fn_FILLNUMCOLc();
int16_t fn_FORMATCOLc(), fn_DEFAULTFORMATDSc(), fn_INSERTCOLc(), fn_MODIFYCOLSPECSc();
int16_t fn_UNSTACKCOLc();
int16_t fn_REVERSEF(), fn_REVERSES();
// Data sheets as text and as files: PRINTDS, EXPORTDS, RENAMEDS, SAVEDS, LOADDS.
int16_t fn_PRINTDSc(), fn_EXPORTDSc(), fn_RENAMEDSc(), fn_SAVEDSc(), fn_LOADDSc();
