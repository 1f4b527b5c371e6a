// The graph view's printing: the print command, the confirmed print, the
// host's direct print and the EPS export on the EPS page device, each one
// job of one page over the view's printer mapping.
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "command_support.h"
#include "editor_internal.h"
#include "qkframe.h"
#include "qkprint.h"
#include "qkview.h"
#include "win/shell.h"

namespace {

// Prints the graph view or exports it as EPS, both through RunJob. The view's Prepare methods put
// a device context into the dialog and set the page range to 1; RunJob then wraps that handle in a
// device, and PrintJob::Run drives it while ViewJobClient shows the status and has the view draw.
// PageForJob swaps the page mapping for jobs that go to a file and puts it back at the end.
// Failures and a cancelled dialog come back as 0. A null options pointer brings up the status
// dialog and, for a print, the call to CmdAfterPrint.
constexpr int kEpsDpi = 300;
constexpr int16_t kEpsOutputKind = 5;
constexpr unsigned kMbOk = 0x0, kMbYesNo = 0x4, kMbIconQuestion = 0x20, kMbIconExclamation = 0x30;
constexpr int kIdYes = 6;

const char kEpsStartFailure[] =
    "Can't export the file you have requested as EPS. Perhaps you are out of disk space or cannot write there.  "
    "Please check this before exporting to EPS again.";
const char kPrintStartFailure[] = "The document could not be started on the printer.";

// The box goes through QkRunModal, with the editor window carried in the dialog field for exec to
// use as parent. caption and text are borrowed pointers, so they must stay valid until the box is
// closed.
int ShowBox(const char* caption, const std::string& text, unsigned type) {
  QkModalRun run;
  run.kind = "message";
  run.caption = caption;
  run.text = text.c_str();
  run.type = type;
  run.dialog = QkGetEditorWindow();
  run.exec = [](QkModalRun* self) {
    return WinMessageBox(static_cast<QMainWindow*>(self->dialog), self->caption, self->text, self->type);
  };
  return QkRunModal(&run);
}

std::string ApplicationName() {
  QCoreApplication* app = QCoreApplication::instance();
  return app ? app->applicationName().toStdString() : std::string("quva");
}

// The sheet's page in inches as the view maps it, except that an automatic
// dimension is the sheet's own (the letter page), as its files have it.
void PageInches(CGraphView* view, float* width, float* height) {
  // The view's page may carry a sign, so fabs reduces it to plain sizes. PageForJob puts the sign
  // back.
  const QkPageValues& page = view->GetMapping().Page();
  *width = std::fabs(page.width);
  *height = std::fabs(page.height);
  CQkGraphSheet* sheet = view->GetSheet();
  if (!sheet) return;
  PageLength w = ReadPageLength(sheet, kQkAttrPageWidth), h = ReadPageLength(sheet, kQkAttrPageHeight);
  // A length that could not be read counts as not automatic. The two dimensions are replaced
  // independently: a mapped page of 10 x 7.5 with an automatic width and an own page of 8.5 x 11
  // gives 8.5 x 7.5.
  if (!(w.read && w.automatic) && !(h.read && h.automatic)) return;
  float ownWidth = 0, ownHeight = 0;
  sheet->GetPageSizeInches(&ownWidth, &ownHeight);
  if (w.read && w.automatic && ownWidth > 0) *width = ownWidth;
  if (h.read && h.automatic && ownHeight > 0) *height = ownHeight;
}

// A page device of the sheet's own page is mapped with that page while the
// job runs, and the view's page comes back afterwards.
class PageForJob {
 public:
  // PageInches gives magnitudes while saved_ keeps its signs, so the comparison uses fabs and
  // copysign restores the sign: a saved width of -11 and a new size of 8.5 become -8.5. When both
  // sizes already match, nothing is applied and the destructor has nothing to undo.
  explicit PageForJob(CGraphView* view) : view_(view), saved_(view->GetMapping().Page()) {
    float w = 0, h = 0;
    PageInches(view, &w, &h);
    changed_ = w != std::fabs(saved_.width) || h != std::fabs(saved_.height);
    if (changed_) Apply(std::copysign(w, saved_.width), std::copysign(h, saved_.height));
  }
  ~PageForJob() {
    if (changed_) Apply(saved_.width, saved_.height);
  }
  // A copy would put the page back a second time, perhaps in the middle of the job.
  PageForJob(const PageForJob&) = delete;
  PageForJob& operator=(const PageForJob&) = delete;

