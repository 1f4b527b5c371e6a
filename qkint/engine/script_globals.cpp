// The script's global scalars by name, for the host and the sibling libraries.
#include <cstring>
#include <string>

#include "engine/strings.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// The live entry of that name when it has the letter, else null.
char* FindTyped(const char* name, char letter) {
  int offset = name ? FindGlobalScalar(name) : -1;
  if (offset < 0) return nullptr;
  char* entry = GlobalEntry(static_cast<uint16_t>(offset));
  return entry && GlobalEntryLetter(entry) == letter ? entry : nullptr;
}

// The entry of that name, made with the letter's default when there is
// none; null for an empty name, another type or no memory. A global never
// changes its type here.
char* FindOrMakeGlobal(const char* name, char letter) {
  if (!name || !*name) return nullptr;
  int found = FindGlobalScalar(name);
  uint16_t offset = static_cast<uint16_t>(found);
  if (found < 0 && !NewGlobalScalar(name, letter, &offset)) return nullptr;
  char* entry = GlobalEntry(offset);
  return entry && GlobalEntryLetter(entry) == letter ? entry : nullptr;
}

}  // namespace

int GetGlobalSTRING(const char* name, std::string* value) {
  char* entry = FindTyped(name, 's');
  if (!entry) return 0;
  const char* text = GlobalEntryText(entry);
  value->assign(text ? text : "");
  return 1;
}

int GetGlobalLONG(const char* name, int32_t* value) {
  char* entry = FindTyped(name, 'l');
  if (!entry) return 0;
  std::memcpy(value, GlobalEntryValue(entry), sizeof *value);
  return 1;
}

int GetGlobalFLOAT(const char* name, float* value) {
  char* entry = FindTyped(name, 'f');
  if (!entry) return 0;
  std::memcpy(value, GlobalEntryValue(entry), sizeof *value);
  return 1;
}

int SetGlobalSTRING(const char* name, std::string value) {
  char* entry = FindOrMakeGlobal(name, 's');
  if (!entry) return 0;
  char* copy = DupString(value.c_str());
  if (!copy) return 0;
  UtlFree(GlobalEntryText(entry));
  SetGlobalEntryText(entry, copy);
  return 1;
}

int SetGlobalLONG(const char* name, int32_t value) {
  char* entry = FindOrMakeGlobal(name, 'l');
  if (!entry) return 0;
  std::memcpy(GlobalEntryValue(entry), &value, sizeof value);
  return 1;
}

int SetGlobalFLOAT(const char* name, float value) {
  char* entry = FindOrMakeGlobal(name, 'f');
  if (!entry) return 0;
  std::memcpy(GlobalEntryValue(entry), &value, sizeof value);
  return 1;
}

int32_t ForwardUtlService(int32_t value) { return UtlForwardedService(value); }

uint32_t MaxBlockBYTES() { return 0xFC00; }
