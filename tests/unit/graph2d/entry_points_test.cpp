// The plug-in's entries: counted start and end, the DDE binding, its
// resources, the binding of the gallery handlers and the creators.
#include "entry_points.h"

#include <gtest/gtest.h>
#include <dlfcn.h>

#include <QImage>

#include <cstdlib>
#include <string>

#include "class_model.h"
#include "gallery.h"
#include "qkint.h"
#include "qkview.h"
#include "win/win.h"

namespace {

// Names the DDE library (or none with null) for the life of the object.
class DdeLibrary {
 public:
  // Points QUVA_DDE_LIBRARY at the path, or unsets it for null. An empty path still sets the
  // variable, to empty text, so null and "" are two different cases for the code that reads it.
  explicit DdeLibrary(const char* path) {
    // The old text is copied before setenv runs, because the pointer from getenv may not survive a
    // later change of the environment. had_ tells a variable set to empty text from one that was
    // not set.
    if (const char* old = std::getenv("QUVA_DDE_LIBRARY")) saved_ = old, had_ = true;
    path ? setenv("QUVA_DDE_LIBRARY", path, 1) : unsetenv("QUVA_DDE_LIBRARY");
  }
  ~DdeLibrary() { had_ ? setenv("QUVA_DDE_LIBRARY", saved_.c_str(), 1) : unsetenv("QUVA_DDE_LIBRARY"); }

