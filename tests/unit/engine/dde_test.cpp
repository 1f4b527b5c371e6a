#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "engine/dde.h"

namespace {

// Sets QUVA_DDE_LIBRARY (or unsets it with null) for the life of the object.
class DdeLibraryVariable {
 public:
  explicit DdeLibraryVariable(const char* path) {
    if (const char* old = std::getenv("QUVA_DDE_LIBRARY")) {
      saved_ = old;
      had_ = true;
    }
    if (path)
      setenv("QUVA_DDE_LIBRARY", path, 1);
    else
      unsetenv("QUVA_DDE_LIBRARY");
  }
  ~DdeLibraryVariable() {
    if (had_)
      setenv("QUVA_DDE_LIBRARY", saved_.c_str(), 1);
    else
      unsetenv("QUVA_DDE_LIBRARY");
  }

 private:
  std::string saved_;
  bool had_ = false;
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
