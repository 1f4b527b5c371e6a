// Exporting the sheet: the export format table, the temporary picture
// files, the writers behind the two formats this system has, and the
// controller's export through a metafile.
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

constexpr int kFormatWarning = 10246;

struct ExportRow {
  const char* extension;
  int16_t kind;  // 0 raster, 1 vector
  const char* description;
};

constexpr ExportRow kExportRows[kQkExportFormatCount] = {
    {"", 0, "All Graphics Files"},
    {"BMP", 0, "Windows Bitmap (*.BMP)"},
    {"CGM", 1, "Computer Graphics Metafile (*.CGM)"},
    {"DXF", 1, "AutoCAD Binary (*.DXF)"},
    {"EPS", 1, "EPS w/TIF Header (*.EPS)"},
    {"EPS", 1, "EPS (*.EPS)"},
    {"EPS", 1, "EPS using PSCRIPT.DRV (*.EPS)"},
    {"GIF", 0, "CompuServe (*.GIF)"},
    {"HGL", 1, "HP Graphics Language (*.HGL)"},
    {"IMG", 0, "GEM Bitmap (*.IMG)"},
    {"JPG", 0, "JPEG (*.JPG)"},
    {"MET", 1, "OS/2 Metafile (*.MET)"},
    {"PCL", 0, "HP Printer Control Language (*.PCL)"},
    {"PCX", 0, "PaintBrush (*.PCX)"},
    {"PICT", 1, "Macintosh Quickdraw (*.PCT)"},
    {"SDW", 1, "Ami Draw (*.SDW)"},
    {"TIF", 0, "Tag Image File Format (*.TIF)"},
    {"TGA", 0, "TrueVision Targa (*.TGA)"},
    {"WMF", 1, "Windows Metafile (*.WMF)"},
    {"WPB", 0, "WordPerfect Bitmap (*.WPG)"},
    {"WPV", 1, "WordPerfect Vector (*.WPG)"},
};

const ExportRow* Row(int16_t format) {
  if (!UtlInternalReport(format >= 0 && format < kQkExportFormatCount, "export format out of range")) return nullptr;
  return &kExportRows[format];
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The text after the path's last dot (in its last component); "" for none.
std::string ExtensionOf(const char* path) {
  if (!path) return {};
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  return dot ? dot + 1 : "";
}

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
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  return ::close(fd) == 0 && ok;
}

bool ReadFile(const std::string& path, std::vector<BYTE>* bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  BYTE buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  ::close(fd);
  return n == 0;
}

void PutWord(std::vector<BYTE>& out, uint32_t v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void PutDword(std::vector<BYTE>& out, uint32_t v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, v >> 16);
}

// A new file in the destination's directory holding the bytes, renamed over
// the destination; nothing is left behind when a step fails.
bool ReplaceFile(const std::string& destination, const std::vector<BYTE>& bytes) {
  std::string sibling = destination + ".XXXXXX";
  int fd = ::mkstemp(sibling.data());
  if (fd < 0) return false;
  mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes.data(), bytes.size());
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(sibling.c_str(), destination.c_str()) == 0) return true;
  ::unlink(sibling.c_str());
  return false;
}

}  // namespace

int QkExportFormatIsVector(int16_t format) {
  const ExportRow* row = Row(format);
  return row && row->kind == 1 ? 1 : 0;
}

const char* QkExportFormatExtension(int16_t format) {
  const ExportRow* row = Row(format);
  return row ? row->extension : "";
}

const char* QkExportFormatDescription(int16_t format) {
  const ExportRow* row = Row(format);
  return row ? row->description : "";
}

int QkExportFormatFromPath(const char* path, int16_t* format) {
  if (!format) return 0;
  if (*format != 0) return 1;
  std::string extension = Upper(ExtensionOf(path));
  if (extension.empty()) return 0;
  for (int16_t row = 1; row < kQkExportFormatCount; ++row)
    if (extension == kExportRows[row].extension) {
      *format = row;
      return 1;
    }
  return 0;
}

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
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayMetaFile(memory, metafile);
    SelectObject(memory, old);
    BITMAPINFO info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    uint32_t rowBytes = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
    header.biSizeImage = rowBytes * static_cast<uint32_t>(height);
    header.biXPelsPerMeter = header.biYPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
    std::vector<BYTE> bits(header.biSizeImage);
    if (GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bits.data(), &info, DIB_RGB_COLORS) == height) {
      // GetDIBits completes the header; the resolution is ours.
      header.biXPelsPerMeter = header.biYPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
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

int QkExportThroughFilter(const char* temporary, const char* destination, int16_t format) {
  if (!temporary || !destination || format < 0 || format >= kQkExportFormatCount) return 0;
  QkExportFormatFromPath(destination, &format);  // row 0 goes by the destination's extension
  std::string code = format ? QkExportFormatExtension(format) : Upper(ExtensionOf(destination));
  // The temporary is already a Windows bitmap or placeable metafile: those
  // two formats are written as they are.
  if (format == kQkExportBmp || format == kQkExportWmf) {
    std::vector<BYTE> bytes;
    return ReadFile(temporary, &bytes) && ReplaceFile(destination, bytes) ? 1 : 0;
  }
  std::string name = format ? QkExportFormatDescription(format)
                            : code.empty() ? QkExportFormatDescription(0) : "*." + code;
  UtlReportMessage(kFormatWarning, "The graphic format " + name + " is not available on this system.", kUtlNoPosition,
                   kUtlNoPosition);
  return 0;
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
  int16_t savedKind = outputKind_;
  try {
    QkExportFormatFromPath(path, &format);
    if (format < 0 || format >= kQkExportFormatCount) return 0;
    ExportScratch scratch;
    if (!QkMakeTempPictureFile(&scratch.temporary)) return 0;
    scratch.metafileDC = CreateMetaFile(nullptr);
    GetSheetSurface();
    if (!scratch.metafileDC || !windowDCPointer_) return 0;
    bool vector = QkExportFormatIsVector(format);
    outputKind_ = !vector ? 3 : std::strcmp(QkExportFormatExtension(format), "EPS") == 0 ? 5 : 4;
    scratch.attributeDC = CreateCompatibleDC(windowDCPointer_->m_hDC);
    CDC dc;
    dc.m_hDC = scratch.metafileDC;
    dc.m_hAttribDC = scratch.attributeDC ? scratch.attributeDC : scratch.metafileDC;
    SIZE extent{-1, -1};
    int rendered = RenderToDC(&dc, &extent);
    scratch.metafile = CloseMetaFile(scratch.metafileDC);
    scratch.metafileDC = 0;
    outputKind_ = savedKind;
    if (!rendered || !scratch.metafile) return 0;
    if (vector) {
      RECT box{0, 0, static_cast<int16_t>(static_cast<int>(kHimetricToSheet * extent.cx)),
               static_cast<int16_t>(static_cast<int>(kHimetricToSheet * extent.cy))};
      HMETAFILE handed = scratch.metafile;
      scratch.metafile = 0;
      if (!QkWriteMetafileToTemp(handed, &box, 455, &scratch.temporary)) return 0;
    } else {
      int32_t w = jobBounds_.x1 - jobBounds_.x0, h = jobBounds_.y1 - jobBounds_.y0;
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
      bounds.SetMapMode(MM_ANISOTROPIC);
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
    int written = QkExportThroughFilter(scratch.temporary.c_str(), path, format);
    if (view_) {
      RECT client{0, 0, 0, 0};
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
