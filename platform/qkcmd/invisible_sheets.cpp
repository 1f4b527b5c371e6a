// Invisible data sheets that scripts make and remove by name. Only sheets
// made here are removed through here, so a script never takes away a
// sheet a computation or the user holds.
#include <algorithm>
#include <vector>

#include "qkcmd.h"
#include "qkdsys.h"

namespace {

std::vector<int>& Recorded() {
  static std::vector<int> sheets;
  return sheets;
}

uint16_t DataSet(int kind) {
  uint16_t set = 0;
  return DsOpenDataSet(kind, &set) == 0 ? set : 0;
}

bool NameInUse(const char* name) {
  return DsFindSheetByName(DataSet(kDsMainKind), name) > 0 || DsFindSheetByName(DataSet(kDsSecondKind), name) > 0;
}

}  // namespace

int CmdCreateInvisibleDataSheet(const char* name, int16_t* number) {
  if (number) *number = 0;
  if (!name || !DsIsValidSheetName(name) || NameInUse(name)) return 0;
  int16_t sheet = 0;
  if (DsNewDataSheet(DataSet(kDsSecondKind), name, &sheet, -1) != 0) return 0;
  Recorded().push_back(sheet);
  if (number) *number = sheet;
  return 1;
}

int CmdGetInvisibleSheetId(const char* name) {
  if (!name || !*name) return 0;
  auto& recorded = Recorded();
  // A recorded sheet that went some other way is forgotten.
  std::erase_if(recorded, [](int sheet) { return !DsSheetExists(sheet); });
  int32_t sheet = DsFindSheetByName(DataSet(kDsSecondKind), name);
  return std::find(recorded.begin(), recorded.end(), sheet) != recorded.end() ? sheet : 0;
}

int CmdRemoveInvisibleDataSheet(int sheet) {
  auto& recorded = Recorded();
  auto it = std::find(recorded.begin(), recorded.end(), sheet);
  if (it == recorded.end()) return 0;
  recorded.erase(it);
  return DsRemoveDataSheet(sheet, 0) == 0 ? 1 : 0;
}
