/*
 * Binds the DDE library named in QUVA_DDE_LIBRARY and checks that the binding is all or nothing.
 * Each test sets the variable for a scope, calls LoadQKDDEPROCS and reads the outcome from the
 * process-wide table QKDDEPROCS and from DdeLibraryLoaded.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "engine/dde.h"
#include "engine_support.h"

namespace {

// Names the DDE library (or none with null) for the life of the object.
class DdeLibraryVariable : public EnvironmentVariable {
 public:
  explicit DdeLibraryVariable(const char* path) : EnvironmentVariable("QUVA_DDE_LIBRARY", path) {}
};

int BoundEntries() {
  int bound = 0;
  for (void* entry : QKDDEPROCS) bound += entry != nullptr;
  return bound;
}

TEST(DdeBinding, BindsAllThirtyNames) {
  DdeLibraryVariable variable(QUVA_DDE_STUB_FULL);
  ClearQKDDEPROCS();
  ASSERT_EQ(LoadQKDDEPROCS(), 0);
  EXPECT_TRUE(DdeLibraryLoaded());
  EXPECT_EQ(BoundEntries(), kDdeProcCount);
  // RTLD_NOLOAD gives a handle only when the library is already in the process, so it proves the
  // load without causing one. The handle counts as a reference: without the dlclose below, the
  // library would stay and the last check for null would fail.
  void* library = dlopen(QUVA_DDE_STUB_FULL, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(QKDDEPROCS[kDdeServerInitialize], dlsym(library, "C_DDESERVERDDEINITIALIZE"));
  EXPECT_EQ(QKDDEPROCS[kDdeIsServerSupportOn], dlsym(library, "ISDDESERVERSUPPORTON"));
  dlclose(library);
  FreeQKDDEPROCS();
  EXPECT_FALSE(DdeLibraryLoaded());
  EXPECT_EQ(BoundEntries(), 0);
  EXPECT_EQ(dlopen(QUVA_DDE_STUB_FULL, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(DdeBinding, AMissingNameBindsNothingAndClosesTheLibrary) {
  DdeLibraryVariable variable(QUVA_DDE_STUB_PARTIAL);
  EXPECT_EQ(LoadQKDDEPROCS(), kDdeBindFailed);
  EXPECT_FALSE(DdeLibraryLoaded());
  EXPECT_EQ(BoundEntries(), 0);
  EXPECT_EQ(dlopen(QUVA_DDE_STUB_PARTIAL, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(DdeBinding, NoLibraryNamedOrNoneThere) {
  {
    DdeLibraryVariable variable(nullptr);
    EXPECT_EQ(LoadQKDDEPROCS(), kDdeBindFailed);
  }
  {
    DdeLibraryVariable variable("/nonexistent/libqkdde.so");
    EXPECT_EQ(LoadQKDDEPROCS(), kDdeBindFailed);
  }
  EXPECT_FALSE(DdeLibraryLoaded());
  EXPECT_EQ(BoundEntries(), 0);
}

}  // namespace
