// Code units, code emission, symbol tables and the signature match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "engine/arguments.h"
#include "engine/resolve.h"
#include "engine/user_functions.h"
#include "engine_support.h"
#include "support/message_capture.h"

namespace {

// Works because the code table holds one byte per entry, so count is also the length in bytes. The
// result is a copy: code pushed later does not show in a vector taken earlier, and each check has
// to call this again.
std::vector<uint8_t> CodeBytes(const CodeUnit* unit) {
  auto* data = static_cast<const uint8_t*>(unit->code->data);
  return std::vector<uint8_t>(data, data + unit->code->count);
}

TEST(CodeUnits, SizeOfANewUnit) {
  CodeAssembler code("f", "lf", 'l');
  EXPECT_EQ(SizeOfCodeUnit(code.Unit()), 408u);
  // A null unit measures 0 bytes; callers need not test for one first.
  EXPECT_EQ(SizeOfCodeUnit(nullptr), 0u);
  EXPECT_EQ(code.Unit()->parameterLetters, "lf");
  EXPECT_EQ(code.Unit()->parameterCount, 2);
  ASSERT_EQ(code.Unit()->scopeStack->count, 1u);  // scope 0 is open
  EXPECT_EQ(*CoreTableAt<int16_t>(code.Unit()->scopeStack, 0), 0);
}

TEST(CodeUnits, NoParametersAndTheTypeCheckSetting) {
  // The setting is global and is read while the unit is built. It goes back to 0 at once so that
  // later tests start from the default, and the unit must still answer 2 afterwards, which shows
  // that it keeps its own copy.
  SetTypeCheckSetting(2);
  CodeAssembler code("p", "v", 'v');
  SetTypeCheckSetting(0);
  // The letter "v" stands for an empty parameter list: it is not stored as a parameter letter, so
  // the letters are empty and the count is 0.
  EXPECT_EQ(code.Unit()->parameterLetters, "");
  EXPECT_EQ(code.Unit()->parameterCount, 0);
  EXPECT_EQ(code.Unit()->typeCheck, 2);
  EXPECT_EQ(code.Unit()->prototype, 0);
}

TEST(CodeUnits, InitialisingFailsWholeWhenMemoryIsShort) {
  MessageCapture messages;
  int status = 0;
  // Each round makes a later allocation fail, until initialising gets through without reaching the
  // failing one. If it made five allocations, rounds 1 to 5 would fail and round 6 would succeed.
  // The limit of 100 only keeps a unit that never succeeds from looping for ever; the check after
  // the loop catches that case.
  for (int k = 1; k < 100 && status == 0; ++k) {
    // Allocated before the fault is set, so that the count covers only what InitCodeUnit itself
    // asks for.
    CodeUnit* unit = AllocCodeUnit();
    ASSERT_NE(unit, nullptr);
    UtlFailAllocationAt(k);
    status = InitCodeUnit(unit, "f", "l", 'l');
    // Switched off before the checks, as they and the freeing below must run with memory working
    // normally.
    UtlFailAllocationAt(0);
    if (status == 0) {
      // After a failure at step k the tables made in the earlier steps must be gone too, and their
      // pointers cleared. Otherwise FreeFunctionDesc would meet a half-built unit.
      EXPECT_EQ(unit->code, nullptr) << k;
      EXPECT_EQ(unit->variables, nullptr) << k;
      EXPECT_EQ(unit->namePool, nullptr) << k;
      EXPECT_EQ(unit->scopeStack, nullptr) << k;
    }
    FreeFunctionDesc(&unit);  // the sanitizer finds anything left over
  }
  EXPECT_EQ(status, 1);
}

TEST(CodeUnits, ParameterNames) {
  CodeAssembler code("f", "ll", 'l');
  ASSERT_EQ(AddParameterName(code.Unit(), "first"), 1);
  ASSERT_EQ(AddParameterName(code.Unit(), "second"), 1);
  EXPECT_STREQ(ParameterName(code.Unit(), 0), "first");
  EXPECT_STREQ(ParameterName(code.Unit(), 1), "second");
  // Index 2 is one past the last name; the answer is null and not a stale or neighbouring name.
  EXPECT_EQ(ParameterName(code.Unit(), 2), nullptr);
}

// A clone owns what the flags select and shares the rest; freeing it with
// the same flags leaves the original whole.
TEST(CodeUnits, ClonesShareWhatTheFlagsDoNotSelect) {
  CodeAssembler code("f", "l", 'l');
  code.ConstantLong(1);
  code.Local("t", 's', 1);
  code.Pool("name");
  CodeUnit* original = code.Unit();
  // No flag, each of the five bits alone, the low three together, and all five. The single bits
  // show that no flag drags another table along with it.
  for (uint16_t flags : {0, 1, 2, 4, 8, 0x10, 7, 0x1F}) {
    SCOPED_TRACE(flags);
    CodeUnit* clone = CloneCodeUnit(original, flags);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name, "f");
    // Both sides are truth values: the left says whether the two units point at the same table,
    // the right whether the flag is absent. With kUnitVariables set the right side is false, so
    // the pointers have to differ.
    EXPECT_EQ(clone->variables == original->variables, !(flags & kUnitVariables));
    EXPECT_EQ(clone->symbols == original->symbols, !(flags & kUnitSymbols));
    EXPECT_EQ(clone->scopeBindings == original->scopeBindings, !(flags & kUnitScopeBindings));
    EXPECT_EQ(clone->namePool == original->namePool, !(flags & kUnitNamePool));
    EXPECT_EQ(clone->code == original->code, !(flags & kUnitCode));
    if (flags & kUnitVariables) {
      // An owned variable table starts with the declared records already in it, unlike an owned
      // code table, which starts empty.
      EXPECT_EQ(clone->variables->count, original->declaredCount);
      ASSERT_NE(clone->stringTemporaries, nullptr);
      // A string stored during the call is the clone's to free.
      ASSERT_EQ(StoreArgVariable(clone, kStoreSet, 0, 's', const_cast<char*>("during")), 1);
      // A count of exactly 1 also shows that the clone's list began empty and took nothing over
      // from the original.
      EXPECT_EQ(clone->stringTemporaries->count, 1u);
    }
    if (flags & kUnitCode) {
      EXPECT_EQ(clone->code->count, 0u);
    }
    FreeCodeUnit(&clone, flags);
    EXPECT_EQ(clone, nullptr);
  }
  // The single ConstantLong takes 6 bytes, a two-byte word and a four-byte long. They must still
  // be there after eight clones have come and gone, one of which shared everything.
  EXPECT_EQ(original->code->count, 6u);
  CodeUnit* kept = original;
  // With kUnitKeep the call frees nothing and leaves the pointer set. It is given a copy of the
  // pointer, so the assembler's own one is not at stake.
  FreeCodeUnit(&kept, kUnitKeep);
  EXPECT_EQ(kept, original);
}

