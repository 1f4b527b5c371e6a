// Fonts: CreateFontIndirect, faces through fontconfig, realisation on
// selection, metrics and advances from FreeType, glyph outlines.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <QFont>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "font_internal.h"

namespace win {
namespace {

// Code points 0x80-0x9F read as Windows-1252; 0 where that code is unused.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Adobe Symbol encoding, codes 0x20-0xFF, as standard Unicode.
constexpr char16_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C,
    0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C,
    0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B,
    0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234,
    0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB,
    0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C,
    0x007D, 0x223C, 0,
    // 0x80-0x9F: unused
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190,
    0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026,
    0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282,
    0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0,
    0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7,
    0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC,
    0x23AD, 0};

// The cache here is weak, so it doesn't keep FreeType alive: the shared pointer in each FontFile
// does. When the last of those goes, the deleter closes the library, and a later call opens a new
// one. Returns null when FreeType can't start.
std::shared_ptr<void> Library() {
  static std::weak_ptr<void> shared;
  std::shared_ptr<void> library = shared.lock();
  if (!library) {
    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0) return nullptr;
    library = std::shared_ptr<void>(ft, [](void* p) { FT_Done_FreeType(static_cast<FT_Library>(p)); });
    shared = library;
  }
  return library;
}

// Opens each path once and keeps the file in the map, so fonts realised for different DCs share
// one face. A failed open isn't stored; the next call for that path tries again.
std::shared_ptr<FontFile> OpenFile(const std::string& path) {
  static std::map<std::string, std::shared_ptr<FontFile>> files;
  auto it = files.find(path);
  if (it != files.end()) return it->second;
  auto file = std::make_shared<FontFile>();
  file->path = path;
  file->library = Library();
  // On failure the half-built FontFile is dropped here with a null face, which its destructor
  // allows for.
  if (!file->library || FT_New_Face(static_cast<FT_Library>(file->library.get()), path.c_str(), 0, &file->face) != 0)
    return nullptr;
  FT_Face f = file->face;
  // Scale divides by upem, so it must not be zero; a face that gives no em size counts as 2048
  // units.
  file->upem = f->units_per_EM > 0 ? f->units_per_EM : 2048;
  // FreeType returns null for a table the font lacks, so each value below has a substitute from
  // the face or from a fraction of the em.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  file->ascender = hhea ? hhea->Ascender : f->ascender;
  file->descender = hhea ? hhea->Descender : f->descender;
  file->lineGap = hhea ? hhea->Line_Gap : 0;
  file->maxAdvance = hhea ? hhea->advance_Width_Max : f->max_advance_width;
  file->winAscent = os2 ? os2->usWinAscent : file->ascender;
  // The two tables differ in sign: hhea counts the descender as negative below the baseline,
  // winDescent counts it as positive. Hence the minus in the substitute.
  file->winDescent = os2 ? os2->usWinDescent : -file->descender;
  file->xAvgCharWidth = os2 ? os2->xAvgCharWidth : file->upem / 2;
  file->strikeoutPosition = os2 ? os2->yStrikeoutPosition : file->upem / 4;
  file->strikeoutSize = os2 ? os2->yStrikeoutSize : file->upem / 20;
  file->underlinePosition = f->underline_position;
  file->underlineThickness = f->underline_thickness;
  file->fixedPitch = FT_IS_FIXED_WIDTH(f);
  files[path] = file;
  return file;
}

// Our own fontconfig configuration, freed at exit.
FcConfig* Fonts() {
  // FcInitLoadConfigAndFonts hands over ownership of the configuration, and the static pointer's
  // deleter gives it back. The static is set up on the first call, so fonts installed later aren't
  // seen through it.
  static std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
  return config.get();
}

