// Exporting the sheet: the temporary picture files handed to the
// converters, and the controller's export through a metafile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qkexport.h"
#include "qkproj.h"
#include "qkview.h"
#include "sheet_internal.h"

namespace {

// A write may take only part of the data, so the loop moves on by what was taken. An interrupted
// call is repeated; an error or a write of 0 bytes fails.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const BYTE*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Replaces the file's contents; the file keeps its mode.
bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  // Without O_CREAT the file must exist already, and O_NOFOLLOW refuses a path whose last part is
  // a symbolic link.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  // The file is closed even after a failed write, and an error from close counts as a failure too.
  return ::close(fd) == 0 && ok;
}

// Low byte first, whatever the machine's own order: 0x1234 goes out as 34 12.
void PutWord(std::vector<BYTE>& out, uint32_t v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void PutDword(std::vector<BYTE>& out, uint32_t v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, v >> 16);
}

}  // namespace

// Leaves an empty file behind, which WriteFile needs to find; removing it is up to the caller. The
// name is set only on success.
int QkMakeTempPictureFile(std::string* name) {
  if (!name) return 0;
  std::string directory = ProjGetDirectory(kProjTempDir);
  if (directory.empty()) directory = ".";
  if (directory.back() != '/') directory += '/';
  std::string path = directory + "hmfXXXXXX";
  int fd = ::mkstemp(path.data());  // 0600, a name no other user can have foreseen
  if (fd < 0) return 0;
  ::close(fd);
  *name = path;
  return 1;
}

// Takes over the metafile and deletes it on every path, failures included, so the caller must not
// use it again. An empty name gets a new temporary file; a given one must name an existing file.
int QkWriteMetafileToTemp(HMETAFILE metafile, const RECT* box, UINT unitsPerInch, std::string* name) {
  if (!UtlInternalReport(metafile && box && name, "no metafile or name to write")) {
    if (metafile) DeleteMetaFile(metafile);
    return 0;
  }
  std::vector<BYTE> bytes = WinPlaceableBits(metafile, box, unitsPerInch);
  DeleteMetaFile(metafile);
  if (bytes.empty()) return 0;
  if (name->empty() && !QkMakeTempPictureFile(name)) return 0;
  return WriteFile(*name, bytes) ? 1 : 0;
}

// The metafile stays the caller's here, unlike in QkWriteMetafileToTemp.
int QkWriteBitmapToTemp(HMETAFILE metafile, const RECT* rect, int dpi, int16_t, std::string* name) {
  if (!UtlInternalReport(metafile && rect && name, "no metafile or name to write")) return 0;
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (width < 1 || height < 1) return 0;
  HDC memory = CreateCompatibleDC(0);
  // A bitmap of the screen's depth, 24 bits (a memory DC alone is monochrome).
  HBITMAP bitmap = memory ? CreateBitmap(width, height, 1, 24, nullptr) : 0;
  bool ok = false;
  std::vector<BYTE> file;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    // A new bitmap's contents are undefined, and the metafile need not cover all of it.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayMetaFile(memory, metafile);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(memory, old);
    BITMAPINFO info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and occupy 16.
    uint32_t rowBytes = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
    header.biSizeImage = rowBytes * static_cast<uint32_t>(height);
    header.biXPelsPerMeter = header.biYPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
    std::vector<BYTE> bits(header.biSizeImage);
    // Anything short of all the rows counts as a failure, and no file is written.
    if (GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bits.data(), &info, DIB_RGB_COLORS) == height) {
      // GetDIBits completes the header; the resolution is ours.
      header.biXPelsPerMeter = header.biYPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
      // The headers are written field by field, 14 bytes for the file and 40 for the picture, so
      // the pixels start at byte 54. A picture of 5 by 2 pixels has 32 bytes of them and a file
      // size of 86. The positive height means that the bottom row comes first.
      file = {'B', 'M'};
      PutDword(file, 14 + 40 + header.biSizeImage);
      PutDword(file, 0);
      PutDword(file, 14 + 40);
      PutDword(file, 40);
      PutDword(file, static_cast<uint32_t>(width));
      PutDword(file, static_cast<uint32_t>(height));
      PutWord(file, 1);
      PutWord(file, 24);
      PutDword(file, BI_RGB);
      PutDword(file, header.biSizeImage);
      PutDword(file, static_cast<uint32_t>(header.biXPelsPerMeter));
      PutDword(file, static_cast<uint32_t>(header.biYPelsPerMeter));
      PutDword(file, 0);
      PutDword(file, 0);
      file.insert(file.end(), bits.begin(), bits.end());
      ok = true;
    }
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  if (!ok) return 0;
  if (name->empty() && !QkMakeTempPictureFile(name)) return 0;
  return WriteFile(*name, file) ? 1 : 0;
}

// ---------------------------------------------------------------- the controller's export

namespace {

// Everything an export holds, let go on every path.
struct ExportScratch {
  std::string temporary;
  HDC metafileDC = 0, boundsDC = 0, attributeDC = 0;
  HMETAFILE metafile = 0;
  ~ExportScratch() {
    if (metafileDC) DeleteMetaFile(CloseMetaFile(metafileDC));
    if (boundsDC) DeleteMetaFile(CloseMetaFile(boundsDC));
    if (metafile) DeleteMetaFile(metafile);
    if (attributeDC) DeleteDC(attributeDC);
    if (!temporary.empty()) ::unlink(temporary.c_str());
  }
};

// 455/2540 as the single-precision factor the extents are converted with.
constexpr float kHimetricToSheet = 455.0f / 2540.0f;

}  // namespace

