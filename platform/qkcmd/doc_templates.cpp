// Multi-document templates, documents' opening, saving and closing, and
// the toolbar manager and format toolbar bases.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "qkframe.h"
#include "win/shell.h"
#include "win/toolwindows.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Paths name the same file when their canonical forms are equal: on this
// system letter case makes another file.
std::string Canonical(const std::string& path) {
  // weakly_canonical also takes a path whose last parts do not exist yet; a path it cannot resolve
  // is compared as written.
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

// One text shared by all format toolbars: PickDropEntry stores the choice and FillFromToolBar uses
// it to preselect an entry.
std::string g_formatText;

}  // namespace

void CmdReportCreateFailure() {
  UtlReportMessage(61700, "", kUtlNoPosition, kUtlNoPosition);
}

// ---------------------------------------------------------------- documents

void CQkDocument::SetPathName(const std::string& path) {
  // The title is what follows the last slash of either kind, so "data/run.abc" is titled
  // "run.abc".
  path_ = path;
  size_t slash = path.find_last_of("/\\");
  title_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty path makes it ask for one, and giving up there returns 0. Path, modified flag and frame
// titles change only after OnSaveDocument succeeds, so a failed save leaves the document modified
// under its old name.
int CQkDocument::DoSave(const char* path) {
  std::string target = path ? path : "";
  if (target.empty() && !PromptSavePath(&target)) return 0;
  if (target.empty() || !OnSaveDocument(target.c_str())) return 0;
  SetPathName(target);
  modified = false;
  for (CQkFrameWnd* frame : frames) frame->OnUpdateFrameTitle();
  return 1;
}

// Returns 1 when the caller may go on and drop the document, 0 when it must stay open.
int CQkDocument::SaveModified() {
  if (!IsModified()) return 1;
  std::string text = "Save changes to " + GetTitle() + "?";
  QkModalRun run;
  run.kind = "message";
  run.caption = "quva";
  // The run only points into text, which therefore has to live until QkRunModal returns.
  run.text = text.c_str();
  run.type = 0x33;  // MB_YESNOCANCEL, MB_ICONEXCLAMATION
  run.exec = [](QkModalRun* self) { return WinMessageBox(nullptr, self->caption, self->text, self->type); };
  switch (QkRunModal(&run)) {
    // A save that fails or is called off returns 0 and so stops the closing too. Without a path,
    // DoSave gets null and asks for one.
    case 6: return DoSave(GetPathName().empty() ? nullptr : GetPathName().c_str());  // IDYES
    case 7: return 1;                                                                 // IDNO
    default: return 0;                                                                // IDCANCEL
  }
}

int CQkDocument::CanCloseFrame(CQkFrameWnd* frame) {
  // Another frame keeps the document open: nothing is lost.
  for (CQkFrameWnd* other : frames)
    if (other != frame) return 1;
  return SaveModified();
}

// Asks and saves nothing; that is the part of SaveModified, which has to come before. The hold is
// needed because RemoveDocument gives up the template's reference, which may be the last.
void CQkDocument::OnCloseDocument() {
  UtlRef<CQkDocument> hold(this);
  // Walks a copy, since destroying a frame may take it out of the document's list.
  for (CQkFrameWnd* frame : std::vector<CQkFrameWnd*>(frames)) frame->DestroyFrame();
  frames.clear();
  if (docTemplate) docTemplate->RemoveDocument(this);
}

// ---------------------------------------------------------------- multi-document templates

CQkMultiDocTemplate::~CQkMultiDocTemplate() {
  // The back pointer is cleared before the release, because a document held elsewhere outlives the
  // template.
  for (CQkDocument* document : std::exchange(documents_, {})) {
    document->docTemplate = nullptr;
    document->ReleaseReference();
  }
}

void CQkMultiDocTemplate::SetDocString(const char* text) { docString_ = text ? text : ""; }

// Fields count from 0. For a new-line, "A", a new-line and "B", field 1 moves at from 0 to 2 and
// returns "B". The last field runs to the end of the string, and a field that does not exist is
// empty.
std::string CQkMultiDocTemplate::GetDocString(int field) const {
  // The string starts with an empty field, so field N follows the N+1-th new-line.
  size_t at = docString_.find('\n');
  for (int i = 0; i < field && at != std::string::npos; ++i) at = docString_.find('\n', at + 1);
  if (at == std::string::npos) return "";
  size_t end = docString_.find('\n', at + 1);
  return docString_.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// Field 3 holds patterns split by semicolons: "*.abc;*.def" gives ".abc" and ".def". The dot stays
// because MatchDocType compares from the dot on. Empty parts are dropped.
std::vector<std::string> CQkMultiDocTemplate::GetExtensions() const {
  std::vector<std::string> extensions;
  std::string field = GetDocString(3);
  size_t start = 0;
  while (start <= field.size()) {
    size_t end = field.find(';', start);
    std::string part = field.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty() && part[0] == '*') part.erase(0, 1);
    if (!part.empty()) extensions.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return extensions;
}

CQkDocument* CQkMultiDocTemplate::GetDocument(int index) const {
  return index >= 0 && index < GetDocumentCount() ? documents_[static_cast<size_t>(index)] : nullptr;
}

// Adding a document twice does nothing, so the list holds exactly one reference for each, which
// RemoveDocument gives back.
void CQkMultiDocTemplate::AddDocument(CQkDocument* document) {
  if (!document || std::find(documents_.begin(), documents_.end(), document) != documents_.end()) return;
  document->AddReference();
  document->docTemplate = this;
  documents_.push_back(document);
}

void CQkMultiDocTemplate::RemoveDocument(CQkDocument* document) {
  auto at = std::find(documents_.begin(), documents_.end(), document);
  if (at == documents_.end()) return;
  documents_.erase(at);
  document->docTemplate = nullptr;
  document->ReleaseReference();
}

// Returns 5 when the file is open here already, with that document handed out, 4 when only the
// extension fits, and 1 otherwise. The open documents are tried first, so an open file gives 5
// whatever its extension.
int CQkMultiDocTemplate::MatchDocType(const char* path, CQkDocument** document) {
  if (document) *document = nullptr;
  if (!path || !*path) return 1;
  std::string canonical = Canonical(path);
  for (CQkDocument* open : documents_)
    if (!open->GetPathName().empty() && Canonical(open->GetPathName()) == canonical) {
      if (document) *document = open;
      return 5;
    }
  std::string name = path;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  // A dot at the very start makes a hidden file's name, not an extension, so ".abc" alone does not
  // match.
  if (dot != std::string::npos && dot > 0)
    for (const std::string& extension : GetExtensions())
      if (SameAscii(name.substr(dot), extension)) return 4;
  return 1;
}

int CQkMultiDocTemplate::CountDocuments(int32_t, int32_t, int) { return GetDocumentCount(); }

// A callback that returns 0 ends the walk and makes the result 0. It gets b first and a last,
// unlike EnumTitlesEx, which passes a, b and c in their order.
int CQkMultiDocTemplate::EnumTitles(TitleCallback callback, int32_t a, int32_t b) {
  if (!callback) return 0;
  for (CQkDocument* document : std::vector<CQkDocument*>(documents_))
    if (!callback(b, document->GetTitle().c_str(), 0, a)) return 0;
  return 1;
}

int CQkMultiDocTemplate::EnumTitlesEx(TitleCallbackEx callback, int32_t a, int32_t b, int32_t c) {
  if (!callback) return 0;
  for (CQkDocument* document : std::vector<CQkDocument*>(documents_))
    if (!callback(a, document->GetTitle().c_str(), 0, b, c)) return 0;
  return 1;
}

// Finds a document by title without regard to ASCII case and brings its first frame forward. A
// document without a frame still counts as found.
int CQkMultiDocTemplate::OpenSheetByName(const char* name, int, int, int) {
  if (!name) return 0;
  for (CQkDocument* document : documents_)
    if (SameAscii(document->GetTitle(), name)) {
      if (!document->frames.empty()) document->frames.front()->ActivateFrame(1);
      return 1;
    }
  return 0;
}

// The cast is unchecked, so GetDocumentClass must name a class derived from CQkDocument. Null
// means that no object could be made, which the callers report.
CQkDocument* CQkMultiDocTemplate::CreateNewDocument() {
  const CRuntimeClass* kind = GetDocumentClass();
  if (!kind || !kind->m_pfnCreateObject) return nullptr;
  return static_cast<CQkDocument*>(kind->m_pfnCreateObject());
}

void CQkMultiDocTemplate::InitialUpdateFrame(CQkFrameWnd* frame, CQkDocument*, int visible) {
  if (!frame) return;
  frame->OnUpdateFrameTitle();
  if (visible) frame->ActivateFrame(1);
}

namespace {

// A new document listed with the template and shown in a frame, or null
// with message 61700 and nothing left behind.
CQkDocument* MakeDocumentAndFrame(CQkMultiDocTemplate* docTemplate, UtlRef<CQkDocument>& made) {
  if (!made) {
    CmdReportCreateFailure();
    return nullptr;
  }
  docTemplate->AddDocument(made.get());
  CQkFrameWnd* frame = docTemplate->CreateNewFrame(made.get(), nullptr);
  if (!frame) {
    CmdReportCreateFailure();
    // Undoes AddDocument; made still holds the document until the caller returns.
    docTemplate->RemoveDocument(made.get());
    return nullptr;
  }
  return made.get();
}

}  // namespace

// The frame exists before OnNewDocument runs, so a refusal there has to go through
// OnCloseDocument, which destroys the frame and takes the document off the list.
CQkDocument* CQkMultiDocTemplate::OpenNewDocument() {
  UtlRef<CQkDocument> document(CreateNewDocument());
  if (!MakeDocumentAndFrame(this, document)) return nullptr;
  if (!document->OnNewDocument()) {
    document->OnCloseDocument();
    return nullptr;
  }
  InitialUpdateFrame(document->frames.empty() ? nullptr : document->frames.front(), document.get(), 1);
  // The local reference ends here; the pointer stays good because the template's list holds its
  // own.
  return document.get();
}

// No path means a new document. A file that is open already is not read again: its first frame
// comes forward and the same document is returned.
CQkDocument* CQkMultiDocTemplate::OpenDocumentFile(const char* path, int visible) {
  if (!path || !*path) return OpenNewDocument();
  CQkDocument* open = nullptr;
  if (MatchDocType(path, &open) == 5 && open) {
    if (!open->frames.empty()) open->frames.front()->ActivateFrame(1);
    return open;
  }
  UtlRef<CQkDocument> document(CreateNewDocument());
  if (!document) {
    CmdReportCreateFailure();
    return nullptr;
  }
  // The file is read before any window shows, so a bad one leaves none.
  if (!document->OnOpenDocument(path)) return nullptr;
  // Set before the document is listed and framed, so that titles carry the file's name from the
  // start. The modified flag is cleared after reading, which may have set it.
  document->SetPathName(path);
  document->modified = false;
  if (!MakeDocumentAndFrame(this, document)) return nullptr;
  InitialUpdateFrame(document->frames.empty() ? nullptr : document->frames.front(), document.get(), visible);
  return document.get();
}

// ---------------------------------------------------------------- toolbars

CQkToolBar::~CQkToolBar() { WinDestroyToolBar(window_); }

void CQkToolBar::SetWindow(QToolBar* window) {
  window_ = window;
  // Gets the address of window_, not its value, so that the window layer can change the member
  // itself.
  WinWatchToolBar(window, &window_);
}

void CQkToolBar::SetOwner(HWND owner) {
  owner_ = owner;
  WinSetToolBarOwner(window_, owner);
}

// The manager owns its toolbars. The list is emptied first, so nothing run by a toolbar's
// destructor finds a half-deleted list.
CQkToolBarManager::~CQkToolBarManager() {
  for (auto& [number, toolbar] : std::exchange(toolbars_, {})) delete toolbar;
}

int CQkToolBarManager::CreateToolBar(int, CQkFrameWnd*, QWidget*, void*) { return 0; }

int CQkToolBarManager::GetToolBarInfo(int, uint16_t*, const uint16_t**, int*) { return 0; }

CQkToolBar* CQkToolBarManager::GetToolBar(int number) const {
  for (const auto& [n, toolbar] : toolbars_)
    if (n == number) return toolbar;
  return nullptr;
}

void CQkToolBarManager::RemoveToolBar(int number) {
  for (auto at = toolbars_.begin(); at != toolbars_.end(); ++at)
    if (at->first == number) {
      CQkToolBar* toolbar = at->second;
      // Erased before the delete, so a lookup during the destructor no longer finds this toolbar.
      // The erase also ends the use of at, hence the return.
      toolbars_.erase(at);
      delete toolbar;
      return;
    }
}

// Takes ownership and replaces whatever had the number; null only removes.
void CQkToolBarManager::KeepToolBar(int number, CQkToolBar* toolbar) {
  RemoveToolBar(number);
  if (toolbar) toolbars_.emplace_back(number, toolbar);
}

namespace {

void FillFromToolBar(void* context, uint16_t id, QkListBox* list) {
  auto* toolbar = static_cast<CQkFormatToolBarBase*>(context);
  const char* current = CmdGetFormatText().empty() ? nullptr : CmdGetFormatText().c_str();
  // A copy, so that the selection does not depend on the shared text staying unchanged while the
  // list is filled. An empty text is passed as null and selects nothing.
  std::string text = current ? current : "";
  toolbar->FillDropList(id, list, current ? text.c_str() : nullptr);
}

void PickFromToolBar(void* context, uint16_t id, const char* text) {
  static_cast<CQkFormatToolBarBase*>(context)->PickDropEntry(id, text);
}

}  // namespace

// Goes from the command to its attribute and on to that attribute's table of texts, leaving out
// synonyms. Without a table the list stays empty, yet the result is 1; only a missing list gives
// 0.
int16_t CQkFormatToolBarBase::FillDropList(uint16_t id, QkListBox* list, const char* current) {
  if (!list) return 0;
  const CmdAttributeRow* row = CmdFindAttribute(GetCommandAttribute(id));
  const CmdTableText* texts = nullptr;
  int count = row && row->table ? CmdGetTableTexts(row->table, &texts) : 0;
  for (int i = 0; i < count; ++i)
    if (!texts[i].synonym) list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].text));
  if (current) {
    // Starting at -1 searches from the first entry, and LB_FINDSTRING matches a beginning: "Da"
    // would select the first entry that starts with it. A negative result leaves the selection
    // alone.
    LRESULT found = list->SendMessage(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current));
    if (found >= 0) list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(found), 0);
  }
  return 1;
}

