// Container items: the new item's place, the static creations, the
// notifications, the extent written to the graph object's attributes, the
// archive, and the check of packed DIBs.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include <unistd.h>

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "../support/message_capture.h"
#include "qkitem.h"
#include "win/paint.h"

namespace {

// A sheet in inches that holds the test object.
class InchSheet : public CQkCmdObject {
 public:
  // Answers only a read of attribute 1859, with inches as the unit; any other request gets 0. A
  // shape without such a parent has no unit to convert its item's extent with.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) override {
    if (!record || record->GetAttributeId() != 1859 || !get) return 0;
    record->FloatCode() = {0.0f, kQkUnitsInches};
    return 1;
  }
};

// A graph object with the three sizes, counting what it is told.
class TestShape : public CQkGraphObject {
 public:
  // Keyed by attribute id: 1302 is the position, 1381 the shown size, 1877 the natural size. Each
  // test fills in the ids it needs, and an id that is absent is refused.
  std::map<uint16_t, QkPointValue> values;
  int aspectChanges = 0;
  // Counts writes of 1877 only, so that a write shows even when it stores the value already there.
  int naturalWrites = 0;
  // A nonzero get copies the stored point out; zero stores the record's point. An unknown id or a
  // record that is not a point returns 0 and changes nothing.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) override {
    auto it = values.find(record->GetAttributeId());
    if (it == values.end() || record->GetKind() != CQkAttrValue::kPoint) return 0;
    if (get) {
      record->Point() = it->second;
    } else {
      it->second = record->Point();
      if (it->first == 1877) ++naturalWrites;
    }
    return 1;
  }
  void OnItemAspectChange() override { ++aspectChanges; }
};

// A packed 24-bit DIB of w x h pixels at the resolution given.
std::vector<BYTE> Dib(int w, int h, int perMetre = 3937, int bits = 24) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bits);
  header.biXPelsPerMeter = header.biYPelsPerMeter = perMetre;
  // Depths up to 8 bits get a full colour table of 4-byte entries, 1024 bytes at 8 bits.
  size_t colours = bits <= 8 ? (size_t(1) << bits) * 4 : 0;
  // Rows are padded to 4 bytes: 20 pixels of 24 bits are 480 bits, (480 + 31) / 32 = 15 words, so
  // 60 bytes.
  size_t row = (size_t(w) * bits + 31) / 32 * 4;
  // A negative height marks a top-down picture, so the size is taken from its absolute value.
  std::vector<BYTE> dib(sizeof header + colours + row * size_t(h < 0 ? -h : h), 0x80);
  std::memcpy(dib.data(), &header, sizeof header);
  return dib;
}

// An item tied to a shape that sits in an inch sheet, which is what UpdateGraphObject needs to
// write anything. The members are released in reverse order: the item goes first, then the shape,
// then the sheet.
struct Fixture {
  UtlRef<InchSheet> sheet;
  UtlRef<TestShape> shape;
  UtlRef<CQkCntrGraphItem> item;
  Fixture() : sheet(new InchSheet), shape(new TestShape), item(new CQkCntrGraphItem) {
    sheet->AddChild(shape.get(), "Shape", "S");
    item->SetGraphObject(shape.get());
  }
};

// The square starts at 10, 10 and is two inches wide in screen pixels: 10 + 2 x 96 = 202, and at
// 120 dpi 10 + 2 x 120 = 250.
TEST(ContainerItem, ANewItemIsTwoScreenInchesSquareAndAnswersItWithoutAGraphObject) {
  WinSetScreenDpi(96);
  UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem);
  RECT rect{0, 0, 0, 0};
  item->OnGetItemPosition(&rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.right, 202);
  EXPECT_EQ(rect.bottom, 202);
  WinSetScreenDpi(120);
  UtlRef<CQkCntrGraphItem> wider(new CQkCntrGraphItem);
  EXPECT_EQ(wider->GetItemRect().right, 250);
  WinSetScreenDpi(0);
  // A changed position is kept and answered.
  RECT moved{1, 2, 3, 4};
  EXPECT_EQ(item->OnChangeItemPosition(&moved), 1);
  item->OnGetItemPosition(&rect);
  EXPECT_EQ(rect.right, 3);
}

