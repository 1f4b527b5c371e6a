// The OLE data source on QMimeData and the modal drag.
#include <QByteArray>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QString>

#include "win/win.h"

namespace {

// Holds drag data as MIME formats in a reference-counted object and runs a modal drag from it.
// Callers fill the object by format name, then start the drag through its member DoDragDrop, which
// passes on to the free function of the same name. That function calls the driver held in these
// two globals or, when none is set, runs a QDrag on a copy of the data. Either way the outcome is
// an HRESULT plus a DROPEFFECT.
WinDragDriver g_driver = nullptr;
void* g_driverData = nullptr;

Qt::DropActions ActionsOf(DROPEFFECT allowed) {
  Qt::DropActions actions;
  if (allowed & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (allowed & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (allowed & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  return actions;
}

DROPEFFECT EffectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

}  // namespace

COleDataSource::COleDataSource() : data_(new QMimeData) {}

COleDataSource::~COleDataSource() {
  if (picture_.hMF) DeleteMetaFile(picture_.hMF);
  delete data_;
}

ULONG COleDataSource::AddRef() { return ++references_; }

ULONG COleDataSource::Release() {
  ULONG left = --references_;
  // The object deletes itself, so it must live on the heap; the count is returned from a local
  // because the member is gone by then.
  if (left == 0) delete this;
  return left;
}

HRESULT COleDataSource::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  IUnknown* found = iid == IID_IUnknown ? this : nullptr;
  // The first entry registered for an iid wins; later duplicates are never reached.
  for (const auto& [id, interface] : interfaces_)
    if (!found && id == iid) found = interface;
  if (!found) return E_NOINTERFACE;
  found->AddRef();
  *object = found;
  return S_OK;
}

void COleDataSource::AddInterface(const IID& iid, IUnknown* object) {
  if (object) interfaces_.emplace_back(iid, object);
}

void COleDataSource::CacheData(const char* format, const void* bytes, size_t size) {
  if (!format) return;
  data_->setData(QString::fromUtf8(format),
                 QByteArray(static_cast<const char*>(bytes), bytes ? static_cast<qsizetype>(size) : 0));
}

BOOL COleDataSource::GetData(const char* format, std::vector<BYTE>* bytes) const {
  if (!format) return 0;
  QString name = QString::fromUtf8(format);
  if (!data_->hasFormat(name)) return 0;
  // With null bytes the call only tests whether the format is there.
  if (bytes) {
    QByteArray data = data_->data(name);
    bytes->assign(data.begin(), data.end());
  }
  return 1;
}

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  ::DoDragDrop(this, nullptr, allowed, &effect);
  return effect;
}

void WinSetDragDriver(WinDragDriver driver, void* data) {
  g_driver = driver;
  g_driverData = data;
}

HRESULT DoDragDrop(COleDataSource* source, void*, DROPEFFECT allowed, DROPEFFECT* effect) {
  if (!source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  // The source lives through the drag, whatever the driver does with it.
  source->AddRef();
  struct Keep {
    COleDataSource* source;
    ~Keep() { source->Release(); }
  } keep{source};
  if (g_driver) {
    HRESULT result = g_driver(source, allowed, effect, g_driverData);
    // Only a drop keeps the driver's effect: a cancelled drag that wrote DROPEFFECT_MOVE reports
    // none, so no caller deletes its data as moved.
    if (result != DRAGDROP_S_DROP) *effect = DROPEFFECT_NONE;
    return result;
  }
  if (!QGuiApplication::instance()) return DRAGDROP_S_CANCEL;
  // QDrag owns the data it is given, so it gets a copy of ours.
  auto* copy = new QMimeData;
  for (const QString& format : source->GetMimeData()->formats()) copy->setData(format, source->GetMimeData()->data(format));
  // Declared before the drag so that the drag is destroyed first and leaves its parent, which
  // would otherwise delete an object on the stack.
  QObject dragSource;
  QDrag drag(&dragSource);
  drag.setMimeData(copy);
  *effect = EffectOf(drag.exec(ActionsOf(allowed)));
  return *effect == DROPEFFECT_NONE ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
}
