// The metafile player: every record goes through the target DC's calls.
// Metafile bytes may come from files and the clipboard, so every record and
// every object index is checked before it is used.
#include <cstring>

#include "win_internal.h"

using namespace win;

namespace {

// Walks the records of a metafile in order and turns each into calls on one DC. Play sets params_
// and count_ to the current record's words, then Record picks the call by function number. Objects
// the records create go into table_ through Keep, and later records name them by slot. Play must
// run first, since it sizes the table that DeleteObjects empties.
class Player {
 public:
  // Holds a reference to the bytes, not a copy, so the vector must outlive the player.
  Player(HDC dc, const std::vector<BYTE>& bits) : dc_(dc), bits_(bits) {}

  // False when a record is malformed; playback stops there.
  bool Play() {
    // Sizes and offsets in the header count 16-bit words, so they are doubled to give byte
    // positions.
    size_t end = 2 * size_t(Dword(6));
    table_.assign(Word(10), 0);
    size_t at = 2 * size_t(Word(2));
    while (at < end) {
      // A record header is 6 bytes: a 4-byte size and a 2-byte function. With fewer left, the
      // reads below would pass the end.
      if (end - at < 6) return false;
      uint32_t size = Dword(at);
      // The size includes the 3 header words, so less than 3 would make count_ wrap around.
      // Dividing the bytes left, rather than doubling size, keeps a huge size from overflowing:
      // with 22 bytes left, a size of 11 passes and 12 fails.
      if (size < 3 || size > (end - at) / 2) return false;
      uint16_t function = Word(at + 4);
      // Function 0 ends playback with success, as does reaching the end without it.
      if (function == 0) break;
      params_ = bits_.data() + at + 6;
      count_ = size - 3;
      Record(function);
      at += 2 * size_t(size);
    }
    return true;
  }

  // Deletes what the metafile made and did not delete itself.
  void DeleteObjects() {
    // Each slot is zeroed as its object is deleted, so a second call finds nothing to do.
    // DeleteObject refuses an object still selected into a DC, so selections must be undone before
    // this runs.
    for (HGDIOBJ& h : table_)
      if (h) DeleteObject(std::exchange(h, 0));
  }

 private:
  // Reads are little-endian and unchecked; the caller makes sure that the bytes exist.
  uint16_t Word(size_t at) const { return static_cast<uint16_t>(bits_[at] | (bits_[at + 1] << 8)); }
  uint32_t Dword(size_t at) const { return Word(at) | (uint32_t(Word(at + 2)) << 16); }
  // Parameter word i of the current record as a signed number: bytes FF FF give -1. It has no
  // bounds check, so callers compare with count_ first.
  int16_t P(size_t i) const { return static_cast<int16_t>(params_[2 * i] | (params_[2 * i + 1] << 8)); }
  uint16_t U(size_t i) const { return static_cast<uint16_t>(P(i)); }
  // The low word comes first. The top byte is masked off, while Rop below keeps all 32 bits.
  COLORREF Color(size_t i) const { return (U(i) | (uint32_t(U(i + 1)) << 16)) & 0xFFFFFF; }
  DWORD Rop(size_t i) const { return U(i) | (uint32_t(U(i + 1)) << 16); }
  const BYTE* Bytes(size_t i) const { return params_ + 2 * i; }

  // Gives 0 both for an index beyond the table and for an empty slot, so callers need one test for
  // the two.
  HGDIOBJ Object(size_t i) const {
    uint16_t index = U(i);
    return index < table_.size() ? table_[index] : 0;
  }

  // Puts a new object in the lowest free slot; without one it is not kept.
  void Keep(HGDIOBJ object) {
    // A failed creation takes no slot.
    if (!object) return;
    for (HGDIOBJ& h : table_)
      if (!h) {
        // Later records refer to objects by this position, so the search order matters: with slots
        // 0 and 1 full and 0 then deleted, the next object goes into 0.
        h = object;
        return;
      }
    // The table is full, so no record could name the object and DeleteObjects would not find it;
    // it is freed here.
    DeleteObject(object);
  }

  // Reads n pairs, x before y, unlike the separate coordinates in Record, where y comes first. The
  // caller must have checked that 2 * n words follow from.
  std::vector<POINT> Points(size_t from, size_t n) const {
    std::vector<POINT> pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = {P(from + 2 * i), P(from + 2 * i + 1)};
    return pts;
  }

