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
// DDEPOKEQUVAFLOATARRAYASASCII: the count values go to the server's item as
// text. Non-zero on success.
using QkDdePokeFloatArrayProc = int16_t (*)(int32_t conversation, const float* values, int32_t count,
                                            const char* item);
// DDEREQUESTQUVAFLOATARRAY: the item's values as floats, at most capacity of
// them into the buffer. The number written; 0 on failure.
using QkDdeRequestFloatArrayProc = int32_t (*)(int32_t conversation, const char* item, float* buffer,
                                               int32_t capacity);
}

// Places of the client entries in a table bound in the binder's order.
enum QkDdeEntryPlace {
  kQkDdeIsClientSupportOnEntry = 1,
  kQkDdeInitiateEntry = 19,
  kQkDdeTerminateEntry = 20,
  kQkDdeExecuteEntry = 23,
  kQkDdePokeFloatArrayEntry = 25,
  kQkDdeRequestFloatArrayEntry = 27,
};

// The 24 entries beside the six a client conversation uses (client support,
// initiate, terminate, execute and the two float-array transfers), for a
// library that must export all 30 but serves only such a conversation.
#define QK_DDE_NON_CONVERSATION_ENTRIES(X)                                                              \
  X(ISDDESERVERSUPPORTON) X(ISDDESERVEROPTIONON) X(GETCURRENTDDESERVERPOINTER)                           \
  X(GETCURRENTDDECLIENTPOINTER) X(C_DDESERVERCREATESTRINGHANDLE) X(C_DDESERVERPOSTADVISE)                \
  X(C_DDESERVERGETCONVTOPIC) X(C_DDESERVERCREATEDATAHANDLE) X(C_DDESERVERFROMHANDLE)                     \
  X(C_DDESERVERADDDATA) X(C_DDESERVERFREESTRINGHANDLE) X(C_DDECLIENTCREATESTRINGHANDLE)                  \
  X(C_DDECLIENTCREATEDATAHANDLE) X(C_DDECLIENTADDDATA) X(C_DDECLIENTFREESTRINGHANDLE)                    \
  X(C_DDECLIENTFROMHANDLE) X(PARSEQUVAITEMMONIKER) X(DDEENABLE) X(DDEADVISE) X(DDEWARM) X(DDEPOKE)      \
  X(DDEREQUEST) X(DDECHANGECLIENTDSNAMEFORCONV) X(C_DDESERVERDDEINITIALIZE)
