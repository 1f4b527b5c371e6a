// The controller's reserved operations, which do nothing.
#include "sheet_internal.h"

void CQkGraphSheetController::ReservedOperationA() {}
void CQkGraphSheetController::ReservedOperationB() {}
void CQkGraphSheetController::ReservedOperationC() {}
