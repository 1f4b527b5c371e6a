#include "engine/stack_guard.h"

#include <pthread.h>

#include <cstdint>

namespace {

// The lowest address of this thread's stack, or 0 when it cannot be known.
uintptr_t StackLowEnd() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  int status = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return status == 0 ? reinterpret_cast<uintptr_t>(low) : 0;
}

}  // namespace

size_t StackBytesLeft() {
  thread_local const uintptr_t low = StackLowEnd();
  // The frame address, not a local's: a sanitizer may keep locals on a
  // stack of its own.
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (low == 0) return SIZE_MAX;
  return here > low ? here - low : 0;
}
