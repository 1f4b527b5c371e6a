// The pictures container items hold: checking packed DIBs, reading picture
// files and bytes, and drawing an item into its bounds.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QBuffer>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>

#include "qkexport.h"
#include "qkitem.h"
#include "win/paint.h"
#include "qkutl.h"

namespace {

// Reads pictures into a QkPicture, as a packed DIB or as metafile bits with an extent in
// hundredths of a millimetre, and draws container items from such data. BitsOffset is the common
// gate: the readers accept a DIB, and DrawDib paints one, only when its header, colour table and
// rows fit in the buffer. Files are first converted by the import layer into a temporary file,
// whose bytes are then checked like the others. When an item has neither DIB nor metafile but is a
// package, Draw renders an icon image and sends it down the same DIB path.
constexpr int kNotice = 10246;
constexpr int kMaxSide = 32767;
constexpr uint32_t kBitFields = 3;
constexpr size_t kFileHeader = 14;

uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int ScreenPixelsPerInch() { return WinScreenDpi(); }

// Where the bits of a sound DIB start (0 when it is not sound).
size_t BitsOffset(const BYTE* data, size_t size) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  const int bpp = h.biBitCount;
  if (h.biSize < sizeof h || h.biSize > size) return 0;
  // A negative height marks a top-down DIB and is allowed; zero is not. The side limits also keep
  // the 64-bit size arithmetic below from overflowing.
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide || h.biHeight < -kMaxSide)
    return 0;
  if (h.biPlanes != 1) return 0;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  if (h.biCompression != BI_RGB && !(h.biCompression == kBitFields && (bpp == 16 || bpp == 32))) return 0;
  const uint64_t most = bpp >= 32 ? (uint64_t(1) << 32) : (uint64_t(1) << bpp);
  if (h.biClrUsed > most) return 0;
  // A zero colour count means the full table for up to 8 bits per pixel, so 256 entries at 8 bits,
  // and no table above that.
  const uint64_t colors = h.biClrUsed ? h.biClrUsed : bpp <= 8 ? (uint64_t(1) << bpp) : 0;
  // With the plain 40-byte header the three 4-byte colour masks follow it; a longer header is
  // taken to hold them itself.
  const uint64_t masks = h.biSize == sizeof h && h.biCompression == kBitFields ? 12 : 0;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which become 8 words or 32
  // bytes.
  const uint64_t rows = (uint64_t(h.biWidth) * bpp + 31) / 32 * 4;
  const uint64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  const uint64_t offset = uint64_t(h.biSize) + masks + colors * 4;
  // The offset is tested first, because size - offset is unsigned and would wrap if the offset
  // were larger.
  if (offset > size || rows * height > size - offset) return 0;
  return static_cast<size_t>(offset);
}

std::vector<BYTE> DibOfImage(const QImage& source) {
  QImage image = source.convertToFormat(QImage::Format_RGB32);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = image.width();
  h.biHeight = image.height();
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = image.dotsPerMeterX();
  h.biYPelsPerMeter = image.dotsPerMeterY();
  const size_t row = (size_t(h.biWidth) * 24 + 31) / 32 * 4;
  // Fits 32 bits for sides up to kMaxSide: a row of 32767 pixels takes 98304 bytes, and 32767 of
  // them stay below 4 GB.
  h.biSizeImage = static_cast<DWORD>(row * size_t(h.biHeight));
  std::vector<BYTE> out(sizeof h + h.biSizeImage, 0);
  std::memcpy(out.data(), &h, sizeof h);
  for (int y = 0; y < image.height(); ++y) {
    // The height written is positive, so the rows run bottom-up: image row 0 goes into the last
    // row of the buffer. Each pixel is stored as blue, green, red.
    BYTE* to = out.data() + sizeof h + row * size_t(image.height() - 1 - y);
    const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      to[x * 3] = static_cast<BYTE>(qBlue(from[x]));
      to[x * 3 + 1] = static_cast<BYTE>(qGreen(from[x]));
      to[x * 3 + 2] = static_cast<BYTE>(qRed(from[x]));
    }
  }
  return out;
}

// A placeable metafile: bits and size from its box and units per inch.
bool ReadPlaceable(const std::vector<BYTE>& bytes, QkPicture* picture) {
  RECT box{0, 0, 0, 0};
  UINT perInch = 0;
  HMETAFILE metafile = WinReadPlaceable(bytes.data(), bytes.size(), &box, &perInch);
  if (!metafile) return false;
  // The box may be given with its corners swapped, so only the distances count.
  const int64_t w = std::abs(int64_t(box.right) - box.left), h = std::abs(int64_t(box.bottom) - box.top);
  std::vector<BYTE> bits = GetMetaFileBits(metafile);
  if (!perInch || !w || !h || bits.empty()) return false;
  picture->wmf = std::move(bits);
  // An inch is 2540 hundredths of a millimetre: a box 2880 units wide at 1440 units per inch gives
  // 5080. A tiny box can round down to 0, which the next line refuses.
  picture->extent = {static_cast<int32_t>(w * 2540 / perInch), static_cast<int32_t>(h * 2540 / perInch)};
  return picture->extent.cx > 0 && picture->extent.cy > 0;
}

}  // namespace

