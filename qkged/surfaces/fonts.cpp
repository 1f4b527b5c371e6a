// Logical fonts, GDI fonts, and the device-context surface's font selection
// and plain text.
#include <cstring>
#include <new>

#include "qksurface.h"

// ---------------------------------------------------------------- logical fonts

CQkLogicalFont::CQkLogicalFont() = default;

CQkLogicalFont::CQkLogicalFont(const CQkLogicalFont& other) : CQkObject(), CQkTaskAllocated() { *this = other; }

CQkLogicalFont& CQkLogicalFont::operator=(const CQkLogicalFont& other) {
  font = other.font;
  std::memcpy(extra, other.extra, sizeof extra);
  word = other.word;
  return *this;
}

CQkLogicalFont* CQkLogicalFont::Duplicate() const {
  try {
    return new CQkLogicalFont(*this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

void Put16(BYTE*& p, uint16_t v) {
  *p++ = static_cast<BYTE>(v & 0xFF);
  *p++ = static_cast<BYTE>(v >> 8);
}
uint16_t Get16(const BYTE*& p) {
  uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
  p += 2;
  return v;
}

// The LOGFONT's 16-bit fields, then its bytes and face as they are.
constexpr size_t kFieldBytes = 10, kFlagBytes = 8;

void* NewLogicalFont() { return new CQkLogicalFont; }

struct RegisterLogicalFont {
  RegisterLogicalFont() { WinRegisterClass(&CQkLogicalFont::runtimeClass); }
  ~RegisterLogicalFont() { WinUnregisterClass(&CQkLogicalFont::runtimeClass); }
} g_registerLogicalFont;

}  // namespace

const CRuntimeClass CQkLogicalFont::runtimeClass = {"CQkLogicalFont", sizeof(CQkLogicalFont), 0, &NewLogicalFont};

void CQkLogicalFont::Serialize(CArchive& archive) {
  BYTE bytes[kSerializedBytes];
  if (archive.IsStoring()) {
    BYTE* p = bytes;
    for (int16_t v : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
      Put16(p, static_cast<uint16_t>(v));
    std::memcpy(p, &font.lfItalic, kFlagBytes);
    p += kFlagBytes;
    std::memcpy(p, font.lfFaceName, LF_FACESIZE);
    p += LF_FACESIZE;
    std::memcpy(p, extra, kExtraBytes);
    p += kExtraBytes;
    Put16(p, word);
    archive.Write(bytes, sizeof bytes);
    return;
  }
  archive.ReadAll(bytes, sizeof bytes);
  const BYTE* p = bytes;
  LOGFONT read{};
  int16_t* fields[] = {&read.lfHeight, &read.lfWidth, &read.lfEscapement, &read.lfOrientation, &read.lfWeight};
  for (int16_t* f : fields) *f = static_cast<int16_t>(Get16(p));
  std::memcpy(&read.lfItalic, p, kFlagBytes);
  p += kFlagBytes;
  std::memcpy(read.lfFaceName, p, LF_FACESIZE);
  p += LF_FACESIZE;
  // The face is used as a string everywhere: one without its terminator
  // would be read past its 32 bytes.
  if (!std::memchr(read.lfFaceName, 0, LF_FACESIZE)) read.lfFaceName[LF_FACESIZE - 1] = 0;
  font = read;
  std::memcpy(extra, p, kExtraBytes);
  p += kExtraBytes;
  word = Get16(p);
  static_assert(kFieldBytes + kFlagBytes + LF_FACESIZE == sizeof(LOGFONT));
}

// ---------------------------------------------------------------- GDI fonts

CQkGdiFont::~CQkGdiFont() {
  if (handle) DeleteObject(handle);
}

int CQkGdiFont::Create(const CQkLogicalFont* font, CQkGdiFont** holder) {
  if (!holder) return 0;
  try {
    auto* made = new CQkGdiFont;
    QkHandOut(holder, made);
    if (font) {
      made->description = *font;
      made->handle = CreateFontIndirect(&font->font);
    }
    if (made->handle) return 1;
  } catch (const std::bad_alloc&) {
  }
  QkHandOut<CQkGdiFont>(holder, nullptr);
  return 0;
}

// ---------------------------------------------------------------- the surface's fonts

int CQkDCSurface::SelectFont(CQkGdiFont* font) {
  if (!current_) return 0;
  HDC out = dc_.m_hDC, attrib = dc_.m_hAttribDC;
  if (font) {
    HFONT oldAttrib = ::SelectObject(attrib, font->handle);
    HFONT oldOut = out != attrib ? ::SelectObject(out, font->handle) : oldAttrib;
    ::GetTextMetrics(attrib, &font->metrics);
    if (!fontsReplaced_) {
      fontsReplaced_ = true;
      replacedAttribFont_ = oldAttrib;
      replacedOutFont_ = oldOut;
    }
  } else if (fontsReplaced_) {
    ::SelectObject(attrib, replacedAttribFont_);
    if (out != attrib) ::SelectObject(out, replacedOutFont_);
    fontsReplaced_ = false;
    replacedAttribFont_ = replacedOutFont_ = 0;
  }
  QkHandOut(&font_, font);
  return 1;
}

int CQkDCSurface::GetFont(CQkGdiFont** holder) {
  if (!current_) return 0;
  if (holder) QkHandOut(holder, font_);
  return font_ ? 1 : 0;
}

// ---------------------------------------------------------------- plain text
// Markup text comes with its parser; until then a markup flag draws and
// measures the text as it stands.

void CQkDCSurface::DrawText(const std::string& text, const POINT* baseline, int) {
  if (!current_ || !font_ || lineColor_ < 0) return;
  int mode = dc_.SetBkMode(TRANSPARENT);
  UINT align = dc_.SetTextAlign(TA_BASELINE);
  COLORREF color = dc_.SetTextColor(ColorIndexToRGB(lineColor_));
  POINT at = baseline ? *baseline : POINT{0, 0};
  DrawTextRun(at.x, at.y, text);
  if (current_) dc_.SetTextColor(color);
  dc_.SetTextAlign(align);
  dc_.SetBkMode(mode);
}

int CQkDCSurface::GetTextExtent(const std::string& text, SIZE* size, int) {
  if (!current_ || !font_ || !size) return 0;
  UINT align = dc_.SetTextAlign(TA_BASELINE);
  SIZE extent{};
  int ok = dc_.GetTextExtent(text.data(), static_cast<int>(text.size()), &extent);
  dc_.SetTextAlign(align);
  if (!ok) return 0;
  *size = {extent.cx, static_cast<int16_t>(font_->metrics.tmAscent + font_->metrics.tmDescent)};
  return 1;
}

int CQkDCSurface::GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) {
  SIZE size{};
  if (!first || !second || !GetTextExtent(text, &size, markup)) return 0;
  *first = {0, static_cast<int16_t>(-font_->metrics.tmDescent)};
  *second = {size.cx, font_->metrics.tmAscent};
  return 1;
}

int CQkDCSurface::DrawTextRun(int x, int y, const std::string& text) {
  if (!current_ || !font_) return 0;
  UtlRef<CQkGdiFont> font(font_);
  int escapement = font->description.font.lfEscapement;
  DWORD origin = dc_.GetWindowOrg(), extent = dc_.GetWindowExt();
  int ox = LOWORD_S(origin), oy = HIWORD_S(origin), ex = LOWORD_S(extent), ey = HIWORD_S(extent);
  // One width per character of this text, however long it is.
  std::u32string codes = WinTextCodes(text.data(), text.size());
  std::vector<int> widths(codes.size());
  bool haveWidths = true;
  for (size_t i = 0; i < codes.size() && haveWidths; ++i)
    haveWidths = dc_.GetCharWidth(codes[i], codes[i], &widths[i]) != 0;
  // Metafiles get rotated text with y growing downward, as their players
  // expect, and the escapement turned to match.
  bool flip = (outputKind_ == kQkOutputMetafile || outputKind_ == kQkOutputExport) && escapement != 0 && oy > 0;
  int atY = y;
  if (flip) {
    dc_.SetWindowOrg(0, 0);
    dc_.SetWindowExt(ex, oy);
    CQkLogicalFont turned(font->description);
    turned.font.lfEscapement = static_cast<int16_t>(-turned.font.lfEscapement);
    turned.font.lfOrientation = static_cast<int16_t>(-turned.font.lfOrientation);
    CQkGdiFont* made = nullptr;
    if (CQkGdiFont::Create(&turned, &made)) SelectFont(made);
    QkHandOut<CQkGdiFont>(&made, nullptr);
    atY = oy - y;
  }
  dc_.ExtTextOut(x, atY, 0, nullptr, text.data(), static_cast<UINT>(text.size()),
                 haveWidths && !widths.empty() ? widths.data() : nullptr);
  if (flip) {
    dc_.SetWindowOrg(ox, oy);
    dc_.SetWindowExt(ex, ey);
    SelectFont(font.get());
  }
  return 1;
}
