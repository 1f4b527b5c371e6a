// The graph view's export: the three ways by export row, and the EPS file
// with a TIFF preview built from two exports of the sheet.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "qkeps.h"
#include "qkexport.h"
#include "qkframe.h"
#include "qkproj.h"
#include "qkview.h"
#include "win/shell.h"

namespace {

const char kCannotContinue[] = ". Can't continue with export.";
char kProgressKey[] = "1";

// A descriptor closed when it goes.
struct File {
  // -1 stands for no open file, and closing that counts as success.
  int fd = -1;
  File() = default;
  explicit File(int descriptor) : fd(descriptor) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }
  bool Close() {
    if (fd < 0) return true;
    // The result is kept because a late write error may show only at close. The descriptor is
    // forgotten even after a failure, so the destructor does not close the number a second time.
    bool ok = ::close(fd) == 0;
    fd = -1;
    return ok;
  }
};

// A path removed when it goes, unless kept.
struct Scratch {
  std::string path;
  ~Scratch() {
    // An empty path means there is nothing to remove; clearing it is how a finished file is kept.
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// A write may take only part of the data: if 60 of 100 bytes go out, the loop continues with the
// remaining 40. Interrupted calls are repeated, and a result of 0 counts as failure, since it
// would otherwise loop forever.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Leaves the file position behind the bytes written, so the header can be filled in only after
// everything has been appended.
bool WriteAt(int fd, off_t offset, const char* data, size_t size) {
  return ::lseek(fd, offset, SEEK_SET) == offset && WriteAll(fd, data, size);
}

// Written byte by byte, low byte first, so the result does not depend on the machine: 0x01020304
// goes out as 04 03 02 01.
bool WriteLittle32(int fd, off_t offset, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 24)};
  return WriteAt(fd, offset, bytes, sizeof bytes);
}

// Read and write failures are kept apart because the message names the part in one case and the
// destination in the other.
enum class CopyResult { kDone, kReadFailed, kWriteFailed };

