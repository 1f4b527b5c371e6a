// What the data-translation library's tests share: fixtures, one open file
// and its records as texts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "stattran.h"

// A fixture of the import scripts: in spss_sav.dir, or in the named one.
inline std::string Fixture(const char* name, const char* dir = nullptr) {
  std::string base = STATTRAN_TEST_DIR;
  if (dir) base += std::string("/../") + dir;
  return base + "/" + name;
}

struct Opened {
  explicit Opened(int code, const std::string& path) { result = ST_OPENINPUTFILE(code, path.c_str()); }
  ~Opened() { ST_CLOSEFILES(); }
  int result;
};

// Every record of the open file as texts: numbers "%g", dates "y-m-d",
// missing values "M".
inline std::vector<std::string> Records(int variables) {
  std::vector<std::string> rows;
  while (ST_READRECORD() == 0) {
    std::string row;
    for (int i = 0; i < variables; ++i) {
      const void* data = nullptr;
      int type = 0;
      int got = ST_GETVARDATA(i, &data, &type);
      char cell[64] = "M";
      if (got == 0 && type == ST_NUMBER) std::snprintf(cell, sizeof cell, "%g", *static_cast<const double*>(data));
      if (got == 0 && type == ST_TEXT) std::snprintf(cell, sizeof cell, "%s", static_cast<const char*>(data));
      int m, d, y;
      if (got == 0 && type == ST_DATE && ST_IDATETOMDY(data, &m, &d, &y) == 0)
        std::snprintf(cell, sizeof cell, "%d-%d-%d", y, m, d);
      row += (i ? "|" : "") + std::string(cell);
    }
    rows.push_back(row);
  }
  return rows;
}
