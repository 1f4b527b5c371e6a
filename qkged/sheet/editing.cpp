// The editing, arrangement, clipboard and rendering operations, which
// answer 0 or do nothing until they are built.
#include "sheet_internal.h"

// ---------------------------------------------------------------- editing and arrangement

int CQkGraphSheetController::InsertOleObject() { return 0; }
int CQkGraphSheetController::InsertOverlay() { return 0; }
int CQkGraphSheetController::BringForward() { return 0; }
int CQkGraphSheetController::BringToFront() { return 0; }
int CQkGraphSheetController::SendBackward() { return 0; }
int CQkGraphSheetController::SendToBack() { return 0; }

// ---------------------------------------------------------------- clipboard, rendering and export

int CQkGraphSheetController::ExportThroughMetafile(const char*, int16_t) { return 0; }

void CQkGraphSheetController::ReservedOperationA() {}
void CQkGraphSheetController::ReservedOperationB() {}
void CQkGraphSheetController::ReservedOperationC() {}
