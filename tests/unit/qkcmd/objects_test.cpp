/*
 * Exercises command objects, attribute records and output objects directly, with no document or
 * registered types behind them. A record reaches an object through its command map: Fill looks for
 * the get entry of the record's id, Apply for the set entry, and the accessor found there reads or
 * writes the record's value area. Owner supplies such a map for the record test and for the draw
 * test, which asks the same attribute 1183. The remaining tests cover unowned back pointers,
 * splitting written text into lines, and the references an output wrapper holds. The output target
 * is shared by the whole process, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qkcmd.h"

namespace {

// An object with a 16-bit attribute 1183 and a float attribute 1863 in its
// command map, and a note of the last value set.
class Owner : public CQkCmdObject {
 public:
  const QKCMDMAP* GetCommandMap() const override { return &map; }
  int16_t hidden = 0;
  float scale = 1.5f;

  // The accessors get an untyped pointer to the record's value area, so the type they cast to must
  // match the kind of the record: int16_t for 1183, float for 1863.
  static int GetHidden(CQkCmdTarget* t, void* v) {
    *static_cast<int16_t*>(v) = static_cast<Owner*>(t)->hidden;
    return 1;
  }
  static int SetHidden(CQkCmdTarget* t, void* v) {
    static_cast<Owner*>(t)->hidden = *static_cast<int16_t*>(v);
    return 1;
  }
  static int GetScale(CQkCmdTarget* t, void* v) {
    *static_cast<float*>(v) = static_cast<Owner*>(t)->scale;
    return 1;
  }
  // An entry's code is the get or set base plus the attribute id, and a null entry ends the table.
  // Attribute 1863 has a get entry alone, which makes it readable but not settable.
  static constexpr QKCMDMAP_ENTRY entries[] = {{kCmdGetAttribute + 1183, 0, GetHidden},
                                               {kCmdSetAttribute + 1183, 0, SetHidden},
                                               {kCmdGetAttribute + 1863, 0, GetScale},
                                               {0, 0, nullptr}};
  // Links to the base target's map, followed by this class's own entries.
  static constexpr QKCMDMAP map = {&CQkCmdTarget::commandMap, entries};
};

TEST(AttrValue, FillAndApplyGoThroughTheCommandMap) {
  UtlRef<Owner> owner(new Owner);
  CQkAttrValue hidden(1183, int16_t{0});
  EXPECT_EQ(hidden.GetAttributeId(), 1183);
  EXPECT_EQ(hidden.GetKind(), CQkAttrValue::kShort);
  owner->hidden = 4;
  EXPECT_EQ(hidden.Fill(owner.get()), 1);
  EXPECT_EQ(hidden.Short(), 4);
  hidden.Short() = 9;
  EXPECT_EQ(hidden.Apply(owner.get(), nullptr), 1);
  EXPECT_EQ(owner->hidden, 9);

  CQkAttrValue scale(1863, 0.0f);
  EXPECT_EQ(scale.Fill(owner.get()), 1);
  EXPECT_EQ(scale.Float(), 1.5f);
  EXPECT_EQ(scale.Apply(owner.get(), nullptr), 0);  // no set accessor

  // A Fill that finds no accessor returns 0 and leaves the record as it was, so the 7 given at
  // construction survives.
  CQkAttrValue missing(1882, int16_t{7});
  EXPECT_EQ(missing.Fill(owner.get()), 0);
  EXPECT_EQ(missing.Short(), 7);
  EXPECT_EQ(missing.Fill(nullptr), 0);
  EXPECT_EQ(CQkAttrValue(50000, int16_t{0}).Fill(owner.get()), 0);  // beyond the map's ids
}

// The constructor argument picks the kind, and GetValue hands out an untyped pointer to that
// member; a caller must cast it to the matching type.
TEST(AttrValue, TheValueAreaIsTheRecordsKind) {
  CQkAttrValue s(1, int16_t{3});
  CQkAttrValue f(2, 2.5f);
  CQkAttrValue fc(3, QkFloatCode{1.0f, 2});
  CQkColors16 colours;
  colours.colors[3] = RGB(1, 2, 3);
  CQkAttrValue c(4, colours);
  CQkFaceNames faces;
  faces.names[1] = "Times New Roman";
  CQkAttrValue n(5, faces);
  EXPECT_EQ(*static_cast<int16_t*>(s.GetValue()), 3);
  EXPECT_EQ(*static_cast<float*>(f.GetValue()), 2.5f);
  EXPECT_EQ(static_cast<QkFloatCode*>(fc.GetValue())->code, 2);
  EXPECT_EQ(static_cast<CQkColors16*>(c.GetValue())->colors[3], RGB(1, 2, 3));
  EXPECT_EQ(static_cast<CQkFaceNames*>(n.GetValue())->names[1], "Times New Roman");
  EXPECT_FALSE(f.IsAutomatic());
  f.SetAutomatic(true);
  EXPECT_TRUE(f.IsAutomatic());
}

TEST(DrawTest, RejectsNullAndHiddenObjects) {
  struct Case {
    bool object;
    bool hasFlag;
    int16_t hidden;
    int drawn;
  };
  // An object without the attribute counts as visible. With it, 0 draws while 1 and -1 both hide,
  // so the flag is tested for being nonzero, not for being 1.
  for (Case c : {Case{false, false, 0, 0}, Case{true, false, 0, 1}, Case{true, true, 0, 1}, Case{true, true, 1, 0},
                 Case{true, true, -1, 0}}) {
    UtlRef<CQkCmdObject> object(c.hasFlag ? new Owner : new CQkCmdObject);
    if (c.hasFlag) static_cast<Owner*>(object.get())->hidden = c.hidden;
    EXPECT_EQ(CmdDrawTest(c.object ? object.get() : nullptr), c.drawn) << c.object << c.hasFlag << c.hidden;
  }
}

// The owner's count stays at 1 after SetOwner: the child's back pointer does not keep the owner
// alive.
TEST(CmdObject, OwnerAndIdentifierAreKeptWithoutReferences) {
  UtlRef<CQkCmdObject> owner(new CQkCmdObject), child(new CQkCmdObject);
  child->SetOwner(owner.get());
  child->SetIdentifier(12);
  EXPECT_EQ(child->GetOwner(), owner.get());
  EXPECT_EQ(child->GetIdentifier(), 12);
  EXPECT_EQ(owner->ReferenceCount(), 1);
  EXPECT_EQ(child->GetAttachedObject(), nullptr);
}

TEST(MessagesPane, KeepsItsTitleAndItsLines) {
  struct Case {
    std::vector<std::string> writes;
    std::vector<std::string> lines;
  };
  // Lines are split at newlines across writes: "par" and "tial\nnext" join into "partial", and the
  // unfinished "next" already counts as a line. Two bare newlines make two empty lines, while an
  // empty write makes none.
  const Case cases[] = {
      {{"one\n", "two\n"}, {"one", "two"}},
      {{"par", "tial\nnext"}, {"partial", "next"}},
      {{"\n\n"}, {"", ""}},
      {{""}, {}},
  };
  for (const Case& c : cases) {
    UtlRef<CQkMessagesPane> pane(CmdCreateMessagesPane("Messages", nullptr, 0, -1));
    for (const std::string& w : c.writes) pane->Write(w);
    EXPECT_EQ(pane->Title(), "Messages");
    EXPECT_EQ(pane->Lines(), c.lines);
  }
}

TEST(OutputObject, PassesTextToTheOutputItWraps) {
  UtlRef<CQkCaptureSink> capture(new CQkCaptureSink);
  UtlRef<CQkOutputObject> output(CmdNewOutputObject(1, capture.get()));
  EXPECT_EQ(output->Kind(), 1);
  // One reference is the test's own and one belongs to the wrapper; it falls back to 1 once the
  // wrapper is released below.
  EXPECT_EQ(capture->ReferenceCount(), 2);
  output->Write("text");
  EXPECT_EQ(capture->Text(), "text");
  UtlRef<CQkOutputObject> empty(CmdNewOutputObject(1, nullptr));
  // The wrapper without a sink is now the global target itself, so passing its text on to the
  // global target would recurse. The target is cleared before the wrapper goes out of scope.
  UtlSetOutputTarget(empty.get());
  UtlWriteOutputText("dropped");  // not back into itself
  UtlSetOutputTarget(nullptr);
  output = UtlRef<CQkOutputObject>();
  EXPECT_EQ(capture->ReferenceCount(), 1);
}

}  // namespace