TEST(ContainerItem, StaticCreationsFromNothingFail) {
  UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem);
  EXPECT_EQ(item->CreateStaticFromBitmap(0), 0);
  EXPECT_EQ(item->CreateStaticFromDib(nullptr), 0);
  EXPECT_EQ(item->CreateStaticFromMetafile(0, 100, 100), 0);
  // The refused calls must leave the item as it was made: still empty, and with no extent to give.
  EXPECT_EQ(item->GetKind(), QkItemKind::kEmpty);
  SIZE extent{1, 1};
  EXPECT_EQ(item->GetExtent(&extent), 0);
}

TEST(ContainerItem, AStaticDibHasTheExtentOfItsPixelsPerMetre) {
  UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem);
  std::vector<BYTE> dib = Dib(200, 100);
  ASSERT_EQ(item->CreateStaticFromDib(&dib), 1);
  EXPECT_TRUE(dib.empty());  // consumed
  EXPECT_EQ(item->GetKind(), QkItemKind::kStatic);
  // Extents are in hundredths of a millimetre: 200 pixels at 3937 per metre are 200 x 100000 /
  // 3937 = 5080, or two inches.
  EXPECT_EQ(item->GetItemExtent().cx, 5080);
  EXPECT_EQ(item->GetItemExtent().cy, 2540);
  // Without a resolution the screen's stands in: 96 dpi is 3779 per metre.
  std::vector<BYTE> plain = Dib(96, -48, 0);
  ASSERT_EQ(item->CreateStaticFromDib(&plain), 1);
  // 96 x 100000 / 3779 gives 2540. The height of -48 marks a top-down picture and must still give
  // a positive 1270.
  EXPECT_EQ(item->GetItemExtent().cx, 2540);
  EXPECT_EQ(item->GetItemExtent().cy, 1270);
}

TEST(ContainerItem, NotificationsReachTheGraphObject) {
  Fixture f;
  // The picture made below measures 2 x 1 inches, the same as the natural size set here. The
  // values would therefore look the same after an update, and only the counters tell whether one
  // took place.
  f.shape->values = {{1302, {1, 1}}, {1381, {2, 1}}, {1877, {2, 1}}};
  std::vector<BYTE> dib = Dib(200, 100);
  ASSERT_EQ(f.item->CreateStaticFromDib(&dib), 1);
  f.item->OnChange(CQkContainerItem::kChangedAspect, 0);
  EXPECT_EQ(f.shape->aspectChanges, 1);
  // Neither making the picture nor the aspect notification writes the extent. Of the four
  // notifications sent here, only kChanged and kChangedState do; kRenamed reaches neither counter.
  EXPECT_EQ(f.shape->naturalWrites, 0);
  f.item->OnChange(CQkContainerItem::kChanged, 0);
  EXPECT_EQ(f.shape->aspectChanges, 1);
  EXPECT_EQ(f.shape->naturalWrites, 1);
  f.item->OnChange(CQkContainerItem::kChangedState, 0);
  EXPECT_EQ(f.shape->naturalWrites, 2);
  f.item->OnChange(CQkContainerItem::kRenamed, 0);
  EXPECT_EQ(f.shape->naturalWrites, 2);
}

// The first three points are the attributes before the update, those ending in 2 the ones expected
// after it. The extent is in hundredths of a millimetre, and answer is what UpdateGraphObject
// returns.
struct ExtentCase {
  QkPointValue position, shown, natural;
  int32_t cx, cy;
  int answer;
  QkPointValue position2, shown2, natural2;
};

