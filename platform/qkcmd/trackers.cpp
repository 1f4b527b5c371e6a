// Type ids by name and the tracker base.
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "qkcmd.h"

namespace {

std::vector<std::string>& TypeNames() {
  static std::vector<std::string> names;
  return names;
}

int32_t FindType(const char* name) {
  const auto& names = TypeNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (strcasecmp(names[i].c_str(), name) == 0) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

int32_t CmdRegisterType(const char* typeName) {
  if (!typeName || !*typeName) return -1;
  if (int32_t known = FindType(typeName); known >= 0) return known;
  TypeNames().emplace_back(typeName);
  return static_cast<int32_t>(TypeNames().size() - 1);
}

int32_t CmdGetTypeId(const char* typeName) { return typeName && *typeName ? FindType(typeName) : -1; }

CQkSheetController* CQkCmdTracker::GetHost() {
  CQkCmdItem* item = GetItem();
  return item ? item->GetHost() : nullptr;
}

CQkGraphObject* CQkCmdTracker::GetGraphObject() {
  CQkCmdItem* item = GetItem();
  return item ? item->GetGraphObject() : nullptr;
}

int16_t CQkCmdTracker::SetTrackerState(int16_t state) { return std::exchange(state_, state); }
