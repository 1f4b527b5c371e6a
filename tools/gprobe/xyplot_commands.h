// gprobe's lines of the error-bar, high-low, vector and histogram plots
// (tools/gprobe/xyplot_commands.cpp).
#pragma once

#include <string>
#include <vector>

#include "plot_commands.h"

// Runs the line when it is one of these; *handled tells. Gives "" or what
// was wrong.
std::string RunXyPlotCommand(const std::vector<std::string>& words, const PlotObjectFinder& find, bool* handled);
