// The clipboard's storage: objects stored and read back, and storages that
// any other program could offer, each refused whole and without a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qksheet.h"

namespace {

// A stored object with a text of its own; an unstorable one has no
// archive form.
class Note : public CQkCmdObject {
 public:
  explicit Note(std::string text = {}, uint32_t tag = 0) : text(std::move(text)), tag(tag) {}
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  // The text goes before the base class's part in both directions; a different order on reading
  // would take one for the other.
  void Serialize(CArchive& archive) override {
    if (archive.IsStoring())
      archive.WriteString(text);
    else
      text = archive.ReadString();
    CQkCmdObject::Serialize(archive);
  }
  uint32_t GetClipboardTag() override { return tag; }
  CQkCmdObject* GetArchiveForm() override { return storable ? this : nullptr; }
  std::string text;
  uint32_t tag;
  bool storable = true;
  static const CRuntimeClass runtimeClass;
};
// The factory casts to CQkCmdObject before void, because a void pointer forgets its type: whoever
// turns it back into a CQkCmdObject then gets the right address even if that base does not start
// the object.
const CRuntimeClass Note::runtimeClass = {"ClipNote", sizeof(Note), 0,
                                          [] { return static_cast<void*>(static_cast<CQkCmdObject*>(new Note)); }};

// Makes the class known by name for one test. The destructor takes it back even when a failed
// ASSERT leaves the test early.
struct Registered {
  Registered() { CmdRegisterObjectClass(&Note::runtimeClass); }
  ~Registered() { CmdUnregisterObjectClass(&Note::runtimeClass); }
};

// Counts what is reported while it lives.
struct Reports {
  // The void pointer is the address of count, so a Reports must stay where it was made. Its
  // destructor leaves no sink at all rather than putting back an earlier one.
  static void Count(const UtlMessage&, void* n) { ++*static_cast<int*>(n); }
  Reports() { UtlSetMessageSink(Count, &count); }
  ~Reports() { UtlSetMessageSink(nullptr, nullptr); }
  int count = 0;
};

// Joins the parts end to end with nothing between them, so every length must be written as a part
// of its own.
std::vector<BYTE> Bytes(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Low byte first: 0x0102 becomes 02 01, whatever the byte order of the machine. U32 does the same
// over four bytes, so 7 becomes 07 00 00 00.
std::vector<BYTE> U16(uint16_t v) { return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)}; }
std::vector<BYTE> U32(uint32_t v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}
std::vector<BYTE> Text(const std::string& s) { return {s.begin(), s.end()}; }
// Six bytes, the magic and a 16-bit version 1. The cases put the 32-bit number of streams right
// after it.
const std::vector<BYTE> kHead = Bytes({Text("QKST"), U16(1)});

// A 16-bit name length, the name, a 32-bit data length, then the data. Stream("count", U32(1)) is
// 2 + 5 + 4 + 4 = 15 bytes. Both lengths are taken from the arguments, so a case that needs a
// false length writes its fields by hand.
std::vector<BYTE> Stream(const std::string& name, const std::vector<BYTE>& data) {
  return Bytes({U16(static_cast<uint16_t>(name.size())), Text(name), U32(static_cast<uint32_t>(data.size())), data});
}

// An object stream: the tag, then a record of the class with a note's body.
std::vector<BYTE> ObjectStream(const std::string& name, const std::string& className) {
  // The body comes from Note's own Serialize, so it stays right when that changes. The class name
  // is a parameter, so a valid body can be put under a name that is not registered.
  Note note("x");
  CArchive body;
  note.Serialize(body);
  // With "ClipNote" the body starts after 4 + 2 + 8 + 2 = 16 bytes. The tag is 7, the value the
  // tag-only case repeats.
  std::vector<BYTE> record = Bytes({U32(7), U16(static_cast<uint16_t>(className.size())), Text(className), U16(0),
                                    body.Stored()});
  return Stream(name, record);
}

