// The lcmd line: fills the current parameters by id and calls the command's
// page handler, as a command text naming the command would after parsing.
#include "lcmd_commands.h"

#include <charconv>

#include "qkcmd.h"

std::string RunLegacyCommandLine(const std::vector<std::string>& w, const GraphObjectFinder& find, bool* handled) {
  *handled = !w.empty() && w[0] == "lcmd";
  if (!*handled) return "";
  if (w.size() < 3) return "lcmd takes a command, a target and ID=TEXT pairs";
  CQkPropertyPageDef* page = CmdFindPageByCommand(w[1].c_str());
  if (!page || page->GetKind() != kCmdPageHandler || !page->GetHandler()) return "no command " + w[1];
  std::vector<CmdParameterPair> pairs;
  for (size_t i = 3; i < w.size(); ++i) {
    size_t equals = w[i].find('=');
    unsigned id = 0;
    auto [end, error] = std::from_chars(w[i].data(), w[i].data() + equals, id);
    if (equals == std::string::npos || error != std::errc() || end != w[i].data() + equals || id < 1 || id > 65535)
      return "not ID=TEXT: " + w[i];
    pairs.push_back({static_cast<uint16_t>(id), w[i].substr(equals + 1)});
  }
  CQkCmdObject* target = find(w[2]);
  CmdSetCurrentParameters(pairs);
  page->GetHandler()(target);
  CmdSetCurrentParameters({});
  return "";
}
