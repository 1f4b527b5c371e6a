// How the host shows messages and progress on standard error.
#pragma once

#include <string>
#include <string_view>

#include "qkutl.h"

// "FILE:LINE:COL: error N: TEXT", "FILE:LINE: ..." without a column,
// "FILE: ..." without a position (a line of 0 or below); the text on one line.
std::string FormatMessageLine(std::string_view file, const UtlMessage& message);

// The file that messages are reported against, "<text>" for -e texts.
void SetReportFile(std::string file);
// Gives the file whose code is compiling or running ("" for none); it names
// the reports while there is one.
void SetSourceFileProvider(const char* (*provider)());
void InstallHostSink();
void InstallProgress();
void InstallBeep();  // the beep is heard only on a terminal
// Ctrl-C asks for a user break; a second one before the first was seen ends
// the program.
void InstallBreakHandler();
inline constexpr int kUserBreakMessage = 20273;
// Whether a Ctrl-C came since the last call, taking a break still pending;
// reported tells whether the user-break message was shown since then.
bool TakeInterrupt(bool* reported);
