// Qt's drag events over a window's widget, handed to the window's drop
// target as the drop-target entries.
#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QObject>
#include <QPointer>

#include "win/paint.h"
#include "win/win.h"

namespace {

// Stands between Qt's drag and drop and a window's IDropTarget. WinAcceptDrops hangs an event
// filter on the window's viewport; from then on enter, move and drop look up the target afresh,
// hand it the key state, the screen point and the effects the source allows, and turn the effect
// it leaves into Qt's answer. Enter and drop also carry the data, moves do not. The remaining
// functions convert points between screen and viewport and activate the MDI frame around a window.
DWORD EffectsOf(Qt::DropActions actions) {
  DWORD effect = 0;
  if (actions & Qt::CopyAction) effect |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) effect |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) effect |= DROPEFFECT_LINK;
  return effect;
}

Qt::DropAction ActionOf(DWORD effect) {
  // Move wins over copy and copy over link, so an effect with both the copy and move bits gives
  // MoveAction.
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  DWORD keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

// A data source holding a copy of the drag's bytes, for the target to keep
// as long as it wants.
COleDataSource* CopyOf(const QMimeData* mime) {
  auto* source = new COleDataSource;
  // The caller owns this reference: Enter and Dropped release it once the target call returns, so
  // a target that keeps the data must hold a reference of its own.
  source->AddRef();
  if (mime)
    for (const QString& format : mime->formats()) {
      QByteArray bytes = mime->data(format);
      source->CacheData(format.toUtf8().constData(), bytes.constData(), static_cast<size_t>(bytes.size()));
    }
  return source;
}

// A child of the viewport it watches, so Qt deletes it along with that widget.
class DropAdapter : public QObject {
 public:
  DropAdapter(HWND window, QWidget* viewport) : QObject(viewport), window_(window), viewport_(viewport) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // True stops an event here, false lets it go on to the viewport, as happens when enter, move
    // or drop finds no target.
    if (watched != viewport_) return false;
    switch (event->type()) {
      case QEvent::DragEnter: return Enter(static_cast<QDragEnterEvent*>(event));
      case QEvent::DragMove: return Move(static_cast<QDragMoveEvent*>(event));
      case QEvent::DragLeave:
        if (IDropTarget* target = WinGetDropTarget(window_)) target->DragLeave();
        return true;
      case QEvent::Drop: return Dropped(static_cast<QDropEvent*>(event));
      default: return false;
    }
  }

 private:
  POINT Screen(const QDropEvent* event) const {
    QPoint at = viewport_->mapToGlobal(event->position().toPoint());
    return {static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())};
  }
  void Answer(QDropEvent* event, DWORD effect) {
    Qt::DropAction action = ActionOf(effect);
    if (action == Qt::IgnoreAction) {
      event->ignore();
      return;
    }
    event->setDropAction(action);
    event->accept();
  }
  bool Enter(QDragEnterEvent* event) {
    IDropTarget* target = WinGetDropTarget(window_);
    if (!target) return false;
    COleDataSource* data = CopyOf(event->mimeData());
    // The effect goes in as what the source allows and comes back as the target's choice.
    DWORD effect = EffectsOf(event->possibleActions());
    target->DragEnter(data, KeyStateOf(event->buttons(), event->modifiers()), Screen(event), &effect);
    data->Release();
    // The enter is taken whatever the effect, so that moves keep coming.
    event->setDropAction(ActionOf(effect) == Qt::IgnoreAction ? event->proposedAction() : ActionOf(effect));
    event->accept();
    return true;
  }
  bool Move(QDragMoveEvent* event) {
    IDropTarget* target = WinGetDropTarget(window_);
    if (!target) return false;
    DWORD effect = EffectsOf(event->possibleActions());
    target->DragOver(KeyStateOf(event->buttons(), event->modifiers()), Screen(event), &effect);
    Answer(event, effect);
    return true;
  }
  bool Dropped(QDropEvent* event) {
    IDropTarget* target = WinGetDropTarget(window_);
    if (!target) return false;
    // Copied afresh, since Enter has already given up its reference to the earlier copy.
    COleDataSource* data = CopyOf(event->mimeData());
    DWORD effect = EffectsOf(event->possibleActions());
    target->Drop(data, KeyStateOf(event->buttons(), event->modifiers()), Screen(event), &effect);
    data->Release();
    Answer(event, effect);
    return true;
  }

  HWND window_;
  QPointer<QWidget> viewport_;
};

}  // namespace

void WinAcceptDrops(HWND window) {
  QAbstractScrollArea* view = WinWindowView(window);
  if (!view) return;
  QWidget* viewport = view->viewport();
  if (viewport->findChild<DropAdapter*>(QString(), Qt::FindDirectChildrenOnly)) return;
  viewport->setAcceptDrops(true);
  viewport->installEventFilter(new DropAdapter(window, viewport));
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (!point) return FALSE;
  QAbstractScrollArea* view = WinWindowView(window);
  // A window without a view leaves the point as it was and still reports success.
  if (!view) return TRUE;
  QPoint at = view->viewport()->mapFromGlobal(QPoint(point->x, point->y));
  *point = {static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())};
  return TRUE;
}

BOOL WinActivateMdiFrame(HWND window) {
  // Climbs the parents until a QMdiSubWindow turns up; outside an MDI area the climb ends at null,
  // which qobject_cast passes through, and the result is FALSE.
  QWidget* widget = WinWindowView(window);
  while (widget && !qobject_cast<QMdiSubWindow*>(widget)) widget = widget->parentWidget();
  auto* frame = qobject_cast<QMdiSubWindow*>(widget);
  if (!frame || !frame->mdiArea()) return FALSE;
  frame->mdiArea()->setActiveSubWindow(frame);
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!point) return FALSE;
  QAbstractScrollArea* view = WinWindowView(window);
  if (!view) return TRUE;
  // The inverse of ScreenToClient: client coordinates count from the viewport's top left corner.
  QPoint at = view->viewport()->mapToGlobal(QPoint(point->x, point->y));
  *point = {static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())};
  return TRUE;
}
