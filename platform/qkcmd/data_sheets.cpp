// Data sheets the application makes for its libraries.
#include <cstdlib>

#include "qkcmd.h"
#include "qkdsys.h"

int CmdNewDataSheet(const char* name) {
  uint16_t dataSet = 0;
  if (int code = DsOpenDataSet(kDsMainKind, &dataSet)) return -std::abs(code);
  int16_t sheet = 0;
  if (int code = DsNewDataSheet(dataSet, name, &sheet, -1)) return -std::abs(code);
  return sheet;
}
