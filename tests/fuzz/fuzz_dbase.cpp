// Fuzz target: dBASE tables, through IMPORT's own reader and through IMPORT
// (FileType DBASE, the data-translation library's back end). The first
// byte is the field range (first in the low 4 bits, last in the high 4),
// the second the record range likewise; the rest is the table. Besides not
// crashing, every column the own reader makes holds the same number of
// rows, and no more than the records the table has.
#include "import_input.h"

#include "commands/dbase_reader.h"
#include "dbase_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  import_fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t fields = import_fuzz::Take(bytes);
  const uint8_t records = import_fuzz::Take(bytes);
  {
    import_fuzz::MemoryFile file(bytes);
    const int32_t range = (fields & 15) | (fields >> 4) << 16;
    const int sheet = ImportDBaseFile(file.Path(), "Fuzzed", range, records & 15, records >> 4);
    if (sheet > 0) {
      DBaseFile table;
      const int64_t most = OpenDBaseFile(&table, file.Path(), "") ? table.records : 0;
      CloseDBaseFile(&table);
      int32_t length = -1;
      for (int32_t c = 1, n = DsGetColumnCount(sheet); c <= n; ++c) {
        const int32_t rows = DsGetColumnLength(sheet, c);
        if ((length >= 0 && rows != length) || rows > most) {
          std::fprintf(stderr, "fuzz dbase: column %d holds %d rows (others %d, records %lld)\n", c, rows, length,
                       static_cast<long long>(most));
          std::abort();
        }
        length = rows;
      }
      RemoveDataSheet(sheet, 0);
    }
    UtlResetRunStop();
    UtlPollUserBreak();
  }
  import_fuzz::Input input;
  input.startColumn = fields & 15;
  input.endColumn = fields >> 4;
  input.startRow = records & 15;
  input.endRow = records >> 4;
  input.file = bytes;
  import_fuzz::Import(input, 3);
  return 0;
}
