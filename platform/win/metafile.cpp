// The metafile recorder: metafile DCs write standard Windows 3.x records, and
// the bits of metafiles and placeable files.
#include <algorithm>
#include <cstring>

#include "font_internal.h"

namespace win {

// Record functions of the Windows metafile format.
enum : uint16_t {
  kMetaEof = 0x0000,
  kMetaSelectObject = 0x012D,
  kMetaSelectClipRegion = 0x012C,
  kMetaDeleteObject = 0x01F0,
  kMetaCreatePen = 0x02FA,
  kMetaCreateBrush = 0x02FC,
  kMetaCreateFont = 0x02FB,
  kMetaCreatePatternBrush = 0x0142,
  kMetaCreateRegion = 0x06FF,
  kMetaExtTextOut = 0x0A32,
  kMetaStretchDib = 0x0F43,
};

namespace {

// The format counts in 16-bit words, so this is a header of 18 bytes.
constexpr int kHeaderWords = 9;

// Never destroyed: a metafile DC still open at exit leaves it last.
std::vector<DCObj*>& Recorders() {
  static auto* recorders = new std::vector<DCObj*>;
  return *recorders;
}

// A slot for an object: the lowest free one, as players fill their tables.
int FreeSlot(MetaRecorder& m) {
  auto it = std::find(m.objects.begin(), m.objects.end(), HGDIOBJ(0));
  if (it != m.objects.end()) return static_cast<int>(it - m.objects.begin());
  m.objects.push_back(0);
  return static_cast<int>(m.objects.size() - 1);
}

int SlotOf(const MetaRecorder& m, HGDIOBJ object) {
  auto it = std::find(m.objects.begin(), m.objects.end(), object);
  return it == m.objects.end() ? -1 : static_cast<int>(it - m.objects.begin());
}

// Packs bytes into words, low byte first; an odd last byte gets a zero above it. The bytes 41 42
// 43 (hex) become 0x4241 and 0x0043.
void AddBytes(std::vector<int>& params, const BYTE* bytes, size_t count) {
  for (size_t i = 0; i < count; i += 2)
    params.push_back(bytes[i] | (i + 1 < count ? bytes[i + 1] << 8 : 0));
}

// A COLORREF goes out as two words: green and red, then blue with a cleared high byte.
void AddColor(std::vector<int>& params, COLORREF c) {
  params.push_back(static_cast<int>(c & 0xFFFF));
  params.push_back(static_cast<int>((c >> 16) & 0xFF));
}

// The creation record of a pen, brush or font.
bool CreationRecord(HGDIOBJ object, uint16_t* function, std::vector<int>* params) {
  switch (KindOf(object)) {
    case Kind::Pen: {
      const LOGPEN& p = Get<PenObj>(object, Kind::Pen)->log;
      *function = kMetaCreatePen;
      *params = {static_cast<int>(p.lopnStyle), p.lopnWidth.x, 0};
      AddColor(*params, p.lopnColor);
      return true;
    }
    case Kind::Brush: {
      const BrushObj& b = *Get<BrushObj>(object, Kind::Brush);
      if (b.log.lbStyle == BS_PATTERN) {
        *function = kMetaCreatePatternBrush;
        *params = {static_cast<int>(BS_DIBPATTERN), static_cast<int>(DIB_RGB_COLORS)};
        // The pattern travels as a device-independent bitmap inside the record, so playback
        // doesn't depend on any bitmap of this process.
        std::vector<BYTE> dib = DibFromImage(*b.pattern, b.patternMono);
        AddBytes(*params, dib.data(), dib.size());
        return true;
      }
      *function = kMetaCreateBrush;
      *params = {static_cast<int>(b.log.lbStyle)};
      AddColor(*params, b.log.lbColor);
      // The last word has a meaning for hatched brushes alone, so other styles write 0.
      params->push_back(b.log.lbStyle == BS_HATCHED ? b.log.lbHatch : 0);
      return true;
    }
    case Kind::Font: {
      const LOGFONT& l = Get<FontObj>(object, Kind::Font)->log;
      *function = kMetaCreateFont;
      *params = {l.lfHeight, l.lfWidth, l.lfEscapement, l.lfOrientation, l.lfWeight};
      // AddBytes joins these eight bytes in pairs, which gives the four words that follow the
      // weight in the record.
      const BYTE flags[8] = {l.lfItalic,        l.lfUnderline,     l.lfStrikeOut, l.lfCharSet,
                             l.lfOutPrecision, l.lfClipPrecision, l.lfQuality,   l.lfPitchAndFamily};
      AddBytes(*params, flags, 8);
      // The face with its terminator, padded to a whole word.
      size_t length = strnlen(l.lfFaceName, LF_FACESIZE - 1);
      // "Arial" with its zero byte is 6 bytes, so 3 words; "Symbol" is 7 bytes, padded to 4 words.
      std::vector<BYTE> face(l.lfFaceName, l.lfFaceName + length);
      face.push_back(0);
      AddBytes(*params, face.data(), face.size());
      return true;
    }
    default: return false;
  }
}

// Windows 3.x text is one byte per character: code points below 256 are
// their own byte (0x80-0x9F read as Windows-1252), and the Windows-1252
// characters above give their code.
BYTE TextByte(char32_t c) {
  static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (c < 0x100) return static_cast<BYTE>(c);
  // Each match gives the code's place in the table: 0x201C is entry 19, hence 0x93. The zero
  // entries can't match, as c is at least 0x100 here.
  for (int i = 0; i < 32; ++i)
    if (high[i] == c) return static_cast<BYTE>(0x80 + i);
  return '?';
}

// Written byte by byte, so the result is little-endian whatever the machine's own byte order.
void PutWord(std::vector<BYTE>& out, uint16_t v) {
  out.push_back(static_cast<BYTE>(v & 0xFF));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void PutDword(std::vector<BYTE>& out, uint32_t v) {
  PutWord(out, static_cast<uint16_t>(v & 0xFFFF));
  PutWord(out, static_cast<uint16_t>(v >> 16));
}
uint16_t Word(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const BYTE* p) { return Word(p) | (uint32_t(Word(p + 2)) << 16); }

}  // namespace

DCObj::~DCObj() {
  // The recorder list holds plain pointers, so a metafile DC has to leave it before its memory
  // goes; otherwise the next MetaObjectDeleted would follow a dangling pointer.
  if (meta) {
    auto& list = Recorders();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

bool Recording(const DCObj& d) { return d.meta != nullptr; }

std::vector<int> MetaPoints(std::vector<int> head, const POINT* points, int count) {
  std::vector<int> out = std::move(head);
  out.reserve(out.size() + 2 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    out.push_back(points[i].x);
    out.push_back(points[i].y);
  }
  return out;
}

void MetaWrite(DCObj& d, uint16_t function, const std::vector<int>& params) {
  MetaRecorder& m = *d.meta;
  // The size counts the record's own two size words and its function word, so a record with one
  // parameter has size 4.
  uint32_t size = 3 + static_cast<uint32_t>(params.size());
  m.words.push_back(static_cast<uint16_t>(size & 0xFFFF));
  m.words.push_back(static_cast<uint16_t>(size >> 16));
  m.words.push_back(function);
  // Each parameter keeps its low 16 bits, so -1 is stored as 0xFFFF. Wider values must be split by
  // the caller, as AddColor does.
  for (int v : params) m.words.push_back(static_cast<uint16_t>(v));
  m.maxRecord = std::max(m.maxRecord, size);
}

void MetaSelect(DCObj& d, HGDIOBJ object) {
  MetaRecorder& m = *d.meta;
  int slot = SlotOf(m, object);
  // The first selection writes the creation record as well. That record holds no slot number: a
  // player puts each new object into its lowest free slot. FreeSlot must therefore be called once
  // for each creation record, in the same order, or later selections would pick the wrong object.
  if (slot < 0) {
    uint16_t function;
    std::vector<int> params;
    if (!CreationRecord(object, &function, &params)) return;
    MetaWrite(d, function, params);
    slot = FreeSlot(m);
    m.objects[slot] = object;
  }
  MetaWrite(d, kMetaSelectObject, {slot});
}

void MetaSelectClip(DCObj& d, const QRegion* region) {
  // A region object: its header, then one scan per band of rectangles. No
  // region is the whole plane.
  QRegion r = region ? *region : QRegion(QRect(QPoint(-32768, -32768), QPoint(32766, 32766)));
  // A scan is its count of x values, top, bottom, the left and right pairs, then the count again.
  // A region from (10, 20) to (30, 40) gives 2, 20, 40, 10, 30, 2.
  std::vector<int> scans;
  int scanCount = 0, maxScan = 0;
  std::vector<QRect> rects(r.begin(), r.end());
  for (size_t i = 0; i < rects.size();) {
    size_t j = i;
    std::vector<int> xs;
    // QRegion lists its rectangles from top to bottom and from left to right within a band, so
    // those of one band are neighbours. QRect's right and bottom are inclusive, hence the added 1
    // for the edges.
    while (j < rects.size() && rects[j].top() == rects[i].top() && rects[j].bottom() == rects[i].bottom()) {
      xs.push_back(Saturate(rects[j].left()));
      xs.push_back(Saturate(int64_t(rects[j].right()) + 1));
      ++j;
    }
    int count = static_cast<int>(xs.size());
    scans.push_back(count);
    scans.push_back(Saturate(rects[i].top()));
    scans.push_back(Saturate(int64_t(rects[i].bottom()) + 1));
    scans.insert(scans.end(), xs.begin(), xs.end());
    scans.push_back(count);
    ++scanCount;
    maxScan = std::max(maxScan, count);
    i = j;
  }
  QRect box = r.boundingRect();
  // The size is in bytes: 22 for the eleven words ahead of the scans, plus two for each scan word.
  // The one-rectangle region above has six scan words, so 34.
  int size = 22 + 2 * static_cast<int>(scans.size());
  std::vector<int> params = {0, 6, 0, 0, size, scanCount, maxScan};
  if (r.isEmpty())
    params.insert(params.end(), {0, 0, 0, 0});
  else
    params.insert(params.end(), {Saturate(box.left()), Saturate(box.top()), Saturate(int64_t(box.right()) + 1),
                                 Saturate(int64_t(box.bottom()) + 1)});
  params.insert(params.end(), scans.begin(), scans.end());
  MetaRecorder& m = *d.meta;
  MetaWrite(d, kMetaCreateRegion, params);
  // The slot is looked up but no handle is stored in it, so it counts as free again, which matches
  // the deletion record written below.
  int slot = FreeSlot(m);
  MetaWrite(d, kMetaSelectClipRegion, {slot});
  // The DC keeps a copy: the metafile's region goes at once.
  MetaWrite(d, kMetaDeleteObject, {slot});
}

void MetaTextOut(DCObj& d, int x, int y, UINT options, const RECT* rect, const std::u32string& text, const int* dx) {
  std::vector<BYTE> bytes;
  // One byte per character, so the byte count matches the number of entries taken from dx, which
  // must hold one for each character.
  for (char32_t c : text) bytes.push_back(TextByte(c));
  std::vector<int> params = {y, x, static_cast<int>(bytes.size()), static_cast<int>(options)};
  // The rectangle is present in the record exactly when one of the two flags is set. Without a
  // rectangle the flags are cleared, since a player would otherwise read the text as its
  // coordinates.
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
    params.insert(params.end(), {rect->left, rect->top, rect->right, rect->bottom});
  else
    params[3] = static_cast<int>(options & ~(ETO_OPAQUE | ETO_CLIPPED));
  AddBytes(params, bytes.data(), bytes.size());
  params.insert(params.end(), dx, dx + text.size());
  MetaWrite(d, kMetaExtTextOut, params);
}

// The array r holds x, y, width and height of the destination, then the same four for the source.
// The raster operation is split with its low word first.
void MetaStretchDib(DCObj& d, const int (&r)[8], const std::vector<BYTE>& dib, DWORD rop) {
  // Source height, width, y and x, then the destination's, each pair reversed.
  std::vector<int> params = {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16),
                             static_cast<int>(DIB_RGB_COLORS), r[7], r[6], r[5], r[4], r[3], r[2], r[1], r[0]};
  AddBytes(params, dib.data(), dib.size());
  MetaWrite(d, kMetaStretchDib, params);
}

void MetaObjectDeleted(HGDIOBJ object) {
  // The object may be known to several open metafiles; each gets its own deletion record. Clearing
  // the entry frees the slot for the next object and keeps a later object with the same handle
  // value from being taken for this one.
  for (DCObj* d : Recorders()) {
    int slot = SlotOf(*d->meta, object);
    if (slot < 0) continue;
    MetaWrite(*d, kMetaDeleteObject, {slot});
    d->meta->objects[slot] = 0;
  }
}

}  // namespace win

using namespace win;

HDC CreateMetaFile(const char* file) {
  // Metafiles are recorded in memory alone, so a request for a file on disk fails.
  if (file) return 0;
  HDC handle;
  DCObj* d = NewDC(&handle);
  if (!d) return 0;
  d->meta = std::make_unique<MetaRecorder>();
  Recorders().push_back(d);
  return handle;
}

HMETAFILE CloseMetaFile(HDC dc) {
  DCObj* d = DCOf(dc);
  if (!d || !d->meta) return 0;
  // The end record goes in before the sizes are taken, because the header counts it too. An empty
  // metafile is thus 9 + 3 = 12 words long.
  MetaWrite(*d, kMetaEof, {});
  const MetaRecorder& m = *d->meta;
  auto* file = new MetaFileObj;
  std::vector<BYTE>& out = file->bits;
  out.reserve(2 * (kHeaderWords + m.words.size()));
  PutWord(out, 1);  // in memory
  PutWord(out, kHeaderWords);
  PutWord(out, 0x0300);
  PutDword(out, static_cast<uint32_t>(kHeaderWords + m.words.size()));
  // The highest number of slots in use at one time, not the number of objects created.
  PutWord(out, static_cast<uint16_t>(m.objects.size()));
  PutDword(out, m.maxRecord);
  PutWord(out, 0);
  for (uint16_t w : m.words) PutWord(out, w);
  // The reference m points into the DC, so its words must be copied before the DC is dropped.
  DropDC(dc);
  return Adopt(Kind::MetaFile, file);
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
  if (KindOf(metafile) != Kind::MetaFile) return 0;
  FreeHandle(metafile);
  return 1;
}

std::vector<BYTE> GetMetaFileBits(HMETAFILE metafile) {
  auto* m = Get<MetaFileObj>(metafile, Kind::MetaFile);
  if (!m) return {};
  // The bits move to the caller and the handle is freed, so the metafile can't be used afterwards.
  std::vector<BYTE> bits = std::move(m->bits);
  FreeHandle(metafile);
  return bits;
}

HMETAFILE SetMetaFileBits(std::vector<BYTE> bits) {
  if (bits.size() < 2 * kHeaderWords) return 0;
  const BYTE* p = bits.data();
  uint16_t type = Word(p), headerWords = Word(p + 2), version = Word(p + 4);
  // Held in 64 bits so that doubling the largest 32-bit word count can't overflow in the
  // comparison with the byte size.
  uint64_t words = Dword(p + 6);
  if ((type != 1 && type != 2) || headerWords != kHeaderWords || (version != 0x0100 && version != 0x0300) ||
      words < kHeaderWords || 2 * words > bits.size())
    return 0;
  // Bytes after the length the header states are cut off.
  bits.resize(2 * words);
  auto* file = new MetaFileObj;
  file->bits = std::move(bits);
  return Adopt(Kind::MetaFile, file);
}

namespace {
// The key takes 4 bytes, a handle 2, the box 8, the units 2, a reserved field 4 and the checksum
// 2.
constexpr size_t kPlaceableBytes = 22;

uint16_t Checksum(const BYTE* header) {
  uint16_t sum = 0;
  // The checksum is the exclusive or of the ten words before it, so it covers 20 bytes and must be
  // worked out after they are complete.
  for (int i = 0; i < 10; ++i) sum ^= Word(header + 2 * i);
  return sum;
}
}  // namespace

std::vector<BYTE> WinPlaceableBits(HMETAFILE metafile, const RECT* box, UINT unitsPerInch) {
  auto* m = Get<MetaFileObj>(metafile, Kind::MetaFile);
  // Unlike GetMetaFileBits this copies the bits, and the metafile stays valid.
  if (!m || !box) return {};
  std::vector<BYTE> out;
  PutDword(out, kPlaceableKey);
  PutWord(out, 0);
  for (int16_t v : {box->left, box->top, box->right, box->bottom}) PutWord(out, static_cast<uint16_t>(v));
  PutWord(out, static_cast<uint16_t>(unitsPerInch));
  PutDword(out, 0);
  PutWord(out, Checksum(out.data()));
  out.insert(out.end(), m->bits.begin(), m->bits.end());
  return out;
}

HMETAFILE WinReadPlaceable(const BYTE* data, size_t size, RECT* box, UINT* unitsPerInch) {
  if (!data || size <= kPlaceableBytes || Dword(data) != kPlaceableKey || Checksum(data) != Word(data + 20))
    return 0;
  // The box and units are stored after this succeeds, so a failed read leaves the caller's values
  // alone. The header's coordinates are signed 16-bit numbers, which is why they are cast back
  // from unsigned words.
  HMETAFILE m = SetMetaFileBits(std::vector<BYTE>(data + kPlaceableBytes, data + size));
  if (!m) return 0;
  if (box)
    *box = {static_cast<int16_t>(Word(data + 6)), static_cast<int16_t>(Word(data + 8)),
            static_cast<int16_t>(Word(data + 10)), static_cast<int16_t>(Word(data + 12))};
  if (unitsPerInch) *unitsPerInch = Word(data + 14);
  return m;
}
