/*
 * Builds and tears down interpreter contexts, which share one table of user functions through a
 * use count. AllocInterpContext makes an empty record and InitInterpContext fills it;
 * ReleaseInterpContext gives back what the context holds but keeps the record, which
 * FreeInterpContextRecord then destroys. NewInterpContext and DeleteInterpContext run these pairs
 * in order. When the last counted context is released, the shared functions and the global scalars
 * go too. The data sheet calls at the end work on whichever context is current.
 */
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/call_frame.h"
#include "engine/call_sites.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/user_functions.h"
#include "qkdsys.h"

namespace {

UtlKeyedTable* g_userFunctions = nullptr;
// Contexts whose userFunctions points at the shared table: InitSteps adds one,
// ReleaseInterpContext takes one off.
int g_userFunctionUsers = 0;

// Takes every function out of the table and gives back the table's
// reference; the table goes only when all came out.
void FreeUserFunctionTable() {
  uint32_t count = 0;
  if (UtlGetEntryCount(g_userFunctions, &count) != 0) return;
  // The entries are gathered first, so that the removals below don't change the table while it is
  // being walked.
  std::vector<void*> entries;
  entries.reserve(count);
  UtlForEachEntry(
      g_userFunctions,
      [](void* entry, void* data) {
        static_cast<std::vector<void*>*>(data)->push_back(entry);
        return 0;
      },
      &entries);
  bool allOut = true;
  for (void* entry : entries) {
    if (UtlKeyedTableRemove(g_userFunctions, entry) != 0) {
      allOut = false;
      continue;
    }
    auto* unit = static_cast<CodeUnit*>(entry);
    ResolutionsChanged();
    ReleaseUserFunction(&unit);
  }
  // A table that still holds an entry stays in g_userFunctions, and the next InitSteps goes on
  // using it.
  if (allOut) UtlDestroyKeyedTable(&g_userFunctions);
}

}  // namespace

UtlKeyedTable* GlobalUserFunctionTable() { return g_userFunctions; }

int GlobalUserFunctionUsers() { return g_userFunctionUsers; }

void FreeInterpGlobals() {
  if (g_userFunctions) FreeUserFunctionTable();
  FreeGlobalScalars();
}

// ---------------------------------------------------------------- contexts

namespace {

// Makes a context current for the length of a step and puts the previous
// one back on every path.
class ContextSwitch {
 public:
  explicit ContextSwitch(InterpContext* context) : saved_(SetCurrentContext(context)) {}
  ~ContextSwitch() { SetCurrentContext(saved_); }
  ContextSwitch(const ContextSwitch&) = delete;
  ContextSwitch& operator=(const ContextSwitch&) = delete;
  // When the context going away was the current one before, none is current after.
  void Forget(InterpContext* gone) {
    if (saved_ == gone) saved_ = nullptr;
  }

 private:
  InterpContext* saved_;
};

// A setting that is absent or 0 gives kDefaultLineBufferSize.
uint16_t LineBufferSize() {
  const uint16_t* setting = UtlGetSetting(kUtlSettingLineBuffer);
  return setting && *setting ? *setting : kDefaultLineBufferSize;
}

// Leaves userFunctions, currentFrame, the data sets and their open flags alone; InitSteps sets
// those itself as it gets to them.
void SetContextDefaults(InterpContext* c) {
  c->currentSheet = kNoSheet;
  c->compileStartLine = 0;
  c->compileStartTime = c->compileTime = 0;
  c->messageText = nullptr;
  c->messagePrefix.clear();
  c->debugState = 0;
  c->result = VariableRecord{};
  c->savedOutputTarget = nullptr;
  c->convertLTOF = 0;
  c->tokenTextPosition = nullptr;
  c->sizeLimit = kDefaultSizeLimit;
  c->lineBufferSize = LineBufferSize();
  c->floatDivision = 1;
  c->sourceFileName.clear();
  c->token = Token();
  c->importBuffer = nullptr;
  c->inputFile = nullptr;
  c->compile = CompileTables();
  c->inputText = nullptr;
  c->line = 1;
  c->column = c->tokenColumn = 0;
  c->sheetTaken = 0;
  c->lineBuffer = nullptr;
}

// Stops at the first step that fails and returns its status, undoing nothing: InitInterpContext
// does that through ReleaseInterpContext.
int InitSteps(InterpContext* context) {
  SetContextDefaults(context);
  SetDefaultOptions();
  if (!g_userFunctions) {
    if (int status = UtlNewKeyedTable(&g_userFunctions, UserFunctionKeyOf, CompareUserFunctionKeys,
                                      kUserFunctionTableSize))
      return status;
  }
  // A context that already has the table is not counted again, so one release always matches one
  // count.
  if (!context->userFunctions) {
    context->userFunctions = g_userFunctions;
    ++g_userFunctionUsers;
  }
  if (!GlobalScalars() && !NewGlobalScalars()) return 20046;
  if (int status = DsOpenDataSet(kDsSecondKind, &context->secondDataSet)) return status;
  // Set only after the open succeeded, so that a release after a later failure closes just what
  // was opened.
  context->secondDataSetOpen = true;
  if (int status = DsOpenDataSet(kDsMainKind, &context->dataSet)) return status;
  context->dataSetOpen = true;
  // The first frame gets its stack and code when a program is prepared.
  context->currentFrame = NewCallFrame(nullptr, nullptr, 0, kUnitKeep, 0);
  return context->currentFrame ? 0 : 20046;
}

}  // namespace