TEST(ClipStorage, StoredObjectsReadBackInOrderWithTheirTags) {
  Registered registered;
  UtlRef<Note> a(new Note("first", 11)), b(new Note("skipped", 12)), c(new Note("third", 13));
  // The unstorable note sits in the middle, so that a gap in the numbering would show.
  b->storable = false;
  // Starts at a value no count can have, so the checks below prove that the call wrote it.
  int stored = -1;
  std::vector<BYTE> storage = QkStoreClipObjects({a.get(), b.get(), c.get()}, &stored);
  EXPECT_EQ(stored, 2);

  std::vector<QkClipStream> streams;
  ASSERT_TRUE(QkReadClipStorage(storage.data(), storage.size(), &streams));
  std::vector<std::string> names;
  for (const auto& s : streams) names.push_back(s.first);
  // The unstorable object gave its number to the next one.
  EXPECT_EQ(names, (std::vector<std::string>{"obj0", "obj1", "count"}));
  // The count stream comes last and holds the number of stored objects, 2, not the 3 passed in.
  EXPECT_EQ(streams.back().second, U32(2));

  std::vector<QkClipObject> objects;
  ASSERT_TRUE(QkReadClipObjects(storage.data(), storage.size(), &objects));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].tag, 11u);
  EXPECT_EQ(objects[1].tag, 13u);
  EXPECT_EQ(dynamic_cast<Note*>(objects[0].object.get())->text, "first");
  EXPECT_EQ(dynamic_cast<Note*>(objects[1].object.get())->text, "third");
}

TEST(ClipStorage, NothingStorableGivesNoStorage) {
  UtlRef<Note> a(new Note("a"));
  a->storable = false;
  int stored = -1;
  // A null entry is passed over like an unstorable object. The result is an empty vector, not a
  // storage with a count of 0.
  EXPECT_TRUE(QkStoreClipObjects({a.get(), nullptr}, &stored).empty());
  EXPECT_EQ(stored, 0);
}

TEST(ClipStorage, MoreObjectsThanTheStorageHoldsStoreNone) {
  Registered registered;
  UtlRef<Note> note(new Note);
  // 65535 objects and the count stream make 65536 streams, the most a storage may have; one object
  // more is refused. Then nothing is stored rather than the first 65535, and reading the empty
  // result fails as well.
  for (size_t n : {65535u, 65536u}) {
    // The same note stands in every place, which keeps the test cheap; each entry is still stored
    // as an object of its own.
    std::vector<CQkCmdObject*> objects(n, note.get());
    int stored = -1;
    std::vector<BYTE> storage = QkStoreClipObjects(objects, &stored);
    EXPECT_EQ(stored, n == 65535 ? 65535 : 0) << n;
    std::vector<QkClipObject> read;
    EXPECT_EQ(QkReadClipObjects(storage.data(), storage.size(), &read), n == 65535) << n;
  }
}

