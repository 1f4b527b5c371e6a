// Print jobs: the calls a job makes on its device (a recording fake), its
// cancel state and abort procedure, and real jobs on the PDF and EPS page
// devices, read back with the PDF tools.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qkframe.h"
#include "qkgsys.h"
#include "qkprint.h"
#include "qkview.h"
#include "support/message_capture.h"

namespace {

// The reports as "NUMBER TEXT".
std::vector<std::string> Lines(const MessageCapture& captured) {
  // Keeps the order of the reports, so a comparison checks their sequence as well as their number
  // and text.
  std::vector<std::string> lines;
  for (const UtlMessage& m : captured.Messages()) lines.push_back(std::to_string(m.number) + " " + m.text);
  return lines;
}

// Records every call; each answers what the case says.
class FakeDevice : public QkPrintDevice {
 public:
  // By default each step succeeds; a case overrides the one answer that it wants to fail.
  int startDoc = 1, startPage = 1, endPage = 1, endDoc = 1;
  std::vector<std::string> calls;
  std::string docName, output;
  int StartDoc(const DOCINFO* info) override {
    calls.push_back("StartDoc");
    // A null output is logged as "(none)", which keeps it apart from an empty name. A null
    // document name becomes empty text.
    docName = info->lpszDocName ? info->lpszDocName : "";
    output = info->lpszOutput ? info->lpszOutput : "(none)";
    return startDoc;
  }
  int StartPage() override { return Say("StartPage", startPage); }
  int EndPage() override { return Say("EndPage", endPage); }
  int EndDoc() override { return Say("EndDoc", endDoc); }
  int AbortDoc() override { return Say("AbortDoc", 1); }

