#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "builtins/ext_sort.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

namespace fs = std::filesystem;

// A record: the key orders it, the tag only travels with it.
struct Record {
  uint32_t key;
  uint32_t tag;
};
static_assert(sizeof(Record) == 8);

int ByKey(const void* const* first, const void* const* second) {
  uint32_t a, b;
  std::memcpy(&a, *first, 4);
  std::memcpy(&b, *second, 4);
  return a < b ? -1 : a > b ? 1 : 0;
}

int FileCount(const std::string& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) count += entry.is_regular_file() || entry.is_directory();
  return count;
}

// Each test sorts in a fresh temporary directory of its own.
class ExtSort : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ext_sort_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ProjSetDirectory(kProjTempDir, dir_.c_str());
  }
  void TearDown() override {
    ExtSortEnd();
    ExtSortCapHandles(0);
    ProjSetDirectory(kProjTempDir, nullptr);
    fs::remove_all(dir_);
  }

  static std::vector<Record> Random(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Record> records(n);
    for (size_t k = 0; k < n; ++k) records[k] = {static_cast<uint32_t>(random()), static_cast<uint32_t>(k)};
    return records;
  }
  static void PutAll(const std::vector<Record>& records) {
    for (const Record& record : records) ASSERT_EQ(ExtSortPut(&record), 0);
  }
  static std::vector<Record> GetAll() {
    std::vector<Record> out;
    Record record;
    int status;
    while ((status = ExtSortGet(&record)) == 0) out.push_back(record);
    EXPECT_EQ(status, kExtSortEndOfData);
    return out;
  }
  // The sorted records are the input's, each once, in key order.
  static void ExpectSortedPermutation(std::vector<Record> input, const std::vector<Record>& output) {
    ASSERT_EQ(output.size(), input.size());
    EXPECT_TRUE(std::is_sorted(output.begin(), output.end(),
                               [](const Record& a, const Record& b) { return a.key < b.key; }));
    auto byKeyTag = [](const Record& a, const Record& b) { return a.key != b.key ? a.key < b.key : a.tag < b.tag; };
    std::vector<Record> sorted = output;
    std::sort(input.begin(), input.end(), byKeyTag);
    std::sort(sorted.begin(), sorted.end(), byKeyTag);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), sorted.begin(),
                           [](const Record& a, const Record& b) { return a.key == b.key && a.tag == b.tag; }));
  }

  std::string dir_;
};

TEST_F(ExtSort, FewRecordsComeBackFromMemory) {
  std::vector<Record> input = Random(1000, 1);
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  std::string privateDir = ExtSortDirectory();
  ASSERT_FALSE(privateDir.empty());
  EXPECT_EQ(fs::path(privateDir).parent_path(), fs::path(dir_));
  EXPECT_EQ(FileCount(privateDir), 0);  // the probe is gone
  PutAll(input);
  ExpectSortedPermutation(input, GetAll());
  EXPECT_EQ(ExtSortGetStats().runFiles, 0);
  EXPECT_EQ(ExtSortGet(nullptr), kExtSortEndOfData);  // and stays at the end
  EXPECT_EQ(ExtSortEnd(), kExtSortEndOfData);
  EXPECT_EQ(FileCount(dir_), 0);
}

TEST_F(ExtSort, NoRecordsEndAtOnce) {
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  Record record;
  EXPECT_EQ(ExtSortGet(&record), kExtSortEndOfData);
  EXPECT_EQ(ExtSortEnd(), kExtSortEndOfData);
}

TEST_F(ExtSort, ManyRecordsMergeFromRunFiles) {
  std::vector<Record> input = Random(400000, 2);
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  PutAll(input);
  EXPECT_GT(ExtSortGetStats().runFiles, 1);
  ExpectSortedPermutation(input, GetAll());
  ExtSortEnd();
  EXPECT_EQ(FileCount(dir_), 0);
}

TEST_F(ExtSort, FewHandlesMergeOnTheWay) {
  ExtSortCapHandles(4);
  std::vector<Record> input = Random(100000, 3);
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  EXPECT_EQ(ExtSortGetStats().handles, 4);
  PutAll(input);
  ExpectSortedPermutation(input, GetAll());
  EXPECT_GT(ExtSortGetStats().intermediateMerges, 0);
  EXPECT_GT(ExtSortGetStats().runFiles, 3);
  ExtSortEnd();
  EXPECT_EQ(FileCount(dir_), 0);
}

