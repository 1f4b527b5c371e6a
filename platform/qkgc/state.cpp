// The graphics output's state and its mapping of data to device points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "internal.h"
#include "qkgsys.h"
#include "qkutl.h"

namespace {

// Every task without a record of its own draws with this one.
NumericsWork g_spare{};

// A member's offset and width in NumericsWork, so the accessors can work from a name alone. The
// kind must match the member's declared type: a wrong one would write over a neighbour or read
// part of a value.
struct Field {
  enum Kind { kShort, kLong, kFloat, kByte } kind;
  size_t offset;
};

// The member's own name becomes the key: QK_FIELD(kFloat, scale) gives "scale" with that member's
// offset, so renaming a member also changes the name callers must pass.
#define QK_FIELD(kind, name) {#name, {Field::kind, offsetof(NumericsWork, name)}}
const std::map<std::string, Field>& Fields() {
  static const std::map<std::string, Field> fields = {
      QK_FIELD(kFloat, scale),           QK_FIELD(kShort, frameFlag),       QK_FIELD(kShort, drawnFlag),
      QK_FIELD(kShort, frameX),          QK_FIELD(kShort, frameY),          QK_FIELD(kShort, frameWidth),
      QK_FIELD(kShort, frameHeight),     QK_FIELD(kShort, lineColor),       QK_FIELD(kShort, fillColor),
      QK_FIELD(kShort, frameColor),      QK_FIELD(kShort, lineStyle),       QK_FIELD(kShort, penWidth),
      QK_FIELD(kShort, symbolKind),      QK_FIELD(kFloat, symbolHeight),    QK_FIELD(kShort, switchA),
      QK_FIELD(kShort, switchB),         QK_FIELD(kShort, crossing),        QK_FIELD(kShort, majorGridX),
      QK_FIELD(kShort, majorGridY),      QK_FIELD(kShort, majorTickStyle),  QK_FIELD(kShort, minorTickStyle),
      QK_FIELD(kFloat, majorTickLength), QK_FIELD(kFloat, minorTickLength), QK_FIELD(kShort, minorDivisions),
      QK_FIELD(kShort, labelColor),      QK_FIELD(kShort, labelGap),        QK_FIELD(kShort, contourLabels),
      QK_FIELD(kShort, areaFillPass),
      QK_FIELD(kFloat, unitsPerInch),    QK_FIELD(kFloat, labelFontHeight), QK_FIELD(kFloat, view3D),
      QK_FIELD(kLong, view3DHandle),     QK_FIELD(kShort, setup3DKind),     QK_FIELD(kShort, setup3DOption),
      QK_FIELD(kLong, setup3DHandle),    QK_FIELD(kShort, switch3D),
      QK_FIELD(kShort, positionX),       QK_FIELD(kShort, positionY),
      QK_FIELD(kByte, axisSelect),       QK_FIELD(kByte, labelSide),        QK_FIELD(kShort, extentWidth),
      QK_FIELD(kFloat, extentHeight),    QK_FIELD(kShort, xLine),           QK_FIELD(kShort, yLine),
      QK_FIELD(kShort, thirdSize),       QK_FIELD(kShort, rightAxis),       QK_FIELD(kFloat, labelFactor),
      QK_FIELD(kShort, logMessage),
  };
  return fields;
}
#undef QK_FIELD

// The same fields by their places in the outside record.
#define QK_AT(place, kind, member) {place, {Field::kind, offsetof(NumericsWork, member)}}
// The hexadecimal text is only a key, matched character for character; the bytes reached are the
// member's in NumericsWork, wherever it lies there. "0x5e" and "labelColor" therefore reach the
// same member.
const std::map<std::string, Field>& Places() {
  static const std::map<std::string, Field> places = {
      QK_AT("0x5e", kShort, labelColor),         QK_AT("0xa2", kFloat, scale),
      QK_AT("0xbc", kByte, axisSelect),          QK_AT("0xbe", kByte, passBytes[0]),
      QK_AT("0xbf", kByte, passBytes[1]),        QK_AT("0xc0", kByte, minorGrid[0]),
      QK_AT("0xc1", kByte, minorGrid[1]),        QK_AT("0xc9", kByte, crossDirection),
      QK_AT("0xf4", kShort, pageWidthWord),      QK_AT("0xf6", kShort, pageHeightWord),
      QK_AT("0x106", kShort, layoutWords[0]),    QK_AT("0x108", kShort, layoutWords[1]),
      QK_AT("0x10a", kShort, layoutWords[2]),    QK_AT("0x10c", kShort, layoutWords[3]),
      QK_AT("0x13a", kShort, minorCount[0]),     QK_AT("0x13c", kShort, minorCount[1]),
      QK_AT("0x13e", kShort, gridValue[0]),      QK_AT("0x140", kShort, gridValue[1]),
      QK_AT("0x146", kShort, labelOffset[0]),    QK_AT("0x148", kShort, labelOffset[1]),
      QK_AT("0x14e", kFloat, majorTickLength),   QK_AT("0x15c", kFloat, extentHeight),
      QK_AT("0x16e", kByte, labelSide),          QK_AT("0x21e", kShort, thirdSize),
      QK_AT("0x220", kShort, placement[0]),      QK_AT("0x222", kShort, placement[1]),
      QK_AT("0x22c", kShort, labelStyle[0]),     QK_AT("0x22e", kShort, labelStyle[1]),
      QK_AT("0x230", kShort, axisOffset[0]),     QK_AT("0x232", kShort, axisOffset[1]),
      QK_AT("0x234", kShort, rightAxis),         QK_AT("0x246", kShort, axisBox[0][0]),
      QK_AT("0x248", kShort, axisBox[0][1]),     QK_AT("0x24a", kShort, axisBox[0][2]),
      QK_AT("0x24c", kShort, axisBox[0][3]),     QK_AT("0x24e", kShort, axisBox[1][0]),
      QK_AT("0x250", kShort, axisBox[1][1]),     QK_AT("0x252", kShort, axisBox[1][2]),
      QK_AT("0x254", kShort, axisBox[1][3]),     QK_AT("0x280", kFloat, minorTickLength),
      QK_AT("0x282", kShort, majorTickStyle),    QK_AT("0x284", kShort, minorTickStyle),
      QK_AT("0x286", kShort, majorGridStyle[0]), QK_AT("0x288", kShort, majorGridStyle[1]),
      QK_AT("0x28a", kShort, minorGridStyle[0]), QK_AT("0x28c", kShort, minorGridStyle[1]),
      QK_AT("0x2a4", kShort, labelAngle[0]),     QK_AT("0x2a6", kShort, labelAngle[1]),
      QK_AT("0x2aa", kShort, xLine),             QK_AT("0x2ac", kShort, gapValue[1]),
      QK_AT("0x2b0", kShort, layoutSwitch[0]),   QK_AT("0x2b2", kShort, gapCode[1]),
      QK_AT("0x2b6", kShort, gapValue[0]),       QK_AT("0x2b8", kShort, yLine),
      QK_AT("0x2bc", kShort, gapCode[0]),        QK_AT("0x2be", kShort, layoutSwitch[1]),
      QK_AT("0x2c2", kShort, labelAlign[0]),     QK_AT("0x2c4", kShort, labelAlign[1]),
      QK_AT("0x2c8", kShort, labelWord1[0]),     QK_AT("0x2ca", kShort, labelWord1[1]),
      QK_AT("0x2ce", kShort, labelWord2[0]),     QK_AT("0x2d0", kShort, labelWord2[1]),
      QK_AT("0x2dc", kFloat, labelFactor),       QK_AT("0x2e0", kShort, formatP[0]),
      QK_AT("0x2e2", kShort, formatP[1]),        QK_AT("0x2e6", kShort, formatQ[0]),
      QK_AT("0x2e8", kShort, formatQ[1]),        QK_AT("0x312", kShort, labelWords[0]),
      QK_AT("0x314", kShort, labelWords[1]),     QK_AT("0x316", kShort, extentWidth),
      QK_AT("0x31a", kShort, labelWords[2]),     QK_AT("0x580", kShort, logMessage),
  };
  return places;
}
#undef QK_AT

// Names are tried before places, and null means neither table knows the text. The result stays
// valid because both tables are static and constant.
const Field* FindField(const std::string& name) {
  auto it = Fields().find(name);
  if (it != Fields().end()) return &it->second;
  auto at = Places().find(name);
  return at != Places().end() ? &at->second : nullptr;
}

// A value in the units its axis is linear in: unchanged on a linear axis, the decimal logarithm on
// a logarithmic one, so 100 gives 2. Zero and negative values have no logarithm and give NaN,
// which the axis map tests for.
double Term(const NumericsWork* s, int axis, double v) {
  if (!s->axisLog[axis]) return v;
  return v > 0 ? std::log10(v) : NAN;
}

}  // namespace

