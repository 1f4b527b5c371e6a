#include "engine/call_sites.h"

#include <cstring>
#include <new>

#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "engine/translated_code.h"

uint32_t g_resolutionGeneration = 1;

namespace {

uint16_t ReadWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

}  // namespace

int InstructionOperandBytes(const uint8_t* code, uint32_t at, uint32_t length, uint16_t word) {
  switch (static_cast<Instruction>(word)) {
    case Instruction::CONSTANT_LONG:
    case Instruction::CONSTANT_FLOAT:
    case Instruction::GOTO_INSTRUCTION:
      return 4;
    case Instruction::CONVERT_FTOL:
    case Instruction::CONVERT_LTOF:
    case Instruction::CHANGE_DATA_TYPE:
      return 1;
    case Instruction::LINE_NUMBER:
    case Instruction::JZ:
    case Instruction::JMP:
    case Instruction::ENTERING_SCOPE:
      return 2;
    case Instruction::CONSTANT_STRING:
    case Instruction::HISTORY_FILE_NAME: {
      const void* end = std::memchr(code + at, 0, length - at);
      return end ? static_cast<int>(static_cast<const uint8_t*>(end) - (code + at)) + 1 : -1;
    }
    case Instruction::PRINT_NEW_LINE:
    case Instruction::CREATE_COL:
    case Instruction::CREATE_DATASHEET:
    case Instruction::CHANGE_COLLENGTH:
    case Instruction::SET_CURRENTDS:
    case Instruction::CLEAR_STACK_TOP:
    case Instruction::CLEAR_STACK:
    case Instruction::LEAVING_SCOPE:
    case Instruction::RETURN_INSTRUCTION:
      return 0;
    default:
      return -1;
  }
}

namespace {

// Walks the code from its start as the executor reads it and gives every
// symbol word a site. Code that jumps into the middle of an operand finds
// no site there and is resolved every time.
void MapSites(CallSites* sites, const uint8_t* code, uint32_t length) {
  FreeTranslatedCode(&sites->translated);
  sites->heat = 0;
  sites->untranslatable = false;
  sites->callOnly.clear();
  sites->code = code;
  sites->length = length;
  sites->siteAt.assign(length, 0);
  sites->sites.clear();
  for (uint32_t at = 0; at + 2 <= length;) {
    uint16_t word = ReadWord(code + at);
    if (word >= kFirstVariableWord) {
      at += 2;
    } else if (word >= kFirstSymbolWord) {
      if (sites->sites.size() >= 0xFFFF) return;
      sites->sites.emplace_back();
      sites->siteAt[at] = static_cast<uint16_t>(sites->sites.size());
      at += 2;
    } else {
      int operands = InstructionOperandBytes(code, at + 2, length, word);
      if (operands < 0) return;
      at += 2 + static_cast<uint32_t>(operands);
    }
  }
}

// Frames begun and backward jumps taken before the code is translated: code
// that runs once (a nested text, a row expression) is not.
constexpr uint32_t kTranslateHeat = 2;

}  // namespace

CallSites::~CallSites() { FreeTranslatedCode(&translated); }

void ResolutionsChanged() {
  if (++g_resolutionGeneration == 0) g_resolutionGeneration = 1;
}

CallSites* UnitCallSites(CodeUnit* unit) {
  if (!unit || !unit->code || !unit->code->data) return nullptr;
  const void* code = unit->code->data;
  uint32_t length = unit->code->count;
  CallSites* sites = unit->callSites;
  if (sites && sites->code == code && sites->length == length) return sites;
  // A clone sharing its code never makes sites of its own: they would
  // outlive nobody's code.
  if (!sites && unit->sharesCallSites) return nullptr;
  if (!sites) {
    sites = new (std::nothrow) CallSites;
    if (!sites) return nullptr;
    unit->callSites = sites;
    UnitChanged(unit);
  }
  MapSites(sites, static_cast<const uint8_t*>(code), length);
  return sites;
}

void FreeCallSites(CodeUnit* unit) {
  if (!unit) return;
  delete unit->callSites;
  unit->callSites = nullptr;
  UnitChanged(unit);
}

TranslatedCode* HotTranslation(CallSites* sites, const CodeUnit* unit, bool warm) {
  TranslatedCode* translated = sites->translated;
  if (translated && !(translated->stale && translated->active == 0)) return translated;
  if (translated) {
    FreeTranslatedCode(&sites->translated);
  } else if (sites->untranslatable || !warm || ++sites->heat < kTranslateHeat) {
    return nullptr;
  }
  sites->translated = TranslateCode(unit, sites);
  if (!sites->translated) sites->untranslatable = true;
  return sites->translated;
}