// Copies the part to the end of out in blocks of the buffer's size,
// counting its bytes.
CopyResult CopyPart(int part, int out, char* buffer, uint64_t* length) {
  *length = 0;
  for (;;) {
    // The buffer must hold at least kQkEpsCopyBlock bytes. A block is counted only once it has
    // been written whole.
    ssize_t n = ::read(part, buffer, kQkEpsCopyBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CopyResult::kReadFailed;
    if (n == 0) return CopyResult::kDone;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return CopyResult::kWriteFailed;
    *length += static_cast<uint64_t>(n);
  }
}

// The step's text and the file it names, as the one message of a failure.
int Fail(const char* text, const std::string& path) {
  // The result is 0 in every case, so callers can show the message and return failure in one
  // statement.
  QkShowExportMessageBox((text + path + kCannotContinue).c_str());
  return 0;
}

// The result ends in a slash and is not empty, so a file name can be appended directly; with no
// directory set it is "./".
std::string TemporaryDirectory() {
  std::string directory = ProjGetDirectory(kProjTempDir);
  if (directory.empty()) directory = ".";
  if (directory.back() != '/') directory += '/';
  return directory;
}

// The destination's file name without its directory and its last extension.
std::string BaseName(const char* path) {
  std::string name = path;
  // The directory goes first, so a dot in it is not taken for the extension: "/a.b/plot" gives
  // "plot", and "/tmp/fig.v2.eps" gives "fig.v2".
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// A new empty part from the template (its suffix kept) into *part.
bool MakePart(const std::string& pattern, int suffix, Scratch* part) {
  // mkstemps writes the chosen letters into this copy, while the pattern stays intact for the
  // caller's message. The suffix length counts the dot: ".TIF" is 4. part->path is set only on
  // success, so Scratch never removes a file that was not made here.
  std::string path = pattern;
  int fd = ::mkstemps(path.data(), suffix);
  if (fd < 0) return false;
  ::close(fd);
  part->path = path;
  return true;
}

int ExportThroughController(void* context, const char* path, int16_t row) {
  return static_cast<CQkGraphSheetController*>(context)->ExportThroughMetafile(path, row) ? 1 : 0;
}

}  // namespace

void QkShowExportMessageBox(const char* text) {
  QkModalRun run;
  run.kind = "message";
  run.caption = "quva";
  run.text = text ? text : "";
  run.type = 0x30;  // MB_OK, MB_ICONEXCLAMATION
  run.exec = [](QkModalRun* self) { return WinMessageBox(nullptr, self->caption, self->text, self->type); };
  QkRunModal(&run);
}

// Writes header space, a line end, the EPS part, two spaces and the TIFF part, then goes back to
// fill in the header once both lengths are known. Returns 1 only when the finished file has taken
// the destination's name.
int QkAssembleEpsFile(const char* epsPart, const char* tiffPart, const char* destination) {
  if (!epsPart || !tiffPart || !destination || !*destination) return 0;
  // The nothrow form turns a lack of memory into a message and a 0 instead of an exception.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kQkEpsCopyBlock]);
  if (!buffer) {
    QkShowExportMessageBox("Not enough memory to do export.");
    return 0;
  }
  // Both parts are opened before anything is created next to the destination.
  File eps(::open(epsPart, O_RDONLY | O_CLOEXEC));
  if (eps.fd < 0) return Fail("Can't open the temporary export file ", epsPart);
  File tiff(::open(tiffPart, O_RDONLY | O_CLOEXEC));
  if (tiff.fd < 0) return Fail("Can't open the temporary export file ", tiffPart);
  // The old destination stays until the new file is whole.
  Scratch sibling{std::string(destination) + ".XXXXXX"};
  // The new file is made in the destination's own directory, because rename replaces a file in one
  // step only within one file system.
  File out(::mkstemp(sibling.path.data()));
  if (out.fd < 0) {
    // No file was made, so there is no name for Scratch to remove.
    sibling.path.clear();
    return Fail("Can't create the destination export file ", destination);
  }
  // Header fields not filled in later keep these zeros, among them bytes 12 to 19, where the
  // format would describe a metafile preview.
  const char zeros[kQkEpsHeaderSize] = {};
  if (!WriteAll(out.fd, zeros, sizeof zeros)) return Fail("An error occurred while reserving header space in ", destination);
  if (!WriteAll(out.fd, "\r\n", 2)) return Fail("An error occurred while completing header space in ", destination);

  uint64_t epsLength = 0;
  switch (CopyPart(eps.fd, out.fd, buffer.get(), &epsLength)) {
    case CopyResult::kReadFailed: return Fail("An EPS copying error occurred while reading from ", epsPart);
    case CopyResult::kWriteFailed: return Fail("An EPS copying error occurred while writing to ", destination);
    case CopyResult::kDone: break;
  }
  eps.Close();
  // Counts the line end before the EPS part and the two spaces after it: with 1000 EPS bytes the
  // TIFF part starts 1004 bytes past the header.
  const uint64_t tiffStart = kQkEpsHeaderSize + 2 + epsLength + 2;
  if (!WriteAll(out.fd, "  ", 2)) return Fail("An error occurred while writing space for TIFF section in ", destination);
  uint64_t tiffLength = 0;
  switch (CopyPart(tiff.fd, out.fd, buffer.get(), &tiffLength)) {
    case CopyResult::kReadFailed: return Fail("A TIFF copying error occurred while reading from ", tiffPart);
    case CopyResult::kWriteFailed: return Fail("A TIFF copying error occurred while writing to ", destination);
    case CopyResult::kDone: break;
  }
  tiff.Close();

  // The header's fields are 32 bits: larger parts cannot be described.
  const char magic[5] = {'\xC5', '\xD0', '\xD3', '\xC6', static_cast<char>(kQkEpsHeaderSize)};
  // The fifth byte is the low byte of the EPS section's start, which is right after the header;
  // the three zeros behind it complete the 32-bit field.
  if (!WriteAt(out.fd, 0, magic, sizeof magic))
    return Fail("An error occurred while writing EPS header information in ", destination);
  // The section begins at the line end, so its length includes those 2 bytes. tiffStart is larger
  // than this length, so the one test covers both fields.
  if (tiffStart > UINT32_MAX || !WriteLittle32(out.fd, 8, static_cast<uint32_t>(epsLength + 2)))
    return Fail("An error occurred while writing EPS size information in ", destination);
  if (!WriteLittle32(out.fd, 20, static_cast<uint32_t>(tiffStart)))
    return Fail("An error occurred while writing TIFF start location info in ", destination);
  if (tiffLength > UINT32_MAX || !WriteLittle32(out.fd, 24, static_cast<uint32_t>(tiffLength)))
    return Fail("An error occurred while writing TIFF size information in ", destination);
  // FFFF in the checksum field tells readers to ignore the checksum.
  if (!WriteAt(out.fd, 28, "\xFF\xFF", 2))
    return Fail("An error occurred while writing FFFF header information in ", destination);

  // The mask can be read only by setting it, so it is put back at once. mkstemp makes the file for
  // its owner alone; with a mask of 022 the mode becomes 0644, as for an ordinarily created file.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The order matters: the mode needs the open descriptor, and the close must succeed before the
  // rename, so a file that failed to reach the disk does not replace the old destination.
  if (::fchmod(out.fd, 0666 & ~mask) != 0 || !out.Close() || ::rename(sibling.path.c_str(), destination) != 0)
    return Fail("Can't create the destination export file ", destination);
  // The temporary name is gone after the rename, so Scratch must not try to remove it.
  sibling.path.clear();
  return 1;
}

// Has exportPart write the TIFF and then the EPS part into temporary files and joins them. The
// context is passed through untouched, which lets the graph view and the metafile filter share
// this code. The first failing step ends the export with its message.
int QkExportEpsWithTiffThrough(const char* destination, QkEpsPartExport exportPart, void* context) {
  if (!destination || !*destination || !exportPart) return 0;
  UtlSetProgressCaption(kProgressKey, "Exporting graph as EPS with TIFF... ", 1);
  int written = 0;
  {
    // Both parts go in every case, the temporary directory left as it was.
    Scratch tiff, eps;
    const std::string directory = TemporaryDirectory();
    const std::string tiffPattern = directory + "TEMPTIFFXXXXXX.TIF";
    const std::string epsPattern = directory + BaseName(destination) + "XXXXXX.EPF";
    // The part exists as an empty file before the export, which then writes to it by name.
    if (!MakePart(tiffPattern, 4, &tiff)) {
      Fail("Can't open the temporary export file ", tiffPattern);
    } else if (!exportPart(context, tiff.path.c_str(), kQkExportTiff)) {
      // The filter layer has said why.
      Fail("Can't open the temporary export file ", tiff.path);
    } else if (!MakePart(epsPattern, 4, &eps)) {
      Fail("Can't open the temporary export file ", epsPattern);
    } else if (!exportPart(context, eps.path.c_str(), kQkExportEps)) {
      Fail("Can't open the temporary export file ", eps.path);
    } else {
      written = QkAssembleEpsFile(eps.path.c_str(), tiff.path.c_str(), destination);
    }
  }
  // The parts are removed by now, and the caption is closed after a failure as well, using the key
  // that opened it.
  UtlSetProgressCaption(kProgressKey, "Export completed.", 0);
  return written;
}

int QkExportEpsWithTiff(const char* destination, CGraphView* view) {
  CQkGraphSheetController* controller = view ? view->GetController() : nullptr;
  if (!controller) return 0;
  return QkExportEpsWithTiffThrough(destination, ExportThroughController, controller);
}

int CGraphView::ExportGraph(const QkGraphExportOptions* options) {
  CQkGraphSheetController* controller = GetController();
  if (!controller || !options || !options->destination) return 0;
  int16_t format = options->format;
  // -1 asks for the format to be taken from the destination's extension; if that fails, a message
  // is printed and nothing is exported.
  if (format == -1) {
    format = 0;
    if (!QkExportFormatFromPath(options->destination, &format)) {
      UtlPrintf(
          "The graphic export format for the graphsheet \"%s\" cannot be determined from the information specified. "
          "The format must be specified explicitly, or it must be specified in the file extension, and it must match "
          "one of the allowable types.\n",
          options->sheetName ? options->sheetName : "");
      return 0;
    }
  }
  switch (format) {
    case kQkExportEpsDriver: return ExportEpsThroughDriver(options->destination, nullptr) ? 1 : 0;
    case kQkExportEpsWithTiff: return QkExportEpsWithTiff(options->destination, this) ? 1 : 0;
    default: return controller->ExportThroughMetafile(options->destination, format) ? 1 : 0;
  }
}

// ---------------------------------------------------------------- row 4 through the filter

namespace {

// The placeable picture played over white at 72 pixels per inch into a BMP.
int WriteWmfPreview(const char* wmf, const std::string& bmp) {
  // Reads the placeable metafile, replays it into a second one whose viewport is the wanted pixel
  // size, and has that written as a bitmap. Returns 0 when the picture cannot be read or comes out
  // without width or height.
  HMETAFILE metafile = 0;
  RECT box{};
  UINT unitsPerInch = 0;
  if (!QkReadPlaceableMetafile(&metafile, &box, &unitsPerInch, wmf)) return 0;
  const long upi = static_cast<long>(unitsPerInch);
  // Scales to 72 per inch and rounds to the nearest pixel: 1507 units at 1000 per inch give
  // (108504 + 500) / 1000 = 109, where plain division would give 108. The cap at 32767 keeps the
  // size within the 16-bit casts below.
  const long width = std::min((std::labs(box.right - box.left) * 72L + upi / 2) / upi, 32767L);
  const long height = std::min((std::labs(box.bottom - box.top) * 72L + upi / 2) / upi, 32767L);
  // The picture's own records set its window; the viewport around them
  // makes its whole box the bitmap.
  HDC framing = CreateMetaFile(nullptr);
  HMETAFILE framed = 0;
  if (framing) {
    // This mode lets width and height scale independently. The viewport has to be recorded before
    // the picture is played, so that it applies to the picture's records.
    SetMapMode(framing, MM_ANISOTROPIC);
    SetViewportOrg(framing, 0, 0);
    SetViewportExt(framing, static_cast<int>(width), static_cast<int>(height));
    PlayMetaFile(framing, metafile);
    framed = CloseMetaFile(framing);
  }
  // The picture has been copied into framed by now, so the original is released whether or not the
  // framing worked.
  DeleteMetaFile(metafile);
  std::string name = bmp;
  RECT picture{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  int written = framed && width > 0 && height > 0 && QkWriteBitmapToTemp(framed, &picture, 72, 8, &name);
  if (framed) DeleteMetaFile(framed);
  return written;
}

// The EPS part from the picture, its preview from the picture drawn at 72
// pixels per inch, assembled as for the graph view's export.
int ConvertWmfToEpsWithTiff(const char* source, const char* destination, const QkFilterOptions& options) {
  // Carries the source and options through the context pointer, since the callback captures
  // nothing. It lives on the stack, which is enough because the export finishes before returning.
  struct Parts {
    const char* source;
    const QkFilterOptions* options;
  } parts{source, &options};
  return QkExportEpsWithTiffThrough(
      destination,
      [](void* context, const char* path, int16_t row) {
        auto* p = static_cast<Parts*>(context);
        // The EPS part is converted straight from the metafile; the preview goes from metafile to
        // BMP to TIFF.
        if (row == kQkExportEps) return QkConvertWmfToEps(p->source, path, *p->options);
        Scratch bmp;
        // Each step runs only if the one before it succeeded, and the BMP is removed when the
        // callback returns, in either case.
        return MakePart(TemporaryDirectory() + "hmfXXXXXX.BMP", 4, &bmp) && WriteWmfPreview(p->source, bmp.path) &&
                       QkConvertBmpToTiff(bmp.path.c_str(), path, *p->options)
                   ? 1
                   : 0;
      },
      &parts);
}

}  // namespace

// INITQKEXTENSION calls this at start-up, so that converting a metafile to this export row goes
// through the same assembly as the graph view's own export.
void QkInstallEpsWithTiffConverter() { QkSetExportConverter(kQkExportEpsWithTiff, ConvertWmfToEpsWithTiff); }
