// The older command set's commands come with the plug-in and go with it.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include "qkcmd.h"

namespace {

const char* const kFirstAndLast[] = {"Set2DAxesGridSpecs", "SetCFUserOtherInfo", "SetRefLineItemSpecs"};

TEST(PluginLoad, TheOlderCommandsAreCommandsWhileTheLibraryIsLoaded) {
  UtlInit();
  void* library = dlopen(QUVA_QKGR2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : kFirstAndLast) {
    CQkPropertyPageDef* page = CmdFindPageByCommand(name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_EQ(page->GetKind(), kCmdPageHandler);
    EXPECT_EQ(page->GetType()->GetTypeName(), name);  // a type of the command's name, never listed
    EXPECT_EQ(page->GetType()->GetFactory(), nullptr);
    EXPECT_EQ(CmdGetTypeDefinition(CmdGetTypeId(name)), nullptr);
    EXPECT_TRUE(CmdIsCommand(name));
  }
  ASSERT_EQ(dlclose(library), 0);
  for (const char* name : kFirstAndLast) {
    EXPECT_EQ(CmdFindPageByCommand(name), nullptr) << name;
    EXPECT_FALSE(CmdIsCommand(name)) << name;
  }
  UtlExit();
}

}  // namespace
