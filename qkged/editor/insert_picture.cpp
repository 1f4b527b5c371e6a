// Embedding a picture file in a new container item of the picture object,
// and the objects that other programs' pictures dropped on a sheet become.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QUrl>

#include "command_support.h"
#include "qkdrop.h"
#include "qkexport.h"
#include "qkitem.h"
#include "qkpicture.h"
#include "qkview.h"

using namespace qkcmds;

namespace {

// Turns a picture file, or the bytes of a dropped picture, into a container item and links it with
// the object that shows it. QkEmbedPicture settles the import row, has FillItem load the file as a
// bitmap or a metafile, then writes the sizes and links item and picture to each other.
// MakeDroppedOverlay follows a similar path for drops but creates the overlay too; a static object
// registers it. Small holder types delete temporary files and metafiles on the failure paths.
constexpr int kNotice = 10246;
constexpr uint16_t kAttrSize = 1381, kAttrNaturalSize = 1877;
// A bitmap file starts with a 14-byte file header followed by an info header of at least 40 bytes
// here: 14 + 40 = 54. What follows the first 14 bytes is the DIB.
constexpr size_t kFileHeader = 14, kLeastBitmapFile = 54;

void Notice(const std::string& text) { UtlReportMessage(kNotice, text, kUtlNoPosition, kUtlNoPosition); }

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool ReadBytes(const std::string& path, std::vector<BYTE>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // An empty file counts as read and gives an empty vector, which is why callers that need a
  // header compare the size as well.
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The temporary file goes on every way out.
struct Temporary {
  std::string path;
  ~Temporary() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// A metafile not handed over is deleted on the way out.
struct HeldMetafile {
  HMETAFILE metafile = 0;
  ~HeldMetafile() {
    if (metafile) DeleteMetaFile(metafile);
  }
};

CGraphView* RenderingView(CQkDocument* document) {
  // The first view stands for the document. With no view the result is null, and QkEmbedPicture
  // gives up before it loads anything.
  std::vector<CGraphView*> views = QkGetDocumentViews(document);
  return views.empty() ? nullptr : views.front();
}

// The picture of the file in the item; 1 when it took it.
int FillItem(CQkCntrGraphItem* item, CGraphView* view, int16_t row, const std::string& path) {
  Temporary temporary;
  if (!QkMakeTempPictureFile(&temporary.path)) return 0;
  HeldMetafile held;
  int32_t width = 0, height = 0;
  if (QkImportFormatIsImageFile(row)) {
    held.metafile = QkRenderImageFile(view, path.c_str(), 0, &width, &height);
    if (!held.metafile) return 0;
  } else if (!QkImportFormatIsVector(row)) {
    // A bitmap file's own header is checked before anything reads its bits.
    if (std::string(QkImportFormatExtension(row)) == "BMP") {
      std::vector<BYTE> source;
      if (!ReadBytes(path, &source) || source.size() < kLeastBitmapFile) {
        Notice("The picture in " + BaseName(path) + " cannot be read.");
        return 0;
      }
      // The check takes a DIB, so the file header is skipped. It runs on the source because the
      // import filter is about to read that file.
      if (!QkCheckDib(source.data() + kFileHeader, source.size() - kFileHeader, BaseName(path))) return 0;
    }
    if (!QkImportThroughFilter(path.c_str(), temporary.path.c_str(), row, &width, &height)) return 0;
    std::vector<BYTE> file;
    if (!ReadBytes(temporary.path, &file) || file.size() < kLeastBitmapFile) {
      Notice("The picture in " + BaseName(path) + " cannot be read.");
      return 0;
    }
    // The filter writes a complete bitmap file, while the item wants it without the file header.
    // This DIB is checked again, since it is the filter's output and not the source examined
    // above.
    std::vector<BYTE> dib(file.begin() + kFileHeader, file.end());
    if (!QkCheckDib(dib.data(), dib.size(), BaseName(path))) return 0;
    if (!item->CreateStaticFromDib(&dib)) {
      Notice("Out of memory embedding picture.");
      return 0;
    }
    // The bitmap route ends here; the code after the branches deals with a metafile in held.
    return 1;
  } else {
    if (!QkImportThroughFilter(path.c_str(), temporary.path.c_str(), row, &width, &height)) return 0;
    // The filter's output comes in two forms: plain metafile bits, which are loaded as they are,
    // and a placeable metafile, which needs its own reader. Either way a failure leaves held empty
    // and is reported below.
    if (QkImportFormatIsWmf(row)) {
      std::vector<BYTE> bits;
      if (ReadBytes(temporary.path, &bits)) held.metafile = SetMetaFileBits(std::move(bits));
    } else {
      RECT box{0, 0, 0, 0};
      UINT unitsPerInch = 0;
      QkReadPlaceableMetafile(&held.metafile, &box, &unitsPerInch, temporary.path.c_str());
    }
    if (!held.metafile) {
      Notice("The picture in " + BaseName(path) + " cannot be read.");
      return 0;
    }
  }
  // GetMetaFileBits uses up the handle. The exchange empties held first, so that its destructor
  // does not delete the same metafile a second time.
  std::vector<BYTE> bits = GetMetaFileBits(std::exchange(held.metafile, HMETAFILE{}));
  if (!item->CreateStaticFromWmfBits(std::move(bits), QkItemExtent{width, height})) {
    Notice("Cannot embed picture.");
    return 0;
  }
  return 1;
}

}  // namespace

int QkEmbedPicture(CQkGraphObject* picture, CQkCmdObject* attributes, int16_t row, const char* path) {
  try {
    CQkGraphSheet* sheet = picture ? GsysFindSheetOf(picture) : nullptr;
    if (!sheet || !path) return 0;
    // Sizes are written to this object, but the current size and units are read from the picture
    // and the item is linked to it. Without a separate attribute object both roles fall to the
    // picture.
    CQkCmdObject* attributeObject = attributes ? attributes : picture;
    CQkDocument* document = sheet->GetDocument();
    if (!document) return 0;
    UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem(document));
    CGraphView* view = RenderingView(document);
    if (!view) return 0;
    // Row 0 asks for the format to be identified from the file, and row is then overwritten with
    // the result. Any other row is taken as given.
    if (row == 0 && !QkIdentifyImportFormat(path, &row)) return 0;
    if (!FillItem(item.get(), view, row, path)) return 0;

    // The sizes: a width or height of 0 takes the picture's own.
    QkItemExtent extent = item->GetItemExtent();
    QkUnitsValue units{0.0f, kQkUnitsInches};
    ReadUnits(picture, &units);
    // Item extents are in hundredths of a millimetre, 2540 to the inch, so an extent of 5080 is 2
    // inches before it is converted to the picture's units.
    const float w = QkUnitsFromInches(units, extent.cx / 2540.0f);
    const float h = QkUnitsFromInches(units, extent.cy / 2540.0f);
    QkPointValue size{0, 0};
    ReadPoint(picture, kAttrSize, &size);
    // Each direction is filled in by itself, so proportions are not kept: a stored size of 0 by 3
    // with a natural size of 2 by 1 becomes 2 by 3.
    if (size.x == 0) size.x = w;
    if (size.y == 0) size.y = h;
    CQkCmdObject* root = attributeObject->GetRoot();
    // Both sizes are applied within one change of the root. The natural size is written even where
    // the shown size was kept.
    CmdBeginChange(root, 0);
    CQkAttrValue shown(kAttrSize, size), natural(kAttrNaturalSize, QkPointValue{w, h});
    shown.Apply(attributeObject, nullptr);
    natural.Apply(attributeObject, nullptr);
    CmdEndChange(root, 0);
    item->SetView(view);
    if (!picture->LinkOverlay(item.get())) return 0;
    item->LinkOverlay(picture);
    // Reached only after the picture accepted the item. Running out of memory is turned into a
    // notice and 0, while other exceptions pass on to the caller.
    return 1;
  } catch (const std::bad_alloc&) {
    Notice("Out of memory embedding picture.");
    return 0;
  }
}

// ---------------------------------------------------------------- dropped pictures

namespace {

// A new overlay (not yet on a sheet, one reference for the caller) showing a new item
// of the bytes at the item's own size; a dropped file that is no picture
// becomes a package.
CQkGraphObject* MakeDroppedOverlay(CQkGraphSheetController* controller, const std::string& format,
                                   const std::vector<BYTE>& bytes) {
  CQkGraphSheet* sheet = controller ? controller->GetSheet() : nullptr;
  if (!sheet) return nullptr;
  UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem(sheet->GetDocument()));
  if (format == "text/uri-list") {
    QString list = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    std::string path;
    // Blank lines and lines starting with # are skipped, and trimming removes the carriage return
    // that ends lines of this format. Each remaining line replaces path, so with several files the
    // last one is used.
    for (const QString& line : list.split('\n'))
      if (!line.trimmed().isEmpty() && !line.trimmed().startsWith('#'))
        path = QUrl(line.trimmed()).toLocalFile().toStdString();
    if (path.empty() || !item->CreateFromFile(path, false)) return nullptr;
  } else {
    QkPicture picture;
    if (!QkReadPictureBytes(bytes, format, &picture)) return nullptr;
    // A picture carries either a DIB or metafile bits; an empty DIB selects the metafile. The
    // extent is passed along only for the metafile.
    int made = picture.dib.empty() ? item->CreateStaticFromWmfBits(std::move(picture.wmf), picture.extent)
                                   : item->CreateStaticFromDib(&picture.dib);
    if (!made) return nullptr;
  }
  // A second class name is tried when the first one yields no object.
  CQkCmdObject* plain = CmdCreateObjectOfClass("Overlay");
  auto* overlay = dynamic_cast<CQkGraphObject*>(plain ? plain : CmdCreateObjectOfClass("CQkOverlay"));
  if (!overlay) return nullptr;
  UtlRef<CQkGraphObject> held(overlay);
  // The overlay is placed and sized in inches.
  QkItemExtent extent = item->GetItemExtent();
  QkPointValue own{extent.cx / 2540.0f, extent.cy / 2540.0f};
  CQkAttrValue shown(kAttrSize, own), natural(kAttrNaturalSize, own);
  shown.Apply(overlay, nullptr);
  natural.Apply(overlay, nullptr);
  item->SetView(controller->GetView());
  if (!overlay->LinkOverlay(item.get()) || !item->LinkOverlay(overlay)) return nullptr;
  // held gives up its reference on return, so the caller's own has to be added before that. The
  // failure returns above add none, and the overlay goes with held.
  overlay->AddReference();
  return overlay;  // the caller's reference
}

// The constructor runs during static initialization and just hands over a function pointer, so it
// does not depend on other globals being ready.
struct InstallDropMaker {
  InstallDropMaker() { QkSetForeignDropMaker(MakeDroppedOverlay); }
} g_installDropMaker;

}  // namespace
