// The generic handler of attribute-setting commands:
//
//   SetXxx Name = PATH, KEYWORD = VALUE, ...
//
// The text is split into tokens, every pair is checked against the catalogue
// and the target, and only when all are good are they applied, in text
// order, as one undo step. Commands of the older command set (kind 20 pages)
// hand their pairs to their handler instead.
#include <string>
#include <vector>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

CmdEngineHooks g_hooks;
// Pairs of the latest page command that passed its checks; they stay after its handler returns,
// until the next such command replaces them.
std::vector<CmdParameterPair> g_parameters;

// Commas count as plain space, so they may be left out or repeated between pairs.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r'; }

// Returns 0 for a character that opens no group, which lets the splitter use it as a test.
char Closer(char c) {
  switch (c) {
    case '{': return '}';
    case '(': return ')';
    case '"': return '"';
  }
  return 0;
}

// The end of a group that opens at i, or npos when it does not close.
size_t GroupEnd(std::string_view text, size_t i) {
  char open = text[i];
  char close = Closer(open);
  // A doubled quote stands inside the string and doesn't end it: for "a""b" the quotes at 2 and 3
  // are passed over and 5 is returned.
  if (open == '"') {
    for (size_t j = i + 1; j < text.size(); ++j)
      if (text[j] == '"') {
        if (j + 1 < text.size() && text[j + 1] == '"') {
          ++j;
          continue;
        }
        return j;
      }
    return std::string_view::npos;
  }
  // Counts only brackets of the kind that opened the group: {a{b}c} reaches depth 2 and closes at
  // 6. Quoted strings are jumped over, so a bracket inside one doesn't count.
  int depth = 0;
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] == '"') {
      j = GroupEnd(text, j);
      if (j == std::string_view::npos) return j;
      continue;
    }
    if (text[j] == open) ++depth;
    if (text[j] == close && --depth == 0) return j;
  }
  return std::string_view::npos;
}

