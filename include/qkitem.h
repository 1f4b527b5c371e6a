// Container items: pictures and files that live on a graph sheet inside an
// overlay. An item is a picture (a packed DIB or the bits of a metafile), a
// link to a picture file that it follows, or a package of a file's bytes
// that opens with the desktop's program on a double click.
#pragma once

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "qkgsys.h"
#include "qksurface.h"
#include "win/win.h"

class CQkDocument;
class CGraphView;

// ---------------------------------------------------------------- the base
// The command library's container item: an item of a document that the
// framework asks for its extent, its place and its drawing, and tells of
// changes. Counted; the document gets a reference while the item lives.
class CQkContainerItem : public CQkGraphObject, public CQkClientItem {
 public:
  explicit CQkContainerItem(CQkDocument* document);
  ~CQkContainerItem() override;
  CQkDocument* GetDocument() const { return document_; }
  // The framework's notification codes.
  static constexpr int32_t kChanged = 0, kSaved = 1, kClosed = 2, kRenamed = 3, kChangedState = 4,
                           kChangedAspect = 5;
  virtual void OnChange(int32_t /*code*/, uint32_t /*parameter*/) {}
  virtual void OnGetItemPosition(RECT* /*position*/) {}
  virtual int OnChangeItemPosition(const RECT* /*position*/) { return 1; }
  // Verb 0 is the primary one. The view may be null.
  virtual int ExecuteVerb(int32_t /*verb*/, CGraphView* /*view*/, void* /*message*/) { return 0; }
  // The extent in HIMETRIC for the aspect (1 content); 0 when it has none.
  virtual int GetExtent(SIZE* extent, int32_t aspect = 1);
  // Draws into the bounds (logical units of the DC); 1 when drawn.
  int Draw(CDC* /*dc*/, const RECT* /*bounds*/, int /*aspect*/) override { return 0; }
  // The view the item shows in (not counted), for its position.
  void SetView(CGraphView* view) { view_ = view; }
  CGraphView* GetView() const { return view_; }

 private:
  CQkDocument* document_;
  CGraphView* view_ = nullptr;
};

// ---------------------------------------------------------------- the graph item
enum class QkItemKind : uint16_t { kEmpty = 0, kStatic = 1, kLinked = 2, kPackage = 3 };
// An extent in HIMETRIC, wider than SIZE's 16 bits.
struct QkItemExtent {
  int32_t cx = 0;
  int32_t cy = 0;
};

class CQkCntrGraphItem : public CQkContainerItem {
 public:
  explicit CQkCntrGraphItem(CQkDocument* document = nullptr);
  ~CQkCntrGraphItem() override;
  // "CQkCntrGraphItem", schema 0, registered by the editor's start-up.
  static const CRuntimeClass* Class();
  const CRuntimeClass* GetRuntimeClass() const override { return Class(); }
  CQkCmdObject* Clone() override;
  const char* GetKindName() override { return "Item"; }

  // The graph object that shows the item (not counted); 1.
  int SetGraphObject(CQkGraphObject* object);
  void ClearGraphObject();
  CQkGraphObject* GetGraphObject() const { return graphObject_; }

  // Static pictures; each consumes what it is given and answers 1, or 0
  // (the item unchanged) for nothing or a picture that does not read. A
  // DIB is validated first; a bitmap becomes a 24-bit DIB.
  int CreateStaticFromMetafile(HMETAFILE metafile, int16_t width, int16_t height);
  int CreateStaticFromDib(std::vector<BYTE>* dib);
  int CreateStaticFromBitmap(HBITMAP bitmap);
  // The bits of a metafile (no placeable header) and its HIMETRIC size.
  int CreateStaticFromWmfBits(std::vector<BYTE> bits, QkItemExtent extent);
  // A file: a picture file read through the import layer becomes a static
  // picture, or with link a linked one; any other file (or a picture that
  // cannot be read, without link) becomes a package. 0 when the file cannot
  // be read; a picture that does not validate reports 10246 "The picture in
  // NAME cannot be read." and, linked, gives 0.
  int CreateFromFile(const std::string& path, bool link);
  int CreateLinkedPicture(const std::string& path);
  // A package of bytes under a file name (the MIME type from the name and
  // the bytes). 1 inch square.
  int CreatePackage(const std::string& name, std::vector<BYTE> bytes);

