/*
 * Builds column lists from call arguments, allocates the readers' column type lists, derives sheet
 * names and paths from file names, and beeps. The list makers report their own failures and return
 * null with nothing left allocated, while a finished list belongs to the caller.
 * BuildDataSheetPath checks the names first, sending failures through Refuse, and writes its
 * outputs once they have passed.
 */
#include "builtins/toolbox.h"

#include <cctype>
#include <cstdint>

#include "engine/column_args.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

constexpr size_t kLongestSheetName = 8;

bool Given(const char* text) { return text && *text; }

// Puts the text where the message shows it, reports the message and gives 0.
int Refuse(int number, const std::string& text) {
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, text);
  UtlReportMessage(number, text, GetCurrentLine(), GetCurrentColumn());
  return 0;
}

}  // namespace

ColumnList* COLArgsToColumnList(int32_t n) {
  ColumnList* list = DsNewColumnList(n);
  if (!list) {
    UtlReportMessage(20046, "", GetCurrentLine(), kUtlNoPosition);
    return nullptr;
  }
  for (int32_t i = 1; i <= n; ++i) {
    COL* column = GetCOLArg(static_cast<uint32_t>(i), nullptr, false, true);
    // No message is given here, as GetCOLArg has reported the argument by then.
    if (!column) {
      DsFreeColumnList(&list);
      return nullptr;
    }
    if (DsAppendToColumnList(list, column) != 0) {
      UtlReportMessage(20046, "", GetCurrentLine(), kUtlNoPosition);
      DsFreeColumnList(&list);
      return nullptr;
    }
  }
  return list;
}

ColumnTypeList* NewColumnTypeList(int32_t n) {
  // The sum is made in 64 bits so a large n cannot overflow: 32757 gives 32767, while 32758 no
  // longer fits and gives 2.
  const int64_t wanted = int64_t{n} + 10;
  const int16_t capacity = wanted > 0 && wanted <= INT16_MAX ? static_cast<int16_t>(wanted) : 2;
  // Zeroed memory leaves both pointers null, so FreeColumnTypeList can take a list whose second or
  // third allocation failed.
  auto* list = static_cast<ColumnTypeList*>(UtlAllocZeroed(sizeof(ColumnTypeList)));
  if (list) {
    list->capacity = capacity;
    list->types = static_cast<char*>(UtlAlloc(uint32_t(capacity)));
    if (list->types) list->widths = static_cast<int16_t*>(UtlAlloc(2u * uint32_t(capacity)));
  }
  if (!list || !list->widths) {
    FreeColumnTypeList(list);
    UtlReportMessage(20046, "");
    return nullptr;
  }
  return list;
}

void FreeColumnTypeList(ColumnTypeList* list) {
  if (!list) return;
  UtlFree(list->types);
  list->types = nullptr;
  UtlFree(list->widths);
  list->widths = nullptr;
  UtlFree(list);
}

std::string GetBaseFileName(const std::string& path) {
  size_t start = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) ? 2 : 0;
  // The directory is cut off before the dot is sought, so "a.b/c" gives "c" and not "a". A drive
  // without a slash goes too: "C:plot.dat" gives "plot".
  const size_t cut = path.find_last_of("/\\");
  if (cut != std::string::npos && cut >= start) start = cut + 1;
  std::string file = path.substr(start);
  const size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  return file;
}

int BuildDataSheetPath(const char* sheetName, const char* fileName, const char* directory,
                       const char* defaultExtension, std::string* name, std::string* path) {
  if (!Given(sheetName) && !Given(fileName)) return Refuse(75, "no graph name specified");
  std::string sheet = Given(sheetName) ? sheetName : "";
  if (Given(fileName)) {
    std::string base = GetBaseFileName(fileName);
    // The file's base name must be valid even when a sheet name is given and the base name is not
    // used for the sheet.
    if (!DsIsValidSheetName(base.c_str())) return Refuse(kDsBadSheetName, base);
    if (sheet.empty()) sheet = base;
  }
  if (!DsIsValidSheetName(sheet.c_str())) return Refuse(kDsBadSheetName, sheet);
  if (sheet.size() > kLongestSheetName) return Refuse(450, sheet);
  *name = sheet;
  char built[kProjPathSize];
  const int result = ProjBuildPath(built, Given(fileName) ? fileName : sheet.c_str(), directory, defaultExtension);
  *path = result ? built : "";
  return result;
}

void SoundTone(int16_t, double) { UtlBeep(); }
