// Work arrays of the numerical library that free themselves on every way
// out of a routine, through NumFree, so their pointers end up null.
#pragma once

#include <cstddef>

#include "numerics/num_frame.h"

template <class T>
class NumArray {
 public:
  NumArray() = default;
  ~NumArray() { NumFree(&data_); }
  NumArray(const NumArray&) = delete;
  NumArray& operator=(const NumArray&) = delete;

  // n zero-filled elements (room for one when n is 0); false when memory is
  // short.
  bool Allocate(size_t n) {
    NumFree(&data_);
    data_ = static_cast<T*>(NumAllocZeroed(n ? n : 1, sizeof(T)));
    return data_ != nullptr;
  }
  T* get() const { return data_; }
  T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
};

// Records F 9 for the module and line unless every array could be made.
template <class... Arrays>
bool AllocateAll(size_t n, const char* module, int16_t line, Arrays&... arrays) {
  if ((arrays.Allocate(n) && ...)) return true;
  NumReportError('F', kNumNoMemory, module, line);
  return false;
}

// Polls the user break; a break records E 50 for the module and line.
inline bool NumUserBreak(const char* module, int16_t line) {
  if (!UtlPollUserBreak()) return false;
  NumReportError('E', kNumUserBreak, module, line);
  return true;
}
