// Other programs' pictures pasted on a sheet: an overlay with a new item, at
// the place a new overlay takes. Data that does not read is refused
// silently, as paste refuses.
#include <fstream>
#include <iterator>

#include <QByteArray>
#include <QList>
#include <QUrl>

#include "qkitem.h"
#include "qksheet.h"
#include "qkutl.h"
#include "qkview.h"

namespace {

// Turns picture data, or one local file, from a data object into a container item on a graph
// sheet. Offered walks the type list in order and takes the first type whose data can be fetched;
// PasteForeign then has QkReadPictureBytes read those bytes, fills a new item and inserts it as an
// overlay. The URI list stands last, so a file reference counts only when no direct picture can be
// had. A step that fails ends the paste with 0 and no message.
constexpr const char* kPreferred[] = {"image/x-wmf", "image/png", "image/jpeg", "image/tiff",
                                      "image/bmp",   "image/gif", "text/uri-list"};

// The local file a URI list names when it names exactly one.
std::string OneLocalFile(const std::vector<BYTE>& list) {
  std::string file;
  int count = 0;
  for (const QByteArray& raw : QByteArray(reinterpret_cast<const char*>(list.data()),
                                          static_cast<qsizetype>(list.size()))
                                   .split('\n')) {
    QByteArray line = raw.trimmed();
    // URI lists end their lines in CR LF; the split leaves the CR and trimmed() takes it off.
    // Lines starting with # are comments in that format.
    if (line.isEmpty() || line.startsWith('#')) continue;
    QUrl url(QString::fromUtf8(line));
    // A remote address or a second file rejects the whole list, not just its own line.
    if (!url.isLocalFile() || ++count > 1) return {};
    file = url.toLocalFile().toStdString();
  }
  return count == 1 ? file : std::string();
}

// The preferred picture the data offers, with its bytes; "" for none.
std::string Offered(COleDataObject* data, std::vector<BYTE>* bytes) {
  for (const char* type : kPreferred) {
    if (!data->IsDataAvailable(type) || !data->GetData(type, bytes)) continue;
    if (std::string(type) == "text/uri-list" && OneLocalFile(*bytes).empty()) continue;
    return type;
  }
  return {};
}

int PasteForeign(CQkGraphSheet* sheet, COleDataObject* data, int paste) {
  std::vector<BYTE> bytes;
  const std::string type = Offered(data, &bytes);
  if (type.empty()) return 0;
  // With paste 0 the call only asks whether there is something to paste, so it answers before an
  // item is made.
  if (!paste) return 1;
  auto* controller = dynamic_cast<CQkGraphSheetController*>(sheet->GetController());
  if (!controller) return 0;
  UtlRef<CQkObject> made(controller->CreateContainerItem());
  if (!made) return 0;
  auto* item = dynamic_cast<CQkCntrGraphItem*>(made.get());
  if (!item) return 0;
  int read = 0;
  if (type == "text/uri-list") {
    const std::string path = OneLocalFile(bytes);
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    QkPicture picture;
    if (!in.bad() && QkReadPictureBytes(file, "", &picture)) {
      read = picture.dib.empty() ? item->CreateStaticFromWmfBits(std::move(picture.wmf), picture.extent)
                                 : item->CreateStaticFromDib(&picture.dib);
    } else if (in) {
      // A file that opens but holds no readable picture becomes a package. One that did not open
      // leaves the stream failed, so read stays 0.
      read = item->CreatePackage(path, std::move(file));
    }
  } else {
    QkPicture picture;
    if (QkReadPictureBytes(bytes, type, &picture))
      read = picture.dib.empty() ? item->CreateStaticFromWmfBits(std::move(picture.wmf), picture.extent)
                                 : item->CreateStaticFromDib(&picture.dib);
  }
  if (!read) return 0;
  item->SetView(controller->GetView());
  if (!controller->InsertOverlay(item, 1, 0)) return 0;
  item->UpdateGraphObject(nullptr, 1);
  return 1;
}

}  // namespace

void QkInstallForeignPaste() { GsysSetForeignPasteHandler(PasteForeign); }
