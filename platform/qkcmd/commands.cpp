#include <string>
#include <unordered_set>

#include "qkcmd.h"

namespace {

// Command names are looked up by their folded form: scripts spell them in
// any letter case.
std::string Folded(const char* name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return key;
}

std::unordered_set<std::string>& Registry() {
  static std::unordered_set<std::string> names;
  return names;
}

}  // namespace

int CmdIsCommand(const char* name) { return name && Registry().count(Folded(name)) ? 1 : 0; }

void CmdRegisterCommand(const char* name) {
  if (name && *name) Registry().insert(Folded(name));
}

namespace {

int g_runsEnded = 0;

}  // namespace

void CmdEndRun() { ++g_runsEnded; }

int CmdGetRunEndCount() { return g_runsEnded; }
