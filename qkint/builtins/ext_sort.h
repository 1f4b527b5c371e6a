// The external merge sort: any number of fixed-length records ordered by
// the caller's compare, in about one megabyte of memory and run files on
// disk. Begin, put every record, get them back in order, end. One sort at a
// time in the whole library; the compare must not start another.
//
// Run files live in a private directory (mode 0700) that begin makes in the
// project's temporary directory and end removes; each file is made
// exclusively, mode 0600.
#pragma once

#include <cstdint>

// Orders two records given as the addresses of pointers to them: negative
// when the first comes first, 0 when they are equal.
using ExtSortCompare = int (*)(const void* const* first, const void* const* second);

// ---------------------------------------------------------------- status codes
// Every call gives the sort's status; an error stays in it, so later calls
// give it too, until the next begin.
inline constexpr int kExtSortEndOfData = 1;          // get: no record left
inline constexpr int kExtSortRemoveFailed = 101;     // end: a run file cannot be removed
inline constexpr int kExtSortProbeFailed = 103;      // begin: the directory or probe file cannot be made
inline constexpr int kExtSortTooFewHandles = 104;    // begin: fewer than 3 files can be open at once
inline constexpr int kExtSortProbeCloseFailed = 105;
inline constexpr int kExtSortProbeRemoveFailed = 106;
inline constexpr int kExtSortNoRunBuffer = 107;
inline constexpr int kExtSortNotStarted = 108;       // put
inline constexpr int kExtSortPutAfterGet = 109;
inline constexpr int kExtSortRecordTooLong = 110;    // put: a record does not fit an empty run buffer
inline constexpr int kExtSortGetNotStarted = 111;
inline constexpr int kExtSortNoMemory = 112;         // begin: the buffers would be shorter than a record
inline constexpr int kExtSortNoRunLeft = 113;
inline constexpr int kExtSortOpenRunFailed = 114;
inline constexpr int kExtSortMergeCreateFailed = 115;
inline constexpr int kExtSortOutputTooSmall = 116;
inline constexpr int kExtSortReadFailed = 117;
inline constexpr int kExtSortShortRead = 118;
inline constexpr int kExtSortSeekFailed = 119;
inline constexpr int kExtSortMergeCloseFailed = 120;
inline constexpr int kExtSortRunCloseFailed = 121;
inline constexpr int kExtSortRunRemoveFailed = 122;
inline constexpr int kExtSortRenameFailed = 123;
inline constexpr int kExtSortWriteCloseFailed = 124;
inline constexpr int kExtSortCreateFailed = 125;
inline constexpr int kExtSortWriteFailed = 126;

// ---------------------------------------------------------------- the sort
int ExtSortBegin(uint16_t recordLength, ExtSortCompare compare);
int ExtSortPut(const void* record);  // the record is copied
// 0 with the next record copied to the destination, 1 after the last.
int ExtSortGet(void* record);
int ExtSortEnd();

// ---------------------------------------------------------------- test hooks and figures
// Caps the files a begin finds it can open at once (0: no cap, the 20 of
// the probe).
void ExtSortCapHandles(int cap);
struct ExtSortStats {
  int handles = 0;             // files the merges may open at once
  int runBuffers = 0;          // run buffers allocated
  int64_t runFiles = 0;        // run files written by spills
  int64_t intermediateMerges = 0;
  int64_t bytesWritten = 0;    // by spills and intermediate merges
};
// Of the sort in progress, or of the last one.
ExtSortStats ExtSortGetStats();
// The private directory of the sort in progress; "" when there is none.
const char* ExtSortDirectory();