bool QkIsSoundDib(const BYTE* data, size_t size) { return BitsOffset(data, size) != 0; }

bool QkCheckDib(const BYTE* data, size_t size, const std::string& name) {
  if (QkIsSoundDib(data, size)) return true;
  UtlReportMessage(kNotice, "The picture in " + name + " cannot be read.", kUtlNoPosition, kUtlNoPosition);
  return false;
}

QkItemExtent QkDibExtent(const BYTE* data, size_t size) {
  if (!QkIsSoundDib(data, size)) return {};
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  int64_t x = h.biXPelsPerMeter, y = h.biYPelsPerMeter;
  // If either resolution is missing, both are replaced by the screen's, so the aspect ratio is not
  // skewed. At 96 pixels per inch this gives 3779 per metre, and a picture 96 pixels wide comes
  // out as 2540, one inch.
  if (x < 1 || y < 1) x = y = int64_t(ScreenPixelsPerInch()) * 10000 / 254;
  const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  constexpr int64_t kMost = 0x7FFFFFFF;
  return {static_cast<int32_t>(std::min(kMost, 100000 * int64_t(h.biWidth) / x)),
          static_cast<int32_t>(std::min(kMost, 100000 * height / y))};
}

int QkReadPictureBytes(const std::vector<BYTE>& bytes, const std::string& mime, QkPicture* picture) {
  if (!picture) return 0;
  *picture = QkPicture();
  // The content is looked at before the MIME type: the placeable key or the BM mark decides,
  // whatever type was named. A file with either mark that fails its check is refused, not passed
  // on to Qt.
  if (bytes.size() >= 4 && U32(bytes.data()) == 0x9AC6CDD7u) return ReadPlaceable(bytes, picture) ? 1 : 0;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    if (bytes.size() < kFileHeader + sizeof(BITMAPINFOHEADER)) return 0;
    // A BMP file is a packed DIB behind a 14-byte file header, so dropping that header leaves the
    // DIB.
    std::vector<BYTE> dib(bytes.begin() + kFileHeader, bytes.end());
    if (!QkIsSoundDib(dib.data(), dib.size())) return 0;
    picture->extent = QkDibExtent(dib.data(), dib.size());
    picture->dib = std::move(dib);
    return 1;
  }
  if (mime == "image/x-wmf" || mime == "image/wmf") {
    // A plain metafile says nothing of its size: it must be placeable.
    return 0;
  }
  // Other raster formats through Qt, within the DIB's limits.
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  QSize size = reader.size();
  // Refuses an oversized image before it is decoded. Some formats cannot tell their size in
  // advance, so the decoded image is checked again.
  if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) return 0;
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return 0;
  picture->dib = DibOfImage(image);
  picture->extent = QkDibExtent(picture->dib.data(), picture->dib.size());
  return QkIsSoundDib(picture->dib.data(), picture->dib.size()) ? 1 : 0;
}

// Through the import layer: the file's row by its content, converted into a
// temporary BMP or metafile that is read back and checked.
int QkReadPictureFile(const std::string& path, QkPicture* picture) {
  if (!picture) return 0;
  *picture = QkPicture();
  const int16_t row = QkSniffImportRow(path.c_str());
  // The system's own image files need the view's renderer.
  if (row == 0 || QkImportFormatIsImageFile(row)) return 0;
  std::string temporary;
  if (!QkMakeTempPictureFile(&temporary)) return 0;
  // Deletes the temporary file on every return from here on. It holds a reference, so the path
  // string must be declared before it and outlive it.
  struct Remove {
    const std::string& path;
    ~Remove() { unlink(path.c_str()); }
  } remove{temporary};
  int32_t width = 0, height = 0;
  if (!QkImportThroughFilter(path.c_str(), temporary.c_str(), row, &width, &height)) return 0;
  std::ifstream in(temporary, std::ios::binary);
  std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A raster result takes its extent from the DIB itself; the filter's width and height matter
  // only for vector formats.
  if (!QkImportFormatIsVector(row)) return QkReadPictureBytes(bytes, "image/bmp", picture);
  if (width <= 0 || height <= 0) return 0;
  if (QkImportFormatIsWmf(row)) {
    // The metafile is built only to prove that the bits can be read; the item keeps the raw bits.
    HMETAFILE check = SetMetaFileBits(bytes);
    if (!check) return 0;
    DeleteMetaFile(check);
    picture->wmf = std::move(bytes);
  } else if (!ReadPlaceable(bytes, picture)) {
    return 0;
  }
  // For a placeable file this replaces the extent worked out from its box with the filter's size.
  picture->extent = {width, height};
  return 1;
}