 private:
  // The call is logged before its answer is given, so a failing call appears in the list too.
  int Say(const char* call, int result) {
    calls.push_back(call);
    return result;
  }
};

// Records what the job shows; the page runs the case's action.
class FakeClient : public QkPrintJobClient {
 public:
  std::vector<std::string> calls;
  // Empty unless a case sets it. It runs inside PrintPage, so whatever it does happens between the
  // device's StartPage and the end of the page.
  std::function<void()> onPage;
  void SetStatusText(int control, const std::string& text) override {
    calls.push_back("status " + std::to_string(control) + " " + text);
  }
  void EnableMainWindow(bool enable) override { calls.push_back(enable ? "enable" : "disable"); }
  void PrintPage(int page) override {
    calls.push_back("page " + std::to_string(page));
    if (onPage) onPage();
  }
  void CancelRendering() override { calls.push_back("cancel rendering"); }
  void ReportStartFailure() override { calls.push_back("start failed"); }
};

using Calls = std::vector<std::string>;

// One row holds the device's answers, whether the page cancels, and then what is expected: the
// device calls, the end state and the reports.
struct JobCase {
  const char* name;
  int startDoc, startPage, endPage, endDoc;
  bool cancelOnPage;
  Calls device;
  PrintJob::End end;
  std::vector<std::string> messages;
};

TEST(PrintJob, RunsTheDeviceCallsOfEachOutcome) {
  // StartPage fails with 0 and EndPage with -1, and both lead to AbortDoc and this report. A
  // cancel also aborts, but without a report. A failed StartDoc has no document to abort, and a
  // failed EndDoc is not followed by AbortDoc.
  const std::string printed = "The page could not be printed.";
  const JobCase cases[] = {
      {"printed", 1, 1, 1, 1, false, {"StartDoc", "StartPage", "EndPage", "EndDoc"}, PrintJob::End::kEnded, {}},
      {"start fails", 0, 1, 1, 1, false, {"StartDoc"}, PrintJob::End::kStartFailed, {}},
      {"end page fails",
       1, 1, -1, 1, false, {"StartDoc", "StartPage", "EndPage", "AbortDoc"}, PrintJob::End::kPageFailed,
       {"10246 " + printed}},
      {"start page fails", 1, 0, 1, 1, false, {"StartDoc", "StartPage", "AbortDoc"}, PrintJob::End::kPageFailed,
       {"10246 " + printed}},
      {"cancelled on the page", 1, 1, 1, 1, true, {"StartDoc", "StartPage", "AbortDoc"}, PrintJob::End::kAborted, {}},
      {"end doc fails", 1, 1, 1, -1, false, {"StartDoc", "StartPage", "EndPage", "EndDoc"}, PrintJob::End::kEndFailed,
       {}},
  };
  for (const JobCase& c : cases) {
    // The capture, device and client are made anew for each row, so calls and reports from one
    // outcome can't show up in the next.
    MessageCapture messages;
    FakeDevice device;
    device.startDoc = c.startDoc;
    device.startPage = c.startPage;
    device.endPage = c.endPage;
    device.endDoc = c.endDoc;
    FakeClient client;
    PrintJob job(&device, &client);
    // Cancelling from inside the page lets StartDoc and StartPage succeed first; the job then goes
    // to AbortDoc without calling EndPage.
    if (c.cancelOnPage) client.onPage = [&job] { job.Cancel(); };
    job.SetDocument("Toy", "");
    // Run answers 1 for a job that ended normally and 0 for every other end; GetEnd tells those
    // apart.
    EXPECT_EQ(job.Run(), c.end == PrintJob::End::kEnded ? 1 : 0) << c.name;
    EXPECT_EQ(device.calls, c.device) << c.name;
    EXPECT_EQ(job.GetEnd(), c.end) << c.name;
    EXPECT_EQ(Lines(messages), c.messages) << c.name;
    if (c.startDoc > 0) {
      // The main window is disabled from the start of the document on, and
      // enabled again at the end whatever happened.
      EXPECT_EQ(client.calls.front(), "disable") << c.name;
      EXPECT_EQ(client.calls.back(), "enable") << c.name;
    } else {
      // When the document never starts, the main window was not disabled, so there is no enable
      // either. The failure notice is the client's only call.
      EXPECT_EQ(client.calls, Calls{"start failed"}) << c.name;
    }
  }
}

TEST(PrintJob, TheJobNameIsTheTitleCutTo31CharactersAndTheOutputIsOptional) {
  FakeDevice device;
  FakeClient client;
  PrintJob job(&device, &client);
  // Three groups of ten characters and the "d" of the fourth make 31. The empty output name
  // reaches the device as a null pointer, hence "(none)".
  job.SetDocument("a123456789b123456789c123456789d123456789", "");
  job.Run();
  EXPECT_EQ(device.docName, "a123456789b123456789c123456789d");
  EXPECT_EQ(device.output, "(none)");
  // The same job runs a second time, and the new name and file replace the earlier ones
  // completely.
  job.SetDocument("Toy", "out.pdf");
  job.Run();
  EXPECT_EQ(device.docName, "Toy");
  EXPECT_EQ(device.output, "out.pdf");
}

TEST(PrintJob, PrintsOnePagePerPageOfTheClampedRangeEitherWay) {
  struct Range {
    uint16_t from, to, min, max;
    Calls pages;
  };
  // Both ends are brought into min..max first: 0 to 9 within 1 to 1 becomes 1 to 1, a single page.
  // If from is then greater than to, the pages count down, so 3 to 1 prints 3, 2, 1.
  const Range ranges[] = {
      {1, 1, 1, 1, {"page 1"}},
      {0, 9, 1, 1, {"page 1"}},
      {3, 1, 1, 5, {"page 3", "page 2", "page 1"}},
      {2, 3, 1, 5, {"page 2", "page 3"}},
  };
  for (const Range& r : ranges) {
    FakeDevice device;
    FakeClient client;
    PrintJob job(&device, &client);
    job.Run(r.from, r.to, r.min, r.max);
    Calls pages;
    // The client also logs status texts and window changes. A status line such as "status 204 Page
    // 1" does not start with "page ", so only the printed pages are kept.
    for (const std::string& call : client.calls)
      if (call.rfind("page ", 0) == 0) pages.push_back(call);
    EXPECT_EQ(pages, r.pages) << r.from << ".." << r.to;
  }
}

TEST(PrintJob, TheAbortProcedureStopsOnlyOnCancelWithTheAbortWordSet) {
  struct Row {
    bool cancel;
    int abortWord;
    bool userBreak;
    int goOn;
  };
  // Only a cancel with the abort word set and no user break pending answers 0. Either one without
  // the other goes on, and in the last row a pending break makes the procedure go on despite the
  // cancel.
  const Row rows[] = {
      {false, 0, false, 1}, {false, 1, false, 1}, {true, 1, false, 0}, {true, 0, false, 1}, {true, 1, true, 1},
  };
  for (const Row& r : rows) {
    FakeDevice device;
    FakeClient client;
    PrintJob job(&device, &client);
    if (r.cancel) job.Cancel();
    job.SetAbortWord(r.abortWord);
    if (r.userBreak) UtlRequestUserBreak();
    EXPECT_EQ(job.AbortProc() != 0, r.goOn != 0) << r.cancel << r.abortWord << r.userBreak;
    // A script's break stays for the script.
    if (r.userBreak) {
      // The request must still be there after AbortProc has run, so the procedure may look at it
      // but not use it up.
      EXPECT_TRUE(UtlPollUserBreak());
    }
  }
}

// Each job has its own state: many jobs cancelled before do not touch the
// next one, which prints.
TEST(PrintJob, CancelStateBelongsToOneJob) {
  // Each of these jobs is cancelled from its own page and so answers 0. If any of that state were
  // shared, the job after the loop could inherit it and end with AbortDoc.
  for (int i = 0; i < 25; ++i) {
    FakeDevice device;
    FakeClient client;
    PrintJob job(&device, &client);
    client.onPage = [&job] { job.Cancel(); };
    EXPECT_EQ(job.Run(), 0);
  }
  FakeDevice device;
  FakeClient client;
  PrintJob job(&device, &client);
  EXPECT_EQ(job.Run(), 1);
  EXPECT_EQ(device.calls.back(), "EndDoc");
}

// A Cancel that comes in while the page waits for input (the status
// dialog's button, here the outer poll) stops the rendering at that poll.
PrintJob* g_cancelled = nullptr;
// Does nothing while g_cancelled is null, so a poll outside the page action cancels no job. It
// answers 0 itself; the stop has to come from the job's abort procedure.
int16_t CancelOnPoll() {
  if (g_cancelled) g_cancelled->Cancel();
  return 0;
}

TEST(PrintJob, ThePendingInputPollAsksTheAbortProcedure) {
  // The outer hook is installed before Run, so the job finds it in place and has to keep calling
  // it while its own poll is active.
  UtlPendingInputHook previous = UtlSetPendingInputHook(CancelOnPoll);
  FakeDevice device;
  FakeClient client;
  PrintJob job(&device, &client);
  client.onPage = [&job] {
    EXPECT_EQ(PrintJob::Running(), &job);
    // The pointer is set just around the one poll, so the cancel arrives during that poll and not
    // before it.
    g_cancelled = &job;
    UtlPollPendingInput();
    g_cancelled = nullptr;
  };
  EXPECT_EQ(job.Run(), 0);
  EXPECT_EQ(PrintJob::Running(), nullptr);
  UtlSetPendingInputHook(previous);
  EXPECT_EQ(device.calls, (Calls{"StartDoc", "StartPage", "AbortDoc"}));
  // The single poll leads to two rendering cancels, both before the main window is enabled again.
  // Comparing the full list would show an additional one or a missing enable.
  Calls expected{"disable", "status 204 Page 1", "page 1", "cancel rendering", "cancel rendering", "enable"};
  EXPECT_EQ(client.calls, expected);
  // Outside a job the poll is the outer one again.
  EXPECT_EQ(UtlSetPendingInputHook(previous), previous);
}

int g_outerPolls = 0;
// Counts without asking for a stop, so both jobs run to their normal end.
int16_t CountPoll() {
  ++g_outerPolls;
  return 0;
}

// A job started inside another's page polls the same outer poll once per
// poll, and leaves the hooks as it found them.
TEST(PrintJob, AJobInsideAJobKeepsTheOuterPoll) {
  UtlPendingInputHook previous = UtlSetPendingInputHook(CountPoll);
  g_outerPolls = 0;
  FakeDevice outerDevice, innerDevice;
  FakeClient outerClient, innerClient;
  PrintJob outer(&outerDevice, &outerClient), inner(&innerDevice, &innerClient);
  innerClient.onPage = [] { UtlPollPendingInput(); };
  // The inner job runs completely inside the outer one's page. When it returns, the outer job must
  // be the running one again, and the poll that follows must still work through the outer job's
  // hook.
  outerClient.onPage = [&inner, &outer] {
    EXPECT_EQ(inner.Run(), 1);
    EXPECT_EQ(PrintJob::Running(), &outer);
    UtlPollPendingInput();
  };
  EXPECT_EQ(outer.Run(), 1);
  // The inner page polls once and the outer page once, which makes 2. A larger count would mean
  // that one poll reached CountPoll more than once through the nested hooks.
  EXPECT_EQ(g_outerPolls, 2);
  // Setting a hook returns the one it replaces. This call therefore checks that both jobs left
  // CountPoll in place and puts the original hook back.
  EXPECT_EQ(UtlSetPendingInputHook(previous), &CountPoll);
}

// ---------------------------------------------------------------- the page devices

std::string Shell(const std::string& command) {
  // Collects standard output only and ignores the exit status. A command that can't be started and
  // one that prints nothing both give an empty string, so callers check the text.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Field(const std::string& info, const std::string& name) {
  // The name must stand at the start of a line and be followed by a colon, so "Page size" does not
  // match the line for "Pages". For "Pages:   1" the search starts at index 6, skips the spaces
  // and returns "1". A missing field and a blank one both give "".
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(name + ":", 0) == 0) {
      size_t at = line.find_first_not_of(' ', name.size() + 1);
      return at == std::string::npos ? "" : line.substr(at);
    }
  return "";
}

