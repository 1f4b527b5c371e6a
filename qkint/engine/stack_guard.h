// The guard against running out of machine stack in deep recursion.
#pragma once

#include <cstddef>

// Below this many bytes left the executor stops (585) and the compiler
// refuses to nest deeper (586).
inline constexpr size_t kStackMargin = 256 * 1024;

// Bytes of stack left below the caller's frame on this thread; the thread's
// bounds are read once per thread.
size_t StackBytesLeft();
inline bool StackSpaceIsLow() { return StackBytesLeft() < kStackMargin; }
