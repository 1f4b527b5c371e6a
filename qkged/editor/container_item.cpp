// The graph sheet's container item: a static picture, a linked picture file
// or a package, shown by an overlay whose size it keeps in step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QFileSystemWatcher>
#include <QMimeDatabase>
#include <QObject>
#include <QProcess>

#include "command_support.h"
#include "qkexport.h"
#include "qkitem.h"
#include "win/paint.h"
#include "qkproj.h"
#include "qkutl.h"
#include "qkview.h"

namespace {

constexpr int kNotice = 10246;
constexpr uint16_t kAttrPosition = 1302;
constexpr uint16_t kAttrSize = 1381;
constexpr uint16_t kAttrNaturalSize = 1877;
constexpr int32_t kPackageSide = 2540;  // one inch

// Returns 1 once the process has started, which says nothing about how it ends. The arguments
// travel as a list without a shell, so a file name with spaces stays one argument.
int DetachedLaunch(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list) ? 1 : 0;
}

QkLaunchHook g_launch = DetachedLaunch;


// The screen's resolution, as its DCs answer LOGPIXELSX and LOGPIXELSY.
int ScreenPixels(int) { return WinScreenDpi(); }

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name that stays inside the package's folder.
std::string SafeFileName(const std::string& name) {
  // "docs/a.txt" gives "a.txt", while "docs/" leaves nothing and "docs/.." leaves "..", so both of
  // those become "package".
  std::string base = BaseName(name);
  if (base.empty() || base == "." || base == "..") return "package";
  return base;
}

bool ReadWholeFile(const std::string& path, std::vector<BYTE>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A metafile's bits start with its type (1 or 2) and header size 9.
bool LooksLikeMetafile(const std::vector<BYTE>& bytes) {
  // A metafile header takes 18 bytes, so anything shorter fails. A DIB with a BITMAPINFOHEADER
  // starts with that header's size, 40, and so fails the test of the first byte.
  return bytes.size() >= 18 && (bytes[0] == 1 || bytes[0] == 2) && bytes[1] == 0 && bytes[2] == 9 && bytes[3] == 0;
}

void StoreBytes(CArchive& archive, const std::vector<BYTE>& bytes) {
  archive.WriteUInt32(static_cast<uint32_t>(bytes.size()));
  archive.Write(bytes.data(), bytes.size());
}

std::vector<BYTE> LoadBytes(CArchive& archive) {
  uint32_t length = archive.ReadUInt32();
  // The count comes from the archive, so it is held against what is left before any memory is
  // taken for it.
  if (length > archive.Remaining()) throw CArchiveException();
  std::vector<BYTE> bytes(length);
  archive.ReadAll(bytes.data(), length);
  return bytes;
}

// The factory converts to CQkCmdObject* before void*, so its result may only be cast back to
// CQkCmdObject*. A direct cast to the item class could give a wrong address.
const CRuntimeClass kItemClass{"CQkCntrGraphItem", sizeof(CQkCntrGraphItem), 0,
                               [] { return static_cast<void*>(static_cast<CQkCmdObject*>(new CQkCntrGraphItem)); }};
int g_classUses = 0;

}  // namespace

// ---------------------------------------------------------------- the base

CQkContainerItem::CQkContainerItem(CQkDocument* document) : document_(document) {
  // The reference lasts as long as the item and is given back in the destructor; an item without a
  // document is allowed.
  if (document_) document_->AddReference();
}

CQkContainerItem::~CQkContainerItem() {
  if (document_) document_->ReleaseReference();
}

int CQkContainerItem::GetExtent(SIZE* extent, int32_t) {
  if (extent) *extent = {0, 0};
  return 0;
}

// ---------------------------------------------------------------- the item

struct CQkCntrGraphItem::Watcher {
  QFileSystemWatcher files;
};

CQkCntrGraphItem::CQkCntrGraphItem(CQkDocument* document) : CQkContainerItem(document) {
  // Two inches square on the screen.
  rect_ = {10, 10, static_cast<int16_t>(2 * ScreenPixels(LOGPIXELSX) + 10),
           static_cast<int16_t>(2 * ScreenPixels(LOGPIXELSY) + 10)};
}

