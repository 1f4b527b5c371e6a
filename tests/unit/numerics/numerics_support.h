// Shared by the numerics tests: a work record installed for the test, float
// bit tests and the reference fixtures.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qknum.h"
#include "qkutl.h"

// Installs a fresh work record in the task slot for the length of a test.
class ScopedNumericsWork {
 public:
  ScopedNumericsWork() : previous_(UtlGetTaskData()->pSharedContext) {
    std::memset(&work_, 0, sizeof work_);
    UtlGetTaskData()->pSharedContext = &work_;
  }
  ~ScopedNumericsWork() { UtlGetTaskData()->pSharedContext = previous_; }
  ScopedNumericsWork(const ScopedNumericsWork&) = delete;
  ScopedNumericsWork& operator=(const ScopedNumericsWork&) = delete;
  NumericsWork& operator*() { return work_; }
  NumericsWork* operator->() { return &work_; }

 private:
  NumericsWork work_;
  NumericsWork* previous_;
};

inline bool IsMissingDouble(double x) { return std::isnan(x); }
inline double Missing() { return static_cast<double>(UtlMissingValue()); }

// Rows of numbers from a CSV fixture; lines starting with '#' and the header
// (the first line that is not a comment) are skipped.
std::vector<std::vector<double>> ReadFixture(const std::string& name);
// The numbers of a fixture's "# certified KEY: v1 v2 ..." line.
std::vector<double> ReadCertified(const std::string& name, const std::string& key);
// -log10 of the relative difference (of the difference when expected is 0),
// at most 15.
double LogRelativeError(double actual, double expected);