// The best TrueType file fontconfig has for the family and style.
std::string MatchFile(const std::string& family, bool bold, bool italic) {
  // The result is kept for each family and style, an empty path included, so the costly sort runs
  // once per combination.
  static std::map<std::tuple<std::string, bool, bool>, std::string> matched;
  auto key = std::make_tuple(family, bold, italic);
  auto it = matched.find(key);
  if (it != matched.end()) return it->second;
  std::string path;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(Fonts(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // FcFontSort gives a list ordered by closeness rather than one match. The loop can thus pass
  // over nearer fonts of other formats and take the first TrueType one, which may belong to
  // another family than the one asked for.
  if (FcFontSet* set = FcFontSort(Fonts(), pattern, FcFalse, nullptr, &result)) {
    for (int i = 0; i < set->nfont && path.empty(); ++i) {
      FcChar8* format = nullptr;
      FcChar8* file = nullptr;
      // Quadratic outlines only: the outline text expects them.
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
          std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0 &&
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    }
    // The file name points into this set, which is why it was copied into path before the set
    // goes.
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);
  matched[key] = path;
  return path;
}

// Either sign is enough: the symbol character set with whatever face name, or the face name Symbol
// in any letter case. RealizeFont then ignores the face name and uses its own pair of files.
bool IsSymbolFace(const LOGFONT& lf) {
  return lf.lfCharSet == SYMBOL_CHARSET || strncasecmp(lf.lfFaceName, "Symbol", LF_FACESIZE) == 0;
}

// The faces the PostScript writers name, resolved by this table rather than
// by fontconfig: kind 5 output then measures with the same files as the
// screen, whatever PostScript fonts are installed.
std::string FamilyOf(const char* face) {
  static const char* const kAliases[][2] = {
      {"Helvetica", "Liberation Sans"}, {"Times", "Liberation Serif"}, {"Courier", "Liberation Mono"}};
  for (const auto& alias : kAliases)
    if (strcasecmp(face, alias[0]) == 0) return alias[1];
  return face;
}

// Rounds to the nearest integer, halves away from zero, so -2.5 gives -3 and a negated value
// rounds to the negated result.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

char32_t Windows1252Char(unsigned code) {
  // For example 0x80 gives 0x20AC, and 0x81 gives 0 because its entry is unused. Outside this
  // range the codes up to 0xFF equal their Unicode code points.
  if (code >= 0x80 && code <= 0x9F) return kWindows1252[code - 0x80];
  return code < 0x100 ? code : 0;
}

char32_t SymbolChar(unsigned code) { return code >= 0x20 && code <= 0xFF ? kSymbol[code - 0x20] : 0; }

FontFile::~FontFile() {
  // The destructor body runs before the members are destroyed, so the face is closed while the
  // library pointer still holds FreeType open.
  if (face) FT_Done_Face(face);
}

// Maps the character first and then looks for a glyph in the font's file and in the fallback. For
// a symbol font 0x61 becomes 0x03B1; a code whose table entry is 0 is looked up unchanged. When
// neither file has the character, the result is index 0 of the font's own file, its missing-glyph
// shape.
Glyph RealFont::Lookup(char32_t code) const {
  char32_t mapped = code;
  if (symbol) {
    if (code >= 0x20 && code <= 0xFF && kSymbol[code - 0x20]) mapped = kSymbol[code - 0x20];
  } else if (code >= 0x80 && code <= 0x9F && kWindows1252[code - 0x80]) {
    mapped = kWindows1252[code - 0x80];
  }
  unsigned index = FT_Get_Char_Index(files[0]->face, mapped);
  if (index == 0 && files[1]) {
    if (unsigned other = FT_Get_Char_Index(files[1]->face, mapped)) return {1, other};
  }
  return {0, index};
}

// Advances come unscaled from FreeType and are rounded per character, so the width of a text is a
// sum of whole pixels. With an em of 16 and 2048 units per em, 1139 units make 8.9, hence 9
// pixels. If FreeType fails, units stays 0 and so does the advance.
int RealFont::Advance(char32_t code) {
  auto compute = [&](char32_t c) {
    Glyph g = Lookup(c);
    FT_Fixed units = 0;
    FT_Get_Advance(files[g.file]->face, g.index, FT_LOAD_NO_SCALE, &units);
    return Round(double(units) * Scale(g.file) * stretch);
  };
  if (code < 256) {
    // The first request below 256 fills the whole table; codes above go one by one into the map.
    // Both hold pixels for this em and stretch, so a RealFont's sizes must not change once an
    // advance has been read.
    if (!lowReady_) {
      for (char32_t c = 0; c < 256; ++c) low_[c] = static_cast<int16_t>(compute(c));
      lowReady_ = true;
    }
    return low_[code];
  }
  auto it = high_.find(code);
  if (it != high_.end()) return it->second;
  return high_[code] = compute(code);
}

// Loads the glyph in font units into the face's single glyph slot, replacing whatever was loaded
// there before. The stretch applies to x alone, and y grows upwards from the baseline. On failure
// the output values are left untouched.
bool RealFont::GlyphBox(const Glyph& g, double* x0, double* y0, double* x1, double* y1) const {
  FT_Face face = files[g.file]->face;
  if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return false;
  FT_BBox box;
  // The control box spans the off-curve points too, so it surely contains the shape but can be
  // larger than the curve itself.
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  double s = Scale(g.file);
  *x0 = box.xMin * s * stretch;
  *x1 = box.xMax * s * stretch;
  *y0 = box.yMin * s;
  *y1 = box.yMax * s;
  return true;
}

const QRawFont& RealFont::Raw(int file) {
  // Built on first use at the em size in pixels. The horizontal stretch isn't part of this font,
  // so whoever draws with it has to apply the stretch.
  if (!raw_[file].isValid())
    raw_[file] = QRawFont(QString::fromStdString(files[file]->path), em, QFont::PreferNoHinting);
  return raw_[file];
}

const QRawFont& RealFont::PageRaw(int file) {
  // Page devices embed a font only when the window system knows its file:
  // the same file through its family and style, checked by its header table.
  if (!pageRaw_[file].isValid()) {
    FT_Face face = files[file]->face;
    // Qt is asked for the font by name, without merging in other fonts, since a Glyph's index
    // means something only in the file it was looked up in.
    QFont font(QString::fromUtf8(face->family_name));
    font.setStyleName(QString::fromUtf8(face->style_name));
    font.setPixelSize(em);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    QRawFont raw = QRawFont::fromFont(font);
    FT_ULong length = 0;
    QByteArray head;
    // The first call, without a buffer, just reports the table's length; the second fills the
    // buffer of that size.
    if (FT_Load_Sfnt_Table(face, TTAG_head, 0, nullptr, &length) == 0) {
      head.resize(static_cast<qsizetype>(length));
      FT_Load_Sfnt_Table(face, TTAG_head, 0, reinterpret_cast<FT_Byte*>(head.data()), &length);
    }
    // The head table carries a checksum and the dates of the font, so equal bytes point to the
    // same file. If the tables differ, or either can't be had, the font loaded straight from the
    // file is used, and the glyph indices still fit.
    pageRaw_[file] = raw.isValid() && !head.isEmpty() && raw.fontTable("head") == head ? raw : Raw(file);
  }
  return pageRaw_[file];
}

FontObj* FontOf(HFONT font) { return Get<FontObj>(font, Kind::Font); }

// Builds the RealFont aside and stores it in the DC at the end. The sizes depend on the DC's
// extents and dpi as they are now, so after a change of font, mapping or resolution this must run
// again, or d.real be cleared for Realized to do it.
void RealizeFont(DCObj& d) {
  FontObj* obj = FontOf(d.font);
  // A handle that isn't a font falls back to the stock system font.
  if (!obj) obj = FontOf(GetStockObject(SYSTEM_FONT));
  auto f = std::make_shared<RealFont>();
  f->log = obj->log;
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  const LOGFONT& lf = f->log;
  bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  f->symbol = IsSymbolFace(lf);
  // Symbol fonts take their letters from the serif family and look in DejaVu Sans, set below as
  // the fallback, for the characters it lacks.
  std::string family = f->symbol ? "Liberation Serif" : FamilyOf(lf.lfFaceName);
  f->files[0] = OpenFile(MatchFile(family, bold, italic));
  if (!f->files[0]) f->files[0] = OpenFile(MatchFile("Liberation Sans", bold, italic));
  // With no file at all the DC is left without a realised font; Realized then returns null and the
  // text functions report failure.
  if (!f->files[0]) {
    d.real.reset();
    return;
  }
  if (f->symbol) f->files[1] = OpenFile(MatchFile("DejaVu Sans", bold, italic));
  const FontFile& file = *f->files[0];
  // Pixels per logical unit. Absolute values are taken because an extent can be negative in a
  // flipped mapping, while font sizes stay positive.
  double scaleX = std::abs(double(d.vex) / d.wex), scaleY = std::abs(double(d.vey) / d.wey);
  int em;
  // A negative height is the em height itself; a positive one is the cell height, ascent plus
  // descent, and has to be converted. With 2048 units per em, winAscent 1900 and winDescent 500, a
  // height of 20 pixels gives 20 * 2048 / 2400 = 17.07, so an em of 17. Zero asks for 12 points,
  // which is 16 pixels at 96 dpi.
  if (lf.lfHeight < 0)
    em = Round(-lf.lfHeight * scaleY);
  else if (lf.lfHeight > 0)
    em = Round(Round(lf.lfHeight * scaleY) * double(file.upem) / (file.winAscent + file.winDescent));
  else
    em = Round(12.0 * d.dpi / 72.0);
  // A height that rounds to nothing still gives one pixel, so the scale below is above zero.
  f->em = std::max(em, 1);
  f->dpi = d.dpi;
  double s = double(f->em) / file.upem;
  // A requested width is an average character width, turned into a factor on the font's natural
  // one. With 2048 units per em, an em of 16 and an average of 1024 units, the natural width is 8
  // pixels, so a request for 10 gives 1.25. Zero, or a width that rounds to zero, leaves the
  // factor at 1.
  if (lf.lfWidth != 0 && file.xAvgCharWidth > 0) {
    int width = Round(std::abs(lf.lfWidth) * scaleX);
    if (width > 0) f->stretch = width / (file.xAvgCharWidth * s);
  }
  TEXTMETRIC& tm = f->tm;
  tm.tmAscent = static_cast<int16_t>(Round(file.winAscent * s));
  tm.tmDescent = static_cast<int16_t>(Round(file.winDescent * s));
  // The height is the sum of the rounded parts, not a rounding of its own, so ascent plus descent
  // equals it exactly in pixels.
  tm.tmHeight = static_cast<int16_t>(tm.tmAscent + tm.tmDescent);
  tm.tmInternalLeading = static_cast<int16_t>(tm.tmHeight - f->em);
  // The win ascent and descent may already cover part of the line gap; what they add beyond the
  // hhea height is taken off. A gap of 200 with a win height of 2400 and an hhea height of 2300
  // leaves 100 units; a negative rest counts as 0.
  int gap = file.lineGap - (file.winAscent + file.winDescent - (file.ascender - file.descender));
  tm.tmExternalLeading = static_cast<int16_t>(Round(std::max(0, gap) * s));
  tm.tmAveCharWidth = static_cast<int16_t>(Round(file.xAvgCharWidth * s * f->stretch));
  tm.tmMaxCharWidth = static_cast<int16_t>(Round(file.maxAdvance * s * f->stretch));
  tm.tmWeight = static_cast<int16_t>(lf.lfWeight ? lf.lfWeight : FW_NORMAL);
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  // The flag's meaning is the reverse of its name in the Windows API: TMPF_FIXED_PITCH set means
  // variable pitch, so it is left out for a fixed-pitch font.
  tm.tmPitchAndFamily = static_cast<BYTE>((file.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  tm.tmCharSet = f->symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = static_cast<int16_t>(d.dpi);
  d.real = std::move(f);
}

// Realises the font on first need and reuses it from then on. The pointer belongs to the DC and
// lasts as long as d.real holds this font.
RealFont* Realized(DCObj& d) {
  if (!d.real) RealizeFont(d);
  return d.real.get();
}

}  // namespace win

using namespace win;

namespace {

// Device pixels to the DC's logical units.
int LogicalX(const DCObj& d, int px) { return RoundDiv(int64_t(px) * std::abs(d.wex), std::abs(d.vex)); }
// The inverse of the scale in RealizeFont: with a window extent of 1000 and a viewport extent of
// 500, 10 pixels are 20 units. The product is formed in 64 bits so that it can't overflow.
int LogicalY(const DCObj& d, int px) { return RoundDiv(int64_t(px) * std::abs(d.wey), std::abs(d.vey)); }

// The DC's realised font, or null when none could be had.
RealFont* FontFor(HDC dc, DCObj** out = nullptr) {
  // Callers pass a pointer they haven't initialised. It is set before the font is realised, so a
  // non-null result means that it is valid; they must test the result first.
  DCObj* d = DCOf(dc);
  if (!d) return nullptr;
  if (out) *out = d;
  return Realized(*d);
}

// Pixels to 16.16: 1.5 becomes 98304, which is 0x18000.
int32_t Fixed(double px) { return static_cast<int32_t>(std::lround(px * 65536.0)); }

void PutFixed(std::vector<BYTE>& out, int32_t v) {
  // Splits the number so that value + fract / 65536 gives it back. For -1.5 the shift rounds down:
  // value is -2 and fract is 0x8000, a half.
  FIXED f{static_cast<uint16_t>(v & 0xFFFF), static_cast<int16_t>(v >> 16)};
  const auto* b = reinterpret_cast<const BYTE*>(&f);
  out.insert(out.end(), b, b + sizeof f);
}

template <class T>
void Put(std::vector<BYTE>& out, T v) {
  const auto* b = reinterpret_cast<const BYTE*>(&v);
  out.insert(out.end(), b, b + sizeof v);
}

bool Identity(const MAT2* m) {
  auto is = [](FIXED f, int v) { return f.fract == 0 && f.value == v; };
  return m && is(m->eM11, 1) && is(m->eM12, 0) && is(m->eM21, 0) && is(m->eM22, 1);
}

// The glyph's contours in device pixels, y up.
std::vector<std::vector<OutlinePoint>> Contours(const FT_Outline& outline, double sx, double sy) {
  // FreeType stores the points of the contours in one array and gives for each contour the index
  // of its last point. Ends of 3 and 7 mean points 0 to 3 and 4 to 7. Bit 0 of a tag marks a point
  // on the curve.
  std::vector<std::vector<OutlinePoint>> contours;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    int last = outline.contours[c];
    std::vector<OutlinePoint> contour;
    for (int i = first; i <= last; ++i)
      contour.push_back({outline.points[i].x * sx, outline.points[i].y * sy, (outline.tags[i] & 1) != 0});
    // Empty contours are dropped here because NativeOutline takes indices modulo the number of
    // points, which must not be zero.
    if (!contour.empty()) contours.push_back(std::move(contour));
    first = last + 1;
  }
  return contours;
}

}  // namespace

namespace win {

std::vector<BYTE> NativeOutline(const std::vector<std::vector<OutlinePoint>>& contours) {
  std::vector<BYTE> out;
  for (const auto& contour : contours) {
    int n = static_cast<int>(contour.size());
    using Fx = std::pair<int32_t, int32_t>;
    // Points past the last are read from the beginning again.
    auto point = [&](int i) {
      const OutlinePoint& p = contour[i % n];
      return Fx{Fixed(p.x), Fixed(p.y)};
    };
    auto on = [&](int i) { return contour[i % n].on; };
    // The start: the first point when on the curve, else the on-curve point
    // after one leading off-curve point, else the midpoint of the two leading
    // off-curve points. The walk then goes round back to the start.
    Fx start;
    // The walk covers the indices from up to end, end excluded. With four points and only point 0
    // off the curve, the start is point 1 and the walk reads 2, 3 and then 4, which wraps round to
    // the leading control point 0. In the midpoint case both leading points are still read, point
    // 1 first and point 0 last.
    int from, end;
    if (on(0)) {
      start = point(0);
      from = 1, end = n;
    } else if (n > 1 && on(1)) {
      start = point(1);
      from = 2, end = n + 1;
    } else {
      Fx a = point(0), b = point(n > 1 ? 1 : 0);
      start = {static_cast<int32_t>((int64_t(a.first) + b.first) / 2),
               static_cast<int32_t>((int64_t(a.second) + b.second) / 2)};
      from = 1, end = n + 1;
    }
    // An offset rather than a pointer, since the vector may move as it grows. The size is written
    // as 0 for now and filled in once the contour's curves are there; it counts the 16 header
    // bytes as well.
    size_t header = out.size();
    Put<DWORD>(out, 0);
    Put<DWORD>(out, TT_POLYGON_TYPE);
    PutFixed(out, start.first);
    PutFixed(out, start.second);
    int i = from;
    // Each round writes one record holding the longest run of its kind. Points on, off, off, on
    // after the start give a line record with one point and a spline record with three. The line
    // back to the start isn't written, as the format closes each contour by itself.
    while (i < end) {
      std::vector<Fx> pts;
      WORD type;
      if (on(i)) {
        type = TT_PRIM_LINE;
        while (i < end && on(i)) pts.push_back(point(i++));
      } else {
        // Off-curve points and the on-curve point that ends them; the last
        // spline ends at the start.
        type = TT_PRIM_QSPLINE;
        while (i < end && !on(i)) pts.push_back(point(i++));
        pts.push_back(i < end ? point(i++) : start);
      }
      Put<WORD>(out, type);
      Put<WORD>(out, static_cast<WORD>(pts.size()));
      for (const Fx& p : pts) {
        PutFixed(out, p.first);
        PutFixed(out, p.second);
      }
    }
    DWORD cb = static_cast<DWORD>(out.size() - header);
    std::memcpy(out.data() + header, &cb, sizeof cb);
  }
  return out;
}

}  // namespace win

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return 0;
  auto* f = new FontObj;
  f->log = *font;
  // The caller's name may fill the whole array, and it is read as a C string later on.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  HFONT h = Adopt(Kind::Font, f);
  if (h && TraceOn()) {
    const LOGFONT& l = f->log;
    Trace("gdi CreateFontIndirect " +
          Ints({l.lfHeight, l.lfWidth, l.lfEscapement, l.lfOrientation, l.lfWeight, l.lfItalic, l.lfUnderline,
                l.lfStrikeOut, l.lfCharSet, l.lfOutPrecision, l.lfClipPrecision, l.lfQuality, l.lfPitchAndFamily}) +
          " \"" + l.lfFaceName + "\"");
  }
  return h;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  DCObj* d;
  RealFont* f = FontFor(dc, &d);
  if (!f || !metrics) return 0;
  // Starts from a copy so that weight, flags and character codes carry over and the DC's pixel
  // metrics stay as they are. Each size is then converted and rounded alone, so in logical units
  // ascent plus descent can miss the height by one.
  TEXTMETRIC tm = f->tm;
  tm.tmHeight = static_cast<int16_t>(LogicalY(*d, f->tm.tmHeight));
  tm.tmAscent = static_cast<int16_t>(LogicalY(*d, f->tm.tmAscent));
  tm.tmDescent = static_cast<int16_t>(LogicalY(*d, f->tm.tmDescent));
  tm.tmInternalLeading = static_cast<int16_t>(LogicalY(*d, f->tm.tmInternalLeading));
  tm.tmExternalLeading = static_cast<int16_t>(LogicalY(*d, f->tm.tmExternalLeading));
  tm.tmAveCharWidth = static_cast<int16_t>(LogicalX(*d, f->tm.tmAveCharWidth));
  tm.tmMaxCharWidth = static_cast<int16_t>(LogicalX(*d, f->tm.tmMaxCharWidth));
  *metrics = tm;
  return 1;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths) {
  DCObj* d;
  RealFont* f = FontFor(dc, &d);
  // Both ends of the range are included, so widths needs last - first + 1 entries. The upper limit
  // also keeps the loop from running on forever: with last at the largest UINT, c would wrap to 0
  // before passing it.
  if (!f || !widths || last < first || last > 0x10FFFF) return 0;
  bool pixels = std::abs(d->wex) == std::abs(d->vex);
  for (UINT c = first; c <= last; ++c) widths[c - first] = pixels ? f->Advance(c) : LogicalX(*d, f->Advance(c));
  return 1;
}

BOOL GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* widths) {
  DCObj* d;
  RealFont* f = FontFor(dc, &d);
  if (!f || !widths || last < first || last > 0x10FFFF) return 0;
  for (UINT c = first; c <= last; ++c) {
    // An empty glyph such as a blank keeps a and b at 0, so its whole advance ends up in the third
    // width.
    int advance = f->Advance(c), a = 0, b = 0;
    double x0, y0, x1, y1;
    if (f->GlyphBox(f->Lookup(c), &x0, &y0, &x1, &y1)) {
      a = static_cast<int>(std::lround(x0));
      b = static_cast<int>(std::lround(x1 - x0));
    }
    // The size is converted without its sign, so bearings of -3 and 3 pixels become opposite
    // numbers. The third width is what remains of the advance, which makes the three add up to it:
    // an advance of 9 with widths 1 and 8 leaves 0.
    int la = LogicalX(*d, std::abs(a)) * (a < 0 ? -1 : 1), lb = LogicalX(*d, b);
    widths[c - first] = {static_cast<int16_t>(la), static_cast<uint16_t>(lb),
                         static_cast<int16_t>(LogicalX(*d, advance) - la - lb)};
  }
  return 1;
}