int CQkFormatToolBarBase::BuildControls() {
  QToolBar* window = GetWindow();
  if (!window) return 0;
  // The installed families come from the window layer's font list.
  std::vector<std::string> faces = WinGetFontFamilies();
  WinSetToolBarCombo(window, 0, fontNameId_, true, faces);
  WinSetToolBarCombo(window, 2, fontSizeId_, true,
                     {"8", "9", "10", "11", "12", "14", "16", "18", "20", "24", "28", "36", "48", "72"});
  // Only buttons whose command stands for an attribute get a drop list. The two callbacks receive
  // this object back as their context, so it must live as long as the buttons can call them.
  for (const WinToolBarEntry& entry : WinGetToolBarEntries(window))
    if (entry.kind == 'b' && GetCommandAttribute(entry.id))
      WinSetToolBarDropButton(window, entry.id, FillFromToolBar, PickFromToolBar, this);
  return 1;
}

// The text is stored before the message goes out, because SendMessage returns only after the
// command was handled and the handler can read the choice through CmdGetFormatText. Without an
// owner the text is just kept.
void CQkFormatToolBarBase::PickDropEntry(uint16_t id, const char* text) {
  CmdSetFormatText(text);
  if (GetOwner()) SendMessage(GetOwner(), WM_COMMAND, id, 0);
}

const std::string& CmdGetFormatText() { return g_formatText; }
void CmdSetFormatText(const char* text) { g_formatText = text ? text : ""; }