CQkCntrGraphItem::~CQkCntrGraphItem() {
  // The graph object forgets the item first.
  if (CQkGraphObject* shown = graphObject_) {
    // The pointer is cleared before the call, so whatever the call sets off here already finds no
    // graph object, and UpdateGraphObject then returns 0 at once.
    graphObject_ = nullptr;
    shown->LinkOverlay(nullptr);
  }
}

const CRuntimeClass* CQkCntrGraphItem::Class() { return &kItemClass; }

void QkRegisterContainerItemClass() {
  // Uses are counted, so only the first call registers the class and only the matching last
  // release unregisters it.
  if (g_classUses++ > 0) return;
  CmdRegisterObjectClass(&kItemClass);
  QkInstallForeignPaste();
}

void QkUnregisterContainerItemClass() {
  if (g_classUses > 0 && --g_classUses == 0) CmdUnregisterObjectClass(&kItemClass);
}

// The copy is not linked to a graph object here. A linked copy starts a watcher of its own,
// because the handler in Watch is bound to one item.
CQkCmdObject* CQkCntrGraphItem::Clone() {
  auto* copy = new CQkCntrGraphItem(GetDocument());
  copy->CopyBase(*this);
  copy->rect_ = rect_;
  copy->kind_ = kind_;
  copy->extent_ = extent_;
  copy->dib_ = dib_;
  copy->wmf_ = wmf_;
  copy->bytes_ = bytes_;
  copy->path_ = path_;
  copy->name_ = name_;
  copy->mime_ = mime_;
  if (copy->kind_ == QkItemKind::kLinked) copy->Watch();
  return copy;
}

int CQkCntrGraphItem::SetGraphObject(CQkGraphObject* object) {
  graphObject_ = object;
  return 1;
}

void CQkCntrGraphItem::ClearGraphObject() { graphObject_ = nullptr; }

int CQkCntrGraphItem::LinkOverlay(CQkGraphObject* overlay) {
  if (!overlay) {
    ClearGraphObject();
    return 1;
  }
  return SetGraphObject(overlay);
}

// Resets the content only: rect_ and graphObject_ stay, so an item on a sheet can be refilled in
// place. Dropping the watcher ends notices about the old path.
void CQkCntrGraphItem::Clear() {
  kind_ = QkItemKind::kEmpty;
  extent_ = {};
  dib_.clear();
  wmf_.clear();
  bytes_.clear();
  path_.clear();
  name_.clear();
  mime_.clear();
  watcher_.reset();
}

int CQkCntrGraphItem::CreateStaticFromMetafile(HMETAFILE metafile, int16_t width, int16_t height) {
  if (!metafile) return 0;
  std::vector<BYTE> bits = GetMetaFileBits(metafile);
  if (bits.empty() || width == 0 || height == 0) return 0;
  // Either size may be negative and only its magnitude counts. Widening to 32 bits before taking
  // it lets -32768 become 32768.
  return CreateStaticFromWmfBits(std::move(bits), {std::abs(int32_t(width)), std::abs(int32_t(height))});
}

int CQkCntrGraphItem::CreateStaticFromWmfBits(std::vector<BYTE> bits, QkItemExtent extent) {
  // The bits must make a metafile.
  HMETAFILE check = SetMetaFileBits(bits);
  // The test metafile exists only for this check and is deleted on both ways out. Clear comes
  // after the check, so a refusal leaves the old content in place.
  if (!check || extent.cx <= 0 || extent.cy <= 0) {
    if (check) DeleteMetaFile(check);
    return 0;
  }
  DeleteMetaFile(check);
  Clear();
  kind_ = QkItemKind::kStatic;
  wmf_ = std::move(bits);
  extent_ = extent;
  return 1;
}