TEST(ContainerItem, TheExtentGoesToTheAttributesKeepingTheTopEdge) {
  // 10160 x 5080 is 4 x 2 inches. In the first case the natural size doubles, so the shown 3 x 1.5
  // becomes 6 x 3 and y drops to 1 + 1.5 - 3 = -0.5, which keeps the top at 2.5. A shown width of
  // 0, or a natural size of 0, gives no ratio to scale by, and the shown size becomes the 4 x 2
  // itself. The last case has no picture and must change nothing.
  const ExtentCase cases[] = {
      {{1, 1}, {3, 1.5f}, {2, 1}, 10160, 5080, 1, {1, -0.5f}, {6, 3}, {4, 2}},
      {{1, 1}, {0, 2}, {2, 1}, 10160, 5080, 1, {1, 1}, {4, 2}, {4, 2}},
      {{1, 1}, {3, 1.5f}, {0, 0}, 10160, 5080, 1, {1, 0.5f}, {4, 2}, {4, 2}},
      {{1, 1}, {3, 1.5f}, {2, 1}, 0, 5080, 0, {1, 1}, {3, 1.5f}, {2, 1}},
  };
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy << ", shown " << c.shown.x << ", natural " << c.natural.x);
    Fixture f;
    f.shape->values = {{1302, c.position}, {1381, c.shown}, {1877, c.natural}};
    // The extent as the picture's metafile size.
    HDC recorder = CreateMetaFile(nullptr);
    MoveTo(recorder, 0, 0);
    LineTo(recorder, 10, 10);
    HMETAFILE metafile = CloseMetaFile(recorder);
    std::vector<BYTE> bits = GetMetaFileBits(metafile);
    ASSERT_FALSE(bits.empty());
    // A width of 0 stands for no picture: the item stays empty, and the update has no extent to
    // write.
    if (c.cx) ASSERT_EQ(f.item->CreateStaticFromWmfBits(bits, {c.cx, c.cy}), 1);
    EXPECT_EQ(f.item->UpdateGraphObject(nullptr, 1), c.answer);
    // The values pass through unit conversion in floating point, so they are compared to within
    // 0.0001 inch rather than exactly.
    auto near = [](QkPointValue a, QkPointValue b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f; };
    EXPECT_TRUE(near(f.shape->values[1302], c.position2)) << f.shape->values[1302].x << ", " << f.shape->values[1302].y;
    EXPECT_TRUE(near(f.shape->values[1381], c.shown2)) << f.shape->values[1381].x << ", " << f.shape->values[1381].y;
    EXPECT_TRUE(near(f.shape->values[1877], c.natural2)) << f.shape->values[1877].x << ", " << f.shape->values[1877].y;
  }
}

TEST(ContainerItem, WithoutAGraphObjectOrSheetUnitsNothingIsWritten) {
  UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem);
  std::vector<BYTE> dib = Dib(200, 100);
  ASSERT_EQ(item->CreateStaticFromDib(&dib), 1);
  // The item has an extent here but nothing to write it to.
  EXPECT_EQ(item->UpdateGraphObject(nullptr, 1), 0);
  // A graph object that no sheet holds has no unit to convert with.
  UtlRef<TestShape> loose(new TestShape);
  loose->values = {{1302, {1, 1}}, {1381, {2, 1}}, {1877, {2, 1}}};
  item->SetGraphObject(loose.get());
  EXPECT_EQ(item->UpdateGraphObject(nullptr, 1), 0);
  EXPECT_EQ(loose->naturalWrites, 0);
  // The shape is declared after the item and so is released before it; the link is cut while both
  // still exist.
  item->ClearGraphObject();
}

// ---------------------------------------------------------------- the archive

UtlRef<CQkCntrGraphItem> RoundTrip(CQkCntrGraphItem* item) {
  // Stores the item in memory and loads a new one from those bytes.
  CArchive out;
  item->Serialize(out);
  CArchive in(out.Stored().data(), out.Stored().size());
  UtlRef<CQkCntrGraphItem> back(new CQkCntrGraphItem);
  back->Serialize(in);
  // A load that reads less than was stored would leave whatever follows in an archive out of step,
  // so nothing may remain.
  EXPECT_EQ(in.Remaining(), 0u);
  return back;
}

