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
  // Read once per thread; 1 stands for bounds that cannot be known. The
  // executor asks at every step, so the slot is reached without a call.
  static thread_local uintptr_t low __attribute__((tls_model("initial-exec"))) = 0;
  if (low == 0) {
    uintptr_t found = StackLowEnd();
    low = found ? found : 1;
  }
  if (low == 1) return SIZE_MAX;
  // The frame address, not a local's: a sanitizer may keep locals on a
  // stack of its own.
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here > low ? here - low : 0;
}
