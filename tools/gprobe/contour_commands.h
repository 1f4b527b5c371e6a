// gprobe's lines of the contour and area plots (tools/gprobe/contour_commands.cpp).
#pragma once

#include <string>
#include <vector>

#include "plot_commands.h"

// Runs the line when it is one of these; *handled tells. Gives "" or what
// was wrong.
std::string RunContourCommand(const std::vector<std::string>& words, const PlotObjectFinder& find, bool* handled);