 private:
  std::string saved_;
  bool had_ = false;
};

// RTLD_NOLOAD gives a handle only when the library is already loaded, so the question itself loads
// nothing. A handle found this way counts as one more reference and is closed again, or the probe
// would keep the library open.
bool IsOpen(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override { UtlInit(); }
  // Ends whatever starts a test left counted, also after a failed assertion, before the utility
  // layer goes down. The loop relies on each end lowering the count by one.
  void TearDown() override {
    while (QkGr2UseCount() > 0) EXITQKEXTENSION();
    UtlExit();
  }
};

TEST_F(EntryPoints, OnlyTheFirstStartAndTheLastEndWork) {
  DdeLibrary dde(QUVA_DDE_STUB_FULL);
  // Taken as a base because UtlInit or earlier code may already have counted start-ups; only the
  // difference is checked.
  int startups = GsysGetStartupCount();
  INITQKEXTENSION();
  INITQKEXTENSION();
  EXPECT_EQ(QkGr2UseCount(), 2);
  EXPECT_EQ(GsysGetStartupCount(), startups + 1);
  EXPECT_EQ(QkGr2DdeResult(), 0);
  EXPECT_EQ(QkGr2BoundDdeEntries(), kQkDdeEntryCount);
  EXPECT_EQ(UtlIsDdeAvailable(), 1);
  EXPECT_TRUE(IsOpen(QUVA_DDE_STUB_FULL));

  EXPECT_EQ(EXITQKEXTENSION(), 0);  // still in use
  EXPECT_EQ(GsysGetStartupCount(), startups + 1);
  EXPECT_TRUE(IsOpen(QUVA_DDE_STUB_FULL));
  // The second end brings the count from 1 to 0, so this one answers 1, takes the start-up back
  // and closes the library.
  EXPECT_EQ(EXITQKEXTENSION(), 1);
  EXPECT_EQ(GsysGetStartupCount(), startups);
  EXPECT_EQ(QkGr2BoundDdeEntries(), 0);
  EXPECT_EQ(UtlIsDdeAvailable(), 0);
  EXPECT_FALSE(IsOpen(QUVA_DDE_STUB_FULL));

  // An end without a start changes nothing.
  EXPECT_EQ(EXITQKEXTENSION(), 0);
  EXPECT_EQ(QkGr2UseCount(), 0);
  EXPECT_EQ(GsysGetStartupCount(), startups);
}

// A library with only part of the entries, a path that does not exist, no variable and an empty
// one must all end alike: nothing bound and DDE off.
TEST_F(EntryPoints, DdeIsAllThirtyEntriesOrNone) {
  const struct {
    const char* library;
  } cases[] = {{QUVA_DDE_STUB_PARTIAL}, {"/nonexistent/libqkdde.so"}, {nullptr}, {""}};
  for (const auto& c : cases) {
    DdeLibrary dde(c.library);
    // Switched on beforehand, so that the 0 below shows that the start itself cleared it.
    UtlSetDdeAvailable(1);
    INITQKEXTENSION();
    EXPECT_EQ(QkGr2DdeResult(), kQkDdeBindFailed) << (c.library ? c.library : "(none)");
    EXPECT_EQ(QkGr2BoundDdeEntries(), 0);
    EXPECT_EQ(UtlIsDdeAvailable(), 0);
    // In the first case the library did load, so this shows that a failed binding closes it again.
    EXPECT_FALSE(IsOpen(QUVA_DDE_STUB_PARTIAL));
    // A failed binding does not fail the start: it was counted, and its end is the last one.
    EXPECT_EQ(EXITQKEXTENSION(), 1);
  }
}

TEST_F(EntryPoints, TheFirstStartRegistersThePicturesAndStrings) {
  INITQKEXTENSION();
  const struct {
    int id;
    const char* text;
  } cases[] = {{28300, "X Axis Labels"}, {28301, "Y Axis Labels"}, {28302, "2D Graph"}, {28303, "X Axis Title"},
               {28304, "Y Axis Title"},  {41312, "X Axis"},        {41313, "Y Axis"}};
  for (const auto& c : cases) {
    char text[64];
    EXPECT_GT(LoadString(0, c.id, text, sizeof text), 0) << c.id;
    EXPECT_STREQ(text, c.text);
    HBITMAP picture = LoadBitmap(0, c.id);
    // Stops here on a null handle, because the next line dereferences the image behind it.
    ASSERT_NE(picture, 0) << c.id;
    EXPECT_EQ(WinBitmapImage(picture)->size(), QSize(16, 16));
    DeleteObject(picture);
  }
  EXPECT_EQ(QkGr2ReservedEntry(), 0);
}

TEST_F(EntryPoints, BindingAddsTheThirtyEightHandlersInOrder) {
  EXPECT_EQ(BINDGEDEXTENSIONS(nullptr), 0);
  UtlRef<CQkExtensionRegistry> registry(new CQkExtensionRegistry);
  ASSERT_EQ(BINDGEDEXTENSIONS(registry.get()), 1);
  EXPECT_EQ(registry->GetCount(), 38);
  for (const QkGalleryBinding& binding : kQkGalleryBindings) {
    // The registry is keyed by signed 16-bit numbers, so ids above 32767 wrap: 41267 becomes 41267
    // - 65536 = -24269. A lookup has to make the same cast.
    CQkObject** entry = UtlLookupEntry(registry.get(), static_cast<int16_t>(binding.commandId));
    ASSERT_NE(entry, nullptr) << binding.commandId;
    auto* handler = dynamic_cast<CQkGr2ExtensionHandler*>(*entry);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetCommandId(), binding.commandId);
    EXPECT_EQ(handler->ReferenceCount(), 1);  // the registry's
  }
  // Samples five positions of the table, so an entry inserted or moved ahead of one of them shows
  // up here.
  EXPECT_EQ(kQkGalleryBindings[0].creator, &QkCreateGalleryAxisObject);
  EXPECT_EQ(kQkGalleryBindings[10].creator, &QkCreateGalleryLinePlot);
  EXPECT_EQ(kQkGalleryBindings[16].creator, &QkCreateGalleryBarPlot);
  EXPECT_EQ(kQkGalleryBindings[22].creator, &QkCreateGalleryLinearCFPlot);
  EXPECT_EQ(kQkGalleryBindings[28].creator, &QkCreateGalleryPlot);
  // 41267 makes a graph but is not bound.
  EXPECT_EQ(UtlLookupEntry(registry.get(), static_cast<int16_t>(41267)), nullptr);
}

TEST_F(EntryPoints, TheEntriesAreThePluginsOwnOnItsHandle) {
  Dl_info info;
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&INITQKEXTENSION), &info));
  // Gets a handle to the file already loaded that holds INITQKEXTENSION, without loading a second
  // one.
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (const char* name : {"INITQKEXTENSION", "EXITQKEXTENSION", "BINDGEDEXTENSIONS", "QkGr2ReservedEntry",
                           "QkCreateGalleryLinePlot", "QkCreateGalleryBarPlot", "QkCreateGalleryLinearCFPlot",
                           "QkCreateGalleryPlot", "QkCreateGalleryAxisObject"}) {
    void* entry = dlsym(library, name);
    ASSERT_NE(entry, nullptr) << name;
    Dl_info found;
    ASSERT_TRUE(dladdr(entry, &found));
    // dlsym on a handle also searches the libraries that file depends on, so finding a name is not
    // enough; the file it was found in must be the same.
    EXPECT_STREQ(found.dli_fname, info.dli_fname) << name;
  }
  dlclose(library);
}

}  // namespace
