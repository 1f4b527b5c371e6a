// What the files of the command library share beyond qkcmd.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qkcmd.h"

// ASCII case folding, the compare of type, command and attribute names.
std::string CmdFoldCase(std::string_view text);
bool CmdEqualsFolded(std::string_view a, std::string_view b);

int CmdColorTable();  // the table of colour texts

// The record kind that holds a value of the type.
CQkAttrValue::Kind CmdKindOfType(CmdValueType type);
// A new record of the same id and kind holding the same value.
std::unique_ptr<CQkAttrValue> CmdCopyRecord(const CQkAttrValue& record);

// Applies a record to an object: the exchange, then undo when a bracket of
// the object's root is open, then the root's listeners. The object's answer.
int CmdApplyValue(CQkCmdObject* object, CQkAttrValue* record, CQkObject* originator);
// Keeps a structural change for undo when a bracket of the parent's root is
// open: an insertion (undone by removing the child) or a removal (undone by
// putting it back where it was).
void CmdNoteInsertion(CQkCmdObject* parent, CQkCmdObject* child);
void CmdNoteRemoval(CQkCmdObject* parent, CQkCmdObject* child, const std::string& role, int position);
// Frees the root state an object made (its destructor).
void CmdFreeRootState(CmdRootState* state);

// Splits a command text into tokens: blanks, commas and line ends separate,
// "=" stands alone, braces, parentheses and double quotes keep what they
// hold, comments are skipped. Each token has its offset in the text.
struct CmdToken {
  std::string text;
  size_t offset;
};
// 0, or the message number of a group that does not close (59) or closes
// without opening (60).
int CmdSplitCommandText(std::string_view text, std::vector<CmdToken>* tokens);
// Line and column of an offset of a command text whose first character is at
// the script's column (line from the engine's hook): later lines count their
// columns from 1.
void CmdTokenPosition(std::string_view text, size_t offset, int startColumn, int* line, int* column);
// A value text without the quotes around it ("" inside stands for ").
std::string CmdUnquote(std::string_view text);
std::string_view CmdTrim(std::string_view text);

// The root state of an object that became a root of changes.
CmdRootState* CmdNewRootState(CQkCmdObject* root);
// Loads one record; raises CQkRecordError or CArchiveException on failure.
// The new object holds no reference.
CQkCmdObject* CmdLoadRecordOrThrow(CArchive& archive);

// Whether the command registry has the name, ASCII case ignored whatever
// the installed compare.
bool CmdCommandExistsFolded(const char* name);
// The message a command without a handler gets (346).
void CmdReportNotAvailable(const char* name);

// Listed pages in listing order.
std::vector<CQkPropertyPageDef*> CmdListedPages();
// The registered command names, in registration order.
std::vector<std::string> CmdRegisteredCommandNames();

// The registry's entries in the information model: a listed type (with its
// page's caption, when it has one), a command of the older command set, and
// their removal.
void CmdFeedType(const CQkTypeDefinition* type, const std::string& displayName);
void CmdFeedLegacyCommand(const CQkTypeDefinition* type);
void CmdUnfeed(int32_t typeId, const std::string& commandName);
