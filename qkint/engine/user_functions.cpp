/*
 * Keeps user functions in a keyed table and finds them by name, by exact parameter letters or
 * through the signature matcher. The table is looked up afresh through CurrentUserFunctionTable,
 * so the work is done on the running context's table when it has one. Storing a function takes a
 * reference for the table and removing it gives that reference back, so a unit may outlive its
 * entry. Both also call ResolutionsChanged and UnitChanged once the table has changed.
 */
#include "engine/user_functions.h"

#include <string>
#include <string_view>

#include "engine/call_sites.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/resolve.h"
#include "engine/strings.h"

namespace {

// Parameter letters as the table keeps them: none is an empty text.
std::string KeyLetters(const char* actualTypes) {
  // A null pointer, "" and "v" all give the empty key text; "fl" stays as it is.
  std::string_view letters = actualTypes ? actualTypes : "";
  return letters == "v" ? std::string() : std::string(letters);
}

// A long may stand at a float parameter, as for most built-in words.
constexpr int kUserFunctionPolicy = 0;

}  // namespace

UtlKeyedTable* CurrentUserFunctionTable() {
  InterpContext* context = CurrentContext();
  return context && context->userFunctions ? context->userFunctions : GlobalUserFunctionTable();
}

const void* UserFunctionKeyOf(const void* entry) {
  // The entry arrives as an untyped pointer to a CodeUnit, so it must be cast to that type first;
  // the second cast then finds the key part wherever it lies in the unit.
  return static_cast<const UserFunctionKey*>(static_cast<const CodeUnit*>(entry));
}

int CompareUserFunctionKeys(const void* first, const void* second, bool namesOnly) {
  auto* a = static_cast<const UserFunctionKey*>(first);
  auto* b = static_cast<const UserFunctionKey*>(second);
  int order = NameCompare(a->name.c_str(), b->name.c_str());
  if (order == 0 && !namesOnly) order = a->parameterLetters.compare(b->parameterLetters);
  // Turns the sign into the table's codes: under equal names, letters "f" against "l" compare
  // negative and give 0, the reverse gives 2.
  return order < 0 ? 0 : order == 0 ? 1 : 2;
}

int FindUserFunction(const char* name, std::vector<CodeUnit*>* found) {
  found->clear();
  UtlKeyedTable* table = CurrentUserFunctionTable();
  // Without a table the result is 1 with an empty list, not an error.
  if (!table) return 1;
  UserFunctionKey probe{name, {}};
  uint32_t count = 0;
  // The first call has no room for entries and only asks for the count; the second fills a vector
  // of that size.
  int status = UtlKeyedTableFind(table, &probe, nullptr, 0, &count);
  if (status == 0 && count > 0) {
    std::vector<void*> entries(count);
    status = UtlKeyedTableFind(table, &probe, entries.data(), count, &count);
    for (uint32_t i = 0; status == 0 && i < count; ++i) found->push_back(static_cast<CodeUnit*>(entries[i]));
  }
  if (status != 0) {
    UtlReportMessage(status, name);
    return 0;
  }
  return 1;
}

int CountUserFunctions(const char* name) {
  std::vector<CodeUnit*> found;
  // A table error and a name without functions both give 0 here.
  return FindUserFunction(name, &found) ? static_cast<int>(found.size()) : 0;
}

// ---------------------------------------------------------------- shared units

void RetainUserFunction(CodeUnit* unit) {
  if (unit) ++unit->references;
}

void ReleaseUserFunction(CodeUnit** unit) {
  if (!unit || !*unit) return;
  CodeUnit* u = *unit;
  *unit = nullptr;
  // With 2 references the count drops to 1 and the unit stays; with 1 it drops to 0 and the unit
  // is freed. A unit with no references is freed at once, without the count going below 0.
  if (u->references > 0 && --u->references > 0) return;
  FreeFunctionDesc(&u);
}

// ---------------------------------------------------------------- the table

int RegisterUserFunction(CodeUnit* function, uint32_t* index) {
  UtlKeyedTable* table = CurrentUserFunctionTable();
  InterpContext* context = CurrentContext();
  int line = context ? context->line : kUtlNoPosition;
  int column = context ? context->column : kUtlNoPosition;
  void* present = nullptr;
  int status = UtlKeyedTableLookup(table, static_cast<const UserFunctionKey*>(function), &present);
  if (status == 0 && present == function) return 1;
  if (status == 0) {
    auto* replaced = static_cast<CodeUnit*>(present);
    // The old function leaves before the new one goes in, since both have the same key. The
    // pointer cleared by the removal is the local one.
    if (!RemoveUserFunction(&replaced)) return 0;
  } else if (status != kUtlKeyedNotFound) {
    UtlReportMessage(status, function->name, line, column);
    return 0;
  }
  uint32_t at = 0;
  if (int inserted = UtlKeyedTableInsert(table, function, &at)) {
    UtlReportMessage(inserted, function->name, line, column);
    return 0;
  }
  RetainUserFunction(function);
  ResolutionsChanged();
  UnitChanged(function);
  if (index) *index = at;
  return 1;
}

int RemoveUserFunction(CodeUnit** function) {
  if (!function || !*function) return 0;
  if (int status = UtlKeyedTableRemove(CurrentUserFunctionTable(), *function)) {
    InterpContext* context = CurrentContext();
    UtlReportMessage(status, (*function)->name, context ? context->line : kUtlNoPosition,
                     context ? context->column : kUtlNoPosition);
    return 0;
  }
  ResolutionsChanged();
  // UnitChanged needs the unit alive, so it must come before the release, which may free it.
  UnitChanged(*function);
  ReleaseUserFunction(function);
  return 1;
}

int FindUserFunctionBySignature(const char* name, const char* actualTypes, CodeUnit** function) {
  *function = nullptr;
  UtlKeyedTable* table = CurrentUserFunctionTable();
  if (!table) return 0;
  UserFunctionKey key{name, KeyLetters(actualTypes)};
  void* found = nullptr;
  // An exact key wins outright; the matcher runs only when this lookup gives nothing.
  if (UtlKeyedTableLookup(table, &key, &found) == 0 && found) {
    *function = static_cast<CodeUnit*>(found);
    return 1;
  }
  return MatchUserFunction(name, actualTypes, function);
}

int MatchUserFunction(const char* name, const char* actualTypes, CodeUnit** function) {
  *function = nullptr;
  std::vector<CodeUnit*> candidates;
  if (!FindUserFunction(name, &candidates) || candidates.empty()) return 0;
  auto form = [&candidates](int k) {
    const std::string& letters = candidates[static_cast<size_t>(k)]->parameterLetters;
    // The reverse of KeyLetters: the matcher gets "v" where the key holds an empty text.
    return letters.empty() ? std::string_view("v") : std::string_view(letters);
  };
  int chosen = MatchSignatureForms(static_cast<int>(candidates.size()), form, kUserFunctionPolicy,
                                   actualTypes ? actualTypes : "");
  if (chosen < 0) return 0;
  *function = candidates[static_cast<size_t>(chosen)];
  return 1;
}
