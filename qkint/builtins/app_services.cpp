// Built-ins that hand work to the application's command library.
#include "engine/arguments.h"
#include "engine/opcode_handlers.h"
#include "qkcmd.h"

// The statement's CLEAR_STACK removes the three arguments.
int16_t fn___PARSECOM_c() {
  const char* text = GetSTRINGArg(1);
  auto column = static_cast<int16_t>(GetLONGArg(2) & 0xFFFF);
  const char* name = GetSTRINGArg(3);
  CmdRunCommandText(column, text ? text : "", name ? name : "");
  return 1;
}
