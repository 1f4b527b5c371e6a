// Starting and stopping the editor's side of the library: the template it
// builds for an application object, and what it does without one.
#include <gtest/gtest.h>

#include <string>

#include "qkframe.h"
#include "qkged.h"
#include "qkgsys.h"
#include "win/win.h"

namespace {

TEST(EntryPoints, WithAnApplicationTheGraphSheetTemplateIsBuilt) {
  UtlRef<CQkWinApp> app(new CQkWinApp);
  CmdSetApp(app.get());
  // The counters outlive a single test, so they are read first and compared by difference.
  int utility = UtlGetInitCount();
  int graphs = QkGedGraphSystemStartups();
  int registered = QkGedRegisteredTemplateCount();

  EXPECT_EQ(INITQKEXTENSION(), 1);
  // Fatal on failure, because the lines below use template 0.
  ASSERT_EQ(app->GetTemplateCount(), 1);
  CQkDocTemplate* docTemplate = app->GetTemplate(0);
  EXPECT_EQ(docTemplate->GetResourceId(), 2100);
  EXPECT_STREQ(docTemplate->GetFrameClass()->m_lpszClassName, "CQkGedFrame");
  EXPECT_STREQ(docTemplate->GetViewClass()->m_lpszClassName, "CGraphView");
  EXPECT_TRUE(docTemplate->GetFrameClass()->IsDerivedFrom(&CQkMDIChildWnd::runtimeClass));
  EXPECT_EQ(docTemplate->GetEmbeddedMenu(), 5);
  EXPECT_EQ(docTemplate->GetInPlaceMenu(), 4);
  EXPECT_EQ(docTemplate->GetInPlaceFrameClass(), "CQkGedInPlaceFrame");
  EXPECT_EQ(docTemplate->GetServerViewClass(), "");
  EXPECT_EQ(docTemplate->GetContainerMenu(), 2101);
  // The template server must hold the very template the application got, not an equal one.
  EXPECT_EQ(QkGetTemplateServer().docTemplate, docTemplate);
  EXPECT_STREQ(QkGetTemplateServer().classId, "{5A1B7C3E-0F2D-4E6A-9B8C-3D4E5F607182}");
  EXPECT_FALSE(QkGetTemplateServer().multiInstance);
  EXPECT_EQ(QkGedRegisteredTemplateCount(), registered + 1);
  EXPECT_STREQ(UtlGetToolTip(42237), "Bring to Top");
  EXPECT_TRUE(CmdHasResourceModule("qkged"));

  // Not use-counted: a second call builds a second template.
  EXPECT_EQ(INITQKEXTENSION(), 1);
  EXPECT_EQ(app->GetTemplateCount(), 2);
  EXPECT_NE(app->GetTemplate(1), docTemplate);

  // The start-ups are; each exit ends one.
  EXPECT_EQ(UtlGetInitCount(), utility + 2);
  EXPECT_EQ(QkGedGraphSystemStartups(), graphs + 2);
  EXPECT_EQ(EXITQKEXTENSION(), 1);
  EXPECT_EQ(EXITQKEXTENSION(), 1);
  // Two starts raised each count by 2, and the two exits bring both back to where they began.
  EXPECT_EQ(UtlGetInitCount(), utility);
  EXPECT_EQ(QkGedGraphSystemStartups(), graphs);
  EXPECT_EQ(app->GetTemplateCount(), 2);  // the application keeps them
  // The application is global state: the test without one asserts that CmdGetApp answers null.
  CmdSetApp(nullptr);
}

TEST(EntryPoints, WithoutAnApplicationOnlyTheStartUpsRun) {
  ASSERT_EQ(CmdGetApp(), nullptr);
  int graphs = QkGedGraphSystemStartups();
  int system = GsysGetStartupCount();
  // The 0 tells that no template was built, not that nothing started: both counts below still rise
  // by one, so this call too needs its EXITQKEXTENSION.
  EXPECT_EQ(INITQKEXTENSION(), 0);
  EXPECT_EQ(QkGedGraphSystemStartups(), graphs + 1);
  EXPECT_EQ(GsysGetStartupCount(), system + 1);  // the graph system's own start-up
  // Tooltip texts are there without an application, so they do not depend on the template.
  EXPECT_STREQ(UtlGetToolTip(41302), "Bold");
  EXPECT_EQ(EXITQKEXTENSION(), 1);
  EXPECT_EQ(GsysGetStartupCount(), system);
}

TEST(EntryPoints, TheFrameClassesAreRegisteredAtLoad) {
  for (const char* name : {"CQkGedFrame", "CQkGedInPlaceFrame", "CGraphView"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(WinFindClass(name), nullptr);
  }
  // The frame can be made from its class name alone, which needs a creation function; CGraphView
  // has none, so a lookup finds the class but cannot create a view from it.
  const CRuntimeClass* frame = WinFindClass("CQkGedFrame");
  ASSERT_NE(frame->m_pfnCreateObject, nullptr);
  UtlRef<CQkFrameWnd> made(static_cast<CQkFrameWnd*>(frame->m_pfnCreateObject()));
  // Compares addresses: the object must report the same class record that the lookup by name
  // found.
  EXPECT_EQ(made->GetRuntimeClass(), frame);
  EXPECT_EQ(WinFindClass("CGraphView")->m_pfnCreateObject, nullptr);
}

}  // namespace
