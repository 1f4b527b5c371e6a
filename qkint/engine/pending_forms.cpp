// Statement forms and directives whose work comes later: each reports 75
// naming its form, and the statement fails like any other until then.
#include <string>

#include "engine/compiler.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

int NotAvailable(const std::string& form) {
  UtlReportMessage(75, form + " not available yet");
  return -1;
}

}  // namespace

int CompileKeywordStatement(InterpContext*, int16_t keyword) {
  return NotAvailable(std::string(kKeywordWords[keyword]) + " statement");
}
int CompileCommandStatement(InterpContext*) { return NotAvailable("command statement"); }
int CompileBlockStatement(InterpContext*) { return NotAvailable("block"); }
int CompileLabelStatement(InterpContext*) { return NotAvailable("label"); }
int CompileFunctionDefinition(InterpContext*, char resultLetter) {
  return NotAvailable(resultLetter == 'v' ? "void function definition" : "function definition");
}
// No label can be defined yet, so there is nothing to fill.
int FixLabels(InterpContext*) { return 1; }
int IncludeScriptFile(InterpContext*, char*) { return NotAvailable("include directive"); }
int ShowDataSheets(char*) { return NotAvailable("Display directive"); }
int RemoveGlobalScalars(char*) { return NotAvailable("Remove directive"); }
int RedirectOutputToPragmaFile(InterpContext*, char*) { return NotAvailable("pragma OutFile"); }
