// Writes the Paradox import fixture x.db with pxlib's own table writer (not
// part of the build; only to regenerate the file, which the tests read):
//
//   g++ -o /tmp/paradox_refgen tools/refgen/paradox_refgen.cpp -lpx && /tmp/paradox_refgen DIR/x.db
//
// Fields x (number), name (text 10), when (date), n (short), ok (logical);
// records 1.5, abc, 1994-12-31, 3, true and 2, de, no date, no n, false.
// pxlib's header has no C++ linkage of its own.
extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstring>

namespace {

// Julian day number of a Gregorian date.
long DayNumber(int y, int m, int d) {
  const int a = (14 - m) / 12;
  const long yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: paradox_refgen FILE.db\n");
    return 2;
  }
  PX_boot();
  pxdoc_t* doc = PX_new();
  pxfield_t* fields = static_cast<pxfield_t*>(doc->malloc(doc, 5 * sizeof(pxfield_t), "fields"));
  const struct {
    const char* name;
    char type;
    int length;
  } spec[5] = {{"x", pxfNumber, 8}, {"name", pxfAlpha, 10}, {"when", pxfDate, 4}, {"n", pxfShort, 2}, {"ok", pxfLogical, 1}};
  for (int i = 0; i < 5; ++i) {
    fields[i].px_fname = PX_strdup(doc, spec[i].name);
    fields[i].px_ftype = spec[i].type;
    fields[i].px_flen = spec[i].length;
    fields[i].px_fdc = 0;
  }
  if (PX_create_file(doc, fields, 5, argv[1], pxfFileTypNonIndexDB) < 0) return 1;
  PX_set_tablename(doc, "x");
  char record[25];
  std::memset(record, 0, sizeof record);
  PX_put_data_double(doc, record, 8, 1.5);
  PX_put_data_alpha(doc, record + 8, 10, const_cast<char*>("abc"));
  PX_put_data_long(doc, record + 18, 4, int(DayNumber(1994, 12, 31) - 1721425));
  PX_put_data_short(doc, record + 22, 2, 3);
  PX_put_data_byte(doc, record + 24, 1, 1);
  PX_put_record(doc, record);
  std::memset(record, 0, sizeof record);
  PX_put_data_double(doc, record, 8, 2);
  PX_put_data_alpha(doc, record + 8, 10, const_cast<char*>("de"));
  PX_put_data_byte(doc, record + 24, 1, 0);
  PX_put_record(doc, record);
  PX_close(doc);
  PX_delete(doc);
  PX_shutdown();
  return 0;
}