// Runs are read through the run buffer of their number: with fewer buffers
// than handles less one, merges are as wide as the buffers allow.
TEST_F(ExtSort, MergesFitTheRunBuffers) {
  ExtSortCapHandles(10);
  UtlFailAllocationAt(2 + 9);  // the output buffer, the table, then the 9th run buffer
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  UtlFailAllocationAt(0);
  EXPECT_EQ(ExtSortGetStats().runBuffers, 8);
  EXPECT_EQ(ExtSortGetStats().handles, 9);
  std::vector<Record> input = Random(300000, 5);
  PutAll(input);
  ExpectSortedPermutation(input, GetAll());
  EXPECT_GT(ExtSortGetStats().intermediateMerges, 0);
}

TEST_F(ExtSort, RunFilesArePrivate) {
  std::vector<Record> input = Random(100000, 4);
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  PutAll(input);
  std::string privateDir = ExtSortDirectory();
  struct stat info;
  ASSERT_EQ(stat(privateDir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(privateDir)) {
    ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 1);
  ExtSortEnd();
  EXPECT_FALSE(fs::exists(privateDir));
}

// Two sorts one after the other never share a directory, so their runs
// cannot overwrite each other's.
TEST_F(ExtSort, EachSortHasItsOwnDirectory) {
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  std::string first = ExtSortDirectory();
  ExtSortEnd();
  fs::create_directory(first);  // a stale directory of the same name
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  EXPECT_NE(ExtSortDirectory(), first);
  ExtSortEnd();
  fs::remove(first);
}

// The table holds 16383 records with 20 handles: each block of equal keys
// below is one run, and the run written later comes first.
TEST_F(ExtSort, EqualRecordsComeFromTheLaterRunFirst) {
  constexpr uint32_t kRun = 16383;
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  for (uint32_t run = 0; run < 3; ++run)
    for (uint32_t k = 0; k < kRun; ++k) {
      Record record{7, run};
      ASSERT_EQ(ExtSortPut(&record), 0);
    }
  EXPECT_EQ(ExtSortGetStats().runFiles, 2);  // the third is still in memory
  std::vector<Record> out = GetAll();
  ASSERT_EQ(out.size(), 3 * kRun);
  for (uint32_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k].tag, 2 - k / kRun) << k;
}

TEST_F(ExtSort, RefusedCalls) {
  Record record{1, 1};
  // A get without a begin (an ended sort leaves no error behind).
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  ExtSortEnd();
  EXPECT_EQ(ExtSortGet(&record), kExtSortGetNotStarted);
  EXPECT_EQ(ExtSortPut(&record), kExtSortGetNotStarted);  // the error stays
  EXPECT_EQ(ExtSortEnd(), kExtSortGetNotStarted);

  // A put after a get.
  ASSERT_EQ(ExtSortBegin(sizeof(Record), ByKey), 0);
  ASSERT_EQ(ExtSortPut(&record), 0);
  ASSERT_EQ(ExtSortGet(&record), 0);
  EXPECT_EQ(ExtSortPut(&record), kExtSortPutAfterGet);
  EXPECT_EQ(ExtSortGet(&record), kExtSortPutAfterGet);
  ExtSortEnd();

  // A record longer than a run buffer.
  std::vector<unsigned char> big(50000);
  ASSERT_EQ(ExtSortBegin(50000, ByKey), 0);
  EXPECT_EQ(ExtSortPut(big.data()), kExtSortRecordTooLong);
  ExtSortEnd();

  // No temporary directory to sort in.
  std::string missing = dir_ + "/missing";
  ProjSetDirectory(kProjTempDir, missing.c_str());
  EXPECT_EQ(ExtSortBegin(sizeof(Record), ByKey), kExtSortProbeFailed);
  EXPECT_EQ(ExtSortPut(&record), kExtSortProbeFailed);
  EXPECT_EQ(ExtSortEnd(), kExtSortProbeFailed);
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ExtSort, TooFewHandles) {
  ExtSortCapHandles(2);
  EXPECT_EQ(ExtSortBegin(sizeof(Record), ByKey), kExtSortTooFewHandles);
  EXPECT_EQ(FileCount(dir_), 0);
}

}  // namespace
