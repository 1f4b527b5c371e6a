// gprobe's lines of the curve-fit plots (tools/gprobe/fit_commands.cpp).
#pragma once

#include <string>
#include <vector>

#include "plot_commands.h"

// Runs the line when it is one of these; *handled tells. Gives "" or what
// was wrong.
std::string RunFitCommand(const std::vector<std::string>& words, const PlotObjectFinder& find, bool* handled);