int CQkCntrGraphItem::CreateStaticFromDib(std::vector<BYTE>* dib) {
  if (!dib) return 0;
  // The caller's vector is emptied even when the bytes are then refused; the item itself changes
  // only after the check.
  std::vector<BYTE> taken = std::move(*dib);
  dib->clear();
  if (!QkIsSoundDib(taken.data(), taken.size())) return 0;
  QkItemExtent extent = QkDibExtent(taken.data(), taken.size());
  Clear();
  kind_ = QkItemKind::kStatic;
  dib_ = std::move(taken);
  extent_ = extent;
  return 1;
}

// Takes over the bitmap: any handle but null is deleted before returning, whether or not an item
// was made.
int CQkCntrGraphItem::CreateStaticFromBitmap(HBITMAP bitmap) {
  if (!bitmap) return 0;
  BITMAP info{};
  int made = 0;
  if (GetObject(bitmap, sizeof info, &info) && info.bmWidth > 0 && info.bmHeight > 0) {
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 24;
    header.bmiHeader.biCompression = BI_RGB;
    // Rows are padded to whole 32-bit words: a width of 5 needs 120 bits, (120 + 31) / 32 is 4
    // words, so 16 bytes. At 24 bits there is no colour table, and the pixels follow the header
    // directly.
    size_t row = ((size_t(info.bmWidth) * 24 + 31) / 32) * 4;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + row * size_t(info.bmHeight));
    HDC dc = CreateCompatibleDC(0);
    if (dc && GetDIBits(dc, bitmap, 0, info.bmHeight, dib.data() + sizeof(BITMAPINFOHEADER), &header,
                        DIB_RGB_COLORS)) {
      // The header goes into the buffer only after GetDIBits has succeeded, since that call works
      // on the separate copy and may fill in its fields.
      header.bmiHeader.biSizeImage = static_cast<DWORD>(row * size_t(info.bmHeight));
      std::memcpy(dib.data(), &header.bmiHeader, sizeof(BITMAPINFOHEADER));
      made = CreateStaticFromDib(&dib);
    }
    if (dc) DeleteDC(dc);
  }
  DeleteObject(bitmap);
  return made;
}

int CQkCntrGraphItem::CreatePackage(const std::string& name, std::vector<BYTE> bytes) {
  std::string file = SafeFileName(name);
  QMimeDatabase types;
  // The type is judged from the name and the content together, and this must happen before the
  // bytes are moved into the item.
  QMimeType type = types.mimeTypeForFileNameAndData(
      QString::fromStdString(file), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())));
  Clear();
  kind_ = QkItemKind::kPackage;
  name_ = file;
  mime_ = type.name().toStdString();
  bytes_ = std::move(bytes);
  extent_ = {kPackageSide, kPackageSide};
  return 1;
}

int CQkCntrGraphItem::CreateLinkedPicture(const std::string& path) {
  QkPicture picture;
  // Reading into a local picture first keeps the old content if the file fails. The path is used
  // again after Clear, so it must not be a reference to this item's own path_.
  if (!QkReadPictureFile(path, &picture)) return 0;
  Clear();
  kind_ = QkItemKind::kLinked;
  path_ = path;
  dib_ = std::move(picture.dib);
  wmf_ = std::move(picture.wmf);
  extent_ = picture.extent;
  Watch();
  return 1;
}

int CQkCntrGraphItem::CreateFromFile(const std::string& path, bool link) {
  std::vector<BYTE> bytes;
  // A readable file that is no picture becomes a package, or gives 0 without a message when a link
  // was asked for. An unreadable file, or a picture that fails to load, is reported, and the item
  // keeps what it had.
  const bool readable = !path.empty() && ReadWholeFile(path, &bytes);
  // Pictures are what the import layer knows by content; other files are packages.
  if (readable && QkSniffImportRow(path.c_str()) == 0) return link ? 0 : CreatePackage(path, std::move(bytes));
  QkPicture read;
  if (!readable || !QkReadPictureFile(path, &read)) {
    UtlReportMessage(kNotice, "The picture in " + BaseName(path) + " cannot be read.", kUtlNoPosition,
                     kUtlNoPosition);
    return 0;
  }
  if (link) return CreateLinkedPicture(path);
  Clear();
  kind_ = QkItemKind::kStatic;
  dib_ = std::move(read.dib);
  wmf_ = std::move(read.wmf);
  extent_ = read.extent;
  return 1;
}