 private:
  void Apply(float width, float height) {
    view_->SetPageSize(width, height, saved_.top, saved_.bottom, saved_.left, saved_.right, saved_.unitsPerInch,
                       saved_.zoom, saved_.showMargins);
  }
  CGraphView* view_;
  QkPageValues saved_;
  bool changed_ = false;
};

enum class JobKind { kPrint, kEps };

// The status dialog's side of a job and the page it prints: a modeless
// dialog (made only to be shown) whose Cancel cancels the job.
class ViewJobClient : public QkPrintJobClient {
 public:
  ViewJobClient(CGraphView* view, CDC* dc, QkPrintInfo* info, JobKind kind)
      : view_(view), dc_(dc), info_(info), kind_(kind) {}
  ~ViewJobClient() override { delete dialog_; }

  // The client has to exist before the job, whose constructor takes it. Until this call, the
  // Cancel button just hides the dialog.
  void SetJob(PrintJob* job) { job_ = job; }
  void SetStatusText(int control, const std::string& text) override {
    // Texts set before Show are kept here because their labels do not exist yet. Later ones also
    // go straight to the label.
    texts_[control] = text;
    qkcmds::Trace("status " + std::to_string(control) + " \"" + text + "\"");
    if (auto it = labels_.find(control); it != labels_.end()) it->second->setText(QString::fromStdString(text));
  }
  void Show() {
    // Widgets need a QApplication. Without one the job still runs, with its status in the trace
    // alone.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    dialog_ = new QDialog(QkGetEditorWindow());
    dialog_->setObjectName(kind_ == JobKind::kEps ? "EXPORTINGSTATUS" : "PRINTSTATUS");
    dialog_->setWindowTitle(QString::fromStdString(kind_ == JobKind::kEps ? "Exporting Graph" : ApplicationName()));
    auto* layout = new QVBoxLayout(dialog_);
    auto add = [&](int control, const char* fixed) {
      if (fixed) layout->addWidget(new QLabel(fixed, dialog_));
      auto* label = new QLabel(QString::fromStdString(texts_[control]), dialog_);
      label->setObjectName(QString::number(control));
      layout->addWidget(label);
      labels_[control] = label;
    };
    add(201, kind_ == JobKind::kEps ? "Exporting" : nullptr);
    add(202, kind_ == JobKind::kEps ? "using" : nullptr);
    add(203, nullptr);
    add(204, nullptr);
    auto* cancel = new QPushButton("Cancel", dialog_);
    cancel->setObjectName("2");
    layout->addWidget(cancel);
    // The lambda captures this. The destructor deletes the dialog together with the client, so no
    // click can reach a client that is gone.
    QObject::connect(cancel, &QPushButton::clicked, [this] {
      if (job_) job_->Cancel();
      dialog_->hide();
    });
    dialog_->show();
  }
  void EnableMainWindow(bool enable) override {
    if (QMainWindow* main = QkGetEditorWindow()) main->setEnabled(enable);
  }
  void PrintPage(int page) override {
    info_->currentPage = static_cast<uint16_t>(page);
    // The context is prepared first, because DPtoLP below converts the corners with the mapping it
    // has at that moment.
    view_->PreparePageDC(dc_);
    // Device sizes are cut to 32767 so that they fit int16_t; a width of 40000 pixels would
    // otherwise turn into -25536.
    auto caps = [this](int index) { return static_cast<int16_t>(std::min(GetDeviceCaps(dc_->m_hDC, index), 32767)); };
    POINT corners[2] = {{0, 0}, {caps(HORZRES), caps(VERTRES)}};
    dc_->DPtoLP(corners, 2);
    info_->drawRect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    CQkGraphSheetController* controller = view_->GetController();
    // The output kind is state of the view's controller and not of the job, so the old value is
    // put back on the normal and on the throwing path. The exception then goes on to
    // PrintJob::Run, which aborts the document.
    int16_t kind = controller ? static_cast<int16_t>(controller->GetOutputKind()) : 0;
    if (controller && kind_ == JobKind::kEps) controller->SetOutputKind(kEpsOutputKind);
    try {
      view_->OnPrintPage(dc_, info_);
    } catch (...) {
      if (controller) controller->SetOutputKind(kind);
      throw;
    }
    if (controller) controller->SetOutputKind(kind);
  }
  void CancelRendering() override {
    // Called by PrintJob::Cancel and again by Poll when the abort procedure says stop, so it can
    // run more than once for one job.
    if (CQkGraphSheetController* controller = view_->GetController()) controller->CancelRenderJob();
  }
  void ReportStartFailure() override {
    if (kind_ == JobKind::kEps)
      ShowBox("Exporting Graph", kEpsStartFailure, kMbOk | kMbIconExclamation);
    else
      ShowBox(ApplicationName().c_str(), kPrintStartFailure, kMbOk | kMbIconExclamation);
  }