// Paints a red inch square one inch from the page's top left.
class RedSquare : public QkPrintJobClient {
 public:
  // The DC is borrowed: the test creates it, must keep it alive while the job runs, and deletes it
  // afterwards.
  explicit RedSquare(HDC dc) : dc_(dc) {}
  void PrintPage(int) override {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // At 1200 dots per inch, 1200 to 2400 is the second inch from the left and from the top. On a
    // DC of another resolution the same square would have another size.
    RECT square{1200, 1200, 2400, 2400};
    FillRect(dc_, &square, red);
    DeleteObject(red);
  }
  int failures = 0;
  void ReportStartFailure() override { ++failures; }

 private:
  HDC dc_;
};

TEST(PrintPdf, OnePageWithTheJobNameAsTitleAndThePaintingOnIt) {
  std::string path = ::testing::TempDir() + "print_job.pdf";
  // A file left from an earlier run could satisfy the checks below, so it is removed first.
  std::remove(path.c_str());
  // 10200 / 1200 is 8.5 inches and 13200 / 1200 is 11 inches. At 72 points per inch that is the
  // 612 x 792 expected from pdfinfo.
  HDC dc = CreatePdfDC(path.c_str(), 10200, 13200, 1200);
  ASSERT_NE(dc, 0);
  QkDCPrintDevice device(dc);
  RedSquare client(dc);
  PrintJob job(&device, &client);
  job.SetDocument("a123456789b123456789c123456789d123456789", "");
  EXPECT_EQ(job.Run(), 1);
  DeleteDC(dc);
  std::string info = Shell("pdfinfo '" + path + "'");
  EXPECT_EQ(Field(info, "Pages"), "1");
  EXPECT_EQ(Field(info, "Title"), "a123456789b123456789c123456789d");
  EXPECT_EQ(Field(info, "Page size"), "612 x 792 pts (letter)");
  // At 72 dots per inch one pixel is one point. The tool cuts out a single pixel, whose three
  // colour bytes end the image data; xxd turns them into hex and adds the line break seen in the
  // expected text.
  auto pixel = [&](int x, int y) {
    return Shell("pdftoppm -r 72 -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W 1 -H 1 '" + path +
               "' | tail -c 3 | xxd -p");
  };
  // The square covers points 72 to 144 both ways, so 108 is its centre, while 300 lies on bare
  // paper.
  EXPECT_EQ(pixel(108, 108), "ff0000\n");
  EXPECT_EQ(pixel(300, 300), "ffffff\n");
}

