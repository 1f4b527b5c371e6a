// Statement forms and directives whose work comes later: each reports 75
// naming its form, and the statement fails like any other until then.
#include <string>

#include "engine/compiler.h"
#include "qkutl.h"

namespace {

int NotAvailable(const std::string& form) {
  UtlReportMessage(75, form + " not available yet");
  return -1;
}

}  // namespace

int ShowDataSheets(char*) { return NotAvailable("Display directive"); }
