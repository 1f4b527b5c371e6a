// sheetplay's script: the sheet, the views over it and the lines that drive
// them. sheetplay.cpp reads the objects', controller's and trackers' lines,
// editing_lines.cpp the mouse, selection, tool and drag lines.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QWidget>

#include "item_toys.h"
#include "qksheet.h"
#include "qktools.h"
#include "qkview.h"

class QImage;
struct QkModalRun;
class QWidget;
class QMainWindow;

namespace sheetplay {

// A bad line: a usage error, never a crash.
struct Failure {
  std::string text;
};
[[noreturn]] void Fail(const std::string& text);
long Whole(const std::string& t, long low, long high);
float Real(const std::string& t);
std::vector<std::string> Tokens(const std::string& line);
void Need(const std::vector<std::string>& t, size_t count);
std::vector<uint8_t> HexBytes(const std::string& t);  // pairs of hex digits

// The sheet: a few 16-bit and float attributes, the edit command of each
// object, and the right-click on empty paper.
class ToySheet : public CQkGraphSheet {
 public:
  ToySheet();
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  CQkEditCommand* GetEditCommand(CQkGraphObject* object) override;
  int RightClick(int16_t mode) override;
  uint16_t GetIconId(int16_t flag) override;
  // Pastes the private format's objects at their stored places.
  int CanPasteData(COleDataObject* data) override;
  int PasteData(COleDataObject* data) override;
  // Puts the page and its margins into the graph sheet's own attributes,
  // which its file keeps.
  void KeepPageForFile();
  // The page: a size in a unit (as 1859's code), automatic, or none.
  struct Page {
    bool present = true;
    bool automatic = false;
    float width = 8.5f, height = 11.0f;
    int16_t units = 0;
  } page;
  void Set(uint16_t id, double value) { values_[id] = value; }
  void Unset(uint16_t id) { values_.erase(id); }
  std::unordered_map<CQkGraphObject*, UtlRef<ToyEdit>> edits;

 private:
  std::map<uint16_t, double> values_;
};

// A controller that prints the view's calls with --trace.
class TraceController : public CQkGraphSheetController {
 public:
  int OnButtonDown(uint32_t flags, POINT* point) override;
  int OnButtonUp(uint32_t flags, POINT point) override;
  int OnDoubleClick(uint32_t flags, POINT point) override;
  int OnRightButtonDown(uint32_t flags, POINT* point) override;
  int OnMouseMove(uint32_t flags, POINT point) override;
  int SelectTool(uint16_t id) override;
  int ActivateTool() override;
  int CopySheetToClipboard() override;
};

// The view: the sheet map at the probe's resolution, and what it is asked.
// In the editor's mode it is the real graph view over a document, its
// controller tracing.
class ProbeView : public CGraphView {
 public:
  ProbeView(HWND window, int dpi, int height, bool trace)
      : CGraphView(window, nullptr), dpi_(dpi), height_(height), trace_(trace) {}
  ProbeView(HWND window, CQkDocument* document, bool trace)
      : CGraphView(window, document, trace ? new TraceController : new CQkGraphSheetController),
        editor_(true),
        trace_(trace) {}
  void SetPageMapping(CDC* dc, int) override;
  void SetPageSize(float width, float height, float top, float bottom, float left, float right, float unitsPerInch,
                   float zoom, int16_t showMargins) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool IsEditor() const { return editor_; }
  void Scroll(int dx, int dy) {
    scrollX_ += dx;
    scrollY_ += dy;
  }
  void SetHeight(int height) { height_ = height; }
  int DrawPageBackground(CDC* dc) override;
  void EndPageMapping(CDC*) override { ++pageChanges_; }
  int Mappings() const { return mappings_; }
  int PageChanges() const { return pageChanges_; }
  POINT ToDevice(POINT sheet);  // where the mouse is for a sheet point

