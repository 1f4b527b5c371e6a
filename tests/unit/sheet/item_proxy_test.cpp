// The item proxy: fixed answers while it holds nothing, every operation
// passed to the held editor, and the edit's callback and the editor's end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qkview.h"

namespace {

// Records each call as "name args" and answers the call's number.
class FakeEditor : public CQkInPlaceEditor {
 public:
  // Both pointers belong to the test. EndEdit and the destructor write through them, so log and
  // counter must outlive the proxy that owns the editor; the tests declare them before the proxy,
  // which makes them die after it.
  FakeEditor(std::vector<std::string>* log, int* deletes) : log_(log), deletes_(deletes) {}
  ~FakeEditor() override { ++*deletes_; }
  int EditCall1(int32_t a, int16_t b) override { return Say("call1 " + Args(a, b), 101); }
  void BeginEdit(int32_t context) override {
    Say("begin " + std::to_string(context), 0);
    editing_ = 1;
  }
  int EditCall3(int32_t a) override { return Say("call3 " + std::to_string(a), 103); }
  int EditCall4(int32_t a) override { return Say("call4 " + std::to_string(a), 104); }
  int EditCall5(int32_t a, int32_t b) override { return Say("call5 " + Args(a, b), 105); }
  void EndEdit() override {
    Say("end", 0);
    editing_ = 0;
  }
  // Not logged, unlike the other queries, so a proxy may ask for the edit state as often as it
  // likes without upsetting the logs the tests compare.
  int IsEditing() override { return editing_; }
  void Unused() override { Say("unused", 0); }
  int GetBoldState() override { return Say("bold?", 1); }
  int GetItalicState() override { return Say("italic?", 0); }
  int GetUnderlineState() override { return Say("underline?", 1); }
  int GetSuperscriptState() override { return Say("super?", 0); }
  int GetSubscriptState() override { return Say("sub?", 1); }
  const char* GetFaceName() override { return Say("face?", 0), "Arial"; }
  int GetPointSize() override { return Say("size?", 12); }
  int DoBold() override { return Say("bold", 116); }
  int DoItalic() override { return Say("italic", 117); }
  int DoUnderline() override { return Say("underline", 118); }
  int DoSuperscript() override { return Say("super", 119); }
  int DoSubscript() override { return Say("sub", 120); }
  int SetFaceName(const char* face) override { return Say(std::string("face ") + face, 121); }
  int SetPointSize(int16_t size) override { return Say("size " + std::to_string(size), 122); }
  int GetTextColor() override { return Say("colour?", 5); }
  int SetTextColor(int16_t colour) override { return Say("colour " + std::to_string(colour), 124); }