// The result is never null, which is why the setters use it unchecked. It is looked up at each
// call, not kept, so it follows the current task data.
NumericsWork* QkGcState() {
  QkTaskData* task = UtlGetTaskData();
  return task && task->pSharedContext ? task->pSharedContext : &g_spare;
}

// Stores one field and nothing derived from it: after a write to frameWidth, areaFactor keeps its
// value until QkGcSetFrame or QkGcSetAxisSystem runs. An unknown name returns 0.
int QkGcSetStateField(const std::string& name, double value) {
  const Field* field = FindField(name);
  if (!field) return 0;
  char* base = reinterpret_cast<char*>(QkGcState()) + field->offset;
  // Limited to 0 to 255 before the cast, with the fraction dropped: 300 stores 255, 2.9 stores 2,
  // and NaN or an infinity stores 0.
  if (field->kind == Field::kByte) {
    *reinterpret_cast<uint8_t*>(base) = static_cast<uint8_t>(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 255.0));
  } else if (field->kind == Field::kFloat) {
    float f = static_cast<float>(value);
    std::memcpy(base, &f, sizeof f);
  } else if (field->kind == Field::kLong) {
    // Clamped before the cast, since converting a double outside the integer's range is undefined.
    // 3e9 stores 2147483647; NaN and infinities store 0.
    int32_t v = std::isfinite(value) ? static_cast<int32_t>(std::clamp(std::round(value), -2147483647.0, 2147483647.0)) : 0;
    std::memcpy(base, &v, sizeof v);
  } else {
    int16_t v = QkGcSaturate(value);
    std::memcpy(base, &v, sizeof v);
  }
  return 1;
}

