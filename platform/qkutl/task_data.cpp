#include "qkutl.h"

QkTaskData* UtlGetTaskData() {
  static QkTaskData data{nullptr, nullptr, UtlAlloc, UtlFree, UtlRealloc};
  return &data;
}
