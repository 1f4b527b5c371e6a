// The entry points the host calls to start and stop the editor's side of
// the library, the run-time classes the graph-sheet template names, and the
// graph system's start-up as far as the library needs it yet.
#include "editor_internal.h"
#include "qkeps.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkgsys.h"
#include "qkview.h"
#include "win/win.h"

namespace {

// The graph view is made with its window and document, so the class makes
// no object by itself.
const CRuntimeClass kGraphViewClass = {"CGraphView", 0, 0, nullptr, &CQkView::runtimeClass};

// The graph system's part: its start-up, its graph-sheet document class
// and the templates registered with it.
int g_graphSystemStartups = 0;
int g_registeredTemplates = 0;

// The graph system's own counted start-up; an exit without a start of
// ours ends none of the graph system's (it started itself when it loaded).
void GraphSystemStart() {
  GsysStartup();
  ++g_graphSystemStartups;
}
// 1 when a start-up was matched, 0 when there was none to end.
int GraphSystemEnd() {
  if (g_graphSystemStartups == 0) return 0;
  --g_graphSystemStartups;
  return GsysShutdown();
}
void GraphSystemRegisterTemplate(CQkDocTemplate* docTemplate) {
  if (docTemplate) ++g_registeredTemplates;
}

QkTemplateServer g_templateServer;

// The user, not another program, started the application: always so here,
// and the system registration of the server has nothing to update.
bool UserInControl() { return true; }

}  // namespace

void QkRegisterFrameClasses() {
  WinRegisterClass(&CQkGedFrame::runtimeClass);
  WinRegisterClass(&CQkGedInPlaceFrame::runtimeClass);
}

void QkRegisterGraphViewClass() { WinRegisterClass(&kGraphViewClass); }

const CRuntimeClass* QkGetGedFrameClass() { return &CQkGedFrame::runtimeClass; }
const CRuntimeClass* QkGetGedInPlaceFrameClass() { return &CQkGedInPlaceFrame::runtimeClass; }
const CRuntimeClass* QkGetGraphViewClass() { return &kGraphViewClass; }
const QkTemplateServer& QkGetTemplateServer() { return g_templateServer; }
int QkGedGraphSystemStartups() { return g_graphSystemStartups; }
int QkGedRegisteredTemplateCount() { return g_registeredTemplates; }

int INITQKEXTENSION() {
  UtlInit();
  GraphSystemStart();
  QkRegisterFormatToolTips();
  CmdAddResourceModule("qkged");
  QkInstallObjectQuery();
  QkInstallEditorDialogs();
  GsysRegisterAnnotationTypes();
  QkRegisterContainerItemClass();
  QkInstallEpsWithTiffConverter();
  CQkWinApp* app = CmdGetApp();
  if (!app) return 0;
  UtlRef<CQkGraphSheetTemplate> docTemplate(new CQkGraphSheetTemplate);
  docTemplate->SetServerInfo(5, 4, "CQkGedInPlaceFrame");
  docTemplate->SetContainerInfo(2101);
  app->AddDocTemplate(docTemplate.get());
  QkSetGraphSheetTemplate(docTemplate.get());
  GraphSystemRegisterTemplate(docTemplate.get());
  g_templateServer = {docTemplate.get(), kQkGraphSheetClassId, false};
  return UserInControl() ? 1 : 0;
}

int EXITQKEXTENSION() {
  QkUnregisterContainerItemClass();
  GsysUnregisterAnnotationTypes();
  UtlExit();
  return GraphSystemEnd();
}
