// gprobe's side of the 2D-graph plug-in: the library opened by its absolute
// path, started and bound, and the lines that look at what it made.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qkcmd.h"

// Opens the plug-in (its classes register as it loads); unless bare, starts
// it (INITQKEXTENSION) and binds its handlers into a registry of the
// probe's own. "" or what went wrong.
std::string LoadPlugin(bool bare);
// Ends what LoadPlugin started (EXITQKEXTENSION, the registry); the library
// stays open, as the host leaves it.
void EndPlugin();

// The probe's controller of the root sheet: it counts the redraws asked of
// it, and its converter maps sheet coordinates 1:1.
CQkSheetController* PluginProbeController();

// Lines of other files may add to "info PATH": called after the common
// lines with the object, printing lines of their own.
using InfoLines = std::function<void(CQkCmdObject* object)>;
void AddInfoLines(InfoLines lines);

using PluginObjectFinder = std::function<CQkCmdObject*(const std::string& path)>;
// Runs "bindings", "gallery ...", "tree ...", "raw ...", "info ...",
// "delete ...", "state ..." and "redraws ..." lines; gives "" or what was
// wrong. The words are the line's; the root is the probe's.
std::string RunPluginCommand(const std::vector<std::string>& words, const PluginObjectFinder& find,
                             CQkCmdObject* root);
bool IsPluginCommand(const std::string& word);
