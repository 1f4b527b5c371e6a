// The print dialog object over Qt's print dialog and printer, the stored
// printer of the last confirmed dialog, and the after-print hand-over.
#include <QApplication>
#include <QMainWindow>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <optional>
#include <utility>

#include "editor_internal.h"
#include "qkframe.h"
#include "qkprint.h"
#include "qkview.h"

namespace {

// Resolution in dots per inch for jobs that go to a file.
constexpr int kMostPageDpi = 1200;

// The settings a confirmed dialog leaves for the jobs after it.
struct StoredPrinter {
  QString printerName;
  QPrinter::OutputFormat format = QPrinter::NativeFormat;
  QString outputFile;
  int copies = 1;
};
// Empty until a print dialog is confirmed, and again after CmdForgetStoredPrinter.
std::optional<StoredPrinter> g_stored;
CmdAfterPrintHook g_afterPrint = nullptr;

// Qt's dialog is a widget, so without a QApplication the run ends as if cancelled. It edits the
// QPrinter held by the dialog object, which is how the choices reach the later steps.
int RunQtPrintDialog(QkModalRun* run) {
  auto* dialog = static_cast<QkPrintDialog*>(run->dialog);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QPrintDialog qt(dialog->GetPrinter(), QkGetEditorWindow());
  qt.setOption(QAbstractPrintDialog::PrintToFile, true);
  qt.setOption(QAbstractPrintDialog::PrintSelection, false);
  qt.setOption(QAbstractPrintDialog::PrintPageRange, false);
  qt.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  return qt.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace

QkPrintDialog::QkPrintDialog(CQkDocument* document, uint32_t flags, CGraphView* parent)
    : document(document), flags(flags), parent(parent) {}

// The destructor body runs before the members are destroyed, so the DC goes before the printer it
// was made on.
QkPrintDialog::~QkPrintDialog() { SetDC(0); }

// Made on first use and then kept, so settings made through one call are seen by the next.
QPrinter* QkPrintDialog::GetPrinter() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return printer_.get();
}

int QkPrintDialog::DoModal() {
  QkModalRun run;
  run.kind = "print";
  run.caption = "Print";
  run.dialog = this;
  run.exec = RunQtPrintDialog;
  // Any result other than 1, a negative one included, counts as cancelled.
  return QkRunModal(&run) == 1 ? 1 : 0;
}

// The dialog owns the DC it is given and deletes the one it held; passing the same handle again
// deletes nothing.
void QkPrintDialog::SetDC(HDC dc) {
  if (dc_ && dc_ != dc) DeleteDC(dc_);
  dc_ = dc;
}

// A DC already held is returned as it is, so later changes to copies have no effect on it.
// Resolution and copy count are set first because the DC is made from the printer in that state.
HDC QkPrintDialog::CreatePrinterDC() {
  if (dc_) return dc_;
  QPrinter* printer = GetPrinter();
  if (PrintsToFile()) printer->setResolution(kMostPageDpi);
  printer->setCopyCount(copies > 1 ? copies : 1);
  SetDC(::CreatePrinterDC(printer));
  return dc_;
}

// Tests printer_ directly, since a const query must not create a printer; with none yet, the
// answer is 0.
int QkPrintDialog::PrintsToFile() const {
  return printer_ && (printer_->outputFormat() == QPrinter::PdfFormat || !printer_->outputFileName().isEmpty()) ? 1
                                                                                                                  : 0;
}

std::string QkPrintDialog::GetOutputFile() const {
  return printer_ ? printer_->outputFileName().toStdString() : std::string();
}

std::string QkPrintDialog::GetDeviceName() {
  if (PrintsToFile()) return "PDF";
  return GetPrinter()->printerName().toStdString();
}

void QkPrintDialog::SetPage(float width, float height) {
  // Written as negations so that NaN is refused along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return;
  QPageSize size(QSizeF(width, height), QPageSize::Inch, QString(), QPageSize::ExactMatch);
  // The orientation stays Portrait even for a wide page: the size already has its final shape, and
  // Landscape would swap the sides.
  GetPrinter()->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// Sets the dialog up for PDF output to the file without showing it. A null dialog, or a null or
// empty name, changes nothing and returns 0.
int QkAnswerPrintDialog(void* dialog, const char* file) {
  auto* d = static_cast<QkPrintDialog*>(dialog);
  if (!d || !file || !*file) return 0;
  QPrinter* printer = d->GetPrinter();
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromUtf8(file));
  d->flags |= kQkPdPrintToFile;
  return 1;
}

// ---------------------------------------------------------------- the document's printer

int CmdGetStoredPrinter(CQkDocument*, QkPrintDialog* dialog) {
  if (!g_stored || !dialog) return 0;
  QPrinter* printer = dialog->GetPrinter();
  printer->setOutputFormat(g_stored->format);
  // The printer name matters only for native output; a PDF job has no device to select.
  if (g_stored->format == QPrinter::NativeFormat) printer->setPrinterName(g_stored->printerName);
  printer->setOutputFileName(g_stored->outputFile);
  dialog->copies = static_cast<int16_t>(g_stored->copies);
  return 1;
}

// A cancelled dialog returns before g_stored is touched, so the settings of the last confirmed one
// stay in force.
int CmdRunPrintDialog(CQkDocument*, QkPrintDialog* dialog) {
  if (!dialog || dialog->DoModal() != 1) return 0;
  QPrinter* printer = dialog->GetPrinter();
  g_stored = StoredPrinter{printer->printerName(), printer->outputFormat(), printer->outputFileName(),
                           printer->copyCount()};
  dialog->copies = static_cast<int16_t>(printer->copyCount());
  return 1;
}

void CmdForgetStoredPrinter() { g_stored.reset(); }

CmdAfterPrintHook CmdSetAfterPrintHook(CmdAfterPrintHook hook) { return std::exchange(g_afterPrint, hook); }

// Does nothing while no hook is set.
void CmdAfterPrint(CQkDocument* document, const DOCINFO* info, QkPrintInfo* printInfo) {
  if (g_afterPrint) g_afterPrint(document, info, printInfo);
}
