// gprobe's lines of the axis, label and title drawing: paint, draw,
// bounds, hit tests, title texts and places, column descriptions and the
// current data sheet.
#pragma once

#include <string>
#include <vector>

#include "graph_commands.h"
#include "qkgsys.h"

// The object's one drawer (made on first use, with the probe's controller
// as its host; null when it makes none). Other lines that need the drawer
// of an object take it from here.
CQkCmdItem* ProbeDrawerOf(CQkGraphObject* object);
// Texts are drawn with the window system's fonts: made when first needed.
void ProbeEnsureGuiApplication();
// Drops the drawers (and the window system) before the probe ends.
void EndAxisCommands();
// Runs the line when it is one of these; *handled tells. "" or what was wrong.
std::string RunAxisCommand(const std::vector<std::string>& words, const GraphObjectFinder& find, bool* handled);
