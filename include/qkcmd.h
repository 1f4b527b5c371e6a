// The command and object-registry library: the small records that drawing
// attributes are exchanged in.
#pragma once

#include <string>

#include "win/win.h"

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
