// Fuzz target: IMPORT of fixed-format text, options and file from the input
// (see import_input.h; the delimiters, SeparateDelimiters, the name row and
// the start column do not apply).
#include "import_input.h"

#include "commands/import.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  import_fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  import_fuzz::Import(import_fuzz::Parse(data, size), kImportFascii);
  return 0;
}
