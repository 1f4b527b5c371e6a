// Calls into other libraries by name: the script's values are converted to
// the parameter types of the prototype, the call is made through the
// project library and its return value becomes the script result.
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "qkdsys.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

constexpr int kMaxArgBytes = 128;

void ReportHere(int number, const std::string& text) {
  UtlReportMessage(number, text, GetCurrentLine(), GetCurrentColumn());
}

// Bytes a parameter takes of the argument block; pointers count 4.
int ParameterBytes(char code) {
  switch (code) {
    case 'i': return 2;
    case 'd': return 8;
    default: return 4;
  }
}

bool IsNumber(char type) { return type == 'f' || type == 'l'; }
bool IsColumn(char type) { return type == 'F' || type == 'S'; }

// What a call needs besides its values: the column blocks locked for "p"
// parameters, unlocked when the call is over.
struct CallPreparation {
  ProjCallArgs args;
  ProjPrototype prototype;
  std::vector<COL*> locked;

  ~CallPreparation() { Unlock(); }
  void Unlock() {
    for (COL* column : locked) DsUnlockBlock(column, 0);
    locked.clear();
  }
};

// The address of a column's data for a "p" parameter: its first block,
// locked, when the whole column fits in one; else null (327 for a column
// too large).
void* ColumnData(uint32_t n, CallPreparation* call) {
  int32_t length = 0;
  COL* column = GetCOLArg(n, &length, true, false);
  if (!column || length == 0) return nullptr;
  uint64_t bytes = uint64_t{static_cast<uint32_t>(length)} * DsElementSize(column->type);
  void* data = bytes < 65536 && bytes <= DsGetMaxBlockBytes() ? DsLockBlock(column, 0) : nullptr;
  if (!data) {
    UtlReportMessage(327, "");
    return nullptr;
  }
  call->locked.push_back(column);
  return data;
}

// Converts argument n of script type letter type for the parameter code
// into the value: 1, 0 when the type is not accepted for it, -1 for a code
// no parameter has.
int ConvertArgument(char code, char type, uint32_t n, ProjCallValue* value, CallPreparation* call) {
  value->code = code;
  switch (code) {
    case 'i':
      if (!IsNumber(type)) return 0;
      value->i = static_cast<int16_t>(GetLONGArg(n) & 0xFFFF);
      return 1;
    case 'l':
      if (!IsNumber(type)) return 0;
      value->l = GetLONGArg(n);
      return 1;
    case 'f':
      if (!IsNumber(type)) return 0;
      value->f = type == 'f' ? GetFLOATArg(n) : static_cast<float>(GetLONGArg(n));
      return 1;
    case 'd':
      if (!IsNumber(type)) return 0;
      value->d = type == 'f' ? static_cast<double>(GetFLOATArg(n)) : static_cast<double>(GetLONGArg(n));
      return 1;
    case 'p':
      if (type == 's') {
        char* text = GetSTRINGArg(n);
        value->p = text && *text ? text : nullptr;
      } else if (type == 'f') {
        value->p = GetFLOATArgPtr(n);
      } else if (type == 'l') {
        value->p = GetLONGArgPtr(n);
      } else if (IsColumn(type)) {
        value->p = ColumnData(n, call);
      } else {
        return 0;
      }
      return 1;
    case 'V': {
      if (!IsColumn(type)) return 0;
      int32_t length = 0;
      value->p = GetCOLArg(n, &length, false, false);
      return 1;
    }
    default: return -1;
  }
}

