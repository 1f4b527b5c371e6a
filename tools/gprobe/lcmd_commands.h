// gprobe's line of the older command set's commands:
//   lcmd COMMAND TARGET ID=TEXT...  the command's parameters by id, then its
//                                   handler on the object at TARGET
#pragma once

#include <string>
#include <vector>

#include "graph_commands.h"

// Runs the line when it is an lcmd line; *handled tells. Gives "" or what
// was wrong.
std::string RunLegacyCommandLine(const std::vector<std::string>& words, const GraphObjectFinder& find, bool* handled);
