/*
 * Checks who owns the memory behind variable records and global scalars, and that it is given
 * back. Releasing goes by a record's kind, type and flags to decide whether it holds a string, a
 * column or nothing to free. Global scalars are one shared set of tables, a byte pool of entries
 * and a list of offsets into it, so a test that makes them must leave GlobalScalars() null for the
 * next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core_table.h"
#include "engine/strings.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

VariableRecord Record(uint8_t kindFlags, char type) {
  VariableRecord record{};
  record.kindFlags = kindFlags;
  record.type = type;
  return record;
}

TEST(VariableRecords, ReleaseFreesWhatTheRecordOwns) {
  VariableRecord text = Record(kVarValue | kVarFlagNamed, 's');
  text.text = DupString("owned");
  ReleaseVariableValue(&text);
  EXPECT_EQ(text.text, nullptr);

  VariableRecord object = Record(kVarObject, 'F');
  object.column = DsNewColumn(3, 'F');
  ASSERT_NE(object.column, nullptr);
  ReleaseVariableValue(&object);  // its one use goes, and the column with it
  EXPECT_EQ(object.column, nullptr);

  // Not initialised: owns nothing, so the borrowed text is left alone.
  char borrowed[] = "borrowed";
  // The text is an array on the stack, so freeing it would be invalid. The flag alone must keep
  // the release away from it.
  VariableRecord uninitialised = Record(kVarValue | kVarFlagUninitialised, 's');
  uninitialised.text = borrowed;
  ReleaseVariableValue(&uninitialised);
  EXPECT_EQ(uninitialised.text, borrowed);

  VariableRecord number = Record(kVarValue, 'f');
  number.floatValue = 2.5f;
  ReleaseVariableValue(&number);
  EXPECT_EQ(number.floatValue, 2.5f);
}

TEST(VariableRecords, ReleasingATableReleasesEveryRecord) {
  CORE_TABLE* table = NewCORE_TABLE(8, sizeof(VariableRecord), 8);
  ASSERT_NE(table, nullptr);
  for (const char* text : {"a", "b", "c"}) {
    VariableRecord record = Record(kVarValue, 's');
    // The string passes to the table with the appended record. The loop's own record is not
    // released, since that would free the text twice.
    record.text = DupString(text);
    ASSERT_EQ(AppendCORE_TABLE(table, &record, 1), 1);
  }
  ReleaseVariableTable(&table);
  EXPECT_EQ(table, nullptr);
}

TEST(VariableRecords, TableLimitIs4095Records) {
  CORE_TABLE* table = NewCORE_TABLE(8, sizeof(VariableRecord), 8);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(ResizeCORE_TABLE(table, 4095), 1);
  EXPECT_EQ(ResizeCORE_TABLE(table, 4096), 0);
  FreeCORE_TABLE(&table);
}

// Appends a pool entry {letter, 8-byte value, name} the way declarations do.
void AppendGlobal(char letter, const void* value, const char* name) {
  GlobalScalarTable* globals = GlobalScalars();
  // The offset is read before anything is appended, while the pool's count is still the place
  // where this entry will start. Pool elements are single bytes, so the count is a byte offset.
  uint16_t offset = globals->pool->count;
  unsigned char entry[kGlobalEntryHeader] = {};
  entry[0] = static_cast<unsigned char>(letter);
  // Eight bytes are read whatever the letter, so callers must pass at least that many. The value
  // starts at byte 1, hence a byte copy and no store through a cast pointer.
  std::memcpy(entry + 1, value, 8);
  ASSERT_EQ(AppendCORE_TABLE(globals->pool, entry, sizeof entry), 1);
  ASSERT_EQ(AppendCORE_TABLE(globals->pool, name, static_cast<uint32_t>(std::strlen(name) + 1)), 1);
  ASSERT_EQ(AppendCORE_TABLE(globals->offsets, &offset, 1), 1);
}

TEST(GlobalScalars, FreeingFreesTheStringsOfLiveEntries) {
  ASSERT_EQ(GlobalScalars(), nullptr);
  ASSERT_EQ(NewGlobalScalars(), 1);
  ASSERT_NE(GlobalScalars(), nullptr);
  EXPECT_EQ(GlobalScalars()->pool->elementSize, 1);
  EXPECT_EQ(GlobalScalars()->offsets->elementSize, 2);
  char* text = DupString("hi");
  uint64_t value = 0;
  std::memcpy(&value, &text, sizeof text);
  AppendGlobal('s', &value, "S");
  // The second element pads the 4-byte value to the 8 bytes that AppendGlobal reads.
  int32_t five[2] = {5, 0};
  AppendGlobal('l', five, "X");
  FreeGlobalScalars();
  EXPECT_EQ(GlobalScalars(), nullptr);
}

TEST(GlobalScalars, NothingIsLeftWhenMakingFails) {
  MessageCapture messages;
  for (int k = 1; k <= 4; ++k) {
    // Each pass makes the k-th allocation fail, so later passes stop with more already built.
    // Passing 0 turns the failure off again before the check.
    UtlFailAllocationAt(k);
    EXPECT_EQ(NewGlobalScalars(), 0) << k;
    UtlFailAllocationAt(0);
    EXPECT_EQ(GlobalScalars(), nullptr) << k;
  }
}

}  // namespace
