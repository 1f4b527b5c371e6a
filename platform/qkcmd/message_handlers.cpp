// Message types and the script functions registered for them.
#include <string>
#include <vector>

#include "qkcmd.h"

namespace {

struct MessageType {
  std::string name;
  int32_t id;
  std::vector<std::string> functions;
};

// The list is built on the first call, so a registration made while other files' static objects
// are being constructed already finds it usable.
std::vector<MessageType>& Types() {
  static std::vector<MessageType> types;
  return types;
}

// The pointer leads into the vector, so the next added type or CmdClearMessageTypes makes it
// invalid; use it at once and don't store it. If two names share an id, the type registered first
// is found.
MessageType* FindById(int32_t id) {
  for (MessageType& type : Types())
    if (type.id == id) return &type;
  return nullptr;
}

MessageType* FindByName(const char* name) {
  if (!name) return nullptr;
  for (MessageType& type : Types())
    if (CmdCompareNames(type.name.c_str(), name) == 0) return &type;
  return nullptr;
}

// Returns 1 for a function that is listed already, so a repeated registration succeeds and leaves
// one entry in its first place.
int Register(MessageType* type, const char* function) {
  if (!type || !function || !*function) return 0;
  for (const std::string& known : type->functions)
    if (CmdCompareNames(known.c_str(), function) == 0) return 1;
  type->functions.emplace_back(function);
  return 1;
}

int Unregister(MessageType* type, const char* function) {
  if (!type || !function) return 0;
  size_t gone = std::erase_if(type->functions, [function](const std::string& known) {
    return CmdCompareNames(known.c_str(), function) == 0;
  });
  return gone ? 1 : 0;
}

}  // namespace

int CmdRegisterMessageType(const char* name, int32_t id) {
  if (!name || !*name) return 75;
  if (MessageType* known = FindByName(name)) {
    // A known name moves to the new id and keeps its functions; no second entry is made.
    known->id = id;
    return 0;
  }
  Types().push_back({name, id, {}});
  return 0;
}

void CmdClearMessageTypes() { Types().clear(); }

int CmdRegisterMessageHandler(const char* function, const char* type) { return Register(FindByName(type), function); }

int CmdRegisterMessageHandlerById(const char* function, int32_t id) { return Register(FindById(id), function); }

int CmdUnregisterMessageHandler(const char* function, const char* type) {
  return Unregister(FindByName(type), function);
}

int CmdUnregisterMessageHandlerById(const char* function, int32_t id) { return Unregister(FindById(id), function); }

// Hands out a copy, so a caller can go on walking it while handlers are registered or removed.
std::vector<std::string> CmdGetMessageHandlers(int32_t id) {
  MessageType* type = FindById(id);
  return type ? type->functions : std::vector<std::string>{};
}