  // A packed DIB at word i, copied so that its structures are aligned; false
  // when the record does not hold all of it.
  bool Dib(size_t i, std::vector<uint32_t>* storage, const BITMAPINFO** info, const BYTE** bits) const {
    // Guards the unsigned subtraction below, which would wrap to a huge size.
    if (count_ < i) return false;
    size_t bytes = 2 * (count_ - i);
    if (bytes < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, Bytes(i), sizeof h);
    size_t colors = DibColorBytes(h), rows = DibBitsBytes(h);
    // The header, colour table and pixel rows must all fit in what is left of the record. A row
    // size of 0 also counts as failure.
    if (!rows || sizeof h + colors + rows > bytes) return false;
    // Rounds up to whole 32-bit units: 83 bytes take 21 units, or 84 bytes. Both output pointers
    // point into storage, so they last only as long as the caller keeps it unchanged.
    storage->assign((sizeof h + colors + rows + 3) / 4, 0);
    std::memcpy(storage->data(), Bytes(i), sizeof h + colors + rows);
    *info = reinterpret_cast<const BITMAPINFO*>(storage->data());
    *bits = reinterpret_cast<const BYTE*>(storage->data()) + sizeof h + colors;
    return true;
  }

  // The count passed on is the size of the encoded text, not length. A null dx leaves the spacing
  // to ExtTextOut.
  void Text(int x, int y, UINT options, const RECT* rect, size_t from, size_t length, const int* dx) {
    // One byte per character: each is its own code point.
    std::u32string codes(Bytes(from), Bytes(from) + length);
    std::string text = EncodeText(codes);
    ExtTextOut(dc_, x, y, options, rect, text.data(), static_cast<UINT>(text.size()), dx);
  }

  void Region() {
    // Header: next, type, count (2 words), size, scans, largest scan, box (4 words).
    if (count_ < 11) return;
    // The header fills words 0 to 10, so the first scan starts at word 11. A scan is a count, top,
    // bottom, that many x values, and the count again.
    size_t scans = U(5), at = 11;
    QRegion region;
    for (size_t s = 0; s < scans; ++s) {
      if (at + 3 > count_) return;
      size_t points = U(at);
      int top = P(at + 1), bottom = P(at + 2);
      // The x values come in left and right pairs, so an odd count is malformed. Any bad scan
      // drops the whole region and no slot is filled.
      if (points % 2 || at + 3 + points + 1 > count_) return;
      for (size_t k = 0; k < points; k += 2) {
        int left = P(at + 3 + k), right = P(at + 4 + k);
        // A scan with count 2, top 0, bottom 10 and x values 5 and 20 adds a rectangle 15 wide and
        // 10 high at (5, 0), and takes 6 words. Empty or reversed spans add nothing.
        if (right > left && bottom > top) region += QRect(left, top, right - left, bottom - top);
      }
      at += 3 + points + 1;
    }
    Keep(MakeRegionHandle(region));
  }

