// gprobe's commands of the graph command library: axis scaling, column
// specifications and the legacy runner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qkcmd.h"

// Finds an object by path, or fails the line itself.
using GraphObjectFinder = std::function<CQkCmdObject*(const std::string& path)>;

// Runs "scale ...", "colspec ..." and "legacy ..." lines; gives "" or what
// was wrong.
std::string RunGraphCommand(const std::vector<std::string>& words, const GraphObjectFinder& find);