// Reads back what was stored, not what was passed: 0.1 written to a float field returns as about
// 0.100000001. On an unknown name *value is left as it was.
int QkGcGetStateField(const std::string& name, double* value) {
  const Field* field = FindField(name);
  if (!field || !value) return 0;
  const char* base = reinterpret_cast<const char*>(QkGcState()) + field->offset;
  if (field->kind == Field::kByte) {
    *value = *reinterpret_cast<const uint8_t*>(base);
  } else if (field->kind == Field::kFloat) {
    float f;
    std::memcpy(&f, base, sizeof f);
    *value = f;
  } else if (field->kind == Field::kLong) {
    int32_t v;
    std::memcpy(&v, base, sizeof v);
    *value = v;
  } else {
    int16_t v;
    std::memcpy(&v, base, sizeof v);
    *value = v;
  }
  return 1;
}

void QkGcResetState() {
  NumericsWork* s = QkGcState();
  s->scale = 1;
  s->lineColor = s->fillColor = s->frameColor = 1;
  s->lineStyle = 0;
  s->penWidth = 1;
  s->symbolKind = 0;
  s->symbolHeight = 0;
  s->switchA = 1;
  s->switchB = 0;
  s->majorTickStyle = 1;
  s->minorTickStyle = 1;
  s->majorTickLength = 0;
  s->minorTickLength = 0;
  s->minorDivisions = 0;
  s->labelColor = 1;
  s->labelGap = 0;
  s->majorGridX = s->majorGridY = 0;
  // Both axes become linear from 0 to 11, with ticks from 1 to 10 in steps of 1.
  QkGcSetLinearSystem("%g", 0, 11, 1, 1, 10, "%g", 0, 11, 1, 1, 10);
  std::strcpy(s->contourFormat, "%g");
  s->unitsPerInch = 455;
  s->labelFontHeight = 0;
  s->view3D = 0;
  s->view3DHandle = s->setup3DHandle = 0;
  s->setup3DKind = s->setup3DOption = s->switch3D = 0;
  s->positionX = s->positionY = 0;
  // Clears from the first byte of axisSelect through the last of logMessage, with whatever is
  // declared between. With offsets 200 and 500 and a 2-byte logMessage the length is 500 + 2 - 200
  // = 302. A member in that span that needs another default must be set after this line.
  std::memset(&s->axisSelect, 0, offsetof(NumericsWork, logMessage) + sizeof s->logMessage - offsetof(NumericsWork, axisSelect));
  s->labelFactor = 0.8f;
  QkGcClearFillStyles();
}

