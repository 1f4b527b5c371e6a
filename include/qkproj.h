// The project library: the project's directories and the building of file
// paths from script names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr int kProjDataDir = 0;
inline constexpr int kProjScriptDir = 1;  // scripts and history files
inline constexpr int kProjGraphDir = 2;
inline constexpr int kProjProjectDir = 4;
inline constexpr int kProjUtilityDir = 5;
inline constexpr int kProjTempDir = 6;  // the merge sort's run files

inline constexpr size_t kProjPathSize = 260;

// The directory's text: what was set, else its environment variable, else the
// current directory. Unknown numbers give an empty text.
const char* ProjGetDirectory(int directory);
// Sets a directory for the rest of the process (the host's options); null or
// empty goes back to the environment variable's value.
void ProjSetDirectory(int directory, const char* path);

// Builds the full path of a file name into buffer (kProjPathSize bytes):
// "\" counts as a separator, a relative name is taken in directory (null or
// empty: the current directory), the default extension is added when the name
// has none, and when that exact file does not exist a file whose name differs
// only in case is taken. 1 on success; 0 when the path does not fit.
int ProjBuildPath(char* buffer, const char* name, const char* directory, const char* defaultExtension);

// Adds the extension (with or without its ".") to the path in place (a
// kProjPathSize buffer) when the file name, after the last "/" or "\", has
// none; a leading "." alone is no extension. 1 on success, also when nothing
// was added; 0 for a null path or when the result does not fit.
int ProjAddExtension(char* path, const char* extension);

// ---------------------------------------------------------------- settings
// Numbered project settings, each a text, absent until set (the host's
// --setting option, tests). Null or an empty value removes a setting.
void ProjSetSetting(int number, const char* value);
const char* ProjGetSetting(int number);  // null when absent
// 1 with the value when the setting is present and a whole number that fits
// 32 bits; else 0 and the value untouched.
int ProjGetSettingNumber(int number, int32_t* value);
// Reads "N=V" as the host's option gives it; 0 when it is not of that form
// (N a positive whole number).
int ProjSetSettingFromText(const char* text);

// ---------------------------------------------------------------- calls into other libraries
// A prototype is R(P...): a return letter, then one code letter a parameter
// inside parentheses; blanks are ignored ("i(ii)", "v ( )"). Any letters
// parse, so the caller decides which codes it takes. Codes the calls pass:
// i 16-bit integer, l 32-bit integer, f float, d double, p and V pointers.
// Return letters they give back: c 8-bit, i 16-bit and l 32-bit integers,
// s a text; v and any other letter are called as returning nothing.
struct ProjPrototype {
  char returnLetter = 'v';
  std::string codes;
};
// 1 with the prototype; 0 for a text of any other form.
int ProjParsePrototype(const char* text, ProjPrototype* prototype);

inline constexpr int kProjMaxCallParameters = 32;
// One value a parameter, in order, in the member its code names.
struct ProjCallValue {
  char code = 0;
  union {
    int16_t i;
    int32_t l;
    float f;
    double d;
    void* p = nullptr;
  };
};
struct ProjCallArgs {
  ProjCallValue values[kProjMaxCallParameters];
  int count = 0;
};
// The value a call gave back: c, i and l sign-extended into value, s the
// text pointer as returned (null stays null).
struct ProjCallResult {
  int32_t value = 0;
  const char* text = nullptr;
};

// Loads the library and calls its function with the values as the
// prototype types them (the option word is not used). A name holding "/" or
// "\" is a path; a bare name is taken from the utility directory when one is
// configured (set, or named by its variable; never the current directory)
// and holds such a file, else from the system's search. Libraries stay loaded
// until ProjFreeLibraries. 1 when the call was made; 0 with the reason in
// error (the library or function that was not found and the system's
// words), nothing called.
int ProjCallByName(const char* library, const char* function, const ProjCallArgs& args, int option,
                   const ProjPrototype& prototype, ProjCallResult* result, std::string* error);
// Calls by ordinal are refused: 0 with the reason, nothing loaded.
int ProjCallByOrdinal(const char* library, int32_t ordinal, const ProjCallArgs& args, int option,
                      const ProjPrototype& prototype, ProjCallResult* result, std::string* error);
void ProjFreeLibraries();
// 1 when the directory was set or its environment variable names one; 0
// when ProjGetDirectory falls back to the current directory.
int ProjIsDirectoryConfigured(int directory);
int ProjLoadedLibraryCount();  // test hook

// Interface functions: names the project knows, each with its library,
// prototype and option; names compare without regard to ASCII case. The
// host registers none.
struct ProjInterfaceFunction {
  std::string library;
  std::string prototype;
  int option = 0;
};
// A name given again replaces its entry; a null library removes it.
void ProjRegisterInterfaceFunction(const char* name, const char* library, const char* prototype, int option);
int ProjFindInterfaceFunction(const char* name, ProjInterfaceFunction* entry);  // 1, or 0 when unknown

// ---------------------------------------------------------------- the current project
// The objects of the project, counted, each under a type name ("GraphSheet")
// and an instance name, with a file path when it has one. Names compare as
// instance names: without regard to ASCII case.
class CQkObject;
class CQkProject;
// A walk over a project's objects of one type, in the order they joined;
// it holds its objects for as long as it lives.
class CQkProjectIterator {
 public:
  explicit CQkProjectIterator(std::vector<CQkObject*> objects);
  ~CQkProjectIterator();
  CQkProjectIterator(const CQkProjectIterator&) = delete;
  CQkProjectIterator& operator=(const CQkProjectIterator&) = delete;
  CQkObject* Next();  // null past the last

 private:
  std::vector<CQkObject*> objects_;
  size_t next_ = 0;
};

class CQkProject {
 public:
  CQkProject() = default;
  ~CQkProject();
  CQkProject(const CQkProject&) = delete;
  CQkProject& operator=(const CQkProject&) = delete;
  // 0 for a null object or type, or an object already here.
  int AddObject(const char* type, const char* name, CQkObject* object, const char* path = nullptr);
  int RemoveObject(CQkObject* object);  // 1 when it was here
  // The first object of the type with the name, or null.
  CQkObject* FindObject(const char* type, const char* name) const;
  // The objects of the type (null when there are none); the caller deletes it.
  CQkProjectIterator* GetObjectsOfType(const char* type) const;
  // The object's name and path ("" for an object not here or without one).
  const char* GetObjectName(const CQkObject* object) const;
  const char* GetObjectPath(const CQkObject* object) const;
  int SetObjectPath(const CQkObject* object, const char* path);
  int GetObjectCount() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    std::string type, name, path;
    CQkObject* object;
  };
  const Entry* EntryOf(const CQkObject* object) const;
  std::vector<Entry> entries_;
  // Each object's place in entries_: lists of many sheets ask per object.
  std::unordered_map<const CQkObject*, size_t> places_;
};

// The process's current project: the host makes one at start-up.
CQkProject* ProjGetCurrentProject();  // null when there is none
void ProjSetCurrentProject(CQkProject* project);  // taken over; null deletes it
