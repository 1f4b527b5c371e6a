#include "engine/sheet_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"

std::string StripDoubleBackslash(const char* name) {
  std::string stripped = CutToCharacter(name ? name : "", kProjPathSize - 1);
  if (stripped.starts_with("\\\\")) stripped.erase(0, 2);
  return stripped;
}

int LookUpDataSheet(const char* name, int flags) {
  InterpContext* context = CurrentContext();
  if (!context) return kDsNoCurrentSheet;
  // A name longer than any path names no sheet.
  if (name && std::strlen(name) >= kProjPathSize) return kDsNoCurrentSheet;
  std::string stripped = StripDoubleBackslash(name);
  if (flags & kLookUpVariables) {
    int sheet = kDsNoCurrentSheet;
    if (int status = FindColumnVariable(stripped.c_str(), &sheet)) return status;
    if (sheet >= 0) return sheet;
  }
  if (flags & kLookUpDataSet) return DsFindSheetByName(context->dataSet, stripped.c_str());
  return kDsNoSuchSheet;
}

int FindDataSheetByName(const char* name) { return LookUpDataSheet(name, kLookUpDataSet | kLookUpVariables); }

int FindOrLoadDataSheet(const char* name) { return FindOrLoadDataSheetEx(name, 1); }

int FindOrLoadDataSheetEx(const char* name, int useVariables) {
  int sheet = LookUpDataSheet(name, useVariables ? kLookUpDataSet | kLookUpVariables : kLookUpDataSet);
  if (sheet >= 0 || !CurrentContext()) return sheet;
  std::string stripped = StripDoubleBackslash(name);
  sheet = LoadDataSheetFromDirs(stripped.c_str(), ".QVD");
  return sheet > 0 ? sheet : LoadDataSheetFromDirs(stripped.c_str(), ".DSF");
}

int LoadDataSheetFromDirs(const char* name, const char* extension) {
  char path[kProjPathSize];
  int sheet = kDsNoSuchSheet;
  if (ProjBuildPath(path, name, nullptr, extension)) sheet = LoadDataSheetFile(name, path, 0, -1);
  if (sheet > 0) return sheet;
  if (!ProjBuildPath(path, name, ProjGetDirectory(kProjDataDir), extension)) return kDsNoSuchSheet;
  return LoadDataSheetFile(name, path, 0, -1);
}

int LoadDataSheetFile(const char* name, const char* path, int replace, int mode) {
  InterpContext* context = CurrentContext();
  if (!context) return kDsNoCurrentSheet;
  // Anything there that is not a regular file cannot be read (a directory,
  // or a pipe that would block the load).
  struct stat status;
  bool exists = stat(path, &status) == 0;
  bool readable = exists && S_ISREG(status.st_mode) && access(path, R_OK) == 0;
  if (replace) {
    if (!readable) return kDsFileNotReadable;
    // The sheet of that name is not removed first: the data system reads the
    // whole file and only then replaces its contents, and it keeps its
    // number, so a failed read leaves it as it was.
    int existing = FindDataSheetByName(name);
    if (existing < 0 && existing != kDsNoSuchSheet) return 0;
  } else {
    // No file is "not found"; only a file that is there and cannot be read
    // is a read failure.
    if (!exists) return kDsNoSuchSheet;
    if (!readable) return kDsFileNotReadable;
  }
  int16_t sheet = 0;
  int code = DsLoadSheetFile(context->dataSet, name, &sheet, mode, path);
  if (code != 0 && replace) {
    UtlReportMessage(code, path, GetCurrentLine(), kUtlNoPosition);
    return kDsNoSuchSheet;
  }
  if (code == kDsFileNotReadable) return kDsNoSuchSheet;
  if (code != 0) return code;
  SetCurrentDataSheet(sheet);
  return sheet;
}

int CreateCurrentDataSheet(const char* name) {
  int sheet = NewDataSheet(name);
  if (sheet >= 0) SetCurrentDataSheet(sheet);
  return sheet;
}
