// The DDE library's 30 entries, bound by name when the interpreter starts.
// The library is the file QUVA_DDE_LIBRARY names; without it DDE is
// unavailable and every entry is null.
#pragma once

inline constexpr int kDdeProcCount = 30;
inline constexpr int kDdeBindFailed = 32;

enum DdeProc {
  kDdeIsServerSupportOn, kDdeIsClientSupportOn, kDdeIsServerOptionOn, kDdeGetCurrentServerPointer,
  kDdeGetCurrentClientPointer, kDdeServerCreateStringHandle, kDdeServerPostAdvise, kDdeServerGetConvTopic,
  kDdeServerCreateDataHandle, kDdeServerFromHandle, kDdeServerAddData, kDdeServerFreeStringHandle,
  kDdeClientCreateStringHandle, kDdeClientCreateDataHandle, kDdeClientAddData, kDdeClientFreeStringHandle,
  kDdeClientFromHandle, kDdeParseItemMoniker, kDdeEnable, kDdeInitiate, kDdeTerminate, kDdeAdvise, kDdeWarm,
  kDdeExecute, kDdePoke, kDdePokeFloatArrayAsAscii, kDdeRequest, kDdeRequestFloatArray,
  kDdeChangeClientSheetNameForConv, kDdeServerInitialize,
};

extern const char* const kDdeProcNames[kDdeProcCount];
// The bound entries; callers test an entry for null before calling it.
extern void* QKDDEPROCS[kDdeProcCount];

void ClearQKDDEPROCS();
// Opens the library and binds all 30 entries: 0, or 32 with every entry
// null and nothing left open.
int LoadQKDDEPROCS();
// Clears the entries and closes the library when one is open.
void FreeQKDDEPROCS();
bool DdeLibraryLoaded();
