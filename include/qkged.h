// The graph editor library's entry points: the extension binding the host
// calls, and the list of handlers named by text.
#pragma once

#include <cstdint>

#include "qkutl.h"
#include "win/win.h"

struct CRuntimeClass;

class CQkExtensionRegistry;

// The host's binding callback: told the entry's name ("BINDGEDEXTENSIONS",
// "UNBINDGEDEXTENSIONS") and the registry (null when there is none); it
// calls that entry in each extension library and answers how many it called.
using QkExtensionCallback = int (*)(const char* name, CQkExtensionRegistry* registry);

extern "C" {
// Starts the editor's side of the library: the utility and graph-system
// start-ups, the format bar's tool tips, this library's resources, and,
// when the host made an application object, the graph-sheet template
// (resource 2100) in the application's list. Each call repeats every step.
// 1 with a template, 0 without an application object.
int INITQKEXTENSION();
// The two shut-downs; gives the graph system's answer. The template stays
// with the application and the registry with the binding.
int EXITQKEXTENSION();
// Makes a fresh, empty registry (releasing any earlier one with its
// handlers) and hands it to the callback; gives the callback's answer.
int BINDEXTENSIONS(QkExtensionCallback callback);
// Tells the callback, also when nothing was bound, then releases the
// registry and its handlers. Gives 0.
int UNBINDEXTENSIONS(QkExtensionCallback callback);
// A reserved entry of the library's table; answers 0.
int QkGedReservedEntry();
}

// Handlers found by name, the newest of a name first.
using QkNamedHandler = long (*)(long a, long b);
struct QkNamedHandlerNode {
  const char* name = nullptr;
  QkNamedHandler handler = nullptr;
  QkNamedHandlerNode* next = nullptr;
};
// Fills the node (the caller keeps it alive) and puts it at the head of the
// list; a node already in the list moves to the head. Gives the node.
QkNamedHandlerNode* QkRegisterNamedHandler(const char* name, QkNamedHandler handler, QkNamedHandlerNode* node);
// Calls the first handler whose name equals the given one, ignoring the case
// of A to Z only; 0 when no node has the name.
long QkCallNamedHandler(const char* name, long a, long b);
// Takes the node out of the list (a library unloading); unknown nodes are ignored.
void QkUnregisterNamedHandler(QkNamedHandlerNode* node);

// The format bar's tool tips, ended by {1, ""}; registered with the utility
// library at start-up.
extern const QkToolTipEntry QkFormatToolTipTable[13];
void QkRegisterFormatToolTips();

// The window messages the library registers by name when it loads.
enum QkGedMessage {
  kQkMessageHelpContext,       // "GETOBJECTHELPCONTEXT"
  kQkMessageSnapToGridSize,    // "SETSNAPTOGRIDSIZE"
  kQkMessageFullScreenView,    // "DISPLAYCURRENTGRAPHVIEWFULLSCREEN"
  kQkMessageRenderDelay,       // "GRAPHSHEETRENDERDELAY"
  kQkMessageCopyToClipboard,   // "COPYGSTOCLIPBOARD"
  kQkGedMessageCount,
};
unsigned QkGetGedMessage(QkGedMessage which);  // 0 for an unknown one

// ---------------------------------------------------------------- the graph-sheet template's parts
// The graph-sheet server class: what the template server is connected to.
// Serving other programs is not available here, so nothing asks for it.
inline constexpr char kQkGraphSheetClassId[] = "{5A1B7C3E-0F2D-4E6A-9B8C-3D4E5F607182}";
class CQkDocTemplate;
struct QkTemplateServer {
  CQkDocTemplate* docTemplate = nullptr;  // the last connected; not counted
  const char* classId = nullptr;
  bool multiInstance = false;
};
const QkTemplateServer& QkGetTemplateServer();

// The run-time classes the template names, registered when the library loads.
const CRuntimeClass* QkGetGedFrameClass();        // "CQkGedFrame"
const CRuntimeClass* QkGetGedInPlaceFrameClass();  // "CQkGedInPlaceFrame"
const CRuntimeClass* QkGetGraphViewClass();       // "CGraphView"

// The graph system's start-ups (GsysStartup) INITQKEXTENSION made that no
// EXITQKEXTENSION has ended yet; until the graph system registers templates
// itself, the library counts the ones it registered.
int QkGedGraphSystemStartups();  // start-ups not yet matched by a shut-down
int QkGedRegisteredTemplateCount();

// ---------------------------------------------------------------- the main window
// The editor's main window over the application object (null without
// one): it becomes the application's main frame, its library items are
// updated on every pass and its commands route from the active view.
class QMainWindow;
QMainWindow* QkCreateEditorWindow();
// Shows the menus of a resource id's table (0: the host's own); 1 when shown.
int QkShowEditorMenus(QMainWindow* window, uint16_t resourceId);
void QkDestroyEditorWindow(QMainWindow* window);
// The window's handle for messages (0 without a window): WM_COMMAND routes,
// WM_IDLEUPDATECMDUI runs an update pass.
HWND QkGetEditorMainHwnd();
// While attached, messages still go where they went, and errors and the
// 10246 and 275 notices also open a box (a modal run), warnings and progress
// captions show in the status bar.
void QkAttachEditorMessages(QMainWindow* window);
void QkDetachEditorMessages();
// A dialog's modal run (QDialog::exec, or the driver tests and probes set):
// its result, -1 for no dialog.
class QDialog;
int QkRunDialog(QDialog* dialog);
extern "C" {
// quva --edit: the window at 800 x 600 and its event loop; the loop's exit code.
int QkRunEditorShell(int argc, char** argv, const char* const* files, int count);
// quva --export and --print: the sheet file opened without showing it, then
// exported by its view (the row -1: from the destination's extension) or
// printed (output null: the printer). 1 when the view's call answered 1.
int QkRunHeadlessExport(int argc, char** argv, const char* sheet, const char* destination, int16_t format);
int QkRunHeadlessPrint(int argc, char** argv, const char* sheet, const char* output, int16_t copies);
}
