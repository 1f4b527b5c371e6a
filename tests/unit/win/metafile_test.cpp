/*
 * Checks recording drawing calls into Windows metafiles and playing such files back. One group of
 * tests records calls and compares the resulting records word by word; the other plays recorded or
 * hand-made bytes onto a white page and looks at pixels. Two helpers connect the sides: one splits
 * metafile bytes into lists of numbers, the other builds bytes with a header from such lists.
 * Fetching the bits of a metafile uses up its handle, so tests that need it again make a new one
 * from the bytes.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "support/gui_app.h"
#include "white_page.h"
#include "win/win.h"

namespace {

// A record: its function, then its parameters as signed words.
using Record = std::vector<int>;

// Walks the records after the 18-byte header. Each begins with a 32-bit size in words that counts
// the size itself, then the function, then parameters from word 3 on. The sizes are believed as
// they stand, so this is for bytes the recorder wrote.
std::vector<Record> Records(const std::vector<BYTE>& bits) {
  auto word = [&](size_t at) { return static_cast<uint16_t>(bits[at] | (bits[at + 1] << 8)); };
  std::vector<Record> out;
  for (size_t at = 18; at + 6 <= bits.size();) {
    uint32_t size = word(at) | (uint32_t(word(at + 2)) << 16);
    Record r{word(at + 4)};
    // Sign extension lets negative coordinates appear as written in the expectations, but a word
    // such as 0xFF00 then shows as -256.
    for (uint32_t i = 3; i < size; ++i) r.push_back(static_cast<int16_t>(word(at + 2 * i)));
    out.push_back(r);
    at += 2 * size_t(size);
  }
  return out;
}

// Closes the metafile DC and gives its records without the end record.
std::vector<Record> Close(HDC mf) {
  // The end record has function 0 and no parameters. It is checked here and removed, so that
  // expectations list only what the calls wrote.
  std::vector<Record> r = Records(GetMetaFileBits(CloseMetaFile(mf)));
  EXPECT_EQ(r.back(), Record{0});
  r.pop_back();
  return r;
}

// Metafile bytes of the records, with the header's object count.
std::vector<BYTE> Bytes(const std::vector<Record>& records, int objects) {
  std::vector<uint16_t> words;
  // Starts at 3 because the end record, added below, is three words long.
  uint32_t largest = 3;
  for (const Record& r : records) {
    // The list already counts the function as its first entry, so only the two words of the size
    // are added: a rectangle with four coordinates gives 5 + 2 = 7.
    uint32_t size = static_cast<uint32_t>(r.size()) + 2;
    largest = std::max(largest, size);
    words.push_back(static_cast<uint16_t>(size));
    words.push_back(static_cast<uint16_t>(size >> 16));
    for (int v : r) words.push_back(static_cast<uint16_t>(v));
  }
  words.insert(words.end(), {3, 0, 0});
  // The total counts the nine header words as well, and is stored as a low and a high word like
  // the record sizes.
  uint32_t total = 9 + static_cast<uint32_t>(words.size());
  std::vector<uint16_t> header = {1, 9, 0x300, static_cast<uint16_t>(total), static_cast<uint16_t>(total >> 16),
                                  static_cast<uint16_t>(objects), static_cast<uint16_t>(largest),
                                  static_cast<uint16_t>(largest >> 16), 0};
  header.insert(header.end(), words.begin(), words.end());
  std::vector<BYTE> out;
  for (uint16_t w : header) {
    out.push_back(static_cast<BYTE>(w));
    out.push_back(static_cast<BYTE>(w >> 8));
  }
  return out;
}

class Page : public WhitePage {
 public:
  using WhitePage::WhitePage;
  // Makes a metafile of the bytes, plays it on the page and deletes it, returning the player's own
  // result so that tests can tell a full playback from one that stopped.
  int Play(const std::vector<BYTE>& bits) {
    HMETAFILE m = SetMetaFileBits(bits);
    EXPECT_NE(m, 0);
    int result = PlayMetaFile(dc, m);
    DeleteMetaFile(m);
    return result;
  }
};

constexpr int kCreatePen = 0x02FA, kCreateBrush = 0x02FC, kSelect = 0x012D, kDelete = 0x01F0;

// Follows the object table. The red pen takes slot 0, the hatch brush 1 and the black stock pen 2.
// Deleting the red pen frees slot 0, which the green pen then takes, and the null pen gets slot 3.
// Selecting an object again writes only a select record.
TEST(WinMetafiles, ObjectsAreWrittenWhenFirstSelectedAndDeletedThere) {
  HDC mf = CreateMetaFile(nullptr);
  HPEN red = CreatePen(PS_DASH, 3, RGB(255, 0, 0));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
  SelectObject(mf, red);
  SelectObject(mf, hatch);
  // The pen is deselected before it is deleted; the hatch brush below stays selected, and its
  // deletion leaves no record.
  SelectObject(mf, GetStockObject(BLACK_PEN));
  SelectObject(mf, red);  // written already
  SelectObject(mf, GetStockObject(BLACK_PEN));
  DeleteObject(red);
  HPEN green = CreatePen(PS_SOLID, 0, RGB(0, 255, 0));
  SelectObject(mf, green);  // takes the freed slot
  SelectObject(mf, GetStockObject(NULL_PEN));
  DeleteObject(green);
  DeleteObject(hatch);  // selected: not deleted
  HMETAFILE m = CloseMetaFile(mf);
  std::vector<BYTE> bits = GetMetaFileBits(m);
  EXPECT_EQ(GetObjectType(m), 0);  // the bits took the handle
  EXPECT_EQ(bits[10], 4);         // the table's size
  std::vector<Record> expected = {
      {kCreatePen, PS_DASH, 3, 0, 255, 0}, {kSelect, 0},   {kCreateBrush, BS_HATCHED, 0, 255, HS_CROSS},
      {kSelect, 1},                        {kCreatePen, PS_SOLID, 0, 0, 0, 0}, {kSelect, 2},
      {kSelect, 0},                        {kSelect, 2},   {kDelete, 0},
      {kCreatePen, PS_SOLID, 0, 0, -256, 0}, {kSelect, 0}, {kCreatePen, PS_NULL, 0, 0, 0, 0},
      {kSelect, 3},                        {kDelete, 0},   {0}};
  EXPECT_EQ(Records(bits), expected);
  // The earlier attempt did not destroy the selected brush, so deleting it after the metafile is
  // closed succeeds.
  EXPECT_EQ(DeleteObject(hatch), 1);
}

// Simple calls store their parameters in reverse: SetWindowOrg(1, 2) gives 2, 1. Point lists are
// the exception, with the counts first and then x before y. Colours and raster operations take two
// words, low one first, so RGB(1, 2, 3) becomes 0x0201 and 3.
TEST(WinMetafiles, CallsWriteTheirRecords) {
  POINT pts[3] = {{1, 2}, {3, 4}, {5, 6}};
  int counts[2] = {2, 1};
  struct Case {
    std::function<void(HDC)> call;
    std::vector<Record> records;
  } cases[] = {
      {[](HDC d) { SetMapMode(d, MM_ANISOTROPIC); }, {{0x0103, 8}}},
      {[](HDC d) { SetWindowOrg(d, 1, 2); }, {{0x020B, 2, 1}}},
      {[](HDC d) { SetWindowExt(d, 3, 4); }, {{0x020C, 4, 3}}},  // kept whatever the mode
      {[](HDC d) { SetViewportOrg(d, 5, 6); }, {{0x020D, 6, 5}}},
      {[](HDC d) { SetViewportExt(d, 7, 8); }, {{0x020E, 8, 7}}},
      {[](HDC d) { SetROP2(d, R2_XORPEN); }, {{0x0104, 7}}},
      {[](HDC d) { SetBkMode(d, TRANSPARENT); }, {{0x0102, 1}}},
      {[](HDC d) { SetBkColor(d, RGB(1, 2, 3)); }, {{0x0201, 0x0201, 3}}},
      {[](HDC d) { SetTextColor(d, RGB(4, 5, 6)); }, {{0x0209, 0x0504, 6}}},
      {[](HDC d) { SetTextAlign(d, TA_BASELINE); }, {{0x012E, 24}}},
      {[](HDC d) { SetPolyFillMode(d, WINDING); }, {{0x0106, 2}}},
      {[](HDC d) { SaveDC(d); RestoreDC(d, -1); }, {{0x001E}, {0x0127, -1}}},
      {[](HDC d) { MoveTo(d, 1, 2); LineTo(d, 3, 4); }, {{0x0214, 2, 1}, {0x0213, 4, 3}}},
      {[](HDC d) { Rectangle(d, 1, 2, 3, 4); }, {{0x041B, 4, 3, 2, 1}}},
      {[](HDC d) { Ellipse(d, 1, 2, 3, 4); }, {{0x0418, 4, 3, 2, 1}}},
      {[](HDC d) { RoundRect(d, 1, 2, 3, 4, 5, 6); }, {{0x061C, 6, 5, 4, 3, 2, 1}}},
      {[](HDC d) { Arc(d, 1, 2, 3, 4, 5, 6, 7, 8); }, {{0x0817, 8, 7, 6, 5, 4, 3, 2, 1}}},
      {[](HDC d) { Chord(d, 1, 2, 3, 4, 5, 6, 7, 8); }, {{0x0830, 8, 7, 6, 5, 4, 3, 2, 1}}},
      {[](HDC d) { Pie(d, 1, 2, 3, 4, 5, 6, 7, 8); }, {{0x081A, 8, 7, 6, 5, 4, 3, 2, 1}}},
      {[&](HDC d) { Polygon(d, pts, 3); }, {{0x0324, 3, 1, 2, 3, 4, 5, 6}}},
      {[&](HDC d) { Polyline(d, pts, 2); }, {{0x0325, 2, 1, 2, 3, 4}}},
      {[&](HDC d) { PolyPolygon(d, pts, counts, 2); }, {{0x0538, 2, 2, 1, 1, 2, 3, 4, 5, 6}}},
      {[](HDC d) { PatBlt(d, 1, 2, 3, 4, PATCOPY); }, {{0x061D, 0x0021, 0x00F0, 4, 3, 2, 1}}},
      {[](HDC d) { SetPixel(d, 1, 2, RGB(9, 8, 7)); }, {{0x041F, 0x0809, 7, 2, 1}}},
      {[](HDC d) { IntersectClipRect(d, 1, 2, 3, 4); }, {{0x0416, 4, 3, 2, 1}}},
      {[](HDC d) { ExcludeClipRect(d, 1, 2, 3, 4); }, {{0x0415, 4, 3, 2, 1}}},
      {[](HDC d) {
         // Filling becomes several records: the brush is created and selected, a PatBlt of width 3
         // - 1 and height 4 - 2 is written, and the previous brush is selected again. That one is
         // the white stock brush, not yet in the table, so it is created in slot 1.
         RECT r{1, 2, 3, 4};
         FillRect(d, &r, GetStockObject(BLACK_BRUSH));
       },
       {{kCreateBrush, BS_SOLID, 0, 0, 0}, {kSelect, 0}, {0x061D, 0x0021, 0x00F0, 2, 2, 2, 1},
        {kCreateBrush, BS_SOLID, -1, 255, 0}, {kSelect, 1}}},
  };
  int i = 0;
  for (const Case& c : cases) {
    HDC mf = CreateMetaFile(nullptr);
    c.call(mf);
    EXPECT_EQ(Close(mf), c.records) << "case " << i++;
  }
}

TEST(WinMetafiles, FontsAndTextCarryTheirBytes) {
  HDC mf = CreateMetaFile(nullptr);
  LOGFONT lf{};
  lf.lfHeight = -20;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfCharSet = 2;
  std::strcpy(lf.lfFaceName, "Symbol");
  HFONT f = CreateFontIndirect(&lf);
  SelectObject(mf, f);
  int dx[2] = {7, 8};
  // The length 4 counts UTF-8 bytes, but the record holds two single-byte characters and one width
  // for each. The first lies in the low byte, which makes the word 0x4180.
  ExtTextOut(mf, 1, 2, 0, nullptr, "\xE2\x82\xAC" "A", 4, dx);  // the euro sign is byte 0x80
  RECT r{1, 2, 3, 4};
  // No widths are passed, yet the record carries one, so that playback spaces the text as it was
  // measured here. The clip rectangle goes between the options and the text.
  ExtTextOut(mf, 1, 2, ETO_CLIPPED, &r, "A", 1, nullptr);  // our own advance
  int width = 0;
  GetCharWidth(mf, 'A', 'A', &width);  // as a display at 96 dpi
  SelectObject(mf, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  std::vector<Record> expected = {
      // The face with its terminator, padded to whole words.
      {0x02FB, -20, 0, 0, 0, 700, 1, 0x0200, 0, 0, 'S' | 'y' << 8, 'm' | 'b' << 8, 'o' | 'l' << 8, 0},
      {kSelect, 0},
      {0x0A32, 2, 1, 2, 0, 0x4180, 7, 8},
      {0x0A32, 2, 1, 1, ETO_CLIPPED, 1, 2, 3, 4, 'A', width},
  };
  std::vector<Record> records = Close(mf);
  // Leaves out the records of selecting the stock font and deleting ours, which another test
  // covers for pens and brushes.
  records.resize(4);
  EXPECT_EQ(records, expected);
  EXPECT_GT(width, 0);
}

// A metafile DC has no pixels, but questions about resolution and text are answered as for a
// display. GetPixel gives the value for an invalid colour.
TEST(WinMetafiles, AMetafileDCAloneAnswersAsADisplay) {
  HDC mf = CreateMetaFile(nullptr);
  EXPECT_EQ(GetDeviceCaps(mf, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(mf, TECHNOLOGY), DT_METAFILE);
  EXPECT_EQ(GetObjectType(mf), OBJ_METADC);
  TEXTMETRIC tm{};
  EXPECT_TRUE(GetTextMetrics(mf, &tm));
  EXPECT_GT(tm.tmHeight, 0);
  EXPECT_EQ(GetPixel(mf, 0, 0), 0xFFFFFFFFu);
  // The pair's clip is the attribute DC's, the metafile answering nothing.
  Page attrib(50, 40);
  CDC pair;
  pair.m_hDC = mf;
  pair.m_hAttribDC = attrib.dc;
  // This clip is only recorded. The pair asks its attribute DC, so the box stays the whole 50 by
  // 40 page and not the 5 by 5 clip.
  IntersectClipRect(mf, 0, 0, 5, 5);
  RECT box{};
  pair.GetClipBox(&box);
  EXPECT_EQ(box.right, 50);
  EXPECT_EQ(box.bottom, 40);
  DeleteMetaFile(CloseMetaFile(mf));
}

TEST(WinMetafiles, PlayingGoesThroughTheTargetsCallsAndPutsItsStateBack) {
  HDC mf = CreateMetaFile(nullptr);
  SetMapMode(mf, MM_ANISOTROPIC);
  SetWindowExt(mf, 100, 100);
  SetViewportExt(mf, 10, 10);
  SetBkColor(mf, RGB(1, 2, 3));
  HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(mf, b);
  Rectangle(mf, 0, 0, 100, 100);
  // The brush has to be deselected first, or its deletion would not be recorded.
  SelectObject(mf, GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
  std::vector<BYTE> bits = GetMetaFileBits(CloseMetaFile(mf));

  Page p(40, 40);
  HGDIOBJ pen = GetCurrentObject(p.dc, OBJ_PEN);
  EXPECT_EQ(p.Play(bits), 1);
  // The window of 100 maps onto a viewport of 10, so the rectangle covers ten pixels: (5, 5) is
  // inside and (15, 15) outside.
  EXPECT_EQ(p.At(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(p.At(15, 15), RGB(255, 255, 255));
  // Mapping mode, background colour and pen are as they were before, although the metafile changed
  // the first two.
  EXPECT_EQ(GetMapMode(p.dc), MM_TEXT);
  EXPECT_EQ(GetBkColor(p.dc), RGB(255, 255, 255));
  EXPECT_EQ(GetCurrentObject(p.dc, OBJ_PEN), pen);

  // Into a metafile: the records are recorded again, mapping included, inside
  // a saved state; what the metafile left (the stock brush it selected back)
  // is deleted at the end.
  HDC again = CreateMetaFile(nullptr);
  HMETAFILE m = SetMetaFileBits(bits);
  EXPECT_EQ(PlayMetaFile(again, m), 1);
  DeleteMetaFile(m);
  std::vector<Record> played = Close(again), original = Records(bits);
  original.pop_back();
  // At least two records more than the original: the save in front and the restore behind it.
  ASSERT_GE(played.size(), original.size() + 2);
  EXPECT_EQ(played.front(), Record{0x001E});
  // Shifted by one for the save. The first four records are the three mapping calls and the
  // background colour.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 4, played.begin() + 1));
  EXPECT_EQ(played[played.size() - 2], (Record{0x0127, -1}));
  EXPECT_EQ(played.back()[0], kDelete);
}

// Bad records are passed over and playback still ends with 1, whereas a wrong size makes the
// position of the next record unknown and stops it. The boxes show which brush was in effect:
// white means that the red one was never created or selected.
TEST(WinMetafiles, OutsideBytesAreCheckedRecordByRecord) {
  const Record red = {kCreateBrush, BS_SOLID, 255, 0, 0}, select = {kSelect, 0}, box = {0x041B, 10, 10, 0, 0};
  const Record box2 = {0x041B, 20, 20, 10, 10};
  struct Case {
    const char* what;
    std::vector<Record> records;
    int objects, result;
    COLORREF first, second;
  } cases[] = {
      {"valid", {red, select, box, box2}, 1, 1, RGB(255, 0, 0), RGB(255, 0, 0)},
      {"unknown function", {red, select, {0x0999, 1, 2}, box, box2}, 1, 1, RGB(255, 0, 0), RGB(255, 0, 0)},
      {"object index past the table", {red, {kSelect, 5}, box}, 1, 1, RGB(255, 255, 255), 0},
      {"no room in the table", {red, select, box}, 0, 1, RGB(255, 255, 255), 0},
      {"too few points", {red, select, {0x0324, 40, 0, 0}}, 1, 1, 0, 0},
      {"a brush that needs a bitmap", {{kCreateBrush, BS_PATTERN, 0, 0, 1}, select, box}, 1, 1, RGB(255, 255, 255), 0},
  };
  for (const Case& c : cases) {
    Page p(30, 30);
    EXPECT_EQ(p.Play(Bytes(c.records, c.objects)), c.result) << c.what;
    // A colour of 0 in the table means that this pixel isn't checked; the page is then compared
    // with itself.
    EXPECT_EQ(p.At(5, 5), c.first ? c.first : p.At(5, 5)) << c.what;
    if (c.second) {
      EXPECT_EQ(p.At(15, 15), c.second) << c.what;
    }
  }
  // A record below three words or past the end stops playback with 0; what
  // came before it was played.
  std::vector<BYTE> bits = Bytes({red, select, box, box2}, 1);
  // Three records stand before it after the 18-byte header: 7 words for the brush, 4 for the
  // selection and 7 for the first box, so its size is at byte 54.
  size_t fourth = 18 + 2 * (7 + 4 + 7);  // the second rectangle's size
  for (uint16_t size : {2, 200}) {
    std::vector<BYTE> bad = bits;
    // Changing the low byte is enough, as the high bytes of the size are zero already.
    bad[fourth] = static_cast<BYTE>(size);
    Page p(30, 30);
    EXPECT_EQ(p.Play(bad), 0) << size;
    EXPECT_EQ(p.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(p.At(15, 15), RGB(255, 255, 255));
  }
}

// Each case spoils one header byte. The file is 9 + 7 + 3 = 19 words long, so a total of 200 or
// one raised by 256 runs past the data, and a total of 4 is less than the header itself.
TEST(WinMetafiles, HeadersAreChecked) {
  std::vector<BYTE> good = Bytes({{0x041B, 1, 1, 0, 0}}, 0);
  EXPECT_NE(SetMetaFileBits(good), 0);
  struct Case {
    size_t at;
    BYTE value;
  } cases[] = {{0, 3}, {2, 8}, {5, 2}, {6, 200}, {7, 1}, {6, 4}};
  for (const Case& c : cases) {
    std::vector<BYTE> bad = good;
    bad[c.at] = c.value;
    EXPECT_EQ(SetMetaFileBits(bad), 0) << c.at;
  }
  // One byte less than a whole header.
  EXPECT_EQ(SetMetaFileBits(std::vector<BYTE>(good.begin(), good.begin() + 17)), 0);
}

TEST(WinMetafiles, PlaceableFilesCheckTheirKeyAndChecksum) {
  HDC mf = CreateMetaFile(nullptr);
  Rectangle(mf, 0, 0, 5, 5);
  HMETAFILE m = CloseMetaFile(mf);
  RECT box{-1, 2, 300, 400};
  std::vector<BYTE> file = WinPlaceableBits(m, &box, 455);
  // The placeable header takes 22 bytes, followed by the metafile: nine words of header, seven for
  // the rectangle and three for the end record.
  ASSERT_EQ(file.size(), 22 + 2 * size_t(9 + 7 + 3));
  RECT read{};
  UINT upi = 0;
  HMETAFILE back = WinReadPlaceable(file.data(), file.size(), &read, &upi);
  ASSERT_NE(back, 0);
  EXPECT_EQ(read.left, -1);
  EXPECT_EQ(read.bottom, 400);
  EXPECT_EQ(upi, 455u);
  EXPECT_EQ(GetMetaFileBits(back), GetMetaFileBits(m));
  // One bit is flipped in the key, in the left edge of the box and in the checksum. The changed
  // box is noticed only because the checksum no longer agrees.
  for (size_t at : {0u, 6u, 20u}) {
    std::vector<BYTE> bad = file;
    bad[at] ^= 1;
    EXPECT_EQ(WinReadPlaceable(bad.data(), bad.size(), &read, &upi), 0) << at;
  }
  // Exactly the placeable header, with no metafile behind it.
  EXPECT_EQ(WinReadPlaceable(file.data(), 22, &read, &upi), 0);
}

TEST(WinMetafiles, BitmapsAndPatternsGoAsDibs) {
  Page source(4, 4);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // The left two columns of the 4 by 4 source become blue and the others stay white.
  RECT part{0, 0, 2, 4};
  FillRect(source.dc, &part, blue);
  HDC mf = CreateMetaFile(nullptr);
  BitBlt(mf, 10, 10, 4, 4, source.dc, 0, 0, SRCCOPY);
  HBITMAP plus = LoadBitmap(0, kWinPlusBitmapId);
  HBRUSH pattern = CreatePatternBrush(plus);
  // Set before the rectangle is drawn, since a two-colour pattern takes its colours from the DC:
  // text colour for the plus sign and background colour for the rest.
  SetTextColor(mf, RGB(255, 0, 0));
  SelectObject(mf, pattern);
  // Without a pen, the pixels tested inside the rectangle come from the pattern alone.
  SelectObject(mf, GetStockObject(NULL_PEN));
  Rectangle(mf, 0, 0, 10, 10);
  SelectObject(mf, GetStockObject(WHITE_BRUSH));
  std::vector<BYTE> bits = GetMetaFileBits(CloseMetaFile(mf));
  std::vector<Record> records = Records(bits);
  // The copied bitmap comes first, then the text colour, and the pattern brush is created as
  // record 2.
  EXPECT_EQ(records[0][0], 0x0F43);
  EXPECT_EQ(records[2][0], 0x0142);
  Page p(20, 20);
  EXPECT_EQ(p.Play(bits), 1);
  EXPECT_EQ(p.At(10, 10), RGB(0, 0, 255));
  EXPECT_EQ(p.At(12, 13), RGB(255, 255, 255));
  // The plus sign in the text colour, the rest in the background colour.
  EXPECT_EQ(p.At(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(p.At(1, 1), RGB(255, 255, 255));
  DeleteObject(pattern);
  DeleteObject(plus);
  DeleteObject(blue);
}

// The clip is made of two separate parts, so a player that used only its bounding box would paint
// (15, 5) and (25, 25) as well.
TEST(WinMetafiles, ClipRegionsGoAsRegionObjects) {
  HDC mf = CreateMetaFile(nullptr);
  HRGN r = CreateRectRgn(0, 0, 10, 30);
  HRGN s = CreateRectRgn(20, 0, 30, 10);
  CombineRgn(r, r, s, RGN_OR);
  SelectClipRgn(mf, r);
  HBRUSH b = CreateSolidBrush(RGB(0, 255, 0));
  SelectObject(mf, b);
  Rectangle(mf, 0, 0, 30, 30);
  SelectClipRgn(mf, 0);
  SelectObject(mf, GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
  DeleteObject(r);
  DeleteObject(s);
  std::vector<BYTE> bits = GetMetaFileBits(CloseMetaFile(mf));
  std::vector<Record> records = Records(bits);
  EXPECT_EQ(records[0][0], 0x06FF);
  EXPECT_EQ(records[1], (Record{0x012C, 0}));
  // The region object is deleted straight after it is selected, as the DC keeps its own copy, and
  // slot 0 is free again for the brush.
  EXPECT_EQ(records[2], (Record{kDelete, 0}));
  Page p(40, 40);
  EXPECT_EQ(p.Play(bits), 1);
  EXPECT_EQ(p.At(5, 25), RGB(0, 255, 0));
  EXPECT_EQ(p.At(25, 5), RGB(0, 255, 0));
  EXPECT_EQ(p.At(25, 25), RGB(255, 255, 255));
  EXPECT_EQ(p.At(15, 5), RGB(255, 255, 255));
}

// Both records are built by hand, so this tests the player without relying on the recorder.
TEST(WinMetafiles, ThePlayerReadsTextOutAndDibStretchBlt) {
  // TextOut: count, text, y, x.
  Record text = {0x0521, 1, 'I', 30, 5};
  // DIBStretchBlt of a 1x1 red DIB scaled to 4x4 at (20, 0).
  Record blit = {0x0B41, 0x0020, 0x00CC, 1, 1, 0, 0, 4, 4, 0, 20, 40, 0, 1, 0, 1, 0, 1, 24, 0, 0, 4, 0};
  // The twelve words from 40 on are the first 24 bytes of the 40-byte bitmap header; these eight
  // zero words complete it. The single pixel follows, padded to a row of four bytes.
  blit.resize(blit.size() + 8, 0);
  blit.push_back(0x0000);  // blue, green
  blit.push_back(0x00FF);  // red, padding
  Page p(30, 40);
  EXPECT_EQ(p.Play(Bytes({text, blit}, 0)), 1);
  EXPECT_EQ(p.At(21, 2), RGB(255, 0, 0));
  // The glyph's exact shape depends on the font, so the test only asks for more than ten black
  // pixels in the columns left of the bitmap.
  int black = 0;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 40; ++y) black += p.At(x, y) == 0;
  EXPECT_GT(black, 10);
}

}  // namespace
