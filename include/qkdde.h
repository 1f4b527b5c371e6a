// The entries of the DDE library that the interpreter's DDE built-ins call,
// as the library exports them by name (C linkage). Statuses and flags are
// 16-bit, conversations 32-bit (0 for none); texts are UTF-8 and stay the
// caller's.
#pragma once

#include <cstdint>

extern "C" {
using QkDdeIsClientSupportOnProc = int16_t (*)();                                   // ISDDECLIENTSUPPORTON
using QkDdeInitiateProc = int32_t (*)(const char* application, const char* topic);  // DDEINITIATE
using QkDdeTerminateProc = void (*)(int32_t conversation);                          // DDETERMINATE
using QkDdeEnableProc = void (*)(int16_t flag);                                     // DDEENABLE
using QkDdeExecuteProc = int16_t (*)(int32_t conversation, const char* command);    // DDEEXECUTE
// DDEADVISE, DDEPOKE, DDEREQUEST and DDEWARM.
using QkDdeTransactionProc = int16_t (*)(int32_t conversation, const char* first, const char* second);
}
