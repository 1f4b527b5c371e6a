// gprobe's graphics-output commands and its trace surface.
#pragma once

#include <string>
#include <vector>

// Runs "trace ..." and "gc ..." lines; gives "" or what was wrong.
std::string RunGcCommand(const std::vector<std::string>& words);
// Forgets the trace surface and the task's work record.
void EndGcCommands();
