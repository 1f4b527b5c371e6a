// The command and object-registry library: the application's command names
// and the small records that drawing attributes are exchanged in.
#pragma once

#include <string>

#include "win/win.h"

// Non-zero when the word names one of the application's commands (letter
// case aside). The registry starts empty.
int CmdIsCommand(const char* name);
// Hosts and plug-ins register their command names; a name given twice is
// kept once.
void CmdRegisterCommand(const char* name);

// Four font faces, selected by the markup codes as faces 1-4.
class CQkFaceNames {
 public:
  CQkFaceNames();
  CQkFaceNames(const CQkFaceNames& other);
  CQkFaceNames& operator=(const CQkFaceNames& other);
  std::string names[4];
};

// Sixteen colours, the custom colours of colour indices 16-31. A new record
// is all black.
class CQkColors16 {
 public:
  CQkColors16();
  CQkColors16(const CQkColors16& other);
  CQkColors16& operator=(const CQkColors16& other);
  COLORREF colors[16];
};

// The interpreter tells the command library that a script run ended.
void CmdEndRun();
int CmdGetRunEndCount();  // runs ended so far
