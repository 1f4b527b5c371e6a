// The compiler's operand records: creation and look-up by token, their text
// forms, and the name checks of column specifications.
#include <gtest/gtest.h>

#include <string>

#include "assembler.h"
#include "engine/arguments.h"
#include "engine/token.h"
#include "engine_support.h"
#include "support/message_capture.h"

namespace {

// Makes the token of a name not yet looked up. The finders write their answer into the same token:
// flags, code, variableIndex and variableScope.
Token Identifier(const char* text, int16_t scope) {
  Token token;
  token.kind = kTokUnknownSymbol;
  token.text = text;
  token.scope = scope;
  return token;
}

// The flags tell which parts of the reference count. A numbered column passes a null name and its
// number, a named one passes 0 as the number, and null texts are stored as empty ones.
Token ColumnToken(uint8_t flags, const char* column, int16_t number, const char* sheet) {
  Token token;
  token.kind = kTokColumnRef;
  token.flags = kTokFlagColumnRef;
  token.referenceFlags = flags;
  token.columnName = column ? column : "";
  token.columnNumber = number;
  token.sheetName = sheet ? sheet : "";
  return token;
}

// Records are made with the current context's globals; none exist before.
class Operands : public RunningContext {
 protected:
  // Takes the token by value, so nothing NewVariableRecord writes into it reaches the caller. A
  // result of 1 means a record was made; refusals give -1 or 0, which tests state through
  // expected.
  uint16_t Make(Token token, char type, bool declaring, int expected = 1) {
    uint16_t index = 0xFFFF;
    EXPECT_EQ(NewVariableRecord(code_.Unit(), &token, type, declaring, &index), expected) << token.text;
    return index;
  }
  // Fetches the record anew at each use, so no pointer into the table is held while Make adds
  // further records.
  const VariableRecord& At(uint16_t index) { return *UnitVariable(code_.Unit(), index); }
  CodeAssembler code_;
};

TEST_F(Operands, RecordsByTokenAndLetter) {
  MessageCapture messages;
  // The letter 'F' declares a column, so a plain name becomes a column reference by name. The name
  // itself lies in the unit's text pool, at the offset kept in columnPart.
  uint16_t column = Make(Identifier("c", 0), 'F', true);
  EXPECT_EQ(At(column).kindFlags, kVarColumnRef | kVarFlagNamed);
  EXPECT_EQ(At(column).refFlags, kVarRefColumnName);
  EXPECT_STREQ(UnitPoolText(code_.Unit(), static_cast<uint16_t>(At(column).columnPart)), "c");

  // The letter 'U' gives no type, yet the record is a column reference, because the kind of the
  // token settles it.
  uint16_t reference = Make(ColumnToken(kRefColumnNamed | kRefHasSheet | kRefSheetNamed, "col", 0, "Sheet1"), 'U', false);
  EXPECT_EQ(At(reference).kindFlags, kVarColumnRef | kVarFlagFromToken);
  std::string text;
  EXPECT_EQ(GetVariableText(code_.Unit(), &At(reference), &text), 1);
  EXPECT_EQ(text, "Sheet1\\col");

  uint16_t untyped = Make(Identifier("u", 0), 'U', false);
  EXPECT_EQ(At(untyped).kindFlags, kVarNamed | kVarFlagNamed);
  EXPECT_EQ(At(untyped).type, 'U');

  uint16_t use = Make(Identifier("w", 0), 'f', false);  // used, not declared: bound when it runs
  EXPECT_EQ(VariableKind(At(use)), kVarNamed);

  // A scalar declared in an inner scope is a value held by the record itself. It starts as
  // 0x80000001 with the uninitialised flag set, not as 0.
  uint16_t local = Make(Identifier("t", 2), 'l', true);
  EXPECT_EQ(At(local).kindFlags, kVarValue | kVarFlagNamed | kVarFlagUninitialised);
  EXPECT_EQ(At(local).scope, 2);
  EXPECT_EQ(At(local).longValue, static_cast<int32_t>(0x80000001u));

  // Declaring a scalar at scope 0 also creates the global entry. The text starts as "unset" below
  // so that an empty default can be told from a call that wrote nothing.
  uint16_t global = Make(Identifier("G", 0), 's', true);
  EXPECT_EQ(VariableKind(At(global)), kVarGlobal);
  std::string value = "unset";
  EXPECT_EQ(GetGlobalSTRING("G", &value), 1);
  EXPECT_EQ(value, "");  // a new global holds its type's default

  Token found = Identifier("G", 0);
  // G now exists both as a global and as a record of this unit, and the flag shows which of the
  // two was found.
  ASSERT_EQ(FindVariable(code_.Unit(), &found), 1);  // a unit record first
  EXPECT_EQ(found.flags & kTokFlagUnitVariable, kTokFlagUnitVariable);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(Operands, UsesOfGlobalsReferToTheirEntry) {
  ASSERT_EQ(SetGlobalLONG("X", 5), 1);
  // The global was set as "X" and is found as "x", since name compares are folded here.
  Token token = Identifier("x", 0);
  ASSERT_EQ(FindVariable(code_.Unit(), &token), 1);
  EXPECT_EQ(token.flags & kTokFlagGlobalScalar, kTokFlagGlobalScalar);
  EXPECT_EQ(token.code, 'l');
  EXPECT_EQ(token.variableScope, 0);
  // The token goes in already resolved, and its variableIndex becomes the record's poolOffset. The
  // record thus refers to the global's entry and holds no copy of the 5; the letter 'f' does not
  // change that.
  uint16_t use = Make(token, 'f', false);
  EXPECT_EQ(VariableKind(At(use)), kVarGlobal);
  EXPECT_EQ(At(use).poolOffset, token.variableIndex);
}

TEST_F(Operands, RedeclaringAGlobalWithAnotherType) {
  ASSERT_EQ(SetGlobalLONG("X", 5), 1);
  {
    MessageCapture messages;
    // Until typeCheck is set, a declaration with another type is accepted but leaves the global as
    // it was: X stays a long of 5 although 'f' was asked for.
    uint16_t kept = Make(Identifier("X", 0), 'f', true);
    EXPECT_EQ(VariableKind(At(kept)), kVarGlobal);
    int32_t value = 0;
    EXPECT_EQ(GetGlobalLONG("X", &value), 1);  // still a long
    EXPECT_EQ(value, 5);
    EXPECT_EQ(messages.Count(), 0u);
  }
  code_.Unit()->typeCheck = 1;
  MessageCapture messages;
  // The count is taken before the refused call, to show that a refusal adds no record to the unit.
  uint32_t before = code_.Unit()->variables->count;
  Make(Identifier("X", 0), 'f', true, -1);
  EXPECT_EQ(code_.Unit()->variables->count, before);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 156);
  EXPECT_EQ(messages.Last().argument, "X");
}

TEST_F(Operands, NamesOf32CharactersAndWrongTokensAreRefused) {
  MessageCapture messages;
  Make(Identifier(std::string(31, 'a').c_str(), 0), 'U', false);
  EXPECT_EQ(messages.Count(), 0u);
  Make(Identifier(std::string(32, 'a').c_str(), 0), 'l', true, -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 537);
  // A column name that is too long gives 0, while an identifier that is too long gives -1, though
  // both report message 537. A caller must therefore test for 1, not for -1.
  Make(ColumnToken(kRefColumnNamed, std::string(32, 'c').c_str(), 0, nullptr), 'F', false, 0);
  EXPECT_EQ(messages.Last().number, 537);
  Token constant;
  constant.kind = kTokConstant;
  Make(constant, 'l', true, -1);
  Make(Identifier("x", 0), 'S', false);  // a column letter with an identifier is fine
  Make(ColumnToken(kRefColumnNamed, "c", 0, nullptr), 'f', false, -1);
  EXPECT_EQ(messages.Last().number, 75);
  // Four refusals make four messages: two names too long, the constant token, and the scalar
  // letter 'f' with a column token. The two accepted calls add none.
  EXPECT_EQ(messages.Count(), 4u);
}

// Inner scopes hide outer ones; arguments are searched with scope 1.
TEST_F(Operands, LookUpFromTheInnermostScope) {
  CodeUnit* unit = code_.Unit();
  unit->parameterLetters = "l";
  // The argument record below is given no name, so "p" is made known to the unit here, next to its
  // letter 'l'.
  ASSERT_EQ(AddParameterName(unit, "p"), 1);
  VariableRecord argument{};
  argument.kindFlags = kVarValue | kVarFlagNamed;
  argument.type = 'l';
  argument.scope = kScopeArgument;
  uint16_t p = code_.Variable(argument);
  uint16_t outer = Make(Identifier("v", 1), 'f', true);
  uint16_t inner = Make(Identifier("v", 2), 's', true);
  // The scope stack is filled by hand, outermost first, so scope 2 is the innermost and its v
  // hides the one in scope 1.
  int16_t scopes[] = {1, 2};
  ASSERT_EQ(AppendCORE_TABLE(unit->scopeStack, scopes, 2), 1);
  Token token = Identifier("V", 2);
  ASSERT_EQ(FindUnitVariable(unit, &token), 1);
  EXPECT_EQ(token.variableIndex, inner);
  EXPECT_EQ(token.variableScope, 2);
  EXPECT_EQ(token.code, 's');
  // Dropping the top entry closes scope 2. The record of the inner v stays in the unit, but a
  // look-up from scope 1 now reaches the outer one.
  PopCORE_TABLE(unit->scopeStack, 1);
  token = Identifier("v", 1);
  ASSERT_EQ(FindUnitVariable(unit, &token), 1);
  EXPECT_EQ(token.variableIndex, outer);
  token = Identifier("P", 1);
  ASSERT_EQ(FindUnitVariable(unit, &token), 1);
  EXPECT_EQ(token.variableIndex, p);
  EXPECT_EQ(token.variableScope, kScopeArgument);
  {
    NameCompares exact(true);
    token = Identifier("P", 1);
    EXPECT_EQ(FindUnitVariable(unit, &token), 0);
  }
  token = Identifier("nosuch", 1);
  EXPECT_EQ(FindVariable(unit, &token), 0);
  MessageCapture messages;
  Token other;
  other.kind = kTokComma;
  // A token of the wrong kind gives -1 and a message, which sets it apart from the 0 for a name
  // that is not found.
  EXPECT_EQ(FindUnitVariable(unit, &other), -1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().argument, "invalid token type");
  EXPECT_EQ(messages.Last().line, -1);
}

TEST_F(Operands, ColumnTokensMatchByTheirParts) {
  CodeUnit* unit = code_.Unit();
  uint16_t named = Make(ColumnToken(kRefColumnNamed | kRefHasSheet | kRefSheetNamed, "c", 0, "S1"), 'F', false);
  uint16_t numbered = Make(ColumnToken(kRefColumnNumbered, nullptr, 3, nullptr), 'F', false);
  struct Case {
    Token token;
    int found;
    uint16_t index;
  };
  // A match needs the same flags, names and number, with names compared folded: "C" of "s1" finds
  // the record for "c" of "S1". Index 0 in the cases that find nothing is a filler and is not
  // checked.
  const Case cases[] = {
      {ColumnToken(kRefColumnNamed | kRefHasSheet | kRefSheetNamed, "C", 0, "s1"), 1, named},
      {ColumnToken(kRefColumnNamed | kRefHasSheet | kRefSheetNamed, "c", 0, "S2"), 0, 0},
      {ColumnToken(kRefColumnNamed, "c", 0, nullptr), 0, 0},  // the flags differ
      {ColumnToken(kRefColumnNumbered, nullptr, 3, nullptr), 1, numbered},
      {ColumnToken(kRefColumnNumbered, nullptr, 4, nullptr), 0, 0},
  };
  for (const Case& c : cases) {
    // The case is const and the finder writes into its token, so it works on a copy.
    Token token = c.token;
    EXPECT_EQ(FindUnitVariable(unit, &token), c.found) << token.columnName << token.columnNumber;
    if (c.found) {
      EXPECT_EQ(token.variableIndex, c.index);
    }
  }
  std::string text;
  ASSERT_EQ(GetVariableText(unit, &At(numbered), &text), 1);
  EXPECT_EQ(text, "3");
}

TEST(ColumnNameChecks, ByTheirCharacters) {
  struct Case {
    const char* text;
    int result;
    int kind;  // after a start of 0
  };
  // A result of 0 accepts the text, and other numbers name the fault: 70 for digits that run into
  // letters, 55 for a character such as '-', 63 for 32 characters or more. For accepted texts,
  // kind is 1 with '*' or '?', 2 for digits alone and 0 otherwise.
  const Case cases[] = {
      {"abc", 0, 0}, {"a_1", 0, 0}, {"a*", 0, 1}, {"?x", 0, 1}, {"007", 0, 2}, {"12a", 70, 0},
      {"a-b", 55, 0}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    int kind = 0;
    EXPECT_EQ(CheckColumnNameText(c.text, &kind), c.result) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
  }
  int kind = 0;
  EXPECT_EQ(CheckColumnNameText(std::string(31, 'a').c_str(), &kind), 0);
  EXPECT_EQ(CheckColumnNameText(std::string(32, 'a').c_str(), &kind), 63);
  // An empty text counts as all digits, while the check above gives it kind 0, so callers of
  // IsAllDigits must handle empty text themselves.
  EXPECT_EQ(IsAllDigits(""), 1);
  EXPECT_EQ(IsAllDigits("12x"), 0);
  EXPECT_EQ(ClassifyNamePattern("a b"), 0);
}

TEST_F(Operands, TypesOfOperandsAsTheyResolveNow) {
  MessageCapture messages;
  uint16_t unbound = Make(Identifier("later", 0), 'U', false);
  EXPECT_EQ(GetOpRefType(code_.Unit(), unbound, false), 'U');
  ASSERT_EQ(SetGlobalFLOAT("later", 1.5f), 1);
  // The type is worked out at each call: the same record gives 'U' before the global exists and
  // 'f' once it does.
  EXPECT_EQ(GetOpRefType(code_.Unit(), unbound, false), 'f');
  EXPECT_EQ(VariableKind(At(unbound)), kVarNamed);  // looking does not bind
  // An index past the records gives 'U' without a message, whereas a record with no kind gives 'U'
  // and reports it. That is why just one message is counted below.
  EXPECT_EQ(GetOpRefType(code_.Unit(), 999, false), 'U');
  VariableRecord odd{};
  uint16_t kindless = code_.Variable(odd);
  EXPECT_EQ(GetOpRefType(code_.Unit(), kindless, false), 'U');
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().argument, "Unknown opRefType");
}

}  // namespace
