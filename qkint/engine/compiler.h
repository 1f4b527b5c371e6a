// The recursive-descent compiler: script text to the byte code of a code
// unit. Expressions yield their result type letter, 0 when the text is no
// expression, or -1 after an error that has been reported. Statements yield
// 1, 0 when the text is no statement at all, or -1 after an error.
#pragma once

#include <cstdint>
#include <string>

struct CodeUnit;
struct InterpContext;
struct SymbolEntry;
struct Token;

// ---------------------------------------------------------------- programs
// Compiles a text (null: the context's input file) into a new unit, which
// is the unit of the current call frame while it compiles. 1 with the unit;
// otherwise the unit is freed and the result is not 1.
int CompileProgram(InterpContext* context, const char* text, const char* name, const char* parameterLetters,
                   char resultLetter, CodeUnit** unit);

// The label table and the block stacks of one compilation.
int NewCompileTables(InterpContext* context);
void FreeCompileTables(InterpContext* context);

// ---------------------------------------------------------------- statements
// Statements until the end of input; a failed statement fails the list but
// compiling goes on, except after a user break or a stop request.
int CompileStatementList(InterpContext* context);
// One statement, from the current token; a failed one is shown (302) and
// the input resumes after its ";".
int CompileStatement(InterpContext* context);
// True once the compile must end at once (a user break, 586, or a table of
// the compile that refused to grow): nothing more is compiled or reported.
bool CompileStopped(InterpContext* context);
// What a statement gives when it failed after compiling statements nested
// in it, which showed their own failures: the input is past it, so it is
// neither shown nor skipped again. Its enclosing statements fail the same way.
inline constexpr int kStatementRecovered = -2;
// At "{": the statements up to "}" in a scope of their own. The "}" is read
// past when readPast; the end of input inside the block is 515. 1, or
// kStatementRecovered when a statement in it failed.
int CompileBraceBlock(InterpContext* context, bool readPast);

// The end of a statement that compiled (status 1): ";" emits CLEAR_STACK
// and is read past; eofAllowed lets the end of input stand for it; any other
// token is 129. A status of 0 or -1 comes back as it is: the recovery of
// CompileStatement skips what is left.
int EndStatement(InterpContext* context, int status, bool eofAllowed);

// Scalar declarations from the current token (the first item's name): a
// list ending before the statement end, or with embedded one item that must
// have "=" (its result type is returned).
int CompileScalarDeclarations(InterpContext* context, char type, bool embedded);
// Column declarations (FLOATCOL, STRINGCOL) from the first item, with their
// statement end.
int CompileColumnDeclarations(InterpContext* context, char type);
// DATASHEET declarations from the DATASHEET word, with their statement end.
int CompileDataSheetDeclarations(InterpContext* context);

// Steps declarations share. A declared word bound to a variable of the
// current scope: 1 to reuse it, or -1 after 156 when refused (588 for a
// parameter redeclared in a function's outermost block); 0 for none.
int FindRedeclaredVariable(const Token& word, bool refused);
// Pushes the variable and retypes it (CHANGE_DATA_TYPE).
bool EmitRetypedPush(CodeUnit* unit, uint16_t index, char type);
// From the "=" after a declared item whose variable is pushed: the value and
// the assignment with the types (type, value type); 142 when no form takes
// them. The assignment's result type, or -1.
int CompileDeclaredValue(InterpContext* context, char type);

// ---------------------------------------------------------------- expressions
int CompileExpressionList(InterpContext* context);
// Binary operators that bind more strongly than minimumPrecedence.
int CompileExpression(InterpContext* context, int minimumPrecedence);
// Arguments up to, not including, ")": their type letters appended to
// types ("v" for none). 1, or 0 after an error.
int CompileArgumentList(InterpContext* context, std::string* types);

// Compiles one call of the word: an operator (kinds 13-18 with the index in
// their table as code), a function word (10, 11, 12) or a command (1). The
// symbol entry is found or added and its code word emitted, unless entryOut
// is given: then it is only built. 1; 0 when no form accepts the types;
// -1 after an error reported.
int CompileCallWord(InterpContext* context, const char* types, Token* word, uint16_t* symbol, char* resultType,
                    SymbolEntry* entryOut = nullptr);

// ---------------------------------------------------------------- statement forms
// The dispatcher calls them with the current token as it describes; each
// compiles its own statement end.
int CompileKeywordStatement(InterpContext* context, int16_t keyword);  // the keyword read past
int CompileCommandStatement(InterpContext* context);                   // at the command word
int CompileBlockStatement(InterpContext* context);                     // at "{"
int CompileLabelStatement(InterpContext* context);                     // at the label
// At the function word; the result letter is 'v' after void.
int CompileFunctionDefinition(InterpContext* context, char resultLetter);
// Fills the jump operands of the unit's labels once it is compiled: 1, or
// -1 after an error.
int FixLabels(InterpContext* context);
// Forms of later work: each reports message 75 naming its form and fails
// the statement.
int CompileColumnDeclarations(InterpContext* context, char type);  // at the first item
int CompileDataSheetDeclarations(InterpContext* context);          // at DATASHEET
// Directives given the rest of their line: 1, or -1 for a failed directive.
// An include whose file's statements failed gives kStatementRecovered.
int IncludeScriptFile(InterpContext* context, char* text);
int ShowDataSheets(char* text);
int RemoveGlobalScalars(char* text);
int RedirectOutputToPragmaFile(InterpContext* context, char* text);

// ---------------------------------------------------------------- nested compiles
// A block with a scope of its own around a nested text, and its end: 1, or -1.
int BeginScopeBlock(InterpContext* context);
int EndScopeBlock(InterpContext* context);
// Compiles a text into a copy of the unit and runs it at once, while the
// unit runs. Modes: 0 one function call (the copy has its own variables),
// 1 an argument list whose type letters are appended to types, 2 an
// expression list that must yield a float column, 3 a FLOAT declaration
// list, 4 a statement list; in modes 1-4 declarations go into the unit. An
// empty text succeeds at once; one that does not compile runs nothing. The
// result type of the text goes to resultType. 1, or -1.
int CompileAndRunText(const char* text, CodeUnit* unit, int mode, uint8_t typeCheck, bool ownScope,
                      char* resultType, std::string* types = nullptr);
