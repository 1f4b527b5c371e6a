// The editing, arrangement, clipboard and rendering operations, which
// answer 0 or do nothing until they are built.
#include "sheet_internal.h"

// ---------------------------------------------------------------- editing and arrangement

int CQkGraphSheetController::CutSelection() { return 0; }
int CQkGraphSheetController::CopySelection() { return 0; }
int CQkGraphSheetController::Paste() { return 0; }

// ---------------------------------------------------------------- clipboard, rendering and export

int CQkGraphSheetController::FillClipboardData(CQkObject*, CQkGraphObject*) { return 0; }
int CQkGraphSheetController::CacheMetafilePicture(CQkObject*, CQkGraphObject*) { return 0; }
int CQkGraphSheetController::CopySheetToClipboard() { return 0; }

void CQkGraphSheetController::ReservedOperationA() {}
void CQkGraphSheetController::ReservedOperationB() {}
void CQkGraphSheetController::ReservedOperationC() {}