TEST(PrintPdf, AFileThatCannotBeWrittenFailsTheStart) {
  // Creating the DC succeeds even though the folder does not exist. The failure shows only when
  // the job starts the document, and the client must be told exactly once.
  HDC dc = CreatePdfDC("/nonexistent-folder/x.pdf", 100, 100, 100);
  ASSERT_NE(dc, 0);
  QkDCPrintDevice device(dc);
  RedSquare client(dc);
  PrintJob job(&device, &client);
  EXPECT_EQ(job.Run(), 0);
  EXPECT_EQ(job.GetEnd(), PrintJob::End::kStartFailed);
  EXPECT_EQ(client.failures, 1);
  DeleteDC(dc);
}

// ---------------------------------------------------------------- the view's jobs

std::vector<std::string> g_boxes;
std::vector<std::string> g_printFiles;
// Stands in for the user. A message box is recorded and answered No. A print dialog is confirmed
// with the next queued file, or cancelled when the queue is empty. Any other dialog is cancelled
// too.
int Answer(QkModalRun* run) {
  std::string kind = run->kind;
  if (kind == "message") {
    g_boxes.push_back(std::string(run->caption) + ": " + run->text);
    return 7;  // IDNO
  }
  if (kind == "print" && !g_printFiles.empty()) {
    // The name is copied before its entry is erased, so the pointer handed to the dialog stays
    // valid.
    std::string file = g_printFiles.front();
    g_printFiles.erase(g_printFiles.begin());
    return QkAnswerPrintDialog(run->dialog, file.c_str());
  }
  return 2;  // cancel
}

