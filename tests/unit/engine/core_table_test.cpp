/*
 * Exercises CORE_TABLE, a growable array of fixed-size elements whose capacity and byte size stay
 * within 16 bits. NewCORE_TABLE takes the capacity, the element size and the grow step, and a put
 * or append beyond the capacity makes room for what is needed plus one step. The changing
 * operations return 1 when done and 0 when refused. A refusal is reported as a message, which
 * MessageCapture collects for the tests, and the refused calls checked here leave the table as it
 * was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core_table.h"
#include "support/message_capture.h"

namespace {

// Frees the table when the scope ends, also when a failed ASSERT returns early. Declared after the
// MessageCapture in the tests, it is destroyed first, while messages are still being captured.
struct TableDeleter {
  CORE_TABLE* table;
  ~TableDeleter() { FreeCORE_TABLE(&table); }
};

TEST(CoreTable, PutBeyondCountGrowsByStepAndZeroFills) {
  MessageCapture messages;
  TableDeleter t{NewCORE_TABLE(10, 1, 10)};
  ASSERT_NE(t.table, nullptr);
  uint8_t value = 7;
  ASSERT_EQ(PutCORE_TABLE(t.table, &value, 20, 1), 1);
  // Index 20 needs 21 elements, and the step of 10 is added to that need and not to the old
  // capacity: 21 + 10 = 31.
  EXPECT_EQ(t.table->capacity, 31);
  EXPECT_EQ(t.table->count, 21);
  auto* bytes = static_cast<uint8_t*>(t.table->data);
  // The slots skipped between the old count and index 20 become part of the table, so they must
  // read as zero.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[20], 7);
  EXPECT_EQ(messages.Count(), 0u);
}

struct LimitCase {
  uint16_t elementSize;
  uint32_t capacity;
  bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LimitCase. A failing case then reads like "32768 of 2 bytes".
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.capacity << " of " << c.elementSize << " bytes"; }

class CoreTableLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CoreTableLimit, ResizeKeepsBelow64K) {
  MessageCapture messages;
  const LimitCase& c = GetParam();
  TableDeleter t{NewCORE_TABLE(4, c.elementSize, 10)};
  // A non-zero fill tells kept elements from added ones: the first byte must still be 0xAB after
  // the resize, while the last byte of an enlarged block must be 0.
  std::vector<uint8_t> fill(4u * c.elementSize, 0xAB);
  ASSERT_EQ(AppendCORE_TABLE(t.table, fill.data(), 4), 1);

  EXPECT_EQ(ResizeCORE_TABLE(t.table, c.capacity), c.accepted ? 1 : 0);
  if (c.accepted) {
    EXPECT_EQ(t.table->capacity, c.capacity);
    EXPECT_EQ(messages.Count(), 0u);
    // The whole block is usable and the added part reads as zero.
    auto* bytes = static_cast<uint8_t*>(t.table->data);
    EXPECT_EQ(bytes[size_t(c.capacity) * c.elementSize - 1], 0);
  } else {
    EXPECT_EQ(t.table->capacity, 4);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 75);
    EXPECT_EQ(messages.Last().argument, "CORE_TABLE too large");
    EXPECT_TRUE(UtlIsRunStopped());
  }
  EXPECT_EQ(t.table->count, 4);
  EXPECT_EQ(static_cast<uint8_t*>(t.table->data)[0], 0xAB);
}

// The limit is on bytes, capacity times element size, which may reach 65535 at most. 2 * 32767 and
// 14 * 4681 both give 65534 and pass; 2 * 32768 = 65536 and 14 * 4682 = 65548 are refused.
INSTANTIATE_TEST_SUITE_P(Sizes, CoreTableLimit,
                         ::testing::Values(LimitCase{1, 65535, true}, LimitCase{2, 32767, true},
                                           LimitCase{2, 32768, false}, LimitCase{1, 65536, false},
                                           LimitCase{14, 4681, true}, LimitCase{14, 4682, false}));

TEST(CoreTable, GrowthThatWouldWrapTheCapacityIsRefused) {
  MessageCapture messages;
  TableDeleter t{NewCORE_TABLE(0, 1, 50)};
  // 65500 elements fit, but 65500 + the step of 50 passes 65535.
  EXPECT_EQ(GrowCORE_TABLE(t.table, 65499, 1), 0);
  EXPECT_EQ(t.table->capacity, 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().argument, "CORE_TABLE too large");
  // An index plus count past 16 bits is refused the same way.
  EXPECT_EQ(GrowCORE_TABLE(t.table, 65535, 2), 0);
  EXPECT_EQ(messages.Count(), 2u);
}

TEST(CoreTable, AppendingOneAtATimeReachesTheLastElement) {
  MessageCapture messages;
  // The first append needs 1 element and gets 1 + 255 = 256. Each later growth again adds the one
  // element that did not fit plus the step, so capacities stay multiples of 256.
  TableDeleter t{NewCORE_TABLE(0, 1, 255)};
  uint8_t byte = 1;
  int appended = 0;
  while (AppendCORE_TABLE(t.table, &byte, 1)) ++appended;
  // Capacities go 256, 512, ... 65280; the next growth would need 65281 + 255.
  EXPECT_EQ(appended, 65280);
  EXPECT_EQ(t.table->count, appended);
  EXPECT_EQ(messages.Last().argument, "CORE_TABLE too large");
}

TEST(CoreTable, PopMoreThanCountIsRefused) {
  MessageCapture messages;
  TableDeleter t{NewCORE_TABLE(10, 2, 10)};
  uint16_t values[2] = {1, 2};
  ASSERT_EQ(AppendCORE_TABLE(t.table, values, 2), 1);
  // A pop takes all or nothing: asking for 3 of 2 elements removes none.
  EXPECT_EQ(PopCORE_TABLE(t.table, 3), 0);
  EXPECT_EQ(t.table->count, 2);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
  EXPECT_EQ(messages.Last().argument, "Attempting to pop more elements than in CORE_TABLE");
  EXPECT_EQ(PopCORE_TABLE(t.table, 2), 1);
  EXPECT_EQ(t.table->count, 0);
}

TEST(CoreTable, NullTableIsReportedByEveryOperation) {
  MessageCapture messages;
  int v = 0;
  EXPECT_EQ(ResizeCORE_TABLE(nullptr, 4), 0);
  EXPECT_EQ(GrowCORE_TABLE(nullptr, 0, 1), 0);
  EXPECT_EQ(PutCORE_TABLE(nullptr, &v, 0, 1), 0);
  EXPECT_EQ(AppendCORE_TABLE(nullptr, &v, 1), 0);
  EXPECT_EQ(PopCORE_TABLE(nullptr, 1), 0);
  EXPECT_EQ(CloneCORE_TABLE(nullptr), nullptr);
  // Six calls but five messages: one of them gives its failing result without a report.
  ASSERT_EQ(messages.Count(), 5u);
  for (const UtlMessage& m : messages.Messages()) EXPECT_EQ(m.argument, "NULL CORE_TABLE");
  CORE_TABLE* none = nullptr;
  // Both a null table and a null pointer to the table are accepted. The message count was checked
  // earlier, so these calls only have to return.
  FreeCORE_TABLE(&none);
  FreeCORE_TABLE(nullptr);
}

TEST(CoreTable, ShrinkCutsCountAndZeroCapacityGrowsAgain) {
  MessageCapture messages;
  TableDeleter t{NewCORE_TABLE(8, 2, 10)};
  uint16_t values[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(AppendCORE_TABLE(t.table, values, 6), 1);
  // Cutting the capacity below the count drops the elements at the end, here from 6 down to 3.
  ASSERT_EQ(ResizeCORE_TABLE(t.table, 3), 1);
  EXPECT_EQ(t.table->count, 3);
  ASSERT_EQ(ResizeCORE_TABLE(t.table, 0), 1);
  EXPECT_EQ(t.table->count, 0);
  EXPECT_EQ(t.table->data, nullptr);
  ASSERT_EQ(AppendCORE_TABLE(t.table, values, 2), 1);
  // From an empty table the usual rule applies: 2 needed plus the step of 10 gives 12.
  EXPECT_EQ(t.table->capacity, 12);
  EXPECT_EQ(*CoreTableAt<uint16_t>(t.table, 1), 2);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST(CoreTable, OverlappingPutMovesLikeMemmove) {
  MessageCapture messages;
  TableDeleter t{NewCORE_TABLE(8, 1, 8)};
  const char text[] = "abcdef";
  ASSERT_EQ(AppendCORE_TABLE(t.table, text, 6), 1);
  // Source bytes 0 to 3 and target bytes 2 to 5 share one block. A plain forward copy would read
  // bytes it had already overwritten and give "ababab".
  ASSERT_EQ(PutCORE_TABLE(t.table, t.table->data, 2, 4), 1);
  EXPECT_EQ(std::memcmp(t.table->data, "ababcd", 6), 0);
  EXPECT_EQ(t.table->count, 6);
}

TEST(CoreTable, CloneCopiesElementsAndShape) {
  MessageCapture messages;
  TableDeleter t{NewCORE_TABLE(5, 2, 10)};
  uint16_t values[3] = {9, 8, 7};
  ASSERT_EQ(AppendCORE_TABLE(t.table, values, 3), 1);
  TableDeleter copy{CloneCORE_TABLE(t.table)};
  ASSERT_NE(copy.table, nullptr);
  // The copy keeps the spare room, capacity 5 for 3 elements, but has a block of its own.
  EXPECT_EQ(copy.table->capacity, 5);
  EXPECT_EQ(copy.table->growStep, 10);
  EXPECT_EQ(copy.table->count, 3);
  EXPECT_NE(copy.table->data, t.table->data);
  EXPECT_EQ(std::memcmp(copy.table->data, values, sizeof values), 0);
}

TEST(CoreTable, OutOfMemoryIsReportedAndLeavesTheTable) {
  MessageCapture messages;
  UtlFailNextAllocations(1);
  EXPECT_EQ(NewCORE_TABLE(10, 1, 10), nullptr);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 20046);

  TableDeleter t{NewCORE_TABLE(2, 1, 2)};
  uint8_t bytes[2] = {5, 6};
  ASSERT_EQ(AppendCORE_TABLE(t.table, bytes, 2), 1);
  UtlFailNextAllocations(1);
  // The table is full at 2 of 2, so this append must allocate and meets the armed failure. Count
  // and capacity have to stay usable.
  EXPECT_EQ(AppendCORE_TABLE(t.table, bytes, 1), 0);
  EXPECT_EQ(t.table->capacity, 2);
  EXPECT_EQ(t.table->count, 2);
  EXPECT_EQ(messages.Last().number, 20046);
  UtlFailNextAllocations(0);
}

// A freed small table may serve the next table of its shape: it comes back
// empty, zero-filled and with the step asked for; an armed allocation
// failure still fails.
TEST(CoreTable, AFreedTableComesBackAsNew) {
  MessageCapture messages;
  CORE_TABLE* first = NewCORE_TABLE(6, 2, 10);
  ASSERT_NE(first, nullptr);
  uint16_t words[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(AppendCORE_TABLE(first, words, 6), 1);
  FreeCORE_TABLE(&first);
  EXPECT_EQ(first, nullptr);
  // Same capacity and element size as the freed table but a step of 3, so a step of 10 left over
  // from its earlier use would show.
  TableDeleter again{NewCORE_TABLE(6, 2, 3)};
  ASSERT_NE(again.table, nullptr);
  EXPECT_EQ(again.table->count, 0);
  EXPECT_EQ(again.table->capacity, 6);
  EXPECT_EQ(again.table->growStep, 3);
  EXPECT_EQ(again.table->elementSize, 2);
  const uint16_t zeros[6] = {};
  EXPECT_EQ(std::memcmp(again.table->data, zeros, sizeof zeros), 0);
  // Freed just before the failure is armed, so that a table of this very shape may be at hand when
  // the next request has to fail.
  CORE_TABLE* spare = NewCORE_TABLE(6, 2, 10);
  FreeCORE_TABLE(&spare);
  UtlFailNextAllocations(1);
  EXPECT_EQ(NewCORE_TABLE(6, 2, 10), nullptr);
  EXPECT_EQ(messages.Last().number, 20046);
  UtlFailNextAllocations(0);
}

}  // namespace
