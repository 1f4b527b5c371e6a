// Compares a grab with tests/reference/NAME.png: it matches when the
// per-channel RMS difference is at most 2.0 and at most 0.1% of the pixels
// differ by more than 48 in some channel. A mismatch leaves NAME.actual.png
// and NAME.diff.png beside the reference; with QUVA_UPDATE_REFERENCES=1 the
// grab becomes the reference (scripts/update-references).
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <string>

// Brings the grab to plain RGB, then either writes it as the reference or measures it against the
// stored one, pixel by pixel. One pass gathers the squared differences, the count of far-off
// pixels and a difference image. The difference image is saved only when the measured limits fail,
// so a missing reference or a wrong size leaves just the actual image.
inline ::testing::AssertionResult MatchesReference(const QImage& grab, const std::string& name) {
  const std::string dir = QUVA_REFERENCE_DIR;
  const QString reference = QString::fromStdString(dir + "/" + name + ".png");
  QImage actual = grab.convertToFormat(QImage::Format_RGB32);
  const char* update = std::getenv("QUVA_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    if (!actual.save(reference)) return ::testing::AssertionFailure() << "cannot write " << reference.toStdString();
    return ::testing::AssertionSuccess();
  }
  // A file that is absent or cannot be decoded gives a null image, which is tested before any use.
  QImage expected(reference);
  auto fail = [&](const std::string& why) {
    actual.save(QString::fromStdString(dir + "/" + name + ".actual.png"));
    return ::testing::AssertionFailure() << name << ": " << why;
  };
  if (expected.isNull()) return fail("no reference " + reference.toStdString());
  expected = expected.convertToFormat(QImage::Format_RGB32);
  // The loop reads both images at the same coordinates, so the sizes must agree. It also keeps the
  // pixel count above zero for the divisions, as a loaded reference is never empty.
  if (expected.size() != actual.size())
    return fail("size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + ", reference " +
                std::to_string(expected.width()) + "x" + std::to_string(expected.height()));
  QImage diff(actual.size(), QImage::Format_RGB32);
  double squares = 0;
  long far = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
      int dr = std::abs(qRed(a) - qRed(e)), dg = std::abs(qGreen(a) - qGreen(e)), db = std::abs(qBlue(a) - qBlue(e));
      squares += double(dr) * dr + double(dg) * dg + double(db) * db;
      if (dr > 48 || dg > 48 || db > 48) ++far;
      // Differences are shown four times as strong: 10 becomes 40, and from 64 on the channel
      // stays at 255.
      diff.setPixel(x, y, qRgb(dr * 4 > 255 ? 255 : dr * 4, dg * 4 > 255 ? 255 : dg * 4, db * 4 > 255 ? 255 : db * 4));
    }
  }
  double pixels = double(actual.width()) * actual.height();
  double rms = std::sqrt(squares / (pixels * 3));
  double farShare = far / pixels;
  if (rms <= 2.0 && farShare <= 0.001) return ::testing::AssertionSuccess();
  diff.save(QString::fromStdString(dir + "/" + name + ".diff.png"));
  return fail("RMS " + std::to_string(rms) + ", " + std::to_string(far) + " pixels differ by more than 48");
}