int CQkGraphSheetController::ExportThroughMetafile(const char* path, int16_t format) {
  if (!path || IsRenderJobPending()) return 0;
  // Put back right after RenderToDC and again in the catch block, as the rendering may throw while
  // the kind is changed.
  int16_t savedKind = outputKind_;
  try {
    // The path may replace the format passed in, so the range is checked only afterwards.
    QkExportFormatFromPath(path, &format);
    if (format < 0 || format >= kQkExportFormatCount) return 0;
    ExportScratch scratch;
    if (!QkMakeTempPictureFile(&scratch.temporary)) return 0;
    scratch.metafileDC = CreateMetaFile(nullptr);
    GetSheetSurface();
    if (!scratch.metafileDC || !windowDCPointer_) return 0;
    bool vector = QkExportFormatIsVector(format);
    // 3 for a bitmap format, 5 for EPS and 4 for the other vector formats.
    outputKind_ = !vector ? 3 : std::strcmp(QkExportFormatExtension(format), "EPS") == 0 ? 5 : 4;
    scratch.attributeDC = CreateCompatibleDC(windowDCPointer_->m_hDC);
    CDC dc;
    dc.m_hDC = scratch.metafileDC;
    // A metafile DC records but can't answer most queries, so these go to a memory DC where one
    // could be made.
    dc.m_hAttribDC = scratch.attributeDC ? scratch.attributeDC : scratch.metafileDC;
    SIZE extent{-1, -1};
    int rendered = RenderToDC(&dc, &extent);
    scratch.metafile = CloseMetaFile(scratch.metafileDC);
    scratch.metafileDC = 0;
    outputKind_ = savedKind;
    if (!rendered || !scratch.metafile) return 0;
    if (vector) {
      // An extent of 1000 hundredths of a millimetre becomes 179 sheet units, the fraction being
      // cut off.
      RECT box{0, 0, static_cast<int16_t>(static_cast<int>(kHimetricToSheet * extent.cx)),
               static_cast<int16_t>(static_cast<int>(kHimetricToSheet * extent.cy))};
      // The writer deletes the metafile, so scratch gives it up before the call.
      HMETAFILE handed = scratch.metafile;
      scratch.metafile = 0;
      if (!QkWriteMetafileToTemp(handed, &box, 455, &scratch.temporary)) return 0;
    } else {
      int32_t w = jobBounds_.x1 - jobBounds_.x0, h = jobBounds_.y1 - jobBounds_.y0;
      // 72 pixels for every 455 sheet units: a width of 910 gives 144. A side under 7 units comes
      // to 0 pixels and is refused.
      RECT picture{0, 0, static_cast<int16_t>(w * 72 / 455), static_cast<int16_t>(h * 72 / 455)};
      if (picture.right < 1 || picture.bottom < 1) return 0;
      // The page-mapped metafile carries its own mapping, which would win
      // over the bounds' mapping when played; the sheet is drawn again
      // straight into the bounds' picture instead.
      DeleteMetaFile(scratch.metafile);
      scratch.metafile = 0;
      scratch.boundsDC = CreateMetaFile(nullptr);
      if (!scratch.boundsDC) return 0;
      CDC bounds;
      bounds.Attach(scratch.boundsDC);
      // Must come before the extents, which the fixed mapping modes ignore.
      bounds.SetMapMode(MM_ANISOTROPIC);
      // The negative height turns the y axis over, as sheet y grows upwards here and picture y
      // downwards. With bounds from 0,0 to 910,455, the point 0,455 lands on 0,0 and 910,0 on
      // 144,72.
      bounds.SetWindowExt(w, -h);
      bounds.SetWindowOrg(jobBounds_.x0, jobBounds_.y1);
      bounds.SetViewportOrg(0, 0);
      bounds.SetViewportExt(picture.right, picture.bottom);
      {
        UtlRef<CQkDCSurface> surface(new CQkDCSurface(&bounds, nullptr, HWND{}));
        surface->SetSurfaceFlags(1);
        surface->SetOutputKind(3);
        RenderToSurface(surface.get());
        surface->ReleaseDC();
      }
      scratch.metafile = CloseMetaFile(scratch.boundsDC);
      scratch.boundsDC = 0;
      if (!scratch.metafile || !QkWriteBitmapToTemp(scratch.metafile, &picture, 72, 8, &scratch.temporary)) return 0;
    }
    // The temporary file must last until the filter is done; scratch removes it on return.
    int written = QkExportThroughFilter(scratch.temporary.c_str(), path, format);
    if (view_) {
      RECT client{0, 0, 0, 0};
      // The whole client area is marked for repainting, whether or not the filter succeeded.
      if (GetClientRect(view_->GetWindow(), &client)) {
        AddRegion(0, CreateRectRgnIndirect(&client));
        OnRegionInvalidated();
        invalid_ = 1;
      }
    }
    return written;
  } catch (const std::exception& e) {
    outputKind_ = savedKind;
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}
