// The converter registry behind the format rows, the hand-over of a
// picture to a row's converter, the converters on the toolkit's image IO
// and on the win layer's metafiles, and the placeable-metafile and bitmap
// readers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters_internal.h"
#include "qkexport.h"
#include "qkutl.h"

namespace {

// The message number under which QkReportFormat sends all of its texts.
constexpr int kFormatWarning = 10246;

}  // namespace

// ---------------------------------------------------------------- files

bool QkReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  // A null path is treated like a file that can't be opened. The bytes read are added to whatever
  // the vector already holds.
  int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return false;
  uint8_t buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    // Leaving the loop here keeps n negative, and the return below uses that to tell a read error
    // from the end of the file. Bytes read before the error stay in the vector.
    if (n < 0) break;
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  ::close(fd);
  return n == 0;
}

bool QkWriteWholeFile(const char* path, const void* data, size_t size) {
  // Mode 0600 matters only when the file is created here; ConvertIntoPlace sets the final
  // permissions of its own files. O_NOFOLLOW makes the open fail when the last part of the path is
  // a symbolic link.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  bool ok = true;
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A result of zero counts as a failure too, or the loop could go on forever without progress.
    if (n <= 0) {
      ok = false;
      break;
    }
    // A write may take only part of the data, so the rest is offered again from where it stopped.
    p += n;
    size -= size_t(n);
  }
  // close comes first in the condition so that the descriptor is released after a failed write as
  // well; an error from close itself also makes the result false.
  return ::close(fd) == 0 && ok;
}

void QkReportFormat(const std::string& text) { UtlReportMessage(kFormatWarning, text); }

// Always returns 0, so a converter can report and fail in a single return statement.
int QkFormatNotAvailable(const char* description) {
  QkReportFormat(std::string("The graphic format ") + description + " is not available on this system.");
  return 0;
}

// ---------------------------------------------------------------- bitmaps

QkDib QkDibOfImage(const QImage& image, int32_t pixelsPerMetreX, int32_t pixelsPerMetreY) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  QkDib dib;
  const int width = rgb.width(), height = rgb.height();
  // Each row is rounded up to a multiple of four bytes, as the bitmap format asks: 3 pixels are 72
  // bits, (72 + 31) / 32 is 3, and 3 * 4 gives 12 bytes, of which 9 hold pixels.
  const uint32_t rowBytes = ((uint32_t(width) * 24 + 31) / 32) * 4;
  dib.header = {40, width, height, 1, 24, BI_RGB, rowBytes * uint32_t(height), pixelsPerMetreX, pixelsPerMetreY, 0, 0};
  // Filling with zeros also sets the padding at the end of the rows, which the pixel loop doesn't
  // touch.
  dib.bits.assign(size_t(rowBytes) * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    const uchar* line = rgb.constScanLine(y);
    uint8_t* out = dib.bits.data() + size_t(height - 1 - y) * rowBytes;  // bottom-up
    for (int x = 0; x < width; ++x) {
      // Qt's RGB888 holds red, green, blue; a 24-bit bitmap holds blue, green, red, so the outer
      // two bytes change places.
      out[3 * x] = line[3 * x + 2];
      out[3 * x + 1] = line[3 * x + 1];
      out[3 * x + 2] = line[3 * x];
    }
  }
  return dib;
}

namespace {

// Writes the lowest byte first whatever the machine's own byte order: 54 in four bytes becomes 36
// 00 00 00 in hexadecimal.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Writes the fields one at a time, so neither structure padding nor byte order reaches the file.
// The sizes add up to the 40 bytes that biSize states.
void PutHeader(std::vector<uint8_t>& out, const BITMAPINFOHEADER& h) {
  PutLe(out, h.biSize, 4);
  PutLe(out, uint32_t(h.biWidth), 4);
  PutLe(out, uint32_t(h.biHeight), 4);
  PutLe(out, h.biPlanes, 2);
  PutLe(out, h.biBitCount, 2);
  PutLe(out, h.biCompression, 4);
  PutLe(out, h.biSizeImage, 4);
  PutLe(out, uint32_t(h.biXPelsPerMeter), 4);
  PutLe(out, uint32_t(h.biYPelsPerMeter), 4);
  PutLe(out, h.biClrUsed, 4);
  PutLe(out, h.biClrImportant, 4);
}

}  // namespace

