// Device-independent bitmaps: reading and writing packed DIBs, and painting
// them scaled.
#include <cstring>

#include "win_internal.h"

namespace win {
namespace {

// Converts packed bitmaps to QImages and back, and paints them stretched onto a device context.
// The size functions and the decoder first pass the header through Readable, so their arithmetic
// can count on a positive width, a nonzero height and a known bit depth. DibColorBytes and
// DibBitsBytes measure the two blocks after the first 40 header bytes, and ImageFromDib decodes
// them by the same rules. StretchDIBits uses all three: a recording context gets one packed copy,
// any other the decoded image, cut, mirrored and drawn.
constexpr int kMaxDibSide = 32767;
constexpr DWORD kBitFields = 3;

// Headers of 40 bytes and the larger ones that extend them; 16 and 32 bits
// may give their channels as bit fields.
bool Readable(const BITMAPINFOHEADER& h) {
  int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 0xFFFF || h.biPlanes != 1) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == kBitFields && (bpp == 16 || bpp == 32))) return false;
  // The lower bound on the height also shuts out the most negative integer, so callers can negate
  // a negative height without overflow.
  if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 || h.biHeight < -kMaxDibSide ||
      h.biHeight > kMaxDibSide)
    return false;
  return bpp > 8 || h.biClrUsed <= (1u << bpp);
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 gives 3
// words, hence 12 bytes.
size_t RowBytes(const BITMAPINFOHEADER& h) { return ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4; }

// What lies between the first 40 bytes of the header and the colour table:
// the rest of a larger header, or the three masks after a 40-byte one.
size_t ExtraBytes(const BITMAPINFOHEADER& h) {
  // Needs a header size of at least 40, which Readable checks, or the subtraction would wrap. A
  // 124-byte header gives 84, a 40-byte one with bit fields 12, a plain 40-byte one 0.
  return (h.biSize - sizeof(BITMAPINFOHEADER)) + (h.biSize == sizeof(BITMAPINFOHEADER) && h.biCompression == kBitFields ? 12 : 0);
}

// A channel of a bit field scaled to 8 bits.
int Channel(uint32_t value, uint32_t mask) {
  // A zero mask makes the channel 0 and keeps __builtin_ctz from a zero argument, for which its
  // result is undefined.
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  uint32_t top = mask >> shift;
  // With mask 0x7C00 the shift is 10 and top is 31, so a field of 16 becomes 16 * 255 / 31 = 131,
  // and 31 becomes 255.
  return static_cast<int>(((value & mask) >> shift) * 255u / top);
}

uint32_t Mask(const BYTE* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

}  // namespace

size_t DibColorBytes(const BITMAPINFOHEADER& h) {
  if (!Readable(h)) return 0;
  size_t colors = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
  return ExtraBytes(h) + colors * sizeof(RGBQUAD);
}

size_t DibBitsBytes(const BITMAPINFOHEADER& h) {
  if (!Readable(h)) return 0;
  return RowBytes(h) * size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
}

QImage ImageFromDib(const BITMAPINFOHEADER& h, const BYTE* colors, const BYTE* bits, bool bitsOnly) {
  if (!Readable(h) || !bits) return QImage();
  int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp = h.biBitCount;
  bool topDown = h.biHeight < 0;
  size_t extra = ExtraBytes(h);
  size_t count = (DibColorBytes(h) - extra) / sizeof(RGBQUAD);
  if (bpp > 8) count = 0;  // a table beside direct colours is only advice
  const BYTE* table0 = colors + extra;
  std::vector<QRgb> table(count);
  for (size_t i = 0; i < count; ++i) table[i] = qRgb(table0[i * 4 + 2], table0[i * 4 + 1], table0[i * 4]);
  if (bpp == 1 && bitsOnly) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  uint32_t red = bpp == 16 ? 0x7C00 : 0xFF0000, green = bpp == 16 ? 0x03E0 : 0xFF00, blue = bpp == 16 ? 0x1F : 0xFF;
  if (h.biCompression == kBitFields) {
    // The masks start here in both layouts: directly after a 40-byte header, or at bytes 40 to 51
    // of a larger one.
    red = Mask(colors);
    green = Mask(colors + 4);
    blue = Mask(colors + 8);
  }
  QImage image(width, height, QImage::Format_RGB32);
  size_t rowBytes = RowBytes(h);
  for (int y = 0; y < height; ++y) {
    // A positive height means rows stored bottom first: with 10 rows, image row 0 is stored row 9.
    const BYTE* row = bits + rowBytes * size_t(topDown ? y : height - 1 - y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (bpp == 24) {
        out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
        continue;
      }
      if (bpp == 16 || bpp == 32) {
        uint32_t v = bpp == 16 ? uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8 : Mask(row + x * 4);
        out[x] = qRgb(Channel(v, red), Channel(v, green), Channel(v, blue));
        continue;
      }
      // The leftmost pixel sits in the high bits: byte 0xA3 at 4 bits gives index 10, then 3.
      unsigned index = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                                    : (row[x / 8] >> (7 - x % 8)) & 1;
      out[x] = index < table.size() ? table[index] : qRgb(0, 0, 0);
    }
  }
  return image;
}

