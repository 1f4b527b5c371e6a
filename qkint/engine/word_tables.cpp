/*
 * Holds the compiler's fixed vocabulary and turns a name into a token. The word tables are built
 * at compile time, each record tying a name to a precedence, a conversion policy and a run of
 * opcodes, and kTables lists them by table code. A look-up folds the name to lower case, finds a
 * candidate through a hash index made on first use, then checks it against the name compare in
 * force. The classifiers write what they find into a token as kind and code; ReservedWord tries
 * them in a fixed order, and CheckDeclaredName refuses names on its answer.
 */
#include "engine/word_tables.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/context.h"
#include "engine/opcodes.h"
#include "engine/token.h"
#include "engine/user_functions.h"
#include "qkcmd.h"
#include "qkutl.h"

namespace {

// ---------------------------------------------------------------- tables
// Opcode ranges come from the opcode list by base word, so the tables cannot
// drift from it.

constexpr WordTableRecord Word(const char* name, const char* base, int16_t precedence, uint8_t policy) {
  OpcodeSpan span = BaseWordOpcodes(base);
  // The tables are constexpr, so reaching this throw is no run-time error: the initializer stops
  // being a constant expression and the build fails at the record with the wrong base word.
  if (span.first < 0) throw "no opcode has this base word";
  return {name, precedence, policy, static_cast<uint16_t>(span.first), static_cast<uint16_t>(span.count)};
}
constexpr WordTableRecord Function(const char* name, const char* base, uint8_t policy) {
  return Word(name, base, kPrecCall, policy);
}
// Commands share one precedence and policy 0, so a long argument may stand for a float when no
// opcode matches exactly.
constexpr WordTableRecord Command(const char* name, const char* base) { return Word(name, base, kPrecCall, 0); }

// The position of a record is the operator code, so records must not be moved: power is 0, == is
// 10, && is 12 and || is 13, and ClassifyWordOperator writes these positions as plain numbers. The
// empty record at the end has a null name, which stops the scans in CopyOf and FindWord; CountOf
// leaves it out.
constexpr WordTableRecord kBinaryWords[] = {
    Word("power", "POW", kPrecPower, 3),
    Word("multiply", "MULT", kPrecMultiply, 0),
    Word("divide", "DIV", kPrecMultiply, 3),
    Word("mod", "MOD", kPrecMultiply, 1),
    Word("add", "PLUS", kPrecAdd, 0),
    Word("subtract", "MINUS", kPrecAdd, 0),
    Word(">=", "GEQ", kPrecOrder, 0),
    Word("<=", "LEQ", kPrecOrder, 0),
    Word(">", "GT", kPrecOrder, 0),
    Word("<", "LT", kPrecOrder, 0),
    Word("==", "EQ", kPrecEquality, 0),
    Word("!=", "NEQ", kPrecEquality, 0),
    Word("&&", "AND", kPrecAnd, 0),
    Word("||", "OR", kPrecOr, 0),
    Word("+=", "PLUS_ASN", kPrecAssign, 0),
    Word("-=", "MINUS_ASN", kPrecAssign, 0),
    Word("*=", "MULT_ASN", kPrecAssign, 0),
    Word("/=", "DIV_ASN", kPrecAssign, 0),
    Word("%=", "MOD_ASN", kPrecAssign, 0),
    Word("^=", "HAT_ASN", kPrecAssign, 0),
    Word("=", "ASSIGN", kPrecAssign, 0),
    {},
};

// Position 2, !x, is the code ClassifyWordOperator gives for the word not. Unary precedence is 120
// and power has 100, so these tables rank negate above power.
constexpr WordTableRecord kPrefixWords[] = {
    Word("+x", "UPLUS", kPrecUnary, 0),   Word("negate", "NEGATE", kPrecUnary, 0),
    Word("!x", "NOT", kPrecUnary, 0),     Word("++x", "PRE_INC", kPrecUnary, 0),
    Word("--x", "PRE_DEC", kPrecUnary, 0), {},
};

// x! must stay at position 2, the code ClassifyWordOperator gives for the word factorial. It is
// the one postfix word with policy 1: a float may stand for a long when no opcode fits exactly.
constexpr WordTableRecord kPostfixWords[] = {
    Word("x++", "POST_INC", kPrecUnary, 0),
    Word("x--", "POST_DEC", kPrecUnary, 0),
    Word("x!", "FACTORIAL", kPrecUnary, 1),
    {},
};

// Bracket words carry call precedence throughout, the assigning ones too: []= ranks at 130, while
// the plain = in kBinaryWords ranks at 20.
constexpr WordTableRecord kBracketWords[] = {
    Word("[]", "RHS_BRACKET", kPrecCall, 0),       Word("[]+=", "BR_PLUS_ASN", kPrecCall, 0),
    Word("[]-=", "BR_MINUS_ASN", kPrecCall, 0),    Word("[]*=", "BR_MULT_ASN", kPrecCall, 0),
    Word("[]/=", "BR_DIV_ASN", kPrecCall, 0),      Word("[]%=", "BR_MOD_ASN", kPrecCall, 0),
    Word("[]^=", "BR_HAT_ASN", kPrecCall, 0),      Word("[]=", "BR_ASSIGN", kPrecCall, 0),
    Word("[]++", "BR_POST_INC", kPrecCall, 0),     Word("[]--", "BR_POST_DEC", kPrecCall, 0),
    Word("++[]", "BR_PRE_INC", kPrecCall, 0),      Word("--[]", "BR_PRE_DEC", kPrecCall, 0),
    {},
};

// The position of a record becomes the token code in ClassifyFunctionWord, so that code is the
// index to use with this table in GetWordOpcodes. Look-up goes through a hash index and needs no
// sorted order. A name that also stands in kConversionNames or kFillNames must be changed there
// too, letter case included, or CopyOf stops the build.
constexpr WordTableRecord kFunctionWords[] = {
    Function("_FindMemLeak", "_FINDMEMLEAK", 1),
    Function("_ztest", "_ZTEST", 0),
    Function("abs", "ABS", 0),
    Function("acos", "ACOS", 2),
    Function("addseq", "ADDSEQ", 2),
    Function("all", "ALLF", 0),
    Function("any", "ANYF", 0),
    Function("anymissings", "ANYMISSINGS", 0),
    Function("asin", "ASIN", 2),
    Function("atan", "ATAN", 2),
    Function("atan2", "ATAN2", 2),
    Function("bessel", "BESSEL", 2),
    Function("CallDLLFunction", "CALLDLLFUNCTION", 0),
    Function("CallInterfaceFunction", "CALLINTERFACEFUNCTION", 0),
    Function("cdfchic", "CDFCHIC", 2),
    Function("cdffc", "CDFFC", 2),
    Function("cdfinvn", "CDFINVN", 2),
    Function("cdfinvt", "CDFINVT", 2),
    Function("cdfn", "CDFN", 2),
    Function("cdfnc", "CDFNC", 2),
    Function("cdftc", "CDFTC", 2),
    Function("ceil", "CEIL", 2),
    Function("cos", "COS", 2),
    Function("cosh", "COSH", 2),
    Function("CreateInvisibleDataSheet", "CREATEINVISIBLEDATASHEET", 0),
    Function("cumsum", "CUMSUM", 0),
    Function("currentdsname", "CURRENTDSNAME", 0),
    Function("DDEAdvise", "DDEADVISE", 0),
    Function("DDEEnable", "DDEENABLE", 1),
    Function("DDEExecute", "DDEEXECUTE", 0),
    Function("DDEInitiate", "DDEINITIATE", 0),
    Function("DDEPoke", "DDEPOKE", 0),
    Function("DDERequest", "DDEREQUEST", 0),
    Function("DDETerminate", "DDETERMINATE", 1),
    Function("DDEWarm", "DDEWARM", 0),
    Function("degtorad", "DEGTORAD", 0),
    Function("diff", "DIFF", 1),
    Function("DisplayDialog", "DISPLAYDIALOG", 2),
    Function("ExecuteCommand", "EXECUTECOMMAND", 2),
    Function("ExecuteScriptFile", "EXECUTESCRIPTFILE", 2),
    Function("ExecuteString", "EXECUTESTRING", 2),
    Function("exp", "EXP", 2),
    Function("find", "FIND", 0),
    Function("floor", "FLOOR", 2),
    Function("ftos", "FTOS", 2),
    Function("gamma", "GAMMA", 2),
    Function("getquvapath", "GETQUVAPATH", 0),
    Function("getcolname", "GETCOLNAME", 0),
    Function("GetColumn", "GETCOLUMN", 0),
    Function("GetCommandInfo", "GETCOMMANDINFO", 0),
    Function("getenv", "GETENV", 0),
    Function("GetNameList", "GETNAMELIST", 0),
    Function("GetOptionValues", "GETOPTIONVALUES", 0),
    Function("GetPropertyValue", "GETPROPERTYVALUE", 0),
    Function("GetRangeValues", "GETRANGEVALUES", 0),
    Function("getseconds", "GETSECONDS", 0),
    Function("GetSubcommandNames", "GETSUBCOMMANDNAMES", 0),
    Function("GetUserStrings", "GETUSERSTRINGS", 0),
    Function("gridcs", "GRIDCS", 2),
    Function("incbeta", "INCBETA", 2),
    Function("incgamma", "INCGAMMA", 2),
    Function("length", "LENGTH", 0),
    Function("ln", "LN", 2),
    Function("LoadFileIntoString", "LOADFILEINTOSTRING", 0),
    Function("log", "LOG", 2),
    Function("loggamma", "LOGGAMMA", 2),
    Function("lowercase", "LOWERCASE", 0),
    Function("MarkDocumentAsModified", "MARKDOCUMENTASMODIFIED", 0),
    Function("max", "MAX", 2),
    Function("mean", "MEAN", 2),
    Function("median", "MEDIAN", 2),
    Function("min", "MIN", 2),
    Function("missings", "MISSINGS", 1),
    Function("misstoreal", "MISSTOREAL", 2),
    Function("OSver", "OSVER", 1),
    Function("pause", "PAUSE", 1),
    Function("polyreg", "POLYREG", 1),
    Function("printcol", "PRINTCOL", 1),
    Function("putenv", "PUTENV", 0),
    Function("radtodeg", "RADTODEG", 0),
    Function("randnormal", "RANDNORMAL", 1),
    Function("randuniform", "RANDUNIFORM", 1),
    Function("realtomiss", "REALTOMISS", 2),
    Function("RegisterMessageHandler", "REGISTERMESSAGEHANDLER", 0),
    Function("RemoveInvisibleDataSheet", "REMOVEINVISIBLEDATASHEET", 0),
    Function("replace", "REPLACE", 2),
    Function("replicate", "REPLICATE", 1),
    Function("reverse", "REVERSE", 2),
    Function("round", "ROUND", 2),
    Function("setquvapath", "SETQUVAPATH", 0),
    Function("SetDebugState", "SETDEBUGSTATE", 0),
    Function("shiftcells", "SHIFTCELLS", 0),
    Function("sin", "SIN", 2),
    Function("sinh", "SINH", 2),
    Function("smoothlowess", "SMOOTHLOWESS", 2),
    Function("smoothsavgol", "SMOOTHSAVGOL", 1),
    Function("smoothwls_ip", "SMOOTHWLS_IP", 1),
    Function("smoothwtav", "SMOOTHWTAV", 0),
    Function("sort2fvec", "SORT2FVEC", 2),
    Function("sortfvec", "SORTFVEC", 2),
    Function("spline2d", "SPLINE2D", 2),
    Function("spline3d", "SPLINE3D", 1),
    Function("sqrt", "SQRT", 2),
    Function("stof", "STOF", 0),
    Function("strindex", "STRINDEX", 0),
    Function("strlen", "STRLEN", 0),
    Function("substr", "SUBSTR", 0),
    Function("sum", "SUM", 0),
    Function("tan", "TAN", 2),
    Function("tanh", "TANH", 2),
    Function("testif", "TESTIF", 1),
    Function("TrimMissings", "TRIMMISSINGS", 0),
    Function("trunc", "TRUNC", 2),
    Function("UnRegisterMessageHandler", "UNREGISTERMESSAGEHANDLER", 0),
    Function("UpdateNumoraGraph", "UPDATENUMORAGRAPH", 0),
    Function("uppercase", "UPPERCASE", 0),
    Function("valid", "VALID", 2),
    Function("var", "VAR", 2),
    {},
};

// Command i has opcode 502 + i; command 0 stands for every application
// command the interpreter does not own.
constexpr WordTableRecord kCommandWords[] = {
    Command("__ParseCom_", "__PARSECOM_"),
    Command("_TestCom1", "_TESTCOM1"),
    Command("_TestCom2", "_TESTCOM2"),
    Command("ANOVA", "ANOVA"),
    Command("AppendCol", "APPENDCOL"),
    Command("ClearCol", "CLEARCOL"),
    Command("ClearDS", "CLEARDS"),
    Command("Convert", "CONVERT"),
    Command("CopyBlock", "COPYBLOCK"),
    Command("CopyCol", "COPYCOL"),
    Command("CopyRow", "COPYROW"),
    Command("Correlations", "CORRELATIONS"),
    Command("CreateDS", "CREATEDS"),
    Command("CurrentDS", "CURRENTDS"),
    Command("CurrentGraph", "CURRENTGRAPH"),
    Command("DefaultFormatDS", "DEFAULTFORMATDS"),
    Command("DeleteBlock", "DELETEBLOCK"),
    Command("DeleteCol", "DELETECOL"),
    Command("DeleteDS", "DELETEDS"),
    Command("DeleteFile", "DELETEFILE"),
    Command("DeleteRow", "DELETEROW"),
    Command("Display", "DISPLAY"),
    Command("DOS", "DOS"),
    Command("ExchangeCol", "EXCHANGECOL"),
    Command("ExchangeRow", "EXCHANGEROW"),
    Command("ExportDS", "EXPORTDS"),
    Command("FillNumCol", "FILLNUMCOL"),
    Command("FormatCol", "FORMATCOL"),
    Command("Frequencies", "FREQUENCIES"),
    Command("heapcheck", "HEAPCHECK"),
    Command("Import", "IMPORT"),
    Command("InsertBlock", "INSERTBLOCK"),
    Command("InsertCol", "INSERTCOL"),
    Command("InsertRow", "INSERTROW"),
    Command("LoadDS", "LOADDS"),
    Command("LoadScreenShow", "LOADSCREENSHOW"),
    Command("ModifyColSpecs", "MODIFYCOLSPECS"),
    Command("MoveBlock", "MOVEBLOCK"),
    Command("MoveCol", "MOVECOL"),
    Command("MoveRow", "MOVEROW"),
    Command("NonLinLS", "NONLINLS"),
    Command("OpenDS", "OPENDS"),
    Command("PackCol", "PACKCOL"),
    Command("Print", "PRINT"),
    Command("PrintDS", "PRINTDS"),
    Command("PrintScreenShow", "PRINTSCREENSHOW"),
    Command("RedirectOutput", "REDIRECTOUTPUT"),
    Command("Regress", "REGRESS"),
    Command("RemoveCol", "REMOVECOL"),
    Command("RemoveDS", "REMOVEDS"),
    Command("RemoveFunction", "REMOVEFUNCTION"),
    Command("RenameDS", "RENAMEDS"),
    Command("SaveDS", "SAVEDS"),
    Command("Show", "SHOW"),
    Command("Sort", "SORT"),
    Command("StackCol", "STACKCOL"),
    Command("Stats", "STATS"),
    Command("TransposeBlock", "TRANSPOSEBLOCK"),
    Command("TransposeCol", "TRANSPOSECOL"),
    Command("TransposeRow", "TRANSPOSEROW"),
    Command("UnstackCol", "UNSTACKCOL"),
    {},
};

// Compares the characters, case included, through string_view because the comparison has to work
// in constant expressions.
constexpr bool SameName(const char* a, const char* b) { return std::string_view(a) == b; }

// The Convert and FillNumCol words are copies of the same words' records in
// their own tables.
constexpr WordTableRecord CopyOf(const char* name) {
  // Binary words are searched first, then prefix words, then functions, and the first hit wins.
  // Postfix words, bracket words and commands are not searched, so a name from those tables cannot
  // be listed for Convert or FillNumCol as things stand.
  for (const auto* table : {kBinaryWords, kPrefixWords, kFunctionWords})
    for (int i = 0; table[i].name; ++i)
      if (SameName(table[i].name, name)) return table[i];
  // Evaluated while the constexpr tables below are built, so an unknown name stops the build.
  throw "no word of this name";
}

// The order here fixes the index within the conversion table, which differs from the index in the
// word's own table: negate is 6 here but 1 in kPrefixWords. An index is therefore meaningful only
// together with its table.
constexpr const char* kConversionNames[] = {"power", "multiply", "divide", "mod", "add", "subtract", "negate", "abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "cosh", "CreateInvisibleDataSheet", "cumsum", "DDEAdvise", "DDEExecute", "DDEInitiate", "DDEPoke", "DDERequest", "DDEWarm", "degtorad", "diff", "exp", "find", "floor", "ftos", "ln", "log", "MarkDocumentAsModified", "misstoreal", "radtodeg", "realtomiss", "RegisterMessageHandler", "RemoveInvisibleDataSheet", "replace", "replicate", "reverse", "round", "shiftcells", "sin", "sinh", "sqrt", "stof", "tan", "tanh", "TrimMissings", "trunc", "UnRegisterMessageHandler", "UpdateNumoraGraph"};
// As fill words these count from 0 in this order, so randnormal is 2 here whatever its position
// among the functions.
constexpr const char* kFillNames[] = {"addseq", "missings", "randnormal", "randuniform"};

template <size_t N>
constexpr std::array<WordTableRecord, N + 1> CopiesOf(const char* const (&names)[N]) {
  // The array has one record more than there are names. The braces zero it, and the loop leaves
  // the last record untouched, so its null name ends the table like the hand-written empty records
  // do.
  std::array<WordTableRecord, N + 1> records{};
  for (size_t i = 0; i < N; ++i) records[i] = CopyOf(names[i]);
  return records;
}

// Being copies, these records have addresses of their own, and IndexOf can tell the conversion and
// fill tables from the tables they were copied from.
constexpr auto kConversionWords = CopiesOf(kConversionNames);
constexpr auto kFillWords = CopiesOf(kFillNames);

template <size_t N>
constexpr int CountOf(const WordTableRecord (&)[N]) {
  // Takes off the empty end record: kPostfixWords has four elements and a count of 3.
  return static_cast<int>(N) - 1;
}

struct TableEntry {
  const WordTableRecord* records;
  int count;
};
// Entry t belongs to table code t + 2, so the order must follow WordTableCode from kWordsFunctions
// on. A table added to the enum needs its entry at the matching place here, which also gives it a
// hash index.
constexpr TableEntry kTables[] = {
    {kFunctionWords, CountOf(kFunctionWords)},
    {kCommandWords, CountOf(kCommandWords)},
    {kBinaryWords, CountOf(kBinaryWords)},
    {kPrefixWords, CountOf(kPrefixWords)},
    {kPostfixWords, CountOf(kPostfixWords)},
    {kBracketWords, CountOf(kBracketWords)},
    {kConversionWords.data(), static_cast<int>(kConversionWords.size()) - 1},
    {kFillWords.data(), static_cast<int>(kFillWords.size()) - 1},
};
// Code 1, the user functions, lies below this and has no entry in kTables; GetWordTable answers it
// separately.
constexpr int kFirstTableCode = kWordsFunctions;

// ---------------------------------------------------------------- look-up

std::string FoldedKey(const char* name) {
  std::string key(name);
  // Folds the ASCII letters alone, so the key does not depend on the locale; other bytes stay as
  // they are.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return key;
}

// Folded name to record index, one map per table, made on first use.
using NameIndex = std::unordered_map<std::string, int>;

// Finds the index by the address of the table, not by its contents. A table that is not in kTables
// gives null, and FindWord then scans it record by record.
const NameIndex* IndexOf(const WordTableRecord* table) {
  // A function-local static is built once, at the first call, and lives until the program ends, so
  // the pointers returned below stay valid.
  static const auto indexes = [] {
    std::array<NameIndex, std::size(kTables)> made;
    // emplace keeps the first entry for a key. Two names in one table that differ only in case
    // would share a key, and the second could not be found, so names must differ by more than
    // case.
    for (size_t t = 0; t < std::size(kTables); ++t)
      for (int i = 0; i < kTables[t].count; ++i) made[t].emplace(FoldedKey(kTables[t].records[i].name), i);
    return made;
  }();
  for (size_t t = 0; t < std::size(kTables); ++t)
    if (kTables[t].records == table) return &indexes[t];
  return nullptr;
}

// Gives the record index or -1. With abs in the table, the name ABS folds to the same key and is
// found; whether it counts is then decided by NameCompare, so it is accepted when case is ignored
// and refused when it matters. The index can thus be kept unchanged when the compare mode changes.
int FindWord(const char* name, const WordTableRecord* table, int limit) {
  // Null arguments count as not found, so callers need no check of their own before a look-up.
  if (!name || !table) return -1;
  int found = -1;
  if (const NameIndex* index = IndexOf(table)) {
    auto it = index->find(FoldedKey(name));
    if (it != index->end()) found = it->second;
  } else {
    // The scan relies on a null name at the end of the table; the limit is applied afterwards and
    // does not bound the scan.
    for (int i = 0; table[i].name && found < 0; ++i)
      if (FoldedNameCompare(table[i].name, name) == 0) found = i;
  }
  // The folded match stands only if the compare now in force agrees.
  if (found < 0 || found >= limit || NameCompare(table[found].name, name) != 0) return -1;
  return found;
}

// Writes kind and code and leaves the rest of the token as it was, which is why ClassifyConstant
// stores its value itself.
void SetKind(Token* token, int16_t kind, int16_t code) {
  token->kind = kind;
  token->code = code;
}

// The code is the position in the list, so a list used here must keep the order of the enum that
// names its codes: while is at 8, the value of kKwWhile. A word not in the list leaves the token
// untouched.
int ClassifyByList(const char* name, KeywordList list, Token* token, int16_t kind) {
  int i = FindKeyword(name, list);
  if (i < 0) return 0;
  SetKind(token, kind, static_cast<int16_t>(i));
  return 1;
}

// The letters run parallel to the list and need one letter per word: with the column types and
// "FS", STRINGCOL is at position 1 and gets the code 'S'.
int ClassifyByLetter(const char* name, KeywordList list, const char* letters, Token* token, int16_t kind) {
  int i = FindKeyword(name, list);
  if (i < 0) return 0;
  SetKind(token, kind, letters[i]);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- keyword lists

const char* const kKeywordWords[] = {"break", "continue", "else", "extern", "for", "goto",
                                     "if",    "return",   "while", "switch", "do", nullptr};
// The order must match DirectiveCode. Display and Show are also names in kCommandWords, so which
// meaning a token gets depends on the classifier that is asked.
const char* const kDirectiveWords[] = {"CaseSen",   "ConvertLTOF", "Display", "include", "IntegerDivide",
                                       "LineNums", "pragma",      "Remove",  "Show",    nullptr};
const char* const kScalarTypeWords[] = {"LONG", "FLOAT", "STRING", nullptr};
const char* const kColumnTypeWords[] = {"FLOATCOL", "STRINGCOL", nullptr};
// ClassifyConstant takes position 0 as the missing value and whatever else it finds as pi, so a
// new constant needs a branch there as well.
const char* const kConstantWords[] = {"MISSING", "PI", nullptr};
// The arrays in ClassifyWordOperator follow this order and have to be changed along with it.
const char* const kWordOperatorWords[] = {"and", "eq", "factorial", "not", "or", "pow", nullptr};
const char* const kTokenKindNames[] = {
    "Keyword", "Command", "Directive", "Scalar_type_name", "Column_type_name", "DataSheet_type_name",
    "Void_type_name", "DSobject name", "Unknown symbol", "Constant", "Function", "User function",
    "Builtin function", "Bracket operator", "Binary operator", "Unary Pre op", "Unary Post op",
    "Unary unknown op", "Uncertain op", "Conversion op", "Fill op", "Label", "{", "}", "[", "]", "(", ")",
    ";", ",", "#", ".", "Illegal", "EoF", "Null token", "Last token", "GraphSheet_type_name",
    "Script_type_name", nullptr};
// The extra one is the null at the end. A kind added without a name fails to build, but the check
// covers the number of names and not their order.
static_assert(std::size(kTokenKindNames) == kTokenKindCount + 1);

// ---------------------------------------------------------------- tables

int GetWordTable(int code, const WordTableRecord** table) {
  // Cleared before any test, so a caller that ignores the result holds null and not a stale table.
  // A result of 1 does not promise a table: code 1 gives 1 with null, so the pointer needs its own
  // check.
  if (table) *table = nullptr;
  if (code == kWordsUserFunctions) return 1;
  // Code 4, for instance, gives t = 2, the binary words.
  int t = code - kFirstTableCode;
  if (t < 0 || t >= static_cast<int>(std::size(kTables))) return 0;
  if (table) *table = kTables[t].records;
  return 1;
}

int WordTableCount(int code) {
  // Code 1 gives t = -1 and so a count of 0, though GetWordTable accepts that code.
  int t = code - kFirstTableCode;
  return t >= 0 && t < static_cast<int>(std::size(kTables)) ? kTables[t].count : 0;
}

// The largest int as limit lets the index of any record through.
int FindWordInTable(const char* name, const WordTableRecord* table) { return FindWord(name, table, INT32_MAX); }

int FindWordInTable(const char* name, const WordTableRecord* table, int count) { return FindWord(name, table, count); }

// The index is not checked here or in the functions below. In the tables of this file an index
// equal to the count reaches the end record and gives null.
const char* WordName(const WordTableRecord* table, int i) { return table[i].name; }

int WordPrecedence(const WordTableRecord* table, int i) { return table[i].precedence; }

WordOpcodes GetWordOpcodes(const WordTableRecord* table, int i) {
  return {table[i].firstOpcode, table[i].count, table[i].policy};
}

// Index 0 is the record for application commands, so a token from FindCommandWord can be passed on
// by its code in both cases.
int CommandOpcode(int command) { return kCommandWords[command].firstOpcode; }

// ---------------------------------------------------------------- classifiers

int ClassifyFunctionWord(const char* name, Token* token) {
  int i = FindWordInTable(name, kFunctionWords, CountOf(kFunctionWords));
  if (i < 0) return 0;
  SetKind(token, kTokBuiltinFunction, static_cast<int16_t>(i));
  return 1;
}

// The code is 0 whichever function is meant; the token says that at least one user function has
// the name, not which one. ReservedWord does not call this, so a user function's name is not
// reserved by it.
int ClassifyUserFunctionWord(const char* name, Token* token) {
  if (CountUserFunctions(name) <= 0) return 0;
  SetKind(token, kTokUserFunction, 0);
  return 1;
}

// The word forms get the same codes as the symbols: and becomes binary operator 12, the position
// of &&, and pow becomes 0, the position of power.
int ClassifyWordOperator(const char* name, Token* token) {
  // and, eq, factorial, not, or, pow as (kind, code)
  static constexpr int16_t kKinds[] = {kTokBinaryOperator, kTokBinaryOperator, kTokUnaryOperator,
                                       kTokUnaryOperator,  kTokBinaryOperator, kTokBinaryOperator};
  // Both factorial and not get code 2 under the one unary kind, which does not say prefix or
  // postfix. The number fits either way, since !x and x! are each at position 2 of their tables.
  static constexpr int16_t kCodes[] = {12, 10, 2, 2, 13, 0};
  int i = FindKeyword(name, kWordOperatorWords);
  if (i < 0) return 0;
  SetKind(token, kKinds[i], kCodes[i]);
  return 1;
}

int ClassifyKeyword(const char* name, Token* token) { return ClassifyByList(name, kKeywordWords, token, kTokKeyword); }

int ClassifyConstant(const char* name, Token* token) {
  int i = FindKeyword(name, kConstantWords);
  if (i < 0) return 0;
  // The letter 'f' marks the value as a float, matching the field filled below.
  SetKind(token, kTokConstant, 'f');
  if (i == 0)
    UtlMissingFloat(&token->number.floatValue);
  else
    token->number.floatValue = 3.14159265358979f;  // the float nearest to pi
  return 1;
}

int ClassifyScalarType(const char* name, Token* token) {
  return ClassifyByLetter(name, kScalarTypeWords, "lfs", token, kTokScalarType);
}

int ClassifyColumnType(const char* name, Token* token) {
  return ClassifyByLetter(name, kColumnTypeWords, "FS", token, kTokColumnType);
}

int ClassifySheetType(const char* name, Token* token) {
  static const char* const kWords[] = {"DATASHEET", "GRAPHSHEET", "SCRIPT", nullptr};
  // Runs parallel to kWords; the kind alone tells the three types apart, as the code is 0 for
  // each.
  static constexpr int16_t kKinds[] = {kTokDataSheetType, kTokGraphSheetType, kTokScriptType};
  int i = FindKeyword(name, kWords);
  if (i < 0) return 0;
  SetKind(token, kKinds[i], 0);
  return 1;
}

int ClassifyVoid(const char* name, Token* token) {
  // Goes through NameCompare like the table words, so VOID is accepted when the compare in force
  // ignores case.
  if (NameCompare("void", name) != 0) return 0;
  SetKind(token, kTokVoidType, 0);
  return 1;
}

int ClassifyDirective(const char* name, Token* token) {
  return ClassifyByList(name, kDirectiveWords, token, kTokDirective);
}

// The interpreter's own table is asked first, so its commands keep their index even if the command
// library knows the same name: ANOVA gives code 3. A name found just in the library gets code 0,
// the index of __ParseCom_.
int FindCommandWord(const char* name, Token* token) {
  int i = FindWordInTable(name, kCommandWords, CountOf(kCommandWords));
  if (i >= 0) {
    SetKind(token, kTokCommand, static_cast<int16_t>(i));
    return 1;
  }
  if (CmdIsCommand(name)) {
    SetKind(token, kTokCommand, 0);
    return 1;
  }
  return 0;
}

int ReservedWord(const char* name, Token* token, bool functions) {
  InterpContext* context = CurrentContext();
  // There may be no current context, so the pointer is tested before its debug flags are read.
  if (context && (context->debugState & kDebugReservedWords)) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(name));
    OutputText(("in ReservedWord: name = " + std::string(name) + "(" + address + ")\n").c_str());
  }
  // Functions are tried first when they are asked for. When they are not, a function name is
  // reserved only if one of the classifiers below takes it.
  if (functions && ClassifyFunctionWord(name, token)) return 1;
  // The first classifier that accepts the word fills the token and ends the chain, so the order
  // decides words with two meanings: Display and Show are in both the command table and the
  // directive list and come out as commands here. Moving ClassifyDirective forward would change
  // their kind.
  return ClassifyWordOperator(name, token) || ClassifyKeyword(name, token) || ClassifyConstant(name, token) ||
         FindCommandWord(name, token) || ClassifyScalarType(name, token) || ClassifyColumnType(name, token) ||
         ClassifySheetType(name, token) || ClassifyVoid(name, token) || ClassifyDirective(name, token);
}

int ReservedWord(const char* name) {
  Token scratch;
  return ReservedWord(name, &scratch, true);
}

int CheckDeclaredName(const char* name, bool refuseReserved, bool functions) {
  // A name of 31 bytes passes and one of 32 does not. The length is tested even when reserved
  // words are allowed, and a name that is too long reports 537 without being tested as a reserved
  // word.
  if (std::string_view(name).size() >= 32) {
    UtlReportMessage(537, name);
    return 0;
  }
  Token scratch;
  if (refuseReserved && ReservedWord(name, &scratch, functions)) {
    UtlReportMessage(538, name);
    return 0;
  }
  return 1;
}

// With two arguments the flag means functions, not refuseReserved; to allow reserved words the
// three-argument form is needed.
int CheckDeclaredName(const char* name, bool functions) { return CheckDeclaredName(name, true, functions); }

int CheckDeclaredName(const char* name) { return CheckDeclaredName(name, true, false); }
