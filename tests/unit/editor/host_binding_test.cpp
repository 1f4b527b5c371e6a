// The host's loading and binding with the test extension: the life cycle
// with an application object, unbinding before any bind, and a second bind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension_host.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkgsys.h"
#include "qkview.h"

namespace {

// Loads the extension host with a test extension and follows it through start, stop and repeated
// binds. LoggingCallback stands between the editor library and the host's own callback: it notes
// what the library passes, then hands the call on, so the real binding still happens. The globals
// here are how that plain function reports back to the tests. The extension's count of destroyed
// handlers may run on between tests, so the fixture takes it at set-up and compares differences.
std::vector<std::string> g_log;
bool g_lookInside = false;
CQkObject** g_seenInside = nullptr;
int g_destroyedInside = -1;

int DestroyedHandlers() {
  // RTLD_NOLOAD gives a handle only if the extension is already in the process, so asking never
  // loads it. The handle still counts as a reference, hence the dlclose below. An extension that
  // is not resident, or has no such symbol, gives -1.
  void* stub = dlopen(QUVA_TEST_EXTENSION, RTLD_NOW | RTLD_NOLOAD);
  auto count = stub ? reinterpret_cast<int (*)()>(dlsym(stub, "QkTestExtensionDestroyedHandlers")) : nullptr;
  int n = count ? count() : -1;
  if (stub) dlclose(stub);
  return n;
}

// Logs what the editor library tells, then hands on to the host's callback.
int LoggingCallback(const char* name, CQkExtensionRegistry* registry) {
  g_log.push_back(std::string("callback ") + name + " registry=" + (registry ? "yes" : "null"));
  if (g_lookInside && registry) {
    // Looks before handing on, so it sees the registry as the library passes it, without what the
    // host's callback adds. The cast wraps ids above 32767: 41260 becomes -24276.
    g_seenInside = UtlLookupEntry(registry, static_cast<int16_t>(41260));
    g_destroyedInside = DestroyedHandlers();
  }
  return QkExtensionHost::Callback(name, registry);
}

class HostBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_lookInside = false;
    std::string error;
    ASSERT_TRUE(host_.Load(QkExtensionHost::LibraryDirectory(), {QUVA_TEST_EXTENSION}, &error)) << error;
    host_.SetCallback(LoggingCallback);
    // Taken after Load, since before it the extension may not be resident and the count would be
    // -1.
    destroyed_ = DestroyedHandlers();
  }
  void TearDown() override {
    // Also runs after tests that stopped the host themselves or never started it, so Stop must
    // bear both.
    host_.Stop();
    CmdSetApp(nullptr);
  }
  int NewlyDestroyed() const { return DestroyedHandlers() - destroyed_; }

  QkExtensionHost host_;
  int destroyed_ = 0;
};

TEST_F(HostBinding, TheLifeCycleWithAnApplicationObject) {
  UtlRef<CQkWinApp> app(new CQkWinApp);
  CmdSetApp(app.get());
  EXPECT_EQ(host_.Start(), 1);
  ASSERT_EQ(app->GetTemplateCount(), 1);
  EXPECT_EQ(app->GetTemplate(0)->GetResourceId(), 2100);
  EXPECT_EQ(host_.LastBindAnswer(), 2);  // the 2D-graph plug-in and the test extension
  EXPECT_EQ(g_log, (std::vector<std::string>{"callback BINDGEDEXTENSIONS registry=yes"}));

  CQkObject** entry = UtlLookupEntry(QkGetExtensionRegistry(), static_cast<int16_t>(41260));
  ASSERT_NE(entry, nullptr);
  auto* handler = dynamic_cast<CQkExtensionHandler*>(*entry);
  ASSERT_NE(handler, nullptr);
  UtlRef<CQkGraphObject> made(handler->CreateObject());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->ReferenceCount(), 1);
  EXPECT_EQ(made->GetIconId(0), 41260);
  EXPECT_EQ(UtlLookupEntry(QkGetExtensionRegistry(), static_cast<int16_t>(41261)), nullptr);

  host_.Stop();
  EXPECT_EQ(host_.LastUnbindAnswer(), 0);
  EXPECT_EQ(g_log.back(), "callback UNBINDGEDEXTENSIONS registry=yes");
  EXPECT_EQ(NewlyDestroyed(), 4);
  EXPECT_EQ(QkGetExtensionRegistry(), nullptr);
}

TEST_F(HostBinding, ScriptRunsHaveNoApplicationButStillBind) {
  EXPECT_EQ(host_.Start(), 0);
  EXPECT_EQ(host_.LastBindAnswer(), 2);
  EXPECT_NE(UtlLookupEntry(QkGetExtensionRegistry(), static_cast<int16_t>(28050)), nullptr);
}

TEST_F(HostBinding, UnbindingFirstTellsOfNoRegistryAndDestroysNothing) {
  EXPECT_EQ(UNBINDEXTENSIONS(LoggingCallback), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"callback UNBINDGEDEXTENSIONS registry=null"}));
  EXPECT_EQ(NewlyDestroyed(), 0);
}

TEST_F(HostBinding, ASecondBindStartsFromAFreshRegistry) {
  host_.Start();
  // Set after Start, so only the second bind is looked into. By the time its callback runs, the
  // first registry's 4 handlers are gone and 41260 is not yet registered; Stop then destroys the
  // second 4, making 8.
  g_lookInside = true;
  EXPECT_EQ(BINDEXTENSIONS(LoggingCallback), 2);
  EXPECT_EQ(g_seenInside, nullptr);
  EXPECT_EQ(g_destroyedInside - destroyed_, 4);
  host_.Stop();
  EXPECT_EQ(NewlyDestroyed(), 8);
}

TEST(HostLoading, AnExtensionThatCannotLoadIsNamed) {
  QkExtensionHost host;
  std::string error;
  EXPECT_FALSE(host.Load(QkExtensionHost::LibraryDirectory(), {"/nonexistent/libnothing.so"}, &error));
  EXPECT_NE(error.find("/nonexistent/libnothing.so"), std::string::npos);
}

TEST(HostLoading, EntriesOfTheEditorLibraryDoNotPassForAnExtension) {
  // The stub has no INITQKEXTENSION of its own, though dlsym on its handle
  // would find the editor library's: only the 2D-graph plug-in's is called.
  QkExtensionHost host;
  std::string error;
  ASSERT_TRUE(host.Load(QkExtensionHost::LibraryDirectory(), {QUVA_TEST_EXTENSION}, &error)) << error;
  int before = QkGedGraphSystemStartups();
  host.Start();
  EXPECT_EQ(QkGedGraphSystemStartups(), before + 1);
  // The direct INIT and EXIT calls pair up, so Stop brings the start-up count back to where it
  // began.
  EXPECT_EQ(QkExtensionHost::Callback("INITQKEXTENSION", nullptr), 1);
  EXPECT_EQ(QkExtensionHost::Callback("EXITQKEXTENSION", nullptr), 1);  // the plug-in's count again
  host.Stop();
  EXPECT_EQ(QkGedGraphSystemStartups(), before);
}

}  // namespace
