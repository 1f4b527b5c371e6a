/*
 * Checks text markup on a real GDI device context: which runs a text splits into, and the face,
 * colour, size and position they get. Parse sends a text through QkTextMarkup with Record as the
 * callback, and Record reads the face and colour while a run is being reported, before later codes
 * change them. The colour tests also draw and count pixels on the bitmap. The last two tests need
 * no surface and cover the escaping of PostScript text and the mapping of face names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qkoutline.h"
#include "support/gui_app.h"

namespace {

// A DC surface on a white bitmap, one logical unit a pixel, with Arial of
// the given height selected.
class TextSurface {
 public:
  // A negative height asks GDI for the em height instead of the cell height, so the default gives
  // 100 pixels an em.
  explicit TextSurface(int height = -100) {
    dc = CreateCompatibleDC(0);
    // A new memory DC holds a one-pixel monochrome bitmap, so a 24-bit one is needed before
    // colours can be read back.
    bm = CreateBitmap(400, 200, 1, 24, nullptr);
    old = SelectObject(dc, bm);
    RECT all{0, 0, 400, 200};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    pair.Attach(dc);
    surface = new CQkDCSurface(&pair, nullptr, 0);
    surface->AddReference();
    CQkLogicalFont f;
    f.font.lfHeight = static_cast<int16_t>(height);
    f.font.lfWeight = 400;
    std::strcpy(f.font.lfFaceName, "Arial");
    CQkGdiFont::Create(&f, &font);
    surface->SelectFont(font);
  }
  ~TextSurface() {
    // The surface goes before the font and DC it works with, and the old bitmap is selected back
    // because GDI does not delete a bitmap that is still selected.
    surface->ReleaseReference();
    QkHandOut<CQkGdiFont>(&font, nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  std::string Face() {
    CQkGdiFont* f = nullptr;
    surface->GetFont(&f);
    std::string face = f ? f->description.font.lfFaceName : "";
    QkHandOut<CQkGdiFont>(&f, nullptr);
    return face;
  }
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  CDC pair;
  CQkDCSurface* surface;
  CQkGdiFont* font = nullptr;
};

struct OutRun {
  int x, y;
  std::string text, face;
  COLORREF color;
};

struct Runs {
  TextSurface* on;
  std::vector<OutRun> runs;
};

int Record(int x, int y, const char* text, const QkRect*, void* data) {
  auto* r = static_cast<Runs*>(data);
  r->runs.push_back({x, y, text, r->on->Face(), GetTextColor(r->on->dc)});
  // With 1 returned the parse goes on to the next run.
  return 1;
}

std::vector<OutRun> Parse(TextSurface& s, const char* text) {
  Runs r{&s, {}};
  QkTextMarkup(s.surface, 0, 0, text, &Record, &r);
  return r.runs;
}

std::string Texts(const std::vector<OutRun>& runs) {
  std::string all;
  // The bar depends on the text so far: runs a and b give "a|b", but an empty first run would
  // leave no bar.
  for (const OutRun& r : runs) all += (all.empty() ? "" : "|") + r.text;
  return all;
}

TEST(TextMarkup, FaceCodesPickTheSurfacesFacesAndComeBack) {
  TextSurface s;
  CQkFaceNames faces;
  // Face digits count from one, so \3 selects names[2]. Entry 0 is filled as well, so that taking
  // \0 for an entry would show as Courier New instead of Arial.
  faces.names[0] = "Courier New";
  faces.names[2] = "Times New Roman";
  s.surface->SetFaceNames(&faces);
  std::vector<OutRun> runs = Parse(s, "a\\3b\\0c\\9d\\e");
  ASSERT_EQ(Texts(runs), "a|b|c|d|e");
  EXPECT_EQ(runs[0].face, "Arial");
  EXPECT_EQ(runs[1].face, "Times New Roman");
  EXPECT_EQ(runs[2].face, "Arial");
  EXPECT_EQ(runs[3].face, "Arial");  // \9 is read and ignored; a lone \ is dropped
  EXPECT_EQ(s.Face(), "Arial");      // the starting font is selected again
}

TEST(TextMarkup, CharacterCodesAndEscapes) {
  TextSurface s;
  struct Case {
    const char* text;
    // Expected runs are joined by Texts, so "abc" without a bar also demands that the codes did
    // not split the run. The number after a tilde is decimal, 65 being A; 4294967296 is 2 to the
    // 32nd and would wrap to 0 in 32 bits. The character after @ is taken as plain text.
    const char* runs;
  } cases[] = {
      {"~65~66", "AB"},
      {"a~0b", "ab"},                   // code 0 would end the run
      {"a~4294967296b~256c", "abc"},    // past 32 bits, past 255: ignored
      {"a~xb", "axb"},                  // no digits: the tilde is dropped
      {"@#@[@@", "#[@"},
      {"end@", "end"},
      {"~233", "\xc3\xa9"},             // inserted as the code point, in UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(Parse(s, c.text)), c.runs) << c.text;
}

TEST(TextMarkup, ColourCodesLastOnlyForTheCall) {
  TextSurface s;
  int16_t red = 12;
  s.surface->SetLineColor(&red);
  std::vector<OutRun> runs = Parse(s, "a|9b|99999999999c");
  ASSERT_EQ(Texts(runs), "a|b|c");
  EXPECT_EQ(runs[1].color, RGB(0, 0, 255));
  EXPECT_EQ(runs[2].color, RGB(255, 255, 255));  // no such colour index
  // The |10 below changes the colour in the middle of the call, so this value survives only if
  // DrawText puts it back.
  SetTextColor(s.dc, RGB(1, 2, 3));
  POINT at{10, 100};
  s.surface->DrawText("x|10y", &at, 1);
  EXPECT_EQ(GetTextColor(s.dc), RGB(1, 2, 3));
}

// The pixels of each colour a text drew on the white bitmap.
std::map<COLORREF, int> Inks(TextSurface& s) {
  std::map<COLORREF, int> inks;
  // White is left out, so an untouched bitmap gives an empty map.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      if (COLORREF c = GetPixel(s.dc, x, y); c != RGB(255, 255, 255)) ++inks[c];
  return inks;
}

TEST(DCSurfaceText, TextsTakeTheTextColourUntilItIsEnded) {
  const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
  struct Case {
    const char* what;
    std::optional<QkColorIndex> text;  // none: never set
    bool end;                          // SetTextColor(null) before drawing
    COLORREF ink;                      // 0: nothing drawn
  };
  const Case cases[] = {
      {"the line colour by default", std::nullopt, false, kRed},
      {"the text colour", 9, false, kBlue},
      {"the line colour again", 9, true, kRed},
      {"a transparent text colour draws nothing", -1, false, 0},
  };
  // Both ways through DrawText must obey the same colour rules, so the cases run without markup
  // and with it.
  for (int markup : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (markup ? ", with markup" : ""));
      TextSurface s;
      QkColorIndex red = 12;
      s.surface->SetLineColor(&red);
      if (c.text) {
        EXPECT_EQ(s.surface->SetTextColor(&*c.text), 1);
      }
      if (c.end) {
        EXPECT_EQ(s.surface->SetTextColor(nullptr), 1);
      }
      POINT at{10, 150};
      s.surface->DrawText("WM", &at, markup);
      std::map<COLORREF, int> inks = Inks(s);
      if (c.ink == 0) {
        EXPECT_TRUE(inks.empty());
      } else {
        // Looking up a colour that was not drawn adds it with a count of 0, so the next line can
        // ask for the other colour.
        EXPECT_GT(inks[c.ink], 100);
        EXPECT_EQ(inks[c.ink == kRed ? kBlue : kRed], 0);
      }
    }
  }
}

TEST(TextMarkup, WideAndBoldChangeTheFont) {
  TextSurface s;
  SIZE plain{}, wide{}, bold{};
  ASSERT_EQ(s.surface->GetTextExtent("mmm", &plain, 1), 1);
  ASSERT_EQ(s.surface->GetTextExtent("^mmm", &wide, 1), 1);
  ASSERT_EQ(s.surface->GetTextExtent("#mmm", &bold, 1), 1);
  // Half as much again is one and a half m's, more than a caret measured as plain text would add.
  EXPECT_GT(wide.cx, plain.cx * 3 / 2);
  EXPECT_GT(bold.cx, plain.cx);
  EXPECT_EQ(wide.cy, plain.cy);
}

TEST(TextMarkup, AnEmptyTextMeasuresNothingAndANullCallbackOnlyParses) {
  TextSurface s;
  // The 7s show that a failed measurement leaves the size alone. A lone "[" is a code without
  // text, so it fails like the empty string.
  SIZE size{7, 7};
  EXPECT_EQ(s.surface->GetTextExtent("", &size, 1), 0);
  EXPECT_EQ(size.cx, 7);
  EXPECT_EQ(s.surface->GetTextExtent("[", &size, 1), 0);
  EXPECT_EQ(QkTextMarkup(s.surface, 0, 0, "abc", nullptr, nullptr), 0);
  SIZE plain{};
  EXPECT_EQ(s.surface->GetTextExtent("[x]", &plain, 0), 1);  // without the flag the codes are text
  // Arial's ascent and descent at 100 pixels an em, 112 together.
  EXPECT_EQ(plain.cy, 91 + 21);
}

TEST(TextMarkup, RunsTurnAboutTheStartWithTheEscapement) {
  TextSurface s;
  CQkLogicalFont f = s.font->description;
  // Tenths of a degree: 900 is a quarter turn anticlockwise, which makes the text run upwards.
  f.font.lfEscapement = f.font.lfOrientation = 900;
  CQkGdiFont* turned = nullptr;
  ASSERT_EQ(CQkGdiFont::Create(&f, &turned), 1);
  s.surface->SelectFont(turned);
  Runs r{&s, {}};
  QkTextMarkup(s.surface, 100, 100, "ab#c", &Record, &r);
  ASSERT_EQ(Texts(r.runs), "a|b|c");  // the code forces output character by character
  // The # comes after b, so a and b both advance by their plain widths and the bold c starts at
  // their sum.
  int a = 0, b = 0;
  GetCharWidth(s.dc, 'a', 'a', &a);
  GetCharWidth(s.dc, 'b', 'b', &b);
  // Turned by -90 degrees in the text frame: x along the run becomes -y.
  EXPECT_EQ(r.runs[2].x, 100);
  EXPECT_EQ(r.runs[2].y, 100 - (a + b));
  QkHandOut<CQkGdiFont>(&turned, nullptr);
}

TEST(PostScriptText, EscapesParenthesesAndBackslashes) {
  struct Case {
    const char* text;
    int result;
    const char* out;
  } cases[] = {{"f(x)", 1, "f\\(x\\)"}, {"a\\b", 1, "a\\\\b"}, {"()", 1, "\\(\\)"}, {"abc", 0, nullptr},
               {"", 0, nullptr}};
  for (const Case& c : cases) {
    // A pointer that is not null, so the null expected for an unchanged text must have been
    // written by the call.
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(QkEscapePostScriptText(c.text, &out), c.result) << c.text;
    if (c.out) {
      ASSERT_NE(out, nullptr);
      EXPECT_STREQ(out, c.out);
    } else {
      EXPECT_EQ(out, nullptr);
    }
    UtlTaskFree(out);
  }
}

TEST(PostScriptText, MapsTheThreeFacesExactly) {
  struct Case {
    const char* face;
    const char* mapped;
  } cases[] = {{"Arial", "Helvetica"},       {"Courier New", "Courier"}, {"Times New Roman", "Times"},
               {"arial", "arial"},           {"Arial Black", "Arial Black"}, {"Symbol", "Symbol"}};
  for (const Case& c : cases) {
    char face[LF_FACESIZE] = {};
    std::strcpy(face, c.face);
    QkMapPostScriptFace(face);
    EXPECT_STREQ(face, c.mapped);
  }
  // Filled to the last byte with no terminator: the mapping must end it at index 31 and keep the
  // 31 characters before.
  char full[LF_FACESIZE];
  std::memset(full, 'x', sizeof full);
  QkMapPostScriptFace(full);
  EXPECT_EQ(full[31], 0);
  EXPECT_EQ(full[30], 'x');
}

}  // namespace
