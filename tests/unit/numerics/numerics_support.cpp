/*
 * Reads the tests' numeric reference data and scores how closely a result matches it. Both readers
 * open their file under NUMERICS_TEST_DATA anew on each call and throw std::runtime_error when it
 * cannot be opened, so a test stops there instead of comparing against nothing. The table reader
 * skips '#' lines, while the certified reader looks for its values in just such lines, so one file
 * can serve both.
 */
#include "numerics_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

std::vector<std::vector<double>> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(NUMERICS_TEST_DATA) + "/" + name);
  if (!in) throw std::runtime_error("fixture not found: " + name);
  std::vector<std::vector<double>> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<double> row;
    const char* p = line.data();
    const char* end = p + line.size();
    // A comma is stepped over only after a number: "1,2," gives two values, while "1,,2" throws at
    // the second comma.
    while (p < end) {
      double value = 0;
      auto [next, ec] = std::from_chars(p, end, value);
      if (ec != std::errc()) {
        // nan and inf are written by name.
        std::string_view rest(p, end - p);
        if (rest.starts_with("nan")) value = NAN, next = p + 3;
        else throw std::runtime_error("bad number in " + name + ": " + line);
      }
      row.push_back(value);
      p = next;
      if (p < end && *p == ',') ++p;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<double> ReadCertified(const std::string& name, const std::string& key) {
  std::ifstream in(std::string(NUMERICS_TEST_DATA) + "/" + name);
  if (!in) throw std::runtime_error("fixture not found: " + name);
  // The colon belongs to the prefix, so that key "a" does not match a line written for "ab".
  const std::string prefix = "# certified " + key + ":";
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(prefix)) continue;
    std::vector<double> values;
    const char* p = line.data() + prefix.size();
    const char* end = line.data() + line.size();
    while (p < end) {
      while (p < end && *p == ' ') ++p;
      double value = 0;
      auto [next, ec] = std::from_chars(p, end, value);
      // Trailing blanks also end here, since the range left to parse is then empty.
      if (ec != std::errc()) break;
      values.push_back(value);
      p = next;
    }
    return values;
  }
  throw std::runtime_error("no certified " + key + " in " + name);
}

double LogRelativeError(double actual, double expected) {
  const double difference = std::fabs(actual - expected);
  // Equal values get the cap directly, without taking the logarithm of 0. Otherwise 1.001 against
  // 1 scores about 3.
  if (difference == 0.0) return 15.0;
  return std::min(15.0, -std::log10(expected == 0.0 ? difference : difference / std::fabs(expected)));
}