// A kept clone is reset at each call; once the function changes (a field,
// a declared record more) the next reset must show it.
TEST(CodeUnits, AResetShowsWhatChangedInTheFunction) {
  CodeAssembler code("f", "l", 'l');
  code.ConstantLong(1);
  code.Local("a", 'l', 1);
  CodeUnit* function = code.Unit();
  // The clone owns only these two tables. Code and parameter names stay shared, which is why they
  // are compared as pointers further down.
  const uint16_t flags = kUnitVariables | kUnitScopeBindings;
  CodeUnit* clone = CloneCodeUnit(function, flags);
  ASSERT_NE(clone, nullptr);
  ASSERT_TRUE(ResetCallClone(clone, function, flags));
  // What a call leaves: a record changed, a temporary, its own counts.
  auto run = [clone] {
    CoreTableAt<VariableRecord>(clone->variables, 0)->longValue = 99;
    VariableRecord temporary{};
    temporary.type = 'l';
    ASSERT_EQ(AppendCORE_TABLE(clone->variables, &temporary, 1), 1);
    // The clone's own count now includes the temporary, so a reset cannot rely on it: with one
    // declared record it would read 2. The right number has to come from the function.
    clone->declaredCount = clone->variables->count;
    clone->inUse = 1;
  };
  // The changes add up, because the function is never put back: the "parameters" case still runs
  // with the extra declared record. A null apply is the plain case of a call followed by a reset.
  struct Change {
    const char* what;
    void (*apply)(CodeUnit*);
  };
  const Change changes[] = {
      {"nothing", nullptr},
      {"result letter", [](CodeUnit* f) { f->resultLetter = 'f'; }},
      {"type check", [](CodeUnit* f) { f->typeCheck = 2; }},
      {"a declared record more", [](CodeUnit* f) {
         VariableRecord record{};
         record.type = 'f';
         ASSERT_EQ(AppendCORE_TABLE(f->variables, &record, 1), 1);
         f->declaredCount = f->variables->count;
       }},
      {"parameters", [](CodeUnit* f) { f->parameterCount = 0; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    run();
    if (change.apply) {
      change.apply(function);
      // Needed after each edit, since the fields are written directly and nothing else announces
      // the change. The "nothing" case goes without it and must still get a full reset.
      UnitChanged(function);
    }
    ASSERT_TRUE(ResetCallClone(clone, function, flags));
    EXPECT_EQ(clone->resultLetter, function->resultLetter);
    EXPECT_EQ(clone->typeCheck, function->typeCheck);
    EXPECT_EQ(clone->parameterCount, function->parameterCount);
    EXPECT_EQ(clone->code, function->code);
    EXPECT_EQ(clone->parameterNames, function->parameterNames);
    EXPECT_EQ(clone->declaredCount, function->declaredCount);
    // The temporary that run() appended has to be gone, while a record newly declared in the
    // function has to be there.
    ASSERT_EQ(clone->variables->count, function->declaredCount);
    for (uint32_t k = 0; k < function->declaredCount; ++k) {
      EXPECT_EQ(CoreTableAt<VariableRecord>(clone->variables, k)->type,
                CoreTableAt<VariableRecord>(function->variables, k)->type);
      // Catches the 99 that run() left in record 0: it must be back to the function's value, not
      // merely have the right type.
      EXPECT_EQ(CoreTableAt<VariableRecord>(clone->variables, k)->longValue,
                CoreTableAt<VariableRecord>(function->variables, k)->longValue);
    }
    EXPECT_EQ(clone->inUse, 0);
  }
  // Declared records beyond the clone's room: the clone is not reused.
  while (function->variables->count <= clone->variables->capacity) {
    VariableRecord record{};
    ASSERT_EQ(AppendCORE_TABLE(function->variables, &record, 1), 1);
  }
  // Appending does not raise declaredCount, so it is set by hand. The loop stops at the first
  // count above the clone's capacity: with room for 8 records the function ends up with 9.
  function->declaredCount = function->variables->count;
  UnitChanged(function);
  // A refusal does not free the clone. The caller still owns it and has to free it with the flags
  // it was made with.
  EXPECT_FALSE(ResetCallClone(clone, function, flags));
  FreeCodeUnit(&clone, flags);
}

TEST(CodeUnits, CompactingCutsTablesAndDropsTheRunStacks) {
  CodeAssembler code("f", "v", 'v');
  code.ConstantLong(1);
  ASSERT_EQ(CompactCodeUnit(code.Unit()), 1);
  // The spare room is cut off: capacity falls to the 6 bytes in use, and to 0 for the variables,
  // as none were declared.
  EXPECT_EQ(code.Unit()->code->capacity, 6u);
  EXPECT_EQ(code.Unit()->variables->capacity, 0u);
  EXPECT_EQ(code.Unit()->scopeStack, nullptr);
  // What is left is 156 bytes for everything else plus the 6 bytes of code.
  EXPECT_EQ(SizeOfCodeUnit(code.Unit()), 156u + 6u);
}

// ---------------------------------------------------------------- emission

TEST(CodeEmission, WordsAndOperandsAreLittleEndian) {
  CodeAssembler code;
  CORE_TABLE* table = code.Unit()->code;
  ASSERT_EQ(PushCodeINDEX(table, 0x1234), 1);
  ASSERT_EQ(PushCodeLONG(table, -2), 1);
  ASSERT_EQ(PushCodeFLOAT(table, 1.0f), 1);
  ASSERT_EQ(PushCodeSTRING(table, "ab"), 1);
  ASSERT_EQ(PushCodeSTRING(table, nullptr), 1);
  ASSERT_EQ(PushCodeBYTE(table, 7), 1);
  const uint8_t two[] = {9, 8};
  ASSERT_EQ(PushCodeBytes(table, two, 2), 1);
  // Low byte first: 0x1234 gives 34 12, -2 gives FE FF FF FF, and 1.0f, which is 0x3F800000, gives
  // 00 00 80 3F. A string brings its closing zero along, and a null string is written as an empty
  // one, a lone zero. The lengths 2+4+4+3+1+1+2 make 17 bytes.
  EXPECT_EQ(CodeBytes(code.Unit()), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F,
                                                          'a', 'b', 0, 0, 7, 9, 8}));
  ASSERT_EQ(PutCodeINDEXAt(table, 0, 0xBEEF), 1);
  // Offset 14 is where the byte 7 landed, after 2+4+4 bytes of numbers, 3 for "ab" and 1 for the
  // null string.
  ASSERT_EQ(PutCodeBYTEAt(table, 14, 1), 1);
  EXPECT_EQ(table->count, 17u);  // patching keeps the length
  EXPECT_EQ(CodeBytes(code.Unit())[0], 0xEF);
  EXPECT_EQ(CodeBytes(code.Unit())[14], 1);
}