 private:
  static std::string Args(long a, long b) { return std::to_string(a) + " " + std::to_string(b); }
  // Logged calls pass through here, which keeps the log entry and the answer side by side. The
  // commands answer distinct numbers, such as 116 for bold and 117 for italic, so a proxy method
  // wired to the wrong editor method shows in its result as well as in the log.
  int Say(const std::string& call, int answer) {
    log_->push_back(call);
    return answer;
  }
  std::vector<std::string>* log_;
  int* deletes_;
  int editing_ = 0;
};

struct Call {
  const char* name;
  std::function<int(CQkItemProxy&)> call;
  int empty;        // the answer without an editor
  int held;         // the answer with the fake
  const char* log;  // what the fake was asked
};

// Built once and shared by the test of the empty proxy and that of the held editor, so a new row
// is checked in both. The five state queries answer 2 without an editor, a value apart from the 0
// and 1 the fake gives; the other rows answer 0. A null log means that the fake notes nothing for
// that call.
const std::vector<Call>& Calls() {
  static const std::vector<Call> calls = {
      {"EditCall1", [](CQkItemProxy& p) { return p.EditCall1(7, 8); }, 0, 101, "call1 7 8"},
      {"EditCall3", [](CQkItemProxy& p) { return p.EditCall3(9); }, 0, 103, "call3 9"},
      {"EditCall4", [](CQkItemProxy& p) { return p.EditCall4(-1); }, 0, 104, "call4 -1"},
      {"EditCall5", [](CQkItemProxy& p) { return p.EditCall5(1, 2); }, 0, 105, "call5 1 2"},
      {"IsEditing", [](CQkItemProxy& p) { return p.IsEditing(); }, 0, 0, nullptr},
      {"GetBoldState", [](CQkItemProxy& p) { return p.GetBoldState(); }, 2, 1, "bold?"},
      {"GetItalicState", [](CQkItemProxy& p) { return p.GetItalicState(); }, 2, 0, "italic?"},
      {"GetUnderlineState", [](CQkItemProxy& p) { return p.GetUnderlineState(); }, 2, 1, "underline?"},
      {"GetSuperscriptState", [](CQkItemProxy& p) { return p.GetSuperscriptState(); }, 2, 0, "super?"},
      {"GetSubscriptState", [](CQkItemProxy& p) { return p.GetSubscriptState(); }, 2, 1, "sub?"},
      {"GetPointSize", [](CQkItemProxy& p) { return p.GetPointSize(); }, 0, 12, "size?"},
      {"DoBold", [](CQkItemProxy& p) { return p.DoBold(); }, 0, 116, "bold"},
      {"DoItalic", [](CQkItemProxy& p) { return p.DoItalic(); }, 0, 117, "italic"},
      {"DoUnderline", [](CQkItemProxy& p) { return p.DoUnderline(); }, 0, 118, "underline"},
      {"DoSuperscript", [](CQkItemProxy& p) { return p.DoSuperscript(); }, 0, 119, "super"},
      {"DoSubscript", [](CQkItemProxy& p) { return p.DoSubscript(); }, 0, 120, "sub"},
      {"SetFaceName", [](CQkItemProxy& p) { return p.SetFaceName("Courier New"); }, 0, 121, "face Courier New"},
      {"SetPointSize", [](CQkItemProxy& p) { return p.SetPointSize(14); }, 0, 122, "size 14"},
      {"GetTextColor", [](CQkItemProxy& p) { return p.GetTextColor(); }, 0, 5, "colour?"},
      {"SetTextColor", [](CQkItemProxy& p) { return p.SetTextColor(3); }, 0, 124, "colour 3"},
  };
  return calls;
}

struct Ended {
  CQkItemProxy* proxy;
  int32_t argument;
};
// The callbacks are plain functions without a user pointer, so they record into this global. Each
// test that looks at it clears it first, because entries from an earlier test would still be
// there.
std::vector<Ended> g_ended;
void Callback1(CQkItemProxy* proxy, int32_t argument) { g_ended.push_back({proxy, argument}); }
void Callback2(CQkItemProxy* proxy, int32_t) { g_ended.push_back({proxy, -2}); }

TEST(ItemProxy, AnEmptyProxyGivesTheDefaultsAndDoesNothing) {
  UtlRef<CQkItemProxy> proxy(new CQkItemProxy(nullptr));
  for (const Call& c : Calls()) EXPECT_EQ(c.call(*proxy.get()), c.empty) << c.name;
  EXPECT_STREQ(proxy->GetFaceName(), "");
  EXPECT_EQ(proxy->GetHeldObject(), nullptr);
  g_ended.clear();
  proxy->BeginEdit(1, Callback1, 7);
  proxy->EndEdit();
  EXPECT_TRUE(g_ended.empty());
}

TEST(ItemProxy, EveryOperationReachesTheHeldEditor) {
  std::vector<std::string> log;
  int deletes = 0;
  UtlRef<CQkItemProxy> proxy(new CQkItemProxy(nullptr));
  auto* editor = new FakeEditor(&log, &deletes);
  // The proxy takes ownership of the bare pointer and deletes the editor later; the test must not
  // delete it.
  proxy->SetHeldObject(editor);
  EXPECT_EQ(proxy->GetHeldObject(), editor);
  for (const Call& c : Calls()) {
    // Cleared for every row, so the comparison also catches extra calls made along the way.
    log.clear();
    EXPECT_EQ(c.call(*proxy.get()), c.held) << c.name;
    EXPECT_EQ(log, c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{}) << c.name;
  }
  log.clear();
  EXPECT_STREQ(proxy->GetFaceName(), "Arial");
  EXPECT_EQ(log, std::vector<std::string>{"face?"});
}

TEST(ItemProxy, AnEditKeepsItsFirstCallbackAndCallsItOnceWhenItEnds) {
  std::vector<std::string> log;
  int deletes = 0;
  UtlRef<CQkItemProxy> proxy(new CQkItemProxy(nullptr));
  proxy->SetHeldObject(new FakeEditor(&log, &deletes));
  g_ended.clear();
  proxy->BeginEdit(11, Callback1, 7);
  proxy->BeginEdit(12, Callback2, 8);  // while editing: nothing changes
  // Only the first context, 11, reached the editor. If the second BeginEdit had replaced the
  // argument or the callback, the end below would carry 8 or -2 instead of 7.
  EXPECT_EQ(log, std::vector<std::string>{"begin 11"});
  EXPECT_EQ(proxy->IsEditing(), 1);
  proxy->EndEdit();
  ASSERT_EQ(g_ended.size(), 1u);
  EXPECT_EQ(g_ended[0].proxy, proxy.get());
  EXPECT_EQ(g_ended[0].argument, 7);
  proxy->EndEdit();  // not editing: no end, no callback
  EXPECT_EQ(g_ended.size(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"begin 11", "end"}));
}

TEST(ItemProxy, AProxyDestroyedWhileEditingEndsTheEditWithoutTheCallbackAndDeletesTheEditorOnce) {
  std::vector<std::string> log;
  int deletes = 0;
  g_ended.clear();
  {
    // The block holds the only reference the test has, so the proxy is destroyed while its editor
    // is still editing. The edit has to be ended before the editor is deleted; the log outlives
    // both and shows the "end".
    UtlRef<CQkItemProxy> proxy(new CQkItemProxy(nullptr));
    proxy->SetHeldObject(new FakeEditor(&log, &deletes));
    proxy->BeginEdit(1, Callback1, 7);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"begin 1", "end"}));
  EXPECT_TRUE(g_ended.empty());
  EXPECT_EQ(deletes, 1);
}

// Two counters tell the editors apart: the old one is deleted as soon as the new one is set, not
// when the proxy goes, and later operations reach the new one.
TEST(ItemProxy, ANewEditorReplacesAndDeletesTheOldOne) {
  std::vector<std::string> log;
  int first = 0, second = 0;
  UtlRef<CQkItemProxy> proxy(new CQkItemProxy(nullptr));
  proxy->SetHeldObject(new FakeEditor(&log, &first));
  proxy->SetHeldObject(new FakeEditor(&log, &second));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(proxy->DoBold(), 116);
}

}  // namespace
