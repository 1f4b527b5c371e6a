/*
 * Pins the opcode tables to fixed numbers and checks that they agree with each other, then calls
 * handlers through the dispatch function. Opcodes run from 0 to 562, and the word for opcode k
 * stands at k + 25 in the vocabulary, after the plain instructions. The table tests only read. The
 * last one replaces a handler in the shared table, so it does so through a scoped object that puts
 * the old entry back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/opcodes.h"
#include "engine_support.h"
#include "support/message_capture.h"

namespace {

// 562 is the last opcode and 563 the first number past it. Numbers outside on either side give the
// type U and null pointers instead of reading beyond the table.
TEST(OpcodeTables, SignaturesAtTheEdges) {
  EXPECT_EQ(GetOpcodeResultType(562), 'v');
  EXPECT_STREQ(GetOpcodeArgTypes(562), "c");
  for (int outside : {563, -1}) {
    EXPECT_EQ(GetOpcodeResultType(outside), 'U');
    EXPECT_EQ(GetOpcodeArgTypes(outside), nullptr);
    EXPECT_EQ(GetOpcodeTypeRecord(outside), nullptr);
  }
  EXPECT_EQ(GetOpcodeResultType(196), 'l');  // ASSIGNlf
  EXPECT_STREQ(OpcodeName(196), "ASSIGNlf");
  EXPECT_EQ(GetOpcodeResultType(253), 'f');  // BR_MOD_ASNFll
  EXPECT_STREQ(OpcodeName(253), "BR_MOD_ASNFll");
  EXPECT_EQ(GetOpcodeTypeRecord(253)->zero, 0);
}

// Words 0 to 24 are instructions and their index equals the enum value. Opcodes follow from 25, so
// the last is 25 + 562 = 587 and 588 already gives null.
TEST(OpcodeTables, VocabularyEntries) {
  EXPECT_STREQ(VocabularyWord(0), "0");
  EXPECT_STREQ(VocabularyWord(1), "CONSTANT_LONG");
  EXPECT_STREQ(VocabularyWord(24), "CHANGE_DATA_TYPE");
  EXPECT_STREQ(VocabularyWord(25), "POWFF");
  EXPECT_STREQ(VocabularyWord(587), "UNSTACKCOLc");
  EXPECT_EQ(VocabularyWord(588), nullptr);
  EXPECT_EQ(static_cast<int>(Instruction::CHANGE_DATA_TYPE), 24);
  EXPECT_EQ(static_cast<int>(Instruction::JZ), 18);
}

// Ties the name, the base word, the argument letters and the vocabulary together for each opcode,
// as in POW + FF = POWFF at word 25.
TEST(OpcodeTables, NamesAreBaseWordAndArgumentLetters) {
  std::set<std::string> names;
  for (int k = 0; k < kOpcodeCount; ++k) {
    const OpcodeInfo& info = kOpcodeList[k];
    EXPECT_EQ(std::string(info.name), std::string(info.base) + info.args) << k;
    EXPECT_STREQ(VocabularyWord(kFirstOpcodeWord + k), info.name);
    EXPECT_STREQ(GetOpcodeArgTypes(k), info.args);
    EXPECT_GT(std::string(info.args).size(), 0u) << info.name;
    names.insert(info.name);
  }
  // A set drops duplicates, so the full size proves that no two opcodes share a name.
  EXPECT_EQ(names.size(), static_cast<size_t>(kOpcodeCount));
}

TEST(OpcodeTables, BaseWordsRunWithoutGaps) {
  // Each base word's forms are consecutive, and no base word comes back later.
  std::set<std::string> seen;
  for (int k = 0; k < kOpcodeCount; ++k) {
    std::string base = kOpcodeList[k].base;
    // Only the first form of a run goes on to the checks below.
    if (k > 0 && base == kOpcodeList[k - 1].base) continue;
    // The insertion fails if the base word already had a run earlier in the list.
    EXPECT_TRUE(seen.insert(base).second) << base << " at " << k;
    OpcodeSpan span = BaseWordOpcodes(base);
    EXPECT_EQ(span.first, k) << base;
  }
  EXPECT_EQ(BaseWordOpcodes("POW").count, 9);
  EXPECT_EQ(BaseWordOpcodes("GRIDCS").first, 384);
  EXPECT_EQ(BaseWordOpcodes("GRIDCS").count, 5);
  EXPECT_EQ(BaseWordOpcodes("UNSTACKCOL").first, 562);
  // An unknown word is answered with a first opcode of -1.
  EXPECT_EQ(BaseWordOpcodes("NOSUCHWORD").first, -1);
}

TEST(OpcodeTables, OpcodesWithoutHandlerAreExactlyTheListedOnes) {
  const std::set<std::string> listed = {
    "POWff", "POWfl", "POWlf", "POWll", "MULTff", "MULTfl", "MULTlf", "MULTll", "DIVff", "DIVfl", "DIVlf",
    "DIVll", "MODll", "PLUSff", "PLUSfl", "PLUSlf", "PLUSll", "MINUSff", "MINUSfl", "MINUSlf", "MINUSll",
    "GEQff", "GEQfl", "GEQlf", "GEQll", "LEQff", "LEQfl", "LEQlf", "LEQll", "GTff", "GTfl", "GTlf", "GTll",
    "LTff", "LTfl", "LTlf", "LTll", "EQff", "EQfl", "EQlf", "EQll", "NEQff", "NEQfl", "NEQlf", "NEQll",
    "ANDff", "ANDfl", "ANDlf", "ANDll", "ORff", "ORfl", "ORlf", "ORll", "PLUS_ASNff", "PLUS_ASNfl",
    "PLUS_ASNlf", "PLUS_ASNll", "MINUS_ASNff", "MINUS_ASNfl", "MINUS_ASNlf", "MINUS_ASNll", "MULT_ASNff",
    "MULT_ASNfl", "MULT_ASNlf", "MULT_ASNll", "DIV_ASNff", "DIV_ASNfl", "DIV_ASNlf", "DIV_ASNll", "MOD_ASNll",
    "ASSIGNff", "ASSIGNfl", "ASSIGNlf", "ASSIGNll", "UPLUSf", "UPLUSl", "NEGATEf", "NEGATEl", "NOTf", "NOTl",
    "PRE_INCf", "PRE_INCl", "PRE_DECf", "PRE_DECl", "POST_INCf", "POST_INCl", "POST_DECf", "POST_DECl",
    "ABSf", "ABSl", "ACOSf", "ASINf", "ATANf", "CEILf", "COSf", "COSHf", "EXPf", "FLOORf", "LNf", "LOGf",
    "ROUNDf", "SINf", "SINHf", "SQRTf", "TANf", "TANHf", "TRIMMISSINGSL", "TRUNCf", "CREATEDSc", "CURRENTDSc",
    "OPENDSc",
  };
  // These four are neither computed inline nor given a handler. With the 107 inline ones they make
  // up the 111 listed.
  const std::set<std::string> neverEmitted = {"TRIMMISSINGSL", "CREATEDSc", "CURRENTDSc", "OPENDSc"};
  // Guards the list itself: a name entered twice would shrink the set.
  ASSERT_EQ(listed.size(), 111u);
  std::set<std::string> marked, inlined;
  for (int k = 0; k < kOpcodeCount; ++k) {
    OpcodeRun run = GetOpcodeRun(k);
    if (run != OpcodeRun::HANDLER) marked.insert(OpcodeName(k));
    if (run == OpcodeRun::INLINE) inlined.insert(OpcodeName(k));
    if (run == OpcodeRun::UNUSED) {
      EXPECT_TRUE(neverEmitted.count(OpcodeName(k))) << OpcodeName(k);
    }
  }
  // Comparing whole sets catches both an opcode that lost its handler and a listed one that gained
  // one.
  EXPECT_EQ(marked, listed);
  EXPECT_EQ(inlined.size(), 107u);
  for (const std::string& name : neverEmitted) EXPECT_FALSE(inlined.count(name)) << name;
}

TEST(OpcodeTables, OpcodesTheExecutorComputesHaveNoHandler) {
  // Checks the handler table against the run kinds, which are stored apart from it as far as
  // callers can tell: an opcode not marked HANDLER must give a null handler.
  for (int k = 0; k < kOpcodeCount; ++k)
    if (GetOpcodeRun(k) != OpcodeRun::HANDLER) {
      EXPECT_EQ(GetOpcodeHandler(k), nullptr) << OpcodeName(k);
    }
}

TEST(CallOpcodeHandler, RefusesEmptyAndOutsideSlots) {
  // The message takes its line and column from the position current at the time of the call, so 12
  // and 7 must turn up below.
  CurrentPosition position(12, 7);
  // 514 lies inside the table but has an empty slot; the other two lie outside. The caller sees
  // the same refusal for both kinds.
  for (int opcode : {514, 563, -1}) {
    MessageCapture messages;
    EXPECT_EQ(CallOpcodeHandler(opcode), -1) << opcode;
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 75);
    EXPECT_EQ(messages.Last().argument, "illegal function called");
    EXPECT_EQ(messages.Last().line, 12);
    EXPECT_EQ(messages.Last().column, 7);
  }
}

int g_calls = 0;
int16_t CountingHandler() {
  ++g_calls;
  // Unlike the usual 1 and -1, so the test sees that the handler's own result is passed on.
  return 42;
}

TEST(CallOpcodeHandler, CallsAnInstalledHandlerOnce) {
  g_calls = 0;
  OpcodeHandler before = GetOpcodeHandler(502);
  // With an empty slot the final comparison could not tell a restored entry from a cleared one.
  ASSERT_NE(before, nullptr);
  {
    ScopedOpcodeHandler installed(502, CountingHandler);
    MessageCapture messages;
    EXPECT_EQ(CallOpcodeHandler(502), 42);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(messages.Count(), 0u);
  }
  EXPECT_EQ(GetOpcodeHandler(502), before);  // the old entry is back
}

}  // namespace