// A comment at i: its end (one past), or i when none starts there.
size_t SkipComment(std::string_view text, size_t i) {
  if (i + 1 >= text.size() || text[i] != '/') return i;
  if (text[i + 1] == '*') {
    size_t end = text.find("*/", i + 2);
    // An unclosed block comment takes the rest of the text without an error.
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  if (text[i + 1] == '/') {
    size_t end = text.find('\n', i + 2);
    return end == std::string_view::npos ? text.size() : end;
  }
  return i;
}

// Points into tokens_, so that vector must not change once ReadPairs has run.
struct Pair {
  const CmdToken* keyword;
  const CmdToken* value;
};

// One run of one command. Run finds the type or page, splits the text, pairs the tokens and finds
// the target, then lets ApplyPairs or RunPage finish. It returns -1 for an unknown command and 0
// after an error; otherwise 1 for a type, or the page handler's own result.
class SetCommand {
 public:
  SetCommand(int column, std::string_view text, std::string name) : column_(column), text_(text), name_(std::move(name)) {}

  int Run() {
    CQkTypeDefinition* type = CmdFindTypeByCommand(name_.c_str());
    CQkPropertyPageDef* page = type ? nullptr : CmdFindPageByCommand(name_.c_str());
    if (!type && !page) {
      CmdReportNotAvailable(name_.c_str());
      return -1;
    }
    if (int status = CmdSplitCommandText(text_, &tokens_)) {
      UtlReportMessage(status, "", Line(0), Column(0));
      return 0;
    }
    // A broken pair doesn't end the run here: errors_ is set and checking goes on, so that one run
    // reports as many mistakes as it can.
    ReadPairs();
    const Pair* target = nullptr;
    // The search runs to the end, so the last Name counts when several are given.
    for (const Pair& pair : pairs_)
      if (CmdEqualsFolded(pair.keyword->text, "Name")) target = &pair;
    if (!target) {
      errors_ = true;
      UtlReportMessage(346, "ERROR: In the command \"" + name_ + "\", the subcommand \"Name\" is required but was not found.",
                       kUtlNoPosition, kUtlNoPosition);
      return 0;
    }
    std::string path = CmdUnquote(target->value->text);
    CQkCmdObject* root = CmdGetCurrentRoot();
    CQkCmdObject* object = root ? root->FindPath(path) : nullptr;
    if (!object) {
      Report(346, "ERROR: In the command \"" + name_ + "\", the specified object \"" + path + "\" does not exist.",
             *target->value);
      return 0;
    }
    // Page commands skip this test, so their handler may be given an object of any kind.
    if (type && !object->IsKindOf(type)) {
      Report(346, "ERROR: In the command \"" + name_ + "\", the object \"" + path + "\" is not a " +
                      type->GetTypeName() + ".",
             *target->value);
      return 0;
    }
    return type ? ApplyPairs(object) : RunPage(page, object);
  }

 private:
  int Line(size_t offset) {
    int line = 0, column = 0;
    CmdTokenPosition(text_, offset, column_, &line, &column);
    return line;
  }
  int Column(size_t offset) {
    int line = 0, column = 0;
    CmdTokenPosition(text_, offset, column_, &line, &column);
    return column;
  }
  void Report(int number, const std::string& text, const CmdToken& at) {
    errors_ = true;
    UtlReportMessage(number, text, Line(at.offset), Column(at.offset));
  }

  // False past the end, so callers may ask about i + 1 without a check of their own.
  bool IsEquals(size_t i) const { return i < tokens_.size() && tokens_[i].text == "="; }

  // KEYWORD = VALUE pairs; a broken pair is reported and reading goes on at
  // the next token that a "=" follows.
  void ReadPairs() {
    size_t i = 0;
    while (i < tokens_.size()) {
      const CmdToken& keyword = tokens_[i];
      int message = 0;
      const CmdToken* at = &keyword;
      if (keyword.text == "=") {
        message = 73;
      } else if (!IsEquals(i + 1)) {
        message = 64;
      } else if (i + 2 >= tokens_.size()) {
        message = 460;
        at = &tokens_[i + 1];
      } else {
        pairs_.push_back({&keyword, &tokens_[i + 2]});
        i += 3;
        continue;
      }
      Report(message, at->text, *at);
      // Skips to the next token that has an "=" behind it. In A B = 1, A is reported with 64, then
      // B is found and its pair is still read.
      for (++i; i < tokens_.size() && !IsEquals(i + 1); ++i) {
      }
    }
  }

  // Fills a record from the object for each pair and reads the new value into it; the object
  // itself is not touched until all pairs have passed.
  int ApplyPairs(CQkCmdObject* object) {
    std::vector<std::unique_ptr<CQkAttrValue>> records;
    for (const Pair& pair : pairs_) {
      if (CmdEqualsFolded(pair.keyword->text, "Name")) continue;
      const CmdAttributeRow* row = CmdFindAttributeByKeyword(pair.keyword->text);
      auto record = row && row->kind == CmdAttrKind::Attribute ? std::make_unique<CQkAttrValue>(row->id) : nullptr;
      // A keyword the target does not answer is as unknown as one the catalogue lacks.
      if (!record || !record->Fill(object)) {
        Report(73, pair.keyword->text, *pair.keyword);
        continue;
      }
      if (!record->ReadText(pair.value->text)) {
        Report(346,
               "ERROR: In the command \"" + name_ + "\", the value specified for the subcommand \"" + row->keyword +
                   "\" is illegal or unrecognizable. The value specified is: " + pair.value->text + ".",
               *pair.value);
        continue;
      }
      records.push_back(std::move(record));
    }
    // Also catches errors from ReadPairs, so one broken pair keeps the good ones from being
    // applied.
    if (errors_) return 0;
    CmdBeginChange(object, 0);
    for (auto& record : records) record->Apply(object, nullptr);
    CmdEndChange(object, 0);
    return 1;
  }

  int RunPage(CQkPropertyPageDef* page, CQkCmdObject* object) {
    const QKPARAMLIST* params = page->GetType()->GetParameterList();
    std::vector<CmdParameterPair> given;
    for (const Pair& pair : pairs_) {
      if (CmdEqualsFolded(pair.keyword->text, "Name")) continue;
      const CmdAttributeRow* row = CmdFindAttributeByKeyword(pair.keyword->text);
      bool listed = false;
      // The parameter list ends at its count or at the first zero id, whichever comes first.
      for (int k = 0; row && params && k < params->count && params->ids[k]; ++k) listed = listed || params->ids[k] == row->id;
      if (!listed) {
        Report(73, pair.keyword->text, *pair.keyword);
        continue;
      }
      given.push_back({row->id, CmdUnquote(pair.value->text)});
    }
    if (errors_) return 0;
    // Must be set before the handler is called, because the handler gets its pairs through
    // CmdGetCurrentParameters.
    g_parameters = std::move(given);
    return page->GetHandler() ? page->GetHandler()(object) : 0;
  }

  int column_;
  std::string_view text_;
  std::string name_;
  std::vector<CmdToken> tokens_;
  std::vector<Pair> pairs_;
  bool errors_ = false;
};

}  // namespace

