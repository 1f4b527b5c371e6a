// Scrolling a window's image. A one-line scroll used to move every pixel of
// the client; now the image is a view into a store with room around it, and
// a scroll only moves the view. Pixels move only when the view reaches the
// store's edge, and then to the middle, so that the next scrolls have room.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "win_internal.h"

namespace win {
namespace {

// The room on each side of the view: a quarter of the client.
QSize Room(QSize client) { return QSize(std::max(client.width() / 4, 8), std::max(client.height() / 4, 8)); }

uchar* At(QImage& image, QPoint p) { return image.bits() + p.y() * image.bytesPerLine() + p.x() * 4; }

// A view of the store; it keeps the store alive, so a copy someone holds
// outlives the window.
QImage ViewOf(const std::shared_ptr<QImage>& store, QPoint origin, QSize size) {
  auto* keep = new std::shared_ptr<QImage>(store);
  return QImage(
      At(*store, origin), size.width(), size.height(), store->bytesPerLine(), QImage::Format_RGB32,
      [](void* keep) { delete static_cast<std::shared_ptr<QImage>*>(keep); }, keep);
}

// Whether the store is seen by the window's image alone: a copy of the view
// (or of an earlier one) would see pixels change if the view moved over them.
bool Alone(WindowObj& w) {
  const QImage& image = w.canvas->image;
  return w.store && w.store.use_count() == 2 && image.isDetached() &&
         image.constBits() == At(*w.store, w.origin) && image.bytesPerLine() == w.store->bytesPerLine();
}

// Copies size pixels from one place to another (the same image or not), row
// by row in the order that reads each row before it is overwritten.
void Move(const uchar* from, qsizetype fromLine, uchar* to, qsizetype toLine, QSize size) {
  const size_t bytes = static_cast<size_t>(size.width()) * 4;
  if (to > from)
    for (int y = size.height(); y-- > 0;) std::memmove(to + y * toLine, from + y * fromLine, bytes);
  else
    for (int y = 0; y < size.height(); ++y) std::memmove(to + y * toLine, from + y * fromLine, bytes);
}

void FillWhite(QImage& image, const QRect& box) {
  const QRect r = box & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y)) + r.left();
    std::fill_n(row, r.width(), 0xFFFFFFFFu);
  }
}

}  // namespace

void ScrollWindowImage(WindowObj& w, int dx, int dy) {
  w.canvas->Finish();
  QImage& image = w.canvas->image;
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  const QSize size = image.size();
  if (std::abs(dx) >= size.width() || std::abs(dy) >= size.height()) {
    image.fill(Qt::white);
    return;
  }
  // What stays in view: the part of the old client that is still inside it.
  const QRect kept = image.rect() & image.rect().translated(dx, dy);
  const QRect source = kept.translated(-dx, -dy);
  const QSize room = Room(size);
  const QPoint middle(room.width(), room.height());
  if (!Alone(w)) {
    // A first scroll, or someone holds a copy: a store of our own.
    auto store = std::make_shared<QImage>(size.width() + 2 * room.width(), size.height() + 2 * room.height(),
                                          QImage::Format_RGB32);
    if (store->isNull()) {  // no memory for the room: move the pixels where they are
      Move(image.constBits() + source.top() * image.bytesPerLine() + source.left() * 4, image.bytesPerLine(),
           image.bits() + kept.top() * image.bytesPerLine() + kept.left() * 4, image.bytesPerLine(), kept.size());
    } else {
      Move(image.constBits() + source.top() * image.bytesPerLine() + source.left() * 4, image.bytesPerLine(),
           At(*store, middle + kept.topLeft()), store->bytesPerLine(), kept.size());
      w.store = std::move(store);
      w.origin = middle;
      image = ViewOf(w.store, w.origin, size);
    }
  } else {
    QPoint next = w.origin - QPoint(dx, dy);
    const QRect start(QPoint(0, 0), w.store->size() - size + QSize(1, 1));  // where the view may start
    if (!start.contains(next)) {
      // At the edge: the kept pixels go where the view sits in the middle.
      Move(At(*w.store, w.origin + source.topLeft()), w.store->bytesPerLine(), At(*w.store, middle + kept.topLeft()),
           w.store->bytesPerLine(), kept.size());
      next = middle;
    }
    w.origin = next;
    image = ViewOf(w.store, w.origin, size);
  }
  const QRegion uncovered = QRegion(image.rect()) - kept;
  for (const QRect& r : uncovered) FillWhite(image, r);
}

}  // namespace win
