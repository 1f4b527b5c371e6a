/*
 * Binds the DDE entry points at run time, so that the interpreter also starts without the library.
 * Binding is all or nothing: each name is looked up in turn, and one missing name clears the table
 * and closes the library. The process-wide table and library handle are filled by LoadQKDDEPROCS
 * and reset by FreeQKDDEPROCS.
 */
#include "engine/dde.h"

#include "qkdde.h"
#include "qkint.h"

#include <dlfcn.h>

#include <cstdlib>

// The order must follow DdeProc, because the address found for name i is stored in slot i.
const char* const kDdeProcNames[kDdeProcCount] = {
    "ISDDESERVERSUPPORTON",
    "ISDDECLIENTSUPPORTON",
    "ISDDESERVEROPTIONON",
    "GETCURRENTDDESERVERPOINTER",
    "GETCURRENTDDECLIENTPOINTER",
    "C_DDESERVERCREATESTRINGHANDLE",
    "C_DDESERVERPOSTADVISE",
    "C_DDESERVERGETCONVTOPIC",
    "C_DDESERVERCREATEDATAHANDLE",
    "C_DDESERVERFROMHANDLE",
    "C_DDESERVERADDDATA",
    "C_DDESERVERFREESTRINGHANDLE",
    "C_DDECLIENTCREATESTRINGHANDLE",
    "C_DDECLIENTCREATEDATAHANDLE",
    "C_DDECLIENTADDDATA",
    "C_DDECLIENTFREESTRINGHANDLE",
    "C_DDECLIENTFROMHANDLE",
    "PARSEQUVAITEMMONIKER",
    "DDEENABLE",
    "DDEINITIATE",
    "DDETERMINATE",
    "DDEADVISE",
    "DDEWARM",
    "DDEEXECUTE",
    "DDEPOKE",
    "DDEPOKEQUVAFLOATARRAYASASCII",
    "DDEREQUEST",
    "DDEREQUESTQUVAFLOATARRAY",
    "DDECHANGECLIENTDSNAMEFORCONV",
    "C_DDESERVERDDEINITIALIZE",
};

void* QKDDEPROCS[kDdeProcCount] = {};

// Ties the slot numbers published in the public header to the enum, so that reordering one without
// the other stops the build.
static_assert(kQkDdeIsClientSupportOnEntry == kDdeIsClientSupportOn && kQkDdeInitiateEntry == kDdeInitiate &&
              kQkDdeTerminateEntry == kDdeTerminate && kQkDdeExecuteEntry == kDdeExecute &&
              kQkDdePokeFloatArrayEntry == kDdePokeFloatArrayAsAscii &&
              kQkDdeRequestFloatArrayEntry == kDdeRequestFloatArray);

namespace {

void* g_library = nullptr;

}  // namespace

void ClearQKDDEPROCS() {
  for (void*& entry : QKDDEPROCS) entry = nullptr;
}

int QkBindDdeProcs(void** table, void** handle) {
  static_assert(kQkDdeEntryCount == kDdeProcCount);
  if (handle) *handle = nullptr;
  if (!table) return kDdeBindFailed;
  for (int i = 0; i < kDdeProcCount; ++i) table[i] = nullptr;
  // Only the library the setting names, never one found by a bare name.
  const char* path = std::getenv("QUVA_DDE_LIBRARY");
  if (!path || !*path) return kDdeBindFailed;
  // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
  // library's symbols from resolving those of libraries loaded afterwards.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return kDdeBindFailed;
  for (int i = 0; i < kDdeProcCount; ++i) {
    table[i] = dlsym(library, kDdeProcNames[i]);
    if (!table[i]) {
      for (int j = 0; j < kDdeProcCount; ++j) table[j] = nullptr;
      dlclose(library);
      return kDdeBindFailed;
    }
  }
  if (handle)
    *handle = library;
  else
    dlclose(library);
  return 0;
}

int LoadQKDDEPROCS() { return QkBindDdeProcs(QKDDEPROCS, &g_library); }

void FreeQKDDEPROCS() {
  // The entries are cleared before the library is closed, so that none points into unloaded code.
  ClearQKDDEPROCS();
  if (g_library) dlclose(g_library);
  g_library = nullptr;
}

bool DdeLibraryLoaded() { return g_library != nullptr; }
