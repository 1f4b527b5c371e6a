// gprobe's lines of the 2D graph: axis ranges and texts, set-ups,
// converters, frame styles and pictures.
#pragma once

#include <string>
#include <vector>

#include "graph_commands.h"

// Runs the line when it is one of these; *handled tells. Gives "" or what
// was wrong.
std::string RunGraph2DCommand(const std::vector<std::string>& words, const GraphObjectFinder& find, bool* handled);
