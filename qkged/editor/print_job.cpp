// The print job: start the document, print its page, end it or abort it,
// with the job's own cancel state asked while it runs.
#include <algorithm>
#include <utility>

#include "command_support.h"
#include "qkprint.h"
#include "qkutl.h"

namespace {

// Runs one document through a page device and polls pending input meanwhile, so that the job can
// be cancelled. SetDocument fills the document data, then Run starts the document, has the client
// draw between StartPage and EndPage, and closes with EndDoc or AbortDoc. While Run is active,
// g_running names the innermost job and g_outerPoll the input hook that was there before the job's
// own. Cancel sets flags that AbortProc reads, both from Poll and between pages. Run puts the
// globals back when it leaves, also on an exception.
PrintJob* g_running = nullptr;
UtlPendingInputHook g_outerPoll = nullptr;

constexpr int kPrintNotice = 10246;

int Traced(const char* call, int result) {
  qkcmds::Trace(std::string("job ") + call);
  return result;
}

}  // namespace

// ---------------------------------------------------------------- the page device

int QkDCPrintDevice::StartDoc(const DOCINFO* info) { return Traced("StartDoc", ::StartDoc(dc_, info)); }
int QkDCPrintDevice::StartPage() { return Traced("StartPage", ::StartPage(dc_)); }
int QkDCPrintDevice::EndPage() { return Traced("EndPage", ::EndPage(dc_)); }
int QkDCPrintDevice::EndDoc() { return Traced("EndDoc", ::EndDoc(dc_)); }
int QkDCPrintDevice::AbortDoc() { return Traced("AbortDoc", ::AbortDoc(dc_)); }

// ---------------------------------------------------------------- the job

void PrintJob::SetDocument(const std::string& title, const std::string& output) {
  title_ = title;
  name_ = title.substr(0, std::min(title.size(), kQkJobNameLength));
  output_ = output;
  // docInfo_ points into name_ and output_, so both strings must stay unchanged until Run is over.
  // An empty output gives a null lpszOutput, which leaves the destination to the device.
  docInfo_.lpszDocName = name_.c_str();
  docInfo_.lpszOutput = output_.empty() ? nullptr : output_.c_str();
}

PrintJob* PrintJob::Running() { return g_running; }

void PrintJob::Cancel() {
  cancelled_ = 1;
  abortWord_ = 1;
  if (client_) client_->CancelRendering();
}

int PrintJob::AbortProc() {
  if (UtlUserBreakPending()) return 1;
  if (!cancelled_ || abortWord_ == 0) return 1;
  return 0;
}

// Every poll of the job's time lets the outer poll run first (a Cancel may
// come in there), then asks the abort procedure: a stop ends the rendering.
int16_t PrintJob::Poll() {
  // With g_outerPoll swapped in, UtlPollPendingInput runs the earlier hook and does not come back
  // into Poll.
  UtlPendingInputHook self = UtlSetPendingInputHook(g_outerPoll);
  int16_t result = UtlPollPendingInput();
  UtlSetPendingInputHook(self);
  if (g_running && !g_running->AbortProc() && g_running->client_) g_running->client_->CancelRendering();
  return result;
}

int PrintJob::Run(uint16_t from, uint16_t to, uint16_t min, uint16_t max) {
  end_ = End::kNotRun;
  if (!device_ || !client_) return 0;
  // A failed start returns before Scope is built, so the main window stays enabled and the hooks
  // stay as they were.
  if (device_->StartDoc(&docInfo_) <= 0) {
    end_ = End::kStartFailed;
    client_->ReportStartFailure();
    return 0;
  }
  struct Scope {
    PrintJob* outer;
    UtlPendingInputHook outerPoll;
    UtlPendingInputHook hook;
    PrintJob* job;
    explicit Scope(PrintJob* self)
        : outer(std::exchange(g_running, self)), outerPoll(g_outerPoll), hook(nullptr), job(self) {
      hook = UtlSetPendingInputHook(&PrintJob::Poll);
      // A job inside another keeps the outer job's outer poll.
      if (hook != &PrintJob::Poll) g_outerPoll = hook;
      job->client_->EnableMainWindow(false);
    }
    ~Scope() {
      UtlSetPendingInputHook(hook);
      g_outerPoll = outerPoll;
      g_running = outer;
      job->client_->EnableMainWindow(true);
    }
  } scope(this);
  bool started = true;
  try {
    from = std::clamp(from, min, max);
    to = std::clamp(to, min, max);
    const int step = to < from ? -1 : 1;
    // end lies one step past the last page: from 1 to 1 it is 2, which gives one pass, and from 3
    // down to 0 it wraps to 65535 just as page does.
    const uint16_t end = to == 0xFFFF ? to : static_cast<uint16_t>(to + step);
    bool failed = false, stopped = false;
    for (uint16_t page = from; page != end; page = static_cast<uint16_t>(page + step)) {
      client_->SetStatusText(204, "Page " + std::to_string(page));
      if (device_->StartPage() <= 0) {
        failed = true;
        break;
      }
      client_->PrintPage(page);
      if (!AbortProc()) {
        stopped = true;
        break;
      }
      if (device_->EndPage() < 0) {
        failed = true;
        break;
      }
    }
    // The branches below close the document themselves. If one of them throws later, the catch
    // block must not abort a second time.
    started = false;
    if (failed) {
      device_->AbortDoc();
      end_ = End::kPageFailed;
      UtlReportMessage(kPrintNotice, "The page could not be printed.");
    } else if (stopped || !AbortProc()) {
      // The second AbortProc call also catches a cancel that came in during the last EndPage,
      // before EndDoc would complete the output.
      device_->AbortDoc();
      end_ = End::kAborted;
    } else {
      end_ = device_->EndDoc() > 0 ? End::kEnded : End::kEndFailed;
    }
  } catch (const std::exception& e) {
    if (started) device_->AbortDoc();
    end_ = End::kAborted;
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
  return end_ == End::kEnded ? 1 : 0;
}