TEST(ContainerItem, EachKindComesBackFromTheArchive) {
  UtlRef<CQkCntrGraphItem> picture(new CQkCntrGraphItem);
  std::vector<BYTE> dib = Dib(20, 10);
  // Copied first, because CreateStaticFromDib empties the vector it is given.
  const std::vector<BYTE> kept = dib;
  ASSERT_EQ(picture->CreateStaticFromDib(&dib), 1);
  UtlRef<CQkCntrGraphItem> back = RoundTrip(picture.get());
  EXPECT_EQ(back->GetKind(), QkItemKind::kStatic);
  EXPECT_EQ(back->GetDib(), kept);
  // 20 pixels at 3937 per metre: 20 x 100000 / 3937 = 508.
  EXPECT_EQ(back->GetItemExtent().cx, 508);

  UtlRef<CQkCntrGraphItem> package(new CQkCntrGraphItem);
  ASSERT_EQ(package->CreatePackage("dir/notes.txt", {'h', 'i', '\n'}), 1);
  back = RoundTrip(package.get());
  EXPECT_EQ(back->GetKind(), QkItemKind::kPackage);
  // The directory is dropped from the name, and only the last part of the path is kept.
  EXPECT_EQ(back->GetPackageName(), "notes.txt");
  EXPECT_EQ(back->GetMimeType(), "text/plain");
  EXPECT_EQ(back->GetPackageBytes(), (std::vector<BYTE>{'h', 'i', '\n'}));
  // A package has no picture to measure and comes back one inch square.
  EXPECT_EQ(back->GetItemExtent().cx, 2540);
  EXPECT_EQ(back->GetItemExtent().cy, 2540);
}

TEST(ContainerItem, EveryShortenedOrForgedArchiveIsRefused) {
  UtlRef<CQkCntrGraphItem> picture(new CQkCntrGraphItem);
  std::vector<BYTE> dib = Dib(20, 10);
  ASSERT_EQ(picture->CreateStaticFromDib(&dib), 1);
  CArchive out;
  picture->Serialize(out);
  const std::vector<BYTE> sound = out.Stored();
  // Tries every proper prefix, from no bytes to all but the last. The full length is left out,
  // since that archive is sound. Each try loads into a new item, so an earlier failure cannot
  // affect it.
  for (size_t cut = 0; cut < sound.size(); ++cut) {
    CArchive in(sound.data(), cut);
    UtlRef<CQkCntrGraphItem> back(new CQkCntrGraphItem);
    EXPECT_ANY_THROW(back->Serialize(in)) << cut;
  }
  // A picture whose width is 0 inside a sound frame: checked again on load.
  std::vector<BYTE> forged = sound;
  // The offset is 2 bytes of kind, 8 of extent, 4 of length and 4 of biSize: 18, where biWidth
  // starts.
  std::memset(forged.data() + 2 + 8 + 4 + 4, 0, 4);  // kind, extent, length, then biWidth
  CArchive in(forged.data(), forged.size());
  UtlRef<CQkCntrGraphItem> back(new CQkCntrGraphItem);
  EXPECT_ANY_THROW(back->Serialize(in));
  // A length past the end.
  std::vector<BYTE> longer = sound;
  // The length field starts at offset 2 + 8 = 10, low byte first. The picture is 40 + 60 x 10 =
  // 640 bytes, so a length of 65535 reaches far past the end of the archive.
  longer[10] = 0xFF;
  longer[11] = 0xFF;
  CArchive past(longer.data(), longer.size());
  EXPECT_ANY_THROW(back->Serialize(past));
}

