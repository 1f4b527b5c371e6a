// Fuzz target: the input is a data-sheet file, loaded from a memory file
// (memfd_create) by its /proc path so that the real open and read run, then
// loaded again with its size and checksum made to fit. A sheet that loads
// has every block of its columns read, is saved, loaded over itself from
// that file and saved again: the two saves must hold the same bytes. Each
// input leaves the data set as it found it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qkdsys.h"
#include "qkutl.h"

namespace {

// The file's layout (see platform/qkdsys/sheet_file.cpp): the file size
// at bytes 12-19, a CRC-32 of the rest in the last 4.
constexpr size_t kSizeAt = 12;
constexpr size_t kSmallestFile = 27;

uint16_t g_dataSet = 0;
std::string g_dir;
volatile unsigned g_sink = 0;

void RemoveDir() {
  for (const char* file : {"/first.qvd", "/second.qvd"}) unlink((g_dir + file).c_str());
  rmdir(g_dir.c_str());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ReadEveryBlock(int32_t sheet) {
  const int32_t count = DsGetColumnCount(sheet);
  for (int32_t c = 1; c <= count; ++c) {
    const COL* column = DsGetColumn(sheet, c);
    if (!column) continue;
    for (int32_t b = 0; b < DsGetBlockCount(column); ++b) {
      const auto* cells = static_cast<const unsigned char*>(DsLockBlockForReading(column, b));
      if (!cells) std::abort();
      const int32_t size = column->type == 'S' ? kDsTextCellSize : 4;
      unsigned sum = 0;
      for (int32_t i = 0; i < DsGetBlockLength(column, b) * size; ++i) sum += cells[i];
      DsUnlockBlock(column, b);
      g_sink = g_sink + sum;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (DsInit() != 0 || DsOpenDataSet(kDsMainKind, &g_dataSet) != 0) std::abort();
  char pattern[] = "/tmp/fuzz_sheetfile_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_dir = pattern;
  std::atexit(RemoveDir);
  return 0;
}

namespace {

// Loads the bytes as a file; a sheet that loads goes through the round trip.
void LoadAndRoundTrip(const uint8_t* data, size_t size) {
  const int fd = memfd_create("sheet", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  int16_t sheet = 0;
  if (DsLoadSheetFile(g_dataSet, nullptr, &sheet, -1, path.c_str()) == 0) {
    ReadEveryBlock(sheet);
    const std::string first = g_dir + "/first.qvd", second = g_dir + "/second.qvd";
    if (DsSaveSheetFile(sheet, first.c_str()) != 0) std::abort();
    int16_t again = 0;
    if (DsLoadSheetFile(g_dataSet, nullptr, &again, -1, first.c_str()) != 0) std::abort();
    if (DsSaveSheetFile(again, second.c_str()) != 0) std::abort();
    if (ReadFile(first) != ReadFile(second)) {
      std::fprintf(stderr, "fuzz sheetfile: a saved sheet does not load back as it was\n");
      std::abort();
    }
    if (again != sheet) DsRemoveDataSheet(again, 0);
    DsRemoveDataSheet(sheet, 0);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadAndRoundTrip(data, size);
  // Mutated bytes rarely keep the size and checksum right, which stops a
  // load before the contents: the same bytes with both made to fit reach
  // the checks of every count and length.
  if (size >= kSmallestFile) {
    std::vector<uint8_t> fitted(data, data + size);
    for (int i = 0; i < 8; ++i) fitted[kSizeAt + size_t(i)] = uint8_t(uint64_t(size) >> (8 * i));
    const uint32_t crc = UtlCrc32(0, fitted.data(), size - 4);
    for (int i = 0; i < 4; ++i) fitted[size - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    if (!std::equal(fitted.begin(), fitted.end(), data)) LoadAndRoundTrip(fitted.data(), size);
  }
  return 0;
}
