// The host's export and print commands: a graph-sheet file opened through
// the template without showing it, then exported or printed by its view.
#include <QApplication>
#include <QStyleFactory>
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

#include "editor_internal.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkproj.h"
#include "qkview.h"

namespace {

// The toolkit's own notes (a runtime directory it made up, features the
// offscreen platform lacks) are no message of the run's; its errors still go
// where they went.
QtMessageHandler g_qtHandler = nullptr;
void DropToolkitNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  if (g_qtHandler) g_qtHandler(type, context, text);
}

// The name the sheet goes by: its own, else its document's title.
std::string SheetName(CGraphView* view) {
  CQkGraphSheet* sheet = view->GetSheet();
  if (sheet && !sheet->GetObjectName().empty()) return sheet->GetObjectName();
  return view->GetDocument() ? view->GetDocument()->GetTitle() : "";
}

// Opens the file hidden, runs the call on its first view and closes it
// again; the call's answer, 0 when the file gave no view.
template <class Call>
int WithSheetView(int argc, char** argv, const char* path, Call call) {
  if (!path || !*path) return 0;
  struct Notes {
    Notes() { g_qtHandler = qInstallMessageHandler(DropToolkitNotes); }
    ~Notes() { qInstallMessageHandler(g_qtHandler); }
  } notes;
  // An application of the run's own goes with the run, and the toolkit's
  // font caches with it.
  static int count = 0;
  std::unique_ptr<QApplication> application;
  if (!QCoreApplication::instance()) {
    count = argc;
    application = std::make_unique<QApplication>(count, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  // A project of the run's own, gone before the graph system is.
  struct Project {
    bool made = !ProjGetCurrentProject();
    Project() {
      if (made) ProjSetCurrentProject(new CQkProject);
    }
    ~Project() {
      if (made) ProjSetCurrentProject(nullptr);
    }
  } project;
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  if (!docTemplate) return 0;
  int answer = 0;
  // The loader reports a file it cannot read.
  if (CQkDocument* document = docTemplate->OpenDocumentFile(path, 0)) {
    UtlRef<CQkDocument> hold(document);
    std::vector<CGraphView*> views = QkGetDocumentViews(document);
    // The sheet is drawn once first, as when it shows: an export waits for
    // no drawing.
    for (int turn = 0; turn < 2; ++turn) {
      QCoreApplication::processEvents();
      while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
    }
    if (!views.empty()) answer = call(views.front());
    document->OnCloseDocument();
  }
  return answer;
}

}  // namespace

int QkRunHeadlessExport(int argc, char** argv, const char* sheet, const char* destination, int16_t format) {
  return WithSheetView(argc, argv, sheet, [&](CGraphView* view) {
    std::string name = SheetName(view);
    QkGraphExportOptions options;
    options.sheetName = name.c_str();
    options.destination = destination;
    options.format = format;
    return view->ExportGraph(&options) == 1 ? 1 : 0;
  });
}

int QkRunHeadlessPrint(int argc, char** argv, const char* sheet, const char* output, int16_t copies) {
  return WithSheetView(argc, argv, sheet, [&](CGraphView* view) {
    QkPrintOptions options;
    options.outputFile = output;
    options.copies = copies;
    return view->PrintSheet(&options) == 1 ? 1 : 0;
  });
}
