// gprobe's lines of a plot's extent along an axis, as the axes' range
// computation asks for it (tools/gprobe/bar_commands.cpp).
#pragma once

#include <string>
#include <vector>

#include "graph_commands.h"

// Runs the line when it is one of these; *handled tells. Gives "" or what
// was wrong.
std::string RunBarCommand(const std::vector<std::string>& words, const GraphObjectFinder& find, bool* handled);