class ViewPrinting : public ::testing::Test {
 protected:
  // The driver is installed before anything that could open a dialog. The stored printer is kept
  // outside the fixture, so it is forgotten here and again in TearDown to keep one test's choice
  // from the next.
  void SetUp() override {
    previous_ = QkSetModalDriver(Answer);
    g_boxes.clear();
    g_printFiles.clear();
    CmdForgetStoredPrinter();
    window_ = CreateClientWindow(200, 200);
    document_ = UtlRef<CQkDocument>(new CQkDocument);
    document_->SetTitle("Toy");
    sheet_ = UtlRef<CQkGraphSheet>(new CQkGraphSheet);
    CmdSetDocumentRoot(document_.get(), sheet_.get());
    view_ = std::make_unique<CGraphView>(window_, document_.get());
    view_->SetPageSize(8.5f, 11.0f, 0, 0, 0, 0, 455.0f, 1.0f, 0);
  }
  void TearDown() override {
    // The view goes first, while its document and window still exist. The modal driver is put back
    // last, so a dialog opened during the teardown would still be answered by Answer.
    view_.reset();
    CmdSetDocumentRoot(document_.get(), nullptr);
    DestroyWindow(window_);
    CmdForgetStoredPrinter();
    QkSetModalDriver(previous_);
  }
  static bool Exists(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0;
  }
  QkModalDriver previous_ = nullptr;
  HWND window_ = 0;
  UtlRef<CQkDocument> document_;
  UtlRef<CQkGraphSheet> sheet_;
  std::unique_ptr<CGraphView> view_;
};