void QkGcSetPosition(int16_t x, int16_t y) {
  NumericsWork* s = QkGcState();
  s->positionX = x;
  s->positionY = y;
}

void QkGcSetup3D(int16_t kind, int32_t view, int16_t option) {
  NumericsWork* s = QkGcState();
  s->setup3DKind = kind;
  s->setup3DHandle = view;
  s->setup3DOption = option;
}

void QkGcSwitch3D(int16_t on) { QkGcState()->switch3D = on; }

// Elements 1, 2 and 98 are line, fill and frame; other numbers change nothing. The frame colour is
// set without a trace line.
void QkGcSetColor(int element, int16_t color) {
  if (element == 1 || element == 2) QkGcTrace(element == 1 ? "Color1" : "Color2", {double(color)});
  NumericsWork* s = QkGcState();
  if (element == 1) s->lineColor = color;
  else if (element == 2) s->fillColor = color;
  else if (element == 98) s->frameColor = color;
}

void QkGcSetLineStyle(int16_t style) {
  QkGcTrace("LineStyle", {double(style)});
  QkGcState()->lineStyle = style;
}
void QkGcSetPenWidth(int16_t width) {
  QkGcTrace("LineWidth", {double(width)});
  QkGcState()->penWidth = width;
}
void QkGcSetSymbol(int16_t kind) {
  QkGcTrace("SymbolKind", {double(kind)});
  QkGcState()->symbolKind = kind;
}
void QkGcSetSymbolHeight(float height) {
  QkGcTrace("SymbolHeight", {double(height)});
  QkGcState()->symbolHeight = height;
}

// The two switches are kept opposite. Mode 1 gives 0 and 1; other modes give 1 and 0, the same
// pair as a reset. The trace shows the switches, not the mode.
void QkGcSetOutputMode(int16_t mode) {
  NumericsWork* s = QkGcState();
  s->switchA = mode == 1 ? 0 : 1;
  s->switchB = mode == 1 ? 1 : 0;
  QkGcTrace("ModeA", {double(s->switchA)});
  QkGcTrace("ModeB", {double(s->switchB)});
}

namespace {

// Derives the factor, base and reference of both axes from the frame and axis ranges, so it must
// run again after either changes. A range of 0 to 11 over a frame width of 1100 gives a factor of
// 100.
void SetAreaFields(NumericsWork* s) {
  for (int axis = 0; axis < 2; ++axis) {
    double lo = s->axisMinimum[axis], hi = s->axisMaximum[axis];
    const bool log = s->axisLog[axis] != 0;
    // On a logarithmic axis the ends are exponents: 1 to 1000 runs from 0 to 3. An end at or below
    // zero counts as exponent 0 here, where Term gives NaN.
    double base = log ? (lo > 0 ? std::log10(lo) : 0.0) : lo;
    double top = log ? (hi > 0 ? std::log10(hi) : 0.0) : hi;
    double extent = axis ? s->frameHeight : s->frameWidth;
    // Equal ends give 0 instead of a division by zero; a reversed axis gives a negative factor.
    s->areaFactor[axis] = top != base ? static_cast<float>(extent / (top - base)) : 0.0f;
    s->areaBase[axis] = static_cast<float>(base);
    // Zero when the range includes it in either direction, else the axis minimum: -5 to 5 gives 0,
    // 2 to 10 gives 2. It stays in data units on a logarithmic axis too, unlike areaBase.
    s->areaReference[axis] = std::min(lo, hi) <= 0 && 0 <= std::max(lo, hi) ? 0.0f : static_cast<float>(lo);
  }
}

}  // namespace

