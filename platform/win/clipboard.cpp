// The clipboard over data sources, and the pictures of metafiles that other
// programs read from it.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSvgGenerator>

#include "win_internal.h"

namespace {

// Holds the clipboard as a reference-counted data source mirrored on the window system's
// clipboard, and renders metafiles to PNG or SVG bytes. OleSetClipboard keeps the source and
// offers the system a copy of its data; WinGetClipboardSource returns the source while that copy
// is still the one on offer. COleDataObject attaches to it, or builds a source from what another
// program left, and passes queries on. g_source and g_offered describe one state and must change
// together. The picture functions play a metafile into a temporary DC and collect the output.
COleDataSource* g_source = nullptr;        // a reference held
const QMimeData* g_offered = nullptr;      // our copy on the window system's clipboard

QClipboard* SystemClipboard() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

// Whether the window system's clipboard still holds what we put there.
bool StillOurs() {
  QClipboard* system = SystemClipboard();
  // Without a running QGuiApplication nobody else can take the clipboard, so the source counts as
  // current. The remembered pointer is compared and not followed, since the clipboard owns that
  // object.
  return !system || system->mimeData() == g_offered;
}

QMimeData* CopyOf(const QMimeData* data) {
  auto* copy = new QMimeData;
  if (data)
    for (const QString& format : data->formats()) copy->setData(format, data->data(format));
  return copy;
}

}  // namespace

void COleDataSource::CacheMetafilePict(const METAFILEPICT& picture) {
  // The source owns its picture, so a replaced metafile is deleted. The same handle given again
  // must survive, as it is about to be stored.
  if (picture_.hMF && picture_.hMF != picture.hMF) DeleteMetaFile(picture_.hMF);
  picture_ = picture;
}

HRESULT COleDataSource::SetClipboard() { return OleSetClipboard(this); }

HRESULT OleSetClipboard(COleDataSource* source) {
  // The new reference is taken before the previous one is released, so setting the same source
  // again cannot drop its last reference.
  if (source) source->AddRef();
  COleDataSource* previous = g_source;
  g_source = source;
  g_offered = nullptr;
  if (QClipboard* system = SystemClipboard()) {
    if (source) {
      QMimeData* copy = CopyOf(source->GetMimeData());
      g_offered = copy;
      system->setMimeData(copy);  // the clipboard owns the copy
    } else {
      system->clear();
    }
  }
  if (previous) previous->Release();
  return S_OK;
}

COleDataSource* WinGetClipboardSource() { return g_source && StillOurs() ? g_source : nullptr; }

int CountClipboardFormats() {
  COleDataObject data;
  data.AttachClipboard();
  // The metafile picture is kept apart from the MIME formats and counts as one more.
  return static_cast<int>(data.GetFormats().size()) + (data.GetMetafilePict() ? 1 : 0);
}

BOOL COleDataObject::AttachClipboard() {
  Release();
  source_ = WinGetClipboardSource();
  if (!source_) {
    QClipboard* system = SystemClipboard();
    const QMimeData* data = system ? system->mimeData() : nullptr;
    if (!data || data->formats().isEmpty()) return 0;
    // Another program's data is gathered into a source of our own, so the queries below have one
    // path for both cases.
    source_ = new COleDataSource;
    for (const QString& format : data->formats()) {
      QByteArray bytes = data->data(format);
      source_->CacheData(format.toUtf8().constData(), bytes.constData(), static_cast<size_t>(bytes.size()));
    }
  }
  source_->AddRef();
  return 1;
}

void COleDataObject::Release() {
  if (source_) source_->Release();
  source_ = nullptr;
}

// A null destination asks whether the format is there without fetching it.
BOOL COleDataObject::IsDataAvailable(const char* format) const { return GetData(format, nullptr); }

BOOL COleDataObject::GetData(const char* format, std::vector<BYTE>* bytes) const {
  return source_ ? source_->GetData(format, bytes) : 0;
}

std::vector<std::string> COleDataObject::GetFormats() const {
  std::vector<std::string> formats;
  if (source_)
    for (const QString& format : source_->GetMimeData()->formats()) formats.push_back(format.toStdString());
  return formats;
}

const METAFILEPICT* COleDataObject::GetMetafilePict() const { return source_ ? source_->GetMetafilePict() : nullptr; }

// ---------------------------------------------------------------- pictures

namespace {

constexpr int kMaxPicturePixels = 16384;

bool PlayInto(HDC dc, HMETAFILE metafile, int width, int height) {
  // The mode comes first, because SetViewportExt ignores its values in any mode but
  // MM_ANISOTROPIC.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrg(dc, 0, 0);
  SetViewportExt(dc, width, height);
  return PlayMetaFile(dc, metafile) != 0;
}

bool Fits(HMETAFILE metafile, int width, int height) {
  return metafile && width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels;
}

}  // namespace

std::vector<BYTE> WinMetafileToPng(HMETAFILE metafile, int width, int height) {
  if (!Fits(metafile, width, height)) return {};
  HDC dc = CreatePrinterPageDC(width, height, 96);
  if (!dc) return {};
  bool played = PlayInto(dc, metafile, width, height);
  QImage* image = WinDeviceImage(dc);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The image belongs to the DC's canvas, so it has to be saved before DeleteDC.
  bool saved = played && image && buffer.open(QIODevice::WriteOnly) && image->save(&buffer, "PNG");
  DeleteDC(dc);
  if (!saved) return {};
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::vector<BYTE> WinMetafileToSvg(HMETAFILE metafile, int width, int height, int dpi) {
  if (!Fits(metafile, width, height) || dpi <= 0 || dpi > 1200) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(width, height));
  generator.setViewBox(QRect(0, 0, width, height));
  generator.setResolution(dpi);
  HDC dc;
  win::DCObj* d = win::NewDC(&dc);
  if (!d) return {};
  d->dpi = dpi;
  d->canvas = std::make_shared<win::Canvas>();
  // The canvas keeps a plain pointer to the local generator, so the canvas is closed and the DC
  // deleted before this function returns.
  d->canvas->svg = &generator;
  d->canvas->pageSize = QSize(width, height);
  bool played = PlayInto(dc, metafile, width, height);
  d->canvas->Close();  // the generator writes the document when its painter ends
  DeleteDC(dc);
  if (!played || bytes.isEmpty()) return {};
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}
