// Built-ins that hand work to the application's command library.
#include <string>

#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "qkcmd.h"
#include "qkint.h"

// The statement's CLEAR_STACK removes the three arguments.
int16_t fn___PARSECOM_c() {
  const char* text = GetSTRINGArg(1);
  auto column = static_cast<int16_t>(GetLONGArg(2) & 0xFFFF);
  const char* name = GetSTRINGArg(3);
  CmdRunCommandText(column, text ? text : "", name ? name : "");
  return 1;
}

// ---------------------------------------------------------------- script files

namespace {

int16_t Low16(int32_t value) { return static_cast<int16_t>(value & 0xFFFF); }

// Runs the file with the values after its name; the warnings go to the
// running statement's position.
int16_t ExecuteScriptFile(uint32_t removed, int16_t keepOutput, int16_t outputMode, const char* outputName,
                          int16_t clearGlobals) {
  const char* name = GetSTRINGArg(removed);
  std::string path(name ? name : "");
  std::string output(outputName ? outputName : "");
  PopArgs(removed);
  EXECUTESCRIPTFILE(path.c_str(), keepOutput, outputMode, outputName ? output.c_str() : nullptr, clearGlobals,
                    Low16(GetCurrentLine()), Low16(GetCurrentColumn()));
  return 1;
}

}  // namespace

int16_t fn_EXECUTESCRIPTFILEs() { return ExecuteScriptFile(1, 1, 0, nullptr, 0); }

int16_t fn_EXECUTESCRIPTFILEsl() { return ExecuteScriptFile(2, Low16(GetLONGArg(1)), 0, nullptr, 0); }

int16_t fn_EXECUTESCRIPTFILEssl() {
  const char* text = GetSTRINGArg(2);
  return ExecuteScriptFile(3, 1, 2, text ? text : "", Low16(GetLONGArg(1)));
}

int16_t fn_EXECUTESCRIPTFILEsll() {
  return ExecuteScriptFile(3, 1, GetLONGArg(2) != 0 ? 1 : 0, nullptr, Low16(GetLONGArg(1)));
}