 private:
  CGraphView* view_;
  CDC* dc_;
  QkPrintInfo* info_;
  JobKind kind_;
  PrintJob* job_ = nullptr;
  QDialog* dialog_ = nullptr;
  std::map<int, std::string> texts_;
  std::map<int, QLabel*> labels_;
};

// The EPS device writes its file when the document ends: a start that
// could not write there fails at once.
class EpsPrintDevice : public QkDCPrintDevice {
 public:
  EpsPrintDevice(HDC dc, std::string file) : QkDCPrintDevice(dc), file_(std::move(file)) {}
  int StartDoc(const DOCINFO* info) override {
    // Run takes -1 as a failed start and has the client report it before anything is drawn.
    if (!Writable()) return -1;
    return QkDCPrintDevice::StartDoc(info);
  }

 private:
  bool Writable() const {
    // An existing file must be writable itself. A new one needs write and search permission on its
    // folder: "plot.eps" gives ".", "/plot.eps" gives "/" and "/tmp/plot.eps" gives "/tmp".
    if (access(file_.c_str(), F_OK) == 0) return access(file_.c_str(), W_OK) == 0;
    size_t slash = file_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file_.substr(0, slash);
    return access(folder.c_str(), W_OK | X_OK) == 0;
  }
  std::string file_;
};

// A direct job prints without a dialog; options hide the status dialog and
// skip the after-print hand-over.
int RunJob(CGraphView* view, JobKind kind, bool direct, const QkPrintOptions* options, const char* path) {
  CQkDocument* document = view->GetDocument();
  try {
    // An output file in the options wins over path, and an empty one counts as absent.
    const char* optionFile = options && options->outputFile && *options->outputFile ? options->outputFile : nullptr;
    const std::string output = optionFile ? optionFile : path ? path : "";
    const bool toFile = kind == JobKind::kEps || optionFile;
    QkPrintInfo info;
    info.direct = direct;
    info.dialog = std::make_unique<QkPrintDialog>(document, kQkPrintJobFlags | (toFile ? kQkPdPrintToFile : 0), view);
    if (kind == JobKind::kEps) {
      if (output.empty() || !view->PreparePostScriptPrinting(output.c_str(), &info)) return 0;
    } else {
      // The file goes in before the preparation, because PrepareDirectPrinting reads it there and
      // carries it across the stored printer's settings.
      if (optionFile) QkAnswerPrintDialog(info.dialog.get(), optionFile);
      if (!view->PreparePrinting(&info)) return 0;
    }
    QkPrintDialog* dialog = info.dialog.get();
    // A copy count from the options replaces the device's own: the flag comes off, and the number
    // goes to the dialog and the printer before the document starts.
    if (kind == JobKind::kPrint && options && options->copies > 1) {
      dialog->flags &= ~kQkPdUseDevModeCopies;
      dialog->copies = options->copies;
      if (QPrinter* printer = dialog->GetPrinter()) printer->setCopyCount(options->copies);
    }
    HDC handle = dialog->GetDC();
    if (!handle) return 0;
    // Declared before dc, client and job, so it is destroyed after them and the view's own page
    // comes back once they no longer need the job's page.
    std::optional<PageForJob> page;
    if (toFile || dialog->PrintsToFile()) page.emplace(view);
    CDC dc;
    dc.Attach(handle);
    dc.m_bPrinting = 1;
    view->OnBeginPrinting(&dc, &info);

    const std::string title = document ? document->GetTitle() : std::string();
    ViewJobClient client(view, &dc, &info, kind);
    client.SetStatusText(201, title);
    std::string port;
    if (kind == JobKind::kEps) {
      client.SetStatusText(202, "EPS Export Format");
      port = "FILE: " + output;
    } else {
      client.SetStatusText(202, dialog->GetDeviceName());
      port = optionFile ? "FILE: " + output : dialog->PrintsToFile() ? "FILE:" : dialog->GetDeviceName();
    }
    client.SetStatusText(203, "on " + port);
    if (!options) client.Show();

    std::unique_ptr<QkPrintDevice> device;
    if (kind == JobKind::kEps)
      device = std::make_unique<EpsPrintDevice>(handle, output);
    else
      device = std::make_unique<QkDCPrintDevice>(handle);
    PrintJob job(device.get(), &client);
    client.SetJob(&job);
    // Only a file from the options is passed as the output. The path of an EPS job has already
    // gone to CreateEpsDC.
    job.SetDocument(title, optionFile ? optionFile : "");
    int done = job.Run(info.fromPage, info.toPage, info.minPage, info.maxPage);
    // An EPS job can fail this late for the reasons that also stop a start, so it gets the same
    // message. Failed starts and failed pages were already reported inside Run.
    if (kind == JobKind::kEps && job.GetEnd() == PrintJob::End::kEndFailed) client.ReportStartFailure();
    view->OnEndPrinting(&dc, &info);
    // Runs whatever the outcome of the job. The document info points at strings inside job, which
    // is still alive here.
    if (kind == JobKind::kPrint && !options) CmdAfterPrint(document, &job.GetDocInfo(), &info);
    // The handle came from the dialog, so dc gives it up before its own destructor runs.
    dc.Detach();
    return done;
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- the view's entries

void CGraphView::OnFilePrint() { RunJob(this, JobKind::kPrint, false, nullptr, nullptr); }

void CGraphView::OnConfirmPrint() {
  std::string title = document_ ? document_->GetTitle() : std::string();
  if (ShowBox("Print Graph Sheet", "Print the Graph Sheet " + title + " ?", kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  // PrintSheet runs the job as direct, so no print dialog follows the question, but without
  // options the status dialog is shown.
  PrintSheet(nullptr);
}

int CGraphView::PrintSheet(const QkPrintOptions* options) {
  return RunJob(this, JobKind::kPrint, true, options, nullptr);
}

int CGraphView::ExportEpsThroughDriver(const char* path, const QkPrintOptions* options) {
  return RunJob(this, JobKind::kEps, true, options, path);
}

int CGraphView::PreparePrinting(QkPrintInfo* info) {
  if (!info || !info->dialog) return 0;
  if (info->direct) return PrepareDirectPrinting(info);
  info->fromPage = info->toPage = info->minPage = info->maxPage = 1;
  QkPrintDialog* dialog = info->dialog.get();
  // The job has a single page, so the choice of page numbers is switched off, while selection and
  // print-to-file are made available.
  dialog->flags = (dialog->flags | kQkPdNoPageNums | kQkPdUseDevModeCopies) & ~(kQkPdNoSelection | kQkPdHidePrintToFile);
  CmdGetStoredPrinter(document_, dialog);
  if (!CmdRunPrintDialog(document_, dialog)) return 0;
  // Asked after the dialog has run, because the user may have chosen a file there. The page is set
  // before CreatePrinterDC so that the context is made with it.
  if (dialog->PrintsToFile()) {
    float w = 0, h = 0;
    PageInches(this, &w, &h);
    dialog->SetPage(w, h);
  }
  return dialog->CreatePrinterDC() ? 1 : 0;
}

int CGraphView::PrepareDirectPrinting(QkPrintInfo* info) {
  if (!info || !info->dialog) return 0;
  QkPrintDialog* dialog = info->dialog.get();
  // Both values are read before CmdGetStoredPrinter, which fills the same dialog. A file given by
  // the caller is then put back over the stored settings.
  const bool fileGiven = dialog->PrintsToFile();
  const std::string file = dialog->GetOutputFile();
  if (CmdGetStoredPrinter(document_, dialog)) {
    if (fileGiven) QkAnswerPrintDialog(dialog, file.c_str());
  } else if (!fileGiven) {
    // Without a stored printer the default one prints; with none the job
    // ends here, silently.
    QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) return 0;
    dialog->GetPrinter()->setPrinterName(printer.printerName());
  }
  if (dialog->PrintsToFile()) {
    float w = 0, h = 0;
    PageInches(this, &w, &h);
    dialog->SetPage(w, h);
  }
  if (!dialog->CreatePrinterDC()) return 0;
  info->fromPage = info->toPage = info->minPage = info->maxPage = 1;
  return 1;
}

int CGraphView::PreparePostScriptPrinting(const char* file, QkPrintInfo* info) {
  if (!file || !*file || !info || !info->dialog) return 0;
  float w = 0, h = 0;
  PageInches(this, &w, &h);
  // A page of 8.5 x 11 inches becomes 2550 x 3300 device units. Rounding keeps a float such as
  // 8.4999 at 2550, where truncation would give 2549.
  const int width = static_cast<int>(std::lround(w * kEpsDpi)), height = static_cast<int>(std::lround(h * kEpsDpi));
  HDC dc = CreateEpsDC(file, width, height, kEpsDpi);
  if (!dc) return 0;
  // RunJob fetches this context with GetDC just as it does a printer's, so the rest of the job is
  // the same for both kinds.
  info->dialog->SetDC(dc);
  info->fromPage = info->toPage = info->minPage = info->maxPage = 1;
  return 1;
}

void CGraphView::OnPrintPage(CDC* dc, QkPrintInfo*) {
  // Without a controller the page stays blank, and the job still counts as printed.
  if (!dc || !controller_) return;
  SetPageMapping(dc, 1);
  controller_->RenderForPrint(dc, nullptr);
}

void CGraphView::OnEndPrinting(CDC*, QkPrintInfo*) {
  // The null rectangle marks the whole window for repainting, background included.
  if (GetWindow()) InvalidateRect(GetWindow(), nullptr, TRUE);
}