TEST_F(ViewPrinting, TheHostsPrintWritesTheSheetsPageToTheFile) {
  std::string path = ::testing::TempDir() + "view_print.pdf";
  std::remove(path.c_str());
  QkPrintOptions options;
  // The options hold only a pointer to the text, so path must outlive the PrintSheet call.
  options.outputFile = path.c_str();
  options.copies = 2;
  EXPECT_EQ(view_->PrintSheet(&options), 1);
  std::string info = Shell("pdfinfo '" + path + "'");
  // Two copies were asked for, yet the file has one page: the number of copies does not repeat the
  // page in the PDF.
  EXPECT_EQ(Field(info, "Pages"), "1");
  EXPECT_EQ(Field(info, "Page size"), "612 x 792 pts (letter)");
  EXPECT_EQ(Field(info, "Title"), "Toy");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ViewPrinting, ADirectJobWithoutAPrinterEndsSilently) {
  MessageCapture messages;
  // On a machine with a default printer this call could print on real paper, so the test is
  // skipped there.
  if (Shell("lpstat -d 2>/dev/null").find("system default destination:") != std::string::npos)
    GTEST_SKIP() << "this machine has a default printer";
  EXPECT_EQ(view_->PrintSheet(nullptr), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(messages.Count(), 0u);
}

std::vector<std::string> g_handedOver;
void HandOver(CQkDocument* document, const DOCINFO* info, QkPrintInfo* printInfo) {
  // Joins the document's title, the job's name and the last page, so one printed page of "Toy"
  // gives "Toy Toy 1".
  g_handedOver.push_back(document->GetTitle() + " " + info->lpszDocName + " " + std::to_string(printInfo->toPage));
}

TEST_F(ViewPrinting, TheLastConfirmedDialogIsTheStoredPrinterFileIncluded) {
  g_handedOver.clear();
  CmdAfterPrintHook previous = CmdSetAfterPrintHook(HandOver);
  std::string path = ::testing::TempDir() + "stored_print.pdf";
  std::remove(path.c_str());
  // No file is queued yet, so Answer cancels the dialog.
  view_->OnFilePrint();  // cancelled: nothing is printed or stored
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(g_handedOver.empty());
  g_printFiles.push_back(path);
  view_->OnFilePrint();
  ASSERT_TRUE(Exists(path));
  EXPECT_EQ(g_handedOver, std::vector<std::string>{"Toy Toy 1"});
  // With the first file gone, finding it again can only mean that the job without options wrote to
  // the stored printer's file.
  std::remove(path.c_str());
  EXPECT_EQ(view_->PrintSheet(nullptr), 1);  // no dialog: the stored printer
  EXPECT_TRUE(Exists(path));
  // The host's options name the file, and the job is not handed over.
  std::string other = ::testing::TempDir() + "stored_other.pdf";
  QkPrintOptions options;
  options.outputFile = other.c_str();
  // Entries from the earlier jobs are dropped, so an empty list afterwards speaks for this last
  // job alone.
  g_handedOver.clear();
  EXPECT_EQ(view_->PrintSheet(&options), 1);
  EXPECT_TRUE(Exists(other));
  EXPECT_TRUE(g_handedOver.empty());
  CmdSetAfterPrintHook(previous);
}

TEST_F(ViewPrinting, TheConfirmationAsksAndNoPrintsNothing) {
  view_->OnConfirmPrint();
  // Answer says No to the question. The list must hold this one box, so a second message after the
  // refusal would fail the test too.
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Print Graph Sheet: Print the Graph Sheet Toy ?"});
}

TEST_F(ViewPrinting, TheEpsExportWritesTheSheetsPageThroughTheEpsDevice) {
  std::string path = ::testing::TempDir() + "through_device.eps";
  std::remove(path.c_str());
  EXPECT_EQ(view_->ExportEpsThroughDriver(path.c_str(), nullptr), 1);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header has to stand at the very start of the file, position 0. The bounding box may be
  // anywhere; 8.5 and 11 inches at 72 points each give 612 and 792.
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
  EXPECT_NE(text.find("%%BoundingBox: 0 0 612 792"), std::string::npos);
  // The options' file wins over the destination.
  std::string other = ::testing::TempDir() + "through_options.eps";
  std::remove(other.c_str());
  QkPrintOptions options;
  options.outputFile = other.c_str();
  // The destination can't be written, so an answer of 1 is possible only if the options' file was
  // used instead.
  EXPECT_EQ(view_->ExportEpsThroughDriver("/nonexistent-folder/x.eps", &options), 1);
  EXPECT_TRUE(Exists(other));
}

TEST_F(ViewPrinting, AnEpsFileThatCannotBeWrittenSaysSoAndAnswers0) {
  std::string path = "/nonexistent-folder/g6.eps";
  EXPECT_EQ(view_->ExportEpsThroughDriver(path.c_str(), nullptr), 0);
  EXPECT_FALSE(Exists(path));
  // The list holds a single box, so the failure is told once. The text is compared exactly,
  // including the two spaces before "Please".
  EXPECT_EQ(g_boxes, std::vector<std::string>{
                         "Exporting Graph: Can't export the file you have requested as EPS. Perhaps you are out of "
                         "disk space or cannot write there.  Please check this before exporting to EPS again."});
}

}  // namespace