int CQkCntrGraphItem::GetExtent(SIZE* extent, int32_t) {
  // Each side is limited to what 16 bits hold, so 40000 is given as 32767. The return value tests
  // the full extent_, and a null pointer just asks whether there is a size.
  if (extent)
    *extent = {static_cast<int16_t>(std::clamp(extent_.cx, -32767, 32767)),
               static_cast<int16_t>(std::clamp(extent_.cy, -32767, 32767))};
  return kind_ != QkItemKind::kEmpty && extent_.cx != 0 && extent_.cy != 0;
}

void CQkCntrGraphItem::Watch() {
  if (kind_ != QkItemKind::kLinked || path_.empty()) return;
  if (!watcher_) {
    watcher_ = std::make_unique<Watcher>();
    // The handler captures the item, which is sound because the item owns the watcher and the
    // connection ends with it. A change runs through ReloadLink and OnChange to UpdateGraphObject,
    // which resizes the overlay.
    QObject::connect(&watcher_->files, &QFileSystemWatcher::fileChanged, [this](const QString&) {
      if (ReloadLink()) OnChange(kChanged, 0);
    });
  }
  // A file replaced by a rename leaves the watcher: watch the path again.
  if (!watcher_->files.files().contains(QString::fromStdString(path_)))
    watcher_->files.addPath(QString::fromStdString(path_));
}

int CQkCntrGraphItem::ReloadLink() {
  if (kind_ != QkItemKind::kLinked) return 0;
  QkPicture picture;
  // A missing or unreadable file keeps the last picture.
  int read = QkReadPictureFile(path_, &picture);
  if (read) {
    dib_ = std::move(picture.dib);
    wmf_ = std::move(picture.wmf);
    extent_ = picture.extent;
  }
  // Runs after a failed read too, so that the path is put back under watch where possible. This
  // method can be running inside the watcher's own signal, so it must not call Clear, which would
  // destroy the watcher.
  Watch();
  return read;
}