TEST(CodeEmission, TracesWordsUnderDebugBit1) {
  CurrentPosition position(1, 0);
  // PushCodeINDEX is handed only a table, so it has to find the debug state through the current
  // context. The position must therefore exist, with its bit set, before anything is pushed.
  position.Context().debugState = kDebugCompileSteps;
  OutputCapture output;
  CodeAssembler code;
  ASSERT_EQ(PushCodeINDEX(code.Unit()->code, 1017), 1);
  EXPECT_EQ(output.Text(), "PushCodeINDEX #1017\n");
}

TEST(CodeEmission, IndexesOutsideTheirWordRangeAreRefused) {
  CodeAssembler code;
  MessageCapture messages;
  EXPECT_EQ(PushCodeSymbolWord(code.Unit()->code, 18999), 1);
  EXPECT_EQ(PushCodeVariableWord(code.Unit()->code, 45535), 1);
  // A symbol index is written with 1000 added and a variable index with 20000 added: 18999 becomes
  // 19999 (1F 4E) and 45535 becomes 65535 (FF FF). One more would take the symbol word to 20000,
  // where the variable words begin, and the variable word to 65536, which no longer fits 16 bits.
  EXPECT_EQ(CodeBytes(code.Unit()), (std::vector<uint8_t>{0x1F, 0x4E, 0xFF, 0xFF}));
  EXPECT_EQ(PushCodeSymbolWord(code.Unit()->code, 19000), 0);
  EXPECT_EQ(PushCodeVariableWord(code.Unit()->code, 45536), 0);
  // A refused word writes nothing, not even in part: the two accepted ones account for all 4
  // bytes.
  EXPECT_EQ(code.Unit()->code->count, 4u);
  ASSERT_EQ(messages.Count(), 2u);
  EXPECT_EQ(messages.Messages()[0].number, 75);
  EXPECT_EQ(messages.Messages()[1].number, 75);
}

