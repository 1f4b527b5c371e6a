// The EPS file with a TIFF preview: a DOS EPS binary file assembled from
// two exports of the sheet, an EPS part and a TIFF part, made in the
// project's temporary directory.
#pragma once

#include <cstdint>

#include "qkexport.h"  // the rows: kQkExportEpsWithTiff, kQkExportEps, kQkExportTiff ...

class CGraphView;

// The DOS EPS layout: a 30-byte header, then CR LF, the EPS part, two
// spaces and the TIFF part.
inline constexpr uint32_t kQkEpsHeaderSize = 30;
inline constexpr uint32_t kQkEpsCopyBlock = 65000;

// Exports one part of the sheet to path with the export row; 1 when written.
using QkEpsPartExport = int (*)(void* context, const char* path, int16_t row);

// Builds the destination from the view's sheet (its controller exports the
// parts). Shows the progress captions; a failure is shown in a message box
// and leaves any old destination as it was. 1 when the file was written.
int QkExportEpsWithTiff(const char* destination, CGraphView* view);
// The same with the parts made by export (tests give fake parts).
int QkExportEpsWithTiffThrough(const char* destination, QkEpsPartExport export_, void* context);
// Writes the destination from the two part files: a new file beside it,
// renamed over it only when whole. A failure is shown in a message box
// naming the step and the file; 1 when written.
int QkAssembleEpsFile(const char* epsPart, const char* tiffPart, const char* destination);

// A message box with the OK button and the application's caption, answered
// through QkRunModal.
void QkShowExportMessageBox(const char* text);
// Puts the DOS EPS writer behind export row 4 of the filter layer: the EPS
// part and a 72 dpi preview of the placeable picture (the library's start).
void QkInstallEpsWithTiffConverter();