// Only verb 0 does anything: a package is written out and opened, a linked picture is read again.
// Other verbs and kinds return 0.
int CQkCntrGraphItem::ExecuteVerb(int32_t verb, CGraphView*, void*) {
  int done = 0;
  if (verb == 0 && kind_ == QkItemKind::kPackage) {
    // A private folder of its own, the file readable only by the user.
    std::string folder = std::string(ProjGetDirectory(kProjTempDir));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "pkgXXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer that ends in a zero
    // byte.
    std::vector<char> pattern(folder.begin(), folder.end());
    pattern.push_back('\0');
    if (mkdtemp(pattern.data())) {
      chmod(pattern.data(), 0700);
      std::string file = std::string(pattern.data()) + "/" + SafeFileName(name_);
      // O_EXCL insists on creating the file anew, and O_CLOEXEC keeps the descriptor out of
      // programs started later.
      int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      bool written = fd >= 0;
      size_t at = 0;
      // One write may take only part of the bytes, so at moves on by what was accepted. An
      // interrupted call is repeated; a result of 0 counts as failure, or the loop might not end.
      // An empty package skips the loop and still counts as written.
      while (written && at < bytes_.size()) {
        ssize_t n = write(fd, bytes_.data() + at, bytes_.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else at += static_cast<size_t>(n);
      }
      // Closing can report a write error that was held back, so it is checked before the launch.
      if (fd >= 0 && close(fd) != 0) written = false;
      // The file is left in place after a launch, since the started program may open it only after
      // this call returns. With a null hook nothing starts and the result is 0.
      if (written) done = g_launch ? g_launch("xdg-open", {file}) : 0;
      else unlink(file.c_str());
    }
  } else if (verb == 0 && kind_ == QkItemKind::kLinked) {
    if (ReloadLink()) {
      OnChange(kChanged, 0);
      done = 1;
    }
  }
  UtlRefreshNotice();
  return done;
}

void CQkCntrGraphItem::OnChange(int32_t code, uint32_t) {
  if (code == kChanged || code == kChangedState) {
    UpdateGraphObject(nullptr, 1);
  } else if (code == kChangedAspect) {
    if (graphObject_) graphObject_->OnItemAspectChange();
  }
}

void CQkCntrGraphItem::OnGetItemPosition(RECT* position) {
  if (!position) return;
  *position = rect_;
  // Until a view, its controller and a drawer with bounds are all there, the answer stays rect_.
  CGraphView* view = GetView();
  if (!graphObject_ || !view || !view->GetController()) return;
  CQkCmdItem* drawer = view->GetController()->GetDrawer(graphObject_);
  QkRect bounds{0, 0, 0, 0};
  if (!drawer || !drawer->GetBounds(&bounds)) return;
  // This DC is never drawn on; it only carries the page mapping that turns the drawer's bounds
  // into pixels.
  HDC screen = CreateCompatibleDC(0);
  if (!screen) return;
  CDC dc;
  dc.Attach(screen);
  view->SetPageMapping(&dc, 0);
  POINT corners[2] = {{bounds.x0, bounds.y1}, {bounds.x1, bounds.y0}};
  // The mapping can turn an axis round, so the result is sorted by min and max instead of trusting
  // which corner was top or left.
  dc.LPtoDP(corners, 2);
  // Detaching first leaves the handle to DeleteDC alone, so it is not released a second time when
  // dc goes out of scope.
  dc.Detach();
  DeleteDC(screen);
  *position = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
               std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
}

int CQkCntrGraphItem::OnChangeItemPosition(const RECT* position) {
  if (!position) return 0;
  // Only the stored rectangle changes; the graph object is not moved.
  rect_ = *position;
  return 1;
}

int CQkCntrGraphItem::UpdateGraphObject(CQkGraphObject* target, int16_t) {
  if (!graphObject_) return 0;
  // The change is recorded on the target, or on the linked object if none is given, while the
  // current values are read from graphObject_ in both cases.
  UtlRef<CQkGraphObject> object(target ? target : graphObject_);
  const QkItemExtent extent = kind_ == QkItemKind::kEmpty ? QkItemExtent() : extent_;
  if (extent.cx == 0 || extent.cy == 0) return 0;
  QkUnitsValue units{0.0f, kQkUnitsInches};
  QkPointValue position{0, 0}, shown{0, 0}, natural{0, 0};
  if (!qkcmds::ReadUnits(graphObject_, &units) || !qkcmds::ReadPoint(graphObject_, kAttrPosition, &position) ||
      !qkcmds::ReadPoint(graphObject_, kAttrSize, &shown) || !qkcmds::ReadPoint(graphObject_, kAttrNaturalSize, &natural))
    return 0;
  // Extents are in hundredths of a millimetre, 2540 to the inch, so 5080 becomes 2 inches in the
  // object's units.
  const float w = QkUnitsFromInches(units, extent.cx / 2540.0f);
  const float h = QkUnitsFromInches(units, extent.cy / 2540.0f);
  // A zero in either size starts both afresh at the object's own size, so
  // nothing is scaled twice.
  QkPointValue next{w, h};
  // Keeps the scaling the object already has: shown 3 wide with a natural width of 2, it is at
  // 1.5, so a new natural width of 4 is shown 6 wide.
  if (shown.x != 0 && shown.y != 0 && natural.x != 0 && natural.y != 0)
    next = {shown.x / natural.x * w, shown.y / natural.y * h};
  UtlRef<CQkChangeRecord> record(new CQkChangeRecord(object.get()));
  if (!record->Begin(0, 0)) return 0;
  // The top edge stays (y grows upwards).
  position.y += shown.y - next.y;
  // With y at 1 and the height going from 3 to 2, y becomes 2 and the top stays at 4. The unscaled
  // size is stored as the new natural size, which the next update needs to work out the scale.
  CQkAttrValue at(kAttrPosition, position), size(kAttrSize, next), own(kAttrNaturalSize, QkPointValue{w, h});
  record->Apply(&at);
  record->Apply(&size);
  record->Apply(&own);
  return record->End(0, 0);
}

// ---------------------------------------------------------------- storage

void CQkCntrGraphItem::Serialize(CArchive& archive) {
  // The order is kind, extent, then the path or the name and type, then the counted bytes. The
  // reading half below must follow it exactly.
  if (archive.IsStoring()) {
    archive.WriteUInt16(static_cast<uint16_t>(kind_));
    archive.WriteInt32(extent_.cx);
    archive.WriteInt32(extent_.cy);
    switch (kind_) {
      // Only one form of the picture is stored, the DIB if there is one. No mark says which;
      // loading tells them apart with LooksLikeMetafile.
      case QkItemKind::kStatic: StoreBytes(archive, dib_.empty() ? wmf_ : dib_); break;
      case QkItemKind::kLinked:
        archive.WriteString(path_);
        StoreBytes(archive, dib_.empty() ? wmf_ : dib_);
        break;
      case QkItemKind::kPackage:
        archive.WriteString(name_);
        archive.WriteString(mime_);
        StoreBytes(archive, bytes_);
        break;
      case QkItemKind::kEmpty: break;
    }
    return;
  }
  const uint16_t kind = archive.ReadUInt16();
  // Relies on kPackage being the highest kind; a new kind placed after it must raise this limit.
  if (kind > static_cast<uint16_t>(QkItemKind::kPackage)) throw CQkRecordError("it holds an item of unknown kind");
  QkItemExtent extent;
  extent.cx = archive.ReadInt32();
  extent.cy = archive.ReadInt32();
  std::string path, name, mime;
  std::vector<BYTE> bytes;
  if (kind == static_cast<uint16_t>(QkItemKind::kLinked)) path = archive.ReadString();
  if (kind == static_cast<uint16_t>(QkItemKind::kPackage)) {
    name = archive.ReadString();
    mime = archive.ReadString();
  }
  // An empty item is stored without bytes, and loading takes kind 0 for it, so kEmpty must stay 0.
  if (kind != 0) bytes = LoadBytes(archive);
  // Everything is read into locals first, so an archive that ends too early throws while the old
  // content is still whole. Errors found after this point leave the old content gone.
  Clear();
  if (kind == 0) return;
  if (extent.cx <= 0 || extent.cy <= 0) throw CQkRecordError("it holds an item without a size");
  if (kind == static_cast<uint16_t>(QkItemKind::kPackage)) {
    CreatePackage(name, std::move(bytes));
    // The stored type replaces the one CreatePackage has just worked out. The stored extent is not
    // used for packages, which get their fixed size again.
    mime_ = mime;
    return;
  }
  // Pictures are checked again: the file may come from anywhere.
  if (LooksLikeMetafile(bytes)) {
    if (!CreateStaticFromWmfBits(std::move(bytes), extent)) throw CQkRecordError("its picture cannot be read");
  } else {
    if (!QkIsSoundDib(bytes.data(), bytes.size())) throw CQkRecordError("its picture cannot be read");
    Clear();
    kind_ = QkItemKind::kStatic;
    dib_ = std::move(bytes);
  }
  // The stored size wins over any size the DIB itself would suggest.
  extent_ = extent;
  // The picture was first set up as a static one, and creating it cleared path_, so the kind and
  // path are set only now. The stored picture is shown without reading the file; Watch reports
  // later changes.
  if (kind == static_cast<uint16_t>(QkItemKind::kLinked)) {
    kind_ = QkItemKind::kLinked;
    path_ = path;
    Watch();
  }
}

QkLaunchHook QkSetLaunchHook(QkLaunchHook hook) {
  // The old hook is returned so that a caller can put it back afterwards.
  QkLaunchHook previous = g_launch;
  g_launch = hook;
  return previous;
}