// ---------------------------------------------------------------- symbols

TEST(SymbolTables, EqualEntriesAreSharedByKind) {
  CodeAssembler code;
  // Table and unit stay the same in each call, so whether two calls share an entry depends on the
  // kind, the two numbers, the name and the type letters alone.
  auto add = [&](uint8_t kind, uint16_t first, uint16_t second, const char* name, const char* types) {
    return code.Symbol(CodeAssembler::Entry(kind, kWordsFunctions, first, second), name, types);
  };
  uint16_t late = add(0x48, 2, 5, nullptr, nullptr);
  EXPECT_EQ(add(0x48, 2, 5, nullptr, nullptr), late);
  EXPECT_NE(add(0x48, 3, 5, nullptr, nullptr), late);
  uint16_t byName = add(0x28, 2, 0, "myFunc", nullptr);
  EXPECT_EQ(add(0x28, 2, 0, "MYFUNC", nullptr), byName);  // names fold
  EXPECT_NE(add(0x28, 1, 0, "myFunc", nullptr), byName);  // another count
  uint16_t fixed = add(0x30, 280, 0, "abs", nullptr);
  EXPECT_EQ(add(0x30, 280, 0, "abs", nullptr), fixed);
  uint16_t typed = add(0x44, 0, 7, nullptr, "fl");
  EXPECT_EQ(add(0x44, 0, 7, nullptr, "fl"), typed);
  EXPECT_NE(add(0x44, 0, 7, nullptr, "fL"), typed);  // type letters compare exactly
  uint16_t both = add(0x24, 0, 0, "g", "ll");
  EXPECT_EQ(add(0x24, 0, 0, "G", "ll"), both);
  SymbolEntry other = CodeAssembler::Entry(0x48, kWordsBinary, 2, 5);
  EXPECT_NE(code.Symbol(other), late);  // another table
  // Five entries from the first call of each kind and four that differ in one thing: a number, a
  // count, the case of a type letter, the table. The repeated calls added nothing.
  EXPECT_EQ(code.Unit()->symbols->count, 9u);
  const SymbolEntry* entry = UnitSymbol(code.Unit(), byName);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(SymbolNameEquals(code.Unit(), *entry, "myfunc"));
  // A null name matches no named entry; it is not a wildcard.
  EXPECT_FALSE(SymbolNameEquals(code.Unit(), *entry, nullptr));
  EXPECT_TRUE(SymbolTypesEqual(code.Unit(), *UnitSymbol(code.Unit(), typed), "fl"));
}

