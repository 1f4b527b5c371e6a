// Calls into other libraries by name: prototypes, library loading by
// dlopen and calls through libffi, and the project's interface functions.
#include <dlfcn.h>
#include <ffi.h>
#include <strings.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "qkproj.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Loaded libraries by the name or path they were opened with.
std::map<std::string, void*>& Libraries() {
  static std::map<std::string, void*> libraries;
  return libraries;
}

// dlerror clears its message as it hands it out, so this can report a given failure just once.
std::string LastError() {
  const char* text = dlerror();
  return text ? text : "unknown reason";
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Where the name leads: a path as written (with "\" as "/"), a file of the
// configured utility directory, or the bare name for the system's search.
// The current directory is never searched, so a library left there by
// someone else is not loaded by a bare name.
std::string LibraryTarget(const std::string& name) {
  // Any slash or backslash makes the name a path, which skips the utility directory: "sub\x.so"
  // becomes "sub/x.so".
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string path = name;
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  // ProjGetDirectory falls back to the current directory when nothing is configured, so the check
  // must come first to keep that directory out of the search.
  std::string directory = ProjIsDirectoryConfigured(kProjUtilityDir) ? ProjGetDirectory(kProjUtilityDir) : "";
  if (!directory.empty()) {
    std::string path = directory + (directory.back() == '/' ? "" : "/") + name;
    if (IsFile(path)) return path;
  }
  return name;
}

// Libraries are cached by resolved target, so "a\b.so" and "a/b.so" share one handle and one
// dlopen reference. A failed load is not cached, and the next call tries again. The error pointer
// must not be null; ProjCallByName sees to that.
void* LoadLibrary(const char* name, std::string* error) {
  std::string target = LibraryTarget(name ? name : "");
  auto& libraries = Libraries();
  if (auto known = libraries.find(target); known != libraries.end()) return known->second;
  // dlopen reads a name without "/" as one for the system's search.
  void* library = target.empty() ? nullptr : dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    *error = "cannot load library " + std::string(name ? name : "") + ": " + LastError();
    return nullptr;
  }
  libraries.emplace(target, library);
  return library;
}

// A null return marks a code that cannot be passed, and ProjCallByName then refuses the call. A
// code added here needs a matching case in ValueAddress, or the pointer member would be passed in
// its place.
ffi_type* ParameterType(char code) {
  switch (code) {
    case 'i': return &ffi_type_sint16;
    case 'l': return &ffi_type_sint32;
    case 'f': return &ffi_type_float;
    case 'd': return &ffi_type_double;
    case 'p':
    case 'V': return &ffi_type_pointer;
    default: return nullptr;
  }
}

// Any other letter makes the call void. The letters must agree with the switch that reads the
// result in ProjCallByName.
ffi_type* ReturnType(char letter) {
  switch (letter) {
    case 'c': return &ffi_type_sint8;
    case 'i': return &ffi_type_sint16;
    case 'l': return &ffi_type_sint32;
    case 's': return &ffi_type_pointer;
    default: return &ffi_type_void;
  }
}

// libffi takes the address of each argument rather than its value, so the ProjCallValue must stay
// alive and in place until the call is over.
void* ValueAddress(ProjCallValue& value) {
  switch (value.code) {
    case 'i': return &value.i;
    case 'l': return &value.l;
    case 'f': return &value.f;
    case 'd': return &value.d;
    default: return &value.p;
  }
}

struct InterfaceEntry {
  std::string name;
  ProjInterfaceFunction function;
};

std::vector<InterfaceEntry>& Interfaces() {
  static std::vector<InterfaceEntry> entries;
  return entries;
}

}  // namespace

// Reads one return letter and a bracketed list of parameter letters, with blanks allowed between
// them: "i ( l p )" gives return letter 'i' and codes "lp". The letters' meaning is not checked
// here, so "z(q)" parses too. The output is written only on success.
int ProjParsePrototype(const char* text, ProjPrototype* prototype) {
  if (!text || !prototype) return 0;
  ProjPrototype parsed;
  const char* at = text;
  auto skipBlanks = [&at] {
    while (*at == ' ' || *at == '\t') ++at;
  };
  skipBlanks();
  if (!IsLetter(*at)) return 0;
  parsed.returnLetter = *at++;
  skipBlanks();
  if (*at++ != '(') return 0;
  for (skipBlanks(); IsLetter(*at); skipBlanks()) parsed.codes.push_back(*at++);
  if (*at++ != ')') return 0;
  skipBlanks();
  if (*at) return 0;
  *prototype = std::move(parsed);
  return 1;
}