 protected:
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool editor_ = false;
  int dpi_ = 96;
  int height_ = 0;
  bool trace_;
  int scrollX_ = 0, scrollY_ = 0;
  int mappings_ = 0;
  int pageChanges_ = 0;
};

// The object the item proxy holds in the editor's mode: a window of its
// own (its messages print as held lines with --trace), editing or not.
class ToyEditor : public CQkInPlaceEditor {
 public:
  ToyEditor(bool trace);
  int EditCall1(int32_t, int16_t) override { return 0; }
  void BeginEdit(int32_t) override { editing_ = true; }
  int EditCall3(int32_t) override { return 0; }
  int EditCall4(int32_t) override { return 0; }
  int EditCall5(int32_t, int32_t) override { return 0; }
  void EndEdit() override { editing_ = false; }
  int IsEditing() override { return editing_ ? 1 : 0; }
  int GetBoldState() override { return 0; }
  int GetItalicState() override { return 0; }
  int GetUnderlineState() override { return 0; }
  int GetSuperscriptState() override { return 0; }
  int GetSubscriptState() override { return 0; }
  const char* GetFaceName() override { return "Arial"; }
  // A plain 12-point Arial text in colour 0; the changing calls trace
  // "proxy CALL args".
  int GetPointSize() override { return 12; }
  int DoBold() override { return Say("DoBold"); }
  int DoItalic() override { return Say("DoItalic"); }
  int DoUnderline() override { return Say("DoUnderline"); }
  int DoSuperscript() override { return Say("DoSuperscript"); }
  int DoSubscript() override { return Say("DoSubscript"); }
  int SetFaceName(const char* face) override { return Say(std::string("SetFaceName ") + (face ? face : "")); }
  int SetPointSize(int16_t size) override { return Say("SetPointSize " + std::to_string(size)); }
  int GetTextColor() override { return 0; }
  int SetTextColor(int16_t colour) override { return Say("SetTextColor " + std::to_string(colour)); }
  HWND GetWindow() override { return window_.GetSafeHwnd(); }

 private:
  int Say(const std::string& call);
  class Window : public CWinWindow {
   public:
    bool trace = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  } window_;
  bool editing_ = false;
};

struct Options {
  int width = 640, height = 480, dpi = 96;
  bool output = true, trace = false, notices = false;
  bool editor = false;  // the real graph view in a widget, pointer lines in client pixels
};

// One view: its window, its controller's view and the sheet it shows.
struct View {
  HWND window = 0;
  std::unique_ptr<ProbeView> view;
  UtlRef<ToySheet> sheet;
  bool attached = false;
  bool ownsSheet = false;  // the sheet's controller is this view's
  // The editor's mode: the widget that shows the window, and the document.
  std::unique_ptr<QWidget> widget;
  UtlRef<CQkDocument> document;
};

// A drag event queued for the next OLE drag, which plays them all.
struct DragEvent {
  enum Kind { kEnter, kOver, kDrop, kLeave } kind;
  int view;
  POINT point;
  uint32_t effect;
};

// The Export Graph dialog's queued answer; true when it answered the run.
bool AnswerExport(QkModalRun* run, int* answer);

class Play {
 public:
  explicit Play(const Options& options);
  ~Play();
  void Run(const std::string& line);

 private:
  // sheetplay.cpp
  void MakeBox(std::vector<std::string>& t, bool graph);
  void MakePlot(const std::vector<std::string>& t);
  void MakeLine(const std::vector<std::string>& t);
  void AddObject(const std::string& name, CQkGraphObject* object, CQkGraphObject* parent);
  void RemoveObject(CQkGraphObject* object);
  CQkGraphObject* ParentAt(const std::vector<std::string>& t, size_t* end);
  bool RunItem(const std::vector<std::string>& t);
  bool RunTracker(const std::vector<std::string>& t);
  CQkGraphObject* Object(const std::string& name);
  ToyBox* BoxNamed(const std::string& name);
  CQkDrawer* DrawerOf(const std::string& name);
  CQkPlotDrawer* PlotDrawerOf(const std::string& name);
  CQkTracker* TrackerOf(const std::string& name);
  POINT Point(const std::vector<std::string>& t, size_t at);
  const QImage& Window();
  QkRect Rect(const std::vector<std::string>& t, size_t at);
  int Switch(const std::string& t);
  void Dump(const std::string& what);
  int SurfaceNumber(CQkDrawingSurface* surface);
  void Attach(View& view);
  void Use(int number);

  // render_lines.cpp
  bool RunRender(const std::vector<std::string>& t);

  // arrange_lines.cpp
  bool RunArrange(const std::vector<std::string>& t);