// Returns 75 for a null argument and 20046 when there is no memory. The record is built in zeroed
// memory from UtlAllocZeroed, so it has to go through FreeInterpContextRecord, not delete.
int AllocInterpContext(InterpContext** context) {
  if (!context) return 75;
  void* memory = UtlAllocZeroed(sizeof(InterpContext));
  if (!memory) {
    *context = nullptr;
    return 20046;
  }
  *context = new (memory) InterpContext();
  (*context)->currentFrame = nullptr;
  return 0;
}

// The context is current during the steps, since calls such as SetDefaultOptions are not passed
// one. After a failure its contents are released, but the record still belongs to the caller.
int InitInterpContext(InterpContext* context, void*, int32_t) {
  if (!context) return 75;
  ContextSwitch current(context);
  int status = InitSteps(context);
  if (status != 0) ReleaseInterpContext(context);
  return status;
}

int ReleaseInterpContext(InterpContext* context, void*) {
  if (!context) return 0;
  ContextSwitch current(context);
  // What the last program returned (a column holds a use of its own).
  ReleaseVariableValue(&context->result);
  // Emptied so that a second release finds no value to give back.
  context->result = VariableRecord{};
  if (context->userFunctions && context->userFunctions == g_userFunctions) {
    // With two contexts the first release takes the count from 2 to 1 and the functions stay; the
    // second reaches 0 and frees them.
    if (--g_userFunctionUsers == 0) {
      FreeInterpGlobals();
      // Has to come before the data sets are closed below.
      if (context->currentSheet >= 0) RemoveDataSheet(context->currentSheet, 1);
      context->currentSheet = kNoSheet;
    }
    context->userFunctions = nullptr;
  }
  if (context->dataSetOpen) DsCloseDataSet(context->dataSet);
  if (context->secondDataSetOpen) DsCloseDataSet(context->secondDataSet);
  context->dataSetOpen = context->secondDataSetOpen = false;
  FreeCallFrames(&context->currentFrame);
  // Without this, the end of the switch would make the released context current again.
  current.Forget(context);
  return 0;
}

// On failure *context ends up null: the record is freed here, after InitInterpContext has released
// its contents.
int NewInterpContext(InterpContext** context, void*, int32_t) {
  if (!context) return 75;
  *context = nullptr;
  int status = AllocInterpContext(context);
  if (status == 0) status = InitInterpContext(*context);
  if (status != 0) FreeInterpContextRecord(context);
  return status;
}

int DeleteInterpContext(InterpContext** context, void*) {
  if (!context || !*context) return 0;
  ReleaseInterpContext(*context);
  FreeInterpContextRecord(context);
  return 0;
}

// Releases nothing the context holds in the engine, so ReleaseInterpContext has to run first.
void FreeInterpContextRecord(InterpContext** context) {
  if (!context || !*context) return;
  (*context)->~InterpContext();
  UtlFree(*context);
  *context = nullptr;
}

// ---------------------------------------------------------------- data sheets

int NewDataSheet(const char* name) {
  InterpContext* context = CurrentContext();
  if (!context) return -kDsInternal;
  int16_t sheet = 0;
  int status = DsNewDataSheet(context->dataSet, name, &sheet, -1);
  // A failure comes back negative whatever the sign of the status: both 7 and -7 give -7.
  return status ? -std::abs(status) : sheet;
}

// A sheet that is already gone counts as removed, so the current context still forgets its number.
int RemoveDataSheet(int32_t sheet, int mode) {
  int status = DsRemoveDataSheet(sheet, mode);
  if (status != 0 && status != kDsNoSuchSheet) return status;
  InterpContext* context = CurrentContext();
  if (context && context->currentSheet == sheet) context->currentSheet = kNoSheet;
  return 0;
}
