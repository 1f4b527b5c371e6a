/*
 * Checks how the interpreter library starts and stops and how contexts come and go, by watching
 * counts and globals that outlive a single call. The LibraryStart tests pair QKINTINIT with
 * QKINTEXIT themselves, and the first of them asserts a use count of zero, so each start needs its
 * own exit. The Contexts tests run inside one start made by their fixture, and each context they
 * create has to be deleted before the end, because TearDown expects the shared function and scalar
 * tables to be gone.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/dde.h"
#include "engine/variables.h"
#include "engine_support.h"
#include "qkdsys.h"
#include "support/message_capture.h"

namespace {

// Adds one per non-null slot, so a half-bound table would show as a number between 0 and
// kDdeProcCount instead of passing for empty or full.
int BoundDdeEntries() {
  int bound = 0;
  for (void* entry : QKDDEPROCS) bound += entry != nullptr;
  return bound;
}

// The data system shows its last close by removing every sheet.
TEST(LibraryStart, CountsStartsAndStops) {
  ASSERT_EQ(InterpUseCount(), 0);
  // Taken as a baseline, since the later checks only need the count to rise by one and come back,
  // whatever it was before.
  int utl = UtlGetInitCount();
  QKINTINIT();
  QKINTINIT();
  EXPECT_EQ(InterpUseCount(), 2);
  EXPECT_EQ(UtlGetInitCount(), utl + 1);  // opened once
  uint16_t dataSet = 0;
  int16_t sheet = 0;
  // The sheet is a probe: it has to outlive the first exit, which only lowers the use count from 2
  // to 1, and vanish with the second.
  ASSERT_EQ(DsOpenDataSet(kDsMainKind, &dataSet), 0);
  ASSERT_EQ(DsNewDataSheet(dataSet, "Kept", &sheet, -1), 0);
  QKINTEXIT();
  EXPECT_EQ(InterpUseCount(), 1);
  EXPECT_EQ(UtlGetInitCount(), utl + 1);  // not closed yet
  EXPECT_NE(DsSheetExists(sheet), 0);
  QKINTEXIT();
  EXPECT_EQ(InterpUseCount(), 0);
  EXPECT_EQ(UtlGetInitCount(), utl);
  EXPECT_EQ(DsSheetExists(sheet), 0);
  DsCloseDataSet(dataSet);
  QKINTEXIT();  // one exit too many does nothing
  EXPECT_EQ(InterpUseCount(), 0);
  EXPECT_EQ(UtlGetInitCount(), utl);
}

TEST(LibraryStart, DdeLackingOneEntryIsUnavailable) {
  // Has to be in place before QKINTINIT, which is the call expected to try the library named here.
  EnvironmentVariable library("QUVA_DDE_LIBRARY", QUVA_DDE_STUB_PARTIAL);
  QKINTINIT();
  EXPECT_EQ(UtlIsDdeAvailable(), 0);
  EXPECT_EQ(BoundDdeEntries(), 0);
  // With RTLD_NOLOAD dlopen gives a handle only for a library that is already loaded, so null
  // shows that the rejected one was unloaded again.
  EXPECT_EQ(dlopen(QUVA_DDE_STUB_PARTIAL, RTLD_NOW | RTLD_NOLOAD), nullptr);
  QKINTEXIT();
}

TEST(LibraryStart, DdeWithEveryEntryIsAvailableUntilTheLastExit) {
  EnvironmentVariable library("QUVA_DDE_LIBRARY", QUVA_DDE_STUB_FULL);
  QKINTINIT();
  EXPECT_EQ(UtlIsDdeAvailable(), 1);
  EXPECT_EQ(BoundDdeEntries(), kDdeProcCount);
  QKINTEXIT();
  EXPECT_EQ(UtlIsDdeAvailable(), 0);
  EXPECT_EQ(BoundDdeEntries(), 0);
  EXPECT_EQ(dlopen(QUVA_DDE_STUB_FULL, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(LibraryStart, NoDdeLibraryNamed) {
  EnvironmentVariable library("QUVA_DDE_LIBRARY", nullptr);
  QKINTINIT();
  EXPECT_EQ(UtlIsDdeAvailable(), 0);
  EXPECT_EQ(BoundDdeEntries(), 0);
  QKINTEXIT();
}

TEST(LibraryStart, DataSystemCallbackWidensWithSign) {
  EXPECT_EQ(DataSystemCallback(-5), -5);
  EXPECT_EQ(DataSystemCallback(32767), 32767);
  // The bit pattern 0x8000 is -32768 as a 16-bit value; widening without the sign would give
  // 32768.
  EXPECT_EQ(DataSystemCallback(static_cast<int16_t>(0x8000)), -32768);
}

// Runs between QKINTINIT and QKINTEXIT; no context is current or left.
class Contexts : public ::testing::Test {
 protected:
  void SetUp() override {
    QKINTINIT();
    ASSERT_EQ(CurrentContext(), nullptr);
    ASSERT_EQ(GlobalUserFunctionTable(), nullptr);
  }
  void TearDown() override {
    // Looked at before QKINTEXIT, so that the tables must have gone with the last context and not
    // with the library's stop.
    EXPECT_EQ(GlobalUserFunctionTable(), nullptr);
    EXPECT_EQ(GlobalScalars(), nullptr);
    // A test that ended early may leave its context current, which would make the assertion in the
    // next SetUp fail.
    SetCurrentContext(nullptr);
    QKINTEXIT();
  }
};

TEST_F(Contexts, DefaultsOfANewContext) {
  // Two rounds: without a setting the line buffer is 8192, with "4096" it is 4096. The cast gives
  // both list elements the type const char*, without which the list's type could not be deduced.
  for (const char* setting : {static_cast<const char*>(nullptr), "4096"}) {
    EnvironmentVariable lineBuffer("QUVA_LINE_BUFFER", setting);
    InterpContext* context = nullptr;
    ASSERT_EQ(NewInterpContext(&context), 0);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->currentSheet, -1);
    EXPECT_EQ(context->floatDivision, 1);
    EXPECT_EQ(context->lineNumbers, 1);
    EXPECT_EQ(context->line, 1);
    EXPECT_EQ(context->column, 0);
    EXPECT_EQ(context->sizeLimit, 16384);
    EXPECT_EQ(context->lineBufferSize, setting ? 4096 : 8192);
    EXPECT_EQ(GetContextDebugState(context), 0u);
    // A new context already has a bottom frame, with no unit, no argument stack and nothing before
    // it.
    ASSERT_NE(context->currentFrame, nullptr);
    EXPECT_EQ(context->currentFrame->unit, nullptr);
    EXPECT_EQ(context->currentFrame->argStack, nullptr);
    EXPECT_EQ(context->currentFrame->previous, nullptr);
    EXPECT_EQ(context->currentFrame->unitFreeFlags, kUnitKeep);
    EXPECT_TRUE(context->dataSetOpen);
    EXPECT_TRUE(context->secondDataSetOpen);
    EXPECT_EQ(context->userFunctions, GlobalUserFunctionTable());
    EXPECT_EQ(CurrentContext(), nullptr);  // made current only while it was set up
    SetContextDebugState(context, 0x8);
    EXPECT_EQ(GetContextDebugState(context), 0x8u);
    EXPECT_EQ(DeleteInterpContext(&context), 0);
    EXPECT_EQ(context, nullptr);
  }
}

TEST_F(Contexts, InitialisingSwitchesNameComparesBackToFolded) {
  // Set before the context exists, so the false read afterwards must come from NewInterpContext.
  SetExactNameCompares(true);
  InterpContext* context = nullptr;
  ASSERT_EQ(NewInterpContext(&context), 0);
  EXPECT_FALSE(NameComparesAreExact());
  DeleteInterpContext(&context);
}

TEST_F(Contexts, CurrentContextIsPutBack) {
  InterpContext* first = nullptr;
  InterpContext* second = nullptr;
  ASSERT_EQ(NewInterpContext(&first), 0);
  // With first current, putting back the old context can be told apart from merely clearing it to
  // null.
  SetCurrentContext(first);
  ASSERT_EQ(NewInterpContext(&second), 0);
  EXPECT_EQ(CurrentContext(), first);
  DeleteInterpContext(&second);
  EXPECT_EQ(CurrentContext(), first);
  DeleteInterpContext(&first);  // it was current: none is now
  EXPECT_EQ(CurrentContext(), nullptr);
}

// The user count goes 1, 2, 1, 0 as two contexts come and go. The table addresses must stay the
// same until it reaches 0, because both contexts hold the same function table.
TEST_F(Contexts, GlobalTablesLiveWhileAContextUsesThem) {
  InterpContext* first = nullptr;
  InterpContext* second = nullptr;
  ASSERT_EQ(NewInterpContext(&first), 0);
  UtlKeyedTable* functions = GlobalUserFunctionTable();
  GlobalScalarTable* scalars = GlobalScalars();
  ASSERT_NE(functions, nullptr);
  ASSERT_NE(scalars, nullptr);
  EXPECT_EQ(GlobalUserFunctionUsers(), 1);

  ASSERT_EQ(NewInterpContext(&second), 0);
  EXPECT_EQ(GlobalUserFunctionTable(), functions);
  EXPECT_EQ(second->userFunctions, functions);
  EXPECT_EQ(GlobalScalars(), scalars);
  EXPECT_EQ(GlobalUserFunctionUsers(), 2);

  // A function put in by hand, owning a code table and a string value.
  CodeUnit* unit = AllocCodeUnit();
  ASSERT_NE(unit, nullptr);
  unit->name = "f";
  unit->parameterLetters = "l";
  unit->code = NewCORE_TABLE(50, 1, 50);
  unit->variables = NewCORE_TABLE(8, sizeof(VariableRecord), 8);
  VariableRecord text{};
  text.kindFlags = kVarValue;
  text.type = 's';
  text.text = DupString("held");
  ASSERT_EQ(AppendCORE_TABLE(unit->variables, &text, 1), 1);
  ASSERT_EQ(UtlKeyedTableInsert(functions, unit, nullptr), 0);

  DeleteInterpContext(&first);
  EXPECT_EQ(GlobalUserFunctionTable(), functions);
  EXPECT_EQ(GlobalScalars(), scalars);
  EXPECT_EQ(GlobalUserFunctionUsers(), 1);

  DeleteInterpContext(&second);  // the last user: both tables and the unit go
  EXPECT_EQ(GlobalUserFunctionTable(), nullptr);
  EXPECT_EQ(GlobalScalars(), nullptr);
  EXPECT_EQ(GlobalUserFunctionUsers(), 0);

  // Creation after a complete release must build both tables again and not rely on state left from
  // the first time.
  ASSERT_EQ(NewInterpContext(&first), 0);
  EXPECT_NE(GlobalUserFunctionTable(), nullptr);
  EXPECT_NE(GlobalScalars(), nullptr);
  DeleteInterpContext(&first);
}

// Fails the k-th allocation of a creation, for k = 1, 2 and so on, until a creation gets through
// because it needs fewer than k. If it needed 12, rounds 1 to 12 would fail and round 13 succeed.
// The limit of 200 keeps the loop finite, and the last check catches running into it.
TEST_F(Contexts, OutOfMemoryAtEveryAllocation) {
  MessageCapture messages;
  bool succeeded = false;
  for (int k = 1; k < 200 && !succeeded; ++k) {
    // A non-null dummy, so that the null expected after a failure proves that NewInterpContext
    // wrote the pointer.
    InterpContext* context = reinterpret_cast<InterpContext*>(1);
    UtlFailAllocationAt(k);
    int status = NewInterpContext(&context);
    // Disarmed at once, so that a failure not yet used up cannot hit the deletion or a later test.
    UtlFailAllocationAt(0);
    if (status == 0) {
      succeeded = true;
      ASSERT_NE(context, nullptr);
      DeleteInterpContext(&context);
      break;
    }
    EXPECT_EQ(context, nullptr) << k;
    EXPECT_EQ(GlobalUserFunctionTable(), nullptr) << k;
    EXPECT_EQ(GlobalScalars(), nullptr) << k;
    EXPECT_EQ(CurrentContext(), nullptr) << k;
    // The context's own allocations give 20046, the data system's its own code.
    EXPECT_TRUE(status == 20046 || status == kDsOutOfMemory) << k << ": " << status;
    if (k == 1) {
      EXPECT_EQ(status, 20046);  // the context's record
    }
  }
  EXPECT_TRUE(succeeded);
}

TEST_F(Contexts, DataSheetsOfTheContext) {
  InterpContext* context = nullptr;
  ASSERT_EQ(NewInterpContext(&context), 0);
  // NewDataSheet and RemoveDataSheet take no context, so one has to be current before they are
  // called.
  SetCurrentContext(context);
  int sheet = NewDataSheet("Sheet1");
  ASSERT_GT(sheet, 0);
  EXPECT_NE(DsSheetExists(sheet), 0);
  EXPECT_LT(NewDataSheet("Sheet1"), 0);  // the name is taken: the code comes negated
  // Made the current sheet by hand, to show that removing it resets currentSheet to -1 and leaves
  // no number of a dead sheet.
  context->currentSheet = static_cast<int16_t>(sheet);
  EXPECT_EQ(RemoveDataSheet(sheet, 1), 0);
  EXPECT_EQ(context->currentSheet, -1);
  EXPECT_EQ(DsSheetExists(sheet), 0);
  EXPECT_EQ(RemoveDataSheet(sheet, 1), 0);  // already gone counts as gone
  DeleteInterpContext(&context);
}

TEST_F(Contexts, TaskHolderGivesTheTaskItsContext) {
  // Supplies a current context that UtlStartTask must set aside and UtlEndTask put back. It is not
  // counted as a user of the function table: the count is 1 during the task and 0 after it, while
  // this context still exists.
  CurrentPosition before(5, 0);
  UtlStartTask();
  InterpContext* context = CurrentContext();
  ASSERT_NE(context, nullptr);
  EXPECT_NE(context, &before.Context());
  EXPECT_NE(context->currentFrame, nullptr);
  EXPECT_EQ(context->currentSheet, -1);
  EXPECT_EQ(GlobalUserFunctionUsers(), 1);
  UtlEndTask();  // leaves, releases and deletes the task's context
  EXPECT_EQ(CurrentContext(), &before.Context());
  EXPECT_EQ(GlobalUserFunctionUsers(), 0);
}

}  // namespace
