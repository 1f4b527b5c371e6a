// pngcmp: compares a picture with its reference.
//
//   pngcmp ACTUAL REF TOL DIFF
//
// Both must have the same size; alpha is dropped. The figure is the root
// mean square of the per-channel differences (0-255) over every pixel. At
// or below TOL the status is 0 and nothing is written; above it the
// differences, ten times as large, go to DIFF as a picture, "rms R" is
// printed and the status is 1. A bad argument, an unreadable picture or two
// sizes give status 2 with the reason on standard error.
#include <QImage>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: pngcmp ACTUAL REF TOL DIFF\n");
  return 2;
}

bool Load(const char* path, QImage* image) {
  if (!image->load(QString::fromLocal8Bit(path))) {
    std::fprintf(stderr, "pngcmp: cannot read the picture %s\n", path);
    return false;
  }
  *image = image->convertToFormat(QImage::Format_RGB32);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  std::string tolText = argv[3];
  double tolerance = 0;
  auto [end, error] = std::from_chars(tolText.data(), tolText.data() + tolText.size(), tolerance);
  if (tolText.empty() || error != std::errc() || end != tolText.data() + tolText.size() || !(tolerance >= 0))
    return Usage();
  QImage actual, reference;
  if (!Load(argv[1], &actual) || !Load(argv[2], &reference)) return 2;
  if (actual.size() != reference.size()) {
    std::fprintf(stderr, "pngcmp: the sizes differ: %dx%d and %dx%d\n", actual.width(), actual.height(),
                 reference.width(), reference.height());
    return 2;
  }
  QImage diff(actual.size(), QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < actual.height(); ++y) {
    auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    auto* r = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      int dr = std::abs(qRed(a[x]) - qRed(r[x])), dg = std::abs(qGreen(a[x]) - qGreen(r[x])),
          db = std::abs(qBlue(a[x]) - qBlue(r[x]));
      sum += double(dr) * dr + double(dg) * dg + double(db) * db;
      d[x] = qRgb(std::min(255, 10 * dr), std::min(255, 10 * dg), std::min(255, 10 * db));
    }
  }
  double count = 3.0 * actual.width() * actual.height();
  double rms = count > 0 ? std::sqrt(sum / count) : 0;
  if (rms <= tolerance) return 0;
  if (!diff.save(QString::fromLocal8Bit(argv[4]), "PNG"))
    std::fprintf(stderr, "pngcmp: cannot write the picture %s\n", argv[4]);
  std::printf("rms %g\n", rms);
  return 1;
}
