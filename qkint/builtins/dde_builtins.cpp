// The DDE built-ins, through the entries of the DDE library bound at
// start-up, and the registration of script functions as message handlers.
#include <exception>
#include <string>

#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/dde.h"
#include "engine/opcode_handlers.h"
#include "qkcmd.h"
#include "qkdde.h"
#include "qkutl.h"

namespace {

// The table entries are cast to Proc with no check, so Proc has to be the signature of the entry
// at index. The built-ins come here after Unavailable has returned false.
template <class Proc>
Proc Entry(int index) {
  return reinterpret_cast<Proc>(QKDDEPROCS[index]);
}

// Asked anew on every call: the binding, then the library's client support.
bool DdeAvailable() {
  // The binding is tested first, so the table is not read while the library is unavailable.
  if (!UtlIsDdeAvailable()) return false;
  auto clientSupport = Entry<QkDdeIsClientSupportOnProc>(kDdeIsClientSupportOn);
  return clientSupport && clientSupport() != 0;
}

// Reports the not-supported text naming the built-in; true when DDE is
// not available.
bool Unavailable(const char* name) {
  // True also means that the message is out, so callers leave at once: Initiate with a pushed 0,
  // the others with -1 and their arguments not popped.
  if (DdeAvailable()) return false;
  UtlReportFormatted(GetCurrentLine(), GetCurrentColumn(),
                     "ERROR: The function %s is not supported because either the QKDDE.DLL module was not loaded "
                     "or DDE client support is not available.",
                     name);
  return true;
}

// The copy outlives PopArgs, which lets callers clear the arguments before they use the text.
std::string TextArg(uint32_t n) {
  const char* text = GetSTRINGArg(n);
  return text ? text : "";
}

// The frame around calls into the DDE library and the command library.
template <class Body>
int16_t DdeFrame(Body body) {
  // A standard exception thrown in the body stops here: it is shown and turned into -1, the
  // handlers' failure value.
  try {
    return body();
  } catch (const std::exception& error) {
    UtlShowException(error, kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
}

// The value is the script's result, while the return value tells whether it was pushed, so a
// pushed 0 still returns 1.
int16_t PushStatus(int32_t value) { return PushLONGResult(value) ? 1 : -1; }

// The three forms (application, topic[, program path[, show command]]):
// with a program path, a conversation that cannot be opened starts the
// program (show command 1 unless one above 0 is given) and is tried once more.
int16_t Initiate(uint32_t count) {
  if (Unavailable("DDEInitiate")) return PopArgsPushLONGResult(count, 0) ? 1 : -1;
  // Arguments are numbered from the last: with four, the application is 4, the topic 3, the path 2
  // and the show command 1; with three, the path is 1.
  std::string application = TextArg(count);
  std::string topic = TextArg(count - 1);
  const bool withPath = count >= 3;
  std::string path = withPath ? TextArg(count - 2) : std::string();
  int32_t show = count == 4 ? GetLONGArg(1) : 1;
  if (show <= 0) show = 1;
  show = static_cast<int16_t>(show & 0xFFFF);
  PopArgs(count);
  return DdeFrame([&] {
    auto initiate = Entry<QkDdeInitiateProc>(kDdeInitiate);
    int32_t conversation = initiate(application.c_str(), topic.c_str());
    // A nonzero conversation is an open one. The two-argument form pushes its 0 here, as it has no
    // program to start.
    if (conversation != 0 || !withPath) return PushStatus(conversation);
    // An empty path starts nothing but still leads to the second try. A failed start is reported
    // and pushes 0, so the handler itself does not fail.
    if (!path.empty() && !UtlRunProgram(path.c_str(), show, 0, 0)) {
      UtlReportFormatted(GetCurrentLine(), GetCurrentColumn(),
                         "ERROR: The path %s could not be found or does not specify the path name of a valid COM, "
                         "EXE, or PIF file to run.",
                         path.c_str());
      return PushStatus(0);
    }
    // The second answer is final: a 0 is pushed without a message.
    return PushStatus(initiate(application.c_str(), topic.c_str()));
  });
}

// DDEAdvise, DDEPoke, DDERequest and DDEWarm: conversation, two texts.
int16_t Transaction(const char* name, int entry) {
  if (Unavailable(name)) return -1;
  int32_t conversation = GetLONGArg(3);
  std::string first = TextArg(2);
  std::string second = TextArg(1);
  PopArgs(3);
  return DdeFrame([&] {
    // The four entries used here share one signature, so the index alone picks the call; an entry
    // of another signature would be called through the wrong type.
    return PushStatus(Entry<QkDdeTransactionProc>(entry)(conversation, first.c_str(), second.c_str()));
  });
}

}  // namespace

int16_t fn_DDEINITIATEss() { return Initiate(2); }
int16_t fn_DDEINITIATEsss() { return Initiate(3); }
int16_t fn_DDEINITIATEsssl() { return Initiate(4); }

int16_t fn_DDETERMINATEl() {
  if (Unavailable("DDETerminate")) return -1;
  int32_t conversation = GetLONGArg(1);
  PopArgs(1);
  return DdeFrame([conversation] {
    // No status is taken from this call, so nothing is pushed and 1 means that it returned without
    // an exception.
    Entry<QkDdeTerminateProc>(kDdeTerminate)(conversation);
    return int16_t{1};
  });
}

int16_t fn_DDEENABLEl() {
  if (Unavailable("DDEEnable")) return -1;
  // The library gets the low 16 bits, so 65536 arrives as 0.
  auto flag = static_cast<int16_t>(GetLONGArg(1) & 0xFFFF);
  PopArgs(1);
  return DdeFrame([flag] {
    Entry<QkDdeEnableProc>(kDdeEnable)(flag);
    return int16_t{1};
  });
}

int16_t fn_DDEEXECUTEls() {
  if (Unavailable("DDEExecute")) return -1;
  int32_t conversation = GetLONGArg(2);
  std::string command = TextArg(1);
  PopArgs(2);
  return DdeFrame([&] { return PushStatus(Entry<QkDdeExecuteProc>(kDdeExecute)(conversation, command.c_str())); });
}

int16_t fn_DDEADVISElss() { return Transaction("DDEAdvise", kDdeAdvise); }
int16_t fn_DDEPOKElss() { return Transaction("DDEPoke", kDdePoke); }
int16_t fn_DDEREQUESTlss() { return Transaction("DDERequest", kDdeRequest); }
int16_t fn_DDEWARMlss() { return Transaction("DDEWarm", kDdeWarm); }

// ---------------------------------------------------------------- message handlers

namespace {

// Function name (argument 1) and type (argument 2): 1 pushed, or the
// failure text and 0.
template <class Call, class Report>
int16_t MessageHandler(Call call, Report report) {
  // Callers read argument 2 before they come here, because both arguments are popped below.
  std::string function = TextArg(1);
  int16_t done = DdeFrame([&] { return static_cast<int16_t>(call(function.c_str())); });
  PopArgs(2);
  // Below 0 is an exception already shown, or a negative answer of the call; neither pushes a
  // result. A 0 is reported with the caller's text and then pushed, so the script can test it.
  if (done < 0) return -1;
  if (done == 0) report(function.c_str());
  return PushStatus(done ? 1 : 0);
}

}  // namespace

int16_t fn_REGISTERMESSAGEHANDLERss() {
  // Both lambdas hold type by reference; they run before MessageHandler returns, while this copy
  // still lives.
  std::string type = TextArg(2);
  return MessageHandler([&](const char* function) { return CmdRegisterMessageHandler(function, type.c_str()); },
                        [&](const char*) {
                          UtlReportFormatted(GetCurrentLine(), GetCurrentColumn(),
                                             "ERROR: The message type %s is not supported or it cannot be "
                                             "registered correctly.",
                                             type.c_str());
                        });
}

int16_t fn_REGISTERMESSAGEHANDLERls() {
  // The id is copied into the lambdas, so they do not depend on the argument once it is popped.
  int32_t id = GetLONGArg(2);
  return MessageHandler([id](const char* function) { return CmdRegisterMessageHandlerById(function, id); },
                        [id](const char*) {
                          UtlReportFormatted(GetCurrentLine(), GetCurrentColumn(),
                                             "ERROR: The message id %ld is not supported or it cannot be "
                                             "registered correctly.",
                                             static_cast<long>(id));
                        });
}

int16_t fn_UNREGISTERMESSAGEHANDLERss() {
  std::string type = TextArg(2);
  return MessageHandler([&](const char* function) { return CmdUnregisterMessageHandler(function, type.c_str()); },
                        [&](const char* function) {
                          UtlReportFormatted(GetCurrentLine(), GetCurrentColumn(),
                                             "ERROR: The message type %s did not have a function named %s "
                                             "registered. The function was not removed.",
                                             type.c_str(), function);
                        });
}

int16_t fn_UNREGISTERMESSAGEHANDLERls() {
  int32_t id = GetLONGArg(2);
  return MessageHandler([id](const char* function) { return CmdUnregisterMessageHandlerById(function, id); },
                        [id](const char* function) {
                          UtlReportFormatted(GetCurrentLine(), GetCurrentColumn(),
                                             "ERROR: The message id %ld did not have a function named %s "
                                             "registered. The function was not removed.",
                                             static_cast<long>(id), function);
                        });
}
