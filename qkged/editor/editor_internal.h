// What the library's load function calls in the editor's files.
#pragma once

// Load step 3's second half: the frames' run-time classes.
void QkRegisterFrameClasses();
// Load step 5: the graph view's run-time class.
void QkRegisterGraphViewClass();

// The object-query record's answer: a graph object's GetIconId(0).
void QkInstallObjectQuery();
// The probe's one failure of the next document, frame or toolbar made.
enum class QkFailNext;
bool QkTakeFailure(QkFailNext what);
// The editor's main window, while there is one.
class QMainWindow;
QMainWindow* QkGetEditorWindow();
// Puts a graph-sheet frame in the main window's area, whose activations the
// framework follows.
class CQkGedFrame;
class QMdiArea;
void QkAddFrameToArea(CQkGedFrame* frame, QMdiArea* area);

// A page size: a graph value (code 1 automatic) or a plain float marked
// automatic, whichever the sheet keeps.
#include <cstdint>
class CQkGraphSheet;
struct PageLength {
  bool read = false, automatic = false;
  float value = 0;
};
PageLength ReadPageLength(CQkGraphSheet* sheet, uint16_t id);

// Busy: the controller's loop runs, a render job waits or the sheet has
// work pending (export and full screen are off then).
class CQkGraphSheetController;
bool QkControllerBusy(CQkGraphSheetController* controller);
// F2 in the window runs "&Full Screen".
class QMainWindow;
void QkAddFullScreenKey(QMainWindow* window);
// The menu entries of Export Graph and Full Screen (id, text, status).
struct WinMenuItem;
const WinMenuItem* QkExportMenuItems(int* count);
