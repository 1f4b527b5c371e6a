// The page size a sheet gets when its own size is automatic. Without a
// printer set-up to ask, every sheet gets landscape letter.
#include "qkcmd.h"

int CmdGetPageSize(CQkCmdObject*, float* width, float* height) {
  if (!width || !height) return 0;
  *width = 11.0f;
  *height = 8.5f;
  return 1;
}