// A link follows its file: a change on disk is read again and reaches the
// graph object; a file that no longer reads keeps the last picture.
TEST(ContainerItem, ALinkFollowsItsFile) {
  const std::string path = ::testing::TempDir() + "link_follow.bmp";
  // The resolution is fixed at 3937 per metre so that the extents below are known. ASSERT_TRUE
  // returns from the lambda only: after a failed save the test is marked failed but runs on.
  auto save = [&](int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  };
  save(200, 100);
  Fixture f;
  f.shape->values = {{1302, {1, 1}}, {1381, {2, 1}}, {1877, {2, 1}}};
  ASSERT_EQ(f.item->CreateFromFile(path, true), 1);
  EXPECT_EQ(f.item->GetKind(), QkItemKind::kLinked);
  EXPECT_EQ(f.item->GetItemExtent().cx, 5080);
  save(400, 200);
  // The change is noticed through the Qt event loop, so events must be processed while waiting.
  // The wait ends once the new extent arrives, or after 400 turns of 5 ms, about two seconds.
  for (int turn = 0; turn < 400 && f.item->GetItemExtent().cx != 10160; ++turn) {
    QCoreApplication::processEvents();
    usleep(5000);
  }
  EXPECT_EQ(f.item->GetItemExtent().cx, 10160);
  // The natural width went from 2 to 4 inches, so the shown width doubles with it.
  EXPECT_FLOAT_EQ(f.shape->values[1381].x, 4.0f);
  {
    std::ofstream broken(path, std::ios::binary | std::ios::trunc);
    broken << "not a picture";
  }
  // Both a file that is no picture and a missing one make the verb answer 0. The item must stay
  // linked, with the extent of the last picture that was read.
  EXPECT_EQ(f.item->ExecuteVerb(0, nullptr, nullptr), 0);
  std::remove(path.c_str());
  EXPECT_EQ(f.item->ExecuteVerb(0, nullptr, nullptr), 0);
  EXPECT_EQ(f.item->GetItemExtent().cx, 10160);
  EXPECT_EQ(f.item->GetKind(), QkItemKind::kLinked);
}

// An overlay keeps its item in the sheet's storage and in its copies.
TEST(ContainerItem, AnOverlayStoresAndCopiesItsItem) {
  // Both registrations come before the overlay is created by class name and its record loaded. The
  // inner block releases all objects before the classes are unregistered at the end.
  GsysRegisterAnnotationTypes();
  QkRegisterContainerItemClass();
  {
    UtlRef<CQkCmdObject> made(CmdCreateObjectOfClass("CQkOverlay"));
    auto* overlay = dynamic_cast<CQkGraphObject*>(made.get());
    ASSERT_TRUE(overlay);
    UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem);
    std::vector<BYTE> dib = Dib(20, 10);
    const std::vector<BYTE> kept = dib;
    ASSERT_EQ(item->CreateStaticFromDib(&dib), 1);
    // The link is made from both sides: the overlay gets its item, and the item its graph object.
    // CheckOverlay is called only once both are in place.
    ASSERT_EQ(overlay->LinkOverlay(item.get()), 1);
    ASSERT_EQ(item->LinkOverlay(overlay), 1);
    EXPECT_EQ(overlay->CheckOverlay(), 1);
    SIZE extent{0, 0};
    EXPECT_EQ(overlay->GetExtentHimetric(&extent), 1);
    EXPECT_EQ(extent.cx, 508);

    CArchive out;
    ASSERT_EQ(CmdStoreRecord(out, overlay), 1);
    CArchive in(out.Stored().data(), out.Stored().size());
    UtlRef<CQkCmdObject> loaded(CmdLoadRecord(in));
    auto* back = dynamic_cast<CQkGraphObject*>(loaded.get());
    ASSERT_TRUE(back);
    auto* backItem = dynamic_cast<CQkCntrGraphItem*>(back->GetOverlayItem());
    ASSERT_TRUE(backItem);
    EXPECT_EQ(backItem->GetDib(), kept);
    // The loaded item must point to the overlay loaded with it, not to the one that was stored.
    EXPECT_EQ(backItem->GetGraphObject(), back);

    UtlRef<CQkCmdObject> copy(overlay->Clone());
    auto* copied = dynamic_cast<CQkGraphObject*>(copy.get());
    ASSERT_TRUE(copied && copied->GetOverlayItem());
    // A clone needs an item of its own, tied to the clone; a shared one could point to only one of
    // the two overlays.
    EXPECT_NE(copied->GetOverlayItem(), item.get());
    EXPECT_EQ(dynamic_cast<CQkCntrGraphItem*>(copied->GetOverlayItem())->GetGraphObject(), copied);

    // A stored picture that no longer reads fails the load.
    std::vector<BYTE> forged = out.Stored();
    // The first 8 bytes of the picture, biSize 40 and biWidth 20, serve as a search pattern that
    // finds it within the record without relying on the record's layout.
    const std::vector<BYTE> header(kept.begin(), kept.begin() + 8);
    auto at = std::search(forged.begin(), forged.end(), header.begin(), header.end());
    ASSERT_NE(at, forged.end());
    // Skips the 4 bytes of biSize, so that only the width becomes 0.
    std::memset(&*(at + 4), 0, 4);  // biWidth
    MessageCapture messages;
    CArchive bad(forged.data(), forged.size());
    EXPECT_EQ(CmdLoadRecord(bad), nullptr);
    // The item forgets an overlay that goes before it.
    made = UtlRef<CQkCmdObject>();
    // The test still holds the item after the overlay's last reference here is dropped. A pointer
    // kept in the item would now dangle, so it must read as null.
    EXPECT_EQ(item->GetGraphObject(), nullptr);
  }
  QkUnregisterContainerItemClass();
  GsysUnregisterAnnotationTypes();
}

