#include "numerics_support.h"

#include <charconv>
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