BOOL GetTextExtentPoint(HDC dc, const char* text, int bytes, SIZE* size) {
  DCObj* d;
  RealFont* f = FontFor(dc, &d);
  if (!f || !size || bytes < 0 || (bytes > 0 && !text)) return 0;
  // The advances are added in pixels and converted once, so rounding errors don't pile up over a
  // long text. An empty text has zero width but the full height of the font.
  int width = 0;
  for (char32_t c : DecodeText(text, static_cast<size_t>(bytes))) width += f->Advance(c);
  *size = {Saturate(LogicalX(*d, width)), Saturate(LogicalY(*d, f->tm.tmHeight))};
  return 1;
}

DWORD GetGlyphOutline(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, void* buffer,
                      const MAT2* matrix) {
  RealFont* f = FontFor(dc);
  // Native outlines with the identity matrix are served, and other requests fail, a null matrix
  // among them.
  if (!f || format != GGO_NATIVE || !Identity(matrix) || character > 0x10FFFF) return GDI_ERROR;
  Glyph g = f->Lookup(character);
  FT_Face face = f->files[g.file]->face;
  if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return GDI_ERROR;
  double sy = f->Scale(g.file), sx = sy * f->stretch;
  // The points must be copied out before the metrics are worked out: Advance and GlyphBox use the
  // same face, and GlyphBox loads into the slot this outline lives in.
  std::vector<BYTE> outline = NativeOutline(Contours(face->glyph->outline, sx, sy));
  if (metrics) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A glyph without an outline reports a box of 1 by 1. The values are device pixels, not
    // logical units.
    GLYPHMETRICS m{1, 1, {0, 0}, static_cast<int16_t>(f->Advance(character)), 0};
    if (f->GlyphBox(g, &x0, &y0, &x1, &y1)) {
      // The box is widened to whole pixels on each side. For x from 0.6 to 8.2 the left edge is 0
      // and the width 9; for y from -0.2 to 11.3 the top is 12 and the height 13.
      int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::ceil(y1));
      m.gmBlackBoxX = static_cast<uint16_t>(std::max(1, static_cast<int>(std::ceil(x1)) - left));
      m.gmBlackBoxY = static_cast<uint16_t>(std::max(1, top - static_cast<int>(std::floor(y0))));
      m.gmptGlyphOrigin = {static_cast<int16_t>(left), static_cast<int16_t>(top)};
    }
    *metrics = m;
  }
  // Without a buffer the call tells how many bytes are needed, 0 for an empty glyph. The metrics
  // are already filled in by now, also when the buffer proves too small.
  if (!buffer || size == 0) return static_cast<DWORD>(outline.size());
  if (size < outline.size()) return GDI_ERROR;
  std::memcpy(buffer, outline.data(), outline.size());
  return static_cast<DWORD>(outline.size());
}

std::string WinRealizedFontFile(HDC dc) {
  RealFont* f = FontFor(dc);
  // Names the font's main file, even for a symbol font that draws some characters from its
  // fallback.
  return f ? f->files[0]->path : std::string();
}
