// Fuzz target: an old-format worksheet, options and file from the input (see
// import_input.h; the format, delimiters and column names do not apply),
// read both by the OLDLOTUS reader and through the translation library's
// LOTUS back end.
#include "import_input.h"

#include "commands/import.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  import_fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const import_fuzz::Input input = import_fuzz::Parse(data, size);
  import_fuzz::Import(input, kImportOldLotus);
  import_fuzz::Import(input, 2);  // LOTUS
  return 0;
}