  // Each case checks n before reading parameters, because P, U and Color do not. A record too
  // short for its call is skipped and playback goes on; only a bad record size makes Play fail.
  // Parameters mostly stand in reverse order of the call's arguments, so Rectangle takes left from
  // P(3) and bottom from P(0).
  void Record(uint16_t function) {
    size_t n = count_;
    switch (function) {
      case 0x0201: if (n >= 2) SetBkColor(dc_, Color(0)); break;
      case 0x0209: if (n >= 2) SetTextColor(dc_, Color(0)); break;
      case 0x0102: if (n >= 1) SetBkMode(dc_, P(0)); break;
      case 0x0103: if (n >= 1) SetMapMode(dc_, P(0)); break;
      case 0x0104: if (n >= 1) SetROP2(dc_, P(0)); break;
      case 0x0106: if (n >= 1) SetPolyFillMode(dc_, P(0)); break;
      case 0x012E: if (n >= 1) SetTextAlign(dc_, U(0)); break;
      case 0x020B: if (n >= 2) SetWindowOrg(dc_, P(1), P(0)); break;
      case 0x020C: if (n >= 2) SetWindowExt(dc_, P(1), P(0)); break;
      case 0x020D: if (n >= 2) SetViewportOrg(dc_, P(1), P(0)); break;
      case 0x020E: if (n >= 2) SetViewportExt(dc_, P(1), P(0)); break;
      case 0x0213: if (n >= 2) LineTo(dc_, P(1), P(0)); break;
      case 0x0214: if (n >= 2) MoveTo(dc_, P(1), P(0)); break;
      case 0x041B: if (n >= 4) Rectangle(dc_, P(3), P(2), P(1), P(0)); break;
      case 0x0418: if (n >= 4) Ellipse(dc_, P(3), P(2), P(1), P(0)); break;
      case 0x061C: if (n >= 6) RoundRect(dc_, P(5), P(4), P(3), P(2), P(1), P(0)); break;
      case 0x0817:
      case 0x0830:
      case 0x081A: {
        if (n < 8) break;
        auto fn = function == 0x0817 ? &Arc : function == 0x0830 ? &Chord : &Pie;
        fn(dc_, P(7), P(6), P(5), P(4), P(3), P(2), P(1), P(0));
        break;
      }
      case 0x0324:
      case 0x0325: {
        // The point count is word 0 and each point takes two words, so 3 points need 7 words.
        if (n < 1 || P(0) < 0 || n < 1 + 2 * size_t(P(0))) break;
        std::vector<POINT> pts = Points(1, U(0));
        (function == 0x0324 ? &Polygon : &Polyline)(dc_, pts.data(), static_cast<int>(pts.size()));
        break;
      }
      case 0x0538: {
        if (n < 1 || P(0) < 1 || n < 1 + size_t(P(0))) break;
        size_t polygons = U(0), total = 0;
        std::vector<int> counts(polygons);
        for (size_t i = 0; i < polygons; ++i) {
          // A negative count would wrap when added to total and defeat the size check below.
          if (P(1 + i) < 0) return;
          counts[i] = P(1 + i);
          total += counts[i];
        }
        // The counts come first and the points of all polygons follow. Polygons of 3 and 4 points
        // need 1 + 2 + 14 = 17 words.
        if (n < 1 + polygons + 2 * total) break;
        std::vector<POINT> pts = Points(1 + polygons, total);
        PolyPolygon(dc_, pts.data(), counts.data(), static_cast<int>(polygons));
        break;
      }
      case 0x001E: SaveDC(dc_); break;
      case 0x0127: if (n >= 1) RestoreDC(dc_, P(0)); break;
      case 0x012D: if (n >= 1 && Object(0)) SelectObject(dc_, Object(0)); break;
      case 0x012C:
        // GetObjectType gives 0 for an empty slot, so that case is left out together with objects
        // of other kinds.
        if (n >= 1 && GetObjectType(Object(0)) == OBJ_REGION) SelectClipRgn(dc_, Object(0));
        break;
      case 0x01F0:
        if (n >= 1 && Object(0)) {
          DeleteObject(Object(0));
          table_[U(0)] = 0;
        }
        break;
      case 0x0416: if (n >= 4) IntersectClipRect(dc_, P(3), P(2), P(1), P(0)); break;
      case 0x0415: if (n >= 4) ExcludeClipRect(dc_, P(3), P(2), P(1), P(0)); break;
      case 0x061D: if (n >= 6) PatBlt(dc_, P(5), P(4), P(3), P(2), Rop(0)); break;
      case 0x041F: if (n >= 4) SetPixel(dc_, P(3), P(2), Color(0)); break;
      case 0x0A32: {
        if (n < 4) break;
        size_t length = U(2), at = 4;
        UINT options = U(3);
        RECT rect{};
        // The rectangle is in the record only when one of these options is set; it moves the text
        // from word 4 to word 8.
        bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
          if (n < at + 4) break;
          rect = {P(at), P(at + 1), P(at + 2), P(at + 3)};
          at += 4;
        }
        // Text is padded to a whole word, so 5 characters take 3 words.
        size_t words = (length + 1) / 2;
        if (n < at + words) break;
        std::vector<int> dx;
        // Spacing is used only when there is a value for every character. For 5 characters without
        // a rectangle that means 4 + 3 + 5 = 12 words; with fewer, the text is drawn without it.
        if (n >= at + words + length)
          for (size_t i = 0; i < length; ++i) dx.push_back(P(at + words + i));
        Text(P(1), P(0), options, hasRect ? &rect : nullptr, at, length, dx.empty() ? nullptr : dx.data());
        break;
      }
      case 0x0521: {
        if (n < 1) break;
        size_t length = U(0), words = (length + 1) / 2;
        // The position follows the padded text, y first. With 3 characters, y is word 3 and x is
        // word 4, so 5 words are needed.
        if (n < 1 + words + 2) break;
        Text(P(2 + words), P(1 + words), 0, nullptr, 1, length, nullptr);
        break;
      }
      case 0x02FA: {
        if (n < 5) break;
        LOGPEN pen{U(0), {P(1), P(2)}, Color(3)};
        Keep(CreatePenIndirect(&pen));
        break;
      }
      case 0x02FC: {
        if (n < 4) break;
        // Pattern brushes come only as DIBs.
        UINT style = U(0);
        // CreateBrushIndirect takes the hatch value of a BS_PATTERN brush as a bitmap handle.
        // Turning that style away here keeps a number in the record from being used as a handle.
        if (style != BS_SOLID && style != BS_HOLLOW && style != BS_HATCHED) break;
        LOGBRUSH brush{style, Color(1), P(3)};
        Keep(CreateBrushIndirect(&brush));
        break;
      }
      case 0x02FB: {
        if (n < 9) break;
        LOGFONT lf{};
        lf.lfHeight = P(0), lf.lfWidth = P(1), lf.lfEscapement = P(2), lf.lfOrientation = P(3), lf.lfWeight = P(4);
        const BYTE* b = Bytes(5);
        lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
        lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
        // The name may be short or unpadded. Copying at most LF_FACESIZE - 1 bytes into the zeroed
        // structure keeps it terminated.
        size_t faceBytes = std::min<size_t>(2 * (n - 9), LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, Bytes(9), faceBytes);
        Keep(CreateFontIndirect(&lf));
        break;
      }
      case 0x0142: {
        std::vector<uint32_t> storage;
        const BITMAPINFO* info;
        const BYTE* bits;
        // CreateDIBPatternBrushPt is given no length, so Dib must first prove that the bitmap is
        // whole.
        if (n < 2 || U(0) == BS_PATTERN || !Dib(2, &storage, &info, &bits)) break;
        Keep(CreateDIBPatternBrushPt(info, U(1)));
        break;
      }
      case 0x06FF: Region(); break;
      case 0x0F43:
      case 0x0B41: {
        // DIBStretchBlt has no usage word.
        bool stretchDib = function == 0x0F43;
        // Where the eight coordinates start. The usage word shifts them by one, so the DIB begins
        // at word 11 with it and at word 10 without.
        size_t at = stretchDib ? 3 : 2;
        std::vector<uint32_t> storage;
        const BITMAPINFO* info;
        const BYTE* bits;
        if (n < at + 8 || !Dib(at + 8, &storage, &info, &bits)) break;
        StretchDIBits(dc_, P(at + 7), P(at + 6), P(at + 5), P(at + 4), P(at + 3), P(at + 2), P(at + 1), P(at),
                      bits, info, stretchDib ? U(2) : DIB_RGB_COLORS, Rop(0));
        break;
      }
      default: break;  // a function this player does not know
    }
  }

  HDC dc_;
  const std::vector<BYTE>& bits_;
  // Indexed by the object numbers in the records; 0 marks a free slot.
  std::vector<HGDIOBJ> table_;
  // Points just past the header of the current record, with count_ words readable. Both change
  // with each record.
  const BYTE* params_ = nullptr;
  size_t count_ = 0;
};

}  // namespace

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  auto* m = Get<MetaFileObj>(metafile, Kind::MetaFile);
  DCObj* d = DCOf(dc);
  if (!m || !d) return 0;
  // The level is kept to work out how many saves to undo afterwards. If it is 3 and the metafile
  // leaves two more, 3 - 5 - 1 = -3 undoes all three.
  int saved = SaveDC(dc);
  Player player(dc, m->bits);
  // A malformed record stops playback, but what was already drawn stays, and the cleanup below
  // still runs before 0 is returned.
  bool ok = player.Play();
  // Back to the state before, whatever the metafile saved.
  if (DCObj* after = DCOf(dc)) RestoreDC(dc, saved - static_cast<int>(after->saved.size()) - 1);
  // Must follow RestoreDC: objects the metafile left selected would be refused by DeleteObject,
  // and their handles would be lost.
  player.DeleteObjects();
  return ok ? 1 : 0;
}
