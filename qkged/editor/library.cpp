// The library's load function: one constructor runs the load steps in
// their order, so nothing relies on the order of static objects across
// files. Steps whose classes are not built yet keep their slot.
#include "editor_internal.h"
#include "qkexport.h"
#include "qkged.h"
#include "win/win.h"

namespace {

unsigned g_messages[kQkGedMessageCount];

void QkRegisterHelpContextMessage() { g_messages[kQkMessageHelpContext] = RegisterWindowMessage("GETOBJECTHELPCONTEXT"); }

// The frame module: the help-context message, then the frames' run-time classes.
void QkInitFrameModule() {
  QkRegisterHelpContextMessage();
  QkRegisterFrameClasses();
}

void QkRegisterGedMessages() {
  g_messages[kQkMessageSnapToGridSize] = RegisterWindowMessage("SETSNAPTOGRIDSIZE");
  g_messages[kQkMessageFullScreenView] = RegisterWindowMessage("DISPLAYCURRENTGRAPHVIEWFULLSCREEN");
  g_messages[kQkMessageRenderDelay] = RegisterWindowMessage("GRAPHSHEETRENDERDELAY");
  g_messages[kQkMessageCopyToClipboard] = RegisterWindowMessage("COPYGSTOCLIPBOARD");
}

__attribute__((constructor)) void QkGedLoad() {
  // 1, 2: the container item class and the graphics import list.
  QkRegisterGraphicImportList();
  QkInitFrameModule();
  // 4: the template server is a plain static object here.
  QkRegisterGraphViewClass();
  QkRegisterGedMessages();
  // 7 to 15: surfaces, dialogs, tools, the page view, the controller module, fonts.
}

}  // namespace

unsigned QkGetGedMessage(QkGedMessage which) {
  return which >= 0 && which < kQkGedMessageCount ? g_messages[which] : 0;
}