// Loads the library, finds the function, describes the arguments to libffi and makes the call.
// Argument types come from the code in each value; the prototype supplies only the return letter.
// Both must match the real function, because dlsym yields an address without any type. Returns 1
// once the call was made, whatever the function itself returned.
int ProjCallByName(const char* library, const char* function, const ProjCallArgs& args, int /*option*/,
                   const ProjPrototype& prototype, ProjCallResult* result, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  // The count bounds the two fixed arrays below, so it is checked before anything is written to
  // them.
  if (args.count < 0 || args.count > kProjMaxCallParameters) {
    *error = "too many parameters";
    return 0;
  }
  void* handle = LoadLibrary(library, error);
  if (!handle) return 0;
  // Drops any older message, so that LastError below reports on this dlsym call.
  dlerror();
  void* entry = function && *function ? dlsym(handle, function) : nullptr;
  if (!entry) {
    *error = "cannot find function " + std::string(function ? function : "") + " in " + (library ? library : "") +
             ": " + LastError();
    return 0;
  }
  // The addresses handed to libffi point into this local copy, which leaves the caller's arguments
  // out of the call.
  ProjCallArgs values = args;
  ffi_type* types[kProjMaxCallParameters];
  void* addresses[kProjMaxCallParameters];
  for (int k = 0; k < values.count; ++k) {
    types[k] = ParameterType(values.values[k].code);
    if (!types[k]) {
      *error = std::string("parameter code ") + values.values[k].code + " cannot be passed";
      return 0;
    }
    addresses[k] = ValueAddress(values.values[k]);
  }
  // The cif keeps a pointer to the types array, so both must live until ffi_call returns.
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(values.count), ReturnType(prototype.returnLetter),
                   types) != FFI_OK) {
    *error = "the call cannot be prepared";
    return 0;
  }
  // Small integer returns come widened to a whole ffi_arg.
  union {
    ffi_arg word;
    void* pointer;
  } returned{};
  ffi_call(&cif, FFI_FN(entry), &returned, addresses);
  if (result) {
    *result = ProjCallResult{};
    // The casts narrow the widened word back to the declared size, so an int16_t of -1 comes out
    // as -1. With a void return the result keeps its default value.
    switch (prototype.returnLetter) {
      case 'c': result->value = static_cast<int8_t>(returned.word); break;
      case 'i': result->value = static_cast<int16_t>(returned.word); break;
      case 'l': result->value = static_cast<int32_t>(returned.word); break;
      case 's': result->text = static_cast<const char*>(returned.pointer); break;
      default: break;
    }
  }
  return 1;
}

// Always fails, with a message that points to calling by name.
int ProjCallByOrdinal(const char*, int32_t, const ProjCallArgs&, int, const ProjPrototype&, ProjCallResult*,
                      std::string* error) {
  if (error) *error = "calls by ordinal are not supported; name the function";
  return 0;
}

// Function addresses and pointers into these libraries may dangle afterwards. Clearing the map
// matters as much as closing: a kept entry would make LoadLibrary hand out a closed handle.
void ProjFreeLibraries() {
  for (auto& [name, handle] : Libraries()) dlclose(handle);
  Libraries().clear();
}

int ProjLoadedLibraryCount() { return static_cast<int>(Libraries().size()); }

// Names are compared without regard to case, and a new entry replaces the old one. A null library
// just removes the name. The prototype is stored as text and not parsed here.
void ProjRegisterInterfaceFunction(const char* name, const char* library, const char* prototype, int option) {
  if (!name || !*name) return;
  auto& entries = Interfaces();
  std::erase_if(entries, [name](const InterfaceEntry& entry) { return strcasecmp(entry.name.c_str(), name) == 0; });
  if (library) entries.push_back({name, {library, prototype ? prototype : "", option}});
}

// A null entry pointer turns this into a plain test for the name.
int ProjFindInterfaceFunction(const char* name, ProjInterfaceFunction* entry) {
  if (!name) return 0;
  for (const InterfaceEntry& known : Interfaces())
    if (strcasecmp(known.name.c_str(), name) == 0) {
      if (entry) *entry = known.function;
      return 1;
    }
  return 0;
}