// The extent fields restart at the frame's size, so values given to them earlier by name are lost.
void QkGcSetFrame(int16_t x, int16_t y, int16_t width, int16_t height) {
  NumericsWork* s = QkGcState();
  s->frameX = x;
  s->frameY = y;
  s->frameWidth = width;
  s->frameHeight = height;
  s->extentWidth = width;
  s->extentHeight = height;
  SetAreaFields(s);
}

void QkGcSetCrossing(int16_t on) { QkGcState()->crossing = on; }

void QkGcSetMajorGrid(int16_t horizontal, int16_t vertical) {
  QkGcState()->majorGridX = horizontal;
  QkGcState()->majorGridY = vertical;
}

void QkGcSetAxisSystem(int axis, int16_t logarithmic, const char* format, float minimum, float maximum, float first,
                       float step, float last) {
  NumericsWork* s = QkGcState();
  // Keeps the index within the two-element arrays: 2 selects axis 0, 3 selects axis 1.
  axis &= 1;
  s->axisLog[axis] = logarithmic ? 1 : 0;
  s->axisMinimum[axis] = minimum;
  s->axisMaximum[axis] = maximum;
  s->axisFirst[axis] = first;
  s->axisStep[axis] = step;
  s->axisLast[axis] = last;
  // strncpy leaves a text that fills the space without an end, so the next line always writes one.
  // A null format is stored as empty text.
  std::strncpy(s->axisFormat[axis], format ? format : "", sizeof s->axisFormat[axis] - 1);
  s->axisFormat[axis][sizeof s->axisFormat[axis] - 1] = '\0';
  SetAreaFields(s);
}

// Each call derives both axes again, so after the first one Y still reflects its old range; the
// second call settles it.
void QkGcSetLinearSystem(const char* formatX, float minX, float maxX, float firstX, float stepX, float lastX,
                         const char* formatY, float minY, float maxY, float firstY, float stepY, float lastY) {
  QkGcSetAxisSystem(0, 0, formatX, minX, maxX, firstX, stepX, lastX);
  QkGcSetAxisSystem(1, 0, formatY, minY, maxY, firstY, stepY, lastY);
}

int16_t QkGcSaturate(double value) {
  if (std::isnan(value)) return 0;
  return QkGcHold(QkGcRound(value));
}

// Takes a copy of the settings at construction, so a map kept across a frame or axis change is out
// of date. The axis must be 0 or 1: it is not masked here. On a logarithmic axis from 10 to 1000,
// lo_ is 1 and span_ is 2.
QkGcAxisMap::QkGcAxisMap(int axis) {
  NumericsWork* s = QkGcState();
  log_ = s->axisLog[axis] != 0;
  lo_ = Term(s, axis, s->axisMinimum[axis]);
  span_ = Term(s, axis, s->axisMaximum[axis]) - lo_;
  origin_ = axis ? s->frameY : s->frameX;
  extent_ = axis ? s->frameHeight : s->frameWidth;
  // False when a logarithmic axis has an end at or below zero. Equal ends still pass, and get an
  // inverse_ of 0.
  valid_ = std::isfinite(lo_) && std::isfinite(span_);
  origin16_ = axis ? s->frameY : s->frameX;
  inverse_ = span_ != 0 ? 1 / span_ : 0;
}

double QkGcMapAxis(int axis, double v) { return QkGcAxisMap(axis).Map(v); }

// Both coordinates are checked before anything is written, so a point that maps to NaN returns 0
// and leaves *device untouched.
int QkGcMap(float x, float y, POINT* device) {
  double dx = QkGcAxisMap(0).Map(x), dy = QkGcAxisMap(1).Map(y);
  if (std::isnan(dx) || std::isnan(dy)) return 0;
  *device = {QkGcSaturate(dx), QkGcSaturate(dy)};
  return 1;
}

