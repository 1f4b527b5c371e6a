/*
 * Defines the shared element-loop state and the flag by which debug builds catch a walk started
 * inside another.
 */
#include "engine/element_loop.h"

#include <cassert>

ElementLoopState g_elementLoop;

namespace {

[[maybe_unused]] bool g_walking = false;

}  // namespace

ElementWalk::ElementWalk() {
  assert(!g_walking && "a walk started inside another one");
#ifndef NDEBUG
  g_walking = true;
#endif
}

ElementWalk::~ElementWalk() {
#ifndef NDEBUG
  g_walking = false;
#endif
}