std::vector<BYTE> DibFromImage(const QImage& image, bool mono) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = image.width();
  h.biHeight = image.height();
  h.biPlanes = 1;
  h.biBitCount = mono ? 1 : 24;
  h.biCompression = BI_RGB;
  h.biClrUsed = mono ? 2 : 0;
  size_t rowBytes = RowBytes(h);
  h.biSizeImage = static_cast<DWORD>(rowBytes * image.height());
  size_t colorBytes = mono ? 2 * sizeof(RGBQUAD) : 0;
  // The zero fill supplies the row padding, the black first table entry and the clear bits that
  // the mono loop ORs into. A mono image of 10 by 2 takes 40 + 8 + 2 * 4 = 56 bytes.
  std::vector<BYTE> out(sizeof h + colorBytes + h.biSizeImage, 0);
  std::memcpy(out.data(), &h, sizeof h);
  if (mono) {
    const BYTE white[4] = {255, 255, 255, 0};
    std::memcpy(out.data() + sizeof h + 4, white, 4);
  }
  BYTE* bits = out.data() + sizeof h + colorBytes;
  for (int y = 0; y < image.height(); ++y) {
    BYTE* row = bits + rowBytes * size_t(image.height() - 1 - y);
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = image.pixel(x, y);
      if (mono) {
        if (p & 0xFFFFFF) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else {
        row[x * 3] = static_cast<BYTE>(qBlue(p));
        row[x * 3 + 1] = static_cast<BYTE>(qGreen(p));
        row[x * 3 + 2] = static_cast<BYTE>(qRed(p));
      }
    }
  }
  return out;
}

}  // namespace win

using namespace win;

int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DCObj* d = DCOf(dc);
  if (!d || !info || !bits || usage != DIB_RGB_COLORS || wSrc <= 0 || hSrc <= 0) return 0;
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  size_t colorBytes = DibColorBytes(h), bitsBytes = DibBitsBytes(h);
  if (!bitsBytes) return 0;
  if (Traced(dc))
    Trace("gdi StretchDIBits " + Ints({xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc}) + " " +
          std::to_string(rop));
  // A recording context returns before the canvas test, so it needs no canvas. Header, masks,
  // table and bits are packed end to end.
  if (Recording(*d)) {
    std::vector<BYTE> packed(sizeof h + colorBytes + bitsBytes);
    std::memcpy(packed.data(), &h, sizeof h);
    std::memcpy(packed.data() + sizeof h, reinterpret_cast<const BYTE*>(info) + sizeof h, colorBytes);
    std::memcpy(packed.data() + sizeof h + colorBytes, bits, bitsBytes);
    MetaStretchDib(*d, {xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc}, packed, rop);
    return hSrc;
  }
  if (!d->canvas || d->canvas->closed) return 0;
  QImage image = ImageFromDib(h, reinterpret_cast<const BYTE*>(info) + sizeof h, static_cast<const BYTE*>(bits),
                              false);
  // The source rectangle counts its rows from the bottom of the bitmap.
  QRect source(xSrc, image.height() - ySrc - hSrc, wSrc, hSrc);
  QImage part = image.copy(source);
  // Both corners are mapped, so a negative extent or a flipped mapping shows as p1 before p0 and
  // mirrors the picture.
  QPoint p0 = ToDevice(*d, xDest, yDest), p1 = ToDevice(*d, xDest + wDest, yDest + hDest);
  bool mirrorX = p1.x() < p0.x(), mirrorY = p1.y() < p0.y();
  if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
  QRect to = QRect(p0, p1).normalized();
  // A QRect made from two points includes both, so 10 to 30 would be 21 wide; the size is set
  // again from the difference, 20.
  to = QRect(to.topLeft(), QSize(std::abs(p1.x() - p0.x()), std::abs(p1.y() - p0.y())));
  if (to.isEmpty()) return hSrc;
  if (d->Mono()) {
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x)
        part.setPixel(x, y, ToQColor(DeviceColor(*d, FromQRgb(part.pixel(x, y)))).rgb());
  }
  QPainter& p = d->canvas->Paint();
  if (d->hasClip)
    p.setClipRegion(d->clip);
  else
    p.setClipping(false);
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  if (!d->Vector()) {
    if (rop == SRCAND) mode = QPainter::RasterOp_SourceAndDestination;
    if (rop == SRCPAINT) mode = QPainter::RasterOp_SourceOrDestination;
    if (rop == SRCINVERT) mode = QPainter::RasterOp_SourceXorDestination;
  }
  p.setCompositionMode(mode);
  p.drawImage(to, part);
  Accumulate(*d, to);
  return hSrc;
}
