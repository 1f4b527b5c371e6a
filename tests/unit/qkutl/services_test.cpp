/*
 * Tests the library's shared services: deferred calls, reference counts, output targets, memory,
 * missing-value patterns, settings and task data. Posted calls wait in a queue until the test
 * pumps it, and their effects are read from g_ran. Objects start with no references and are
 * deleted by the last release, which a counter bumped in the destructor makes visible. The output
 * target, default writer and message sink belong to the whole library, so a test that replaces one
 * puts it back or clears it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "qkutl.h"

namespace {

std::vector<int> g_ran;

// Folds both parameters into one number: argument 5 with value 1 records 51, argument 1 with value
// 0 records 10. The pointer is only a number in disguise and is not followed.
int Record(void* argument, intptr_t value) {
  g_ran.push_back(static_cast<int>(reinterpret_cast<intptr_t>(argument) * 10 + value));
  return 0;
}

TEST(DeferredCalls, RunInOrderAndCancelledOnesDoNot) {
  g_ran.clear();
  UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(1, 1));
  UtlCallId first = call->Post(Record, reinterpret_cast<void*>(1));
  UtlCallId second = call->Post(Record, reinterpret_cast<void*>(2));
  call->Post(Record, reinterpret_cast<void*>(3));
  EXPECT_NE(first, second);
  EXPECT_EQ(UtlPendingDeferredCalls(), 3u);
  EXPECT_TRUE(UtlCancelDeferredCall(second));
  // The id is no longer queued after the first cancel, so a second one reports false. The pump
  // then counts 2 calls, not 3.
  EXPECT_FALSE(UtlCancelDeferredCall(second));
  EXPECT_EQ(UtlPumpDeferredCalls(), 2u);
  EXPECT_EQ(g_ran, (std::vector<int>{10, 30}));
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);
}

int PostAnother(void* argument, intptr_t) {
  g_ran.push_back(1);
  static_cast<CQkDeferredCall*>(argument)->Post(Record, reinterpret_cast<void*>(5), 1);
  return 0;
}

TEST(DeferredCalls, CallsPostedWhileRunningRunInTheSamePump) {
  g_ran.clear();
  // The posting code drops its own reference at once: the queue keeps the object.
  CQkDeferredCall* call = UtlNewDeferredCall(1, 1);
  // The new object has no reference yet. Taking one here makes the release below a balanced pair
  // that leaves just the queue's reference.
  call->AddReference();
  call->Post(PostAnother, call, 7);
  call->ReleaseReference();
  // PostAnother logs 1 and posts Record with 5 and 1; the pump picks that up before it returns,
  // hence two calls and 51.
  EXPECT_EQ(UtlPumpDeferredCalls(), 2u);
  EXPECT_EQ(g_ran, (std::vector<int>{1, 51}));
}

int FailCheck(void*, intptr_t) {
  UtlInternalCheck(false, "a redraw without its sheet");
  // Reached only if the check returns; a -1 in g_ran would give it away.
  g_ran.push_back(-1);
  return 0;
}

TEST(DeferredCalls, AFailedInternalCheckEndsOnlyItsOwnCall) {
  g_ran.clear();
  UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(1, 1));
  call->Post(FailCheck, nullptr);
  call->Post(Record, reinterpret_cast<void*>(4));
  // Swallows the message the failed check sends. The pump still counts both calls, since the
  // exception is caught around the single call.
  UtlSinkBinding quiet = UtlSetMessageSink([](const UtlMessage&, void*) {}, nullptr);
  EXPECT_EQ(UtlPumpDeferredCalls(), 2u);
  UtlSetMessageSink(quiet.sink, quiet.data);
  EXPECT_EQ(g_ran, (std::vector<int>{40}));
}

// Adds one to the creator's counter on destruction, so that int must outlive the object.
class Counted : public CQkObject {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  ~Counted() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(Objects, LastReleaseDeletes) {
  int deleted = 0;
  auto* object = new Counted(&deleted);
  EXPECT_EQ(object->AddReference(), 1);
  EXPECT_EQ(object->AddReference(), 2);
  EXPECT_EQ(object->ReleaseReference(), 1);
  EXPECT_EQ(deleted, 0);
  object->ReleaseReference();
  EXPECT_EQ(deleted, 1);
}

TEST(OutputTargets, CurrentTargetReceivesOutputAndIsHeld) {
  int deleted = 0;
  // The library will hold the sole reference, so this pointer is good only until another target is
  // set.
  auto* capture = new CQkCaptureSink;
  UtlSetOutputTarget(capture);
  UtlWriteOutputText("one ");
  UtlWriteOutputText("two");
  EXPECT_EQ(capture->Text(), "one two");
  EXPECT_EQ(UtlGetOutputTarget(), capture);

  // A plain object as the target sends output to the default writer.
  static std::string written;
  written.clear();
  UtlTextWriter old = UtlSetDefaultWriter([](std::string_view t) { written.append(t); });
  auto* plain = new Counted(&deleted);
  UtlSetOutputTarget(plain);  // drops the library's reference to the capture
  UtlWriteOutputText("plain");
  UtlWriteOutputText("direct", nullptr);
  EXPECT_EQ(written, "plaindirect");
  // Clearing the target drops the last reference to the plain object, which deletes it.
  UtlSetOutputTarget(nullptr);
  EXPECT_EQ(deleted, 1);
  UtlSetDefaultWriter(old);
}

TEST(OutputTargets, PrintfFormatsItsArgumentsToTheCurrentTarget) {
  UtlRef<CQkCaptureSink> capture(new CQkCaptureSink);
  UtlSetOutputTarget(capture.get());
  // The result is the number of characters written: 16 for "12 rows in Data1" plus the line break.
  EXPECT_EQ(UtlPrintf("%d rows in %s\n", 12, "Data1"), 17);
  UtlPrintf("%s", "100% %s stays text");  // outside text is an argument, not a format
  EXPECT_EQ(capture->Text(), "12 rows in Data1\n100% %s stays text");
  UtlSetOutputTarget(nullptr);
}

// A member object hands its references to the owner it lives in.
class Owner : public CQkObject {
 public:
  // Only the address of the unfinished owner is passed on here; its own members are not yet ready
  // for use.
  explicit Owner(int* deleted) : member(this), deleted_(deleted) {}
  ~Owner() override { ++*deleted_; }
  CQkMemberObject member;

 private:
  int* deleted_;
};

TEST(MemberObject, ReferencesGoToTheOwner) {
  int deleted = 0;
  auto* owner = new Owner(&deleted);
  {
    // The reference is taken on the member but counted by the owner. When it goes at the closing
    // brace, the owner and the member inside it are deleted, so neither may be touched afterwards.
    UtlRef<CQkObject> held(&owner->member);
    EXPECT_EQ(owner->ReferenceCount(), 1);
    EXPECT_EQ(owner->member.GetOwner(), owner);
  }
  EXPECT_EQ(deleted, 1);  // the member's last release deleted the owner
}

TEST(OutputTargets, FileSinkAppends) {
  std::string path = ::testing::TempDir() + "/qkutl_file_sink.txt";
  // A file left by an earlier run would be appended to and spoil the expected text.
  std::remove(path.c_str());
  for (int i = 0; i < 2; ++i) {
    // Each pass opens the file anew and drops its sink at the end, so "abab" shows that the second
    // opening kept the first "ab".
    UtlRef<CQkOutputSink> sink(UtlNewFileSink(path, true));
    ASSERT_TRUE(sink);
    UtlWriteOutputText("ab", sink.get());
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[16] = {};
  size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, n), "abab");
  // A file that cannot be opened gives null, not an exception.
  EXPECT_EQ(UtlNewFileSink("/nonexistent-dir/x/y", false), nullptr);
}

TEST(Memory, FailureHookAndReallocKeepsTheBlock) {
  auto* block = static_cast<char*>(UtlAlloc(4));
  ASSERT_NE(block, nullptr);
  // The fourth byte is the terminating zero, which the string comparisons below depend on.
  std::memcpy(block, "abc", 4);
  // Two failures are armed: one for UtlRealloc and one for the first UtlReallocByRef. The third
  // attempt succeeds.
  UtlFailNextAllocations(2);
  EXPECT_EQ(UtlRealloc(block, 64), nullptr);
  void* ref = block;
  EXPECT_EQ(UtlReallocByRef(&ref, 64), 20046);
  EXPECT_EQ(ref, block);
  EXPECT_STREQ(block, "abc");
  // On success the new address is written to ref and block may point to freed memory, so from here
  // on only ref is used.
  ASSERT_EQ(UtlReallocByRef(&ref, 64), 0);
  EXPECT_STREQ(static_cast<char*>(ref), "abc");
  UtlFree(ref);
  UtlFree(nullptr);

  auto* zeroed = static_cast<unsigned char*>(UtlAllocZeroed(32));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(zeroed[i], 0);
  UtlFree(zeroed);
}

TEST(MissingValues, PatternsAreTestedByBits) {
  float buffer;
  EXPECT_EQ(UtlMissingFloat(&buffer), &buffer);
  // The pattern is a NaN, which compares unequal even to itself, so the bits must be compared.
  EXPECT_EQ(UtlFloatBits(buffer), 0xFFFFFFFFu);
  EXPECT_TRUE(UtlIsMissing(buffer));
  EXPECT_FALSE(UtlIsMissing(UtlAutoValue()));
  EXPECT_FALSE(UtlIsMissing(UtlDataValue()));
  // A NaN made by arithmetic is not the missing pattern.
  EXPECT_FALSE(UtlIsMissing(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(UtlFloatBits(UtlAutoValue()), 0xFFFFFFFDu);
  EXPECT_EQ(UtlFloatBits(UtlDataValue()), 0xFFFFFFFCu);
}

struct SettingCase {
  const char* env;  // null: unset
  uint16_t value;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << (c.env ? c.env : "unset"); }

class LineBufferSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(LineBufferSetting, ComesFromTheEnvironment) {
  const SettingCase& c = GetParam();
  if (c.env) setenv("QUVA_LINE_BUFFER", c.env, 1); else unsetenv("QUVA_LINE_BUFFER");
  // The cases change the variable within one process, so the value has to be read afresh on each
  // call, not remembered from the first.
  const uint16_t* value = UtlGetSetting(kUtlSettingLineBuffer);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, c.value);
  unsetenv("QUVA_LINE_BUFFER");
}

// 65535 is the largest value a uint16_t holds; 65536 would wrap to 0. Out of range, zero, trailing
// letters and a sign all fall back to 8192, as does an unset variable.
INSTANTIATE_TEST_SUITE_P(Values, LineBufferSetting,
                         ::testing::Values(SettingCase{nullptr, 8192}, SettingCase{"4096", 4096},
                                           SettingCase{"65535", 65535}, SettingCase{"65536", 8192},
                                           SettingCase{"0", 8192}, SettingCase{"12x", 8192},
                                           SettingCase{"-1", 8192}));

TEST(Settings, UnknownSettingIsNull) { EXPECT_EQ(UtlGetSetting(45), nullptr); }

TEST(Services, TimeIsMonotonicAndDdeFlag) {
  double a = UtlGetTime();
  double b = UtlGetTime();
  // Two readings in quick succession may be equal, so a strict comparison could fail.
  EXPECT_LE(a, b);
  UtlSetDdeAvailable(1);
  EXPECT_EQ(UtlIsDdeAvailable(), 1);
  UtlShutDownDde();
  EXPECT_EQ(UtlIsDdeAvailable(), 0);
}

}  // namespace

namespace {

TEST(TaskData, HooksDefaultToTheUtilityAllocator) {
  QkTaskData* task = UtlGetTaskData();
  ASSERT_NE(task, nullptr);
  // Repeated requests must return the same record, since callers share state through its fields.
  EXPECT_EQ(task, UtlGetTaskData());
  EXPECT_EQ(task->pCurrentSurface, nullptr);
  void* block = task->pfnAlloc(16);
  ASSERT_NE(block, nullptr);
  block = task->pfnRealloc(block, 32);
  ASSERT_NE(block, nullptr);
  task->pfnFree(block);
  // The failure hook reaches allocations made through the slots.
  UtlFailNextAllocations(1);
  EXPECT_EQ(task->pfnAlloc(8), nullptr);
}

}  // namespace