TEST(SymbolTables, RefusedEntries) {
  CodeAssembler code;
  MessageCapture messages;
  uint16_t index = 0;
  // The kinds accepted in the test above each set one bit of 0x20 and 0x40 and one of 0x04, 0x08
  // and 0x10. Here 0x00 and 0x03 set none of these, 0x60 sets both of the first group and none of
  // the second, and 0x78 sets two of each. Name and letters are supplied, so only the kind can be
  // the cause.
  for (uint8_t kind : {0x00, 0x03, 0x60, 0x30 | 0x40 | 0x08}) {
    EXPECT_EQ(FindOrAddSymbol(code.Unit(), CodeAssembler::Entry(kind, 2, 0, 0), "n", "l", &index), 0) << int(kind);
  }
  // Kinds 0x30 and 0x44 are valid, but the first needs a name and the second type letters; with
  // both null they are refused.
  EXPECT_EQ(FindOrAddSymbol(code.Unit(), CodeAssembler::Entry(0x30, 2, 0, 0), nullptr, nullptr, &index), 0);
  EXPECT_EQ(FindOrAddSymbol(code.Unit(), CodeAssembler::Entry(0x44, 2, 0, 0), nullptr, nullptr, &index), 0);
  EXPECT_EQ(code.Unit()->symbols->count, 0u);
  ASSERT_EQ(messages.Count(), 6u);
  for (const UtlMessage& message : messages.Messages()) {
    EXPECT_EQ(message.number, 75);
    EXPECT_EQ(message.line, -1);
  }
}

TEST(SymbolTables, ResultTypes) {
  // A call bound to a function holds a reference to it: the function is shared.
  CodeUnit* function = CodeAssembler("g", "v", 's').Release();
  // This reference is the test's own. It keeps the function alive when the unit below gives its
  // reference back.
  RetainUserFunction(function);
  {
    // The inner block ends the unit's life before the reference count is read again.
    CodeAssembler code;
    SymbolEntry user = CodeAssembler::Entry(kSymUserFunction, kWordsUserFunctions, 0, 0);
    user.unit = function;
    uint16_t bound = code.Symbol(user);
    EXPECT_EQ(code.Symbol(user), bound);
    EXPECT_EQ(function->references, 2u);  // one for the entry, however often it is found
    uint16_t fixed = code.Fixed("DIVll");
    uint16_t late = code.LateBound(kWordsBinary, 2, 2);
    EXPECT_EQ(SymbolResultType(code.Unit(), bound), 's');
    EXPECT_EQ(SymbolResultType(code.Unit(), fixed), 'l');
    EXPECT_EQ(SymbolResultType(code.Unit(), late), 'U');
    // Only three symbols exist, so 99 is out of range. It gives 'U', the same answer as a
    // late-bound call whose result type is not yet known.
    EXPECT_EQ(SymbolResultType(code.Unit(), 99), 'U');
  }
  EXPECT_EQ(function->references, 1u);  // the unit's end gave the entry's back
  // This gives back the last reference, so the function is freed and the pointer cleared.
  ReleaseUserFunction(&function);
  EXPECT_EQ(function, nullptr);
}

// ---------------------------------------------------------------- signature match

