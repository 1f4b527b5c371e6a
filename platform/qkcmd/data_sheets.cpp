// Data sheets by name, over the data system: visible sheets in the main data
// set, the invisible sheets of computations in the second. Only invisible
// sheets this library made can be removed through it, so a computation's
// clean-up never takes a user's sheet.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "catalogue_internal.h"
#include "qkcmd.h"
#include "qkdsys.h"

namespace {

std::vector<int>& Made() {
  static std::vector<int> made;
  return made;
}

uint16_t DataSet(int kind) {
  uint16_t set = 0;
  return DsOpenDataSet(kind, &set) == 0 ? set : 0;
}

int FindIn(int kind, const char* name) {
  int32_t sheet = DsFindSheetByName(DataSet(kind), name);
  return sheet > 0 ? sheet : 0;
}

}  // namespace

int CmdNewDataSheet(const char* name) {
  uint16_t dataSet = 0;
  if (int code = DsOpenDataSet(kDsMainKind, &dataSet)) return -std::abs(code);
  int16_t sheet = 0;
  if (int code = DsNewDataSheet(dataSet, name, &sheet, -1)) return -std::abs(code);
  return sheet;
}

int CmdNewDataSheet(const char* name, int visible, int16_t* number) {
  if (number) *number = 0;
  if (!name || !*name) return kDsBadSheetName;
  uint16_t set = DataSet(visible ? kDsMainKind : kDsSecondKind);
  int16_t sheet = 0;
  if (int status = DsNewDataSheet(set, name, &sheet, -1)) return status;
  if (number) *number = sheet;
  return 0;
}

int CmdFindDataSheet(const char* name) {
  if (!name || !*name) return 0;
  int sheet = FindIn(kDsMainKind, name);
  return sheet ? sheet : FindIn(kDsSecondKind, name);
}

int CmdNewInvisibleSheet(const char* name) {
  if (!name || !*name || CmdFindDataSheet(name)) return 0;
  int16_t sheet = 0;
  if (CmdNewDataSheet(name, 0, &sheet) != 0) return 0;
  Made().push_back(sheet);
  return sheet;
}

int CmdRemoveInvisibleSheet(int number) {
  auto& made = Made();
  auto it = std::find(made.begin(), made.end(), number);
  if (it == made.end()) return 0;
  made.erase(it);
  return DsRemoveDataSheet(number, 0) == 0 ? 1 : 0;
}

int CmdGetCurrentDataSheet() {
  const CmdEngineHooks& hooks = CmdGetEngineHooks();
  int sheet = hooks.fetchCurrentDataSheet ? hooks.fetchCurrentDataSheet() : 0;
  return sheet > 0 ? sheet : 0;
}

int CmdCompareWithCurrentSheet(const char* name) {
  int current = CmdGetCurrentDataSheet();
  if (!name || current <= 0) return 1;
  char buffer[64] = {};
  if (DsSheetNameByNumber(current, buffer) != 0) return 1;
  return CmdEqualsFolded(buffer, name) ? 0 : 1;
}
