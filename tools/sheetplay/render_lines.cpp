// sheetplay's rendering lines: the page, server mode, rendering into a DC
// and the print loop a view would run.
#include <cstdio>

#include "play.h"

namespace sheetplay {

namespace {

// The cast keeps the sign of a packed 16-bit half: 0xFE39 reads as -455, not 65081.
int16_t Low(DWORD packed) { return static_cast<int16_t>(packed & 0xFFFF); }
int16_t High(DWORD packed) { return static_cast<int16_t>(packed >> 16); }

}  // namespace

// Returns false when the first word is none of its own, so that Run can offer the line to the next
// reader; bad arguments throw Failure instead.
bool Play::RunRender(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "page" && t.size() >= 2 && (t[1] == "auto" || t[1] == "none")) {
    Need(t, 2);
    // Only the two flags change, so the size and units stay stored. With present false,
    // ExchangeAttribute answers 0 for the page's size and units.
    sheet_->page.present = t[1] == "auto";
    sheet_->page.automatic = t[1] == "auto";
  } else if (op == "page" && (t.size() == 3 || t.size() == 5)) {
    if (t.size() == 5 && t[3] != "units") Fail("usage: page W H [units U]|auto|none");
    // Filled in a local first, so a bad number throws before the sheet's page is touched. Its
    // defaults also undo an earlier auto or none.
    ToySheet::Page page;
    page.width = Real(t[1]);
    page.height = Real(t[2]);
    page.units = t.size() == 5 ? static_cast<int16_t>(Whole(t[4], 0, 3)) : 0;
    sheet_->page = page;
  } else if (op == "page") {
    Fail("usage: page W H [units U]|auto|none");
  } else if (op == "servermode") {
    Need(t, 2);
    if (!sheet_->GetDocument()) {
      UtlRef<CQkDocument> document(new CQkDocument);
      sheet_->SetDocument(document.get());
    }
    sheet_->GetDocument()->serverMode = static_cast<int16_t>(Switch(t[1]));
  } else if (op == "rendertodc") {
    if (t.size() != 1 && t.size() != 3) Fail("usage: rendertodc [CX CY]");
    // RenderToDC gets the extent's address, and the line printed below shows what it holds after
    // the call.
    SIZE extent{-1, -1};
    if (t.size() == 3) extent = {Whole(t[1], -32768, 32767), Whole(t[2], -32768, 32767)};
    HDC metafile = CreateMetaFile(nullptr);
    CDC dc;
    dc.Attach(metafile);
    int rendered = controller_->RenderToDC(&dc, &extent);
    if (rendered) {
      DWORD window = dc.GetWindowExt(), origin = dc.GetWindowOrg();
      std::printf("rendertodc: %d window %d %d origin %d %d extent %ld %ld\n", rendered, Low(window), High(window),
                  Low(origin), High(origin), static_cast<long>(extent.cx), static_cast<long>(extent.cy));
    } else {
      std::printf("rendertodc: 0\n");
    }
    // Detached first, so that dc no longer holds the handle when CloseMetaFile ends it.
    dc.Detach();
    DeleteMetaFile(CloseMetaFile(metafile));
  } else if (op == "print") {
    Need(t, 2);
    // The view's print loop: one letter page at 300 dpi, no margins, sheet
    // units with y up and the sheet's origin at the paper's lower-left.
    HDC printer = CreatePdfDC(t[1].c_str(), 2550, 3300, 300);
    if (!printer) Fail("cannot print to " + t[1]);
    DOCINFO info{};
    info.lpszDocName = "sheet";
    StartDoc(printer, &info);
    StartPage(printer);
    CDC dc;
    dc.Attach(printer);
    dc.m_bPrinting = 1;
    // Set before the extents, which the fixed mapping modes ignore.
    dc.SetMapMode(MM_ANISOTROPIC);
    // With the viewport below, 455 units span 300 pixels and the negative height turns y upwards:
    // sheet point (455, 455) lands on pixel (300, 3000).
    dc.SetWindowExt(455, -455);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportExt(300, 300);
    dc.SetViewportOrg(0, 3300);
    int rendered = controller_->RenderForPrint(&dc, nullptr);
    dc.Detach();
    EndPage(printer);
    int written = EndDoc(printer);
    // Prints 1 only if the rendering succeeded and EndDoc returned a positive value.
    std::printf("print: %d\n", rendered && written > 0 ? 1 : 0);
  } else if (op == "export") {
    if (t.size() != 2 && t.size() != 3) Fail("usage: export FILE [CODE]");
    auto code = static_cast<int16_t>(t.size() == 3 ? Whole(t[2], 0, 20) : 0);
    std::printf("export: %d\n", controller_->ExportThroughMetafile(t[1].c_str(), code) ? 1 : 0);
  } else {
    return false;
  }
  return true;
}

}  // namespace sheetplay
