/*
 * Answers questions about byte-code opcodes and runs them, using tables filled by including one
 * list several times, so index k means the same opcode in each. The lookups check the range before
 * indexing and fall back to a neutral answer. CallOpcodeHandler goes through the handler table,
 * which a ScopedOpcodeHandler can change for a while, so a swap affects the whole program.
 */
#include "engine/opcodes.h"

#include "engine/opcode_handlers.h"
#include "qkutl.h"

namespace {

// The base and args literals join into one string, so "abc" with "ff" would give "abcff"; both
// must stay string literals.
constexpr const char* kVocabulary[] = {
    "0",
#define QK_INSTRUCTION(name) #name,
#define QK_OPCODE(base, args, result, how, handler) base args,
#include "engine/opcodes.inc"
};
static_assert(sizeof kVocabulary / sizeof kVocabulary[0] == kVocabularyCount);

constexpr OpcodeTypeRecord kTypeRecords[] = {
#define QK_OPCODE(base, args, result, how, handler) {result, 0, args},
#include "engine/opcodes.inc"
};

// Writable only for ScopedOpcodeHandler; the entries come from the list.
OpcodeHandler g_handlers[] = {
#define QK_OPCODE(base, args, result, how, handler) handler,
#include "engine/opcodes.inc"
};
static_assert(sizeof g_handlers / sizeof g_handlers[0] == kOpcodeCount);

bool IsOpcode(int opcode) { return opcode >= 0 && opcode < kOpcodeCount; }

}  // namespace

const char* VocabularyWord(int i) { return i >= 0 && i < kVocabularyCount ? kVocabulary[i] : nullptr; }

const char* OpcodeName(int opcode) { return IsOpcode(opcode) ? kOpcodeList[opcode].name : nullptr; }

OpcodeRun GetOpcodeRun(int opcode) { return IsOpcode(opcode) ? kOpcodeList[opcode].run : OpcodeRun::UNUSED; }

const OpcodeTypeRecord* GetOpcodeTypeRecord(int opcode) { return IsOpcode(opcode) ? &kTypeRecords[opcode] : nullptr; }

char GetOpcodeResultType(int opcode) { return IsOpcode(opcode) ? kTypeRecords[opcode].result : kTypeUntyped; }

const char* GetOpcodeArgTypes(int opcode) { return IsOpcode(opcode) ? kTypeRecords[opcode].args : nullptr; }

OpcodeHandler GetOpcodeHandler(int opcode) { return IsOpcode(opcode) ? g_handlers[opcode] : nullptr; }

int16_t CallOpcodeHandler(int opcode) {
  OpcodeHandler handler = GetOpcodeHandler(opcode);
  if (!handler) {
    UtlReportMessage(75, "illegal function called");
    return -1;
  }
  return handler();
}

// An opcode out of range is kept as -1, which makes both constructor and destructor leave the
// table alone.
ScopedOpcodeHandler::ScopedOpcodeHandler(int opcode, OpcodeHandler handler)
    : opcode_(IsOpcode(opcode) ? opcode : -1), previous_(GetOpcodeHandler(opcode)) {
  if (opcode_ >= 0) g_handlers[opcode_] = handler;
}

// Objects on the same slot must end in reverse order, or an older handler comes back.
ScopedOpcodeHandler::~ScopedOpcodeHandler() {
  if (opcode_ >= 0) g_handlers[opcode_] = previous_;
}
