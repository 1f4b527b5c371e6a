// Logical fonts, GDI fonts, and the device-context surface's font selection.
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
// Reads the low byte first, as Put16 wrote it, and moves p past both: bytes 0x34, 0x12 give
// 0x1234.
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

// Stores or reads one record of fixed size. Both branches must go through the fields in the same
// order, or stored fonts no longer load correctly.
void CQkLogicalFont::Serialize(CArchive& archive) {
  BYTE bytes[kSerializedBytes];
  if (archive.IsStoring()) {
    BYTE* p = bytes;
    for (int16_t v : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
      Put16(p, static_cast<uint16_t>(v));
    // Copies eight neighbouring one-byte members in one go, starting at lfItalic. This relies on
    // LOGFONT having no padding, which the static_assert below checks by its size.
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
  // Decoded into a local first, so that font changes only once the face name has its terminator.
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
  // Create can leave an object without a handle when GDI makes no font.
  if (handle) DeleteObject(handle);
}

// A null font, a failed CreateFontIndirect and lack of memory all end the same way: holder is set
// to null and 0 is returned.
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
    // With one device context for both roles, a second SelectObject would return the font just
    // selected, not the one to put back.
    HFONT oldOut = out != attrib ? ::SelectObject(out, font->handle) : oldAttrib;
    ::GetTextMetrics(attrib, &font->metrics);
    // Selecting A and then B must still restore what the context held before A, so just the first
    // selection records the old fonts.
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
  // Comes last because dropping the old font can delete its handle, which must not happen while a
  // device context has it selected.
  QkHandOut(&font_, font);
  return 1;
}

// A null holder just asks whether a font is set. When current_ is unset, holder is left untouched.
int CQkDCSurface::GetFont(CQkGdiFont** holder) {
  if (!current_) return 0;
  if (holder) QkHandOut(holder, font_);
  return font_ ? 1 : 0;
}