TEST(ClipStorage, InconsistentStoragesAreRefusedWithoutAReport) {
  Registered registered;
  const std::vector<BYTE> count1 = Stream("count", U32(1));
  const std::vector<BYTE> obj0 = ObjectStream("obj0", "ClipNote");
  // Ten bytes are skipped: 2 for the name length, 4 for "obj0" and 4 for the data length. The case
  // with bytes left over needs the bare data to wrap it again, one byte longer, under a correct
  // length.
  const std::vector<BYTE> obj0Data(obj0.begin() + 10, obj0.end());  // past its name and length
  // Where a row claims more than it holds, such as 16 bytes with 4 present or a name of ffff with
  // 5, the claim must be checked against the bytes that remain. The label names the row when it
  // fails.
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"empty", {}},
      {"the magic alone", Text("QKST")},
      {"version 2", Bytes({Text("QKST"), U16(2), U32(0)})},
      {"a wrong magic", Bytes({Text("QKSX"), U16(1), U32(0)})},
      {"a stream count of ffffffff and nothing more", Bytes({kHead, U32(0xFFFFFFFF)})},
      {"a stream count above 65536", Bytes({kHead, U32(65537), count1})},
      {"a name length of ffff", Bytes({kHead, U32(1), U16(0xFFFF), Text("count")})},
      {"a name length of 0", Bytes({kHead, U32(1), U16(0), U32(0)})},
      {"a name of 65 bytes", Bytes({kHead, U32(1), Stream(std::string(65, 'a'), {})})},
      {"a count stream claiming 16 bytes", Bytes({kHead, U32(1), U16(5), Text("count"), U32(16), U32(0)})},
      {"a count of 1000 with no object streams", Bytes({kHead, U32(1), Stream("count", U32(1000))})},
      {"an object of an unknown class", Bytes({kHead, U32(2), ObjectStream("obj0", "NoSuchClass"), count1})},
      {"no count stream", Bytes({kHead, U32(1), obj0})},
      {"no streams at all", Bytes({kHead, U32(0)})},
      {"a count stream of 5 bytes", Bytes({kHead, U32(2), obj0, Stream("count", Bytes({U32(1), {0}}))})},
      {"a count above the object streams", Bytes({kHead, U32(2), obj0, Stream("count", U32(2))})},
      {"a count below the object streams",
       Bytes({kHead, U32(3), obj0, ObjectStream("obj1", "ClipNote"), count1})},
      {"a duplicate name", Bytes({kHead, U32(3), obj0, obj0, count1})},
      {"an unknown name", Bytes({kHead, U32(3), obj0, Stream("extra", {}), Stream("count", U32(2))})},
      {"obj1 without obj0", Bytes({kHead, U32(2), ObjectStream("obj1", "ClipNote"), count1})},
      {"a leading zero", Bytes({kHead, U32(2), ObjectStream("obj00", "ClipNote"), count1})},
      {"bytes after the last stream", Bytes({kHead, U32(2), obj0, count1, {0}})},
      {"an object stream with bytes left over", Bytes({kHead, U32(2), Stream("obj0", Bytes({obj0Data, {0}})), count1})},
      {"an object stream of its tag alone", Bytes({kHead, U32(2), Stream("obj0", U32(7)), count1})},
  };
  // The fixtures are right but for their fault: the sound storage reads.
  std::vector<BYTE> sound = Bytes({kHead, U32(2), obj0, count1});
  std::vector<QkClipObject> objects;
  // If this failed, every refusal below could come from a mistake in the helpers and prove
  // nothing.
  ASSERT_TRUE(QkReadClipObjects(sound.data(), sound.size(), &objects));
  ASSERT_EQ(objects.size(), 1u);

  // Made only now, so it counts what the refusals report and nothing from the sound read.
  Reports reports;
  for (const Case& c : cases) {
    // Emptied before each call, so the check below speaks for this case alone: even objects read
    // before the fault was met must not be handed out.
    objects.clear();
    EXPECT_FALSE(QkReadClipObjects(c.bytes.data(), c.bytes.size(), &objects)) << c.what;
    EXPECT_TRUE(objects.empty()) << c.what;
  }
  EXPECT_EQ(reports.count, 0);
}

TEST(ClipStorage, EveryShortenedStorageIsRefused) {
  Registered registered;
  UtlRef<Note> a(new Note("alpha", 1)), b(new Note("beta", 2));
  std::vector<BYTE> storage = QkStoreClipObjects({a.get(), b.get()}, nullptr);
  Reports reports;
  std::vector<QkClipObject> objects;
  // Covers each length from 0 up to one byte short, so the cut falls once inside or at the edge of
  // every field.
  for (size_t size = 0; size < storage.size(); ++size) {
    // A copy of exactly that size, so that a read past it is caught.
    std::vector<BYTE> cut(storage.begin(), storage.begin() + static_cast<long>(size));
    EXPECT_FALSE(QkReadClipObjects(cut.data(), cut.size(), &objects)) << size;
  }
  EXPECT_EQ(reports.count, 0);
  // The whole storage reads, so the refusals above were due to the cut alone.
  EXPECT_TRUE(QkReadClipObjects(storage.data(), storage.size(), &objects));
}

}  // namespace
