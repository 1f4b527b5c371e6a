// Fuzz target: IMPORT of delimited text, options and file from the input
// (see import_input.h), and each line read both ways into records.
#include "import_input.h"

#include "commands/import.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  import_fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  import_fuzz::Input input = import_fuzz::Parse(data, size);
  import_fuzz::Import(input, kImportAscii);
  import_fuzz::CheckOnePass(input);
  return 0;
}