// ---------------------------------------------------------------- tokens

int CmdSplitCommandText(std::string_view text, std::vector<CmdToken>* tokens) {
  tokens->clear();
  size_t i = 0;
  while (i < text.size()) {
    if (size_t end = SkipComment(text, i); end != i) {
      i = end;
      continue;
    }
    char c = text[i];
    if (IsSeparator(c)) {
      ++i;
      continue;
    }
    if (c == '=') {
      tokens->push_back({"=", i});
      ++i;
      continue;
    }
    if (c == '}' || c == ')') return 60;
    size_t start = i;
    while (i < text.size() && !IsSeparator(text[i]) && text[i] != '=' && SkipComment(text, i) == i) {
      if (text[i] == '}' || text[i] == ')') return 60;
      if (Closer(text[i])) {
        size_t end = GroupEnd(text, i);
        if (end == std::string_view::npos) return 59;
        i = end + 1;
      } else {
        ++i;
      }
    }
    tokens->push_back({std::string(text.substr(start, i - start)), start});
  }
  return 0;
}

void CmdTokenPosition(std::string_view text, size_t offset, int startColumn, int* line, int* column) {
  int base = CmdCurrentLine();
  size_t lines = 0;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') {
      ++lines;
      lineStart = i + 1;
    }
  // Without a current line neither value can be given, even if the start column is known.
  if (base < 0) {
    *line = kUtlNoPosition;
    *column = kUtlNoPosition;
    return;
  }
  *line = base + static_cast<int>(lines);
  *column = lines ? static_cast<int>(offset - lineStart) + 1
                  : (startColumn < 0 ? kUtlNoPosition : startColumn + static_cast<int>(offset));
}

// ---------------------------------------------------------------- the handler

int CmdRunSetCommand(int column, const char* text, const char* name) {
  // Null text or name becomes empty, since a string_view or string can't be built from a null
  // pointer.
  SetCommand command(column, text ? text : "", name ? name : "");
  return command.Run();
}

const std::vector<CmdParameterPair>& CmdGetCurrentParameters() { return g_parameters; }

// ---------------------------------------------------------------- hooks and roots

void CmdSetEngineHooks(const CmdEngineHooks& hooks) { g_hooks = hooks; }

// The -1 given without a hook makes CmdTokenPosition answer with no position.
int CmdCurrentLine() { return g_hooks.currentLine ? g_hooks.currentLine() : -1; }

const CmdEngineHooks& CmdGetEngineHooks() { return g_hooks; }


void CmdSetDocumentRoot(CQkDocument* document, CQkCmdObject* root) {
  if (!document) return;
  // The new root gets its reference before the old one is released, so setting the same root again
  // can't destroy it.
  if (root) root->AddReference();
  if (CQkObject* old = std::exchange(document->root, root)) old->ReleaseReference();
}

// The cast relies on root holding nothing but a CQkCmdObject, as CmdSetDocumentRoot ensures by its
// parameter type. The pointer is borrowed from the document.
CQkCmdObject* CmdGetDocumentRoot(CQkDocument* document) {
  return document ? static_cast<CQkCmdObject*>(document->root) : nullptr;
}

// Null without a document or a root; SetCommand then reports the target as not existing.
CQkCmdObject* CmdGetCurrentRoot() { return CmdGetDocumentRoot(CmdGetCurrentDocument()); }
