// The graph-sheet document and its template: sheets of the current project
// found, counted, listed and opened, files read and written.
#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMainWindow>
#include <QMdiArea>
#include <QString>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "editor_internal.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkproj.h"
#include "win/paint.h"
#include "win/shell.h"

namespace {

// Keeps the graph sheets of the current project and the editor's documents in step. A project
// sheet with no document attached is closed, and the template counts, lists and reopens such
// sheets beside what its base class handles. WalkSheets is the common loop; searches note the hit
// and act after it ends. OpenSheet makes a document, then its frame, then attaches the sheet
// through SetSheet, and undoes the earlier steps when a later one fails. Closing a document
// detaches its sheet, and CloseQuery decides whether the project keeps it.
QkViewFactory g_viewFactory = nullptr;
// A negative value lets CloseQuery decide for itself; 0 or more is returned as its answer.
int g_closeQueryAnswer = -1;
// Not owned and possibly out of date, so QkGetGraphSheetTemplate compares the pointer with the
// application's list before handing it out.
CQkGraphSheetTemplate* g_template = nullptr;

std::string Canonical(const std::string& path) {
  std::error_code error;
  // weakly_canonical also accepts a path whose last parts do not exist. On an error the path is
  // used as given.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

// Either kind of slash splits: "a\b.qvg" gives "b.qvg", and a path without one comes back whole.
std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

CQkProject* CurrentProject() {
  CQkProject* project = ProjGetCurrentProject();
  UtlInternalCheck(project != nullptr, "no current project");
  return project;
}

// Visits the project's graph sheets in the project's order; the visit
// answers false to stop. False when it was stopped.
template <class Visit>
bool WalkSheets(Visit visit) {
  CQkProject* project = CurrentProject();
  // The iterator is owned here, so an early stop frees it too. A null one counts as a walk that
  // reached its end.
  std::unique_ptr<CQkProjectIterator> sheets(project->GetObjectsOfType(kGsysGraphSheetType));
  if (!sheets) return true;
  while (CQkObject* object = sheets->Next()) {
    auto* sheet = dynamic_cast<CQkGraphSheet*>(object);
    UtlInternalCheck(sheet != nullptr, "a project graph sheet is no graph sheet");
    if (!visit(project, sheet)) return false;
  }
  return true;
}

// A closed sheet is still in the project. SetSheet and OnCloseDocument move a sheet between the
// two states.
bool IsClosed(CQkGraphSheet* sheet) { return sheet->GetDocument() == nullptr; }

// A sheet with a file is titled by the file's name, one without by its name in the project.
// Without a project the title is empty.
std::string DocumentTitle(CQkProject* project, CQkGraphSheet* sheet) {
  std::string path = project ? project->GetObjectPath(sheet) : "";
  return path.empty() ? (project ? project->GetObjectName(sheet) : "") : LastComponent(path);
}

// Each view of the frame gets its first update once.
void SendInitialUpdate(CQkGedFrame* frame) {
  SendMessage(frame->GetSafeHwnd(), WM_INITIALUPDATE, 0, 0);
}

void* NewGraphSheetDocument() {
  // A failure requested in advance makes the creation return null, the case that OpenSheet answers
  // with CmdReportCreateFailure.
  if (QkTakeFailure(QkFailNext::kDocument)) return nullptr;
  return new CQkGraphSheetDocument;
}

}  // namespace

const CRuntimeClass CQkGraphSheetDocument::runtimeClass = {"CQkGraphSheetDocument", sizeof(CQkGraphSheetDocument),
                                                           0, NewGraphSheetDocument, nullptr};

void QkSetViewFactory(QkViewFactory factory) { g_viewFactory = factory; }
void QkSetCloseQueryAnswer(int answer) { g_closeQueryAnswer = answer; }
CQkGraphSheetTemplate* QkGetGraphSheetTemplate() {
  // Only while the application still lists it: the application holds it.
  CQkWinApp* app = CmdGetApp();
  for (int i = 0; app && i < app->GetTemplateCount(); ++i)
    if (app->GetTemplate(i) == g_template) return g_template;
  return nullptr;
}
void QkSetGraphSheetTemplate(CQkGraphSheetTemplate* docTemplate) { g_template = docTemplate; }

// The title also serves as a key: EnumTitles hands it out and QkOpenClosedSheet compares against
// it, so both sides must build it here. A sheet stored at "/tmp/sales.qvg" is listed as
// "SALES.QVG".
std::string QkSheetListTitle(CQkProject* project, CQkGraphSheet* sheet) {
  return QString::fromStdString(DocumentTitle(project, sheet)).toUpper().toStdString();
}

// ---------------------------------------------------------------- the document

CQkGraphSheetDocument::~CQkGraphSheetDocument() = default;

int CQkGraphSheetDocument::SetSheet(CQkGraphSheet* sheet) {
  // A sheet belongs to one document at a time. Attaching it again to the same document is allowed.
  if (!sheet || (sheet->GetDocument() && sheet->GetDocument() != this)) return 0;
  sheet_ = sheet;
  CmdSetDocumentRoot(this, sheet);
  sheet->SetDocument(this);
  if (CQkProject* project = ProjGetCurrentProject()) {
    // A sheet without a file takes over the document's path. This has to come before SetTitle,
    // because DocumentTitle reads the path from the project.
    if (!project->GetObjectPath(sheet)[0] && !GetPathName().empty()) project->SetObjectPath(sheet, GetPathName().c_str());
    SetTitle(DocumentTitle(project, sheet));
  }
  return 1;
}

int CQkGraphSheetDocument::CloseQuery() {
  if (g_closeQueryAnswer >= 0) return g_closeQueryAnswer;
  CQkProject* project = ProjGetCurrentProject();
  // Answers 1 for a sheet that has a name in the project, which OnCloseDocument takes as the order
  // to keep it there.
  return project && sheet_ && project->GetObjectName(sheet_)[0] ? 1 : 0;
}

int CQkGraphSheetDocument::OnNewDocument() {
  CQkProject* project = CurrentProject();
  std::string name;
  // The first free number is taken: with Graph1 and Graph3 in the project, the new sheet becomes
  // Graph2.
  for (int n = 1;; ++n) {
    name = "Graph" + std::to_string(n);
    if (!project->FindObject(kGsysGraphSheetType, name.c_str())) break;
  }
  UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
  // The sheet joins the project before SetSheet, which asks the project for the name to use as the
  // title.
  project->AddObject(kGsysGraphSheetType, name.c_str(), sheet.get());
  return SetSheet(sheet.get());
}

int CQkGraphSheetDocument::OnOpenDocument(const char* path) {
  if (!path) return 0;
  // The loader reports what was wrong with the file.
  UtlRef<CQkGraphSheet> sheet(GsysLoadGraphSheet(path));
  if (!sheet) return 0;
  CQkProject* project = CurrentProject();
  // The file's last component becomes the name and the full path is stored beside it, so
  // MatchDocType can later find the sheet by its file.
  project->AddObject(kGsysGraphSheetType, LastComponent(path).c_str(), sheet.get(), path);
  SetPathName(path);
  return SetSheet(sheet.get());
}

int CQkGraphSheetDocument::OnSaveDocument(const char* path) {
  // The project learns the new path after the write has succeeded, so a failed save leaves the old
  // one in place.
  if (!sheet_ || !path || !GsysSaveGraphSheet(sheet_, path)) return 0;
  if (CQkProject* project = ProjGetCurrentProject()) project->SetObjectPath(sheet_, path);
  return 1;
}

int CQkGraphSheetDocument::PromptSavePath(std::string* path) {
  QFileDialog dialog(nullptr, QStringLiteral("Save As"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("Graph Sheets (*.qvg *.grf)"));
  dialog.selectFile(QString::fromStdString(GetTitle()));
  if (QkRunDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  // ProjAddExtension works in place on a fixed buffer. A path that does not fit is refused, since
  // a shortened one would name another file, and the caller's string is written on success alone.
  char buffer[kProjPathSize];
  std::string chosen = dialog.selectedFiles().front().toStdString();
  if (chosen.size() >= sizeof buffer) return 0;
  std::snprintf(buffer, sizeof buffer, "%s", chosen.c_str());
  if (!ProjAddExtension(buffer, ".qvg")) return 0;
  *path = buffer;
  return 1;
}

void CQkGraphSheetDocument::OnCloseDocument() {
  // The base class may drop the last outside reference to this document while its members are
  // still needed below.
  UtlRef<CQkDocument> hold(this);
  // A project sheet stays in the project, closed; any other goes.
  bool keep = CloseQuery() != 0;
  CQkDocument::OnCloseDocument();
  if (CQkGraphSheet* sheet = std::exchange(sheet_, nullptr)) {
    // RemoveObject may drop the project's reference, so held keeps the sheet alive to the end of
    // the block.
    UtlRef<CQkGraphSheet> held(sheet);
    sheet->SetDocument(nullptr);
    CmdSetDocumentRoot(this, nullptr);
    CQkProject* project = ProjGetCurrentProject();
    if (project && !keep) project->RemoveObject(sheet);
  }
}

// ---------------------------------------------------------------- the template

CQkGraphSheetTemplate::CQkGraphSheetTemplate()
    : CQkMultiDocTemplate(2100, &CQkGraphSheetDocument::runtimeClass, &CQkGedFrame::runtimeClass,
                          QkGetGraphViewClass()) {
  SetDocString(kQkGraphSheetDocString);
}

int CQkGraphSheetTemplate::HandlesObject(CQkObject* object) {
  // A nonzero answer of the base class stands. Otherwise a graph sheet is accepted whether it is
  // open or closed.
  if (int base = CQkMultiDocTemplate::HandlesObject(object)) return base;
  return dynamic_cast<CQkGraphSheet*>(object) ? 1 : 0;
}

// flag adds the closed sheets to the base class's count: with 2 counted there and 3 closed sheets,
// the result is 5 with flag set and 2 without.
int CQkGraphSheetTemplate::CountDocuments(int32_t first, int32_t second, int flag) {
  int count = CQkMultiDocTemplate::CountDocuments(first, second, flag);
  if (flag)
    WalkSheets([&](CQkProject*, CQkGraphSheet* sheet) {
      if (IsClosed(sheet)) ++count;
      return true;
    });
  return count;
}

int CQkGraphSheetTemplate::EnumTitles(TitleCallback callback, int32_t a, int32_t b) {
  // Closed sheets come after the base class's titles. A callback that answers 0 for one of them
  // ends the walk and makes the result 0.
  if (!CQkMultiDocTemplate::EnumTitles(callback, a, b)) return 0;
  return WalkSheets([&](CQkProject* project, CQkGraphSheet* sheet) {
           if (!IsClosed(sheet)) return true;
           std::string title = QkSheetListTitle(project, sheet);
           return callback(b, title.c_str(), 1, a) != 0;
         })
             ? 1
             : 0;
}

// The same walk as EnumTitles, for a callback that takes one more caller value.
int CQkGraphSheetTemplate::EnumTitlesEx(TitleCallbackEx callback, int32_t a, int32_t b, int32_t c) {
  if (!CQkMultiDocTemplate::EnumTitlesEx(callback, a, b, c)) return 0;
  return WalkSheets([&](CQkProject* project, CQkGraphSheet* sheet) {
           if (!IsClosed(sheet)) return true;
           std::string title = QkSheetListTitle(project, sheet);
           return callback(a, title.c_str(), 1, b, c) != 0;
         })
             ? 1
             : 0;
}

int CQkGraphSheetTemplate::MatchDocType(const char* path, CQkDocument** document) {
  UtlInternalCheck(path != nullptr, "no path to match");
  if (document) *document = nullptr;
  try {
    // Both paths are made canonical, so a path with "." or ".." in it, or one through a symbolic
    // link, still finds the sheet of that file.
    std::string wanted = Canonical(path);
    CQkGraphSheet* found = nullptr;
    WalkSheets([&](CQkProject* project, CQkGraphSheet* sheet) {
      std::string own = project->GetObjectPath(sheet);
      // Letter case makes another file here: the canonical paths must be equal.
      if (IsClosed(sheet) && !own.empty() && Canonical(own) == wanted) {
        found = sheet;
        return false;
      }
      return true;
    });
    if (found) {
      // The closed sheet gets a document again, so its file is not loaded a second time. This
      // waits for the end of the walk because SetSheet changes the sheet and may change its path
      // in the project.
      CQkDocument* opened = OpenSheet(found, 1);
      if (document) *document = opened;
      return 5;
    }
  } catch (const std::exception&) {
  }
  // With no closed sheet for the file, or after an exception on the way, the base class decides.
  return CQkMultiDocTemplate::MatchDocType(path, document);
}

int CQkGraphSheetTemplate::OpenSheetByName(const char* name, int flag, int x, int y) {
  if (CQkMultiDocTemplate::OpenSheetByName(name, flag, x, y) || flag == 0) return 1;
  CQkProject* project = CurrentProject();
  auto* sheet = dynamic_cast<CQkGraphSheet*>(project->FindObject(kGsysGraphSheetType, name));
  // A sheet that already has a document is refused here; finding open ones is left to the base
  // class call above.
  if (!sheet || !IsClosed(sheet)) return 0;
  // A nonzero x or y opens the frame visibly, while 0 and 0 open it minimized.
  return OpenSheet(sheet, x != 0 || y != 0) ? 1 : 0;
}

CQkDocument* CQkGraphSheetTemplate::OpenSheet(CQkObject* object, int visible) {
  auto* sheet = dynamic_cast<CQkGraphSheet*>(object);
  UtlRef<CQkDocument> made(CreateNewDocument());
  if (!made) {
    CmdReportCreateFailure();
    return nullptr;
  }
  auto* document = dynamic_cast<CQkGraphSheetDocument*>(made.get());
  UtlInternalCheck(document != nullptr, "the new document is no graph-sheet document");
  // From here on a failure must take the document off the list again, or an entry without a usable
  // frame would stay behind.
  AddDocument(document);
  auto* frame = static_cast<CQkGedFrame*>(CreateNewFrame(document, nullptr));
  if (!frame) {
    CmdReportCreateFailure();
    RemoveDocument(document);
    return nullptr;
  }
  // This also fails when object is no graph sheet, as the cast above then gave null. The frame
  // goes before the document it shows.
  if (!document->SetSheet(sheet)) {
    frame->DestroyFrame();
    RemoveDocument(document);
    return nullptr;
  }
  // The frame was made before SetSheet gave the document its title, so its caption is brought up
  // to date now.
  frame->OnUpdateFrameTitle();
  if (visible) {
    InitialUpdateFrame(frame, document, 1);
    return document;
  }
  // The minimized path does not go through InitialUpdateFrame, so it sends the first update
  // itself.
  SendInitialUpdate(frame);
  frame->ShowMinimizedWithoutActivation();
  frame->OnUpdateFrameTitle();
  return document;
}

CQkFrameWnd* CQkGraphSheetTemplate::CreateNewFrame(CQkDocument* document, CQkFrameWnd*) {
  // A null result makes OpenSheet report the failure and remove the document.
  if (!document || QkTakeFailure(QkFailNext::kFrame)) return nullptr;
  HWND window = CreateClientWindow(640, 400);
  if (!window) return nullptr;
  // A factory, when one is set, supplies the view in place of a plain CGraphView.
  CGraphView* view = g_viewFactory ? g_viewFactory(window, document) : new CGraphView(window, document);
  QAbstractScrollArea* widget = WinCreateWindowView(window, nullptr);
  WinAcceptDrops(window);
  auto* frame = CQkGedFrame::Make();
  frame->SetView(view, widget, true);
  frame->SetDocument(document);
  // Without an editor window the frame is still made, but it joins no MDI area.
  if (QMainWindow* main = QkGetEditorWindow())
    QkAddFrameToArea(frame, WinGetMdiArea(main));
  frame->resize(660, 460);
  return frame;
}

void CQkGraphSheetTemplate::InitialUpdateFrame(CQkFrameWnd* frame, CQkDocument* document, int visible) {
  // The views get their first update before the base class handles the frame.
  if (auto* gedFrame = dynamic_cast<CQkGedFrame*>(frame)) SendInitialUpdate(gedFrame);
  CQkMultiDocTemplate::InitialUpdateFrame(frame, document, visible);
}

CQkGedFrame* QkShowDocumentInFrame(CQkDocument* document, CGraphView* view, QAbstractScrollArea* widget) {
  if (!document) return nullptr;
  auto* frame = CQkGedFrame::Make();
  // The view and its widget come from the caller here. CreateNewFrame, which makes its own, passes
  // true instead.
  frame->SetView(view, widget, false);
  frame->SetDocument(document);
  if (QMainWindow* main = QkGetEditorWindow())
    QkAddFrameToArea(frame, WinGetMdiArea(main));
  frame->show();
  frame->ActivateFrame(1);
  return frame;
}

void QkCloseAllDocuments() {
  // The loop keeps asking for document 0, so it relies on OnCloseDocument taking the document off
  // the template's list; otherwise it would not end.
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  if (!docTemplate) return;
  while (CQkDocument* document = docTemplate->GetDocument(0)) document->OnCloseDocument();
}

int QkSaveDocumentAs(CQkDocument* document, const char* path) {
  if (!document || !path) return 0;
  char buffer[kProjPathSize];
  // The length is tested first because snprintf would silently cut a long path and the document
  // would be saved under another name.
  if (std::strlen(path) >= sizeof buffer) return 0;
  std::snprintf(buffer, sizeof buffer, "%s", path);
  if (!ProjAddExtension(buffer, ".qvg")) return 0;
  return document->DoSave(buffer);
}

std::vector<std::string> QkAskOpenPaths() {
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  QFileDialog dialog(nullptr, QStringLiteral("Open"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(QString::fromStdString(docTemplate ? docTemplate->GetDocString(2) : "Graph Sheets (*.qvg,*.grf)"));
  // The filter's patterns are separated by a comma, which the dialog does
  // not split; its model matches them without regard to case.
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    // The patterns are built from the template's extensions, each with a leading star, so ".qvg"
    // becomes "*.qvg".
    QStringList patterns;
    for (const std::string& extension : docTemplate ? docTemplate->GetExtensions() : std::vector<std::string>{})
      patterns << QStringLiteral("*") + QString::fromStdString(extension);
    model->setNameFilters(patterns);
  }
  std::vector<std::string> paths;
  // A cancelled dialog gives an empty list.
  if (QkRunDialog(&dialog) != QDialog::Accepted) return paths;
  for (const QString& file : dialog.selectedFiles()) paths.push_back(file.toStdString());
  return paths;
}

int QkOpenClosedSheet(const char* title) {
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  CQkProject* project = ProjGetCurrentProject();
  if (!docTemplate || !project || !title) return 0;
  std::string name;
  // title must be in the upper-case form of QkSheetListTitle. If two closed sheets share it, the
  // first in the project's order is opened.
  WalkSheets([&](CQkProject* owner, CQkGraphSheet* sheet) {
    if (IsClosed(sheet) && QkSheetListTitle(owner, sheet) == title) {
      name = owner->GetObjectName(sheet);
      return false;
    }
    return true;
  });
  // OpenSheetByName is called once the walk is over, with x set to 1 to ask for a visible frame.
  return !name.empty() && docTemplate->OpenSheetByName(name.c_str(), 1, 1, 0);
}

int QkOpenEditorFiles(const char* const* files, int count) {
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  int opened = 0;
  // Null entries and files that do not open are passed over without ending the loop, so the result
  // can be lower than count. Without a template it is 0.
  for (int i = 0; docTemplate && files && i < count; ++i)
    if (files[i] && docTemplate->OpenDocumentFile(files[i])) ++opened;
  return opened;
}