// ---------------------------------------------------------------- drawing

namespace {

int DrawDib(HDC dc, const std::vector<BYTE>& dib, const RECT& to) {
  size_t offset = BitsOffset(dib.data(), dib.size());
  if (!offset) return 0;
  // Aligned for the header's fields.
  std::vector<uint32_t> copy((dib.size() + 3) / 4);
  std::memcpy(copy.data(), dib.data(), dib.size());
  const auto* info = reinterpret_cast<const BITMAPINFO*>(copy.data());
  const BYTE* bits = reinterpret_cast<const BYTE*>(copy.data()) + offset;
  // StretchDIBits wants a positive source height, also for a top-down DIB.
  const int height = std::abs(static_cast<int>(info->bmiHeader.biHeight));
  return StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0,
                       info->bmiHeader.biWidth, height, bits, info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

int DrawMetafile(HDC dc, const std::vector<BYTE>& bits, const RECT& to) {
  HMETAFILE metafile = SetMetaFileBits(bits);
  if (!metafile) return 0;
  POINT corners[2] = {{to.left, to.top}, {to.right, to.bottom}};
  // The corners must be converted while the caller's mapping is still in force, since the viewport
  // below is set in device units.
  LPtoDP(dc, corners, 2);
  int saved = SaveDC(dc);
  // The metafile's own window records map it into the bounds.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrg(dc, corners[0].x, corners[0].y);
  SetViewportExt(dc, corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  BOOL played = PlayMetaFile(dc, metafile);
  RestoreDC(dc, saved);
  DeleteMetaFile(metafile);
  return played;
}

// The type's icon with the file name beneath, on white.
QImage PackageImage(const std::string& name, const std::string& mime, int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QMimeDatabase types;
  QMimeType type = types.mimeTypeForName(QString::fromStdString(mime));
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                                  QIcon::fromTheme("text-x-generic")));
  QPainter p(&image);
  // With a side of 96 the icon is 64 wide, starts at x 16 and y 6, and leaves 27 pixels for a name
  // in 12-pixel type.
  const int iconSide = side * 2 / 3;
  QRect iconRect((side - iconSide) / 2, side / 16, iconSide, iconSide);
  QPixmap pixmap = icon.pixmap(iconSide, iconSide);
  if (!pixmap.isNull()) {
    p.drawPixmap(iconRect, pixmap);
  } else {
    p.setPen(Qt::darkGray);
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(iconRect.adjusted(iconSide / 6, 0, -iconSide / 6, 0));
  }
  QFont font("Liberation Sans");
  font.setPixelSize(std::max(6, side / 8));
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(0, iconRect.bottom(), side, side - iconRect.bottom()), Qt::AlignHCenter | Qt::AlignVCenter,
             QString::fromStdString(name));
  return image;
}

}  // namespace

int CQkCntrGraphItem::Draw(CDC* dc, const RECT* bounds, int) {
  if (!dc || !dc->m_hDC || !bounds) return 0;
  HDC out = dc->m_hDC;
  // The two extents come packed in one value, x in the low word and y in the high word.
  const DWORD window = GetWindowExt(out);
  int drawn = 0;
  if (!dib_.empty()) {
    drawn = DrawDib(out, dib_, *bounds);
  } else if (!wmf_.empty()) {
    drawn = DrawMetafile(out, wmf_, *bounds);
  } else if (kind_ == QkItemKind::kPackage) {
    POINT corners[2] = {{bounds->left, bounds->top}, {bounds->right, bounds->bottom}};
    LPtoDP(out, corners, 2);
    // The icon image is made at about its device size, using the longer side. The clamp keeps it
    // legible when tiny and bounds the memory when the view is zoomed in.
    int side = std::clamp(static_cast<int>(std::max(std::abs(corners[1].x - corners[0].x),
                                                    std::abs(corners[1].y - corners[0].y))),
                          16, 512);
    drawn = DrawDib(out, DibOfImage(PackageImage(name_, mime_, side)), *bounds);
  }
  // Keep the window extent as it was.
  SetWindowExt(out, LOWORD_S(window), static_cast<int16_t>(window >> 16));
  return drawn;
}
