// The graph view's Export Graph command: the dialog, the export by format
// number with its progress captions and status dialog, and the notice that
// follows a successful export.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include <memory>
#include <string>

#include "qkcmd.h"
#include "qkeps.h"
#include "qkexport.h"
#include "qkexportgraph.h"
#include "qkframe.h"
#include "qkproj.h"
#include "qksheet.h"
#include "qkutl.h"
#include "qkview.h"
#include "win/shell.h"
#include "editor_internal.h"

namespace {

// The progress caption's key.
char g_progressKey[] = "1";

// The modeless "Exporting Graph" dialog shown while a filter export runs
// (only where there are widgets: a headless export shows none).
std::unique_ptr<QDialog> MakeStatusDialog(const std::string& title, const std::string& format,
                                          const std::string& file, const std::string& caption,
                                          CQkGraphSheetController* controller) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  auto dialog = std::make_unique<QDialog>();
  dialog->setWindowTitle(QStringLiteral("Exporting Graph"));
  dialog->setObjectName(QStringLiteral("EXPORTINGSTATUS"));
  auto* grid = new QGridLayout(dialog.get());
  auto add = [&](const std::string& text, const char* id, int row) {
    auto* label = new QLabel(QString::fromStdString(text), dialog.get());
    label->setAlignment(Qt::AlignCenter);
    if (id) label->setObjectName(QString::fromLatin1(id));
    grid->addWidget(label, row, 0);
  };
  add("Exporting", nullptr, 0);
  add(title, "201", 1);
  add("using", nullptr, 2);
  add(format, "202", 3);
  add("FILE: " + file, "203", 4);
  add(caption, "204", 5);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Horizontal, dialog.get());
  buttons->setCenterButtons(true);
  grid->addWidget(buttons, 6, 0);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), [controller, raw = dialog.get()] {
    if (controller) controller->CancelRenderJob();
    raw->hide();
  });
  dialog->adjustSize();
  dialog->show();
  QCoreApplication::processEvents();
  return dialog;
}

// The sheet's name: its name in the project, else its document's title.
std::string SheetName(CQkDocument* document, CQkObject* sheet) {
  CQkProject* project = ProjGetCurrentProject();
  const char* named = project ? project->GetObjectName(sheet) : "";
  if (named && *named) return named;
  return document ? document->GetTitle() : "";
}

}  // namespace

const WinMenuItem* QkExportMenuItems(int* count) {
  static const WinMenuItem items[] = {
      {42313, "Export &Graph...", "Saves a graph in one of several graphics file formats"},
      {46199, "&Full Screen\tF2", ""},
  };
  if (count) *count = 2;
  return items;
}

bool QkControllerBusy(CQkGraphSheetController* controller) {
  CQkGraphSheet* sheet = controller->GetSheet();
  return controller->IsSheetBusy() || controller->IsRenderJobPending() || (sheet && sheet->HasPendingWork());
}

void CGraphView::OnExportGraph() {
  auto dialog = std::make_unique<CQkExportGraphDialog>();
  dialog->DoModal();
}

void CGraphView::UpdateExportGraph(CQkCmdUI* item) { item->Enable(controller_ && !QkControllerBusy(controller_)); }

// Format numbers are export rows plus one; 5 and 7 have exporters of their
// own. The notice follows only an export that wrote its file.
int CGraphView::ExportToFile(int16_t format, const char* path, int16_t nameRow) {
  if (!path) return 0;
  int done = 0;
  if (format == kQkExportEpsDriver + 1) {
    done = ExportEpsThroughDriver(path, nullptr);
  } else if (format == kQkExportEpsWithTiff + 1) {
    done = QkExportEpsWithTiff(path, this);
  } else {
    auto row = static_cast<int16_t>(format - 1);
    std::string description;
    QkExportFilterDescription(nameRow != -1 ? nameRow : row, &description);
    std::string caption = "Exporting graph to " + description + "... ";
    std::string file = path, title = document_ ? document_->GetTitle() : "";
    std::unique_ptr<QDialog> status = MakeStatusDialog(title, description, file, caption, controller_);
    UtlSetProgressCaption(g_progressKey, caption.c_str(), 1);
    done = controller_ ? controller_->ExportThroughMetafile(path, row) : 0;
    UtlSetProgressCaption(g_progressKey, "Export completed.", 0);
  }
  if (!done) return 0;
  CQkObject* sheet = document_ ? document_->root : nullptr;
  std::string name = sheet ? SheetName(document_, sheet) : "";
  CmdExportNoticeRecord record;
  record.sheetName = sheet ? name.c_str() : nullptr;
  record.path = path;
  record.row = static_cast<int16_t>(format - 1);
  CmdExportNotice(sheet, &record);
  return 1;
}