// The call's arguments at positions last down to first (source order) into
// the prototype's parameters; format holds every argument's letter in
// source order, argument n being letter format.size() + 1 - n. 1 when the
// call can be made, else 0 after a message.
int MarshalCallArguments(const std::string& prototypeText, const std::string& format, uint32_t first,
                         uint32_t last, CallPreparation* call) {
  const size_t given = last >= first ? last - first + 1 : 0;
  if (!ProjParsePrototype(prototypeText.c_str(), &call->prototype)) {
    ReportHere(75, "Illegal prototype: " + prototypeText);
    return 0;
  }
  const std::string& codes = call->prototype.codes;
  if (codes.size() != given) {
    ReportHere(75, "Args don't match");
    return 0;
  }
  if (codes.size() > kProjMaxCallParameters) {
    ReportHere(75, "Too many args");
    return 0;
  }
  int bytes = 0;
  for (size_t i = 0; i < given; ++i) {
    const uint32_t n = last - static_cast<uint32_t>(i);
    const char type = format[format.size() + 1 - n];
    int converted = ConvertArgument(codes[i], type, n, &call->args.values[i], call);
    if (converted < 0) {
      ReportHere(75, fmt::format("Illegal format type: {}\n", static_cast<int>(static_cast<unsigned char>(codes[i]))));
      return 0;
    }
    if (converted == 0) {
      ReportHere(75, "Args don't match");
      return 0;
    }
    call->args.count = static_cast<int>(i + 1);
    bytes += ParameterBytes(codes[i]);
    if (bytes > kMaxArgBytes) {
      ReportHere(75, "Exceeded max arg length.\n");
      return 0;
    }
  }
  return 1;
}

int16_t PushCallResult(char letter, const ProjCallResult& result) {
  switch (letter) {
    case 'v': return 1;
    case 'c':
    case 'i':
    case 'l': return PushLONGResult(result.value) ? 1 : -1;
    // A null text is the empty string.
    case 's': return PushSTRINGResult(result.text ? result.text : "") ? 1 : -1;
    default: ReportHere(75, "Illegal return value.\n"); return -1;
  }
}

std::string TextArg(uint32_t n) {
  const char* text = GetSTRINGArg(n);
  return text ? text : "";
}

// What a call goes to: a function by name or by ordinal in a library.
struct CallTarget {
  std::string library;
  std::string function;
  int32_t ordinal = 0;
  bool byName = true;
  int option = 0;
};

// Prepares the arguments at positions last down to first and makes the
// call, removes the n arguments and pushes what the call gave back.
int16_t CallAndPush(const CallTarget& target, const std::string& prototype, const std::string& format,
                    uint32_t first, uint32_t last, uint32_t n) {
  CallPreparation call;
  ProjCallResult result;
  bool called = false;
  if (MarshalCallArguments(prototype, format, first, last, &call)) {
    std::string error;
    called = target.byName ? ProjCallByName(target.library.c_str(), target.function.c_str(), call.args,
                                            target.option, call.prototype, &result, &error)
                           : ProjCallByOrdinal(target.library.c_str(), target.ordinal, call.args, target.option,
                                               call.prototype, &result, &error);
    if (!called) ReportHere(75, error);
  }
  call.Unlock();
  PopArgs(n);
  return called ? PushCallResult(call.prototype.returnLetter, result) : -1;
}

}  // namespace

// Library, function name or ordinal, option, prototype, then the call's
// arguments; argument 1 is the letters of them all.
int16_t fn_CALLDLLFUNCTION_() {
  std::string format = TextArg(1);
  const uint32_t n = static_cast<uint32_t>(format.size()) + 1;
  if (format.size() < 4) {
    UtlReportMessage(346, "Not enough args", kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
  CallTarget target;
  target.byName = format.compare(0, 4, "ssls") == 0;
  if (!target.byName && format.compare(0, 4, "slls") != 0) {
    ReportHere(141, "CallDLLFunction");
    return -1;
  }
  target.library = TextArg(n);
  if (target.byName)
    target.function = TextArg(n - 1);
  else
    target.ordinal = GetLONGArg(n - 1);
  target.option = GetLONGArg(n - 2) & 0xFFFF;
  return CallAndPush(target, TextArg(n - 3), format, 2, n - 4, n);
}

// The interface function's name, then the call's arguments.
int16_t fn_CALLINTERFACEFUNCTION_() {
  std::string format = TextArg(1);
  const uint32_t n = static_cast<uint32_t>(format.size()) + 1;
  if (format.empty()) {
    UtlReportMessage(346, "Not enough args", kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
  if (format[0] != 's') {
    ReportHere(141, "CallInterfaceFunction");
    return -1;
  }
  CallTarget target;
  target.function = TextArg(n);
  ProjInterfaceFunction entry;
  if (!ProjFindInterfaceFunction(target.function.c_str(), &entry)) {
    ReportHere(75, "can't find interface function");
    PopArgs(n);
    return -1;
  }
  target.library = entry.library;
  target.option = entry.option;
  return CallAndPush(target, entry.prototype, format, 2, n - 1, n);
}
