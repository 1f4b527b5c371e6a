// The OLE drag of the selection: its data source with the sheet drag
// interface, and the payload through which a drop target finds the drag.
//
// The payload, 16 bytes, little-endian:
//
//   offset  size  field
//        0     4  magic "QKDG" (51 4B 44 47)
//        4     4  process id of the source
//        8     8  token, drawn with getrandom when the drag starts
//
// A drop target looks the bytes up here: only the exact size, the magic,
// this process's id and the token of a drag still running find the drag.
// Anything else is foreign data, of which nothing is read as an address.
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "qktools.h"
#include "sheet_internal.h"

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'K', 'D', 'G'};

struct LiveDrag {
  CQkGraphSheetController* controller;
  IQkSheetDrag* drag;
};

std::map<uint64_t, LiveDrag>& LiveDrags() {
  static std::map<uint64_t, LiveDrag> drags;
  return drags;
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool DrawToken(uint64_t* token) {
  for (int tries = 0; tries < 8; ++tries) {
    ssize_t got = getrandom(token, sizeof *token, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof *token)) return false;
    if (*token != 0 && !LiveDrags().count(*token)) return true;
  }
  return false;
}

// Exceptions of the tool end at the interface: they become S_FALSE.
template <class F>
HRESULT Guarded(F call) {
  try {
    call();
    return S_OK;
  } catch (...) {
    return S_FALSE;
  }
}

}  // namespace

// ---------------------------------------------------------------- the payload

QkSheetDragPayload QkMakeSheetDragPayload(uint32_t process, uint64_t token) {
  QkSheetDragPayload payload{};
  std::memcpy(payload.bytes, kMagic, 4);
  WriteU32(payload.bytes + 4, process);
  WriteU32(payload.bytes + 8, static_cast<uint32_t>(token));
  WriteU32(payload.bytes + 12, static_cast<uint32_t>(token >> 32));
  return payload;
}

int QkRegisterSheetDrag(CQkGraphSheetController* controller, IQkSheetDrag* drag, QkSheetDragPayload* payload) {
  uint64_t token = 0;
  if (!drag || !payload || !DrawToken(&token)) return 0;
  LiveDrags()[token] = {controller, drag};
  *payload = QkMakeSheetDragPayload(static_cast<uint32_t>(getpid()), token);
  return 1;
}

void QkUnregisterSheetDrag(const QkSheetDragPayload& payload) { LiveDrags().erase(ReadU64(payload.bytes + 8)); }

IQkSheetDrag* QkFindSheetDrag(const void* bytes, size_t size, CQkGraphSheetController** controller) {
  if (controller) *controller = nullptr;
  if (!bytes || size != kQkSheetDragPayloadSize) return nullptr;
  auto* p = static_cast<const uint8_t*>(bytes);
  if (std::memcmp(p, kMagic, 4) != 0 || ReadU32(p + 4) != static_cast<uint32_t>(getpid())) return nullptr;
  auto it = LiveDrags().find(ReadU64(p + 8));
  if (it == LiveDrags().end()) return nullptr;
  if (controller) *controller = it->second.controller;
  return it->second.drag;
}

// ---------------------------------------------------------------- the data source and its interface

class CQkSheetDropTarget::SheetDrag final : public IQkSheetDrag {
 public:
  explicit SheetDrag(CQkSheetDropTarget* source) : source_(source) {}
  ULONG AddRef() override { return source_->AddRef(); }
  ULONG Release() override { return source_->Release(); }
  HRESULT QueryInterface(const IID& iid, void** object) override { return source_->QueryInterface(iid, object); }
  HRESULT DragEnter(uint32_t flags, POINT* point, CQkDrawingSurface* target) override {
    return Guarded([&] {
      if (CQkSelectTool* tool = source_->GetTool()) tool->DragEnter(flags, point, target);
    });
  }
  HRESULT DragOver(uint32_t flags, POINT* point) override {
    return Guarded([&] {
      if (CQkSelectTool* tool = source_->GetTool()) tool->DragTo(flags, point);
    });
  }
  HRESULT DropFinished(uint32_t flags, POINT* point, int16_t dropped, uint32_t effect, CQkCmdItem* tracker) override {
    return Guarded([&] {
      if (CQkSelectTool* tool = source_->GetTool())
        tool->DropFinished(flags, point, dropped, static_cast<int16_t>(effect & 0xFFFF), tracker);
    });
  }

 private:
  CQkSheetDropTarget* source_;
};

CQkSheetDropTarget::CQkSheetDropTarget(CQkSelectTool* tool) : tool_(tool), drag_(new SheetDrag(this)) {
  AddInterface(IID_IQkSheetDrag, drag_);
}

CQkSheetDropTarget::~CQkSheetDropTarget() { delete drag_; }

IQkSheetDrag* CQkSheetDropTarget::GetSheetDrag() { return drag_; }
