// gprobe's lines of trackers and drops: the trackers the drawers make and
// the drags they follow, dragged data over a graph and its drop, and the
// objects that take a point.
#pragma once

#include <string>
#include <vector>

#include "graph_commands.h"

// Runs the line when it is one of these; *handled tells. Gives "" or what
// was wrong.
std::string RunTrackCommand(const std::vector<std::string>& words, const GraphObjectFinder& find, bool* handled);
