/*
 * Keeps a list of named commands with their handlers and runs one of them by name with a text
 * argument. Registering and running look names up through a compare function that can be replaced,
 * while unregistering and CmdCommandExistsFolded stay with the folded comparison whatever is set.
 * A command may be listed without a handler; running it is then reported as not available. Ended
 * runs are counted, and ending one flushes a redirect file.
 */
#include <string>
#include <utility>
#include <vector>

#include "catalogue_internal.h"
#include "qkcmd.h"
#include "qkutl.h"

namespace {

// Bytes are compared unsigned, so those above 0x7F sort after ASCII on every platform. Only A to Z
// are folded.
int FoldedCompare(const char* first, const char* second) {
  auto a = reinterpret_cast<const unsigned char*>(first);
  auto b = reinterpret_cast<const unsigned char*>(second);
  for (;; ++a, ++b) {
    unsigned char x = *a >= 'A' && *a <= 'Z' ? static_cast<unsigned char>(*a + ('a' - 'A')) : *a;
    unsigned char y = *b >= 'A' && *b <= 'Z' ? static_cast<unsigned char>(*b + ('a' - 'A')) : *b;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

CmdNameCompareFn g_compare = FoldedCompare;

struct Command {
  std::string name;
  CmdCommandHandler handler;
};

std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

Command* FindCommand(const char* name) {
  if (!name) return nullptr;
  for (Command& command : Registry())
    if (g_compare(command.name.c_str(), name) == 0) return &command;
  return nullptr;
}

}  // namespace

// Returns the function used until now so that the caller can put it back; null restores
// FoldedCompare.
CmdNameCompareFn CmdSetNameCompare(CmdNameCompareFn compare) {
  return std::exchange(g_compare, compare ? compare : FoldedCompare);
}

int CmdCompareNames(const char* first, const char* second) { return g_compare(first ? first : "", second ? second : ""); }

int CmdIsCommand(const char* name) { return FindCommand(name) ? 1 : 0; }

// A null handler for a known name leaves the old handler in place; for a new name it lists the
// command without one.
void CmdRegisterCommand(const char* name, CmdCommandHandler handler) {
  if (!name || !*name) return;
  if (Command* known = FindCommand(name)) {
    if (handler) known->handler = handler;
    return;
  }
  Registry().push_back({name, handler});
}

int CmdUnregisterCommand(const char* name) {
  auto& commands = Registry();
  for (auto it = commands.begin(); it != commands.end(); ++it)
    if (name && CmdEqualsFolded(it->name, name)) {
      commands.erase(it);
      return 1;
    }
  return 0;
}

void CmdReportNotAvailable(const char* name) {
  // The text is the whole message: the name goes in as data, never as a format.
  UtlReportMessage(346, std::string("ERROR: The application command \"") + (name ? name : "") + "\" is not available.");
}

std::vector<std::string> CmdRegisteredCommandNames() {
  std::vector<std::string> names;
  for (const Command& command : Registry()) names.push_back(command.name);
  return names;
}

bool CmdCommandExistsFolded(const char* name) {
  for (const Command& command : Registry())
    if (name && CmdEqualsFolded(command.name, name)) return true;
  return false;
}

// Returns the handler's result, or -1 after the report. The handler gets the name as the caller
// spelled it, and an empty string for null text.
int CmdRunCommandText(int column, const char* text, const char* name) {
  Command* command = FindCommand(name);
  if (!command || !command->handler) {
    CmdReportNotAvailable(name);
    return -1;
  }
  return command->handler(column, text ? text : "", name);
}

namespace {

int g_runsEnded = 0;

}  // namespace

void CmdEndRun() {
  ++g_runsEnded;
  // What a run wrote to a redirect file is on disk when the run is over.
  if (auto* file = dynamic_cast<CQkOutputFile*>(UtlGetRedirectTarget())) file->Flush();
}

int CmdGetRunEndCount() { return g_runsEnded; }