// ---------------------------------------------------------------- DIB checks

struct DibCase {
  const char* what;
  // Header fields are changed through h, which is copied over the first 40 bytes afterwards; a
  // change made to those bytes directly would be lost. The vector serves to add or remove data
  // behind the header.
  void (*change)(BITMAPINFOHEADER& h, std::vector<BYTE>& bytes);
  bool sound;
};

TEST(DibCheck, BadHeadersAreRefusedAndSoundOnesPass) {
  // Each case starts from a sound picture of 40 + 10 x 60 = 640 bytes and changes what it names.
  // With a height of 11 the picture would need 40 + 660 = 700 bytes, more than there are.
  const DibCase cases[] = {
      {"sound 24-bit", [](BITMAPINFOHEADER&, std::vector<BYTE>&) {}, true},
      {"top-down", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biHeight = -h.biHeight; }, true},
      {"header of 39 bytes", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biSize = 39; }, false},
      {"header larger than the data", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biSize = 1u << 20; }, false},
      {"width 0", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biWidth = 0; }, false},
      {"negative width", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biWidth = -4; }, false},
      {"height 0", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biHeight = 0; }, false},
      {"width 32768", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biWidth = 32768; }, false},
      {"height -32768", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biHeight = -32768; }, false},
      {"two planes", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biPlanes = 2; }, false},
      {"2 bits", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biBitCount = 2; }, false},
      {"run-length compression", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biCompression = 1; }, false},
      {"bit fields at 24 bits", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biCompression = 3; }, false},
      {"more colours than 8 bits hold",
       [](BITMAPINFOHEADER& h, std::vector<BYTE>& b) {
         h.biBitCount = 8;
         h.biClrUsed = 257;
         // Adds room for all 257 entries, so that the case fails for the colour count and not for
         // want of data.
         b.resize(b.size() + 257 * 4);
       },
       false},
      {"bits past the end", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biHeight = 11; }, false},
      {"huge size that overflows", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) {
         // The pixels would take 32767 x 32767 x 4 = 4294705156 bytes. In signed 32-bit arithmetic
         // that wraps to -262140, which would seem to fit in any buffer, so the size has to be
         // worked out in a wider type.
         h.biWidth = 32767;
         h.biHeight = 32767;
         h.biBitCount = 32;
       }, false},
      {"a 124-byte header", [](BITMAPINFOHEADER& h, std::vector<BYTE>& b) {
         h.biSize = 124;
         // 84 bytes after the first 40 make up the 124, so the pixels still start right behind the
         // header.
         b.insert(b.begin() + 40, 84, 0);
       }, true},
      {"16 bits with bit fields", [](BITMAPINFOHEADER& h, std::vector<BYTE>& b) {
         h.biBitCount = 16;
         h.biCompression = 3;
         // Little-endian masks 0xF800, 0x07E0 and 0x001F, for 5, 6 and 5 bits of colour. They
         // stand between the 40-byte header and the pixels.
         const BYTE masks[12] = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
         b.insert(b.begin() + 40, masks, masks + 12);
       }, true},
      {"32 bits", [](BITMAPINFOHEADER& h, std::vector<BYTE>&) { h.biBitCount = 32; h.biWidth = 15; }, true},
      {"8 bits without its colour table", [](BITMAPINFOHEADER& h, std::vector<BYTE>& b) {
         h.biBitCount = 8;
         // 840 bytes are ample for the 200 bytes of pixels, but a full table of 1024 brings the
         // need to 40 + 1024 + 200 = 1264.
         b.resize(40 + 80 * 10);
       }, false},
  };
  for (const DibCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = Dib(20, 10);  // 60 bytes a row
    BITMAPINFOHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    c.change(h, bytes);
    // Insertions are made at offset 40 or later, so the header's place is still the first 40
    // bytes.
    std::memcpy(bytes.data(), &h, sizeof h);
    // Only the bytes the case gives, so that reading past them shows.
    std::vector<BYTE> exact(bytes);
    EXPECT_EQ(QkIsSoundDib(exact.data(), exact.size()), c.sound);
    MessageCapture messages;
    UtlRef<CQkCntrGraphItem> item(new CQkCntrGraphItem);
    // Must agree with QkIsSoundDib but also reports a refusal, naming the file it is given.
    EXPECT_EQ(QkCheckDib(exact.data(), exact.size(), "bad.bmp"), c.sound);
    if (!c.sound) {
      // Counted before CreateStaticFromDib runs, so the one message is from QkCheckDib.
      ASSERT_EQ(messages.Count(), 1u);
      EXPECT_EQ(messages.Last().number, 10246);
      EXPECT_EQ(messages.Last().text, "The picture in bad.bmp cannot be read.");
    }
    // Comes after the other checks because a successful call takes the bytes out of the vector.
    EXPECT_EQ(item->CreateStaticFromDib(&exact), c.sound ? 1 : 0);
    if (c.sound) {
      // The win layer's reader draws what the check lets through.
      HDC dc = CreateCompatibleDC(0);
      HBITMAP bitmap = CreateBitmap(40, 40, 1, 24, nullptr);
      HGDIOBJ old = SelectObject(dc, bitmap);
      CDC cdc;
      cdc.Attach(dc);
      RECT bounds{0, 0, 40, 40};
      EXPECT_EQ(item->Draw(&cdc, &bounds, 1), 1);
      cdc.Detach();
      // The old bitmap is selected again first, since GDI does not delete a bitmap that is still
      // selected into a device context.
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
  }
}

TEST(DibCheck, NullAndShortDataAreNotSound) {
  EXPECT_FALSE(QkIsSoundDib(nullptr, 100));
  std::vector<BYTE> dib = Dib(2, 2);
  // The picture is 40 + 2 x 8 = 56 bytes, as 6 bytes of pixels are padded to 8 a row. Sizes 0 to
  // 55 cut into the header or the pixels and are refused; 56 is the first that passes.
  for (size_t size = 0; size < dib.size(); ++size) EXPECT_FALSE(QkIsSoundDib(dib.data(), size)) << size;
  EXPECT_TRUE(QkIsSoundDib(dib.data(), dib.size()));
}

}  // namespace
