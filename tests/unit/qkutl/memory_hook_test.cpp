/*
 * Checks the allocation failure hooks, which make a chosen request, or the next few, fail.
 * UtlAlloc, UtlAllocZeroed and UtlAllocationFails draw on one shared count, so merely asking uses
 * up a turn.
 */
#include <gtest/gtest.h>

#include "qkutl.h"

namespace {

TEST(Memory, FailAllocationAtFailsOnlyThatOne) {
  UtlFailAllocationAt(3);
  void* first = UtlAlloc(8);
  void* second = UtlAllocZeroed(8);
  void* third = UtlAlloc(8);
  void* fourth = UtlAlloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  for (void* block : {first, second, fourth}) UtlFree(block);

  UtlFailAllocationAt(1);
  UtlFailAllocationAt(0);  // disarmed
  void* kept = UtlAlloc(8);
  EXPECT_NE(kept, nullptr);
  UtlFree(kept);
}

// An allocator that reuses its own memory asks in the same turn as UtlAlloc.
TEST(Memory, AReusedAllocationCountsAgainstTheHooks) {
  UtlFailAllocationAt(2);
  void* first = UtlAlloc(8);
  // This question is request 2 and takes the failure, so the next UtlAlloc is request 3 and
  // succeeds.
  EXPECT_TRUE(UtlAllocationFails());
  void* third = UtlAlloc(8);
  EXPECT_FALSE(UtlAllocationFails());
  EXPECT_NE(first, nullptr);
  EXPECT_NE(third, nullptr);
  UtlFree(first);
  UtlFree(third);

  UtlFailNextAllocations(2);
  EXPECT_TRUE(UtlAllocationFails());
  EXPECT_EQ(UtlAlloc(8), nullptr);
  EXPECT_FALSE(UtlAllocationFails());
}

}  // namespace