  // clip_lines.cpp
  bool RunClipboard(const std::vector<std::string>& t);
  void DumpClipboard();
  void Adopt(CQkGraphObject* object, CQkGraphObject* parent);
  friend class ToySheet;

  // editor_lines.cpp
  // A real graph view in its widget, of the document given or of a new
  // toy sheet's; the editor's main window comes with the first.
  void MakeEditorView(View& view, CQkDocument* document);
  bool RunEditor(const std::vector<std::string>& t);
  void SendPointer(const std::string& kind, POINT at, UINT keys);
  void DumpPageMap();

  // command_lines.cpp: objects by type, the view's commands and dialogs.
  void StartCommands();
  void EndCommands();
  bool RunCommands(const std::vector<std::string>& t);
 public:
  static int AnswerDialog(QkModalRun* run);  // the modal driver of the editor's mode
 private:

  // item_lines.cpp: container items and the Insert Object dialog's answers.
  bool RunItemLines(const std::vector<std::string>& t);
  static bool AnswerItemDialog(QkModalRun* run, int* answer);

  // export_lines.cpp: the Export Graph dialog's answers, full screen, boxes.
  bool RunExport(const std::vector<std::string>& t);
  void EndExport();

  // print_lines.cpp: the print dialog's answers.
  bool RunPrint(const std::vector<std::string>& t);
 public:
  static int AnswerPrint(QkModalRun* run);
 private:

  // frame_lines.cpp: the toy sheet's frame, the template, palettes and toolbar.
  void LoadTestExtension();
  void MakeToyFrame(View& made, QWidget* widget);
  bool RunFrames(const std::vector<std::string>& t);
  void EndFrames();
 public:
  static int NextAnswer();  // the next modal run's answer (OK when none is queued)
 private:
  QWidget* widget_ = nullptr;  // the editor mode's current view widget
  QMainWindow* main_ = nullptr;  // the editor's main window, with its application object
  UtlRef<CQkDocument> document_;  // the current view's, in the editor's mode
  std::deque<int> answers_;  // the next modal runs' answers

  // drop_lines.cpp: foreign drops, the Insert Picture dialog's answers and
  // the drop target's trace.
  void StartDrops();
  void EndDrops();
  bool RunDrops(const std::vector<std::string>& t);
 public:
  static int AnswerPicture(QkModalRun* run);  // the Insert Picture dialog's answer
 private:

  // editing_lines.cpp
  bool RunMouse(const std::vector<std::string>& t);
  bool RunSelection(const std::vector<std::string>& t);
  bool RunViews(const std::vector<std::string>& t);
  void DumpObjects();
  void DumpSelection();
  void DumpHighlight(CQkCmdItem* tracker);
  std::string NextName() const;
  View& ViewNumbered(const std::string& t);
  static int InsertToy(CQkCmdObject* object, CQkCmdObject* parent, int16_t position);
  static int DeleteToy(CQkCmdObject* object, const int16_t* words);
  static HRESULT PlayDrag(COleDataSource* source, DROPEFFECT allowed, DROPEFFECT* effect, void* play);
  HRESULT PlayEvents(COleDataSource* source, DROPEFFECT allowed, DROPEFFECT* effect);
  void SayDrag(const std::string& call, HRESULT result);

  Options options_;
  std::map<int, View> views_;
  int current_ = 1;
  // The current view's parts.
  HWND window_ = 0;
  ProbeView* view_ = nullptr;
  CQkGraphSheetController* controller_ = nullptr;
  ToySheet* sheet_ = nullptr;

  std::map<std::string, UtlRef<CQkGraphObject>> objects_;
  std::map<std::string, UtlRef<ToyEdit>> listeners_;
  std::map<std::string, UtlRef<CQkTracker>> trackers_;
  std::vector<UtlRef<CQkDrawingSurface>> surfaces_;  // kept, so that each has its own address
  std::set<std::string> undeletable_;
  std::deque<DragEvent> dragEvents_;
  std::vector<CQkGraphObject*> highlights_;  // filled by DumpSelection's walk
  CmdInsertHandler previousInsert_ = nullptr;
  CmdObjectCommandHandler previousObjectCommand_ = nullptr;
  static Play* current;  // the one the handlers serve
};

}  // namespace sheetplay
