// The drop target's effect for a point, the sheet-wide candidate's choice
// of kind, the formats a foreign drag offers, and a second enter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qkdrop.h"
#include "qkutl.h"

namespace {

// A candidate over everything that takes whatever is dragged.
class Accepting : public CQkFeedback {
 public:
  Accepting() : CQkFeedback(nullptr) {}
  int HitTest(const POINT*) override { return 1; }
  void Draw() override {}
  int32_t QueryOwner(intptr_t, intptr_t, intptr_t) override { return 1; }
};

// Holds one reference from construction to destruction, so the target is released on each way out
// of a test, a failed assertion included.
struct Target {
  Target() : target(new CQkOleDropTarget(nullptr, nullptr)) { target->AddRef(); }
  ~Target() { target->Release(); }
  CQkOleDropTarget* target;
};

struct EffectCase {
  DWORD allowed;
  bool sameSheet;
  bool control;
  DWORD effect;
};

TEST(DropTarget, TheEffectFollowsTheSheetTheKeysAndWhatIsAllowed) {
  // In OLE's effect bits 1 is copy, 2 is move and 4 is link. With 3 allowed, a drag within the
  // sheet moves and Ctrl turns it into a copy; from another sheet the two swap. A move that is not
  // allowed gives 0 and does not fall back to copy, as {1, true, false} shows, yet allowing all
  // three bits gives copy even within the sheet.
  const EffectCase cases[] = {
      {3, true, false, 2}, {3, true, true, 1},  {3, false, false, 1}, {3, false, true, 2},
      {1, true, false, 0}, {7, true, false, 1}, {4, false, false, 0},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE("allowed " + std::to_string(c.allowed) + (c.sameSheet ? " same" : " other") +
                 (c.control ? " ctrl" : ""));
    Target t;
    t.target->Candidates().push_back(new Accepting);
    t.target->SetSameSheet(c.sameSheet);
    // Goes in as the set of allowed effects and comes back as the one chosen, so it must be set
    // afresh before each call.
    DWORD effect = c.allowed;
    EXPECT_NE(t.target->TrackPoint(c.control ? MK_CONTROL : 0, {5, 5}, &effect), nullptr);
    EXPECT_EQ(effect, c.effect);
  }
}

TEST(DropTarget, NoCandidateUnderThePointGivesNoEffect) {
  Target t;
  // Starts nonzero so that the 0 below can only come from TrackPoint.
  DWORD effect = 3;
  EXPECT_EQ(t.target->TrackPoint(0, {5, 5}, &effect), nullptr);
  EXPECT_EQ(effect, 0u);
}

struct OrderCase {
  std::vector<uint16_t> offered;
  uint16_t chosen;  // 0: none
};

TEST(DropFeedback, TheSheetWideCandidateTakesTheFirstKindOfItsOrder) {
  // Neither the order of the offer nor the size of the number decides: 3 wins though listed last,
  // and 20 wins over 4. The rows leave open how 1 and 3 rank against each other.
  const OrderCase cases[] = {{{4, 20, 3}, 3}, {{20, 1}, 1}, {{20, 4}, 20}, {{4}, 4}, {{}, 0}};
  for (const OrderCase& c : cases) {
    SCOPED_TRACE("chosen " + std::to_string(c.chosen));
    UtlRef<CQkDropFormats> formats(new CQkDropFormats);
    // The key holds the word in its high half and the kind in its low half: 256 shifted left by 16
    // is 0x01000000, so kind 20 gives 0x01000014. The same 256 must come back from GetChosenWord.
    for (uint16_t k : c.offered) formats->formats[0x01000000u + k] = UtlGetPrivateFormat(256, k);
    CQkDropFeedback sheetWide(nullptr, {0, 0}, {100, 100});
    uint32_t effect = 3;
    int answer = sheetWide.ProbeFormats(formats.get(), 0, &effect);
    EXPECT_EQ(answer, c.chosen ? 1 : 0);
    EXPECT_EQ(sheetWide.GetChosenKind(), c.chosen ? 0x01000000u + c.chosen : 0u);
    EXPECT_EQ(sheetWide.GetChosenWord(), c.chosen ? 256 : 0);
    EXPECT_EQ(effect, c.chosen ? 3u : 0u);
  }
}

struct ForeignCase {
  std::vector<std::string> offered;
  std::string chosen;  // the format kept for kind 20, "" for none
};

TEST(DropFormats, ForeignPicturesMapToTheOverlayKindByPreference) {
  // The first two rows offer the less preferred format first, so taking the first one offered
  // would fail them.
  const ForeignCase cases[] = {
      {{"image/gif", "image/png"}, "image/png"},
      {{"image/bmp", "image/x-wmf"}, "image/x-wmf"},
      {{"text/plain"}, ""},
      {{"text/uri-list"}, ""},  // two files and a remote one: none
  };
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    auto* data = new COleDataSource;
    data->AddRef();
    for (const std::string& format : c.offered) {
      // The formats other than the URI list carry a single byte that is no picture, so the choice
      // has to rest on the format's name.
      std::string bytes = format == "text/uri-list" ? "file:///etc/hostname\r\nhttp://example.org/a.png\r\n" : "x";
      data->CacheData(format.c_str(), bytes.data(), bytes.size());
    }
    UtlRef<CQkDropFormats> formats(new CQkDropFormats);
    int found = QkCollectDropFormats(data, formats.get());
    EXPECT_EQ(found, c.chosen.empty() ? 0 : 1);
    if (!c.chosen.empty()) {
      EXPECT_EQ(formats->formats[kQkForeignPictureKey], c.chosen);
    }
    data->Release();
  }
}

TEST(DropFormats, AUriListNamingOneLocalFileIsAPicture) {
  auto* data = new COleDataSource;
  data->AddRef();
  // The line starting with # must not count as an entry, or the list would name two things and
  // give none. The file named is this source, so the answer does not depend on picture contents.
  // The URI is well formed only when __FILE__ is an absolute path.
  std::string list = "# a comment\r\nfile://" + std::string(__FILE__) + "\r\n";
  data->CacheData("text/uri-list", list.data(), list.size());
  UtlRef<CQkDropFormats> formats(new CQkDropFormats);
  EXPECT_EQ(QkCollectDropFormats(data, formats.get()), 1);
  EXPECT_EQ(formats->formats[kQkForeignPictureKey], "text/uri-list");
  data->Release();
}

}  // namespace
