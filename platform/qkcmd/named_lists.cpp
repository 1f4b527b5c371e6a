// The named lists that libraries register at load.
#include <map>
#include <string>

#include "qkcmd.h"

namespace {

std::map<std::string, CmdNamedList>& Lists() {
  static std::map<std::string, CmdNamedList> lists;
  return lists;
}

}  // namespace

int CmdRegisterNamedList(const CmdNamedList& list) {
  if (!list.name || !*list.name) return 0;
  // A second list of the same name overwrites the first in its map node, so pointers from
  // CmdFindNamedList stay valid and show the new contents.
  Lists()[list.name] = list;
  return 1;
}

const CmdNamedList* CmdFindNamedList(const char* name) {
  if (!name) return nullptr;
  auto it = Lists().find(name);
  return it == Lists().end() ? nullptr : &it->second;
}
