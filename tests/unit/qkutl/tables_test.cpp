/*
 * Tests the keyed table and the life cycle of task holders. A table keeps pointers to the caller's
 * entries, gets their keys through KeyOf and orders them with a compare callback that answers 0, 1
 * or 2 for less, equal or greater. The callback's partial flag leaves out the argument types,
 * which lets a search by name return several entries where a lookup wants one exact match. The
 * holder test registers a slot with its maker, then reads from g_log the order of the task's
 * calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "qkutl.h"

namespace {

// Entries keyed like user functions: a name, then argument types.
struct Entry {
  std::string name;
  std::string types;
};

// The entry serves as its own key, so a probe for a search is simply another Entry.
const void* KeyOf(const void* entry) { return entry; }

// For "Mean","F" against "mean","ff" the names are equal without regard to case, then "F" sorts
// before "ff" and the answer is 0. With partial set the types are skipped and the answer is 1.
int Compare(const void* a, const void* b, bool partial) {
  auto* x = static_cast<const Entry*>(a);
  auto* y = static_cast<const Entry*>(b);
  int c = strcasecmp(x->name.c_str(), y->name.c_str());
  if (c == 0 && !partial) c = x->types.compare(y->types);
  return c < 0 ? 0 : c == 0 ? 1 : 2;
}

class KeyedTable : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(UtlNewKeyedTable(&table_, KeyOf, Compare, 23), 0); }
  void TearDown() override {
    // The table is still null if SetUp failed, and destroying it would then add a second,
    // misleading failure.
    if (table_) {
      EXPECT_EQ(UtlDestroyKeyedTable(&table_), 0);
    }
    EXPECT_EQ(table_, nullptr);
  }
  UtlKeyedTable* table_ = nullptr;
};

TEST_F(KeyedTable, LookupIsExactFindIsByName) {
  Entry f1{"Mean", "F"}, f2{"mean", "ff"}, g{"Other", "s"};
  uint32_t index = 99;
  ASSERT_EQ(UtlKeyedTableInsert(table_, &f1, &index), 0);
  ASSERT_EQ(UtlKeyedTableInsert(table_, &g, &index), 0);
  ASSERT_EQ(UtlKeyedTableInsert(table_, &f2, &index), 0);
  // The index follows the order of insertion, not the sort order: f2 went in third but sorts
  // between f1 and g.
  EXPECT_EQ(index, 2u);

  Entry probe{"MEAN", "ff"};
  void* found = nullptr;
  ASSERT_EQ(UtlKeyedTableLookup(table_, &probe, &found), 0);
  EXPECT_EQ(found, &f2);
  Entry absent{"mean", "s"};
  EXPECT_EQ(UtlKeyedTableLookup(table_, &absent, &found), kUtlKeyedNotFound);
  // A miss overwrites the earlier result with null, so no stale entry is left behind.
  EXPECT_EQ(found, nullptr);

  void* list[4] = {};
  uint32_t n = 0;
  // The types in the probe are ignored here, so both "mean" entries match. They come back in full
  // key order, "F" before "ff"; the 4 is the room in the list.
  ASSERT_EQ(UtlKeyedTableFind(table_, &probe, list, 4, &n), 0);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(list[0], &f1);
  EXPECT_EQ(list[1], &f2);
  EXPECT_EQ(UtlKeyedTableKey(table_, &g), &g);
}

bool g_exact = false;

// Ignoring case, the test's entries sort as a, b, Y, Z; with g_exact set they sort as Y, Z, a, b.
// The flag changes the order under a table that is already filled.
int SwitchableCompare(const void* a, const void* b, bool partial) {
  auto* x = static_cast<const Entry*>(a);
  auto* y = static_cast<const Entry*>(b);
  int c = g_exact ? x->name.compare(y->name) : strcasecmp(x->name.c_str(), y->name.c_str());
  if (c == 0 && !partial) c = x->types.compare(y->types);
  return c < 0 ? 0 : c == 0 ? 1 : 2;
}

TEST(KeyedTableCompare, EntriesAreFoundWhateverCompareWasUsedToInsert) {
  UtlKeyedTable* table = nullptr;
  ASSERT_EQ(UtlNewKeyedTable(&table, KeyOf, SwitchableCompare, 4), 0);
  // The table points into this vector, so it must not grow or go away while the table is in use.
  std::vector<Entry> entries = {{"b", ""}, {"Z", ""}, {"a", ""}, {"Y", ""}};
  g_exact = false;
  for (size_t i = 0; i < 2; ++i) ASSERT_EQ(UtlKeyedTableInsert(table, &entries[i], nullptr), 0);
  g_exact = true;
  for (size_t i = 2; i < 4; ++i) ASSERT_EQ(UtlKeyedTableInsert(table, &entries[i], nullptr), 0);
  // Each entry must be found in both modes, though half were inserted under the other one. A
  // binary search trusting a single stored order would miss some.
  for (bool exact : {false, true}) {
    g_exact = exact;
    for (Entry& e : entries) {
      void* found = nullptr;
      EXPECT_EQ(UtlKeyedTableLookup(table, &e, &found), 0) << e.name << " exact " << exact;
      EXPECT_EQ(found, &e);
    }
  }
  g_exact = false;
  UtlDestroyKeyedTable(&table);
}

TEST_F(KeyedTable, DuplicateKeysAreRefusedAndRemovalWorks) {
  Entry a{"a", "f"}, twin{"A", "f"};
  ASSERT_EQ(UtlKeyedTableInsert(table_, &a, nullptr), 0);
  EXPECT_EQ(UtlKeyedTableInsert(table_, &twin, nullptr), kUtlKeyedDuplicate);
  // Removal goes by the entry's address: the twin has an equal key but was not inserted, so it is
  // not found.
  EXPECT_EQ(UtlKeyedTableRemove(table_, &twin), kUtlKeyedNotFound);
  uint32_t count = 0;
  ASSERT_EQ(UtlGetEntryCount(table_, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(UtlKeyedTableRemove(table_, &a), 0);
  ASSERT_EQ(UtlGetEntryCount(table_, &count), 0);
  EXPECT_EQ(count, 0u);
}

// Removes the entry the walk is standing on, which the walk must survive. The 42 returned at the
// second entry ends the walk and becomes its result.
int CollectAndRemove(void* entry, void* data) {
  auto* state = static_cast<std::pair<UtlKeyedTable*, std::vector<std::string>>*>(data);
  state->second.push_back(static_cast<Entry*>(entry)->name);
  UtlKeyedTableRemove(state->first, entry);
  return state->second.size() == 2 ? 42 : 0;
}

TEST_F(KeyedTable, WalkIsInKeyOrderAndStopsOnNonZero) {
  Entry c{"c", ""}, a{"a", ""}, b{"b", ""};
  for (Entry* e : {&c, &a, &b}) ASSERT_EQ(UtlKeyedTableInsert(table_, e, nullptr), 0);
  std::pair<UtlKeyedTable*, std::vector<std::string>> state{table_, {}};
  // The walk sees a and b, each removed as it is visited, and stops before c, which is the one
  // entry left.
  EXPECT_EQ(UtlForEachEntry(table_, CollectAndRemove, &state), 42);
  EXPECT_EQ(state.second, (std::vector<std::string>{"a", "b"}));
  uint32_t count = 0;
  UtlGetEntryCount(table_, &count);
  EXPECT_EQ(count, 1u);
}

TEST(KeyedTableErrors, BadArgumentsGiveCodes) {
  UtlKeyedTable* none = nullptr;
  EXPECT_EQ(UtlNewKeyedTable(nullptr, KeyOf, Compare, 1), kUtlKeyedBadTable);
  // A pointer to a null table is refused with the same code as a null address above.
  EXPECT_EQ(UtlDestroyKeyedTable(&none), kUtlKeyedBadTable);
  uint32_t count;
  EXPECT_EQ(UtlGetEntryCount(nullptr, &count), kUtlKeyedBadTable);
  EXPECT_TRUE(UtlHasMessageText(kUtlKeyedNotFound));
  EXPECT_TRUE(UtlHasMessageText(kUtlKeyedDuplicate));
}

// A holder that logs the operations the task calls.
std::vector<std::string> g_log;

class LoggingHolder : public CQkTaskHolder {
 public:
  ~LoggingHolder() override { g_log.push_back("deleted"); }
  void OnTaskInit() override { g_log.push_back("init"); }
  void OnTaskRelease() override { g_log.push_back("release"); }
  void OnTaskIdle() override { g_log.push_back("idle"); }
  void OnTaskEnter() override { g_log.push_back("enter"); }
  void OnTaskLeave() override { g_log.push_back("leave"); }
};

CQkTaskHolder* g_slot = nullptr;

// The slot owns the reference taken here, and its release is what deletes the holder and logs
// "deleted". The result 1 reports success.
int MakeHolder(CQkTaskHolder** slot) {
  auto* holder = new LoggingHolder;
  holder->AddReference();
  *slot = holder;
  return 1;
}

TEST(TaskHolders, TaskCallsTheOperationsInOrder) {
  g_log.clear();
  // Registering comes first, as starting the task is what calls the maker and fills the slot.
  UtlRegisterTaskSlot(&g_slot, MakeHolder);
  UtlStartTask();
  ASSERT_NE(g_slot, nullptr);
  UtlIdleTask();
  UtlEndTask();
  UtlUnregisterTaskSlot(&g_slot);
  EXPECT_EQ(g_slot, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init", "enter", "idle", "leave", "release", "deleted"}));
}

}  // namespace
