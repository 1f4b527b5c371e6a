/*
 * Gives two fixed-size array records their start values and copying: each copy constructor hands
 * over to its assignment operator, which copies element by element, and new colour records start
 * out black.
 */
#include <algorithm>

#include "qkcmd.h"

CQkFaceNames::CQkFaceNames() = default;
CQkFaceNames::CQkFaceNames(const CQkFaceNames& other) { *this = other; }
CQkFaceNames& CQkFaceNames::operator=(const CQkFaceNames& other) {
  if (this != &other) std::copy(std::begin(other.names), std::end(other.names), names);
  return *this;
}

CQkColors16::CQkColors16() { std::fill(std::begin(colors), std::end(colors), RGB(0, 0, 0)); }
CQkColors16::CQkColors16(const CQkColors16& other) { *this = other; }
CQkColors16& CQkColors16::operator=(const CQkColors16& other) {
  std::copy(std::begin(other.colors), std::end(other.colors), colors);
  return *this;
}
