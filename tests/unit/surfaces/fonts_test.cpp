/*
 * Follows fonts and text from their description to the drawing calls they end in. The early tests
 * cover the stored form of a font, its creation and its selection into device contexts; the later
 * ones cover drawn text, rotation and the layout built from a formatted text. Results are read
 * from a GDI trace, from the bytes of a metafile or from a CallLog. SheetSurface supplies the
 * traced surface, and Source plays the formatted text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_log.h"
#include "qkrecords.h"
#include "support/gui_app.h"
#include "support/message_capture.h"

namespace {

// Where trace lines go; null while no SheetSurface lives. There is one such pointer, so only one
// SheetSurface can record at a time.
std::vector<std::string>* g_trace = nullptr;
void TraceInto(const char* line, void*) {
  if (g_trace) g_trace->push_back(line);
}

// A DC surface on a bitmap in sheet units at 96 dpi, its GDI calls traced.
class SheetSurface {
 public:
  SheetSurface() {
    dc = CreateCompatibleDC(0);
    bm = CreateBitmap(200, 200, 1, 24, nullptr);
    old = SelectObject(dc, bm);
    SetMapMode(dc, MM_ANISOTROPIC);
    // 455 units span 96 pixels, and the negative extent makes y grow upward. With the viewport
    // origin at row 200, the sheet's origin is the bottom left corner of the bitmap.
    SetWindowExt(dc, 455, -455);
    SetViewportOrg(dc, 0, 200);
    SetViewportExt(dc, 96, 96);
    pair.Attach(dc);
    surface = new CQkDCSurface(&pair, nullptr, 0);
    surface->AddReference();
    // Tracing starts last, so the set-up calls above stay out of the trace.
    g_trace = &trace;
    WinSetTraceSink(&TraceInto, nullptr);
    WinTraceDC(dc, true);
  }
  // The trace is cut first, as the vector it writes to is about to go. The surface is released
  // while its DC still exists, and the old bitmap is selected back because GDI does not delete one
  // that is still selected.
  ~SheetSurface() {
    WinSetTraceSink(nullptr, nullptr);
    g_trace = nullptr;
    surface->ReleaseReference();
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // The selected font's description.
  LOGFONT Font() {
    CQkGdiFont* f = nullptr;
    EXPECT_EQ(surface->GetFont(&f), 1);
    // Copied before the reference is dropped, since the font may go with it.
    LOGFONT lf = f ? f->description.font : LOGFONT{};
    QkHandOut<CQkGdiFont>(&f, nullptr);
    return lf;
  }
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  CDC pair;
  CQkDCSurface* surface;
  std::vector<std::string> trace;
};

// A negative height asks GDI for a character height instead of a cell height. Angles are in tenths
// of a degree, so 900 is a quarter turn.
CQkLogicalFont Arial(int height, int escapement = 0) {
  CQkLogicalFont f;
  f.font.lfHeight = static_cast<int16_t>(height);
  f.font.lfEscapement = f.font.lfOrientation = static_cast<int16_t>(escapement);
  f.font.lfWeight = 400;
  std::strcpy(f.font.lfFaceName, "Arial");
  return f;
}

TEST(LogicalFont, SerializesItsBytesAndMendsAFaceWithoutTerminator) {
  CQkLogicalFont f = Arial(-120, 900);
  f.font.lfItalic = 1;
  f.extra[0] = 0xAB;
  f.extra[93] = 0xCD;
  f.word = 0x1234;
  CArchive store;
  f.Serialize(store);
  // 50 bytes of font with the face in bytes 18 to 49, then 94 extra bytes and the two-byte word.
  ASSERT_EQ(store.Stored().size(), 146u);
  EXPECT_EQ(store.Stored()[0], 0x88);  // -120, little-endian
  EXPECT_EQ(store.Stored()[1], 0xFF);
  EXPECT_EQ(store.Stored()[145], 0x12);
  CQkLogicalFont read;
  CArchive load(store.Stored().data(), store.Stored().size());
  read.Serialize(load);
  CArchive again;
  read.Serialize(again);
  // Storing what was loaded and comparing the bytes covers every stored field at once.
  EXPECT_EQ(again.Stored(), store.Stored());

  // A face of 32 letters: its last byte becomes the terminator, the rest
  // stays as read.
  std::vector<BYTE> bytes = store.Stored();
  // Fills the whole face field, leaving no zero byte in it.
  std::memset(bytes.data() + 18, 'a', 32);
  CArchive loadLong(bytes.data(), bytes.size());
  read.Serialize(loadLong);
  EXPECT_EQ(read.font.lfFaceName[31], 0);
  EXPECT_EQ(std::string(read.font.lfFaceName), std::string(31, 'a'));
  EXPECT_EQ(read.extra[93], 0xCD);
  CQkGdiFont* made = nullptr;
  EXPECT_EQ(CQkGdiFont::Create(&read, &made), 1);
  EXPECT_EQ(std::string(made->description.font.lfFaceName).size(), 31u);
  QkHandOut<CQkGdiFont>(&made, nullptr);

  // A short archive changes nothing.
  CQkLogicalFont kept = Arial(-50);
  // One byte short. The height must stay -50 and not become the -120 at the start of the data, so
  // nothing may be assigned before the whole read has succeeded.
  CArchive shortLoad(bytes.data(), 145);
  EXPECT_THROW(kept.Serialize(shortLoad), CArchiveException);
  EXPECT_EQ(kept.font.lfHeight, -50);
}

TEST(LogicalFont, IsMadeByItsClassNameAndDuplicates) {
  const CRuntimeClass* rc = WinFindClass("CQkLogicalFont");
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->m_wSchema, 0u);
  UtlRef<CQkLogicalFont> made(static_cast<CQkLogicalFont*>(rc->m_pfnCreateObject()));
  EXPECT_EQ(made->font.lfHeight, 0);
  CQkLogicalFont f = Arial(-30);
  f.word = 7;
  UtlRef<CQkLogicalFont> copy(f.Duplicate());
  EXPECT_EQ(copy->font.lfHeight, -30);
  EXPECT_EQ(copy->word, 7);
  UtlFailNextAllocations(1);
  EXPECT_EQ(f.Duplicate(), nullptr);
  // Ends the forced failure, so that it cannot reach a later allocation or test.
  UtlFailNextAllocations(0);
}

TEST(GdiFont, AFailedCreationEmptiesTheHolder) {
  CQkLogicalFont f = Arial(-30);
  CQkGdiFont* holder = nullptr;
  // The holder has a font before the failing call; otherwise the null below would prove nothing.
  ASSERT_EQ(CQkGdiFont::Create(&f, &holder), 1);
  UtlFailNextAllocations(1);
  EXPECT_EQ(CQkGdiFont::Create(&f, &holder), 0);
  UtlFailNextAllocations(0);
  EXPECT_EQ(holder, nullptr);
}

TEST(DCSurfaceFonts, TheFirstSelectionsReplacedFontsComeBack) {
  // A metafile with a bitmap answering for it: both DCs get the font.
  HDC mf = CreateMetaFile(nullptr);
  HDC attrib = CreateCompatibleDC(0);
  HGDIOBJ before = GetCurrentObject(attrib, OBJ_FONT);
  CDC pair;
  pair.m_hDC = mf;
  pair.m_hAttribDC = attrib;
  UtlRef<CQkDCSurface> s(new CQkDCSurface(&pair, nullptr, 0));
  CQkLogicalFont a = Arial(-40), b = Arial(-60);
  CQkGdiFont *fa = nullptr, *fb = nullptr;
  CQkGdiFont::Create(&a, &fa);
  CQkGdiFont::Create(&b, &fb);
  EXPECT_EQ(s->SelectFont(fa), 1);
  EXPECT_EQ(s->SelectFont(fb), 1);
  EXPECT_EQ(GetCurrentObject(mf, OBJ_FONT), fb->handle);
  EXPECT_EQ(GetCurrentObject(attrib, OBJ_FONT), fb->handle);
  EXPECT_GT(fb->metrics.tmHeight, fa->metrics.tmHeight);
  // Selecting null brings back the font from before the first selection, not fa, which fb
  // replaced. Both contexts must get theirs.
  EXPECT_EQ(s->SelectFont(nullptr), 1);
  EXPECT_EQ(GetCurrentObject(attrib, OBJ_FONT), before);
  EXPECT_EQ(GetCurrentObject(mf, OBJ_FONT), before);
  EXPECT_EQ(s->GetFont(nullptr), 0);
  s->SelectFont(fa);
  s->ReleaseDC();  // selects null first
  EXPECT_EQ(GetCurrentObject(attrib, OBJ_FONT), before);
  QkHandOut<CQkGdiFont>(&fa, nullptr);
  QkHandOut<CQkGdiFont>(&fb, nullptr);
  DeleteMetaFile(CloseMetaFile(mf));
  DeleteDC(attrib);
}

TEST(DCSurfaceText, DrawTextPutsTheDCBackAndNeedsALineColour) {
  SheetSurface t;
  CQkLogicalFont f = Arial(-100);
  CQkGdiFont* font = nullptr;
  CQkGdiFont::Create(&f, &font);
  t.surface->SelectFont(font);
  // The surface keeps its own reference, so the test can drop this one and still draw.
  QkHandOut<CQkGdiFont>(&font, nullptr);
  QkColorIndex none = -1, red = 12;
  t.surface->SetLineColor(&none);
  t.trace.clear();
  POINT at{100, 100};
  t.surface->DrawText("A", &at, 0);
  // With line colour -1 the text is skipped before any GDI call, even the ones that set the DC up.
  EXPECT_TRUE(t.trace.empty());
  t.surface->SetLineColor(&red);
  t.trace.clear();
  t.surface->DrawText("A", &at, 0);
  // Three settings, the text, then the same three undone in reverse order, so the caller's DC ends
  // as it began.
  std::vector<std::string> expected = {"gdi SetBkMode TRANSPARENT", "gdi SetTextAlign 24", "gdi SetTextColor ff0000",
                                       "gdi ExtTextOut 100 100 0 \"A\" 66", "gdi SetTextColor 000000",
                                       "gdi SetTextAlign 1", "gdi SetBkMode OPAQUE"};
  EXPECT_EQ(t.trace, expected);
}

TEST(DCSurfaceText, MetafileKindsWriteRotatedTextWithYDown) {
  HDC mf = CreateMetaFile(nullptr);
  HDC attrib = CreateCompatibleDC(0);
  CDC pair;
  pair.m_hDC = mf;
  pair.m_hAttribDC = attrib;
  pair.SetMapMode(MM_ANISOTROPIC);
  pair.SetWindowOrg(0, 1000);
  // The negative extent makes y grow upward; the text is expected under a mapping with y downward.
  pair.SetWindowExt(2000, -1000);
  UtlRef<CQkDCSurface> s(new CQkDCSurface(&pair, nullptr, 0));
  s->SetOutputKind(kQkOutputMetafile);
  CQkLogicalFont f = Arial(-100, 900);
  CQkGdiFont* font = nullptr;
  CQkGdiFont::Create(&f, &font);
  s->SelectFont(font);
  POINT at{300, 200};
  s->DrawText("A", &at, 0);
  s->ReleaseDC();
  std::vector<BYTE> bits = GetMetaFileBits(CloseMetaFile(mf));
  // The records from the text's window origin on, as function and words.
  std::vector<std::vector<int>> records;
  // The records start after the 18-byte header. Each opens with its size in 16-bit words, itself
  // included, followed by the function number and its arguments.
  for (size_t p = 18; p + 6 <= bits.size();) {
    auto word = [&](size_t i) { return static_cast<int16_t>(bits[p + 2 * i] | (bits[p + 2 * i + 1] << 8)); };
    uint32_t size = static_cast<uint16_t>(word(0));
    std::vector<int> r;
    // The function number is kept unsigned to match the hexadecimal constants; the arguments are
    // signed, so -100 reads as -100.
    for (uint32_t i = 2; i < size; ++i) r.push_back(i == 2 ? static_cast<uint16_t>(word(i)) : word(i));
    records.push_back(r);
    p += 2 * size_t(size);
  }
  // Finds the first record from the given index on that begins with these words, or gives
  // records.size(). A shorter record never matches, because std::equal also compares the lengths.
  auto find = [&](std::vector<int> start, size_t from) {
    for (size_t i = from; i < records.size(); ++i)
      if (std::equal(start.begin(), start.end(), records[i].begin(), records[i].begin() + std::min(start.size(), records[i].size())))
        return i;
    return records.size();
  };
  size_t origin = find({0x020B, 0, 0}, 3);
  ASSERT_LT(origin, records.size());
  // Arguments are stored last one first, so this is a width of 2000 and a height of 1000, positive
  // while the text is written.
  EXPECT_EQ(records[origin + 1], (std::vector<int>{0x020C, 1000, 2000}));
  // The escapement of 900 is written as -900, because turning the y axis over reverses the sense
  // of rotation.
  size_t font2 = find({0x02FB, -100, 0, -900, -900}, origin);
  size_t text = find({0x0A32, 800, 300}, origin);  // y' = 1000 - 200
  size_t back = find({0x020B, 1000, 0}, origin);
  EXPECT_LT(font2, text);
  EXPECT_LT(text, back);
  EXPECT_EQ(records[back + 1], (std::vector<int>{0x020C, -1000, 2000}));
  QkHandOut<CQkGdiFont>(&font, nullptr);
  DeleteDC(attrib);
}

TEST(TextLayout, PointsAreTurnedAboutTheOrigin) {
  QkRect box{0, 0, 1000, 500};
  POINT origin{0, 0};
  POINT upright = CQkTextElement::Place(100, 50, &box, &origin, 0);
  POINT turned = CQkTextElement::Place(100, 50, &box, &origin, 900);
  // Heights count down from the top of the box: 500 - 50 = 450.
  EXPECT_EQ(upright.x, 100);
  EXPECT_EQ(upright.y, 450);
  // A quarter turn takes (100, 450) to (-450, 100); -449 is what the conversion to whole units
  // yields, and the test pins it.
  EXPECT_EQ(turned.x, -449);
  EXPECT_EQ(turned.y, 100);
}

TEST(TextLayout, StylesMakeTheirFonts) {
  // The style's angle and the drawing angle add up within a full turn and change sign: 3500 + 200
  // = 3700, which is 100, so the escapement is -100. At 455 units to the inch, 12 points are 75.8
  // units, expected as -75. Flag 0x10 gives about half of that, and flag 2 the weight 700.
  struct Case {
    int16_t flags, size, angle, drawAngle, height, escapement, weight;
  } cases[] = {
      {0x10, 12, 0, 0, -38, 0, 400},
      {0, 12, 300, 0, -75, -300, 400},
      {2, 12, 3500, 200, -75, -100, 700},
  };
  for (const Case& c : cases) {
    SheetSurface t;
    CQkTextStyle style;
    style.face = "Arial";
    style.flags = c.flags, style.size = c.size, style.angle = c.angle;
    QkTextDrawState state;
    QkRect box{0, 0, 100, 100};
    POINT origin{0, 0};
    style.Draw(&state, t.surface, &box, &origin, c.drawAngle);
    LOGFONT lf = t.Font();
    EXPECT_EQ(lf.lfHeight, c.height) << c.flags;
    EXPECT_EQ(lf.lfEscapement, c.escapement) << c.angle;
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_EQ(lf.lfCharSet, 1);
    EXPECT_EQ(lf.lfClipPrecision, 16);
  }
}

// A formatted text given as items.
class Source : public CQkTextSource {
 public:
  std::vector<std::pair<int16_t, const void*>> items;
  std::vector<int> results;
  // Keeps the callback's answer for each item and goes on after a 0, so a test can see which item
  // was refused.
  void EnumerateItems(QkTextItemCallback callback, void* data) override {
    for (auto& [type, item] : items) results.push_back(callback(type, item, 0, 0, data));
  }
};

TEST(TextLayout, BuildsElementsFromTwips) {
  QkTextBoxItem box{0, 0, 2880, 1439};
  QkTextLineItem line{1440, 0, 1439, 0, 3};
  QkTextStringItem text{0, 1440, 0, "I"};
  QkTextStyleItem style{"Arial", 0, 24, 0};
  Source source;
  // The box only sets the extent and the null item adds nothing, so style, text and line make the
  // three elements.
  source.items = {{1, &box}, {5, &style}, {4, &text}, {3, &line}, {2, nullptr}};
  CQkTextElementList list;
  EXPECT_EQ(list.Build(nullptr), 0);
  ASSERT_EQ(list.Build(&source), 1);
  EXPECT_EQ(list.GetCount(), 3);
  // A build without a source fails but leaves the elements of the last good one in place.
  EXPECT_EQ(list.Build(nullptr), 0);
  EXPECT_EQ(list.GetCount(), 3);
  int16_t w, h;
  list.GetExtent(&w, &h);
  // 1440 twips make 455 units: 2880 gives 910, and 1439 gives 454.7, cut to 454.
  EXPECT_EQ(w, 910);
  EXPECT_EQ(h, 454);

  // The text at (0, 455) in the layout, 545 on the sheet; the line from 455
  // to 454, solid, with its width and colour 0.
  UtlRef<CallLog> log(new CallLog);
  QkRect at{0, 0, 1000, 1000};
  POINT origin{0, 0};
  EXPECT_EQ(list.Draw(log.get(), &at, &origin, 0), 1);
  std::vector<std::string> expected = {"SelectFont 1",   "SetLineColor 0", "DrawText I 0 545 0",
                                       "SetLineColor 0", "SetLineWidth 3", "SetLineStyle 1",
                                       "MoveTo 455 1000", "LineTo 454 1000"};
  EXPECT_EQ(log->calls, expected);
}

TEST(TextLayout, LineElementsDrawWithTheSolidStyle) {
  SheetSurface t;
  CQkTextLineElement line;
  line.x1 = 0, line.y1 = 10, line.x2 = 100, line.y2 = 10;
  line.color = 12;
  QkTextDrawState state;
  QkRect box{0, 0, 200, 200};
  POINT origin{0, 0};
  line.Draw(&state, t.surface, &box, &origin, 0);
  ASSERT_FALSE(t.trace.empty());
  // The line lies 10 below the top of a box 200 high, so it is drawn at y 190.
  EXPECT_EQ(t.trace.back(), "gdi LineTo 100 190");
  EXPECT_NE(std::find(t.trace.begin(), t.trace.end(), "gdi CreatePen PS_INSIDEFRAME 0 ff0000"), t.trace.end());
}

TEST(TextLayout, AnItemThatCannotBeMadeIsShownAndSkipped) {
  MessageCapture capture;
  QkTextStringItem text{0, 0, 0, "I"};
  Source source;
  source.items = {{4, &text}};
  CQkTextElementList list;
  // Makes the element's allocation fail; the failure is switched off again right after Build,
  // before the checks allocate.
  UtlFailNextAllocations(1);
  list.Build(&source);
  UtlFailNextAllocations(0);
  EXPECT_EQ(source.results, std::vector<int>{0});
  EXPECT_EQ(list.GetCount(), 0);
  // Stops the test if nothing was reported, since Last() needs a message.
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 45504);
}

}  // namespace
