// The command library: the application's command names and objects that
// scripts reach by name.
#pragma once

// Non-zero when the word names one of the application's commands (letter
// case aside). The registry starts empty.
int CmdIsCommand(const char* name);
// Hosts and plug-ins register their command names; a name given twice is
// kept once.
void CmdRegisterCommand(const char* name);

// The interpreter tells the command library that a script run ended.
void CmdEndRun();
int CmdGetRunEndCount();  // runs ended so far
