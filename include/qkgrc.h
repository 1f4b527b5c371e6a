// The graph command library: linear axis scaling, column specifications and
// the report of pending numeric errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qkcmd.h"

// Scales a linear axis. Each end comes from its code: 0 the stored value
// (*minimum, *maximum), 1 or 2 the data's own end, 3 the other end; the
// first and last ticks are stored (code 0) or the ends. Equal ends become
// 0.5v and 1.5v (-1 and 1 for 0). A non-zero end code widens its end by its
// margin times the range. The major interval is the stored one (code 0 in
// interval mode), the range over the first count (code 0 otherwise, count
// above 0; the ends stay as they are), or else the 1, 2 or 5 times a power of
// ten nearest a tenth of the range; then automatic ends round outward to it
// and automatic ticks inward. A forced minimum replaces the minimum first.
void QkLinearAxisScaling(float dataMinimum, float dataMaximum, float* minimum, float* maximum, float* firstTick,
                         float* lastTick, float* major, int16_t* firstCount, int16_t secondCount, int16_t intervalMode,
                         float smallestPositive, int16_t minimumCode, int16_t maximumCode, int16_t firstTickCode,
                         int16_t lastTickCode, int16_t majorCode, int16_t forcedFlag, float forcedMinimum,
                         float minimumMargin, float maximumMargin);

// A sheet by name and the first column the text names (a name, case
// ignored, or \N): 0 with both numbers, 1 without the sheet, 2 without the
// column.
int QkParseColumnSpec(const char* sheetName, const char* columnText, int16_t* sheet, int16_t* column);

// Reports each message of the task's numeric error table once, in order,
// then empties the table and clears the error word. The text is the
// messages' argument (each entry's module when empty).
void QkReportPendingErrors(std::string_view text);

// ---------------------------------------------------------------- legacy commands

// A legacy value conversion: may rewrite the text; 1 applies it, 0 leaves
// the target attribute as it is.
using QkLegacyConversion = int16_t (*)(uint16_t legacyId, uint16_t attributeId, std::string* text);

struct QKPARAMMAP_ENTRY {
  uint16_t legacyId;
  uint16_t attributeId;
  uint16_t component;      // 0xFFFF the whole value; 0, 1 the x or y of a point
  const char* targetType;  // the entry's target's type, or null for the command's
  const char* targetName;  // an instance name or path ("1", "A\1"), or null
  QkLegacyConversion conversion;
};

struct QKPARAMMAP {
  uint16_t targetParameter;  // the parameter that selects the target, or 0
  uint16_t reserved;
  const QKPARAMMAP_ENTRY* entries;
  uint16_t entryCount;
  const char* targetType;
  const char* targetName;  // a fixed target's instance name, or the role "Plot"
  const void* reserved2[2];
  uint16_t parentParameter;  // items: the parameter that selects their plot
  const char* parentRole;    // items: "Plot"
};

// Runs a legacy command on the target the command's Name gave: resolves the
// command's target and each entry's, converts and parses every value, then
// applies them in map order as one undo step. 1, or 0 (with message 346)
// when the command's target is not found or a value is illegal; nothing is
// applied then. The name is the command's, for the messages.
int16_t QkRunLegacyCommand(CQkCmdObject* target, const QKPARAMLIST* parameters, const QKPARAMMAP* map,
                           const char* commandName = nullptr);

// ---------------------------------------------------------------- properties
// The object's items for a properties dialog, a section for each page
// section (group id) of its type chain's parameter lists, in their order;
// items no section names come in section 0, first.
struct QkPropertySection {
  uint16_t id;
  std::vector<UtlRef<CQkAttrItem>> items;
};
using QkPropertiesCompletion = void (*)(int result, void* context);
// Shows the sections and later calls the completion with the dialog's
// result; answers non-zero when it opened.
using QkPropertiesProvider = int (*)(CQkCmdObject* object, int option, std::vector<QkPropertySection>& sections,
                                     QkPropertiesCompletion completion, void* context);
QkPropertiesProvider QkSetPropertiesProvider(QkPropertiesProvider provider);  // gives the previous one
// The registered provider's answer; without one the completion hears 0 at
// once and the answer is 0.
int QkOpenProperties(CQkCmdObject* object, int option, QkPropertiesCompletion completion, void* context);