  QkItemKind GetKind() const { return kind_; }
  // SIZE holds 16 bits: larger extents are clamped to 32767 there.
  int GetExtent(SIZE* extent, int32_t aspect = 1) override;
  QkItemExtent GetItemExtent() const { return extent_; }
  int GetExtentHimetric(SIZE* extent) override { return GetExtent(extent, 1); }
  const std::vector<BYTE>& GetDib() const { return dib_; }   // static or linked raster
  const std::vector<BYTE>& GetWmf() const { return wmf_; }   // static or linked metafile
  const std::string& GetLinkPath() const { return path_; }
  const std::string& GetPackageName() const { return name_; }
  const std::string& GetMimeType() const { return mime_; }
  const std::vector<BYTE>& GetPackageBytes() const { return bytes_; }

  // The framework's calls.
  int ExecuteVerb(int32_t verb, CGraphView* view, void* message) override;
  void OnChange(int32_t code, uint32_t parameter) override;
  void OnGetItemPosition(RECT* position) override;
  int OnChangeItemPosition(const RECT* position) override;
  int Draw(CDC* dc, const RECT* bounds, int aspect) override;
  // The extent to the graph object's attributes (position 1302, displayed
  // size 1381, natural size 1877, in the units of the sheet's 1859); 1 when
  // written. Target null: the graph object.
  int UpdateGraphObject(CQkGraphObject* target, int16_t flag);
  const RECT& GetItemRect() const { return rect_; }

  // An overlay links its item: the item keeps the overlay as graph object.
  int LinkOverlay(CQkGraphObject* overlay) override;

  // Storage: a u16 kind, the extent as two i32, then the kind's data.
  void Serialize(CArchive& archive) override;

  // Re-reads the linked file (a link does on its verb and when the file
  // changes); 1 when a new picture was read.
  int ReloadLink();

 private:
  void Clear();
  void Watch();
  CQkGraphObject* graphObject_ = nullptr;
  RECT rect_{0, 0, 0, 0};
  QkItemKind kind_ = QkItemKind::kEmpty;
  QkItemExtent extent_;
  std::vector<BYTE> dib_, wmf_, bytes_;
  std::string path_, name_, mime_;
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
};

// ---------------------------------------------------------------- pictures
// A packed DIB (header, colours, bits) is sound: header of 40 bytes or
// more, width 1-32767, height non-zero of at most 32767 either way, one
// plane, 1, 4, 8, 16, 24 or 32 bits, no compression (bit fields at 16 and
// 32), at most 2^bits colours, and bits that fit in the bytes.
bool QkIsSoundDib(const BYTE* data, size_t size);
// The same, reporting 10246 "The picture in NAME cannot be read." when not.
bool QkCheckDib(const BYTE* data, size_t size, const std::string& name);
// A DIB's HIMETRIC extent from its pixels per metre (72 dpi when it has
// none); (0, 0) for an unsound one.
QkItemExtent QkDibExtent(const BYTE* data, size_t size);
// A picture file (BMP, WMF placeable or plain, or what Qt reads) as a DIB or
// metafile bits with its extent; 0 when it is not a picture that reads.
struct QkPicture {
  std::vector<BYTE> dib, wmf;
  QkItemExtent extent;
};
int QkReadPictureFile(const std::string& path, QkPicture* picture);
int QkReadPictureBytes(const std::vector<BYTE>& bytes, const std::string& mime, QkPicture* picture);

// The launcher of a package's verb: program and arguments. By default a
// detached process; probes record it instead. Gives the previous one.
using QkLaunchHook = int (*)(const std::string& program, const std::vector<std::string>& arguments);
QkLaunchHook QkSetLaunchHook(QkLaunchHook hook);

// The Insert Object dialog (help id 40056): a file path, "Browse…" and a
// "Link" box, enabled only for a picture file. The controller's
// InsertOleObject runs it. A new dialog for its picture, and the filling a
// modal driver does (1 when it was this dialog).
class QDialog;
QDialog* QkNewInsertObjectDialog();
int QkFillInsertObject(void* dialog, const char* path, int link);

// What the embedding of a picture reports (10246) when the item does not
// take a metafile.
inline constexpr char kQkCannotEmbedPicture[] = "Cannot embed picture.";

// Registers "CQkCntrGraphItem" with the class registries (counted) and
// installs the sheets' paste of other programs' pictures.
void QkRegisterContainerItemClass();
void QkUnregisterContainerItemClass();
void QkInstallForeignPaste();  // the paste alone