// Writes a 14-byte file header, the 40-byte bitmap header and the pixels without a colour table,
// so the bitmap must be one that needs none, as QkDibOfImage makes them.
bool QkWriteBmpFile(const char* path, const QkDib& dib) {
  std::vector<uint8_t> file = {'B', 'M'};
  // The size of the whole file: 3 by 2 pixels take two rows of 12 bytes, so 54 + 24 = 78.
  PutLe(file, uint32_t(14 + 40 + dib.bits.size()), 4);
  PutLe(file, 0, 4);
  PutLe(file, 14 + 40, 4);
  PutHeader(file, dib.header);
  file.insert(file.end(), dib.bits.begin(), dib.bits.end());
  return QkWriteWholeFile(path, file.data(), file.size());
}

// Records a single StretchDIBits call in a memory metafile and saves it with a placeable header.
// One pixel is one logical unit, so unitsPerInch sets the printed size: 300 pixels at 150 units
// make 2 inches.
bool QkWriteStretchDibPicture(const char* path, const QkDib& dib, UINT unitsPerInch) {
  HDC dc = CreateMetaFile(nullptr);
  if (!dc) return false;
  BITMAPINFO info{};
  info.bmiHeader = dib.header;
  const int w = dib.header.biWidth, h = dib.header.biHeight;
  StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, dib.bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  HMETAFILE metafile = CloseMetaFile(dc);
  if (!metafile) return false;
  RECT box{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
  std::vector<BYTE> bytes = WinPlaceableBits(metafile, &box, unitsPerInch);
  // The bytes are already in the vector, so the metafile can go before the file is written, and it
  // is released whether or not that write succeeds.
  DeleteMetaFile(metafile);
  return !bytes.empty() && QkWriteWholeFile(path, bytes.data(), bytes.size());
}

// An inch is 0.0254 metre, so 96 dpi gives 960000 / 254 = 3779, with the fraction dropped. The
// 64-bit product keeps a large dpi from overflowing before the division.
int32_t QkPixelsPerMetreOfDpi(int dpi) { return int32_t(int64_t(dpi) * 10000 / 254); }

// ---------------------------------------------------------------- options

int QkFilterProgress(int16_t) { return 0; }

// Clears the block, stores the flags lowest byte first at 15 to 18, and sets the progress pointer.
// Converters call options.progress without testing it, so options must pass through here before a
// conversion.
void QkFillFilterOptions(QkFilterOptions* options, uint32_t flags) {
  if (!options) return;
  std::memset(options->block, 0, sizeof options->block);
  // The procedure's place holds a marker only: converters call the pointer.
  options->block[11] = 1;
  for (int i = 0; i < 4; ++i) options->block[15 + i] = uint8_t(flags >> (8 * i));
  options->block[151] = 100;
  options->progress = QkFilterProgress;
}

// The reverse of the loop in QkFillFilterOptions: 0x01020304 is stored as 04 03 02 01 and put
// together again here.
uint32_t QkFilterOptionFlags(const QkFilterOptions& options) {
  return uint32_t(options.block[15]) | uint32_t(options.block[16]) << 8 | uint32_t(options.block[17]) << 16 |
         uint32_t(options.block[18]) << 24;
}

// ---------------------------------------------------------------- converters on Qt and the win layer

namespace {

// Serves rows whose temporary picture already has the wanted format, so the bytes go over
// unchanged and the options aren't used.
int CopyPicture(const char* source, const char* destination, const QkFilterOptions&) {
  std::vector<uint8_t> bytes;
  return QkReadWholeFile(source, &bytes) && QkWriteWholeFile(destination, bytes.data(), bytes.size()) ? 1 : 0;
}

// A raster export through the toolkit's writers; the BMP's resolution goes
// with the picture.
int WriteWithQt(const char* source, const char* destination, const char* format, int quality,
                const char* description) {
  // The format is named because the source is always the temporary BMP, whatever its file name
  // looks like.
  QImage image;
  if (image.load(QString::fromUtf8(source), "BMP")) {
    QImageWriter writer(QString::fromUtf8(destination), format);
    // A negative quality leaves the writer at its own default, which is what the TIFF export uses.
    if (quality >= 0) writer.setQuality(quality);
    if (writer.write(image.convertToFormat(QImage::Format_RGB888))) return 1;
  }
  // A source that couldn't be loaded and a failed write both end here with the same message.
  QkReportFormat(std::string("The picture could not be written as ") + description + ".");
  return 0;
}

int ExportJpeg(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  return WriteWithQt(source, destination, "JPEG", 90, QkExportFormatDescription(10));
}

}  // namespace

int QkConvertBmpToTiff(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  return WriteWithQt(source, destination, "TIFF", -1, QkExportFormatDescription(16));
}

namespace {

// A raster import through the toolkit's readers, to a BMP with the
// source's resolution: a BMP's own pixels per metre, else its dpi's.
int ImportWithQt(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  QImageReader reader(QString::fromUtf8(source));
  QImage image = reader.read();
  if (image.isNull()) return 0;  // the callers name the picture they could not read
  int32_t x = image.dotsPerMeterX(), y = image.dotsPerMeterY();
  // Other formats are brought to a whole dpi first: 11800 pixels per metre is 299.72 dpi, becomes
  // 300, and is written as 11811. A BMP's own values are kept exactly.
  if (reader.format() != "bmp") {
    x = QkPixelsPerMetreOfDpi(int(x * 0.0254 + 0.5));
    y = QkPixelsPerMetreOfDpi(int(y * 0.0254 + 0.5));
  }
  return QkWriteBmpFile(destination, QkDibOfImage(image, x, y)) ? 1 : 0;
}

// Qt reads only Targa files of version 2 (with the footer); older ones go
// through GraphicsMagick.
int ImportTarga(const char* source, const char* destination, const QkFilterOptions& options) {
  std::vector<uint8_t> file;
  static const char kFooter[] = "TRUEVISION-XFILE.";
  // 44 bytes are the 18-byte Targa header plus the 26-byte footer. The signature is the last 18
  // bytes with its closing NUL, which sizeof kFooter includes. A file that can't be read counts as
  // one without a footer.
  bool footer = QkReadWholeFile(source, &file) && file.size() >= 44 &&
                std::memcmp(&file[file.size() - 18], kFooter, sizeof kFooter) == 0;
  return footer ? ImportWithQt(source, destination, options) : QkConvertTgaToBmp(source, destination, options);
}

// The plain bits of a placeable metafile; its size is read from the source.
int ImportPlaceable(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  HMETAFILE metafile = 0;
  RECT box{};
  UINT unitsPerInch = 0;
  if (!QkReadPlaceableMetafile(&metafile, &box, &unitsPerInch, source)) return 0;
  std::vector<BYTE> bits = GetMetaFileBits(metafile);
  return !bits.empty() && QkWriteWholeFile(destination, bits.data(), bits.size()) ? 1 : 0;
}

// The preview of a DOS EPS file as a placeable metafile of one bitmap at
// the preview's resolution.
int ImportEpsPreview(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  uint8_t head[30];
  std::string name = source ? source : "";
  auto le32 = [&](int at) {
    return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 |
           uint32_t(head[at + 3]) << 24;
  };
  // The file starts with the bytes C5 D0 D3 C6. The read must come first in the condition, because
  // head holds nothing until it succeeds; dos guards the later uses of head in the same way.
  bool dos = QkReadFileBytes(source, head, sizeof head, 0) && le32(0) == 0xC6D3D0C5u;
  // The DOS EPS header keeps the preview's offset at byte 20 and its length at byte 24. Zero in
  // either means there is no TIFF preview.
  uint32_t at = dos ? le32(20) : 0, length = dos ? le32(24) : 0;
  std::vector<uint8_t> tiff(length);
  QImage image;
  if (dos && at != 0 && length != 0 && length < (1u << 30) &&
      QkReadFileBytes(source, tiff.data(), length, int32_t(at)))
    image.loadFromData(tiff.data(), int(length), "TIFF");
  // A file that isn't DOS EPS, one without a preview and a TIFF that can't be decoded all leave
  // the image null and share this report.
  if (image.isNull()) {
    QkReportFormat("The EPS file " + name + " has no TIFF preview to show.");
    return 0;
  }
  int dpi = int(image.dotsPerMeterX() * 0.0254 + 0.5);
  // A preview without a usable resolution is taken as 72 dpi. The value must not be zero, since it
  // becomes the metafile's units per inch and readers of the header refuse zero there.
  if (dpi < 1) dpi = 72;
  QkDib dib = QkDibOfImage(image, QkPixelsPerMetreOfDpi(dpi), QkPixelsPerMetreOfDpi(dpi));
  return QkWriteStretchDibPicture(destination, dib, UINT(dpi)) ? 1 : 0;
}

// Declared ahead because the tables below need their addresses; QkExportThroughFilter also
// compares against the export one to recognise a row without a converter.
int NotAvailableExport(const char*, const char*, const QkFilterOptions&);
int NotAvailableImport(const char*, const char*, const QkFilterOptions&);

// The export registry, by row. Row 0 is resolved before dispatch.
QkFilterConverter g_export[kQkExportFormatCount] = {
    NotAvailableExport,   // 0
    CopyPicture,          // 1 BMP: the temporary is one
    QkConvertWmfToPlotCgm,  // 2 CGM
    NotAvailableExport,   // 3 DXF
    QkConvertWmfToEps,    // 4 EPS w/TIF Header (the assembly puts its own converter here)
    QkConvertWmfToEps,    // 5 EPS
    QkConvertWmfToEps,    // 6 EPS through the EPS device
    QkConvertBmpToGif,    // 7 GIF
    QkConvertWmfToPlotHgl,  // 8 HGL
    NotAvailableExport,   // 9 IMG
    ExportJpeg,           // 10 JPG
    NotAvailableExport,   // 11 MET
    QkConvertBmpToPcl,    // 12 PCL
    QkConvertBmpToPcx,    // 13 PCX
    NotAvailableExport,   // 14 PICT
    NotAvailableExport,   // 15 SDW
    QkConvertBmpToTiff,   // 16 TIF
    QkConvertBmpToTga,    // 17 TGA
    CopyPicture,          // 18 WMF: the temporary is one
    NotAvailableExport,   // 19 WPB
    NotAvailableExport,   // 20 WPV
};
// The converters these two rows start with, kept so that QkSetExportConverter can bring them back
// after another one was set.
const QkFilterConverter kOwnExport4 = QkConvertWmfToEps;
const QkFilterConverter kOwnExport6 = QkConvertWmfToEps;

// The position is the import format number, and the numbering differs from the export rows: BMP is
// 1 in both, but WMF is 20 here and 18 there.
const QkFilterConverter kImport[kQkImportFormatCount] = {
    NotAvailableImport,  // 0
    ImportWithQt,        // 1 BMP
    NotAvailableImport,  // 2 CGM
    NotAvailableImport,  // 3 CLP
    NotAvailableImport,  // 4 DRW
    NotAvailableImport,  // 5 DXF
    ImportEpsPreview,    // 6 EPS w/TIF Header
    ImportEpsPreview,    // 7 EPS
    ImportWithQt,        // 8 GIF
    NotAvailableImport,  // 9 GX1
    NotAvailableImport,  // 10 GX2
    NotAvailableImport,  // 11 HGL
    NotAvailableImport,  // 12 IMF
    NotAvailableImport,  // 13 IMG
    ImportWithQt,        // 14 JPG
    NotAvailableImport,  // 15 MET
    QkConvertPcxToBmp,   // 16 PCX
    NotAvailableImport,  // 17 PICT
    ImportWithQt,        // 18 TIF
    ImportTarga,         // 19 TGA
    ImportPlaceable,     // 20 WMF
    QkConvertWpgToBmp,   // 21 WPB
    QkConvertWpgToPicture,  // 22 WPV
};

// The row the not-available converters name, set by the dispatch.
thread_local int16_t g_dispatchRow = 0;

// Both functions ignore their paths and name the format from g_dispatchRow, so the dispatch must
// set it before calling them. It is kept per thread, so a conversion on another thread can't
// change the name.
int NotAvailableExport(const char*, const char*, const QkFilterOptions&) {
  return QkFormatNotAvailable(QkExportFormatDescription(g_dispatchRow));
}
int NotAvailableImport(const char*, const char*, const QkFilterOptions&) {
  return QkFormatNotAvailable(QkImportFormatDescription(g_dispatchRow));
}

// A new file in the destination's directory, renamed over the destination
// when the converter wrote it whole; nothing is left behind otherwise.
int ConvertIntoPlace(QkFilterConverter converter, const char* source, const std::string& destination,
                     const QkFilterOptions& options) {
  // mkstemp needs the six X's and replaces them in place with the real name. Being in the
  // destination's directory keeps both files on one file system, which rename requires.
  std::string sibling = destination + ".XXXXXX";
  int fd = ::mkstemp(sibling.data());
  if (fd < 0) {
    QkReportFormat("The file " + destination + " cannot be written.");
    return 0;
  }
  ::close(fd);
  int written = converter(source, sibling.c_str(), options);
  struct stat info {};
  // The converter's word isn't enough: the file must also exist and hold at least one byte, or an
  // older destination would be replaced by an empty one.
  if (written == 1 && ::stat(sibling.c_str(), &info) == 0 && info.st_size > 0) {
    // umask can be read only by setting it, so it is set to 0 and put back at once. mkstemp
    // creates files with mode 0600; with a mask of 022 the chmod below gives the usual 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(sibling.c_str(), 0666 & ~mask) == 0 && ::rename(sibling.c_str(), destination.c_str()) == 0) return 1;
  }
  ::unlink(sibling.c_str());
  return 0;
}

}  // namespace

// Null means the number is out of range. A row that can't be exported still returns a converter,
// one that reports this and fails.
QkFilterConverter QkExportConverterOf(int16_t format) {
  return format >= 0 && format < kQkExportFormatCount ? g_export[format] : nullptr;
}

QkFilterConverter QkImportConverterOf(int16_t format) {
  return format >= 0 && format < kQkImportFormatCount ? kImport[format] : nullptr;
}

// Replaces the converter of one of the two EPS rows and returns the one before it, so a caller can
// put it back later. Null as the new converter restores the row's own.
QkFilterConverter QkSetExportConverter(int16_t format, QkFilterConverter converter) {
  if (!UtlInternalReport(format == kQkExportEpsWithTiff || format == kQkExportEpsDriver,
                         "only the EPS rows take another converter"))
    return nullptr;
  QkFilterConverter previous = g_export[format];
  g_export[format] = converter ? converter : format == kQkExportEpsWithTiff ? kOwnExport4 : kOwnExport6;
  return previous;
}

// Checks the row, works out row 0 from the destination's extension, fills the options and runs the
// converter. The destination is replaced only after a conversion that succeeded.
int QkExportThroughFilter(const char* temporary, const char* destination, int16_t format) {
  if (!temporary || !destination) return 0;
  if (!UtlInternalReport(format >= 0 && format < kQkExportFormatCount, "export format out of range")) return 0;
  if (format == 0 && !QkExportFormatFromPath(destination, &format)) {
    // The dot is searched for after the last slash, so a dot in a folder name doesn't count.
    // "/a/graph.xyz" is reported as "*.XYZ"; a name without an extension fails with no message.
    const char* slash = std::strrchr(destination, '/');
    const char* dot = std::strrchr(slash ? slash + 1 : destination, '.');
    if (!dot || !dot[1]) return 0;  // no format code at all
    std::string code = dot + 1;
    for (char& c : code)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    return QkFormatNotAvailable(("*." + code).c_str());
  }
  QkFilterOptions options;
  QkFillFilterOptions(&options, QkExportFormatFlags(format));
  // Set before both calls below, since the converters for unavailable rows read it for their
  // message.
  g_dispatchRow = format;
  // A row without a converter says so before any file is made.
  if (g_export[format] == NotAvailableExport) return NotAvailableExport(temporary, destination, options);
  return ConvertIntoPlace(g_export[format], temporary, destination, options);
}

int QkImportThroughFilter(const char* source, const char* destination, int16_t format, int32_t* width,
                          int32_t* height) {
  // The sizes are cleared before the checks, so a caller that passed both pointers finds zeros
  // after any failure up to the conversion.
  if (width) *width = 0;
  if (height) *height = 0;
  if (!source || !destination || !width || !height) return 0;
  if (!UtlInternalReport(format >= 0 && format < kQkImportFormatCount, "import format out of range")) return 0;
  QkFilterOptions options;
  QkFillFilterOptions(&options, 0);
  g_dispatchRow = format;
  if (!kImport[format](source, destination, options)) return 0;
  // Raster formats succeed with the size left at 0 by 0; QkBitmapFileSize can read it from the BMP
  // that was written.
  if (!QkImportFormatIsVector(format)) return 1;
  // ImportPlaceable writes the plain bits without the header, so for WMF only the source still has
  // the box and units. The other vector formats are measured from the placeable file they wrote.
  return QkPlaceableMetafileSize(QkImportFormatIsWmf(format) ? source : destination, width, height);
}

// ---------------------------------------------------------------- readers

namespace {

struct PlaceableHeader {
  RECT box;
  UINT unitsPerInch;
};

// Joins two bytes, low byte first; callers convert to int16_t where the value can be negative.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The header of a placeable file, refused with a report when it has not
// the key or gives no units per inch. The checksum is not checked.
bool ReadPlaceableHeader(const char* path, const std::vector<uint8_t>& bytes, PlaceableHeader* header) {
  std::string name = path ? path : "";
  // The placeable header is 22 bytes long, so a file of that size or less has no picture after it.
  // This check also covers the fixed offsets read below.
  if (bytes.size() <= 22) {
    QkReportFormat("The placeable metafile " + name + " holds no picture.");
    return false;
  }
  // The key is 0x9AC6CDD7 with its low word first, so the file begins with the bytes D7 CD C6 9A.
  if (Word(&bytes[0]) != 0xCDD7 || Word(&bytes[2]) != 0x9AC6) {
    QkReportFormat("The file " + name + " is not a placeable metafile.");
    return false;
  }
  header->box = {int16_t(Word(&bytes[6])), int16_t(Word(&bytes[8])), int16_t(Word(&bytes[10])),
                 int16_t(Word(&bytes[12]))};
  header->unitsPerInch = Word(&bytes[14]);
  // QkPlaceableMetafileSize divides by this value, so zero must be refused here.
  if (header->unitsPerInch == 0) {
    QkReportFormat("The placeable metafile " + name + " gives no units per inch.");
    return false;
  }
  return true;
}

}  // namespace

int QkReadPlaceableMetafile(HMETAFILE* metafile, RECT* box, UINT* unitsPerInch, const char* path) {
  if (!UtlInternalReport(metafile && box && unitsPerInch && path, "no place for the metafile")) return 0;
  std::vector<uint8_t> bytes;
  if (!QkReadWholeFile(path, &bytes)) return 0;
  PlaceableHeader header{};
  if (!ReadPlaceableHeader(path, bytes, &header)) return 0;
  // SetMetaFileBits gets the plain metafile, so the 22 header bytes are left out. The caller's
  // variables are written only after this has succeeded and stay unchanged on failure.
  HMETAFILE made = SetMetaFileBits(std::vector<BYTE>(bytes.begin() + 22, bytes.end()));
  if (!made) return 0;
  *metafile = made;
  *box = header.box;
  *unitsPerInch = header.unitsPerInch;
  return 1;
}

// Gives the size in hundredths of a millimetre, 2540 to the inch, from the header alone without
// loading the picture.
int QkPlaceableMetafileSize(const char* path, int32_t* width, int32_t* height) {
  if (!path || !width || !height) return 0;
  std::vector<uint8_t> bytes(23);
  // The header and one byte more: a file of the header alone holds no picture.
  int32_t got = 0;
  {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    got = int32_t(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
  }
  // Cut to what was really read, so that the header check sees a short file as short instead of a
  // buffer padded with zeros.
  bytes.resize(size_t(got));
  PlaceableHeader header{};
  if (!ReadPlaceableHeader(path, bytes, &header)) return 0;
  // The box may run in either direction, so the absolute difference is used: from -100 to 1340 is
  // 1440 units, which at 1440 units per inch gives 2540.
  int32_t w = std::abs(int32_t(header.box.right) - header.box.left);
  int32_t h = std::abs(int32_t(header.box.bottom) - header.box.top);
  *width = int32_t(int64_t(w) * 2540 / header.unitsPerInch);
  *height = int32_t(int64_t(h) * 2540 / header.unitsPerInch);
  return 1;
}

// Gives a BMP's size in hundredths of a millimetre from its pixels and pixels per metre: 3779
// pixels at 3779 per metre are 100000, one metre.
int QkBitmapFileSize(const char* path, int32_t* width, int32_t* height) {
  if (!path || !width || !height) return 0;
  uint8_t h[40];
  // Offset 14 skips the file header, so the positions below count from the start of the 40-byte
  // bitmap header: width at 4, height at 8, resolution at 24 and 28.
  if (!QkReadFileBytes(path, h, sizeof h, 14)) return 0;
  auto le32 = [&](int at) {
    return int32_t(uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 | uint32_t(h[at + 3]) << 24);
  };
  int64_t biWidth = le32(4), biHeight = le32(8), x = le32(24), y = le32(28);
  // If either resolution is missing, both are replaced by the screen's dpi, or by 96 when that
  // can't be had. This also keeps the divisions below from dividing by zero.
  if (x < 1 || y < 1) {
    HDC screen = CreateCompatibleDC(0);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) DeleteDC(screen);
    x = y = QkPixelsPerMetreOfDpi(dpi > 0 ? dpi : 96);
  }
  // A top-down bitmap gives its height as a negative number.
  *width = int32_t(100000 * biWidth / x);
  *height = int32_t(100000 * (biHeight < 0 ? -biHeight : biHeight) / y);
  return 1;
}

int QkReadFileBytes(const char* path, void* buffer, size_t count, int32_t offset) {
  // A null buffer is accepted only when no bytes are asked for.
  if (!path || (!buffer && count)) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  // An offset below 1 reads from the start of the file. Fewer bytes than asked for count as
  // failure, though the buffer may already be partly filled.
  bool ok = std::fseek(file, offset < 1 ? 0 : offset, SEEK_SET) == 0 && std::fread(buffer, 1, count, file) == count;
  std::fclose(file);
  return ok ? 1 : 0;
}
