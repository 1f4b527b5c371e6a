// Byte code: the code-word ranges, the 24 instructions, and the three
// parallel opcode tables (names, signatures, handlers) made from opcodes.inc.
#pragma once

#include <cstdint>
#include <string_view>

// Code words: 1-24 instructions, 1000-19999 symbol-table references,
// 20000 and above variable pushes; everything else is invalid.
inline constexpr uint16_t kFirstSymbolWord = 1000;
inline constexpr uint16_t kFirstVariableWord = 20000;

enum class Instruction : uint16_t {
  kNone = 0,
#define QK_INSTRUCTION(name) name,
#include "engine/opcodes.inc"
  kEnd
};
inline constexpr int kInstructionCount = static_cast<int>(Instruction::kEnd) - 1;
static_assert(kInstructionCount == 24);

// Type letters of signatures, variable records and type checks.
inline constexpr char kTypeFloatCol = 'F';
inline constexpr char kTypeFloat = 'f';
inline constexpr char kTypeLong = 'l';
inline constexpr char kTypeLongCol = 'L';
inline constexpr char kTypeStringCol = 'S';
inline constexpr char kTypeString = 's';
inline constexpr char kTypeUntyped = 'U';
inline constexpr char kTypeVoid = 'v';
inline constexpr char kTypeCommandText = 'c';
inline constexpr char kTypeAny = '_';

// How an opcode runs: through its handler, computed by the executor itself,
// or never (the compiler does not emit it).
enum class OpcodeRun : uint8_t { HANDLER, INLINE, UNUSED };

struct OpcodeInfo {
  const char* name;  // base word and argument letters
  const char* base;
  const char* args;
  char result;
  OpcodeRun run;
};

inline constexpr OpcodeInfo kOpcodeList[] = {
#define QK_OPCODE(base, args, result, how, handler) {base args, base, args, result, OpcodeRun::how},
#include "engine/opcodes.inc"
};
inline constexpr int kOpcodeCount = static_cast<int>(sizeof kOpcodeList / sizeof kOpcodeList[0]);
static_assert(kOpcodeCount == 563);

// The vocabulary: entry 0 "0", 1-24 the instructions, 25 on the opcodes.
inline constexpr int kFirstOpcodeWord = 25;
inline constexpr int kVocabularyCount = kFirstOpcodeWord + kOpcodeCount;
const char* VocabularyWord(int i);  // null outside the table
const char* OpcodeName(int opcode);  // null outside 0-562
OpcodeRun GetOpcodeRun(int opcode);  // UNUSED outside 0-562

struct OpcodeTypeRecord {
  char result;
  char zero;
  const char* args;
};
const OpcodeTypeRecord* GetOpcodeTypeRecord(int opcode);  // null outside 0-562
char GetOpcodeResultType(int opcode);                     // 'U' outside 0-562
const char* GetOpcodeArgTypes(int opcode);                // null outside 0-562

// The first opcode of a base word and the number of its forms; {-1, 0} when
// no opcode has that base word.
struct OpcodeSpan {
  int first;
  int count;
};
constexpr OpcodeSpan BaseWordOpcodes(std::string_view base) {
  OpcodeSpan span{-1, 0};
  for (int k = 0; k < kOpcodeCount; ++k) {
    if (std::string_view(kOpcodeList[k].base) != base) continue;
    if (span.first < 0) span.first = k;
    ++span.count;
  }
  return span;
}

// Handlers take their arguments from the current call frame and push their
// results there; the 16-bit status is for callers that test it.
using OpcodeHandler = int16_t (*)();
OpcodeHandler GetOpcodeHandler(int opcode);  // null outside 0-562 or when empty
// Calls the handler of the opcode; an opcode outside 0-562 or without a
// handler reports 75 "illegal function called" and gives -1.
int16_t CallOpcodeHandler(int opcode);

// Tests only: puts a handler in a slot for the life of the object.
class ScopedOpcodeHandler {
 public:
  ScopedOpcodeHandler(int opcode, OpcodeHandler handler);
  ~ScopedOpcodeHandler();
  ScopedOpcodeHandler(const ScopedOpcodeHandler&) = delete;
  ScopedOpcodeHandler& operator=(const ScopedOpcodeHandler&) = delete;

 private:
  int opcode_;
  OpcodeHandler previous_;
};
