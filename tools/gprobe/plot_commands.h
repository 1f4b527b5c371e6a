// gprobe's lines of the plot classes (tools/gprobe/plot_commands.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qkcmd.h"

using PlotObjectFinder = std::function<CQkCmdObject*(const std::string& path)>;
// Runs the line when it is one of these; *handled tells. Gives "" or what
// was wrong.
std::string RunPlotCommand(const std::vector<std::string>& words, const PlotObjectFinder& find, bool* handled);
