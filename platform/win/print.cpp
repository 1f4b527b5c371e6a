// What DCs paint on, and the page devices: PDF files and printers, with the
// thin print-job calls.
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>

#include "eps_internal.h"

namespace win {

// Makes device contexts that draw to a PDF, an EPS file or a printer, and drives the painter
// behind them and behind plain images. The painter is created on the first call to Paint, so
// titles and document names must be set before that. EndPage only marks the page as over, and the
// next Paint opens the new one. EndDoc closes the canvas, which ends the painter and, for EPS,
// writes the file.
Canvas::Canvas() = default;

QPainter& Canvas::Paint() {
  if (!painter) {
    painter = std::make_unique<QPainter>();
    if (pdf)
      painter->begin(pdf.get());
    else if (eps)
      painter->begin(eps.get());
    else if (printer)
      painter->begin(printer);
    else if (svg)
      painter->begin(svg);
    else
      painter->begin(&image);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
  }
  // The new page waits until something needs it, so the last EndPage adds no empty page: two pages
  // with StartPage and EndPage around each call newPage once.
  if (pageEnded) {
    pageEnded = false;
    if (pdf) pdf->newPage();
    if (printer) printer->newPage();
  }
  return *painter;
}

void Canvas::Finish() {
  // Only an image's painter may end here, to be made again by the next Paint; on a page device
  // that would end the document.
  if (painter && !Vector()) {
    painter->end();
    painter.reset();
  }
}

void Canvas::Close() {
  if (closed) return;
  // A PDF or EPS file without drawing is still a document of one empty page.
  if ((pdf || eps) && !painter) Paint();
  if (painter) {
    painter->end();
    painter.reset();
  }
  // Written only after the painter has ended; a failure is remembered for EndDoc to report.
  if (eps && !closed) failed = !eps->Write();
  // An image canvas stays open and can be painted on again.
  closed = Vector();
}

// A page canvas dropped without EndDoc still finishes its document here.
Canvas::~Canvas() { Close(); }

}  // namespace win

using namespace win;

namespace {

constexpr int kMaxPageDpi = 1200;

HDC NewPageDC(std::shared_ptr<Canvas> canvas, int dpi) {
  HDC handle;
  DCObj* d = NewDC(&handle);
  if (!d) return 0;
  d->printer = true;
  d->dpi = dpi;
  d->canvas = std::move(canvas);
  return handle;
}

Canvas* PageCanvas(HDC dc) {
  DCObj* d = DCOf(dc);
  return d && d->printer && d->canvas ? d->canvas.get() : nullptr;
}

}  // namespace

HDC CreatePdfDC(const char* path, int width, int height, int dpi) {
  if (!path || width <= 0 || height <= 0 || dpi <= 0 || dpi > kMaxPageDpi) return 0;
  auto canvas = std::make_shared<Canvas>();
  canvas->pdf = std::make_unique<QPdfWriter>(QString::fromUtf8(path));
  canvas->pdf->setResolution(dpi);
  // Pixels become inches: 2550 by 3300 at 300 dpi is 8.5 by 11. Dividing as integers would cut the
  // 8.5 to 8.
  QPageSize size(QSizeF(double(width) / dpi, double(height) / dpi), QPageSize::Inch);
  canvas->pdf->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  canvas->pageSize = QSize(width, height);
  return NewPageDC(std::move(canvas), dpi);
}

HDC CreateEpsDC(const char* path, int width, int height, int dpi) {
  if (!path || width <= 0 || height <= 0 || dpi <= 0 || dpi > kMaxPageDpi) return 0;
  auto canvas = std::make_shared<Canvas>();
  canvas->eps = std::make_unique<EpsDevice>(path, width, height, dpi);
  canvas->pageSize = QSize(width, height);
  return NewPageDC(std::move(canvas), dpi);
}

HDC CreatePrinterDC(QPrinter* printer) {
  if (!printer) return 0;
  printer->setFullPage(true);
  if (printer->resolution() > kMaxPageDpi) printer->setResolution(kMaxPageDpi);
  // Read back after the cap, so that the page size and the DC use the resolution the printer
  // really has.
  int dpi = printer->resolution();
  auto canvas = std::make_shared<Canvas>();
  // The printer is borrowed, not owned, and must outlive the canvas.
  canvas->printer = printer;
  canvas->pageSize = printer->pageLayout().fullRectPixels(dpi).size();
  if (canvas->pageSize.isEmpty()) return 0;
  return NewPageDC(std::move(canvas), dpi);
}

int StartDoc(HDC dc, const DOCINFO* info) {
  Canvas* c = PageCanvas(dc);
  if (!c) return -1;
  // The document's name is the file's title; it must be set before painting starts.
  if (info && info->lpszDocName && !c->painter) {
    QString name = QString::fromUtf8(info->lpszDocName);
    if (c->pdf) c->pdf->setTitle(name);
    if (c->printer) c->printer->setDocName(name);
  }
  if (c->Vector() && !c->closed) {
    // A file that cannot be opened fails the start.
    if (!c->Paint().isActive()) return -1;
  }
  return 1;
}

int StartPage(HDC dc) {
  Canvas* c = PageCanvas(dc);
  if (!c) return -1;
  // Opens the pending page now, so that a page without any drawing still comes out.
  if (c->Vector() && c->painter && c->pageEnded) c->Paint();
  return 1;
}

int EndPage(HDC dc) {
  Canvas* c = PageCanvas(dc);
  if (!c) return -1;
  if (c->Vector() && c->painter) c->pageEnded = true;
  return 1;
}

int EndDoc(HDC dc) {
  Canvas* c = PageCanvas(dc);
  if (!c) return -1;
  c->pageEnded = false;
  if (c->Vector()) c->Close();
  return c->failed ? -1 : 1;
}

int AbortDoc(HDC dc) {
  Canvas* c = PageCanvas(dc);
  if (!c) return -1;
  if (c->printer && c->painter) c->printer->abort();
  c->pageEnded = false;
  if (c->Vector()) c->Close();
  return 1;
}
