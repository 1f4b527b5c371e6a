// The old-format worksheet reader is still to come: it says so and reads
// nothing.
#include <fmt/format.h>

#include "commands/import.h"
#include "engine/context.h"
#include "qkutl.h"

namespace {

int NotSupported(const char* type) {
  UtlReportMessage(346, fmt::format("ERROR: The file type {} is not supported.", type), GetCurrentLine(),
                   kUtlNoPosition);
  return -1;
}

}  // namespace

int ImportLotusFile(const char*, const char*, int32_t, int16_t, int16_t, int16_t, int16_t, int16_t, char*, uint16_t) {
  return NotSupported(kImportFileTypes[kImportOldLotus]);
}
