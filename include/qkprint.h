// Printing a graph sheet: the host's print options, the print job over a
// page device, the print dialog object and the stored printer.
#pragma once

#include <cstdint>

#include <memory>
#include <string>

#include "win/win.h"

class CGraphView;
class CQkDocument;
class QPrinter;

// Given by the host to PrintSheet and to the EPS export through the page
// device: the output file (null prints to the printer) and the copies.
struct QkPrintOptions {
  const void* reserved = nullptr;  // not read
  const char* outputFile = nullptr;
  int16_t copies = 1;
};

// The print dialog's flags that the job sets.
inline constexpr uint32_t kQkPdNoSelection = 0x4;
inline constexpr uint32_t kQkPdNoPageNums = 0x8;
inline constexpr uint32_t kQkPdPrintToFile = 0x20;
inline constexpr uint32_t kQkPdUseDevModeCopies = 0x40000;
inline constexpr uint32_t kQkPdHidePrintToFile = 0x100000;
inline constexpr uint32_t kQkPrintJobFlags = kQkPdNoPageNums | kQkPdUseDevModeCopies;

// The application's print dialog object: the dialog's flags and copies, the
// printer it sets up and the DC made on it. The dialog runs through
// QkRunModal (kind "print", the object as dialog); a driver answers it with
// QkAnswerPrintDialog.
class QkPrintDialog {
 public:
  QkPrintDialog(CQkDocument* document, uint32_t flags, CGraphView* parent);
  ~QkPrintDialog();
  QkPrintDialog(const QkPrintDialog&) = delete;
  QkPrintDialog& operator=(const QkPrintDialog&) = delete;

  // Shows the dialog (no page range, no selection); 1 for OK.
  int DoModal();
  QPrinter* GetPrinter();  // made on first use, at the page device's highest resolution
  // The page device on the printer (made once; the dialog deletes it).
  HDC CreatePrinterDC();
  HDC GetDC() const { return dc_; }
  void SetDC(HDC dc);  // taken over; one held before is deleted
  int PrintsToFile() const;
  std::string GetOutputFile() const;
  std::string GetDeviceName();
  // Gives the printer the sheet's page in inches, without margins.
  void SetPage(float width, float height);

  CQkDocument* document;
  uint32_t flags;
  int16_t copies = 1;
  CGraphView* parent;

 private:
  std::unique_ptr<QPrinter> printer_;
  HDC dc_ = 0;
};
// A driver's answer to a print dialog: output to the file; 1 when given.
int QkAnswerPrintDialog(void* dialog, const char* file);

// The framework's print information of one job.
struct QkPrintInfo {
  std::unique_ptr<QkPrintDialog> dialog;
  bool direct = false;
  uint16_t fromPage = 1, toPage = 1, minPage = 1, maxPage = 1;
  int continuePrinting = 1;
  RECT drawRect{0, 0, 0, 0};
  int previewPages = 1;
  std::string pageDescription;
  uint16_t currentPage = 1;
};

// The document's printer operations: the stored printer (the settings of
// the last dialog that was confirmed, file included) given to a dialog
// (1 when there is one), and the print dialog run with the dialog object (1
// when confirmed; the settings are then stored).
int CmdGetStoredPrinter(CQkDocument* document, QkPrintDialog* dialog);
int CmdRunPrintDialog(CQkDocument* document, QkPrintDialog* dialog);
void CmdForgetStoredPrinter();
// The after-print hand-over of an interactive job: the document, its
// DOCINFO and the print information go to the hook (null: nothing).
using CmdAfterPrintHook = void (*)(CQkDocument* document, const DOCINFO* info, QkPrintInfo* printInfo);
CmdAfterPrintHook CmdSetAfterPrintHook(CmdAfterPrintHook hook);
void CmdAfterPrint(CQkDocument* document, const DOCINFO* info, QkPrintInfo* printInfo);

// ---------------------------------------------------------------- the job
// The calls a job makes on its device, > 0 on success.
class QkPrintDevice {
 public:
  virtual ~QkPrintDevice() = default;
  virtual int StartDoc(const DOCINFO* info) = 0;
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;
  virtual int EndDoc() = 0;
  virtual int AbortDoc() = 0;
};

// The page device's calls on a DC (not owned), each traced as "job CALL".
class QkDCPrintDevice : public QkPrintDevice {
 public:
  explicit QkDCPrintDevice(HDC dc) : dc_(dc) {}
  int StartDoc(const DOCINFO* info) override;
  int StartPage() override;
  int EndPage() override;
  int EndDoc() override;
  int AbortDoc() override;

 private:
  HDC dc_;
};

// What a job shows and draws: the status texts (201 title, 202 device, 203
// port, 204 page), the main window's state, the page itself and the
// cancelling of a rendering under way.
class QkPrintJobClient {
 public:
  virtual ~QkPrintJobClient() = default;
  virtual void SetStatusText(int /*control*/, const std::string& /*text*/) {}
  virtual void EnableMainWindow(bool /*enable*/) {}
  virtual void PrintPage(int page) = 0;
  virtual void CancelRendering() {}
  virtual void ReportStartFailure() {}
};

// One job of one page, with its own cancel state: Cancel sets the cancel
// flag and the abort word, and the abort procedure then stops the job. The
// procedure is asked at every pending-input poll while the job runs and
// before the page ends. A cancelled job, direct or not, is aborted.
class PrintJob {
 public:
  enum class End { kNotRun, kStartFailed, kEnded, kAborted, kPageFailed, kEndFailed };
  PrintJob(QkPrintDevice* device, QkPrintJobClient* client) : device_(device), client_(client) {}
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // The title (the job's name is its first 31 characters) and the output
  // file ("" for none).
  void SetDocument(const std::string& title, const std::string& output);
  const DOCINFO& GetDocInfo() const { return docInfo_; }
  const std::string& GetJobName() const { return name_; }
  // Pages from..to clamped into min..max, walked either way; 1 when the
  // document ended normally.
  int Run(uint16_t from = 1, uint16_t to = 1, uint16_t min = 1, uint16_t max = 1);
  End GetEnd() const { return end_; }

  void Cancel();  // the status dialog's Cancel
  // Non-zero to go on: only a set cancel flag with a non-zero abort word
  // stops; a pending user break of a script does not.
  int AbortProc();
  void SetAbortWord(int word) { abortWord_ = word; }
  int IsCancelled() const { return cancelled_; }
  static PrintJob* Running();  // the innermost job running, or null

 private:
  static int16_t Poll();
  QkPrintDevice* device_;
  QkPrintJobClient* client_;
  std::string title_, name_, output_;
  DOCINFO docInfo_{nullptr, nullptr};
  int cancelled_ = 0;
  int abortWord_ = 0;
  End end_ = End::kNotRun;
};

inline constexpr size_t kQkJobNameLength = 31;