TEST(SignatureMatch, ExactThenConvertedThenByPosition) {
  CurrentPosition position(1, 0);
  InterpContext& context = position.Context();
  const WordTableRecord* binary = nullptr;
  const WordTableRecord* functions = nullptr;
  ASSERT_EQ(GetWordTable(kWordsBinary, &binary), 1);
  ASSERT_EQ(GetWordTable(kWordsFunctions, &functions), 1);
  // Words are looked up by name, so the cases do not depend on where a word stands in its table.
  int add = FindWordInTable("add", binary);
  int mod = FindWordInTable("mod", binary);
  int divide = FindWordInTable("divide", binary);
  int assign = FindWordInTable("=", binary);
  int atan2 = FindWordInTable("atan2", functions);
  struct Case {
    const WordTableRecord* table;
    int word;
    const char* actual;
    // Copied into the context before each match. It is 0 only for dividing two longs, where the
    // long form DIVll has to be chosen.
    int16_t floatDivision;
    const char* chosen;  // null: no match
  };
  const Case cases[] = {
      {binary, add, "lf", 1, "PLUSlf"},
      {binary, add, "Fl", 1, "PLUSFl"},
      {binary, add, "sl", 1, nullptr},
      {binary, mod, "ff", 1, "MODll"},   // policy 1: a float stands for a long
      {binary, mod, "Ff", 1, "MODFl"},
      {binary, divide, "lF", 1, "DIVlF"},
      {binary, divide, "ll", 0, "DIVll"},
      {binary, assign, "Uf", 1, "ASSIGNUU"},
      {binary, assign, "UU", 1, "ASSIGNUU"},
      {functions, atan2, "ll", 1, "ATAN2ff"},
      {functions, atan2, "lF", 1, nullptr},  // a long stands only at a float position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(WordName(c.table, c.word)) + " " + c.actual);
    context.floatDivision = c.floatDivision;
    // Starts as -1, so a match that forgot to set the opcode would not pass by chance.
    int opcode = -1;
    int matched = MatchOpcodeSignature(c.table, c.word, c.actual, &opcode);
    if (!c.chosen) {
      EXPECT_EQ(matched, 0);
      continue;
    }
    ASSERT_EQ(matched, 1);
    EXPECT_STREQ(OpcodeName(opcode), c.chosen);
  }
}

// Position by position, the policy's source letter may stand where its
// target letter is; the word of one form shows it.
TEST(SignatureMatch, ThirdPassLetsTheSourceLetterStandAtTargetPositions) {
  CurrentPosition position(1, 0);
  auto single = [](const char* opcode, uint8_t policy) {
    // The word has just one form, so there is no neighbouring form that could match in its place
    // and hide the result.
    return WordTableRecord{"w", 0, policy, static_cast<uint16_t>(OpcodeNamed(opcode)), 1};
  };
  struct Case {
    const char* opcode;
    uint8_t policy;
    const char* actual;
    bool matches;
  };
  // Under policy 0 a long may stand for a float: "ll" fits PLUSfl because the first l stands at
  // the f and the second is exact. Policy 1 goes the other way: "ff" fits PLUSfl because the
  // second f stands at the l. The two refusals ask for the direction that their policy does not
  // allow.
  const Case cases[] = {
      {"PLUSfl", 0, "ll", true},   // all converted would be "ff"
      {"PLUSfl", 1, "ff", true},   // all converted would be "ll"
      {"PLUSll", 0, "fl", false},  // a float never stands for a long under policy 0
      {"PLUSff", 1, "lf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opcode) + " " + c.actual);
    WordTableRecord table[] = {single(c.opcode, c.policy), {}};
    int opcode = -1;
    EXPECT_EQ(MatchOpcodeSignature(table, 0, c.actual, &opcode), c.matches ? 1 : 0);
    if (c.matches) {
      EXPECT_STREQ(OpcodeName(opcode), c.opcode);
    }
  }
}

TEST(ValueCoercion, FloatsAndLongsConvertToTheResultLetter) {
  CurrentPosition position(1, 0);
  VariableRecord record{};
  record.kindFlags = kVarValue;
  record.type = 'f';
  record.floatValue = -2.7f;
  // Works without a unit. The conversion cuts towards zero, so -2.7 becomes -2 and not -3, and
  // converting back gives -2.0 because the fraction is lost.
  EXPECT_EQ(TypeCoerceRecord(nullptr, &record, 'l'), 1);
  EXPECT_EQ(record.type, 'l');
  EXPECT_EQ(record.longValue, -2);
  EXPECT_EQ(TypeCoerceRecord(nullptr, &record, 'f'), 1);
  EXPECT_EQ(record.type, 'f');
  EXPECT_EQ(record.floatValue, -2.0f);
  // A number is not turned into text: the call still returns 1 and leaves the record a float.
  EXPECT_EQ(TypeCoerceRecord(nullptr, &record, 's'), 1);
  EXPECT_EQ(record.type, 'f');
}

}  // namespace
