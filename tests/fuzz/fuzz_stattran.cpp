// Fuzz target: the data-translation library alone. The first byte picks the
// file type (low 3 bits) and the worksheet name mode and range (high bits);
// the rest is the file. Every name, type and value of every record is read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stattran.h"

namespace {

// Eight entries match the eight values of the low 3 bits, so the index needs no range check.
constexpr int kCodes[] = {ST_LOTUS, ST_SAS, ST_SPSS, ST_STATA, ST_EXCEL, ST_DBASE, ST_PARADOX, ST_QUATTRO};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int code = kCodes[data[0] & 7];
  // Mode comes from bits 3 to 7 and so shares bits with the range below. The byte 0xA8 gives code
  // index 0, mode 21 % 3 = 0, first 1 and last 2.
  const int mode = (data[0] >> 3) % 3;
  const int32_t first = (data[0] >> 5) & 3, last = (data[0] & 0x80) ? 2 : -1;
  int fd = memfd_create("stattran", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  // Starts at 1 to leave out the option byte; an input of one byte gives an empty file.
  for (size_t done = 1; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  ST_OLENOINIT();
  ST_SETWKSUSENULLCOL(1);
  if (ST_OPENINPUTFILE(code, path.c_str()) == 0) {
    ST_SETWKSRANGE(first, first, last, last);
    ST_SETWKSNAMEROW(mode, mode == 2 ? first : 0);
    ST_SETWKSMINSTRWIDTH(32);
    const int variables = ST_READDICT();
    ST_SELECTALLVARS();
    ST_INITREADONLY();
    char name[8];
    for (int v = 0; v < variables; ++v) {
      ST_GETVARTYPE(v);
      ST_COPYVARNAME(v, name, sizeof name);
      // A length equal to the buffer's size means that no terminator was written within the 8
      // bytes.
      if (strnlen(name, sizeof name) == sizeof name) std::abort();
      ST_VARNAMEMADEUP(v);
    }
    ST_GETNCASES();
    ST_GETWKSNAMESTAT();
    ST_GETWKSSTARTROW();
    // Volatile, so that the compiler cannot drop the reads of the values.
    volatile size_t sink = 0;
    while (ST_READRECORD() == 0) {
      for (int v = 0; v < variables; ++v) {
        const void* value = nullptr;
        int type = 0;
        if (ST_GETVARDATA(v, &value, &type) != 0) continue;
        int m, d, y;
        if (type == ST_TEXT) for (const char* c = static_cast<const char*>(value); *c; ++c) sink = sink + 1;
        else if (type == ST_DATE) ST_IDATETOMDY(value, &m, &d, &y);
        else sink = sink + (*static_cast<const double*>(value) > 0);
      }
    }
  }
  // Runs after a failed open too, so that each input ends the same way.
  ST_CLOSEFILES();
  close(fd);
  return 0;
}
