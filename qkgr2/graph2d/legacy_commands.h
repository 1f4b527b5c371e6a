// The older command set's 35 attribute-setting commands over the current
// graph objects: each is a page of kind 20 whose handler hands its two
// descriptors to the legacy-command runner, and the value conversions the
// descriptors name. A conversion answers 1 to apply the (maybe rewritten)
// text, 0 to leave the target attribute as it is.
#pragma once

#include <cstdint>
#include <string>

#include "qkcmd.h"
#include "qkgrc.h"

// Registers the commands in table order and leaves the exit handler, which
// takes them out again, last first.
void QkInitLegacyGraphCommands();
void QkExitLegacyGraphCommands();

// The commands' names and descriptors, in registration order.
struct QkLegacyCommand {
  const char* name;
  QKPARAMLIST parameters;  // descriptor A
  QKPARAMMAP map;          // descriptor B
};
int QkLegacyCommandCount();
const QkLegacyCommand& QkGetLegacyCommand(int index);

int16_t QkLegacySkipAuto(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyNoTicksToSolid(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyWithTicksOrNone(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyZeroToYes(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyRightUpper(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyOneOrThreeToYes(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyTwoOrThreeToYes(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyNumberFormat(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyColumnOrNone(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyOneToAuto(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacySkipNumber(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacySkipZero(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyGroupedBars(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyColorIndex(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyIndexToText(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyFillPattern(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyEmptyPatterns(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacySolidOrTransparent(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyFillOrEmpty(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyYesOrTransparent(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyYesToBrightWhite(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyYesOrOneToSolid(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyYesOrNone(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyAlwaysYes(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyNonEmptyToYes(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyAutoOrData(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyMinimumStep(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyAutoToAuto(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyDataGrid(uint16_t legacyId, uint16_t attributeId, std::string* text);
int16_t QkLegacyReformat(uint16_t legacyId, uint16_t attributeId, std::string* text);
